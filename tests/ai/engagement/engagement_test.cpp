// Starting, changing and ending a fight (the target and its back link), and the tests that send
// an aircraft or its group home.

#include "ai/engagement/engagement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/combat/combat_tests.h"
#include "ai/groups/group_queries.h"
#include "ai/support/assessment_test_support.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"

namespace {

using namespace assesstest;

// Checks how a fight starts, changes and ends, mainly through the pair of links it depends on: the
// attacker's target and the target's attacker. Each test starts with an RAF fighter on its route
// and a Luftwaffe fighter 1 km ahead, calls the engagement functions, and reads back links,
// movecode, manoeuvre and timers. Notices of new targets go through the net hook into a static
// list that the setup clears. The later tests cover the queries that send an aircraft or a group
// home, and the searches within a group. Player pointers are global, so several tests set them and
// reset some by hand.
std::vector<std::pair<AirStruc*, item*>>& Told() {
  static std::vector<std::pair<AirStruc*, item*>> told;
  return told;
}

class EngagementTest : public AssessmentTest {
 public:
  void SetUp() override {
    AssessmentTest::SetUp();
    debug_trace::ResetForTests();  // the refusal and break-off lines are once per session
    Told().clear();
    NetHooks net = GetNetHooks();
    net.newTarget = [](AirStruc* aircraft, item* target) { Told().emplace_back(aircraft, target); };
    SetNetHooks(net);
    ac_ = Fighter(0x1300, kRafSide);
    ac_->SetMoveCode(AUTO_FOLLOWWP);
    // The word, the timer and the timing start at non-zero values, so that a reset by the code
    // under test can be told from a value that was never touched.
    ac_->formationword = 0x01FF;
    ac_->SetTimer(500);
    ac_->ai.timing = 77;
    t_ = Fighter(0x1310, kLuftwaffeSide, {0, kHeight, 100000});
  }
  // The first aircraft keeps its own id and the rest count up from the given one: a size of 3 with
  // 0x1301 adds 0x1301 and 0x1302. The order of the vector is the order of the flight, with the
  // first as its leader.
  std::vector<TestAircraft*> Group(TestAircraft* first, UWord uid, int side, int size = 3) {
    std::vector<TestAircraft*> g{first};
    for (int i = 1; i < size; ++i) g.push_back(Fighter(static_cast<UWord>(uid + i - 1), side));
    Flight(g);
    return g;
  }
  TestAircraft* ac_ = nullptr;
  TestAircraft* t_ = nullptr;
};

TEST_F(EngagementTest, RefusalsChangeNothingAndLeaveTheirLine) {
  struct Case {
    const char* name;
    // Caller and target are functions because the aircraft are created anew for each row; pointers
    // stored in the table would be taken before that rebuild.
    std::function<AirStruc*(EngagementTest&)> caller;
    std::function<item*(EngagementTest&)> target;
    const char* line;
  };
  const Case cases[] = {
      {"no caller", [](EngagementTest&) -> AirStruc* { return nullptr; },
       [](EngagementTest& f) -> item* { return f.t_; }, "SetEngage1  cnt = 0"},
      {"a bomber",
       [](EngagementTest& f) -> AirStruc* {
         return f.Make(f.Type(0, PT_Do17), 0x1301, kRafSide, {});
       },
       [](EngagementTest& f) -> item* { return f.t_; }, "SetEngage1  cnt = 1"},
      {"itself", [](EngagementTest& f) -> AirStruc* { return f.ac_; },
       [](EngagementTest& f) -> item* { return f.ac_; }, "SetEngage1  cnt = 2"},
      {"its own side", [](EngagementTest& f) -> AirStruc* { return f.ac_; },
       [](EngagementTest& f) -> item* { return f.Fighter(0x1302, kRafSide); },
       "SetEngage1  cnt = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The log is read from a directory of this row alone. The setup just before it has also reset
    // the once-per-session lines, without which a repeated cause could stay silent.
    InTempDir dir;
    AirStruc* caller = c.caller(*this);
    item* target = c.target(*this);
    ai::SetEngage(caller, target, MANOEUVRE_SCISSORS, 1, 2);
    const std::string text = dir.Read("Test17.txt");
    // A match at position 0 means the text starts with the expected line. The next check wants the
    // first line break at the very end, so nothing else was written.
    EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line
    // A null caller has no state to compare, but the target and the net list are checked for every
    // row.
    if (caller != nullptr) {
      EXPECT_EQ(caller->ai.unfriendly, nullptr);
      EXPECT_NE(caller->MoveCode(), AUTO_COMBAT);
    }
    EXPECT_EQ(t_->ai.attacker, nullptr);
    EXPECT_TRUE(Told().empty());
  }
}

TEST_F(EngagementTest, NewTargetNearWithoutAManoeuvreLetsTheCombatStepChoose) {
  ai::SetEngage(ac_, t_, MANOEUVRE_SELECT, 5, 6);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(ac_->Nationality(), kRafSide);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(ac_->ai.ManStep, 15);
  // The call passed 5 and 6, but with no manoeuvre chosen they are not kept: the wanted heading
  // and pitch are zero.
  EXPECT_EQ(ac_->ai.desiredhdg, 0);
  EXPECT_EQ(ac_->ai.desiredpitch, 0);
  EXPECT_EQ(ac_->ai.timing, 0);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  // Bits 2 to 7 are cleared and the rest is kept: 0x01FF becomes 0x0103.
  EXPECT_EQ(ac_->formationword, 0x0103);
  EXPECT_EQ(ac_->ai.unfriendly, t_);
  EXPECT_EQ(t_->ai.attacker, ac_);
  ASSERT_EQ(Told().size(), 1u);
  EXPECT_EQ(Told()[0].first, ac_);
  EXPECT_EQ(Told()[0].second, t_);
}

TEST_F(EngagementTest, FarAwayTheApproachComesFirstUnlessAManoeuvreIsGiven) {
  // Just 1 m past the 4 km limit, so the approach movecode is chosen instead of combat.
  t_->World.Z = 400100;  // beyond 4 km
  ai::SetEngage(ac_, t_, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(ac_->MoveCode(), AUTO_PRECOMBAT);
  EXPECT_EQ(ac_->Nationality(), kRafSide);
  EXPECT_EQ(ac_->manoeuvretime, 0);

  // This target is equally far, but the named manoeuvre takes the aircraft straight into combat,
  // and the heading and the negative pitch are stored as given.
  TestAircraft* other = Fighter(0x1311, kLuftwaffeSide, {0, kHeight, 400100});
  ai::SetEngage(ac_, other, MANOEUVRE_COLLISIONAVOIDANCE, 0x1234, -0x100);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_COLLISIONAVOIDANCE);
  EXPECT_EQ(ac_->ai.desiredhdg, 0x1234);
  EXPECT_EQ(ac_->ai.desiredpitch, -0x100);
  EXPECT_EQ(t_->ai.attacker, nullptr);  // the old target's back link went
  EXPECT_EQ(other->ai.attacker, ac_);
}

TEST_F(EngagementTest, TheSameTargetRestartsOnlyTheManoeuvre) {
  ai::SetEngage(ac_, t_, MANOEUVRE_SCISSORS, 11, 12);
  Told().clear();
  ac_->ai.ManStep = 4;
  ac_->SetTimer(300);
  // Put back into its approach by hand, to show that asking again for the same target also returns
  // it to combat.
  ac_->SetMoveCode(AUTO_PRECOMBAT);
  ai::SetEngage(ac_, t_, MANOEUVRE_BREAKTURN, 21, 22);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAKTURN);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  // The first call's 11 and 12 remain; the 21 and 22 of the repeated call are ignored. Since the
  // target did not change, no net notice is sent either.
  EXPECT_EQ(ac_->ai.desiredhdg, 11);
  EXPECT_EQ(ac_->ai.desiredpitch, 12);
  EXPECT_TRUE(Told().empty());
}

TEST_F(EngagementTest, BreakingOffFallsBackOnTheLeadersTarget) {
  InTempDir dir;
  TestAircraft* leader = Fighter(0x1301, kRafSide);
  // The leader has to come first in the flight, as it is the aircraft whose target the wingman
  // falls back on.
  Flight({leader, ac_});
  TestAircraft* other = Fighter(0x1311, kLuftwaffeSide, {0, kHeight, 900000});
  ai::SetEngage(ac_, t_, MANOEUVRE_SCISSORS, 1, 2);
  // Written directly, so the leader gains a target without a back link and without any other
  // effect of an engagement.
  leader->ai.unfriendly = other;
  ai::SetEngage(ac_, nullptr, 0, 0, 0);
  EXPECT_EQ(ac_->ai.unfriendly, other);
  EXPECT_EQ(t_->ai.attacker, nullptr);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_WELDEDWINGMAN);
  EXPECT_EQ(ac_->ai.ManStep, 15);
  EXPECT_EQ(ac_->ai.desiredhdg, 0);
  EXPECT_EQ(ac_->MoveCode(), AUTO_PRECOMBAT);  // 9 km to the leader's fight
  EXPECT_NE(dir.Read("test7.txt").find("SetEngage2"), std::string::npos);

  // With no target left at the leader, the second break-off leaves the wingman without one. It
  // ends in the combat movecode, not on its route, and the link from the leader's former target is
  // gone.
  leader->ai.unfriendly = nullptr;
  ai::SetEngage(ac_, nullptr, 0, 0, 0);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(other->ai.attacker, nullptr);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
}

TEST_F(EngagementTest, TheSeenAircraftEngagesAsTheGhostAndTheControlledOneIsTheGhost) {
  TestAircraft* ghost = Fighter(0x1301, kRafSide);
  TestAircraft* seen = Fighter(0x1302, kRafSide);
  Persons2::PlayerGhostAC = ghost;
  Persons2::PlayerSeenAC = seen;
  // The request names the seen aircraft, but the target lands on the ghost and the seen one stays
  // without.
  ai::SetEngage(seen, t_, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(ghost->ai.unfriendly, t_);
  EXPECT_EQ(seen->ai.unfriendly, nullptr);

  // The seen aircraft is the one that moves: asked again for the same target from its
  // approach, it turns to fight along with the ghost.
  Manual_Pilot.ControlledAC2 = seen;
  // Target and approach are set by hand on the seen aircraft, because the first call left it
  // untouched. The ghost already has the same target, so this call takes the path of a repeated
  // target.
  seen->ai.unfriendly = t_;
  seen->SetMoveCode(AUTO_PRECOMBAT);
  seen->SetTimer(300);
  ai::SetEngage(seen, t_, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(ghost->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(seen->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(seen->ai.ManStep, 0);
  EXPECT_EQ(seen->manoeuvretime, 0);
  EXPECT_EQ(t_->ai.attacker, ghost);
  Manual_Pilot.ControlledAC2 = nullptr;

  TestAircraft* enemyGhost = Fighter(0x1311, kLuftwaffeSide);
  TestAircraft* enemySeen = Fighter(0x1312, kLuftwaffeSide);
  // The player pair now belongs to the other side, which tests the redirection of the target:
  // attacking the controlled seen aircraft links the attacker with the ghost instead.
  Persons2::PlayerGhostAC = enemyGhost;
  Persons2::PlayerSeenAC = enemySeen;
  Manual_Pilot.ControlledAC2 = enemySeen;
  ai::SetEngage(ac_, enemySeen, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(ac_->ai.unfriendly, enemyGhost);
  EXPECT_EQ(enemyGhost->ai.attacker, ac_);
  Manual_Pilot.ControlledAC2 = nullptr;
}

TEST_F(EngagementTest, ExpandedGroupRecordsActThroughTheirAircraft) {
  TestAircraft* record = Fighter(0x1301, kRafSide);
  record->fly.numinsag = 4;
  // A record with an expanded aircraft passes the engagement on to it and keeps no target itself.
  record->fly.expandedsag = ac_;
  ai::SetEngage(record, t_, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(ac_->ai.unfriendly, t_);
  EXPECT_EQ(record->ai.unfriendly, nullptr);
}

TEST_F(EngagementTest, AnUnexpandedRecordAttacksTheRecordOfTheAircraftItIsGiven) {
  // The enemy group was expanded from a record: t_ leads it, wing follows t_.
  TestAircraft* enemyRecord = Fighter(0x1311, kLuftwaffeSide);
  enemyRecord->fly.numinsag = 2;
  enemyRecord->fly.expandedsag = t_;
  // The link between record and leader is set both ways. The wingman gets no such link, so its
  // record can be reached only through the leader.
  t_->fly.expandedsag = enemyRecord;
  TestAircraft* wing = Group(t_, 0x1320, kLuftwaffeSide, 2)[1];
  TestAircraft* record = Fighter(0x1301, kRafSide);
  record->fly.numinsag = 4;
  for (TestAircraft* given : {t_, wing}) {
    SCOPED_TRACE(given->UID());
    ai::SetEngage(record, given, MANOEUVRE_SELECT, 0, 0);
    EXPECT_EQ(record->ai.unfriendly, enemyRecord);
    EXPECT_EQ(enemyRecord->ai.attacker, record);
    EXPECT_EQ(given->ai.attacker, nullptr);
    // Ends the attack before the second pass; otherwise the record would already have this target
    // and the wingman's result would prove nothing.
    ai::SetUnfriendly(record, nullptr);
  }
  // A plain aircraft of a group that no record stands for is attacked as it is.
  TestAircraft* lone = Fighter(0x1330, kLuftwaffeSide);
  ai::SetEngage(record, lone, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(record->ai.unfriendly, lone);
}

TEST_F(EngagementTest, SetUnfriendlyKeepsOneBackLink) {
  TestAircraft* second = Fighter(0x1301, kRafSide);
  ai::SetUnfriendly(ac_, t_);
  // Two attackers on one target: both keep it as their target, but the target remembers the first
  // one only. Clearing the second must therefore leave the link, and clearing the first must
  // remove it.
  ai::SetUnfriendly(second, t_);
  EXPECT_EQ(t_->ai.attacker, ac_);  // the first attacker keeps the link
  EXPECT_EQ(second->ai.unfriendly, t_);
  ai::SetUnfriendly(second, nullptr);
  EXPECT_EQ(t_->ai.attacker, ac_);  // not second's to clear
  ai::SetUnfriendly(ac_, nullptr);
  EXPECT_EQ(t_->ai.attacker, nullptr);
  // A null attacker is accepted and must not leave a link on the target.
  ai::SetUnfriendly(nullptr, t_);
  EXPECT_EQ(t_->ai.attacker, nullptr);
  // A dead target (destroyed, or counting down its death) is targeted without a back link.
  for (const bool destroyed : {true, false}) {
    // Both aircraft exist within the same test, so they get different ids.
    TestAircraft* dead = Fighter(destroyed ? 0x1320 : 0x1321, kLuftwaffeSide);
    if (destroyed) {
      dead->Status.deaded = 1;
    } else {
      dead->SetDeadTime(5);
    }
    ai::SetUnfriendly(ac_, dead);
    EXPECT_EQ(ac_->ai.unfriendly, dead);
    EXPECT_EQ(dead->ai.attacker, nullptr);
  }
}

TEST_F(EngagementTest, AnAircraftFromAGroupRecordAttacksAGroupRecordThroughItsOwn) {
  TestAircraft* ownRecord = Fighter(0x1301, kRafSide);
  ownRecord->fly.numinsag = 3;
  ac_->fly.expandedsag = ownRecord;
  TestAircraft* enemyRecord = Fighter(0x1311, kLuftwaffeSide);
  enemyRecord->fly.numinsag = 6;
  ai::SetUnfriendly(ac_, enemyRecord);
  EXPECT_EQ(ac_->ai.unfriendly, enemyRecord);
  EXPECT_EQ(ownRecord->ai.unfriendly, enemyRecord);
  // The back link names the attacking record and not the aircraft that came from it, while the
  // aircraft and its record both hold the target.
  EXPECT_EQ(enemyRecord->ai.attacker, ownRecord);
}

TEST_F(EngagementTest, ResumingTheRouteEndsTheFight) {
  ac_->SetNationality(kRafSide);
  ai::SetEngage(ac_, t_, MANOEUVRE_SCISSORS, 1, 2);
  // The engagement already cleared bits of this word and reset the timer. Both are set again, so
  // the checks below measure the return to the route and not the earlier call.
  ac_->formationword = 0x01FF;
  ac_->SetTimer(200);
  ai::ResumeFollowWP(ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->Nationality(), kRafSide);
  EXPECT_EQ(ac_->formationword, 0x0103);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(t_->ai.attacker, nullptr);
}

TEST_F(EngagementTest, ShouldGoHomeForRoundsDamageAndTheFrenchCoast) {
  // Each row builds or changes one aircraft and returns it, with 1 for going home and 0 for
  // staying. The function has to run after the rebuild, which is why it is called inside the
  // check.
  struct Case {
    const char* name;
    std::function<TestAircraft*(EngagementTest&)> make;
    SLong home;
  };
  const Case cases[] = {
      {"armed and whole", [](EngagementTest& f) { return f.ac_; }, 0},
      {"a bomber out of rounds",
       [](EngagementTest& f) {
         TestAircraft* b = f.Make(f.Type(0, PT_Do17), 0x1301, kRafSide, {});
         LoadGuns(*b, 0);
         return b;
       },
       0},
      {"out of rounds",
       [](EngagementTest& f) {
         LoadGuns(*f.ac_, 0);
         return f.ac_;
       },
       1},
      {"rounds in the second launcher only",
       [](EngagementTest& f) {
         LoadGuns(*f.ac_, 0);
         f.ac_->SetAnimByte(aircraft_anim::ANIM_HEAD, 2);
         // The first record begins at byte 1, so the second begins one record size later. It gets
         // 300 rounds while the first stays empty, and that is enough to stay.
         constexpr int second = 1 + launcher_record::RECORD_SIZE;
         f.ac_->SetAnimByte(second + launcher_record::TYPE, 0x01);
         aircraft_anim::SetWord(*f.ac_, second + launcher_record::ROUNDS, 300);
         return f.ac_;
       },
       0},
      {"a negative count does not make up for an empty launcher",
       [](EngagementTest& f) {
         // A count below zero must be treated like an empty gun, so the aircraft still goes home.
         LoadGuns(*f.ac_, -5);
         return f.ac_;
       },
       1},
      {"out of rounds, a cockpit without guns",
       [](EngagementTest& f) {
         ComplexPlaneInit* type = f.Type(2, PT_Spitfire1A);
         type->PFields().Cockpit = 6;
         TestAircraft* a = f.Make(type, 0x1301, kRafSide, {});
         LoadGuns(*a, 0);
         return a;
       },
       0},
      {"out of rounds, the RAF rear gunner",
       [](EngagementTest& f) {
         TestAircraft* a = f.Make(f.Type(2, PT_Defiant), 0x1301, kRafSide, {});
         LoadGuns(*a, 0);
         return a;
       },
       0},
      {"a group record out of rounds",
       [](EngagementTest& f) {
         LoadGuns(*f.ac_, 0);
         // The same empty guns as in the plain case, but a non-zero group count marks it as a
         // record, and a record is not sent home for rounds.
         f.ac_->fly.numinsag = 3;
         return f.ac_;
       },
       0},
      {"damaged",
       [](EngagementTest& f) {
         f.ac_->SetAnimByte(aircraft_anim::RIGHTWINGIN, 95);
         return f.ac_;
       },
       1},
      {"over France with the break-off setting",
       [](EngagementTest& f) {
         TLX_Values.RAF_Breaksoff_Before_France = true;
         // The limit itself does not count: 8000001 sends the aircraft home, while the next row at
         // exactly 8000000 does not.
         f.ac_->World = {8000001, kHeight, 0};
         return f.ac_;
       },
       1},
      {"short of France",
       [](EngagementTest& f) {
         TLX_Values.RAF_Breaksoff_Before_France = true;
         f.ac_->World = {8000000, kHeight, 0};
         return f.ac_;
       },
       0},
      {"the Luftwaffe over France",
       [](EngagementTest& f) {
         TLX_Values.RAF_Breaksoff_Before_France = true;
         // Same place and same setting as the RAF aircraft that goes home; only the side differs.
         f.t_->World = {8000001, kHeight, 0};
         return f.t_;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(ai::ShouldGoHome(c.make(*this)), c.home);
  }
  EXPECT_EQ(ai::ShouldGoHome(nullptr), 0);
}

TEST_F(EngagementTest, GroupGoesHomeWhenMoreThanTheRatioShould) {
  // The share must be above the ratio of 0.5: one of two is exactly 0.5 and stays, two of three is
  // about 0.67 and goes. A lone aircraft and a group of seven stay even when all are out of
  // rounds.
  struct Case {
    const char* name;
    int size;
    int home;  // the first members out of rounds
    bool ghostAtSecond;
    bool result;
  } cases[] = {
      {"alone", 1, 1, false, false},
      {"one of two", 2, 1, false, false},
      {"two of two", 2, 2, false, true},
      {"two of three", 3, 2, false, true},
      {"seven, all of them", 7, 7, false, false},
      {"the ghost is not counted", 3, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto g = Group(ac_, 0x1301, kRafSide, c.size);
    for (int i = 0; i < c.home; ++i) LoadGuns(*g[i], 0);
    // The first two of three are out of rounds, and the ghost is the second. Without it one empty
    // aircraft remains, which is not above half.
    if (c.ghostAtSecond) Persons2::PlayerGhostAC = g[1];
    // Asked through the last member, so the answer must cover the whole group and not depend on
    // who is asked.
    EXPECT_EQ(ai::ShouldGroupGoHome(*g[c.size - 1], 0.5f), c.result);
    // The pointer is global and must not carry over to the next row, whose aircraft are new.
    Persons2::PlayerGhostAC = nullptr;
  }
}

TEST_F(EngagementTest, EngagedMembersAreCountedOverTheWholeGroup) {
  auto g = Group(ac_, 0x1301, kRafSide, 4);
  EXPECT_EQ(ai::CountEngagedInGroup(*g[2]), 0);
  // Only the targets are written, without back links, so the count can rest on nothing but each
  // member's own target. Asking the first and the last member gives the same 2.
  g[1]->ai.unfriendly = t_;
  g[3]->ai.unfriendly = t_;
  EXPECT_EQ(ai::CountEngagedInGroup(*g[0]), 2);
  EXPECT_EQ(ai::CountEngagedInGroup(*g[3]), 2);
}

TEST_F(EngagementTest, FirstFreeMemberIsAliveAndNotUnderAttack) {
  auto g = Group(ac_, 0x1301, kRafSide, 3);
  // Asked through the last member, the search still begins at the leader. The members are then
  // ruled out one by one: by an attacker, by a running death time, and by an attacker again, until
  // null is returned.
  EXPECT_EQ(ai::FirstFreeGroupMember(*g[2]), g[0]);
  g[0]->ai.attacker = t_;
  EXPECT_EQ(ai::FirstFreeGroupMember(*g[2]), g[1]);
  g[1]->Status.deadtime = 1;
  EXPECT_EQ(ai::FirstFreeGroupMember(*g[0]), g[2]);
  g[2]->ai.attacker = t_;
  EXPECT_EQ(ai::FirstFreeGroupMember(*g[0]), nullptr);
}

TEST_F(EngagementTest, PlayerAircraftAndRearmost) {
  TestAircraft* ghost = Fighter(0x1301, kRafSide);
  TestAircraft* seen = Fighter(0x1302, kRafSide);
  Persons2::PlayerGhostAC = ghost;
  Persons2::PlayerSeenAC = seen;
  // The result is the aircraft itself and not a yes or no, with null for any aircraft that is
  // neither ghost nor seen.
  EXPECT_EQ(ai_groups::IsPlayerAC(ghost), ghost);
  EXPECT_EQ(ai_groups::IsPlayerAC(seen), seen);
  EXPECT_EQ(ai_groups::IsPlayerAC(ac_), nullptr);
  EXPECT_EQ(ai_groups::IsPlayerAC(nullptr), nullptr);
  auto g = Group(ac_, 0x1303, kRafSide, 3);
  EXPECT_EQ(ai_groups::RearmostOf(g[0]), g[2]);
  // An aircraft without followers is its own rearmost, so the caller gets a valid aircraft here
  // too.
  EXPECT_EQ(ai_groups::RearmostOf(t_), t_);
}

}  // namespace
