// The manual executor's glue and homeward routines: the transition between manoeuvres, spin
// recovery, leaving the fight, regrouping and the Lufberry circle.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "core/math_lib.h"
#include "manual_test_support.h"
#include "ai/support/temp_dir.h"
#include "world/persons2.h"
#include "world/waypoint.h"

namespace {

using namespace manualtest;
using ai::manual::Disengaged;
using ai::manual::Lufberry;
using ai::manual::Regroup;
using ai::manual::SpinRecovery;
using ai::manual::Transition;

// ---- Transition ----

class TransitionTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    ac_ = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_TRANSITION);
  }
  TestAircraft* ac_ = nullptr;
};

TEST_F(TransitionTest, FirstStepStartsCleanWithTheThrottleAndCountdown) {
  Laws(*ac_).Raise(ACMRecord::LIFT_LIMIT2);
  ac_->pitch = ANGLES(3000);  // not level: the step after stays
  Transition(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_FALSE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
  EXPECT_TRUE(Raised(*ac_, ACMRecord::THRUST));
  EXPECT_EQ(Laws(*ac_).thrustRequest, 90);
  EXPECT_EQ(ac_->manoeuvretime, 1000 - kTick);
  // Level: wings and nose on the horizon.
  EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));
  EXPECT_TRUE(Raised(*ac_, ACMRecord::FAST_ROLL));
  EXPECT_EQ(PitchAsked(*ac_), 0);
  EXPECT_EQ(RollAsked(*ac_), 0);

  TestAircraft* novice = Fighter(kRafSide, {0, kHeight, 50000}, MANOEUVRE_TRANSITION);
  TLX_Values.Novice_AI = true;
  TLX_Values.Novice_AI_Airspeed_Fraction = 0.7f;
  Transition(*novice);
  EXPECT_EQ(Laws(*novice).thrustRequest, 70);
}

// The aircraft waits in step 1 while its pitch or roll is at the tolerance or beyond, and goes
// on just inside it.
TEST_F(TransitionTest, LevelToleranceBySkill) {
  struct Case {
    int skill;
    bool terminator;
    SLong tolerance;
  } cases[] = {
      {0, false, 909},   {89, false, 909},   {90, false, 1092},  {164, false, 1092},
      {170, false, 909}, {180, false, 1274}, {254, false, 1274}, {255, false, 909},
      {0, true, 1456},   {200, true, 1456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skill " << c.skill << " terminator " << c.terminator);
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
    ac_->ai.combatskill = static_cast<UByte>(c.skill);
    ac_->ai.manoeuvre = MANOEUVRE_TRANSITION;
    ac_->ai.ManStep = 0;
    ac_->roll = ANGLES(0);
    ac_->pitch = ANGLES(c.tolerance);
    Transition(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    ac_->pitch = ANGLES(0);
    ac_->roll = ANGLES(-c.tolerance);
    Transition(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    ac_->roll = ANGLES(c.tolerance - 1);
    ac_->pitch = ANGLES(1 - c.tolerance);
    Transition(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 2);
  }
}

TEST_F(TransitionTest, TheCountdownEndsTheWaitEvenWhenNotLevel) {
  ac_->roll = ANGLES(8000);
  Transition(*ac_);
  ASSERT_EQ(ac_->ai.ManStep, 1);
  ac_->SetTimer(kTick);
  Transition(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
}

// Without a pending engagement the second step ends on the next tick, whatever the skill and
// the target's distance.
TEST_F(TransitionTest, WithoutPendingEngagementSelectOnTheNextTick) {
  TestAircraft* enemy = Fighter(kLuftwaffeSide, {0, kHeight, 20000});
  Target(*ac_, enemy);
  for (int skill : {0, 100, 200}) {
    SCOPED_TRACE(skill);
    ac_->ai.combatskill = static_cast<UByte>(skill);
    ac_->ai.manoeuvre = MANOEUVRE_TRANSITION;
    ac_->ai.ManStep = 0;
    Transition(*ac_);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    Transition(*ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
    EXPECT_EQ(ac_->ai.ManStep, 0);
  }
  // The engagement record naming another aircraft, or engagestarted clear, is not pending.
  ac_->fly.pModel->EngageAircraft = enemy;
  ac_->fly.pModel->EngageEnemy = enemy;
  ac_->ai.engagestarted = 1;
  ac_->ai.manoeuvre = MANOEUVRE_TRANSITION;
  Transition(*ac_);
  Transition(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

// A pending engagement waits for the countdown set by skill and distance, then takes the
// engagement chooser's manoeuvre and clears the record.
TEST_F(TransitionTest, PendingEngagementWaitsBySkillAndDistance) {
  struct Case {
    int skill;
    bool terminator;
    SLong metres;
    UWord countdown;
  } cases[] = {
      {0, false, 200, 125},   {0, false, 400, 150},   {0, false, 600, 175},  {100, false, 200, 100},
      {100, false, 400, 125}, {100, false, 600, 150}, {200, false, 200, 75}, {200, false, 400, 100},
      {200, false, 600, 125}, {100, true, 200, 50},   {100, true, 400, 75},  {100, true, 600, 100},
      {80, false, 200, 150},  {255, false, 600, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skill " << c.skill << " at " << c.metres << " m");
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
    TestAircraft* enemy = Fighter(kLuftwaffeSide, {0, kHeight, c.metres * 100});
    Target(*ac_, enemy);
    ac_->ai.combatskill = static_cast<UByte>(c.skill);
    ac_->ai.manoeuvre = MANOEUVRE_TRANSITION;
    ac_->ai.ManStep = 0;
    ac_->fly.pModel->EngageAircraft = ac_;
    ac_->fly.pModel->EngageEnemy = enemy;
    ac_->ai.engagestarted = 1;
    Transition(*ac_);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->manoeuvretime, c.countdown);
    const int ticks = (c.countdown + kTick - 1) / kTick;
    for (int i = 1; i < ticks; ++i) Transition(*ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    // What the engagement chooser picks for the pair from the same random state (its rule
    // that keeps an aircraft in its transition aside). The generator starts afresh for both:
    // its stored state leaves out the draw counter.
    Math_Lib.ResetForTests();
    const SLong chosen = ai::EngagedManoeuvre(*ac_, *enemy);
    Math_Lib.ResetForTests();
    Transition(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 0);
    EXPECT_EQ(ac_->ai.manoeuvre, chosen);
    EXPECT_NE(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    EXPECT_EQ(ac_->fly.pModel->EngageAircraft, nullptr);
    EXPECT_EQ(ac_->fly.pModel->EngageEnemy, nullptr);
    EXPECT_EQ(ac_->ai.engagestarted, 0);
  }
}

TEST_F(TransitionTest, TheFirstStepTraceLineOnChannel2) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 2;
  ac_->ai.combatskill = 100;
  ac_->pitch = ANGLES(2000);
  Transition(*ac_);
  const std::string text = dir.Read("test2.txt");
  EXPECT_NE(text.find("Transition PHASE1  this= 2100 "), std::string::npos) << text;
  EXPECT_NE(text.find("pitch= 2000 roll= 0 Test= 1092 ANGLES_3Deg= 546 ANGLES_4Deg= 728 "
                      "ANGLES_2Deg= 364\n"),
            std::string::npos)
      << text;
}

// ---- Spin recovery ----

class SpinRecoveryTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    ac_ = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_SPINRECOVERY);
  }
  TestAircraft* ac_ = nullptr;
};

TEST_F(SpinRecoveryTest, TheDelayBeforeRecoveryBySkill) {
  struct Case {
    int skill;
    UWord delay;
  } cases[] = {
      {0, 200},
      {74, 200},
      {90, 150},
      {164, 150},
      {180, 100},
      {254, 100},
      // Outside the three bands the countdown already running is kept.
      {80, 77},
      {170, 77},
      {255, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    ac_->ai.combatskill = static_cast<UByte>(c.skill);
    ac_->ai.ManStep = 0;
    ac_->SetTimer(77);
    SpinRecovery(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    EXPECT_EQ(ac_->manoeuvretime, c.delay - kTick);
    EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
  }
  // The delays are settings.
  TLX_Values.Spin_AISkill_LessOrEqual_Regular = 300.0f;
  ac_->ai.combatskill = 10;
  ac_->ai.ManStep = 0;
  SpinRecovery(*ac_);
  EXPECT_EQ(ac_->manoeuvretime, 300 - kTick);
}

// The delays come from the settings file, where any number strtof takes may stand: they are
// bounded to 0..65535 cs, and one that is no number counts as the setting's default.
TEST_F(SpinRecoveryTest, DelaySettingsOutOfRangeAreBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    int skill;
    float TLXValues::*setting;
    float value;
    UWord delay;  // 0: recovery starts at once
  } cases[] = {
      {"regular, negative", 10, &TLXValues::Spin_AISkill_LessOrEqual_Regular, -5.0f, 0},
      {"regular, minus infinity", 10, &TLXValues::Spin_AISkill_LessOrEqual_Regular, -inf, 0},
      {"regular, huge", 10, &TLXValues::Spin_AISkill_LessOrEqual_Regular, 1e9f, 65535},
      {"regular, infinity", 10, &TLXValues::Spin_AISkill_LessOrEqual_Regular, inf, 65535},
      {"regular, largest", 10, &TLXValues::Spin_AISkill_LessOrEqual_Regular, 65535.0f, 65535},
      {"regular, not a number", 10, &TLXValues::Spin_AISkill_LessOrEqual_Regular, nan, 200},
      {"veteran, not a number", 100, &TLXValues::Spin_AISkill_Equal_Veteran, nan, 150},
      {"veteran, negative", 100, &TLXValues::Spin_AISkill_Equal_Veteran, -5.0f, 0},
      {"ace, not a number", 200, &TLXValues::Spin_AISkill_GreaterOrEqual_Ace, nan, 100},
      {"ace, huge", 200, &TLXValues::Spin_AISkill_GreaterOrEqual_Ace, 1e9f, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLX_Values = saved_;
    TLX_Values.*c.setting = c.value;
    ac_->ai.combatskill = static_cast<UByte>(c.skill);
    ac_->ai.ManStep = 0;
    ac_->SetTimer(77);
    SpinRecovery(*ac_);
    if (c.delay == 0) {
      EXPECT_EQ(ac_->ai.ManStep, 2);
      EXPECT_EQ(ac_->manoeuvretime, 500);
    } else {
      EXPECT_EQ(ac_->ai.ManStep, 1);
      EXPECT_EQ(ac_->manoeuvretime, c.delay - kTick);
    }
  }
}

TEST_F(SpinRecoveryTest, RudderAgainstTheYawUntilItStopsThenLevelAndTransition) {
  ac_->ai.combatskill = 200;
  Model& m = *ac_->fly.pModel;
  m.RotVel.y = 0.01f;
  SpinRecovery(*ac_);
  int ticks = 1;
  while (ac_->ai.ManStep == 1 && ticks < 1000) {
    SpinRecovery(*ac_);
    ++ticks;
  }
  EXPECT_EQ(ticks, 100 / kTick);  // the ace's 100 cs
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 500);

  m.Elevator = 9000;
  m.Aileron = -9000;
  SpinRecovery(*ac_);
  EXPECT_EQ(m.Elevator, 0);
  EXPECT_EQ(m.Aileron, 0);
  EXPECT_EQ(m.Rudder, 32767);
  EXPECT_FLOAT_EQ(m.RotVel.y, 0.0095f);
  m.RotVel.y = -0.01f;
  SpinRecovery(*ac_);
  EXPECT_EQ(m.Rudder, -32767);
  EXPECT_FLOAT_EQ(m.RotVel.y, -0.0095f);
  // 0.0095 x 0.95^n falls below 0.0005 after 58 more steps.
  int steps = 0;
  while (ac_->ai.ManStep == 2 && steps < 1000) {
    SpinRecovery(*ac_);
    ++steps;
  }
  EXPECT_EQ(steps, 58);
  ASSERT_EQ(ac_->ai.ManStep, 3);
  EXPECT_LT(std::fabs(m.RotVel.y), 0.0005f);

  // Step 3: rudder centred, the yaw halved; a yaw growing again goes back to step 2.
  m.Rudder = 5000;
  m.RotVel.y = 0.004f;
  SpinRecovery(*ac_);
  EXPECT_EQ(m.Rudder, 0);
  EXPECT_FLOAT_EQ(m.RotVel.y, 0.002f);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  m.RotVel.y = 0.0001f;
  SpinRecovery(*ac_);
  ASSERT_EQ(ac_->ai.ManStep, 3);

  // Nose still down: wait while the countdown runs; level: transition.
  ac_->pitch = ANGLES(-2731);
  SpinRecovery(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPINRECOVERY);
  EXPECT_EQ(PitchAsked(*ac_), 0);
  EXPECT_EQ(RollAsked(*ac_), 0);
  ac_->pitch = ANGLES(-2730);
  ac_->roll = ANGLES(4551);
  SpinRecovery(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPINRECOVERY);
  ac_->roll = ANGLES(4550);
  SpinRecovery(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

TEST_F(SpinRecoveryTest, AYawThatNeverStopsEndsOnTheCountdown) {
  Model& m = *ac_->fly.pModel;
  ac_->ai.ManStep = 2;
  ac_->SetTimer(500);
  int ticks = 0;
  while (ac_->ai.manoeuvre == MANOEUVRE_SPINRECOVERY && ticks < 1000) {
    m.RotVel.y = 0.05f;  // the spin keeps its yaw
    SpinRecovery(*ac_);
    ++ticks;
  }
  EXPECT_EQ(ticks, 500 / kTick);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// ---- Disengaged ----

class DisengagedTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    ac_ = Fighter(kRafSide, {0, 200000, 0}, MANOEUVRE_DISENGAGED);
    ac_->waypoint = route_;
  }
  // Makes the aircraft want to go home: no rounds left.
  void OutOfRounds(TestAircraft& ac) { LoadGuns(ac, 0); }
  // The aircraft at a step with a countdown, at a height, going home (no rounds) or not.
  void AtStep(UByte step, UWord countdown, SLong y, bool home) {
    LoadGuns(*ac_, home ? 0 : 500);
    ac_->World.Y = y;
    ac_->ai.ManStep = step;
    ac_->SetTimer(countdown);
  }
  TestAircraft* ac_ = nullptr;
};

TEST_F(DisengagedTest, DropsItsTargetAndLevelsOff) {
  TestAircraft* enemy = Fighter(kLuftwaffeSide, {0, 200000, 50000});
  Target(*ac_, enemy);
  ac_->pitch = ANGLES(3000);
  Disengaged(*ac_);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(enemy->ai.attacker, nullptr);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 800 - kTick);
  EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
  EXPECT_EQ(PitchAsked(*ac_), 0);
  EXPECT_EQ(RollAsked(*ac_), 0);
}

// Step 1 ends once level (or on its countdown), with the wait for step 2 chosen by height and
// whether the aircraft goes home.
TEST_F(DisengagedTest, TheWaitBeforeTheRunByHeightAndHome) {
  struct Case {
    SLong y;
    bool home;
    UWord wait;
  } cases[] = {
      {121921, true, 1000},
      {121920, true, 400},
      {200000, false, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << (c.home ? " home" : ""));
    AtStep(1, 800, c.y, c.home);
    ac_->pitch = ANGLES(909);  // not yet level
    Disengaged(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    ac_->pitch = ANGLES(908);
    Disengaged(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->manoeuvretime, c.wait);
  }
}

TEST_F(DisengagedTest, GoingHomeDivesAbove4000FeetAndRunsHomeAtOnceBelow2000) {
  OutOfRounds(*ac_);
  ac_->ai.ManStep = 2;
  ac_->SetTimer(1000);
  ac_->fly.pModel->Rudder = 12000;
  Disengaged(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->fly.pModel->Rudder, 0);
  EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
  EXPECT_EQ(PitchAsked(*ac_), AngleSigned(ANGLES(54613)));  // 60 degrees down
  EXPECT_EQ(RollAsked(*ac_), 0);

  ac_->World.Y = 60960;
  Disengaged(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(ac_->manoeuvretime, 30000);
  EXPECT_EQ(PitchAsked(*ac_), 0);  // level below 4,000 ft

  // Not going home: level, then 15 s of the run onward.
  TestAircraft* other = Fighter(kRafSide, {0, 200000, 0}, MANOEUVRE_DISENGAGED);
  other->ai.ManStep = 2;
  other->SetTimer(kTick);
  Disengaged(*other);
  EXPECT_EQ(other->ai.ManStep, 3);
  EXPECT_EQ(other->manoeuvretime, 1500);
}

// Step 2 by height: going home the aircraft dives at 60 degrees while above 4,000 ft and levels
// at or below it (a dive on toward 2,000 ft would set off the combat step's too-low rule); not
// going home it levels at any height.
TEST_F(DisengagedTest, TheDiveOfStepTwoByHeightAndHome) {
  struct Case {
    SLong y;
    bool home;
    bool dives;
  } cases[] = {
      {200000, true, true}, {121921, true, true},   {121920, true, false},  {60961, true, false},
      {60960, true, false}, {200000, false, false}, {100000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << (c.home ? " home" : ""));
    AtStep(2, 400, c.y, c.home);
    ModelStep(*ac_);
    Disengaged(*ac_);
    EXPECT_EQ(PitchAsked(*ac_), c.dives ? AngleSigned(ANGLES(54613)) : 0);
    EXPECT_EQ(RollAsked(*ac_), 0);
    if (c.dives) {
      EXPECT_EQ(ac_->ai.ManStep, 2);
      EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
    }
  }
}

// The run home climbs or descends into the band between 150876 and 152400 cm, and turns toward
// the home base with the bank limited to 30 degrees.
TEST_F(DisengagedTest, TheRunHomeKeepsAHeightBand) {
  OutOfRounds(*ac_);
  TestAircraft* base = Fighter(kRafSide, {3000000, 0, 0});
  ac_->ai.homebase = base;
  struct Case {
    SLong y;
    SLong pitch;
  } cases[] = {{137159, 909}, {137160, 183}, {150875, 183}, {152401, -182}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ac_->World.Y = c.y;
    ac_->ai.manoeuvre = MANOEUVRE_DISENGAGED;
    ac_->ai.ManStep = 3;
    ac_->SetTimer(30000);
    Disengaged(*ac_);
    EXPECT_EQ(PitchAsked(*ac_), c.pitch);
    EXPECT_EQ(RollAsked(*ac_), 5461);  // the base lies due east
    EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
  }
  // Inside the band: the pitch toward the base.
  ac_->World.Y = 151000;
  Disengaged(*ac_);
  ac_->CalcRangeHdgPitch(base->World);
  EXPECT_NEAR(PitchAsked(*ac_), AngleSigned(Intercept().pitch), 1);
}

TEST_F(DisengagedTest, RunOnwardWithoutAnyMemberTargetFliesLevelOnItsHeading) {
  ac_->ai.ManStep = 3;
  ac_->SetTimer(1500);
  ac_->World.Y = 100000;  // below the band: would climb if it had an aim
  ac_->hdg = ANGLES(5000);
  Disengaged(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(PitchAsked(*ac_), 0);
  EXPECT_EQ(RollAsked(*ac_), 0);
}

TEST_F(DisengagedTest, GoingHomeResumesTheRouteAtWaypointNine) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 41;
  WayPoint* nine = AddWaypoint({0, kHeight, 20000000});
  nine->wpkind = 9;
  TestAircraft* lead = Fighter(kRafSide, {0, 200000, -10000}, MANOEUVRE_DISENGAGED);
  lead->waypoint = route_;
  Flight({lead, ac_});
  OutOfRounds(*ac_);
  ac_->ai.ManStep = 3;
  ac_->SetTimer(kTick);
  Disengaged(*ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->waypoint, nine);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_NE(dir.Read("test41.txt").find("Disengaged  printcode= 4 this= 2100 \n"),
            std::string::npos)
      << dir.Read("test41.txt");
  // The group's first aircraft keeps its own waypoint.
  OutOfRounds(*lead);
  lead->ai.ManStep = 3;
  lead->SetTimer(kTick);
  Disengaged(*lead);
  EXPECT_EQ(lead->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(lead->waypoint, route_);
}

TEST_F(DisengagedTest, AJu87ResumesItsRouteUnlessSetToDogfight) {
  TestAircraft* stuka = Plane(1, kJu87, kLuftwaffeSide, {0, 200000, 0}, MANOEUVRE_DISENGAGED);
  stuka->waypoint = route_;
  stuka->ai.ManStep = 3;
  stuka->SetTimer(kTick);
  Disengaged(*stuka);
  EXPECT_EQ(stuka->MoveCode(), AUTO_FOLLOWWP);

  EXPECT_TRUE(assesstest::Calls().empty());

  TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
  TestAircraft* other = Plane(1, kJu87, kLuftwaffeSide, {0, 200000, 0}, MANOEUVRE_DISENGAGED);
  TestAircraft* wing = Plane(1, kJu87, kLuftwaffeSide, {2000, 200000, 0}, MANOEUVRE_DISENGAGED);
  Flight({other, wing});
  other->ai.ManStep = 3;
  other->SetTimer(kTick);
  Disengaged(*other);
  // With nothing to fight: home as a group, with the radio call.
  EXPECT_EQ(other->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(wing->MoveCode(), AUTO_FOLLOWWP);
  ASSERT_EQ(assesstest::Calls().size(), 1u);
  EXPECT_EQ(assesstest::Calls()[0].callee, wing);
}

// With no work found and no member fighting the group goes home, and the aircraft tells its
// follower (else its next flight).
TEST_F(DisengagedTest, NothingLeftToFightSendsTheGroupHomeWithARadioCall) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 41;
  TestAircraft* wing = Fighter(kRafSide, {2000, 200000, 0}, MANOEUVRE_DISENGAGED);
  wing->SetMoveCode(AUTO_COMBAT);
  Flight({ac_, wing});
  ac_->ai.ManStep = 3;
  ac_->SetTimer(kTick);
  Disengaged(*ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(wing->MoveCode(), AUTO_FOLLOWWP);
  ASSERT_EQ(assesstest::Calls().size(), 1u);
  const RadioCall& call = assesstest::Calls()[0];
  EXPECT_EQ(call.script, 198005);
  EXPECT_EQ(call.kind, 1796);
  EXPECT_EQ(call.caller, ac_);
  EXPECT_EQ(call.callee, wing);
  EXPECT_NE(dir.Read("test41.txt").find("printcode= 2 "), std::string::npos);
}

// The player's aircraft flown by the AI: the group lists its ghost, while the seen record flies
// the routine. Sending the group home resumes both; before, the seen one stayed in its run.
TEST_F(DisengagedTest, ThePlayersSeenAircraftResumesWithTheGroupThatListsItsGhost) {
  TestAircraft* lead = Fighter(kRafSide, {2000, 200000, 0}, MANOEUVRE_DISENGAGED);
  lead->SetMoveCode(AUTO_COMBAT);
  TestAircraft* ghost = Fighter(kRafSide, {0, 200000, 0}, MANOEUVRE_DISENGAGED);
  ghost->SetMoveCode(AUTO_COMBAT);
  Flight({lead, ghost});
  // The seen record carries the ghost's place in the flight, but the flight's links reach the
  // ghost.
  ac_->leader = lead;
  ac_->formation = ghost->formation;
  Persons2::PlayerGhostAC = ghost;
  Persons2::PlayerSeenAC = ac_;
  ac_->SetMoveCode(AUTO_COMBAT);
  ac_->ai.ManStep = 3;
  ac_->SetTimer(kTick);
  Disengaged(*ac_);
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  EXPECT_EQ(lead->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ghost->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

TEST_F(DisengagedTest, TheTerminatorKeepsAnAircraftWithoutRoundsFighting) {
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = true;
  OutOfRounds(*ac_);
  TestAircraft* wing = Fighter(kRafSide, {2000, 200000, 0}, MANOEUVRE_DISENGAGED);
  Flight({ac_, wing});
  ac_->ai.ManStep = 3;
  ac_->SetTimer(kTick);
  Disengaged(*ac_);
  // Not the route resumption alone: the whole group was sent home with the call.
  EXPECT_EQ(wing->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(assesstest::Calls().size(), 1u);
}

// ---- Regroup ----

class RegroupTest : public ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    lead_ = Fighter(kRafSide, {0, 20000, 100000}, MANOEUVRE_SELECT);
    lead_->SetMoveCode(AUTO_FOLLOWWP);
    ac_ = Fighter(kRafSide, {0, 20000, 0}, MANOEUVRE_REGROUP);
    Flight({lead_, ac_});
  }
  TestAircraft* lead_ = nullptr;
  TestAircraft* ac_ = nullptr;
};

TEST_F(RegroupTest, FliesToTheGroupsFirstAircraftNeverBelowTheGroundMargin) {
  TestAircraft* enemy = Fighter(kLuftwaffeSide, {0, 20000, 50000});
  Target(*ac_, enemy);
  assesstest::Ground() = 10000;  // the first aircraft flies 100 m above the ground
  Regroup(*ac_);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 1500 - kTick);
  EXPECT_EQ(Laws(*ac_).thrustRequest, 100);
  // The aim is raised to 15240 above the ground: 5240 cm up over 1 km.
  ac_->CalcRangeHdgPitch({0, 25240, 100000});
  EXPECT_EQ(PitchAsked(*ac_), AngleSigned(Intercept().pitch));
  EXPECT_GT(PitchAsked(*ac_), 0);
  EXPECT_EQ(RollAsked(*ac_), 0);

  // Far off to the east: a turn limited to 30 degrees of bank.
  lead_->World = {1000000, 20000, 0};
  Regroup(*ac_);
  EXPECT_EQ(RollAsked(*ac_), 5461);
}

TEST_F(RegroupTest, TheFirstAircraftFliesHome) {
  TestAircraft* base = Fighter(kRafSide, {-1000000, 0, 0});
  lead_->ai.homebase = base;
  lead_->ai.manoeuvre = MANOEUVRE_REGROUP;
  lead_->SetMoveCode(AUTO_COMBAT);
  Regroup(*lead_);
  EXPECT_EQ(RollAsked(*lead_), -5461);  // the base lies to the west
}

TEST_F(RegroupTest, NothingFoundWhenTheCountdownEndsDisengages) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 44;
  Regroup(*ac_);
  ac_->SetTimer(kTick);
  Regroup(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(dir.Read("test21.txt"),
            "Regroup()  The Regroup maneuver was called, which calles Disengage this= 2101\n");
}

// ---- Lufberry ----

class LufberryTest : public ManualTest {};

TEST_F(LufberryTest, AnAircraftOnItsOwnSelectsAgain) {
  TestAircraft* ac = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_LUFBERRY);
  Lufberry(*ac);
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_SELECT);
}

// Two aircraft: the circle's radius is 2 x 4400 cm about their mean position. Far out each flies
// at the centre; at the radius it flies a quarter turn off it, along the circle.
TEST_F(LufberryTest, CirclesTheGroupsCentreBehindItsPredecessor) {
  TestAircraft* lead = Fighter(kRafSide, {0, kHeight, 0}, MANOEUVRE_LUFBERRY);
  TestAircraft* wing = Fighter(kRafSide, {100000, kHeight, 0}, MANOEUVRE_LUFBERRY);
  Flight({lead, wing});
  Lufberry(*wing);
  EXPECT_EQ(wing->ai.ManStep, 1);
  EXPECT_EQ(wing->manoeuvretime, 6000 - kTick);
  EXPECT_TRUE(Raised(*wing, ACMRecord::RUDDER));
  EXPECT_EQ(Laws(*wing).CtrlRudder, 0);
  // Its predecessor is 1 km off: full throttle; the centre is 500 m west, beyond 3 x 88 m.
  EXPECT_EQ(Laws(*wing).thrustRequest, 100);
  EXPECT_EQ(RollAsked(*wing), -15110);  // hard left toward the centre (heading north)
  EXPECT_TRUE(Raised(*wing, ACMRecord::VEL_PITCH));

  // On the circle (8800 cm from the centre), heading north with the centre to the west: the
  // wanted heading is west + 90 degrees = north, no bank.
  lead->World = {-8800, kHeight, 0};
  wing->World = {8800, kHeight, 0};
  ModelStep(*wing);
  Lufberry(*wing);
  EXPECT_EQ(RollAsked(*wing), 0);
  EXPECT_EQ(Laws(*wing).thrustRequest, 50);  // 176 m: the predecessor is near
  // The leader's predecessor is the group's last aircraft: near, then 600 m off.
  ModelStep(*lead);
  Lufberry(*lead);
  EXPECT_EQ(Laws(*lead).thrustRequest, 50);
  lead->World = {-30000, kHeight, 0};
  wing->World = {30000, kHeight, 0};
  ModelStep(*lead);
  Lufberry(*lead);
  EXPECT_EQ(Laws(*lead).thrustRequest, 100);
}

}  // namespace
