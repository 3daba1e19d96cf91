#include "app/wiring.h"

#include <gtest/gtest.h>

#include <string>

#include "campaign/campaign.h"
#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/file_man_hooks.h"
#include "core/tlx_values.h"
#include "engine3d/shape_table.h"
#include "render/image_map_table.h"
#include "platform/ui/message_box.h"
#include "render/render_hooks.h"
#include "render/texture_reload.h"
#include "app/device_loss.h"
#include "sim/host/master_3d.h"
#include "support/temp_folder.h"
#include "views/gauge_texture_names.h"
#include "world/campaign_hooks.h"
#include "world/landscape_hooks.h"

namespace {

// Each hook the program installs reaches the owner that answers it.
class WiringTest : public ::testing::Test {
 protected:
  void SetUp() override { app::InstallHooks(); }
};

TEST_F(WiringTest, TheFileManagerAsksTheEngineLandscapeAndOverlay) {
  const FileManHooks& hooks = GetFileManHooks();
  EXPECT_EQ(hooks.unloadAllShapes, &shape_table::UnloadAllForMemory);
  EXPECT_EQ(hooks.releaseUsedImageMaps, &ImageMapTable::ReleaseUsedHook);
  EXPECT_FALSE(hooks.threeDDrawn());
  ThreeDDrawnFlag = 1;
  EXPECT_TRUE(hooks.threeDDrawn());
  GroundMapOption = 3;
  EXPECT_EQ(hooks.groundMapOption(), 3);
  ASSERT_EQ(GaugeTextureNames::Register("2Dgauges\\ALT.dds"), 0);
  EXPECT_EQ(hooks.gaugeTextureCount(), 1);
  EXPECT_STREQ(hooks.gaugeTextureName(0), "2Dgauges\\ALT.dds");
}

TEST_F(WiringTest, TheLandscapeHooksReachTheImageMapTable) {
  Image_Map_Table.ResetForTests();
  platform::ui::Headless().SetEcho(false);
  const LandscapeHooks& hooks = GetLandscapeHooks();
  // Without a data tree the directory list is missing: the table holds the generated
  // textures' record alone.
  hooks.initImageMaps();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_EQ(Image_Map_Table.DirectoryCount(), 1);
  EXPECT_EQ(Image_Map_Table.Directory(0)->base, ImageMapTable::kGeneratedBase);

  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0005));
  hooks.releaseAllImageMaps();
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0005)) << "the mark was cleared";
  EXPECT_TRUE(Image_Map_Table.SessionRunning()) << "the view's construction starts the session";
  hooks.unloadImageMaps();
  EXPECT_FALSE(Image_Map_Table.SessionRunning());

  Image_Map_Table.LoadMarked();
  EXPECT_TRUE(Image_Map_Table.SessionRunning());
  hooks.unloadImageMaps();
  EXPECT_FALSE(Image_Map_Table.SessionRunning());
  Image_Map_Table.ResetForTests();
}

TEST_F(WiringTest, TextureReloadsAreRequestedForTheDrawThread) {
  const LandscapeHooks& hooks = GetLandscapeHooks();
  // The UI thread's request waits for the draw thread, which runs it between frames.
  const bool skinners = TLX_Values.SKINNERS_MODE;
  TLX_Values.SKINNERS_MODE = true;
  ResetTextureReloadForTests();
  hooks.reloadChangedTextures();
  EXPECT_TRUE(TextureReloadPending());
  hooks.runPendingTextureReload();
  EXPECT_FALSE(TextureReloadPending());
  TLX_Values.SKINNERS_MODE = skinners;
  ResetTextureReloadForTests();
}

TEST_F(WiringTest, TheWorldReadsTheDayFromTheCampaign) {
  Campaign::Sunrise = 5 * 3600;
  Campaign::Sunset = 21 * 3600;
  EXPECT_EQ(GetCampaignHooks().sunrise(), 5 * 3600);
  EXPECT_EQ(GetCampaignHooks().sunset(), 21 * 3600);
}

TEST_F(WiringTest, MessageBoxesReachTheTraceLog) {
  const testsupport::TempFolder folder("zv_wiring");
  DebugLog::StartSession(folder.path());
  platform::ui::Headless().SetEcho(false);
  platform::ui::ShowMessageBox("Closing down.", "Zarvenhold II");
  EXPECT_EQ(folder.Read("debuglog.txt"), "[message box] Zarvenhold II: Closing down.\n");
}

TEST_F(WiringTest, TheRendererPausesTheViewsAndRestartsRenderingThroughTheHost) {
  const RenderHooks& hooks = GetRenderHooks();
  EXPECT_EQ(hooks.pause3DDrawing, &app::Pause3DDrawing);
  EXPECT_EQ(hooks.restartRendering, &RestartRendering);
}

}  // namespace
