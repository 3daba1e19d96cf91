// Ground vehicles: the speed they can hold on a slope, their turn at thirty degrees a second,
// driving to a waypoint (slowing for sharp turns, driving on unsteered once settled), driving in
// column, and the corner where a column vehicle starts to turn.

#include <cmath>

#include "sim/support/movement_test_support.h"
#include "sim/ground/ground_movement.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "world/waypoint.h"

namespace {

using movetest::MakeLorry;
using movetest::MovementTest;

class GroundTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    lorry_ = MakeLorry();
    vehicle_.classtype = lorry_.get();
    vehicle_.SetMoveCode(GROUND_TAXI);
    vehicle_.SetNationality(2);
    vehicle_.World = {0, 0, 0};
    waypoint_.World = {0, 0, 1000000};  // 10 km north
  }

  std::unique_ptr<WheeledVehicleInit> lorry_;
  FormationItem vehicle_;
  WayPoint waypoint_;
  World world_;
};

// ---- The slope rule ----

struct SlopeCase {
  const char* name;
  SLong pitch;
  SLong roll;
  UWord slowDownBits;
  UByte formation;
  SLong limit;
};
void PrintTo(const SlopeCase& c, std::ostream* os) {
  *os << c.name;
}
class SlopeTest : public GroundTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, TheLimitFollowsThePitchAndTheFormationsRequest) {
  const SlopeCase& c = GetParam();
  vehicle_.pitch = ANGLES(c.pitch);
  vehicle_.roll = ANGLES(c.roll);
  vehicle_.formationword = static_cast<UWord>(0x0100 | c.slowDownBits);
  vehicle_.formation = c.formation;
  EXPECT_EQ(ground_movement::SlopeSpeedLimit(vehicle_), c.limit);
  EXPECT_EQ(vehicle_.formationword, 0x0100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlopeTest,
    ::testing::Values(
        SlopeCase{"level", 0, 0, 0, 0, 250000},
        // Downhill 45 degrees: Maxvel + (MaxDiveVel - Maxvel - 20000) / 2.
        SlopeCase{"downhill", -0x2000, 0, 0, 0, 250000 + 80000 / 2},
        // Steeply downhill the dive speed less 20000 bounds it.
        SlopeCase{"steep_downhill", -0x4000, 0, 0, 0, 330000},
        // Uphill at half the best climbing pitch, wings level: 150000 + 100000 / 2 x 15110 / 15110.
        SlopeCase{"uphill", 1000, 0, 0, 0, 200000},
        // Beyond the climbing pitch the limit falls under the floor of 178816.
        SlopeCase{"steep_uphill", 3000, 0, 0, 0, 178816},
        SlopeCase{"slow_down_first_in_flight", 0, 0, 1, 0x05, 250000 - 80000},
        SlopeCase{"slow_down_behind", 0, 0, 2, 0x15, 250000 - 50000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroundTest, TheSpeedMovesByTheAccelerationAndStopsAtTheWantedSpeed) {
  vehicle_.vel_ = 99000;
  EXPECT_FALSE(ground_movement::SpeedForSlope(vehicle_, 100000));
  EXPECT_EQ(vehicle_.vel_, 99400);
  vehicle_.vel_ = 99900;
  EXPECT_TRUE(ground_movement::SpeedForSlope(vehicle_, 100000));
  EXPECT_EQ(vehicle_.vel_, 100000);
  // Never above the slope's limit.
  vehicle_.vel_ = 260000;
  EXPECT_FALSE(ground_movement::SpeedForSlope(vehicle_, 400000));
  EXPECT_EQ(vehicle_.vel_, 259600);
}

TEST_F(GroundTest, AGroundItemTurnsThirtyDegreesASecondAndSnapsWhenClose) {
  Intercept().hdg = ANGLES(0x4000);
  vehicle_.roll = ANGLES(300);
  EXPECT_FALSE(ground_movement::TurnToHdgIntercept(vehicle_));
  EXPECT_EQ(vehicle_.hdg, ANGLES(5461 * 4 / 100));
  EXPECT_EQ(vehicle_.roll, ANGLES_0Deg);
  vehicle_.hdg = ANGLES(0x4000 + 200);
  EXPECT_TRUE(ground_movement::TurnToHdgIntercept(vehicle_));
  EXPECT_EQ(vehicle_.hdg, ANGLES(0x4000));
}

// ---- GROUND_TAXI ----

TEST_F(GroundTest, AVehicleDrivesTowardItsWaypointAtItsCruisingSpeedOnTheGround) {
  vehicle_.waypoint = &waypoint_;
  vehicle_.World.Y = 500;
  vehicle_.vel_y = 777;
  for (int i = 0; i < 300; ++i) GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 100000);
  EXPECT_EQ(vehicle_.hdg, ANGLES_0Deg);
  EXPECT_EQ(vehicle_.vel_y, 0);
  EXPECT_EQ(vehicle_.World.Y, 500);
  EXPECT_EQ(vehicle_.World.X, 0);
  EXPECT_GT(vehicle_.World.Z, 0);
}

TEST_F(GroundTest, TheWaypointsSpeedComesBeforeTheCruisingSpeed) {
  vehicle_.waypoint = &waypoint_;
  waypoint_.wpspeed = 60000;
  vehicle_.vel_ = 60000;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 60000);
}

TEST_F(GroundTest, AVehicleTurningMoreThanThirtyDegreesSlowsInProportion) {
  vehicle_.waypoint = &waypoint_;
  vehicle_.hdg = ANGLES(0x4000);  // east, the waypoint north: 90 degrees to turn
  vehicle_.vel_ = 100000;
  GroundTaxi(vehicle_, world_);
  // Wanted 100000 x (0x8000 - 0x4000) / 0x8000 = 50000; it brakes by 400 a frame toward it.
  EXPECT_EQ(vehicle_.vel_, 99600);
  vehicle_.vel_ = 50100;
  vehicle_.hdg = ANGLES(0x4000);
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 50000);
}

TEST_F(GroundTest, ASettledVehicleDrivesOnUnsteeredUntilSixSecondsBeforeItsWaypoint) {
  vehicle_.waypoint = &waypoint_;
  vehicle_.vel_ = 100000;
  // 300 m at 10 m/s: 30 seconds to go; it steers again 6 seconds before.
  waypoint_.World.Z = 30000;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.manoeuvretime, 2400);
  // Far away it drives at most 30 seconds unsteered.
  vehicle_.World.Z = 0;
  waypoint_.World.Z = 1000000;
  vehicle_.manoeuvretime = 0;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.manoeuvretime, 3000);
  // While the countdown runs it keeps its velocity even when the waypoint moves.
  waypoint_.World = {1000000, 0, 0};
  const SLong vz = vehicle_.vel_z;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_z, vz);
  EXPECT_EQ(vehicle_.hdg, ANGLES_0Deg);
  // A roll asks for steering at once.
  vehicle_.roll = ANGLES(1);
  GroundTaxi(vehicle_, world_);
  EXPECT_NE(vehicle_.hdg, ANGLES_0Deg);
  EXPECT_EQ(vehicle_.roll, ANGLES_0Deg);
}

TEST_F(GroundTest, AStoppedVehicleIsGivenTheLeastSpeedSoItsTimeToArriveIsKnown) {
  lorry_->WFields().MaxAccel = 0;
  vehicle_.waypoint = &waypoint_;
  vehicle_.vel_ = 0;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 1);
}

TEST_F(GroundTest, AVehicleInColumnCopiesItsLeaderOnTheSameWaypoint) {
  FormationItem leader;
  leader.waypoint = &waypoint_;
  leader.vel_x = 3000;
  leader.vel_z = 40000;
  leader.vel_ = 40112;
  leader.hdg = ANGLES(700);
  leader.pitch = ANGLES(10);
  leader.roll = ANGLES(0);
  vehicle_.leader = &leader;
  vehicle_.waypoint = &waypoint_;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 40112);
  EXPECT_EQ(vehicle_.hdg, ANGLES(700));
  EXPECT_EQ(vehicle_.pitch, ANGLES(10));
  EXPECT_EQ(vehicle_.World.X, 3000 * 4 / 10000);
  EXPECT_EQ(vehicle_.World.Z, 40000 * 4 / 10000);
  // On another waypoint it drives on its own.
  WayPoint other;
  leader.waypoint = &other;
  GroundTaxi(vehicle_, world_);
  EXPECT_EQ(vehicle_.pitch, ANGLES_0Deg);
}

// ---- GROUND_CORNERUPTO ----

TEST_F(GroundTest, WithoutALeaderTheCornerIsJustDriving) {
  vehicle_.SetMoveCode(GROUND_CORNERUPTO);
  vehicle_.waypoint = &waypoint_;
  GroundCornerUpTo(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_TAXI);
  EXPECT_EQ(vehicle_.Nationality(), 2);
  EXPECT_GT(vehicle_.vel_, 0);
}

class CornerTest : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    leader_.World = {0, 0, 100000};
    leader_.hdg = ANGLES_0Deg;
    vehicle_.SetMoveCode(GROUND_CORNERUPTO);
    vehicle_.leader = &leader_;
    vehicle_.formation = 0x10;  // first place behind: 50 m right and 50 m back
    vehicle_.waypoint = &waypoint_;
    vehicle_.World = {5000, 0, 95000};
    vehicle_.vel_ = 100000;
    vehicle_.vel_z = 100000;
  }
  FormationItem leader_;
};

TEST_F(CornerTest, WhileTheCornerIsNinetyDegreesOrMoreAwayItDrivesOn) {
  waypoint_.World = {1000000, 0, 95000};  // due east: a right angle
  GroundCornerUpTo(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_CORNERUPTO);
  EXPECT_EQ(vehicle_.World.Z, 95000 + 40);
  EXPECT_EQ(vehicle_.vel_, 100000);
}

TEST_F(CornerTest, AtTheCornerItTakesItsSlotAndSlowsForTheInsideOfTheTurn) {
  // Ahead and to the right: a right turn, with the vehicle on its inside.
  waypoint_.World = {1000000, 0, 1000000};
  GroundCornerUpTo(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_CORNERTURN);
  EXPECT_EQ(vehicle_.Nationality(), 2);
  // Its slot: 50 m to the side and 50 m back of the leader.
  EXPECT_NEAR(std::abs(vehicle_.World.X), 5000, 1);
  EXPECT_NEAR(vehicle_.World.Z, 100000 - 5000, 1);
  // The leader's arc: 10 m/s at 1000 units a second is a radius of 104 m (10428 cm); the
  // vehicle 50 m inside it goes at (10428 - 5000) / 10428 of the speed.
  const double radius = 100000 / (1000 * 0.009589);
  EXPECT_NEAR(vehicle_.vel_, 100000 * (radius - 5000) / radius, 2);
}

}  // namespace
