// The sighting report: who hears it, the acknowledgement, the call for cover and the group's
// decision, and the phrase a report uses.

#include <gtest/gtest.h>

#include "perception_test_support.h"
#include "world/manoeuvre.h"

namespace {

using namespace perceptest;

// Checks what follows once an aircraft has sighted another: the calls SightingReaction sends, and
// the phrase that SightingScript and the message builders choose. The fixture sets up a German
// pair and one RAF fighter 3 km ahead of the leader, flying towards it. Tests queue random draws,
// run the reaction and then read the recorded calls by kind word: 95 for the report, 96 for the
// acknowledgement, 97 for the warning to a buddy. The builders share the range held in
// Intercept(), and each group's spotted list remembers what it has reported, so tests that repeat
// a reaction on the same aircraft clear the logs and lists between runs.
class ReportTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    lead_ = Plane(kLuft, {1000000, 300000, 1000000});
    Point(*lead_, 0);
    // The wingman flies 200 m to the side, so its bearing to the enemy differs from the leader's
    // by nearly four degrees.
    wing_ = Plane(kLuft, From(lead_->World, Deg(90), 20000));
    Point(*wing_, 0);
    Flight({lead_, wing_});
    enemy_ = Plane(kRaf, From(lead_->World, 0, 300000));
    Point(*enemy_, Deg(180));
  }
  static bool AnyDecisionCall() {
    for (const RadioCall& c : Calls()) {
      // Either mark is enough. Only the recorded radio calls are searched, not the list that
      // Taken() keeps.
      if (c.script == 0xFF0000 || c.decision != 0) return true;
    }
    return false;
  }

  TestAircraft* lead_ = nullptr;
  TestAircraft* wing_ = nullptr;
  TestAircraft* enemy_ = nullptr;
};

TEST_F(ReportTest, AWingmanReportsToItsLeaderWhoAcknowledgesAndDecides) {
  // Draws of 65535, the highest value, keep the reaction out of branches taken on a low draw, such
  // as the glare phrase.
  seltest::QueueDraws(std::vector<UWord>(8, 65535));
  ai::SightingReaction(wing_, enemy_);
  const auto reports = CallsOf(95);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].caller, wing_);
  EXPECT_EQ(reports[0].callee, lead_);
  EXPECT_EQ(reports[0].target, enemy_);
  const auto acks = CallsOf(96);
  // An assertion, not an expectation: the lines below index the first element, which must exist.
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].caller, lead_);
  EXPECT_EQ(acks[0].callee, wing_);
  // A single enemy aircraft.
  EXPECT_EQ(acks[0].script, 0x3054E);
  // The reporting group is the eye's top lead flight: the wingman's group's first aircraft.
  EXPECT_EQ(lead_->ai.spotted[0], enemy_);
  // The bearing the decision bodies read: from the leader to the enemy.
  EXPECT_EQ(Intercept().range, ai::RangeBetween(*lead_, *enemy_));
  EXPECT_EQ(Intercept().hdg, ANGLES(ai::HeadingBetween(*lead_, *enemy_)));
  // Guards the check above. If both headings were equal, it could not tell whether the bearing was
  // taken from the leader or from the wingman.
  EXPECT_NE(ai::HeadingBetween(*lead_, *enemy_), ai::HeadingBetween(*wing_, *enemy_));
}

TEST_F(ReportTest, TheAcknowledgementOfAGroupDependsOnADrawOfThree) {
  // A second aircraft 50 m from the first makes the enemy a group, since a single aircraft gets
  // 0x3054E without depending on this draw.
  TestAircraft* enemyWing = Plane(kRaf, From(enemy_->World, 0, 5000));
  Flight({enemy_, enemyWing});
  struct Case {
    // The lowest third of the draws gives the phrase used for a single aircraft; the middle and
    // the top thirds both give 0x1054D.
    UWord draw;
    SLong script;
  } cases[] = {{0, 0x3054E}, {seltest::PickValue(1, 3), 0x1054D}, {65535, 0x1054D}};
  for (const Case& c : cases) {
    Calls().clear();
    wing_->ai.spotted = {};
    // The script draw (one in ten) comes first: keep it away from the reference-point phrase.
    seltest::QueueDraws({65535, c.draw, 65535, 65535});
    ai::SightingReaction(wing_, enemy_);
    ASSERT_EQ(CallsOf(96).size(), 1u);
    EXPECT_EQ(CallsOf(96)[0].script, c.script) << c.draw;
  }
}

TEST_F(ReportTest, ToThePlayerAsListenerWithoutAutoVectoringItOnlyReports) {
  // With the player as leader, the wingman's report still goes out, but no acknowledgement and no
  // decision may be made on the player's behalf.
  Persons2::PlayerGhostAC = lead_;
  ai::SightingReaction(wing_, enemy_);
  EXPECT_EQ(CallsOf(95).size(), 1u);
  EXPECT_TRUE(CallsOf(96).empty());
  EXPECT_FALSE(AnyDecisionCall());

  Calls().clear();
  // Option bit 19 is auto vectoring. With it on, the player's leader acknowledges as an AI leader
  // would.
  OptionBits() = {19};
  wing_->ai.spotted = {};
  ai::SightingReaction(wing_, enemy_);
  EXPECT_EQ(CallsOf(96).size(), 1u);
}

TEST_F(ReportTest, AnAiLeaderDecidesToEngageAGroupItCanTake) {
  // After the merge with the decision flow: the queued decision message names it.
  ai::SightingReaction(wing_, enemy_);
  const SLong d = DecisionSent();
  // No draws are queued here, so either way of engaging is accepted; the test only rules out a
  // refusal or no decision.
  EXPECT_TRUE(d == SLong(ai::Decision::SetUpEngageFormation) ||
              d == SLong(ai::Decision::DecideTopCover))
      << d;
}

TEST_F(ReportTest, ALeaderThatWillNotFightCallsForCoverInstead) {
  struct Case {
    const char* name;
    // Class 0 stands for a bomber, 1 for a slow aircraft and 2 for a fighter. In the third case
    // both are fighters, so only the manoeuvre can hold the leader back.
    SLong leaderClass;
    SLong enemyClass;
    UByte manoeuvre;
  } cases[] = {
      {"bomber leader", 0, 2, 0},
      {"slow leader meets fighters", 1, 2, 0},
      {"leader going home", 2, 2, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME},
  };
  for (const Case& c : cases) {
    // Each case places its own pair 20 km away on both ground axes from the fixture's aircraft.
    // The leader has no wingman and is itself the eye.
    TestAircraft* l = Plane(kLuft, {3000000, 300000, 3000000}, PT_Bf110C4, c.leaderClass);
    TestAircraft* e = Plane(kRaf, From(l->World, 0, 300000), PT_Spitfire1A, c.enemyClass);
    l->ai.manoeuvre = c.manoeuvre;
    Calls().clear();
    ai::SightingReaction(l, e);
    // The sighting is reported even when the leader refuses to fight; only the decision must be
    // missing.
    EXPECT_EQ(CallsOf(95).size(), 1u) << c.name;
    EXPECT_FALSE(AnyDecisionCall()) << c.name;
  }
}

TEST_F(ReportTest, ALeaderWhoseEnemyAttacksBombersWarnsItsBuddy) {
  TestAircraft* bomber = Plane(kLuft, From(lead_->World, Deg(90), 100000), PT_Do17, 0);
  // The enemy's current target is a bomber on the leader's side, 1 km abeam. This link is what
  // turns the sighting into a warning.
  enemy_->ai.unfriendly = bomber;
  struct Case {
    UWord draw;
    SLong script;
  } cases[] = {{seltest::PickValue(1, 2), 0x10395}, {0, 0x10396}};
  for (const Case& c : cases) {
    Calls().clear();
    lead_->ai.spotted = {};
    // The decision of the case before engaged the group: back on the route.
    ai::ResumeFollowWP(lead_);
    ai::ResumeFollowWP(wing_);
    // The first draw keeps the glare phrase away; the second picks one of the two warning phrases.
    seltest::QueueDraws({65535, c.draw});
    ai::SightingReaction(lead_, enemy_);
    const auto warnings = CallsOf(97);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].script, c.script);
    EXPECT_EQ(warnings[0].caller, lead_);
    EXPECT_EQ(warnings[0].callee, wing_);
  }
}

TEST_F(ReportTest, TheReportNamesTheHeadOfTheEnemyFormation) {
  TestAircraft* head = Plane(kRaf, From(enemy_->World, 0, 20000));
  // The sighted fighter follows another one 200 m beyond it. Both the report and the spotted list
  // must name that head, so that sighting another member of the formation matches the same entry.
  enemy_->fly.leadflight = head;
  ai::SightingReaction(lead_, enemy_);
  ASSERT_EQ(CallsOf(95).size(), 1u);
  EXPECT_EQ(CallsOf(95)[0].target, head);
  EXPECT_EQ(lead_->ai.spotted[0], head);
}

// The phrase of a report, from an eye at heading 0 to a fighter placed by bearing and range.
struct ScriptCase {
  const char* name;
  // The side of the eye; the target is placed on the other side.
  int side;
  // Degrees off the eye's nose, negative to the left. Deg() turns them into a binary angle.
  double bearing;
  SLong range;
  SLong script;
};

TEST_F(ReportTest, ThePhraseByBearingRangeAndSide) {
  // Close to dead ahead, abeam or dead astern, both sides share one phrase. In the sectors
  // between, the side decides, and behind and to the side so does the range: 900 m counts as near
  // and 3 km as far.
  const ScriptCase cases[] = {
      {"dead ahead", kLuft, 5, 300000, 0x203038F},
      {"dead astern", kRaf, 175, 300000, 0x203038F},
      {"abeam", kLuft, 90, 300000, 0x203038F},
      {"ahead RAF", kRaf, 30, 300000, 0x81C02F1},
      {"ahead", kLuft, -30, 300000, 0xC1C02C8},
      {"behind near RAF", kRaf, 150, 90000, 0x6000340},
      {"behind near", kLuft, 150, 90000, 0xC000333},
      {"behind far RAF", kRaf, -150, 300000, 0x5060327},
      {"behind far", kLuft, 150, 300000, 0x8080316},
      {"side near RAF", kRaf, 60, 90000, 0x300035A},
      {"side near", kLuft, 120, 90000, 0x6000353},
      {"side far RAF", kRaf, -60, 300000, 0x301034E},
      {"side far", kLuft, 120, 300000, 0x6000347},
  };
  for (const ScriptCase& c : cases) {
    TestAircraft* eye = Plane(c.side, {2000000, 300000, 2000000});
    Point(*eye, 0);
    TestAircraft* t =
        Plane(c.side == kRaf ? kLuft : kRaf, From(eye->World, Deg(c.bearing), c.range));
    seltest::QueueDraws({65535});
    EXPECT_EQ(ai::SightingScript(*eye, *t), c.script) << c.name;
    // SightingScript also leaves the range in Intercept(), where the message builders read it.
    EXPECT_EQ(Intercept().range, ai::RangeBetween(*eye, *t)) << c.name;
  }
}

TEST_F(ReportTest, ThePhraseOfBombersOfFightsAndOfAnEyeInCombat) {
  TestAircraft* eye = lead_;
  // Bombers.
  TestAircraft* bomber = Plane(kRaf, From(eye->World, 0, 300000), PT_Blenheim, 0);
  EXPECT_EQ(ai::SightingScript(*eye, *bomber), 0x702C0);

  // A fighter fighting someone of another group.
  TestAircraft* victim = Plane(kLuft, From(eye->World, Deg(30), 200000));
  // The combat movecode and the target together make a fight. The victim is no member of the eye's
  // flight, so the phrase is about somebody else's fight.
  enemy_->SetMoveCode(AUTO_COMBAT);
  enemy_->ai.unfriendly = victim;
  // Ten metres below or above the eye is enough to change the phrase.
  victim->World.Y = eye->World.Y - 1000;
  EXPECT_EQ(ai::SightingScript(*eye, *enemy_), 0x1035E);
  victim->World.Y = eye->World.Y + 1000;
  EXPECT_EQ(ai::SightingScript(*eye, *enemy_), 0x10362);  // a German eye
  // Taking over the bomber's type changes only what the victim is; its height and place stay as
  // they were for the line above.
  victim->classtype = bomber->classtype;
  EXPECT_EQ(ai::SightingScript(*eye, *enemy_), 0x10363);

  // An eye in combat: near, a diving target above, else.
  enemy_->SetMoveCode(AUTO_FOLLOWWP);
  eye->SetMoveCode(AUTO_COMBAT);
  enemy_->World = From(eye->World, 0, 90000);
  EXPECT_EQ(ai::SightingScript(*eye, *enemy_), 0xA000375);
  // Ten degrees up at 3 km is about 520 m above the eye. With the downward speed set next, the
  // target is diving from above; without it, the plain far phrase returns.
  enemy_->World = From(eye->World, 0, 300000, Deg(10));
  enemy_->vel_y = -600000;
  EXPECT_EQ(ai::SightingScript(*eye, *enemy_), 0x10381);
  enemy_->vel_y = 0;
  EXPECT_EQ(ai::SightingScript(*eye, *enemy_), 0x8080364);
}

TEST_F(ReportTest, AnRafEyeComparesTheFightingGroupsSizes) {
  TestAircraft* eye = Plane(kRaf, {2000000, 300000, 2000000});
  Point(*eye, 0);
  TestAircraft* attacker = Plane(kLuft, From(eye->World, 0, 300000));
  TestAircraft* attackerWing = Plane(kLuft, From(attacker->World, 0, 5000));
  // Two attackers against one friend give 0x1035F. Further down the friends grow to three, and
  // then a draw chooses between two other phrases.
  Flight({attacker, attackerWing});
  TestAircraft* friendLead = Plane(kRaf, From(eye->World, Deg(20), 250000));
  // Ten metres above the eye puts the friend in the case where the fight is higher than the eye.
  friendLead->World.Y += 1000;
  attacker->SetMoveCode(AUTO_COMBAT);
  attacker->ai.unfriendly = friendLead;
  Know({eye, attacker, attackerWing, friendLead});
  EXPECT_EQ(ai::SightingScript(*eye, *attacker), 0x1035F);

  TestAircraft* friendWing = Plane(kRaf, From(friendLead->World, 0, 5000));
  TestAircraft* friendThird = Plane(kRaf, From(friendLead->World, 0, 10000));
  Flight({friendLead, friendWing, friendThird});
  Know({friendWing, friendThird});
  seltest::QueueDraws({65535});
  EXPECT_EQ(ai::SightingScript(*eye, *attacker), 0x10360);
  seltest::QueueDraws({0});
  EXPECT_EQ(ai::SightingScript(*eye, *attacker), 0x10362);
}

TEST_F(ReportTest, OneTimeInTenThePhraseSpeaksOfTheGlare) {
  TestAircraft* eye = Plane(kLuft, {500000, 300000, 0});
  Point(*eye, Deg(-90));
  // Straight towards the reference point (the origin): glare.
  TestAircraft* t = Plane(kRaf, {250000, 150000, 0});
  seltest::QueueDraws({0});
  EXPECT_EQ(ai::SightingScript(*eye, *t), 0x10002BD);
  // Away from that line, a low draw still gives a phrase of this family, a different one for a
  // single aircraft and for a pair.
  t->World = From(eye->World, 0, 300000);
  seltest::QueueDraws({0});
  EXPECT_EQ(ai::SightingScript(*eye, *t), 0x10002BC);
  TestAircraft* wing = Plane(kRaf, From(t->World, 0, 5000));
  Flight({t, wing});
  seltest::QueueDraws({0});
  EXPECT_EQ(ai::SightingScript(*eye, *t), 0x10002BE);
}

TEST_F(ReportTest, TheFurtherBuildersByRangeFlagAndSide) {
  RadioCall call;
  call.caller = lead_;
  // The builders take the range from Intercept(), not from the positions, so the test can set it
  // by hand. With the flag false only the range matters: 400 m is near, 600 m far.
  Intercept().range = 40000;
  ai::SightingMessage(call, false);
  EXPECT_EQ(call.script, 0xA000375);
  Intercept().range = 60000;
  ai::SightingMessageFront(call, false);
  EXPECT_EQ(call.script, 0x8080364);
  ai::SightingMessage(call, true);
  EXPECT_EQ(call.script, 0x203038F);
  // With the flag true the draw decides first: a low one gives the common phrase 0x203038F, a high
  // one the phrase for the caller's side. The last row shows that 32768, just past the middle,
  // still counts as low. For the rear builder 600 m is already far, while SightingScript treats
  // 900 m as near.
  struct Case {
    bool front;
    AirStruc* caller;
    SLong range;
    UWord draw;
    SLong script;
  } cases[] = {
      {true, lead_, 60000, 0, 0x203038F},       {true, lead_, 60000, 65535, 0xC1C02C8},
      {true, enemy_, 60000, 65535, 0x81C02F1},  {false, enemy_, 40000, 65535, 0x6000340},
      {false, enemy_, 60000, 65535, 0x5060327}, {false, lead_, 40000, 65535, 0xC000333},
      {false, lead_, 60000, 65535, 0x8080316},  {false, lead_, 60000, 32768, 0x203038F},
  };
  for (const Case& c : cases) {
    call.caller = c.caller;
    Intercept().range = c.range;
    seltest::QueueDraws({c.draw});
    if (c.front) {
      ai::SightingMessageFront(call, true);
    } else {
      ai::SightingMessageRear(call, true);
    }
    EXPECT_EQ(call.script, c.script) << c.front << " " << c.range << " " << c.draw;
  }
}

}  // namespace
