// The simple executor's head-on attacks, strafing, slashing and up-and-under attacks, the
// peel-off, flying through cloud and the bail-out: their phase machines, countdowns, exits,
// fallbacks and the guarded divisions of the head-on run-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "ai/routines/flight_path.h"
#include "ai/routines/simple_routines.h"
#include "sim/damage/loss_hooks.h"
#include "ai/support/group_layout.h"
#include "simple_attack_fixture.h"
#include "world/landscape_hooks.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"

namespace {

using simpletest::kHeight;
using simpletest::kLuftwaffe;
using simpletest::TestAircraft;

class SimpleAttackTest : public simpletest::SimpleRoutineTest {
 protected:
  // The attacker at the origin flying north, the target at a place (also flying north).
  void MakePair(int manoeuvre, Coords3D targetAt, const VehicleInit* targetType = nullptr) {
    const UWord uid = NextUid(2);
    target_ = Enemy(uid, targetAt, targetType);
    ac_ = Attacker(uid + 1, {0, kHeight, 0}, target_, manoeuvre);
    ac_->ai.attackform = 3;
  }
  static void FlyToward(AirStruc& ac, SLong heading) {
    ac.hdg = ANGLES(heading);
    ac.CalcVelXYZ();
  }

  TestAircraft* target_ = nullptr;
  TestAircraft* ac_ = nullptr;
};

// ---- The head-on attack ----

TEST_F(SimpleAttackTest, HeadOnAttackGivesUpBelowItsTargetOrWithoutOne) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight + 1000, 300000});
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(ac_->ai.attackform, 0);

  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight, 300000});
  ac_->ai.unfriendly = nullptr;
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(ac_->ai.attackform, 0);
}

// The group's first aircraft goes for the first aircraft of the target's group.
TEST_F(SimpleAttackTest, HeadOnAttackLeaderTakesTheHeadOfTheTargetsGroup) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 5000, 300000});
  TestAircraft* head = Enemy(NextUid(1), {0, kHeight - 5000, 310000});
  JoinFlight(*head, *target_);
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.unfriendly, head);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 6000 - FrameTime());
  EXPECT_EQ(ac_->fly.thrustpercent, 81);
}

// Over a vic of three and a Schwarm of four laid out as the loader lays them out: the group's
// first aircraft goes for the head of the target's group and runs in on its countdown; a wingman
// keeps its target and flies on its group leader with no countdown of its own.
TEST_F(SimpleAttackTest, HeadOnAttackTheHeadLeadsTheRunInTheWingmenFollow) {
  for (const grouplayout::GroupShape& shape : grouplayout::kShapes) {
    for (int at = 0; at < shape.size; ++at) {
      SCOPED_TRACE(testing::Message() << shape.name << ", place " << at);
      TestAircraft* head = Enemy(NextUid(1), {0, kHeight - 5000, 310000});
      target_ = Enemy(NextUid(1), {1000, kHeight - 5000, 310000});
      grouplayout::LayOut(std::vector<TestAircraft*>{head, target_}, grouplayout::kSchwarmOfFour);
      std::vector<TestAircraft*> ours;
      for (int m = 0; m < shape.size; ++m) {
        ours.push_back(
            Attacker(NextUid(1), {3000 * m, kHeight, -3000 * m}, target_, MANOEUVRE_HEADONATTACK));
      }
      grouplayout::LayOut(ours, shape);
      ac_ = ours[static_cast<size_t>(at)];
      Tick(&ai::SimpleHeadOnAttack, *ac_);
      EXPECT_EQ(ac_->ai.unfriendly, at == 0 ? head : target_);
      EXPECT_EQ(ac_->ai.ManStep, 1);
      Tick(&ai::SimpleHeadOnAttack, *ac_);
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_HEADONATTACK);
      if (at == 0) {
        EXPECT_GT(ac_->manoeuvretime, 0);
      } else {
        EXPECT_EQ(ac_->manoeuvretime, 0);
      }
    }
  }
}

// Both aircraft fly east at one speed: neither axis closes (a zero divisor in each lead time),
// so each lead time takes the far end of its clamp, 6000, and the point 2 km ahead of the
// target is led by the target's velocity x 0.0001 x (6000 + 6000) / 2: 6 km east at 100 m/s.
TEST_F(SimpleAttackTest, HeadOnAttackRunInWithNoClosureLeadsByTheClampsEnd) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 75000, 0});
  FlyToward(*target_, 16384);
  FlyToward(*ac_, 16384);
  ASSERT_EQ(ac_->vel_x, target_->vel_x);
  ASSERT_EQ(ac_->vel_z, target_->vel_z);
  const SLong ledX = 200000 + static_cast<SLong>(target_->vel_x * 0.0001 * 6000);
  ac_->World = {ledX, kHeight, 2000};
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2) << "not within 50 m of the led aim point";

  // Without the lead the aircraft would be 6 km from the point: it is not there yet.
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 75000, 0});
  FlyToward(*target_, 16384);
  FlyToward(*ac_, 16384);
  ac_->World = {200000, kHeight, 2000};
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
}

// A wingman on a stopped group leader: no 250 m lead along a track it does not have, and its
// speed comes down toward its least speed; its countdown stays at 0.
TEST_F(SimpleAttackTest, HeadOnAttackWingmanOnAStoppedLeader) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 5000, 500000});
  TestAircraft* g = Attacker(NextUid(1), {20000, kHeight, 20000}, target_, MANOEUVRE_HEADONATTACK);
  g->ai.ManStep = 1;
  g->vel_ = 0;
  g->CalcVelXYZ();
  JoinFlight(*g, *ac_);
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  EXPECT_LT(ac_->vel_, combattest::kSpeed);
  EXPECT_GE(ac_->vel_, medium_->Minvel());
  const SLong roll = AngleSigned(ac_->roll);
  EXPECT_GT(roll, 0);  // the slot lies ahead and to the right
  EXPECT_LE(roll, 16384);
}

// Once the group leader rolls in, a wingman takes the first of the target's followers whose
// place lies on its own side of the formation (bit 4 of the place), else the leader's target.
// Both groups are laid out as the loader lays them out.
TEST_F(SimpleAttackTest, HeadOnAttackWingmanPicksItsOwnTargetWhenTheLeaderRollsIn) {
  struct Case {
    int place;        // the wingman's place in its vic
    int targetGroup;  // aircraft in the target's flight
    int takes;        // the place in the target's flight it takes
  };
  for (const Case c : {Case{1, 3, 1}, Case{2, 3, 2}, Case{2, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << "place " << c.place << " of 3 against " << c.targetGroup);
    MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 5000, 500000});
    std::vector<TestAircraft*> theirs = {target_};
    for (int m = 1; m < c.targetGroup; ++m) {
      theirs.push_back(Enemy(NextUid(1), {1000 * m, kHeight - 5000, 500000}));
    }
    grouplayout::LayOut(theirs, grouplayout::kSchwarmOfFour);
    std::vector<TestAircraft*> ours;
    for (int m = 0; m < 3; ++m) {
      ours.push_back(m == c.place ? ac_
                                  : Attacker(NextUid(1), {3000 * m, kHeight, 20000}, target_,
                                             MANOEUVRE_HEADONATTACK));
    }
    grouplayout::LayOut(ours, grouplayout::kVicOfThree);
    ours[0]->ai.ManStep = 2;
    ac_->ai.ManStep = 1;
    Tick(&ai::SimpleHeadOnAttack, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->ai.unfriendly, theirs[static_cast<size_t>(c.takes)]);
  }
}

// Step 2 rolls inverted with the heading held; step 3 pulls straight down and comes out
// upright on the reverse heading.
TEST_F(SimpleAttackTest, HeadOnAttackRollsInvertedAndFliesTheSplitS) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 75000, 300000});
  ac_->ai.ManStep = 2;
  ac_->SetTimer(5000);
  const Angles h0 = ac_->hdg;
  int ticks = 0;
  while (ac_->ai.ManStep == 2 && ticks < 200) {
    Tick(&ai::SimpleHeadOnAttack, *ac_);
    ++ticks;
  }
  ASSERT_EQ(ac_->ai.ManStep, 3);
  EXPECT_GT(std::abs(AngleSigned(ac_->roll)), 30948);
  EXPECT_LE(std::abs(ai::AngleDiff(ac_->hdg, h0)), 10);

  ac_->roll = ANGLES(32768);
  ac_->pitch = ANGLES(-16300);
  const Angles h1 = ac_->hdg;
  ai::SimpleHeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 4);
  EXPECT_EQ(AngleSigned(ac_->pitch), -16383);
  EXPECT_EQ(ac_->roll, ANGLES(0));
  EXPECT_LE(std::abs(ai::AngleDiff(ac_->hdg, h1 + 32768)), 10);
  EXPECT_EQ(ac_->manoeuvretime, 1000);
}

TEST_F(SimpleAttackTest, HeadOnAttackAttackEndsOnItsTimerOrBreaksAwayClose) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight, 100000});
  ac_->ai.ManStep = 4;
  ac_->SetTimer(1);
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.attackform, 0);

  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight, 15000});
  ac_->ai.ManStep = 4;
  ac_->SetTimer(1000);
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 5);
  EXPECT_EQ(ac_->manoeuvretime, 200);
  const int ticks = RunWhile(&ai::SimpleHeadOnAttack, *ac_, MANOEUVRE_HEADONATTACK, 1000);
  EXPECT_NEAR(ticks * FrameTime(), 200, FrameTime());
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.attackform, 0);
  EXPECT_LT(AngleSigned(ac_->pitch), 0);
}

// Through the combat step: from the point ahead of and above the target, the roll, the direct
// split-S onto the reverse heading, the attack and the break-away, in one pass.
TEST_F(SimpleAttackTest, HeadOnAttackPassThroughTheCombatStep) {
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight - 40000, -60000});
  ac_->ai.ManStep = 2;
  ac_->SetTimer(6000);
  std::set<int> steps;
  SLong lowest = ac_->World.Y;
  bool reversed = false;
  int ticks = 0;
  while (ac_->ai.manoeuvre == MANOEUVRE_HEADONATTACK && ticks < 3000) {
    Step(*ac_);
    ++ticks;
    steps.insert(ac_->ai.ManStep);
    lowest = std::min(lowest, ac_->World.Y);
    if (ac_->ai.ManStep == 4 && !reversed) {
      reversed = true;
      EXPECT_LE(std::abs(ai::AngleDiff(ac_->hdg, 32768)), 2000);
    }
  }
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.attackform, 0);
  EXPECT_TRUE(steps.count(3) && steps.count(4) && steps.count(5));
  EXPECT_GT(lowest, target_->World.Y - 50000);
}

// From below and behind, with the aim good, one burst.
TEST_F(SimpleAttackTest, HeadOnAttackFiresWhenTheAimIsGood) {
  if (!GunsBuilt()) GTEST_SKIP() << "FireGuns does not set the re-fire countdown yet";
  MakePair(MANOEUVRE_HEADONATTACK, {0, kHeight, 30000});
  FlyToward(*target_, 32768);  // coming at the aircraft: the aim heading is the bearing
  ac_->ai.ManStep = 4;
  ac_->SetTimer(1000);
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_TRUE(simpletest::RefireSet(*ac_));

  MakePair(MANOEUVRE_HEADONATTACK, {20000, kHeight + 20000, 30000});  // far off the aim
  FlyToward(*target_, 32768);
  ac_->ai.ManStep = 4;
  ac_->SetTimer(1000);
  Tick(&ai::SimpleHeadOnAttack, *ac_);
  EXPECT_FALSE(simpletest::RefireSet(*ac_));
}

// ---- The head-on pass ----

// Passed by and behind the target, the next manoeuvre is one of a pair chosen by flying skill.
TEST_F(SimpleAttackTest, HeadOnPassChoosesItsNextManoeuvreByFlyingSkill) {
  struct Case {
    UByte skill;
    std::set<int> pair;
  };
  const Case cases[] = {
      {220, {MANOEUVRE_TURNINGFIGHT, MANOEUVRE_BREAKTURN}},
      {120, {MANOEUVRE_STRAIGHTANDLEVEL, MANOEUVRE_EXTENSION}},
      {50, {MANOEUVRE_JINK, MANOEUVRE_MILDSCISSORS}},
  };
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int trial = 0; trial < 30; ++trial) {
      MakePair(MANOEUVRE_HEADON, {0, kHeight, 40000});
      ac_->ai.combatskill = c.skill;
      ac_->ai.ManStep = 2;
      ac_->SetTimer(1000);
      Tick(&ai::SimpleHeadOn, *ac_);
      EXPECT_EQ(ac_->ai.ManStep, 0);
      seen.insert(ac_->ai.manoeuvre);
    }
    EXPECT_EQ(seen, c.pair) << int{c.skill};
  }
}

TEST_F(SimpleAttackTest, HeadOnPassWarnsThePlayerThroughHisWingman) {
  MakePair(MANOEUVRE_HEADON, {0, kHeight, 40000});
  TestAircraft* wingman = Enemy(NextUid(1), {2000, kHeight, 38000});
  JoinFlight(*target_, *wingman);
  Persons2::PlayerGhostAC = target_;
  ac_->ai.ManStep = 2;
  ac_->SetTimer(1000);
  Tick(&ai::SimpleHeadOn, *ac_);
  ASSERT_FALSE(routetest::Radios().empty());
  EXPECT_EQ(routetest::Radios().back().script, 197683);
  EXPECT_EQ(routetest::Radios().back().caller, wingman);
}

// Close to the point abeam a less able pilot breaks (or panics) or turns away at once.
TEST_F(SimpleAttackTest, HeadOnPassRunInBreaksOrTurnsAwayByFlyingSkill) {
  struct Case {
    UByte skill;
    int breakManoeuvre;
  };
  for (const Case c : {Case{120, MANOEUVRE_BREAKTURN}, Case{50, MANOEUVRE_PANICTURN}}) {
    std::set<int> seen;
    for (int trial = 0; trial < 30; ++trial) {
      MakePair(MANOEUVRE_HEADON, {0, kHeight, 50000});
      FlyToward(*target_, 32768);  // head-on
      ac_->ai.combatskill = c.skill;
      Tick(&ai::SimpleHeadOn, *ac_);
      seen.insert(ac_->ai.manoeuvre == MANOEUVRE_HEADON ? 1000 + ac_->ai.ManStep
                                                        : ac_->ai.manoeuvre);
    }
    EXPECT_EQ(seen, (std::set<int>{c.breakManoeuvre, 1002})) << int{c.skill};
  }
  // An able pilot holds on until 300 m.
  MakePair(MANOEUVRE_HEADON, {0, kHeight, 50000});
  FlyToward(*target_, 32768);
  ac_->ai.combatskill = 220;
  Tick(&ai::SimpleHeadOn, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_HEADON);
  EXPECT_EQ(ac_->ai.ManStep, 1);
}

TEST_F(SimpleAttackTest, HeadOnPassTimersEndTheRunInAndThePass) {
  MakePair(MANOEUVRE_HEADON, {0, kHeight, 400000});
  FlyToward(*target_, 32768);
  Tick(&ai::SimpleHeadOn, *ac_);
  EXPECT_EQ(ac_->manoeuvretime, 2000 - FrameTime());
  ac_->SetTimer(1);
  Tick(&ai::SimpleHeadOn, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);

  MakePair(MANOEUVRE_HEADON, {0, kHeight, 400000});
  FlyToward(*target_, 32768);  // the aircraft is ahead of the target, not behind it
  ac_->ai.ManStep = 2;
  ac_->SetTimer(1);
  Tick(&ai::SimpleHeadOn, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

// ---- Strafing ----

TEST_F(SimpleAttackTest, StraffeNeedsALandedOrTaxiingAircraft) {
  MakePair(MANOEUVRE_STRAFFE, {0, 0, 300000});
  target_->vel_ = 150000;
  Tick(&ai::SimpleStraffe, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);

  MakePair(MANOEUVRE_STRAFFE, {0, 0, 300000});
  ac_->ai.unfriendly = nullptr;
  Tick(&ai::SimpleStraffe, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

TEST_F(SimpleAttackTest, StraffeRunsInDivesAndClimbsAway) {
  MakePair(MANOEUVRE_STRAFFE, {0, 0, 350000});
  target_->vel_ = 0;
  Tick(&ai::SimpleStraffe, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);  // lined up inside 5 km
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  ac_->World = {0, 8000, 300000};  // low over the ground, 500 m short
  Tick(&ai::SimpleStraffe, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(ac_->manoeuvretime, 1500);
  const int ticks = RunWhile(&ai::SimpleStraffe, *ac_, MANOEUVRE_STRAFFE, 1000);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_NEAR(ticks * FrameTime(), 1500, FrameTime());
  EXPECT_GT(AngleSigned(ac_->pitch), 0);

  // Already inside 750 m in the run-in: straight to the climb with a countdown of 20 s.
  MakePair(MANOEUVRE_STRAFFE, {0, 0, 70000});
  target_->vel_ = 0;
  ac_->World.Y = 20000;
  ac_->ai.ManStep = 1;
  Tick(&ai::SimpleStraffe, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(ac_->manoeuvretime, 2000);
}

TEST_F(SimpleAttackTest, StraffeFiresInItsDiveWhenTheAimIsGood) {
  if (!GunsBuilt()) GTEST_SKIP() << "FireGuns does not set the re-fire countdown yet";
  MakePair(MANOEUVRE_STRAFFE, {0, kHeight - 3000, 40000});
  target_->vel_ = 0;
  ac_->ai.ManStep = 2;
  ac_->CalcRangeHdgPitch(target_->World);
  ac_->pitch = Intercept().pitch;
  Tick(&ai::SimpleStraffe, *ac_);
  EXPECT_TRUE(simpletest::RefireSet(*ac_));
}

// ---- Slashing attack ----

TEST_F(SimpleAttackTest, SlashingAttackPhases) {
  MakePair(MANOEUVRE_SLASHINGATTACK, {0, kHeight, 300000});
  ac_->ai.unfriendly = nullptr;
  Tick(&ai::SimpleSlashingAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);

  // Far and lined up: step 1 until the timer, then back to the choice.
  MakePair(MANOEUVRE_SLASHINGATTACK, {0, kHeight, 300000});
  ac_->fly.thrustpercent = 0;
  Tick(&ai::SimpleSlashingAttack, *ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  EXPECT_EQ(ac_->manoeuvretime, 1000 - FrameTime());
  ac_->SetTimer(1);
  Tick(&ai::SimpleSlashingAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);

  // Inside 500 m and lined up: the slash, ending inside 100 m.
  MakePair(MANOEUVRE_SLASHINGATTACK, {0, kHeight, 40000});
  Tick(&ai::SimpleSlashingAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 2000);
  target_->World.Z = 8000;  // the led aim point about 90 m off
  Tick(&ai::SimpleSlashingAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// The slash banks 60 degrees to the side of the target's heading line, biased along the roll.
TEST_F(SimpleAttackTest, SlashingAttackBanksToTheSideOfTheTarget) {
  struct Case {
    SLong targetX;
    int sign;
  };
  for (const Case c : {Case{8000, 1}, Case{-20000, -1}}) {
    MakePair(MANOEUVRE_SLASHINGATTACK, {c.targetX, kHeight, 30000});
    ac_->ai.ManStep = 2;
    ac_->SetTimer(2000);
    Tick(&ai::SimpleSlashingAttack, *ac_);
    EXPECT_EQ(AngleSigned(ac_->roll) > 0 ? 1 : -1, c.sign) << c.targetX;
  }
}

// ---- Up and under ----

TEST_F(SimpleAttackTest, UpAndUnderDropsBehindAndBelowThenClimbsIntoTheTurningFight) {
  MakePair(MANOEUVRE_UPANDUNDER, {0, kHeight, 300000});
  ac_->ai.unfriendly = nullptr;
  Tick(&ai::SimpleUpAndUnder, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);

  MakePair(MANOEUVRE_UPANDUNDER, {0, kHeight + 10000, 30000});  // the aircraft at the point
  Tick(&ai::SimpleUpAndUnder, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 3000);
  target_->World.Z = 15000;
  Tick(&ai::SimpleUpAndUnder, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->manoeuvretime, 1500);
}

TEST_F(SimpleAttackTest, UpAndUnderEndsOnItsTimerInEitherStep) {
  for (UByte step : {UByte{1}, UByte{2}}) {
    MakePair(MANOEUVRE_UPANDUNDER, {0, kHeight, 300000});
    ac_->ai.ManStep = step;
    ac_->SetTimer(1);
    Tick(&ai::SimpleUpAndUnder, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION) << int{step};
  }
}

// ---- Peel-off ----

TEST_F(SimpleAttackTest, PeelOffNeedsSpeedAndHeight) {
  MakePair(MANOEUVRE_PEELOFF, {0, kHeight, 300000});
  ac_->vel_ = static_cast<SLong>(0.55 * medium_->Maxvel());
  Tick(&ai::SimplePeelOff, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);

  MakePair(MANOEUVRE_PEELOFF, {0, kHeight, 300000});
  ac_->World.Y = 15000;
  Tick(&ai::SimplePeelOff, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

TEST_F(SimpleAttackTest, PeelOffLevelsRollsAndPullsUpThenGoesForTheTarget) {
  MakePair(MANOEUVRE_PEELOFF, {50000, kHeight, 300000});  // right of the nose
  Tick(&ai::SimplePeelOff, *ac_);
  EXPECT_EQ(ac_->ai.desiredroll, 16384);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  const int level = RunWhile(
      [](AirStruc& a) {
        ai::SimplePeelOff(a);
        if (a.ai.ManStep != 1) a.ai.manoeuvre = MANOEUVRE_SELECT;
      },
      *ac_, MANOEUVRE_PEELOFF, 1000);
  EXPECT_NEAR((level + 1) * FrameTime(), 200, FrameTime());
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->ai.desiredpitch, 8192);
  ac_->ai.manoeuvre = MANOEUVRE_PEELOFF;
  const int pull = RunWhile(
      [](AirStruc& a) {
        ai::SimplePeelOff(a);
        if (a.ai.ManStep != 2) a.ai.manoeuvre = MANOEUVRE_SELECT;
      },
      *ac_, MANOEUVRE_PEELOFF, 1000);
  EXPECT_NEAR(pull * FrameTime(), 200, FrameTime());
  EXPECT_EQ(ac_->ai.ManStep, 3);
  EXPECT_GT(AngleSigned(ac_->pitch), 0);
  ac_->ai.manoeuvre = MANOEUVRE_PEELOFF;
  const int chase = RunWhile(&ai::SimplePeelOff, *ac_, MANOEUVRE_PEELOFF, 1000);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_NEAR(chase * FrameTime(), 1000, FrameTime());
}

// Not level when the timer runs out: it waits one more countdown, then pulls up all the same.
TEST_F(SimpleAttackTest, PeelOffWaitsOnceMoreForLevelFlight) {
  MakePair(MANOEUVRE_PEELOFF, {0, kHeight, 300000});
  ac_->ai.ManStep = 1;
  ac_->SetTimer(1);
  ac_->roll = ANGLES(20000);
  Tick(&ai::SimplePeelOff, *ac_);
  EXPECT_NE(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 200);
  ac_->roll = ANGLES(20000);
  ac_->SetTimer(1);
  Tick(&ai::SimplePeelOff, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
}

// With the player's aircraft within 25 m and 45 to 135 degrees to the right the pull-up is
// steeper: 60 degrees when the player lies below, else 120.
TEST_F(SimpleAttackTest, PeelOffPullsUpHarderBesideThePlayer) {
  struct Case {
    Coords3D playerOffset;
    SWord pitch;
  };
  const Case cases[] = {
      {{2000, 0, 0}, 21845}, {{2000, -500, 0}, 10923}, {{-2000, 0, 0}, 8192},
      {{0, 0, 2000}, 8192},  {{3000, 0, 0}, 8192},
  };
  for (const Case& c : cases) {
    MakePair(MANOEUVRE_PEELOFF, {0, kHeight, 300000});
    TestAircraft* player = Make(fighter_.get(), NextUid(1), combattest::kRaf,
                                {c.playerOffset.X, kHeight + c.playerOffset.Y, c.playerOffset.Z});
    Persons2::PlayerGhostAC = player;
    ac_->ai.ManStep = 1;
    ac_->SetTimer(1);
    Tick(&ai::SimplePeelOff, *ac_);
    EXPECT_EQ(ac_->ai.desiredpitch, c.pitch) << c.playerOffset.X << " " << c.playerOffset.Y;
    Persons2::PlayerGhostAC = nullptr;
  }
}

// ---- Flying through cloud ----

// The aim is where the target will be in 10 s, or in 30 s when the cloud hides it (the
// landscape's line of sight); ten slices of 300 cs follow.
TEST_F(SimpleAttackTest, FlyThroughCloudFliesForWhereTheTargetWillBeForTenSlices) {
  struct Case {
    bool clear;
    SLong heading;  // east at 100 m/s from 1 km north: 1 km east (45 degrees) or 3 km
  };
  for (const Case c : {Case{true, 8192}, Case{false, 13029}}) {
    SCOPED_TRACE(c.clear);
    LandscapeHooks hooks = GetLandscapeHooks();
    hooks.lineOfSightClear = c.clear ? +[](const Coords3D&, const Coords3D&) { return true; }
                                     : +[](const Coords3D&, const Coords3D&) { return false; };
    SetLandscapeHooks(hooks);
    MakePair(MANOEUVRE_FLYTHROUGHCLOUD, {0, kHeight, 100000});
    FlyToward(*target_, 16384);
    Tick(&ai::SimpleFlyThroughCloud, *ac_);
    EXPECT_EQ(ac_->ai.unfriendly, nullptr);
    EXPECT_EQ(target_->ai.attacker, nullptr);
    EXPECT_NEAR(ac_->ai.desiredhdg, c.heading, 20);
    EXPECT_EQ(ac_->manoeuvretime, 300 - FrameTime());
    EXPECT_GT(AngleSigned(ac_->roll), 0);
    const int ticks = RunWhile(&ai::SimpleFlyThroughCloud, *ac_, MANOEUVRE_FLYTHROUGHCLOUD, 2000);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
    EXPECT_NEAR((ticks + 1) * FrameTime(), 3000, 10 * FrameTime());
  }
}

// ---- Bail-out ----

std::vector<AirStruc*>& BailedOut() {
  static std::vector<AirStruc*> list;
  return list;
}

class SimpleBailOutTest : public SimpleAttackTest {
 protected:
  void SetUp() override {
    SimpleAttackTest::SetUp();
    BailedOut().clear();
    LossHooks hooks = GetLossHooks();
    hooks.bailOut = [](AirStruc& a, World&) { BailedOut().push_back(&a); };
    SetLossHooks(hooks);
  }
};

TEST_F(SimpleBailOutTest, ThePilotGoesAtOnceAndTheAttackerLetsGo) {
  MakePair(MANOEUVRE_BAILOUT, {0, kHeight, 100000});
  target_->ai.unfriendly = ac_;
  ac_->fly.thrustpercent = 100;
  Tick(&ai::SimpleBailOut, *ac_);
  EXPECT_EQ(ac_->fly.pModel->BailOut, 1);
  EXPECT_EQ(ac_->fly.thrustpercent, 0);
  EXPECT_EQ(BailedOut(), std::vector<AirStruc*>{ac_});
  EXPECT_EQ(target_->ai.unfriendly, nullptr);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_NE(AngleSigned(ac_->roll), 0);

  int ticks = 0;
  while (ac_->ai.ManStep == 1 && ticks < 500) {
    Tick(&ai::SimpleBailOut, *ac_);
    ++ticks;
  }
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_GT(std::abs(AngleSigned(ac_->roll)), 24576);
  EXPECT_EQ(ac_->manoeuvretime, 100);
  EXPECT_EQ(BailedOut().size(), 1u);
}

// When its time is up an RAF aircraft's buddy reports the bail-out to the group leader about
// one time in 20, and the leader answers; a Luftwaffe aircraft's never.
TEST_F(SimpleBailOutTest, TheRafChatterComesOneTimeInTwenty) {
  for (int side : {combattest::kRaf, kLuftwaffe}) {
    MakePair(MANOEUVRE_BAILOUT, {0, kHeight, 100000});
    TestAircraft* buddy = Attacker(NextUid(1), {0, kHeight, 10000}, target_, MANOEUVRE_BAILOUT);
    ac_->SetNationality(side);
    JoinFlight(*buddy, *ac_);
    routetest::Radios().clear();
    for (int trial = 0; trial < 200; ++trial) {
      ac_->ai.ManStep = 2;
      ac_->SetTimer(1);
      Tick(&ai::SimpleBailOut, *ac_);
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BAILOUT);
      EXPECT_NE(ac_->ai.ManStep, 2);
    }
    int seen = 0;
    int answered = 0;
    for (const routetest::Call& call : routetest::Radios()) {
      if (call.script == 66600) {
        ++seen;
        EXPECT_EQ(call.caller, buddy);
      }
      if (call.script == 66601) ++answered;
    }
    if (side == combattest::kRaf) {
      EXPECT_GT(seen, 0);
      EXPECT_LT(seen, 40);
      EXPECT_EQ(answered, seen);
    } else {
      EXPECT_EQ(seen + answered, 0);
    }
  }
}

}  // namespace
