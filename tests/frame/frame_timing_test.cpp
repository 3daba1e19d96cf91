// The frame's timing: the time since the last tick, the histogram of frame times and the keys'
// return ten frames after a view went.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/tlx_values.h"
#include "engine3d/speed_test.h"
#include "frame_test_support.h"
#include "input/key_state.h"
#include "platform/os/install_root.h"
#include "support/temp_folder.h"
#include "world/aircraft_helpers.h"
#include "world/net_hooks.h"

namespace {

using frametest::FrameTest;

// Drives EndFrameTiming alone, without drawing: the view is set directly and the fake clock
// supplies the length of each frame.
class FrameTimingTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Draw_3d.view = &view_;
    // Draw_3d is global; without this the first frame would be measured from a start left by an
    // earlier test.
    Draw_3d.frameStart = clock_.NowMs();
  }
  // One frame of the given length.
  void Frame(SLong ms) {
    // The clock has to move first, because a frame's length is the time from frameStart to now.
    // EndFrameTiming then sets frameStart to now, so successive calls measure one frame each.
    clock_.AdvanceMs(ms);
    Draw_3d.EndFrameTiming();
  }
};

struct StampCase {
  SLong age;  // ms from the stamp to the frame; negative: the stamp lies ahead
  SLong sinceTick;
  bool restamped;
};

// The limit is inclusive: an age of 1000 ms is kept, 1001 gives 0 and moves the stamp to now. A
// stamp ahead of the clock is treated like one that is too old.
TEST_F(FrameTimingTest, TimeSinceTickFollowsTheStampUntilItIsOverASecondOld) {
  const StampCase cases[] = {
      {0, 0, false}, {25, 25, false}, {1000, 1000, false}, {1001, 0, true}, {-5, 0, true}};
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.age);
    clock_.AdvanceMs(5000);
    const ULong now = clock_.NowMs();
    // The arithmetic is unsigned: an age of -5 wraps round and gives now + 5, a stamp ahead of the
    // clock.
    const ULong stamp = now - static_cast<ULong>(c.age);
    view_.tickStamp = stamp;
    // A value no case expects, so a 0 in the result was written by the call and not left over.
    Draw_3d.TimeSinceTick = 777;
    // Called directly and not through Frame, which would move the clock and change the age under
    // test.
    Draw_3d.EndFrameTiming();
    EXPECT_EQ(Draw_3d.TimeSinceTick, c.sinceTick);
    EXPECT_EQ(view_.tickStamp, c.restamped ? now : stamp);
  }
}

TEST_F(FrameTimingTest, NoTickKeepsTheTimeAndAccelerationOrMultiplayerZeroIt) {
  view_.tickStamp = clock_.NowMs();
  Frame(30);
  EXPECT_EQ(Draw_3d.TimeSinceTick, 30);
  EXPECT_FALSE(Draw_3d.NoTickThisFrame());

  frametest::Instance().moveCycleTime = 0;
  EXPECT_TRUE(Draw_3d.NoTickThisFrame());
  Frame(10);
  // The stamp is 40 ms old by now, but without a tick the 30 of the frame before stays.
  EXPECT_EQ(Draw_3d.TimeSinceTick, 30);

  frametest::Instance().moveCycleTime = 40;
  frametest::Instance().accelerated = true;
  Frame(10);
  EXPECT_EQ(Draw_3d.TimeSinceTick, 0);
  EXPECT_DOUBLE_EQ(Draw_3d.InterpolationFactor, 0.0);

  // Acceleration goes off again so that multiplayer alone accounts for the zero below; the stamp
  // is at least 10 ms old by then.
  frametest::Instance().accelerated = false;
  NetHooks net = GetNetHooks();
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  Frame(10);
  EXPECT_EQ(Draw_3d.TimeSinceTick, 0);
}

TEST_F(FrameTimingTest, FrameTimeReachesTheViewAndTheFrameCounter) {
  const ULong before = FrameCounter;
  Frame(33);
  EXPECT_EQ(FrameCounter, before + 1);
  EXPECT_EQ(Draw_3d.frameTime, 33);
  EXPECT_EQ(LastFrameTime, 33);
  EXPECT_EQ(view_.frameMilliseconds, 33u);
  EXPECT_EQ(Draw_3d.frameStart, clock_.NowMs());
}

TEST_F(FrameTimingTest, HistogramSkipsTheFirstTwentyFramesAndTheLastBucketTakesTheLongOnes) {
  TLX_Values.DebugOutput = 2;
  for (int i = 0; i < 20; ++i) Frame(5);
  EXPECT_EQ(frame::FrameTimeHistogram.count, 0u);
  EXPECT_EQ(frame::FrameTimeHistogram.buckets[5], 0u);
  Frame(99);
  Frame(250);
  Frame(7);
  EXPECT_EQ(frame::FrameTimeHistogram.count, 3u);
  // The total adds the true times, 99 + 250 + 7 = 356, although the 250 is counted in bucket 99.
  EXPECT_EQ(frame::FrameTimeHistogram.total, 356u);
  EXPECT_EQ(frame::FrameTimeHistogram.buckets[99], 2u);
  EXPECT_EQ(frame::FrameTimeHistogram.buckets[7], 1u);
  TLX_Values.DebugOutput = 0;
}

TEST_F(FrameTimingTest, HistogramStaysOffWithoutItsSetting) {
  // More than the twenty frames skipped at the start, so an empty histogram here is due to the
  // setting.
  for (int i = 0; i < 25; ++i) Frame(5);
  EXPECT_EQ(frame::FrameTimeHistogram.count, 0u);
}

// The speed test's logging mode: each frame's time goes to both spreadsheet files, and the exit
// report has no times until the 21st frame.
TEST_F(FrameTimingTest, SpeedTestFilesTakeEveryFrameTimeAndTheReportWaitsForFrame21) {
  testsupport::TempFolder folder("zv_frame_speed");
  platform::os::SetInstallRoot(folder.path() + "/");
  TLX_Values.PERFORMANCE_TEST_MODE = 2;
  speed_test::Start(frame::FrameTimeHistogram.count);
  const frame::FrameHistogram& h = frame::FrameTimeHistogram;
  // Holds the histogram by reference, so each call reports the counts of that moment.
  const auto report = [&h] {
    return speed_test::HistogramReport(h.buckets, static_cast<int>(std::size(h.buckets)), h.count,
                                       h.total);
  };
  std::string times;
  for (int i = 0; i < 20; ++i) {
    Frame(5 + i % 2);
    times += i % 2 != 0 ? "6;" : "5;";
  }
  EXPECT_EQ(report(),
            "No times for a histogramm recorded. I need *at least* 20 frames for that.\n");
  Frame(8);
  times += "8;";
  // Only the 21st frame is in the histogram, so the average is its own 8 ms, and 1000 / 8 = 125
  // frames a second.
  EXPECT_EQ(report(),
            "8 ms: 1 times\n\n\n\nAverage framerate: 125.000000 fps, \ncorresponding to an "
            "average frametime of 8.000000 ms\n");
  // Closed before reading, so that the files hold everything written to them.
  speed_test::Close();
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  for (const char* name : {"/English.xls", "/German.xls"}) {
    std::ifstream in(folder.path() + name);
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(written.size(), times.size()) << name;
    EXPECT_EQ(written.substr(written.size() - times.size()), times) << name;
    // The first semicolon of the whole text is the one right after the first time's single digit,
    // so none stands before the times and no extra time precedes them.
    EXPECT_EQ(written.find(';'), written.size() - times.size() + 1) << name;
  }
}

int g_multiplayerInput = 0;

TEST_F(FrameTimingTest, KeysActAgainExactlyTenFramesAfterDelayFrameTiming) {
  g_multiplayerInput = 0;
  NetHooks net = GetNetHooks();
  net.enableMultiplayerInput = [] { ++g_multiplayerInput; };
  SetNetHooks(net);
  Frame(10);
  Frame(10);
  // Turned off by hand, as when a view goes; the delay that follows is what brings the keys back.
  Set3dInputFlag(false);
  DelayFrameTiming();
  for (int i = 1; i <= 9; ++i) {
    Frame(10);
    EXPECT_FALSE(Get3dInputFlag()) << i;
  }
  Frame(10);
  EXPECT_TRUE(Get3dInputFlag());
  EXPECT_EQ(g_multiplayerInput, 1);
  // Once only: keys a later teardown turned off stay off until the next delay.
  Set3dInputFlag(false);
  // Twice the delay, so a second return of the keys would show.
  for (int i = 0; i < 20; ++i) Frame(10);
  EXPECT_FALSE(Get3dInputFlag());
  EXPECT_EQ(g_multiplayerInput, 1);
}

}  // namespace
