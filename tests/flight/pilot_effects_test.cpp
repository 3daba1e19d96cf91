// The pilot's effects: the head shift under acceleration, blackout and redout with the
// breathing sound, the head shake, buffet and engine vibration given to the view, and the
// stick's rumble.

#include "flight/pilot_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/tlx_values.h"
#include "flight/device_aero.h"
#include "input/force_feedback.h"
#include "pilot_test_support.h"

namespace {

using namespace pilot_test;

// ---- The head shift ----

struct ShiftCase {
  // Becomes the end of the test's name through the lambda at the instantiation. GoogleTest accepts
  // only letters, digits and underscores there, and names within one suite must differ.
  const char* name;
  FVec3 g;       // the parts' force per unit mass, in g
  FVec3 rotAcc;  // rad/cs^2
  // The padlock holds the head still only when padlocked and padlockStill are both set; either one
  // alone leaves the shift as it is.
  bool headMovement, padlocked, padlockStill;
  FVec3 expected;
};

class HeadShiftTest : public PilotTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(HeadShiftTest, FollowsTheSpecificForceAtTheHead) {
  const ShiftCase& c = GetParam();
  TLX_Values.HEAD_BOBBING = c.headMovement;
  TLX_Values.NO_HEAD_BOBBING_WHILE_PADLOCK = c.padlockStill;
  padlock = c.padlocked;
  const float m = model().Mass;
  // The model holds a force, not an acceleration, so the g values are multiplied by ONE_G and the
  // mass; the expected shifts then do not depend on the fixture's mass.
  model().Force = {c.g.x * ONE_G * m, c.g.y * ONE_G * m, c.g.z * ONE_G * m};
  model().RotAcc = c.rotAcc;
  const FVec3 shift = GetHeadShift(model());
  EXPECT_NEAR(shift.x, c.expected.x, 0.05f);
  EXPECT_NEAR(shift.y, c.expected.y, 0.05f);
  EXPECT_NEAR(shift.z, c.expected.z, 0.05f);
}

// A pitching acceleration of -g/150 rad/cs^2 at the head 65 cm up and 150 cm back adds 1 g
// upwards and 65/150 g forwards.
constexpr float PITCH_ACC = -ONE_G / 150.0f;

// The shift runs against the force: 25 for each g away from an upright 1 g, and 100 for each g
// sideways or fore and aft. Two g gives -(2 - 1) x 25 = -25, minus one g gives 50, and half a g
// sideways gives -50. The pitching case adds 1 g upwards, hence -25, and 65/150 g forwards, hence
// -43.333.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadShiftTest,
    ::testing::Values(
        ShiftCase{"LevelOneG", {0, 1, 0}, {}, true, false, false, {0, 0, 0}},
        ShiftCase{"PullTwoG", {0, 2, 0}, {}, true, false, false, {0, -25, 0}},
        ShiftCase{"PushMinusOneG", {0, -1, 0}, {}, true, false, false, {0, 50, 0}},
        ShiftCase{"SideAndThrust", {0.5f, 1, 0.25f}, {}, true, false, false, {-50, 0, -25}},
        ShiftCase{"PitchAcceleration",
                  {0, 1, 0},
                  {PITCH_ACC, 0, 0},
                  true,
                  false,
                  false,
                  {0, -25, -43.333f}},
        ShiftCase{"HeadMovementOff", {0.5f, 3, 0.5f}, {}, false, false, false, {0, 0, 0}},
        ShiftCase{"PadlockHeldStill", {0, 3, 0}, {}, true, true, true, {0, 0, 0}},
        ShiftCase{"PadlockMoves", {0, 3, 0}, {}, true, true, false, {0, -50, 0}},
        ShiftCase{"NotPadlockedSettingOn", {0, 3, 0}, {}, true, false, true, {0, -50, 0}}),
    [](const auto& info) { return info.param.name; });

// A head position of all zeros counts as not set: the call writes the default into the model
// itself, not just into its own result.
TEST_F(PilotTest, HeadWithoutPlaceTakesTheDefault) {
  model().HeadPos = {};
  FVec3 g;
  EXPECT_TRUE(HeadAccelerationG(model(), g));
  EXPECT_FLOAT_EQ(model().HeadPos.y, 65.0f);
  EXPECT_FLOAT_EQ(model().HeadPos.z, -150.0f);
  // A head placed by the model keeps its place.
  model().HeadPos = {0.0f, 80.0f, -100.0f};
  HeadAccelerationG(model(), g);
  EXPECT_FLOAT_EQ(model().HeadPos.y, 80.0f);
}

// Dividing the force by a mass of zero would give infinities or NaN. The shift must come out as
// exact zeros, and the offset passed to the view must stay whole numbers at 0.
TEST_F(PilotTest, ModelWithoutMassGivesNoShiftAndNoNumberGoneBad) {
  model().Mass = 0.0f;
  model().Force = {1000.0f, 1000.0f, 1000.0f};
  const FVec3 shift = GetHeadShift(model());
  EXPECT_EQ(shift.x, 0.0f);
  EXPECT_EQ(shift.y, 0.0f);
  EXPECT_EQ(shift.z, 0.0f);
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], (std::array<SLong, 3>{0, 0, 0}));
}

// ---- Blackout and redout ----

struct LevelCase {
  const char* name;
  bool option, boost;
  float n, start;
  // In centiseconds, the unit the rates below are given in.
  SLong frameTime;
  float expected;
};

class BlackoutTest : public PilotTest, public ::testing::WithParamInterface<LevelCase> {};

// The level is 1 for normal sight, falls to 0 at full blackout and rises to 1.5 at full redout.
// Each step adds a rate times the frame time and stops at those ends, or at 1 when recovering.
TEST_P(BlackoutTest, LevelMovesByTheGPastTheThreshold) {
  const LevelCase& c = GetParam();
  gEffects = c.option;
  powerBoost = c.boost;
  model().Inst.I_NormalAcc = c.n;
  model().BlackoutLevel = c.start;
  BlackoutStep(model(), c.frameTime);
  EXPECT_NEAR(model().BlackoutLevel, c.expected, 1e-6f);
}

// The boost moves both thresholds out by a quarter: 4.5 becomes 5.625, so 6 g costs 0.375 x
// 0.00025 = 0.00009375, and -1.5 becomes -1.875, so -1.7 g no longer reddens. Recovery uses the
// same formulas with the sign turned: at 1 g a dark level gains 3.5 x 0.00025 = 0.000875 and a red
// one loses 2.5 x 0.00025 = 0.000625. With the option off the level goes straight to 1 from either
// side.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlackoutTest,
    ::testing::Values(
        // (4.5 - 6) x 0.00025 per centisecond.
        LevelCase{"SixGOneCs", true, false, 6.0f, 1.0f, 1, 1.0f - 0.000375f},
        LevelCase{"SixGFourCs", true, false, 6.0f, 1.0f, 4, 1.0f - 0.0015f},
        LevelCase{"FiveG", true, false, 5.0f, 1.0f, 1, 1.0f - 0.000125f},
        LevelCase{"BoostSixG", true, true, 6.0f, 1.0f, 1, 1.0f - 0.00009375f},
        LevelCase{"BoostFiveGStaysNormal", true, true, 5.0f, 1.0f, 1, 1.0f},
        LevelCase{"LevelFlightStaysNormal", true, false, 1.0f, 1.0f, 4, 1.0f},
        LevelCase{"RecoversAtOneG", true, false, 1.0f, 0.5f, 1, 0.500875f},
        LevelCase{"RecoveryStopsAtNormal", true, false, 1.0f, 0.9999f, 4, 1.0f},
        LevelCase{"BlackedOutStopsAtZero", true, false, 9.0f, 0.0001f, 4, 0.0f},
        // (-1.5 - n) x 0.00025 above 1.
        LevelCase{"MinusThreeGRedsOut", true, false, -3.0f, 1.0f, 1, 1.000375f},
        LevelCase{"BoostMinusThreeG", true, true, -3.0f, 1.0f, 1, 1.00028125f},
        LevelCase{"MinusOnePointSeven", true, false, -1.7f, 1.0f, 1, 1.00005f},
        LevelCase{"BoostMinusOnePointSevenStaysNormal", true, true, -1.7f, 1.0f, 1, 1.0f},
        LevelCase{"RedoutRecovers", true, false, 1.0f, 1.2f, 1, 1.199375f},
        LevelCase{"RedoutStopsAtOnePointFive", true, false, -9.0f, 1.4999f, 4, 1.5f},
        LevelCase{"RedoutRecoveryStopsAtNormal", true, false, 1.0f, 1.0001f, 4, 1.0f},
        LevelCase{"OptionOffIsNormal", false, false, 8.0f, 0.3f, 1, 1.0f},
        LevelCase{"OptionOffAfterRedout", false, false, -4.0f, 1.3f, 1, 1.0f}),
    [](const auto& info) { return info.param.name; });

TEST_F(PilotTest, SixGPullBreathesAtEachGreyMarkOnce) {
  gEffects = true;
  model().Inst.I_NormalAcc = 6.0f;
  model().BlackoutLevel = 1.0f;
  std::vector<float> levelsAtSound;
  // At 0.000375 a step the level needs about 2667 steps from 1 to 0. The bound of 4000 leaves room
  // for that and still ends the loop if the level stops falling.
  for (int step = 0; step < 4000 && model().BlackoutLevel > 0.0f; ++step) {
    const size_t before = sounds.size();
    BlackoutStep(model(), 1);
    // The level is noted after the step that made the sound, so it lies at or below the mark, by
    // less than one step.
    if (sounds.size() != before) levelsAtSound.push_back(model().BlackoutLevel);
  }
  EXPECT_EQ(model().BlackoutLevel, 0.0f);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0], (std::array<SLong, 2>{29617, 128}));
  EXPECT_EQ(sounds[1], (std::array<SLong, 2>{29617, 128}));
  // The first just past 0.6667, the second just past 0.5.
  EXPECT_LE(levelsAtSound[0], 0.6667f);
  // The window is one step wide, 0.000375, with 1e-6 more for rounding; a sound coming a step late
  // would fall outside it.
  EXPECT_GT(levelsAtSound[0], 0.6667f - 0.000375f - 1e-6f);
  EXPECT_LE(levelsAtSound[1], 0.5f);
  EXPECT_GT(levelsAtSound[1], 0.5f - 0.000375f - 1e-6f);
  // Held at the bottom, and recovering upwards past the marks: silence.
  for (int step = 0; step < 100; ++step) BlackoutStep(model(), 4);
  model().Inst.I_NormalAcc = 1.0f;
  // Recovery gains 0.0035 a step here, so about 286 steps bring the level back to 1 and the rest
  // check that it stays there.
  for (int step = 0; step < 1000; ++step) BlackoutStep(model(), 4);
  EXPECT_EQ(model().BlackoutLevel, 1.0f);
  EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(PilotTest, LongStepPastBothMarksBreathesOnce) {
  gEffects = true;
  model().Inst.I_NormalAcc = 9.0f;
  model().BlackoutLevel = 0.67f;
  BlackoutStep(model(), 200);  // -0.225: past 0.6667 and 0.5 at once
  EXPECT_NEAR(model().BlackoutLevel, 0.445f, 1e-6f);
  // The sound is given once for the step, not once for each mark crossed.
  EXPECT_EQ(sounds.size(), 1u);
}

// Four centiseconds at 6 g take 4 x 0.000375 = 0.0015 off the level, so a step that ignored the
// frame time would miss the expected value. The g for the blackout is read from the instrument
// value, which is why it is set as well as the flight.
TEST_F(PilotTest, PilotEffectsRunTheBlackoutOnTheFrameTime) {
  gEffects = true;
  SetFrameTime(4);
  LevelFlight(6.0f);
  model().Inst.I_NormalAcc = 6.0f;
  PilotEffects(model(), ac);
  EXPECT_NEAR(model().BlackoutLevel, 1.0f - 0.0015f, 1e-6f);
}

// ---- The head offset to the view: shake, buffet, vibration ----

TEST_F(PilotTest, HeadOffsetIsTheEyeTargetAtOneG) {
  // Three different values, one of them negative, so that swapped axes or a lost sign would show.
  model().EyeTarget = {100, 200, -300};
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], (std::array<SLong, 3>{100, 200, -300}));
}

struct ShakeCase {
  const char* name;
  FVec3 g;
  std::array<SLong, 3> expected;
};

class HeadShakeTest : public PilotTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(HeadShakeTest, ShakeOnTheEyeTarget) {
  const ShakeCase& c = GetParam();
  const float m = model().Mass;
  model().Force = {c.g.x * ONE_G * m, c.g.y * ONE_G * m, c.g.z * ONE_G * m};
  // An eye target away from zero shows that the shake is added to it and does not replace it.
  model().EyeTarget = {1000, 2000, 3000};
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], c.expected);
}

// The shake is 1024 for each g away from an upright 1 g and 4096 for each g sideways or fore and
// aft, held to 4096 either way on each axis. A quarter g sideways gives -1024; ten g would give
// -9216 and is cut to -4096.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadShakeTest,
    ::testing::Values(ShakeCase{"TwoG", {0, 2, 0}, {1000, 2000 - 1024, 3000}},
                      ShakeCase{"Sideways", {0.25f, 1, -0.125f}, {1000 - 1024, 2000, 3000 + 512}},
                      ShakeCase{"TenGClamped", {0, 10, 0}, {1000, 2000 - 4096, 3000}},
                      ShakeCase{"HardSideClamped", {-3, 1, 2}, {1000 + 4096, 2000, 3000 - 4096}}),
    [](const auto& info) { return info.param.name; });

// At 5 g the shake would reach its -4096 limit, so the zeros come from the setting and not from a
// quiet flight.
TEST_F(PilotTest, HeadMovementOffKeepsTheEyeStill) {
  TLX_Values.HEAD_BOBBING = false;
  LevelFlight(5.0f);
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], (std::array<SLong, 3>{0, 0, 0}));
}

// Bit 0 of the step count turns the vertical part round, bit 1 the sideways one (and the
// engine's fore-aft one).
struct AlternationCase {
  // Step 4 is among the cases to show that the pattern repeats after four steps: only the two
  // lowest bits count.
  UWord step;
  std::array<SLong, 3> buffet;     // at buffet level 1
  std::array<SLong, 3> vibration;  // the engine's
};

class AlternationTest : public PilotTest, public ::testing::WithParamInterface<AlternationCase> {};

// At level 1 the buffet's parts are 76.8 vertically and 25.6 sideways, rounded to 77 and 26, with
// nothing fore and aft. The stick's rumble is 64 whatever the step, since only the view's shake
// changes sign.
TEST_P(AlternationTest, BuffetShakesAndRumbles) {
  const AlternationCase& c = GetParam();
  model().StepCount = c.step;
  model().BuffetLevel = 1.0f;
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], c.buffet);
  EXPECT_EQ(force_feedback::RumbleLevel(), 64);
}

// The engine's parts are 57.6 vertically and 19.2 on the other two axes, rounded to 58 and 19.
// They move the view only; the stick must stay quiet.
TEST_P(AlternationTest, EngineVibrationShakes) {
  const AlternationCase& c = GetParam();
  model().StepCount = c.step;
  vibration = true;
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], c.vibration);
  EXPECT_FALSE(force_feedback::RumbleRunning());
}

INSTANTIATE_TEST_SUITE_P(Steps, AlternationTest,
                         ::testing::Values(AlternationCase{0, {26, 77, 0}, {19, 58, 19}},
                                           AlternationCase{1, {26, -77, 0}, {19, -58, 19}},
                                           AlternationCase{2, {-26, 77, 0}, {-19, 58, -19}},
                                           AlternationCase{3, {-26, -77, 0}, {-19, -58, -19}},
                                           AlternationCase{4, {26, 77, 0}, {19, 58, 19}}));

// At step 0 both sources push the same way, so they add: half a buffet gives 38.4 and 12.8, the
// engine 57.6 and 19.2. The rumble follows the buffet alone, 0.5 x 64 = 32.
TEST_F(PilotTest, BuffetAndVibrationAddUp) {
  model().StepCount = 0;
  model().BuffetLevel = 0.5f;
  vibration = true;
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  // r 38.4 + 57.6, q 12.8 + 19.2, s 19.2.
  EXPECT_EQ(headOffsets[0], (std::array<SLong, 3>{32, 96, 19}));
  EXPECT_EQ(force_feedback::RumbleLevel(), 32);
}

struct QuietBuffetCase {
  const char* name;
  SLong gearTouched;
  int deadTime;
};

class QuietBuffetTest : public PilotTest, public ::testing::WithParamInterface<QuietBuffetCase> {};

// Each case sets just one of the two conditions, so either must be enough by itself. The level of
// 2 would shake and rumble strongly otherwise.
TEST_P(QuietBuffetTest, NoBuffetOnTheGroundOrWhileDying) {
  const QuietBuffetCase& c = GetParam();
  model().GearTouched = c.gearTouched;
  ac.SetDeadTime(c.deadTime);
  model().BuffetLevel = 2.0f;
  PilotEffects(model(), ac);
  ASSERT_EQ(headOffsets.size(), 1u);
  EXPECT_EQ(headOffsets[0], (std::array<SLong, 3>{0, 0, 0}));
  EXPECT_FALSE(force_feedback::RumbleRunning());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuietBuffetTest,
                         ::testing::Values(QuietBuffetCase{"OnTheGround", 1, 0},
                                           QuietBuffetCase{"Dying", 0, 3}),
                         [](const auto& info) { return info.param.name; });

// ---- The rumble ----

class RumbleTest : public PilotTest {
 protected:
  // The base set-up has to come first, as the leg is added to its aircraft and model. Every test
  // here then starts with the gear in, 100 m/s (about 224 mph) and a full buffet, so the rumble
  // runs unless the test changes something.
  void SetUp() override {
    PilotTest::SetUp();
    AeroDeviceParams params;
    params.type = AeroDevice::LEG;
    leg = NewAeroDevice(ac, model(), params);
    leg->position = 0;
    model().AirSpeed = 100.0f;
    model().BuffetLevel = 1.0f;
  }
  // The tests set its position by hand to stand for the gear moving: 0 is in, and anything above
  // 0x3000 counts as out.
  AeroDevice* leg = nullptr;
};

TEST_F(RumbleTest, BuffetRumblesWithTheGearUp) {
  for (int step = 0; step < 3; ++step) {
    PilotEffects(model(), ac);
    EXPECT_EQ(force_feedback::RumbleLevel(), 64);
  }
  // Repeated steps must keep one rumble going; stopping and starting it again on each frame would
  // show up in this count.
  EXPECT_EQ(force_feedback::RumbleStops(), 0);
}

TEST_F(RumbleTest, GearOutSlowlyStopsTheRumble) {
  PilotEffects(model(), ac);
  ASSERT_TRUE(force_feedback::RumbleRunning());
  // One past the threshold. 60 m/s is about 134 mph, so the gear counts as out but the speed stays
  // below the 140 mph that would raise the gear flag.
  leg->position = 0x3001;
  model().AirSpeed = 60.0f;  // below 140 mph
  PilotEffects(model(), ac);
  EXPECT_FALSE(force_feedback::RumbleRunning());
  // At exactly 0x3000 the gear does not count as out.
  leg->position = 0x3000;
  PilotEffects(model(), ac);
  EXPECT_TRUE(force_feedback::RumbleRunning());
}

// 70 m/s is about 157 mph. GearRumble remembers that the stop has been made: the first pass raises
// it and leaves the stick quiet, the second finds it up and lets the buffet through, and the pass
// with the gear in clears it.
TEST_F(RumbleTest, GearOutFastRaisesTheGearFlagWhichStopsTheRumbleOnce) {
  leg->position = 0x4000;
  model().AirSpeed = 70.0f;  // above 140 mph
  PilotEffects(model(), ac);
  EXPECT_EQ(model().GearRumble, 1);
  EXPECT_FALSE(force_feedback::RumbleRunning());
  // Latched: the buffet rumbles on.
  PilotEffects(model(), ac);
  EXPECT_TRUE(force_feedback::RumbleRunning());
  // Gear in: the flag drops.
  leg->position = 0;
  PilotEffects(model(), ac);
  EXPECT_EQ(model().GearRumble, 0);
  EXPECT_TRUE(force_feedback::RumbleRunning());
}

TEST_F(RumbleTest, TouchingTheGroundStopsTheRumble) {
  PilotEffects(model(), ac);
  ASSERT_TRUE(force_feedback::RumbleRunning());
  // The buffet level is still 1, so the contact with the ground alone must end the rumble.
  model().GearTouched = 1;
  PilotEffects(model(), ac);
  EXPECT_FALSE(force_feedback::RumbleRunning());
  // Exactly one stop for the touchdown.
  EXPECT_EQ(force_feedback::RumbleStops(), 1);
}

TEST_F(RumbleTest, BuffetOverInTheAirStopsTheRumble) {
  PilotEffects(model(), ac);
  ASSERT_TRUE(force_feedback::RumbleRunning());
  model().BuffetLevel = 0.0f;
  PilotEffects(model(), ac);
  EXPECT_FALSE(force_feedback::RumbleRunning());
  // The mark that a buffet is being felt must drop together with the rumble.
  EXPECT_EQ(model().BuffetShake, 0);
}

// With the player's control off, 8 g and a full buffet would otherwise darken the sight, shake the
// view and rumble the stick. None of the three may happen, and no head offset may be sent at all,
// not even a zero one.
TEST_F(PilotTest, ModelTheAiFliesGivesTheViewNothing) {
  model().Controlled = 0;
  gEffects = true;
  model().BuffetLevel = 1.0f;
  model().Inst.I_NormalAcc = 8.0f;
  PilotEffects(model(), ac);
  EXPECT_TRUE(headOffsets.empty());
  EXPECT_FALSE(force_feedback::RumbleRunning());
  EXPECT_EQ(model().BlackoutLevel, 1.0f);
}

}  // namespace
