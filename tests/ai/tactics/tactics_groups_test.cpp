// The group operations of the tactics: whether a group can fight, the members' engagement one
// enemy aircraft each, the split of a group into two halves and the split bodies' calls.

#include <gtest/gtest.h>

#include "tactics_test_support.h"

namespace {

using namespace tacticstest;
using ai::Decision;

// Groups of aircraft are built at fixed places, the group functions in ai are called on them, and
// the outcome is read back from the aircraft and from the recorded radio calls. A target shows on
// both ends: unfriendly on the aircraft that engages and attacker on the enemy it took. The tests
// go from the smaller steps (can the group fight, who is the split partner, who takes whom) to
// SplitAttack, which gives both halves their enemies and headings, and then to the decision bodies
// run through Run. Random draws are queued before the call that consumes them.
class GroupTacticsTest : public TacticsFixture {};

// The two ways of dropping out have different limits. Members already flying the go-home manoeuvre
// stop the group once they are half of it: two of four is too many, two of five is not. For
// members merely out of rounds two of four still passes and three of four fails. A lone aircraft
// can fight in either state.
TEST_F(GroupTacticsTest, AGroupCannotFightWhenHalfOfItGoesHome) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    int goingHome;  // members (from the last) flying MANOEUVRE_SCREWYOUGUYSIMGOINGHOME
    int noRounds;   // members (from the last) without rounds, so that they should go home
    bool canFight;
  } cases[] = {
      {"a lone aircraft going home", {1}, 1, 0, true},
      {"a lone aircraft without rounds", {1}, 0, 1, true},
      {"one of four going home", {2, 2}, 1, 0, true},
      {"two of four going home", {2, 2}, 2, 0, false},
      {"two of five going home", {3, 2}, 2, 0, true},
      {"three of five going home", {3, 2}, 3, 0, false},
      {"two of four without rounds", {2, 2}, 0, 2, true},
      {"three of four without rounds", {2, 2}, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so a case first tears that down and then starts
    // afresh. The last SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    auto all = All(Group(kRafSide, c.sizes, {0, kHeight, 0}));
    for (int i = 0; i < c.goingHome; ++i) {
      // Counts back from the end, so with four aircraft and two going home these are indices 3 and
      // 2, and the leader at 0 stays in the fight.
      all[all.size() - 1 - static_cast<size_t>(i)]->ai.manoeuvre =
          MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
    }
    for (int i = 0; i < c.noRounds; ++i) LoadGuns(*all[all.size() - 1 - static_cast<size_t>(i)], 0);
    EXPECT_EQ(ai::GroupCanFight(all[0]), c.canFight);
    // Asked through any member, the answer is the group's.
    EXPECT_EQ(ai::GroupCanFight(all.back()), c.canFight);
  }
  // No group at all counts as unable to fight.
  EXPECT_FALSE(ai::GroupCanFight(nullptr));
}

TEST_F(GroupTacticsTest, ALoneAircraftCanFightButHasNothingToSplitOff) {
  struct Case {
    int side;
    // The split code expected when there is no one to split off; it depends on the side.
    SLong code;
  } cases[] = {{kRafSide, 5}, {kLuftwaffeSide, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    TearDown();
    SetUp();
    // Both sides fly the same type here, so only the side can account for the different code.
    TestAircraft* lone = Spitfire(c.side);
    EXPECT_TRUE(ai::GroupCanFight(lone));
    ai::SplitFlight split = ai::ChooseSplitFlight(lone);
    EXPECT_EQ(split.code, c.code);
    EXPECT_EQ(split.flight, nullptr);
    // A leader whose only wingman flies top cover is alone for the split.
    Flights pair = Group(c.side, {2}, {0, kHeight, 300000});
    // The wingman is still linked to its leader, but top cover takes it out of the count, so the
    // result must equal the lone aircraft's.
    pair[0][1]->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
    split = ai::ChooseSplitFlight(pair[0][0]);
    EXPECT_EQ(split.code, c.code);
    EXPECT_EQ(split.flight, nullptr);
  }
}

// ---- EngageGroupMembers ----

TEST_F(GroupTacticsTest, MembersTakeTheFreeFightersFromTheEndAndTheLastGoWithout) {
  auto ours = All(Group(kRafSide, {2, 2}, {0, kHeight, 0}));
  auto theirs = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 200000}));
  // Heading and pitch are given different values, so that swapping the two arguments would fail
  // the checks below.
  ai::EngageGroupMembers(ours[0], theirs[0], MANOEUVRE_TURNINGFIGHT, 123, 456);
  // The first aircraft is not engaged; the next members take the enemy from the back.
  EXPECT_EQ(ours[0]->ai.unfriendly, nullptr);
  EXPECT_EQ(ours[1]->ai.unfriendly, theirs[1]);
  EXPECT_EQ(ours[2]->ai.unfriendly, theirs[0]);
  // Two enemies serve only two members: ours[1] and ours[2] have used them up, and a third member
  // does not double up on a taken one.
  EXPECT_EQ(ours[3]->ai.unfriendly, nullptr);
  EXPECT_EQ(theirs[1]->ai.attacker, ours[1]);
  EXPECT_EQ(theirs[0]->ai.attacker, ours[2]);
  EXPECT_EQ(ours[1]->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(ours[1]->ai.desiredhdg, 123);
  EXPECT_EQ(ours[1]->ai.desiredpitch, 456);
  EXPECT_EQ(ours[1]->MoveCode(), AUTO_COMBAT);
}

// Five aircraft meet two flights of three bombers. Members 1 to 3 take the second flight from its
// last aircraft forward, and member 4 stays without a target although the whole first flight is
// free.
TEST_F(GroupTacticsTest, AgainstBombersOnlyTheRearmostFlightIsAttacked) {
  auto ours = All(Group(kRafSide, {3, 2}, {0, kHeight, 0}));
  Flights bombers = Group(kLuftwaffeSide, {3, 3}, {0, kHeight, 300000}, true);
  // Given any aircraft of the formation, the scan starts at its first.
  ai::EngageGroupMembers(ours[0], bombers[0][1], MANOEUVRE_DIVEANDZOOM, 0, 0);
  EXPECT_EQ(ours[1]->ai.unfriendly, bombers[1][2]);
  EXPECT_EQ(ours[2]->ai.unfriendly, bombers[1][1]);
  EXPECT_EQ(ours[3]->ai.unfriendly, bombers[1][0]);
  EXPECT_EQ(ours[4]->ai.unfriendly, nullptr);
  for (TestAircraft* b : bombers[0]) EXPECT_EQ(b->ai.attacker, nullptr);
}

TEST_F(GroupTacticsTest, BusyMembersAndTakenOrDeadEnemiesAreLeftOut) {
  auto ours = All(Group(kRafSide, {4}, {0, kHeight, 0}));
  auto theirs = All(Group(kLuftwaffeSide, {4}, {0, kHeight, 200000}));
  TestAircraft* stranger = Spitfire(kLuftwaffeSide, {0, kHeight, 500000});
  Target(*ours[1], *stranger);                      // already has a target
  ours[2]->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;  // flies top cover
  theirs[3]->SetDeadTime(1);                        // dying
  theirs[2]->ai.attacker = stranger;                // taken by someone else
  // Only ours[3] is available. Going from the back it passes theirs[3], which is dying, and
  // theirs[2], which has an attacker, and settles on theirs[1].
  ai::EngageGroupMembers(ours[0], theirs[0], MANOEUVRE_TURNINGFIGHT, 0, 0);
  EXPECT_EQ(ours[1]->ai.unfriendly, stranger);
  EXPECT_EQ(ours[2]->ai.unfriendly, nullptr);
  EXPECT_EQ(ours[3]->ai.unfriendly, theirs[1]);
  // Nothing to do without a group or an enemy.
  ai::EngageGroupMembers(nullptr, theirs[0], MANOEUVRE_TURNINGFIGHT, 0, 0);
  // Neither call is followed by a check: the test only needs them to return without touching the
  // null pointer.
  ai::EngageGroupMembers(ours[0], nullptr, MANOEUVRE_TURNINGFIGHT, 0, 0);
}

TEST_F(GroupTacticsTest, TheWalkEndsAtTheStopAircraft) {
  Flights ours = Group(kRafSide, {2, 2}, {0, kHeight, 0});
  auto theirs = All(Group(kLuftwaffeSide, {4}, {0, kHeight, 200000}));
  // The stop aircraft itself is excluded, not just those after it. Four enemies face three
  // possible members, so the second flight goes without because of the stop and not for want of
  // targets.
  ai::EngageGroupMembers(ours[0][0], theirs[0], MANOEUVRE_TURNINGFIGHT, 0, 0, ours[1][0]);
  EXPECT_NE(ours[0][1]->ai.unfriendly, nullptr);
  EXPECT_EQ(ours[1][0]->ai.unfriendly, nullptr);
  EXPECT_EQ(ours[1][1]->ai.unfriendly, nullptr);
}

// ---- SplitAttack ----

TEST_F(GroupTacticsTest, TheSplitPartner) {
  // With three or four flights the partner is the third flight's leader, with two the second's. A
  // single flight is divided inside itself: four aircraft give member 2, three or two give member
  // 1.
  struct Case {
    std::vector<int> sizes;
    int flight;  // the partner's flight, its member
    int member;
  } cases[] = {
      {{2, 2, 2}, 2, 0}, {{2, 2, 2, 2}, 2, 0}, {{2, 2}, 1, 0},
      {{4}, 0, 2},       {{3}, 0, 1},          {{2}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizes.size() << " flights, first of " << c.sizes[0]);
    Flights g = Group(kRafSide, c.sizes, {0, kHeight, 0});
    EXPECT_EQ(ai::SplitPartner(g[0][0]),
              g[static_cast<size_t>(c.flight)][static_cast<size_t>(c.member)]);
  }
  EXPECT_EQ(ai::SplitPartner(Spitfire(kRafSide)), nullptr);
  EXPECT_EQ(ai::SplitPartner(nullptr), nullptr);
}

TEST_F(GroupTacticsTest, ALoneLeaderJustEngages) {
  TestAircraft* lone = Spitfire(kRafSide);
  auto theirs = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 200000}));
  // Set to something other than MANOEUVRE_SELECT beforehand, so the check below proves that the
  // attack changed it.
  lone->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  ai::SplitAttack(lone, theirs[0], 2185, 2185);
  EXPECT_EQ(lone->ai.unfriendly, theirs[0]);
  EXPECT_EQ(lone->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_TRUE(engagetest::Calls().empty());
}

class SplitAttackTest : public TacticsFixture {
 public:
  // Our two flights of two side by side heading north (+Z), the second flight dx to the east;
  // the enemy's two flights side by side ahead, its second flight 300 m east.
  void Arrange(SLong dx) {
    ours_ = Group(kRafSide, {2, 2}, {0, kHeight, 0});
    // Group sets flights one behind the other along Z; this moves the second flight level with the
    // first, so that only X decides which half is left.
    Place(ours_[1], {dx, kHeight, 0});
    theirs_ = Group(kLuftwaffeSide, {2, 2}, {0, kHeight, 500000});
    Place(theirs_[1], {30000, kHeight, 500000});
    // All bits are set so that the clearing of the slot bits by the split can be seen afterwards.
    ours_[1][0]->formationword = 0xFFFF;
  }
  // Sets each aircraft 1 m east of and 50 m behind the one before. A flight placed at X 30000, Z
  // 500000 has its wingman at X 30100, Z 495000, too small a shift to change which flight lies
  // further east.
  static void Place(const std::vector<TestAircraft*>& flight, Coords3D at) {
    for (size_t i = 0; i < flight.size(); ++i) {
      flight[i]->World = {at.X + 100 * static_cast<SLong>(i), at.Y,
                          at.Z - 5000 * static_cast<SLong>(i)};
    }
  }
  Flights ours_;
  Flights theirs_;
};

TEST_F(SplitAttackTest, TheHalvesBreakLeftAndRightEachWithItsClimb) {
  struct Case {
    const char* name;
    SLong dx;  // where our second flight lies
    bool leaderLeft;
  } cases[] = {
      {"the second flight to the east: the leader's half is the left", 30000, true},
      {"the second flight to the west: it is the left", -30000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Arrange(c.dx);
    // The enemy handed in is a wingman, yet the left leader must end up with theirs_[0][0]. The
    // climbs are given left then right, whichever half the leader flies in.
    ai::SplitAttack(ours_[0][0], theirs_[0][1], 2185, 0);
    const std::vector<TestAircraft*>& left = c.leaderLeft ? ours_[0] : ours_[1];
    const std::vector<TestAircraft*>& right = c.leaderLeft ? ours_[1] : ours_[0];
    // The enemy's halves: its leader (given its wingman) on the west, its second flight east.
    EXPECT_EQ(left[0]->ai.unfriendly, theirs_[0][0]);
    EXPECT_EQ(right[0]->ai.unfriendly, theirs_[1][0]);
    for (TestAircraft* ac : left) {
      EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT) << ac->UID();
      // The two headings are not mirror images of each other, so each half is checked against its
      // own value.
      EXPECT_EQ(ac->ai.desiredhdg, static_cast<SWord>(-30037)) << ac->UID();
      EXPECT_EQ(ac->ai.desiredpitch, 2185) << ac->UID();
    }
    for (TestAircraft* ac : right) {
      EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT) << ac->UID();
      EXPECT_EQ(ac->ai.desiredhdg, 30948) << ac->UID();
      EXPECT_EQ(ac->ai.desiredpitch, 0) << ac->UID();
    }
    // Every one of the four has its own enemy.
    for (const auto& flight : theirs_) {
      for (TestAircraft* e : flight) EXPECT_NE(e->ai.attacker, nullptr) << e->UID();
    }
    // The partner's link to its slot is cleared; the wingmen hear their break.
    EXPECT_EQ(ours_[1][0]->formationword & 0x00FC, 0);
    const auto leftCalls = CallsWith(0x1043A);
    const auto rightCalls = CallsWith(0x10439);
    // Stops the test here if a call is missing, since the lines below index the first element.
    ASSERT_EQ(leftCalls.size(), 1u);
    ASSERT_EQ(rightCalls.size(), 1u);
    EXPECT_EQ(leftCalls[0].caller, left[0]);
    EXPECT_EQ(leftCalls[0].callee, left[1]);
    EXPECT_EQ(rightCalls[0].callee, right[1]);
    EXPECT_EQ(leftCalls[0].kind, 39);
  }
}

TEST_F(SplitAttackTest, WingmenInAnotherModeHearNothing) {
  Arrange(30000);
  // The mode is set on the two leaders, and it is the call to their wingmen that falls away. Only
  // the radio is affected: the wingman still gets its target.
  ours_[0][0]->ai.elementmode = 3;
  ours_[1][0]->ai.elementmode = 1;
  ai::SplitAttack(ours_[0][0], theirs_[0][0], 0, 0);
  EXPECT_TRUE(CallsWith(0x1043A).empty());
  EXPECT_TRUE(CallsWith(0x10439).empty());
  EXPECT_NE(ours_[0][1]->ai.unfriendly, nullptr);
}

// ---- The split bodies ----

TEST_F(GroupTacticsTest, TheSplitBodiesCallBySplitCodeAndClimbByHalf) {
  struct Case {
    const char* name;
    Decision decision;
    int side;
    std::vector<int> sizes;
    SLong draw;  // the draw of 5; -1 none made
    SLong script;
    SLong leftClimb;
    SLong rightClimb;
  } cases[] = {
      {"split, three flights", Decision::SetupSplit, kRafSide, {2, 2, 2}, 1, 0x105E3, 0, 0},
      {"split, a draw of 0 takes the last column",
       Decision::SetupSplit,
       kRafSide,
       {2, 2, 2},
       0,
       0x105E6,
       0,
       0},
      {"defensive split, two flights",
       Decision::SetUpDefensiveSplit,
       kRafSide,
       {2, 2},
       4,
       0x105E4,
       0,
       0},
      {"left high, one flight",
       Decision::SetUpDefensiveSplitLeftHi,
       kRafSide,
       {2},
       2,
       0x105EB,
       2185,
       0},
      {"right high, three flights",
       Decision::SetUpDefensiveSplitRightHi,
       kRafSide,
       {2, 2, 2},
       3,
       0x105EE,
       0,
       2185},
      {"both high, two flights",
       Decision::SetUpDefensiveSplitBothHi,
       kRafSide,
       {2, 2},
       1,
       0x105F4,
       2185,
       2185},
      {"side 2 always takes the last column",
       Decision::SetUpDefensiveSplitLeftHi,
       kLuftwaffeSide,
       {2, 2},
       -1,
       0x105EC,
       2185,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Flights ours = Group(c.side, c.sizes, {0, kHeight, 0});
    AirStruc* partner = ai::SplitPartner(ours[0][0]);
    // The partner is moved and read below, so the case cannot go on without one.
    ASSERT_NE(partner, nullptr);
    partner->World.X += 30000;  // east: the leader's half is the left
    // With the sides numbered 1 and 2, subtracting from 3 gives the opposing one.
    Flights theirs = Group(3 - c.side, {2, 2}, {0, kHeight, 500000});
    // Asked before the decision runs, because the attack changes the members' manoeuvres and
    // targets, on which the choice may depend.
    const ai::SplitFlight split = ai::ChooseSplitFlight(ours[0][0]);
    // PickValue turns the wanted result into the raw number that yields it in a draw of 5. For the
    // row marked -1 a plain 0 is queued instead.
    QueueDraws({c.draw >= 0 ? PickValue(c.draw, 5) : UWord{0}});
    EXPECT_TRUE(Run(c.decision, ours[0][0], theirs[0][0]));
    const auto calls = CallsWith(c.script);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 43);
    EXPECT_EQ(calls[0].caller, ours[0][0]);
    EXPECT_EQ(calls[0].target, theirs[0][0]);
    // The call must go to the same flight that the split chose, so the radio and the attack agree
    // on who leaves.
    EXPECT_EQ(calls[0].callee, split.flight);
    // The leader's half is the left in all these cases, so its pitch shows the left climb and the
    // partner's shows the right.
    EXPECT_EQ(ours[0][0]->ai.desiredpitch, c.leftClimb);
    EXPECT_EQ(partner->ai.desiredpitch, c.rightClimb);
  }
}

TEST_F(GroupTacticsTest, ALoneLeadersSplitSaysNothingUnlessTheDrawSaysSo) {
  TestAircraft* lone = Spitfire(kRafSide);
  auto theirs = All(Group(kLuftwaffeSide, {2}, {0, kHeight, 200000}));
  QueueDraws({PickValue(3, 5)});
  EXPECT_TRUE(Run(Decision::SetupSplit, lone, theirs[0]));
  // A draw of 3 still queues one call for a leader with no one to split off, and the leader
  // engages the enemy himself.
  EXPECT_EQ(CallsWith(0xFF0000).size(), 1u);
  EXPECT_EQ(lone->ai.unfriendly, theirs[0]);
  // Without an enemy (a late menu choice) nothing happens.
  engagetest::Calls().clear();
  // The recorded calls were cleared just above, so the empty list checked next speaks for this run
  // alone. The false result tells the caller that the body did nothing.
  EXPECT_FALSE(Run(Decision::SetupSplit, lone, nullptr));
  EXPECT_TRUE(engagetest::Calls().empty());
}

}  // namespace
