// The control laws: what ACMControl does with no request at all (yaw damper, rate limit,
// devices), the roll, pitch and angle-of-attack laws at their edges, the device requests, the
// controls' increments (NewCtrl), and the divisions the laws must not make.

#include "flight/control_laws.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "device_fixture.h"
#include "flight/control_input.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/main_plane.h"
#include "flight/surface.h"

namespace {

using device_fixture::DeviceTest;
using namespace control_laws;

class ControlLawTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    model().ControlFactor = 6554;
    model().AirVel.z = 100.0f;
    model().Speed = 100.0f;
    laws().MaxAileron = 32767.0f;
    laws().MaxElevatorForTightTurn = 32767.0f;
  }
  ACMRecord& laws() { return model().controlLaws; }
};

TEST_F(ControlLawTest, WithNoRequestThePassStillDampsLimitsAndMovesTheDevices) {
  laws().yawmodifier = 1.0e6f;
  model().RotVel.y = 0.01f;
  model().Elevator = 30000;  // entry values beyond what one pass may undo
  AeroDevice* flaps = NewAeroDevice(ac, model(), AeroDeviceParams{.type = 2, .rate = 100});
  flaps->target = 0x4000;
  ACMControl(ac);
  EXPECT_NEAR(model().Rudder, -100, 1);  // -0.01 / 100 x 1e6
  EXPECT_EQ(model().Elevator, 30000);
  EXPECT_EQ(flaps->position, 400);
  EXPECT_TRUE(laws().Requested(ACMRecord::DONE));
}

TEST_F(ControlLawTest, EachControlMovesAtMostTheControlFactorPerTick) {
  laws().elevatorDemand = 32000;
  laws().aileronDemand = -32000;
  laws().Raise(ACMRecord::ELEVATOR);
  laws().Raise(ACMRecord::AILERON);
  ACMControl(ac);
  EXPECT_EQ(model().Elevator, 6554);
  EXPECT_EQ(model().Aileron, -6554);
  EXPECT_FALSE(laws().Requested(ACMRecord::ELEVATOR));  // a request lives one pass
  laws().Raise(ACMRecord::ELEVATOR);
  ACMControl(ac);
  EXPECT_EQ(model().Elevator, 13108);
}

struct RollLevelCase {
  double roll;
  float ctrlRoll;
};
class RollLevelTest : public ControlLawTest, public ::testing::WithParamInterface<RollLevelCase> {};

TEST_P(RollLevelTest, RollsToTheNearerOfUprightAndInverted) {
  model().Roll = static_cast<float>(GetParam().roll);
  ModRollLevel(model(), ac);
  EXPECT_FLOAT_EQ(laws().CtrlRoll, GetParam().ctrlRoll);
}

INSTANTIATE_TEST_SUITE_P(Cases, RollLevelTest,
                         ::testing::Values(RollLevelCase{std::numbers::pi / 2, 0.0f},
                                           RollLevelCase{std::numbers::pi / 2 + 0.001,
                                                         static_cast<float>(std::numbers::pi)},
                                           RollLevelCase{3 * std::numbers::pi / 2 - 0.001,
                                                         static_cast<float>(std::numbers::pi)},
                                           RollLevelCase{3 * std::numbers::pi / 2 + 0.001, 0.0f},
                                           RollLevelCase{0.1, 0.0f}));

TEST_F(ControlLawTest, RollIsProportionalToTheBankErrorWithinTheAileronLimit) {
  laws().rollmodifier = 5.0e4f;
  laws().CtrlRoll = 0.5f;
  model().Roll = 0.0f;
  ModRoll(model(), ac);
  EXPECT_EQ(model().Aileron, 25000);
  laws().MaxAileron = 20000.0f;
  ModRoll(model(), ac);
  EXPECT_EQ(model().Aileron, 20000);
  // The error is the short way round: from 350 degrees to 10 degrees is +20 degrees.
  laws().MaxAileron = 32767.0f;
  laws().CtrlRoll = 10.0f * std::numbers::pi_v<float> / 180.0f;
  model().Roll = 350.0f * std::numbers::pi_v<float> / 180.0f;
  ModRoll(model(), ac);
  EXPECT_NEAR(model().Aileron, 17453, 2);
}

TEST_F(ControlLawTest, TheLiftLimitFactorDampsOnlyAGrowingAngleOfAttack) {
  SetMaxAoa(0.3f);
  ac.ai.combatskill = 255;
  laws().lastAoa = 0.25f;
  SetAoa({0.2f, 0.0f, 0.1f, 0.0f});
  EXPECT_EQ(fLimitAoa(model(), ac), 1.0f);  // shrinking
  laws().lastAoa = 0.19f;                   // growing by 0.0025 a centisecond
  const float expected = (1.0f - 0.9f * 0.2f / 0.3f) * 0.0025f / 0.0025f + 0.1f;
  EXPECT_NEAR(fLimitAoa(model(), ac), expected, 1e-4f);
  laws().lastAoa = 0.0f;  // growing faster: damped harder
  EXPECT_NEAR(fLimitAoa(model(), ac), 0.12f, 1e-4f);
  SetAoa({0.34f, 0.0f, 0.1f, 0.0f});  // past the limit and growing: the floor
  EXPECT_NEAR(fLimitAoa(model(), ac), 0.1f, 1e-6f);
  // No largest angle of attack to aim at: no damping, and no division by 0.
  SetMaxAoa(0.0f);
  EXPECT_EQ(fLimitAoa(model(), ac), 1.0f);
}

TEST_F(ControlLawTest, APilotWithoutSkillAimsAtOneSeventeenthOfTheLimit) {
  ac.ai.combatskill = 0;
  EXPECT_FLOAT_EQ(SkillShare(ac), 1.0f / 17.0f);
  SetMaxAoa(0.34f);
  ModLiftLimit(model(), ac);
  EXPECT_FLOAT_EQ(laws().CtrlAoA, 0.02f);
  ac.ai.combatskill = 200;
  ac.SetNationality(2);  // a Luftwaffe pilot flies 60 better
  EXPECT_FLOAT_EQ(SkillShare(ac), 1.0f);
}

struct RudderCase {
  SLong request;
  SLong expected;
};
class RudderTest : public ControlLawTest, public ::testing::WithParamInterface<RudderCase> {};

TEST_P(RudderTest, SmallRudderRequestsGiveWayToTheYawDamper) {
  laws().yawmodifier = 0.0f;            // the damper asks for nothing
  model().Rudder = GetParam().request;  // the pass may move it at once
  laws().CtrlRudder = GetParam().request;
  laws().Raise(ACMRecord::RUDDER);
  ACMControl(ac);
  EXPECT_EQ(model().Rudder, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RudderTest,
                         ::testing::Values(RudderCase{3276, 0}, RudderCase{-3276, 0},
                                           RudderCase{3277, 3277}, RudderCase{-3277, -3277}));

TEST_F(ControlLawTest, TheYawDamperOfAModelAtRestGivesNothing) {
  laws().yawmodifier = 1.0e6f;
  model().RotVel.y = 0.01f;
  model().AirVel.z = 0.0f;
  ACMControl(ac);
  EXPECT_EQ(model().Rudder, 0);
  model().AirVel.z = 1.0e-12f;  // tiny: limited before it becomes an integer
  model().Rudder = -3276;
  ACMControl(ac);
  EXPECT_EQ(model().Rudder, -3276);
}

TEST_F(ControlLawTest, TrackingWithAZeroBandAndLimitIsBangBangAndNeverNaN) {
  ac.ai.combatskill = 255;
  ac.SetNationality(2);
  SetMaxAoa(0.3f);
  // The aim sits exactly at the limit and the wing at 0: K = 0, the 0 / 0 case.
  laws().CtrlAoA = 0.3f - 1.0f * 0.174f / 256.0f;
  ModAoaTrack(model(), ac);
  EXPECT_EQ(model().Elevator, 0);
  EXPECT_EQ(laws().deltapitchsum, 0.0f);
  SetAoa({0.2f, 0.2f, 0.2f, 0.2f});  // K > 0: full up
  ModAoaTrack(model(), ac);
  EXPECT_EQ(model().Elevator, 32767);
  SetAoa({0.0f, 0.0f, 0.0f, 0.0f});
  laws().deltapitchsum = 0.0f;
  laws().CtrlAoA -= 0.5f;  // K < 0: full down
  ModAoaTrack(model(), ac);
  EXPECT_EQ(model().Elevator, -32767);
  EXPECT_FALSE(std::isnan(laws().deltapitchsum));
}

TEST_F(ControlLawTest, TrackingBeyondTheStallWithNoErrorLeavesTheIntegratorsAlone) {
  ac.ai.combatskill = 255;
  ac.SetNationality(2);
  SetMaxAoa(0.3f);
  laws().CtrlAoA = 0.0f;
  laws().deltapitchsum = 0.7f;
  laws().lastdeltapitch = 0.3f;
  model().Elevator = 5000;
  SetAoa({0.0f, 0.4f, 0.0f, 0.0f});  // outboard beyond the limit, K < 0
  ModAoaTrack(model(), ac);
  EXPECT_EQ(model().Elevator, 0);
  EXPECT_FLOAT_EQ(laws().deltapitchsum, 0.7f);
  EXPECT_FLOAT_EQ(laws().lastdeltapitch, 0.3f);
}

TEST_F(ControlLawTest, PitchHoldsTheNoseWithElevatorAndTurnsItWithRudderWhenBanked) {
  laws().pitchmodifier = 1.0e5f;
  laws().CtrlPitch = 0.1f;
  ac.pitch = ANGLES(0);
  ac.roll = ANGLES(0);
  ModPitch(model(), ac);
  EXPECT_EQ(model().Elevator, -10000);  // nose up
  EXPECT_EQ(model().Rudder, 0);
  ac.roll = ANGLES(0x4000);  // on its side the rudder does the pitching
  ModPitch(model(), ac);
  EXPECT_NEAR(model().Rudder, -10000, 1);
}

TEST_F(ControlLawTest, DeviceRequestsMoveEveryDeviceOfTheType) {
  AeroDevice* left = NewAeroDevice(ac, model(), AeroDeviceParams{.type = 1, .rate = 50});
  AeroDevice* right = NewAeroDevice(ac, model(), AeroDeviceParams{.type = 1, .rate = 50});
  AeroDevice* flaps = NewAeroDevice(ac, model(), AeroDeviceParams{.type = 2, .rate = 50});
  laws().Raise(ACMRecord::DEVICE_EXTEND + 2 * 1);
  ACMControl(ac);
  EXPECT_EQ(left->target, 0x4000);
  EXPECT_EQ(right->target, 0x4000);
  EXPECT_EQ(flaps->target, 0);
  EXPECT_EQ(left->position, 200);
}

TEST_F(ControlLawTest, ThrustRequestsAreLimitedToFullThrottle) {
  laws().thrustRequest = 130;
  laws().Raise(ACMRecord::THRUST);
  ACMControl(ac);
  EXPECT_EQ(model().ModelThrottle, 100);
  EXPECT_EQ(ac.fly.thrustpercent, 100);
}

TEST_F(ControlLawTest, AThrustRequestMovesEveryEnginesThrottle) {
  Engine* left = new Engine(model(), Engine::PISTON);
  Engine* right = new Engine(model(), Engine::PISTON);
  laws().thrustRequest = 65;
  laws().Raise(ACMRecord::THRUST);
  ACMControl(ac);
  EXPECT_EQ(left->ThrottleSetting, 65);
  EXPECT_EQ(right->ThrottleSetting, 65);
  laws().thrustRequest = 0;
  laws().Raise(ACMRecord::THRUST);
  ACMControl(ac);
  EXPECT_EQ(left->ThrottleSetting, 0);
  EXPECT_EQ(right->ThrottleSetting, 0);
}

// Fast and climbing, the controls are softened and then drawn towards where they were by the
// lag of the control that carries each: the wing's for the ailerons, the first surface's for
// the elevator, the third surface's for the rudder.
class ReductionLagTest : public ControlLawTest {
 protected:
  void SetUp() override {
    ControlLawTest::SetUp();
    model().Speed = 180.0f;  // above 400 mph
    model().AirVel.z = 180.0f;
    ac.pitch = ANGLES(0);
  }
  void TearDown() override {
    for (NewCtrl*& head : heads) NewCtrl::DeleteList(head);
    ControlLawTest::TearDown();
  }
  // One pass from rest asking for 6000 of each control.
  std::array<SLong, 3> Pass() {
    model().Elevator = model().Aileron = model().Rudder = 0;
    laws().elevatorDemand = laws().aileronDemand = 6000;
    laws().CtrlRudder = 6000;
    laws().Raise(ACMRecord::ELEVATOR);
    laws().Raise(ACMRecord::AILERON);
    laws().Raise(ACMRecord::RUDDER);
    ACMControl(ac);
    return {model().Aileron, model().Elevator, model().Rudder};
  }
  void Carry(LiftControl*& control, ModelPart* wing, ModelPart* surface, NewCtrl::Input input,
             float lag) {
    NewCtrl*& head = heads[static_cast<size_t>(input)];
    new NewCtrl(&head, wing, surface, model(), input, 1.0f, 1.0f, lag, 25);
    control = head;
  }
  std::array<NewCtrl*, 3> heads{};
};

TEST_F(ReductionLagTest, EachControlIsSmoothedByTheLagOfThePartThatCarriesIt) {
  const std::array<SLong, 3> unlagged = Pass();  // no parts: a lag of 1
  ASSERT_GT(unlagged[0], 0);
  ASSERT_LT(unlagged[0], 6000);  // softened
  auto* wing = new MainPlane(model(), 58125, 197, 310, 22663, 127, 185);
  Surface* surfaces[3];
  for (Surface*& s : surfaces) s = new Surface(model(), 1, Surface::TAILPLANE, 13050, 145);
  EXPECT_EQ(Pass(), unlagged);  // parts without controls: still a lag of 1

  Carry(wing->control, wing, nullptr, NewCtrl::AILERON, 3.0f);
  Carry(surfaces[0]->control, nullptr, surfaces[0], NewCtrl::ELEVATOR, 2.0f);
  // The second surface's control is not the one the rudder reads.
  Carry(surfaces[1]->control, nullptr, surfaces[1], NewCtrl::RUDDER, 8.0f);
  NewCtrl* fin = nullptr;
  new NewCtrl(&fin, nullptr, surfaces[2], model(), NewCtrl::RUDDER, 1.0f, 1.0f, 4.0f, 25);
  surfaces[2]->control = fin;
  const std::array<SLong, 3> lagged = Pass();
  NewCtrl::DeleteList(fin);
  // From rest the lag divides what the reduction left.
  EXPECT_NEAR(lagged[0], unlagged[0] / 3, 1);
  EXPECT_NEAR(lagged[1], unlagged[1] / 2, 1);
  EXPECT_NEAR(lagged[2], unlagged[2] / 4, 1);
}

TEST_F(ControlLawTest, HoldingHeightClimbsThroughThePitchLaw) {
  laws().holdHeight = 100000.0f;
  laws().pitchmodifier = 1.0e5f;
  model().Pos.y = 50000.0;
  laws().Raise(ACMRecord::HOLD_ALT);
  ACMControl(ac);
  // No class type: the best-climb pitch is level, and the pitch law ran in the same pass.
  EXPECT_FLOAT_EQ(laws().CtrlPitch, 0.0f);
  EXPECT_FALSE(laws().Requested(ACMRecord::PITCH));
}

struct CtrlCase {
  float scalepos;
  float share;  // of the effectiveness factor
};
class NewCtrlTest : public ControlLawTest, public ::testing::WithParamInterface<CtrlCase> {};

TEST_P(NewCtrlTest, FullDeflectionGivesItsShareOfTheEffectiveness) {
  model().ControlEffect = 0.8f;
  NewCtrl* head = nullptr;
  new NewCtrl(&head, nullptr, nullptr, model(), NewCtrl::ELEVATOR, GetParam().scalepos, 1.0f, 1.0f,
              100);
  model().Elevator = 32767;
  float angle = 0.0f, cl = 0.0f;
  head->Process(ac, angle, cl, false);
  const float f = GetParam().share * 0.8f;
  EXPECT_NEAR(angle, f * 0.6f, 1e-4f);
  EXPECT_NEAR(cl, f * 5.0f, 1e-3f);
  angle = cl = 0.0f;
  head->Process(ac, angle, cl, true);  // the starboard wing's aileron goes the other way
  EXPECT_LT(angle, 0.0f);
  NewCtrl::DeleteList(head);
  EXPECT_EQ(head, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewCtrlTest,
                         ::testing::Values(CtrlCase{1.0f, 1.0f}, CtrlCase{0.5f, 0.75f}));

TEST_F(ControlLawTest, ASpinningPilotHoldsTheStickBack) {
  NewCtrl* head = nullptr;
  new NewCtrl(&head, nullptr, nullptr, model(), NewCtrl::ELEVATOR, 1.0f, 1.0f, 1.0f, 100);
  model().Elevator = 0;
  model().Spinning = 1;
  // No cockpit kind (no class type): the controls stay as the pilot holds them.
  float angle = 0.0f, cl = 0.0f;
  head->Process(ac, angle, cl, false);
  EXPECT_EQ(angle, 0.0f);
  NewCtrl::DeleteList(head);
}

}  // namespace
