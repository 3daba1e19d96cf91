#include "app/wiring.h"

#include <gtest/gtest.h>

#include <string>

#include "campaign/campaign.h"
#include "engine3d/animation_data.h"
#include "sim/support/movement_test_support.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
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

// Another machine's packet says one of its aircraft fired: the burst is flown here too, even
// while the aircraft's own countdown runs; the player's own aircraft fires only from its guns.
TEST_F(WiringTest, ARemoteAircraftsBurstFiresItsGunsHere) {
  auto type = movetest::MakeType(2);
  type->SetAllQavetFlags(PT_Spitfire1A);
  AirStruc remote;
  remote.classtype = type.get();
  remote.shape = 0;
  ASSERT_EQ(animation_data::AllocAnimData(&remote), aircraft_anim::AIRCRAFT_ANIM_SIZE);
  // One loaded pair of wing guns, as the shapes' animation data would arm it.
  *remote.Anim.At(0) = 1;
  UByte* guns = launcher_record::Record(remote, 0);
  ASSERT_NE(guns, nullptr);
  guns[launcher_record::TYPE] = LT_BULLET_RAF;
  launcher_record::SetWord(guns, launcher_record::ROUNDS, 300);
  // The shapes are not loaded here: the launcher's muzzle comes from the record alone.
  Engine3dHooks installed = GetEngine3dHooks();
  installed.findWeaponLauncher = [](item* it, SLong n, SLong, WeaponLauncherInfo&) -> UByte* {
    return launcher_record::Record(*it, static_cast<int>(n));
  };
  SetEngine3dHooks(installed);
  const Engine3dHooks& engine = GetEngine3dHooks();
  AirStruc* const savedPlayer = Persons2::PlayerSeenAC;
  Persons2::PlayerSeenAC = nullptr;

  struct Case {
    const char* name;
    void (*fire)(const Engine3dHooks&, AirStruc*);
  };
  const Case cases[] = {
      {"launcher groups", [](const Engine3dHooks& e, AirStruc* a) { e.fireLauncherGroups(a); }},
      {"bullet", [](const Engine3dHooks& e, AirStruc* a) { e.fireBullet(a, 0, 0); }},
      {"launcher", [](const Engine3dHooks& e, AirStruc* a) { e.fireLauncher(a, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remote.stores.countdown = 3;
    c.fire(engine, &remote);
    // The burst set the guns' countdown to its own length.
    EXPECT_GT(remote.stores.countdown, 3);
  }

  Persons2::PlayerSeenAC = &remote;
  remote.stores.countdown = 3;
  engine.fireLauncherGroups(&remote);
  EXPECT_EQ(remote.stores.countdown, 3);
  engine.fireLauncherGroups(nullptr);

  Persons2::PlayerSeenAC = savedPlayer;
  remote.Anim.Release();
}

}  // namespace
