/*
 * Checks the two steps that bring a stored landscape cell to its drawable form. Decode turns the
 * cell's bytes into a decoded tile of points, shared edges and records that name those edges;
 * Build turns that tile into triangle fans, scatter, boundary records and sea flags for one detail
 * level. Test cells come from the writer or are spelled out as bytes, and the results are parsed
 * back by ReadDecoded and ReadProcessedTile. Both steps leave their result in the decoder's own
 * output, so it is copied before the next call. The writer numbers points in its own way, so tests
 * translate their point indexes through pointNumber.
 */
#include "landscape/tile_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "landscape/tile_writer.h"
#include "support/temp_folder.h"
#include "support/tile_cells.h"

namespace {

using namespace landtile;

// A decoded tile unpacked for checking. edgePoints runs parallel to edges and holds only the
// points between an edge's two ends, which are in the EdgeDef itself.
struct DecodedView {
  AltPointsHdr hdr;
  std::vector<PointDef> points;
  std::vector<EdgeDef> edges;
  std::vector<std::vector<UByte>> edgePoints;
  // One polygon or line. edges holds indexes into the tile's edge list, and back[k] is true where
  // the record walks edge k from its end to its start.
  struct Rec {
    UByte surface;
    std::vector<UWord> edges;
    std::vector<bool> back;
  };
  std::vector<Rec> polys, lines;
};

DecodedView ReadDecoded(const UByte* t, size_t size) {
  DecodedView v;
  EXPECT_TRUE(v.hdr.Read(t, size));
  for (int i = 0; i < v.hdr.vertexCount; ++i)
    v.points.push_back(PointDef::Read(t + kAltPointsHdrSize + kPointDefSize * i));
  for (ULong i = 0; i < v.hdr.edgeCount; ++i) {
    EdgeDef e = EdgeDef::Read(t + v.hdr.edgeListStart + kEdgeDefSize * i);
    v.edges.push_back(e);
    // edgeOffset counts from the start of the edge point area, not from the start of the tile.
    const UByte* ip = t + v.hdr.edgePointsStart + e.edgeOffset;
    v.edgePoints.emplace_back(ip, ip + e.noOfPoints);
  }
  size_t p = v.hdr.polyDataStart;
  // The two counts are 16-bit values, low byte first. The records follow directly, polygons before
  // lines, which is how the loop tells them apart.
  const int polys = t[p] | (t[p + 1] << 8);
  const int lines = t[p + 2] | (t[p + 3] << 8);
  p += kDrawDataHdrSize;
  for (int r = 0; r < polys + lines; ++r) {
    DecodedView::Rec rec;
    rec.surface = t[p];
    const int n = t[p + 1];
    for (int k = 0; k < n; ++k)
      rec.edges.push_back(static_cast<UWord>(t[p + 2 + 2 * k] | (t[p + 3 + 2 * k] << 8)));
    // The direction bits come after the edge numbers, eight to a byte with the lowest bit first:
    // edge 9 of a record is bit 1 of the second byte.
    for (int k = 0; k < n; ++k) rec.back.push_back((t[p + 2 + 2 * n + k / 8] >> (k % 8)) & 1);
    // A record takes 2 bytes of head, 2 for each edge and the direction bits rounded up to whole
    // bytes. With 5 edges that is 2 + 10 + 1 = 13.
    p += 2 + 2 * n + (n + 7) / 8;
    (r < polys ? v.polys : v.lines).push_back(rec);
  }
  // The records are the last area of a decoded tile, so a wrong record length shows up here as a
  // missed end.
  EXPECT_EQ(p, size);
  return v;
}

// The points of a record's outline through its edges.
std::vector<UByte> OutlineOf(const DecodedView& v, const DecodedView::Rec& rec) {
  std::vector<UByte> out;
  for (size_t k = 0; k < rec.edges.size(); ++k) {
    const EdgeDef& e = v.edges[rec.edges[k]];
    std::vector<UByte> seq{e.startPoint};
    seq.insert(seq.end(), v.edgePoints[rec.edges[k]].begin(), v.edgePoints[rec.edges[k]].end());
    seq.push_back(e.endPoint);
    if (rec.back[k]) std::reverse(seq.begin(), seq.end());
    // An edge's last point is also the first point of the next edge, so it is left out here. On a
    // closed outline this yields each corner once and does not repeat the start.
    out.insert(out.end(), seq.begin(), seq.end() - 1);
  }
  return out;
}

class TileDecoderTest : public ::testing::Test {
 protected:
  // Made anew for each test, so BadCount and the detail options start from their initial state.
  std::unique_ptr<TileDecoder> dec = std::make_unique<TileDecoder>();

  std::vector<UByte> DecodeBytes(const std::vector<UByte>& cell) {
    const size_t n = dec->Decode(cell.data(), cell.size());
    return {dec->Output(), dec->Output() + n};
  }
  std::vector<UByte> BuildBytes(const std::vector<UByte>& decoded, int level, bool scatter = false,
                                bool full = false) {
    // The cell is built as column 10, row 20, which the scatter test relies on when it checks
    // world positions.
    const size_t n = dec->Build(decoded.data(), decoded.size(), level, 10, 20, scatter, full);
    return {dec->Output(), dec->Output() + n};
  }
};

// A vertical split of the cell through an interior point: the shared stretch north - middle -
// south is one edge, walked forwards by one polygon and backwards by the other.
CellDesc SplitCell() {
  CellDesc c;
  c.mode = AltMode::Word;
  // Each entry is x, z, altitude and shade. Indexes 0 to 3 are the cell's corners, clockwise from
  // the north-west, 4 is the middle of the north edge, 5 the centre and 6 the middle of the south
  // edge.
  c.points = {{0, 0, 10, 1},   {256, 0, 20, 2},   {256, 256, 30, 3}, {0, 256, 40, 4},
              {128, 0, 50, 5}, {128, 128, 60, 6}, {128, 256, 70, 7}};
  c.polygons = {{1, {0, 4, 5, 6, 3}}, {2, {4, 1, 2, 6, 5}}};
  return c;
}

TEST_F(TileDecoderTest, FlatCellIsFourCornersAndOnePolygon) {
  const auto d = DecodeBytes(WriteFlatCell(42));
  ASSERT_FALSE(dec->LastWasBad());
  const DecodedView v = ReadDecoded(d.data(), d.size());
  EXPECT_EQ(v.hdr.vertexCount, 4);
  EXPECT_EQ(v.hdr.lowAltitude, 0u);
  EXPECT_EQ(v.hdr.highAltitude, 0u);
  EXPECT_EQ(v.hdr.signature, LandTileKey::Hash(v.hdr));
  ASSERT_EQ(v.polys.size(), 1u);
  EXPECT_EQ(v.polys[0].surface, 42);
  EXPECT_EQ(OutlineOf(v, v.polys[0]), (std::vector<UByte>{0, 1, 2, 3}));
  const SLong cx[4] = {0, 256, 256, 0}, cz[4] = {0, 0, 256, 256};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v.points[i].x, cx[i]);
    EXPECT_EQ(v.points[i].z, cz[i]);
    EXPECT_EQ(v.points[i].alt, 0);
  }
  // Built: two triangles covering the cell.
  const auto p = BuildBytes(d, 0);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  ASSERT_TRUE(pv.ok);
  EXPECT_EQ(pv.draw.triangleCount, 2);
  EXPECT_EQ(pv.hdr.signature, LandTileKey::Hash(pv.hdr));
}

TEST_F(TileDecoderTest, ModeOneAltitudeIsBasePlusByteTimesScale) {
  // Base byte 2, scale 3; corner 0's altitude byte 10; one polygon round the corners.
  const std::vector<UByte> cell{0x80, 0, 0, 0, 0, 2, 3, 10, 0, 1, 255, 255, 7, 2, 3, 255};
  const auto d = DecodeBytes(cell);
  ASSERT_FALSE(dec->LastWasBad());
  const DecodedView v = ReadDecoded(d.data(), d.size());
  EXPECT_EQ(v.points[0].alt, 158);
  EXPECT_EQ(v.points[1].alt, 128);
  EXPECT_EQ(v.points[2].alt, 131);
  EXPECT_EQ(v.points[3].alt, 128 + 255 * 3);
  EXPECT_EQ(v.hdr.lowAltitude, 128u);
  EXPECT_EQ(v.hdr.highAltitude, 128u + 765u);
  ASSERT_EQ(v.polys.size(), 1u);
  EXPECT_EQ(v.polys[0].surface, 7);
  // The length must come out the same without a full decode, since that is how cells stored back
  // to back are told apart.
  EXPECT_EQ(dec->CellLength(cell.data(), cell.size()), cell.size());
}

TEST_F(TileDecoderTest, ModeOneAltitudesPastSixteenBitsAreHeldAtTheTop) {
  // Corner 0 would be 254 * 64 + 255 * 254 = 81026, which does not fit 16 bits. Wrapping round
  // would turn the highest point into a low one.
  const std::vector<UByte> cell{0x80, 0, 0, 0, 0, 254, 254, 255, 0, 0, 0, 255, 7, 2, 3, 255};
  const auto d = DecodeBytes(cell);
  const DecodedView v = ReadDecoded(d.data(), d.size());
  EXPECT_EQ(v.points[0].alt, 0xffff);
}

TEST_F(TileDecoderTest, ModeTwoCellsAreSkippedAtTheirEndMark) {
  CellDesc desc = SplitCell();
  desc.points[4].alt = 0x00ff;  // lone 0xff bytes inside the cell
  desc.points[5].shade = 0xff;
  const WrittenCell w = WriteCell(desc);
  ASSERT_TRUE(w.ok) << w.error;
  ASSERT_GE(w.bytes.size(), 2u);
  EXPECT_EQ(w.bytes[w.bytes.size() - 1], 0xff);
  EXPECT_EQ(w.bytes[w.bytes.size() - 2], 0xff);
  // The cells lie back to back with no lengths between them. After each skip the cursor must stand
  // on the offset the writer recorded, and a skip wrong by one byte would spoil every cell behind
  // it.
  const CellRun run = WriteCellRun({w.bytes, WriteFlatCell(3), w.bytes});
  CellCursor c{run.bytes.data(), run.bytes.size(), 0};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(c.pos, run.offsets[k]);
    ASSERT_TRUE(dec->SkipCell(c));
  }
  EXPECT_EQ(c.pos, run.bytes.size());
  // At the end of the run there is no cell left, which is reported as a failure and not as an
  // empty cell.
  EXPECT_FALSE(dec->SkipCell(c));
  // A copy keeps the end mark.
  CellCursor c2{run.bytes.data(), run.bytes.size(), 0};
  std::vector<UByte> buf(kStoredCellMax);
  size_t copied = 0;
  ASSERT_TRUE(dec->CopyCell(c2, buf.data(), buf.size(), &copied));
  EXPECT_EQ(std::vector<UByte>(buf.begin(), buf.begin() + copied), w.bytes);
  // Parsing the same cell ends at the same byte.
  const auto d = DecodeBytes(w.bytes);
  EXPECT_FALSE(dec->LastWasBad());
}

TEST_F(TileDecoderTest, ModeZeroAndOneCellsAreSkippedByParsing) {
  std::vector<std::vector<UByte>> cells;
  // Cells in these modes do not close with the double end mark, so their end is found by walking
  // through their records.
  for (AltMode mode : {AltMode::None, AltMode::Byte}) {
    const WrittenCell w = testsupport::WriteRandomPartition(11, 30, mode).written;
    ASSERT_TRUE(w.ok) << w.error;
    cells.push_back(w.bytes);
  }
  const CellRun run = WriteCellRun(cells);
  CellCursor c{run.bytes.data(), run.bytes.size(), 0};
  ASSERT_TRUE(dec->SkipCell(c));
  EXPECT_EQ(c.pos, run.offsets[1]);
  ASSERT_TRUE(dec->SkipCell(c));
  EXPECT_EQ(c.pos, run.bytes.size());
}

TEST_F(TileDecoderTest, SharedStretchIsOneEdgeWithOppositeDirections) {
  const WrittenCell w = WriteCell(SplitCell());
  ASSERT_TRUE(w.ok) << w.error;
  const auto d = DecodeBytes(w.bytes);
  ASSERT_FALSE(dec->LastWasBad());
  const DecodedView v = ReadDecoded(d.data(), d.size());
  ASSERT_EQ(v.polys.size(), 2u);
  const UByte n = static_cast<UByte>(w.pointNumber[4]), mid = static_cast<UByte>(w.pointNumber[5]),
              s = static_cast<UByte>(w.pointNumber[6]);
  int shared = -1;
  for (size_t e = 0; e < v.edges.size(); ++e) {
    // The stretch may be stored from either end, depending on which polygon's walk reached it
    // first, so both orders count as a match.
    const bool ends = (v.edges[e].startPoint == n && v.edges[e].endPoint == s) ||
                      (v.edges[e].startPoint == s && v.edges[e].endPoint == n);
    if (ends) {
      EXPECT_EQ(shared, -1) << "the stretch is stored twice";
      shared = static_cast<int>(e);
    }
  }
  ASSERT_GE(shared, 0);
  EXPECT_EQ(v.edgePoints[shared], std::vector<UByte>{mid});
  EXPECT_EQ(v.edges[shared].noOfPoints, 1);
  std::vector<bool> dirs;
  for (const auto& rec : v.polys)
    for (size_t k = 0; k < rec.edges.size(); ++k)
      if (rec.edges[k] == shared) dirs.push_back(rec.back[k]);
  // One use by each of the two polygons. As both outlines run clockwise, they must pass the shared
  // edge in opposite directions.
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_NE(dirs[0], dirs[1]);
  // 7 points; edges: 0-n, n-mid-s, s-3, 3-0, n-1, 1-2, 2-s.
  EXPECT_EQ(v.edges.size(), 7u);
  // The west polygon has only four edges, but the middle point inside the shared one brings its
  // outline to five points.
  EXPECT_EQ(OutlineOf(v, v.polys[0]).size(), 5u);
  // Shades and altitudes travel with the points.
  for (size_t i = 0; i < w.pointNumber.size(); ++i) {
    EXPECT_EQ(v.points[w.pointNumber[i]].alt, SplitCell().points[i].alt);
    EXPECT_EQ(v.points[w.pointNumber[i]].shadeVal, SplitCell().points[i].shade);
  }
}

TEST_F(TileDecoderTest, PreviousAndNextCodesNameTheWalkedNeighbours) {
  // Corners only: triangle 0-1-2, then (from the link its closing step opened at 0) 0-2-3.
  const std::vector<UByte> viaNumbers{0, 0, 0, 0, 0, 255, 5, 2, 255, 6, 3, 255};
  const auto d1 = DecodeBytes(viaNumbers);
  ASSERT_FALSE(dec->LastWasBad());
  const DecodedView v1 = ReadDecoded(d1.data(), d1.size());
  ASSERT_EQ(v1.polys.size(), 2u);
  EXPECT_EQ(OutlineOf(v1, v1.polys[0]), (std::vector<UByte>{0, 1, 2}));
  EXPECT_EQ(OutlineOf(v1, v1.polys[1]), (std::vector<UByte>{0, 2, 3}));
  // On the rim a point's previous point starts as its clockwise successor: 252 at point 1
  // names 2.
  const auto d2 = DecodeBytes({0, 0, 0, 0, 0, 255, 5, kPrevPoint, 255, 6, 3, 255});
  ASSERT_FALSE(dec->LastWasBad());
  EXPECT_EQ(d2, d1);
  // In the second walk point 2's next point is 0 (the first walk closed through it): 253 there
  // walks back to the start, and the closing step from the start to itself is refused.
  DecodeBytes({0, 0, 0, 0, 0, 255, 5, 2, 255, 6, kNextPoint, 255});
  EXPECT_TRUE(dec->LastWasBad());
}

TEST_F(TileDecoderTest, DamagedCellsDecodeAsTheEmptyTileReportedOnce) {
  testsupport::TempFolder tmp;
  DebugLog::StartSession(tmp.path());
  struct Case {
    const char* what;
    std::vector<UByte> cell;
  };
  std::vector<UByte> good = WriteCell(SplitCell()).bytes;
  // Takes away both end mark bytes and one byte of the last record.
  std::vector<UByte> cut(good.begin(), good.begin() + static_cast<long>(good.size()) - 3);
  std::vector<UByte> noMark(good.begin(), good.end() - 1);
  noMark.push_back(0);
  // Each cell breaks off at a different check. The three counts of 100 add up to 300 points, more
  // than a one-byte point number can name, and the rim steps 200 + 100 = 300 run past the cell's
  // side of 256.
  const std::vector<Case> cases = {
      {"too short", {1, 2}},
      {"too many points", {100, 100, 100, 0, 0, 0}},
      {"names an undefined point", {0, 0, 0, 0, 0, 255, 5, 9, 255}},
      {"rim steps past the corner", {2, 0, 0, 0, 0, 200, 100, 255, 5, 4, 1, 255}},
      {"cut short", cut},
      {"mode 2 without its second end byte", noMark},
      {"new point past the reserved count", {0, 0, 0, 0, 0, 255, 5, 251, 5, 5, 255}},
      {"line from a missing point", {0, 0, 0, 0, 0, 255, 5, 2, 3, 254, 9, 200, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = DecodeBytes(c.cell);
    EXPECT_TRUE(dec->LastWasBad());
    ASSERT_EQ(d.size(), kAltPointsHdrSize);
    EXPECT_EQ(std::count(d.begin(), d.end(), 0), static_cast<long>(d.size()));
    // The empty tile builds to an empty processed tile.
    const auto p = BuildBytes(d, 0, true);
    const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
    ASSERT_TRUE(pv.ok);
    EXPECT_EQ(pv.points.size(), 0u);
    EXPECT_EQ(pv.draw.polyGroups, 0);
  }
  // Counted once per damaged cell. Building the empty tile in between must not add to the count.
  EXPECT_EQ(dec->BadCount(), static_cast<SLong>(cases.size()));
  std::ifstream log(DebugLog::Path());
  std::stringstream text;
  text << log.rdbuf();
  const std::string s = text.str();
  // Eight bad cells, yet a single line: only the first is logged, so a damaged data file cannot
  // flood the log.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1) << s;
  // A good cell after bad ones decodes.
  DecodeBytes(good);
  EXPECT_FALSE(dec->LastWasBad());
  // The log still points into the temporary folder, which goes away at the end of this test.
  DebugLog::ResetForTests();
}

TEST_F(TileDecoderTest, FiveOpenLinksAtAPointIsABadCell) {
  // Walks from corner 1 out to new points and back: each return opens a link on corner 1,
  // which already holds its rim link, until a fifth is needed.
  std::vector<UByte> cell{0, 0, 0, 0, 4, 255, 9};
  // Each round makes a new point, at (10, 10), (20, 10), (30, 10) and (40, 10), and then steps
  // back to corner 1.
  for (int k = 0; k < 4; ++k)
    cell.insert(cell.end(), {251, static_cast<UByte>(10 * (k + 1)), 10, 1});
  cell.push_back(255);
  DecodeBytes(cell);
  EXPECT_TRUE(dec->LastWasBad());
}

struct PartitionCase {
  uint32_t seed;
  int steps;
  AltMode mode;
  int level;
};
void PrintTo(const PartitionCase& c, std::ostream* os) {
  *os << "seed " << c.seed << " steps " << c.steps << " mode " << static_cast<int>(c.mode)
      << " level " << c.level;
}

class TilePartitionTest : public ::testing::TestWithParam<PartitionCase> {};

TEST_P(TilePartitionTest, FansCoverTheCellAndKeepVertexHeights) {
  const PartitionCase pc = GetParam();
  const auto made = testsupport::WriteRandomPartition(pc.seed, pc.steps, pc.mode);
  const CellDesc& desc = made.desc;
  const WrittenCell& w = made.written;
  ASSERT_TRUE(w.ok) << w.error;
  auto dec = std::make_unique<TileDecoder>();
  const size_t dn = dec->Decode(w.bytes.data(), w.bytes.size());
  ASSERT_FALSE(dec->LastWasBad());
  // Copied out, because Build below reads these bytes while it writes its own result to the
  // decoder's output.
  const std::vector<UByte> decoded(dec->Output(), dec->Output() + dn);
  const DecodedView dv = ReadDecoded(decoded.data(), decoded.size());
  ASSERT_EQ(dv.polys.size(), desc.polygons.size());
  ASSERT_EQ(dv.points.size(), desc.points.size());
  EXPECT_EQ(dv.hdr.signature, LandTileKey::Hash(dv.hdr));
  // Every outline comes back through its edges as written (as a cycle, in the writer's order).
  // Each cycle as text from its lowest point, so that outlines compare as strings.
  auto canonical = [](std::vector<UByte> v) {
    // Turning the cycle to its lowest point removes the choice of the starting point but keeps the
    // direction, so an outline walked the wrong way round still fails.
    std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
    std::string text;
    for (UByte p : v) text += std::to_string(p) + " ";
    return text;
  };
  // Multisets, as the order of the polygons does not matter, while a polygon that is missing or
  // stored twice must show.
  std::multiset<std::string> want, got;
  for (const auto& poly : desc.polygons) {
    std::vector<UByte> v;
    for (int in : poly.points) v.push_back(static_cast<UByte>(w.pointNumber[in]));
    want.insert(canonical(v));
  }
  for (const auto& rec : dv.polys) got.insert(canonical(OutlineOf(dv, rec)));
  EXPECT_EQ(got, want);

  const size_t pn = dec->Build(decoded.data(), decoded.size(), pc.level, 3, 4, false, false);
  const auto pv = testsupport::ReadProcessedTile(dec->Output(), pn);
  ASSERT_TRUE(pv.ok);
  EXPECT_EQ(pv.hdr.signature, LandTileKey::Hash(pv.hdr));
  // Points are matched by position and not by number, since the coarser levels leave some of them
  // out.
  std::map<std::pair<int, int>, SLong> altAt;
  for (const auto& p : desc.points) altAt[{p.x, p.z}] = p.alt;
  for (const auto& p : pv.points) {
    const auto it = altAt.find({p.x, p.z});
    ASSERT_NE(it, altAt.end());
    EXPECT_EQ(p.alt, it->second) << "at " << p.x << "," << p.z;
  }
  int64_t area2 = 0;
  int triangles = 0;
  for (const auto& g : pv.groups)
    for (const auto& f : g.fans)
      for (size_t k = 0; k + 1 < f.rim.size(); ++k) {
        // Twice the area, which stays a whole number, and positive for a clockwise triangle. Zero
        // is accepted, as points along a straight edge can give a flat triangle.
        const int64_t a = testsupport::TileTriangleArea2(pv.points[f.centre], pv.points[f.rim[k]],
                                                         pv.points[f.rim[k + 1]]);
        EXPECT_GE(a, 0);
        area2 += a;
        ++triangles;
      }
  // The whole cell is 256 by 256, so twice its area is 131072. With no negative triangle in the
  // sum, meeting it exactly means the fans neither leave gaps nor overlap.
  EXPECT_EQ(area2, 2 * 256 * 256);
  EXPECT_EQ(triangles, pv.draw.triangleCount);
}

// The cases vary the altitude mode and the size of the partition. Those with a level above 0 also
// show that dropping points still leaves the cell fully covered.
INSTANTIATE_TEST_SUITE_P(Cells, TilePartitionTest,
                         ::testing::Values(PartitionCase{1, 10, AltMode::None, 0},
                                           PartitionCase{2, 60, AltMode::Byte, 0},
                                           PartitionCase{3, 120, AltMode::Word, 0},
                                           PartitionCase{4, 200, AltMode::Word, 0},
                                           PartitionCase{5, 200, AltMode::Byte, 1},
                                           PartitionCase{6, 200, AltMode::Word, 3},
                                           PartitionCase{7, 300, AltMode::None, 6}));

TEST(FanTriangulator, ConcaveOutlineIsCoveredInside) {
  // An L: clockwise (x east, z south).
  std::vector<PointDef> pts = {{0, 0, 0, 0},   {100, 0, 0, 0},  {100, 50, 0, 0},
                               {50, 50, 0, 0}, {50, 100, 0, 0}, {0, 100, 0, 0}};
  const std::vector<UByte> outline{0, 1, 2, 3, 4, 5};
  FanTriangulator fan;
  std::vector<UByte> out;
  int tris = 0;
  const int fans = fan.Triangulate(outline.data(), 6, pts.data(), out, tris);
  EXPECT_GT(fans, 0);
  // A simple outline of n points always splits into n - 2 triangles, here 6 - 2 = 4.
  EXPECT_EQ(tris, 4);
  int64_t area2 = 0;
  size_t p = 0;
  for (int f = 0; f < fans; ++f) {
    // A fan is stored as its triangle count n, the centre and n + 1 rim points, so it takes 3 + n
    // bytes.
    const int n = out[p];
    for (int k = 0; k < n; ++k) {
      const int64_t a =
          testsupport::TileTriangleArea2(pts[out[p + 1]], pts[out[p + 2 + k]], pts[out[p + 3 + k]]);
      EXPECT_GT(a, 0);
      area2 += a;
    }
    p += 3 + n;
  }
  EXPECT_EQ(p, out.size());
  // The L is 100 by 50 plus 50 by 50, an area of 7500. A fan across the notch at (50, 50) would
  // raise the sum or give a negative triangle.
  EXPECT_EQ(area2, 2 * 7500);
}

TEST(FanTriangulator, CounterClockwiseOutlineYieldsNoFan) {
  std::vector<PointDef> pts = {{0, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 0, 0}, {10, 0, 0, 0}};
  const std::vector<UByte> outline{0, 1, 2, 3};
  FanTriangulator fan;
  std::vector<UByte> out;
  int tris = 0;
  // Every triangle of this outline has the wrong turn, so none is accepted; the call returns
  // without adding to the output instead of searching on.
  EXPECT_EQ(fan.Triangulate(outline.data(), 4, pts.data(), out, tris), 0);
  EXPECT_TRUE(out.empty());
}

TEST(SurfacePairs, BuiltinListHas98PairsInWalkOrder) {
  const SurfacePairList pairs = BuildSurfacePairs(BuiltinSurfaceTypeTable());
  EXPECT_EQ(pairs.count, 98);
  const std::pair<int, int> first[5] = {{0, 15}, {0, 23}, {0, 25}, {0, 26}, {0, 47}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pairs.Lower(i), first[i].first);
    EXPECT_EQ(pairs.Higher(i), first[i].second);
  }
  // The same type 25 with different high bits: with 64 added it is raised by 2000, with 128 added
  // it is not raised at all.
  EXPECT_EQ(SurfaceRaise(BuiltinSurfaceTypeTable(), 25 + 64), 2000);
  EXPECT_EQ(SurfaceRaise(BuiltinSurfaceTypeTable(), 25 + 128), 0);
}

// A cell with a square field of surface `inner` in the middle of surface `outer`.
CellDesc FieldCell(UByte outer, UByte inner) {
  CellDesc c;
  c.mode = AltMode::Word;
  // Indexes 0 to 3 are the cell's corners at altitude 100 and 4 to 7 the field's corners at 200.
  // Point 8 lies on the north edge and point 9 on the field's north side; the step between them is
  // where the two halves of the surround meet.
  c.points = {{0, 0, 100, 9},   {256, 0, 100, 9},  {256, 256, 100, 9}, {0, 256, 100, 9},
              {64, 64, 200, 9}, {192, 64, 200, 9}, {192, 192, 200, 9}, {64, 192, 200, 9},
              {128, 0, 100, 9}, {128, 64, 200, 9}};
  // The surround as two polygons so that each is simple: west and east halves.
  c.polygons = {
      {outer, {0, 8, 9, 4, 7, 6, 2, 3}}, {outer, {8, 1, 2, 6, 5, 9}}, {inner, {4, 9, 5, 6, 7}}};
  return c;
}

TEST_F(TileDecoderTest, RaisedFieldGetsItsRimEdges) {
  const WrittenCell w = WriteCell(FieldCell(3, 25));
  ASSERT_TRUE(w.ok) << w.error;
  const auto d = DecodeBytes(w.bytes);
  ASSERT_FALSE(dec->LastWasBad());
  const auto p = BuildBytes(d, 0);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  ASSERT_TRUE(pv.ok);
  ASSERT_EQ(pv.groups.size(), 3u);
  size_t at = pv.draw.pairEdgeOffset;
  ASSERT_LT(at, p.size());
  // The area starts with the number of records. Each record is a pair index, an edge count and two
  // point numbers for every edge.
  ASSERT_EQ(p[at], 1) << "one boundary record";
  const SurfacePairList pairs = BuildSurfacePairs(BuiltinSurfaceTypeTable());
  EXPECT_EQ(p[at + 1], pairs.Find(BuiltinSurfaceTypeTable(), 3, 25));
  ASSERT_EQ(p[at + 2], 5) << "the field's five outline steps";
  std::set<std::pair<int, int>> edges;
  for (int k = 0; k < 5; ++k) edges.insert({p[at + 3 + 2 * k], p[at + 4 + 2 * k]});
  const int f[5] = {4, 9, 5, 6, 7};
  // The edges are stored in the direction of the raised field's own outline, from each point to
  // the next, so a reversed edge is not found.
  for (int k = 0; k < 5; ++k)
    EXPECT_TRUE(edges.count({w.pointNumber[f[k]], w.pointNumber[f[(k + 1) % 5]]})) << k;
  // No sea line: the flag byte is 0 and ends the tile.
  EXPECT_EQ(p[pv.draw.seaFlagOffset], 0);
  EXPECT_EQ(pv.draw.seaFlagOffset + 1u, p.size());
}

TEST_F(TileDecoderTest, RaisedSurroundHasRimsTowardTheFieldAndTheCellEdge) {
  const WrittenCell w = WriteCell(FieldCell(25, 3));
  ASSERT_TRUE(w.ok) << w.error;
  const auto p = BuildBytes(DecodeBytes(w.bytes), 0);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  ASSERT_TRUE(pv.ok);
  // Toward the field (5 steps) and along the cell's rim (5 steps), none between the two halves
  // of the surround: one pair, since the field and the rim are both unraised of slot 0.
  const size_t at = pv.draw.pairEdgeOffset;
  ASSERT_EQ(p[at], 1);
  EXPECT_EQ(p[at + 2], 10);
  for (int k = 0; k < 10; ++k) {
    const int a = p[at + 3 + 2 * k], b = p[at + 4 + 2 * k];
    // The step 8-9 has the raised surround on both sides, so it is no boundary, whichever way it
    // is stored.
    const bool between = (a == w.pointNumber[8] && b == w.pointNumber[9]) ||
                         (a == w.pointNumber[9] && b == w.pointNumber[8]);
    EXPECT_FALSE(between);
  }
}

TEST_F(TileDecoderTest, BoundaryRecordsHoldFourteenEdgesEach) {
  // 20 rim points along the north edge of a raised cell: 24 rim steps in all.
  CellDesc c;
  c.mode = AltMode::None;
  c.points = {{0, 0, 0, 0}, {256, 0, 0, 0}, {256, 256, 0, 0}, {0, 256, 0, 0}};
  std::vector<int> outline{0};
  // Puts points at x = 12, 24 and so on up to 240, which cuts the north edge into 21 steps; the
  // other three sides add one each. Their indexes follow the four corners, hence 3 + k.
  for (int k = 1; k <= 20; ++k) {
    c.points.push_back({k * 12, 0, 0, 0});
    outline.push_back(3 + k);
  }
  outline.insert(outline.end(), {1, 2, 3});
  c.polygons = {{26, outline}};
  const WrittenCell w = WriteCell(c);
  ASSERT_TRUE(w.ok) << w.error;
  const auto p = BuildBytes(DecodeBytes(w.bytes), 0);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  const size_t at = pv.draw.pairEdgeOffset;
  // The 24 edges are split as 14 + 10.
  ASSERT_EQ(p[at], 2);
  EXPECT_EQ(p[at + 2], 14);
  // The first record holds 14 * 2 = 28 bytes of edges after its two head bytes. The second
  // therefore starts at offset 31 from the record count, with its pair index there and its edge
  // count at 32.
  EXPECT_EQ(p[at + 3 + 28 + 1], 10);
  EXPECT_EQ(p[at + 1], p[at + 3 + 28]) << "the same pair goes on in the second record";
}

TEST_F(TileDecoderTest, ScatterFillsTheFieldsOfTheScatterClasses) {
  const WrittenCell w = WriteCell(FieldCell(12, 2));
  ASSERT_TRUE(w.ok) << w.error;
  const auto d = DecodeBytes(w.bytes);
  const auto p = BuildBytes(d, 0, true);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  ASSERT_GE(pv.draw.scatterGroups, 1);
  size_t q = pv.draw.scatterOffset;
  SLong total = 0;
  for (int g = 0; g < pv.draw.scatterGroups; ++g) {
    EXPECT_EQ(p[q], 0) << "type 12 is class 0";
    // A group is a class byte, a 16-bit count with the low byte first, and 12 bytes for each
    // position.
    const int n = p[q + 1] | (p[q + 2] << 8);
    q += 3;
    for (int k = 0; k < n; ++k, q += 12) {
      SLong x, y, z;
      // Copied bytewise, because the positions follow a three-byte head and need not be aligned
      // for an SLong.
      std::memcpy(&x, &p[q], 4);
      std::memcpy(&y, &p[q + 4], 4);
      std::memcpy(&z, &p[q + 8], 4);
      EXPECT_GE(x, 10 * kCellWorldSize);
      EXPECT_LT(x, 11 * kCellWorldSize);
      EXPECT_GE(z, 20 * kCellWorldSize);
      EXPECT_LT(z, 21 * kCellWorldSize);
      // Ground heights run from 100 to 200 and world heights are four times that; the upper limit
      // of 201 leaves room for rounding.
      EXPECT_GE(y, 100 * 4);
      EXPECT_LE(y, 201 * 4);
      // Not inside the field of type 2 (64..192 both ways), allowing for rounding.
      const SLong cx = (x - 10 * kCellWorldSize) / kCellUnit;
      // Cell z grows southwards and world z northwards, so the row is turned over: the highest
      // world z of row 20 gives 0.
      const SLong cz = (20 * kCellWorldSize + kCellWorldSize - 1 - z) / kCellUnit;
      EXPECT_FALSE(cx > 65 && cx < 191 && cz > 65 && cz < 191) << cx << "," << cz;
    }
    total += n;
  }
  EXPECT_GE(total, 6);
  // Without scatter there are no groups.
  const auto p2 = BuildBytes(d, 0, false);
  EXPECT_EQ(testsupport::ReadProcessedTile(p2.data(), p2.size()).draw.scatterGroups, 0);
}

TEST_F(TileDecoderTest, SeaLinesFlagTheirPointsAndKeepEveryPoint) {
  CellDesc c = FieldCell(20, 3);
  c.lines.push_back({21, {4, 9, 5}});
  const WrittenCell w = WriteCell(c);
  ASSERT_TRUE(w.ok) << w.error;
  const auto d = DecodeBytes(w.bytes);
  ASSERT_FALSE(dec->LastWasBad());
  const DecodedView dv = ReadDecoded(d.data(), d.size());
  EXPECT_EQ(dv.hdr.hasSeaLine, 1);
  ASSERT_EQ(dv.lines.size(), 1u);
  // Level 5 would normally thin out the points, so the full count below is due to the sea line
  // alone.
  const auto p = BuildBytes(d, 5);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  EXPECT_EQ(pv.points.size(), c.points.size()) << "a sea line keeps every point";
  const size_t at = pv.draw.seaFlagOffset;
  ASSERT_EQ(p[at], 1);
  // The flag byte is followed by one byte for every point, and these end the tile.
  ASSERT_EQ(at + 1 + pv.points.size(), p.size());
  for (size_t i = 0; i < c.points.size(); ++i) {
    const bool on = i == 4 || i == 9 || i == 5;
    EXPECT_EQ(p[at + 1 + w.pointNumber[i]], on ? 1 : 0) << i;
  }
  // Points on outlines of type 20 lose their shade.
  EXPECT_EQ(pv.points[w.pointNumber[0]].shadeVal, 0);
  // Point 4 is a corner of the field, but the outline of the type 20 surround runs through it too.
  EXPECT_EQ(pv.points[w.pointNumber[4]].shadeVal, 0);
}

TEST_F(TileDecoderTest, HigherLevelsKeepEdgeEndsAndEveryFewPoints) {
  const WrittenCell w = WriteCell(SplitCell());
  ASSERT_TRUE(w.ok);
  const auto d = DecodeBytes(w.bytes);
  // The middle point is the only one that is no edge end; level 1 keeps every second of such.
  const auto p = BuildBytes(d, 1);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  // The seven points less the middle one. Without it the halves become 0-n-s-3 and n-1-2-s, and
  // the shared edge is straight for both, so no crack can open between them.
  EXPECT_EQ(pv.points.size(), 6u);
  EXPECT_EQ(pv.draw.triangleCount, 4) << "two quadrilaterals";
  // The last argument asks for the full tile and overrides the thinning of level 1.
  const auto f = BuildBytes(d, 1, true, true);
  EXPECT_EQ(testsupport::ReadProcessedTile(f.data(), f.size()).points.size(), 7u);
}

TEST_F(TileDecoderTest, ExcludedPolygonsCloseUpAtCoarseLevels) {
  const CellDesc c = FieldCell(3, 0x80 | 2);
  const WrittenCell w = WriteCell(c);
  ASSERT_TRUE(w.ok);
  const auto d = DecodeBytes(w.bytes);
  // Kept at the fine levels while the detail option keeps them.
  const auto p0 = BuildBytes(d, 0);
  EXPECT_EQ(testsupport::ReadProcessedTile(p0.data(), p0.size()).groups.size(), 3u);
  const auto p3 = BuildBytes(d, 3);
  EXPECT_EQ(testsupport::ReadProcessedTile(p3.data(), p3.size()).groups.size(), 2u);
  // The option stays with the decoder, so it is changed only after the builds that need its
  // initial value. With it cleared the field goes even at level 0.
  dec->SetDetailOptions(0);
  const auto p = BuildBytes(d, 0);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  ASSERT_EQ(pv.groups.size(), 2u);
  // Two of the field's five points took the places of two others.
  std::set<std::pair<int, int>> where;
  for (int in : c.polygons[2].points) {
    const PointDef& q = pv.points[w.pointNumber[in]];
    where.insert({q.x, q.z});
  }
  // The points keep their entries and numbers, but two have moved onto others: 5 - 2 = 3 places.
  // The neighbours, which share these points, close the hole where the field was.
  EXPECT_EQ(where.size(), 3u);
}

TEST_F(TileDecoderTest, BuildRejectsDamagedDecodedTiles) {
  auto d = DecodeBytes(WriteCell(SplitCell()).bytes);
  // An edge naming a point past the count.
  AltPointsHdr h;
  h.Read(d.data(), d.size());
  d[h.edgeListStart] = 200;
  BuildBytes(d, 0);
  EXPECT_TRUE(dec->LastWasBad());
  // A header whose areas run past the tile.
  auto d2 = DecodeBytes(WriteCell(SplitCell()).bytes);
  d2[14] = 0xff;
  d2[15] = 0xff;
  BuildBytes(d2, 0);
  EXPECT_TRUE(dec->LastWasBad());
}

TEST_F(TileDecoderTest, DumpListsTheDecodedTile) {
  const auto d = DecodeBytes(WriteFlatCell(42));
  testsupport::TempFolder tmp;
  ASSERT_TRUE(WriteTileDump(d.data(), d.size(), 3, 4, 5, tmp.path()));
  std::ifstream in(tmp.path() + "/deb.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // Searching backwards from position 0 can match only there, so this checks how the text begins.
  EXPECT_EQ(s.rfind("lastX: 3 lastZ: 4 lastRez: 5\n\nstruct AltPointsHdr\n\tvertexCount: 4\n", 0),
            0u);
  EXPECT_NE(s.find("\tedgeCount: 4\n\n"), std::string::npos);
  EXPECT_NE(s.find("struct PointDef\n\tx: 256\n\tz: 256\n"), std::string::npos);
  EXPECT_NE(s.find("struct DrawDataHdr\n\tnoOfPolys: 1\n\tnoOfLines: 0\n\n"), std::string::npos);
  // The four direction bits fit one byte, and its value 0 says that all four edges are walked
  // forwards.
  EXPECT_NE(s.find("Poly draw data\nColour: 42 Edges: 4 EdgeList: 0 1 2 3 DirList: 0 \n"),
            std::string::npos);
  // A tile cut short is dumped as far as it goes.
  EXPECT_EQ(FormatTileDump(d.data(), 40, 0, 0, 0).find("struct EdgeDef"), std::string::npos);
}

TEST_F(TileDecoderTest, HedgeLinePointsFollowTheScatterOnce) {
  CellDesc c = FieldCell(12, 2);
  // The two lines meet at point 5, which must appear once only, at its first place.
  c.lines = {{150, {7, 6, 5}}, {151, {5, 9}}};
  const WrittenCell w = WriteCell(c);
  ASSERT_TRUE(w.ok) << w.error;
  const auto p = BuildBytes(DecodeBytes(w.bytes), 0, true);
  const auto pv = testsupport::ReadProcessedTile(p.data(), p.size());
  EXPECT_EQ(pv.draw.lineGroups, 2);
  size_t q = pv.draw.scatterOffset;
  // Steps over the scatter groups, each a head of 3 bytes and 12 bytes for every position; the
  // line points begin right behind the last one.
  for (int g = 0; g < pv.draw.scatterGroups; ++g) q += 3 + 12 * (p[q + 1] | (p[q + 2] << 8));
  ASSERT_EQ(p[q], 4) << "points 7, 6, 5 and 9, the shared 5 once";
  const std::vector<UByte> want{
      static_cast<UByte>(w.pointNumber[7]), static_cast<UByte>(w.pointNumber[6]),
      static_cast<UByte>(w.pointNumber[5]), static_cast<UByte>(w.pointNumber[9])};
  EXPECT_EQ(std::vector<UByte>(p.begin() + static_cast<long>(q) + 1,
                               p.begin() + static_cast<long>(q) + 5),
            want);
  // One count byte and four point numbers make 5 bytes, after which the boundary records must
  // begin without a gap.
  EXPECT_EQ(q + 5, pv.draw.pairEdgeOffset);
}

}  // namespace
