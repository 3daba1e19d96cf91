// The choice of the next combat manoeuvre: the range rules, the aspect of the fight, the
// novice, novice-AI and medium-class tables drawn from the shared generator, the settings that
// change pilots for good, the Bf 110 circle, the group going home, the rules that keep the
// player busy, and the choices left unmade.

#include "ai/combat/manoeuvre_selection.h"

#include <gtest/gtest.h>

#include "ai/engagement/engagement.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/support/selection_test_support.h"

namespace {

using namespace seltest;

// Selection leaves its result in the aircraft's own ai.manoeuvre, so each helper runs it and reads
// that field back. The aircraft keeps its last choice, which is why tests that select more than
// once put MANOEUVRE_SELECT back before they ask again.
class SelectNextEngage : public SelectionTest {
 protected:
  MANOEUVRE Select(AirStruc& ac) {
    ai::SelectNextEngageManoeuvre(ac);
    return static_cast<MANOEUVRE>(ac.ai.manoeuvre);
  }
  // Works on whatever ac_ points at when it is called, so a derived fixture can redirect ac_ and
  // have another aircraft do the choosing.
  MANOEUVRE Select() { return Select(*ac_); }
};

struct Row {
  const char* name;
  std::vector<UWord> draws;
  MANOEUVRE expected;
};

// The expectations compare names instead of enum values, so that a failure prints the two
// manoeuvres in readable form.
std::string Name(MANOEUVRE m) {
  return ManoeuvreName(m);
}

// ---- Range and target speed ----

TEST_F(SelectNextEngage, RangeAndTargetSpeedRules) {
  // Ranges are in centimetres and speeds in tenths of a millimetre per second: 400000 is 4000 m
  // and 100000 is 10 m/s.
  struct Case {
    const char* name;
    bool bomber;
    SLong range;
    SLong targetSpeed;
    MANOEUVRE expected;
    bool keepsTarget;
  };
  // The rows sit on both sides of each limit. A target at exactly 100000 is still slow enough to
  // strafe, and one unit more makes it an interception. At 5000 m the range rule wins over the
  // slow-target rule for a fighter, but a slow bomber is strafed all the same.
  const Case cases[] = {
      {"target at 10 m/s", false, 100000, 100000, MANOEUVRE_STRAFFE, true},
      {"target just faster", false, 100000, 100001, MANOEUVRE_INTERCEPTLOW, true},
      {"4000 m", false, 400000, kFast, MANOEUVRE_TURNTOHDGANDPITCH, true},
      {"just short of 8000 m", false, 799999, kFast, MANOEUVRE_TURNTOHDGANDPITCH, true},
      {"8000 m", false, 800000, kFast, MANOEUVRE_DISENGAGED, false},
      {"slow fighter far off", false, 500000, 100000, MANOEUVRE_TURNTOHDGANDPITCH, true},
      {"slow bomber far off", true, 500000, 100000, MANOEUVRE_STRAFFE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->ai.combatskill = 0;
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    // The 8000 m row ends with the target dropped, so the pair has to be engaged afresh on each
    // pass or the rows after it would start without a target.
    Engage(*ac_, *t_);
    t_->classtype = c.bomber ? bomber_.get() : fighter_.get();
    Ahead(c.range);
    Face(*t_, ANGLES_180Deg, c.targetSpeed);
    QueueDraws({});
    EXPECT_EQ(Name(Select()), Name(c.expected));
    // Disengaging must also clear the target pointer, while the other choices in this table must
    // leave it set.
    EXPECT_EQ(ac_->ai.unfriendly != nullptr, c.keepsTarget);
  }
}

// The same aircraft at the same 4000 m chooses twice, and only the size of its group differs.
// Alone it turns towards the target; with a second medium aircraft in its flight it disengages and
// gives the target up.
TEST_F(SelectNextEngage, MediumAircraftWithOthersDisengagesFrom4000m) {
  TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
  ac_->classtype = medium_.get();
  ac_->ai.combatskill = 100;
  Ahead(400000);
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_TURNTOHDGANDPITCH)) << "alone it closes in";

  Flight(medium_.get(), kLuftwaffe, 2, ac_);
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_DISENGAGED));
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
}

TEST_F(SelectNextEngage, NoTargetOrDeadTargetDisengages) {
  // The first selection meets a target that is set but dead and has to clear the pointer. The
  // second then starts with no target at all, so both ways of having nobody to fight are covered
  // in order.
  t_->Status.deaded = 1;
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_DISENGAGED));
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_DISENGAGED));
}

// ---- Aspect class, seen through the medium-class table ----

TEST_F(SelectNextEngage, AspectClassAtTheCloseRangeLimit) {
  // Set before a medium-class aircraft is expected to choose from its own dogfight table; the
  // other tests of that table do the same.
  TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
  ac_->classtype = medium_.get();
  ac_->ai.combatskill = 100;
  struct Case {
    const char* name;
    SLong range;
    SLong ownSpeed;
    MANOEUVRE expected;
  };
  // Draws 0 then 65535. Class 3 takes them as skill draw lo and pick 6 = 5 (PANICTURN); a
  // range beyond 600 m first picks the class (0 gives 1), then draws hi (INTERCEPTLOW); class 1
  // at 600 m draws lo, then pick 2 = 1 (MOVEAWAY).
  const Case cases[] = {
      {"600 m exactly, equal closing: class 3", 60000, kFast, MANOEUVRE_PANICTURN},
      {"just beyond 600 m: drawn class", 60001, kFast, MANOEUVRE_INTERCEPTLOW},
      {"600 m, own dot product larger: class 1", 60000, kFast + 100000, MANOEUVRE_MOVEAWAY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    Ahead(c.range);
    // Extra own speed is what turns class 3 into class 1 at the same 600 m: with 10 m/s more than
    // the target, the aircraft's share of the closing speed is the larger.
    Face(*ac_, ANGLES_0Deg, c.ownSpeed);
    QueueDraws({0, 65535});
    EXPECT_EQ(Name(Select()), Name(c.expected));
    // All three paths use exactly two draws, so the count alone cannot tell the classes apart. It
    // shows that no path skips a draw or takes an extra one from the shared generator.
    EXPECT_EQ(DrawsMade(), 2);
  }
}

// ---- Novice table (skill 0 outside campaigns) ----

TEST_F(SelectNextEngage, NoviceTableChasing) {
  struct Case {
    const char* name;
    SLong range;
    SLong above;
    MANOEUVRE expected;
  };
  // The 2000 m limit belongs to the far side: 200000 still turns towards the target, while 199999
  // intercepts. Inside it the target's height decides, and 100 m above gives the high interception
  // instead of the low one.
  const Case cases[] = {
      {"close", 40000, 0, MANOEUVRE_BARRELROLLATTACK},
      {"2000 m", 200000, 0, MANOEUVRE_TURNTOHDGANDPITCH},
      {"inside 2000 m, level", 199999, 0, MANOEUVRE_INTERCEPTLOW},
      {"inside 2000 m, target above", 100000, 10000, MANOEUVRE_INTERCEPTHIGH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    Ahead(c.range, c.above);
    Face(*t_, ANGLES_180Deg, kSlow);  // the novice closes faster: chasing
    QueueDraws({});
    EXPECT_EQ(Name(Select()), Name(c.expected));
  }
}

// The first draw is a pick k out of 16. The even values tried here settle the manoeuvre at once.
// An odd k asks for a second draw, whose size depends on the state: 8 choices when slow and low, 3
// when slow and high, 2 when fast.
TEST_F(SelectNextEngage, NoviceTableDefending) {
  struct Case {
    const char* name;
    SLong height;
    SLong speed;
    std::vector<UWord> draws;
    MANOEUVRE expected;
  };
  // PickValue(k, n) is the raw draw that comes out as choice k of n. In the row "odd, fast", 9 of
  // 16 is odd, so a pick of 2 follows, and its value 1 gives the mild scissors where 0 would give
  // the zoom.
  const Case cases[] = {
      {"k 0", kHeight, kFast, {PickValue(0, 16)}, MANOEUVRE_STRAIGHTANDLEVEL},
      {"k 10", kHeight, kFast, {PickValue(10, 16)}, MANOEUVRE_JINK},
      {"k 14", kHeight, kFast, {PickValue(14, 16)}, MANOEUVRE_PANICTURN},
      {"odd, slow and low", 100000, kSlow, {PickValue(1, 16), PickValue(5, 8)}, MANOEUVRE_JINK},
      {"odd, slow and low, last",
       100000,
       kSlow,
       {PickValue(15, 16), PickValue(7, 8)},
       MANOEUVRE_PANICTURN},
      {"odd, slow and high",
       kHeight,
       kSlow,
       {PickValue(3, 16), PickValue(2, 3)},
       MANOEUVRE_REVERSETURN},
      {"odd, slow and high, first",
       kHeight,
       kSlow,
       {PickValue(3, 16), PickValue(0, 3)},
       MANOEUVRE_BREAKLOW},
      {"odd, fast", kHeight, kFast, {PickValue(9, 16), PickValue(1, 2)}, MANOEUVRE_MILDSCISSORS},
      {"odd, fast, first", kHeight, kFast, {PickValue(9, 16), PickValue(0, 2)}, MANOEUVRE_ZOOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    ac_->World.Y = c.height;
    Ahead(100000);
    Face(*ac_, ANGLES_0Deg, c.speed);
    // The target's speed is set relative to the aircraft's own, so the margin of 10 m/s, and with
    // it the class, stays the same in the slow and the fast rows.
    Face(*t_, ANGLES_180Deg, c.speed + 100000);  // the target closes faster: class 3
    QueueDraws(c.draws);
    EXPECT_EQ(Name(Select()), Name(c.expected));
    // Every queued draw must be used and no further one taken. A stray draw would shift the
    // sequence for everything else that shares the generator.
    EXPECT_EQ(DrawsMade(), static_cast<SLong>(c.draws.size()));
  }
}

TEST_F(SelectNextEngage, NoviceInACampaignTakesTheNoviceAiTable) {
  // Mode 4 is a campaign in these tests. Skill 0 alone would lead to the novice table, and the
  // mode sends the pilot to the novice-AI table instead.
  GameMode() = 4;
  Ahead(100000);
  // General choice: the skill draw (always lo at skill 0), then the novice-AI table's pick 4.
  QueueDraws({65535, PickValue(3, 4)});
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_MOVEAWAY));
  EXPECT_EQ(DrawsMade(), 2);
}

// ---- Novice-AI table (poor pilots) ----

TEST_F(SelectNextEngage, NoviceAiTable) {
  // A skill of 60 makes this a poor pilot, so the table is reached through the skill alone,
  // without the novice-AI setting.
  constexpr SLong kSkill = 60;
  struct Case {
    const char* name;
    SLong height;
    SLong speed;
    std::vector<UWord> draws;
    MANOEUVRE expected;
  };
  // SkillValue works backwards from the wanted outcome of the skill draw to a raw draw that gives
  // it at this skill. The values therefore have to be built with the same skill that the aircraft
  // is given below.
  const UWord hi = SkillValue(Class::Hi, kSkill);
  const UWord lo = SkillValue(Class::Lo, kSkill);
  const UWord mid = SkillValue(Class::Mid, kSkill);
  // The skill outcome fixes the size of the next pick: 5 for hi, 4 for lo, 6 for mid. Speed and
  // height can then change what one pick means: hi 0 is a high break when fast, a reverse turn
  // when slow and high, and a break turn when slow and low.
  const Case cases[] = {
      {"hi 0 fast", kHeight, kFast, {hi, PickValue(0, 5)}, MANOEUVRE_BREAKHIGH},
      {"hi 0 slow high", kHeight, kSlow, {hi, PickValue(0, 5)}, MANOEUVRE_REVERSETURN},
      {"hi 0 slow low", 100000, kSlow, {hi, PickValue(0, 5)}, MANOEUVRE_BREAKTURN},
      {"hi 2 slow low", 100000, kSlow, {hi, PickValue(2, 5)}, MANOEUVRE_BREAK90},
      {"hi 4", kHeight, kFast, {hi, PickValue(4, 5)}, MANOEUVRE_CLIMBTURN},
      {"lo 0 fast", kHeight, kFast, {lo, PickValue(0, 4)}, MANOEUVRE_MILDSCISSORS},
      {"lo 0 slow low", 100000, kSlow, {lo, PickValue(0, 4)}, MANOEUVRE_JINK},
      {"lo 3", kHeight, kFast, {lo, PickValue(3, 4)}, MANOEUVRE_MOVEAWAY},
      {"mid 2 slow high", kHeight, kSlow, {mid, PickValue(2, 6)}, MANOEUVRE_SPLITS},
      {"mid 5 slow low", 100000, kSlow, {mid, PickValue(5, 6)}, MANOEUVRE_BREAKTURN},
      {"mid 5 slow high", kHeight, kSlow, {mid, PickValue(5, 6)}, MANOEUVRE_DIVEFORHOME},
      {"mid 0 fast", kHeight, kFast, {mid, PickValue(0, 6)}, MANOEUVRE_HIGBARRELROLL},
      {"too low, slow", 10000, kSlow, {hi}, MANOEUVRE_CLIMBTURN},
      {"too low, fast", 10000, kFast, {hi}, MANOEUVRE_ZOOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->ai.combatskill = kSkill;
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    ac_->World.Y = c.height;
    Ahead(100000);
    Face(*ac_, ANGLES_0Deg, c.speed);
    Face(*t_, ANGLES_180Deg, c.speed);  // equal closing: class 3
    QueueDraws(c.draws);
    EXPECT_EQ(Name(Select()), Name(c.expected));
    // The two rows at 100 m of height queue only the skill draw. Being too low settles the
    // manoeuvre before any pick, so a second draw there would be an error.
    EXPECT_EQ(DrawsMade(), static_cast<SLong>(c.draws.size()));
  }
}

TEST_F(SelectNextEngage, NoviceAiTableChasingAndFromBelow) {
  ac_->ai.combatskill = 60;
  Face(*t_, ANGLES_180Deg, kSlow);  // chasing
  // With the 124990 used next, this brackets a limit at about 1250 m: just beyond it the aircraft
  // only turns towards the target, just inside it intercepts.
  Ahead(125001);
  QueueDraws({0});
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_TURNTOHDGANDPITCH));
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  Ahead(124990, -100);
  QueueDraws({0});
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_INTERCEPTLOW));
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  // 2000 ft is 60960 cm, so the target is a single centimetre past the limit. Height now overrides
  // the interception that the range would otherwise allow.
  Ahead(100000, 60961);  // target more than 2000 ft above: climb away
  QueueDraws({0});
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_ZOOM));
}

// The cap needs both conditions, the setting on and a game mode outside campaigns. The first row
// has both and falls from 200 to 45; each of the others lacks one and keeps its 200.
TEST_F(SelectNextEngage, NoviceAiSettingCapsSkillFor45Good) {
  struct Case {
    const char* name;
    SLong mode;
    bool noviceAi;
    UByte skillAfter;
  };
  const Case cases[] = {
      {"outside campaigns", 1, true, 45},
      {"in a campaign", 4, true, 200},
      {"setting off", 1, false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode() = c.mode;
    TLX_Values.Novice_AI = c.noviceAi;
    ac_->ai.combatskill = 200;
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    Ahead(100000);
    QueueDraws({});
    Select();
    EXPECT_EQ(ac_->ai.combatskill, c.skillAfter);
  }
  // Kept after the setting goes.
  GameMode() = 1;
  TLX_Values.Novice_AI = true;
  ac_->ai.combatskill = 200;
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  // This selection writes 45 into the aircraft itself. Switching the setting off afterwards cannot
  // bring the 200 back, because the old skill is not kept anywhere that the next selection would
  // restore it from.
  Select();
  TLX_Values.Novice_AI = false;
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  Select();
  EXPECT_EQ(ac_->ai.combatskill, 45);
}

// ---- Medium-class table ----

TEST_F(SelectNextEngage, MediumClassTable) {
  constexpr SLong kSkill = 100;
  TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
  ac_->classtype = medium_.get();
  const UWord hi = SkillValue(Class::Hi, kSkill);
  const UWord lo = SkillValue(Class::Lo, kSkill);
  const UWord mid = SkillValue(Class::Mid, kSkill);
  struct Case {
    const char* name;
    bool chasing;
    SLong height;
    SLong speed;
    std::vector<UWord> draws;
    MANOEUVRE expected;
  };
  // When chasing, hi settles the matter with the skill draw alone, while lo and mid pick out of 2.
  // When defending, all three outcomes pick out of 6, and slow aircraft are split again by height.
  // The last row is too low and makes no pick.
  const Case cases[] = {
      {"chasing hi", true, kHeight, kFast, {hi}, MANOEUVRE_INTERCEPTLOW},
      {"chasing lo 0", true, kHeight, kFast, {lo, PickValue(0, 2)}, MANOEUVRE_TURNINGFIGHT},
      {"chasing lo 1", true, kHeight, kFast, {lo, PickValue(1, 2)}, MANOEUVRE_MOVEAWAY},
      {"chasing mid 1", true, kHeight, kFast, {mid, PickValue(1, 2)}, MANOEUVRE_CLIMBFORHOME},
      {"hi 0 fast", false, kHeight, kFast, {hi, PickValue(0, 6)}, MANOEUVRE_SCISSORS},
      {"hi 4 slow high", false, kHeight, kSlow, {hi, PickValue(4, 6)}, MANOEUVRE_REVERSETURN},
      {"hi 4 slow low", false, 100000, kSlow, {hi, PickValue(4, 6)}, MANOEUVRE_BREAK180},
      {"lo 2", false, kHeight, kFast, {lo, PickValue(2, 6)}, MANOEUVRE_BREAK90},
      {"lo 1 slow low", false, 100000, kSlow, {lo, PickValue(1, 6)}, MANOEUVRE_JINK},
      {"mid 0 slow low", false, 100000, kSlow, {mid, PickValue(0, 6)}, MANOEUVRE_BREAK180},
      {"mid 2 slow high", false, kHeight, kSlow, {mid, PickValue(2, 6)}, MANOEUVRE_STEEPDIVE},
      {"mid 5", false, kHeight, kFast, {mid, PickValue(5, 6)}, MANOEUVRE_PANICTURN},
      {"too low", false, 10000, kFast, {hi}, MANOEUVRE_ZOOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->ai.combatskill = kSkill;
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    ac_->World.Y = c.height;
    Ahead(55000);  // between 500 and 600 m: the class is not drawn
    Face(*ac_, ANGLES_0Deg, c.speed);
    // A target 10 m/s slower than the aircraft makes it a chase; equal speeds count as defending.
    // Both speeds follow the row, so slow and fast rows keep the same relation.
    Face(*t_, ANGLES_180Deg, c.chasing ? c.speed - 100000 : c.speed);
    QueueDraws(c.draws);
    EXPECT_EQ(Name(Select()), Name(c.expected));
    EXPECT_EQ(DrawsMade(), static_cast<SLong>(c.draws.size()));
  }
}

// ---- Choices left unmade ----

TEST_F(SelectNextEngage, FighterOfNeitherFamilyGetsNoChoiceReportedOnce) {
  // At skill 100 the pilot is too good for the novice tables, and the fighter type is not in the
  // medium class, so no table applies. The request MANOEUVRE_SELECT is then still in place after
  // the call.
  ac_->ai.combatskill = 100;
  Ahead(100000);
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_SELECT));
  // A second failed choice, made without a reset because the manoeuvre never left
  // MANOEUVRE_SELECT. It must not add a second report to the text counted below.
  Select();
  const std::string text = Diagnostics();
  EXPECT_EQ(Occurrences(text,
                        "AirCombat JU87B   SelectNextEngageManoeuvre () For debugging we "
                        "are at end of SelectNextEngageManoeuvre should not get here"),
            1)
      << text;
  EXPECT_NE(text.find("ai.combatskill= 100 classtype->AerobaticClass()= 2"), std::string::npos);
}

// A bomber as target is a case the novice-AI table complains about but still answers. Two
// selections both give the break turn, and the message appears only for the first of them.
TEST_F(SelectNextEngage, NoviceAiTableAgainstABomberReportsOnceAndGoesOn) {
  ac_->classtype = medium_.get();
  ac_->ai.combatskill = 60;
  t_->classtype = bomber_.get();
  Ahead(100000);
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_BREAKTURN));
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_BREAKTURN));
  EXPECT_EQ(
      Occurrences(Diagnostics(), "Novice AI and Poor Skill Level program should not get here"), 1);
}

// ---- Terminator setting ----

TEST_F(SelectNextEngage, TerminatorRaisesSkillOutsideCampaigns) {
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
  GameMode() = 2;
  ac_->ai.combatskill = 100;
  Ahead(100000);
  Select();
  EXPECT_EQ(ac_->ai.combatskill, 255);
  // Outside campaigns the setting survives the selection, so it goes on applying to later ones. In
  // a campaign the selection itself clears it.
  EXPECT_TRUE(TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI);
}

TEST_F(SelectNextEngage, TerminatorSwitchedOffForGoodInACampaign) {
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
  GameMode() = 4;
  ac_->ai.combatskill = 100;
  Ahead(100000);
  // The campaign selection changes the global setting and not just its own result. That is why the
  // later selection in mode 2 finds it off and leaves the skill at 100 where the test above
  // reached 255.
  Select();
  EXPECT_FALSE(TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI);
  EXPECT_EQ(ac_->ai.combatskill, 100);
  // Later selections outside campaigns find it off.
  GameMode() = 2;
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  Select();
  EXPECT_EQ(ac_->ai.combatskill, 100);
}

// Adds a player, 3000 m along the Z axis, as a second enemy beside the usual target t_. Group
// members can then be busy with somebody other than the player, which is what this rule looks for.
class TerminatorGangsUp : public SelectNextEngage {
 protected:
  void SetUp() override {
    SelectNextEngage::SetUp();
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
    GameMode() = 2;
    player_ = Make(fighter_.get(), kRaf, {0, kHeight, 300000});
    Persons2::PlayerGhostAC = player_;
    ac_->ai.combatskill = 200;
    Ahead(100000);
  }
  TestAircraft* player_ = nullptr;
};

// The group is the aircraft that chooses, one member on t_ and one with no target. Only members
// that already fight somebody else can be redirected, so group[1] is sent although group[2] comes
// later in the chain.
TEST_F(TerminatorGangsUp, LastMemberOnAnotherTargetIsSentAtThePlayer) {
  std::vector<TestAircraft*> group = Flight(fighter_.get(), kLuftwaffe, 3, ac_);
  Engage(*group[1], *t_);  // group[2] has no target
  Select();
  EXPECT_EQ(group[1]->ai.unfriendly, player_);
  EXPECT_EQ(group[2]->ai.unfriendly, nullptr);
  EXPECT_EQ(ac_->ai.combatskill, 255);
}

TEST_F(TerminatorGangsUp, FourOnThePlayerAreEnough) {
  std::vector<TestAircraft*> group = Flight(fighter_.get(), kLuftwaffe, 6, ac_);
  Engage(*group[1], *t_);
  // Members 2 to 5 make exactly four on the player. Group[1] would otherwise be the one to send,
  // so its unchanged target shows that the limit was reached.
  for (int i = 2; i < 6; ++i) Engage(*group[i], *player_);
  Select();
  EXPECT_EQ(group[1]->ai.unfriendly, t_);
}

// In a group of two, group[1] is in the same position as the member sent from the group of three,
// yet it keeps its target. The size of the group is what decides here.
TEST_F(TerminatorGangsUp, SmallGroupSendsNobody) {
  std::vector<TestAircraft*> group = Flight(fighter_.get(), kLuftwaffe, 2, ac_);
  Engage(*group[1], *t_);
  Select();
  EXPECT_EQ(group[1]->ai.unfriendly, t_);
}

// ---- Hero rules: somebody takes on the player ----

class HeroRules : public SelectNextEngage {
 protected:
  void SetUp() override {
    SelectNextEngage::SetUp();
    player_ = Make(fighter_.get(), kRaf, {0, kHeight, 300000});
    Persons2::PlayerGhostAC = player_;
    ac_->ai.combatskill = 200;
    Ahead(100000);
    known_ = Make(fighter_.get(), kLuftwaffe, {0, kHeight, 200000});
    known_->SetMoveCode(AUTO_COMBAT);
    known_aircraft::Add(known_);
  }
  TestAircraft* player_ = nullptr;
  TestAircraft* known_ = nullptr;
};

TEST_F(HeroRules, FreeFighterNearThePlayerEngagesIt) {
  Select();
  EXPECT_EQ(known_->ai.unfriendly, player_);
}

// With no free fighter in the list, one that already has a target is pulled off it. Its own fight
// with t_ does not protect it.
TEST_F(HeroRules, BusyFighterIsTakenWhenNoneIsFree) {
  Engage(*known_, *t_);
  Select();
  EXPECT_EQ(known_->ai.unfriendly, player_);
}

TEST_F(HeroRules, NobodySentWhenThePlayerIsAlreadyFought) {
  TestAircraft* other = Make(fighter_.get(), kLuftwaffe, {0, kHeight, 250000});
  Engage(*other, *player_);
  player_->ai.attacker = nullptr;  // the scan finds the attacker, not the link
  // The other fighter has to be in the known-aircraft list, since with the link cleared that scan
  // is the only way left to notice that the player is being fought.
  known_aircraft::Add(other);
  Select();
  EXPECT_EQ(known_->ai.unfriendly, nullptr);
}

TEST_F(HeroRules, NobodySentWhenThePlayerHasAnAttackerOrIsFarOff) {
  // The link alone is enough to stop the rule, even with no aircraft in the list actually fighting
  // the player.
  player_->ai.attacker = t_;
  Select();
  EXPECT_EQ(known_->ai.unfriendly, nullptr);

  player_->ai.attacker = nullptr;
  // One centimetre more than 4000 m from the player, measured along Z because the two share the
  // same X and height.
  known_->World.Z = 300000 + 400001;
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  Select();
  EXPECT_EQ(known_->ai.unfriendly, nullptr);
}

TEST_F(HeroRules, NotForAnAverageFighterPilot) {
  // The fixture's 200 is lowered to 179 and nothing else is changed, so the pilot's skill is the
  // only reason why nobody is sent.
  ac_->ai.combatskill = 179;
  Select();
  EXPECT_EQ(known_->ai.unfriendly, nullptr);
}

// ---- Bf 110 circle ----

class Bf110Circle : public SelectNextEngage {
 protected:
  void SetUp() override {
    SelectNextEngage::SetUp();
    bf110_ = movetest::MakeType(2);
    bf110_->qavet_PrintPlaneType = PT_Bf110C4;
    bf110_->qavet_TurningPerformanceFighter = PT_Ju87B2;
    bf110_->qavet_DiveClimbFighters = PT_Ju87B2;
    ac_->classtype = bf110_.get();
    ac_->ai.combatskill = 100;
    Ahead(100000);
  }
  // Owns the type record that the aircraft's classtype points to, so it has to outlive every use
  // of them in a test.
  std::unique_ptr<ComplexPlaneInit> bf110_;
};

TEST_F(Bf110Circle, FormsByChanceForMidSizeGroupsAgainstMoreFighters) {
  struct Case {
    const char* name;
    int own;
    SWord theirs;
    UWord draw;
    bool circle;
  };
  // A circle needs 9 to 11 aircraft of ours, more enemies than that, and a lucky draw. A draw of
  // 326 still succeeds and 327 fails, so 327 of the 65536 possible values form it, about one in
  // 200.
  const Case cases[] = {
      {"10 against 12", 10, 12, 326, true}, {"9 against 10", 9, 10, 0, true},
      {"11 against 12", 11, 12, 0, true},   {"the chance missed", 10, 12, 327, false},
      {"12 against 13", 12, 13, 0, false},  {"8 against 12", 8, 12, 0, false},
      {"10 against 10", 10, 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the attacker and its target stay.
    for (size_t i = 2; i < aircraft_.size(); ++i) ClearUIDEntry(aircraft_[i]->UID());
    // The UID entries are cleared before the list is cut, because afterwards nothing here reaches
    // the removed aircraft to do it.
    aircraft_.resize(2);
    // The link still leads into the previous row's group, whose aircraft have just been removed,
    // so it must be cut before a new flight is built on ac_.
    ac_->follower = nullptr;
    // A rule left at 1 by a row that formed the circle would impose it again here, whatever the
    // numbers and the draw of this row say.
    ac_->ai.bf110grouprule = 0;
    ac_->ai.manoeuvre = MANOEUVRE_SELECT;
    std::vector<TestAircraft*> group = Flight(bf110_.get(), kLuftwaffe, c.own, ac_);
    // A non-zero marker, so that finding 0 later proves that joining the circle restarted the
    // manoeuvre from its first step.
    for (TestAircraft* m : group) m->ai.ManStep = 3;
    t_->fly.numinsag = c.theirs;  // a group record standing for that many
    QueueDraws({c.draw});
    Select();
    for (TestAircraft* m : group) {
      EXPECT_EQ(m->ai.manoeuvre == MANOEUVRE_LUFBERRY, c.circle);
      EXPECT_EQ(m->ai.bf110grouprule, c.circle ? 1 : 0);
      if (c.circle) {
        EXPECT_EQ(m->ai.ManStep, 0);
      }
    }
  }
}

// Ten against twelve with a draw of 0 would form the circle against fighters, so the bomber type
// is what prevents it.
TEST_F(Bf110Circle, NeverAgainstBombers) {
  std::vector<TestAircraft*> group = Flight(bf110_.get(), kLuftwaffe, 10, ac_);
  t_->classtype = bomber_.get();
  t_->fly.numinsag = 12;
  QueueDraws({0});
  Select();
  EXPECT_EQ(group[1]->ai.bf110grouprule, 0);
}

TEST_F(Bf110Circle, HoldsUntilTheGroupIsBelowFive) {
  std::vector<TestAircraft*> group = Flight(bf110_.get(), kLuftwaffe, 5, ac_);
  // The rule flag alone brings the circle back at the next selection. Five aircraft are enough to
  // hold it, though far too few to form one.
  ac_->ai.bf110grouprule = 1;
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_LUFBERRY));
  EXPECT_EQ(ac_->ai.bf110groupdone, 0);

  group[3]->follower = nullptr;  // four left
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  EXPECT_NE(Name(Select()), Name(MANOEUVRE_LUFBERRY));
  // Breaking up sets a separate done flag. It stays set when the fifth aircraft is linked in again
  // below, and so the circle does not return.
  EXPECT_EQ(ac_->ai.bf110groupdone, 1);

  // Done for good: neither imposed nor formed again.
  group[3]->follower = group[4];
  t_->fly.numinsag = 12;
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  QueueDraws({0});
  EXPECT_NE(Name(Select()), Name(MANOEUVRE_LUFBERRY));
  EXPECT_EQ(group[1]->ai.manoeuvre, MANOEUVRE_SELECT);
}

// ---- The group goes home ----

TEST_F(SelectNextEngage, MemberFollowsItsGroupHome) {
  std::vector<TestAircraft*> group = Flight(fighter_.get(), kLuftwaffe, 2, ac_);
  group[1]->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  Ahead(100000);
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME));
  EXPECT_EQ(ac_->ai.unfriendly, t_) << "the target is kept";

  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  EXPECT_NE(Name(Select()), Name(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME));
}

TEST_F(SelectNextEngage, LeaderTakesTheGroupHome) {
  // Ours: a flight of three and a next flight of two; three of five should go home (no fuel).
  std::vector<TestAircraft*> first = Flight(fighter_.get(), kLuftwaffe, 3, ac_);
  std::vector<TestAircraft*> second = Flight(fighter_.get(), kLuftwaffe, 2);
  grouplayout::LayOut(
      std::vector<TestAircraft*>{first[0], first[1], first[2], second[0], second[1]},
      grouplayout::kVicElement, grouplayout::kVicLayout);
  for (AirStruc* m : {static_cast<AirStruc*>(first[1]), static_cast<AirStruc*>(first[2]),
                      static_cast<AirStruc*>(second[1])}) {
    m->fly.fuel_content = {0, 0, 0, 0};
    m->SetMoveCode(AUTO_FOLLOWWP);
    // All bits are set beforehand so that the later value 0xFF03 shows both effects: the low byte
    // becomes 3 and the high byte is left alone.
    m->formationword = 0xFFFF;
  }
  Engage(*second[0], *t_);  // fighting: stays
  WayPoint* route = AddWaypoint({0, kHeight, 500000});
  WayPoint* home = AddWaypoint({0, kHeight, -900000});
  home->wpkind = 9;
  for (AirStruc* m : {static_cast<AirStruc*>(first[1]), static_cast<AirStruc*>(first[2]),
                      static_cast<AirStruc*>(second[1])}) {
    m->ai.homebase = home;
  }
  // The leader gets a route of its own, different from home. A member found on home afterwards
  // must therefore have been sent there and did not merely copy the leader's waypoint.
  ac_->waypoint = route;
  // Theirs: three, all engaged.
  std::vector<TestAircraft*> theirs = Flight(fighter_.get(), kRaf, 3, t_);
  Engage(*theirs[1], *ac_);
  Engage(*theirs[2], *ac_);
  Engage(*t_, *ac_);
  Ahead(100000);
  ASSERT_TRUE(ai::ShouldGroupGoHome(*ac_, 0.5f));
  // The second condition for going home is that fewer of ours are fighting than of theirs. Only
  // ac_ and second[0] have targets, two against three.
  ASSERT_LT(ai::CountEngagedInGroup(*ac_), ai::CountEngagedInGroup(*t_));
  EXPECT_EQ(Name(Select()), Name(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME));
  std::vector<std::pair<SLong, item*>> calls;
  for (const routetest::Call& c : routetest::Radios()) calls.push_back({c.script, c.callee});
  // One call goes to the leader's own wingman and one to the first aircraft of the next flight.
  // The latter is called even though it is fighting and does not turn for home yet.
  EXPECT_EQ(calls,
            (std::vector<std::pair<SLong, item*>>{{0x40579, first[1]}, {0x40579, second[0]}}));
  for (AirStruc* m : {static_cast<AirStruc*>(first[1]), static_cast<AirStruc*>(first[2]),
                      static_cast<AirStruc*>(second[1])}) {
    EXPECT_EQ(m->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
    EXPECT_EQ(m->MoveCode(), AUTO_FOLLOWWP);
    EXPECT_EQ(m->Nationality(), kLuftwaffe);
    EXPECT_EQ(m->waypoint, home);
    EXPECT_EQ(m->formationword, 0xFF03);
    EXPECT_EQ(m->ai.unfriendly, nullptr);
  }
  // The member with a target is passed over when the others are sent, so it keeps both its pending
  // choice and its combat move code until it selects for itself.
  EXPECT_EQ(second[0]->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(second[0]->MoveCode(), AUTO_COMBAT);
  // The fighting one follows at its next selection.
  EXPECT_EQ(Name(Select(*second[0])), Name(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME));
}

// ---- The group's first aircraft and the others ----

// A vic of three and a Schwarm of four as the loader lays them out; each member in turn is the
// one choosing.
using grouplayout::GroupShape;
using grouplayout::kShapes;

class GroupPlaces : public SelectNextEngage {
 protected:
  // Our group, fresh, with the choosing aircraft at place `at` fighting a fresh target ahead
  // (the fixture's pair stays out of it); the radio calls so far forgotten.
  std::vector<TestAircraft*> Ours(const GroupShape& shape, int at, SLong range) {
    std::vector<TestAircraft*> ours;
    for (int m = 0; m < shape.size; ++m) {
      ours.push_back(Make(fighter_.get(), kLuftwaffe, {1000 * m, kHeight, -1000 * m}));
    }
    grouplayout::LayOut(ours, shape);
    // Both fixture pointers are redirected, so Select() and the expectations that follow act on
    // the new pair and not on the one made by the base fixture.
    ac_ = ours[static_cast<size_t>(at)];
    t_ = Make(fighter_.get(), kRaf, {ac_->World.X, kHeight, ac_->World.Z + range});
    Face(*t_, ANGLES_180Deg, kFast);
    Engage(*ac_, *t_);
    routetest::Radios().clear();
    return ours;
  }
};

// Only the group's first aircraft takes the group home; a wingman in the same state breaks off
// alone, without a call.
TEST_F(GroupPlaces, OnlyTheFirstAircraftTakesTheGroupHome) {
  WayPoint* home = AddWaypoint({0, kHeight, -900000});
  for (const GroupShape& shape : kShapes) {
    for (int at = 0; at < shape.size; ++at) {
      SCOPED_TRACE(testing::Message() << shape.name << " place " << at);
      std::vector<TestAircraft*> ours = Ours(shape, at, 100000);
      for (TestAircraft* m : ours) {
        m->fly.fuel_content = {0, 0, 0, 0};  // too little to reach home
        m->ai.homebase = home;
      }
      std::vector<TestAircraft*> theirs = Flight(fighter_.get(), kRaf, 3, t_);
      for (TestAircraft* e : theirs) Engage(*e, *ac_);
      // Checked for every place and not just the first. A wingman therefore has the same reasons
      // to go home as the leader, and only its position in the group can explain a different
      // outcome.
      ASSERT_TRUE(ai::ShouldGroupGoHome(*ac_, 0.5f));
      ASSERT_LT(ai::CountEngagedInGroup(*ac_), ai::CountEngagedInGroup(*t_));
      const MANOEUVRE chosen = Select();
      if (at == 0) {
        EXPECT_EQ(Name(chosen), Name(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME));
        // The size is asserted first because the next lines index the list, and the test must stop
        // there if no call was made. A single call to the wingman is enough for the whole group to
        // go.
        ASSERT_EQ(routetest::Radios().size(), 1u);
        EXPECT_EQ(routetest::Radios()[0].script, 0x40579);
        EXPECT_EQ(routetest::Radios()[0].callee, ours[1]);
        for (size_t m = 1; m < ours.size(); ++m) {
          EXPECT_EQ(ours[m]->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME) << m;
        }
      } else {
        EXPECT_NE(Name(chosen), Name(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME));
        // Neither the call that sends the group home nor the one that a first aircraft makes when
        // it breaks off may be heard.
        EXPECT_FALSE(routetest::Heard(0x40579));
        EXPECT_FALSE(routetest::Heard(0x30575));
        EXPECT_NE(ours[0]->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
      }
    }
  }
}

// A target out of sight ends the fight: the group's first aircraft tells its wingman, a
// wingman tells nobody.
TEST_F(GroupPlaces, OnlyTheFirstAircraftCallsItsWingmanWhenBreakingOff) {
  for (const GroupShape& shape : kShapes) {
    for (int at = 0; at < shape.size; ++at) {
      SCOPED_TRACE(testing::Message() << shape.name << " place " << at);
      // 9000 m lies beyond the 8000 m at which a target is dropped, so every place in the group
      // disengages. The radio call is then the only difference between them.
      std::vector<TestAircraft*> ours = Ours(shape, at, 900000);
      Select();
      if (at == 0) {
        ASSERT_EQ(routetest::Radios().size(), 1u);
        EXPECT_EQ(routetest::Radios()[0].script, 0x30575);
        EXPECT_EQ(routetest::Radios()[0].callee, ours[1]);
      } else {
        EXPECT_FALSE(routetest::Heard(0x30575));
      }
    }
  }
}

}  // namespace
