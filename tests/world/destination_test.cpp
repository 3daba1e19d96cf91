// Where route points lie: the destination of an aircraft and of a waypoint on its own.

#include "world/destination.h"

#include <gtest/gtest.h>

#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/waypoint.h"
#include "world/world_hooks.h"

namespace {

// Ground 1000 high everywhere.
constexpr SLong kGround = 1000;

class DestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LandscapeHooks landscape;
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
  }

  static void ExpectCell(const DestinationCell& cell, SLong x, SLong y, SLong z, SLong radius) {
    EXPECT_EQ(cell.pos.X, x);
    EXPECT_EQ(cell.pos.Y, y);
    EXPECT_EQ(cell.pos.Z, z);
    EXPECT_EQ(cell.radius, radius);
  }

  AirStruc aircraft_;
  WayPoint waypoint_;
  item target_;
  item base_;
};

TEST_F(DestinationTest, WaypointWithATargetIsAnOffsetFromIt) {
  target_.World = {100000, 2000, -50000};
  waypoint_.World = {10, 20000, 30};
  waypoint_.target = &target_;
  waypoint_.wprange = 7000;
  aircraft_.waypoint = &waypoint_;
  ExpectCell(aircraft_.CurrentDesPos(), 100010, 22000, -49970, 7000);
  // The cell is shared: the result is the global cell.
  EXPECT_EQ(&aircraft_.CurrentDesPos(), &Destination_Cell);
  ExpectCell(WaypointDesPos(waypoint_), 100010, 22000, -49970, 7000);
}

TEST_F(DestinationTest, HeightOfZeroOrLessIsAboveTheGround) {
  target_.World = {0, 0, 0};
  waypoint_.target = &target_;
  aircraft_.waypoint = &waypoint_;
  struct Case {
    SLong offset;
    SLong expected;
  };
  for (const Case& c : {Case{-5000, kGround + 5000}, Case{0, kGround}, Case{1, 1}}) {
    waypoint_.World.Y = c.offset;
    EXPECT_EQ(aircraft_.CurrentDesPos().pos.Y, c.expected) << c.offset;
    EXPECT_EQ(WaypointDesPos(waypoint_).pos.Y, c.expected) << c.offset;
  }
}

TEST_F(DestinationTest, WithoutATargetTheRouteRecordIsTheReference) {
  item route;
  route.World = {500, 600, 700};
  aircraft_.fly.route = &route;
  waypoint_.World = {1, -2000, 3};
  aircraft_.waypoint = &waypoint_;
  ExpectCell(aircraft_.CurrentDesPos(), 501, kGround + 1400, 703, 0);

  // A route point that names a target hands on the target's position.
  WayPoint routePoint;
  routePoint.World = {9, 9, 9};
  target_.World = {40000, 50000, 60000};
  routePoint.target = &target_;
  aircraft_.fly.route = &routePoint;
  ExpectCell(aircraft_.CurrentDesPos(), 40001, 48000, 60003, 0);
}

TEST_F(DestinationTest, WaypointWithNeitherTargetNorRouteStandsAsItIs) {
  waypoint_.World = {5, -300, 6};
  waypoint_.wprange = 42;
  aircraft_.waypoint = &waypoint_;
  ExpectCell(aircraft_.CurrentDesPos(), 5, -300, 6, 42);
  ExpectCell(WaypointDesPos(waypoint_), 5, -300, 6, 42);
  // A target still pending counts as none.
  waypoint_.target = WayPoint::PendingTarget();
  ExpectCell(aircraft_.CurrentDesPos(), 5, -300, 6, 42);
  ExpectCell(WaypointDesPos(waypoint_), 5, -300, 6, 42);
}

TEST_F(DestinationTest, PastTheRouteTheAircraftMakesForItsHomeBase) {
  base_.World = {123, 4000, 456};
  aircraft_.ai.homebase = &base_;
  ExpectCell(aircraft_.CurrentDesPos(), 123, 84000, 456, 160000);
  // A base far below sea level: the point is taken above the ground.
  base_.World.Y = -100000;
  ExpectCell(aircraft_.CurrentDesPos(), 123, kGround + 20000, 456, 160000);
  // No home base: it holds where it is.
  aircraft_.ai.homebase = nullptr;
  aircraft_.World = {7, 8, 9};
  ExpectCell(aircraft_.CurrentDesPos(), 7, 80008, 9, 160000);
}

}  // namespace
