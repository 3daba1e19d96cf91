// Taking aircraft and group records out of their formations: the successor's inheritance, the
// groups the AI knows, the group records, the pilotless aircraft leaving its flight, a whole
// flight leaving, and the release before a movecode change.

#include <vector>

#include <gtest/gtest.h>

#include "ai/groups/group_queries.h"
#include "ai/groups/group_removal.h"
#include "ai/engagement/known_aircraft.h"
#include "group_test_support.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace {

using grouptest::Fleet;
using grouptest::kLuftwaffe;
using grouptest::kRaf;

bool KnownAnywhere(const AirStruc* a) {
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    if (known_aircraft::At(n) == a) return true;
  }
  return false;
}

// Bombers from a group record (record R expanded to b1, b2), an escort group (e1 with wingman
// e2) hanging on the bombers' first aircraft, and an enemy group (x1 with wingman x2). The AI
// knows R, e1 and x1.
class GroupRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grouptest::InstallAiHooks();
    record_ = &fleet_.GroupRecord(0x2000, kLuftwaffe, 2);
    auto bombers = fleet_.Group({2}, kLuftwaffe, 0x1000);
    b1_ = bombers[0][0];
    b2_ = bombers[0][1];
    grouptest::Expand(*record_, *b1_);
    auto escort = fleet_.Group({2}, kLuftwaffe, 0x1100);
    e1_ = escort[0][0];
    e2_ = escort[0][1];
    e1_->fly.leadflight = b1_;
    auto enemy = fleet_.Group({2}, kRaf, 0x1200);
    x1_ = enemy[0][0];
    x2_ = enemy[0][1];
    for (AirStruc* known : {record_, e1_, x1_}) known_aircraft::Add(known);
  }
  Fleet fleet_;
  AirStruc *record_ = nullptr, *b1_ = nullptr, *b2_ = nullptr, *e1_ = nullptr, *e2_ = nullptr,
           *x1_ = nullptr, *x2_ = nullptr;
};

TEST_F(GroupRecordTest, FirstAircraftHandsTheRecordAndTheEscortToItsWingman) {
  x2_->ai.unfriendly = b1_;  // a wingman of a known group targets the leaving aircraft
  ai_groups::RemoveAcFromGroup(b1_);
  EXPECT_EQ(record_->fly.expandedsag, b2_);
  EXPECT_EQ(b2_->fly.expandedsag, record_);
  EXPECT_EQ(b2_->formation, 0);
  EXPECT_EQ(b2_->leader, nullptr);
  EXPECT_EQ(e1_->fly.leadflight, b2_);
  EXPECT_EQ(x2_->ai.unfriendly, nullptr);
  EXPECT_EQ(b1_->fly.expandedsag, nullptr);
  EXPECT_TRUE(KnownAnywhere(record_));
  EXPECT_EQ(ai_groups::FindGroupLeader(e2_), e1_);
  EXPECT_EQ(ai_groups::CountSquadronSize(record_), 1);
}

TEST_F(GroupRecordTest, LastAircraftLeavingEndsTheRecordAndEveryReferenceToIt) {
  // The enemy's first aircraft targets the record, whose target is the enemy's wingman; the
  // escort follows the record itself, which follows another record.
  AirStruc& other = fleet_.GroupRecord(0x2100, kLuftwaffe, 3);
  known_aircraft::Add(&other);
  record_->fly.leadflight = &other;
  e1_->fly.leadflight = record_;
  x1_->ai.unfriendly = record_;
  record_->ai.attacker = x1_;
  record_->ai.unfriendly = x2_;
  x2_->ai.attacker = record_;
  x1_->SetMoveCode(AUTO_COMBAT);
  x1_->formationword = 0x00ff;

  ai_groups::RemoveAcFromGroup(b2_);
  EXPECT_EQ(record_->MoveCode(), 0);  // not yet: b1 still flies
  ai_groups::RemoveAcFromGroup(b1_);

  EXPECT_EQ(record_->MoveCode(), ai_groups::kMoveCodeGroupGone);
  EXPECT_EQ(record_->Nationality(), kLuftwaffe);
  EXPECT_EQ(record_->fly.expandedsag, nullptr);
  EXPECT_EQ(b1_->fly.expandedsag, nullptr);
  // Its attacker breaks off to its route, its target loses the back link, the escort follows
  // the record's own lead flight.
  EXPECT_EQ(x1_->ai.unfriendly, nullptr);
  EXPECT_EQ(x1_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(x1_->Nationality(), kRaf);
  EXPECT_EQ(x1_->formationword, 0x0003);
  EXPECT_EQ(x2_->ai.attacker, nullptr);
  EXPECT_EQ(e1_->fly.leadflight, &other);
  for (item* link : {record_->ai.unfriendly, record_->ai.attacker,
                     static_cast<item*>(record_->fly.leadflight)}) {
    EXPECT_EQ(link, nullptr);
  }
  EXPECT_TRUE(KnownAnywhere(record_));  // the record stays known
}

TEST_F(GroupRecordTest, RecordRemovalClearsItsReferencesAndSparesItsExpansion) {
  AirStruc& lead = fleet_.GroupRecord(0x2100, kLuftwaffe, 3);
  record_->fly.leadflight = &lead;
  AirStruc& follower = fleet_.GroupRecord(0x2200, kLuftwaffe, 3);
  AirStruc& expansion = fleet_.Aircraft(0x2201, kLuftwaffe);
  grouptest::Expand(follower, expansion);
  follower.fly.leadflight = record_;
  expansion.fly.leadflight = record_;
  expansion.formationword = 0x00ff;
  expansion.manoeuvretime = 300;
  known_aircraft::Add(&follower);
  // An expanded attacker keeps its movecode; its aircraft lose the target.
  follower.ai.unfriendly = record_;
  follower.SetMoveCode(AUTO_COMBAT);
  expansion.ai.unfriendly = record_;
  record_->ai.spotted[2] = x1_;

  ai_groups::RemoveSAGFromGroup(record_);

  EXPECT_EQ(follower.fly.leadflight, &lead);
  EXPECT_EQ(expansion.fly.leadflight, &lead);
  EXPECT_EQ(expansion.formationword, 0x0003);
  EXPECT_EQ(expansion.manoeuvretime, 300);  // only the bits
  EXPECT_EQ(follower.ai.unfriendly, nullptr);
  EXPECT_EQ(follower.MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(expansion.ai.unfriendly, nullptr);
  EXPECT_EQ(record_->ai.spotted[2], nullptr);
  EXPECT_EQ(record_->fly.leadflight, nullptr);
  // The record still stands for its bombers.
  EXPECT_EQ(record_->fly.expandedsag, b1_);
}

TEST_F(GroupRecordTest, RecordRemovalReachesTheRecordOfAKnownExpandedAircraft) {
  // The AI knows the escort by its first aircraft; the escort's record and that aircraft both
  // follow the bombers' record, which follows another record.
  AirStruc& lead = fleet_.GroupRecord(0x2100, kLuftwaffe, 3);
  record_->fly.leadflight = &lead;
  AirStruc& escortRecord = fleet_.GroupRecord(0x2200, kLuftwaffe, 2);
  grouptest::Expand(escortRecord, *e1_);
  escortRecord.fly.leadflight = record_;
  escortRecord.formationword = 0x00ff;
  e1_->fly.leadflight = record_;

  ai_groups::RemoveSAGFromGroup(record_);

  EXPECT_EQ(e1_->fly.leadflight, &lead);
  EXPECT_EQ(escortRecord.fly.leadflight, &lead);
  EXPECT_EQ(escortRecord.formationword, 0x0003);
}

TEST_F(GroupRecordTest, RemovingAGroupRecordAsAnAircraftIsTheRecordRemoval) {
  x1_->ai.unfriendly = record_;
  ai_groups::RemoveAcFromGroup(record_);
  EXPECT_EQ(x1_->ai.unfriendly, nullptr);
  EXPECT_EQ(record_->fly.expandedsag, b1_);  // the aircraft links stay
  EXPECT_EQ(b1_->follower, b2_);
  // And an aircraft given to RemoveSAGFromGroup leaves its group.
  ai_groups::RemoveSAGFromGroup(b2_);
  EXPECT_EQ(b1_->follower, nullptr);
}

TEST_F(GroupRecordTest, MovecodeChangeReleasesARecordButKeepsAnAircraftsGroup) {
  x1_->ai.unfriendly = record_;
  // An aircraft changing movecode stays in its group and keeps its target.
  e2_->ai.unfriendly = x2_;
  SetMoveCode(*e2_, AUTO_COMBAT);
  EXPECT_EQ(e2_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(e2_->leader, e1_);
  EXPECT_EQ(e1_->follower, e2_);
  EXPECT_EQ(e2_->ai.unfriendly, x2_);
  // A group record's movecode change first drops every reference to it.
  SetMoveCode(*record_, AUTO_FOLLOWWP);
  EXPECT_EQ(x1_->ai.unfriendly, nullptr);
}

// The player's seen aircraft leaves after its ghost, which the group's links name; the
// controlled aircraft closes the in-flight menus first.
TEST(GroupRemovalEdgeTest, PlayersSeenAircraftTakesItsGhostOutFirst) {
  Fleet fleet;
  auto g = fleet.Group({3}, kRaf, 0x1000);
  AirStruc& seen = fleet.Aircraft(0x1100, kRaf);
  AirStruc* ghost = g[0][1];
  seen.leader = ghost->leader;
  seen.follower = ghost->follower;
  seen.formation = ghost->formation;
  Persons2::PlayerGhostAC = ghost;
  Persons2::PlayerSeenAC = &seen;
  Manual_Pilot.ControlledAC2 = &seen;
  static int closed;
  closed = 0;
  ViewsHooks views = GetViewsHooks();
  views.closeMenus = [] { ++closed; };
  SetViewsHooks(views);

  ai_groups::RemoveAcFromGroup(&seen);

  EXPECT_EQ(closed, 1);
  EXPECT_EQ(g[0][0]->follower, g[0][2]);
  EXPECT_EQ(ghost->leader, nullptr);
  EXPECT_EQ(seen.leader, nullptr);
  EXPECT_EQ(seen.follower, nullptr);
  EXPECT_EQ(g[0][2]->leader, g[0][0]);
}

// Loader-linked group: L, w1, w2 | f2, f2w | f3. RemoveFromFlight cases as a table.
using RemoveFromFlightTest = grouptest::SixAircraftGroupTest<kLuftwaffe>;

TEST_F(RemoveFromFlightTest, LeaderHandsTheFlightToItsFollower) {
  AirStruc* r = ai_groups::RemoveFromFlight(L);
  EXPECT_EQ(r, w1);
  EXPECT_EQ(w1->leader, nullptr);
  EXPECT_EQ(w1->formation, 0);
  EXPECT_EQ(w2->leader, w1);
  EXPECT_EQ(w1->follower, w2);
  // The pilotless aircraft keeps its own links, with its follower as its leader.
  EXPECT_EQ(L->leader, w1);
  EXPECT_EQ(L->follower, w1);
  EXPECT_EQ(L->fly.nextflight, f2);
  EXPECT_EQ(L->MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(L->Nationality(), kLuftwaffe);
  // The second flight's leader moves up too.
  r = ai_groups::RemoveFromFlight(f2);
  EXPECT_EQ(r, f2w);
  EXPECT_EQ(f2w->leader, nullptr);
  EXPECT_EQ(f2w->formation, 1);
}

TEST_F(RemoveFromFlightTest, FollowerLeavesTheChainClosedBehindIt) {
  // From the middle: the leader names the one behind it.
  EXPECT_EQ(ai_groups::RemoveFromFlight(w1), w2);
  EXPECT_EQ(L->follower, w2);
  EXPECT_EQ(w2->leader, L);
  EXPECT_EQ(w1->MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(w1->Nationality(), kLuftwaffe);
  // The last one: the chain ends before it.
  EXPECT_EQ(ai_groups::RemoveFromFlight(w2), nullptr);
  EXPECT_EQ(L->follower, nullptr);
  EXPECT_EQ(L->fly.nextflight, f2);
}

TEST_F(RemoveFromFlightTest, AircraftOutsideItsLeadersChainChangesNoLink) {
  AirStruc& stray = fleet_.Aircraft(0x1500, kLuftwaffe);
  stray.leader = L;
  stray.formation = 0x40;
  stray.follower = w2;
  EXPECT_EQ(ai_groups::RemoveFromFlight(&stray), w2);
  EXPECT_EQ(L->follower, w1);
  EXPECT_EQ(w1->follower, w2);
  EXPECT_EQ(w2->leader, L);
  EXPECT_EQ(stray.MoveCode(), AUTO_NOPPILOT);
  // A lone flight leader: nobody takes over.
  EXPECT_EQ(ai_groups::RemoveFromFlight(f3), nullptr);
  EXPECT_EQ(f3->leader, nullptr);
  EXPECT_EQ(ai_groups::RemoveFromFlight(nullptr), nullptr);
}

TEST_F(RemoveFromFlightTest, ThenRemovedFromItsGroupTheGroupStaysWhole) {
  // The damage walk's order: out of the flight, then (dead) out of the group.
  known_aircraft::Add(L);
  ai_groups::RemoveFromFlight(L);
  ai_groups::RemoveAcFromGroup(L);
  EXPECT_EQ(FindFormpos0(*f2w), w1);
  EXPECT_EQ(w1->fly.nextflight, f2);
  EXPECT_TRUE(KnownAnywhere(w1));
  EXPECT_FALSE(KnownAnywhere(L));
  ai_groups::RemoveFromFlight(f2);
  ai_groups::RemoveAcFromGroup(f2);
  EXPECT_EQ(w1->fly.nextflight, f2w);
  EXPECT_EQ(f2w->fly.nextflight, f3);
  EXPECT_EQ(ai_groups::CountSquadronSize(f3), 4);
}

// A chain that loops back on itself does not hold the removals up.
TEST_F(RemoveFromFlightTest, RemovalsEndOnALoopedChain) {
  w2->follower = w1;
  f3->fly.nextflight = L;
  EXPECT_EQ(ai_groups::RemoveFromFlight(w2), w1);
  // w1 now names itself as follower; leaving, it ends its leader's chain.
  ai_groups::RemoveAcFromGroup(w1);
  EXPECT_EQ(L->follower, nullptr);
  EXPECT_EQ(w1->leader, nullptr);
  EXPECT_EQ(w1->follower, nullptr);
}

TEST_F(RemoveFromFlightTest, HookTakesOnlyAircraft) {
  grouptest::InstallAiHooks();
  WayPoint wp;
  GetAiHooks().removeFromFlight(&wp);
  GetAiHooks().removeFromFlight(w1);
  EXPECT_EQ(L->follower, w2);
}

TEST_F(RemoveFromFlightTest, FlightLeavesItsGroup) {
  // A middle flight: the flight before it names the next one.
  ai_groups::RemoveFlightFromGroup(f2);
  EXPECT_EQ(L->fly.nextflight, f3);
  EXPECT_EQ(f2->fly.nextflight, nullptr);
  EXPECT_EQ(f2->fly.leadflight, nullptr);
  EXPECT_EQ(f2->formation, 0);
  EXPECT_EQ(f2w->leader, f2);  // its own flight stays with it
  EXPECT_EQ(f3->formation, 2);
}

TEST_F(RemoveFromFlightTest, LeadingFlightLeavesAndTheNextLeadsTheGroup) {
  AirStruc& bombers = fleet_.Aircraft(0x1600, kLuftwaffe);
  L->fly.leadflight = &bombers;
  ai_groups::RemoveFlightFromGroup(L);
  EXPECT_EQ(f2->formation, 0);
  EXPECT_EQ(f2->fly.leadflight, &bombers);
  EXPECT_EQ(f2w->fly.leadflight, f2);
  EXPECT_EQ(f3->fly.leadflight, f2);
  EXPECT_EQ(L->fly.nextflight, nullptr);
  EXPECT_EQ(L->fly.leadflight, nullptr);
  EXPECT_EQ(w1->leader, L);
  EXPECT_EQ(FindFormpos0(*f3), f2);
}

}  // namespace
