// Circling a point at a radius, and the group test that lets one aircraft at a time into a step.

#include "sim/routes/bombing_helpers.h"

#include <cmath>

#include "sim/support/movement_test_support.h"
#include "sim/movement/movement_primitives.h"
#include "world/player_aircraft.h"

namespace {

using movetest::MovementTest;
using movetest::TestAircraft;

class CircleTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    aircraft_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    aircraft_->fly.leadflight = &lead_;  // full turn rates
    aircraft_->vel_ = 500000;
    aircraft_->World = {0, 100000, 0};
  }
  void TearDown() override {
    aircraft_.reset();
    MovementTest::TearDown();
  }
  AirStruc lead_;
  std::unique_ptr<TestAircraft> aircraft_;
};

TEST_F(CircleTest, FromFarAwayItTurnsStraightAtThePoint) {
  aircraft_->hdg = ANGLES(0x4000 - 30);
  const Coords3D point{10000000, 500000, 0};  // 100 km east, higher up
  CircleToPoint(*aircraft_, point, 150000);
  // The intercept cells hold the heading and range to the point at the aircraft's own height.
  EXPECT_EQ(Intercept().hdg, ANGLES(0x4000));
  EXPECT_EQ(Intercept().pitch, ANGLES_0Deg);
  EXPECT_NEAR(Intercept().range, 10000000, 1);
  EXPECT_EQ(aircraft_->hdg, ANGLES(0x4000));
}

TEST_F(CircleTest, OnTheCircleItKeepsThePointAbeamAndGoesOnTurning) {
  // The point 1.5 km west of an aircraft heading north: on the circle, with the point abeam to
  // the left, the wanted heading is the heading to the point plus 90 degrees.
  const Coords3D point{-150000, 100000, 0};
  aircraft_->hdg = ANGLES(0xC000 + 0x4000);  // north: the point lies 90 degrees left
  CircleToPoint(*aircraft_, point, 150000);
  EXPECT_EQ(Intercept().hdg, ANGLES(0xC000));
  // Wanted = 0xC000 + 0x4000 = north: within 60 of it, it still turns by 61 toward the point.
  EXPECT_NE(aircraft_->hdg, ANGLES_0Deg);
  EXPECT_LT(AngleSigned(aircraft_->hdg), 0);
}

TEST_F(CircleTest, FlyingItForAWhileKeepsTheAircraftNearTheRadius) {
  const Coords3D point{0, 100000, 0};
  aircraft_->World = {-400000, 100000, -400000};
  aircraft_->hdg = ANGLES(0x2000);
  aircraft_->CalcVelXYZ();
  double nearest = 1e12, farthest = 0;
  for (int frame = 0; frame < 6000; ++frame) {
    CircleToPoint(*aircraft_, point, 150000);
    aircraft_->CalcVelXYZ();
    MoveByVelocity(*aircraft_);
    if (frame > 3000) {
      const double r = std::sqrt(aircraft_->DistanceSquared(point));
      nearest = std::min(nearest, r);
      farthest = std::max(farthest, r);
    }
  }
  EXPECT_GT(nearest, 100000);
  EXPECT_LT(farthest, 250000);
}

TEST_F(CircleTest, ARadiusOfZeroIsTakenAsOne) {
  aircraft_->World = {1000, 100000, 0};
  CircleToPoint(*aircraft_, Coords3D{0, 100000, 0}, 0);
  EXPECT_EQ(Intercept().hdg, ANGLES(0xC000));
}

// ---- GroupHasStep ----

class GroupStepTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    for (UWord i = 0; i < 4; ++i) {
      aircraft_.push_back(std::make_unique<TestAircraft>(fighter_.get(), 0x1300 + i));
    }
    // Two flights of two: 0 leads 1, 2 leads 3; flight 2 follows flight 0.
    A(0).follower = &A(1);
    A(1).leader = &A(0);
    A(1).formation = 0x10;
    A(0).fly.nextflight = &A(2);
    A(2).fly.leadflight = &A(0);
    A(2).formation = 0x01;
    A(2).follower = &A(3);
    A(3).leader = &A(2);
    A(3).formation = 0x11;
    for (auto& a : aircraft_) {
      a->ai.ManStep = 1;
      a->ai.aiflag = 1;  // a flag beside the step
    }
  }
  TestAircraft& A(int i) { return *aircraft_[static_cast<size_t>(i)]; }
  std::vector<std::unique_ptr<TestAircraft>> aircraft_;
};

TEST_F(GroupStepTest, FindsAStepAnywhereInTheGroup) {
  EXPECT_FALSE(GroupHasStep(A(0), 2));
  EXPECT_TRUE(GroupHasStep(A(0), 1));
  A(3).ai.ManStep = 2;
  EXPECT_TRUE(GroupHasStep(A(0), 2));
  A(3).ai.ManStep = 0x02;
  EXPECT_TRUE(GroupHasStep(A(0), 2));
}

TEST_F(GroupStepTest, ThePlayersSeenAircraftStandsForItsGhost) {
  AirStruc seen;
  Persons2::PlayerGhostAC = &A(3);
  Persons2::PlayerSeenAC = &seen;
  seen.ai.ManStep = 2;
  EXPECT_TRUE(GroupHasStep(A(0), 2));
  // The ghost's own (stale) copy is not read.
  seen.ai.ManStep = 1;
  A(3).ai.ManStep = 2;
  EXPECT_FALSE(GroupHasStep(A(0), 2));
}

}  // namespace
