// The player's control of his aircraft: key ramps and axes, the per-type tuning, the loss of
// deflection at speed, the damage that takes the controls away, the throttle keys, the pilot
// object's modes and the world tick's step of the player's aircraft.

#include <cmath>
#include <utility>
#include <vector>

#include "input/control_axes.h"
#include "sim/support/movement_test_support.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace {

using aircraft_anim::FINLEFT;
using aircraft_anim::LEFTWINGOUT;
using aircraft_anim::RIGHTWINGOUT;
using movetest::Calls;
using movetest::CountOf;
using movetest::MovementTest;
using movetest::Note;
using movetest::TestAircraft;

// The model keeps its speed in m/s, so a test multiplies a speed in mph by this factor: 60 mph
// becomes about 26.8 m/s.
constexpr float kMph = 0.44704f;  // m/s

// The deflection of a control word through the plain curve (KAV_SMOOTHER_DEADZONE off).
SLong Square(SLong word) {
  // The curve returns its result through the second argument. Expected deflections are built with
  // the same function, so the tests that use it check what happens around the curve and not the
  // shape of the curve itself.
  SLong value = 0;
  StickResponseSquare(word, value, 0);
  return value;
}

// Flight options on for the test (bit n of the mask is option n).
ULong g_options = 0;

// Gives each test one aircraft that is both the one the pilot object controls and the one the
// player sees. Tests set keys, axes, options or model fields, run one step such as ReadControls or
// GetKeyCommon, and then compare the control words in fly with the deflections in the model. The
// pilot, key, axis and tuning objects are globals, so a step sees whatever the test last stored in
// them.
class PlayerControlsTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    // The mask is a global that outlives a test, so it is cleared here to keep one test's options
    // out of the next.
    g_options = 0;
    CampaignHooks campaign;
    // The hook reads the mask at each call, so a test may change g_options between two steps
    // without installing the hook again.
    campaign.flightOption = [](int bit) { return (g_options & (1u << bit)) != 0; };
    SetCampaignHooks(campaign);
    aircraft_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1301);
    aircraft_->fly.pModel->Controlled = 1;
    Manual_Pilot.ControlledAC2 = aircraft_.get();
    Persons2::PlayerSeenAC = aircraft_.get();
  }
  void TearDown() override {
    // The aircraft was built on the raw fighter_ pointer of the base fixture, so it is destroyed
    // before that fixture is taken down.
    aircraft_.reset();
    MovementTest::TearDown();
  }
  // The two flags passed on are the held state and the fresh press. Hold leaves the press flag
  // off, so a test can tell a key that is merely down from one just struck.
  void Hold(int command, bool held) { Key_Tests.SetKeyState(KeyBit(command), held, false); }
  // The held flag is passed as false, so pressing a key that a test is holding also ends the hold.
  void Press(int command) { Key_Tests.SetKeyState(KeyBit(command), false, true); }
  Model& model() { return *aircraft_->fly.pModel; }
  void SetKind(SLong kind) { fighter_->PFields().Cockpit = kind; }

  std::unique_ptr<TestAircraft> aircraft_;
};

// ---- Key ramps ----

TEST_F(PlayerControlsTest, HeldAileronKeyReachesFullTravelInHalfASecondAtTopSensitivity) {
  Hold(AILERON_RIGHT, true);
  SLong centiseconds = 0;
  // The bound on the time ends the loop if the ramp ever stalls below full travel; the checks
  // after it then fail instead of the test hanging.
  while (aircraft_->fly.aileron < 0x7FFF && centiseconds < 1000) {
    Manual_Pilot.ReadControls(*aircraft_);
    centiseconds += FrameTime();
  }
  // 2620 a frame: 12 frames fall short, the 13th reaches the limit.
  EXPECT_EQ(aircraft_->fly.aileron, 0x7FFF);
  // Thirteen frames of 4 cs make 52. Twelve steps give only 12 x 2620 = 31440, and the thirteenth
  // would pass 32767 and is cut to it.
  EXPECT_EQ(centiseconds, 52);
}

// Each level allows a quarter more of the full travel, rounded down: level 1 gives 32767 / 4 =
// 8191 and level 3 gives 3 x 32767 / 4 = 24575. Pulling back drives the elevator word negative,
// hence the opposite sign for it.
TEST_F(PlayerControlsTest, SensitivityLevelLimitsTheTravel) {
  struct Case {
    int level;
    SLong limit;
  };
  for (const Case& c : {Case{1, 8191}, Case{2, 16383}, Case{3, 24575}, Case{4, 0x7FFF}}) {
    Key_Tests.SetSensitivity(c.level);
    // The words return to the centre for each level; otherwise the travel reached at the level
    // before would carry over into this one.
    aircraft_->fly.aileron = 0;
    aircraft_->fly.elevator = 0;
    Hold(AILERON_RIGHT, true);
    Hold(ELEVATOR_BACK, true);
    // At top sensitivity the elevator, at 1310 a frame, needs 26 frames for full travel, so 60
    // leave ample room to show that the word stops at the limit and stays there.
    for (int i = 0; i < 60; ++i) Manual_Pilot.ReadControls(*aircraft_);
    EXPECT_EQ(aircraft_->fly.aileron, c.limit) << c.level;
    EXPECT_EQ(aircraft_->fly.elevator, -c.limit) << c.level;
  }
}

TEST_F(PlayerControlsTest, ElevatorRampsAtHalfTheAileronRate) {
  Hold(ELEVATOR_FORWARD, true);
  Hold(AILERON_LEFT, true);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.elevator, 1310);  // 32767 x 4 / 100
  // The aileron step is twice the elevator step after rounding down, 2 x 1310 = 2620; rounding
  // only at the end would give 2621.
  EXPECT_EQ(aircraft_->fly.aileron, -2620);
}

// The ramp goes out to 3 x -2620 = -7860 and comes back by 2620 a frame: -5240, -2620, 0. It must
// land on the centre and stop there, not swing to the other side.
TEST_F(PlayerControlsTest, ReleasedRudderKeyRecentresAtTheSameRate) {
  Hold(RUDDER_LEFT, true);
  for (int i = 0; i < 3; ++i) Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, -7860);
  Hold(RUDDER_LEFT, false);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, -5240);
  Manual_Pilot.ReadControls(*aircraft_);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, 0);
  // A ramp count of zero is what marks the ramp as finished. If it stayed set, the word of 1000
  // stored next would be pulled back to the centre.
  EXPECT_EQ(Manual_Pilot.keyRamp[ManualPilot::RUDDER][0], 0);
  // Without a ramp a word set otherwise stays where it is.
  aircraft_->fly.rudder = 1000;
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, 1000);
}

// The jump and the first step happen in the same frame: 20000 goes to 0 and then to -2620. A plain
// ramp from 20000 would leave 17380, still banking the wrong way.
TEST_F(PlayerControlsTest, OppositeKeyFirstJumpsToTheCentre) {
  aircraft_->fly.aileron = 20000;
  Hold(AILERON_LEFT, true);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.aileron, -2620);
}

TEST_F(PlayerControlsTest, RudderRightIgnoredInObjectPlacementMode) {
  TLX_Values.OBJECT_PLACEMENT_MODE = true;
  Hold(RUDDER_RIGHT, true);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, 0);
}

// It lies outside the test so that the hook, a lambda without captures, can write to it.
std::vector<SLong> g_shown;

// Every press shows the resulting level and plays a sample, even when the level cannot move. The
// first press finds the level at 4 and shows 4 again; the next three show 3, 2 and 1; the last
// shows 1 again.
TEST_F(PlayerControlsTest, SensitivityKeysStepWithinOneToFour) {
  g_shown.clear();
  ViewsHooks views;
  views.showStatusValue = [](SLong kind, SLong value) {
    // Other kinds of status value may pass through the same hook, so only kind 3, the one reported
    // by the sensitivity keys, is kept.
    if (kind == 3) g_shown.push_back(value);
  };
  SetViewsHooks(views);
  SoundHooks sound;
  sound.playSound = [](AirStruc*, SLong sample, SLong) { Note(std::to_string(sample)); };
  SetSoundHooks(sound);
  Press(SENS_UP);  // already at the top
  Manual_Pilot.ReadControls(*aircraft_);
  for (int i = 0; i < 4; ++i) {
    Press(SENS_DOWN);
    Manual_Pilot.ReadControls(*aircraft_);
  }
  EXPECT_EQ(Key_Tests.Sensitivity(), 1);
  EXPECT_EQ(g_shown, (std::vector<SLong>{4, 3, 2, 1, 1}));
  // Sample 29526 goes with a level that changed, and 29527 with a press refused at either end of
  // the range.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"29527", "29526", "29526", "29526", "29527"}));
}

// ---- Axes ----

TEST_F(PlayerControlsTest, AxisDrivesASurfaceOnlyWhileNoKeyRampRuns) {
  Control_Axes.Set(ControlAxis::RUDDER, 16384);
  Control_Axes.Set(ControlAxis::ELEVATOR, 8192);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, 16383);    // 16384 x 32767 / 32768
  EXPECT_EQ(aircraft_->fly.elevator, -8191);  // the elevator axis is inverted
  EXPECT_EQ(Manual_Pilot.analogueActive, 0);
  EXPECT_EQ(Manual_Pilot.noAnalogue[ManualPilot::RUDDER], 0);
  EXPECT_EQ(Manual_Pilot.noAnalogue[ManualPilot::AILERON], 1);

  // A rudder key takes over; while its ramp runs (and recentres) the axis is ignored.
  Hold(RUDDER_LEFT, true);
  Manual_Pilot.ReadControls(*aircraft_);
  Manual_Pilot.ReadControls(*aircraft_);
  // Two frames of the key give -5240, so the ramp started from the centre and not from the 16383
  // left behind by the axis.
  EXPECT_EQ(aircraft_->fly.rudder, -5240);
  EXPECT_EQ(Manual_Pilot.noAnalogue[ManualPilot::RUDDER], 1);
  Hold(RUDDER_LEFT, false);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, -2620);
  EXPECT_EQ(Manual_Pilot.noAnalogue[ManualPilot::RUDDER], 1);
  // Back at the centre the ramp is over, and the axis drives the rudder again.
  Manual_Pilot.ReadControls(*aircraft_);
  // The call that brings the ramp from -2620 to 0 also reads the axis, so there is no frame in
  // which the rudder rests at the centre.
  EXPECT_EQ(aircraft_->fly.rudder, 16383);
  EXPECT_EQ(Manual_Pilot.noAnalogue[ManualPilot::RUDDER], 0);
}

// With a lag of 4 the first frame covers about a quarter of the way, 32766 / 4 = 8191. The second
// goes further but still falls short of the axis, so the word approaches its target over several
// frames.
TEST_F(PlayerControlsTest, AxisIsSmoothedByTheControlLag) {
  model().ControlLag[ManualPilot::AILERON] = 4;
  Control_Axes.Set(ControlAxis::AILERON, 32767);
  Manual_Pilot.ReadControls(*aircraft_);
  const SLong first = aircraft_->fly.aileron;
  EXPECT_NEAR(first, 32766 / 4, 1);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_GT(aircraft_->fly.aileron, first);
  EXPECT_LT(aircraft_->fly.aileron, 32766);
}

// ---- Throttle ----

TEST_F(PlayerControlsTest, ThrottleKeysStepAndPresetWithinZeroToHundred) {
  aircraft_->fly.thrustpercent = 50;
  model().StepCount = 1;  // not an eighth frame: held keys do not repeat
  struct Step {
    int command;
    SWord expected;
  };
  for (const Step& s :
       {Step{RPM_UP10, 60}, Step{RPM_DOWN10, 50}, Step{RPM_UP, 51}, Step{RPM_DOWN, 50},
        Step{RPM_ZERO, 0}, Step{RPM_DOWN, 0}, Step{RPM_10 + 6, 70}, Step{RPM_90, 90}}) {
    Press(s.command);
    ThrottleFromKeys(*aircraft_);
    EXPECT_EQ(aircraft_->fly.thrustpercent, s.expected) << s.command;
  }
  // None of the presets or steps up to 90 may set the boost flag. RPM_00, the preset for 100, is
  // the one that sets it below.
  EXPECT_EQ(model().BoostFlag, 0);
  Press(RPM_00);
  ThrottleFromKeys(*aircraft_);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 100);
  EXPECT_EQ(model().BoostFlag, 1);
  Press(RPM_UP10);
  ThrottleFromKeys(*aircraft_);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 100);
}

// The key is held without a fresh press, so only the repeat can act. Sixteen model steps contain
// two eighth frames, which takes 50 to 52.
TEST_F(PlayerControlsTest, HeldOnePercentKeyRepeatsEveryEighthModelFrame) {
  aircraft_->fly.thrustpercent = 50;
  Hold(RPM_UP, true);
  for (UWord step = 0; step < 16; ++step) {
    model().StepCount = step;
    ThrottleFromKeys(*aircraft_);
  }
  EXPECT_EQ(aircraft_->fly.thrustpercent, 52);
}

// The menu blocks the preset but not the one percent step. Had RPM_ZERO been obeyed, the throttle
// would end at 0 or 1 instead of 51.
TEST_F(PlayerControlsTest, PresetsWaitWhileAMenuIsOpen) {
  ViewsHooks views;
  views.inFlightMenuOpen = [] { return true; };
  SetViewsHooks(views);
  aircraft_->fly.thrustpercent = 50;
  Press(RPM_ZERO);
  Press(RPM_UP);
  ThrottleFromKeys(*aircraft_);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 51);
}

// The range from 0 to 100 lies in the lower half of the axis: -32767 gives 0, -16384 gives 50 and
// the centre already gives 100. Positions above the centre add nothing.
TEST_F(PlayerControlsTest, ThrottleAxisSetsThePercentage) {
  struct Case {
    SLong axis;
    SWord percent;
  };
  for (const Case& c : {Case{-32767, 0}, Case{-16384, 50}, Case{0, 100}, Case{20000, 100}}) {
    Control_Axes.Set(ControlAxis::THROTTLE, c.axis);
    Manual_Pilot.ReadControls(*aircraft_);
    EXPECT_EQ(aircraft_->fly.thrustpercent, c.percent) << c.axis;
  }
  Control_Axes.Set(ControlAxis::THROTTLE2, -16384);
  Manual_Pilot.ReadControls(*aircraft_);
  // The second engine's lever is stored as its percentage less 101, so it is negative for the
  // whole range from 0 to 100. That marks an engine held apart from the main throttle, here 50 -
  // 101 = -51.
  EXPECT_EQ(model().EngineControls[1].Throttle, 50 - 101);
}

// The move must lie between a sum with flag 0 and a sum with flag 1, so that the change of
// position is accounted for. The log shows this order as well as the size of the step.
TEST_F(PlayerControlsTest, CheatKeysLiftThroughTheModelOutsideMultiplayer) {
  static std::vector<std::string>* log = &Calls();
  FlightHooks flight;
  flight.offsetPosition = [](AirStruc&, SLong, SLong dy, SLong) {
    log->push_back("offset " + std::to_string(dy));
  };
  SetFlightHooks(flight);
  NetHooks net;
  net.accumulateACState = [](AirStruc*, SLong flag, SLong) {
    log->push_back("sum " + std::to_string(flag));
  };
  SetNetHooks(net);
  Press(CHEATLIFTKEY);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sum 0", "offset 30480", "sum 1"}));
  Calls().clear();
  // At this height, thirty steps of 30480, the lift key is refused while the down key pressed with
  // it still works. The log therefore holds one move and one pair of sums.
  aircraft_->World.Y = 914400;  // no higher
  Press(CHEATLIFTKEY);
  Press(CHEATDOWNKEY);
  Manual_Pilot.ReadControls(*aircraft_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sum 0", "offset -30480", "sum 1"}));
}

// ---- GetKeyCommon: tuning, deflection loss, trims, damage ----

struct RudderTrimCase {
  float mph;
  SLong delta;  // with BF109_Rudder_Trim_Delta 1000
};
// GoogleTest finds this by its name and uses it to print the parameter, so a failing case shows
// its speed and not raw bytes.
void PrintTo(const RudderTrimCase& c, std::ostream* os) {
  *os << c.mph << " mph";
}

class RudderTrimTest : public PlayerControlsTest,
                       public ::testing::WithParamInterface<RudderTrimCase> {};

// The rudder trim grows in steps of 165 thousandths of the delta, from 0 through 165, 330, 495,
// 660 and 825, and then takes the whole delta from 50 mph on. The aileron trim is given in full at
// every speed, even at rest.
TEST_P(RudderTrimTest, TailWheelTypesGetTheRudderTrimByGroundSpeed) {
  const RudderTrimCase& c = GetParam();
  g_options = (1u << 1) | (1u << 8);  // realistic, torque
  SetKind(3);
  TLX_Values.BF109_Rudder_Trim_Delta = 1000;
  TLX_Values.BF109_Aileron_Trim_Delta = 500;
  // The loss of deflection also depends on speed, so it is switched off to leave the trim as the
  // only effect that varies.
  TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION = false;
  model().Speed = c.mph * kMph;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Rudder, c.delta);
  EXPECT_EQ(model().Aileron, 500);
}

// The cases at 24 and 25 mph enclose the first step, and those at 47 and 50 mph enclose the change
// to the full delta. The one at 300 mph shows that it grows no further.
INSTANTIATE_TEST_SUITE_P(Speeds, RudderTrimTest,
                         ::testing::Values(RudderTrimCase{0.0f, 0}, RudderTrimCase{24.0f, 0},
                                           RudderTrimCase{25.0f, 165}, RudderTrimCase{32.0f, 330},
                                           RudderTrimCase{38.0f, 495}, RudderTrimCase{42.0f, 660},
                                           RudderTrimCase{47.0f, 825}, RudderTrimCase{50.0f, 1000},
                                           RudderTrimCase{300.0f, 1000}));

TEST_F(PlayerControlsTest, TrimDeltasNeedTheTorqueOptionAndOnlyTailWheelTypesGetTheRudder) {
  TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION = false;
  // At this speed a tail wheel type would get its full rudder delta, so the zero rudder expected
  // below comes from the type and not from flying too slowly.
  model().Speed = 60 * kMph;
  SetKind(1);  // Spitfire: aileron trim delta, no rudder trim delta
  g_options = 1u << 1;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Aileron, 0);
  g_options = (1u << 1) | (1u << 8);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Aileron, TLX_Values.Spitfire_Aileron_Trim_Delta);
  EXPECT_EQ(model().Rudder, 0);
  // With the torque option the slipstream's rudder offset too.
  model().SlipstreamRudder = 300;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Rudder, 300);
}

// Keys and axes are at rest at first, so each deflection equals its trim. The three values of
// ElevatorTrimMode then give three results for the same stick: the trim is added, it is replaced
// by a fixed deflection, or the elevator is locked.
TEST_F(PlayerControlsTest, TrimsAddToTheDeflectionsAndHeldOrLockedElevatorTrim) {
  g_options = 1u << 1;
  TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION = false;
  model().AileronTrim = 100;
  model().RudderTrim = -200;
  model().ElevatorTrim = 50;
  // A trim is kept within its limit, so the limits must be wide enough for the values set above to
  // come through unchanged.
  model().TrimLimit = {1000, 1000, 1000};
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Elevator, 50);
  EXPECT_EQ(model().Aileron, 100);
  EXPECT_EQ(model().Rudder, -200);

  model().ElevatorTrimMode = 1;
  GetKeyCommon(*aircraft_);
  // The held deflection is exactly 8192, not 8242: the trim of 50 is not added to it.
  EXPECT_EQ(model().Elevator, 8192);

  // Locked: only a pull beyond 30000 moves the elevator, by the excess.
  model().ElevatorTrimMode = 2;
  Control_Axes.Set(ControlAxis::ELEVATOR, 32767);  // full back stick
  TLX_Values.KAV_SMOOTHER_DEADZONE = false;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().ElevatorTrim, 0);
  // The axis is inverted, so full back stick is the word -32766. Adding 30000 to its curve value
  // leaves only the part beyond the threshold, which is negative.
  EXPECT_EQ(model().Elevator, Square(-32766) + 30000);
  Control_Axes.Set(ControlAxis::ELEVATOR, 16384);
  GetKeyCommon(*aircraft_);
  // Half back stick does not reach the 30000 threshold, so the locked elevator stays at exactly
  // zero.
  EXPECT_EQ(model().Elevator, 0);
}

TEST_F(PlayerControlsTest, TrimKeysStepWithinTheLimitAndAxesSetAShare) {
  // The limits stand in the order elevator, aileron, rudder. A limit of 0 means the aircraft has
  // no trim there, and the rudder trim key held below then has no effect.
  model().TrimLimit = {40, 1000, 0};
  Hold(ELEVTRIMUP, true);
  Hold(RUDTRIMUP, true);
  for (int i = 0; i < 5; ++i) Manual_Pilot.TrimControls(*aircraft_);
  EXPECT_EQ(model().ElevatorTrim, 40);
  EXPECT_EQ(model().RudderTrim, 0);  // no trim on that axis
  Control_Axes.Set(ControlAxis::AILERON_TRIM, -16384);
  Manual_Pilot.TrimControls(*aircraft_);
  // An axis sets the trim directly as a share of its limit: -16384 / 32768 x 1000 = -500.
  EXPECT_EQ(model().AileronTrim, -500);
  Press(RESETALLTRIM);
  // The trim key is let go before the reset is processed, because a key still held could move the
  // trim away from zero in the same call.
  Hold(ELEVTRIMUP, false);
  Manual_Pilot.TrimControls(*aircraft_);
  EXPECT_EQ(model().ElevatorTrim, 0);
}

// Deflection loss: the axis drives the surfaces, so the loss applies.
class DeflectionLossTest : public PlayerControlsTest {
 protected:
  void SetUp() override {
    PlayerControlsTest::SetUp();
    TLX_Values.KAV_SMOOTHER_DEADZONE = false;
    Control_Axes.Set(ControlAxis::AILERON, 32767);
    Control_Axes.Set(ControlAxis::RUDDER, 32767);
    // The elevator axis is inverted, so its negative end gives the positive word 32766, the same
    // as the other two surfaces.
    Control_Axes.Set(ControlAxis::ELEVATOR, -32767);
    model().AmbDensity = 0.0001225f;
  }
  // The speed (m/s) at which the dynamic pressure is p.
  void SetPressure(float p) { model().Speed = std::sqrt(p / (0.0001225f * 5000.0f)); }
};

TEST_F(DeflectionLossTest, SurfacesKeepTheirShareBetweenTheBoundsScaledByTheBoost) {
  SetKind(0);  // boosts 1.0
  // The bounds are pairs of lower and upper pressure for elevator, rudder and ailerons in that
  // order. At 2000 the elevator is (2000 - 1000) / (3000 - 1000) = 0.5 of the way and keeps half;
  // the rudder is 1000 / 4000 = 0.25 of the way and keeps three quarters.
  model().ControlReduction = {1000, 3000, 1000, 5000, 1000, 2000};
  SetPressure(2000.0f);
  GetKeyCommon(*aircraft_);
  // elevator: m = 0.5, rudder: m = 0.25, ailerons: m = 1 (above 0.9: 0.1 kept).
  EXPECT_NEAR(model().Elevator, Square(32766) * 0.5, 3);
  // The loss reaches the control word as well as the model's deflection, so a later reader of
  // fly.elevator sees the reduced value too.
  EXPECT_NEAR(aircraft_->fly.elevator, 32766 * 0.5, 3);
  EXPECT_NEAR(model().Rudder, Square(32766) * 0.75, 3);
  EXPECT_NEAR(model().Aileron, Square(32766) * 0.1, 3);
  EXPECT_NEAR(aircraft_->fly.aileron, 32766 * 0.1, 3);
}

TEST_F(DeflectionLossTest, AtLeastAFifthOrATenthIsKept) {
  SetKind(0);
  model().ControlReduction = {1000, 2000, 1000, 2000, 1000, 2000};
  // This is fifty times the upper bound. Without a floor the deflection would go to zero or change
  // sign; elevator and rudder keep 0.05 of theirs and the ailerons 0.1.
  SetPressure(100000.0f);
  GetKeyCommon(*aircraft_);
  EXPECT_NEAR(model().Elevator, Square(32766) * 0.05, 2);
  EXPECT_NEAR(model().Rudder, Square(32766) * 0.05, 2);
  EXPECT_NEAR(model().Aileron, Square(32766) * 0.1, 2);
}

TEST_F(DeflectionLossTest, BoundsOfTheTypeComeFromItsBoostSettings) {
  SetKind(1);  // Spitfire: elevator boost 1.1
  TLX_Values.SPITFIRE_Elevator_Boost_Delta = 2.0f;
  model().ControlReduction = {1000, 3000, 1000, 3000, 1000, 3000};
  // The boost of 2 moves the elevator's bounds from 1000 and 3000 to 2000 and 6000, so m = 1000 /
  // 4000. With the unscaled bounds this pressure would already be at the upper one and almost
  // nothing would be kept.
  SetPressure(3000.0f);  // between 2000 and 6000 for the elevator: m = 0.25
  GetKeyCommon(*aircraft_);
  EXPECT_NEAR(model().Elevator, Square(32766) * 0.75, 3);
}

// Lower and upper bound coincide for each surface, for elevator and rudder by their equal entries
// and for the ailerons because a boost of 0 makes both bounds 0. The share would then divide by
// zero, so the loss is skipped even at this high pressure.
TEST_F(DeflectionLossTest, BoundsWithNoRangeKeepTheFullDeflection) {
  SetKind(1);
  TLX_Values.SPITFIRE_Aileron_Boost_Delta = 0.0f;                   // boost 0
  model().ControlReduction = {1000, 1000, 1000, 1000, 1000, 2000};  // Q1 = Q0
  SetPressure(50000.0f);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Elevator, Square(32766));
  EXPECT_EQ(model().Rudder, Square(32766));
  EXPECT_EQ(model().Aileron, Square(32766));
}

TEST_F(DeflectionLossTest, KeysAndTheSettingOffKeepTheFullDeflection) {
  SetKind(0);
  model().ControlReduction = {1000, 2000, 1000, 2000, 1000, 2000};
  // Halfway between the bounds, so a loss applied by mistake in either part of the test would show
  // as about half the deflection.
  SetPressure(1500.0f);
  TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION = false;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().Aileron, Square(32766));
  TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION = true;
  Control_Axes.Clear();
  Key_Tests.SetSensitivity(4);
  aircraft_->fly.aileron = 0x7FFF;
  // Marks the ramp to the right as already running, so the held key goes on from full travel and
  // the surface counts as driven by a key.
  Manual_Pilot.keyRamp[ManualPilot::AILERON] = {0, 1};
  Hold(AILERON_RIGHT, true);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->fly.aileron, 0x7FFF);
  EXPECT_EQ(model().Aileron, Square(0x7FFF));
}

// One damaged part with the control words and deflections that must result, whatever the pilot
// does with the axes.
struct ControlDamageCase {
  const char* name;
  int part;
  UByte damage;
  SWord aileron, elevator, rudder;  // control words
  SLong dAileron, dElevator;        // deflections (rudder as its word)
};
void PrintTo(const ControlDamageCase& c, std::ostream* os) {
  *os << c.name;
}

class DamageOverrideTest : public PlayerControlsTest,
                           public ::testing::WithParamInterface<ControlDamageCase> {};

// The axes ask for right aileron and left rudder, but the damage replaces both words. A lost fin
// turns the rudder to the right against the axis, and a lost left wing turns the ailerons to the
// left against it.
TEST_P(DamageOverrideTest, LostPartsTakeTheControlsAway) {
  const ControlDamageCase& c = GetParam();
  aircraft_->SetAnimByte(c.part, c.damage);
  Control_Axes.Set(ControlAxis::AILERON, 30000);
  Control_Axes.Set(ControlAxis::RUDDER, -30000);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->fly.aileron, c.aileron);
  EXPECT_EQ(aircraft_->fly.elevator, c.elevator);
  EXPECT_EQ(aircraft_->fly.rudder, c.rudder);
  EXPECT_EQ(model().Aileron, c.dAileron);
  EXPECT_EQ(model().Elevator, c.dElevator);
  EXPECT_EQ(model().Rudder, c.rudder);
}

// With a wing gone the aileron and elevator deflections can differ from the words: the right wing
// gives 16383 and 8191 as words but half of each, 8191 and 4095, as deflections. With the fin gone
// the two agree. The values 245 and 250 both count as lost.
INSTANTIATE_TEST_SUITE_P(Parts, DamageOverrideTest,
                         ::testing::Values(ControlDamageCase{"fin", FINLEFT, 245, 8191, 8191,
                                                             0x3FFF, 8191, 8191},
                                           ControlDamageCase{"right_wing", RIGHTWINGOUT, 250,
                                                             0x3FFF, 8191, 0x3FFF, 8191, 4095},
                                           ControlDamageCase{"left_wing", LEFTWINGOUT, 245, -8191,
                                                             8191, -0x3FFF, -8191, 4095}),
                         [](const ::testing::TestParamInfo<ControlDamageCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique within the suite.
                           return std::string(info.param.name);
                         });

// At 244, one below the limit of 245, neither part overrides anything, and the rudder follows its
// axis: 16384 becomes 16383.
TEST_F(PlayerControlsTest, DamageBelowTheLimitLeavesTheControls) {
  aircraft_->SetAnimByte(FINLEFT, 244);
  aircraft_->SetAnimByte(RIGHTWINGOUT, 244);
  Control_Axes.Set(ControlAxis::RUDDER, 16384);
  TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION = false;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->fly.rudder, 16383);
}

// A dying aircraft gets the lost value on both the left wing and the fin. A failing engine leaves
// the fin alone, and a wing already at 255 must not be lowered to 245.
TEST_F(PlayerControlsTest, DyingOrEnginelessAircraftLosesItsLeftWing) {
  aircraft_->SetDeadTime(1);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->AnimByte(LEFTWINGOUT), 245);
  EXPECT_EQ(aircraft_->AnimByte(FINLEFT), 245);

  TestAircraft other(fighter_.get(), 0x1302);
  Manual_Pilot.ControlledAC2 = &other;
  Persons2::PlayerSeenAC = &other;
  other.ai.enginefailing = 1;
  other.SetAnimByte(LEFTWINGOUT, 255);  // a part gone stays gone
  GetKeyCommon(other);
  EXPECT_EQ(other.AnimByte(LEFTWINGOUT), 255);
  EXPECT_EQ(other.AnimByte(FINLEFT), 0);
  // The controls answer to the lost wing in the same call, with the aileron word of the left wing
  // case.
  EXPECT_EQ(other.fly.aileron, -8191);
}

// The same canopy damage is tried twice and only the hook's answer changes. The call with the
// device out comes first, because the lost wing set by the second call would remain.
TEST_F(PlayerControlsTest, WreckedCockpitCountsOnlyWhileTheCanopyDeviceIsIn) {
  static bool g_out;
  g_out = true;
  FlightHooks flight;
  flight.isDevice6Out = [](const AirStruc&) { return g_out; };
  SetFlightHooks(flight);
  aircraft_->SetAnimByte(aircraft_anim::CANOPY, 251);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->AnimByte(LEFTWINGOUT), 0);
  g_out = false;
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->AnimByte(LEFTWINGOUT), 245);
}

// The step from 85 would reach 95 and is held at 90. The preset for 100 also sets the boost flag,
// and with it the throttle may pass 90.
TEST_F(PlayerControlsTest, ThrottleHeldAtNinetyWithoutEmergencyPowerInTheRealisticModel) {
  g_options = 1u << 1;
  aircraft_->fly.thrustpercent = 85;
  Press(RPM_UP10);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 90);
  Press(RPM_00);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 100);
}

TEST_F(PlayerControlsTest, CockpitLeversMoveTheEnginesThatTurnAlike) {
  static SWord g_lever;
  g_lever = 64;  // a step of 50
  ViewsHooks views;
  views.readProportional = [](SLong control) { return control == 3 ? g_lever : SWord{0}; };
  SetViewsHooks(views);
  model().EngineControls[1].Throttle = 10;
  Press(FK_THROTTLE0);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().EngineControls[0].Throttle, 50);
  // The second engine takes over the first one's new value; adding the step to its own 10 would
  // have given 60.
  EXPECT_EQ(model().EngineControls[1].Throttle, 50);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 50);
  // An engine turning the other way that is held apart comes back into range.
  model().EngineControls[1].Direction = -1;
  model().EngineControls[1].Throttle = -30;
  Press(FK_THROTTLE0);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().EngineControls[0].Throttle, 100);
  // A negative lever is the percentage less 101, so coming back into range means adding 101: -30 +
  // 101 = 71. The engine does not follow the first one to 100, because it turns the other way.
  EXPECT_EQ(model().EngineControls[1].Throttle, 71);
}

// The same keys are given twice, first without and then with the option for manual engine
// management. The presses are set again for the second call, while the held primer and starter
// keys were never let go.
TEST_F(PlayerControlsTest, EngineKeysActUnderManualEngineManagement) {
  model().FuelCockMode = 2;
  // Rows are positions of the fuel cock and columns are tanks. Row 1 is left without a tank, so
  // the cock must pass over it, from 0 straight to 2.
  model().FuelCockTable[0][0] = 1;
  model().FuelCockTable[2][1] = 1;
  Press(FK_BOOSTCUTOUT);
  Press(FK_FUELCOCK1);
  Press(FK_MAG02);
  Hold(FK_PRIMER0, true);
  Hold(FK_ENGINESTARTER1, true);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().BoostFlag, 0);  // manual engine management is off
  g_options = 1u << 2;
  Press(FK_BOOSTCUTOUT);
  Press(FK_FUELCOCK1);
  Press(FK_MAG02);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(model().BoostFlag, 1);
  EXPECT_EQ(model().FuelCock, 2);  // row 1 has no tank
  EXPECT_EQ(model().EngineControls[0].Magneto, 2);
  EXPECT_FLOAT_EQ(model().EngineControls[0].Primer, 10.0f);
  EXPECT_EQ(model().EngineControls[1].Starter, 1);
  EXPECT_EQ(model().EngineControls[1].StartFlag, 1);
  Press(FK_FUELCOCK2);
  GetKeyCommon(*aircraft_);
  // The other cock key leads from row 2 to row 0, again without stopping at the empty row.
  EXPECT_EQ(model().FuelCock, 0);
}

// The Bf 110 has one magneto switch per engine that works both its magnetos; the single-engined
// types switch the two magnetos of their engine one by one.
TEST_F(PlayerControlsTest, Bf110SwitchesBothMagnetosOfAnEngineTogether) {
  g_options = 1u << 2;  // manual engine management
  struct Press2 {
    int command;
    UByte engine0, engine1;  // the magnetos after the press
  };
  struct Case {
    const char* what;
    int planeType;
    std::vector<Press2> presses;
  } cases[] = {
      {"Bf 110",
       PT_Bf110C4,
       {{FK_MAGS1, 3, 0}, {FK_MAGS2, 3, 3}, {FK_MAGS1, 0, 3}, {FK_MAG01, 1, 3}, {FK_MAGS1, 3, 3}}},
      {"Spitfire", PT_Spitfire1A, {{FK_MAG01, 1, 0}, {FK_MAG02, 3, 0}, {FK_MAG01, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fighter_->qavet_PrintPlaneType = c.planeType;
    model().EngineControls[0].Magneto = 0;
    model().EngineControls[1].Magneto = 0;
    for (const Press2& p : c.presses) {
      Press(p.command);
      GetKeyCommon(*aircraft_);
      // Clears the press in case it was not used up, so that it cannot act again together with the
      // next key in the list.
      Key_Tests.SetKeyState(KeyBit(p.command), false, false);
      EXPECT_EQ(model().EngineControls[0].Magneto, p.engine0) << p.command;
      EXPECT_EQ(model().EngineControls[1].Magneto, p.engine1) << p.command;
    }
  }
}

std::vector<std::pair<SLong, SLong>> g_starterSamples;

// The sample belongs to the start of a hold, so three frames of the same hold play it once. Its
// number comes from the aircraft type and it is played on the controlled aircraft.
TEST_F(PlayerControlsTest, TheStarterSoundPlaysOnceForEachNewHoldOfAStarterKey) {
  g_starterSamples.clear();
  SoundHooks sound;
  sound.playItemSample = [](SLong sample, item* it, SLong volume) {
    EXPECT_EQ(it, Manual_Pilot.ControlledAC2);
    g_starterSamples.emplace_back(sample, volume);
  };
  SetSoundHooks(sound);
  fighter_->PFields().EngineStartSnd = 29710;
  g_options = 1u << 2;  // manual engine management
  Hold(FK_ENGINESTARTER0, true);
  for (int frame = 0; frame < 3; ++frame) GetKeyCommon(*aircraft_);
  EXPECT_EQ(g_starterSamples, (std::vector<std::pair<SLong, SLong>>{{29710, 128}}));
  // Let go and press again: the starter turns again, and sounds again.
  Hold(FK_ENGINESTARTER0, false);
  // One step with the key up is needed here. Without it the pilot object would see one unbroken
  // hold and play nothing new.
  GetKeyCommon(*aircraft_);
  Hold(FK_ENGINESTARTER0, true);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(g_starterSamples.size(), 2u);
  // A type without a starter sample stays silent.
  fighter_->PFields().EngineStartSnd = 0;
  Hold(FK_ENGINESTARTER1, true);
  GetKeyCommon(*aircraft_);
  EXPECT_EQ(g_starterSamples.size(), 2u);
  // The missing sample silences only the sound; the starter itself still works.
  EXPECT_EQ(model().EngineControls[1].StartFlag, 1);
}

// ---- Modes ----

TEST_F(PlayerControlsTest, ModeTwoSticksAndIgnoresEveryLaterRequest) {
  Manual_Pilot.SetMode(2);
  EXPECT_EQ(Manual_Pilot.controlmode, 2);
  for (SLong mode : {0, 1, 3, 4}) {
    Manual_Pilot.SetMode(mode);
    EXPECT_EQ(Manual_Pilot.controlmode, 2);
  }
}

// Mode 3 is a request and is never stored: it turns 0 into 1 and 1 into 0. Each switch starts the
// aircraft afresh by clearing its manoeuvre step, its manoeuvre time and the low part of its
// formation word, while the high byte and the three AI flags keep their values.
TEST_F(PlayerControlsTest, ModeThreeTogglesBetweenMovecodeAndHandFlying) {
  static int g_inits;
  g_inits = 0;
  FlightHooks flight;
  // Player and other aircraft are counted with different weights, so the total of 2 proves two
  // calls for the player; a single wrong call would add 100.
  flight.initModel = [](AirStruc&, bool player) { g_inits += player ? 1 : 100; };
  SetFlightHooks(flight);
  aircraft_->formationword = 0xff03;
  aircraft_->ai.ManStep = 5;
  aircraft_->ai.aiflag = 1;
  aircraft_->ai.simpleacm = 1;
  aircraft_->ai.inarea = 1;
  aircraft_->manoeuvretime = 300;
  Manual_Pilot.SetMode(3);
  EXPECT_EQ(Manual_Pilot.controlmode, 1);
  EXPECT_EQ(Manual_Pilot.ControlledAC2, aircraft_.get());
  EXPECT_EQ(aircraft_->formationword, 0xff00);
  EXPECT_EQ(aircraft_->ai.ManStep, 0);
  EXPECT_EQ(aircraft_->ai.aiflag + aircraft_->ai.simpleacm + aircraft_->ai.inarea, 3);
  EXPECT_EQ(aircraft_->manoeuvretime, 0);
  Manual_Pilot.SetMode(3);
  EXPECT_EQ(Manual_Pilot.controlmode, 0);
  EXPECT_EQ(g_inits, 2);  // the player's model, twice
}

// A real change of mode wipes the old control input and the forces, so that nothing from the old
// mode acts on the aircraft in the new one. The engine states are set up before the model is
// synchronised with the item, and the log checks that order.
TEST_F(PlayerControlsTest, ControlModeChangeZeroesTheControlsAndSetsTheControlledFlag) {
  static std::vector<std::string>* log = &Calls();
  FlightHooks flight;
  flight.initEngineStates = [](AirStruc&) { log->push_back("engines"); };
  flight.syncFromItem = [](AirStruc&) { log->push_back("sync"); };
  SetFlightHooks(flight);
  aircraft_->fly.aileron = 100;
  aircraft_->fly.rudder = -100;
  model().Force = {1.0f, 2.0f, 3.0f};
  aircraft_->formationword = 0x00ff;
  Manual_Pilot.SetMode(4);
  EXPECT_EQ(Manual_Pilot.controlmode, 4);
  // Mode 4 takes the model out of the player's control; the change to mode 1 below gives it back.
  EXPECT_EQ(model().Controlled, 0);
  EXPECT_EQ(aircraft_->fly.aileron, 0);
  EXPECT_EQ(aircraft_->fly.rudder, 0);
  EXPECT_EQ(model().Force.y, 0.0f);
  EXPECT_EQ(aircraft_->formationword, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"engines", "sync"}));
  Manual_Pilot.SetMode(1);
  EXPECT_EQ(model().Controlled, 1);
  // The same mode again changes nothing.
  Calls().clear();
  Manual_Pilot.SetMode(1);
  EXPECT_TRUE(Calls().empty());
}

// A repeated assignment must not start the model again in the middle of a flight. The manoeuvre
// time shows this: it stays at 300 for the same aircraft and mode and drops to 0 for a new one.
TEST_F(PlayerControlsTest, AssigningTheAircraftHeHasInTheModeHeFliesItChangesNothing) {
  static std::vector<bool> g_inits;
  g_inits.clear();
  FlightHooks flight;
  flight.initModel = [](AirStruc&, bool player) { g_inits.push_back(player); };
  SetFlightHooks(flight);
  Manual_Pilot.controlmode = 1;
  aircraft_->manoeuvretime = 300;
  Manual_Pilot.Assign(aircraft_.get(), 1);
  EXPECT_TRUE(g_inits.empty());
  EXPECT_EQ(aircraft_->manoeuvretime, 300);
  // Another aircraft, flown by its movecode: his now, its model started as the player's.
  TestAircraft other(fighter_.get(), 0x1302);
  other.manoeuvretime = 300;
  Manual_Pilot.Assign(&other, 0);
  EXPECT_EQ(Manual_Pilot.ControlledAC2, &other);
  EXPECT_EQ(Manual_Pilot.controlmode, 0);
  EXPECT_EQ(g_inits, std::vector<bool>{true});
  EXPECT_EQ(other.manoeuvretime, 0);
}

// There is no aircraft to reset here, so the request must store the mode without touching the
// aircraft or its model.
TEST_F(PlayerControlsTest, ModeRequestsWithoutAnAircraftOnlyStoreTheMode) {
  Manual_Pilot.ControlledAC2 = nullptr;
  Manual_Pilot.SetMode(4);
  EXPECT_EQ(Manual_Pilot.controlmode, 4);
  Manual_Pilot.SetMode(1);
  EXPECT_EQ(Manual_Pilot.controlmode, 1);
}

// ---- The world tick's step ----

void NoteControlMove(MobileItem& item, World&) {
  Note("move " + std::to_string(static_cast<int>(item.MoveCode())));
  item.uniqueID.loadflag = 1;
  item.World.X = 5 << 20;
}

// Logs each stage of the player's step as text, so one comparison checks which stages ran and in
// what order. The two sums enclose the movement, and their last number tells the kind of step.
class MovePlayerTest : public PlayerControlsTest {
 protected:
  void SetUp() override {
    PlayerControlsTest::SetUp();
    SetMoveCodeHandler(AUTO_FOLLOWWP, NoteControlMove);
    SetMoveCodeHandler(AUTO_ACCELERATE, NoteControlMove);
    NetHooks net;
    net.accumulateACState = [](AirStruc*, SLong flag, SLong kind) {
      Note("sum " + std::to_string(flag) + " " + std::to_string(kind));
    };
    SetNetHooks(net);
    FlightHooks flight;
    // The height goes into the log to show which position the model was stepped from.
    flight.frameStep = [](AirStruc& a) { Note("model " + std::to_string(a.World.Y)); };
    SetFlightHooks(flight);
    LandscapeHooks landscape;
    landscape.contactGroundLevel = [](const AirStruc&) { return SLong{700}; };
    SetLandscapeHooks(landscape);
    Manual_Pilot.SetWorld(&world_);
    world_.AddToSector(aircraft_.get());
  }
  World world_;
};

// The aircraft starts in the list of sector 0. After the step it must be in that of sector 5, gone
// from the old one, and its moved flag cleared for the next tick.
TEST_F(MovePlayerTest, ByMovecodeTheAircraftMovesAndChangesSector) {
  Manual_Pilot.MovePlayer();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sum 0 3", "move 0", "sum 1 3"}));
  EXPECT_EQ(world_.SectorHead(5), aircraft_.get());
  EXPECT_EQ(world_.SectorHead(0), nullptr);
  EXPECT_EQ(aircraft_->uniqueID.loadflag, 0);
}

// This handler changes the position without raising the flag, and the aircraft stays in its old
// sector list. A movement routine must therefore raise the flag itself whenever it moves an item.
TEST_F(MovePlayerTest, ReSectorsOnlyWhenTheMovedFlagIsSet) {
  SetMoveCodeHandler(AUTO_FOLLOWWP, [](MobileItem& item, World&) { item.World.X = 5 << 20; });
  Manual_Pilot.MovePlayer();
  EXPECT_EQ(world_.SectorHead(0), aircraft_.get());
  EXPECT_EQ(world_.SectorHead(5), nullptr);
}

TEST_F(MovePlayerTest, AcceleratedFlightMovesByTheAccelerateCodeAndRestoresItsOwn) {
  // The 0x40 bit stands beside the movement code in the same byte, so the temporary change to the
  // accelerate code must put back the whole byte and not only the code.
  aircraft_->movecodebyte = 0x40 | AUTO_FOLLOWWP;
  Manual_Pilot.controlmode = 6;
  Manual_Pilot.MovePlayer();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sum 0 2", "move " + std::to_string(AUTO_ACCELERATE),
                                               "sum 1 2"}));
  EXPECT_EQ(aircraft_->movecodebyte, 0x40 | AUTO_FOLLOWWP);
}

// Hand flying reads the keys, finds the ground and steps the model in one call. The single aileron
// step of 2620 shows that the controls are read once per tick.
TEST_F(MovePlayerTest, HandFlyingStepsTheModelOnTheGroundUnderIt) {
  Manual_Pilot.controlmode = 1;
  aircraft_->World.Y = 1234;
  model().EngineSpeeds = {2400.4f, 1999.6f};
  Hold(AILERON_RIGHT, true);
  Manual_Pilot.MovePlayer();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sum 0 1", "model 1234", "sum 1 1"}));
  // The ground level stored is the hook's 700 plus 2.
  EXPECT_EQ(Manual_Pilot.contactGroundLevel, 702);
  EXPECT_EQ(aircraft_->fly.aileron, 2620);
  // The engine speeds are rounded to the nearest whole number: 2400.4 becomes 2400 and 1999.6
  // becomes 2000.
  EXPECT_EQ(aircraft_->fly.enginespeed, 2400);
  EXPECT_EQ(aircraft_->fly.enginespeed2, 2000);
}

TEST_F(MovePlayerTest, AGuestMovesNothingByMovecode) {
  // Starts from the hooks already installed, so the logging of the sums stays in place; with a
  // fresh set the empty log would prove less.
  NetHooks net = GetNetHooks();
  net.isGuest = [] { return true; };
  SetNetHooks(net);
  Manual_Pilot.MovePlayer();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(MovePlayerTest, NoAircraftNoStep) {
  Manual_Pilot.ControlledAC2 = nullptr;
  Manual_Pilot.MovePlayer();
  EXPECT_TRUE(Calls().empty());
}

// The search goes through the followers and on to the next flight. The wingman is much slower but
// is in its place, so it is passed over, and the first aircraft of the next flight makes the call.
TEST_F(MovePlayerTest, ASlowerFollowerAsksThePlayerToSlowDown) {
  static RadioCall g_call;
  g_call = RadioCall{};
  SoundHooks sound;
  sound.queueRadioMessage = [](const RadioCall& call) { g_call = call; };
  SetSoundHooks(sound);
  TestAircraft ghost(fighter_.get(), 0x1301);
  TestAircraft wingman(fighter_.get(), 0x1303);
  TestAircraft next(fighter_.get(), 0x1304);
  Persons2::PlayerGhostAC = &ghost;
  ghost.vel_ = 1000000;
  ghost.formationword = 0x1;
  ghost.follower = &wingman;
  wingman.formationword = 0x04;  // in its place: not the one
  wingman.vel_ = 10;
  ghost.fly.nextflight = &next;
  next.vel_ = 900000;
  next.SetMoveCode(AUTO_FOLLOWWP);
  Manual_Pilot.controlmode = 1;
  model().ModelThrottle = 90;
  model().Speed = 210 * kMph;
  // The call is considered only on a multiple of 2048 cs; this is the second one.
  World_Tick.frameClock = 4096;
  Manual_Pilot.MovePlayer();
  // The request bit is used up by the check, so one request cannot lead to a call on every beat.
  EXPECT_EQ(ghost.formationword, 0);
  EXPECT_EQ(g_call.script, 131730);
  EXPECT_EQ(g_call.kind, 576);
  EXPECT_EQ(g_call.caller, &next);
  EXPECT_EQ(g_call.callee, &ghost);
}

// The call needs every condition: the 2048 cs beat with a slow-down bit set, a slower follower
// on the route, more than 85 % throttle, more than 200 mph and the chatter setting on.
struct SlowDownCase {
  const char* name;
  SLong clock;
  SWord throttle;
  float mph;
  bool chatter;
  bool called;
  // On the beat the bit is cleared whether or not a call follows, and off the beat it stays for
  // the next one.
  UWord ghostWordAfter;
};
void PrintTo(const SlowDownCase& c, std::ostream* os) {
  *os << c.name;
}
class SlowDownCallTest : public MovePlayerTest,
                         public ::testing::WithParamInterface<SlowDownCase> {};

TEST_P(SlowDownCallTest, OnlyAFastPlayerOnTheBeatIsAskedToSlowDown) {
  const SlowDownCase& c = GetParam();
  static int g_calls;
  g_calls = 0;
  SoundHooks sound;
  sound.queueRadioMessage = [](const RadioCall&) { ++g_calls; };
  SetSoundHooks(sound);
  TestAircraft ghost(fighter_.get(), 0x1301);
  TestAircraft wingman(fighter_.get(), 0x1303);
  Persons2::PlayerGhostAC = &ghost;
  ghost.vel_ = 1000000;
  ghost.formationword = 0x2;
  ghost.follower = &wingman;
  wingman.vel_ = 900000;
  TLX_Values.Permit_Annoying_Radio_chatter = c.chatter;
  Manual_Pilot.controlmode = 1;
  model().ModelThrottle = c.throttle;
  model().Speed = c.mph * kMph;
  World_Tick.frameClock = c.clock;
  Manual_Pilot.MovePlayer();
  EXPECT_EQ(g_calls, c.called ? 1 : 0);
  EXPECT_EQ(ghost.formationword, c.ghostWordAfter);
}

// Each case after the first breaks a single condition. Clock 6144 is 3 x 2048 and 6148 is one
// frame later. The limits themselves do not qualify: exactly 85 % throttle gives no call, even at
// 250 mph.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlowDownCallTest,
    ::testing::Values(SlowDownCase{"called", 6144, 86, 201.0f, true, true, 0},
                      SlowDownCase{"off_the_beat", 6148, 86, 201.0f, true, false, 0x2},
                      SlowDownCase{"throttle_at_85", 6144, 85, 250.0f, true, false, 0},
                      SlowDownCase{"below_200_mph", 6144, 100, 199.9f, true, false, 0},
                      SlowDownCase{"chatter_off", 6144, 100, 250.0f, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovePlayerTest, AMultiplayerGameShowsTheSeenAircraftOnTheHud) {
  static std::vector<SLong> g_hud;
  g_hud.clear();
  ViewsHooks views;
  views.setHudValues = [](SLong speed, SLong height, Angles heading, SLong throttle) {
    g_hud = {speed, height, static_cast<SLong>(heading), throttle};
  };
  SetViewsHooks(views);
  NetHooks net = GetNetHooks();
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  aircraft_->vel_ = 1200000;
  aircraft_->World.Y = 300000;
  aircraft_->hdg = ANGLES(0x4000);
  aircraft_->fly.thrustpercent = 77;
  Manual_Pilot.MovePlayer();
  EXPECT_EQ(g_hud, (std::vector<SLong>{1200000, 300000, 0x4000, 77}));
  // Single player: no HUD values from here.
  g_hud.clear();
  net.isMultiplayer = [] { return false; };
  SetNetHooks(net);
  Manual_Pilot.MovePlayer();
  EXPECT_TRUE(g_hud.empty());
}

// Normally the engine speeds are copied from the model. During acceleration, or with no model at
// all, they instead move toward the speed that the throttle asks for, by the frame time in each
// call: 1000 becomes 1004.
TEST_F(PlayerControlsTest, EngineSpeedsFollowTheThrottleWhileAcceleratedOrWithoutAModel) {
  fighter_->PFields().MinRPM = 500;
  model().EngineSpeeds = {2400.0f, 2400.0f};
  aircraft_->fly.thrustpercent = 100;
  aircraft_->fly.enginespeed = 1000;
  World_Tick.accelerated = true;
  CopyEngineSpeeds(*aircraft_);
  // One frame's step toward the throttle's speed, not the model's 2400.
  EXPECT_EQ(aircraft_->fly.enginespeed, 1000 + FrameTime());
  World_Tick.accelerated = false;
  CopyEngineSpeeds(*aircraft_);
  EXPECT_EQ(aircraft_->fly.enginespeed, 2400);
  TestAircraft bare(fighter_.get(), 0x1309);
  // The model is freed before the pointer is cleared, since clearing alone would leave no way to
  // reach it.
  delete bare.fly.pModel;
  bare.fly.pModel = nullptr;
  bare.fly.thrustpercent = 100;
  bare.fly.enginespeed = 1000;
  CopyEngineSpeeds(bare);
  EXPECT_EQ(bare.fly.enginespeed, 1000 + FrameTime());
}

}  // namespace
