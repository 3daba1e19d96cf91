/*
 * Checks how a landscape cell given as points and polygons is packed into its stored bytes.
 * Hand-built cells start from CornersOnly, change points, altitudes or outlines, and go to
 * WriteCell, which returns the bytes, an ok flag with an error text, and the new number of each
 * point. Where the bytes are also fed to TileDecoder, writer and reader must agree on the layout.
 */
#include "landscape/tile_writer.h"

#include <gtest/gtest.h>

#include <memory>

#include "landscape/tile_decoder.h"
#include "support/tile_cells.h"

namespace {

using namespace landtile;

// The corners run clockwise from (0, 0) and are points 0 to 3, so a point pushed afterwards has
// index 4 or more.
CellDesc CornersOnly(AltMode mode) {
  CellDesc c;
  c.mode = mode;
  c.points = {{0, 0, 0, 0}, {256, 0, 0, 0}, {256, 256, 0, 0}, {0, 256, 0, 0}};
  c.polygons = {{7, {0, 1, 2, 3}}};
  return c;
}

TEST(TileWriter, WritesTheStoredFormByteForByte) {
  EXPECT_EQ(WriteFlatCell(9), (std::vector<UByte>{255, 255, 9, 255}));
  CellDesc flat;
  flat.mode = AltMode::Flat;
  flat.flatSurface = 4;
  EXPECT_EQ(WriteCell(flat).bytes, (std::vector<UByte>{255, 255, 4, 255}));

  // Mode 1, base byte 2 and scale 3: 158 is byte 10.
  CellDesc c = CornersOnly(AltMode::Byte);
  // The base byte counts in steps of 64: 2 * 64 + 10 * 3 = 158. The other corners become 0 for
  // 128, 1 for 131 and 255 for 128 + 255 * 3, the largest byte.
  c.baseByte = 2;
  c.scale = 3;
  c.points[0].alt = 158;
  c.points[1].alt = 128;
  c.points[2].alt = 131;
  c.points[3].alt = 128 + 765;
  const WrittenCell w = WriteCell(c);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.bytes,
            (std::vector<UByte>{0x80, 0, 0, 0, 0, 2, 3, 10, 0, 1, 255, 255, 7, 2, 3, 255}));

  // Mode 2: 16-bit altitudes with shades, and the second end byte.
  CellDesc m2 = CornersOnly(AltMode::Word);
  // Mode 2 also starts with 0x80 and differs from mode 1 in holding 255, 255 where base and scale
  // would be. Each corner takes three bytes: altitude low byte, high byte, shade.
  m2.points[0].alt = 0x1234;
  m2.points[0].shade = 5;
  const WrittenCell w2 = WriteCell(m2);
  ASSERT_TRUE(w2.ok) << w2.error;
  EXPECT_EQ(w2.bytes, (std::vector<UByte>{0x80, 0, 0, 0, 0, 255, 255, 0x34, 0x12, 5, 0,   0,  0,
                                          0,    0, 0, 0, 0, 0,   255, 7,    2,    3, 255, 255}));
}

TEST(TileWriter, RimPointsAreSortedAlongTheirSidesAndStepped) {
  CellDesc c = CornersOnly(AltMode::None);
  // Given out of order: a south point, two north points, an east and a west point.
  c.points.push_back({200, 256, 0, 0});  // 4
  c.points.push_back({100, 0, 0, 0});    // 5
  c.points.push_back({40, 0, 0, 0});     // 6
  c.points.push_back({256, 30, 0, 0});   // 7
  c.points.push_back({0, 90, 0, 0});     // 8
  c.polygons = {{7, {0, 6, 5, 1, 7, 2, 4, 3, 8}}};
  const WrittenCell w = WriteCell(c);
  ASSERT_TRUE(w.ok) << w.error;
  // After the counts, a side stores each point's distance from the one before it: 40, then 100 -
  // 40 = 60. South and west are measured from coordinate 0 too, hence 200 and 90, although the
  // outline walks those sides the other way.
  EXPECT_EQ(std::vector<UByte>(w.bytes.begin(), w.bytes.begin() + 10),
            (std::vector<UByte>{2, 1, 1, 1, 0, 40, 60, 30, 200, 90}));
  EXPECT_EQ(w.pointNumber[6], 4);
  EXPECT_EQ(w.pointNumber[5], 5);
  EXPECT_EQ(w.pointNumber[7], 6);
  EXPECT_EQ(w.pointNumber[4], 7);
  EXPECT_EQ(w.pointNumber[8], 8);
  auto dec = std::make_unique<TileDecoder>();
  const size_t n = dec->Decode(w.bytes.data(), w.bytes.size());
  ASSERT_FALSE(dec->LastWasBad());
  AltPointsHdr h;
  ASSERT_TRUE(h.Read(dec->Output(), n));
  EXPECT_EQ(h.topEdgePoints, 2);
  EXPECT_EQ(h.vertexCount, 9);
  // The south point, given as 4, is now number 7, and the decoder's point records take 7 bytes
  // each.
  const PointDef south = PointDef::Read(dec->Output() + kAltPointsHdrSize + 7 * 7);
  EXPECT_EQ(south.x, 200);
  EXPECT_EQ(south.z, 256);
}

TEST(TileWriter, RefusesWhatTheStoredFormCannotHold) {
  struct Case {
    const char* what;
    CellDesc cell;
  };
  std::vector<Case> cases;
  {
    CellDesc c = CornersOnly(AltMode::None);
    c.points.pop_back();
    c.polygons = {{1, {0, 1, 2}}};
    cases.push_back({"a missing corner", c});
  }
  {
    CellDesc c = CornersOnly(AltMode::None);
    c.polygons = {{1, {0, 3, 2, 1}}};
    cases.push_back({"a counter-clockwise outline", c});
  }
  {
    CellDesc c = CornersOnly(AltMode::None);
    c.polygons = {{1, {0, 1, 2}}};
    cases.push_back({"polygons that leave part of the cell open", c});
  }
  {
    CellDesc c = CornersOnly(AltMode::None);
    c.points[2].alt = 5;
    cases.push_back({"an altitude in mode 0", c});
  }
  {
    CellDesc c = CornersOnly(AltMode::Byte);
    c.baseByte = 1;
    c.scale = 4;
    // With base 64 and scale 4 the altitudes that fit are 64, 68, 72 and so on, so 65 has no byte.
    c.points[1].alt = 65;
    cases.push_back({"an altitude off the scale's steps", c});
  }
  {
    CellDesc c = CornersOnly(AltMode::Word);
    c.points.push_back({100, 0, 0xffff, 0});
    c.polygons = {{1, {0, 4, 1, 2, 3}}};
    cases.push_back({"an early end mark in mode 2", c});
  }
  {
    CellDesc c = CornersOnly(AltMode::None);
    c.points.push_back({300, 10, 0, 0});
    cases.push_back({"a point outside the cell", c});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WrittenCell w = WriteCell(c.cell);
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.error.empty());
  }
}

TEST(TileWriter, RunsListEachCellsOffset) {
  const std::vector<std::vector<UByte>> cells = {
      WriteFlatCell(1), {1, 2, 3, 4, 5, 6}, WriteFlatCell(2)};
  const CellRun run = WriteCellRun(cells);
  EXPECT_EQ(run.offsets, (std::vector<ULong>{0, 4, 10}));
  EXPECT_EQ(run.bytes.size(), 14u);
  EXPECT_EQ(run.bytes[10], 255);
  EXPECT_EQ(run.bytes[12], 2);
}

TEST(TileWriter, RandomPartitionsDecodeToTheirOutlines) {
  auto dec = std::make_unique<TileDecoder>();
  int written = 0;
  for (uint32_t seed = 100; seed < 140; ++seed) {
    // Any 21 seeds in a row pair each of the three modes with each of the seven values 20, 60, up
    // to 260, so forty seeds cover every pairing.
    const AltMode mode = static_cast<AltMode>(1 + seed % 3);
    const WrittenCell w =
        testsupport::WriteRandomPartition(seed, 20 + static_cast<int>(seed % 7) * 40, mode).written;
    ASSERT_TRUE(w.ok) << "seed " << seed << ": " << w.error;
    ++written;
    EXPECT_EQ(dec->CellLength(w.bytes.data(), w.bytes.size()), w.bytes.size()) << seed;
    dec->Decode(w.bytes.data(), w.bytes.size());
    EXPECT_FALSE(dec->LastWasBad()) << seed;
  }
  EXPECT_EQ(written, 40);
}

}  // namespace
