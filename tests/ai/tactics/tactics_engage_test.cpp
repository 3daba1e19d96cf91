// What the tactics leave the aircraft doing: the peel-off onto individual targets, the
// formation attacks and the turning defences, top cover, the split between bombers and escort,
// and the call for cover.

#include <gtest/gtest.h>

#include "tactics_test_support.h"
#include "world/frontend_hooks.h"

namespace {

using namespace tacticstest;
using ai::Decision;

class EngageTest : public TacticsFixture {};

// ---- The peel-off ----

class PeelOffTest : public TacticsFixture {
 public:
  void SetUp() override {
    TacticsFixture::SetUp();
    ours_ = All(Group(kRafSide, {3}, {0, kHeight, 0}));
    theirs_ = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 300000}));
  }
  std::vector<TestAircraft*> ours_;
  std::vector<TestAircraft*> theirs_;
};

TEST_F(PeelOffTest, EveryMemberPeelsOffOntoTheFirstFreeAircraft) {
  ours_[0]->ai.attackform = 3;
  ours_[1]->ai.attackform = 3;
  QueueDraws({PickValue(1, 2)});
  EXPECT_TRUE(Run(Decision::SetupSelectTarget, ours_[0], theirs_[0]));
  EXPECT_EQ(ours_[0]->ai.unfriendly, theirs_[0]);
  EXPECT_EQ(ours_[1]->ai.unfriendly, theirs_[1]);
  // Nothing free for the third: the enemy itself.
  EXPECT_EQ(ours_[2]->ai.unfriendly, theirs_[0]);
  for (TestAircraft* ac : ours_) {
    EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_PEELOFF) << ac->UID();
    EXPECT_EQ(ac->ai.peeloffdone, 1) << ac->UID();
    EXPECT_EQ(ac->ai.attackform, 0) << ac->UID();
  }
  const auto call = CallsWith(0x205C6);
  ASSERT_EQ(call.size(), 1u);
  EXPECT_EQ(call[0].kind, 43);
  EXPECT_EQ(call[0].callee, ours_[0]);
  const auto wingman = CallsWith(0x10439);
  ASSERT_EQ(wingman.size(), 1u);
  EXPECT_EQ(wingman[0].callee, ours_[1]);
  EXPECT_EQ(wingman[0].target, nullptr);
}

TEST_F(PeelOffTest, APeeledOffMemberKeepsItsTargetAndTopCoverStaysAbove) {
  TestAircraft* other = Spitfire(kLuftwaffeSide, {0, kHeight, 900000});
  Target(*ours_[1], *other);
  ours_[1]->ai.peeloffdone = 1;
  ours_[2]->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  ours_[0]->ai.elementmode = 2;
  EXPECT_TRUE(Run(Decision::SetupSelectTarget, ours_[0], theirs_[0]));
  EXPECT_EQ(ours_[1]->ai.unfriendly, other);
  EXPECT_EQ(ours_[2]->ai.unfriendly, nullptr);
  EXPECT_EQ(ours_[2]->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER);
  EXPECT_TRUE(CallsWith(0x10439).empty());
  EXPECT_EQ(CallsWith(0x405C1).size(), 1u);
}

// The flag is kept for the aircraft's life: once its fight is over a member that has peeled
// off is not sent to peel off again; a member that never did still is.
TEST_F(PeelOffTest, AMemberPeelsOffOnlyOnce) {
  ours_[2]->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  EXPECT_TRUE(Run(Decision::SetupSelectTarget, ours_[0], theirs_[0]));
  EXPECT_EQ(ours_[2]->ai.peeloffdone, 0);
  // The fight ends: everyone back on the route, then a new enemy is met.
  for (TestAircraft* ac : ours_) {
    ai::ResumeFollowWP(ac);
    ac->ai.manoeuvre = MANOEUVRE_SELECT;
  }
  auto next = All(Group(kLuftwaffeSide, {3}, {0, kHeight, -300000}));
  EXPECT_TRUE(Run(Decision::SetupSelectTarget, ours_[0], next[0]));
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ours_[i]->ai.unfriendly, nullptr) << "member " << i;
    EXPECT_EQ(ours_[i]->MoveCode(), AUTO_FOLLOWWP) << "member " << i;
    EXPECT_EQ(ours_[i]->ai.peeloffdone, 1) << "member " << i;
  }
  // The others leave the new enemy free: the third takes its first aircraft.
  EXPECT_EQ(ours_[2]->ai.unfriendly, next[0]);
  EXPECT_EQ(ours_[2]->ai.manoeuvre, MANOEUVRE_PEELOFF);
  EXPECT_EQ(ours_[2]->ai.peeloffdone, 1);
}

TEST_F(PeelOffTest, TheSettingLimitsHowManyPeelOffOntoThePlayer) {
  struct Case {
    SLong limit;
    bool playerLeads;  // the player's aircraft is the enemy's leader (else its wingman)
    int playerAttackers;
    // Each of our three: P the player, O the other, - no target (the enemy named is the
    // player, whose next flight there is none).
    const char* targets;
  } cases[] = {
      {0, false, 0, "OOO"}, {1, false, 1, "OPO"}, {0, true, 0, "O--"}, {1, true, 1, "PO-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << " leads " << c.playerLeads);
    TearDown();
    SetUp();
    TLX_Values.Max_Number_AI_Targeting_Player = c.limit;
    TestAircraft* player = c.playerLeads ? theirs_[0] : theirs_[1];
    TestAircraft* other = c.playerLeads ? theirs_[1] : theirs_[0];
    Persons2::PlayerGhostAC = player;
    // The enemy is named by its leader; the other is free for as long as the scan finds it.
    Run(Decision::SetupSelectTarget, ours_[0], theirs_[0]);
    int onPlayer = 0;
    for (TestAircraft* ac : ours_) onPlayer += ac->ai.unfriendly == player ? 1 : 0;
    if (c.limit == 0) {
      EXPECT_EQ(onPlayer, 0);
      EXPECT_EQ(ours_[0]->ai.unfriendly, other);
    } else {
      EXPECT_GE(onPlayer, c.playerAttackers);
    }
    for (size_t i = 0; i < ours_.size(); ++i) {
      const char t = c.targets[i];
      AirStruc* expected = t == 'P' ? player : t == 'O' ? other : nullptr;
      EXPECT_EQ(ours_[i]->ai.unfriendly, expected) << "member " << i;
    }
  }
}

TEST_F(PeelOffTest, EveryMembersScanCountsTowardsTheSetting) {
  // The first member has its target already; its scan still meets the player (the enemy's
  // leader, free), so with a setting of 1 the second member's scan may not take him.
  TLX_Values.Max_Number_AI_Targeting_Player = 1;
  Persons2::PlayerGhostAC = theirs_[0];
  TestAircraft* elsewhere = Spitfire(kLuftwaffeSide, {0, kHeight, 900000});
  Target(*ours_[0], *elsewhere);
  ours_[0]->ai.peeloffdone = 1;
  EXPECT_TRUE(Run(Decision::SetupSelectTarget, ours_[0], theirs_[0]));
  EXPECT_EQ(ours_[0]->ai.unfriendly, elsewhere);
  EXPECT_EQ(ours_[1]->ai.unfriendly, theirs_[1]);
  // Nothing free for the third, and the enemy named is the player: no target.
  EXPECT_EQ(ours_[2]->ai.unfriendly, nullptr);
  EXPECT_EQ(theirs_[0]->ai.attacker, nullptr);
  // With a setting of 2 the second member's scan takes the player.
  TearDown();
  SetUp();
  TLX_Values.Max_Number_AI_Targeting_Player = 2;
  Persons2::PlayerGhostAC = theirs_[0];
  elsewhere = Spitfire(kLuftwaffeSide, {0, kHeight, 900000});
  Target(*ours_[0], *elsewhere);
  ours_[0]->ai.peeloffdone = 1;
  EXPECT_TRUE(Run(Decision::SetupSelectTarget, ours_[0], theirs_[0]));
  EXPECT_EQ(ours_[1]->ai.unfriendly, theirs_[0]);
  EXPECT_EQ(ours_[2]->ai.unfriendly, theirs_[1]);
}

// ---- The formation attacks and the turning defences ----

TEST_F(EngageTest, DiveAndZoomFallsOnTheRearmostBomber) {
  Flights us = Group(kRafSide, {2, 2}, {0, kHeight, 0});
  Flights bombers = Group(kLuftwaffeSide, {3, 3}, {0, kHeight, 300000}, true);
  us[1][1]->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  EXPECT_TRUE(Run(Decision::SetupDiveAndZoom, us[0][0], bombers[0][0]));
  EXPECT_EQ(us[0][0]->ai.unfriendly, bombers[1][2]);
  EXPECT_EQ(us[0][0]->ai.manoeuvre, MANOEUVRE_DIVEANDZOOM);
  EXPECT_EQ(us[0][1]->ai.unfriendly, bombers[1][1]);
  EXPECT_EQ(us[1][0]->ai.unfriendly, bombers[1][0]);
  EXPECT_EQ(us[1][1]->ai.unfriendly, nullptr);
  EXPECT_EQ(us[0][0]->ai.attackform, 1);
  EXPECT_EQ(us[1][0]->ai.attackform, 1);
  EXPECT_EQ(us[1][1]->ai.attackform, 0);
}

TEST_F(EngageTest, TheTurningAttacksAndDefences) {
  struct Case {
    Decision decision;
    bool result;
    SLong leaderManoeuvre;
    SLong membersManoeuvre;
    UByte form;
  } cases[] = {
      {Decision::SetupHeadOnAttack, true, MANOEUVRE_TURNTOHDGANDPITCH, MANOEUVRE_TURNTOHDGANDPITCH,
       2},
      {Decision::SetupDiveAndZoom, true, MANOEUVRE_DIVEANDZOOM, MANOEUVRE_DIVEANDZOOM, 1},
      {Decision::SetupSandwich, false, MANOEUVRE_BREAK90, MANOEUVRE_TURNINGFIGHT, 0},
      {Decision::SetupTurnTowards, true, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_TURNINGFIGHT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Index(c.decision));
    TearDown();
    SetUp();
    auto us = All(Group(kRafSide, {2}, {0, kHeight, 0}));
    auto them = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 300000}));
    EXPECT_EQ(Run(c.decision, us[0], them[0]), c.result);
    // Against fighters the leader takes the enemy named.
    EXPECT_EQ(us[0]->ai.unfriendly, them[0]);
    EXPECT_EQ(us[0]->ai.manoeuvre, c.leaderManoeuvre);
    EXPECT_EQ(us[1]->ai.unfriendly, them[1]);
    EXPECT_EQ(us[1]->ai.manoeuvre, c.membersManoeuvre);
    EXPECT_EQ(us[1]->ai.attackform, c.form);
    EXPECT_FALSE(Run(c.decision, us[0], nullptr));
  }
}

// ---- Top cover ----

TEST_F(EngageTest, TopCoverGoesToTheSplitFlightOrByPreferenceToTheLeaders) {
  struct Case {
    const char* name;
    bool campaign;
    bool bombers;
    bool escorted;
    UByte leaderPref;
    UByte splitPref;
    bool swapped;
  } cases[] = {
      {"outside a campaign the third flight covers", false, false, false, 2, 0, false},
      {"fighters, the leader prefers bombers", true, false, false, 2, 0, true},
      {"fighters, both prefer bombers", true, false, false, 2, 2, false},
      {"escorted bombers, only the leader has a preference", true, true, true, 1, 0, true},
      {"escorted bombers, both have one", true, true, true, 1, 2, false},
      {"lone bombers, the leader prefers fighters", true, true, false, 1, 0, true},
      {"lone bombers, both prefer fighters", true, true, false, 1, 1, false},
      {"lone bombers, no preference", true, true, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    assesstest::GameMode() = c.campaign ? 4 : 2;
    Flights us = Group(kRafSide, {2, 2, 2}, {0, kHeight, 0});
    Flights them = Group(kLuftwaffeSide, {3}, {0, kHeight, 400000}, c.bombers);
    known_aircraft::Add(them[0][0]);
    if (c.escorted) {
      TestAircraft* escort = Spitfire(kLuftwaffeSide, {0, kHeight + 30000, 400000});
      escort->fly.leadflight = them[0][0];
      known_aircraft::Add(escort);
    }
    us[0][0]->ai.decisionflags = c.leaderPref;
    us[2][0]->ai.decisionflags = c.splitPref;
    QueueDraws({});
    ai::TopCoverSplit(us[0][0], them[0][0]);
    const std::vector<TestAircraft*> cover =
        c.swapped ? All(Flights{us[0], us[1]}) : All(Flights{us[2]});
    for (TestAircraft* ac : cover) {
      EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER) << ac->UID();
      EXPECT_EQ(ac->ai.unfriendly, them[0][0]) << ac->UID();
    }
    AirStruc* engager = c.swapped ? us[2][0] : us[0][0];
    EXPECT_NE(engager->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER);
    // The call names the cover (split code 2: the third flight).
    const auto call = CallsWith(0x105A6);
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].kind, 98);
    EXPECT_EQ(call[0].caller, us[0][0]);
    EXPECT_EQ(call[0].target, nullptr);
    EXPECT_EQ(call[0].callee, cover[0]);
    // The engager's decision follows.
    ASSERT_FALSE(TakenDecisions().empty());
    EXPECT_EQ(TakenDecisions()[0].callee, engager);
  }
}

TEST_F(EngageTest, WithoutASplitFlightThereIsNoCover) {
  TestAircraft* lone = Spitfire(kRafSide);
  auto them = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 300000}));
  ai::TopCoverSplit(lone, them[0]);
  EXPECT_NE(lone->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER);
  for (const RadioCall& call : engagetest::Calls()) EXPECT_NE(call.kind, 98);
  ASSERT_FALSE(TakenDecisions().empty());
  EXPECT_EQ(TakenDecisions()[0].index, Index(Decision::AttackingManoeuvre));
}

// ---- Bombers and their escort ----

class EscortedRaidTest : public TacticsFixture {
 public:
  void SetUp() override {
    TacticsFixture::SetUp();
    us_ = Group(kRafSide, {2, 2}, {0, kHeight, 0});
    bombers_ = Group(kLuftwaffeSide, {3}, {0, kHeight, 400000}, true);
    escort_ = Group(kLuftwaffeSide, {2}, {0, kHeight + 30000, 400000});
    escort_[0][0]->fly.leadflight = bombers_[0][0];
    KnowGroup(bombers_);
    KnowGroup(escort_);
  }
  // The first decision taken for each of our aircraft, as (callee, target).
  std::vector<std::pair<AirStruc*, AirStruc*>> FirstDecisions() const {
    std::vector<std::pair<AirStruc*, AirStruc*>> out;
    for (const Taken& t : TakenDecisions()) out.emplace_back(t.callee, t.target);
    return out;
  }
  bool Took(AirStruc* callee, AirStruc* target) const {
    for (const auto& p : FirstDecisions()) {
      if (p.first == callee && p.second == target) return true;
    }
    return false;
  }
  Flights us_;
  Flights bombers_;
  Flights escort_;
};

TEST_F(EscortedRaidTest, AnEscortedRaidSplitsTheForceAndTheContactIsNoted) {
  const ai::DecisionAI* sent =
      Captured([&] { return ai::EngageFormation(us_[0][0], bombers_[0][0]); });
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->index, Index(Decision::SplitForce));
  ASSERT_EQ(Contacts().size(), 1u);
  EXPECT_EQ(Contacts()[0].first, us_[0][0]);
  EXPECT_EQ(Contacts()[0].second, bombers_[0][0]);
  // The escort itself is met head on; a side-2 leader notes nothing.
  sent = Captured([&] { return ai::EngageFormation(us_[0][0], escort_[0][0]); });
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->index, Index(Decision::AttackingManoeuvre));
  Contacts().clear();
  Captured([&] { return ai::EngageFormation(escort_[0][0], us_[0][0]); });
  EXPECT_TRUE(Contacts().empty());
}

TEST_F(EscortedRaidTest, TheHalvesGoForBombersAndEscortByPreference) {
  struct Case {
    const char* name;
    UByte leaderPref;
    UByte splitPref;
    bool meFighters;  // the leader takes the escort, the split flight the bombers
  } cases[] = {
      {"the split flight prefers bombers", 0, 2, true},
      {"the leader prefers fighters", 1, 0, true},
      {"both prefer fighters", 1, 1, false},
      {"no preferences", 0, 0, false},
      {"the leader prefers bombers", 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    us_[0][0]->ai.decisionflags = c.leaderPref;
    us_[1][0]->ai.decisionflags = c.splitPref;
    EXPECT_TRUE(Run(Decision::SplitForce, us_[0][0], bombers_[0][0]));
    AirStruc* leaderEnemy = c.meFighters ? escort_[0][0] : bombers_[0][0];
    AirStruc* splitEnemy = c.meFighters ? bombers_[0][0] : escort_[0][0];
    EXPECT_TRUE(Took(us_[0][0], leaderEnemy));
    EXPECT_TRUE(Took(us_[1][0], splitEnemy));
    // The call to the split flight (split code 3, two flights).
    const auto call = CallsWith(c.meFighters ? 0x305A1 : 0x20596);
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].kind, 99);
    EXPECT_EQ(call[0].callee, us_[1][0]);
    EXPECT_EQ(call[0].target, c.meFighters ? bombers_[0][0] : escort_[0][0]);
  }
}

TEST_F(EscortedRaidTest, AHalfWithoutItsFlightOrItsEnemyIsLeftOut) {
  // The escort has gone (a menu choice arriving late): each split leaves out the escort's half.
  escort_[0][0]->fly.leadflight = nullptr;
  EXPECT_TRUE(Run(Decision::SetUpMeFightersYouBombers, us_[0][0], bombers_[0][0]));
  EXPECT_TRUE(Took(us_[1][0], bombers_[0][0]));
  // Beyond the split itself (the first decision taken) nothing for the leader.
  for (size_t i = 1; i < TakenDecisions().size(); ++i) {
    EXPECT_NE(TakenDecisions()[i].callee, us_[0][0]);
  }

  TakenDecisions().clear();
  engagetest::Calls().clear();
  EXPECT_TRUE(Run(Decision::SetUpMeBombersYouFighters, us_[0][0], bombers_[0][0]));
  EXPECT_TRUE(Took(us_[0][0], bombers_[0][0]));
  for (const Taken& t : TakenDecisions()) EXPECT_NE(t.callee, us_[1][0]);
  EXPECT_TRUE(CallsWith(0x20596).empty());

  // A lone leader has no split flight: only its own half.
  TearDown();
  SetUp();
  TestAircraft* lone = Spitfire(kRafSide);
  EXPECT_TRUE(Run(Decision::SetUpMeFightersYouBombers, lone, bombers_[0][0]));
  EXPECT_TRUE(Took(lone, escort_[0][0]));
  TakenDecisions().clear();
  EXPECT_TRUE(Run(Decision::SetUpMeBombersYouFighters, lone, bombers_[0][0]));
  EXPECT_TRUE(Took(lone, bombers_[0][0]));
  EXPECT_FALSE(Run(Decision::SplitForce, lone, nullptr));
}

TEST_F(EscortedRaidTest, EngageTargetNamesTheSplitFlightThenAttacks) {
  EXPECT_TRUE(Run(Decision::SetUpEngageTrg, us_[0][0], bombers_[0][0]));
  const auto call = CallsWith(0x2058D);
  ASSERT_EQ(call.size(), 1u);
  EXPECT_EQ(call[0].callee, us_[1][0]);
  EXPECT_EQ(call[0].kind, 43);
  EXPECT_TRUE(Took(us_[0][0], bombers_[0][0]));
}

// ---- The call for cover ----

class CoverTest : public TacticsFixture {
 public:
  void SetUp() override {
    TacticsFixture::SetUp();
    bombers_ = Group(kRafSide, {3}, {0, kHeight, 0}, true);
    enemy_ = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 400000}));
  }
  // A fighter flight of the side whose leader lies dz from the bombers.
  TestAircraft* Fighters(int side, SLong dz) { return Group(side, {2}, {0, kHeight, dz})[0][0]; }
  AirStruc* CalledFor() const {
    for (const Taken& t : TakenDecisions()) {
      if (t.index == Index(Decision::DecideTopCover)) return t.callee;
    }
    return nullptr;
  }
  Flights bombers_;
  std::vector<TestAircraft*> enemy_;
};

TEST_F(CoverTest, TheEscortIsCalledFirst) {
  TestAircraft* nearer = Fighters(kRafSide, 50000);
  TestAircraft* escort = Fighters(kRafSide, 300000);
  escort->fly.leadflight = bombers_[0][0];
  known_aircraft::Add(escort);
  EXPECT_TRUE(ai::CallForCover(bombers_[0][0], enemy_[0], bombers_[0][1]));
  EXPECT_EQ(CalledFor(), escort);
  ASSERT_FALSE(TakenDecisions().empty());
  EXPECT_EQ(TakenDecisions()[0].target, enemy_[0]);
  const auto call = CallsWith(0x10363);
  ASSERT_FALSE(call.empty());
  EXPECT_EQ(call[0].kind, 35);
  EXPECT_EQ(call[0].caller, escort);
  (void)nearer;
}

TEST_F(CoverTest, WithoutAFreeEscortTheNearestFreeFighterLeaderComes) {
  struct Case {
    const char* name;
    std::function<void(CoverTest&, TestAircraft* near, TestAircraft* far)> arrange;
    int expected;  // 0 none, 1 the near leader, 2 the far one
  } cases[] = {
      {"the nearest", [](CoverTest&, TestAircraft*, TestAircraft*) {}, 1},
      {"a busy escort does not count",
       [](CoverTest& t, TestAircraft*, TestAircraft*) {
         TestAircraft* escort = t.Fighters(kRafSide, 20000);
         escort->fly.leadflight = t.bombers_[0][0];
         known_aircraft::Add(escort);
         Target(*escort, *t.enemy_[1]);
       },
       1},
      {"the nearer one fights",
       [](CoverTest& t, TestAircraft* near, TestAircraft*) { Target(*near, *t.enemy_[1]); }, 2},
      {"the nearer one goes home",
       [](CoverTest&, TestAircraft* near, TestAircraft*) {
         near->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
       },
       2},
      {"the nearer one is dead",
       [](CoverTest&, TestAircraft* near, TestAircraft*) { near->SetDeadTime(1); }, 2},
      {"the nearer one is of the other side",
       [](CoverTest&, TestAircraft* near, TestAircraft*) { near->SetNationality(kLuftwaffeSide); },
       2},
      {"both beyond 8 km",
       [](CoverTest&, TestAircraft* near, TestAircraft* far) {
         near->World.Z = 900000;
         far->World.Z = -900000;
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TestAircraft* near = Fighters(kRafSide, 100000);
    TestAircraft* far = Fighters(kRafSide, -300000);
    c.arrange(*this, near, far);
    const bool called = ai::CallForCover(bombers_[0][0], enemy_[0], bombers_[0][0]);
    EXPECT_EQ(called, c.expected != 0);
    EXPECT_EQ(CalledFor(), c.expected == 1 ? near : c.expected == 2 ? far : nullptr);
  }
}

TEST_F(CoverTest, ThePlayerIsOnlyTold) {
  TestAircraft* player = Fighters(kRafSide, 100000);
  Persons2::PlayerGhostAC = player;
  EXPECT_TRUE(ai::CallForCover(bombers_[0][1], enemy_[0], bombers_[0][0]));
  EXPECT_TRUE(TakenDecisions().empty());
  ASSERT_EQ(engagetest::Calls().size(), 1u);
  const RadioCall& call = engagetest::Calls()[0];
  EXPECT_EQ(call.script, 0x10363);
  EXPECT_EQ(call.kind, 35);
  EXPECT_EQ(call.caller, bombers_[0][1]);
  EXPECT_EQ(call.target, enemy_[0]);
  EXPECT_EQ(call.callee, player);
  EXPECT_EQ(call.decision, 0);
  EXPECT_FALSE(ai::CallForCover(bombers_[0][1], enemy_[0], nullptr));
}

}  // namespace

namespace {

using namespace tacticstest;
using ai::Decision;

// The whole chain, as a sighting starts it: an RAF squadron of three flights that outnumbers
// the fighters of an escorted raid sends its third flight up as top cover, splits the rest
// between the escort and the bombers, and every one of its aircraft ends with its own work.
TEST_F(EscortedRaidTest, ASquadronMeetsAnEscortedRaid) {
  TearDown();
  TacticsFixture::SetUp();
  Flights us = Group(kRafSide, {2, 2, 2}, {0, kHeight, 0});
  Flights bombers = Group(kLuftwaffeSide, {3, 3}, {0, kHeight, 400000}, true);
  Flights escort = Group(kLuftwaffeSide, {2}, {0, kHeight + 30000, 400000});
  escort[0][0]->fly.leadflight = bombers[0][0];
  KnowGroup(us);
  KnowGroup(bombers);
  KnowGroup(escort);
  QueueDraws({});
  RadioCall call;
  call.script = 0xFF0000;
  call.kind = 15;
  call.caller = us[0][0];
  call.target = bombers[0][0];
  call.callee = us[0][0];
  EXPECT_TRUE(ai::SendDecisionMessage(call, &ai::Decide(Decision::DecideTopCover)));

  for (TestAircraft* ac : us[2]) {
    EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER) << ac->UID();
  }
  // The second flight peels off onto the escort, one each.
  EXPECT_EQ(us[1][0]->ai.unfriendly, escort[0][0]);
  EXPECT_EQ(us[1][1]->ai.unfriendly, escort[0][1]);
  EXPECT_EQ(us[1][0]->ai.manoeuvre, MANOEUVRE_PEELOFF);
  // The leader's flight attacks the bombers head-on, its wingman on the rearmost flight.
  EXPECT_EQ(us[0][0]->ai.unfriendly, bombers[0][0]);
  EXPECT_EQ(us[0][0]->ai.manoeuvre, MANOEUVRE_TURNTOHDGANDPITCH);
  EXPECT_EQ(us[0][1]->ai.unfriendly, bombers[1][2]);
  EXPECT_EQ(us[0][1]->ai.manoeuvre, MANOEUVRE_TURNTOHDGANDPITCH);
  for (TestAircraft* ac : All(us)) EXPECT_EQ(ac->MoveCode(), AUTO_COMBAT) << ac->UID();
  // The calls: the cover named (split code 2), then the split flight (code 3: the third
  // flight is cover now).
  EXPECT_EQ(CallsWith(0x105A6).size(), 1u);
  EXPECT_EQ(CallsWith(0x20596).size(), 1u);
  EXPECT_EQ(Contacts().size(), 1u);
}

}  // namespace
