/*
 * Drives the global Land_Scape object through its start-up order and checks the state it leaves:
 * Init turns the settings in TLX_Values into a table of texture sizes per ring, NewInitTileManager
 * builds the near grid from that table, and the tile manager then follows the viewer. Both globals
 * outlive a single test within one process, so settings and buffers from one test can still be
 * there when the next begins. The closing test covers the table of ground textures, which loads a
 * slot on first use.
 */
#include "landscape/landscape.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape_hooks_install.h"
#include "support/temp_folder.h"
#include "world/landscape_hooks.h"

namespace {

// Copies the table, so that a result taken now stays as it is when a later Init writes the sizes
// again.
std::vector<SLong> Rings() {
  const SLong* t = Land_Scape.ResolutionTable();
  return std::vector<SLong>(t, t + LandScape::kRings);
}

struct RezCase {
  SLong size;
  bool hires;
  SLong kept;  // LANDSCAPE_TEXTURE_SIZE after the check
  std::vector<SLong> rings;
};

void PrintTo(const RezCase& c, std::ostream* os) {
  *os << "size " << c.size << (c.hires ? " hires" : " standard");
}

// The corrections are logged to tlx_out.txt in the settings folder: a folder of the test's own.
class LandScapeRezTest : public ::testing::TestWithParam<RezCase> {
 protected:
  // The folder has to be in place before the body calls Init, which may log a correction. Each
  // case gets its own fixture object, so the log read back holds no lines from another case.
  void SetUp() override { SetSettingsFolder(folder_.path() + "/"); }
  testsupport::TempFolder folder_;
};

TEST_P(LandScapeRezTest, InitScalesTheResolutionTable) {
  const RezCase& c = GetParam();
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = c.size;
  TLX_Values.USE_HIRES_LANDSCAPE_TILES = c.hires;
  Land_Scape.Init(nullptr);
  EXPECT_EQ(Land_Scape.TextureSize(), c.kept);
  EXPECT_EQ(Rings(), c.rings);
  EXPECT_EQ(Land_Scape.ResolutionTable()[0], c.kept);  // the nearest ring gets the whole size
  const std::string log = testsupport::ReadFile(folder_.File("tlx_out.txt"));
  if (c.size == 512 && c.hires) {
    EXPECT_NE(log.find("LANDSCAPE_TEXTURE_SIZE was 512. LANDSCAPE_TEXTURE_SIZE set to 1024 since "
                       "HiresLandscapeTiles was on"),
              std::string::npos);
  }
  if (c.kept == c.size) {
    EXPECT_EQ(log, "");
  }
}

// With high-resolution tiles the rings hold 1, 1/2, 1/4, 1/8 and 1/8 of the size, then five rings
// at 1/16 and five at 1/32: 4096 ends in 256 and 128. Standard tiles stay at 1/4 for three rings,
// then take 1/8 and 1/16: 512 gives 128, 64 and 32.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LandScapeRezTest,
    ::testing::Values(
        RezCase{4096,
                true,
                4096,
                {4096, 2048, 1024, 512, 512, 256, 256, 256, 256, 256, 128, 128, 128, 128, 128}},
        RezCase{512, false, 512, {512, 256, 128, 128, 128, 64, 64, 64, 64, 64, 32, 32, 32, 32, 32}},
        // 512 cannot hold high-resolution tiles: raised to 1024.
        RezCase{
            512, true, 1024, {1024, 512, 256, 128, 128, 64, 64, 64, 64, 64, 32, 32, 32, 32, 32}},
        // An unsupported size falls back to 2048.
        RezCase{3000,
                false,
                2048,
                {2048, 1024, 512, 512, 512, 256, 256, 256, 256, 256, 128, 128, 128, 128, 128}}));

TEST(LandScapeTest, ASecondSessionDoesNotScaleAgain) {
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = 4096;
  TLX_Values.USE_HIRES_LANDSCAPE_TILES = true;
  Land_Scape.Init(nullptr);
  const std::vector<SLong> first = Rings();
  // Ends the session between the two Inits. The second must scale from the unscaled sizes, or the
  // scaling would compound from session to session.
  LandScape::FreeSessionBuffers();
  Land_Scape.Init(nullptr);
  EXPECT_EQ(Rings(), first);
  EXPECT_EQ(first[0], 4096);
}

TEST(LandScapeTest, SurfacePairsFromTheBuiltInTable) {
  const landtile::SurfacePairList& p = Land_Scape.SurfacePairs();
  ASSERT_EQ(p.count, 98);
  const std::pair<int, int> first[] = {{0, 15}, {0, 23}, {0, 25}, {0, 26}, {0, 47}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.Lower(i), first[i].first) << i;
    EXPECT_EQ(p.Higher(i), first[i].second) << i;
  }
}

// Returns the requested size as the texture number, so a test can read from a cell's texture which
// size was asked for. The 2048 used below fits a UWord.
UWord MadeTexture(CLib3D*, SLong size, int format) {
  EXPECT_EQ(format, LandScape::kArgbFormat);
  return static_cast<UWord>(size);
}

TEST(LandScapeTest, NewInitTileManagerBuildsTheNearGrid) {
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = 2048;
  TLX_Values.USE_HIRES_LANDSCAPE_TILES = true;
  Land_Scape.SetTextureMaker(&MadeTexture, nullptr);
  Land_Scape.Init(nullptr);
  Land_Scape.NewInitTileManager();
  const LandScape::TileRecord* g = Land_Scape.TileGrid();
  ASSERT_NE(g, nullptr);
  const SLong w = LandScape::kGridWidth;
  // Centre ring 0; a corner (8, 8) cells off is ring round(11.31) = 11; (3, 4) off is ring 5.
  EXPECT_EQ(g[8 + 8 * w].ringDistance, 0);
  EXPECT_EQ(g[0].ringDistance, 11);
  EXPECT_EQ(g[(8 + 3) + (8 + 4) * w].ringDistance, 5);
  EXPECT_EQ(g[8 + 8 * w].wantedRez, 2048);
  // Ring 11 is among the five outermost, which get 1/32 of the size with high-resolution tiles:
  // 2048 / 32 = 64.
  EXPECT_EQ(g[0].wantedRez, Land_Scape.ResolutionTable()[11]);
  EXPECT_EQ(g[0].texture, Land_Scape.ResolutionTable()[11]);
  int listed = 0;
  // The index check ties each node to its place in the grid array. A list that ends cannot hold a
  // node twice, so a count of w * w means that every cell is on it.
  for (const LandScape::TileRecord* t = Land_Scape.RoundRobin(); t != nullptr; t = t->next) {
    EXPECT_EQ(t->dirty, 1);
    EXPECT_EQ(t->index, t - g);
    ++listed;
  }
  EXPECT_EQ(listed, w * w);
  EXPECT_EQ(Land_Scape.RoundRobin(), &g[w * w - 1]);  // pushed on the front
  EXPECT_EQ(Land_Scape.DetailRow()[0], 1);            // automatic detail level 0
}

TEST(LandScapeTest, SavingFarTilesGivesEveryCellA32Texture) {
  Land_Scape.Init(nullptr);
  // Set before NewInitTileManager, which uses the flag while it fills the grid. With it on, the
  // ring no longer decides the size, not even for the centre cell.
  Land_Scape.SaveFarTiles() = 1;
  Land_Scape.NewInitTileManager();
  const LandScape::TileRecord* g = Land_Scape.TileGrid();
  for (SLong i = 0; i < LandScape::kGridWidth * LandScape::kGridWidth; ++i) {
    EXPECT_EQ(g[i].currentRez, 32);
    EXPECT_EQ(g[i].wantedRez, 32);
  }
}

TEST(LandScapeTest, FreeSessionBuffersEmptiesThemAndClearsTheNoLoadFlag) {
  Land_Scape.Init(nullptr);
  Land_Scape.NewInitTileManager();
  // Without this check and the next, those after the release could pass on buffers that never
  // existed.
  ASSERT_TRUE(Land_Scape.HasSessionBuffers());
  ASSERT_NE(Land_Scape.TextureCache(), nullptr);
  Draw_3d.drawing = true;
  LandScape::FreeSessionBuffers();
  EXPECT_FALSE(Draw_3d.drawing);
  EXPECT_FALSE(Land_Scape.HasSessionBuffers());
  EXPECT_EQ(Land_Scape.TileGrid(), nullptr);
  EXPECT_EQ(Land_Scape.TextureCache(), nullptr);
  EXPECT_EQ(Land_Scape.RoundRobin(), nullptr);
}

TEST(LandScapeTest, InitResetsTheRecentreCellAndTheHorizon) {
  Land_Scape.Init(nullptr);
  EXPECT_EQ(Land_Scape.LastRecentreColumn(), LandScape::kNoRecentre);
  EXPECT_EQ(Land_Scape.LastRecentreRow(), LandScape::kNoRecentre);
  // The far grid's centre (8 cells) in world units.
  EXPECT_EQ(LandScape::HorizonDistance(), 8 * 131072);
}

TEST(LandScapeTest, StartUpHooksReachTheLandscape) {
  // The hook table is global. The test's table starts as a copy, so hooks that Install does not
  // set keep their value, and the saved one goes back at the end.
  const LandscapeHooks saved = GetLandscapeHooks();
  LandscapeHooks hooks = saved;
  landscape_startup::Install(hooks);
  SetLandscapeHooks(hooks);
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
  TLX_Values.USE_HIRES_LANDSCAPE_TILES = true;
  GetLandscapeHooks().init(nullptr);
  EXPECT_EQ(Land_Scape.TextureSize(), 1024);
  GetLandscapeHooks().newInitTileManager();
  EXPECT_NE(Land_Scape.TileGrid(), nullptr);
  // The queries' tile manager comes with the start-up; without a view point there is nothing
  // to recentre it on.
  ASSERT_TRUE(LandScape::HasTileManager());
  const landtile::TileManager* made = Land_Scape.Tiles();
  GetLandscapeHooks().recentreTiles(true);
  EXPECT_EQ(Land_Scape.Tiles(), made);
  SetLandscapeHooks(saved);
}

// A file layer with no files that counts how often the tile manager is built.
int landTestBuilds = 0;
class NoFiles : public landtile::TileFileSource {
 public:
  std::vector<UByte> LoadDirectory(FileNum n) override {
    // One build loads this directory once, so counting this request alone counts the builds.
    if (n == landtile::FIL_TILE_ROW_DIR) ++landTestBuilds;
    return {};
  }
  ReadResult ReadRun(FileNum, ULong, ULong, std::vector<UByte>&) override {
    return ReadResult::Failed;
  }
};

TEST(LandScapeTest, RecentreTilesWaitsForTheViewerToLeaveItsCell) {
  landTestBuilds = 0;
  Land_Scape.SetTileSourceFactory(
      []() -> std::unique_ptr<landtile::TileFileSource> { return std::make_unique<NoFiles>(); });
  Land_Scape.Init(nullptr);
  Land_Scape.NewInitTileManager();
  ViewPoint view(nullptr, nullptr);
  // The extra 5 units put the viewer just inside the cell and off its border: dividing by the cell
  // size 0x20000 gives column 200.
  view.viewer.World.X = 200 * 0x20000 + 5;
  view.viewer.World.Z = 150 * 0x20000 + 5;
  Land_Scape.ResetTileManager(&view);
  ASSERT_TRUE(LandScape::HasTileManager());
  EXPECT_EQ(landTestBuilds, 2);  // created, then reset
  EXPECT_EQ(Land_Scape.LastRecentreColumn(), 200);
  EXPECT_EQ(Land_Scape.Tiles()->Streamer().WestEdge(), (200 - 18) * 0x20000);

  view.viewer.World.X += 0x20000;  // one cell on: nothing
  view.viewer.World.Z -= 0x20000;
  // The viewer is now in column 201 and one row off as well, which is not yet far enough for a
  // rebuild.
  Land_Scape.RecentreTiles(false);
  EXPECT_EQ(landTestBuilds, 2);
  EXPECT_FALSE(Land_Scape.TextureGridChanged());
  view.viewer.World.X += 0x20000;  // two cells: reset on the viewer
  // Column 202 is two away from 200, because the call that did nothing left the last recentre cell
  // where it was.
  Land_Scape.RecentreTiles(false);
  EXPECT_EQ(landTestBuilds, 3);
  EXPECT_EQ(Land_Scape.LastRecentreColumn(), 202);
  EXPECT_EQ(Land_Scape.Tiles()->Streamer().WestEdge(), (202 - 18) * 0x20000);
  EXPECT_TRUE(Land_Scape.TextureGridChanged());
  for (const LandScape::TileRecord* t = Land_Scape.RoundRobin(); t != nullptr; t = t->next)
    EXPECT_EQ(t->dirty, 1);
  Land_Scape.RecentreTiles(true);  // forced
  EXPECT_EQ(landTestBuilds, 4);
  LandScape::DeleteTileManager();
  EXPECT_FALSE(LandScape::HasTileManager());
}

// A refresh rebuilds every tile and texture: with debug output on, the log says so, and with the
// timing group it gives the times.
TEST(LandScapeTest, RefreshLandscapeTellsTheLog) {
  testsupport::TempFolder folder;
  SetSettingsFolder(folder.path() + "/");
  Land_Scape.SetTileSourceFactory(
      []() -> std::unique_ptr<landtile::TileFileSource> { return std::make_unique<NoFiles>(); });
  Land_Scape.Init(nullptr);
  Land_Scape.RefreshLandscape();
  EXPECT_EQ(testsupport::ReadFile(folder.File("tlx_out.txt")), "");
  EXPECT_TRUE(Land_Scape.TextureGridChanged());
  EXPECT_TRUE(LandScape::HasTileManager());

  TLX_Values.DebugOutput = 0x40;
  Land_Scape.RefreshLandscape();
  const std::string log = testsupport::ReadFile(folder.File("tlx_out.txt"));
  EXPECT_NE(log.find("**** LandScape::RefreshLandscape() called! ****\nIf this frame is *REALLY* "
                     "slow, then this is the reason!!!!! \n"),
            std::string::npos);
  EXPECT_NE(log.find(" ? in LandScape::RefreshLandscape. dw1..dw4: "), std::string::npos);

  // Another group only: the warning without the times.
  const size_t before = log.size();
  TLX_Values.DebugOutput = 0x8;
  Land_Scape.RefreshLandscape();
  // Drops what the earlier refresh logged, whose times would otherwise be found by the check
  // below.
  const std::string more = testsupport::ReadFile(folder.File("tlx_out.txt")).substr(before);
  EXPECT_NE(more.find("RefreshLandscape() called!"), std::string::npos);
  EXPECT_EQ(more.find("dw1..dw4"), std::string::npos);
}

}  // namespace

namespace {

TEST(LandTextureTableTest, ReferencesIndexFromTheBaseAndLoadOnce) {
  // Texture numbers count from 38400, so 38455 is slot 55.
  LandTextureNum ground(38455);
  EXPECT_EQ(ground.Index(), 55);
  LandTextureTable& t = LandTextureTable::Instance();
  // Making a reference loads nothing; the first call of its ImageMap does.
  EXPECT_FALSE(t.Loaded(55));
  // No data tree: the slot is marked loaded (empty) and its file is not asked for again.
  const ImageMap& map = ground.ImageMap();
  EXPECT_EQ(map.width, 0);
  EXPECT_TRUE(t.Loaded(55));
  EXPECT_EQ(&t.Get(55), &map);
  EXPECT_EQ(t.Get(255).width, 0);  // out of range
  EXPECT_FALSE(t.Loaded(255));
  t.SetBase(1);
  LandTextureNum other(38400);  // setting a reference puts the base back
  EXPECT_EQ(t.Base(), LandTextureTable::kBase);
  t.ReleaseAll(38400);
  EXPECT_FALSE(t.Loaded(55));
}

}  // namespace
