// The drag cylinders: no force with the air along the axis, the cross-flow force by its
// formula, a turned cylinder, and the air that the aircraft's own rotation gives a cylinder
// away from the reference point.

#include "flight/cylinder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flight/fm_maths.h"
#include "flight/model_parts.h"
#include "wing_test_support.h"

namespace {

using namespace wingtest;

class CylinderTest : public ::testing::Test {
 protected:
  void SetUp() override { model.AmbDensity = SEA_LEVEL_DENSITY; }
  Model model;
};

TEST_F(CylinderTest, AirAlongTheAxisGivesNoForce) {
  Cylinder* body = new Cylinder(model, 260, 85, 108, {0, 4, 90}, {0, 0, 0});
  model.AirVel = {0.0f, 0.0f, -100.0f};
  body->Process();
  EXPECT_EQ(body->force.x, 0.0f);
  EXPECT_EQ(body->force.y, 0.0f);
  EXPECT_EQ(body->force.z, 0.0f);

  // Turned a quarter about y, its axis lies along x.
  Cylinder* across = new Cylinder(model, 260, 85, 108, {0, 0, 0}, {0, 90, 0});
  model.AirVel = {-50.0f, 0.0f, 0.0f};
  across->Process();
  EXPECT_NEAR(Length3(across->force), 0.0f, 1e-3f);
  model.AirVel = {0.0f, 0.0f, -50.0f};
  across->Process();
  // Its frame's x is the body's z: the air along the body is across this cylinder.
  const float f = SEA_LEVEL_DENSITY * 0.5f * 260.0f * 0.75f * 50.0f;
  EXPECT_NEAR(across->force.z, 108.0f * f * -50.0f, 1e-2f);
  EXPECT_NEAR(across->force.x, 0.0f, 1e-2f);
}

TEST_F(CylinderTest, CrossFlowPushesWithTheAirByEachDiameter) {
  Cylinder* body = new Cylinder(model, 255, 75, 128, {0, 21, -168}, {0, 0, 0});
  model.AirVel = {-6.0f, 8.0f, -60.0f};
  body->Process();
  const float f = SEA_LEVEL_DENSITY * 0.5f * 255.0f * 0.75f * std::sqrt(36.0f + 64.0f + 3600.0f);
  EXPECT_NEAR(body->force.x, 128.0f * f * -6.0f, 1e-3f);  // the side view: diay
  EXPECT_NEAR(body->force.y, 75.0f * f * 8.0f, 1e-3f);    // the top view: diax
  EXPECT_EQ(body->force.z, 0.0f);
}

TEST_F(CylinderTest, ARotatingAircraftMovesTheAirOverItsTail) {
  Cylinder* tail = new Cylinder(model, 250, 40, 73, {0, 0, -500}, {0, 0, 0});
  model.RotVel = {0.0f, 0.01f, 0.0f};
  tail->Process();
  // AirVel - p x RotVel = -((0, 0, -500) x (0, 0.01, 0)) = (-5, 0, 0).
  const float f = SEA_LEVEL_DENSITY * 0.5f * 250.0f * 0.75f * 5.0f;
  EXPECT_NEAR(tail->force.x, 73.0f * f * -5.0f, 1e-4f);
  FVec3 force, moment;
  AddPartForces(model, force, moment);
  // A yawing tail resists the yaw: force x position opposes the rate.
  EXPECT_LT(moment.y * model.RotVel.y, 0.0f);
}

}  // namespace
