// The manual executor's pursuit family, head-on attack and break turn: their countdowns, exits,
// successors and the requests they raise themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/routines/flight_path.h"
#include "manual_test_support.h"

namespace {

using namespace manualtest;
namespace manual = ai::manual;

using Routine = void (*)(AirStruc&);

class PursuitTest : public ManualTest {
 protected:
  // The attacker heading north at (0, kHeight, 0); the target ahead at the distance, flying
  // north too.
  void Place(SLong metres, SLong targetClass = 2) {
    ac_ = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_TURNINGFIGHT);
    ac_->fly.pModel->Vel = {0.0f, 0.0f, 100.0f};
    target_ =
        Plane(targetClass, kSpitfire, kLuftwaffeSide, {0, kHeight, metres * 100}, MANOEUVRE_SELECT);
    Target(*ac_, target_);
  }
  // The intercept from the aircraft to its target, as the combat step leaves it.
  void Aim() { ac_->CalcRangeHdgPitch(target_->World); }
  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

TEST_F(PursuitTest, FirstStepCountdownBySkillAndTargetClass) {
  struct Case {
    int skill;
    SLong targetClass;
    UWord countdown;
  } cases[] = {
      {0, 2, 1700}, {179, 2, 1700}, {179, 1, 1700}, {180, 2, 2500}, {100, 0, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skill " << c.skill << " class " << c.targetClass);
    Place(1000, c.targetClass);
    ac_->ai.combatskill = static_cast<UByte>(c.skill);
    Laws(*ac_).Raise(ACMRecord::LIFT_LIMIT2);
    Laws(*ac_).maxdeltaforclosework = 0.2f;
    Aim();
    manual::TurningFight(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    EXPECT_EQ(ac_->manoeuvretime, c.countdown - kTick);
    EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
    EXPECT_FALSE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));  // a clean control state
  }
}

// An unskilled pilot (or any under the novice rule) gives up the pursuit close in; the
// climbing attacks turn into a barrel-roll attack instead.
TEST_F(PursuitTest, UnskilledExitsByRoutineAndRange) {
  struct Case {
    const char* name;
    Routine routine;
    UByte manoeuvre;
    int skill;
    bool novice;
    SLong metres;
    UByte after;
  } cases[] = {
      {"stay on tail, skill 0, 500 m", manual::StayOnTail, MANOEUVRE_STAYONTAIL, 0, false, 500,
       MANOEUVRE_TRANSITION},
      {"stay on tail, skill 0, 501 m", manual::StayOnTail, MANOEUVRE_STAYONTAIL, 0, false, 501,
       MANOEUVRE_STAYONTAIL},
      {"stay on tail, skill 1", manual::StayOnTail, MANOEUVRE_STAYONTAIL, 1, false, 300,
       MANOEUVRE_STAYONTAIL},
      {"stay on tail, novice rule", manual::StayOnTail, MANOEUVRE_STAYONTAIL, 200, true, 300,
       MANOEUVRE_TRANSITION},
      {"snap shot, skill 0", manual::SnapShot, MANOEUVRE_SNAPSHOT, 0, false, 300,
       MANOEUVRE_TRANSITION},
      {"up and under, skill 0, 600 m", manual::UpAndUnder, MANOEUVRE_UPANDUNDER, 0, false, 600,
       MANOEUVRE_TRANSITION},
      {"up and under, skill 0, 601 m", manual::UpAndUnder, MANOEUVRE_UPANDUNDER, 0, false, 601,
       MANOEUVRE_UPANDUNDER},
      {"turn to heading and pitch, skill 44", manual::TurnToHdgAndPitch,
       MANOEUVRE_TURNTOHDGANDPITCH, 44, false, 300, MANOEUVRE_BARRELROLLATTACK},
      {"turn to heading and pitch, skill 45", manual::TurnToHdgAndPitch,
       MANOEUVRE_TURNTOHDGANDPITCH, 45, false, 300, MANOEUVRE_TURNTOHDGANDPITCH},
      {"turn to heading and pitch, 301 m", manual::TurnToHdgAndPitch, MANOEUVRE_TURNTOHDGANDPITCH,
       0, false, 301, MANOEUVRE_TURNTOHDGANDPITCH},
      {"intercept high, skill 44", manual::InterceptHigh, MANOEUVRE_INTERCEPTHIGH, 44, false, 300,
       MANOEUVRE_BARRELROLLATTACK},
      {"intercept low, novice rule", manual::InterceptLow, MANOEUVRE_INTERCEPTLOW, 200, true, 300,
       MANOEUVRE_BARRELROLLATTACK},
      {"turning fight never", manual::TurningFight, MANOEUVRE_TURNINGFIGHT, 0, true, 100,
       MANOEUVRE_TURNINGFIGHT},
      {"stay with prey never", manual::StayWithPrey, MANOEUVRE_STAYWITHPREY, 0, true, 100,
       MANOEUVRE_STAYWITHPREY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLX_Values.Novice_AI = c.novice;
    Place(c.metres);
    ac_->ai.manoeuvre = c.manoeuvre;
    ac_->ai.combatskill = static_cast<UByte>(c.skill);
    ac_->ai.ManStep = 1;
    ac_->SetTimer(1000);
    Aim();
    c.routine(*ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.after);
    if (c.after == MANOEUVRE_BARRELROLLATTACK || c.after == MANOEUVRE_TRANSITION) {
      EXPECT_EQ(ac_->ai.ManStep, 0);
    } else {
      EXPECT_EQ(ac_->ai.ManStep, 1);
    }
  }
}

TEST_F(PursuitTest, TheClimbingAttacksNeedATarget) {
  for (Routine r : {manual::UpAndUnder, manual::TurnToHdgAndPitch, manual::InterceptHigh,
                    manual::InterceptLow}) {
    TestAircraft* ac = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_INTERCEPTHIGH);
    r(*ac);
    EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_SELECT);
  }
}

TEST_F(PursuitTest, AnUnskilledPilotAttacksFromBelowAtReducedThrottle) {
  for (Routine r : {manual::UpAndUnder, manual::InterceptHigh, manual::InterceptLow}) {
    Place(2000);
    ac_->ai.combatskill = 0;
    ac_->fly.thrustpercent = 100;
    Aim();
    r(*ac_);
    EXPECT_EQ(ac_->fly.thrustpercent, 64);  // 80 % on the simple throttle's square law
  }
  Place(2000);
  ac_->ai.combatskill = 1;
  ac_->fly.thrustpercent = 100;
  manual::UpAndUnder(*ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  Place(2000);
  ac_->ai.combatskill = 0;
  ac_->fly.thrustpercent = 100;
  manual::SnapShot(*ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
}

// When the countdown runs out a skilled pilot close behind a fighter keeps fighting for 10 s
// more; otherwise the pursuit ends.
TEST_F(PursuitTest, TheCountdownEndsThePursuitUnlessItKeepsFighting) {
  Place(300);
  ac_->ai.combatskill = 200;
  ac_->ai.ManStep = 1;
  ac_->SetTimer(kTick);
  Aim();
  manual::TurningFight(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(ac_->manoeuvretime, 1000);

  Place(700);
  ac_->ai.combatskill = 200;
  ac_->ai.ManStep = 1;
  ac_->SetTimer(kTick);
  Aim();
  manual::TurningFight(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

TEST_F(PursuitTest, InterceptsBeyond500MetresClimbTowardTheTarget) {
  Place(1000);
  target_->World = {0, kHeight + 10000, 100000};
  Aim();
  const SLong pitchTo = AngleSigned(Intercept().pitch);
  manual::InterceptHigh(*ac_);
  EXPECT_NEAR(PitchAsked(*ac_), pitchTo - 183, 1);
  EXPECT_EQ(RollAsked(*ac_), 0);

  // A target due east: the hard bank of the bank table, to the right.
  target_->World = {100000, kHeight, 0};
  ModelStep(*ac_);
  Aim();
  manual::InterceptLow(*ac_);
  EXPECT_EQ(RollAsked(*ac_), 15110);
}

// The snap shot leads its target by the target's velocity over the rounds' time of flight,
// only while its flight path points at the target. (The intercept the routine leaves behind is
// the aim point's, unless the steering law changes it.)
TEST_F(PursuitTest, TheSnapShotLeadsOnlyWithItsFlightPathOnTheTarget) {
  Place(300);
  static_cast<ComplexPlaneInit*>(ac_->classtype)->PFields().MuzzleVelocity = 8000;
  target_->vel_x = 1000000;  // crossing to the east at 100 m/s
  target_->vel_z = 0;
  Aim();
  manual::SnapShot(*ac_);
  // 1e6 x (30000 / 8000) / 1000 = 3750 cm to the east at 300 m.
  const SLong led = AngleSigned(Intercept().hdg);
  ac_->CalcRangeHdgPitch({3750, kHeight, 30000});
  EXPECT_NEAR(led, AngleSigned(Intercept().hdg), 2);
  EXPECT_GT(led, 0);

  // Flight path 40 degrees off the bearing: no lead.
  ac_->ai.ManStep = 0;
  ac_->fly.pModel->Vel = {64.3f, 0.0f, 76.6f};
  Aim();
  manual::SnapShot(*ac_);
  EXPECT_EQ(AngleSigned(Intercept().hdg), 0);
}

// ---- Head-on attack ----

class HeadOnTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    ac_ = Fighter(kRafSide, {0, kHeight + 100000, 0}, MANOEUVRE_HEADONATTACK);
    target_ = Fighter(kLuftwaffeSide, {0, kHeight, 1000000});
    Target(*ac_, target_);
  }
  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

TEST_F(HeadOnTest, FirstStepAttacksTheTargetGroupsLeaderFromAbove) {
  TestAircraft* lead = Fighter(kLuftwaffeSide, {2000, kHeight, 1000000});
  Flight({lead, target_});
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.unfriendly, lead);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 6000);
  EXPECT_EQ(Laws(*ac_).thrustRequest, 90);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::RUDDER));
  EXPECT_EQ(Laws(*ac_).CtrlRudder, 0);

  // Lower than its target: no head-on attack.
  TestAircraft* low = Fighter(kRafSide, {0, kHeight - 1, 0}, MANOEUVRE_HEADONATTACK);
  Target(*low, lead);
  manual::HeadOnAttack(*low);
  EXPECT_EQ(low->ai.manoeuvre, MANOEUVRE_SELECT);
}

// Both flying north at the same speed: the closing speed in x and z is 0, and the aim point's
// lead takes the clamp's end, 6000 cs in each axis: half the target's velocity x 1.2 s.
TEST_F(HeadOnTest, EqualVelocitiesLeadByTheClampsEnd) {
  for (TestAircraft* a : {ac_, target_}) {
    a->vel_x = a->vel_y = 0;
    a->vel_z = 1000000;
  }
  ac_->ai.ManStep = 1;
  ac_->SetTimer(6000);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  // Aim: 2 km ahead of the target, 750 m above, plus 1e6 x 0.5 x 0.0001 x 12000 = 6 km.
  const SLong range = Intercept().range;
  ac_->CalcRangeHdgPitch({0, kHeight + 75000, 1000000 + 200000 + 600000});
  EXPECT_NEAR(range, Intercept().range, 20);  // the sine table's rounding
  EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));
  EXPECT_TRUE(Raised(*ac_, ACMRecord::FAST_ROLL));
}

TEST_F(HeadOnTest, ReachingTheAimPointRollsInverted) {
  // Head on, 40 m short of the point 2 km ahead of the target and 750 m above it (the
  // point's lead does not count for reaching it).
  target_->World = {0, kHeight, 0};
  ac_->World = {0, kHeight + 75000, 200000 - 4000};
  ac_->ai.ManStep = 1;
  ac_->SetTimer(6000);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
}

// Roll inverted past 170 degrees, pull through to within 90 degrees, then the attack run.
TEST_F(HeadOnTest, RollAndPullThroughPhases) {
  ac_->ai.ManStep = 2;
  ac_->SetTimer(3000);
  ac_->roll = ANGLES(30948);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(std::abs(RollAsked(*ac_)), 32768);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::ELEVATOR));
  EXPECT_EQ(Laws(*ac_).elevatorDemand, 0);
  EXPECT_EQ(Laws(*ac_).CtrlRudder, 0);
  ac_->roll = ANGLES(-30949);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 3);

  ModelStep(*ac_);
  ac_->roll = ANGLES(16384);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 3);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
  EXPECT_TRUE(Raised(*ac_, ACMRecord::AILERON));
  EXPECT_EQ(Laws(*ac_).aileronDemand, 0);
  ac_->roll = ANGLES(16383);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 4);
  EXPECT_EQ(ac_->manoeuvretime, 1000);
}

TEST_F(HeadOnTest, TheAttackRunBreaksAwayInside350Metres) {
  ac_->ai.ManStep = 4;
  ac_->SetTimer(1000);
  ac_->pitch = ANGLES(-9000);  // steep: full pull
  target_->World = {0, kHeight + 100000 - 20000, 40000};
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 4);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
  EXPECT_FALSE(Raised(*ac_, ACMRecord::PITCH));

  ModelStep(*ac_);
  ac_->pitch = ANGLES(0);
  target_->World = {0, kHeight + 100000, 34000};
  manual::HeadOnAttack(*ac_);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));
  EXPECT_EQ(ac_->ai.ManStep, 5);
  EXPECT_EQ(ac_->manoeuvretime, 200);

  // Break away: wings level, the elevator by the pitch, until the countdown ends.
  ac_->pitch = ANGLES(1000);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(Laws(*ac_).elevatorDemand, 2 * 1000 + 16384);
  EXPECT_EQ(RollAsked(*ac_), 0);
  ac_->SetTimer(kTick);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

TEST_F(HeadOnTest, TheAttackRunEndsOnItsCountdown) {
  ac_->ai.ManStep = 4;
  ac_->SetTimer(kTick);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

// Over a vic of three and a Schwarm of four laid out as the loader lays them out: the group's
// first aircraft goes for the head of the target's group and leads the run-in; a wingman keeps
// its target and, with its group leader not in the attack, gives it up.
TEST_F(HeadOnTest, OnlyTheGroupsFirstAircraftLeadsTheRunIn) {
  for (const grouplayout::GroupShape& shape : grouplayout::kShapes) {
    for (int at = 0; at < shape.size; ++at) {
      SCOPED_TRACE(testing::Message() << shape.name << ", place " << at);
      std::vector<TestAircraft*> ours;
      for (int m = 0; m < shape.size; ++m) {
        ours.push_back(
            Fighter(kRafSide, {5000 * m, kHeight + 100000, -5000 * m}, MANOEUVRE_HEADONATTACK));
      }
      grouplayout::LayOut(ours, shape);
      for (size_t m = 0; m < ours.size(); ++m) {
        if (m != static_cast<size_t>(at)) ours[m]->ai.manoeuvre = MANOEUVRE_SELECT;
      }
      ac_ = ours[static_cast<size_t>(at)];
      target_ = Fighter(kLuftwaffeSide, {0, kHeight, 1000000});
      Target(*ac_, target_);
      TestAircraft* head = Fighter(kLuftwaffeSide, {2000, kHeight, 1000000});
      Flight({head, target_});
      manual::HeadOnAttack(*ac_);
      EXPECT_EQ(ac_->ai.unfriendly, at == 0 ? head : target_);
      EXPECT_EQ(ac_->ai.ManStep, 1);
      manual::HeadOnAttack(*ac_);
      EXPECT_EQ(ac_->ai.manoeuvre, at == 0 ? MANOEUVRE_HEADONATTACK : MANOEUVRE_TRANSITION);
    }
  }
}

// A wingman keeps station on its group leader (even a stopped one) and, once the leader rolls
// in, takes the first of the leader's target's followers whose place has its own bit 4 (both
// groups laid out as the loader lays them out).
TEST_F(HeadOnTest, WingmenFollowTheLeaderThenPickTheirOwnTargets) {
  TestAircraft* lead = Fighter(kRafSide, {-5000, kHeight + 100000, 0}, MANOEUVRE_HEADONATTACK);
  TestAircraft* other = Fighter(kRafSide, {5000, kHeight + 100000, 0}, MANOEUVRE_HEADONATTACK);
  Flight({lead, ac_, other});
  TestAircraft* t16 = Fighter(kLuftwaffeSide, {2000, kHeight, 1000000});
  TestAircraft* t32 = Fighter(kLuftwaffeSide, {4000, kHeight, 1000000});
  Flight({target_, t16, t32});
  Target(*lead, target_);

  lead->vel_ = 0;
  lead->CalcVelXYZ();
  ac_->ai.ManStep = 1;
  ac_->SetTimer(6000);
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::THRUST));
  EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));

  lead->ai.ManStep = 2;
  manual::HeadOnAttack(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->ai.unfriendly, t16);  // place 16: bit 4 set

  Target(*other, target_);
  other->ai.ManStep = 1;
  other->SetTimer(6000);
  manual::HeadOnAttack(*other);
  EXPECT_EQ(other->ai.ManStep, 2);
  EXPECT_EQ(other->ai.unfriendly, t32);  // place 32: bit 4 clear
}

// A wingman waiting in step 1 gives up when its leader leaves the head-on attack, or when the
// countdown of step 0 runs out before the leader rolls in; otherwise it waits on.
TEST_F(HeadOnTest, AWingmanWaitsNoLongerThanItsLeaderOrItsCountdown) {
  struct Case {
    const char* name;
    UByte leaderManoeuvre;
    UByte leaderStep;
    UWord countdown;
    UByte manoeuvre;
    UByte step;
  } cases[] = {
      {"the leader still runs in", MANOEUVRE_HEADONATTACK, 1, 6000, MANOEUVRE_HEADONATTACK, 1},
      {"the leader rolls in", MANOEUVRE_HEADONATTACK, 2, 6000, MANOEUVRE_HEADONATTACK, 2},
      {"the countdown runs out", MANOEUVRE_HEADONATTACK, 1, kTick, MANOEUVRE_TRANSITION, 0},
      {"the leader chooses again", MANOEUVRE_SELECT, 0, 6000, MANOEUVRE_TRANSITION, 0},
      {"the leader turns to fight", MANOEUVRE_TURNINGFIGHT, 2, 6000, MANOEUVRE_TRANSITION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAircraft* lead = Fighter(kRafSide, {-5000, kHeight + 100000, 0}, c.leaderManoeuvre);
    TestAircraft* wingman = Fighter(kRafSide, {0, kHeight + 100000, 0}, MANOEUVRE_HEADONATTACK);
    Flight({lead, wingman});
    Target(*lead, target_);
    Target(*wingman, target_);
    lead->ai.ManStep = c.leaderStep;
    wingman->ai.ManStep = 1;
    wingman->SetTimer(c.countdown);
    manual::HeadOnAttack(*wingman);
    EXPECT_EQ(wingman->ai.manoeuvre, c.manoeuvre);
    EXPECT_EQ(wingman->ai.ManStep, c.step);
  }
}

// ---- Break turn ----

class BreakTurnTest : public ManualTest {};

TEST_F(BreakTurnTest, TheBf110HoldsItsBreakLonger) {
  struct Case {
    SLong code;
    UWord countdown;
  } cases[] = {{kBf110, 830}, {kSpitfire, 700}, {kJu87, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TestAircraft* ac = Plane(2, c.code, kRafSide, {0, kHeight, 0}, MANOEUVRE_BREAKTURN);
    manual::BreakTurn(*ac);
    EXPECT_EQ(ac->ai.ManStep, 1);
    EXPECT_EQ(ac->manoeuvretime, c.countdown - kTick);
    EXPECT_EQ(Laws(*ac).thrustRequest, 100);
    EXPECT_EQ(Laws(*ac).CtrlRudder, 0);
    int ticks = 1;
    while (ac->ai.manoeuvre == MANOEUVRE_BREAKTURN && ticks < 1000) {
      manual::BreakTurn(*ac);
      ++ticks;
    }
    EXPECT_EQ(ticks, c.countdown / kTick + (c.countdown % kTick != 0));
    EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TRANSITION);
  }
}

// A good flyer breaks 85 degrees toward the attacker's side; a poor one 60 degrees to a random
// side. A good flyer with no attacker known breaks 85 degrees to a random side, whatever
// intercept another routine left behind (here one to the right).
TEST_F(BreakTurnTest, TheBreakSide) {
  constexpr SLong kNone = 0;
  struct Case {
    const char* name;
    int skill;
    SLong enemyX;  // kNone: no target
    UWord draw;
    SLong bank;
  } cases[] = {
      {"skilled, attacker to the right", 200, 100000, 0, 15474},
      {"skilled, attacker to the left", 200, -100000, 0, -15474},
      {"poor, low draw", 120, 100000, 32768, -10923},
      {"poor, high draw", 120, 100000, 32769, 10923},
      {"skilled, no target, low draw", 200, kNone, 32768, -15474},
      {"skilled, no target, high draw", 200, kNone, 32769, 15474},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAircraft* ac = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_BREAKTURN);
    ac->ai.combatskill = static_cast<UByte>(c.skill);
    if (c.enemyX != kNone) {
      TestAircraft* enemy = Fighter(kLuftwaffeSide, {c.enemyX, kHeight, -20000});
      Target(*ac, enemy);
    } else {
      ac->CalcRangeHdgPitch({100000, kHeight, 0});  // a stale intercept, to the right
    }
    assesstest::NextRnd(c.draw);
    manual::BreakTurn(*ac);
    EXPECT_EQ(ac->ai.desiredroll, c.bank);
    EXPECT_EQ(RollAsked(*ac), c.bank);
  }
}

TEST_F(BreakTurnTest, PullsOnlyOnceTheBankIsWithin5Degrees) {
  TestAircraft* ac = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_BREAKTURN);
  ac->ai.combatskill = 200;
  TestAircraft* enemy = Fighter(kLuftwaffeSide, {100000, kHeight, 0});
  Target(*ac, enemy);
  manual::BreakTurn(*ac);
  EXPECT_FALSE(Raised(*ac, ACMRecord::LIFT_LIMIT2));
  ModelStep(*ac);
  ac->roll = ANGLES(15474 - 909);
  manual::BreakTurn(*ac);
  EXPECT_FALSE(Raised(*ac, ACMRecord::LIFT_LIMIT2));
  ModelStep(*ac);
  ac->roll = ANGLES(15474 - 908);
  manual::BreakTurn(*ac);
  EXPECT_TRUE(Raised(*ac, ACMRecord::LIFT_LIMIT2));
  EXPECT_EQ(RollAsked(*ac), 15474);
}

}  // namespace
