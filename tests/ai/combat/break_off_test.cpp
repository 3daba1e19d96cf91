// When a fight ends and what the aircraft does then, and how an aircraft reacts when it is shot
// at, warned of an attacker or attacked.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ai/combat/attack_warning.h"
#include "ai/combat/combat_tests.h"
#include "ai/support/assessment_test_support.h"
#include "core/tlx_values.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"

namespace {

using namespace assesstest;

// Checks when an aircraft gives up its fight, which manoeuvre it leaves with, and how it answers
// gunfire, a warning or an attack. The tests share one scene: ac_ engaging t_, with t_ knowing ac_
// as its attacker. They alter that scene, fix the random draw through NextRnd where chance
// matters, and call the ai functions directly rather than flying a combat step. Results are read
// back from the ai fields, the recorded radio calls and the trace files in a temporary directory.
// Tests that loop over cases must first undo what the previous case left, by rebuilding the scene
// or resetting the fields concerned.
class BreakOffTest : public AssessmentTest {
 public:
  void SetUp() override {
    AssessmentTest::SetUp();
    ac_ = Fighter(0x1300, kRafSide);
    t_ = Fighter(0x1310, kLuftwaffeSide, {0, kHeight, 100000});
    // An engagement has two ends, the aircraft's unfriendly and the target's attacker. Tests that
    // need ac_ free to engage clear both.
    ac_->ai.unfriendly = t_;
    t_->ai.attacker = ac_;
  }
  // Three aircraft in one flight, the first leading.
  std::vector<TestAircraft*> Group(TestAircraft* first, UWord uid, int side) {
    // The first aircraft keeps its own uid; the two new ones take uid and uid + 1, so Group(ac_,
    // 0x1301, ...) adds 0x1301 and 0x1302. The numbers must not collide with aircraft already in
    // the scene.
    std::vector<TestAircraft*> g{first, Fighter(uid, side), Fighter(uid + 1, side)};
    Flight(g);
    return g;
  }
  // Public, because the case tables' lambdas reach these through a BreakOffTest reference, which a
  // derived test class could not do with protected members.
  TestAircraft* ac_ = nullptr;
  TestAircraft* t_ = nullptr;
};

TEST_F(BreakOffTest, ShouldBreakOffInItsOrder) {
  struct Case {
    const char* name;
    std::function<void(BreakOffTest&)> setup;
    bool breakOff;
  };
  // Positions are in centimetres: 800100 lies one metre beyond 8 km and 799900 one metre inside
  // it.
  const Case cases[] = {
      {"fighting on", [](BreakOffTest&) {}, false},
      {"beyond 8 km", [](BreakOffTest& f) { f.t_->World.Z = 800100; }, true},
      {"just inside 8 km", [](BreakOffTest& f) { f.t_->World.Z = 799900; }, false},
      {"a Lufbery circle holds on beyond 8 km",
       [](BreakOffTest& f) {
         f.t_->World.Z = 900000;
         f.ac_->ai.manoeuvre = MANOEUVRE_LUFBERRY;
       },
       false},
      {"the Terminator never breaks off outside a campaign",
       [](BreakOffTest& f) {
         f.t_->World.Z = 900000;
         TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
       },
       false},
      {"the Terminator in a campaign",
       [](BreakOffTest& f) {
         f.t_->World.Z = 900000;
         TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
         // GameMode() gives a reference, so it can be assigned. Distance and setting match the
         // case above; the mode alone turns the answer round.
         GameMode() = 4;
       },
       true},
      {"out of rounds", [](BreakOffTest& f) { LoadGuns(*f.ac_, 0); }, true},
      {"a medium aircraft in a squadron",
       [](BreakOffTest& f) {
         f.ac_->classtype = f.Type(1, PT_Ju87B2);
         f.Group(f.ac_, 0x1301, kRafSide);
       },
       true},
      {"a medium aircraft on its own",
       [](BreakOffTest& f) { f.ac_->classtype = f.Type(1, PT_Ju87B2); }, false},
      {"a medium aircraft that may dogfight",
       [](BreakOffTest& f) {
         f.ac_->classtype = f.Type(1, PT_Ju87B2);
         f.Group(f.ac_, 0x1301, kRafSide);
         // Same type and flight as the squadron case that breaks off, so the changed answer comes
         // from this setting.
         TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so each case tears down first. The last SetUp is
    // matched by the framework's own TearDown. Both pointers are replaced here, which is why the
    // lambdas use f.ac_ and f.t_ instead of captured copies.
    TearDown();
    SetUp();
    c.setup(*this);
    EXPECT_EQ(ai::ShouldBreakOff(*ac_), c.breakOff);
  }
}

TEST_F(BreakOffTest, GroupGoingHomeBreaksOffOnlyWhenOutnumberedInTheFight) {
  auto mine = Group(ac_, 0x1301, kRafSide);
  // Only the wingmen are emptied. ac_ keeps his rounds, so the break-off below comes from the
  // state of the group and not from his own guns.
  LoadGuns(*mine[1], 0);
  LoadGuns(*mine[2], 0);
  auto theirs = Group(t_, 0x1311, kLuftwaffeSide);
  t_->ai.unfriendly = mine[1];  // two of theirs fight, one of mine
  theirs[1]->ai.unfriendly = ac_;
  EXPECT_TRUE(ai::ShouldBreakOff(*ac_));
  ai::SelectNextDisengageManoeuvre(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  EXPECT_EQ(ac_->ai.unfriendly, t_);  // the target is kept

  // Equal numbers do not count as outnumbered, so the answer flips although the wingmen are still
  // out of rounds.
  theirs[1]->ai.unfriendly = nullptr;  // one against one
  EXPECT_FALSE(ai::ShouldBreakOff(*ac_));
}

TEST_F(BreakOffTest, DisengagePathsWithTheirTraces) {
  struct Case {
    const char* name;
    std::function<void(BreakOffTest&)> setup;
    const char* trace;  // in "test21.txt"
  };
  const Case cases[] = {
      {"no target",
       [](BreakOffTest& f) {
         f.ac_->ai.unfriendly = nullptr;
         f.t_->ai.attacker = nullptr;
       },
       "Type = 1 unfriendly"},
      {"damaged", [](BreakOffTest& f) { f.ac_->SetAnimByte(aircraft_anim::ENGINELEFT, 200); },
       "AircraftDamaged ENGINERIGHT= 0 ENGINELEFT= 200"},
      {"out of rounds", [](BreakOffTest& f) { LoadGuns(*f.ac_, 0); }, "could be Ammo or Fuel"},
      {"a medium aircraft", [](BreakOffTest& f) { f.ac_->classtype = f.Type(1, PT_Ju87B2); },
       "Type = 2 Aerobatic_Medium"},
      {"nobody attacks it, a fighter target", [](BreakOffTest&) {}, "Type = 4 Not an attacker"},
      {"beyond 8 km",
       [](BreakOffTest& f) {
         // Without an attacker, ac_ would match the case above. Setting one leaves the distance as
         // the reason to be traced.
         f.ac_->ai.attacker = f.t_;
         f.t_->World.Z = 900000;
       },
       "Type = 7 Greater than visible range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    {
      // The inner block ends the directory's life with the case, so text from an earlier case
      // cannot satisfy the search for this one's trace.
      InTempDir dir;
      TLX_Values.Maneuvre_Testing = 44;
      c.setup(*this);
      ai::SelectNextDisengageManoeuvre(*ac_);
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
      EXPECT_EQ(ac_->ai.unfriendly, nullptr);
      EXPECT_EQ(t_->ai.attacker, nullptr);
      EXPECT_NE(dir.Read("test21.txt").find(c.trace), std::string::npos);
      EXPECT_FALSE(dir.Exists("test28.txt"));
    }
  }
}

TEST_F(BreakOffTest, NoReasonToDisengageIsReportedOnceAndStillDisengages) {
  InTempDir dir;
  TestAircraft* other = Fighter(0x1320, kLuftwaffeSide);
  // The first pass drops t_ as target, and the second repeats the situation with another aircraft,
  // which shows that the report is not made once per target. In both, ac_ is attacked, armed and
  // near its target, so none of the usual reasons applies.
  for (TestAircraft* target : {t_, other}) {
    ac_->ai.attacker = target;
    ac_->ai.unfriendly = target;
    ai::SelectNextDisengageManoeuvre(*ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
    EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  }
  const std::string text = dir.Read("test28.txt");
  const std::string line = "SelectNextDisengageManoeuvre() For debugging should not get here";
  ASSERT_NE(text.find(line), std::string::npos);
  // Searching again from one character past the first match must find nothing, which proves a
  // single report.
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
  EXPECT_FALSE(dir.Exists("test21.txt"));
}

TEST_F(BreakOffTest, GunfireFromBehindMayStartAMildScissors) {
  struct Case {
    const char* name;
    UWord draw;
    SLong range;
    SLong side;  // X offset of the target
    UByte morale;
    bool scissors;
  } cases[] = {
      {"one in four", 0x4000, 100000, 0, 120, true},
      {"draw too high", 0x4001, 100000, 0, 120, false},
      {"bold target", 0x0000, 100000, 0, 121, false},
      {"50000 is too near", 0x0000, 50000, 0, 100, false},
      {"50001", 0x0000, 50001, 0, 100, true},
      {"149999", 0x0000, 149999, 0, 100, true},
      {"150000 is too far", 0x0000, 150000, 0, 100, false},
      {"off the nose", 0x0000, 100000, 120000, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t_->World = {c.side, kHeight, c.range};
    t_->ai.morale = c.morale;
    // The reaction belongs to the target, not to ac_ who fires. Manoeuvre and step are put back
    // each time, because a case that starts the scissors would otherwise leave them set for the
    // next; step 3 makes a restart at 0 visible.
    t_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    t_->ai.ManStep = 3;
    NextRnd(c.draw);
    ai::GunfireReaction(*ac_);
    EXPECT_EQ(t_->ai.manoeuvre == MANOEUVRE_MILDSCISSORS, c.scissors);
    EXPECT_EQ(t_->ai.ManStep == 0, c.scissors);
  }
}

TEST_F(BreakOffTest, EngageAttackerOpensWithAManoeuvreBySkillAndDraw) {
  struct Case {
    UByte skill;
    UWord draw;
    SLong manoeuvre;
  } cases[] = {
      {89, 0, MANOEUVRE_SELECT},        {90, 21842, MANOEUVRE_SCISSORS},
      {90, 21843, MANOEUVRE_BREAKTURN}, {90, 43685, MANOEUVRE_BREAKTURN},
      {134, 43686, MANOEUVRE_SELECT},   {135, 43686, MANOEUVRE_SPLITS},
      {255, 65535, MANOEUVRE_SPLITS},
  };
  for (const Case& c : cases) {
    ac_->ai.unfriendly = nullptr;
    t_->ai.attacker = nullptr;
    // Starting from a manoeuvre that no row expects shows that even the MANOEUVRE_SELECT results
    // were written by the call.
    ac_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    ac_->ai.combatskill = c.skill;
    NextRnd(c.draw);
    ai::EngageAttacker(*ac_, t_);
    EXPECT_EQ(ac_->ai.unfriendly, t_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.manoeuvre) << int(c.skill) << " " << c.draw;
  }
}

TEST_F(BreakOffTest, EngageAttackerNeedsAFighterFastEnough) {
  ac_->ai.unfriendly = nullptr;
  t_->ai.attacker = nullptr;
  ac_->vel_ = ac_->classtype->Minvel() - 1;
  ai::EngageAttacker(*ac_, t_);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  // Exactly Minvel is enough. With the speed now sufficient, the next refusal can only come from
  // the Do 17 type, and restoring the fighter's type lets the same call succeed.
  ac_->vel_ = ac_->classtype->Minvel();
  ac_->classtype = Type(0, PT_Do17);
  ai::EngageAttacker(*ac_, t_);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  ac_->classtype = types_.front().get();
  ai::EngageAttacker(*ac_, t_);
  EXPECT_EQ(ac_->ai.unfriendly, t_);
}

TEST_F(BreakOffTest, WarningIsCalledThenTheThreatenedAircraftTurnsToFight) {
  TestAircraft* warner = Fighter(0x1301, kRafSide);
  ac_->ai.unfriendly = nullptr;
  t_->ai.attacker = nullptr;
  ai::WarnAndEngage(*warner, *ac_, t_);
  ASSERT_EQ(Calls().size(), 1u);
  const RadioCall& call = Calls()[0];
  EXPECT_NE(call.script, 0);
  EXPECT_EQ(call.kind, 0x30);
  EXPECT_EQ(call.caller, warner);
  EXPECT_EQ(call.target, t_);
  EXPECT_EQ(call.callee, ac_);
  // Voice 0 goes with a warning from another aircraft; the next test covers the voices 4 and 5 of
  // a pilot who warns himself.
  EXPECT_EQ(call.voice, 0);
  EXPECT_EQ(ac_->ai.unfriendly, t_);
}

TEST_F(BreakOffTest, WarningHimselfTheVoiceFollowsMorale) {
  for (UByte morale : {UByte{120}, UByte{121}}) {
    // The recorded calls pile up, so they are cleared to let each morale value be checked against
    // exactly one call.
    Calls().clear();
    ac_->ai.morale = morale;
    ai::WarnAndEngage(*ac_, *ac_, t_);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].caller, ac_);
    EXPECT_EQ(Calls()[0].voice, morale <= 120 ? 5 : 4);
  }
  Calls().clear();
  TestAircraft* bomber = Make(Type(0, PT_Do17), 0x1302, kRafSide, {});
  // A threatened bomber gets neither the call nor a target, even though the caller is a fighter
  // who could warn.
  ai::WarnAndEngage(*ac_, *bomber, t_);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(bomber->ai.unfriendly, nullptr);
}

TEST_F(BreakOffTest, WarningScriptOfTheRearmostOrNowAndThenAPlainCall) {
  auto g = Group(ac_, 0x1301, kRafSide);
  NextRnd(0xFFFF);  // not the one in ten
  EXPECT_EQ(ai::AttackWarningScript(*g[2], *ac_, t_), 0x20003F1);
  NextRnd(0);  // one in ten: one of the three plain calls
  const SLong plain = ai::AttackWarningScript(*g[2], *ac_, t_);
  // The test does not settle which of the three plain calls is picked, so it accepts any of them.
  EXPECT_TRUE(plain == 0x10002BC || plain == 0x10003EF || plain == 0x103F0) << plain;
}

}  // namespace
