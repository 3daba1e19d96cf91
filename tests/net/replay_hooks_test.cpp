// The replay as the frame loop and the instance reach it through NetHooks: the session's start and
// end, key stops and starts within a session, the end of time acceleration and the automatic
// recording around combat.

#include <gtest/gtest.h>

#include "net/replay.h"
#include "net/replay_hooks.h"
#include "replay_fake_world.h"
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

TEST_F(ReplayHooks, RecordingResumesWhenTimeAccelerationEnds) {
  LoadSession(true);
  RecordFrames(3);
  // The instance stops the recording as acceleration starts and asks again as it ends.
  hooks.stopRecording(1);
  EXPECT_FALSE(hooks.isRecording());
  hooks.requestNewRecording();
  ASSERT_TRUE(hooks.takeStartRecordRequest());
  ASSERT_TRUE(hooks.beginRecording());
  hooks.setRecording(true);
  RecordFrames(2);
  hooks.closeRecordLog();
  EXPECT_EQ(Blocks(), (std::vector<replay::FrameCounts>{{3, 0, 2}, {2, 0, 1}}));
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
