// The bank tables, the simple throttle, the thrust-frac rule, the angle tests and the ways a
// manoeuvre ends.

#include <gtest/gtest.h>

#include "ai/routines/flight_path.h"
#include "core/tlx_values.h"
#include "flight_path_test_support.h"
#include "world/manoeuvre.h"

namespace flightpathtest {
namespace {

using ai::BankTable;
using ai::GentleBankTable;

struct BankCase {
  SLong error;
  SLong bank;  // BankTable; the sign opposes the error
  SLong gentle;
};

TEST(BankTables, BanksForHeadingErrors) {
  const BankCase cases[] = {
      {0, 0, 0},
      {36, 0, 72},            // the dead band ends at 36 units
      {37, 370, 74},          // just past it, ten times the error
      {182, 1820, 364},       // 1 degree: 10 degrees of bank
      {364, 3641, 728},       // 2 degrees: 20
      {1820, 8192, 3640},     // 10 degrees: 45
      {5461, 12144, 10923},   // 30 degrees: between 45 and 83; the gentle limit, 60
      {8192, 15110, 10923},   // 45 degrees: 83
      {32585, 15110, 10923},  // 179 degrees still 83
      {32767, 15110, 10923},
  };
  for (const BankCase& c : cases) {
    EXPECT_EQ(BankTable(c.error), -c.bank) << c.error;
    EXPECT_EQ(BankTable(-c.error), c.bank) << -c.error;
    EXPECT_EQ(GentleBankTable(c.error), -c.gentle) << c.error;
    EXPECT_EQ(GentleBankTable(-c.error), c.gentle) << -c.error;
  }
}

TEST(BankTables, HalfATurnBanksLessThanJustShortOfIt) {
  // 180 degrees gives 70 degrees of bank (12743), whichever way the error is written.
  EXPECT_EQ(BankTable(32768), 12743);
  EXPECT_EQ(BankTable(-32768), 12743);
  EXPECT_EQ(GentleBankTable(32768), 12743);
  EXPECT_LT(BankTable(32768), BankTable(-32767));
  // An error is an angle: a full turn and a bit is the bit.
  EXPECT_EQ(BankTable(65536 + 182), BankTable(182));
}

TEST_F(FlightPathTest, SimpleThrottleIsTheSquareOfThePercent) {
  TestAircraft* ac = Fighter();
  const std::pair<SLong, SLong> cases[] = {{100, 100}, {90, 81}, {50, 25},
                                           {150, 100}, {0, 0},   {-40, 0}};
  for (const auto& [percent, thrust] : cases) {
    ac->fly.thrustpercent = 77;
    ai::SetThrustPercent(*ac, percent);
    EXPECT_EQ(ac->fly.thrustpercent, thrust) << percent;
  }
}

TEST_F(FlightPathTest, ThrustFracFollowsTheNoviceSetting) {
  struct Case {
    bool novice;
    float fraction;
    SLong thrust;
  };
  const Case cases[] = {{false, 0.75f, 100}, {true, 0.75f, 75}, {true, 0.0f, 100}};
  for (const Case& c : cases) {
    TLX_Values.Novice_AI = c.novice;
    TLX_Values.Novice_AI_Airspeed_Fraction = c.fraction;
    EXPECT_EQ(ai::ThrustFrac(), c.thrust) << c.novice << " " << c.fraction;
  }
}

TEST_F(FlightPathTest, AngleTestsWrapAroundTheTurn) {
  TestAircraft* ac = Fighter();
  ac->hdg = ANGLES(65000);
  ac->roll = ANGLES(100);
  ac->fly.cpitch = static_cast<UWord>(-200 & 0xFFFF);
  EXPECT_TRUE(ai::HdgWithin(*ac, 500, 1100));  // 1036 apart across north
  EXPECT_FALSE(ai::HdgWithin(*ac, 500, 1036));
  EXPECT_TRUE(ai::RollWithin(*ac, -100, 201));
  EXPECT_FALSE(ai::RollWithin(*ac, -100, 200));
  EXPECT_TRUE(ai::PitchRefWithin(*ac, 0, 201));
  EXPECT_FALSE(ai::PitchRefWithin(*ac, 0, 200));
  EXPECT_EQ(ai::AngleDiff(100, 65000), 636);
  EXPECT_EQ(ai::AngleDiff(0, 32768), -32768);
}

TEST_F(FlightPathTest, ManoeuvreEnds) {
  TestAircraft* ac = Fighter();
  ac->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  ac->ai.ManStep = 3;
  ai::EndToSelect(*ac);
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(ac->ai.ManStep, 3);
  ai::EndToTransition(*ac);
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac->ai.ManStep, 0);
}

TEST_F(FlightPathTest, EveryCountdownCallCountsDown) {
  TestAircraft* ac = Fighter();
  ac->SetTimer(12);
  EXPECT_EQ(ManoeuvreTimeLeft(*ac), 8);
  EXPECT_EQ(ManoeuvreTimeLeft(*ac), 4);  // a second call in the same step counts again
  EXPECT_EQ(ManoeuvreTimeLeft(*ac), 0);
  EXPECT_LE(ManoeuvreTimeLeft(*ac), 0);  // run out: stays out, never below 0
  EXPECT_EQ(ac->manoeuvretime, 0);
}

TEST_F(FlightPathTest, TimedEndWaitsForTheCountdown) {
  TestAircraft* ac = Fighter();
  ac->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  ac->ai.ManStep = 2;
  ac->SetTimer(8);
  ai::TimedEnd(*ac);
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  ai::TimedEnd(*ac);
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac->ai.ManStep, 0);
}

TEST_F(FlightPathTest, SpeedGuardAndHoldOff) {
  TestAircraft* ac = Fighter();  // Maxvel 1500000
  ac->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  ac->ai.ManStep = 0;
  ac->vel_ = 1049999;
  EXPECT_TRUE(ai::BelowSpeedGuard(*ac, 0.7));
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_SELECT);
  ac->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  ac->vel_ = 1050000;
  EXPECT_FALSE(ai::BelowSpeedGuard(*ac, 0.7));
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);

  ac->World.Y = 60961;
  EXPECT_TRUE(ai::AboveHoldOff(*ac));
  ac->World.Y = 60960;
  EXPECT_FALSE(ai::AboveHoldOff(*ac));
}

}  // namespace
}  // namespace flightpathtest
