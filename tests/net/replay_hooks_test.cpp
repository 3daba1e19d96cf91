// The replay as the frame loop and the instance reach it through NetHooks: the session's start and
// end, key stops and starts within a session, the end of time acceleration and the automatic
// recording around combat.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/replay.h"
#include "net/replay_hooks.h"
#include "replay_fake_world.h"
#include "sim/host/instance_3d.h"
#include "support/temp_folder.h"
#include "world/campaign_hooks.h"
#include "world/net_hooks.h"

namespace {

class ReplayHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    net::FillReplayHooks(hooks);
    _Replay.SetFolders(dir.path(), dir.path());
    _Replay.SetWorld(&world);
  }
  void TearDown() override { _Replay.SetWorld(nullptr); }

  // The instance's load: the record option starts the recording with the session.
  void LoadSession(bool recordOption) {
    hooks.setNewRecording();
    if (recordOption) {
      hooks.setRecording(true);
      hooks.openRecordLog();
    }
  }
  // A key's start at the end of a frame, as the frame loop runs it.
  void KeyStart() {
    hooks.recordToggle();
    ASSERT_TRUE(hooks.takeStartRecordRequest());
    ASSERT_TRUE(hooks.beginRecording());
    hooks.setRecording(true);
  }
  void RecordFrames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(hooks.isRecording());
      ASSERT_TRUE(hooks.writeFrame(nullptr));
    }
  }
  // The recording as a playback finds it: the frame counts of each block.
  std::vector<replay::FrameCounts> Blocks() {
    Replay play;
    ReplayFakeWorld player;
    play.SetFolders(dir.path(), dir.path());
    play.SetWorld(&player);
    std::vector<replay::FrameCounts> counts;
    if (!play.OpenPlaybackFile() || !play.OpenPlaybackLog()) return counts;
    for (const ReplayBlockEntry& e : play.blocks) counts.push_back(e.counts);
    return counts;
  }

  testsupport::TempFolder dir;
  ReplayFakeWorld world;
  NetHooks hooks;
};

TEST_F(ReplayHooks, SessionEndKeepsTheFramesAndLeavesRecordingOff) {
  LoadSession(true);
  ASSERT_TRUE(hooks.isRecording());
  RecordFrames(10);
  hooks.closeRecordLog();
  EXPECT_FALSE(hooks.isRecording());
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{{10, 0, 9}}));
  // The next session, without the record option, records nothing.
  LoadSession(false);
  EXPECT_FALSE(hooks.isRecording());
  EXPECT_FALSE(hooks.writeFrame(nullptr));
}

TEST_F(ReplayHooks, KeyStopAndStartInOneSessionKeepsTheEarlierFootage) {
  LoadSession(true);
  RecordFrames(5);
  hooks.recordToggle();  // stop
  EXPECT_FALSE(hooks.isRecording());
  KeyStart();
  RecordFrames(3);
  hooks.closeRecordLog();
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{{5, 0, 4}, {3, 0, 2}}));
}

TEST_F(ReplayHooks, NextSessionStartsItsOwnFile) {
  // A key-started recording, then a session with the record option: only its own blocks, under
  // its own header.
  LoadSession(false);
  KeyStart();
  RecordFrames(7);
  hooks.closeRecordLog();
  LoadSession(true);
  RecordFrames(4);
  hooks.closeRecordLog();
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{{4, 0, 3}}));
  // And a key start in a later session as well.
  LoadSession(false);
  KeyStart();
  RecordFrames(2);
  hooks.closeRecordLog();
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{{2, 0, 1}}));
}

// The game settings' bits the replay reads as acceleration starts: 17 record, 18 auto-record.
bool g_recordOption = false;
bool g_autoRecordBit = false;

void InstallOptions(bool recordOption, bool autoRecord) {
  g_recordOption = recordOption;
  g_autoRecordBit = autoRecord;
  CampaignHooks campaign;
  campaign.optionBit = [](int bit) {
    return (bit == 17 && g_recordOption) || (bit == 18 && g_autoRecordBit);
  };
  SetCampaignHooks(campaign);
}

struct AccelerationCase {
  const char* name;
  bool recordOption;
  bool autoRecord;
  bool resumes;
};

class ReplayAcceleration : public ReplayHooks,
                           public ::testing::WithParamInterface<AccelerationCase> {};

TEST_P(ReplayAcceleration, StopsTheRecordingAndResumesItAfterUnlessAutoRecordOwnsIt) {
  const AccelerationCase c = GetParam();
  InstallOptions(c.recordOption, c.autoRecord);
  LoadSession(true);
  RecordFrames(3);
  EXPECT_FALSE(hooks.timeAcceleration(true));
  EXPECT_FALSE(hooks.isRecording());
  EXPECT_EQ(hooks.timeAcceleration(false), c.resumes);
  ASSERT_EQ(hooks.takeStartRecordRequest(), c.resumes);
  if (c.resumes) {
    ASSERT_TRUE(hooks.beginRecording());
    hooks.setRecording(true);
    RecordFrames(2);
  }
  hooks.closeRecordLog();
  const std::vector<replay::FrameCounts> first{{3, 0, 2}};
  const std::vector<replay::FrameCounts> both{{3, 0, 2}, {2, 0, 1}};
  EXPECT_EQ(Blocks(), c.resumes ? both : first);
  // A second spell of acceleration without a recording asks for nothing.
  EXPECT_FALSE(hooks.timeAcceleration(true));
  EXPECT_FALSE(hooks.timeAcceleration(false));
  EXPECT_FALSE(hooks.takeStartRecordRequest());
}

INSTANTIATE_TEST_SUITE_P(Options, ReplayAcceleration,
                         ::testing::Values(AccelerationCase{"none", false, false, true},
                                           AccelerationCase{"record", true, false, true},
                                           AccelerationCase{"record and auto", true, true, true},
                                           AccelerationCase{"auto alone", false, true, false}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST_F(ReplayHooks, AccelerationStoppedRecordingIsNotTheNextSessionsToResume) {
  InstallOptions(false, false);
  LoadSession(true);
  RecordFrames(1);
  hooks.timeAcceleration(true);
  // The session ends while accelerated; the next instance is set.
  hooks.setReplayInstance(nullptr);
  _Replay.SetWorld(&world);
  EXPECT_FALSE(hooks.timeAcceleration(false));
  EXPECT_FALSE(hooks.takeStartRecordRequest());
}

int g_eventFlags = 0;

// The instance's own switch of acceleration runs the replay's through the installed hooks.
TEST_F(ReplayHooks, InstanceAccelerationStopsAndResumesTheRecording) {
  hooks.setEventFlag = [] { ++g_eventFlags; };
  g_eventFlags = 0;
  SetNetHooks(hooks);
  // Loaded without the record option: the session records in the test's world, not the
  // program's that the instance sets.
  InstallOptions(false, false);
  auto instance = std::make_unique<Inst3d>();
  _Replay.SetWorld(&world);
  InstallOptions(true, false);
  LoadSession(true);
  RecordFrames(3);
  instance->SetAccelerated(true);
  EXPECT_FALSE(hooks.isRecording());
  EXPECT_EQ(g_eventFlags, 0);
  instance->SetAccelerated(false);
  EXPECT_EQ(g_eventFlags, 1);
  ASSERT_TRUE(hooks.takeStartRecordRequest());
  ASSERT_TRUE(hooks.beginRecording());
  hooks.setRecording(true);
  RecordFrames(2);
  hooks.closeRecordLog();
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{{3, 0, 2}, {2, 0, 1}}));
  // Off again while off: nothing more.
  instance->SetAccelerated(false);
  EXPECT_EQ(g_eventFlags, 1);
  instance.reset();
}

bool g_autoRecordOption = false;

TEST_F(ReplayHooks, CombatStartsAnAutomaticRecordingThatRunsOut) {
  CampaignHooks campaign;
  campaign.optionBit = [](int bit) { return bit == 18 && g_autoRecordOption; };
  SetCampaignHooks(campaign);
  LoadSession(false);
  // Without the option a hit starts nothing.
  hooks.sendDamageEvent(300, 1, 10, 0, 301);
  EXPECT_FALSE(hooks.takeStartRecordRequest());
  g_autoRecordOption = true;
  hooks.sendDamageEvent(300, 1, 10, 0, 301);
  ASSERT_TRUE(hooks.takeStartRecordRequest());
  ASSERT_TRUE(hooks.beginRecording());
  hooks.setRecording(true);
  const SLong countdown = _Replay.autoCountdown;
  ASSERT_GT(countdown, 0);
  RecordFrames(static_cast<int>(countdown) - 1);
  EXPECT_TRUE(hooks.isRecording());
  ASSERT_TRUE(hooks.writeFrame(nullptr));
  EXPECT_FALSE(hooks.isRecording());
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{
                          {static_cast<UWord>(countdown), 0, static_cast<UWord>(countdown - 1)}}));
  g_autoRecordOption = false;
}

TEST_F(ReplayHooks, CombatDuringPlaybackStartsNoRecording) {
  CampaignHooks campaign;
  campaign.optionBit = [](int bit) { return bit == 18; };
  SetCampaignHooks(campaign);
  _Replay.playback = true;
  hooks.sendDamageEvent(300, 1, 10, 0, 301);
  EXPECT_FALSE(hooks.takeStartRecordRequest());
}

// A campaign world whose saves are only noted.
class CampaignFakeWorld : public ReplayFakeWorld {
 public:
  SLong GameMode() override { return 4; }
  bool LoadSavedGame(const std::string& path) override {
    loaded.push_back(path);
    return true;
  }
  std::vector<std::string> loaded;
};

TEST_F(ReplayHooks, WatchedReplayGivesTheCampaignBackAtTheSessionEnd) {
  CampaignFakeWorld campaign;
  _Replay.SetWorld(&campaign);
  hooks.finishPlayback();
  EXPECT_EQ(campaign.loaded, (std::vector<std::string>{dir.File("rbackup.dat")}));
}

}  // namespace
