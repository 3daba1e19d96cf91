// The follow-the-leader movecode's manoeuvres: its own high-g barrel roll and the dispatch of
// the other codes to the manual routines.

#include "manual_break_figures_fixture.h"

namespace manualb {
namespace {

using namespace ai::manual;

// The variant banks 60 degrees to the side it is rolled to, then rolls back against it with
// the aileron held and full pull, past 90 degrees, and ends within 5 degrees of the opposite
// 60 degrees.
TEST_F(ManualMembersTest, FollowTheLeaderBarrelRollBanksThenRollsThroughToTheOtherSide) {
  struct Case {
    const char* name;
    SLong startRoll;
    SLong bank;     // the first bank
    SLong aileron;  // held against it
  };
  const Case cases[] = {{"level", 0, 10923, -30000},
                        {"rolled right", 3000, 10923, -30000},
                        {"rolled left", -3000, -10923, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engage(*ac_, target_, MANOEUVRE_HIGBARRELROLL);
    ac_->vel_ = 1400000;
    ac_->roll = ANGLES(c.startRoll);
    ac_->fly.pModel->Aileron = 0;
    Tick(*ac_, &FollowTheLeaderBarrelRoll);
    ASSERT_EQ(ac_->ai.ManStep, 1);
    EXPECT_EQ(Record(*ac_).thrustRequest, 100);
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, Radians(c.bank));
    EXPECT_FLOAT_EQ(Record(*ac_).CtrlPitch, 0.0f);
    EXPECT_EQ(ac_->fly.pModel->Rudder, 0);

    // Within 909 of the bank: the aileron against it.
    ac_->roll = ANGLES(c.bank - (c.bank > 0 ? 909 : -909));
    Tick(*ac_, &FollowTheLeaderBarrelRoll);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    ac_->roll = ANGLES(c.bank - (c.bank > 0 ? 908 : -908));
    Tick(*ac_, &FollowTheLeaderBarrelRoll);
    ASSERT_EQ(ac_->ai.ManStep, 2);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::AILERON));
    EXPECT_EQ(Record(*ac_).aileronDemand, c.aileron);

    // Rolling back through level and the opposite 60 degrees: the pull and the aileron held.
    const SLong away = c.bank > 0 ? -1 : 1;
    for (SLong roll : {SLong{0}, -c.bank, 16384 * away}) {
      ac_->roll = ANGLES(roll);
      Tick(*ac_, &FollowTheLeaderBarrelRoll);
      EXPECT_EQ(ac_->ai.ManStep, 2) << roll;
      EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
      EXPECT_EQ(Record(*ac_).aileronDemand, c.aileron);
    }
    ac_->roll = ANGLES(16385 * away);
    Tick(*ac_, &FollowTheLeaderBarrelRoll);
    ASSERT_EQ(ac_->ai.ManStep, 3);
    // Round through inverted until within 5 degrees of the opposite bank.
    for (SLong roll : {32768 * away, -16384 * away, -c.bank - 909 * away}) {
      ac_->roll = ANGLES(roll);
      Tick(*ac_, &FollowTheLeaderBarrelRoll);
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_HIGBARRELROLL) << roll;
      EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
    }
    ac_->roll = ANGLES(-c.bank - 908 * away);
    Tick(*ac_, &FollowTheLeaderBarrelRoll);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    EXPECT_EQ(ac_->ai.ManStep, 0);
  }
}

// The held aileron follows the model's own deflection once it has one.
TEST_F(ManualMembersTest, FollowTheLeaderBarrelRollHoldsTheModelsAileron) {
  Engage(*ac_, target_, MANOEUVRE_HIGBARRELROLL);
  ac_->vel_ = 1400000;
  ac_->roll = ANGLES(10923);
  Tick(*ac_, &FollowTheLeaderBarrelRoll);
  ASSERT_EQ(ac_->ai.ManStep, 2);
  ac_->fly.pModel->Aileron = 1200;  // the model rolls right after all
  Tick(*ac_, &FollowTheLeaderBarrelRoll);
  EXPECT_EQ(Record(*ac_).aileronDemand, 30000);
}

// The variant never rolls for longer than its 1500 cs countdown, whatever the roll does.
TEST_F(ManualMembersTest, FollowTheLeaderBarrelRollEndsOnItsTimer) {
  Engage(*ac_, target_, MANOEUVRE_HIGBARRELROLL);
  ac_->vel_ = 1400000;
  ac_->roll = ANGLES(2000);  // never reaches its bank
  EXPECT_EQ(TicksUntilChange(*ac_, &FollowTheLeaderBarrelRoll), 1);
  EXPECT_EQ(TicksUntilChange(*ac_, &FollowTheLeaderBarrelRoll), 1500 / kDt - 1);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// Code 51 flies the variant, not the high-g barrel roll of the combat executor; the other codes
// fly their manual routine; codes without a routine and a missing aircraft do nothing.
TEST_F(ManualMembersTest, FollowTheLeaderCodesFlyTheirRoutines) {
  Engage(*ac_, target_, MANOEUVRE_HIGBARRELROLL);
  ac_->vel_ = 1400000;
  ac_->roll = ANGLES(-3000);
  ac_->CalcRangeHdgPitch(target_->World);
  FlyFollowTheLeaderManoeuvre(ac_, MANOEUVRE_HIGBARRELROLL);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_FLOAT_EQ(Record(*ac_).CtrlRoll, Radians(-10923));  // not wings level
  EXPECT_FALSE(Raised(*ac_, ACMRecord::ROLL_LEVEL));

  Engage(*ac_, target_, MANOEUVRE_BREAK90);
  Record(*ac_).requests = 0;
  PutTarget(30000, combattest::kHeight, 100000);
  ac_->CalcRangeHdgPitch(target_->World);
  FlyFollowTheLeaderManoeuvre(ac_, MANOEUVRE_BREAK90);
  EXPECT_EQ(ac_->ai.desiredroll, 18204);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));

  Engage(*ac_, target_, MANOEUVRE_SELECT);
  Record(*ac_).requests = 0;
  FlyFollowTheLeaderManoeuvre(ac_, 0);
  FlyFollowTheLeaderManoeuvre(ac_, 200);
  FlyFollowTheLeaderManoeuvre(nullptr, MANOEUVRE_BREAK90);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(Record(*ac_).requests, 0u);
}

}  // namespace
}  // namespace manualb
