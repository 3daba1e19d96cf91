// The group queries: leaders, buddies and the player in a group, squadron and formation sizes,
// the nearest enemies and the fights near the player, and the walks over corrupt chains.

#include <vector>

#include <gtest/gtest.h>

#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "group_test_support.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/waypoint.h"

namespace {

using grouptest::Fleet;
using grouptest::kLuftwaffe;
using grouptest::kRaf;

using FormationQueryTest = grouptest::SixAircraftGroupTest<kRaf>;

TEST_F(FormationQueryTest, LeadersOfEveryMember) {
  struct Case {
    AirStruc* aircraft;
    AirStruc* group;
    AirStruc* squadron;
  };
  for (const Case& c :
       std::vector<Case>{{L, L, L}, {w1, L, L}, {w2, L, L}, {f2, L, L}, {f2w, L, L}, {f3, L, L}}) {
    SCOPED_TRACE(c.aircraft->UID());
    EXPECT_EQ(ai_groups::FindGroupLeader(c.aircraft), c.group);
    EXPECT_EQ(ai_groups::FindSquadronLeader(c.aircraft), c.squadron);
    EXPECT_EQ(ai_groups::FindSAGLeader(c.aircraft), L);
  }
  EXPECT_EQ(ai_groups::FindGroupLeader(nullptr), nullptr);
  // A second flight that lost its lead flight has no squadron leader, and leads its own group.
  f2->fly.leadflight = nullptr;
  EXPECT_EQ(ai_groups::FindSquadronLeader(f2w), nullptr);
  EXPECT_EQ(ai_groups::FindGroupLeader(f2w), f2);
}

TEST_F(FormationQueryTest, GroupLeaderThroughAGroupRecordIsItsExpansion) {
  AirStruc& record = fleet_.GroupRecord(0x2000, kRaf, 4);
  f2->fly.leadflight = &record;
  // Unexpanded: the record itself; expanded: its first aircraft.
  EXPECT_EQ(ai_groups::FindGroupLeader(f2w), &record);
  AirStruc& first = fleet_.Aircraft(0x2001, kRaf);
  grouptest::Expand(record, first);
  EXPECT_EQ(ai_groups::FindGroupLeader(f2w), &first);
  EXPECT_TRUE(ai_groups::IsUnexpandedSAG(&fleet_.GroupRecord(0x2002, kRaf, 3)));
  EXPECT_FALSE(ai_groups::IsUnexpandedSAG(&record));
  EXPECT_FALSE(ai_groups::IsUnexpandedSAG(L));
  EXPECT_FALSE(ai_groups::IsUnexpandedSAG(nullptr));
}

TEST_F(FormationQueryTest, LinkedGroupLeaderFollowsOnlyLinksWithReachedBits) {
  // No bits anywhere: the aircraft itself.
  EXPECT_EQ(ai_groups::FindLinkedGroupLeader(f2w), f2w);
  // The wingman's bits let it climb to its flight leader, whose own bits are clear.
  f2w->formationword = 0x0004;
  EXPECT_EQ(ai_groups::FindLinkedGroupLeader(f2w), f2);
  f2->formationword = 0x0010;
  EXPECT_EQ(ai_groups::FindLinkedGroupLeader(f2w), L);
  // Bits outside 2-7 do not count.
  f2w->formationword = 0x0103;
  EXPECT_EQ(ai_groups::FindLinkedGroupLeader(f2w), f2w);
}

TEST_F(FormationQueryTest, LinkedFlightsCountTheFlightsWithReachedBits) {
  EXPECT_EQ(ai_groups::CountLinkedFlights(L), 0);
  w1->formationword = 0x0004;
  EXPECT_EQ(ai_groups::CountLinkedFlights(L), 1);
  f2->formationword = 0x0008;
  EXPECT_EQ(ai_groups::CountLinkedFlights(L), 2);
  f3->formationword = 0x0080;
  EXPECT_EQ(ai_groups::CountLinkedFlights(L), 3);
  // From a linked wingman of flight two: its leader, then the linked lead flight L.
  f2w->formationword = 0x0004;
  L->formationword = 0x0004;
  EXPECT_EQ(ai_groups::CountLinkedFlights(f2w), 3);
  // Clearing the group's state leaves the other bits.
  f2->formationword = 0x01ff;
  ai_groups::ClearGroupFormationState(L);
  EXPECT_EQ(f2->formationword, 0x0103);
  EXPECT_EQ(ai_groups::CountLinkedFlights(L), 0);
}

TEST_F(FormationQueryTest, SameGroupComparesLeadFlights) {
  EXPECT_TRUE(ai_groups::SameGroup(w2, f2w));
  EXPECT_TRUE(ai_groups::SameGroup(f3, f2));
  auto other = fleet_.Group({2}, kRaf, 0x3000);
  EXPECT_FALSE(ai_groups::SameGroup(w1, other[0][1]));
  WayPoint wp;
  EXPECT_FALSE(ai_groups::SameGroup(&wp, L));
  EXPECT_TRUE(ai_groups::SameGroup(&wp, &wp));
}

TEST_F(FormationQueryTest, BuddiesSkipThePlayerWhereAsked) {
  Persons2::PlayerGhostAC = w1;
  Manual_Pilot.ControlledAC2 = w1;
  // FindNonPlayerMember: the first link that is not the player's aircraft.
  EXPECT_EQ(ai_groups::FindBuddy(L), w1);
  EXPECT_EQ(ai_groups::FindNonPlayerMember(L), f2);
  EXPECT_EQ(ai_groups::FindNonPlayerMember(w2), L);
  AirStruc& alone = fleet_.Aircraft(0x3100, kRaf);
  alone.leader = w1;
  EXPECT_EQ(ai_groups::FindNonPlayerMember(&alone), nullptr);
  // The player flies in the group: another member names the player, the player its buddy.
  EXPECT_EQ(ai_groups::PlayerInSquadron(f3), w1);
  EXPECT_EQ(ai_groups::FindBuddyOrPlayer(f3), w1);
  EXPECT_EQ(ai_groups::FindBuddyOrPlayer(w1), L);
  // Without the player in the group: the buddy.
  Persons2::PlayerGhostAC = nullptr;
  EXPECT_EQ(ai_groups::FindBuddyOrPlayer(f3), L);
  EXPECT_EQ(ai_groups::FindBuddyOrPlayer(nullptr), nullptr);
  // The buddy or the flight: a flight leader with nothing but a lead flight gives it.
  f3->fly.leadflight = L;
  EXPECT_EQ(ai_groups::FindBuddyOrFlight(f3), L);
  EXPECT_EQ(ai_groups::FindBuddyOrFlight(&fleet_.Aircraft(0x3101, kRaf)), nullptr);
}

TEST_F(FormationQueryTest, PlayerInFlightAndInThePairedFlight) {
  Persons2::PlayerSeenAC = f2w;
  EXPECT_EQ(ai_groups::PlayerInFlight(f2), f2w);
  EXPECT_EQ(ai_groups::PlayerInFlight(f2w), f2w);
  EXPECT_EQ(ai_groups::PlayerInFlight(w2), nullptr);
  // Place 0 (the first flight's leader): its next flight is paired with it.
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(L), f2w);
  // Place 1 (w1 has a follower, so it has no pair); place 2 (w2 is no flight leader).
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(w1), nullptr);
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(w2), nullptr);
  // Place 1 with a leader and no follower: the leader's next flight.
  w1->follower = nullptr;
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(w1), f2w);
  // Place 2 on a flight leader: the flight before it.
  Persons2::PlayerSeenAC = L;
  f3->formation = 0x20;
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(f3), nullptr);  // before f3 is f2, no player
  f2->formation = 0x20;
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(f2), L);
  // Place 3 on a flight's first follower: the flight before its leader.
  f2w->formation = 0x30;
  EXPECT_EQ(ai_groups::PlayerInPairedFlight(f2w), L);
}

TEST_F(FormationQueryTest, SquadronSizeWalksTheGroupOrAsksTheCampaign) {
  EXPECT_EQ(ai_groups::CountSquadronSize(f3), 6);
  EXPECT_EQ(ai_groups::CountSquadronSize(nullptr), 0);
  AirStruc& record = fleet_.GroupRecord(0x2000, kRaf, 6);
  // Until the campaign answers, the record's own count.
  EXPECT_EQ(ai_groups::CountSquadronSize(&record), 6);
  CampaignHooks campaign = GetCampaignHooks();
  static AirStruc* asked;
  asked = nullptr;
  campaign.sagCountSquadronSize = [](AirStruc* group) {
    asked = group;
    return SLong{4};
  };
  SetCampaignHooks(campaign);
  EXPECT_EQ(ai_groups::CountSquadronSize(&record), 4);
  EXPECT_EQ(asked, &record);
  // Expanded, the links count.
  grouptest::Expand(record, *L);
  EXPECT_EQ(ai_groups::CountSquadronSize(&record), 6);
}

TEST_F(FormationQueryTest, GroupWaypointAndDamagedMemberComeFromTheGroupLeader) {
  WayPoint wp;
  ai_groups::SetGroupWaypoint(f2w, &wp);
  for (AirStruc* a : {L, w1, w2, f2, f2w, f3}) EXPECT_EQ(a->waypoint, &wp);
  EXPECT_EQ(ai_groups::RearmostOf(w1), f3);

  Engine3dHooks engine = GetEngine3dHooks();
  engine.getShapeData = [](ShapeNum) -> const ShapeHeader* {
    static const ShapeHeader full = [] {
      ShapeHeader h;
      h.AnimType = 1;
      return h;
    }();
    return &full;
  };
  SetEngine3dHooks(engine);
  for (AirStruc* a : {L, w1, w2, f2, f2w, f3}) {
    a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }
  EXPECT_EQ(ai_groups::FirstDamagedMember(w1), nullptr);
  aircraft_anim::SetByte(*f3, aircraft_anim::LEFTWINGOUT, 200);
  aircraft_anim::SetByte(*f2w, aircraft_anim::ENGINELEFT, 200);
  EXPECT_EQ(ai_groups::FirstDamagedMember(f3), f2w);
  for (AirStruc* a : {L, w1, w2, f2, f2w, f3}) a->ReleaseAnim();
}

TEST_F(FormationQueryTest, LeaderSequenceOnlyForTheFirstAircraftOrThePlayers) {
  static std::vector<std::vector<SLong>> played;
  played.clear();
  SoundHooks sound = GetSoundHooks();
  sound.musicSequence = [](SLong seq, SLong volume, SLong fade) {
    played.push_back({seq, volume, fade});
  };
  SetSoundHooks(sound);
  EXPECT_TRUE(ai_groups::PlayLeaderSequence(L, 7));
  EXPECT_FALSE(ai_groups::PlayLeaderSequence(f2, 8));
  Manual_Pilot.ControlledAC2 = f2;
  EXPECT_TRUE(ai_groups::PlayLeaderSequence(f2, 9));
  EXPECT_EQ(played, (std::vector<std::vector<SLong>>{{7, 127, 500}, {9, 127, 500}}));
}

// The walks end on chains that loop.
TEST_F(FormationQueryTest, LoopedChainsEnd) {
  w2->follower = w1;       // the flight's chain loops
  f3->fly.nextflight = L;  // and so do the flights
  L->fly.leadflight = L;   // the loader's own-group lead flight
  EXPECT_GT(ai_groups::CountSquadronSize(f3), 6);
  EXPECT_NE(ai_groups::RearmostOf(L), nullptr);
  known_aircraft::Add(L);
  EXPECT_GT(ai_groups::CountFormationSize(w2), 6);
  EXPECT_EQ(ai_groups::PlayerInSquadron(L), nullptr);
}

// Escorts over their bombers: bombers B (2), escort E1 (2) 3 km off, escort E2 (1) 3.9 km off,
// escort E3 (1) exactly 4 km off, and a group of the other side (3) whose lead flight names the
// bombers too.
class FormationSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bombers_ = fleet_.Group({2}, kLuftwaffe, 0x1000)[0][0];
    e1_ = fleet_.Group({1, 1}, kLuftwaffe, 0x1100)[0][0];
    e2_ = fleet_.Group({1}, kLuftwaffe, 0x1200)[0][0];
    e3_ = fleet_.Group({1}, kLuftwaffe, 0x1300)[0][0];
    enemy_ = fleet_.Group({3}, kRaf, 0x1400)[0][0];
    Hang(*e1_, 300000);
    Hang(*e2_, 390000);
    Hang(*e3_, 400000);
    Hang(*enemy_, 100000);
    for (AirStruc* head : {bombers_, e1_, e2_, e3_, enemy_}) known_aircraft::Add(head);
  }
  void Hang(AirStruc& escort, SLong distance) {
    escort.fly.leadflight = bombers_;
    escort.World = bombers_->World;
    escort.World.X += distance;
  }
  Fleet fleet_;
  AirStruc *bombers_ = nullptr, *e1_ = nullptr, *e2_ = nullptr, *e3_ = nullptr, *enemy_ = nullptr;
};

TEST_F(FormationSizeTest, EscortsWithinFourKilometresCountWithTheirHead) {
  EXPECT_EQ(ai_groups::CountFormationSize(bombers_), 5);
  EXPECT_EQ(ai_groups::CountFormationSize(e1_->fly.nextflight), 5);
  EXPECT_EQ(ai_groups::CountFormationSize(e2_), 5);
  // At 4 km or more the escort counts alone.
  EXPECT_EQ(ai_groups::CountFormationSize(e3_), 1);
  EXPECT_EQ(ai_groups::CountFormationSize(nullptr), 0);
}

TEST_F(FormationSizeTest, AnAircraftOfAGroupRecordCountsAsTheRecord) {
  // The bombers came from a group record that the AI knows in their place; the escort follows
  // the record.
  AirStruc& record = fleet_.GroupRecord(0x2000, kLuftwaffe, 2);
  record.SetNationality(kLuftwaffe);
  grouptest::Expand(record, *bombers_);
  known_aircraft::Remove(bombers_);
  known_aircraft::Add(&record);
  e1_->fly.leadflight = &record;
  EXPECT_EQ(ai_groups::CountFormationSize(bombers_), 4);  // bombers and E1
  EXPECT_EQ(ai_groups::CountFormationSize(e1_), 4);
}

TEST(NearEnemiesTest, CountsLivingKnownEnemiesWithinEightKilometres) {
  Fleet fleet;
  AirStruc& me = fleet.Aircraft(1, kRaf);
  struct Case {
    int side;
    SLong x;
    bool dead;
  };
  const std::vector<Case> others = {
      {kLuftwaffe, 500000, false},  // counted
      {kLuftwaffe, 200000, false},  // counted, nearest
      {kLuftwaffe, 100000, true},   // dead
      {kRaf, 50000, false},         // own side
      {kLuftwaffe, 800000, false},  // exactly 8 km: not within
  };
  UWord uid = 2;
  for (const Case& c : others) {
    AirStruc& a = fleet.Aircraft(uid++, c.side);
    a.World.X = c.x;
    a.Status.deaded = c.dead ? 1 : 0;
    known_aircraft::Add(&a);
  }
  known_aircraft::Add(&me);
  AirStruc* nearest = &me;
  EXPECT_EQ(ai_groups::CountNearEnemies(&me, nearest), 2);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->World.X, 200000);
  EXPECT_EQ(ai_groups::CountNearEnemies(nullptr, nearest), 0);
  EXPECT_EQ(nearest, nullptr);
}

TEST(CombatNearPlayerTest, FightsWithinFortyKilometresOfThePlayer) {
  Fleet fleet;
  AirStruc& player = fleet.Aircraft(1, kRaf);
  AirStruc& fighter = fleet.Aircraft(2, kLuftwaffe);
  AirStruc& target = fleet.Aircraft(3, kRaf);
  WayPoint wp;
  known_aircraft::Add(&fighter);
  known_aircraft::Add(&player);
  fighter.SetMoveCode(AUTO_COMBAT);
  fighter.ai.unfriendly = &target;
  fighter.World.X = 3999999;
  // No controlled aircraft, or one without a waypoint, or dead: false.
  EXPECT_FALSE(ai_groups::NoCombatNearPlayer());
  Manual_Pilot.ControlledAC2 = &player;
  EXPECT_FALSE(ai_groups::NoCombatNearPlayer());
  player.waypoint = &wp;
  player.Status.deaded = 1;
  EXPECT_FALSE(ai_groups::NoCombatNearPlayer());
  player.Status.deaded = 0;
  // A fight just inside 40 km.
  EXPECT_FALSE(ai_groups::NoCombatNearPlayer());
  fighter.World.X = 4000000;
  EXPECT_TRUE(ai_groups::NoCombatNearPlayer());
  // Near, but not fighting.
  fighter.World.X = 1000;
  fighter.ai.unfriendly = nullptr;
  EXPECT_TRUE(ai_groups::NoCombatNearPlayer());
  fighter.ai.unfriendly = &target;
  fighter.SetMoveCode(AUTO_FOLLOWWP);
  EXPECT_TRUE(ai_groups::NoCombatNearPlayer());
}

}  // namespace
