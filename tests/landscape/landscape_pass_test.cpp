#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "landscape/land_texture_table.h"
#include "landscape/land_texture_grid.h"
#include "landscape/landscape.h"
#include "landscape/tile_decoder.h"
#include "landscape/tile_files.h"
#include "landscape/tile_writer.h"
#include "render/lib3d_matrix.h"
#include "support/recording_lib3d.h"
#include "world/campaign_hooks.h"

namespace {

using landtile::TileFileSource;

constexpr SLong kPassCellSize = 0x20000;
constexpr SLong kW = LandScape::kGridWidth;
constexpr SLong kCentre = 8;

// Flat cells of one surface type everywhere near the test's viewer.
std::vector<UByte> PassCell(SLong col, SLong row) {
  if (col < 60 || col > 200 || row < 60 || row > 200) return {};
  return landtile::WriteFlatCell(5);
}

std::unique_ptr<TileFileSource> MakePassSource() {
  return std::make_unique<landtile::MemoryTileSource>(
      std::make_shared<const landtile::TileFiles>(landtile::BuildTileFiles(PassCell)));
}

// Texture handles numbered in the order they are made, so that a test can follow them.
UWord passNextTexture = 1;
int passMade = 0;
UWord PassMakeTexture(CLib3D*, SLong, int) {
  ++passMade;
  return passNextTexture++;
}
void PassReleaseTexture(CLib3D*, UWord) {}
// Far-tile textures numbered the same way, from 1000 on.
SLong passNextFarTexture = 1000;
SLong PassMakeFarTexture(SLong, ULong) {
  return passNextFarTexture++;
}

// A recording library that also computes clip codes: the points go through stacks 2 and 1;
// the view looks along +z with a 90-degree field; bit 1 behind the near plane, bits 2 and 4
// beyond the right and left edges.
class ClippingLib : public RecordingLib3D {
 public:
  SLong ClipCodesVec(const float* points, SLong count, SLong* codes) override {
    for (SLong i = 0; i < count; ++i) {
      float p[3] = {points[i * 3], points[i * 3 + 1], points[i * 3 + 2]};
      lib3d_matrix::TransformPoint(TopMatrix(2), p);
      lib3d_matrix::TransformPoint(TopMatrix(1), p);
      SLong code = 0;
      if (p[2] < 10.0f) code |= 1;
      if (p[0] > p[2]) code |= 2;
      if (p[0] < -p[2]) code |= 4;
      codes[i] = code;
    }
    return 0;
  }
};

class LandscapePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 512;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    passNextTexture = 1;
    passMade = 0;
    Land_Scape.SetTileSourceFactory(&MakePassSource);
    Land_Scape.SetTextureMaker(&PassMakeTexture, &PassReleaseTexture);
    passNextFarTexture = 1000;
    LandScape::FarTileOps far;
    far.make = &PassMakeFarTexture;
    Land_Scape.SetFarTileOps(far);
    Land_Scape.Init(&lib_);
    Land_Scape.NewInitTileManager();
    Land_Scape.Detail().seeded = true;  // the standard variant unless a test asks
    // The session start loads the streaming window around the viewer.
    landtile::StreamView view;
    view.x = 100 * kPassCellSize + 0x10000;
    view.z = 100 * kPassCellSize + 0x10000;
    Land_Scape.Tiles()->Reset(view);
    LandTextureGrid::Rebuild(view.x, view.z, &lib_);
  }

  void Frame(SLong col, SLong row) {
    camera_[0] = static_cast<ULong>(col * kPassCellSize + 0x10000);
    camera_[1] = 1000;
    camera_[2] = static_cast<ULong>(row * kPassCellSize + 0x10000);
    LandScape::SetUpVisibleCones(&lib_, nullptr, camera_, 0, false);
  }

  const LandScape::TileRecord& Cell(SLong c, SLong r) {
    return Land_Scape.TileGrid()[static_cast<size_t>(c + r * kW)];
  }

  ClippingLib lib_;
  ULong camera_[3] = {};
};

TEST_F(LandscapePassTest, TheFirstFrameComposesEveryCellAndAStillFrameNone) {
  Frame(100, 100);
  EXPECT_EQ(Land_Scape.ComposedCells().size(), static_cast<size_t>(kW * kW));
  EXPECT_EQ(Land_Scape.GridOriginColumn(), 100);
  EXPECT_EQ(Land_Scape.GridOriginRow(), 100);
  Frame(100, 100);
  EXPECT_TRUE(Land_Scape.ComposedCells().empty());
  // Every visible cell got its processed tile.
  const LandScape::TileResult* results = Land_Scape.TileResults(0);
  ASSERT_NE(results, nullptr);
  ASSERT_NE(results[kCentre + kCentre * kW].data, nullptr);
  // A flat cell's processed tile: its four corners.
  EXPECT_EQ(results[kCentre + kCentre * kW].data[0], 4);
}

// Composing draws with matrices of its own: the pass's camera is there again afterwards, so that
// a tile update run again in the same frame tests the frustum from the viewer.
TEST_F(LandscapePassTest, ComposingLeavesThePassCameraAsItWas) {
  Frame(100, 100);
  ASSERT_EQ(Land_Scape.ComposedCells().size(), static_cast<size_t>(kW * kW));
  float p[3] = {static_cast<float>(camera_[0]), static_cast<float>(camera_[1]),
                static_cast<float>(camera_[2])};
  lib3d_matrix::TransformPoint(lib_.TopMatrix(2), p);
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_FLOAT_EQ(p[2], 0.0f);
  // Run again now, the visibility is the same as the first frame's.
  const SLong x0 = (100 - kCentre) * kPassCellSize;
  const SLong z0 = (100 - kCentre) * kPassCellSize;
  Land_Scape.UpdateTileTextures(x0, z0);
  EXPECT_EQ(Cell(kCentre, kCentre + 4).visible, 1);
  EXPECT_EQ(Cell(kCentre, 0).visible, 0);
}

TEST_F(LandscapePassTest, CrossingACellBorderEastScrollsAColumnAndComposesOnlyTheNewOne) {
  Frame(100, 100);
  std::vector<UWord> before(static_cast<size_t>(kW * kW));
  for (SLong i = 0; i < kW * kW; ++i)
    before[static_cast<size_t>(i)] = Land_Scape.TileGrid()[i].texture;
  const SLong fw = Land_Scape.FarGridWidth();
  ASSERT_NE(Land_Scape.FarGrid(), nullptr);
  const SLong farColumn = Land_Scape.FarOriginColumn();
  const SLong farRow = Land_Scape.FarOriginRow();
  std::vector<SLong> farBefore(static_cast<size_t>(fw * fw));
  for (SLong i = 0; i < fw * fw; ++i)
    farBefore[static_cast<size_t>(i)] = Land_Scape.FarGrid()[i].texture;
  Frame(101, 100);
  EXPECT_EQ(Land_Scape.GridOriginColumn(), 101);
  // The far grid moved a column with it: each picture one to the west, the west column's
  // textures re-used for the new east column.
  EXPECT_EQ(Land_Scape.FarOriginColumn(), farColumn + 1);
  EXPECT_EQ(Land_Scape.FarOriginRow(), farRow);
  for (SLong r = 0; r < fw; ++r) {
    for (SLong c = 0; c + 1 < fw; ++c)
      EXPECT_EQ(Land_Scape.FarGrid()[c + r * fw].texture,
                farBefore[static_cast<size_t>(c + 1 + r * fw)])
          << "far " << c << "," << r;
    EXPECT_EQ(Land_Scape.FarGrid()[fw - 1 + r * fw].texture,
              farBefore[static_cast<size_t>(r * fw)]);
  }
  std::vector<SLong> composed = Land_Scape.ComposedCells();
  std::sort(composed.begin(), composed.end());
  std::vector<SLong> eastColumn;
  for (SLong r = 0; r < kW; ++r) eastColumn.push_back(kW - 1 + r * kW);
  EXPECT_EQ(composed, eastColumn);
  for (SLong r = 0; r < kW; ++r) {
    for (SLong c = 0; c + 1 < kW; ++c)
      EXPECT_EQ(Cell(c, r).texture, before[static_cast<size_t>(c + 1 + r * kW)]) << c << "," << r;
    // The west column's texture comes round to the east.
    EXPECT_EQ(Cell(kW - 1, r).texture, before[static_cast<size_t>(r * kW)]);
    EXPECT_EQ(Cell(kW - 1, r).dirty, 0);
  }
  // Same sizes, so no texture was made again.
  EXPECT_EQ(passMade, kW * kW);
}

TEST_F(LandscapePassTest, ABigJumpStartsTheGridAfresh) {
  Frame(100, 100);
  Frame(140, 100);
  EXPECT_EQ(Land_Scape.ComposedCells().size(), static_cast<size_t>(kW * kW));
}

TEST_F(LandscapePassTest, TheBudgetComposesOnePendingCellAFrameHighestCostFirst) {
  Frame(100, 100);
  // Far-tile saving asks 32 texels of every cell: every cell not at 32 is pending.
  Land_Scape.SaveFarTiles() = 1;
  const SLong x0 = (100 - kCentre) * kPassCellSize;
  const SLong z0 = (100 - kCentre) * kPassCellSize;
  EXPECT_FALSE(Land_Scape.UpdateTileTextures(x0, z0));
  ASSERT_EQ(Land_Scape.ComposedCells().size(), 1u);
  // The centre cell (512 texels) is the farthest from its wanted size.
  EXPECT_EQ(Land_Scape.ComposedCells()[0], kCentre + kCentre * kW);
  EXPECT_EQ(Cell(kCentre, kCentre).currentRez, 32);
  EXPECT_FALSE(Land_Scape.UpdateTileTextures(x0, z0));
  ASSERT_EQ(Land_Scape.ComposedCells().size(), 1u);
  // Next a ring-1 cell (256 texels).
  const LandScape::TileRecord& next =
      Land_Scape.TileGrid()[static_cast<size_t>(Land_Scape.ComposedCells()[0])];
  EXPECT_EQ(next.ringDistance, 1);
  Land_Scape.SaveFarTiles() = 0;
}

TEST_F(LandscapePassTest, TheStandardVisibilityMarksTheCellsInFront) {
  Frame(100, 100);
  const UByte* vis = Land_Scape.NearVisible();
  ASSERT_NE(vis, nullptr);
  // Looking north (+z): the cells ahead within the field are visible, those behind are not.
  EXPECT_EQ(vis[kCentre + (kCentre + 4) * kW], 1);
  EXPECT_EQ(vis[kCentre + (kW - 1) * kW], 1);
  EXPECT_EQ(vis[kCentre + 0 * kW], 0);
  EXPECT_EQ(vis[kCentre + (kCentre - 3) * kW], 0);
  // Far to the side, close by: outside the 90-degree field.
  EXPECT_EQ(vis[0 + (kCentre + 1) * kW], 0);
  // The records' frustum test agrees; the centre cell always counts.
  EXPECT_EQ(Cell(kCentre, kCentre).visible, 1);
  EXPECT_EQ(Cell(kCentre, kCentre + 4).visible, 1);
  EXPECT_EQ(Cell(kCentre, 0).visible, 0);
  // Invisible cells get no tile.
  EXPECT_EQ(Land_Scape.TileResults(0)[kCentre].data, nullptr);
}

TEST_F(LandscapePassTest, TheHighDetailVariantFillsTheRingMapAndTheNearBytes) {
  Land_Scape.Detail().bits = 1u << 1;
  Frame(100, 100);
  const UByte* vis = Land_Scape.NearVisible();
  EXPECT_EQ(vis[kCentre + (kCentre + 4) * kW], 1);
  EXPECT_EQ(vis[kCentre + 0 * kW], 0);
  // The quads ahead near the rim of the 31 x 31 map are marked, those behind not.
  // Quad (i, j) lies (2i - 31, 2j - 31) half cells off; Q = 31 x 31 at this height.
  const UByte* ring = Land_Scape.RingMap();
  const auto at = [&](int i, int j) { return ring[i + j * LandScape::kRingMapWidth]; };
  EXPECT_EQ(at(25, 30), 1);  // 19^2 + 29^2 = 1202 beyond Q
  EXPECT_EQ(at(20, 30), 1);  // 9^2 + 29^2 = 922, within 110 of Q
  EXPECT_EQ(at(15, 30), 0);  // 842: inside the ring
  EXPECT_EQ(at(15, 20), 0);
  EXPECT_EQ(at(15, 0), 0);  // behind
  // The high-detail result table is the one filled.
  EXPECT_NE(Land_Scape.TileResults(1)[kCentre + (kCentre + 4) * kW].data, nullptr);
}

// ---- Detail ladder ----

struct LadderState {
  UByte level;
  ULong bits;
  ULong bits2;
  UWord step;
  bool operator==(const LadderState&) const = default;
};

void PrintTo(const LadderState& s, std::ostream* os) {
  *os << "level " << int{s.level} << " bits 0x" << std::hex << s.bits << " bits2 0x" << s.bits2
      << std::dec << " step " << s.step;
}

LadderState Now() {
  const LandScape::DetailSettings& d = Land_Scape.Detail();
  return {Land_Scape.AutoDetailLevel(), d.bits, d.bits2, d.rendererStep};
}

constexpr ULong B(int n) {
  return 1u << n;
}

TEST_F(LandscapePassTest, DetailDownStepsTheLadderInOrder) {
  Land_Scape.AutoDetailLevel() = 4;
  LandScape::DetailSettings& d = Land_Scape.Detail();
  d.bits = B(1) | B(3) | B(5) | B(6) | B(7) | B(8);
  d.bits2 = B(16);
  d.rendererStep = 2;
  const ULong a = B(3);
  const std::vector<LadderState> expected = {
      {3, a | B(1) | B(5) | B(6) | B(7) | B(8), B(16), 2},
      {2, a | B(1) | B(5) | B(6) | B(7) | B(8), B(16), 2},
      {2, a | B(1) | B(5) | B(6) | B(7) | B(8), 0, 2},
      {2, a | B(5) | B(6) | B(7) | B(8), 0, 2},
      {2, a | B(5) | B(6) | B(7), 0, 2},
      {1, a | B(5) | B(6) | B(7), 0, 2},
      {0, a | B(5) | B(6) | B(7), 0, 2},
      {0, a | B(5) | B(6), 0, 2},
      {0, a | B(5) | B(6), 0, 1},
      {0, a | B(5) | B(6), 0, 0},
      {0, a | B(5), 0, 0},
      {0, a, 0, 0},
      {0, a, 0, 0},  // the bottom: nothing left to lower
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    LandScape::DetailDown();
    EXPECT_EQ(Now(), expected[i]) << "step " << i;
  }
  EXPECT_EQ(Land_Scape.DetailRow(), MeshDetail()[0].data());
}

TEST_F(LandscapePassTest, DetailUpStepsTheLadderInOrderAndLeavesHighDetailOff) {
  Land_Scape.AutoDetailLevel() = 0;
  LandScape::DetailSettings& d = Land_Scape.Detail();
  d.bits = 0;
  d.bits2 = 0;
  d.rendererStep = 0;
  const std::vector<LadderState> expected = {
      {0, B(5), 0, 0},
      {0, B(5) | B(6), 0, 0},
      {0, B(5) | B(6), 0, 1},
      {0, B(5) | B(6), 0, 2},
      {0, B(5) | B(6) | B(7), 0, 2},
      {1, B(5) | B(6) | B(7), 0, 2},
      {2, B(5) | B(6) | B(7), 0, 2},
      {2, B(5) | B(6) | B(7) | B(8), 0, 2},
      {2, B(5) | B(6) | B(7) | B(8), B(16), 2},
      {3, B(5) | B(6) | B(7) | B(8), B(16), 2},
      {4, B(5) | B(6) | B(7) | B(8), B(16), 2},
      {4, B(5) | B(6) | B(7) | B(8), B(16), 2},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    LandScape::DetailUp();
    EXPECT_EQ(Now(), expected[i]) << "step " << i;
  }
  EXPECT_EQ(Land_Scape.DetailRow(), MeshDetail()[4].data());
}

TEST_F(LandscapePassTest, AutoDetailMeasuresEvery256thCall) {
  LandScape::DetailSettings& d = Land_Scape.Detail();
  d.bits = B(3) | B(5) | B(6);
  d.targetFrameRate = 25;
  d.rendererStep = 0;
  Land_Scape.AutoDetailLevel() = 0;
  Draw_3d.frameTime = 100;  // 10 frames a second: too slow
  const LadderState start = Now();
  for (int i = 0; i < 255; ++i) LandScape::AutoDetail();
  EXPECT_EQ(Now(), start);
  LandScape::AutoDetail();
  // 20000 / (19 x 40 + 100) = 23 frames a second, below 25: one step down.
  EXPECT_EQ(Now().bits, B(3) | B(5));
  Draw_3d.frameTime = 0;
}

TEST_F(LandscapePassTest, AutoDetailWithNoTargetOrMeasureTakesNoStep) {
  LandScape::DetailSettings& d = Land_Scape.Detail();
  d.bits = B(3) | B(5) | B(6);
  d.targetFrameRate = 0;
  Draw_3d.frameTime = 100;
  const LadderState start = Now();
  for (int i = 0; i < 512; ++i) LandScape::AutoDetail();
  EXPECT_EQ(Now(), start);
  // A target so high that the samples seed at 0 ms, and frames of 0 ms: a sum of 0, no step.
  d.targetFrameRate = 30000;
  Draw_3d.frameTime = 0;
  for (int i = 0; i < 256 * 3; ++i) LandScape::AutoDetail();
  EXPECT_EQ(Now(), start);
  // Without the automatic detail bit nothing runs at all.
  d.bits = B(5) | B(6);
  d.targetFrameRate = 25;
  Draw_3d.frameTime = 100;
  for (int i = 0; i < 512; ++i) LandScape::AutoDetail();
  EXPECT_EQ(Now().bits, B(5) | B(6));
}

// ---- Screen tint ----

struct TintCase {
  float load;
  SLong red;
  SLong black;
};

void PrintTo(const TintCase& c, std::ostream* os) {
  *os << "load " << c.load;
}

class LoadFactorTintTest : public ::testing::TestWithParam<TintCase> {};

TEST_P(LoadFactorTintTest, LevelsFollowTheLoadFactor) {
  const TintCase& c = GetParam();
  const LandScape::TintLevels t = LandScape::LoadFactorTint(c.load);
  EXPECT_EQ(t.red, c.red);
  EXPECT_EQ(t.black, c.black);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadFactorTintTest,
                         ::testing::Values(TintCase{-2.0f, 255, 0}, TintCase{0.0f, 255, 0},
                                           TintCase{0.33f, 255, 0}, TintCase{0.5f, 127, 0},
                                           TintCase{0.625f, 31, 0}, TintCase{0.7f, 0, 0},
                                           TintCase{1.0f, 0, 0}, TintCase{1.16f, 0, 0},
                                           TintCase{1.2f, 0, 51}, TintCase{1.25f, 0, 127},
                                           TintCase{1.34f, 0, 255}, TintCase{6.0f, 0, 255}));

TEST_F(LandscapePassTest, TheTintIsKeptOnlyWithItsEffectBit) {
  Land_Scape.SetTintInputs(true, 0.0f, false, false);
  Land_Scape.Detail().effects = 0;
  LandScape::DrawScreenTint();
  EXPECT_EQ(Land_Scape.TintLevelsNow()[0], 0);
  Land_Scape.Detail().effects = B(5);
  LandScape::DrawScreenTint();
  EXPECT_EQ(Land_Scape.TintLevelsNow()[0], 255);
  // Without a controlled aircraft no load-factor tint.
  Land_Scape.SetTintInputs(false, 0.0f, false, false);
  LandScape::DrawScreenTint();
  EXPECT_EQ(Land_Scape.TintLevelsNow()[0], 0);
}

// ---- Tile drawing ----

// A processed tile of a cell as the tile manager builds it.
std::vector<UByte> ProcessedFlat(UByte surface) {
  landtile::TileDecoder dec;
  const std::vector<UByte> stored = landtile::WriteFlatCell(surface);
  const size_t n = dec.Decode(stored.data(), stored.size());
  const std::vector<UByte> decoded(dec.Output(), dec.Output() + n);
  const size_t p = dec.Build(decoded.data(), decoded.size(), 0, 100, 100, false, false);
  return std::vector<UByte>(dec.Output(), dec.Output() + p);
}

TEST_F(LandscapePassTest, AFlatTileIsDrawnAsFansCoveringTheCell) {
  Frame(100, 100);
  lib_.calls.clear();
  const std::vector<UByte> tile = ProcessedFlat(5);
  Land_Scape.DrawTile({tile.data(), tile.size()}, kCentre, kCentre, false, false);
  float area = 0.0f;
  int polys = 0;
  for (const RecordingLib3D::Call& c : lib_.calls) {
    if (c.kind != RecordingLib3D::Kind::kPoly) continue;
    ++polys;
    EXPECT_TRUE(c.closed);
    EXPECT_EQ(c.material.colourWord, Cell(kCentre, kCentre).texture);
    // Fan triangles (centre, k, k + 1) on the ground plane.
    for (size_t k = 1; k + 1 < static_cast<size_t>(c.count); ++k) {
      const float* p0 = &c.points[0];
      const float* p1 = &c.points[k * 3];
      const float* p2 = &c.points[(k + 1) * 3];
      EXPECT_EQ(p1[1], 0.0f);
      area += std::abs((p1[0] - p0[0]) * (p2[2] - p0[2]) - (p2[0] - p0[0]) * (p1[2] - p0[2])) / 2;
    }
  }
  EXPECT_GE(polys, 1);
  EXPECT_FLOAT_EQ(area, static_cast<float>(kPassCellSize) * kPassCellSize);
  // The camera went back as it was.
  EXPECT_EQ(lib_.StackTop(2), 0);
}

TEST_F(LandscapePassTest, ATruncatedTileDrawsNothingPastItsEnd) {
  Frame(100, 100);
  const std::vector<UByte> tile = ProcessedFlat(5);
  for (size_t cut : {size_t{0}, size_t{20}, size_t{40}, tile.size() - 3}) {
    lib_.calls.clear();
    Land_Scape.DrawTile({tile.data(), cut}, kCentre, kCentre, false, false);
    for (const RecordingLib3D::Call& c : lib_.calls) {
      if (c.kind == RecordingLib3D::Kind::kPoly) {
        EXPECT_TRUE(c.closed);
      }
    }
  }
  // A cell outside the grid is not drawn.
  lib_.calls.clear();
  Land_Scape.DrawTile({tile.data(), tile.size()}, kW, 0, false, false);
  EXPECT_TRUE(lib_.calls.empty());
}

TEST_F(LandscapePassTest, TheWallQuadSpansItsTwoPointsUpToTheWallHeight) {
  Frame(100, 100);
  lib_.calls.clear();
  const std::vector<UByte> tile = ProcessedFlat(5);
  Land_Scape.DrawWallQuad(tile.data(), tile.size(), 0, 1);
  ASSERT_EQ(lib_.calls.size(), 1u);
  const RecordingLib3D::Call& c = lib_.calls[0];
  ASSERT_EQ(c.count, 4);
  // Points 0 (north-west) and 1 (north-east) at the foot, then b and a lifted.
  const std::vector<float> expected = {0,      0,    131072, 131072, 0,    131072,
                                       131072, 1500, 131072, 0,      1500, 131072};
  EXPECT_EQ(c.points, expected);
  // A bad point index draws nothing.
  lib_.calls.clear();
  Land_Scape.DrawWallQuad(tile.data(), tile.size(), 0, 200);
  EXPECT_TRUE(lib_.calls.empty());
}

TEST_F(LandscapePassTest, TheGroundMarkerIsASquareAtGroundLevelSizedByHeight) {
  Frame(100, 100);
  lib_.calls.clear();
  const SLong at[3] = {5000, 0, 7000};
  LandScape::DrawItemSprite(at, 1000, 5000, 2000, 2);
  ASSERT_EQ(lib_.calls.size(), 1u);
  const std::vector<float> expected = {3900, -5000, 5100, 4100, -5000, 5100,
                                       4100, -5000, 4900, 3900, -5000, 4900};
  EXPECT_EQ(lib_.calls[0].points, expected);
}

TEST(LandscapeGroundTypeTest, GroundTypeImagesFollowTheDitherTable) {
  // Bit 7 set: the excluded-surface texture; type 20 (-1 in the table): the plain one.
  EXPECT_EQ(LandScape::GroundTypeImage(0x85), &LandTextureNum(38455).ImageMap());
  EXPECT_EQ(LandScape::GroundTypeImage(20), &LandTextureNum(38477).ImageMap());
  EXPECT_EQ(LandScape::GroundTypeImage(15), &LandTextureNum(38452 + 5).ImageMap());
  EXPECT_EQ(LandScape::GroundTypeImage(10), &LandTextureNum(38452 + 2).ImageMap());
}

}  // namespace
