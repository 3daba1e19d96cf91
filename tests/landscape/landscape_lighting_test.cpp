// The time of day and the landscape pass's frame steps: the lighting sets blended by the hour,
// once per game minute; the tree rings' texture frames and the tile-object switch by height;
// the scene split above 1000 ft; the forest rim trees along an edge of a forest cell.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/engine3d_reset.h"
#include "engine3d/view_point.h"
#include "landscape/ground_query.h"
#include "landscape/landscape.h"
#include "landscape/tile_decoder.h"
#include "landscape/tile_writer.h"
#include "render/image_files.h"
#include "render/lib3d_records.h"
#include "render/null_lib3d.h"
#include "render/texture_files.h"
#include "world/campaign_hooks.h"
#include "world/world_reset.h"

namespace {

constexpr SLong kSunrise = 5 * 3600;
constexpr SLong kSunset = 21 * 3600;
constexpr SLong kHour = 3600;

// A library that counts the calls of the landscape pass.
class CountingLib3D : public NullLib3D {
 public:
  SLong EndAndBeginScene() override {
    ++splits;
    return kOk;
  }
  SLong SetLighting(ULong a, ULong b, ULong c, ULong d, float, float) override {
    ++lightings;
    last[0] = a;
    last[1] = b;
    last[2] = c;
    last[3] = d;
    return kOk;
  }
  SLong PushMatrix(const SLong*) override {
    ++depth;
    return kOk;
  }
  SLong PopMatrix(const SLong*) override {
    --depth;
    return kOk;
  }
  int splits = 0;
  int lightings = 0;
  int depth = 0;
  ULong last[4] = {};
};

class LightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world::ResetForTests();
    engine3d::ResetForTests();
    CampaignHooks hooks = GetCampaignHooks();
    hooks.sunrise = [] { return kSunrise; };
    hooks.sunset = [] { return kSunset; };
    SetCampaignHooks(hooks);
  }
  void TearDown() override {
    Draw_3d.view = nullptr;
    Draw_3d.renderer = nullptr;
    engine3d::ResetForTests();
    world::ResetForTests();
  }
  static bool TableIs(const LandScape::LightingSet& set) {
    const LandScape::LightingSet& live = Land_Scape.LightingTable();
    for (int i = 0; i < LandScape::kLightColours; ++i) {
      const auto k = static_cast<size_t>(i);
      if (live[k].r != set[k].r || live[k].g != set[k].g || live[k].b != set[k].b) return false;
    }
    return true;
  }
  static const LandScape::LightingSet& Set(int i) {
    return LandScape::LightingSets()[static_cast<size_t>(i)];
  }
};

// ---- The blend by the hour ----

struct HourCase {
  SLong t;
  SLong dark;
  bool sunUp;
  bool bright;
  int pure;  // the set the table equals, -1 for a mix
};

void PrintTo(const HourCase& c, std::ostream* os) {
  *os << "t " << c.t;
}

class LightingHourTest : public LightingTest, public ::testing::WithParamInterface<HourCase> {};

TEST_P(LightingHourTest, TheHourPicksTheSetsTheFlagsAndTheDarkness) {
  const HourCase& c = GetParam();
  EXPECT_EQ(Land_Scape.BlendLighting(c.t), c.dark);
  EXPECT_EQ(Land_Scape.SunUp(), c.sunUp);
  EXPECT_EQ(Land_Scape.Bright(), c.bright);
  if (c.pure >= 0) {
    EXPECT_TRUE(TableIs(Set(c.pure)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Day, LightingHourTest,
    ::testing::Values(
        HourCase{0, 1, false, false, LandScape::kNightSet},
        HourCase{kSunrise - kHour - 1, 1, false, false, LandScape::kNightSet},
        HourCase{kSunrise - kHour, 1, false, false, LandScape::kNightSet},
        // At sunrise the night-to-dawn blend weighs the night 0: the dawn set, still dark.
        HourCase{kSunrise, 1, false, false, LandScape::kDawnSet},
        // A second later the dawn-to-day blend: light, the sun up, mostly dawn so not bright.
        HourCase{kSunrise + 1, 0, true, false, -1},
        // Three quarters of the hour on: the dawn weighs less than a quarter.
        HourCase{kSunrise + kHour * 3 / 4 + 1, 0, true, true, -1},
        HourCase{kSunrise + kHour, 0, true, true, LandScape::kDaySet},
        HourCase{12 * kHour, 0, true, true, LandScape::kDaySet},
        HourCase{kSunset - kHour, 0, true, true, LandScape::kDaySet},
        // The last half hour before sunset: more dusk than day, no longer bright.
        HourCase{kSunset - kHour / 2 + 1, 0, true, false, -1},
        HourCase{kSunset, 0, true, false, LandScape::kDuskSet},
        HourCase{kSunset + 1, 1, false, false, -1},
        HourCase{kSunset + kHour, 1, false, false, LandScape::kNightSet},
        HourCase{kSunset + kHour + 1, 1, false, false, LandScape::kNightSet}));

TEST_F(LightingTest, ASecondAfterSunriseIsAlmostAllDawn) {
  Land_Scape.BlendLighting(kSunrise + 1);
  const auto& live = Land_Scape.LightingTable();
  const auto& dawn = Set(LandScape::kDawnSet);
  const auto& day = Set(LandScape::kDaySet);
  for (int i = 0; i < LandScape::kLightColours; ++i) {
    const auto k = static_cast<size_t>(i);
    // x = 3599 / 3600 of the dawn: within a component step of 19 of it.
    const int expected =
        static_cast<int>((SQuad{65517} * dawn[k].r + SQuad{65536 - 65517} * day[k].r) >> 16);
    EXPECT_EQ(live[k].r, expected) << "colour " << i;
    EXPECT_NEAR(live[k].g, dawn[k].g, 20) << "colour " << i;
  }
}

TEST_F(LightingTest, ADayWithoutSunTimesHasASummerDay) {
  SetCampaignHooks(CampaignHooks{});
  SLong rise = 0, set = 0;
  LandScape::SunTimes(rise, set);
  EXPECT_GT(rise, 3 * kHour);
  EXPECT_LT(rise, 8 * kHour);
  EXPECT_GT(set, 18 * kHour);
  EXPECT_LT(set, 23 * kHour);
  EXPECT_EQ(Land_Scape.BlendLighting(12 * kHour), 0);
  EXPECT_EQ(Land_Scape.BlendLighting(1 * kHour), 1);
}

TEST_F(LightingTest, TheAcceleratedMapViewLeavesTheLightAlone) {
  ViewPoint view(nullptr, nullptr);
  Draw_3d.view = &view;
  Land_Scape.BlendLighting(12 * kHour);
  view.state.mode = VIEWMODE_MAP_ACCEL;
  EXPECT_EQ(Land_Scape.BlendLighting(0), 0);
  EXPECT_TRUE(TableIs(Set(LandScape::kDaySet)));
  EXPECT_TRUE(Land_Scape.SunUp());
  view.state.mode = VIEWMODE_MAP;
  EXPECT_EQ(Land_Scape.BlendLighting(0), 1);
  EXPECT_TRUE(TableIs(Set(LandScape::kNightSet)));
}

// ---- Once per game minute ----

TEST_F(LightingTest, TheTimeOfDayBlendsOncePerGameMinute) {
  CountingLib3D lib;
  Draw_3d.renderer = &lib;
  Draw_3d.MinuteOfDay = -1;
  const SLong noon = 12 * kHour * 100;
  Draw_3d.UpdateTimeOfDay(noon);
  EXPECT_EQ(lib.lightings, 1);
  EXPECT_EQ(Draw_3d.MinuteOfDay, noon / 6000);
  EXPECT_EQ(Draw_3d.darkness, 0);
  // The day's light is the frame's daylight.
  EXPECT_EQ(lib.last[0], 0xFFFFFFu);
  EXPECT_EQ(lib.last[1], 0xB4B4B4u);
  EXPECT_EQ(lib.last[2], 0x606060u);
  // Two more frames in the same minute: no blend.
  Draw_3d.UpdateTimeOfDay(noon + 100);
  Draw_3d.UpdateTimeOfDay(noon + 5999);
  EXPECT_EQ(lib.lightings, 1);
  // The next minute blends again; a jump to the night darkens.
  Draw_3d.UpdateTimeOfDay(noon + 6000);
  EXPECT_EQ(lib.lightings, 2);
  Draw_3d.UpdateTimeOfDay(kHour * 100);
  EXPECT_EQ(lib.lightings, 3);
  EXPECT_EQ(Draw_3d.darkness, 1);
  EXPECT_NE(Draw_3d.lightColours[0], 0xFFFFFFu);
}

TEST_F(LightingTest, AMissingRampImageLeavesTheRampAndIsTriedAgain) {
  Draw_3d.ConstructDraw3d();
  Draw_3d.MinuteOfDay = -1;
  Draw_3d.UpdateTimeOfDay(0);
  EXPECT_FALSE(Draw3d::ColourRampLoaded());
  for (int i = 0; i < Draw3d::COLOUR_RAMP_BYTES; ++i) ASSERT_EQ(Draw_3d.colourRamp[i], 0) << i;
  Draw_3d.LoadColourRamp(nullptr);
  EXPECT_FALSE(Draw3d::ColourRampLoaded());
}

// A palette ramp image as the texture loader reads it: 8 rows, entry (x, y) of colour
// red x, green y, blue 255 - x.
ImageMap RampImage(uint32_t width, uint32_t height, std::vector<UByte>& file) {
  render::DecodedImage image;
  image.kind = render::ImageFileKind::Pcx;
  image.format = gfx::D3DFMT_P8;
  image.width = width;
  image.height = height;
  image.filePalette = true;
  image.pcxVersion = 5;
  render::ImageLevel level;
  level.width = width;
  level.height = height;
  level.pitch = width;
  level.bits.resize(static_cast<size_t>(width) * height);
  image.palette.resize(256);
  for (uint32_t i = 0; i < 256; ++i)
    image.palette[i] = 0xFF000000u | i << 16 | (i & 7) << 8 | (255 - i);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      level.bits[static_cast<size_t>(y) * width + x] = static_cast<UByte>((x & ~7u) | (y & 7u));
  image.levels.push_back(level);
  std::string error;
  file = render::WritePcx(image, &error);
  EXPECT_FALSE(file.empty()) << error;
  ImageMap map;
  EXPECT_TRUE(LoadImageFile(map, file.data(), file.size(), "", "", 38438));
  return map;
}

TEST_F(LightingTest, TheRampTakesItsBytesFromTheImagesCorner) {
  std::vector<UByte> file;
  ImageMap map = RampImage(300, 10, file);
  ASSERT_EQ(map.width, 300);
  std::vector<UByte> ramp(Draw3d::COLOUR_RAMP_BYTES, 0);
  ASSERT_TRUE(LandScape::ColourRampFrom(map, ramp.data()));
  for (int y : {0, 3, 7}) {
    for (int x : {0, 9, 255}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const int index = (x & ~7) | (y & 7);
      const UByte* e = &ramp[static_cast<size_t>((y * 256 + x) * 3)];
      // Stored blue, green, red; bytes 1, 2, 0 of it: green, red, blue.
      EXPECT_EQ(e[0], index & 7);
      EXPECT_EQ(e[1], index);
      EXPECT_EQ(e[2], 255 - index);
    }
  }
  ReleaseImageData(map);
}

TEST_F(LightingTest, ARampImageUnder256By8GivesNoRamp) {
  for (const auto& [w, h] : {std::pair{255u, 8u}, std::pair{256u, 7u}}) {
    std::vector<UByte> file;
    ImageMap map = RampImage(w, h, file);
    std::vector<UByte> ramp(Draw3d::COLOUR_RAMP_BYTES, 0x5A);
    EXPECT_FALSE(LandScape::ColourRampFrom(map, ramp.data())) << w << " x " << h;
    EXPECT_EQ(ramp, std::vector<UByte>(Draw3d::COLOUR_RAMP_BYTES, 0x5A));
    ReleaseImageData(map);
  }
  std::vector<UByte> file;
  ImageMap sized = RampImage(256, 8, file);
  std::vector<UByte> ramp(Draw3d::COLOUR_RAMP_BYTES, 0);
  EXPECT_TRUE(LandScape::ColourRampFrom(sized, ramp.data()));
  ReleaseImageData(sized);
}

// ---- The tree rings ----

TEST_F(LightingTest, TheGroundObjectTextureCyclesEvery250Milliseconds) {
  ViewPoint view(nullptr, nullptr);
  Draw_3d.view = &view;
  view.frameMilliseconds = 0;
  LandScape::DrawTreeRings();
  std::vector<SLong> seen{Land_Scape.TreeRingTexture()};
  view.frameMilliseconds = 250;
  for (int i = 0; i < 6; ++i) {
    LandScape::DrawTreeRings();
    seen.push_back(Land_Scape.TreeRingTexture());
  }
  EXPECT_EQ(seen, (std::vector<SLong>{38448, 38447, 38446, 38445, 38446, 38447, 38448}));
  // Short frames add up: 249 ms stays on a frame, one more moves on.
  view.frameMilliseconds = 249;
  LandScape::DrawTreeRings();
  EXPECT_EQ(Land_Scape.TreeRingTexture(), 38448);
  view.frameMilliseconds = 1;
  LandScape::DrawTreeRings();
  EXPECT_EQ(Land_Scape.TreeRingTexture(), 38447);
}

TEST_F(LightingTest, TileObjectsGoAbove10000FeetAndComeBackBelow) {
  const std::array<UByte, LandScape::kTileObjectRows> on{1, 1, 1, 1, 1, 1, 1, 1, 1};
  const std::array<UByte, LandScape::kTileObjectRows> off{};
  Draw_3d.cameraPosition[1] = 304800;
  LandScape::DrawTreeRings();
  EXPECT_TRUE(Land_Scape.TileObjectsOn());
  EXPECT_EQ(Land_Scape.TileObjectRows(), on);
  Draw_3d.cameraPosition[1] = 304801;
  LandScape::DrawTreeRings();
  EXPECT_FALSE(Land_Scape.TileObjectsOn());
  EXPECT_EQ(Land_Scape.TileObjectRows(), off);
  Draw_3d.cameraPosition[1] = 304800;
  LandScape::DrawTreeRings();
  EXPECT_EQ(Land_Scape.TileObjectRows(), on);
}

// ---- The pass ----

TEST_F(LightingTest, TheSceneSplitsAfterTheTilesAbove1000Feet) {
  CountingLib3D lib;
  ViewPoint view(nullptr, nullptr);
  Draw_3d.view = &view;
  Land_Scape.BlendLighting(12 * kHour);
  for (const auto& [height, splits] : {std::pair{SLong{30480}, 0}, std::pair{SLong{30481}, 1}}) {
    SCOPED_TRACE(height);
    lib.splits = 0;
    Draw_3d.cameraPosition[1] = static_cast<ULong>(height);
    LandScape::DrawLandscape(&lib);
    EXPECT_EQ(lib.splits, splits);
    EXPECT_EQ(lib.depth, 0) << "the object stack is left as it was";
  }
  // The pass lights the scene from the view: the day's daylight, whatever the heading.
  EXPECT_EQ(lib.last[0], 0xFFFFFFu);
  EXPECT_EQ(Draw_3d.lightColours[2], 0x606060u);
}

TEST_F(LightingTest, WithoutAViewThePassDrawsNothingAndNeverSplits) {
  CountingLib3D lib;
  Draw_3d.cameraPosition[1] = 100000;
  LandScape::DrawLandscape(&lib);
  EXPECT_EQ(lib.splits, 0);
  EXPECT_EQ(lib.lightings, 0);
  EXPECT_EQ(lib.depth, 0);
}

TEST_F(LightingTest, TheViewLightTurnsWithTheHeadingAtDawn) {
  CountingLib3D lib;
  Draw_3d.renderer = &lib;
  // The dawn set: the sun's side differs from the other.
  Land_Scape.BlendLighting(kSunrise);
  ASSERT_NE(Land_Scape.LightingRgb(LandScape::kSunToward),
            Land_Scape.LightingRgb(LandScape::kSunAway));
  LandScape::SetViewLight(0, 0, 0);  // into the light
  EXPECT_EQ(lib.last[0], Land_Scape.LightingRgb(LandScape::kSunToward));
  EXPECT_EQ(Draw_3d.lightColours[0], lib.last[0]);
  LandScape::SetViewLight(0x8000, 0, 0);  // the light behind
  EXPECT_EQ(lib.last[0], Land_Scape.LightingRgb(LandScape::kSunAway));
  EXPECT_EQ(lib.last[2], Land_Scape.LightingRgb(LandScape::kShadeAway));
}

// ---- Forest rim trees ----

constexpr SLong kForestColumn = 100;
constexpr SLong kRow = 200;

struct Cells {
  std::map<std::pair<SLong, SLong>, std::vector<UByte>> tiles;
};
Cells* rim_cells = nullptr;

bool RimVisit(SLong column, SLong row, bool, GroundTileVisitor visit, void* context) {
  const auto it = rim_cells->tiles.find({column, row});
  if (it == rim_cells->tiles.end()) return false;
  landtile::GroundIndex index;
  const bool indexed = landtile::BuildGroundIndex(it->second.data(), it->second.size(), index);
  visit(it->second.data(), it->second.size(), indexed ? &index : nullptr, context);
  return true;
}

// A whole cell of one surface, written, decoded and built as the tile manager does.
std::vector<UByte> SquareCell(UByte surface, SLong column, SLong row) {
  landtile::CellDesc cell;
  cell.mode = landtile::AltMode::Word;
  for (auto [x, z] : {std::pair{0, 0}, {256, 0}, {256, 256}, {0, 256}})
    cell.points.push_back({x, z, 100, 0});
  cell.polygons.push_back({surface, {0, 1, 2, 3}});
  const landtile::WrittenCell w = landtile::WriteCell(cell);
  EXPECT_TRUE(w.ok) << w.error;
  auto dec = std::make_unique<landtile::TileDecoder>();
  const size_t n = dec->Decode(w.bytes.data(), w.bytes.size());
  const std::vector<UByte> decoded(dec->Output(), dec->Output() + n);
  const size_t m = dec->Build(decoded.data(), decoded.size(), 0, column, row, false, false);
  return {dec->Output(), dec->Output() + m};
}

struct Tree {
  ULong x, z, shape;
  std::string comment;
};
std::vector<Tree>* planted = nullptr;

void Plant(ULong x, ULong z, ULong shape, const char* comment) {
  planted->push_back({x, z, shape, comment});
}

class RimTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world::ResetForTests();
    rim_cells = &cells_;
    planted = &trees_;
    // Forest in column 100, open fields west of it: the rim runs north-south along x = 100 << 17.
    cells_.tiles[{kForestColumn, kRow}] = SquareCell(15, kForestColumn, kRow);
    cells_.tiles[{kForestColumn - 1, kRow}] = SquareCell(3, kForestColumn - 1, kRow);
    GroundTileSource source;
    source.visitTile = &RimVisit;
    SetGroundTileSource(source);
    Land_Scape.SetTreePlacer(&Plant);
  }
  void TearDown() override {
    rim_cells = nullptr;
    planted = nullptr;
    TLX_Values = TLXValues{};
    world::ResetForTests();
  }
  Cells cells_;
  std::vector<Tree> trees_;
};

TEST_F(RimTreeTest, A4500UnitEdgeGetsFourTrees1000ApartFrom500In) {
  const float rimX = static_cast<float>(kForestColumn << 17);
  const float startZ = static_cast<float>((kRow << 17) + 20000);
  EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, 4500.0f, rimX, startZ), 4);
  ASSERT_EQ(trees_.size(), 4u);
  for (size_t i = 0; i < trees_.size(); ++i) {
    SCOPED_TRACE(i);
    // 200 outside the forest, on the open side.
    EXPECT_NEAR(static_cast<double>(trees_[i].x), rimX - 200.0, 2.0);
    // The boundary is found to 10 degrees: the line's ends may slide 200 x sin 5 degrees along it.
    EXPECT_NEAR(static_cast<double>(trees_[i].z), startZ + 500.0 + 1000.0 * static_cast<double>(i),
                18.0);
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(trees_[i].z) - static_cast<double>(trees_[i - 1].z), 1000.0,
                  1.0);
    }
    EXPECT_EQ(trees_[i].shape, 62u);
  }
  EXPECT_EQ(trees_.back().comment, "Tree: 0004");
  EXPECT_EQ(Land_Scape.TreeCounter(), 4);
  EXPECT_STREQ(Land_Scape.TreeCounterText(), "#Tree: 0004");
  // The counter runs on over edges.
  EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, -2100.0f, rimX, startZ + 30000.0f), 2);
  EXPECT_EQ(Land_Scape.TreeCounter(), 6);
}

TEST_F(RimTreeTest, NoSpacingOrNoBoundaryPlacesNone) {
  const float rimX = static_cast<float>(kForestColumn << 17);
  const float z = static_cast<float>((kRow << 17) + 20000);
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = 0.0f;
  EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, 4500.0f, rimX, z), 0);
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = -5.0f;
  EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, 4500.0f, rimX, z), 0);
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = 1000.0f;
  // Deep in the forest no probe finds open ground.
  EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, 4500.0f, rimX + 60000.0f, z), 0);
  EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, 0.0f, rimX, z), 0);
  EXPECT_TRUE(trees_.empty());
  EXPECT_EQ(Land_Scape.TreeCounter(), 0);
}

TEST_F(RimTreeTest, ATinySpacingPlacesAtMostAPoolsWorth) {
  const float rimX = static_cast<float>(kForestColumn << 17);
  const float z = static_cast<float>((kRow << 17) + 20000);
  // 4.5 million and 4.5e15 trees asked for: the line stops at the pool's size.
  for (float spacing : {1e-3f, 1e-12f}) {
    SCOPED_TRACE(spacing);
    trees_.clear();
    TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = spacing;
    EXPECT_EQ(Land_Scape.PlaceRimTrees(0.0f, 4500.0f, rimX, z), Draw3d::POOL_SIZE);
    EXPECT_EQ(trees_.size(), static_cast<size_t>(Draw3d::POOL_SIZE));
  }
}

}  // namespace
