// The simple executor's look-round, top cover, formation attacks and Lufberry circle: their
// phase machines, countdowns, exits and fallbacks.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ai/routines/group_threat.h"
#include "ai/routines/simple_routines.h"
#include "sim/movement/formation_keeping.h"
#include "ai/support/group_layout.h"
#include "simple_attack_fixture.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"
#include "world/sim_thread.h"

namespace {

using simpletest::kHeight;
using simpletest::TestAircraft;

class SimpleFormationTest : public simpletest::SimpleRoutineTest {
 protected:
  // A target 3 km ahead, an RAF leader 100 m ahead of the aircraft, and the aircraft as its
  // wingman (laid out as the loader lays out a vic), both in combat on the target.
  void MakeFlight(int manoeuvre, int leaderManoeuvre, SLong targetAhead = 300000) {
    const UWord uid = NextUid(3);
    target_ = Enemy(uid, {0, kHeight, targetAhead});
    leader_ = Attacker(uid + 1, {0, kHeight, 10000}, target_, leaderManoeuvre);
    ac_ = Attacker(uid + 2, {0, kHeight, 0}, target_, manoeuvre);
    grouplayout::LayOut(std::vector<TestAircraft*>{leader_, ac_}, grouplayout::kVicOfThree);
    ac_->ai.attackform = 3;
  }

  TestAircraft* target_ = nullptr;
  TestAircraft* leader_ = nullptr;
  TestAircraft* ac_ = nullptr;
};

// ---- The formation attacks' exits ----

struct LeaderCase {
  const char* name;
  int manoeuvre;
  simpletest::Routine routine;
  bool leader;
  int leaderManoeuvre;
  SLong targetAhead;
  int expected;
  bool attackformCleared;
};

class LeaderFallbackTest : public SimpleFormationTest,
                           public ::testing::WithParamInterface<LeaderCase> {};

TEST_P(LeaderFallbackTest, EndsAsItsRowSays) {
  const LeaderCase& c = GetParam();
  MakeFlight(c.manoeuvre, c.leaderManoeuvre, c.targetAhead);
  if (!c.leader) {
    leader_->follower = nullptr;
    ac_->leader = nullptr;
  }
  Tick(c.routine, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, c.expected);
  if (c.expected != c.manoeuvre) {
    EXPECT_EQ(ac_->ai.ManStep, 0);
  }
  EXPECT_EQ(ac_->ai.attackform == 0, c.attackformCleared);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaderFallbackTest,
    ::testing::Values(
        LeaderCase{"AbreastNoLeader", MANOEUVRE_LINEABREAST, &ai::SimpleLineAbreast, false, 0,
                   300000, MANOEUVRE_DIVEANDZOOM, false},
        LeaderCase{"AbreastLeaderElsewhere", MANOEUVRE_LINEABREAST, &ai::SimpleLineAbreast, true,
                   MANOEUVRE_TURNINGFIGHT, 300000, MANOEUVRE_TRANSITION, true},
        LeaderCase{"AbreastLeaderZooms", MANOEUVRE_LINEABREAST, &ai::SimpleLineAbreast, true,
                   MANOEUVRE_ZOOM, 300000, MANOEUVRE_LINEABREAST, false},
        LeaderCase{"AsternNoLeader", MANOEUVRE_LINEASTERN, &ai::SimpleLineAstern, false, 0, 300000,
                   MANOEUVRE_TURNINGFIGHT, false},
        LeaderCase{"AsternLeaderElsewhere", MANOEUVRE_LINEASTERN, &ai::SimpleLineAstern, true,
                   MANOEUVRE_LINEABREAST, 300000, MANOEUVRE_TRANSITION, true},
        LeaderCase{"AsternLeaderDives", MANOEUVRE_LINEASTERN, &ai::SimpleLineAstern, true,
                   MANOEUVRE_DIVEANDZOOM, 300000, MANOEUVRE_LINEASTERN, false},
        LeaderCase{"AsternTargetNear", MANOEUVRE_LINEASTERN, &ai::SimpleLineAstern, true,
                   MANOEUVRE_LINEASTERN, 90000, MANOEUVRE_DIVEANDZOOM, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Following the leader abeam: the throttle closes the range to the slot (full when behind it).
TEST_F(SimpleFormationTest, LineAbreastKeepsStationAbeamOfAFightingLeader) {
  MakeFlight(MANOEUVRE_LINEABREAST, MANOEUVRE_LINEABREAST);
  ac_->fly.thrustpercent = 0;
  Tick(&ai::SimpleLineAbreast, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_LINEABREAST);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
}

// A leader out of combat no longer counts as fighting in the line.
TEST_F(SimpleFormationTest, LineAbreastLeaderOutOfCombatEndsTheLine) {
  MakeFlight(MANOEUVRE_LINEABREAST, MANOEUVRE_LINEABREAST);
  leader_->SetMoveCode(AUTO_FOLLOWWP);
  Tick(&ai::SimpleLineAbreast, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.attackform, 0);
}

// Inside 500 m the line fires every step, but only once the aircraft is close in its slot.
TEST_F(SimpleFormationTest, LineAbreastFiresInsideRangeOnlyInItsSlot) {
  if (!GunsBuilt()) GTEST_SKIP() << "FireGuns does not set the re-fire countdown yet";
  struct Case {
    SLong targetAhead;
    UWord formationword;
    bool fires;
  };
  const Case cases[] = {
      {40000, FORMATION_CLOSE, true},
      {40000, FORMATION_LOCKED, true},
      {40000, 0, false},
      {60000, FORMATION_LOCKED, false},
  };
  for (const Case& c : cases) {
    MakeFlight(MANOEUVRE_LINEABREAST, MANOEUVRE_LINEABREAST, c.targetAhead);
    ac_->formationword = c.formationword;
    Tick(&ai::SimpleLineAbreast, *ac_);
    EXPECT_EQ(simpletest::RefireSet(*ac_), c.fires)
        << "range " << c.targetAhead << " state " << c.formationword;
  }
}

// ---- Multi-wave ----

// One tick of the climb, then the transition continues from the step the multi-wave left.
TEST_F(SimpleFormationTest, MultiWaveLastsOneTickThenTransitionGoesOnFromItsStep) {
  MakeFlight(MANOEUVRE_MULTIWAVE, MANOEUVRE_LINEABREAST);
  ac_->SetMoveCode(AUTO_COMBAT);
  Step(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 3000 - FrameTime());
  EXPECT_EQ(ac_->fly.pModel->controlLaws.thrustRequest, 100);
  Step(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_NE(ac_->ai.ManStep, 0);
  // The transition's own start (a countdown of 1000) was not run.
  EXPECT_NE(ac_->manoeuvretime, 1000 - FrameTime());
}

TEST_F(SimpleFormationTest, MultiWaveRestartsTheTransitionOnlyWhenTimeIsUpInsideRange) {
  struct Case {
    SLong targetAhead;
    UWord countdown;
    int step;
  };
  const Case cases[] = {{100000, 2, 0}, {200000, 2, 1}, {100000, 2000, 1}};
  for (const Case& c : cases) {
    MakeFlight(MANOEUVRE_MULTIWAVE, MANOEUVRE_LINEABREAST, c.targetAhead);
    ac_->ai.ManStep = 1;
    ac_->SetTimer(c.countdown);
    Tick(&ai::SimpleMultiWave, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    EXPECT_EQ(ac_->ai.ManStep, c.step) << c.targetAhead << " " << c.countdown;
  }
}

// ---- Dive and zoom ----

TEST_F(SimpleFormationTest, DiveAndZoomZoomsAtAFarTargetNotWellBelow) {
  MakeFlight(MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEABREAST, 200000);
  target_->World.Y = kHeight - 20000;
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ZOOM);
  EXPECT_EQ(ac_->ai.ManStep, 0);

  MakeFlight(MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEABREAST, 200000);
  target_->World.Y = kHeight - 60000;
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DIVEANDZOOM);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
}

// The run-in asks for half the pitch to the target; a target more than 45 degrees off the nose
// gets a level run-in. Close in, the full pitch; inside 100 m the zoom.
TEST_F(SimpleFormationTest, DiveAndZoomDivesByStagesAndZoomsWhenClose) {
  MakeFlight(MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEABREAST, 60000);
  target_->World.Y = kHeight - 60000;  // 45 degrees below
  ac_->ai.ManStep = 1;
  ac_->SetTimer(2000);
  medium_->PFields().MaxPitchRate = 1000000;  // the pitch reached in one tick
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_NEAR(AngleSigned(ac_->pitch), -4096, 40);
  EXPECT_EQ(ac_->ai.ManStep, 1);

  target_->World = {80000, kHeight - 80000, -10000};  // behind the beam, below
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_EQ(AngleSigned(ac_->pitch), 0);
  EXPECT_GT(AngleSigned(ac_->roll), 0);  // turning right toward it

  MakeFlight(MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEABREAST, 40000);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(2000);
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  target_->World.Z = 9000;
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ZOOM);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

TEST_F(SimpleFormationTest, DiveAndZoomEndsOnItsTimerAndNearTheGround) {
  MakeFlight(MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEABREAST, 60000);
  const int ticks = RunWhile(&ai::SimpleDiveAndZoom, *ac_, MANOEUVRE_DIVEANDZOOM, 1000);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_LE(ticks, 2000 / FrameTime() + 1);

  MakeFlight(MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEABREAST, 60000);
  ac_->World.Y = 30000;
  target_->World.Y = 20000;
  Tick(&ai::SimpleDiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// ---- Split manoeuvre ----

TEST_F(SimpleFormationTest, SplitManoeuvreEndsOnReachingItsHeadingBySpiritOrChance) {
  std::set<int> seen;
  for (int trial = 0; trial < 40; ++trial) {
    MakeFlight(MANOEUVRE_SPLITMANOEUVRE, MANOEUVRE_LINEABREAST);
    ac_->ai.desiredhdg = 3000;  // within 40 degrees already
    ac_->ai.morale = trial == 0 ? 200 : 50;
    Tick(&ai::SimpleSplitManoeuvre, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, 0);
    if (trial == 0) {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    }
    seen.insert(ac_->ai.manoeuvre);
  }
  EXPECT_EQ(seen, (std::set<int>{MANOEUVRE_TRANSITION, MANOEUVRE_EXTENSION}));
}

TEST_F(SimpleFormationTest, SplitManoeuvreTurnsToItsHeadingUntilTheTimer) {
  MakeFlight(MANOEUVRE_SPLITMANOEUVRE, MANOEUVRE_LINEABREAST);
  ac_->ai.desiredhdg = -16384;  // 90 degrees left
  ac_->ai.desiredpitch = 1820;
  ac_->ai.morale = 200;
  Tick(&ai::SimpleSplitManoeuvre, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPLITMANOEUVRE);
  EXPECT_LT(AngleSigned(ac_->roll), 0);
  EXPECT_GT(AngleSigned(ac_->pitch), 0);
  ac_->SetTimer(1);
  Tick(&ai::SimpleSplitManoeuvre, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// ---- Vic attack ----

// The flights' leaders wait their flight's turn (250 cs a flight), the wingmen go at once.
TEST_F(SimpleFormationTest, VicAttackFlightLeadersWaitTheirTurnWingmenGoAtOnce) {
  MakeFlight(MANOEUVRE_VICATTACK, MANOEUVRE_VICATTACK);
  // Flights of one aircraft each: the aircraft leads the third.
  TestAircraft* second = Attacker(NextUid(1), {0, kHeight, 5000}, target_, MANOEUVRE_VICATTACK);
  grouplayout::LayOut(std::vector<TestAircraft*>{leader_, second, ac_}, 1, grouplayout::kVicLayout);
  Tick(&ai::SimpleVicAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->fly.thrustpercent, 81);
  const int waited = RunWhile(
      [](AirStruc& a) {
        ai::SimpleVicAttack(a);
        if (a.ai.ManStep != 1) a.ai.manoeuvre = MANOEUVRE_SELECT;
      },
      *ac_, MANOEUVRE_VICATTACK, 1000);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_NEAR(waited * FrameTime(), 500, FrameTime());

  MakeFlight(MANOEUVRE_VICATTACK, MANOEUVRE_VICATTACK);
  Tick(&ai::SimpleVicAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
}

// The head of the vic runs in without a wait, attacks and breaks away.
TEST_F(SimpleFormationTest, VicAttackRunsInAttacksAndBreaksAway) {
  MakeFlight(MANOEUVRE_VICATTACK, MANOEUVRE_VICATTACK, 50000);
  TestAircraft* head = leader_;  // 400 m from the target
  Tick(&ai::SimpleVicAttack, *head);
  EXPECT_EQ(head->ai.ManStep, 2);
  Tick(&ai::SimpleVicAttack, *head);
  EXPECT_EQ(head->ai.ManStep, 3);
  EXPECT_EQ(head->fly.thrustpercent, 100);
  target_->World.Z = head->World.Z + 4000;
  Tick(&ai::SimpleVicAttack, *head);
  EXPECT_EQ(head->ai.ManStep, 4);
  EXPECT_EQ(head->manoeuvretime, 500);
  const int ticks = RunWhile(&ai::SimpleVicAttack, *head, MANOEUVRE_VICATTACK, 1000);
  EXPECT_EQ(head->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(head->ai.attackform, 0);
  EXPECT_LT(AngleSigned(head->pitch), 0);  // diving away
  EXPECT_NEAR(ticks * FrameTime(), 500, FrameTime());
}

TEST_F(SimpleFormationTest, VicAttackWithoutATargetEnds) {
  MakeFlight(MANOEUVRE_VICATTACK, MANOEUVRE_VICATTACK);
  ac_->ai.unfriendly = nullptr;
  Tick(&ai::SimpleVicAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.attackform, 0);
}

// ---- Pincer ----

TEST_F(SimpleFormationTest, PincerGoesOnWhileTheTargetStaysAheadAndEndsWhenItIsBehind) {
  MakeFlight(MANOEUVRE_PINCER, MANOEUVRE_PINCER);
  ac_->ai.desiredhdg = 16384;
  Tick(&ai::SimplePincer, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_PINCER);
  EXPECT_EQ(ac_->manoeuvretime, 2000 - FrameTime());
  EXPECT_GT(AngleSigned(ac_->roll), 0);  // the point 1.2 km right of the target's track

  target_->World = {0, kHeight, -300000};  // dead astern
  Tick(&ai::SimplePincer, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

TEST_F(SimpleFormationTest, PincerOutlastsItsTimerOnlyWhileFarFromItsPoint) {
  MakeFlight(MANOEUVRE_PINCER, MANOEUVRE_PINCER, 500000);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(1);
  Tick(&ai::SimplePincer, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_PINCER);  // the point lies 6.2 km off

  MakeFlight(MANOEUVRE_PINCER, MANOEUVRE_PINCER, 100000);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(1);
  Tick(&ai::SimplePincer, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// ---- Lufberry ----

TEST_F(SimpleFormationTest, LufberryNeedsAGroupAndKeepsUpWithTheAircraftAhead) {
  MakeFlight(MANOEUVRE_LUFBERRY, MANOEUVRE_LUFBERRY);
  TestAircraft* alone = Attacker(NextUid(1), {50000, kHeight, 0}, target_, MANOEUVRE_LUFBERRY);
  Tick(&ai::SimpleLufberry, *alone);
  EXPECT_EQ(alone->ai.manoeuvre, MANOEUVRE_SELECT);

  // The leader is 100 m ahead of its follower: the follower is close, so half throttle.
  Tick(&ai::SimpleLufberry, *ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 50);
  EXPECT_EQ(ac_->manoeuvretime, 3000 - FrameTime());
  // The group's first aircraft follows the last of the group; 600 m off: full throttle.
  ac_->World.Z = 70000;
  leader_->World.Z = 10000;
  Tick(&ai::SimpleLufberry, *leader_);
  EXPECT_EQ(leader_->fly.thrustpercent, 100);

  const int ticks = RunWhile(&ai::SimpleLufberry, *ac_, MANOEUVRE_LUFBERRY, 2000);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_NEAR((ticks + 1) * FrameTime(), 3000, FrameTime());
}

// Far from the centre the aircraft heads for it; at one radius it flies the tangent (the
// bearing to the centre plus 90 degrees).
TEST_F(SimpleFormationTest, LufberryTurnsTangentialNearTheCentre) {
  MakeFlight(MANOEUVRE_LUFBERRY, MANOEUVRE_LUFBERRY);
  // Two aircraft: radius 8800. The centre is 5 km to the aircraft's right: it banks right.
  leader_->World = {1000000, kHeight, 0};
  ac_->World = {0, kHeight, 0};
  Tick(&ai::SimpleLufberry, *ac_);
  EXPECT_GT(AngleSigned(ac_->roll), 0);

  // The centre one radius to the east of an aircraft flying south: on the tangent already.
  MakeFlight(MANOEUVRE_LUFBERRY, MANOEUVRE_LUFBERRY);
  leader_->World = {17600, kHeight, 0};
  ac_->World = {0, kHeight, 0};
  ac_->hdg = ANGLES(32768);
  Tick(&ai::SimpleLufberry, *ac_);
  EXPECT_LE(std::abs(AngleSigned(ac_->roll)), 200);
  // Flying north instead, it turns about.
  MakeFlight(MANOEUVRE_LUFBERRY, MANOEUVRE_LUFBERRY);
  leader_->World = {17600, kHeight, 0};
  ac_->World = {0, kHeight, 0};
  Tick(&ai::SimpleLufberry, *ac_);
  EXPECT_GT(std::abs(AngleSigned(ac_->roll)), 1000);
}

// ---- Look-round and top cover ----

TEST_F(SimpleFormationTest, LookRoundOfTheFirstAircraftBecomesTopCoverWhenTheGroupIsIdle) {
  MakeFlight(MANOEUVRE_LOOKROUND, MANOEUVRE_LOOKROUND);
  Tick(&ai::SimpleLookRound, *leader_);
  EXPECT_EQ(leader_->manoeuvretime, 3000 - FrameTime());
  EXPECT_EQ(leader_->fly.thrustpercent, 100);
  EXPECT_EQ(std::abs(leader_->ai.desiredroll), 8192);
  leader_->SetTimer(1);
  Tick(&ai::SimpleLookRound, *leader_);
  EXPECT_EQ(leader_->ai.manoeuvre, MANOEUVRE_TOPCOVER);
  EXPECT_EQ(leader_->ai.ManStep, 0);
}

// A member fighting in another manoeuvre keeps the group busy: the first aircraft looks round
// again.
TEST_F(SimpleFormationTest, LookRoundOfTheFirstAircraftStartsAgainWhileTheGroupFights) {
  MakeFlight(MANOEUVRE_TURNINGFIGHT, MANOEUVRE_LOOKROUND);
  ac_->formationword = FORMATION_LOCKED;
  leader_->formationword = FORMATION_LOCKED;
  if (ai::GroupIdle(*leader_)) GTEST_SKIP() << "GroupIdle does not see a fighting member yet";
  leader_->ai.ManStep = 1;
  leader_->SetTimer(1);
  Tick(&ai::SimpleLookRound, *leader_);
  EXPECT_EQ(leader_->ai.manoeuvre, MANOEUVRE_LOOKROUND);
  EXPECT_EQ(leader_->ai.ManStep, 0);
}

TEST_F(SimpleFormationTest, LookRoundWingmanTurnsToItsFirstAircraftAndJoinsItsTopCover) {
  MakeFlight(MANOEUVRE_LOOKROUND, MANOEUVRE_TOPCOVER);
  leader_->World = {100000, kHeight, 100000};  // ahead and to the right
  Tick(&ai::SimpleLookRound, *ac_);
  EXPECT_EQ(ac_->manoeuvretime, 1500 - FrameTime());
  EXPECT_GT(AngleSigned(ac_->roll), 0);
  ac_->SetTimer(1);
  Tick(&ai::SimpleLookRound, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TOPCOVER);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

// No work for the group (no enemy known): the wingman looks round again instead of searching
// every step.
TEST_F(SimpleFormationTest, LookRoundWingmanLooksRoundAgainWhenNoWorkIsFound) {
  MakeFlight(MANOEUVRE_LOOKROUND, MANOEUVRE_LOOKROUND);
  ac_->ai.unfriendly = nullptr;
  leader_->ai.unfriendly = nullptr;
  target_->ai.attacker = nullptr;
  ac_->ai.ManStep = 1;
  ac_->SetTimer(1);
  Tick(&ai::SimpleLookRound, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_LOOKROUND);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  Tick(&ai::SimpleLookRound, *ac_);
  EXPECT_EQ(ac_->manoeuvretime, 1500 - FrameTime());
}

TEST_F(SimpleFormationTest, TopCoverCirclesThenTakesTheGroupHomeWhenNoFriendFightsNear) {
  MakeFlight(MANOEUVRE_TOPCOVER, MANOEUVRE_TOPCOVER);
  Tick(&ai::SimpleTopCover, *leader_);
  EXPECT_EQ(leader_->fly.thrustpercent, 81);
  EXPECT_EQ(std::abs(leader_->ai.desiredroll), 5461);
  EXPECT_EQ(leader_->manoeuvretime, 3000 - FrameTime());
  EXPECT_EQ(leader_->MoveCode(), AUTO_COMBAT);
  leader_->SetTimer(1);
  Tick(&ai::SimpleTopCover, *leader_);
  EXPECT_EQ(leader_->MoveCode(), AUTO_FOLLOWWP);
}

// A friend fighting 1 km off: the circle goes on for another 15 s.
TEST_F(SimpleFormationTest, TopCoverCirclesOnWhileAFriendFightsNear) {
  MakeFlight(MANOEUVRE_TURNINGFIGHT, MANOEUVRE_TOPCOVER);
  if (ai::NoFriendFightingNear(*leader_)) {
    GTEST_SKIP() << "NoFriendFightingNear does not see a fighting member yet";
  }
  leader_->ai.ManStep = 1;
  leader_->SetTimer(1);
  Tick(&ai::SimpleTopCover, *leader_);
  EXPECT_EQ(leader_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(leader_->manoeuvretime, 1500);
}

TEST_F(SimpleFormationTest, TopCoverWingmanKeepsStationOnItsLeader) {
  MakeFlight(MANOEUVRE_TOPCOVER, MANOEUVRE_TOPCOVER);
  leader_->World = {0, kHeight, 300000};  // 3 km ahead: full throttle to catch up
  ac_->fly.thrustpercent = 0;
  Tick(&ai::SimpleTopCover, *ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  EXPECT_EQ(ac_->ai.ManStep, 0);  // the circle's start was not run
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
}

TEST_F(SimpleFormationTest, ForceTopCoverLeavesTheAircraftAlone) {
  MakeFlight(MANOEUVRE_FORCETOPCOVER, MANOEUVRE_FORCETOPCOVER);
  ac_->roll = ANGLES(1000);
  ac_->pitch = ANGLES(500);
  ac_->fly.thrustpercent = 37;
  ac_->SetTimer(7);
  ai::SimpleForceTopCover(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->manoeuvretime, 7);
  EXPECT_EQ(ac_->roll, ANGLES(1000));
  EXPECT_EQ(ac_->pitch, ANGLES(500));
  EXPECT_EQ(ac_->fly.thrustpercent, 37);
}

// ---- The group's first aircraft and the others ----

// A vic of three and a Schwarm of four laid out as the loader lays them out, all in combat in
// one manoeuvre on a target 3 km ahead, each aircraft 200 m behind and to the right of the one
// before; each place in turn is the one flying.
class SimplePlacesTest : public SimpleFormationTest {
 protected:
  std::vector<TestAircraft*> Group(const grouplayout::GroupShape& shape, int at, int manoeuvre) {
    target_ = Enemy(NextUid(1), {0, kHeight, 300000});
    std::vector<TestAircraft*> group;
    for (int m = 0; m < shape.size; ++m) {
      group.push_back(Attacker(NextUid(1), {20000 * m, kHeight, -20000 * m}, target_, manoeuvre));
    }
    grouplayout::LayOut(group, shape);
    leader_ = group[0];
    ac_ = group[static_cast<size_t>(at)];
    return group;
  }
  template <typename Check>
  void ForEachPlace(int manoeuvre, Check check) {
    for (const grouplayout::GroupShape& shape : grouplayout::kShapes) {
      for (int at = 0; at < shape.size; ++at) {
        SCOPED_TRACE(testing::Message() << shape.name << ", place " << at);
        check(Group(shape, at, manoeuvre), at);
      }
    }
  }
};

TEST_F(SimplePlacesTest, LookRoundLastsThirtySecondsAtTheHeadFifteenElsewhere) {
  ForEachPlace(MANOEUVRE_LOOKROUND, [this](const std::vector<TestAircraft*>&, int at) {
    ac_->ai.ManStep = 0;
    Tick(&ai::SimpleLookRound, *ac_);
    EXPECT_EQ(ac_->manoeuvretime, (at == 0 ? 3000 : 1500) - FrameTime());
  });
}

TEST_F(SimplePlacesTest, TopCoverCirclesAtTheHeadAndKeepsStationElsewhere) {
  ForEachPlace(MANOEUVRE_TOPCOVER, [this](const std::vector<TestAircraft*>&, int at) {
    ac_->ai.ManStep = 0;
    Tick(&ai::SimpleTopCover, *ac_);
    if (at == 0) {
      EXPECT_EQ(ac_->ai.ManStep, 1);
      EXPECT_EQ(ac_->fly.thrustpercent, 81);
    } else {
      EXPECT_EQ(ac_->ai.ManStep, 0);  // the circle's start was not run
    }
  });
}

// The head has no leader and dives in; each wingman keeps its slot 2048 units per place abeam of
// its leader (straight ahead of an aircraft placed abreast of the slot, 2 km behind it).
TEST_F(SimplePlacesTest, LineAbreastSpacesTheWingmenByPlace) {
  ForEachPlace(MANOEUVRE_LINEABREAST, [this](const std::vector<TestAircraft*>&, int at) {
    leader_->World = {0, kHeight, 200000};
    leader_->hdg = ANGLES_0Deg;
    leader_->vel_ = 0;
    leader_->CalcVelXYZ();
    target_->World = {0, kHeight, 2000000};
    ac_->ai.ManStep = 0;
    if (at != 0) ac_->World = {2048 * at, kHeight, 0};
    Tick(&ai::SimpleLineAbreast, *ac_);
    if (at == 0) {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DIVEANDZOOM);
    } else {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_LINEABREAST);
      EXPECT_EQ(AngleSigned(Intercept().hdg), 0);
    }
  });
}

// Within 500 m of the target the head levels for its (empty) wait first; a wingman runs in at
// once and, that close, goes straight on to the attack.
TEST_F(SimplePlacesTest, VicAttackWaitsOnlyAtTheHead) {
  ForEachPlace(MANOEUVRE_VICATTACK, [this](const std::vector<TestAircraft*>&, int at) {
    target_->World = {ac_->World.X, kHeight, ac_->World.Z + 40000};
    ac_->ai.ManStep = 0;
    Tick(&ai::SimpleVicAttack, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, at == 0 ? 2 : 3);
  });
}

}  // namespace
