// The thrust points: the direction from pitch and yaw, the engine's thrust along it, torque
// and gyroscopic moment only for a piston propeller with "Torque/Slipstreaming", nothing
// without an engine, and the boost on the force sums.

#include "flight/thrust_point.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "flight/fm_maths.h"
#include "flight/model_parts.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "wing_test_support.h"
#include "flight_options_stand_in.h"

namespace {

using namespace wingtest;

using flighttest::g_options;

// The engine's torque and its three gyroscopic parts all differ, so a moment shows which of them
// went into it and on which axis.
class ThrustPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCampaignHooks(flighttest::FlightOptionHooks());
    engine.thrust = 8000.0f;
    engine.torque = -300000.0f;
    engine.gyro = {10.0f, 20.0f, 30.0f};
  }
  Model model;
  FakeEngine engine;
};

// The direction is the unit vector (cos pitch sin yaw, sin pitch, cos pitch cos yaw): a quarter
// turn of pitch alone gives +y, a quarter turn of yaw alone gives +x.
TEST_F(ThrustPointTest, TheDirectionIsTheZAxisTurnedByPitchThenYaw) {
  const FVec3 ahead = (new ThrustPoint(model, ThrustPoint::PROPELLER, {}, 0.0f, 0.0f))->direction;
  EXPECT_FLOAT_EQ(ahead.z, 1.0f);
  EXPECT_FLOAT_EQ(ahead.x, 0.0f);
  const FVec3 up =
      (new ThrustPoint(model, ThrustPoint::PROPELLER, {}, 1.5707963f, 0.0f))->direction;
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
  EXPECT_NEAR(up.z, 0.0f, 1e-6f);
  const FVec3 side =
      (new ThrustPoint(model, ThrustPoint::PROPELLER, {}, 0.0f, 1.5707963f))->direction;
  EXPECT_NEAR(side.x, 1.0f, 1e-6f);
  // Two angles at once fix the order of the turns. With pitch first, y is sin 0.5 = 0.479 whatever
  // the yaw; with yaw first it would be sin 0.5 x cos 0.3 = 0.458.
  const FVec3 both = (new ThrustPoint(model, ThrustPoint::PROPELLER, {}, 0.5f, 0.3f))->direction;
  EXPECT_NEAR(Length3(both), 1.0f, 1e-6f);
  EXPECT_NEAR(both.y, std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(both.x, std::cos(0.5f) * std::sin(0.3f), 1e-6f);
  // Each point joined the model's list at its tail.
  int count = 0;
  for (ModelPart* p = model.parts[Model::THRUST_POINTS]; p != nullptr; p = p->next) ++count;
  EXPECT_EQ(count, 4);
}

TEST_F(ThrustPointTest, ThrustAlongTheDirectionTorqueOnlyForAPistonPropellerWithTheOption) {
  ThrustPoint* p = new ThrustPoint(model, ThrustPoint::PROPELLER, {0, 0, 230}, 0.0f, 0.0f);
  p->Process();  // no engine yet
  EXPECT_EQ(Length3(p->force), 0.0f);
  EXPECT_EQ(Length3(p->moment), 0.0f);

  p->engine = &engine;
  p->Process();
  EXPECT_FLOAT_EQ(p->force.z, 8000.0f);
  // The engine has torque here, but option 8 is not set yet, so only the force appears.
  EXPECT_EQ(Length3(p->moment), 0.0f);

  g_options[8] = true;
  p->Process();
  EXPECT_FLOAT_EQ(p->moment.x, 10.0f);
  EXPECT_FLOAT_EQ(p->moment.y, 20.0f);
  // The torque acts about the thrust line, here the z axis, and adds to the gyroscopic part on
  // that axis: -299970.
  EXPECT_FLOAT_EQ(p->moment.z, -300000.0f + 30.0f);

  engine.piston = false;
  p->Process();
  EXPECT_FLOAT_EQ(p->force.z, 8000.0f);
  EXPECT_EQ(Length3(p->moment), 0.0f);

  // Piston goes back to true first, so that the kind alone takes the moment away.
  engine.piston = true;
  p->kind = ThrustPoint::JET;
  p->Process();
  EXPECT_EQ(Length3(p->moment), 0.0f);
}

TEST_F(ThrustPointTest, TheSumsTakeTheForceAtItsPositionAndTheBoostOnTheForceOnly) {
  g_options[8] = true;
  ThrustPoint* p = new ThrustPoint(model, ThrustPoint::PROPELLER, {-235, 0, 135}, 0.0f, 0.0f);
  p->engine = &engine;
  model.BoostFactor = 1.5f;
  AirStruc aircraft;
  // This must come before the sums, which take the force and moment that the point worked out in
  // its own step.
  PartsProcess(model, aircraft);
  FVec3 force, moment;
  AddThrustForces(model, force, moment, false);
  EXPECT_FLOAT_EQ(force.z, 8000.0f);
  // force x position: (0, 0, T) x (-235, 0, 135) = (0, -235 T, 0); a left engine yaws right.
  EXPECT_FLOAT_EQ(moment.y, -235.0f * 8000.0f + 20.0f);
  EXPECT_FLOAT_EQ(moment.z, -300000.0f + 30.0f);
  FVec3 boostedForce, boostedMoment;
  AddThrustForces(model, boostedForce, boostedMoment, true);
  EXPECT_FLOAT_EQ(boostedForce.z, 12000.0f);
  // The boost of 1.5 raises the force to 12000 and so its lever moment to -2820000, while the
  // torque and the gyroscopic 20 and 30 stay as they were.
  EXPECT_FLOAT_EQ(boostedMoment.y, -235.0f * 12000.0f + 20.0f);
  EXPECT_FLOAT_EQ(boostedMoment.z, -300000.0f + 30.0f);
}

}  // namespace
