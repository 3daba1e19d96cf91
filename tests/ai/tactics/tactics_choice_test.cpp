// The choices of the tactics, seeded: attack or defence by the enemy's place, the formation
// attack, the defensive manoeuvres, and what ChooseDecisionOption predicts of them for a
// player who leads.

#include <gtest/gtest.h>

#include "tactics_test_support.h"

namespace {

using namespace tacticstest;
using ai::Decision;

// Each test starts with two friendly flights of two in ours_, indexed as flight then member, so
// ours_[0][0] leads and ours_[0][1] is its wingman. Table tests call TearDown and SetUp inside
// their loops, because googletest prepares the fixture once per test and not once per row.
class ChoiceTest : public TacticsFixture {
 public:
  void SetUp() override {
    TacticsFixture::SetUp();
    ours_ = Group(kRafSide, {2, 2}, {0, kHeight, 0});
  }
  AirStruc* Leader() const { return ours_[0][0]; }
  // An enemy fighter flight of two at the offset from our leader, heading hdg.
  std::vector<TestAircraft*> EnemyAt(Coords3D offset, UWord hdg, bool bombers = false,
                                     SLong wingmanGap = 5000) {
    // The offset is passed on as a world position. X and Z work as distances from our leader
    // because our group is built at X 0 and Z 0, but Y is absolute, which is why callers put
    // kHeight there.
    auto e = All(Group(kLuftwaffeSide, {2}, offset, bombers));
    // The wingman is moved along X after the flight is built. In the first test this gap alone
    // turns DefensiveManoeuvre1 (5000) into DefensiveManoeuvre2 (50000).
    e[1]->World = {offset.X + wingmanGap, offset.Y, offset.Z};
    // Headings are 16-bit fractions of a circle: 0 points along +Z, 0x4000 along +X, 0x8000 along
    // -Z and 0xC000 along -X. An enemy at X -100000 with heading 0x4000 is therefore pointing at
    // us.
    for (TestAircraft* ac : e) ac->hdg = static_cast<Angles>(hdg);
    return e;
  }
  Flights ours_;
};

// ---- Attack or defence ----

TEST_F(ChoiceTest, AFighterBehindTheBeamPointingAtUsMeansDefence) {
  // Defence needs a fighter that is both behind the beam and pointing at us; the attacking rows
  // break one of these conditions each. The beam is tested from both sides: Z -30000 at X -100000
  // is still defence, while Z 10000 at X 100000 is already attack.
  struct Case {
    const char* name;
    Coords3D at;
    UWord hdg;
    bool bombers;
    SLong wingmanGap;
    Decision expected;
  } cases[] = {
      {"behind, pointing at us, wingman near",
       {0, kHeight, -100000},
       0x0000,
       false,
       5000,
       Decision::DefensiveManoeuvre1},
      {"behind, pointing at us, wingman far",
       {0, kHeight, -100000},
       0x0000,
       false,
       50000,
       Decision::DefensiveManoeuvre2},
      {"behind the beam on the left, pointing at us",
       {-100000, kHeight, -30000},
       0x4000,
       false,
       5000,
       Decision::DefensiveManoeuvre1},
      {"behind, flying away",
       {0, kHeight, -100000},
       0x8000,
       false,
       5000,
       Decision::AttackingManoeuvre},
      {"ahead, pointing at us",
       {0, kHeight, 100000},
       0x8000,
       false,
       5000,
       Decision::AttackingManoeuvre},
      {"just ahead of the beam, pointing at us",
       {100000, kHeight, 10000},
       0xC000,
       false,
       5000,
       Decision::AttackingManoeuvre},
      {"bombers behind, pointing at us",
       {0, kHeight, -100000},
       0x0000,
       true,
       5000,
       Decision::AttackingManoeuvre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto enemy = EnemyAt(c.at, c.hdg, c.bombers, c.wingmanGap);
    // Start from a manoeuvre other than MANOEUVRE_SELECT, so that the check at the end of the loop
    // shows that DecideAttackOrDefence itself reset it.
    Leader()->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    // Captured gives back the decision that the call sends, or null when none is sent, so the
    // pointer must be checked before its index is read.
    const ai::DecisionAI* sent =
        Captured([&] { return ai::DecideAttackOrDefence(Leader(), enemy[0]); });
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->index, Index(c.expected));
    EXPECT_EQ(Leader()->ai.manoeuvre, MANOEUVRE_SELECT);
  }
}

TEST_F(ChoiceTest, AnAttackingLeaderTellsItsBuddy) {
  // A draw of 0 picks the word by the caller's side, 0x2039F or 0x2039C. A draw of 1 picks it by
  // the size of the enemy formation, and the last two rows sit on either side of that limit: 12
  // aircraft give 0x1010399 and 13 give 0x10398.
  struct Case {
    int side;
    int enemies;  // the enemy formation's size (known to the AI)
    SLong draw;
    SLong script;
  } cases[] = {
      {kRafSide, 2, 0, 0x2039F},
      {kLuftwaffeSide, 2, 0, 0x2039C},
      {kRafSide, 12, 1, 0x1010399},
      {kRafSide, 13, 1, 0x10398},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " enemies " << c.enemies);
    TearDown();
    // The base SetUp is called here, so ours_ is not rebuilt and still holds pointers from the
    // earlier setup. Use us and them in this loop, not ours_ or Leader().
    TacticsFixture::SetUp();
    Flights us = Group(c.side, {2}, {0, kHeight, 0});
    // The sides are 1 and 2, so 3 minus one side gives the other.
    Flights them = Group(3 - c.side, {c.enemies}, {0, kHeight, 200000});
    KnowGroup(them);
    // PickValue makes a raw draw that comes out as the given index for the given count. Read with
    // another count, the same raw value scales in proportion: PickValue(1, 5) gives 0 of 4, since
    // a fifth of 4 is less than 1. The count must therefore match the one the code under test
    // uses.
    QueueDraws({PickValue(c.draw, 2)});
    Captured([&] { return ai::DecideAttackOrDefence(us[0][0], them[0][0]); });
    // The single call is the word to the buddy: the captured decision adds none of its own to
    // Calls().
    ASSERT_EQ(engagetest::Calls().size(), 1u);
    const RadioCall& call = engagetest::Calls()[0];
    EXPECT_EQ(call.script, c.script);
    EXPECT_EQ(call.kind, 101);
    EXPECT_EQ(call.caller, us[0][0]);
    EXPECT_EQ(call.target, them[0][0]);
    EXPECT_EQ(call.callee, us[0][1]);
  }
  // Without a buddy nothing is said; without an enemy nothing is done.
  TearDown();
  SetUp();
  TestAircraft* lone = Spitfire(kRafSide);
  // The target is our own leader, which is enough here: a decision still has to go out when there
  // is nobody to tell.
  EXPECT_NE(Captured([&] { return ai::DecideAttackOrDefence(lone, Leader()); }), nullptr);
  EXPECT_TRUE(engagetest::Calls().empty());
  EXPECT_EQ(Captured([&] { return ai::DecideAttackOrDefence(lone, nullptr); }), nullptr);
}

TEST_F(ChoiceTest, TheAttackIsDrawnBeforeTheWordToTheBuddy) {
  // The enemy has to be bombers in a group. Against fighters the attack goes to SetupSelectTarget
  // whatever the draw, and the order of the two draws would not show.
  Flights bombers = Group(kLuftwaffeSide, {3}, {0, kHeight, 300000}, true);
  KnowGroup(bombers);
  // The attack's draw of 5 (4: the vic), then the buddy's draw of 2 (0: the word by side). In
  // the other order the attack would draw 0 and the buddy 1 (the word by the enemy's size).
  QueueDraws({PickValue(4, 5), PickValue(0, 2)});
  // Called without Captured, so the attack runs through to its chosen formation and both decisions
  // end up in TakenIndices().
  EXPECT_TRUE(ai::DecideAttackOrDefence(Leader(), bombers[0][0]));
  EXPECT_EQ(TakenIndices(),
            (std::vector<SLong>{Index(Decision::AttackingManoeuvre), Index(Decision::SetupVic)}));
  // Calls are filtered by script because the attack that has just run may have sent messages of
  // its own.
  const auto word = CallsWith(0x2039F);
  ASSERT_EQ(word.size(), 1u);
  EXPECT_EQ(word[0].callee, ours_[0][1]);
  EXPECT_TRUE(CallsWith(0x1010399).empty());
}

// ---- The formation attack ----

TEST_F(ChoiceTest, TheFormationAttackBySettingPreferenceAndDraw) {
  // The rows follow an order of precedence: fighters mean individual targets, then an attack
  // already in progress, then a preference of 1 to 6, then the draw. Preferences 0 and 7 both
  // leave it to the draw. A drawn head-on attack also needs more than one aircraft on each side,
  // otherwise it becomes SetupSelectTarget.
  struct Case {
    const char* name;
    bool bombers;
    int enemies;
    // Attack forms share the numbering of the preferences: 1 dive and zoom, 2 head-on, 3 line
    // abreast, 4 line astern, 5 vic. The draw counts differently, with 0 for head-on and 1 for
    // dive and zoom, so the numbers cannot be swapped between columns.
    UByte attackform;  // preset
    UByte preference;  // attack form preference bits
    // Rows with a working preference queue a draw of 4, the vic, so any other attack shows that
    // the draw did not decide. In the preferred vic row the script tells the two paths apart: 0 by
    // preference, 0x3BA8 by draw.
    SLong draw;        // the draw of 5
    bool lone;         // our leader alone
    Decision expected;
    SLong script;
    SLong flags;
  } cases[] = {
      {"fighters: individual targets", false, 2, 0, 1, 1, false, Decision::SetupSelectTarget,
       0x3BA8, 100},
      {"preferred dive and zoom", true, 3, 0, 1, 4, false, Decision::SetupDiveAndZoom, 0x3BA8, 100},
      {"preferred head-on", true, 3, 0, 2, 4, false, Decision::SetupHeadOnAttack, 0, 25},
      {"preferred line abreast", true, 3, 0, 3, 4, false, Decision::SetupLineAbreast, 0, 25},
      {"preferred line astern", true, 3, 0, 4, 4, false, Decision::SetupLineAstern, 0, 25},
      {"preferred vic", true, 3, 0, 5, 4, false, Decision::SetupVic, 0, 25},
      {"preferred individual targets", true, 3, 0, 6, 4, false, Decision::SetupSelectTarget, 0, 25},
      {"an attack in progress wins over the preference", true, 3, 2, 5, 4, false,
       Decision::SetupHeadOnAttack, 0, 25},
      {"no preference, draw 0", true, 3, 0, 0, 0, false, Decision::SetupHeadOnAttack, 0x3BA8, 25},
      {"no preference, draw 0, alone", true, 3, 0, 0, 0, true, Decision::SetupSelectTarget, 0x3BA8,
       25},
      {"no preference, draw 0, a lone bomber", true, 1, 0, 0, 0, false, Decision::SetupSelectTarget,
       0x3BA8, 25},
      {"no preference, draw 1", true, 3, 0, 0, 1, false, Decision::SetupDiveAndZoom, 0x3BA8, 25},
      {"no preference, draw 2", true, 3, 0, 0, 2, false, Decision::SetupLineAbreast, 0x3BA8, 25},
      {"no preference, draw 3", true, 3, 0, 0, 3, false, Decision::SetupLineAstern, 0x3BA8, 25},
      {"preference 7 is none, draw 4", true, 3, 0, 7, 4, false, Decision::SetupVic, 0x3BA8, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    TacticsFixture::SetUp();
    Flights us = c.lone ? Flights{{Spitfire(kRafSide)}} : Group(kRafSide, {2, 2}, {0, kHeight, 0});
    AirStruc* leader = us[0][0];
    Flights them = Group(kLuftwaffeSide, {c.enemies}, {0, kHeight, 300000}, c.bombers);
    leader->ai.attackform = c.attackform;
    // The attack preference lies above the low three bits of decisionflags, so 5 is stored as 40.
    // The low bits, which hold the target preference in other tests, stay 0 here.
    leader->ai.decisionflags = static_cast<UByte>(c.preference << 3);
    QueueDraws({PickValue(c.draw, 5)});
    EXPECT_TRUE(Run(Decision::AttackingManoeuvre, leader, them[0][0]));
    const std::vector<SLong> taken = TakenIndices();
    // Entry 0 is the decision that was run and entry 1 the one it chose. More may follow from that
    // choice, hence a lower bound and not an exact size.
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(taken[0], Index(Decision::AttackingManoeuvre));
    EXPECT_EQ(taken[1], Index(c.expected));
    EXPECT_EQ(TakenDecisions()[1].callee, leader);
    EXPECT_EQ(TakenDecisions()[1].target, them[0][0]);
    ASSERT_FALSE(engagetest::Calls().empty());
    EXPECT_EQ(engagetest::Calls()[0].script, c.script);
    EXPECT_EQ(engagetest::Calls()[0].kind, c.flags);
    // The chosen form is stored on the leader for preferences 1 to 5. Preference 6 is left out
    // because individual targets are not a formation, and rows with a preset form because there
    // the preference is not used.
    if (c.bombers && c.attackform == 0 && c.preference >= 1 && c.preference <= 5) {
      EXPECT_EQ(leader->ai.attackform, c.preference);
    }
  }
}

TEST_F(ChoiceTest, ThePlayerLeadingPicksTargetsAndAGroupGoingHomeDoesNothing) {
  auto bombers = All(Group(kLuftwaffeSide, {3}, {0, kHeight, 300000}, true));
  // With an AI leader a draw of 1 would give dive and zoom against these three bombers. Making the
  // leader the player's aircraft turns the same draw into individual targets.
  Persons2::PlayerGhostAC = ours_[0][0];
  QueueDraws({PickValue(1, 5)});
  EXPECT_TRUE(Run(Decision::AttackingManoeuvre, Leader(), bombers[0]));
  ASSERT_GE(TakenIndices().size(), 2u);
  EXPECT_EQ(TakenIndices()[1], Index(Decision::SetupSelectTarget));

  Persons2::PlayerGhostAC = nullptr;
  TakenDecisions().clear();
  engagetest::Calls().clear();
  // The first half left our aircraft engaged. Targets and peel-off flags are cleared so that the
  // null target checked at the end can only come from the second run.
  for (TestAircraft* ac : All(ours_)) {
    ai::SetUnfriendly(ac, nullptr);
    ac->ai.peeloffdone = 0;
  }
  // Two of the four aircraft going home, here the whole second flight, is enough to stop the
  // attack: no further decision, no message and no target.
  ours_[1][0]->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  ours_[1][1]->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  EXPECT_FALSE(Run(Decision::AttackingManoeuvre, Leader(), bombers[0]));
  EXPECT_EQ(TakenIndices(), std::vector<SLong>{Index(Decision::AttackingManoeuvre)});
  EXPECT_TRUE(engagetest::Calls().empty());
  EXPECT_EQ(Leader()->ai.unfriendly, nullptr);
}

// ---- The defensive manoeuvres ----

TEST_F(ChoiceTest, DefensiveManoeuvreOneByDrawAndSkill) {
  // Draws 0, 1 and 2 choose directly, and their skills are set to values that would give something
  // else under a draw of 3. Only a draw of 3 looks at skill: below 90 is the split, 90 to 179 the
  // turn towards, 180 and above the sandwich.
  struct Case {
    SLong draw;
    UByte skill;
    Decision expected;
    SLong script;
    SLong flags;
  } cases[] = {
      {0, 200, Decision::SetupSplit, 0x3BB0, 100},
      {1, 10, Decision::SetupTurnTowards, 0xFF0000, 15},
      {2, 10, Decision::SetupSandwich, 0xFF0000, 15},
      {3, 89, Decision::SetupSplit, 0x3BB0, 100},
      {3, 90, Decision::SetupTurnTowards, 0xFF0000, 15},
      {3, 179, Decision::SetupTurnTowards, 0xFF0000, 15},
      {3, 180, Decision::SetupSandwich, 0xFF0000, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw << " skill " << int(c.skill));
    TearDown();
    SetUp();
    auto enemy = EnemyAt({0, kHeight, -100000}, 0);
    Leader()->ai.combatskill = c.skill;
    QueueDraws({PickValue(c.draw, 4)});
    // The result is not checked, because SetupSandwich returns false even when it has engaged the
    // enemy.
    Run(Decision::DefensiveManoeuvre1, Leader(), enemy[0]);
    ASSERT_GE(TakenIndices().size(), 2u);
    EXPECT_EQ(TakenIndices()[1], Index(c.expected));
    EXPECT_EQ(engagetest::Calls()[0].script, c.script);
    EXPECT_EQ(engagetest::Calls()[0].kind, c.flags);
    // Whichever it is, the leader ends up fighting the enemy.
    EXPECT_NE(Leader()->ai.unfriendly, nullptr);
  }
}

TEST_F(ChoiceTest, DefensiveManoeuvreTwoByDrawWithTheSplitCall) {
  // Draws 0 to 3 give the four defensive splits, each with its own script. A draw of 4 gives
  // individual targets, with the same script 0x3BA8 as in the formation attack.
  struct Case {
    SLong draw;
    Decision expected;
    SLong script;  // for split code 3 (two flights of side 1)
  } cases[] = {
      {0, Decision::SetUpDefensiveSplit, 0x105E4},
      {1, Decision::SetUpDefensiveSplitLeftHi, 0x105EA},
      {2, Decision::SetUpDefensiveSplitRightHi, 0x105EF},
      {3, Decision::SetUpDefensiveSplitBothHi, 0x105F4},
      {4, Decision::SetupSelectTarget, 0x3BA8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    TearDown();
    SetUp();
    auto enemy = EnemyAt({0, kHeight, -100000}, 0, false, 50000);
    QueueDraws({PickValue(c.draw, 5)});
    EXPECT_TRUE(Run(Decision::DefensiveManoeuvre2, Leader(), enemy[0]));
    ASSERT_GE(TakenIndices().size(), 2u);
    EXPECT_EQ(TakenIndices()[1], Index(c.expected));
    EXPECT_EQ(engagetest::Calls()[0].script, c.script);
    EXPECT_EQ(engagetest::Calls()[0].kind, 25);
  }
}

TEST_F(ChoiceTest, AGroupHalfGoingHomeAnswersADefenceWithNothing) {
  auto enemy = EnemyAt({0, kHeight, -100000}, 0);
  // One aircraft from each flight goes home while the leader stays, so the half is counted over
  // the whole group and not flight by flight.
  ours_[0][1]->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  ours_[1][1]->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  for (Decision d : {Decision::DefensiveManoeuvre1, Decision::DefensiveManoeuvre2}) {
    SCOPED_TRACE(Index(d));
    TakenDecisions().clear();
    engagetest::Calls().clear();
    EXPECT_FALSE(Run(d, Leader(), enemy[0]));
    EXPECT_EQ(TakenIndices(), (std::vector<SLong>{Index(d), Index(Decision::DoNothing)}));
    // The decision's message, then the acknowledgement.
    ASSERT_EQ(engagetest::Calls().size(), 2u);
    EXPECT_EQ(engagetest::Calls()[0].kind, 38);
    EXPECT_EQ(engagetest::Calls()[1].script, 0x205FE);
    EXPECT_EQ(Leader()->ai.unfriendly, nullptr);
  }
}

TEST_F(ChoiceTest, TheTwinEngineFighterFormsALufberryOnlyInALargeGroup) {
  // The Lufberry needs both the twin-engined type and more than 12 aircraft. The other two rows
  // each miss one condition and pass to DefensiveManoeuvre2.
  struct Case {
    SLong reference;
    int size;
    Decision expected;
    SLong predicted;  // the menu line ChooseDecisionOption names (with a draw of 1 of 5)
  } cases[] = {
      {PT_Bf110C4, 13, Decision::SetUpLufberry, 0x3BB1},
      {PT_Bf110C4, 12, Decision::DefensiveManoeuvre2, 0x2FC9},
      {PT_Bf109E4, 13, Decision::DefensiveManoeuvre2, 0x2FC9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reference << " x" << c.size);
    TearDown();
    SetUp();
    const VehicleInit* type = Type(2, c.reference);
    std::vector<TestAircraft*> group;
    for (int i = 0; i < c.size; ++i) {
      group.push_back(Plane(type, kLuftwaffeSide, {10000 * i, kHeight, 0}));
    }
    Flight(group);
    auto enemy = All(Group(kRafSide, {2}, {0, kHeight, -100000}));
    const ai::DecisionAI* sent =
        Captured([&] { return Run(Decision::DefensiveManoeuvre110, group[0], enemy[0]); });
    if (c.expected == Decision::SetUpLufberry) {
      ASSERT_NE(sent, nullptr);
      EXPECT_EQ(sent->index, Index(c.expected));
    }
    // The prediction looks through DefensiveManoeuvre2 to the row which that would draw: 1 of 5 is
    // the left-high split, 0x2FC9. The Lufberry row keeps its own text, 0x3BB1, with the same draw
    // queued.
    QueueDraws({PickValue(1, 5)});
    EXPECT_EQ(
        ai::ChooseDecisionOption(&ai::Decide(Decision::DefensiveManoeuvre110), group[0], enemy[0]),
        c.predicted);
    // Run for real: the Lufberry, or the second defensive manoeuvre's own choice.
    TakenDecisions().clear();
    Run(Decision::DefensiveManoeuvre110, group[0], enemy[0]);
    ASSERT_GE(TakenIndices().size(), 2u);
    EXPECT_EQ(TakenIndices()[1], Index(c.expected));
  }
}

TEST_F(ChoiceTest, DoNothingAcknowledgesByTheCallersLeadFlight) {
  auto bombers = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 300000}, true));
  auto fighters = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 300000}));
  struct Case {
    AirStruc* leadflight;
    SLong script;
  } cases[] = {{nullptr, 0x205FE}, {bombers[0], 0x105F7}, {fighters[0], 0x205FE}};
  for (const Case& c : cases) {
    engagetest::Calls().clear();
    // The lead flight is the one thing that differs between rows. A bomber there changes the
    // answer to 0x105F7, while a fighter gets the same answer as none at all.
    Leader()->fly.leadflight = c.leadflight;
    // The body is called directly, without a decision message before it, so one call is expected
    // here where the test of the half-departed group sees two.
    EXPECT_FALSE(ai::bodies::DoNothing(ours_[0][1], bombers[0], Leader(),
                                       ai::Decide(Decision::DoNothing), nullptr));
    ASSERT_EQ(engagetest::Calls().size(), 1u);
    const RadioCall& call = engagetest::Calls()[0];
    EXPECT_EQ(call.script, c.script);
    EXPECT_EQ(call.kind, 43);
    EXPECT_EQ(call.caller, Leader());
    EXPECT_EQ(call.target, bombers[0]);
    EXPECT_EQ(call.callee, ours_[0][1]);
  }
}

// ---- The predictions of the menu's choice ----

TEST_F(ChoiceTest, AGroupThatWillNotFightIsPredictedNoRow) {
  auto enemy = EnemyAt({0, kHeight, -100000}, 0);
  // Each menu, and the row the group able to fight is offered with a draw of 1 of 5 (which
  // draws 0 of 4).
  const struct {
    Decision menu;
    SLong fighting;
  } menus[] = {{Decision::AttackingManoeuvre, 0x3BA8},
               {Decision::DefensiveManoeuvre1, 0x3BB0},
               {Decision::DefensiveManoeuvre2, 0x2FC9},
               {Decision::DefensiveManoeuvre110, 0x2FC9}};
  // The fighting pass comes first and shows that the same setup does produce rows, so the zeros of
  // the second pass can only come from the aircraft going home. One setup serves all the
  // predictions because they change nothing.
  for (const bool goingHome : {false, true}) {
    for (TestAircraft* ac : {ours_[0][1], ours_[1][1]}) {
      ac->ai.manoeuvre = goingHome ? MANOEUVRE_SCREWYOUGUYSIMGOINGHOME : MANOEUVRE_SELECT;
    }
    for (const auto& m : menus) {
      SCOPED_TRACE(testing::Message() << Index(m.menu) << (goingHome ? " going home" : ""));
      QueueDraws({PickValue(1, 5)});
      // Half the group going home: no row (the default row of the defensive splits says
      // nothing).
      EXPECT_EQ(ai::ChooseDecisionOption(&ai::Decide(m.menu), Leader(), enemy[0]),
                goingHome ? 0 : m.fighting);
    }
  }
  EXPECT_TRUE(engagetest::Calls().empty());
  EXPECT_TRUE(TakenDecisions().empty());
}

TEST_F(ChoiceTest, ThePredictionNamesTheRowTheBodyWouldTakeAndChangesNothing) {
  struct Case {
    // The number before the colon goes with the decision: 1 DecideTopCover, 4 SplitForce, 8
    // AttackingManoeuvre, 15 DefensiveManoeuvre1, 19 DefensiveManoeuvre2, 25
    // DefensiveManoeuvre110.
    const char* name;
    Decision decision;
    // These sizes are weighed against our six aircraft in the top cover rows: 2 enemies are
    // outnumbered and give 0x2FC3, while 3 and 3 make 6, which are not, and give 0x2FC0.
    std::vector<int> enemySizes;
    bool bombers;
    bool escort;    // the enemy has a fighter escort
    Coords3D at;    // the enemy's place
    UWord hdg;      // the enemy's heading
    UByte ourPref;  // our leader's target preference
    UByte splitPref;
    std::vector<UWord> draws;
    SLong text;
  } cases[] = {
      {"1: outnumbering a small enemy: top cover",
       Decision::DecideTopCover,
       {2},
       false,
       false,
       {0, kHeight, 300000},
       0x8000,
       0,
       0,
       {},
       0x2FC3},
      {"1: against more: engage",
       Decision::DecideTopCover,
       {3, 3},
       false,
       false,
       {0, kHeight, 300000},
       0x8000,
       0,
       0,
       {},
       0x2FC0},
      {"4: the split prefers bombers: me fighters",
       Decision::SplitForce,
       {3},
       true,
       true,
       {0, kHeight, 300000},
       0x8000,
       0,
       2,
       {},
       0x2FC2},
      {"4: no preferences: me bombers",
       Decision::SplitForce,
       {3},
       true,
       true,
       {0, kHeight, 300000},
       0x8000,
       0,
       0,
       {},
       0x2FC1},
      {"8: line astern drawn",
       Decision::AttackingManoeuvre,
       {3},
       true,
       false,
       {0, kHeight, 300000},
       0x8000,
       0,
       0,
       {PickValue(3, 5)},
       0x3BA6},
      {"8: fighters: individual targets",
       Decision::AttackingManoeuvre,
       {2},
       false,
       false,
       {0, kHeight, 300000},
       0x8000,
       0,
       0,
       {},
       0x3BA8},
      {"15: sandwich drawn",
       Decision::DefensiveManoeuvre1,
       {2},
       false,
       false,
       {0, kHeight, -100000},
       0,
       0,
       0,
       {PickValue(2, 4)},
       0x2FC7},
      {"15: turn towards drawn",
       Decision::DefensiveManoeuvre1,
       {2},
       false,
       false,
       {0, kHeight, -100000},
       0,
       0,
       0,
       {PickValue(1, 4)},
       0x2FC8},
      {"15: split drawn",
       Decision::DefensiveManoeuvre1,
       {2},
       false,
       false,
       {0, kHeight, -100000},
       0,
       0,
       0,
       {PickValue(0, 4)},
       0x3BB0},
      {"19: right high drawn",
       Decision::DefensiveManoeuvre2,
       {2},
       false,
       false,
       {0, kHeight, -100000},
       0,
       0,
       0,
       {PickValue(2, 5)},
       0x2FCA},
      {"19: individual targets drawn",
       Decision::DefensiveManoeuvre2,
       {2},
       false,
       false,
       {0, kHeight, -100000},
       0,
       0,
       0,
       {PickValue(4, 5)},
       0x2FC4},
      {"25: a small group: the choice of 19",
       Decision::DefensiveManoeuvre110,
       {2},
       false,
       false,
       {0, kHeight, -100000},
       0,
       0,
       0,
       {PickValue(3, 5)},
       0x2FCB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Flights us = Group(kRafSide, {2, 2, 2}, {0, kHeight, 0});
    Flights them = Group(kLuftwaffeSide, c.enemySizes, c.at, c.bombers);
    for (TestAircraft* ac : All(them)) ac->hdg = static_cast<Angles>(c.hdg);
    KnowGroup(us);
    KnowGroup(them);
    if (c.escort) {
      TestAircraft* escort = Spitfire(kLuftwaffeSide, {0, kHeight + 30000, c.at.Z});
      // This link to the bombers' leader is what makes the fighter their escort; its type and
      // height do not.
      escort->fly.leadflight = them[0][0];
      known_aircraft::Add(escort);
    }
    us[0][0]->ai.decisionflags = c.ourPref;
    // With three flights the third is the one split off, so its leader carries the other
    // preference. A value of 2 means bombers, which leaves the fighters to our leader.
    us[2][0]->ai.decisionflags = c.splitPref;
    if (!c.draws.empty()) QueueDraws(c.draws);
    EXPECT_EQ(ai::ChooseDecisionOption(&ai::Decide(c.decision), us[0][0], them[0][0]), c.text);
    EXPECT_TRUE(engagetest::Calls().empty());
    EXPECT_TRUE(TakenDecisions().empty());
    // Running the decisions for real sets targets and attack forms, so both must still be empty on
    // every aircraft after a mere prediction.
    for (TestAircraft* ac : All(us)) {
      EXPECT_EQ(ac->ai.unfriendly, nullptr) << ac->UID();
      EXPECT_EQ(ac->ai.attackform, 0) << ac->UID();
    }
  }
}

}  // namespace
