// The manual executor's steering laws (the line-of-sight bank, the hard turn, pursuit steering,
// steering to a heading and pitch) and its speed laws (closing throttle, chase speed).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ai/routines/control_requests.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/steering_laws.h"
#include "core/tlx_values.h"
#include "flight/engine_part.h"
#include "flight_path_test_support.h"
#include "ai/support/temp_dir.h"
#include "world/manoeuvre.h"

namespace flightpathtest {
namespace {

// Drives the steering and speed laws directly on a fighter with a target in front of it, then
// reads the demands and flags they leave in the control-law record. The fixture sets up the pair
// and keeps a pointer to that record; the tests set attitude, line of sight and range by hand
// before each call. Table tests empty the record between cases, because flags stay raised until
// cleared. Angles are integers with 32768 to the half turn, and ranges are in hundredths of a
// metre. The throttle tests add an engine whose figures make the expected percentages easy to work
// out.
constexpr double kPi = std::numbers::pi;

// Wraps the angle to its signed form before scaling, so 49152 gives minus a quarter turn rather
// than three quarters.
double Rad(SLong angle) {
  return AngleSigned(ANGLES(angle)) * kPi / 32768.0;
}

class SteeringTest : public FlightPathTest {
 protected:
  // The base set-up has to run first, as the aircraft come from it. The record pointer reaches
  // into the model, so tests empty the record by assigning to it, which keeps the pointer good.
  void SetUp() override {
    FlightPathTest::SetUp();
    ac_ = Fighter(700);
    target_ = Make(fighter_.get(), 701, kLuftwaffe, {0, combattest::kHeight, 30000});
    combattest::CombatStepTest::InCombat(*ac_, target_, MANOEUVRE_TURNINGFIGHT);
    laws_ = &ac_->fly.pModel->controlLaws;
  }
  bool Raised(int flag) const { return laws_->Requested(flag); }

  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
  ACMRecord* laws_ = nullptr;
};

// ---- RollforTurn ----

TEST_F(SteeringTest, FarWorkBanksTowardTheTargetsSide) {
  struct Case {
    // A positive value means the nose is to the right of the wanted heading, so the bank comes out
    // negative, to the left.
    SLong dh;  // hdg - wanted
    SLong bank;
  };
  for (const Case& c : {Case{5000, -16384}, Case{-5000, 16384}}) {
    *laws_ = ACMRecord{};
    ac_->roll = ANGLES(0);
    ac_->fly.pModel->Rudder = 4000;
    // A leftover sum from earlier close work; far work has to drop it for either sign of the
    // heading error.
    laws_->deltayawsum = 3.0f;
    EXPECT_NEAR(ai::RollforTurn(*ac_, 0, c.dh), c.bank, 2) << c.dh;
    // A bank change of a quarter turn: no pull yet.
    EXPECT_TRUE(Raised(ACMRecord::PULL));
    EXPECT_EQ(laws_->pullInput, 0.0f);
    EXPECT_FLOAT_EQ(laws_->maxdeltaforclosework, 0.1f);
    EXPECT_EQ(ac_->fly.pModel->Rudder, 0);
    EXPECT_EQ(laws_->deltayawsum, 0.0f);
  }
  // Banked already, the result is the roll plus the change.
  ac_->roll = ANGLES(-4000);
  // The result is a bank to hold, not a change: from -4000 the aircraft still ends at -16384, a
  // change of -12384.
  EXPECT_NEAR(ai::RollforTurn(*ac_, 0, 5000), -16384, 2);
}

// An error of 2000 is about 0.19 rad, beyond the least band of 0.1, so this is far work. With
// wings level and the target straight above, no roll is needed and the whole error becomes pull.
// The pitch sum survives only if its sign agrees with that pull.
TEST_F(SteeringTest, FarWorkPullsWhenTheLiftPointsAtTheTarget) {
  ac_->roll = ANGLES(0);
  laws_->deltapitchsum = -0.5f;  // the other way: reset
  EXPECT_NEAR(ai::RollforTurn(*ac_, 2000, 0), 0, 1);
  EXPECT_NEAR(laws_->pullInput, Rad(2000), 1e-4);
  EXPECT_EQ(laws_->deltapitchsum, 0.0f);
  laws_->deltapitchsum = 0.5f;  // the same way: kept
  ai::RollforTurn(*ac_, 2000, 0);
  EXPECT_EQ(laws_->deltapitchsum, 0.5f);
  // Upside down, the same pitch error is a pull the other way round: a half-turn roll.
  ac_->roll = ANGLES(32767);
  const SLong bank = ai::RollforTurn(*ac_, 2000, 0);
  // The bank may come back as a whole turn instead of zero, so it is wrapped before comparing.
  EXPECT_LT(std::abs(AngleSigned(ANGLES(bank))), 10);
}

TEST_F(SteeringTest, CloseWorkNeedsTheErrorInsideTheBand) {
  // 0.15 rad of pitch error: far work with the band at its least, close work once it is wide.
  const SLong dp = 1565;
  // Zero is raised to the least band, 0.1, which 0.15 exceeds. With 0.2 the same error lies
  // inside, and the band is left as it was.
  laws_->maxdeltaforclosework = 0.0f;
  ai::RollforTurn(*ac_, dp, 0);
  EXPECT_FLOAT_EQ(laws_->maxdeltaforclosework, 0.1f);
  laws_->maxdeltaforclosework = 0.2f;
  ai::RollforTurn(*ac_, dp, 0);
  EXPECT_FLOAT_EQ(laws_->maxdeltaforclosework, 0.2f);
  EXPECT_NEAR(laws_->pullInput, Rad(dp), 1e-4);
}

// The bank comes from the sideways demand set against gravity. A drift of 600 is 0.0575 rad;
// divided by 12 and multiplied by the speed of 100 it gives 0.479, and atan2(0.479, 0.098) is
// about 1.37 rad, or some 14280 units. The sign of the drift picks the side.
TEST_F(SteeringTest, CloseWorkBanksWithTheLineOfSightsDrift) {
  ac_->roll = ANGLES(0);
  ac_->fly.pModel->Speed = 100.0f;
  Intercept().pitch = ANGLES(0);
  ac_->ai.pitchhistory = {0, 0, 0};
  // The bearing drifting one way and then the other over the last three steps.
  for (SLong drift : {600, -600}) {
    Intercept().hdg = ANGLES(drift);
    // Refilled on each pass so that both drifts are measured from the same past bearings.
    ac_->ai.hdghistory = {0, 0, 0};
    laws_->maxdeltaforclosework = 0.2f;
    const SLong bank = ai::RollforTurn(*ac_, 100, 0);
    const double l = Rad(drift) / 12.0;
    const double expected = std::atan2(l * 100.0, 0.098065) * 32768.0 / kPi;
    EXPECT_NEAR(bank, expected, 2) << drift;
    EXPECT_GT(std::abs(bank), 8192) << drift;  // at 100 m/s the drift outweighs gravity
  }
  // No drift: wings level, less the small rudder-like correction of a yawing aircraft.
  Intercept().hdg = ANGLES(0);
  ac_->ai.hdghistory = {0, 0, 0};
  ac_->fly.pModel->RotVel.x = 0.01f;
  laws_->maxdeltaforclosework = 0.2f;
  // With no drift the atan2 term is zero, so the 300 left over is the heading error with its sign
  // turned round.
  EXPECT_NEAR(ai::RollforTurn(*ac_, 0, -300), 300, 2);
}

TEST_F(SteeringTest, RollforTurnTracesOnChannel43) {
  InTempDir dir;
  // Stops the test here on failure, since the trace would otherwise be written outside the
  // temporary directory.
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 43;
  Intercept().range = 25000;
  ai::RollforTurn(*ac_, 0, 5000);
  // The channel is a global setting, so it is switched off before any check can fail and leave
  // other tests tracing.
  TLX_Values.Maneuvre_Testing = 0;
  const std::string text = dir.Read("test43.txt");
  // The same quarter turn to the left shows up as -90.0 degrees here and as -1.57 radians in the
  // last check; the range of 25000 is printed as 250.00.
  EXPECT_NE(text.find("RollforTurn  ReqDPitch= 0.00 ReqDRoll=  -90.0"), std::string::npos) << text;
  EXPECT_NE(text.find("Range=250.00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("maxdeltaforclosework= 0.10 rroll= -1.57"), std::string::npos) << text;
}

// ---- The hard turn ----

TEST_F(SteeringTest, HardTurnBanksForTheLoadFactor) {
  struct Case {
    const char* name;
    float g;
    SLong dh;
    SLong dp;
    double bank;  // radians
  };
  const Case cases[] = {
      {"one_g_least_bank_left", 1.0f, 3000, 0, -0.5},
      {"one_g_least_bank_right", 0.0f, -3000, 0, 0.5},  // below 1 g counts as 1
      {"four_g", 4.0f, -3000, 0, std::acos(0.25)},
      {"four_g_climbing", 4.0f, -3000, 1820, std::acos(0.5)},
      {"no_pitch_to_hold", 4.0f, 3000, -1820, -kPi / 2},  // e = 0
  };
  for (const Case& c : cases) {
    *laws_ = ACMRecord{};
    ac_->fly.cpitch = 0;
    ac_->fly.pModel->Inst.I_NormalAcc = c.g;
    ai::BankForTurn(*ac_, c.dh, c.dp);
    EXPECT_NEAR(laws_->CtrlRoll, c.bank, 2e-3) << c.name;
    EXPECT_TRUE(Raised(ACMRecord::FAST_ROLL)) << c.name;
    EXPECT_TRUE(Raised(ACMRecord::LIFT_LIMIT)) << c.name;
  }
}

TEST_F(SteeringTest, HardTurnPitchedVerticallyStaysFinite) {
  // Straight up and straight down, the two attitudes where the cosine of the pitch vanishes.
  for (SLong pitch : {16384, 49152}) {
    for (SLong dp : {0, -1820, -5000, 1820}) {
      *laws_ = ACMRecord{};
      ac_->fly.cpitch = static_cast<UWord>(pitch);
      ac_->fly.pModel->Inst.I_NormalAcc = 3.0f;
      ai::BankForTurn(*ac_, 3000, dp);
      EXPECT_TRUE(std::isfinite(laws_->CtrlRoll)) << pitch << " " << dp;
      // The bounds are the least bank and a quarter turn, both negative because dh is positive,
      // with a little slack for float rounding.
      EXPECT_LE(laws_->CtrlRoll, -0.4999f) << pitch << " " << dp;
      EXPECT_GE(laws_->CtrlRoll, -1.5709f) << pitch << " " << dp;
    }
  }
}

// The sign of the pitch argument is ignored: 5000 with the 0x8000 flag acts as -1820, and -5000
// without it acts as +1820.
TEST_F(SteeringTest, LimitedHardTurnTakesThePitchSignFromTheFlags) {
  ac_->fly.cpitch = 0;
  ac_->fly.pModel->Inst.I_NormalAcc = 1.0f;
  // Down: |dp| limited to 1820 and negative, e = 0, a quarter-turn bank.
  ai::BankForTurnLimited(*ac_, -3000, 0x8000, 5000);
  EXPECT_NEAR(laws_->CtrlRoll, kPi / 2, 2e-3);
  // Up: e = 2, clamped to 1, the least bank.
  ai::BankForTurnLimited(*ac_, -3000, 0, -5000);
  EXPECT_NEAR(laws_->CtrlRoll, 0.5, 2e-3);
}

// ---- Pursuit steering ----

TEST_F(SteeringTest, AgainstABomberPursuitHoldsThePitchAndBanksByTheError) {
  TestAircraft* bomber = Make(bomber_.get(), 702, kLuftwaffe, {0, combattest::kHeight, 30000});
  // Makes the bomber the current opponent in place of the fighter from the set-up.
  combattest::CombatStepTest::InCombat(*ac_, bomber, MANOEUVRE_TURNINGFIGHT);
  ac_->hdg = ANGLES(0);
  Intercept().pitch = ANGLES(500);
  struct Case {
    SLong heading;
    SLong bank;
  };
  // An error of 1000 gives a bank of 5000, but 4000 and 20000 both stop at 12743, about 70
  // degrees. The pitch demand is the line of sight's 500 in each case.
  for (const Case& c :
       {Case{1000, 5000}, Case{-1000, -5000}, Case{4000, 12743}, Case{-20000, -12743}}) {
    *laws_ = ACMRecord{};
    ai::PursuitSteer(*ac_, c.heading, false, bomber);
    EXPECT_NEAR(laws_->CtrlRoll, Rad(c.bank), 1e-4) << c.heading;
    EXPECT_NEAR(laws_->CtrlPitch, Rad(500), 1e-4) << c.heading;
    EXPECT_TRUE(Raised(ACMRecord::PITCH));
    EXPECT_FALSE(Raised(ACMRecord::PULL));
    EXPECT_FALSE(Raised(ACMRecord::THRUST));
  }
}

// In degrees the errors are about 38, 41, 41 and 46. The hard turn normally starts past 40, but an
// open close-work band holds it off until 45, so an aircraft already in close work does not flip
// between the two laws near the limit. The lift-limit flag marks the hard turn and the pull flag
// the gentler one.
TEST_F(SteeringTest, AgainstAFighterPursuitChoosesTheLawByTheError) {
  struct Case {
    const char* name;
    SLong error;  // hdg - heading
    float band;   // maxdeltaforclosework before
    bool hard;
  };
  const Case cases[] = {
      {"inside_40", 7000, 0.0f, false},
      {"past_40", 7500, 0.0f, true},
      {"past_40_close_work", 7500, 0.2f, false},
      {"past_45_close_work", 8300, 0.2f, true},
  };
  ac_->hdg = ANGLES(0);
  for (const Case& c : cases) {
    *laws_ = ACMRecord{};
    laws_->maxdeltaforclosework = c.band;
    // With the heading at zero, passing the negated error makes heading minus wanted equal to the
    // error in the table.
    ai::PursuitSteer(*ac_, -c.error, false, target_);
    EXPECT_EQ(Raised(ACMRecord::LIFT_LIMIT), c.hard) << c.name;
    EXPECT_EQ(Raised(ACMRecord::PULL), !c.hard) << c.name;
    EXPECT_TRUE(Raised(ACMRecord::FAST_ROLL)) << c.name;
    if (c.hard) {
      // Entering the hard turn ends close work, so the next gentle step starts again from the
      // least band.
      EXPECT_EQ(laws_->maxdeltaforclosework, 0.0f) << c.name;
    }
    // Either way the bank is toward the wanted heading (negative for a positive error).
    EXPECT_LT(laws_->CtrlRoll, 0.0f) << c.name;
  }
}

TEST_F(SteeringTest, PursuitWithTheSpeedLawSetsTheThrottle) {
  ai::PursuitSteer(*ac_, 0, true, target_);
  EXPECT_TRUE(Raised(ACMRecord::THRUST));
}

// Step 0 only prepares: it clears old requests and the band, sets the time and moves on, without
// steering. Step 1 steers. At step 2 the call does nothing and leaves the step number alone.
TEST_F(SteeringTest, PursuitStepStartsCleanThenSteers) {
  ac_->ai.ManStep = 0;
  ai::RequestFlag(*ac_, 41);
  laws_->maxdeltaforclosework = 0.2f;
  ai::PursuitStep(*ac_, 0, false, target_);
  EXPECT_EQ(laws_->requests, 0u);
  EXPECT_EQ(ac_->manoeuvretime, 1000);
  EXPECT_EQ(laws_->maxdeltaforclosework, 0.0f);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  ai::PursuitStep(*ac_, 0, false, target_);
  EXPECT_TRUE(Raised(ACMRecord::FAST_ROLL));
  *laws_ = ACMRecord{};
  ac_->ai.ManStep = 2;
  ai::PursuitStep(*ac_, 0, false, target_);
  EXPECT_EQ(laws_->requests, 0u);
  EXPECT_EQ(ac_->ai.ManStep, 2);
}

// ---- Steering to a heading and pitch ----

TEST_F(SteeringTest, SteerToHdgPitch) {
  ac_->hdg = ANGLES(0);
  ac_->pitch = ANGLES(0);
  // Beyond 10 degrees: the hard turn, the rudder centred.
  EXPECT_FALSE(ai::SteerToHdgPitchWithin(*ac_, 3000, 900, 1820));
  EXPECT_TRUE(Raised(ACMRecord::LIFT_LIMIT));
  EXPECT_FALSE(Raised(ACMRecord::VEL_PITCH));
  EXPECT_TRUE(Raised(ACMRecord::RUDDER));
  // Centring is itself a request: the flag is raised with a value of zero.
  EXPECT_EQ(laws_->CtrlRudder, 0);
  // Within: the flight-path pitch and the table's bank.
  *laws_ = ACMRecord{};
  EXPECT_TRUE(ai::SteerToHdgPitchWithin(*ac_, 1000, 900, 1820));
  EXPECT_TRUE(Raised(ACMRecord::VEL_PITCH));
  EXPECT_NEAR(laws_->CtrlPitch, Rad(900), 1e-4);
  EXPECT_TRUE(Raised(ACMRecord::ROLL));
  // The table takes heading minus wanted, here 0 - 1000, the same sense as the other laws.
  EXPECT_NEAR(laws_->CtrlRoll, Rad(ai::BankTable(-1000)), 1e-4);
  EXPECT_FALSE(Raised(ACMRecord::LIFT_LIMIT));
  // Banked past 45 degrees the pitch is left alone.
  *laws_ = ACMRecord{};
  // 9000 is about 49 degrees, just over the limit of 8192.
  ac_->roll = ANGLES(9000);
  ai::SteerToHdgPitch(*ac_, 1000, 900);
  EXPECT_FALSE(Raised(ACMRecord::VEL_PITCH));
  EXPECT_TRUE(Raised(ACMRecord::ROLL));
}

// ---- The closing throttle ----

class ClosingThrottleTest : public SteeringTest {
 protected:
  void SetUp() override {
    SteeringTest::SetUp();
    Model& model = *ac_->fly.pModel;
    engine_ = new Engine(model, Engine::PISTON);  // the model owns it
    // Power over speed gives the full-throttle thrust, so a wanted thrust divided by 74.57 is the
    // throttle in percent.
    engine_->power = 745700.0f;                   // 7457 N at 100 m/s
    engine_->thrust = 5000.0f;
    model.Speed = 100.0f;
    model.Mass = 200000.0f;
  }
  Engine* engine_ = nullptr;
};

// The expected cuts in thrust fit closure squared over the range beyond 20000: 100 squared over
// 20000 is 0.5, and 1000 squared over 10000 is 100. For this mass they take off 100 and 20000. The
// square hides the sign, so opening at 1000 shuts the throttle just as closing does. At 20000 no
// distance is left, and the sign of the closure alone decides. Results are cut to whole percent,
// 65.7 to 65, and held within 0 to 100.
TEST_F(ClosingThrottleTest, ThrottleForTheClosure) {
  struct Case {
    const char* name;
    float thrust;  // the engine's present thrust
    SLong range;
    SLong closure;
    SLong throttle;
    int flag;
  };
  const Case cases[] = {
      {"no_closure", 5000, 30000, 0, 67, 36},        // 5000 x 100 / 7457
      {"closing_slowly", 5000, 40000, 100, 65, 36},  // 0.5 less: (5000 - 100) x 100 / 7457
      {"closing_fast", 5000, 30000, 1000, 0, 37},    // (5000 - 20000) x 100 / 7457
      {"more_than_full", 9000, 30000, 0, 100, 36},
      {"opening_far", 5000, 30000, -1000, 0, 37},
      {"at_station_closing", 5000, 20000, 500, 0, 37},
      {"at_station_opening", 5000, 20000, -500, 100, 36},
  };
  for (const Case& c : cases) {
    *laws_ = ACMRecord{};
    ac_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    // A step other than zero, so that a restarted manoeuvre would show in the check below.
    ac_->ai.ManStep = 3;
    engine_->thrust = c.thrust;
    Intercept().range = c.range;
    ai::ClosingThrottle(*ac_, c.closure);
    EXPECT_TRUE(Raised(ACMRecord::THRUST)) << c.name;
    EXPECT_EQ(laws_->thrustRequest, c.throttle) << c.name;
    EXPECT_TRUE(Raised(c.flag)) << c.name;
    // Flags 36 and 37 are the retract and extend requests for one device, so raising both would be
    // contradictory.
    EXPECT_FALSE(Raised(c.flag == 36 ? 37 : 36)) << c.name;
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT) << c.name;
    EXPECT_EQ(ac_->ai.ManStep, 3) << c.name;
  }
}

// Skill decides the way out: a novice zooms, while an ace rolls or lags depending on which side
// the target's heading lies. In the dragging cases a thrust of -30000 works out at about -402
// percent, past the -300 limit. There the novice keeps the same manoeuvre, but its step still goes
// back to 0.
TEST_F(ClosingThrottleTest, OvershootChangesTheManoeuvre) {
  struct Case {
    const char* name;
    UByte skill;
    float thrust;
    SLong range;
    SLong closure;
    SLong targetHdg;
    int manoeuvre;
  };
  const Case cases[] = {
      // Inside 150 m and inside 200 m closing: the overshoot.
      {"close_in_novice", 0, 5000, 10000, 1000, 2000, MANOEUVRE_ZOOM},
      {"close_in_ace_same_side", 255, 5000, 10000, 1000, 2000, MANOEUVRE_LAGROLL},
      {"close_in_ace_other_side", 255, 5000, 10000, 1000, -2000, MANOEUVRE_LAGPURSUIT},
      // Inside 150 m, opening, and the engine dragging hard: v below -300.
      {"dragging_novice", 0, -30000, 10000, -100, 2000, MANOEUVRE_TURNINGFIGHT},
      {"dragging_ace", 255, -30000, 10000, -100, 2000, MANOEUVRE_LAGPURSUIT},
  };
  for (const Case& c : cases) {
    *laws_ = ACMRecord{};
    ac_->ai.combatskill = c.skill;
    ac_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    ac_->ai.ManStep = 3;
    ac_->hdg = ANGLES(1000);
    target_->hdg = ANGLES(c.targetHdg);
    engine_->thrust = c.thrust;
    Intercept().hdg = ANGLES(0);
    Intercept().range = c.range;
    ai::ClosingThrottle(*ac_, c.closure);
    EXPECT_EQ(ac_->ai.manoeuvre, c.manoeuvre) << c.name;
    EXPECT_EQ(ac_->ai.ManStep, 0) << c.name;
    // Whichever way out is taken, the throttle opens fully and the device is retracted, so the new
    // manoeuvre starts with power on.
    EXPECT_EQ(laws_->thrustRequest, 100) << c.name;
    EXPECT_TRUE(Raised(36)) << c.name;
  }
}

// Uses the plain fixture, which adds no engine. The same range and closure with the engine fitted
// shut the throttle and raise 37.
TEST_F(SteeringTest, ClosingThrottleWithoutAnEngineOpensUp) {
  Intercept().range = 30000;
  ai::ClosingThrottle(*ac_, 1000);
  EXPECT_EQ(laws_->thrustRequest, 100);
  EXPECT_TRUE(Raised(36));
}

// ---- Chase speed ----

TEST_F(SteeringTest, ChaseSpeedMatchesTheTargetBehindIt) {
  struct Case {
    const char* name;
    SLong bearing;    // Intercept().hdg
    SLong targetHdg;  // the target's heading
    SLong range;
    SLong ownSpeed;
    SLong throttle;
    int flag;  // 0 none
  };
  const Case cases[] = {
      {"not_ahead", 9000, 9000, 30000, 1000000, 100, 0},
      {"not_behind_it", 0, 32768, 30000, 1000000, 100, 0},
      {"far_behind", 0, 0, 30000, 1000000, 100, 0},
      {"near_faster", 0, 0, 15000, 1000001, 0, 0},
      {"near_slower", 0, 0, 15000, 999999, 100, 36},
      {"very_near_faster", 0, 0, 5000, 1000001, 0, 37},
  };
  ac_->hdg = ANGLES(0);
  for (const Case& c : cases) {
    *laws_ = ACMRecord{};
    target_->hdg = ANGLES(c.targetHdg);
    target_->vel_ = 1000000;
    ac_->vel_ = c.ownSpeed;
    Intercept().hdg = ANGLES(c.bearing);
    Intercept().pitch = ANGLES(0);
    Intercept().range = c.range;
    ai::ChaseSpeed(*ac_);
    EXPECT_EQ(laws_->thrustRequest, c.throttle) << c.name;
    // The thrust flag shares this word, so only the two device bits are compared.
    EXPECT_EQ(laws_->requests & ((UQuad{1} << 36) | (UQuad{1} << 37)),
              c.flag == 0 ? 0u : UQuad{1} << c.flag)
        << c.name;
  }
}

// Even with no climb rate to work from, the law must still give an answer: shut at 150 m and open
// at 250 m, so the switch lies between the two.
TEST_F(SteeringTest, ChaseSpeedWithoutAClimbRate) {
  fighter_->PFields().AbsCeiling = 0;  // no climb capability at all
  ac_->hdg = ANGLES(0);
  target_->hdg = ANGLES(0);
  Intercept() = InterceptResults{15000, ANGLES(0), ANGLES(0)};
  ai::ChaseSpeed(*ac_);
  EXPECT_EQ(laws_->thrustRequest, 0);
  Intercept().range = 25000;
  ai::ChaseSpeed(*ac_);
  EXPECT_EQ(laws_->thrustRequest, 100);
}

}  // namespace
}  // namespace flightpathtest
