// The ground queries over processed tiles: heights and surfaces in a tile (planes, vertices,
// shared edges, the high shortcut, sea level, raises, gaps), the tile source and its no-load
// rule, the ground's attitude, the touch classification of an aircraft, the contact ground level
// at its angle limits, the move tick's contact test, and the hooks the world calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/contact_points.h"
#include "engine3d/draw3d.h"
#include "engine3d/engine3d_reset.h"
#include "landscape/ground_hooks_install.h"
#include "landscape/ground_query.h"
#include "landscape/tile_decoder.h"
#include "landscape/tile_writer.h"
#include "support/builtin_shape_tree.h"
#include "support/tile_cells.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/surface_kind.h"
#include "world/world_reset.h"

namespace {

using landtile::AltMode;
using landtile::CellDesc;
using landtile::CellPoint;

constexpr SLong kColumn = 100;
constexpr SLong kRow = 200;
constexpr SLong kBaseX = kColumn << 17;
constexpr SLong kBaseZ = kRow << 17;

// The world point at (u east, v south) inside the test cell.
Coords3D At(SLong u, SLong v, SLong y = 0) {
  return {kBaseX + u, y, kBaseZ + 0x1ffff - v};
}

// ---- A tile cache the way the tile manager fills it: cells written, decoded and built ----

struct FakeTiles {
  std::map<std::pair<SLong, SLong>, std::vector<UByte>> tiles;
  int asks = 0;
  bool lastLoad = false;
};
FakeTiles* fake_tiles = nullptr;

bool FakeVisit(SLong column, SLong row, bool load, GroundTileVisitor visit, void* context) {
  ++fake_tiles->asks;
  fake_tiles->lastLoad = load;
  const auto it = fake_tiles->tiles.find({column, row});
  if (it == fake_tiles->tiles.end()) return false;
  // As the tile cache serves a tile: with its ground index when it can have one.
  landtile::GroundIndex index;
  const bool indexed = landtile::BuildGroundIndex(it->second.data(), it->second.size(), index);
  visit(it->second.data(), it->second.size(), indexed ? &index : nullptr, context);
  return true;
}

std::vector<UByte> Processed(const CellDesc& cell, SLong column = kColumn, SLong row = kRow) {
  const landtile::WrittenCell w = landtile::WriteCell(cell);
  EXPECT_TRUE(w.ok) << w.error;
  auto dec = std::make_unique<landtile::TileDecoder>();
  const size_t n = dec->Decode(w.bytes.data(), w.bytes.size());
  const std::vector<UByte> decoded(dec->Output(), dec->Output() + n);
  const size_t m = dec->Build(decoded.data(), decoded.size(), 0, column, row, false, false);
  EXPECT_FALSE(dec->LastWasBad());
  return {dec->Output(), dec->Output() + m};
}

CellDesc Square(UByte surface, SLong alt, AltMode mode = AltMode::Word) {
  CellDesc cell;
  cell.mode = mode;
  for (auto [x, z] : {std::pair{0, 0}, {256, 0}, {256, 256}, {0, 256}}) {
    cell.points.push_back({x, z, alt, 0});
  }
  cell.polygons.push_back({surface, {0, 1, 2, 3}});
  return cell;
}

// A processed tile put together by hand: points, then groups of fans (centre, rim...).
struct HandFan {
  UByte centre;
  std::vector<UByte> rim;
};
struct HandGroup {
  UByte surface;
  std::vector<HandFan> fans;
};
std::vector<UByte> HandTile(const std::vector<landtile::PointDef>& points,
                            const std::vector<HandGroup>& groups) {
  std::vector<UByte> t(landtile::kAltPointsHdrSize + landtile::kPointDefSize * points.size() +
                       landtile::kProcessedDrawHdrSize);
  landtile::AltPointsHdr h;
  h.vertexCount = static_cast<UByte>(points.size());
  h.Write(t.data());
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].Write(t.data() + landtile::kAltPointsHdrSize + landtile::kPointDefSize * i);
  }
  const size_t drawAt = landtile::kAltPointsHdrSize + landtile::kPointDefSize * points.size();
  for (const HandGroup& g : groups) {
    t.push_back(g.surface);
    t.push_back(static_cast<UByte>(g.fans.size()));
    for (const HandFan& f : g.fans) {
      t.push_back(static_cast<UByte>(f.rim.size() - 1));
      t.push_back(f.centre);
      t.insert(t.end(), f.rim.begin(), f.rim.end());
    }
  }
  landtile::ProcessedDrawHdr draw;
  draw.polyGroups = static_cast<UWord>(groups.size());
  draw.lineOffset = static_cast<UWord>(t.size());
  draw.seaFlagOffset = static_cast<UWord>(t.size());
  draw.Write(t.data() + drawAt);
  t.push_back(0);  // no sea-level points
  return t;
}

landtile::PointDef P(UWord x, UWord z, UWord alt) {
  return {x, z, alt, 0};
}

class GroundQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world::ResetForTests();
    fake_tiles = &tiles_;
    GroundTileSource source;
    source.visitTile = &FakeVisit;
    SetGroundTileSource(source);
  }
  void TearDown() override {
    fake_tiles = nullptr;
    Draw_3d.drawing = false;
    TLX_Values.ENABLE_TOWN_AND_FOREST_RAISES = false;
    world::ResetForTests();
  }
  void Put(std::vector<UByte> tile, SLong column = kColumn, SLong row = kRow) {
    tiles_.tiles[{column, row}] = std::move(tile);
  }
  SLong Height(const Coords3D& p, UByte* surface = nullptr) {
    return GroundLevelAt(p, surface, false);
  }
  FakeTiles tiles_;
};

// ---- The surface kinds and the default contact test ----

TEST(SurfaceKindTest, TheNamedKindsOfEachType) {
  struct Row {
    SLong type;
    bool raised, noWheel;
    SLong tolerance;
  };
  const Row rows[] = {
      {0, false, false, 150}, {4, false, false, 150},  {5, false, false, 75},
      {9, false, false, 75},  {10, false, false, 150}, {14, false, false, 150},
      {15, true, false, 0},   {16, false, false, 0},   {17, false, false, 50},
      {19, false, false, 50}, {20, false, true, 0},    {21, false, true, 0},
      {22, false, false, 0},  {23, true, false, 0},    {24, false, false, 0},
      {25, true, false, 0},   {26, true, false, 0},    {27, false, false, 0},
      {28, false, false, 50}, {31, false, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(surface_kind::IsRaised(r.type), r.raised);
    EXPECT_EQ(surface_kind::GivesNoWheelContact(r.type), r.noWheel);
    EXPECT_EQ(surface_kind::WheelTolerance(r.type), r.tolerance);
  }
}

// x 1000-2000 raised ground (25), 2000-3000 water (21), 3000-4000 no contact (20); a field
// (3) elsewhere; the ground 0, 500 cm high on the raised patch.
SLong PatchSurface(SLong x) {
  if (x >= 1000 && x < 2000) return 25;
  if (x >= 2000 && x < 3000) return 21;
  if (x >= 3000 && x < 4000) return 20;
  return 3;
}
SLong PatchGround(SLong x) {
  return x >= 1000 && x < 2000 ? 500 : 0;
}

struct ContactCase {
  const char* name;
  SLong x, wheels, airframe, kind;
};

TEST_F(GroundQueryTest, TheDefaultContactTestOverEachPatch) {
  LandscapeHooks hooks = GetLandscapeHooks();
  hooks.groundLevelAt = [](const Coords3D& p) { return PatchGround(p.X); };
  // Flag bits above the type, as the tiles give them.
  hooks.groundLevelWithSurface = [](const Coords3D& p, SLong& surface) {
    surface = PatchSurface(p.X) | 0x40;
    return PatchGround(p.X);
  };
  SetLandscapeHooks(hooks);
  const ContactCase cases[] = {
      {"above a field", 0, 10, 100, 0},
      {"wheels on a field", 0, -20, 100, 1},
      {"airframe in a field", 0, -200, -5, 22},
      {"above the raised patch", 1500, 510, 600, 0},
      {"wheels on the raised patch", 1500, 490, 600, 1},
      {"airframe into the raised patch", 1500, 10, 450, 22},
      {"wheels in the water", 2500, -1, 100, 29},
      {"above the water", 2500, 1, 100, 0},
      {"wheels on the no-contact patch", 3500, -1, 100, 29},
  };
  for (const ContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Coords3D point{c.x, 1000, 0};
    EXPECT_EQ(GetLandscapeHooks().aircraftContact(point, c.wheels, c.airframe), c.kind);
  }
}

// ---- Heights ----

TEST_F(GroundQueryTest, APlanarCellAnswersItsPlaneEverywhere) {
  const auto plane = [](double x, double z) { return 1000.0 + 20.0 * x + 10.0 * z; };
  for (uint32_t seed : {11u, 29u, 305u}) {
    SCOPED_TRACE(seed);
    CellDesc cell;
    landtile::WrittenCell w;
    for (int tries = 0; tries < 20 && !w.ok; ++tries, seed += 101) {
      cell = testsupport::RandomPartitionCell(seed, 80, AltMode::Word);
      for (CellPoint& p : cell.points) p.alt = static_cast<SLong>(plane(p.x, p.z));
      w = landtile::WriteCell(cell);
    }
    ASSERT_TRUE(w.ok) << w.error;
    ASSERT_GT(cell.polygons.size(), 4u);
    Put(Processed(cell));
    for (SLong u = 0; u < 0x20000; u += 0x1234) {
      for (SLong v = 0; v < 0x20000; v += 0x0fed) {
        const double expected = plane(u / 512.0, v / 512.0) * 4.0;
        const SLong h = Height(At(u, v));
        ASSERT_NEAR(static_cast<double>(h), expected, 4.0) << "u " << u << " v " << v;
      }
    }
  }
}

// The ground index files each triangle under every part of the cell its box touches, so the
// indexed walk finds the same first triangle as the whole walk: the same height and surface at
// every point, on the parts' borders too, with and without raises, over sea-level points as well.
TEST_F(GroundQueryTest, TheIndexedWalkAnswersAsTheWholeWalk) {
  int compared = 0;
  for (uint32_t seed : {3u, 17u, 44u, 90u, 123u}) {
    SCOPED_TRACE(seed);
    CellDesc cell = testsupport::RandomPartitionCell(seed, 60, AltMode::Word);
    if (seed % 2 == 1) {
      // Sea in some polygons, with a sea-level line round the rim.
      for (size_t i = 0; i < cell.polygons.size(); i += 3) cell.polygons[i].surface = 20;
      cell.lines.push_back({21, {0, 1, 2, 3}});
    }
    if (!landtile::WriteCell(cell).ok) continue;
    const std::vector<UByte> tile = Processed(cell);
    landtile::GroundIndex index;
    ASSERT_TRUE(landtile::BuildGroundIndex(tile.data(), tile.size(), index));
    std::vector<SLong> us;
    for (SLong k = 0; k <= 8; ++k) {
      for (SLong d : {-1, 0, 1}) us.push_back(std::clamp<SLong>(k * 0x4000 + d, 0, 0x1ffff));
    }
    for (SLong u = 37; u < 0x20000; u += 0x0b11) us.push_back(u);
    for (bool raises : {false, true}) {
      for (SLong u : us) {
        for (SLong v : us) {
          const Coords3D p = At(u, v);
          UByte whole = 0, indexed = 0;
          const SLong h =
              landtile::HeightInTile(tile.data(), tile.size(), p.X, 0, p.Z, whole, raises);
          ASSERT_EQ(landtile::HeightInIndexedTile(tile.data(), tile.size(), index, p.X, 0, p.Z,
                                                  indexed, raises),
                    h)
              << "u " << u << " v " << v;
          ASSERT_EQ(indexed, whole) << "u " << u << " v " << v;
          ++compared;
        }
      }
    }
    // The high shortcut answers from the index's highest vertex.
    UByte a = 0, b = 0;
    const Coords3D p = At(5000, 5000, 1000000);
    EXPECT_EQ(
        landtile::HeightInIndexedTile(tile.data(), tile.size(), index, p.X, p.Y, p.Z, a, false),
        landtile::HeightInTile(tile.data(), tile.size(), p.X, p.Y, p.Z, b, false));
  }
  EXPECT_GT(compared, 0);
}

TEST_F(GroundQueryTest, AVertexGivesItsAltitudeTimesFour) {
  // A peak in the middle of four corners at 100: the peak and a corner exactly.
  CellDesc cell = Square(3, 100);
  cell.points.push_back({128, 128, 777, 0});
  cell.polygons = {{3, {0, 1, 4}}, {3, {1, 2, 4}}, {3, {2, 3, 4}}, {3, {3, 0, 4}}};
  Put(Processed(cell));
  EXPECT_EQ(Height(At(128 * 512, 128 * 512)), 777 * 4);
  EXPECT_EQ(Height(At(0, 0)), 400);
  // Half way up a face lies half way between.
  EXPECT_NEAR(Height(At(128 * 512, 64 * 512)), (100 + 777) * 2, 4);
}

TEST_F(GroundQueryTest, ASharedEdgeBelongsToTheFirstGroupInOrder) {
  // Two triangles of different surfaces meeting along the diagonal from (256, 0) to (0, 256).
  const std::vector<landtile::PointDef> pts = {P(0, 0, 100), P(256, 0, 100), P(256, 256, 100),
                                               P(0, 256, 100)};
  const HandGroup west{3, {{0, {1, 3}}}};
  const HandGroup east{7, {{2, {3, 1}}}};
  const Coords3D onEdge = At(128 * 512, 128 * 512);
  for (const auto& [groups, first] :
       {std::pair{std::vector<HandGroup>{west, east}, 3}, {{east, west}, 7}}) {
    Put(HandTile(pts, groups));
    UByte surface = 0;
    EXPECT_EQ(Height(onEdge, &surface), 400);
    EXPECT_EQ(surface, first);
  }
  // Off the edge each side keeps its own surface.
  UByte surface = 0;
  Height(At(10 * 512, 10 * 512), &surface);
  EXPECT_EQ(surface, 3);
  Height(At(250 * 512, 250 * 512), &surface);
  EXPECT_EQ(surface, 7);
}

TEST_F(GroundQueryTest, WithinOneFanTheFirstTriangleTakesTheSharedEdge) {
  // One fan round the centre point 4: its first triangle (4, 0, 1) ends on the edge 4-1, which
  // the second (4, 1, 2) starts on; altitudes differ only at corner 0 and 2, so the edge agrees.
  landtile::PointDef c = P(128, 128, 500), a = P(0, 0, 100), b = P(256, 0, 300),
                     d = P(256, 256, 100);
  SLong first = 0, second = 0;
  const SLong u = 192 * 512, v = 64 * 512;  // on the edge from the centre to b
  ASSERT_TRUE(landtile::TriangleHeight(c, a, b, u, v, first));
  ASSERT_TRUE(landtile::TriangleHeight(c, b, d, u, v, second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, 1600);
  // Just past the edge the first triangle no longer holds the point.
  EXPECT_FALSE(landtile::TriangleHeight(c, a, b, u + 2, v + 1, first));
}

TEST_F(GroundQueryTest, AHighAskerGetsTheHighestVertexAndThePreviousSurface) {
  CellDesc cell = Square(5, 100);
  cell.points.push_back({128, 128, 900, 0});
  cell.polygons = {{5, {0, 1, 4}}, {5, {1, 2, 4}}, {5, {2, 3, 4}}, {5, {3, 0, 4}}};
  Put(Processed(cell));
  Put(Processed(Square(11, 50)), kColumn + 1, kRow);
  const Coords3D corner = At(0, 0);
  // A query elsewhere leaves surface 11 behind.
  UByte surface = 0;
  EXPECT_EQ(Height({kBaseX + 0x20000 + 5, 0, kBaseZ + 5}, &surface), 200);
  EXPECT_EQ(surface, 11);
  // 500 ft above the peak: the peak, and the earlier query's surface.
  surface = 0;
  EXPECT_EQ(Height({corner.X, 15240 + 4 * 901, corner.Z}, &surface), 3600);
  EXPECT_EQ(surface, 11);
  EXPECT_EQ(GroundQuery::LastSurfaceByte(), 11);
  // Exactly 500 ft above it the tile is walked: the corner's own height and surface.
  EXPECT_EQ(Height({corner.X, 15240 + 4 * 900, corner.Z}, &surface), 400);
  EXPECT_EQ(surface, 5);
}

TEST_F(GroundQueryTest, SeaAtSeaLevelAnswersOne) {
  // Sea over the whole cell with a sea-level line round its rim; the points stand at 200.
  CellDesc cell = Square(20, 200);
  cell.lines.push_back({21, {0, 1, 2, 3}});
  const std::vector<UByte> sea = Processed(cell);
  const testsupport::ProcessedTileView view =
      testsupport::ReadProcessedTile(sea.data(), sea.size());
  ASSERT_TRUE(view.ok);
  ASSERT_EQ(sea[view.draw.seaFlagOffset], 1);
  Put(sea);
  UByte surface = 0;
  EXPECT_EQ(Height(At(300, 70000), &surface), 1);
  EXPECT_EQ(surface, 20);
  // A land surface on the same points keeps their altitude.
  cell.polygons[0].surface = 3;
  Put(Processed(cell));
  EXPECT_EQ(Height(At(300, 70000)), 800);
  // Real ground at 0 also answers 1, so 0 only ever means "none".
  Put(Processed(Square(3, 0)));
  EXPECT_EQ(Height(At(300, 70000)), 1);
}

TEST_F(GroundQueryTest, TownAndForestRaisesWhenEnabled) {
  struct Case {
    UByte surface;
    SLong raise;
  };
  // Type 25: variant 2 raises 2000; forest 1500; bit 7 switches the raise off.
  const Case cases[] = {
      {25 | (2 << 5), 2000}, {25, 1200}, {15, 1500}, {25 | (2 << 5) | 0x80, 0}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.surface));
    Put(Processed(Square(c.surface, 100)));
    TLX_Values.ENABLE_TOWN_AND_FOREST_RAISES = false;
    EXPECT_EQ(Height(At(5000, 5000)), 400);
    TLX_Values.ENABLE_TOWN_AND_FOREST_RAISES = true;
    EXPECT_EQ(Height(At(5000, 5000)), 400 + c.raise);
  }
}

TEST_F(GroundQueryTest, NoTriangleOrNoTileAnswersZero) {
  // One triangle over the north-west half only.
  Put(HandTile({P(0, 0, 100), P(256, 0, 100), P(0, 256, 100)}, {{9, {{0, {1, 2}}}}}));
  EXPECT_EQ(Height(At(10 * 512, 10 * 512)), 400);
  EXPECT_EQ(Height(At(200 * 512, 200 * 512)), 0);
  // A cell that is not cached leaves the surface alone.
  UByte surface = 42;
  EXPECT_EQ(Height({kBaseX + 0x20000, 0, kBaseZ}, &surface), 0);
  EXPECT_EQ(surface, 42);
  // Outside the world no tile is asked for.
  const int asks = tiles_.asks;
  EXPECT_EQ(Height({-5, 0, 100}), 0);
  EXPECT_EQ(Height({100, 0, 512 << 17}), 0);
  EXPECT_EQ(tiles_.asks, asks);
}

TEST_F(GroundQueryTest, DamagedTilesAnswerZeroWithoutReadingPastThem) {
  const std::vector<UByte> good =
      HandTile({P(0, 0, 100), P(256, 0, 100), P(0, 256, 100)}, {{9, {{0, {1, 2}}}}});
  for (size_t cut = 0; cut < good.size() - 1; ++cut) {
    Put(std::vector<UByte>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_EQ(Height(At(10 * 512, 10 * 512)), 0) << cut;
  }
  // A fan naming a point the tile lacks is passed over.
  Put(HandTile({P(0, 0, 100), P(256, 0, 100), P(0, 256, 100)}, {{9, {{0, {1, 7}}}}}));
  EXPECT_EQ(Height(At(10 * 512, 10 * 512)), 0);
}

TEST_F(GroundQueryTest, OnlyLoadingQueriesOutsideAFrameMayRead) {
  GroundLevelAt(At(0, 0), nullptr, true);
  EXPECT_TRUE(tiles_.lastLoad);
  GroundLevelAt(At(0, 0), nullptr, false);
  EXPECT_FALSE(tiles_.lastLoad);
  Draw_3d.drawing = true;
  GroundLevelAt(At(0, 0), nullptr, true);
  EXPECT_FALSE(tiles_.lastLoad);
  // The cache-only queries never load.
  Draw_3d.drawing = false;
  GroundQuery::CachedGroundLevel(At(0, 0));
  EXPECT_FALSE(tiles_.lastLoad);
}

// ---- Attitude, surfaces and high ground ----

TEST_F(GroundQueryTest, TheGroundsAttitudeFollowsItsSlope) {
  // Rising 1 in 16 to the east (x), level north and south.
  CellDesc cell = Square(3, 1000);
  cell.points[1].alt = cell.points[2].alt = 1000 + 256 * 512 / 16 / 4;
  Put(Processed(cell));
  struct Case {
    UWord heading;
    SLong pitch, roll;  // signed angle units, roughly
  };
  // atan(1/16) = 3.58 degrees = 651 units.
  const Case cases[] = {{0x4000, 651, 0}, {0xc000, -651, 0}, {0, 0, -651}, {0x8000, 0, 651}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Coords3D p = At(60000, 60000, 50000);
    Angles pitch = ANGLES_0Deg, roll = ANGLES_0Deg;
    const Angles back = GroundQuery::GroundAttitude(p, ANGLES(c.heading), pitch, roll);
    EXPECT_NEAR(AngleSigned(pitch), c.pitch, 40);
    EXPECT_NEAR(AngleSigned(roll), c.roll, 40);
    EXPECT_EQ(back, roll);
    EXPECT_NEAR(p.Y, 4000 + 60000 / 16, 8);
  }
}

TEST_F(GroundQueryTest, ForestAndHighGroundFromTheCache) {
  Put(Processed(Square(15, 100)));
  Put(Processed(Square(15 | 0x80, 100)), kColumn + 1, kRow);
  EXPECT_TRUE(GroundQuery::IsForestAt(0, 0, 0, 0, kBaseX + 500.0f, kBaseZ + 500.0f, 0.0f));
  EXPECT_FALSE(
      GroundQuery::IsForestAt(0, 0, 0, 0, kBaseX + 0x20000 + 500.0f, kBaseZ + 500.0f, 0.0f));
  // Rotated probe: (a cos + c sin + e) with the angle a quarter turn puts c into x.
  EXPECT_TRUE(
      GroundQuery::IsForestAt(0, 0, 500.0f, 500.0f, kBaseX + 0.0f, kBaseZ + 0.0f, 1.5707964f));
  EXPECT_FALSE(GroundQuery::IsForestAt(0, 0, 0, 0, kBaseX - 500.0f, kBaseZ + 500.0f, 0.0f));

  CellDesc hill = Square(3, 100);
  hill.points.push_back({128, 128, 6000, 0});
  hill.polygons = {{3, {0, 1, 4}}, {3, {1, 2, 4}}, {3, {2, 3, 4}}, {3, {3, 0, 4}}};
  Put(Processed(hill));
  EXPECT_EQ(GroundQuery::MaxAltitudeAt(kBaseX + 1, 0, kBaseZ + 1), 24000);
  // No tile: the probe answers "high".
  EXPECT_EQ(GroundQuery::MaxAltitudeAt(kBaseX, 0, kBaseZ + 0x40000), 100000);
}

// ---- Aircraft on the ground ----

class AircraftGroundTest : public GroundQueryTest {
 protected:
  void SetUp() override {
    GroundQueryTest::SetUp();
    // The contact points come from the shape files, as in the program.
    engine3d::ResetForTests();
    testsupport::UseBuiltinShapeTree();
    aircraft_.shape = 25;
    ASSERT_GT(animation_data::AllocAnimData(&aircraft_), 0);
    if (aircraft_.fly.pModel == nullptr) CreateModel(aircraft_);
    ASSERT_NE(aircraft_.fly.pModel, nullptr);
    aircraft_.World = At(60000, 60000, 20000);
  }
  void TearDown() override {
    DeleteModel(aircraft_);
    aircraft_.ReleaseAnim();
    engine3d::ResetForTests();
    GroundQueryTest::TearDown();
  }
  SLong LauncherY(SLong type) {
    Coords3D p;
    EXPECT_TRUE(contact_points::FindLauncher(&aircraft_, type, p)) << type;
    return p.Y;
  }
  void SetProp(bool turning) {
    aircraft_anim::SetWord(aircraft_, aircraft_anim::ANIM_PROPELLER_A, turning ? 300 : 0);
  }
  AirStruc aircraft_;
};

struct TouchCase {
  const char* name;
  SLong pitch, roll, groundPitch, groundRoll;
  bool gear, prop;
  SLong expected;
};

TEST_F(AircraftGroundTest, TouchedGroundClassifiesEveryWayOfTouching) {
  constexpr SLong deg10 = 1820, deg20 = 3641;
  const TouchCase cases[] = {
      {"inverted level: the tail", 0, 0x8000, 0, 0, false, true, TAIL_TOUCH},
      {"inverted nose down: the nose", -deg20, 0x8000, 0, 0, false, true, NOSE_TOUCH},
      {"rolled 120 right: the right tip", 0, 21845, 0, 0, false, true, RIGHT_WING_TOUCH},
      {"rolled 120 left: the left tip", 0, 0x10000 - 21845, 0, 0, false, true, LEFT_WING_TOUCH},
      {"nose up, banked right, on the wheels", deg10, deg10, 0, 0, true, true,
       WHEEL_AND_WING_TOUCH},
      {"nose up, banked right, in the air", deg10, deg10, 0, 0, false, true, RIGHT_WING_TOUCH},
      {"nose up, banked left, in the air", deg10, -deg10, 0, 0, false, true, LEFT_WING_TOUCH},
      {"level, propeller turning", 0, 0, 0, 0, false, true, PROP_TOUCH},
      {"level, propeller stopped: the belly", 0, 0, 0, 0, false, false, LANDED_BELLY},
      {"nose down 20, propeller stopped", -deg20, 0, 0, 0, false, false, NOSE_TOUCH},
      {"propeller turning, banked past its limit", 0, 3000, 0, 0, false, true, RIGHT_WING_TOUCH},
      {"level over a slope rising left", 0, 0, 0, deg10, false, false, LEFT_WING_TOUCH},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    aircraft_.pitch = ANGLES(c.pitch);
    aircraft_.roll = ANGLES(c.roll);
    aircraft_.fly.pModel->GearTouched = c.gear ? 1 : 0;
    SetProp(c.prop);
    // The ground far above every point: the chosen point is below it.
    SLong result = LANDED_OK;
    EXPECT_TRUE(TouchedGround(aircraft_, ANGLES(c.groundPitch), ANGLES(c.groundRoll), result,
                              aircraft_.World.Y + 10000, false));
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(aircraft_.fly.pModel->ContactGroundLevel, aircraft_.World.Y + 10000);
  }
}

TEST_F(AircraftGroundTest, RolledOverTheRightTipTouchesOnlyBelowTheGround) {
  aircraft_.roll = ANGLES(21845);
  aircraft_.pitch = ANGLES_0Deg;
  const SLong right = LauncherY(LT_CONTACT_RIGHT_TIP);
  ASSERT_LT(right, LauncherY(LT_CONTACT_LEFT_TIP)) << "the right tip hangs lowest";
  SLong result = LANDED_OK;
  EXPECT_TRUE(TouchedGround(aircraft_, ANGLES_0Deg, ANGLES_0Deg, result, right + 1, false));
  EXPECT_EQ(result, RIGHT_WING_TOUCH);
  // At the tip's own height it is not below; no tile under it: nothing touches.
  result = LANDED_OK;
  EXPECT_FALSE(TouchedGround(aircraft_, ANGLES_0Deg, ANGLES_0Deg, result, right, false));
  EXPECT_EQ(result, NOTTOUCHED);
}

TEST_F(AircraftGroundTest, RestingWithoutAPointBelowKeepsTheCallersResult) {
  aircraft_.pitch = aircraft_.roll = ANGLES_0Deg;
  SetProp(false);
  const SLong belly = LauncherY(LT_CONTACT_BELLY);
  ASSERT_GT(belly, aircraft_.World.Y) << "the belly point lies above the reference point";
  // By its own height: level with the reference point, the belly above: resting.
  SLong result = LANDED_OK;
  EXPECT_TRUE(TouchedGround(aircraft_, ANGLES_0Deg, ANGLES_0Deg, result, aircraft_.World.Y, true));
  EXPECT_EQ(result, LANDED_OK);
  result = LANDED_OK;
  EXPECT_FALSE(
      TouchedGround(aircraft_, ANGLES_0Deg, ANGLES_0Deg, result, aircraft_.World.Y - 1, true));
  EXPECT_EQ(result, NOTTOUCHED);
  // By the contact point against the ground under it: a tile at the point's height.
  Put(Processed(Square(3, (belly + 3) / 4)));
  result = LANDED_OK;
  EXPECT_TRUE(TouchedGround(aircraft_, ANGLES_0Deg, ANGLES_0Deg, result, belly, false));
  EXPECT_EQ(result, LANDED_OK);
  // The ground there a little lower: in the air.
  Put(Processed(Square(3, belly / 4 - 1)));
  EXPECT_FALSE(TouchedGround(aircraft_, ANGLES_0Deg, ANGLES_0Deg, result, belly, false));
  EXPECT_EQ(result, NOTTOUCHED);
}

TEST_F(AircraftGroundTest, ContactGroundLevelChoosesItsPointAtTheAngleLimits) {
  Put(Processed(Square(3, 250)));  // ground at 1000
  aircraft_.World.Y = 1500;
  struct Case {
    SLong dPitch, dRoll;  // ground minus aircraft
    SLong launcher;
  };
  const Case cases[] = {
      {0, 1820, LT_CONTACT},    {0, 1821, LT_CONTACT_RIGHT_TIP},
      {0, -1820, LT_CONTACT},   {0, -1821, LT_CONTACT_LEFT_TIP},
      {2731, 0, LT_CONTACT},    {2732, 0, LT_CONTACT_TAIL},
      {-2731, 0, LT_CONTACT},   {-2732, 0, LT_CONTACT_NOSE},
      {1900, 1900, LT_CONTACT}, {1821, 1900, LT_CONTACT_RIGHT_TIP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dPitch << " " << c.dRoll);
    const Angles groundPitch = ANGLES(c.dPitch), groundRoll = ANGLES(c.dRoll);
    EXPECT_EQ(GroundQuery::ContactGroundLevel(aircraft_, groundPitch, groundRoll),
              1000 + aircraft_.World.Y - LauncherY(c.launcher));
  }
  // The points differ, so a wrong choice shows.
  EXPECT_NE(LauncherY(LT_CONTACT), LauncherY(LT_CONTACT_TAIL));
  EXPECT_NE(LauncherY(LT_CONTACT), LauncherY(LT_CONTACT_NOSE));
  EXPECT_NE(LauncherY(LT_CONTACT), LauncherY(LT_CONTACT_RIGHT_TIP));
  // High up: the ground itself; above 100000 and without ground: 0.
  aircraft_.World.Y = 1000 + 15241;
  EXPECT_EQ(GroundQuery::ContactGroundLevel(aircraft_, ANGLES_0Deg, ANGLES_0Deg), 1000);
  aircraft_.World.Y = 100001;
  EXPECT_EQ(GroundQuery::ContactGroundLevel(aircraft_, ANGLES_0Deg, ANGLES_0Deg), 0);
  aircraft_.World = {kBaseX + 0x20000, 1500, kBaseZ};
  EXPECT_EQ(GroundQuery::ContactGroundLevel(aircraft_, ANGLES_0Deg, ANGLES_0Deg), 0);
}

TEST_F(AircraftGroundTest, TheMoveTicksContactTest) {
  Put(Processed(Square(3, 250)));  // level ground at 1000
  Model& model = *aircraft_.fly.pModel;
  SetProp(false);
  // Well above: the levels are noted, nothing touches.
  aircraft_.World.Y = 1000 + 1001;
  model.GroundLevel = 77;
  EXPECT_EQ(GroundQuery::GroundContact(aircraft_, false), NOTTOUCHED);
  EXPECT_EQ(model.PrevGroundLevel, 77);
  EXPECT_EQ(model.GroundLevel, 1000);
  EXPECT_EQ(model.ContactGroundLevel, 1000);
  // Sunk in, nose up 5 degrees: the belly; the aircraft takes the ground's attitude.
  aircraft_.World.Y = 1000 - 500;
  aircraft_.pitch = ANGLES(5 * 182);
  EXPECT_EQ(GroundQuery::GroundContact(aircraft_, false), LANDED_BELLY);
  EXPECT_EQ(aircraft_.pitch, ANGLES_0Deg);
  // Above 100000, or with no ground known, no contact.
  aircraft_.World.Y = 100000;
  EXPECT_EQ(GroundQuery::GroundContact(aircraft_, false), NOTTOUCHED);
  aircraft_.World = {kBaseX + 0x20000, 100, kBaseZ};
  EXPECT_EQ(GroundQuery::GroundContact(aircraft_, false), NOTTOUCHED);
}

TEST_F(AircraftGroundTest, PutOnGroundStandsOnTheLowestPoint) {
  Put(Processed(Square(3, 250)));
  aircraft_.World.Y = 5000;
  aircraft_.pitch = aircraft_.roll = ANGLES_0Deg;
  Angles pitch = ANGLES(99), roll = ANGLES(99);
  const SLong drop = aircraft_.World.Y - LauncherY(LT_CONTACT);
  GroundQuery::SetOnGround(aircraft_, pitch, roll);
  EXPECT_EQ(pitch, ANGLES_0Deg);
  EXPECT_EQ(roll, ANGLES_0Deg);
  EXPECT_EQ(aircraft_.World.Y, 1000 + drop);
  EXPECT_EQ(aircraft_.fly.pModel->GroundHeight, 1000.0 + drop);
}

// ---- The hooks ----

TEST_F(GroundQueryTest, TheHooksAnswerAsTheDefaultsWithoutTiles) {
  const LandscapeHooks before = GetLandscapeHooks();
  const Engine3dHooks engineBefore = GetEngine3dHooks();
  ground_hooks::Install();
  const LandscapeHooks& after = GetLandscapeHooks();
  AirStruc aircraft;
  aircraft.World = At(100, 100, 300);
  for (const Coords3D& p : {At(100, 100, 300), Coords3D{5, 0, 5}}) {
    SLong s1 = 9, s2 = 9;
    EXPECT_EQ(after.groundLevelAt(p), before.groundLevelAt(p));
    EXPECT_EQ(after.groundLevelWithSurface(p, s1), before.groundLevelWithSurface(p, s2));
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(after.cachedGroundLevel(p), before.cachedGroundLevel(p));
    Angles p1 = ANGLES(5), r1 = ANGLES(5), p2 = ANGLES(7), r2 = ANGLES(7);
    after.groundAttitude(p, ANGLES(0x1234), p1, r1);
    before.groundAttitude(p, ANGLES(0x1234), p2, r2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(r1, r2);
    for (auto [wheels, airframe] : {std::pair{-5, 10}, {10, 20}, {-10, -5}}) {
      EXPECT_EQ(after.aircraftContact(p, wheels, airframe),
                before.aircraftContact(p, wheels, airframe));
    }
  }
  EXPECT_EQ(after.contactGroundLevel(aircraft), before.contactGroundLevel(aircraft));
  EXPECT_EQ(GetEngine3dHooks().groundContact(&aircraft), engineBefore.groundContact(&aircraft));
}

TEST_F(GroundQueryTest, TheHooksAnswerFromTheTiles) {
  ground_hooks::Install();
  const LandscapeHooks& hooks = GetLandscapeHooks();
  // Water of variant 1: the hook gives the type alone.
  Put(Processed(Square(21 | (1 << 5), 0)));
  Put(Processed(Square(3, 250)), kColumn + 1, kRow);
  SLong surface = 0;
  EXPECT_EQ(hooks.groundLevelWithSurface(At(100, 100), surface), 1);
  EXPECT_EQ(surface, 21);
  EXPECT_TRUE(tiles_.lastLoad);
  const Coords3D land{kBaseX + 0x20000 + 100, 0, kBaseZ + 100};
  EXPECT_EQ(hooks.groundLevelAt(land), 1000);
  EXPECT_EQ(hooks.cachedGroundLevel(land), 1000);
  EXPECT_FALSE(tiles_.lastLoad);
  // Wheels in the water, and on the field.
  EXPECT_EQ(hooks.aircraftContact(At(100, 100), -1, 100), surface_kind::CRASH_WATER);
  EXPECT_EQ(hooks.aircraftContact(land, 990, 1100), surface_kind::TOUCHING);
  EXPECT_EQ(hooks.aircraftContact(land, 1010, 1100), surface_kind::NO_CONTACT);
}

}  // namespace
