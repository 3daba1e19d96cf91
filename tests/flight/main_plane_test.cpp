// The main plane: the drag polar inside the lift curve's gap and the drag curve outside it,
// damage, the player's buffet by angle of attack and by speed, the spin test for the player
// and the AI, the devices' and ailerons' increments, the slipstream over the player's inboard
// sections, ground effect, the generic wing (no frames, no span), and the Bf109's airframe
// gliding on its own.

#include "flight/main_plane.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "core/tlx_values.h"
#include "flight/fm_maths.h"
#include "flight/flight_model.h"
#include "flight/model_parts.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "wing_test_support.h"
#include "flight_options_stand_in.h"

namespace {

using namespace wingtest;

using flighttest::g_options;

class MainPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCampaignHooks(flighttest::FlightOptionHooks());
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    model.AmbDensity = SEA_LEVEL_DENSITY;
    model.Pos.y = 500000.0;  // far above the ground
    model.FirstCycle = 1;
    curves = MakeBf109Curves();
  }
  void TearDown() override { aircraft.Anim.Release(); }

  // A wing of the Bf109's sizes and curves with both sections of a side at the origin in the
  // body's frame, so that all four meet the same air.
  MainPlane* PlainWing() {
    MainPlane* wing = new MainPlane(model, 58125, 197, 310, 22663, 127, 185);
    wing->cd0 = 0.02933f;
    wing->l = 0.070578f;
    wing->SetCurves(curves.cl, curves.cd, nullptr, nullptr, curves.cm);
    wing->buffetAoa0 = 10.0f * DEG;
    wing->buffetAoa1 = 17.5f * DEG;
    wing->buffetM0 = wing->buffetM1 = 1.0f;
    return wing;
  }

  // The lift and drag of section i along the directions square to and along its air.
  static void LiftDrag(const MainPlane& wing, int i, const FVec3& air, float& lift, float& drag) {
    const float v = Length3(air);
    const FVec3 d{air.x / v, air.y / v, air.z / v};
    const FVec3& f = wing.sectionForce[i];
    drag = f.x * d.x + f.y * d.y + f.z * d.z;
    const FVec3 across{f.x - drag * d.x, f.y - drag * d.y, f.z - drag * d.z};
    lift = Length3(across) * (across.y >= 0.0f ? 1.0f : -1.0f);
  }

  static float Q(float area, float speed) {
    return area * SEA_LEVEL_DENSITY * 0.5f * speed * speed;
  }

  Model model;
  AirStruc aircraft;
  Bf109Curves curves;
};

// The Bf109's lift curve through the wrap from -10 to +10 degrees is a straight line.
float Bf109ClInGap(float alpha) {
  return 0.7395f * alpha / 0.1745f;
}

struct DragCase {
  const char* name;
  float alpha;
  float cd;  // expected drag coefficient
};

void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class MainPlaneDragTest : public MainPlaneTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(MainPlaneDragTest, TheGapUsesTheDragPolarAndBeyondItTheDragCurve) {
  const DragCase& c = GetParam();
  MainPlane* wing = PlainWing();
  model.AirVel = AirFromAhead(100.0f, c.alpha);
  wing->Process(aircraft);
  float lift = 0, drag = 0;
  LiftDrag(*wing, 0, model.AirVel, lift, drag);
  EXPECT_NEAR(wing->aoa[0], c.alpha, 1e-5f);
  EXPECT_NEAR(drag / Q(58125, 100), c.cd, 1e-4f);
  if (std::fabs(c.alpha) < 0.1745f) {
    EXPECT_NEAR(lift / Q(58125, 100), Bf109ClInGap(c.alpha), 1e-4f);
  }
}

const float kClAt01 = Bf109ClInGap(0.1f);
INSTANTIATE_TEST_SUITE_P(
    Cases, MainPlaneDragTest,
    ::testing::Values(
        DragCase{"gap_up", 0.1f, 0.02933f + 0.070578f * kClAt01* kClAt01},
        DragCase{"gap_down", -0.1f, 0.02933f + 0.070578f * kClAt01* kClAt01},
        DragCase{"gap_zero_lift", 0.0f, 0.02933f},
        // 10 degrees beyond the lift curve's first point: the drag curve itself.
        DragCase{"beyond", 0.349f,
                 0.3007f + (0.349f - 0.3054f) / (0.6981f - 0.3054f) * (0.6428f - 0.3007f)},
        DragCase{"beyond_below", -0.349f,
                 0.3007f + (0.349f - 0.3054f) / (0.6981f - 0.3054f) * (0.6428f - 0.3007f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainPlaneTest, MachFactorsScaleTheDragPolarFromEveryEvenStep) {
  const CurvePoint mcd0[] = {{0, 1},         {0.75f, 1},    {0.8f, 1.06f}, {1, 2},
                             {1.05f, 2.18f}, {1.1f, 2.25f}, {1.4f, 1.68f}, {1.6f, 1.46f},
                             {1.8f, 1.31f},  {2, 1.25f}};
  const CurvePoint mk[] = {{0, 1},        {0.8f, 1},      {0.9f, 1.04f}, {1, 1.12f}, {1.25f, 1.56f},
                           {1.5f, 1.96f}, {1.65f, 2.13f}, {1.8f, 2.24f}, {2, 2.32f}};
  MainPlane* wing = PlainWing();
  wing->SetCurves(curves.cl, curves.cd,
                  CreateCurve("SPITFIRE", "MCd0", 10, 0.0f, 2.0f, Curve::LIMIT, mcd0),
                  CreateCurve("SPITFIRE", "MK", 9, 0.0f, 2.0f, Curve::LIMIT, mk), curves.cm);
  model.Inst.Mach = 0.9f;
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  model.FirstCycle = 0;
  model.StepCount = 7;  // odd: the factors stay as they were (1.0)
  wing->Process(aircraft);
  float lift = 0, drag = 0;
  LiftDrag(*wing, 0, model.AirVel, lift, drag);
  const float cl = Bf109ClInGap(0.1f);
  EXPECT_NEAR(drag / Q(58125, 100), 0.02933f + 0.070578f * cl * cl, 1e-4f);
  model.StepCount = 8;
  wing->Process(aircraft);
  LiftDrag(*wing, 0, model.AirVel, lift, drag);
  EXPECT_NEAR(wing->machCd0, 1.53f, 1e-4f);
  EXPECT_NEAR(wing->machL, 1.04f, 1e-4f);
  EXPECT_NEAR(drag / Q(58125, 100), 1.53f * 0.02933f + 0.070578f * cl * cl * 1.04f, 1e-4f);
}

struct DamageCase {
  UByte value;
  float liftFactor;
  float dragFactor;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << static_cast<int>(c.value);
}

class MainPlaneDamageTest : public MainPlaneTest,
                            public ::testing::WithParamInterface<DamageCase> {};

TEST_P(MainPlaneDamageTest, TheStarboardOutboardSectionLosesLiftAndGainsDrag) {
  const DamageCase& c = GetParam();
  MainPlane* wing = PlainWing();
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  model.RotVel = {0.0f, 0.001f, 0.001f};  // so that the yaw and roll terms are not zero
  wing->damping[1] = wing->damping[2] = -1.0f;
  wing->Process(aircraft);
  std::array<float, 4> lift0{}, drag0{};
  for (int i = 0; i < 4; ++i) LiftDrag(*wing, i, model.AirVel, lift0[i], drag0[i]);
  const FVec3 moment0 = wing->sectionMoment[1];

  aircraft_anim::SetByte(aircraft, aircraft_anim::RIGHTWINGOUT, c.value);
  wing->Process(aircraft);
  for (int i = 0; i < 4; ++i) {
    float lift = 0, drag = 0;
    LiftDrag(*wing, i, model.AirVel, lift, drag);
    const float lf = i == 1 ? c.liftFactor : 1.0f, df = i == 1 ? c.dragFactor : 1.0f;
    EXPECT_NEAR(lift, lift0[i] * lf, std::fabs(lift0[i]) * 1e-4f) << "section " << i;
    EXPECT_NEAR(drag, drag0[i] * df, std::fabs(drag0[i]) * 1e-4f) << "section " << i;
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(wing->sectionMoment[1][k], moment0[k] * c.liftFactor,
                std::fabs(moment0[k]) * 1e-4f + 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPlaneDamageTest,
                         ::testing::Values(DamageCase{0, 1.0f, 1.0f}, DamageCase{128, 0.5f, 1.5f},
                                           DamageCase{244, 0.046875f, 1.953125f},
                                           DamageCase{245, 0.0f, 0.0f},
                                           DamageCase{255, 0.0f, 0.0f}));

struct BuffetCase {
  const char* name;
  float mph;
  int controlled;
  int bACM;
  float alphaDegrees;
  float mach;
  float expected;  // BuffetLevel after the step, from 1.0 before it
};

void PrintTo(const BuffetCase& c, std::ostream* os) {
  *os << c.name;
}

class MainPlaneBuffetTest : public MainPlaneTest,
                            public ::testing::WithParamInterface<BuffetCase> {};

TEST_P(MainPlaneBuffetTest, BuffetLevel) {
  const BuffetCase& c = GetParam();
  MainPlane* wing = PlainWing();
  model.Controlled = c.controlled;
  model.bACM = c.bACM;
  model.Speed = c.mph * 0.44704f;
  model.Inst.Mach = c.mach;
  model.AirVel = AirFromAhead(100.0f, c.alphaDegrees * DEG);
  model.BuffetLevel = 1.0f;
  wing->Process(aircraft);
  EXPECT_NEAR(model.BuffetLevel, c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainPlaneBuffetTest,
    ::testing::Values(
        // Each of the four sections adds its share: half-way through the band is 0.5 each.
        BuffetCase{"player_mid_band", 200, 1, 0, 13.75f, 0.0f, 1.0f + 4 * 0.5f},
        BuffetCase{"player_below_band", 200, 1, 0, 5.0f, 0.0f, 1.0f},
        BuffetCase{"player_beyond_band", 200, 1, 0, 20.0f, 0.0f, 1.0f + 4 * 1.0f},
        // At Mach 0.5 the band shrinks by 1 - 0.5^4: 9.375 to 16.40625 degrees.
        BuffetCase{"player_mach", 200, 1, 0, 12.890625f, 0.5f, 1.0f + 4 * 0.5f},
        BuffetCase{"player_650mph", 650, 1, 0, 2.0f, 0.0f, 3.0f},
        BuffetCase{"player_650mph_high_aoa", 650, 1, 0, 20.0f, 0.0f, 3.0f},
        BuffetCase{"player_520mph", 520, 1, 0, 2.0f, 0.0f, 1.5f},
        BuffetCase{"other_aircraft", 650, 0, 0, 13.75f, 0.0f, 0.0f},
        BuffetCase{"control_laws_leave_it", 650, 0, 1, 13.75f, 0.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainPlaneTest, AWingWithoutBuffetMachNumbersNeverBuffets) {
  MainPlane* wing = PlainWing();
  wing->buffetM0 = wing->buffetM1 = 0.0f;  // the model file gave no buffet keys
  model.Controlled = 1;
  model.Speed = 200 * 0.44704f;
  for (const float degrees : {2.0f, 13.75f, 20.0f}) {
    model.AirVel = AirFromAhead(100.0f, degrees * DEG);
    model.BuffetLevel = 1.0f;
    wing->Process(aircraft);
    EXPECT_EQ(model.BuffetLevel, 1.0f) << degrees << " degrees";
  }
}

TEST_F(MainPlaneTest, AnAIAircraftSpinsOnlyInTheStepItsEntryTestPasses) {
  MainPlane* wing = PlainWing();
  g_options[1] = true;  // "Realistic"
  TLX_Values.Do_You_Want_AI_AC_To_Spin = true;
  // No type: the Spitfire's thresholds, 18.25 degrees and 8 degrees a second for the AI.
  model.RotVel = {0.0f, 0.01f, 0.0f};
  model.AirVel = AirFromAhead(100.0f, 25.0f * DEG);
  wing->Process(aircraft);
  EXPECT_EQ(model.Spinning, 1);
  EXPECT_EQ(model.SpinEntry, 1);
  EXPECT_FLOAT_EQ(TLX_Values.Player_Spin_AOA_Control, TLX_Values.AI_Spitfire_Spin_AOA_Control);

  // Still well above a quarter of the threshold: a player would go on spinning.
  model.AirVel = AirFromAhead(100.0f, 10.0f * DEG);
  wing->Process(aircraft);
  EXPECT_EQ(model.Spinning, 0);
  EXPECT_EQ(model.SpinEntry, 0);

  // Without the setting the AI passes the entry test but never spins.
  TLX_Values.Do_You_Want_AI_AC_To_Spin = false;
  model.AirVel = AirFromAhead(100.0f, 25.0f * DEG);
  wing->Process(aircraft);
  EXPECT_EQ(model.SpinEntry, 1);
  EXPECT_EQ(model.Spinning, 0);
}

TEST_F(MainPlaneTest, ThePlayerKeepsSpinningAboveAQuarterOfTheThreshold) {
  MainPlane* wing = PlainWing();
  g_options[1] = true;
  model.Controlled = 1;
  model.RotVel = {0.0f, -0.01f, 0.0f};
  // The player's Spitfire thresholds: 18.25 degrees, 8 degrees a second.
  model.AirVel = AirFromAhead(100.0f, -20.0f * DEG);
  wing->Process(aircraft);
  EXPECT_EQ(model.Spinning, 1);
  model.AirVel = AirFromAhead(100.0f, -5.0f * DEG);  // beyond 18.25 / 4 = 4.56
  wing->Process(aircraft);
  EXPECT_EQ(model.Spinning, 1);
  EXPECT_EQ(model.SpinEntry, 0);
  model.RotVel = {0.0f, -0.001f, 0.0f};  // below 8 / 5730
  wing->Process(aircraft);
  EXPECT_EQ(model.Spinning, 0);
}

TEST_F(MainPlaneTest, NoSpinEntryInTheNoviceModelOnTheGroundOrWhenSpinningOut) {
  MainPlane* wing = PlainWing();
  model.Controlled = 1;
  model.RotVel = {0.0f, 0.01f, 0.0f};
  model.AirVel = AirFromAhead(100.0f, 25.0f * DEG);
  wing->Process(aircraft);  // "Novice"
  EXPECT_EQ(model.SpinEntry, 0);
  g_options[1] = true;
  model.GearTouched = 1;
  wing->Process(aircraft);
  EXPECT_EQ(model.SpinEntry, 0);
  model.GearTouched = 0;
  aircraft.ai.manoeuvre = 23;  // MANOEUVRE_SPINOUT
  wing->Process(aircraft);
  EXPECT_EQ(model.SpinEntry, 0);
  aircraft.ai.manoeuvre = 0;
  wing->Process(aircraft);
  EXPECT_EQ(model.SpinEntry, 1);
  EXPECT_EQ(model.Spinning, 1);
}

TEST_F(MainPlaneTest, DevicesActInboardAndTheAileronsOutboardMirroredOnTheStarboardWing) {
  MainPlane* wing = PlainWing();
  FakeControl aileron;
  aileron.dAngle = 0.02f;
  wing->control = &aileron;
  model.DeviceAoa = 0.03f;
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  wing->Process(aircraft);
  EXPECT_EQ(aileron.calls, 2);
  EXPECT_NEAR(wing->aoa[0], 0.13f, 1e-5f);
  EXPECT_NEAR(wing->aoa[2], 0.13f, 1e-5f);
  EXPECT_NEAR(wing->aoa[1], 0.08f, 1e-5f);  // the fake takes mirrored as the other sign
  EXPECT_NEAR(wing->aoa[3], 0.12f, 1e-5f);
  EXPECT_EQ(aileron.lastMirrored, 0);  // port last

  // Against the angle of attack the aileron fades from 15 to 22.5 degrees.
  aileron.dAngle = -0.02f;
  model.DeviceAoa = 0.0f;
  model.AirVel = AirFromAhead(100.0f, 18.75f * DEG);
  wing->Process(aircraft);
  EXPECT_NEAR(wing->aoa[3], 18.75f * DEG - 0.75f * 0.02f, 1e-5f);
  EXPECT_NEAR(wing->aoa[1], 18.75f * DEG + 0.02f, 1e-5f);  // with it: in full
  model.AirVel = AirFromAhead(100.0f, 25.0f * DEG);
  wing->Process(aircraft);
  EXPECT_NEAR(wing->aoa[3], 25.0f * DEG, 1e-5f);

  // Air from behind turns the increments round.
  model.DeviceAoa = 0.03f;
  model.AirVel = {0.0f, 100.0f * std::sin(0.1f), 100.0f * std::cos(0.1f)};
  wing->Process(aircraft);
  EXPECT_NEAR(wing->aoa[0], 3.14159265f - 0.1f - 0.03f, 1e-4f);
}

TEST_F(MainPlaneTest, TheFirstWingPublishesItsAnglesForTheDevicesAndTheControlLaws) {
  MainPlane* first = PlainWing();
  first->ACMmaxaoa = 15.0f * DEG;
  MainPlane* second = PlainWing();
  second->ACMmaxaoa = 5.0f * DEG;
  second->SetOrientations({3.0f, 0, 0}, {3.0f, 0, 0});
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  first->Process(aircraft);
  second->Process(aircraft);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model.WingAoa[i], first->aoa[i]) << i;
  EXPECT_NE(model.WingAoa[0], second->aoa[0]);
  EXPECT_EQ(model.WingMaxAoa, 15.0f * DEG);
}

struct SlipCase {
  const char* name;
  int controlled;
  bool torque;
  bool piston;
  bool slipstream;  // the inboard air is the slipstream's mix
};

void PrintTo(const SlipCase& c, std::ostream* os) {
  *os << c.name;
}

class MainPlaneSlipTest : public MainPlaneTest, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(MainPlaneSlipTest, ThePlayersInboardSectionsFlyInTheSlipstream) {
  const SlipCase& c = GetParam();
  MainPlane* wing = PlainWing();
  ThrustPoint* prop = new ThrustPoint(model, ThrustPoint::PROPELLER, {0, 0, 230}, 0, 0);
  FakeEngine engine;
  engine.piston = c.piston;
  engine.inflow = 50.0f;
  engine.slipstream = 80.0f;
  engine.swirl = 0.5f;
  prop->engine = &engine;
  wing->slipThrust[0] = wing->slipThrust[1] = prop;
  wing->slipShare = 32;
  model.Controlled = c.controlled;
  g_options[8] = c.torque;
  g_options[1] = true;
  model.AirVel = {0.0f, 0.0f, -100.0f};
  wing->Process(aircraft);

  const float share = std::fmin(1.0f, 0.32f * std::sqrt(50.0f / 80.0f));
  const float inboard = c.slipstream ? (1.0f - share) * 100.0f + share * 80.0f : 100.0f;
  for (int i = 0; i < 4; ++i) {
    const float speed = i % 2 == 0 ? inboard : 100.0f;
    const float area = i % 2 == 0 ? 58125.0f : 22663.0f;
    EXPECT_NEAR(-wing->sectionForce[i].z / Q(area, speed), 0.02933f, 1e-5f) << i;
  }
  // The swirl rolls the inboard sections: c^2 x span0 x swirl x area0 x density x 111.7 x b x d.
  const float roll =
      c.slipstream ? share * share * 310.0f * 0.5f * 58125.0f * SEA_LEVEL_DENSITY * 111.7f * 80.0f
                   : 0.0f;
  EXPECT_NEAR(wing->sectionMoment[0].z, roll, std::fabs(roll) * 1e-4f + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainPlaneSlipTest,
                         ::testing::Values(SlipCase{"player", 1, true, true, true},
                                           SlipCase{"option_off", 1, false, true, false},
                                           SlipCase{"ai", 0, true, true, false},
                                           SlipCase{"jet", 1, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainPlaneTest, GroundEffectRaisesLiftNearTheGroundAndHoldsBelowIt) {
  EXPECT_FLOAT_EQ(main_plane::GroundEffect(2000.0f), 1.0f);
  EXPECT_NEAR(main_plane::GroundEffect(0.0f), 0.56142f / 2.5f + 1.0f, 1e-6f);
  EXPECT_NEAR(main_plane::GroundEffect(1000.0f),
              (100 * 0.00140355f + 0.56142f - 10 * 0.056142f) / 12.5f + 1.0f, 1e-6f);
  // Below the ground (a contact dug in, the ground cache stale) counts as on it: at 2.5 m
  // under it the formula alone would divide by zero.
  EXPECT_FLOAT_EQ(main_plane::GroundEffect(-250.0f), main_plane::GroundEffect(0.0f));
  EXPECT_FLOAT_EQ(main_plane::GroundEffect(-5000.0f), main_plane::GroundEffect(0.0f));

  MainPlane* wing = PlainWing();
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  model.GroundLevelCache = 1000;
  model.Pos.y = 1000.0;
  wing->Process(aircraft);
  float liftOnGround = 0, dragOnGround = 0, lift = 0, drag = 0;
  LiftDrag(*wing, 0, model.AirVel, liftOnGround, dragOnGround);
  model.Pos.y = 750.0;
  wing->Process(aircraft);
  LiftDrag(*wing, 0, model.AirVel, lift, drag);
  EXPECT_FLOAT_EQ(lift, liftOnGround);
  model.Pos.y = 500000.0;
  wing->Process(aircraft);
  LiftDrag(*wing, 0, model.AirVel, lift, drag);
  EXPECT_NEAR(liftOnGround / lift, main_plane::GroundEffect(0.0f), 1e-4f);
  EXPECT_NEAR(dragOnGround / drag, 1.0f, 1e-4f);  // the drag is the polar's, unraised
}

TEST_F(MainPlaneTest, AWingWithoutOrientationFliesInTheBodyFrame) {
  // As a generic model builds it: sizes and drag polar only.
  MainPlane* wing = new MainPlane(model, 75250, 230, 345, 33000, 165, 215);
  wing->cd0 = 0.02715f;
  wing->l = 0.061718f;
  wing->SetCurves(curves.cl, curves.cd, nullptr, nullptr, curves.cm);
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  wing->Process(aircraft);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(wing->aoa[i], 0.1f, 1e-5f) << i;
    EXPECT_GT(wing->sectionForce[i].y, 0.0f) << i;
    EXPECT_FLOAT_EQ(wing->sectionForce[i].x, 0.0f) << i;
  }
}

TEST_F(MainPlaneTest, AWingOfNoSpanOrChordSendsNoDownwash) {
  MainPlane* noSpan = new MainPlane(model, 1000, 100, 0, 1000, 100, 0);
  MainPlane* noChord = new MainPlane(model, 1000, 0, 100, 1000, 0, 100);
  for (MainPlane* wing : {noSpan, noChord}) {
    wing->SetCurves(curves.cl, curves.cd, nullptr, nullptr, curves.cm);
    wing->damping[0] = wing->damping[1] = wing->damping[2] = -1.0f;
  }
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  model.RotVel = {0.001f, 0.001f, 0.001f};
  for (MainPlane* wing : {noSpan, noChord}) {
    wing->Process(aircraft);
    EXPECT_EQ(wing->downwash[0], 0.0f);
    EXPECT_EQ(wing->downwash[1], 0.0f);
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(wing->sectionForce[i][k]));
        EXPECT_TRUE(std::isfinite(wing->sectionMoment[i][k]));
      }
    }
  }
  // A real wing's downwash: 2 Cl / (pi x aspect ratio) of its inboard section.
  MainPlane* wing = PlainWing();
  wing->Process(aircraft);
  const float aspect = 2.0f * (310 + 185) / static_cast<float>((197 + 127) / 2);
  EXPECT_NEAR(wing->downwash[0], 2.0f * Bf109ClInGap(0.1f) / (3.14159265f * aspect), 1e-4f);
}

// The whole Bf109 airframe without its engine, let go in a shallow glide with a kick in yaw
// and roll: its wing, tail and fin must bring it back to steady flight by themselves.
class Bf109GlideTest : public MainPlaneTest {
 protected:
  void SetUp() override {
    MainPlaneTest::SetUp();
    FlightHooks hooks;
    hooks.createModel = CreateModel;
    hooks.deleteModel = DeleteModel;
    SetFlightHooks(hooks);
  }
  std::array<float, 6> Glide();
};

std::array<float, 6> Bf109GlideTest::Glide() {
  AirStruc ac;
  ac.World = {1000000, 300000, 2000000};
  ac.vel_ = 900000;
  ac.pitch = static_cast<Angles>(0xF800);  // 11 degrees down
  Model& m = *ac.fly.pModel;
  InitModel(m, ac, false);
  MakeBf109Wing(m, curves);
  Surface* tail[3];
  MakeBf109Tail(m, curves, tail);
  MakeBf109Fuselage(m);
  m.Mass = 260000.0f;
  m.BaseInertia = m.Inertia = {13537e6f, 19675e6f, 7716e6f};
  ACMBase(m, ac);
  m.RotVel = {0.0f, 0.004f, 0.004f};
  float largestRate = 0.0f, lowestUp = 1.0f, slowest = 1e9f, fastest = 0.0f;
  for (int step = 0; step < 1000; ++step) {  // 40 s
    ACMBase(m, ac);
    lowestUp = std::fmin(lowestUp, m.Orient.m[1][1]);
    if (step >= 750) {
      largestRate = std::fmax(largestRate, Length3(m.RotVel));
      slowest = std::fmin(slowest, m.AirSpeed);
      fastest = std::fmax(fastest, m.AirSpeed);
    }
  }
  return {largestRate, lowestUp, slowest, fastest, static_cast<float>(m.Pos.y), m.Orient.m[0][1]};
}

TEST_F(Bf109GlideTest, TheAirframeFindsASteadyGlideByItself) {
  const std::array<float, 6> run = Glide();
  EXPECT_LT(run[0], 0.001f);  // the kick and the short-period motion damped out
  EXPECT_GT(run[1], 0.7f);    // never near inverted
  EXPECT_GT(run[2], 60.0f);   // flying, not falling
  EXPECT_LT(run[3], 200.0f);
  EXPECT_LT(run[4], 300000.0f);  // gliding down
  for (float v : run) EXPECT_TRUE(std::isfinite(v));
  const std::array<float, 6> again = Glide();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::memcmp(&run[i], &again[i], sizeof(float)), 0) << i;
}

}  // namespace
