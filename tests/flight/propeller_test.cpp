// The propeller: its blade element at rest and in flight, the pitch rules of each kind, and
// the steady state of the Bf109 and Ju87 engines held against momentum theory: no propeller
// turns shaft power into more thrust power than an ideal actuator disc of its size would.

#include "flight/propeller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/thrust_point.h"
#include "engine_models.h"

namespace {

using engine_models::FlyingAircraft;

using engine_models::RAD_PER_CS_PER_RPM;

class PropellerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_models::InstallModelHooks();
    engine_models::CreateEngineCurves();
  }
};

TEST_F(PropellerTest, AtRestTheAirComesSquarelyOntoTheBladeAndWindmillsIt) {
  FlyingAircraft f(10.0f);
  Engine& e = *engine_models::BuildBf109Engine(*f.model);
  e.SetPropeller(Engine::FIXED, 20, 30, 155, 12013, 0.477f, 1);
  EXPECT_FLOAT_EQ(e.inflow, 10.0f);  // the larger of the model's speed and 10
  EXPECT_FLOAT_EQ(e.bladePitch, 44.0f);
  EXPECT_EQ(propeller::BladeSpeed(e, 0.0f), 0.0f);
  EXPECT_NEAR(Atan2Full(propeller::BladeSpeed(e, 0.0f), e.inflow), std::numbers::pi / 2, 1e-6);

  propeller::Pitch(e, *f.aircraft, 0.0f, 4.0f);
  EXPECT_FLOAT_EQ(e.bladePitch, Degs2Rads(30));  // fixed: the coarse end
  propeller::BladeElement(e, 0.0f);
  // With the air along the axis the blade stalls backwards: pure drag against the flight,
  // and a torque that turns the propeller the way it runs (negative load).
  const double a = (Degs2Rads(30) - std::numbers::pi / 2) * 4.53;
  const double q = 12013 * 10 * 0.0001225 * 0.5;
  EXPECT_NEAR(e.thrust, -10 * (a * a * 0.071 + 0.005) * q, 1e-3);
  EXPECT_NEAR(e.torque, 10 * -1.0 * q * 155 * 0.6, 1e-2);

  // Stepped with no fuel, the airstream alone starts it turning.
  f.aircraft->fly.use_this_tank[0] = 0;
  e.ProcessPistonEngine(*f.aircraft);
  EXPECT_GT(e.omega, 0.0f);
  EXPECT_LE(e.currentPower, 0.0f);
}

// A blade element never gives more thrust power through its disc than its torque takes from
// the shaft: thrust x inflow <= torque x propeller speed, whatever the pitch and speeds.
TEST_F(PropellerTest, TheBladeTakesAtLeastThePowerItsThrustCarriesThroughTheDisc) {
  FlyingAircraft f(100.0f);
  Engine& e = *engine_models::BuildBf109Engine(*f.model);
  int driving = 0;
  for (float pitchDeg : {20.0f, 35.0f, 50.0f, 70.0f, 90.0f}) {
    for (float rpm : {1200.0f, 2100.0f, 2800.0f}) {
      for (float inflow : {20.0f, 60.0f, 120.0f, 170.0f}) {
        e.bladePitch = Degs2Rads(pitchDeg);
        e.inflow = inflow;
        e.swirl = 0.0f;
        const float p = rpm * RAD_PER_CS_PER_RPM * e.ratio;
        propeller::BladeElement(e, p);
        if (e.thrust <= 0.0f) continue;
        ++driving;
        const double thrustPower = static_cast<double>(e.thrust) * inflow;
        const double shaftPower = static_cast<double>(e.torque) * p;
        EXPECT_LE(thrustPower, shaftPower * (1 + 1e-5))
            << pitchDeg << " deg " << rpm << " rpm " << inflow << " m/s";
      }
    }
  }
  EXPECT_GT(driving, 20);
}

TEST_F(PropellerTest, WithoutRadiusOrAreaThereIsNoThrustAndNoLoad) {
  for (const float radius : {0.0f, 155.0f}) {
    FlyingAircraft f(80.0f);
    Engine& e = *engine_models::BuildBf109Engine(*f.model);
    // A Spitfire or Hurricane of another version: no prop type, no propeller.
    e.SetPropeller(0, 0, 0, radius, 0, 0, 0);
    e.ThrottleSetting = 100;
    e.FuelInPipes = 1.0f;
    e.omega = 1000 * RAD_PER_CS_PER_RPM;
    for (int i = 0; i < 500; ++i) e.ProcessPistonEngine(*f.aircraft);
    EXPECT_EQ(e.thrust, 0.0f) << radius;
    EXPECT_EQ(e.torque, 0.0f) << radius;
    EXPECT_EQ(e.swirl, 0.0f) << radius;
    // Unloaded, it runs up to where its own power curve gives out, short of twice its rpm.
    EXPECT_TRUE(std::isfinite(e.omega));
    EXPECT_GT(e.Rpm(), 2100.0f * 1.5f);
    EXPECT_LE(e.Rpm(), 2100.0f * 2.0f + 1.0f);
  }
}

struct GovernorCase {
  SWord throttle;
  float setting;
  float share;  // of maxrpm the governor holds
};

void PrintTo(const GovernorCase& c, std::ostream* os) {
  *os << "throttle " << c.throttle;
}

class GovernorTest : public PropellerTest, public ::testing::WithParamInterface<GovernorCase> {};

// "Spitfire1B": "PropType { constspeed 30 65 }", "Propeller { 165 13613 0.477 1 }".
TEST_P(GovernorTest, ConstantSpeedHoldsItsShareOfTheRatedRpm) {
  const GovernorCase& c = GetParam();
  FlyingAircraft f(120.0f);
  Engine& e = *engine_models::BuildBf109Engine(*f.model);
  e.SetRating(990, 2600, 450, 30000000);
  e.SetPropeller(Engine::CONSTSPEED, 30, 65, 165, 13613, 0.477f, 1);
  e.ThrottleSetting = c.throttle;
  e.FuelInPipes = 1.0f;
  e.omega = 2600 * 0.75f * RAD_PER_CS_PER_RPM;
  for (int i = 0; i < 4000; ++i) e.ProcessPistonEngine(*f.aircraft);
  EXPECT_FLOAT_EQ(e.PropSetting, c.setting);
  EXPECT_NEAR(e.Rpm(), c.share * 2600, 0.01 * 2600);
  EXPECT_GT(e.bladePitch, Degs2Rads(30));
  EXPECT_LT(e.bladePitch, Degs2Rads(65));
}

INSTANTIATE_TEST_SUITE_P(Settings, GovernorTest,
                         ::testing::Values(GovernorCase{100, 1.0f, 1.15f},
                                           GovernorCase{60, 0.0f, 0.7f},
                                           GovernorCase{75, 0.0f, 0.7f}));

TEST_F(PropellerTest, TwoPitchGoesFineBelow70PercentAndCoarseAbove115) {
  FlyingAircraft f(60.0f);
  Engine& e = *engine_models::BuildJu87Engine(*f.model);
  const float step = 4 * 4 * 0.002f;
  struct Case {
    float rpm, before, setting, target;
  } cases[] = {
      {1400, 0.0f, 1.0f, 40},  // below 70 %: fine
      {2000, 1.0f, 1.0f, 40},  // between: kept
      {2000, 0.0f, 0.0f, 50},  // between: kept
      {2500, 1.0f, 0.0f, 50},  // above 115 %: coarse
  };
  for (const Case& c : cases) {
    e.PropSetting = c.before;
    e.bladePitch = Degs2Rads(45);
    propeller::Pitch(e, *f.aircraft, c.rpm, 4.0f);
    EXPECT_FLOAT_EQ(e.PropSetting, c.setting) << c.rpm;
    // One step of 0.032 rad towards the target, no further.
    const float expected = c.target < 45 ? Degs2Rads(45) - step : Degs2Rads(45) + step;
    EXPECT_NEAR(e.bladePitch, expected, 1e-6) << c.rpm;
  }
  e.bladePitch = Degs2Rads(40) + step / 2;
  e.PropSetting = 1.0f;
  propeller::Pitch(e, *f.aircraft, 1000, 4.0f);
  EXPECT_FLOAT_EQ(e.bladePitch, Degs2Rads(40));
}

TEST_F(PropellerTest, VariablePitchFollowsTheSpeedOverTheTypesTopSpeed) {
  FlyingAircraft f(0.0f);
  Engine& e = *engine_models::BuildBf109Engine(*f.model);
  const float top = world::KmhToVel(570) / 10000.0f;
  struct Case {
    float speed, setting;
  } cases[] = {{0.0f, 1.0f}, {top / 1.15f / 2, 0.5f}, {top, 0.01f}};
  for (const Case& c : cases) {
    f.SetSpeed(c.speed);
    propeller::Pitch(e, *f.aircraft, 2000, 4.0f);
    EXPECT_NEAR(e.PropSetting, c.setting, 1e-4) << c.speed;
  }
  // A type without a top speed leaves the setting alone.
  f.type->WFields().Maxvel = 0;
  e.PropSetting = 0.3f;
  propeller::Pitch(e, *f.aircraft, 2000, 4.0f);
  EXPECT_FLOAT_EQ(e.PropSetting, 0.3f);
}

struct MomentumCase {
  const char* aircraft;
  Engine* (*build)(Model&);
  float speed;
};

void PrintTo(const MomentumCase& c, std::ostream* os) {
  *os << c.aircraft << " at " << c.speed << " m/s";
}

class MomentumTest : public PropellerTest, public ::testing::WithParamInterface<MomentumCase> {};

// Full throttle at sea level, held at one air speed until the engine, pitch and wake settle:
// thrust x speed / shaft power stays below the ideal actuator disc's efficiency
// 2 / (1 + sqrt(1 + T / (q A))), A the disc pi r^2, and well above nothing.
TEST_P(MomentumTest, SteadyEfficiencyStaysBelowTheIdealDisc) {
  const MomentumCase& c = GetParam();
  FlyingAircraft f(c.speed);
  Engine& e = *c.build(*f.model);
  e.ThrottleSetting = 100;
  e.FuelInPipes = 1.0f;
  e.omega = e.maxrpm * 0.75f * RAD_PER_CS_PER_RPM;
  for (int i = 0; i < 3000; ++i) e.ProcessPistonEngine(*f.aircraft);
  const float rpm = e.Rpm(), thrust = e.thrust;
  for (int i = 0; i < 200; ++i) e.ProcessPistonEngine(*f.aircraft);
  ASSERT_NEAR(e.Rpm(), rpm, 1e-3 * rpm) << "not settled";
  ASSERT_NEAR(e.thrust, thrust, 1e-3 * std::fabs(thrust) + 1) << "not settled";

  ASSERT_GT(e.currentPower, 0.0f);
  ASSERT_GT(e.thrust, 0.0f);
  const double v = c.speed;
  const double disc = std::numbers::pi * e.radius * e.radius;  // cm^2
  const double q = 0.5 * 0.0001225 * v * v;                    // N per cm^2
  const double ideal = 2.0 / (1.0 + std::sqrt(1.0 + e.thrust / (q * disc)));
  const double efficiency = e.thrust * v / e.currentPower;
  EXPECT_LT(efficiency, ideal) << "thrust " << e.thrust << " N, power " << e.currentPower
                               << " W, rpm " << e.Rpm();
  EXPECT_GT(efficiency, c.speed >= 100 ? 0.75 : 0.4);
}

INSTANTIATE_TEST_SUITE_P(
    Bf109AndJu87, MomentumTest,
    ::testing::Values(MomentumCase{"Bf109", engine_models::BuildBf109Engine, 40},
                      MomentumCase{"Bf109", engine_models::BuildBf109Engine, 70},
                      MomentumCase{"Bf109", engine_models::BuildBf109Engine, 100},
                      MomentumCase{"Bf109", engine_models::BuildBf109Engine, 125},
                      MomentumCase{"Bf109", engine_models::BuildBf109Engine, 150},
                      MomentumCase{"Ju87", engine_models::BuildJu87Engine, 40},
                      MomentumCase{"Ju87", engine_models::BuildJu87Engine, 70},
                      MomentumCase{"Ju87", engine_models::BuildJu87Engine, 100},
                      MomentumCase{"Ju87", engine_models::BuildJu87Engine, 125},
                      MomentumCase{"Ju87", engine_models::BuildJu87Engine, 150}));

}  // namespace
