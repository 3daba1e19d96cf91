/*
 * Checks the global table of control axis positions: its range, its absent value and its handling
 * of axes outside the set. The table outlives each test, so each one leaves the axes absent for
 * the next.
 */
#include "input/control_axes.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlAxesTest, EveryAxisStartsAbsent) {
  for (int i = 0; i < static_cast<int>(ControlAxis::COUNT); ++i) {
    EXPECT_EQ(Control_Axes.Get(static_cast<ControlAxis>(i)), AXIS_ABSENT) << i;
  }
}

// AXIS_ABSENT has to pass through unclamped, though other values stop at 32767 either way. Being
// the last case, it also leaves the rudder absent.
TEST(ControlAxesTest, PositionsAreKeptWithinTheAxisTravel) {
  struct Case {
    SLong set;
    SLong read;
  };
  for (const Case& c : {Case{0, 0}, Case{-32767, -32767}, Case{32767, 32767}, Case{40000, 32767},
                        Case{-40000, -32767}, Case{AXIS_ABSENT, AXIS_ABSENT}}) {
    Control_Axes.Set(ControlAxis::RUDDER, c.set);
    EXPECT_EQ(Control_Axes.Get(ControlAxis::RUDDER), c.read) << c.set;
  }
  // Other axes are untouched.
  EXPECT_EQ(Control_Axes.Get(ControlAxis::AILERON), AXIS_ABSENT);
}

// COUNT is one past the last axis and -1 lies before the first, so both ends are tried.
TEST(ControlAxesTest, AxesOutsideTheSetReadAbsentAndIgnoreWrites) {
  Control_Axes.Set(ControlAxis::COUNT, 5);
  Control_Axes.Set(static_cast<ControlAxis>(-1), 5);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::COUNT), AXIS_ABSENT);
  EXPECT_EQ(Control_Axes.Get(static_cast<ControlAxis>(-1)), AXIS_ABSENT);
}

TEST(ControlAxesTest, ResetMakesEveryAxisAbsentAgain) {
  Control_Axes.Set(ControlAxis::THROTTLE, 100);
  Control_Axes.Set(ControlAxis::RUDDER_TRIM, -100);
  control_axes::ResetForTests();
  EXPECT_EQ(Control_Axes.Get(ControlAxis::THROTTLE), AXIS_ABSENT);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::RUDDER_TRIM), AXIS_ABSENT);
}

}  // namespace
