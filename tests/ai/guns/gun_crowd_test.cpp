// The gun step's crowd control: past the limit of AI fighters on the player's aircraft, and of
// a group's fighters on one AI target, the ones counted last break off and disengage.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "gun_test_fixture.h"
#include "ai/support/temp_dir.h"
#include "world/manoeuvre.h"

namespace {

using namespace guntest;

bool BrokeOff(const TestAircraft& ac) {
  return ac.ai.unfriendly == nullptr && ac.ai.manoeuvre == MANOEUVRE_DISENGAGED &&
         ac.ai.ManStep == 0;
}

class CrowdTest : public GunTest {
 protected:
  void SetUp() override {
    GunTest::SetUp();
    ghost_ = Make(fighter_.get(), 0x1300, kRaf, {0, kHeight, 100000});
    Persons2::PlayerGhostAC = ghost_;
    Persons2::PlayerSeenAC = ghost_;
  }
  // A Luftwaffe fighter near the player in combat on the target, known to the AI.
  TestAircraft* Attacker(UWord uid, SLong x, TestAircraft* target) {
    TestAircraft* ac = Make(fighter_.get(), uid, kLuftwaffe, {x, kHeight, 50000});
    Engage(*ac, target);
    known_aircraft::Add(ac);
    return ac;
  }
  int Engaged(const std::vector<TestAircraft*>& all, const item* target) {
    int n = 0;
    for (const TestAircraft* ac : all) n += ac->ai.unfriendly == target ? 1 : 0;
    return n;
  }

  TestAircraft* ghost_ = nullptr;
};

// ---- On the player ----

class PlayerLimitTest : public CrowdTest, public ::testing::WithParamInterface<int> {};

// Two flights (three and two aircraft), every aircraft known to the AI: each is counted once, in
// the order of the walk, and the counter runs on from one flight to the next.
TEST_P(PlayerLimitTest, OnlyTheLimitStayOnThePlayer) {
  const int limit = GetParam();
  TLX_Values.Max_Number_AI_Targeting_Player = limit;
  TestAircraft* a1 = Attacker(0x1401, 0, ghost_);
  TestAircraft* a2 = Attacker(0x1402, 2000, ghost_);
  TestAircraft* a3 = Attacker(0x1403, 4000, ghost_);
  Flight(*a1, {a2, a3});
  TestAircraft* b1 = Attacker(0x1411, 20000, ghost_);
  TestAircraft* b2 = Attacker(0x1412, 22000, ghost_);
  Flight(*b1, {b2});
  const std::vector<TestAircraft*> all{a1, a2, a3, b1, b2};

  ai::AutoShoot(*a1, 1);
  const int kept = std::min(limit, 5);
  EXPECT_EQ(Engaged(all, ghost_), kept);
  for (const TestAircraft* ac : all) {
    EXPECT_TRUE(ac->ai.unfriendly == ghost_ || BrokeOff(*ac)) << ac->UID();
  }
  // A step of each one left changes nothing: they are within the limit.
  for (TestAircraft* ac : all) {
    if (ac->ai.unfriendly == ghost_) ai::AutoShoot(*ac, 1);
  }
  EXPECT_EQ(Engaged(all, ghost_), kept);
}

INSTANTIATE_TEST_SUITE_P(Limits, PlayerLimitTest, ::testing::Values(1, 2, 4, 6));

TEST_F(CrowdTest, TheFirstOfTheWalkStaysAndTheSecondBreaksOff) {
  TLX_Values.Max_Number_AI_Targeting_Player = 1;
  TestAircraft* lead = Attacker(0x1401, 0, ghost_);
  TestAircraft* wing = Attacker(0x1402, 2000, ghost_);
  Flight(*lead, {wing});
  ai::AutoShoot(*wing, 1);
  EXPECT_EQ(lead->ai.unfriendly, ghost_);
  EXPECT_TRUE(BrokeOff(*wing));
}

// What keeps an attacker of the player out of the count: with a limit of 1 the second attacker
// is then the first counted and keeps its target.
struct ExclusionCase {
  const char* name;
  void (*spoil)(TestAircraft& first, TestAircraft& ghost);
};

void PrintTo(const ExclusionCase& c, std::ostream* os) {
  *os << c.name;
}

class PlayerExclusionTest : public CrowdTest,
                            public ::testing::WithParamInterface<ExclusionCase> {};

TEST_P(PlayerExclusionTest, AnAttackerThatDoesNotCountLeavesRoomForTheNext) {
  TLX_Values.Max_Number_AI_Targeting_Player = 1;
  TestAircraft* first = Attacker(0x1401, 0, ghost_);
  TestAircraft* second = Attacker(0x1402, 2000, ghost_);
  Flight(*first, {second});
  GetParam().spoil(*first, *ghost_);
  ai::AutoShoot(*second, 1);
  EXPECT_EQ(second->ai.unfriendly, ghost_);
  EXPECT_FALSE(BrokeOff(*second));
}

INSTANTIATE_TEST_SUITE_P(
    Exclusions, PlayerExclusionTest,
    ::testing::Values(
        ExclusionCase{"not_in_combat",
                      [](TestAircraft& a, TestAircraft&) { a.SetMoveCode(AUTO_FOLLOWWP); }},
        ExclusionCase{"going_home_without_rounds",
                      [](TestAircraft& a, TestAircraft&) {
                        launcher_record::SetWord(launcher_record::Record(a, 0),
                                                 launcher_record::ROUNDS, 0);
                      }},
        ExclusionCase{"dying", [](TestAircraft& a, TestAircraft&) { a.SetDeadTime(3); }},
        ExclusionCase{"beyond_8km_of_the_player",
                      [](TestAircraft& a, TestAircraft&) { a.World.X = 900000; }},
        ExclusionCase{"on_the_players_side",
                      [](TestAircraft& a, TestAircraft&) { a.SetNationality(kRaf); }}),
    [](const ::testing::TestParamInfo<ExclusionCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(CrowdTest, APlayerInABomberIsNoCrowd) {
  TLX_Values.Max_Number_AI_Targeting_Player = 1;
  ghost_->classtype = bomber_.get();
  TestAircraft* lead = Attacker(0x1401, 0, ghost_);
  TestAircraft* wing = Attacker(0x1402, 2000, ghost_);
  Flight(*lead, {wing});
  ai::AutoShoot(*lead, 1);
  EXPECT_EQ(wing->ai.unfriendly, ghost_);
}

// ---- When the crowd control runs ----

struct GateCase {
  const char* name;
  bool terminator;
  SLong gameMode;
  int manoeuvre;
  bool thins;
};

void PrintTo(const GateCase& c, std::ostream* os) {
  *os << c.name;
}

class CrowdGateTest : public CrowdTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(CrowdGateTest, RunsInACampaignOrWithoutTheTerminatorAndNeverInALufberry) {
  const GateCase& c = GetParam();
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
  TLX_Values.Max_Number_AI_Targeting_Player = 1;
  combattest::Fake().gameMode = c.gameMode;
  TestAircraft* lead = Attacker(0x1401, 0, ghost_);
  TestAircraft* wing = Attacker(0x1402, 2000, ghost_);
  Flight(*lead, {wing});
  lead->ai.manoeuvre = static_cast<UByte>(c.manoeuvre);
  ai::AutoShoot(*lead, 1);
  EXPECT_EQ(BrokeOff(*wing), c.thins);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, CrowdGateTest,
    ::testing::Values(
        GateCase{"no_terminator_quick_mission", false, 2, MANOEUVRE_TURNINGFIGHT, true},
        GateCase{"terminator_quick_mission", true, 2, MANOEUVRE_TURNINGFIGHT, false},
        GateCase{"terminator_pilot_campaign", true, 4, MANOEUVRE_TURNINGFIGHT, true},
        GateCase{"terminator_commander_campaign", true, 5, MANOEUVRE_TURNINGFIGHT, true},
        GateCase{"shooter_in_a_lufberry", false, 2, MANOEUVRE_LUFBERRY, false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// ---- On one AI target ----

TEST_F(CrowdTest, PastTheLimitTheGroupsLastOnOneAITargetBreakOff) {
  TLX_Values.Max_Number_AI_Targeting_AI = 2;
  TestAircraft* enemy = Make(fighter_.get(), 0x1500, kRaf, {0, kHeight, 60000});
  TestAircraft* other = Make(fighter_.get(), 0x1501, kRaf, {5000, kHeight, 60000});
  TestAircraft* a = Attacker(0x1401, 0, enemy);
  TestAircraft* b = Attacker(0x1402, 2000, enemy);
  TestAircraft* c = Attacker(0x1403, 4000, other);
  TestAircraft* d = Attacker(0x1404, 6000, enemy);
  TestAircraft* e = Attacker(0x1405, 8000, enemy);
  Flight(*a, {b, c, d, e});
  // The shooter does not count itself: b and d are within the limit, e is past it; c flies at
  // another target.
  ai::AutoShoot(*a, 1);
  EXPECT_EQ(a->ai.unfriendly, enemy);
  EXPECT_EQ(b->ai.unfriendly, enemy);
  EXPECT_EQ(c->ai.unfriendly, other);
  EXPECT_EQ(d->ai.unfriendly, enemy);
  EXPECT_TRUE(BrokeOff(*e));
}

TEST_F(CrowdTest, AnAITargetThatIsNoFighterDrawsAnyNumber) {
  TLX_Values.Max_Number_AI_Targeting_AI = 1;
  TestAircraft* bomber = Make(bomber_.get(), 0x1500, kRaf, {0, kHeight, 60000});
  TestAircraft* a = Attacker(0x1401, 0, bomber);
  TestAircraft* b = Attacker(0x1402, 2000, bomber);
  TestAircraft* c = Attacker(0x1403, 4000, bomber);
  Flight(*a, {b, c});
  ai::AutoShoot(*a, 1);
  EXPECT_EQ(b->ai.unfriendly, bomber);
  EXPECT_EQ(c->ai.unfriendly, bomber);
}

// ---- The trace ----

TEST_F(CrowdTest, ChannelFortyFourNamesTheShooterAndWhoBrokeOff) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Max_Number_AI_Targeting_Player = 1;
  TLX_Values.Max_Number_AI_Targeting_AI = 1;
  TestAircraft* enemy = Make(fighter_.get(), 0x1500, kRaf, {0, kHeight, 60000});
  TestAircraft* lead = Attacker(0x1401, 0, ghost_);
  TestAircraft* wing = Attacker(0x1402, 2000, ghost_);
  TestAircraft* third = Attacker(0x1403, 4000, enemy);
  TestAircraft* fourth = Attacker(0x1404, 6000, enemy);
  TestAircraft* fifth = Attacker(0x1405, 8000, enemy);
  Flight(*lead, {wing, third, fourth, fifth});
  // Off: nothing written, the crowd thinned all the same.
  ai::AutoShoot(*third, 1);
  EXPECT_TRUE(BrokeOff(*wing));
  EXPECT_TRUE(BrokeOff(*fifth));
  EXPECT_FALSE(dir.Exists("test21.txt"));

  Engage(*wing, ghost_);
  Engage(*fifth, enemy);
  TLX_Values.Maneuvre_Testing = 44;
  ai::AutoShoot(*third, 1);
  EXPECT_EQ(dir.Read("test21.txt"),
            "AutoShoot Too many AI targeting the Player this= 1403 ac= 1402\n"
            "AutoShoot Too many AI targeting another AI this= 1403 ac1= 1405\n");
}

}  // namespace
