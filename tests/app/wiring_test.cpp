#include "app/wiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/campaign.h"
#include "engine3d/animation_data.h"
#include "engine3d/view_point.h"
#include "net/replay.h"
#include "sim/support/movement_test_support.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/world_sectors.h"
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
#include "net/battle_start.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/transients/transient_item.h"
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

// Message 19 carries the battle instance's clock and slot 0's sets it: the program's clock is the
// running instance's, 0 while none runs.
TEST_F(WiringTest, TheBattleClockIsTheRunningInstancesClock) {
  EXPECT_EQ(GetBattleClock(), 0);
  SetBattleClock(5);  // nothing to set
  auto* instance = new Inst3d(Inst3d::StartRecord{}, true);
  instance->clock.store(4000000);
  EXPECT_EQ(GetBattleClock(), 4000000);
  SetBattleClock(4000500);
  EXPECT_EQ(instance->clock.load(), 4000500);
  delete instance;
  EXPECT_EQ(GetBattleClock(), 0);
}

// A move tick's sound queue asks whether a replay jump's batch is under way before the move cycle
// runs it: asking leaves the batch its frames, whether or not a view is there to ask.
TEST_F(WiringTest, TheSoundQueueLeavesAReplayJumpsFramesToTheMoveCycle) {
  ViewPoint view(nullptr, nullptr);
  _Replay.playback = true;
  for (ViewPoint* asking : {&view, static_cast<ViewPoint*>(nullptr)}) {
    _Replay.skipCount = 40;
    EXPECT_TRUE(GetNetHooks().skipPending());
    GetSoundHooks().processSoundQueue(asking);
    EXPECT_EQ(GetNetHooks().framesToSkip(), 40);
    EXPECT_FALSE(GetNetHooks().skipPending());
  }
  _Replay.playback = false;
}

// Another machine's packet says one of its aircraft fired launcher n: that launcher fires here
// too, and never runs dry; the player's own aircraft fires only from its own guns.
class RemoteFire : public WiringTest {
 protected:
  void SetUp() override {
    WiringTest::SetUp();
    type = movetest::MakeType(2);
    type->SetAllQavetFlags(PT_Spitfire1A);
    remote.classtype = type.get();
    remote.shape = 0;
    remote.vel_z = 900000;
    remote.vel_ = 900000;
    ASSERT_EQ(animation_data::AllocAnimData(&remote), aircraft_anim::AIRCRAFT_ANIM_SIZE);
    // Two loaded pairs of wing guns, as the shapes' animation data would arm them.
    *remote.Anim.At(0) = 2;
    SetRecord(0, 300, 300);
    SetRecord(1, 300, 300);
    // The shapes are not loaded here: the launcher's muzzle comes from the record alone.
    Engine3dHooks installed = GetEngine3dHooks();
    installed.findWeaponLauncher = [](item* it, SLong n, SLong, WeaponLauncherInfo& info) {
      info = WeaponLauncherInfo{};
      info.position = it->World;
      info.velocity = 7750000;
      info.shape = 257;
      info.interval = 7;
      return launcher_record::Record(*it, static_cast<int>(n));
    };
    SetEngine3dHooks(installed);
    savedPlayer = Persons2::PlayerSeenAC;
    Persons2::PlayerSeenAC = nullptr;
    SetCurrentWorld(&world);
  }
  void TearDown() override {
    SetCurrentWorld(nullptr);
    Persons2::PlayerSeenAC = savedPlayer;
    remote.Anim.Release();
  }
  void SetRecord(int n, SLong rounds, SLong initial) {
    UByte* r = launcher_record::Record(remote, n);
    ASSERT_NE(r, nullptr);
    r[launcher_record::TYPE] = LT_BULLET_RAF;
    launcher_record::SetWord(r, launcher_record::INITIAL, initial);
    launcher_record::SetWord(r, launcher_record::ROUNDS, rounds);
  }
  SWord Rounds(int n) { return launcher_record::Rounds(launcher_record::Record(remote, n)); }

  std::unique_ptr<ComplexPlaneInit> type;
  AirStruc remote;
  World world;
  AirStruc* savedPlayer = nullptr;
};

TEST_F(RemoteFire, TheNamedLauncherFiresAndTheOtherKeepsItsRounds) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.fireLauncher(&remote, 1);
  EXPECT_LT(Rounds(1), 300);
  EXPECT_EQ(Rounds(0), 300);
  const SWord left = Rounds(1);
  engine.fireBullet(&remote, 1, 2);
  EXPECT_LT(Rounds(1), left) << "a bullet event fires the same record";
  EXPECT_EQ(Rounds(0), 300);
}

TEST_F(RemoteFire, ALaunchThatEmptiesTheLauncherFillsItAgain) {
  SetRecord(1, 1, 300);
  GetEngine3dHooks().fireLauncher(&remote, 1);
  EXPECT_EQ(Rounds(1), 300);
  // An empty launcher stays empty: it did not fire.
  SetRecord(1, 0, 300);
  GetEngine3dHooks().fireLauncher(&remote, 1);
  EXPECT_EQ(Rounds(1), 0);
}

// Events arrive a frame or more apart: each launch starts a salvo of its own and holds no round
// of an earlier event.
TEST_F(RemoteFire, EachLaunchStartsASalvoOfItsOwn) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.fireLauncher(&remote, 1);
  auto* first = static_cast<TransientItem*>(remote.weap.lastround[1]);
  ASSERT_NE(first, nullptr);
  engine.fireLauncher(&remote, 1);
  auto* second = static_cast<TransientItem*>(remote.weap.lastround[1]);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->prevround, nullptr);
  EXPECT_FALSE(first->IsHeld());
}

TEST_F(RemoteFire, RepeatedFireTakesThePlaneTypesFirstLauncherGroup) {
  GetEngine3dHooks().fireLauncherGroups(&remote);
  EXPECT_LT(Rounds(0), 300);
  EXPECT_EQ(Rounds(1), 300) << "the type names no second group";
}

TEST_F(RemoteFire, NothingForLaunchersItLacksOrForOurOwnAircraft) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.fireLauncher(&remote, 2);
  engine.fireLauncher(&remote, 15);
  engine.fireBullet(&remote, -1, 0);
  engine.fireLauncher(nullptr, 0);
  engine.fireLauncherGroups(nullptr);
  EXPECT_EQ(Rounds(0), 300);
  EXPECT_EQ(Rounds(1), 300);
  Persons2::PlayerSeenAC = &remote;
  engine.fireLauncher(&remote, 0);
  engine.fireLauncherGroups(&remote);
  EXPECT_EQ(Rounds(0), 300);
}

// A playback that follows the ghost flies no weapon keys: the recorded events are the player's
// shots. One in which the program flies the aircraft again fires them itself.
TEST_F(RemoteFire, APlaybackFiresTheSeenAircraftsRecordedShotsUnlessItFliesThemAgain) {
  const NetHooks saved = GetNetHooks();
  NetHooks net = saved;
  net.isPlayback = [] { return true; };
  net.playbackFlownByProgram = [] { return false; };
  SetNetHooks(net);
  Persons2::PlayerSeenAC = &remote;
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.fireLauncher(&remote, 0);
  EXPECT_LT(Rounds(0), 300);
  const SWord left = Rounds(1);
  engine.fireBullet(&remote, 1, 2);
  EXPECT_LT(Rounds(1), left);
  SetRecord(0, 300, 300);
  SetRecord(1, 300, 300);
  net.playbackFlownByProgram = [] { return true; };
  SetNetHooks(net);
  engine.fireLauncher(&remote, 0);
  engine.fireLauncherGroups(&remote);
  EXPECT_EQ(Rounds(0), 300);
  SetNetHooks(saved);
}

}  // namespace
