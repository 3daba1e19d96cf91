// The cockpit's control table: hover labels, switches, hold controls and dragged levers, and the
// levers' values reaching the player's engine controls through the views hooks.

#include "views/cockpit_controls.h"

#include <gtest/gtest.h>

#include "input/key_state.h"
#include "sim/support/movement_test_support.h"
#include "world/views_hooks.h"

namespace {

// These are places in the control table, the numbers that the walk over the cockpit hands to
// HoverOrClick.
constexpr SLong kThrottle = 3;
constexpr SLong kUndercarriage = 13;
constexpr SLong kStarter = 24;
constexpr SLong kRudderTrim = 12;
constexpr SLong kAltimeter = 34;
// A key number for KeyBit, not a place in the table.
constexpr int kGearUpDown = 154;

class CockpitControlsTest : public ::testing::Test {
 protected:
  // This is the one shared table, the same that the installed hooks work on, so a test may set the
  // mouse here and click through the hooks.
  CockpitControls& c = Cockpit_Controls;
  // A frame of the walk over control n: the mouse where it is, the button as given, then the
  // press that follows every walk.
  void Over(SLong n, bool down) {
    c.HoverOrClick(n, down);
    c.Press();
  }
  // The fixed screen size sets the drag distances in these tests: a lever's full travel is a
  // quarter of the screen, 120 pixels up or down and 160 sideways.
  void MoveTo(SLong x, SLong y) { c.SetMouse(x, y, 640, 480); }
};

TEST_F(CockpitControlsTest, TableRowsAsBuilt) {
  struct Row {
    SLong n, key, kind, label, axis;
    ULong colour;
    SLong sound;
  };
  // Kind 4 marks the levers. Axis 2 is dragged up and down, as the throttle is, and axis 1
  // sideways, as the rudder trim is.
  const Row rows[] = {
      {0, 0, 0, 0, 0, 0xFFFFFF, 0},
      {1, KeyBit(142), 1, 3746, 0, 0xFFFF00, 29653},
      {3, KeyBit(FK_THROTTLE0), 4, 3729, 2, 0xFFFF00, 0},
      {12, KeyBit(FK_RUDDERTRIM), 4, 3723, 1, 0xFFFF00, 0},
      {24, KeyBit(FK_ENGINESTARTER0), 8, 3735, 0, 0xFFFF00, 29563},
      {34, 0, 0, 3700, 0, 0xFF8800, 0},
      {61, KeyBit(348), 4, 3732, 2, 0xFFFF00, 0},
      {62, 0, 0, 61242, 0, 0xFF8800, 0},
      {63, KeyBit(347), 4, 2300, 2, 0xFFFF00, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.n);
    const CockpitControl& e = c.Entry(r.n);
    EXPECT_EQ(e.keyBit, r.key);
    EXPECT_EQ(e.kind, r.kind);
    EXPECT_EQ(e.label, r.label);
    EXPECT_EQ(e.axis, r.axis);
    EXPECT_EQ(e.colour, r.colour);
    EXPECT_EQ(e.clickSound, r.sound);
  }
}

TEST_F(CockpitControlsTest, ThrottleDraggedAQuarterOfTheRangeUpIsFull) {
  MoveTo(100, 300);
  Over(kThrottle, true);  // grab
  EXPECT_TRUE(c.Active());
  EXPECT_EQ(c.GrabbedIndex(), kThrottle);
  // 60 pixels of the 120 for full travel give 128 / 2 = 64. The value is positive although the
  // mouse's y gets smaller upwards.
  MoveTo(100, 300 - 480 / 8);  // an eighth of the range
  Over(kThrottle, true);
  EXPECT_EQ(c.ReadProportional(kThrottle), 64);
  MoveTo(100, 300 - 480 / 4);
  Over(kThrottle, true);
  EXPECT_EQ(c.ReadProportional(kThrottle), 128);
  // 300 pixels are far beyond full travel; the value stays at 128.
  MoveTo(100, 0);
  Over(kThrottle, true);
  EXPECT_EQ(c.ReadProportional(kThrottle), 128);
  // Downwards it goes negative, to -128 at most.
  MoveTo(100, 479);
  // The drag goes on without a walk over the lever, so a mouse that has slid off the control still
  // moves it. 179 pixels below the grab point are again more than full travel.
  c.MouseButton(true);
  EXPECT_EQ(c.ReadProportional(kThrottle), -128);
}

TEST_F(CockpitControlsTest, HorizontalLeverDragsAlongX) {
  MoveTo(200, 200);
  Over(kRudderTrim, true);
  // The mouse also moves 100 pixels in y, which must not count for this lever. 80 of 160 pixels to
  // the left give -64.
  MoveTo(200 - 80, 100);  // half of a quarter of 640, to the left
  Over(kRudderTrim, true);
  EXPECT_EQ(c.ReadProportional(kRudderTrim), -64);
}

TEST_F(CockpitControlsTest, DragRangeTooSmallMovesNothing) {
  c.SetMouse(10, 10, 3, 3);
  Over(kThrottle, true);
  // A quarter of 3 pixels is less than one pixel, so there is no travel to measure against, and
  // even a move of 10 pixels must read as 0.
  c.SetMouse(10, 0, 3, 3);
  Over(kThrottle, true);
  EXPECT_EQ(c.ReadProportional(kThrottle), 0);
}

TEST_F(CockpitControlsTest, ReadProportionalLatchesTheCallersValueOnce) {
  MoveTo(100, 300);
  Over(kThrottle, true);
  SLong first = 40;
  // The first read after a grab stores the caller's value as the lever's starting point.
  c.ReadProportional(kThrottle, &first);
  EXPECT_EQ(first, 40);
  SLong later = 75;
  c.ReadProportional(kThrottle, &later);
  // The later value 75 is replaced by the stored 40. The caller can so add the drag to a fixed
  // base; adding it to its own last result would make the lever run away.
  EXPECT_EQ(later, 40);
  // Not a lever: 0, and the caller's value untouched.
  SLong other = 9;
  EXPECT_EQ(c.ReadProportional(kUndercarriage, &other), 0);
  EXPECT_EQ(other, 9);
  EXPECT_EQ(c.ReadProportional(64), 0);
  EXPECT_EQ(c.ReadProportional(-1), 0);
}

TEST_F(CockpitControlsTest, SwitchClickPressesItsKeyOnce) {
  Over(kUndercarriage, true);
  EXPECT_TRUE(Key_Tests.KeyPressed(KeyBit(kGearUpDown)));
  // The press must neither repeat while the button is down nor linger from the first click.
  Over(kUndercarriage, true);  // held: no second press
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(kGearUpDown)));
}

TEST_F(CockpitControlsTest, ReleasingOverTheStarterReleasesItsKey) {
  Over(kStarter, true);
  Over(kStarter, true);
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(FK_ENGINESTARTER0)));
  Over(kStarter, false);
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(FK_ENGINESTARTER0)));
  EXPECT_FALSE(c.Active());
  // Also when the button goes up away from every control.
  Over(kStarter, true);
  Over(kStarter, true);
  // This way out does not depend on the mouse still being over the starter. Without it the key
  // would stay held once the mouse had slid away.
  c.MouseButton(false);
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(FK_ENGINESTARTER0)));
}

TEST_F(CockpitControlsTest, InstrumentClickActsOnNothingAndHoverShowsItsOrangeLabel) {
  Over(kAltimeter, true);
  EXPECT_EQ(c.GrabbedKind(), CockpitControl::kInstrument);
  // The colour starts at 0, so the orange read further down must have been filled in by
  // GetHoverLabel.
  ULong colour = 0;
  // While grabbed there is no label.
  EXPECT_EQ(c.GetHoverLabel(colour), 0);
  Over(kAltimeter, false);
  EXPECT_EQ(c.GetHoverLabel(colour), 3700);
  EXPECT_EQ(colour, 0xFF8800u);
  EXPECT_FALSE(c.Active());
}

TEST_F(CockpitControlsTest, EntryZeroAndUnusedEntriesShowNoLabel) {
  for (SLong n : {0, 11, 15, 29, 31}) {
    SCOPED_TRACE(n);
    Over(n, false);
    ULong colour = 0;
    EXPECT_EQ(c.GetHoverLabel(colour), 0);
  }
}

TEST_F(CockpitControlsTest, NewGrabForgetsThePreviousLever) {
  MoveTo(100, 300);
  Over(kThrottle, true);
  MoveTo(100, 200);
  Over(kThrottle, true);
  EXPECT_NE(c.ReadProportional(kThrottle), 0);
  Over(kThrottle, false);
  // The mouse has not moved since the last drag. The 0 shows that the distance is measured from
  // the new grab point and that nothing is left of the old value.
  Over(kThrottle, true);  // grabbed again: starts from 0
  EXPECT_EQ(c.ReadProportional(kThrottle), 0);
}

TEST_F(CockpitControlsTest, HooksReachTheTable) {
  cockpit_controls::InstallHooks();
  const ViewsHooks& views = GetViewsHooks();
  MoveTo(100, 300);
  views.cockpitHoverOrClick(kThrottle, true);
  // 300 - 180 = 120 pixels, full travel. No Press follows the walk here; a drag does not need it.
  MoveTo(100, 180);
  views.cockpitHoverOrClick(kThrottle, true);
  EXPECT_EQ(views.readProportional(kThrottle), 128);
  // The button has to go up first, because a grabbed control hides the hover labels.
  views.cockpitMouseButton(false);
  views.cockpitHoverOrClick(kAltimeter, false);
  ULong colour = 0;
  EXPECT_EQ(views.cockpitHoverLabel(colour), 3700);
}

class CockpitLeverFlightTest : public movetest::MovementTest {};

TEST_F(CockpitLeverFlightTest, DraggedThrottleReachesThePlayersEngineControls) {
  cockpit_controls::InstallHooks();
  movetest::TestAircraft aircraft(fighter_.get(), 0x1302);
  aircraft.fly.pModel->Controlled = 1;
  Manual_Pilot.ControlledAC2 = &aircraft;
  Model& model = *aircraft.fly.pModel;
  // The drag adds to the throttle found at the start, so a base other than 0 shows that it is not
  // simply overwritten: 20 + 50 = 70.
  model.EngineControls[0].Throttle = 20;

  CockpitControls& c = Cockpit_Controls;
  c.SetMouse(100, 300, 640, 480);
  c.HoverOrClick(kThrottle, true);
  c.Press();
  c.SetMouse(100, 300 - 60, 640, 480);  // +64
  c.HoverOrClick(kThrottle, true);
  c.Press();
  // Reads the dragged lever and passes it on to the engine; until this call the drag exists only
  // in the control table.
  GetKeyCommon(aircraft);
  // A step of 64 x 100 >> 7 = 50 percent.
  EXPECT_EQ(model.EngineControls[0].Throttle, 70);
  EXPECT_EQ(aircraft.fly.thrustpercent, 70);
  // The aircraft lives on this test's stack, so the global pointer must be cleared before it is
  // destroyed.
  Manual_Pilot.ControlledAC2 = nullptr;
}

}  // namespace
