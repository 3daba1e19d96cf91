// The replay's playback controls over a recording of the fake world: the digests of every frame
// of a playback must be those recorded, whatever jumps, steps and blocks lie between.

#include <gtest/gtest.h>

#include "net/replay.h"
#include "replay_fake_world.h"
#include "support/temp_folder.h"

namespace {

class ReplayControls : public ::testing::Test {
 protected:
  void SetUp() override {
    rec.SetFolders(dir.path(), dir.path());
    rec.SetWorld(&recorder);
    play.SetFolders(dir.path(), dir.path());
    play.SetWorld(&player);
  }

  // Records frames (1200: blocks of 512, 512 and 176) and opens them for playback.
  void RecordAndOpen(SLong frames = 1200) {
    rec.startRequest = true;
    ASSERT_TRUE(rec.AfterFrame());
    for (SLong i = 0; i < frames; ++i) {
      ASSERT_TRUE(rec.ReplayFrame());
      ASSERT_TRUE(rec.AfterFrame());
    }
    rec.StopRecording(true);
    recorded = recorder.digests;
    ASSERT_TRUE(play.OpenPlaybackFile());
    ASSERT_TRUE(play.OpenPlaybackLog());
    player.digests.clear();
  }

  // Runs n frames as the move cycle does; false when the playback ran out.
  bool Frames(SLong n) {
    for (SLong i = 0; i < n; ++i) {
      if (!play.ReplayFrame()) return false;
      play.AfterFrame();
    }
    return true;
  }
  void MoveCycle() {
    Frames(play.ReplayMoveCycle());
    play.EndMoveCycle();
  }
  // Frames played from the start of the recording.
  SLong At() { return play.AbsoluteFrame(play.currentBlock, play.frameCount); }
  // The digest after the last frame played equals the recorded one of that frame.
  void ExpectDigestOfHere() {
    ASSERT_GT(At(), 0);
    ASSERT_FALSE(player.digests.empty());
    EXPECT_EQ(player.digests.back(), recorded[static_cast<size_t>(At() - 1)]) << At();
  }

  testsupport::TempFolder dir;
  ReplayFakeWorld recorder;
  ReplayFakeWorld player;
  Replay rec;
  Replay play;
  std::vector<ULong> recorded;
};

TEST_F(ReplayControls, WholePlaybackRepeatsEveryDigestAcrossBlocks) {
  RecordAndOpen();
  EXPECT_EQ(play.blocks.size(), 3u);
  EXPECT_EQ(play.totalFrames, 511 + 511 + 175);
  while (Frames(1)) {
  }
  EXPECT_TRUE(play.atEnd);
  EXPECT_EQ(player.digests, recorded);
}

TEST_F(ReplayControls, EmptyBlocksArePassedOver) {
  for (int i = 0; i < 2; ++i) {
    rec.startRequest = true;
    ASSERT_TRUE(rec.AfterFrame());
    rec.StopRecording(true);  // no frames: an empty block
  }
  RecordAndOpen(5);
  EXPECT_EQ(play.blocks.size(), 3u);
  while (Frames(1)) {
  }
  EXPECT_EQ(player.digests, recorded);
  EXPECT_EQ(player.digests.size(), 5u);
}

TEST_F(ReplayControls, BlockTableGrowsPast256Blocks) {
  RecordAndOpen(257 * 512 + 3);
  EXPECT_EQ(play.blocks.size(), 258u);
  play.GoToEnd();
  MoveCycle();
  EXPECT_EQ(At(), 257 * 512 + 3);
  ExpectDigestOfHere();
}

TEST_F(ReplayControls, ANewPlaybackStartsWithoutTheLastSessionsJump) {
  RecordAndOpen();
  play.state = 6;
  play.skipCount = 300;
  play.pauseRequest = 1;
  play.ClosePlayback();
  ASSERT_TRUE(play.OpenPlaybackFile());
  ASSERT_TRUE(play.OpenPlaybackLog());
  MoveCycle();
  EXPECT_EQ(At(), 1);
  EXPECT_FALSE(play.paused);
}

TEST_F(ReplayControls, StepBackAtTheFirstFrameStays) {
  RecordAndOpen();
  play.ReplayButton(2);
  MoveCycle();
  EXPECT_EQ(At(), 0);
  EXPECT_TRUE(player.digests.empty());
  EXPECT_TRUE(play.paused);
}

TEST_F(ReplayControls, StepBackReturnsOneFrameAcrossABlock) {
  RecordAndOpen();
  ASSERT_TRUE(Frames(515));
  play.ReplayButton(2);
  MoveCycle();
  EXPECT_EQ(At(), 514);
  ExpectDigestOfHere();
  // From frame 0 of the second block back into the first.
  play.ReadBlockAt(1);
  play.ReplayButton(2);
  MoveCycle();
  EXPECT_EQ(play.currentBlock, 0);
  EXPECT_EQ(At(), 511);
  ExpectDigestOfHere();
}

TEST_F(ReplayControls, ResumingAtTheEndRestarts) {
  RecordAndOpen(100);
  while (Frames(1)) {
  }
  ASSERT_TRUE(play.atEnd);
  ASSERT_TRUE(play.paused);
  play.ReplayButton(3);
  EXPECT_EQ(At(), 0);
  MoveCycle();
  EXPECT_FALSE(play.paused);
  EXPECT_EQ(At(), 1);
  ExpectDigestOfHere();
}

TEST_F(ReplayControls, Mark2BeforeMark1MovesMark1ToTheStart) {
  RecordAndOpen();
  ASSERT_TRUE(Frames(600));
  play.ReplayButton(11);
  EXPECT_EQ(play.marks[0], (replay::Mark{1, 88, play.Cursor().Position()}));
  play.SkipBack(300);
  MoveCycle();
  ASSERT_EQ(At(), 300);
  play.ReplayButton(10);
  EXPECT_EQ(play.marks[0], play.StartMark());
  EXPECT_EQ(play.AbsoluteFrame(play.marks[1].block, play.marks[1].frame), 300);
  // Setting it again where it is sends it back to the end.
  play.ReplayButton(10);
  EXPECT_EQ(play.marks[1], play.EndMark());
}

TEST_F(ReplayControls, PreviousMarkRestartsOrJumpsByDistance) {
  RecordAndOpen();
  ASSERT_TRUE(Frames(200));
  play.SetMark1();
  ASSERT_TRUE(Frames(40));
  play.ReplayButton(0);
  MoveCycle();
  EXPECT_EQ(At(), 0);  // restarted

  ASSERT_TRUE(Frames(260));
  ASSERT_EQ(At(), 260);
  play.CalcProgress();
  const UByte shown = play.progress[0];
  play.ReplayButton(0);
  EXPECT_EQ(play.progress[0], shown);  // the jump's batch is still to run
  MoveCycle();
  EXPECT_EQ(At(), 200);  // jumped to mark 1
  ExpectDigestOfHere();
}

TEST_F(ReplayControls, NextMarkAndSkipsLandOnTheRecordedFrames) {
  RecordAndOpen();
  ASSERT_TRUE(Frames(10));
  ASSERT_TRUE(Frames(690));
  play.SetMark2();  // at 700
  play.RestartPlayback();
  play.ReplayButton(6);  // at mark 1 (the start): to mark 2
  MoveCycle();
  EXPECT_EQ(At(), 700);
  ExpectDigestOfHere();
  play.SkipForward(400);
  MoveCycle();
  EXPECT_EQ(At(), 1100);
  ExpectDigestOfHere();
  play.SkipBack(1000);
  MoveCycle();
  EXPECT_EQ(At(), 100);
  ExpectDigestOfHere();
  play.ReplayButton(5);  // forward one block
  EXPECT_EQ(At(), 512);
  MoveCycle();
  ExpectDigestOfHere();
  play.ReplayButton(1);  // back: fewer than 100 frames of this block ran
  EXPECT_EQ(play.currentBlock, 0);
  EXPECT_EQ(At(), 0);
  // Past mark 2: the end.
  play.SkipForward(900);
  MoveCycle();
  play.ReplayButton(6);
  MoveCycle();
  EXPECT_EQ(At(), 1200);
  EXPECT_TRUE(play.paused);
}

TEST_F(ReplayControls, ProgressCountsFramesOfTheWhole) {
  RecordAndOpen();
  const SLong total = 511 + 511 + 175;
  const struct {
    SLong block, frame;
  } cases[] = {{0, 0}, {0, 100}, {1, 0}, {1, 300}, {2, 175}, {2, 176}};
  for (const auto& c : cases) {
    play.currentBlock = c.block;
    play.frameCount = c.frame;
    play.CalcProgress();
    const SLong before = c.block * 512;
    const SLong expected = std::min<SLong>((before + c.frame) * 255 / total, 255);
    EXPECT_EQ(play.progress[0], expected) << c.block << " " << c.frame;
  }
  EXPECT_EQ(play.progress[1], 0);
  EXPECT_EQ(play.progress[2], 255);
}

TEST_F(ReplayControls, SavingWithoutARecordingShows902) {
  EXPECT_FALSE(play.SaveReplayAs(dir.File("saved.dat")));
  ASSERT_EQ(player.shown.size(), 1u);
  EXPECT_EQ(player.shown[0], TEXT_NO_REPLAY_FILE);
  RecordAndOpen(20);
  EXPECT_TRUE(play.SaveReplayAs(dir.File("saved.dat")));
  EXPECT_EQ(player.shown.back(), TEXT_OK);
  EXPECT_EQ(dir.Read("saved.dat"), dir.Read("replay.dat"));
  // A bare name goes into the replay folder.
  EXPECT_TRUE(play.SaveReplayAs("named.dat"));
  EXPECT_EQ(dir.Read("named.dat"), dir.Read("replay.dat"));
}

TEST_F(ReplayControls, BadFileShows901AndLeavesPlayback) {
  dir.Write("replay.dat", "SBEG but nothing else");
  play.playback = true;
  ASSERT_TRUE(play.OpenPlaybackFile());
  EXPECT_FALSE(play.OpenPlaybackLog());
  EXPECT_FALSE(play.playback);
  ASSERT_EQ(player.shown.size(), 1u);
  EXPECT_EQ(player.shown[0], TEXT_COULD_NOT_LOAD);
}

TEST_F(ReplayControls, DamagedBlockAfterTheFirstEndsThePlaybackThere) {
  RecordAndOpen();
  std::string bytes = dir.Read("replay.dat");
  const size_t second = play.blocks[1].start;
  bytes[second] = 'X';
  dir.Write("replay.dat", bytes);
  Replay damaged;
  ReplayFakeWorld world;
  damaged.SetFolders(dir.path(), dir.path());
  damaged.SetWorld(&world);
  ASSERT_TRUE(damaged.OpenPlaybackFile());
  ASSERT_TRUE(damaged.OpenPlaybackLog());
  EXPECT_EQ(damaged.blocks.size(), 1u);
  SLong n = 0;
  while (damaged.ReplayFrame()) {
    damaged.AfterFrame();
    ++n;
  }
  EXPECT_EQ(n, 512);
  EXPECT_TRUE(damaged.atEnd);
}

TEST_F(ReplayControls, CutBetweenTheMarksPlaysThoseFramesOfTheWhole) {
  RecordAndOpen();
  ASSERT_TRUE(Frames(300));
  play.SetMark1();
  ASSERT_TRUE(Frames(600));
  play.SetMark2();  // at 900
  play.SkipBack(100);
  MoveCycle();
  ASSERT_EQ(At(), 800);
  play.ReplayButton(7);
  ASSERT_TRUE(player.left);
  ASSERT_TRUE(dir.Exists("tblock.dat"));

  // The cut is played as the next session's file, from the remembered position.
  Replay cut;
  ReplayFakeWorld world;
  cut.SetFolders(dir.path(), dir.path());
  cut.SetWorld(&world);
  cut.cut = play.cut;
  cut.cutPending = play.cutPending;
  cut.cutPosition = play.cutPosition;
  ASSERT_TRUE(cut.OpenPlaybackFile());
  ASSERT_TRUE(cut.OpenPlaybackLog());
  EXPECT_EQ(cut.blocks.size(), 2u);
  SLong n = cut.ReplayMoveCycle();
  EXPECT_EQ(n, 800 - 512);  // the position in the cut's second block
  // From the cut's start instead: every frame from mark 1 to mark 2 as the whole played them.
  cut.RestartPlayback();
  n = cut.ReplayMoveCycle();
  ASSERT_EQ(n, 300);
  for (SLong i = 0; i < n; ++i) {
    ASSERT_TRUE(cut.ReplayFrame());
    cut.AfterFrame();
  }
  cut.EndMoveCycle();
  world.digests.clear();
  SLong played = 0;
  while (cut.ReplayFrame()) {
    cut.AfterFrame();
    ++played;
  }
  EXPECT_EQ(played, 600);
  ASSERT_EQ(world.digests.size(), 600u);
  for (size_t i = 0; i < world.digests.size(); ++i) {
    ASSERT_EQ(world.digests[i], recorded[300 + i]) << i;
  }
}

TEST_F(ReplayControls, CutLoadedAgainKeepsItsMarksOnItsOwnBlocks) {
  RecordAndOpen();
  ASSERT_TRUE(Frames(600));
  play.SetMark1();  // block 1, frame 88
  ASSERT_TRUE(Frames(500));
  play.SetMark2();  // block 2, frame 76
  play.ReplayButton(7);
  ASSERT_TRUE(player.left);

  // The next session plays the cut with the same replay object.
  play.ClosePlayback();
  ASSERT_TRUE(play.OpenPlaybackFile());
  ASSERT_TRUE(play.OpenPlaybackLog());
  ASSERT_EQ(play.blocks.size(), 2u);
  EXPECT_EQ(play.marks[0], play.StartMark());
  EXPECT_EQ(play.marks[1], play.EndMark());
  EXPECT_EQ(play.progress[1], 0);
  EXPECT_EQ(play.progress[2], 255);
  play.RestartPlayback();
  MoveCycle();
  ASSERT_EQ(At(), 88);
  // Back from the cut's start: it stays there, the frames before mark 1 are not the cut's.
  play.ReplayButton(2);
  MoveCycle();
  EXPECT_EQ(At(), 88);
  play.SkipBack(10);
  MoveCycle();
  EXPECT_EQ(At(), 88);
  player.digests.clear();
  // Next mark from mark 1: mark 2, the frame the whole played 500 frames after mark 1.
  play.ReplayButton(6);
  MoveCycle();
  EXPECT_EQ(At(), 512 + 76);
  ASSERT_FALSE(player.digests.empty());
  EXPECT_EQ(player.digests.back(), recorded[1099]);
}

TEST_F(ReplayControls, ToggleAutoRecordAndAcceleration) {
  rec.RecordToggle();
  EXPECT_TRUE(rec.startRequest);
  ASSERT_TRUE(rec.AfterFrame());
  ASSERT_TRUE(rec.recording);
  rec.TimeAcceleration(true, false, false);
  EXPECT_FALSE(rec.recording);
  EXPECT_TRUE(rec.suspended);
  rec.TimeAcceleration(false, false, false);
  EXPECT_TRUE(rec.startRequest);
  ASSERT_TRUE(rec.AfterFrame());

  rec.StopRecording(true);
  rec.AutoRecordEvent(true, false, 10);  // 10 s at 10 cs a frame
  EXPECT_EQ(rec.autoCountdown, 100);
  ASSERT_TRUE(rec.AfterFrame());
  for (SLong i = 0; i < 99; ++i) {
    ASSERT_TRUE(rec.ReplayFrame());
    ASSERT_TRUE(rec.AfterFrame());
  }
  EXPECT_TRUE(rec.recording);
  ASSERT_TRUE(rec.ReplayFrame());
  ASSERT_TRUE(rec.AfterFrame());
  EXPECT_FALSE(rec.recording);
}

}  // namespace
