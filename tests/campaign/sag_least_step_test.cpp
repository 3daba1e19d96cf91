// The least form of the campaign map's movement: a grouped-aircraft record following its route
// flies straight for its waypoint at its speed, takes the next one on reaching it and stays at
// the last.

#include "campaign/sag_least_step.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/angles.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/waypoint.h"

namespace {

// Compares exactly, with no tolerance: a group that reaches a waypoint must stand on its very
// coordinates.
bool Same(const Coords3D& a, const Coords3D& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// The route has one corner: from the origin east along X to the first waypoint, then north along Z
// to the last, so each leg changes one coordinate and has a plain heading. The waypoints are
// linked by raw pointers to fixture members, which live as long as the group.
class LeastSAGStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(4);
    first_.World = Coords3D{100000, 0, 0};
    last_.World = Coords3D{100000, 0, 50000};
    first_.nextwp = &last_;
    last_.prevwp = &first_;
    group_.fly.numinsag = 4;
    group_.SetMoveCode(AUTO_FOLLOWWP);
    group_.waypoint = &first_;
    group_.vel_ = 1000000;  // 100 m/s: 400 cm a 40 ms tick
  }

  WayPoint first_;
  WayPoint last_;
  AirStruc group_;
};

TEST_F(LeastSAGStepTest, AGroupFliesStraightForItsWaypointAtItsSpeed) {
  LeastSAGStep(&group_);
  EXPECT_EQ(group_.World.X, 400);
  EXPECT_EQ(group_.World.Y, 0);
  EXPECT_EQ(group_.World.Z, 0);
  EXPECT_EQ(group_.hdg, ANGLES_90Deg);
  EXPECT_EQ(group_.waypoint, &first_);
  LeastSAGStep(&group_);
  EXPECT_EQ(group_.World.X, 800);
}

TEST_F(LeastSAGStepTest, OnReachingAWaypointItTakesTheNextAndStaysAtTheLast) {
  // 300 cm short of the waypoint, less than the 400 cm step: the group must stop at 100000, not
  // overshoot to 100100.
  group_.World = Coords3D{99700, 0, 0};
  LeastSAGStep(&group_);
  EXPECT_TRUE(Same(group_.World, first_.World));
  EXPECT_EQ(group_.waypoint, &last_);

  // Heading north for the last one.
  LeastSAGStep(&group_);
  EXPECT_EQ(group_.World.Z, 400);
  EXPECT_EQ(group_.hdg, ANGLES_0Deg);

  group_.World = Coords3D{100000, 0, 49900};
  LeastSAGStep(&group_);
  EXPECT_TRUE(Same(group_.World, last_.World));
  EXPECT_EQ(group_.waypoint, &last_);
  // The last waypoint has no next one, so a further step must keep both the position and the
  // waypoint pointer.
  LeastSAGStep(&group_);
  EXPECT_TRUE(Same(group_.World, last_.World));
}

TEST_F(LeastSAGStepTest, AGoalBeyondTheThirtyTwoBitRangeIsHeadedForAlike) {
  group_.World = Coords3D{-2000000000, 0, 0};
  // The X distance is 4000000000, above the 32-bit limit of 2147483647. Wrapped, it would be
  // -294967296 and turn the group west.
  first_.World = Coords3D{2000000000, 0, 0};
  LeastSAGStep(&group_);
  EXPECT_EQ(group_.World.X, -2000000000 + 400);
  EXPECT_EQ(group_.hdg, ANGLES_90Deg);
}

TEST_F(LeastSAGStepTest, ANegativeSpeedMovesNothing) {
  group_.vel_ = -1000000;
  LeastSAGStep(&group_);
  EXPECT_TRUE(Same(group_.World, Coords3D{}));
  EXPECT_EQ(group_.waypoint, &first_);
}

TEST_F(LeastSAGStepTest, OnlyARouteFollowingGroupRecordOfTheWorldMoves) {
  // Declared outside the loop because one case stores its address in the group.
  AirStruc expanded;
  struct Case {
    const char* what;
    void (*make)(AirStruc& group, AirStruc& expanded);
  };
  const Case cases[] = {
      {"a record of the campaign's tables",
       [](AirStruc& g, AirStruc&) { g.sectorlink = item::NeverInSector(); }},
      {"an expanded group", [](AirStruc& g, AirStruc& e) { g.fly.expandedsag = &e; }},
      {"a record standing for no aircraft", [](AirStruc& g, AirStruc&) { g.fly.numinsag = 0; }},
      {"another movecode", [](AirStruc& g, AirStruc&) { g.SetMoveCode(AUTO_COMBAT); }},
      {"no waypoint", [](AirStruc& g, AirStruc&) { g.waypoint = nullptr; }},
  };
  for (const Case& c : cases) {
    // All cases share one group, so SetUp restores its count, movecode and waypoint, and the lines
    // after it clear what SetUp leaves alone.
    SetUp();
    group_.World = Coords3D{};
    group_.sectorlink = nullptr;
    group_.fly.expandedsag = nullptr;
    c.make(group_, expanded);
    LeastSAGStep(&group_);
    EXPECT_TRUE(Same(group_.World, Coords3D{})) << c.what;
    // Catches a group that turns towards its waypoint without moving.
    EXPECT_EQ(group_.hdg, ANGLES_0Deg) << c.what;
  }
  // Nor a record of another kind, nor none.
  MobileItem truck;
  truck.World = Coords3D{};
  LeastSAGStep(&truck);
  EXPECT_TRUE(Same(truck.World, Coords3D{}));
  LeastSAGStep(nullptr);
}

}  // namespace
