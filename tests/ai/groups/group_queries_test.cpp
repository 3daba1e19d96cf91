// The AI's group queries and its decisions on targets and routes.

#include "ai/groups/group_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/support/group_layout.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/waypoint.h"

namespace {

// A group: leader with a wingman, and a second flight.
class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    leader_.uniqueID.count = 0x1300;
    wing_.uniqueID.count = 0x1301;
    second_.uniqueID.count = 0x1302;
    wing_.formation = 0x10;
    wing_.leader = &leader_;
    leader_.follower = &wing_;
    second_.formation = 1;
    second_.fly.leadflight = &leader_;
    leader_.fly.nextflight = &second_;
  }
  AirStruc leader_, wing_, second_;
};

TEST_F(GroupTest, BuddyIsTheFirstOfLeaderFollowerNextAndLeadFlight) {
  EXPECT_EQ(ai_groups::FindBuddy(&wing_), &leader_);
  EXPECT_EQ(ai_groups::FindBuddy(&leader_), &wing_);
  EXPECT_EQ(ai_groups::FindBuddy(&second_), &leader_);
  leader_.follower = nullptr;
  EXPECT_EQ(ai_groups::FindBuddy(&leader_), &second_);
  AirStruc alone;
  EXPECT_EQ(ai_groups::FindBuddy(&alone), nullptr);
  EXPECT_EQ(ai_groups::FindBuddy(nullptr), nullptr);
}

TEST_F(GroupTest, SquadronSizePlayerAndFirstAircraftComeFromTheWholeGroup) {
  EXPECT_EQ(ai_groups::CountSquadronSize(&second_), 3);
  EXPECT_EQ(ai_groups::FindSAGLeader(&wing_), &leader_);
  EXPECT_EQ(ai_groups::PlayerInSquadron(&wing_), nullptr);
  Persons2::PlayerGhostAC = &second_;
  EXPECT_EQ(ai_groups::PlayerInSquadron(&wing_), &second_);
  Persons2::PlayerGhostAC = nullptr;
  // An unexpanded group record counts the aircraft it stands for.
  AirStruc group;
  group.uniqueID.count = 4700;
  group.fly.numinsag = 6;
  EXPECT_EQ(ai_groups::CountSquadronSize(&group), 6);
  EXPECT_EQ(ai_groups::FindSAGLeader(&group), &group);
  group.fly.expandedsag = &leader_;
  EXPECT_EQ(ai_groups::FindSAGLeader(&group), &leader_);
  EXPECT_EQ(ai_groups::CountSquadronSize(&group), 3);
  item ground;
  EXPECT_EQ(ai_groups::CountSquadronSize(&ground), 0);
}

TEST_F(GroupTest, GroupWaypointIsSetForEveryMember) {
  WayPoint wp;
  ai_groups::SetGroupWaypoint(&wing_, &wp);
  EXPECT_EQ(leader_.waypoint, &wp);
  EXPECT_EQ(wing_.waypoint, &wp);
  EXPECT_EQ(second_.waypoint, &wp);
}

TEST(WaypointByNameTest, SearchesForwardThenBackwardElseGivesTheStart) {
  WayPoint w[5];
  for (int i = 0; i < 4; ++i) {
    w[i].nextwp = &w[i + 1];
    w[i + 1].prevwp = &w[i];
  }
  w[0].wpkind = 9;
  w[3].wpkind = 9;
  w[4].wpkind = 2;
  EXPECT_EQ(ai_groups::FindWaypointByName(&w[1], 9), &w[3]);  // forward first
  EXPECT_EQ(ai_groups::FindWaypointByName(&w[4], 9), &w[3]);  // then backward
  EXPECT_EQ(ai_groups::FindWaypointByName(&w[2], 2), &w[4]);
  EXPECT_EQ(ai_groups::FindWaypointByName(&w[2], 5), &w[2]);  // none: the start
  EXPECT_EQ(ai_groups::FindWaypointByName(nullptr, 5), nullptr);
}

TEST(DamageTest, BadlyDamagedAboveByte63) {
  AirStruc ac;
  ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  EXPECT_FALSE(ai_groups::IsBadlyDamaged(&ac));
  aircraft_anim::SetByte(ac, aircraft_anim::TAIL, 63);
  EXPECT_FALSE(ai_groups::IsBadlyDamaged(&ac));
  aircraft_anim::SetByte(ac, aircraft_anim::ENGINERIGHT, 64);
  EXPECT_TRUE(ai_groups::IsBadlyDamaged(&ac));
  ac.ReleaseAnim();
}

// The movement code's group leader, over groups laid out as the loader lays them out: every
// member finds the group's first aircraft, and an escort's first aircraft, whose lead flight is
// the leader of the group it escorts, stays the leader of its own group.
TEST(MovementGroupLeaderTest, EveryMemberFindsTheFirstOfItsOwnGroup) {
  for (const grouplayout::GroupShape& shape : grouplayout::kShapes) {
    SCOPED_TRACE(shape.name);
    // Two flights of the shape, escorting a bomber group of one flight.
    std::vector<AirStruc> escorted(3), escort(2 * static_cast<size_t>(shape.size));
    std::vector<AirStruc*> bombers, fighters;
    for (AirStruc& a : escorted) bombers.push_back(&a);
    for (AirStruc& a : escort) fighters.push_back(&a);
    grouplayout::LayOut(bombers, grouplayout::kVicOfThree);
    grouplayout::LayOut(fighters, shape);
    escort.front().fly.leadflight = &escorted.front();  // the loader's follower-group link

    for (size_t i = 0; i < escort.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(FindGroupLeader(escort[i]), &escort.front());
      EXPECT_EQ(escort[i].SquadronAircraftCount(), static_cast<SLong>(escort.size()));
    }
    for (AirStruc& b : escorted) EXPECT_EQ(FindGroupLeader(b), &escorted.front());
  }
}

}  // namespace
