/*
 * Checks the arithmetic that spaces out drawn frames. A measured frame time is turned into a
 * target, the target pulls a smoothed time towards it, and AfterFrame answers how many
 * milliseconds to sleep. The floor under the target follows the average frame time, with a minimum
 * interval between changes. Times are passed in as plain numbers, so the pacer tests neither wait
 * nor read a clock. The last test covers the screenshot counter.
 */
#include "sim/host/frame_pacing.h"

#include <gtest/gtest.h>

#include "sim/host/host_state.h"

namespace {

struct TargetCase {
  ULong frame;
  ULong floor;
  ULong want;
};

class PacingTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PacingTargetTest, FloorBelowSoftCeilingAbove) {
  const TargetCase c = GetParam();
  EXPECT_EQ(FramePacer::Target(c.frame, c.floor, 70), c.want) << c.frame << " ms";
}

// In the last case the floor is above the ceiling of 70: 10 is first raised to 90, then half of
// the 20 in excess is kept, which gives 80. The floor is thus applied before the ceiling.
INSTANTIATE_TEST_SUITE_P(Frames, PacingTargetTest,
                         ::testing::Values(TargetCase{250, 40, 140},  // beyond 3 x ceiling
                                           TargetCase{100, 40, 85},   // half the excess
                                           TargetCase{210, 40, 140}, TargetCase{211, 40, 140},
                                           TargetCase{71, 40, 70},  // 70.5 truncated
                                           TargetCase{70, 40, 70}, TargetCase{10, 40, 40},
                                           TargetCase{10, 90, 80}));

struct FloorCase {
  ULong average;
  ULong want;
};

class PacingFloorTest : public ::testing::TestWithParam<FloorCase> {};

TEST_P(PacingFloorTest, AverageGivesTheFloor) {
  const FloorCase c = GetParam();
  EXPECT_EQ(FramePacer::FloorFromAverage(c.average), c.want) << c.average << " ms";
}

// Up to 100 the average is the floor. Above that half the excess counts, so 101 gives 100.5, cut
// to 100, and 200 gives 150; from 300 on it stays at 200.
INSTANTIATE_TEST_SUITE_P(Averages, PacingFloorTest,
                         ::testing::Values(FloorCase{301, 200}, FloorCase{1000, 200},
                                           FloorCase{300, 200}, FloorCase{200, 150},
                                           FloorCase{101, 100}, FloorCase{100, 100},
                                           FloorCase{40, 40}));

TEST(FramePacerTest, SmoothedTimeRisesByAFifthAndFallsByTwoFifths) {
  FramePacer pacer(PacingSettings{}, 0);
  // A 90 ms frame: target 80, a fifth of the 40 ms gap is taken.
  EXPECT_EQ(pacer.AfterFrame(1000, 1090, 0), 0u);
  EXPECT_FLOAT_EQ(pacer.SmoothFrameTime(), 48.0f);
  // A 10 ms frame: target the floor of 40, two fifths of the 8 ms gap go.
  const ULong sleep = pacer.AfterFrame(2000, 2010, 0);
  EXPECT_FLOAT_EQ(pacer.SmoothFrameTime(), 44.8f);
  // The frame used 10 ms of 44.8, less the 2 ms margin.
  EXPECT_EQ(sleep, 32u);
}

TEST(FramePacerTest, SteadyFastFramesSleepToTheFloor) {
  FramePacer pacer(PacingSettings{}, 0);
  // Each frame uses 5 ms of the 40, and the 2 ms margin leaves 33 to sleep.
  for (ULong t = 0; t < 50; ++t) EXPECT_EQ(pacer.AfterFrame(t * 40, t * 40 + 5, 0), 33u);
  EXPECT_FLOAT_EQ(pacer.SmoothFrameTime(), 40.0f);
}

TEST(FramePacerTest, LimitModeNeverGoesBelowSixty) {
  PacingSettings limited;
  limited.limit = true;
  FramePacer pacer(limited, 0);
  FramePacer plain(PacingSettings{}, 0);
  for (ULong t = 0; t < 40; ++t) {
    pacer.AfterFrame(t * 100, t * 100 + 1, 0);
    plain.AfterFrame(t * 100, t * 100 + 1, 0);
  }
  EXPECT_FLOAT_EQ(pacer.SmoothFrameTime(), 60.0f);
  // The held 60 ms less the 1 ms used and the 2 ms margin.
  EXPECT_EQ(pacer.AfterFrame(5000, 5001, 0), 57u);
  // Smoothing alone follows the target down to the floor.
  EXPECT_FLOAT_EQ(plain.SmoothFrameTime(), 40.0f);
}

TEST(FramePacerTest, FloorFollowsTheAverageAtMostOnceInTwoSeconds) {
  FramePacer pacer(PacingSettings{}, 0);
  ULong now = 0;
  // Runs frames back to back on a made-up clock; drawn is the drawer's frame count.
  auto frame = [&](ULong ms, ULong drawn) {
    const ULong start = now;
    now += ms;
    pacer.AfterFrame(start, now, drawn);
  };
  // The first 20 frames of the drawer are not averaged.
  for (int i = 0; i < 20; ++i) frame(150, 20);
  EXPECT_EQ(pacer.Average(), 40u);
  EXPECT_EQ(pacer.Floor(), 40u);

  ULong floor = pacer.Floor();
  ULong lastChange = 0;
  int changes = 0;
  for (int i = 0; i < 200; ++i) {
    frame(150, 21);
    if (pacer.Floor() != floor) {
      // The first change is measured from time 0, and 20 frames of 150 ms have already passed by
      // then.
      EXPECT_GT(now - lastChange, FramePacer::kFloorIntervalMs) << "change " << changes;
      lastChange = now;
      floor = pacer.Floor();
      ++changes;
    }
  }
  // Two changes or more show that the floor climbs in stages while the average is still rising,
  // ending at 125 for an average of 150.
  EXPECT_GE(changes, 2);
  EXPECT_EQ(pacer.Average(), 150u);
  EXPECT_EQ(pacer.Floor(), FramePacer::FloorFromAverage(150));
}

TEST(FramePacerTest, AverageCloseToTheFloorLeavesIt) {
  FramePacer pacer(PacingSettings{}, 0);
  ULong now = 0;
  for (int i = 0; i < 200; ++i) {
    const ULong start = now;
    now += 45;  // within 5 ms of the floor of 40
    pacer.AfterFrame(start, now, 100);
  }
  EXPECT_EQ(pacer.Average(), 45u);
  EXPECT_EQ(pacer.Floor(), 40u);
}

TEST(ScreenshotCounterTest, CountsUpToTenThenStops) {
  // -1 is the resting value and stays; counting starts from 0, and 10 is the last step before it
  // returns to rest.
  EXPECT_EQ(NextScreenshotCounter(-1), -1);
  EXPECT_EQ(NextScreenshotCounter(0), 1);
  EXPECT_EQ(NextScreenshotCounter(9), 10);
  EXPECT_EQ(NextScreenshotCounter(10), -1);
  EXPECT_EQ(NextScreenshotCounter(12), -1);
}

}  // namespace
