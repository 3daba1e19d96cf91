// The stick's rumble and the head tracker as the cockpit uses them.

#include <gtest/gtest.h>

#include <cmath>

#include "input/force_feedback.h"
#include "input/head_tracker.h"

namespace {

// The first check reads the idle state, so this test depends on the rumble being reset before it
// runs.
TEST(ForceFeedbackTest, RumbleLevelIsKeptWithinAByte) {
  EXPECT_FALSE(force_feedback::RumbleRunning());
  force_feedback::SetRumble(64);
  EXPECT_TRUE(force_feedback::RumbleRunning());
  EXPECT_EQ(force_feedback::RumbleLevel(), 64);
  // 100000 does not fit in a byte. Plain truncation would leave 160 (100000 mod 256), so 255 shows
  // that the level is clamped.
  force_feedback::SetRumble(100000);
  EXPECT_EQ(force_feedback::RumbleLevel(), 255);
}

// The first stop finds nothing running and leaves the count at 0. Of the two stops after
// SetRumble(10), the second changes nothing.
TEST(ForceFeedbackTest, StopsCountOnlyARunningRumble) {
  force_feedback::StopRumble();
  EXPECT_EQ(force_feedback::RumbleStops(), 0);
  force_feedback::SetRumble(10);
  force_feedback::StopRumble();
  force_feedback::StopRumble();
  EXPECT_EQ(force_feedback::RumbleStops(), 1);
  EXPECT_EQ(force_feedback::RumbleLevel(), 0);
  // A level of nothing (or less) is a stop.
  force_feedback::SetRumble(10);
  force_feedback::SetRumble(-3);
  EXPECT_FALSE(force_feedback::RumbleRunning());
  EXPECT_EQ(force_feedback::RumbleStops(), 2);
}

TEST(HeadTrackerTest, NoTrackerUntilTheClientSaysSo) {
  EXPECT_FALSE(head_tracker::Active());
  EXPECT_EQ(head_tracker::Range(), head_tracker::DEFAULT_RANGE);
  head_tracker::SetActive(true);
  EXPECT_TRUE(head_tracker::Active());
}

TEST(HeadTrackerTest, TranslationWithinTheRange) {
  head_tracker::SetTranslation({20000.0f, -20000.0f, 5.0f});
  head_tracker::Translation t = head_tracker::GetTranslation();
  EXPECT_EQ(t.x, 16383.0f);
  EXPECT_EQ(t.y, -16383.0f);
  EXPECT_EQ(t.z, 5.0f);
  // Narrowing the range also acts on a translation that is already set: x drops from 16383 to 100
  // without a new SetTranslation.
  head_tracker::SetRange(100.0f);
  t = head_tracker::GetTranslation();
  EXPECT_EQ(t.x, 100.0f);
  EXPECT_EQ(t.z, 5.0f);
  // Nonsense from the device reads as the centre.
  head_tracker::SetTranslation({std::nanf(""), INFINITY, -INFINITY});
  t = head_tracker::GetTranslation();
  EXPECT_EQ(t.x, 0.0f);
  EXPECT_EQ(t.y, 0.0f);
  EXPECT_EQ(t.z, 0.0f);
}

TEST(HeadTrackerTest, RangeMustBePositive) {
  // Infinity is above zero and NaN fails ordinary comparisons, so rejecting values at or below
  // zero would still let both through.
  for (float bad : {0.0f, -5.0f, std::nanf(""), INFINITY}) {
    head_tracker::SetRange(bad);
    EXPECT_EQ(head_tracker::Range(), head_tracker::DEFAULT_RANGE) << bad;
  }
}

}  // namespace
