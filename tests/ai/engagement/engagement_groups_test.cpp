// The group side of the engagement: new work for idle fighters, the saturation count against
// a plain walk over random worlds, the back links over random engagements, the pursuit test,
// the return to the route, the target queries and the split of a leader's force.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "ai/groups/group_queries.h"
#include "ai/groups/group_removal.h"
#include "ai/tactics/tactics_support.h"
#include "ai/support/engagement_test_support.h"
#include "ai/support/temp_dir.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"

namespace {

using namespace engagetest;

// A flight of two in combat whose second aircraft is the idle one. The tests ask for work through
// either member and read the outcome from idle_.
class GroupWorkTest : public EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    ours_ = FighterFlight(kRafSide, 2, {0, kHeight, 0});
    for (TestAircraft* a : ours_) a->SetMoveCode(AUTO_COMBAT);
    idle_ = ours_[1];
    idle_->ai.manoeuvre = MANOEUVRE_DISENGAGED;
  }
  std::vector<TestAircraft*> ours_;
  TestAircraft* idle_ = nullptr;
};

TEST_F(GroupWorkTest, AnIdleFighterTakesAnEnemyThatIsFightingOneOfOurs) {
  TestAircraft* victim = Spitfire(kRafSide, {0, kHeight, 300000});
  TestAircraft* e0 = Spitfire(kLuftwaffeSide, {10000, kHeight, 100000});  // 1 km ahead of idle
  TestAircraft* prey = Spitfire(kLuftwaffeSide, {0, kHeight, 400000});
  // The enemy is after the victim while the victim is busy with prey, so e0 is in a fight but is
  // not its victim's target.
  Target(*e0, *victim);
  Target(*victim, *prey);
  // It hunts the same victim from about 1.5 km where e0 is at 1 km, so the nearer of two like
  // candidates is expected.
  TestAircraft* farther = Spitfire(kLuftwaffeSide, {10000, kHeight, 150000});
  Target(*farther, *victim);
  Know({e0, farther});
  QueueDraws({0});  // the second call
  EXPECT_TRUE(ai::FindWorkForGroup(ours_[0]));
  EXPECT_EQ(idle_->ai.unfriendly, e0);
  EXPECT_EQ(idle_->ai.manoeuvre, MANOEUVRE_STAYONTAIL);
  // The first call names the enemy and has the idle fighter as both caller and callee; the second
  // goes out without a target.
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].script, 0x103BF);
  EXPECT_EQ(Calls()[0].kind, 52);
  EXPECT_EQ(Calls()[0].caller, idle_);
  EXPECT_EQ(Calls()[0].target, e0);
  EXPECT_EQ(Calls()[0].callee, idle_);
  EXPECT_EQ(Calls()[1].script, 0x103C1);
  EXPECT_EQ(Calls()[1].target, nullptr);
}

TEST_F(GroupWorkTest, AnEnemyAlreadyTakenByTheGroupIsNoCandidateAndTheThreatGetsASnapshot) {
  TestAircraft* e0 = Dornier(kLuftwaffeSide, {10000, kHeight, 100000});
  TestAircraft* e1 = Dornier(kLuftwaffeSide, {20000, kHeight, 100000});
  Flight({e0, e1});
  // The leader and e0 fight each other: e0 is the threat to the group, but it is already taken by
  // one of its members.
  Target(*ours_[0], *e0);
  Target(*e0, *ours_[0]);
  // Only e0 is known. Its neighbour e1 can be found only by way of the formation of e0.
  Know({e0});
  EXPECT_TRUE(ai::FindWorkForGroup(idle_));
  // The free bomber of the threat's formation.
  EXPECT_EQ(idle_->ai.unfriendly, e1);
  EXPECT_EQ(idle_->ai.manoeuvre, MANOEUVRE_SNAPSHOT);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(GroupWorkTest, WithoutThreatOrCandidateTheIdleFighterTurnsToTheNearestEnemy) {
  // Nobody is fighting here, so distance decides: 1.5 km behind wins over 5 km ahead, and the
  // manoeuvre is a turn towards it.
  TestAircraft* near = Spitfire(kLuftwaffeSide, {10000, kHeight, -150000});  // behind
  TestAircraft* far = Spitfire(kLuftwaffeSide, {0, kHeight, 500000});
  near->SetMoveCode(AUTO_FOLLOWWP);
  Know({near, far});
  EXPECT_TRUE(ai::FindWorkForGroup(ours_[0]));
  EXPECT_EQ(idle_->ai.unfriendly, near);
  EXPECT_EQ(idle_->ai.manoeuvre, MANOEUVRE_TURNTOHDGANDPITCH);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x103C0);
  EXPECT_EQ(Calls()[0].target, near);
}

TEST_F(GroupWorkTest, NoWorkWhenNoEnemyIsNear) {
  TestAircraft* far = Spitfire(kLuftwaffeSide, {0, kHeight, 900000});  // beyond 8 km
  Know({far});
  EXPECT_FALSE(ai::FindWorkForGroup(ours_[0]));
  EXPECT_EQ(idle_->ai.unfriendly, nullptr);
  EXPECT_TRUE(Calls().empty());
  // The idle fighter must be disengaged or regrouping, in combat, armed and a fighter.
  far->World = {0, kHeight, 200000};
  idle_->ai.manoeuvre = MANOEUVRE_SELECT;
  EXPECT_FALSE(ai::FindWorkForGroup(ours_[0]));
  idle_->ai.manoeuvre = MANOEUVRE_REGROUP;
  // The manoeuvre would now do, which leaves the empty guns as the only ground for the refusal.
  LoadGuns(*idle_, 0);
  EXPECT_FALSE(ai::FindWorkForGroup(ours_[0]));
  LoadGuns(*idle_, 100);
  // Asked through the hook this time, which has to lead to the same search as the direct call.
  EXPECT_TRUE(GetAiHooks().findNewTarget(ours_[0]));
  EXPECT_EQ(idle_->ai.unfriendly, far);
}

// The plain reading of the saturation test: two walks over the lists per question.
bool NaiveSaturated(AirStruc& a, float ratio) {
  AirStruc* g = FindFormpos0(a);
  const SLong n = ai_groups::CountSquadronSize(&a);
  SLong k = 0;
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    auto* e = static_cast<AirStruc*>(m);
    if (e->Nationality() == a.Nationality()) continue;
    if (e->MoveCode() != AUTO_COMBAT && e->MoveCode() != AUTO_PRECOMBAT) continue;
    AirStruc* t = sim_items::AsAircraft(e->ai.unfriendly);
    // A hit on any member counts against the whole group, since both sides are compared by their
    // group heads.
    if (t != nullptr && FindFormpos0(*t) == g) ++k;
  }
  for (MobileItem* m = MobileItem::SAGList; m != nullptr; m = m->nextmobile) {
    auto* e = static_cast<AirStruc*>(m);
    if (e->Nationality() == a.Nationality()) continue;
    if (e->MoveCode() != AUTO_COMBAT && e->MoveCode() != AUTO_PRECOMBAT) continue;
    // A group record stands for several aircraft, so it adds its full size and not 1. Its target
    // is compared with the head directly, as Scramble gives records only group heads as targets.
    if (e->ai.unfriendly == g) k += ai_groups::CountSquadronSize(e);
  }
  // Reaching the limit is enough: a group of four at ratio 0.5 is saturated by 2 enemies, and a
  // group of three, with a limit of 1.5, also by 2.
  return static_cast<float>(n) * ratio <= static_cast<float>(k);
}

class RandomWorldTest : public EngagementFixture {
 public:
  // Groups of one to four aircraft of three sides, a few group records on the group list.
  void Build(std::mt19937& rng) {
    all_.clear();
    std::uniform_int_distribution<int> size(1, 4);
    std::uniform_int_distribution<int> side(0, 2);
    std::uniform_int_distribution<int> at(-300000, 300000);
    for (int g = 0; g < 12; ++g) {
      const int s = side(rng);
      std::vector<TestAircraft*> flight;
      const int n = size(rng);
      // The braces make the two position draws run from left to right, so a seed gives the same X
      // and Z each time. The range is 3 km to either side.
      for (int i = 0; i < n; ++i) flight.push_back(Spitfire(s, {at(rng), kHeight, at(rng)}));
      Flight(flight);
      all_.insert(all_.end(), flight.begin(), flight.end());
    }
    for (int r = 0; r < 4; ++r) {
      TestAircraft* record = Make(Type(2, PT_Spitfire1A), nextUid_++, side(rng), {});
      // The four records stand for 2, 3, 4 and 5 aircraft. They are kept out of all_, so they are
      // never asked about or picked as a target.
      record->fly.numinsag = static_cast<SWord>(2 + r);
      record->nextmobile = MobileItem::SAGList;
      MobileItem::SAGList = record;
      records_.push_back(record);
    }
  }
  void Scramble(std::mt19937& rng) {
    std::uniform_int_distribution<size_t> pick(0, all_.size() - 1);
    std::uniform_int_distribution<int> code(0, 2);
    const int codes[] = {AUTO_FOLLOWWP, AUTO_COMBAT, AUTO_PRECOMBAT};
    for (TestAircraft* a : all_) {
      // One aircraft in three has no target. The others may get a friend or even themselves, and
      // as the field is written directly no back link is set.
      a->ai.unfriendly = code(rng) == 0 ? nullptr : all_[pick(rng)];
      a->SetMoveCode(codes[code(rng)]);
    }
    for (TestAircraft* r : records_) {
      r->ai.unfriendly = FindFormpos0(*all_[pick(rng)]);
      r->SetMoveCode(codes[code(rng)]);
    }
  }
  void ExpectSameAnswers() {
    for (TestAircraft* a : all_) {
      // For a group of four these ratios put the limit at 1, 2, 4 and 8 enemies.
      for (float ratio : {0.25f, 0.5f, 1.0f, 2.0f}) {
        // A failed ASSERT leaves only this helper; the loop of the calling test goes on with its
        // next step.
        ASSERT_EQ(ai::TargetGroupSaturated(*a, ratio), NaiveSaturated(*a, ratio))
            << "aircraft " << a->UID() << " ratio " << ratio;
      }
    }
  }
  // A new random world of the seed; the generator goes on from it.
  std::mt19937 FreshWorld(unsigned seed) {
    // The world is rebuilt inside a running test. The pair keeps the framework's own SetUp before
    // the test and TearDown after it in balance.
    TearDown();
    SetUp();
    // These pointers belong to the world just taken down; Build clears all_ itself but only
    // appends to records_.
    records_.clear();
    std::mt19937 rng(seed);
    Build(rng);
    return rng;
  }

  std::vector<TestAircraft*> all_;
  std::vector<TestAircraft*> records_;
  // The random engagements' refusals and break-offs write their debug lines here.
  InTempDir dir_;
};

TEST_F(RandomWorldTest, SaturationAnswersAsThePlainWalkDoes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng = FreshWorld(seed);
    Scramble(rng);
    ExpectSameAnswers();
    // Engagements and break-offs within the same world tick.
    std::uniform_int_distribution<size_t> pick(0, all_.size() - 1);
    // Ten rounds of engaging, resuming the route and breaking off. The frame clock stands still
    // throughout, so an answer remembered for the tick would be wrong unless these calls renew it.
    for (int i = 0; i < 30; ++i) {
      AirStruc* caller = all_[pick(rng)];
      switch (i % 3) {
        case 0:
          ai::SetEngage(caller, all_[pick(rng)], MANOEUVRE_SELECT, 0, 0);
          break;
        case 1:
          ai::ResumeFollowWP(caller);
          break;
        default:
          ai::SetEngage(caller, nullptr, 0, 0, 0);
          break;
      }
      ExpectSameAnswers();
    }
    // Aircraft leaving their groups within the tick (a death) show at once: the group heads
    // and the broken target links change.
    for (int i = 0; i < 8; ++i) {
      // The aircraft stays in all_, so it is still asked about on its own, and a later draw may
      // remove it a second time.
      ai_groups::RemoveAcFromGroup(all_[pick(rng)]);
      ExpectSameAnswers();
    }
    // Changes made by hand show from the next world tick.
    Scramble(rng);
    // Scramble writes targets and movecodes past the engagement functions, so only the moved clock
    // can tell the saturation test that its earlier answers are out of date.
    World_Tick.frameClock += 4;
    ExpectSameAnswers();
  }
}

TEST_F(RandomWorldTest, BackLinksStayConsistentOverRandomEngagements) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng = FreshWorld(seed);
    TestAircraft* bomber = Dornier(kLuftwaffeSide, {0, kHeight, 0});
    // In the list the bomber can be drawn as caller and as target, which is what puts the check on
    // its own target to work.
    all_.push_back(bomber);
    std::uniform_int_distribution<size_t> pick(0, all_.size() - 1);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int i = 0; i < 200; ++i) {
      AirStruc* caller = all_[pick(rng)];
      // One draw in four breaks off. The rest may name a friend or the caller itself, so refused
      // engagements are part of the run.
      item* target = kind(rng) == 0 ? nullptr : all_[pick(rng)];
      ai::SetEngage(caller, target, kind(rng) == 0 ? MANOEUVRE_SELECT : MANOEUVRE_SCISSORS, 0, 0);
      for (TestAircraft* a : all_) {
        // The link is checked one way only: a recorded attacker must target this aircraft. Several
        // may be after the same one while the field holds a single attacker, so an aircraft
        // without a record proves nothing.
        if (a->ai.attacker == nullptr) continue;
        auto* attacker = sim_items::AsAircraft(a->ai.attacker);
        ASSERT_NE(attacker, nullptr);
        ASSERT_EQ(attacker->ai.unfriendly, a) << "step " << i;
        ASSERT_NE(attacker->Nationality(), a->Nationality());
      }
      ASSERT_EQ(bomber->ai.unfriendly, nullptr);  // bombers are never given a target
    }
  }
}

// The starting position is one in which the pilot keeps fighting: skilled, armed, and 300 m behind
// a fighter. Each case changes what it needs from there.
class KeepFightingTest : public EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    a_ = Spitfire(kRafSide, {0, kHeight, 0});
    a_->ai.combatskill = 150;
    t_ = Spitfire(kLuftwaffeSide, {0, kHeight, 30000});  // 300 m ahead, both heading 0
    Target(*a_, *t_);
  }
  TestAircraft* a_ = nullptr;
  TestAircraft* t_ = nullptr;
};

TEST_F(KeepFightingTest, Cases) {
  struct Case {
    const char* name;
    std::function<void(KeepFightingTest&)> arrange;
    SLong keep;
  };
  // The limits are met exactly: 15240 is 500 ft at 30.48 units to the foot and already refuses,
  // and 50001 is one unit past 500 m.
  const Case cases[] = {
      {"a fighter ahead", [](KeepFightingTest&) {}, 1},
      {"a bomber",
       [](KeepFightingTest& f) {
         TestAircraft* b = f.Dornier(kLuftwaffeSide, {0, kHeight, 30000});
         Target(*f.a_, *b);
       },
       0},
      {"below 500 ft", [](KeepFightingTest& f) { f.t_->World.Y = 15240; }, 0},
      {"farther than 500 m", [](KeepFightingTest& f) { f.t_->World.Z = 50001; }, 0},
      {"out of rounds", [](KeepFightingTest& f) { LoadGuns(*f.a_, 0); }, 0},
      {"skill 120", [](KeepFightingTest& f) { f.a_->ai.combatskill = 120; }, 0},
      {"an evading target, from its rear",
       [](KeepFightingTest& f) { f.t_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT; }, 1},
      {"an evading target, from its front",
       [](KeepFightingTest& f) {
         f.t_->ai.manoeuvre = MANOEUVRE_SNAPSHOT;
         // Turned round, the target faces the pilot, who is now in front of it and no longer at
         // its rear.
         f.t_->hdg = ANGLES_180Deg;
       },
       0},
      {"the player flying by hand, 140 degrees off",
       [](KeepFightingTest& f) {
         f.t_->ai.manoeuvre = MANOEUVRE_UPANDUNDER;
         // A full circle is 65536, so 140 degrees are 65536 * 140 / 360 = 25486.
         f.t_->hdg = static_cast<Angles>(25486);
         Persons2::PlayerGhostAC = f.t_;
         Manual_Pilot.controlmode = 1;
       },
       1},
      {"the player by the movecode, 140 degrees off",
       [](KeepFightingTest& f) {
         f.t_->ai.manoeuvre = MANOEUVRE_UPANDUNDER;
         f.t_->hdg = static_cast<Angles>(25486);
         // The same position as in the case before but without the control mode set, and the
         // answer turns from 1 to 0.
         Persons2::PlayerGhostAC = f.t_;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new world, and the last one relies on the control mode of the case
    // before being gone. SetUp also replaces a_ and t_, which is why the arrangements take the
    // fixture and hold no aircraft pointers.
    TearDown();
    SetUp();
    c.arrange(*this);
    EXPECT_EQ(ai::KeepFighting(*a_), c.keep);
  }
}

TEST_F(GroupWorkTest, TheGroupReturnsToItsRoute) {
  ours_[0]->ai.manoeuvre = MANOEUVRE_TOPCOVER;
  idle_->ai.manoeuvre = MANOEUVRE_SCISSORS;
  ai::GroupResumeRoute(*idle_);
  // In combat, only the members flying top cover or less leave.
  EXPECT_EQ(ours_[0]->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(idle_->MoveCode(), AUTO_COMBAT);

  // The idle fighter is still in combat and flying scissors. What changed is the movecode of the
  // first aircraft, and now it leaves as well.
  ours_[0]->SetMoveCode(AUTO_PRECOMBAT);
  ai::GroupResumeRoute(*idle_);
  EXPECT_EQ(idle_->MoveCode(), AUTO_FOLLOWWP);
}

TEST_F(GroupWorkTest, AnEnemyOnTheTail) {
  // In combat and only 500 m away, but in front, so it is not on the tail.
  TestAircraft* ahead = Spitfire(kLuftwaffeSide, {0, kHeight, 50000});
  ahead->SetMoveCode(AUTO_COMBAT);
  EXPECT_EQ(ai::FindEnemyOnTail(*ours_[0]), nullptr);
  TestAircraft* behind = Spitfire(kLuftwaffeSide, {1000, kHeight, -100000});
  EXPECT_EQ(ai::FindEnemyOnTail(*ours_[0]), nullptr);  // not fighting
  behind->SetMoveCode(AUTO_COMBAT);
  EXPECT_EQ(ai::FindEnemyOnTail(*ours_[0]), behind);
  // 1.6 km behind, just past the limit. No contacts were set in this test, so the search does not
  // depend on known enemies.
  behind->World.Z = -160000;  // beyond 1.5 km
  EXPECT_EQ(ai::FindEnemyOnTail(*ours_[0]), nullptr);
}

TEST_F(GroupWorkTest, TheNearestKnownEnemy) {
  auto enemies = FighterFlight(kLuftwaffeSide, 2, {0, kHeight, 300000});
  TestAircraft* farAway = Spitfire(kLuftwaffeSide, {0, kHeight, 900000});
  TestAircraft* friendly = Spitfire(kRafSide, {0, kHeight, 1000});
  Know({enemies[0], enemies[1], farAway, friendly});
  // Starts at a value no count can have, so the 2 below must have been written by the call.
  SLong count = -1;
  // The wingman is the nearest; its group's first aircraft answers.
  enemies[1]->World = {0, kHeight, 200000};
  EXPECT_EQ(ai::NearestEnemy(*ours_[0], count), enemies[0]);
  EXPECT_EQ(count, 2);
  // The range is that of the wingman at 2 km, although the aircraft returned is its leader at 3
  // km.
  EXPECT_EQ(Intercept().range, 200000);
}

TEST_F(GroupWorkTest, InitialTargetsAtLoad) {
  auto lead = FighterFlight(kLuftwaffeSide, 2, {0, kHeight, 0});
  // 20 km behind the lead flight, far enough to be refused on distance below.
  auto second = FighterFlight(kLuftwaffeSide, 2, {0, kHeight, 2000000});
  // One group of two flights of two, as the loader links it.
  grouplayout::LayOut(std::vector<TestAircraft*>{lead[0], lead[1], second[0], second[1]}, 2,
                      grouplayout::kSchwarmLayout);
  EXPECT_EQ(ai::InitialTargetFor(*lead[0], 2), nullptr);
  EXPECT_EQ(ai::InitialTargetFor(*lead[0], 4), lead[0]);
  EXPECT_EQ(ai::InitialTargetFor(*lead[0], 3), lead[1]);  // the follower, near
  // At 9 km the follower no longer counts as near, and the search has to look to the next flight.
  lead[1]->World.Z = 900000;
  EXPECT_EQ(ai::InitialTargetFor(*lead[0], 3), nullptr);  // the next flight is far too
  // Nothing has moved; with this formation word the next flight is taken at the same 20 km that
  // ruled it out a line earlier.
  second[0]->formationword = 0x0004;
  EXPECT_EQ(ai::InitialTargetFor(*lead[0], 3), second[0]);
  // A next flight's own: its lead flight.
  EXPECT_EQ(ai::InitialTargetFor(*second[1], 3), nullptr);
  second[1]->World = {0, kHeight, 2000000};
  EXPECT_EQ(ai::InitialTargetFor(*second[0], 3), second[1]);
}

class SplitTest : public EngagementFixture {
 public:
  // A leader with flights of two; the flights follow along fly.nextflight.
  AirStruc* Force(int side, int flights) {
    // The first aircraft of each flight, in order, so that an index here is the flight number used
    // in the cases.
    std::vector<TestAircraft*> leaders;
    for (int f = 0; f < flights; ++f) {
      auto flight = FighterFlight(side, 2, {0, kHeight, 30000 * f});
      if (f > 0) {
        flight[0]->formation = static_cast<UByte>(f);
        // Every later flight points back to the first leader, while nextflight runs from one
        // flight to the next: with three flights 0 leads to 1 and 1 to 2, and both 1 and 2 have 0
        // as lead.
        flight[0]->fly.leadflight = leaders[0];
        leaders.back()->fly.nextflight = flight[0];
      }
      leaders.push_back(flight[0]);
    }
    leaders_ = leaders;
    return leaders[0];
  }
  std::vector<TestAircraft*> leaders_;
};

TEST_F(SplitTest, TheFlightALeaderMaySplitOff) {
  // Side 1 gives up flight 2 whether it has three flights or five, while side 2 gives up its last,
  // flight 4 of five. A single flight offers its follower, an escort goes before the flights, and
  // side 0 has nothing to offer.
  struct Case {
    int side;
    int flights;
    bool escort;
    int code;
    int flight;  // index of the flight returned; -1 the follower, -2 none, -3 the escort
  } cases[] = {
      {1, 1, false, 4, -1}, {1, 2, false, 3, 1},   {1, 3, false, 2, 2}, {1, 3, true, 1, -3},
      {1, 5, false, 2, 2},  {2, 1, false, 10, -1}, {2, 2, false, 9, 1}, {2, 3, false, 9, 2},
      {2, 4, false, 9, 3},  {2, 5, false, 8, 4},   {2, 5, true, 7, -3}, {0, 3, false, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " flights " << c.flights);
    TearDown();
    SetUp();
    AirStruc* leader = Force(c.side, c.flights);
    TestAircraft* escort = nullptr;
    if (c.escort) {
      escort = Spitfire(c.side, {0, kHeight + 30000, 0});
      // The escort is tied to the leader by leadflight alone and is not in the nextflight chain,
      // so it can't be reached as one of the flights.
      escort->fly.leadflight = leader;
      Know({leader, escort});
    }
    const ai::SplitFlight split = ai::ChooseSplitFlight(leader);
    EXPECT_EQ(split.code, c.code);
    AirStruc* expected = c.flight >= 0    ? leaders_[static_cast<size_t>(c.flight)]
                         : c.flight == -1 ? sim_items::AsAircraft(leader->follower)
                         : c.flight == -3 ? escort
                                          : nullptr;
    EXPECT_EQ(split.flight, expected);
  }
}

TEST_F(SplitTest, ForcedTopCoverCountsAsAbsent) {
  AirStruc* leader = Force(kRafSide, 3);
  // Only the second flight is forced, yet the third is not offered either: the code is the one
  // that a single flight of side 1 gets in the table above.
  leaders_[1]->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  EXPECT_EQ(ai::ChooseSplitFlight(leader).code, 4);
  // With the follower ruled out too nothing is left to split off, which has a code of its own and
  // a null flight.
  sim_items::AsAircraft(leader->follower)->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  EXPECT_EQ(ai::ChooseSplitFlight(leader).code, 5);
  EXPECT_EQ(ai::ChooseSplitFlight(leader).flight, nullptr);
}

TEST_F(SplitTest, AnEscortIsAFighterGroupNearItsChargeAndNotFighting) {
  AirStruc* bombers = Dornier(kRafSide, {0, kHeight, 0});
  TestAircraft* escort = Spitfire(kRafSide, {0, kHeight, 300000});
  escort->fly.leadflight = bombers;
  // Nearer than the escort at 10 m against 3 km, and ahead of it among the contacts, but without a
  // leadflight to the bombers it must not be taken.
  TestAircraft* stranger = Spitfire(kRafSide, {0, kHeight, 1000});
  Know({bombers, stranger, escort});
  EXPECT_EQ(ai::FindEscortOf(bombers), escort);
  // The escort already fighting is still the escort; a charge that is fighting has none.
  escort->SetMoveCode(AUTO_PRECOMBAT);
  EXPECT_EQ(ai::FindEscortOf(bombers), escort);
  escort->SetMoveCode(AUTO_FOLLOWWP);
  for (const UByte code : {AUTO_COMBAT, AUTO_PRECOMBAT}) {
    bombers->SetMoveCode(code);
    EXPECT_EQ(ai::FindEscortOf(bombers), nullptr);
  }
  bombers->SetMoveCode(AUTO_FOLLOWWP);
  // Asked again with the movecode put back, so that the null after the next move can only come
  // from the distance.
  EXPECT_EQ(ai::FindEscortOf(bombers), escort);
  escort->World.Z = 400000;  // beyond 4 km
  EXPECT_EQ(ai::FindEscortOf(bombers), nullptr);
  EXPECT_EQ(ai::FindEscortOf(nullptr), nullptr);
}

}  // namespace
