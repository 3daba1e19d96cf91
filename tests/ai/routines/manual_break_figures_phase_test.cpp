// The manual member routines' phase machines: how long each figure holds (the twin-engined
// fighter longer), the speed guards, the side rules, the exits and the successors.

#include <string>
#include <vector>

#include "manual_break_figures_fixture.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/player_aircraft.h"
#include "world/waypoint.h"
#include "world/world_hooks.h"

namespace manualb {
namespace {

using namespace ai::manual;

// ---- Countdowns ----

struct HoldCase {
  const char* name;
  ai::AcmRoutine routine;
  SLong twin;    // centiseconds for the twin-engined fighter
  SLong single;  // and for any other type
};

// Each figure holds its first step for its countdown, the twin-engined fighter longer; the
// step or the manoeuvre changes on the tick the countdown runs out, not before.
TEST_F(ManualMembersTest, FiguresHoldTheirCountdownsTheTwinEngineFighterLonger) {
  const HoldCase cases[] = {
      {"BreakLow", &BreakLow, 800, 630},       {"Break90", &Break90, 600, 500},
      {"DivingRoll", &DivingRoll, 400, 200},   {"OutsideLoop", &OutsideLoop, 1500, 1300},
      {"ReverseTurn", &ReverseTurn, 600, 500}, {"Immelmann", &Immelmann, 800, 650},
  };
  for (const HoldCase& c : cases) {
    for (bool twin : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (twin ? " twin" : " single"));
      TestAircraft* ac = Make(twin ? twin_.get() : fighter_.get(), twin ? 21 : 22, combattest::kRaf,
                              {0, combattest::kHeight, 0});
      ac->vel_ = 1400000;  // fast enough for every guard
      Engage(*ac, target_, MANOEUVRE_BREAK90);
      const SLong countdown = twin ? c.twin : c.single;
      Tick(*ac, c.routine);
      ASSERT_EQ(ac->ai.ManStep, 1);
      EXPECT_EQ(ac->manoeuvretime + kDt, countdown);
      const int ticks = 1 + TicksUntilChange(*ac, c.routine);
      EXPECT_EQ(ticks, (countdown + kDt - 1) / kDt);
      ClearUIDEntry(ac->UID());
    }
  }
}

// ---- Speed guards ----

struct GuardCase {
  const char* name;
  ai::AcmRoutine routine;
  SLong limit;  // vel_ at the guard's fraction of Maxvel (1500000)
  bool strict;  // only below the limit ends the figure (else at or below)
};

// Too slow a figure ends into MANOEUVRE_SELECT at once with its step left at 0; fast enough
// it starts. Some guards end the figure at exactly the limit, the strict ones only below it.
TEST_F(ManualMembersTest, SpeedGuardsSendSlowAircraftBackToSelection) {
  const GuardCase cases[] = {
      {"QuickRoll", &QuickRoll, 975000, true},
      {"HiGBarrelRoll", &HiGBarrelRoll, 900000, true},
      {"PeelOff", &PeelOff, 900000, true},
      {"FollowTheLeaderBarrelRoll", &FollowTheLeaderBarrelRoll, 1050000, true},
      {"Immelmann", &Immelmann, 1200000, false},
      {"OutsideLoop", &OutsideLoop, 1200000, false},
      {"BreakHigh", &BreakHigh, 1050000, false},
      {"Zoom", &Zoom, 1050000, false},
      {"StallTurn", &StallTurn, 1125000, false},
  };
  for (const GuardCase& c : cases) {
    for (SLong delta : {-1, 0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " at limit " + std::to_string(delta));
      Engage(*ac_, target_, MANOEUVRE_BREAK90);
      ac_->vel_ = c.limit + delta;
      Tick(*ac_, c.routine);
      const bool ends = delta < 0 || (delta == 0 && !c.strict);
      if (ends) {
        EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
        EXPECT_EQ(ac_->ai.ManStep, 0);
        EXPECT_EQ(Record(*ac_).requests, 0u);
      } else {
        EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAK90);
        EXPECT_EQ(ac_->ai.ManStep, 1);
      }
    }
  }
}

// The guards that end a figure at or below a share of Maxvel are exact at the bound, also for a
// Maxvel whose share is no exact binary fraction (0.7 x 1310800 in floating point lies just
// below 917560).
TEST_F(ManualMembersTest, AtOrBelowSpeedGuardsAreExactAtTheirBound) {
  fighter_->WFields().Maxvel = 1310800;
  const GuardCase cases[] = {
      {"BreakHigh", &BreakHigh, 917560, false},    {"Zoom", &Zoom, 917560, false},
      {"Scissors", &Scissors, 917560, false},      {"StallTurn", &StallTurn, 983100, false},
      {"Immelmann", &Immelmann, 1048640, false},   {"OutsideLoop", &OutsideLoop, 1048640, false},
      {"InsideLoop", &InsideLoop, 1441880, false},
  };
  for (const GuardCase& c : cases) {
    for (SLong delta : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " at limit + " + std::to_string(delta));
      Engage(*ac_, target_, MANOEUVRE_BREAK90);
      ac_->vel_ = c.limit + delta;
      Tick(*ac_, c.routine);
      EXPECT_EQ(ac_->ai.manoeuvre, delta == 0 ? MANOEUVRE_SELECT : MANOEUVRE_BREAK90);
      EXPECT_EQ(ac_->ai.ManStep, delta == 0 ? 0 : 1);
    }
  }
}

// ---- Sides ----

// ReverseTurn banks 85 degrees right only from wings exactly level; any other roll, however
// small and on either side, gives 85 degrees left. The pull comes only once within 10 degrees.
TEST_F(ManualMembersTest, ReverseTurnBanksRightOnlyFromExactlyLevel) {
  struct Case {
    SLong roll;
    SWord bank;
  };
  for (const Case c : {Case{0, 15474}, Case{1, -15474}, Case{-1, -15474}, Case{8000, -15474}}) {
    SCOPED_TRACE(c.roll);
    Engage(*ac_, target_, MANOEUVRE_REVERSETURN);
    ac_->roll = ANGLES(c.roll);
    Tick(*ac_, &ReverseTurn);
    EXPECT_EQ(ac_->ai.desiredroll, c.bank);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::FAST_ROLL));
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, Radians(c.bank));
    EXPECT_FALSE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
  }
  ac_->roll = ANGLES(-15474 + 1819);
  Tick(*ac_, &ReverseTurn);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
}

// After its first break ReverseTurn levels (a step of one tick once the countdown is spent, or
// until level within 6 degrees) and breaks 90 degrees toward the target's side for 500 cs.
TEST_F(ManualMembersTest, ReverseTurnSecondBreakGoesTowardTheTarget) {
  struct Case {
    SLong targetX;
    SWord bank;
  };
  for (const Case c : {Case{-50000, -16384}, Case{0, -16384}, Case{50000, 16384}}) {
    SCOPED_TRACE(c.targetX);
    Engage(*ac_, target_, MANOEUVRE_REVERSETURN);
    PutTarget(c.targetX, combattest::kHeight, 100000);
    ac_->roll = ANGLES(3000);
    Tick(*ac_, &ReverseTurn);
    ASSERT_EQ(TicksUntilChange(*ac_, &ReverseTurn), 500 / kDt - 1);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    Tick(*ac_, &ReverseTurn);  // the spent countdown ends the levelling at once
    ASSERT_EQ(ac_->ai.ManStep, 3);
    EXPECT_EQ(ac_->ai.desiredroll, c.bank);
    EXPECT_EQ(ac_->manoeuvretime, 500);
    EXPECT_EQ(TicksUntilChange(*ac_, &ReverseTurn), 500 / kDt);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  }
}

// The breaks that pick a side from the target: left or dead ahead one way, right the other.
TEST_F(ManualMembersTest, BreaksChooseTheirSideFromTheTarget) {
  struct Case {
    const char* name;
    ai::AcmRoutine routine;
    SWord leftOrAhead;
    SWord right;
  };
  const Case cases[] = {
      {"BreakLow", &BreakLow, static_cast<SWord>(40960), 24576},
      {"BreakHigh", &BreakHigh, static_cast<SWord>(57344), 8192},
      {"Break90", &Break90, static_cast<SWord>(47332), 18204},
      {"Zoom", &Zoom, static_cast<SWord>(60075), 5461},
      {"DivingRoll", &DivingRoll, static_cast<SWord>(40960), 24576},
      {"PeelOff", &PeelOff, -16384, 16384},
      {"GainSpeed", &GainSpeed, static_cast<SWord>(60075), 5461},
  };
  struct Where {
    SLong x;
    bool right;
  };
  for (const Case& c : cases) {
    for (const Where w : {Where{-30000, false}, Where{0, false}, Where{30000, true}}) {
      SCOPED_TRACE(std::string(c.name) + " x " + std::to_string(w.x));
      Engage(*ac_, target_, MANOEUVRE_BREAK90);
      ac_->vel_ = 1400000;
      PutTarget(w.x, combattest::kHeight, 100000);
      Tick(*ac_, c.routine);
      // GainSpeed turns right with the target dead ahead.
      const bool right = w.right || (w.x == 0 && c.routine == &GainSpeed);
      EXPECT_EQ(ac_->ai.desiredroll, right ? c.right : c.leftOrAhead);
    }
  }
}

// ---- Exits and successors ----

// Vertical and diving figures wait for their countdown above 2,000 ft; at or below it they end
// at once.
TEST_F(ManualMembersTest, HeightHoldOffEndsLowFiguresAtOnce) {
  const ai::AcmRoutine routines[] = {&StraightDive, &SteepDive, &BreakLow};
  for (ai::AcmRoutine routine : routines) {
    for (SLong height : {60960, 60961}) {
      SCOPED_TRACE(height);
      Engage(*ac_, target_, MANOEUVRE_BREAK90);
      ac_->World.Y = height;
      PutTarget(0, height, 100000);
      Tick(*ac_, routine);
      EXPECT_EQ(ac_->ai.manoeuvre, height == 60960 ? MANOEUVRE_TRANSITION : MANOEUVRE_BREAK90);
    }
  }
  // The dive itself: wings level and 60 degrees down.
  Engage(*ac_, target_, MANOEUVRE_STRAIGHTDIVE);
  Tick(*ac_, &StraightDive);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL_LEVEL));
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(54613));
}

// The stall turn climbs at 70 degrees until the speed falls below 1.5 Minvel, kicks the rudder
// until the speed passes 2.1 Minvel or 200 cs pass, then centres the stick for 400 cs and
// goes on with Break90.
TEST_F(ManualMembersTest, StallTurnKicksUntilSpeedBuildsOrTwoSecondsPass) {
  struct Case {
    const char* name;
    SLong kickSpeed;  // vel_ held during the kick
    int kickTicks;
  };
  const Case cases[] = {
      {"slow", 800000, 200 / kDt}, {"at 2.1 Minvel", 840000, 200 / kDt}, {"fast", 840001, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engage(*ac_, target_, MANOEUVRE_STALLTURN);
    ac_->vel_ = 1200000;
    Tick(*ac_, &StallTurn);
    ASSERT_EQ(ac_->ai.ManStep, 1);
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(12743));
    EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL_LEVEL));
    ac_->vel_ = 600000;  // exactly 1.5 Minvel: climbs on
    Tick(*ac_, &StallTurn);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    ac_->vel_ = 599999;
    Tick(*ac_, &StallTurn);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    ac_->vel_ = c.kickSpeed;
    int ticks = 0;
    while (ac_->ai.ManStep == 2 && ticks < 1000) {
      Tick(*ac_, &StallTurn);
      ++ticks;
      EXPECT_TRUE(Raised(*ac_, ACMRecord::RUDDER));
      EXPECT_EQ(Record(*ac_).CtrlRudder, -26213);
    }
    EXPECT_EQ(ticks, c.kickTicks);
    ASSERT_EQ(ac_->ai.ManStep, 3);
    EXPECT_EQ(TicksUntilChange(*ac_, &StallTurn), 400 / kDt);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAK90);
    EXPECT_EQ(ac_->ai.ManStep, 0);
  }
}

// BreakHigh and Zoom pull until the timer or until the speed drops below 1.8 Minvel, then level
// and hand over to Break90 once level within 908 (or when the countdown is spent).
TEST_F(ManualMembersTest, BreakHighAndZoomLevelThenBreak90) {
  for (ai::AcmRoutine routine : {&BreakHigh, &Zoom}) {
    Engage(*ac_, target_, MANOEUVRE_BREAKHIGH);
    ac_->vel_ = 1400000;
    ac_->roll = ANGLES(9000);
    Tick(*ac_, routine);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
    ASSERT_EQ(ac_->ai.ManStep, 1);
    ac_->vel_ = 720000;  // exactly 1.8 Minvel: still pulling
    Tick(*ac_, routine);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    ac_->vel_ = 719999;
    Tick(*ac_, routine);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    Tick(*ac_, routine);  // banked 9000: levels on
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAKHIGH);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::FAST_ROLL));
    EXPECT_FALSE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
    ac_->roll = ANGLES(907);
    ac_->pitch = ANGLES(-907);
    Tick(*ac_, routine);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAK90);
    EXPECT_EQ(ac_->ai.ManStep, 0);
  }
}

// LowAlt climbs away for 1000 cs, then goes on after a target below it and climbs-and-turns
// away from one above.
TEST_F(ManualMembersTest, LowAltChoosesItsSuccessorByTheTargetsHeight) {
  struct Case {
    SLong targetY;
    int successor;
  };
  for (const Case c : {Case{combattest::kHeight - 1, MANOEUVRE_STAYONTAIL},
                       Case{combattest::kHeight, MANOEUVRE_CLIMBTURN},
                       Case{combattest::kHeight + 50000, MANOEUVRE_CLIMBTURN}}) {
    SCOPED_TRACE(c.targetY);
    Engage(*ac_, target_, MANOEUVRE_LOWALT);
    PutTarget(30000, c.targetY, 100000);
    EXPECT_EQ(TicksUntilChange(*ac_, &LowAlt), 1);
    EXPECT_EQ(TicksUntilChange(*ac_, &LowAlt), 1000 / kDt - 1);
    EXPECT_EQ(ac_->ai.manoeuvre, c.successor);
    EXPECT_EQ(ac_->ai.ManStep, 0);
  }
}

// SelfAsBait dangles for 1500 cs; a target that comes inside 500 m starts the turning fight at
// once.
TEST_F(ManualMembersTest, SelfAsBaitTurnsToFightWhenTheTargetCloses) {
  Engage(*ac_, target_, MANOEUVRE_SELFASBAIT);
  PutTarget(0, combattest::kHeight, 100000);
  Tick(*ac_, &SelfAsBait);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELFASBAIT);
  EXPECT_EQ(Record(*ac_).thrustRequest, 50);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::HOLD_ALT));
  PutTarget(0, combattest::kHeight, 50000);
  Tick(*ac_, &SelfAsBait);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELFASBAIT);
  PutTarget(0, combattest::kHeight, 49999);
  Tick(*ac_, &SelfAsBait);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(ac_->ai.ManStep, 0);

  Engage(*ac_, target_, MANOEUVRE_SELFASBAIT);
  PutTarget(0, combattest::kHeight, 100000);
  EXPECT_EQ(TicksUntilChange(*ac_, &SelfAsBait), 1);
  EXPECT_EQ(TicksUntilChange(*ac_, &SelfAsBait), 1500 / kDt - 1);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
}

// PanicTurn and Jink break hard one way, swap sides on the timer, and end on the second timer.
TEST_F(ManualMembersTest, PanicTurnAndJinkSwapSidesThenEnd) {
  struct Case {
    const char* name;
    ai::AcmRoutine routine;
    int first;
    int second;
  };
  for (const Case& c : {Case{"PanicTurn", &PanicTurn, 800, 800}, Case{"Jink", &Jink, 500, 600}}) {
    SCOPED_TRACE(c.name);
    Engage(*ac_, target_, MANOEUVRE_PANICTURN);
    Tick(*ac_, c.routine);
    const SWord side = ac_->ai.desiredroll;
    ASSERT_EQ(std::abs(side), 16384);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::AILERON));
    EXPECT_EQ(Record(*ac_).aileronDemand, side > 0 ? 30000 : -30000);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
    EXPECT_EQ(TicksUntilChange(*ac_, c.routine), c.first / kDt - 1);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->ai.desiredroll, -side);
    EXPECT_EQ(TicksUntilChange(*ac_, c.routine), c.second / kDt);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  }
}

// The high-g barrel roll climbs to 20 degrees wings level, then rolls once round as its
// countdown runs from 1000 to 0: inverted halfway.
TEST_F(ManualMembersTest, HiGBarrelRollRollsOnceRoundOnItsCountdown) {
  Engage(*ac_, target_, MANOEUVRE_HIGBARRELROLL);
  ac_->pitch = ANGLES(0);
  Tick(*ac_, &HiGBarrelRoll);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(3641));
  ac_->pitch = ANGLES(3000);
  ac_->roll = ANGLES(909);  // not yet level enough
  Tick(*ac_, &HiGBarrelRoll);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  ac_->roll = ANGLES(-908);
  Tick(*ac_, &HiGBarrelRoll);
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 1000);
  for (int n = 0; n < 500 / kDt; ++n) Tick(*ac_, &HiGBarrelRoll);
  EXPECT_EQ(ac_->manoeuvretime, 500);
  EXPECT_NEAR(std::abs(Record(*ac_).CtrlRoll), std::numbers::pi, 1e-3);
  EXPECT_EQ(TicksUntilChange(*ac_, &HiGBarrelRoll), 500 / kDt);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// An aircraft that never settles into the climb's window does not hold the figure for good:
// the settling ends on the same 1000 cs as the roll.
TEST_F(ManualMembersTest, HiGBarrelRollThatNeverSettlesEndsOnItsCountdown) {
  Engage(*ac_, target_, MANOEUVRE_HIGBARRELROLL);
  ac_->pitch = ANGLES(0);  // never up to 15 degrees
  Tick(*ac_, &HiGBarrelRoll);
  ASSERT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(TicksUntilChange(*ac_, &HiGBarrelRoll), 1000 / kDt - 1);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

// The climb for home is the dive for home climbing: the home bearing taken once at the first
// step, and no figure at all without a home base.
TEST_F(ManualMembersTest, ClimbForHomeHoldsTheBearingItTookAndNeedsAHome) {
  Engage(*ac_, target_, MANOEUVRE_CLIMBFORHOME);
  Tick(*ac_, &ClimbForHome);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(Record(*ac_).requests, 0u);

  item home;
  home.World = {-400000, 0, 0};  // due west
  ac_->ai.homebase = &home;
  Engage(*ac_, target_, MANOEUVRE_CLIMBFORHOME);
  Tick(*ac_, &ClimbForHome);
  ASSERT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->ai.desiredhdg, -16384);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(1820));
  const float bank = Record(*ac_).CtrlRoll;
  EXPECT_LT(bank, 0.0f);        // turning left, toward the west
  home.World = {400000, 0, 0};  // the base moves east: the bearing is kept
  Tick(*ac_, &ClimbForHome);
  EXPECT_EQ(ac_->ai.desiredhdg, -16384);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, bank);
  ac_->ai.homebase = nullptr;
}

// The diving roll rolls 135 degrees and pulls; after its countdown it rolls a further 30
// degrees the same way, noses down and waits for 800 cs.
TEST_F(ManualMembersTest, DivingRollRollsFurtherTowardItsSide) {
  struct Case {
    SLong targetX;
    SWord second;
  };
  for (const Case c : {Case{-30000, static_cast<SWord>(40960 - 5461)}, Case{30000, 24576 + 5461}}) {
    Engage(*ac_, target_, MANOEUVRE_DIVINGROLL);
    PutTarget(c.targetX, combattest::kHeight, 100000);
    Tick(*ac_, &DivingRoll);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
    EXPECT_EQ(TicksUntilChange(*ac_, &DivingRoll), 200 / kDt - 1);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->ai.desiredroll, c.second);
    ac_->pitch = ANGLES(-2000);
    Tick(*ac_, &DivingRoll);
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(-2546));
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, Radians(c.second));
    EXPECT_EQ(TicksUntilChange(*ac_, &DivingRoll), 800 / kDt - 1);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  }
}

// The extension unwinds its bank with the countdown and holds the negated intercept pitch.
TEST_F(ManualMembersTest, ExtensionUnwindsTheBankWithTheCountdown) {
  Engage(*ac_, target_, MANOEUVRE_EXTENSION);
  PutTarget(0, combattest::kHeight + 20000, 100000);
  ac_->roll = ANGLES(5000);
  Tick(*ac_, &Extension);
  const SWord climb = static_cast<SWord>(ac_->ai.desiredpitch);
  EXPECT_LT(climb, 0);  // away from a target above
  for (int n = 0; n < 450 / kDt; ++n) Tick(*ac_, &Extension);
  // Requested with the countdown before this tick's count.
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, Radians((ac_->manoeuvretime + kDt) * 5000 / 500));
  EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(climb));
}

// The routines that need a target end into MANOEUVRE_SELECT without one; the strafing run
// also refuses a target that is not an aircraft on or near the ground.
TEST_F(ManualMembersTest, RoutinesWithoutTheirTargetReturnToSelection) {
  const ai::AcmRoutine routines[] = {&SlashingAttack, &Straffe, &ShootToFrighten, &ShootTooEarly};
  for (ai::AcmRoutine routine : routines) {
    Engage(*ac_, nullptr, MANOEUVRE_BREAK90);
    Tick(*ac_, routine);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  }
  for (SLong speed : {99999, 100000}) {
    Engage(*ac_, target_, MANOEUVRE_STRAFFE);
    target_->vel_ = speed;
    Tick(*ac_, &Straffe);
    EXPECT_EQ(ac_->ai.manoeuvre, speed < 100000 ? MANOEUVRE_STRAFFE : MANOEUVRE_SELECT);
  }
}

// The strafing run turns in level, dives at the target from 5 km inside 10 degrees, and climbs
// away at 20 degrees for 2000 cs once inside 750 m.
TEST_F(ManualMembersTest, StraffeApproachesDivesAndClimbsAway) {
  Engage(*ac_, target_, MANOEUVRE_STRAFFE);
  target_->vel_ = 0;
  PutTarget(60000, 0, 600000);  // beyond 5 km, off to the right
  Tick(*ac_, &Straffe);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_GT(Record(*ac_).CtrlRoll, 0.0f);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
  PutTarget(0, 0, 390000);  // inside 5 km, dead ahead
  Tick(*ac_, &Straffe);
  ASSERT_EQ(ac_->ai.ManStep, 2);
  Tick(*ac_, &Straffe);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));
  EXPECT_LT(Record(*ac_).CtrlPitch, 0.0f);
  ac_->World.Y = 9143;  // low: pull out
  Tick(*ac_, &Straffe);
  ASSERT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(ac_->manoeuvretime, 1500);

  Engage(*ac_, target_, MANOEUVRE_STRAFFE);
  ac_->World.Y = 20000;
  PutTarget(0, 0, 70000);  // inside 750 m
  Tick(*ac_, &Straffe);
  ASSERT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(ac_->manoeuvretime, 2000);
  Tick(*ac_, &Straffe);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(3641));
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, 0.0f);
  EXPECT_EQ(TicksUntilChange(*ac_, &Straffe), 2000 / kDt - 1);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// Peeling off, each aircraft waits 100 cs for each place in its group, rolls 90 degrees and
// pulls for 50 cs per place plus one, then turns after the target for 500 cs.
TEST_F(ManualMembersTest, PeelOffWaitsItsTurnInTheGroup) {
  TestAircraft* wing = Make(fighter_.get(), 13, combattest::kRaf, {2000, combattest::kHeight, 0});
  JoinFlight(*ac_, *wing);
  Engage(*wing, target_, MANOEUVRE_PEELOFF);
  wing->vel_ = 1400000;
  Tick(*wing, &PeelOff);
  EXPECT_EQ(wing->manoeuvretime + kDt, 200);  // second place
  EXPECT_EQ(TicksUntilChange(*wing, &PeelOff), 200 / kDt - 1);
  ASSERT_EQ(wing->ai.ManStep, 2);
  EXPECT_EQ(wing->manoeuvretime, 150);
  EXPECT_EQ(TicksUntilChange(*wing, &PeelOff), (150 + kDt - 1) / kDt);
  ASSERT_EQ(wing->ai.ManStep, 3);
  EXPECT_EQ(TicksUntilChange(*wing, &PeelOff), 500 / kDt);
  EXPECT_EQ(wing->ai.manoeuvre, MANOEUVRE_TRANSITION);

  // Too low to peel off.
  Engage(*ac_, target_, MANOEUVRE_PEELOFF);
  ac_->vel_ = 1400000;
  ac_->World.Y = 15239;
  Tick(*ac_, &PeelOff);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

// Flying through cloud drops the target, aims where it will be (3 s ahead when the line of
// sight is blocked, 10 s when clear) and flies on in ten 300 cs slices before selecting.
TEST_F(ManualMembersTest, FlyThroughCloudLeadsTheTargetAndFliesTenSlices) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear);
    LandscapeHooks hooks = GetLandscapeHooks();
    hooks.lineOfSightClear = clear ? +[](const Coords3D&, const Coords3D&) { return true; }
                                   : +[](const Coords3D&, const Coords3D&) { return false; };
    SetLandscapeHooks(hooks);
    Engage(*ac_, target_, MANOEUVRE_FLYTHROUGHCLOUD);
    PutTarget(0, combattest::kHeight, 100000);
    target_->hdg = ANGLES(16384);
    target_->vel_x = 1000000;  // 100 m/s east
    target_->vel_z = 0;
    Tick(*ac_, &FlyThroughCloud);
    EXPECT_EQ(ac_->ai.unfriendly, nullptr);
    // 10 s at 100 m/s is 1 km east (45 degrees); 3 s is 300 m.
    const SLong east = clear ? 100000 : 300000;
    CalcRangeHdgPitch(ac_->World, {east, combattest::kHeight, 100000});
    EXPECT_EQ(static_cast<UWord>(ac_->ai.desiredhdg), Intercept().hdg);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
    int ticks = 1;
    while (ac_->ai.manoeuvre == MANOEUVRE_FLYTHROUGHCLOUD && ticks < 5000) {
      Tick(*ac_, &FlyThroughCloud);
      ++ticks;
    }
    EXPECT_EQ(ticks, 10 * 300 / kDt);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  }
  world_hooks::ResetForTests();
}

// ShootToFrighten fires from afar at a faster, wings-level target and throws it into a panic
// turn, unless its pilot is steady or it is the player's aircraft.
TEST_F(ManualMembersTest, ShootToFrightenPanicsAFasterTarget) {
  struct Case {
    const char* name;
    SLong targetVel;
    SLong targetRoll;
    UByte morale;
    UByte skill;
    bool player;
    bool panics;
  };
  const Case cases[] = {
      {"faster, level", 1100000, 0, 150, 120, false, true},
      {"slower", 900000, 0, 150, 120, false, false},
      {"banked", 1100000, 1820, 150, 120, false, false},
      {"steady pilot", 1100000, 0, 160, 135, false, false},
      {"brave but green", 1100000, 0, 160, 134, false, true},
      {"player", 1100000, 0, 150, 120, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engage(*ac_, target_, MANOEUVRE_SHOOTTOFRIGHTEN);
    Engage(*target_, nullptr, MANOEUVRE_TURNINGFIGHT);
    target_->ai.ManStep = 2;
    target_->vel_ = c.targetVel;
    target_->roll = ANGLES(c.targetRoll);
    target_->ai.morale = c.morale;
    target_->ai.combatskill = c.skill;
    Persons2::PlayerSeenAC = c.player ? target_ : nullptr;
    Tick(*ac_, &ShootToFrighten);
    EXPECT_EQ(ac_->manoeuvretime + kDt, 1000);
    EXPECT_EQ(target_->ai.manoeuvre, c.panics ? MANOEUVRE_PANICTURN : MANOEUVRE_TURNINGFIGHT);
    EXPECT_EQ(target_->ai.ManStep, c.panics ? 0 : 2);
  }
  Persons2::PlayerSeenAC = nullptr;
}

// Going home for good: level, a dive to 4,000 ft when higher, then 300 s toward home; then back
// on the route at its break-off waypoint.
TEST_F(ManualMembersTest, ScrewYouGuysImGoingHomeEndsBackOnTheRoute) {
  WayPoint* breakOff = AddWaypoint({0, combattest::kHeight, 12000000});
  breakOff->wpkind = 9;
  Engage(*ac_, target_, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  ac_->ai.homebase = target_;  // somewhere to fly to
  ac_->roll = ANGLES(3000);
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  ac_->roll = ANGLES(544);
  ac_->pitch = ANGLES(-544);
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(TicksUntilChange(*ac_, &ScrewYouGuysImGoingHome), 200 / kDt);
  ASSERT_EQ(ac_->ai.ManStep, 3);
  EXPECT_EQ(ac_->manoeuvretime, 1000);  // high: a long dive
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(54613));
  ac_->World.Y = 121920;
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, 0.0f);
  ac_->SetTimer(0);
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  ASSERT_EQ(ac_->ai.ManStep, 4);
  EXPECT_EQ(ac_->manoeuvretime, 30000);
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(1820));
  EXPECT_LE(std::abs(Record(*ac_).CtrlRoll), Radians(5461) + 1e-6f);
  ac_->SetTimer(1);
  Tick(*ac_, &ScrewYouGuysImGoingHome);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->waypoint, breakOff);
  EXPECT_EQ(ac_->manoeuvretime, 0);
}

// Collision avoidance never runs below 200 ft, and limits its bank the more pitch it still has
// to change, never below level however large the pitch change.
TEST_F(ManualMembersTest, CollisionAvoidanceLimitsItsBankByThePitchToGo) {
  Engage(*ac_, target_, MANOEUVRE_COLLISIONAVOIDANCE);
  ac_->World.Y = 6095;
  Tick(*ac_, &CollisionAvoidance);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);

  struct Case {
    SLong desiredPitch;
    SLong limit;
  };
  for (const Case c : {Case{0, 15110}, Case{4000, 16384 - 8000}, Case{-12000, 0}}) {
    SCOPED_TRACE(c.desiredPitch);
    Engage(*ac_, target_, MANOEUVRE_COLLISIONAVOIDANCE);
    ac_->World.Y = combattest::kHeight;
    ac_->ai.desiredhdg = 20000;  // far to the right: the table's full bank
    ac_->ai.desiredpitch = static_cast<SWord>(c.desiredPitch);
    Tick(*ac_, &CollisionAvoidance);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_COLLISIONAVOIDANCE);
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, Radians(std::min<SLong>(c.limit, 15110)));
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, Radians(c.desiredPitch));
  }
}

// The timed figures without other exits: their countdown and the requests they hold.
TEST_F(ManualMembersTest, TimedFiguresHoldTheirRequestsForTheirCountdown) {
  struct Case {
    const char* name;
    ai::AcmRoutine routine;
    int countdown;
    int flag;  // a request the figure raises every tick
  };
  const Case cases[] = {
      {"QuickRoll", &QuickRoll, 475, ACMRecord::AILERON},
      {"ClimbForHome", &ClimbForHome, 1500, ACMRecord::VEL_PITCH},
      {"GainHeight", &GainHeight, 1500, ACMRecord::PITCH},
      {"LazyTurn", &LazyTurn, 1000, ACMRecord::HOLD_ALT},
      {"Break180", &Break180, 900, ACMRecord::FAST_ROLL},
      {"TurnAndRun", &TurnAndRun, 1500, ACMRecord::FAST_ROLL},
      {"GainSpeed", &GainSpeed, 500, ACMRecord::PITCH},
      {"ClimbTurn", &ClimbTurn, 1500, ACMRecord::PITCH},
      {"SlashingAttack", &SlashingAttack, 2000, ACMRecord::FAST_ROLL},
      {"ShootTooEarly", &ShootTooEarly, 1000, ACMRecord::DONE},
  };
  item home;  // for the climb home
  home.World = {0, 0, 900000};
  ac_->ai.homebase = &home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engage(*ac_, target_, MANOEUVRE_BREAK90);
    ac_->vel_ = 1400000;
    PutTarget(200000, combattest::kHeight, 800000);  // far: no attack run starts
    Tick(*ac_, c.routine);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    int ticks = 1;
    while (ac_->ai.manoeuvre == MANOEUVRE_BREAK90 && ticks < 5000) {
      if (c.flag != ACMRecord::DONE) {
        EXPECT_TRUE(Raised(*ac_, c.flag));
      }
      Tick(*ac_, c.routine);
      ++ticks;
    }
    EXPECT_EQ(ticks, (c.countdown + kDt - 1) / kDt);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  }
  ac_->ai.homebase = nullptr;
}

}  // namespace
}  // namespace manualb
