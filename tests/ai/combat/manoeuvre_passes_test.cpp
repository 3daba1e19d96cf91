// A good pilot's choice between attack and defence, the defender's tables of the two fighter
// families, the attacker's passes, fighters against bombers, and the combat chatter.

#include <gtest/gtest.h>

#include "ai/combat/combat_tests.h"
#include "ai/combat/manoeuvre_selection.h"
#include "ai/support/selection_test_support.h"
#include "world/aircraft_helpers.h"

namespace {

using namespace seltest;

// Turns a manoeuvre number into its name, so that a failed comparison prints two names and not two
// bare numbers.
std::string Name(SLong m) {
  return ManoeuvreName(static_cast<MANOEUVRE>(m));
}

// Speeds as shares of the test types' top speed (150 m/s).
constexpr SLong kV113 = 1700000;
// Speeds run at 10000 units to the metre per second: 1250000 is 125 m/s, and 125 / 150 gives 0.83.
constexpr SLong kV083 = 1250000;
constexpr SLong kV077 = 1150000;
constexpr SLong kV072 = 1080000;
constexpr SLong kV060 = kSlow;
// Heights: above 8000 ft, between 6500 and 8000 ft, below 6500 ft.
constexpr SLong kTop = 250000;
// Heights are in centimetres: 220000 is 2200 m or about 7218 ft, and 160000 is about 5249 ft.
constexpr SLong kUpper = 220000;
constexpr SLong kLower = 160000;

// The common start of the tests below: a pilot of skill 150 in ac_ and a target t_ that is engaged
// with him and attacking.
class PassTest : public SelectionTest {
 protected:
  void SetUp() override {
    // The base has to run first, as ac_ and t_ are used right after it.
    SelectionTest::SetUp();
    ac_->ai.combatskill = 150;
    Engage(*t_, *ac_);
    t_->ai.manoeuvre = MANOEUVRE_STAYONTAIL;  // attacking
  }
};

// ---- The defender's tables ----

struct TableCase {
  // One row of a table test: the situation, the random draws in the order they are consumed, and
  // the manoeuvre they must lead to.
  const char* name;
  SLong height;
  SLong speed;
  std::vector<UWord> draws;
  MANOEUVRE expected;
};

class DefenceTables : public PassTest {
 protected:
  // Sets up everything a row depends on, so rows can share one fixture without affecting each
  // other. The count of draws is checked as well as the result, which catches a path that reaches
  // the right manoeuvre through too few or too many picks.
  void Run(const TableCase& c) {
    SCOPED_TRACE(c.name);
    // MANOEUVRE_SELECT stands for nothing chosen yet; without the reset a row could pass on the
    // choice of the row before.
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    ac_->World.Y = c.height;
    Face(*ac_, ANGLES_0Deg, c.speed);
    Ahead(30000);  // head-on at 300 m: neither aircraft in the other's rear cone
    QueueDraws(c.draws);
    ai::DefenceManoeuvre(*ac_);
    EXPECT_EQ(Name(ac_->ai.manoeuvre), Name(c.expected));
    EXPECT_EQ(DrawsMade(), static_cast<SLong>(c.draws.size()));
  }
  // First draws that put a pilot of skill 150 into each of the three classes. They depend on the
  // skill, so a test with another skill must work out its own.
  const UWord hi = SkillValue(Class::Hi, 150);
  const UWord lo = SkillValue(Class::Lo, 150);
  const UWord mid = SkillValue(Class::Mid, 150);
};

// PickValue(k, n) is a draw that makes a pick among n come out as k. For the second row, the skill
// draw gives hi, the pick among five gives 3, and the next among four gives 1, which is the stall
// turn; a 0 in the last place gives zoom and drop instead.
TEST_F(DefenceTables, DiveAndClimbFighters) {
  fighter_->qavet_DiveClimbFighters = PT_Bf109E4;
  const TableCase cases[] = {
      {"hi, high and fast", kTop, kV113, {hi}, MANOEUVRE_INSIDELOOP},
      {"hi, R5 3 then 1",
       kUpper,
       kV083,
       {hi, PickValue(3, 5), PickValue(1, 4)},
       MANOEUVRE_STALLTURN},
      {"hi, R5 3 then 0",
       kUpper,
       kV083,
       {hi, PickValue(3, 5), PickValue(0, 4)},
       MANOEUVRE_ZOOMANDDROP},
      {"hi, R5 1", kTop, kV083, {hi, PickValue(1, 5)}, MANOEUVRE_OUTSIDELOOP},
      {"hi, R3 0", kUpper, kV077, {hi, PickValue(0, 3)}, MANOEUVRE_IMMELMANNTURN},
      {"hi, R4 2", kUpper, kV072, {hi, PickValue(2, 4)}, MANOEUVRE_SCISSORS},
      {"hi, slow 7", kLower, kV060, {hi, PickValue(7, 12)}, MANOEUVRE_BREAK180},
      {"hi, slow other, low: R8 1",
       kLower,
       kV060,
       {hi, PickValue(0, 12), PickValue(1, 8)},
       MANOEUVRE_QUICKROLL},
      {"hi, slow other, high", kUpper, kV060, {hi, PickValue(0, 12)}, MANOEUVRE_BREAKLOW},
      {"lo, slow 1", kLower, kV060, {lo, PickValue(1, 12)}, MANOEUVRE_BREAK90},
      {"lo, slow other, high: R7 4",
       kUpper,
       kV060,
       {lo, PickValue(2, 12), PickValue(4, 7)},
       MANOEUVRE_ACCIDENTALSPINOUT},
      {"lo, slow other, low: R8 7",
       kLower,
       kV060,
       {lo, PickValue(2, 12), PickValue(7, 8)},
       MANOEUVRE_TURNANDRUN},
      {"lo, R5 4", kUpper, kV083, {lo, PickValue(4, 5)}, MANOEUVRE_ZOOMANDDROP},
      {"mid, own list 1 then 1",
       kUpper,
       kV077,
       {mid, PickValue(1, 4), PickValue(1, 3)},
       MANOEUVRE_STALLTURN},
      {"mid, own list 1 then 2",
       kUpper,
       kV077,
       {mid, PickValue(1, 4), PickValue(2, 3)},
       MANOEUVRE_ZOOMANDDROP},
      {"mid, own list 3", kUpper, kV077, {mid, PickValue(3, 4)}, MANOEUVRE_IMMELMANNTURN},
      {"mid, slow 10", kLower, kV060, {mid, PickValue(10, 12)}, MANOEUVRE_BREAKTURN},
      {"mid, slow 1 is no row: R7 6",
       kUpper,
       kV060,
       {mid, PickValue(1, 12), PickValue(6, 7)},
       MANOEUVRE_DIVINGROLL},
  };
  for (const TableCase& c : cases) Run(c);
}

// The number of draws depends on the path. In the mid class at the top height, a loop that is
// missed costs one more pick: class, 0 of 12, 0 of 2, then 2 of 5 for the Immelmann turn.
TEST_F(DefenceTables, TurningFighters) {
  fighter_->qavet_TurningPerformanceFighter = PT_Spitfire1A;
  const TableCase cases[] = {
      {"hi, high 6", kUpper, kV060, {hi, PickValue(6, 12)}, MANOEUVRE_JINK},
      {"hi, high other: R7 1",
       kUpper,
       kV060,
       {hi, PickValue(0, 12), PickValue(1, 7)},
       MANOEUVRE_SPLITS},
      {"hi, lower: R8 0", kLower, kV060, {hi, PickValue(0, 8)}, MANOEUVRE_BREAK90},
      {"hi, lower: R4 3", kLower, kV072, {hi, PickValue(3, 4)}, MANOEUVRE_MILDSCISSORS},
      {"lo, high 8", kUpper, kV060, {lo, PickValue(8, 12)}, MANOEUVRE_BREAK90},
      {"lo, top other, fast", kTop, kV113, {lo, PickValue(0, 12)}, MANOEUVRE_INSIDELOOP},
      {"mid, high 3", kUpper, kV060, {mid, PickValue(3, 12)}, MANOEUVRE_PANICTURN},
      {"mid, top, loop drawn",
       kTop,
       kV113,
       {mid, PickValue(0, 12), PickValue(1, 2)},
       MANOEUVRE_INSIDELOOP},
      {"mid, top, loop missed: R5 2",
       kTop,
       kV113,
       {mid, PickValue(0, 12), PickValue(0, 2), PickValue(2, 5)},
       MANOEUVRE_IMMELMANNTURN},
      {"mid, lower: R3 2", kLower, kV077, {mid, PickValue(2, 3)}, MANOEUVRE_ZOOMANDDROP},
  };
  for (const TableCase& c : cases) Run(c);
}

// At this height and speed a pilot of skill 150 in the hi class picks among five; at skill 100 the
// pick is among four, and 0 gives the zoom.
TEST_F(DefenceTables, UnskilledPilotsSkipTheEnergyManoeuvres) {
  fighter_->qavet_DiveClimbFighters = PT_Bf109E4;
  ac_->ai.combatskill = 100;
  Run({"hi, v 0.83: R4 0",
       kTop,
       kV083,
       {SkillValue(Class::Hi, 100), PickValue(0, 4)},
       MANOEUVRE_ZOOM});
}

// Each row breaks one condition for being under attack: what the target is flying, its move code,
// or the distance, here one centimetre over 600 m.
TEST_F(PassTest, DefenceAgainstANonAttackerAttacks) {
  struct Case {
    const char* name;
    UByte targetManoeuvre;
    UByte targetMovecode;
    SLong range;
  };
  const Case cases[] = {
      {"target breaking", MANOEUVRE_BREAKTURN, AUTO_COMBAT, 30000},
      {"target not in combat", MANOEUVRE_STAYONTAIL, AUTO_FOLLOWWP, 30000},
      {"beyond 600 m, not behind it", MANOEUVRE_STAYONTAIL, AUTO_COMBAT, 60001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t_->ai.manoeuvre = c.targetManoeuvre;
    t_->SetMoveCode(c.targetMovecode);
    Ahead(c.range);
    // These are draws for the attack's list of six, where entry 4 is the turning fight, so that
    // result shows the defence passed the choice on.
    QueueDraws({SkillValue(Class::Mid, 150), PickValue(4, 6)});
    ai::DefenceManoeuvre(*ac_);
    EXPECT_EQ(Name(ac_->ai.manoeuvre), Name(MANOEUVRE_TURNINGFIGHT));
  }
}

// At 1000 m height and 550 m apart the climbing turn is chosen outright, before any random draw.
TEST_F(PassTest, DefenceLowAndApartClimbs) {
  ac_->World.Y = 100000;
  Ahead(55000);
  QueueDraws({});
  ai::DefenceManoeuvre(*ac_);
  EXPECT_EQ(Name(ac_->ai.manoeuvre), Name(MANOEUVRE_CLIMBTURN));
  EXPECT_EQ(DrawsMade(), 0);
}

// No family is set on the fighter type, so no table applies and the manoeuvre stays at SELECT. Two
// calls must still leave just one message.
TEST_F(PassTest, DefenceOfNeitherFamilyChoosesNothingAndReportsOnce) {
  Ahead(30000);
  ai::DefenceManoeuvre(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  ai::DefenceManoeuvre(*ac_);
  EXPECT_EQ(Occurrences(Diagnostics(),
                        "DefenceManoeuvre() For debugging the new program in "
                        "DefenceManoeuvre() should not get here"),
            1);
}

TEST_F(PassTest, PoorDefenderIsReportedAndOnlyTheTerminatorFlies) {
  fighter_->qavet_DiveClimbFighters = PT_Bf109E4;
  ac_->ai.combatskill = 60;
  Ahead(30000);
  ai::DefenceManoeuvre(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(Occurrences(Diagnostics(), "POOR/NOVICE\n"), 1);

  // The same skill of 60 that chose nothing now gets a manoeuvre. No draws are queued for it, so
  // the test asks only that something is chosen.
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
  ai::DefenceManoeuvre(*ac_);
  EXPECT_NE(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

// A defender flying low and slow above the player's aircraft, which is on its tail: the
// defence hands over to the attack, which would hand back for ever.
TEST_F(PassTest, DefenceAndAttackDoNotCallEachOtherForEver) {
  fighter_->qavet_DiveClimbFighters = PT_Bf109E4;
  Persons2::PlayerGhostAC = t_;
  // The defender is at 170 m and the player 10 m lower and 300 m behind, which is the position
  // where each side would pass the choice to the other.
  ac_->World.Y = 17000;
  t_->World = {0, 16000, -30000};
  Face(*t_, ANGLES_0Deg, kFast);
  // Entry 1 of the attack's list of six is stay on tail, so that result proves the attack made the
  // choice and kept it.
  QueueDraws({SkillValue(Class::Mid, 150), PickValue(1, 6)});
  ai::DefenceManoeuvre(*ac_);
  EXPECT_EQ(Name(ac_->ai.manoeuvre), Name(MANOEUVRE_STAYONTAIL));

  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  // The same position entered from the attack's side: it has to return, and with a choice made.
  ai::AggressivePassManoeuvre(*ac_);
  EXPECT_NE(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

// ---- The attacker's pass ----

class AttackRows : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    // Must follow the base SetUp, which makes the target an attacker; a breaking target keeps the
    // attack from turning into a defence.
    t_->ai.manoeuvre = MANOEUVRE_BREAKTURN;  // not attacking
  }
  // Places the target at the given range and height difference, positive when it is higher, and
  // checks both the choice and the number of draws. It leaves the speeds and the attacker's height
  // alone, so a test can set those once for several rows.
  void Run(const char* name, SLong skill, SLong range, SLong targetAbove,
           const std::vector<UWord>& draws, MANOEUVRE expected) {
    SCOPED_TRACE(name);
    ac_->ai.combatskill = static_cast<UByte>(skill);
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    Ahead(range, targetAbove);
    QueueDraws(draws);
    ai::AggressivePassManoeuvre(*ac_);
    EXPECT_EQ(Name(ac_->ai.manoeuvre), Name(expected));
    EXPECT_EQ(DrawsMade(), static_cast<SLong>(draws.size()));
  }
};

TEST_F(AttackRows, R6) {
  // The list by pick number. Other tests rely on this order, for instance on entry 2 being the
  // snapshot.
  const MANOEUVRE r6[6] = {MANOEUVRE_STAYWITHPREY, MANOEUVRE_STAYONTAIL,
                           MANOEUVRE_SNAPSHOT,     MANOEUVRE_TURNTOHDGANDPITCH,
                           MANOEUVRE_TURNINGFIGHT, MANOEUVRE_UPANDUNDER};
  for (SLong k = 0; k < 6; ++k) {
    Run("mid", 150, 100000, 0, {SkillValue(Class::Mid, 150), PickValue(k, 6)}, r6[k]);
  }
  // A different skill and class arrive at the same list.
  Run("skill 200 lo", 200, 100000, 0, {SkillValue(Class::Lo, 200), PickValue(2, 6)},
      MANOEUVRE_SNAPSHOT);
}

// At skill 150 the lo class needs no second pick: a target 1 m higher is intercepted high, a level
// one low. At skill 200 the choice flips between 600 m and one centimetre more, and the hi and mid
// classes take the two manoeuvres the opposite way round.
TEST_F(AttackRows, BySkillAndRange) {
  Run("150 hi, not behind", 150, 30000, 0, {SkillValue(Class::Hi, 150), PickValue(5, 6)},
      MANOEUVRE_UPANDUNDER);
  Run("150 lo, target above", 150, 30000, 100, {SkillValue(Class::Lo, 150)},
      MANOEUVRE_INTERCEPTHIGH);
  Run("150 lo, level", 150, 30000, 0, {SkillValue(Class::Lo, 150)}, MANOEUVRE_INTERCEPTLOW);
  Run("200 hi, 600 m", 200, 60000, 0, {SkillValue(Class::Hi, 200)}, MANOEUVRE_TURNINGFIGHT);
  Run("200 hi, beyond 600 m", 200, 60001, 0, {SkillValue(Class::Hi, 200)},
      MANOEUVRE_TURNTOHDGANDPITCH);
  Run("200 mid, beyond 600 m", 200, 60001, 0, {SkillValue(Class::Mid, 200)},
      MANOEUVRE_TURNINGFIGHT);
  Run("200 mid, 600 m", 200, 60000, 0, {SkillValue(Class::Mid, 200)}, MANOEUVRE_TURNTOHDGANDPITCH);
}

// At 300 m height the choice depends on speed alone and takes no draw: slow climbs in a turn, fast
// zooms. Once the target no longer has the combat move code, the usual class draw is back.
TEST_F(AttackRows, BothLowAgainstAFighterInCombat) {
  ac_->World.Y = 30000;
  Face(*ac_, ANGLES_0Deg, kSlow);
  Run("slow", 150, 30000, 0, {}, MANOEUVRE_CLIMBTURN);
  Face(*ac_, ANGLES_0Deg, kFast);
  Run("fast", 150, 30000, 0, {}, MANOEUVRE_ZOOM);
  t_->SetMoveCode(AUTO_FOLLOWWP);
  Run("target not fighting", 150, 30000, 0, {SkillValue(Class::Lo, 150)}, MANOEUVRE_INTERCEPTLOW);
}

// The class draw is still made, but no row fits. Each message appears once however often the case
// recurs, and skill 80 must not raise the one meant for poor pilots, which 70 does.
TEST_F(AttackRows, PoorAttackerChoosesNothingAndReportsOnce) {
  Run("skill 80", 80, 30000, 0, {SkillValue(Class::Mid, 80)}, MANOEUVRE_SELECT);
  Run("again", 80, 30000, 0, {SkillValue(Class::Mid, 80)}, MANOEUVRE_SELECT);
  const std::string text = Diagnostics();
  EXPECT_EQ(Occurrences(text, "Tessak, nothing selected\n"), 1);
  EXPECT_EQ(Occurrences(text, "POOR/NOVICE in Agressive Maneuvers\n"), 0) << "80 is not poor";
  Run("skill 70", 70, 30000, 0, {SkillValue(Class::Mid, 70)}, MANOEUVRE_SELECT);
  EXPECT_EQ(Occurrences(Diagnostics(), "POOR/NOVICE in Agressive Maneuvers\n"), 1);
}

TEST_F(AttackRows, InTheTargetsRearCone) {
  Face(*t_, ANGLES_0Deg, kFast);  // flying away from the attacker
  Ahead(30000);
  // Range and bearings are brought up to date for the new position before the cone is tested.
  ac_->CalcRangeHdgPitch(t_->World);
  ASSERT_TRUE(ai::InTargetsRearCone(*ac_, 0x4000)) << "the fixture puts the attacker behind";
  // From behind, distance decides: at 250, 350 and 450 m the hi class gives three different
  // manoeuvres with no further pick. The lo class at 450 m does take one, and 1 of 2 is the barrel
  // roll.
  Run("150 hi, 250 m", 150, 25000, 0, {SkillValue(Class::Hi, 150)}, MANOEUVRE_STAYONTAIL);
  Run("150 hi, 350 m", 150, 35000, 0, {SkillValue(Class::Hi, 150)}, MANOEUVRE_STAYWITHPREY);
  Run("150 hi, 450 m", 150, 45000, 0, {SkillValue(Class::Hi, 150)}, MANOEUVRE_SNAPSHOT);
  Run("150 lo, 450 m, roll", 150, 45000, 0, {SkillValue(Class::Lo, 150), PickValue(1, 2)},
      MANOEUVRE_BARRELROLLATTACK);
  Run("200 mid, 250 m", 200, 25000, 0, {SkillValue(Class::Mid, 200)}, MANOEUVRE_TURNINGFIGHT);
  Run("200 mid, 450 m", 200, 45000, 0, {SkillValue(Class::Mid, 200)}, MANOEUVRE_STAYWITHPREY);
}

// ---- Good pilots: attack or defence ----

class DetermineType : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    // The target below and behind, chasing: no closing pass, not in its rear cone.
    ac_->World.Y = 100000;
    // The target is 200 m lower and 550 m back, about 585 m in a straight line. That is inside 600
    // m, so a defence here remains a defence.
    t_->World = {0, 80000, -55000};
    Face(*t_, ANGLES_0Deg, kFast);
    // The margin of 300000 makes the own aircraft 30 m/s faster than the target.
    Face(*ac_, ANGLES_0Deg, kFast + 300000);
  }
  // The number of draws is not checked here, because a defence may leave the queued attack draws
  // unused.
  MANOEUVRE Run(const std::vector<UWord>& draws) {
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    QueueDraws(draws);
    ai::DetermineTypeOfManoeuvre(*ac_);
    return static_cast<MANOEUVRE>(ac_->ai.manoeuvre);
  }
  // If the attack is chosen, these draws lead to entry 2 of its list, the snapshot. Any other
  // result therefore means another branch was taken.
  const std::vector<UWord> attack_ = {SkillValue(Class::Mid, 150), PickValue(2, 6)};
};

// The own skill is 150, so a target of 200 is the better pilot and one of 100 the worse. Nothing
// else changes between the two halves.
TEST_F(DetermineType, FasterAndAboveAttacksOnlyWhenBetter) {
  t_->ai.combatskill = 200;
  EXPECT_EQ(Name(Run(attack_)), Name(MANOEUVRE_CLIMBTURN)) << "defence";
  t_->ai.combatskill = 100;
  EXPECT_EQ(Name(Run(attack_)), Name(MANOEUVRE_SNAPSHOT)) << "attack";
}

TEST_F(DetermineType, NotFasterAttacksFromAfar) {
  t_->ai.combatskill = 200;
  // Equal speeds replace the fixture's advantage; now even a better opponent is attacked.
  Face(*ac_, ANGLES_0Deg, kFast);
  EXPECT_EQ(Name(Run(attack_)), Name(MANOEUVRE_SNAPSHOT));
}

// Heights in centimetres: 15000 is about 492 ft, 21000 about 689 ft, and a target 61000 higher is
// just over 2000 ft above. The last row repeats the first row's heights with the player as the
// target, and there the attack goes ahead.
TEST_F(DetermineType, LowOrBelowClimbsAway) {
  struct Case {
    const char* name;
    SLong own;
    SLong target;
    bool playerTarget;
    MANOEUVRE expected;
  };
  const Case cases[] = {
      {"own height below 500 ft", 15000, 14000, false, MANOEUVRE_ZOOM},
      {"target low, own below 700 ft", 21000, 5000, false, MANOEUVRE_ZOOM},
      {"target 2000 ft above", 100000, 161000, false, MANOEUVRE_ZOOM},
      {"above the player", 15000, 14000, true, MANOEUVRE_SNAPSHOT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Persons2::PlayerGhostAC = c.playerTarget ? t_ : nullptr;
    ac_->World.Y = c.own;
    t_->World.Y = c.target;
    // A weaker target would normally be attacked, so a zoom can only come from the heights.
    t_->ai.combatskill = 100;
    EXPECT_EQ(Name(Run(attack_)), Name(c.expected));
  }
}

TEST_F(DetermineType, HighAboveAndNearDivesAndZooms) {
  // The target is 650 m below and 300 m behind; the dive is chosen without any draw.
  t_->World = {0, 100000 - 65000, -30000};
  EXPECT_EQ(Name(Run({})), Name(MANOEUVRE_DIVEANDZOOM));
}

TEST_F(DetermineType, ClosingPassAttacks) {
  ac_->World.Y = kHeight;
  Face(*ac_, ANGLES_0Deg, kFast);
  Ahead(55000);
  Face(*t_, ANGLES_180Deg, kFast);
  // The highest skill on the other side would speak for defence, so the attack must come from the
  // head-on approach.
  t_->ai.combatskill = 255;
  EXPECT_EQ(Name(Run(attack_)), Name(MANOEUVRE_SNAPSHOT));
}

// ---- Fighters against bombers ----

class BomberAttack : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    // The target gets the bomber type after the common setup, and the crossing course keeps the
    // fighter out of its rear cone.
    t_->classtype = bomber_.get();
    Face(*t_, ANGLES_90Deg, kSlow);  // crossing ahead of the fighter
  }
  // Works like the attack rows above but enters through the bomber choice. A negative targetAbove
  // puts the fighter higher than the bomber.
  void Run(const char* name, SLong skill, SLong range, SLong targetAbove,
           const std::vector<UWord>& draws, MANOEUVRE expected) {
    SCOPED_TRACE(name);
    ac_->ai.combatskill = static_cast<UByte>(skill);
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    Ahead(range, targetAbove);
    QueueDraws(draws);
    ai::BomberAttackManoeuvre(*ac_);
    EXPECT_EQ(Name(ac_->ai.manoeuvre), Name(expected));
    EXPECT_EQ(DrawsMade(), static_cast<SLong>(draws.size()));
  }
};

// The near list reaches to 1250 m inclusive. Pick 7 at 125000 is the barrel roll attack, while at
// 125001 the far list is in use, where 3 is the quick roll for all three skills tried.
TEST_F(BomberAttack, ListsByRangeAndSkill) {
  Run("poor, B10 0", 50, 100000, 0, {PickValue(0, 10)}, MANOEUVRE_SNAPSHOT);
  Run("poor, B10 6", 50, 100000, 0, {PickValue(6, 10)}, MANOEUVRE_DIVEANDZOOM);
  Run("poor, B10 7", 50, 125000, 0, {PickValue(7, 10)}, MANOEUVRE_BARRELROLLATTACK);
  Run("poor, B10 9", 50, 100000, 0, {PickValue(9, 10)}, MANOEUVRE_SLASHINGATTACK);
  Run("poor, far 3", 50, 125001, 0, {PickValue(3, 10)}, MANOEUVRE_QUICKROLL);
  Run("poor, far 4", 50, 125001, 0, {PickValue(4, 10)}, MANOEUVRE_TURNTOHDGANDPITCH);
  Run("regular, far", 100, 130000, 0, {PickValue(3, 10)}, MANOEUVRE_QUICKROLL);
  Run("regular, 800 m", 100, 80000, 0, {PickValue(4, 10)}, MANOEUVRE_TURNINGFIGHT);
  Run("regular, 700 m", 100, 70000, 0, {PickValue(2, 10)}, MANOEUVRE_TURNTOHDGANDPITCH);
  Run("ace, far", 200, 130000, 0, {PickValue(3, 10)}, MANOEUVRE_QUICKROLL);
  Run("ace, 800 m", 200, 80000, 0, {PickValue(1, 10)}, MANOEUVRE_SLASHINGATTACK);
}

// With 610 m of height in hand the ace dives, and with the bomber 310 m above he comes up from
// under it, both without a draw. At 600 m the height rule does not apply and the list of ten
// decides.
TEST_F(BomberAttack, AceUsesHeight) {
  Run("far above", 200, 40000, -61000, {}, MANOEUVRE_DIVEANDZOOM);
  Run("well below", 200, 50000, 31000, {}, MANOEUVRE_UPANDUNDER);
  Run("a little above", 200, 50000, -60000, {PickValue(3, 10)}, MANOEUVRE_SLASHINGATTACK);
}

TEST_F(BomberAttack, BreaksAwayWhenCloseAndNotBehind) {
  Run("250 m abeam", 150, 25000, 0, {}, MANOEUVRE_BREAK90);
}

// Behind the bomber the pick is among seven, not ten. Very close in, at 40 m, the fighter breaks
// away even from here and draws nothing.
TEST_F(BomberAttack, FromItsRearCone) {
  Face(*t_, ANGLES_0Deg, kSlow);
  Ahead(110000);
  ac_->CalcRangeHdgPitch(t_->World);
  ASSERT_TRUE(ai::InTargetsRearCone(*ac_, 0x4000)) << "the fixture puts the attacker behind";
  Run("ace, 1100 m: B7 5", 200, 110000, 0, {PickValue(5, 7)}, MANOEUVRE_UPANDUNDER);
  Run("regular, 900 m: B7 6", 100, 90000, 0, {PickValue(6, 7)}, MANOEUVRE_STAYONTAIL);
  Run("ace, 40 m behind", 200, 4000, 0, {}, MANOEUVRE_BREAK90);
}

// The call itself rewrites the pilot's skill, and the new value is still there afterwards. A RAF
// pilot of skill 0 goes to 135 and the Terminator setting gives 255, but modes 4 and 5 leave the
// skill as it was.
TEST_F(BomberAttack, SkillRaisesLast) {
  struct Case {
    const char* name;
    int side;
    SLong mode;
    bool terminator;
    UByte skill;
    UByte after;
  };
  const Case cases[] = {
      {"RAF novice outside campaigns", kRaf, 2, false, 0, 135},
      {"RAF novice in a campaign", kRaf, 4, false, 0, 0},
      {"Luftwaffe novice", kLuftwaffe, 2, false, 0, 0},
      {"RAF pilot of some skill", kRaf, 2, false, 20, 20},
      {"Terminator outside campaigns", kLuftwaffe, 2, true, 60, 255},
      {"Terminator in a campaign", kLuftwaffe, 5, true, 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->SetNationality(c.side);
    GameMode() = c.mode;
    // Set in every row, since the value would otherwise carry over from the row before.
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
    ac_->ai.combatskill = c.skill;
    Ahead(100000);
    ai::BomberAttackManoeuvre(*ac_);
    EXPECT_EQ(ac_->ai.combatskill, c.after);
  }
}

// ---- Combat chatter ----

class Chatter : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    // The target gets a second aircraft in its flight, and that one is the expected caller of the
    // warning.
    buddy_ = Flight(fighter_.get(), kRaf, 2, t_)[1];
  }
  const std::vector<routetest::Call>& Calls() { return routetest::Radios(); }
  TestAircraft* buddy_ = nullptr;
};

TEST_F(Chatter, BuddyWarnsTheTargetOfAnAttackerOnItsNose) {
  // One centimetre inside the limit: at 30000 the warning is no longer given, as the next test
  // shows.
  Ahead(29999);
  ai::EngageChatter(*ac_);
  ASSERT_EQ(Calls().size(), 1u);
  const routetest::Call& c = Calls()[0];
  EXPECT_EQ(c.script, 0x400042E);
  EXPECT_EQ(c.kind, 0x4F);
  EXPECT_EQ(c.caller, buddy_);
  EXPECT_EQ(c.callee, t_);
}

// Only the first row is out of range. The other two are at 200 m, where a warning would be due, so
// the setting or the player's seat must be what stops it.
TEST_F(Chatter, NoWarning) {
  struct Case {
    const char* name;
    SLong range;
    bool chatter;
    bool buddyIsPlayer;
  };
  const Case cases[] = {
      {"300 m", 30000, true, false},
      {"chatter not permitted", 20000, false, false},
      {"the buddy is the player", 20000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list of calls is shared, so it is emptied before each row.
    routetest::Radios().clear();
    TLX_Values.Permit_Annoying_Radio_chatter = c.chatter;
    Persons2::PlayerGhostAC = c.buddyIsPlayer ? buddy_ : nullptr;
    Ahead(c.range);
    ai::EngageChatter(*ac_);
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(Chatter, NoWarningWhenTheTargetPointsAway) {
  Ahead(20000);
  // A full turn is 0x10000, so 0x400 is 1024 / 65536 of 360 degrees.
  Face(*t_, static_cast<Angles>(ANGLES_180Deg + 0x400), kFast);  // 5.6 degrees off
  ASSERT_NE(ai::AngleOff(*t_, *ac_), 0) << "the target points off the attacker";
  ai::EngageChatter(*ac_);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Chatter, InterceptResultsKept) {
  Ahead(20000);
  // The intercept results are shared state that other code may still need. Three distinct values
  // are planted to show that the chatter leaves them as it found them.
  Intercept() = InterceptResults{123456, static_cast<Angles>(0x1234), static_cast<Angles>(0x4321)};
  QueueDraws({0});
  ai::EngageChatter(*ac_);
  EXPECT_EQ(Intercept().range, 123456);
  EXPECT_EQ(Intercept().hdg, 0x1234);
  EXPECT_EQ(Intercept().pitch, 0x4321);
}

// The draw is counted even when no call follows. At 49999 one is made, at 50000 none, so the
// distance is tested before the random number is used up.
TEST_F(Chatter, TurnCallDrawIsMadeOnlyWithin500m) {
  Ahead(49999);
  QueueDraws({});
  ai::EngageChatter(*ac_);
  EXPECT_EQ(DrawsMade(), 1);
  Ahead(50000);
  QueueDraws({});
  ai::EngageChatter(*ac_);
  EXPECT_EQ(DrawsMade(), 0);
}

// Adds a wingman for the attacker and a position in which every condition for the turn call holds;
// the tests then drop one condition at a time.
class TurnCall : public Chatter {
 protected:
  void SetUp() override {
    Chatter::SetUp();
    wingman_ = Flight(fighter_.get(), kLuftwaffe, 2, ac_)[1];
    // Both in a hard turn, the target behind the attacker and turning harder.
    t_->World = {0, kHeight, -30000};
    Face(*t_, ANGLES_0Deg, kFast);
    // The rolls of 0x3000 and 0x3100 are about 67.5 and 69 degrees, close enough to count as the
    // same turn.
    ac_->roll = static_cast<Angles>(0x3000);
    t_->roll = static_cast<Angles>(0x3100);
    SetFrameTime(4);
    ac_->fly.turnstep = 50;  // 1250 a second
    t_->fly.turnstep = 60;   // 1500 a second
    // The target was moved by hand, so the attacker's range and bearings to it must be worked out
    // again.
    ac_->CalcRangeHdgPitch(t_->World);
  }
  TestAircraft* wingman_ = nullptr;
};

TEST_F(TurnCall, AttackerCallsItsWingman) {
  ASSERT_TRUE(ai::TargetBehind(*ac_, 0x2000)) << "the fixture puts the target behind";
  // The first draw, 0, passes the one in ten chance; the second is a pick between two.
  QueueDraws({0, PickValue(0, 2)});
  ai::EngageChatter(*ac_);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x1000438);
  EXPECT_EQ(Calls()[0].kind, 0x2F);
  EXPECT_EQ(Calls()[0].caller, ac_);
  EXPECT_EQ(Calls()[0].callee, wingman_);
}

TEST_F(TurnCall, NoCall) {
  ASSERT_TRUE(ai::TargetBehind(*ac_, 0x2000)) << "the fixture puts the target behind";
  struct Case {
    const char* name;
    UWord draw;
    double targetTurn;
    SWord targetRoll;
  };
  // Each row spoils one condition. 0x199A is 6554, just above a tenth of 65536. A turn of 45 is
  // below the attacker's 50. The rolls in the last row are 0x1988 apart, against 0x100 in the call
  // that succeeds.
  const Case cases[] = {
      {"the one in ten missed", 0x199A, 60, 0x3100},
      {"the target turns less", 0, 45, 0x3100},
      {"the rolls differ", 0, 60, 0x3000 + 0x1988},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    routetest::Radios().clear();
    // Turn and roll are written in every row, which also undoes what the previous row changed.
    t_->fly.turnstep = c.targetTurn;
    t_->roll = static_cast<Angles>(c.targetRoll);
    QueueDraws({c.draw});
    ai::EngageChatter(*ac_);
    EXPECT_TRUE(Calls().empty());
  }
}

}  // namespace
