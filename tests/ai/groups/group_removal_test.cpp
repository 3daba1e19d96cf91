// Taking an aircraft out of its formation: the successor takes its place and links, the
// known-aircraft entry of a group's first aircraft follows, and target links break both ways.

#include "ai/groups/group_removal.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/engagement/known_aircraft.h"
#include "sim/routes/routes.h"
#include "world/item_air_struc.h"

namespace {

bool Known(const AirStruc* a) {
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    if (known_aircraft::At(n) == a) return true;
  }
  return false;
}

// Two flights: lead (group leader) with wingmen w1, w2; second flight s with wingman s1. The
// places are in the formation byte; formpos is the group's layout, which no removal changes.
class GroupRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lead_.follower = &w1_;
    w1_.leader = &lead_;
    w1_.formation = 0x10;
    w1_.follower = &w2_;
    w2_.leader = &lead_;
    w2_.formation = 0x20;
    lead_.fly.nextflight = &s_;
    s_.fly.leadflight = &lead_;
    s_.formation = 1;
    s_.follower = &s1_;
    s1_.leader = &s_;
    s1_.formation = 0x11;
    for (AirStruc* a : All()) a->formpos = kLayout;
  }
  std::vector<AirStruc*> All() { return {&lead_, &w1_, &w2_, &s_, &s1_}; }
  void ExpectLayoutKept() {
    for (AirStruc* a : All()) EXPECT_EQ(a->formpos, kLayout);
  }
  // The known-aircraft entry that holds the aircraft (the table picks it at random); -1 none.
  static SLong SlotOf(const AirStruc* aircraft) {
    for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
      if (known_aircraft::At(i) == aircraft) return i;
    }
    return -1;
  }
  static constexpr UWord kLayout = 0x0203;  // layout 3, joining at the second take-off point
  AirStruc lead_, w1_, w2_, s_, s1_;
};

TEST_F(GroupRemovalTest, WingmanLeavesAndTheChainCloses) {
  w1_.formationword = 0x00ff;
  w2_.formationword = 0x00ff;
  ai_groups::RemoveAcFromGroup(&w1_);
  EXPECT_EQ(lead_.follower, &w2_);
  EXPECT_EQ(w2_.leader, &lead_);
  EXPECT_EQ(w2_.formation, 0x20);
  EXPECT_EQ(w2_.formationword, 0x0003);  // its reached bits start again
  EXPECT_EQ(w1_.leader, nullptr);
  EXPECT_EQ(w1_.follower, nullptr);
  EXPECT_EQ(w1_.formation, 0);
  EXPECT_EQ(lead_.fly.nextflight, &s_);
  ExpectLayoutKept();
}

TEST_F(GroupRemovalTest, GroupLeaderHandsTheGroupToItsWingman) {
  known_aircraft::Add(&lead_);
  const SLong slot = SlotOf(&lead_);
  ASSERT_GE(slot, 0);
  ai_groups::RemoveAcFromGroup(&lead_);
  EXPECT_EQ(w1_.leader, nullptr);
  EXPECT_EQ(w1_.formation, 0);
  EXPECT_EQ(w2_.leader, &w1_);
  EXPECT_EQ(w1_.fly.nextflight, &s_);
  EXPECT_EQ(s_.fly.leadflight, &w1_);
  EXPECT_EQ(known_aircraft::At(slot), &w1_);
  EXPECT_FALSE(Known(&lead_));
  EXPECT_EQ(lead_.follower, nullptr);
  EXPECT_EQ(lead_.fly.nextflight, nullptr);
  // The new leader is the group's first aircraft for everyone in it.
  EXPECT_EQ(FindFormpos0(w2_), &w1_);
  EXPECT_EQ(FindFormpos0(s1_), &w1_);
  ExpectLayoutKept();
}

TEST_F(GroupRemovalTest, LeaderWithoutWingmenHandsTheGroupToTheNextFlight) {
  lead_.follower = nullptr;
  w1_.leader = w2_.leader = nullptr;
  known_aircraft::Add(&lead_);
  const SLong slot = SlotOf(&lead_);
  ASSERT_GE(slot, 0);
  ai_groups::RemoveAcFromGroup(&lead_);
  EXPECT_EQ(s_.fly.leadflight, nullptr);
  EXPECT_EQ(s_.formation, 0);
  EXPECT_EQ(s1_.leader, &s_);
  EXPECT_EQ(known_aircraft::At(slot), &s_);
  ExpectLayoutKept();
}

TEST_F(GroupRemovalTest, SecondFlightsWingmanTakesOverTheFlightAndStaysInTheGroup) {
  ai_groups::RemoveAcFromGroup(&s_);
  EXPECT_EQ(s1_.leader, nullptr);
  EXPECT_EQ(s1_.formation, 1);
  EXPECT_EQ(s1_.fly.leadflight, &lead_);
  EXPECT_EQ(lead_.fly.nextflight, &s1_);
  EXPECT_EQ(FindFormpos0(s1_), &lead_);
  EXPECT_EQ(s_.formation, 0);
  ExpectLayoutKept();
}

TEST_F(GroupRemovalTest, LoneKnownAircraftLeavesTheTable) {
  AirStruc alone;
  known_aircraft::Add(&alone);
  const SLong slot = SlotOf(&alone);
  ASSERT_GE(slot, 0);
  ai_groups::RemoveAcFromGroup(&alone);
  EXPECT_EQ(known_aircraft::At(slot), nullptr);
  EXPECT_FALSE(Known(&alone));
}

TEST_F(GroupRemovalTest, TargetLinksBreakBothWays) {
  AirStruc target, attacker;
  w1_.ai.unfriendly = &target;
  target.ai.attacker = &w1_;
  w1_.ai.attacker = &attacker;
  attacker.ai.unfriendly = &w1_;
  ai_groups::RemoveAcFromGroup(&w1_);
  EXPECT_EQ(target.ai.attacker, nullptr);
  EXPECT_EQ(attacker.ai.unfriendly, nullptr);
  EXPECT_EQ(w1_.ai.unfriendly, nullptr);
  EXPECT_EQ(w1_.ai.attacker, nullptr);
}

}  // namespace
