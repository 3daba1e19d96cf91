// The simple executor's movers: the roll and pitch movers, the combat pitch-rate limit, the
// lift-vector turn and formation following (both executors).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ai/routines/control_requests.h"
#include "ai/routines/flight_path.h"
#include "core/math_lib.h"
#include "flight_path_test_support.h"
#include "world/aircraft_anim.h"

namespace flightpathtest {
namespace {

void DamageWings(AirStruc& ac, UByte each) {
  using namespace aircraft_anim;
  for (int b : {LEFTWINGOUT, LEFTWINGIN, RIGHTWINGOUT, RIGHTWINGIN}) SetByte(ac, b, each);
}

// ---- Roll ----

struct RollCase {
  const char* name;
  bool leadFlight;
  UByte movecode;
  UByte wingDamage;  // each of the four wing bytes
  SWord numinsag;
  SLong step;     // the fighter's roll rate is 40000 a second: 1600 a frame
  SLong aileron;  // displayed deflection while moving
};

TEST_F(FlightPathTest, TurnToHdgRollsAtTheTypesRate) {
  AirStruc lead;
  const RollCase cases[] = {
      {"leader_on_route", false, AUTO_FOLLOWWP, 0, 0, 400, 8191},
      {"leader_bombing", false, AUTO_BOMB, 0, 0, 1600, 32767},
      {"leader_landing", false, AUTO_LANDING, 0, 0, 1600, 32767},
      {"leader_fighting", false, AUTO_COMBAT, 0, 0, 1600, 32767},
      {"wingman_on_route", true, AUTO_FOLLOWWP, 0, 0, 1600, 32767},
      {"fighting_wings_wrecked", true, AUTO_COMBAT, 255, 0, 6, 32767},  // 1600 x 4 / 1024
      {"fighting_half_damaged", true, AUTO_COMBAT, 128, 0, 800, 32767},
      {"group_record_wrecked", true, AUTO_COMBAT, 255, 3, 1600, 32767},
      {"on_route_wrecked", true, AUTO_FOLLOWWP, 255, 0, 1600, 32767},
  };
  for (const RollCase& c : cases) {
    TestAircraft* ac = Fighter(static_cast<UWord>(200 + (&c - cases)));
    ac->fly.leadflight = c.leadFlight ? &lead : nullptr;
    ac->SetMoveCode(c.movecode);
    ac->fly.numinsag = c.numinsag;
    DamageWings(*ac, c.wingDamage);
    ac->roll = ANGLES(0);
    EXPECT_EQ(ai::TurnToHdg(*ac, 10000), c.step) << c.name;
    EXPECT_EQ(ac->fly.aileron, c.aileron) << c.name;
    ac->roll = ANGLES(0);
    EXPECT_EQ(ai::TurnToHdg(*ac, -10000), -c.step) << c.name;
    EXPECT_EQ(ac->fly.aileron, -c.aileron) << c.name;
    ac->fly.numinsag = 0;
  }
}

TEST_F(FlightPathTest, TurnToHdgTakesARollWithinOneStep) {
  TestAircraft* ac = Fighter();
  ac->roll = ANGLES(65000);  // -536
  ac->fly.aileron = 77;
  EXPECT_EQ(ai::TurnToHdg(*ac, 500), 500);  // across wings level, 1036 < 1600
  EXPECT_EQ(ac->fly.aileron, 0);
  // The short way round through inverted.
  ac->roll = ANGLES(32000);
  EXPECT_EQ(ai::TurnToHdg(*ac, -32000), -32000);
}

TEST_F(FlightPathTest, RollForHeadingKeepsTheBankItWants) {
  TestAircraft* ac = Fighter();
  ac->hdg = ANGLES(0);
  ac->roll = ANGLES(0);
  EXPECT_FALSE(ai::RollForHeadingWithin(*ac, -1820, 1820));  // 10 degrees to one side
  EXPECT_EQ(ac->ai.desiredroll, -8192);
  EXPECT_EQ(AngleSigned(ac->roll), -1600);
  EXPECT_TRUE(ai::RollForHeadingWithin(*ac, 1000, 1001));
  EXPECT_EQ(ac->ai.desiredroll, ai::BankTable(-1000));
}

// ---- Pitch ----

struct PitchCase {
  const char* name;
  bool leadFlight;
  SLong pitch;
  SLong wanted;
  SLong roll;
  SLong pitchAfter;  // the fighter's pitch rate is 10000 a second: 400 a frame
  SLong elevator;    // 77: untouched
  bool reached;
};

TEST_F(FlightPathTest, PitchToMovesThePitchAndItsReference) {
  AirStruc lead;
  const PitchCase cases[] = {
      {"up", true, 0, 1000, 0, 400, -16384, false},
      {"down", true, 0, -1000, 0, -400, 16384, false},
      {"up_inverted", true, 0, 1000, 20000, 400, 16384, false},
      {"leader_on_route", false, 0, 1000, 0, 100, -4096, false},
      {"within_a_step", true, 0, 300, 0, 300, 0, true},
      {"within_35", true, 100, 135, 0, 135, 77, true},
  };
  for (const PitchCase& c : cases) {
    TestAircraft* ac = Fighter(static_cast<UWord>(300 + (&c - cases)));
    ac->SetMoveCode(AUTO_FOLLOWWP);
    ac->fly.leadflight = c.leadFlight ? &lead : nullptr;
    ac->pitch = ANGLES(c.pitch);
    ac->roll = ANGLES(c.roll);
    ac->fly.elevator = 77;
    ac->fly.cpitch = 0x9000;
    EXPECT_EQ(ai::PitchTo(*ac, c.wanted), c.reached) << c.name;
    EXPECT_EQ(AngleSigned(ac->pitch), c.pitchAfter) << c.name;
    EXPECT_EQ(ac->fly.elevator, c.elevator) << c.name;
    EXPECT_EQ(ac->fly.cpitch, static_cast<UWord>(ac->pitch)) << c.name;
  }
}

// ---- The combat pitch rate ----

TEST_F(FlightPathTest, CombatPitchRateOfABomberIsItsTypesRate) {
  TestAircraft* ac = Make(bomber_.get(), 100, kRaf, {0, combattest::kHeight, 0});
  EXPECT_EQ(ai::CombatPitchRate(*ac), 10000);
}

TEST_F(FlightPathTest, CombatPitchRateByReferenceType) {
  struct Case {
    int code;
    double k;
  };
  // Fighters flown by the best pilot at half their top speed: the rate is k / 2.
  const Case cases[] = {{17, 5278}, {23, 7462}, {24, 7280}, {25, 8372},
                        {32, 5096}, {44, 7098}, {45, 8192}};
  for (const Case& c : cases) {
    const int index = ReferenceIndexOfCode(c.code);
    ASSERT_GE(index, 0) << c.code;
    fighter_->SetQavetFlag(QAVET_MaxPitchRate, index);
    TestAircraft* ac = Fighter(static_cast<UWord>(400 + c.code));
    ac->ai.combatskill = 255;
    ac->vel_ = 750000;
    EXPECT_NEAR(ai::CombatPitchRate(*ac), c.k / 2, 1) << c.code;
  }
}

TEST_F(FlightPathTest, CombatPitchRateLimits) {
  TestAircraft* ac = Fighter();
  ac->ai.combatskill = 255;
  // Fast, the g limit 7.161e9 / vel_ takes over.
  ac->vel_ = 2000000;
  EXPECT_EQ(ai::CombatPitchRate(*ac), 3580);
  // Thinner air, a lower rate.
  ac->vel_ = 750000;
  const SLong seaLevel = ai::CombatPitchRate(*ac);
  ac->fly.pModel->AmbDensity = kSeaLevelDensity / 2;
  EXPECT_NEAR(ai::CombatPitchRate(*ac), seaLevel / 2, 1);
  ac->fly.pModel->AmbDensity = 0.0f;  // no air: no rate
  EXPECT_EQ(ai::CombatPitchRate(*ac), 0);
  ac->fly.pModel->AmbDensity = kSeaLevelDensity;
  EXPECT_NEAR(ai::CombatPitchRate(*ac), seaLevel, 1);
  // A worse pilot pulls less.
  ac->ai.combatskill = 51;
  EXPECT_NEAR(ai::CombatPitchRate(*ac), seaLevel / 5, 1);
}

TEST_F(FlightPathTest, CombatPitchRateStandingStillIsZeroNotAFault) {
  TestAircraft* ac = Fighter();
  ac->vel_ = 0;
  EXPECT_EQ(ai::CombatPitchRate(*ac), 0);
  ac->vel_ = -5;
  EXPECT_EQ(ai::CombatPitchRate(*ac), 0);
}

TEST_F(FlightPathTest, WreckedWingsLeaveFourIn1024OfThePitchRate) {
  TestAircraft* ac = Fighter();
  ac->ai.combatskill = 255;
  ac->vel_ = 750000;
  const SLong whole = ai::CombatPitchRate(*ac);
  DamageWings(*ac, 255);
  const SLong wrecked = ai::CombatPitchRate(*ac);
  EXPECT_NEAR(wrecked, whole * 4 / 1024, 1);
  EXPECT_GT(wrecked, 0);
  ac->fly.numinsag = 2;  // a group record is not slowed by damage
  EXPECT_EQ(ai::CombatPitchRate(*ac), whole);
}

// ---- The lift-vector turn ----

class LiftVectorTurnTest : public FlightPathTest {
 protected:
  void SetUp() override {
    FlightPathTest::SetUp();
    ac_ = Fighter();
    ac_->ai.combatskill = 255;
    ac_->vel_ = 750000;
    ac_->fly.leadflight = nullptr;
  }
  // The executor's heading turn at the aircraft's present roll (the model's mean of the turn
  // rate is kept as it was).
  SLong ExecutorTurn() const {
    const float kept = ac_->fly.pModel->TurnRate;
    const SLong turn = ac_->CalcRollTurnRate();
    ac_->fly.pModel->TurnRate = kept;
    return turn;
  }
  // The full heading and pitch steps at a roll.
  void Steps(SLong roll, double& a, double& b) const {
    const double r = ai::CombatPitchRate(*ac_) * 4.0 / 3276800.0;
    SWord sin = 0, cos = 0;
    Math_Lib.SinCosQ15(roll, sin, cos);
    a = r * sin;
    b = r * cos;
  }
  TestAircraft* ac_ = nullptr;
};

TEST_F(LiftVectorTurnTest, GatedFormWaitsUntilTheLiftPointsNearTheTarget) {
  // The wanted lift direction for (dh, dp) = (4000, 3000) is about 9672. Banked the other way
  // the aircraft rolls toward it, but heading and pitch hold.
  ac_->roll = ANGLES(-14000);
  ac_->hdg = ANGLES(1000);
  ac_->pitch = ANGLES(0);
  ai::LiftVectorTurn(*ac_, 4000, 3000, true);
  EXPECT_EQ(AngleSigned(ac_->roll), -12400);
  EXPECT_EQ(ac_->pitch, 0);
  EXPECT_EQ(ac_->hdg, ANGLES(1000 - ExecutorTurn()));
  // Within 90 degrees of the wanted direction the turn goes on, by full steps here.
  ac_->roll = ANGLES(8000);
  ac_->hdg = ANGLES(1000);
  ai::LiftVectorTurn(*ac_, 4000, 3000, true);
  EXPECT_EQ(AngleSigned(ac_->roll), 9600);
  double a = 0, b = 0;
  Steps(9600, a, b);
  ASSERT_GT(b, 10.0);
  EXPECT_EQ(AngleSigned(ac_->pitch), static_cast<SLong>(b));
  EXPECT_EQ(ac_->hdg, ANGLES(1000 + static_cast<SLong>(a) - ExecutorTurn()));
  EXPECT_EQ(ac_->fly.cpitch, ac_->pitch);
}

TEST_F(LiftVectorTurnTest, UngatedFormWithoutAPitchErrorKeepsItsRoll) {
  ac_->roll = ANGLES(8000);
  ai::LiftVectorTurn(*ac_, 4000, 0, false);
  EXPECT_EQ(ac_->roll, 8000);
  ac_->roll = ANGLES(8000);
  ai::LiftVectorTurn(*ac_, 4000, 0, true);  // the gated form rolls toward the side
  EXPECT_EQ(ac_->roll, 9600);
}

TEST_F(LiftVectorTurnTest, StepsStopAtTheErrors) {
  double a = 0, b = 0;
  Steps(0, a, b);
  ASSERT_GT(b, 50.0);
  // A pitch error smaller than the step is taken, not overshot.
  ac_->roll = ANGLES(0);
  ac_->pitch = ANGLES(0);
  ac_->hdg = ANGLES(500);
  ai::LiftVectorTurn(*ac_, 0, 20, false);
  EXPECT_NEAR(AngleSigned(ac_->pitch), 20, 1);
  EXPECT_EQ(ac_->hdg, 500);
  // A large error gets the full step.
  ac_->pitch = ANGLES(0);
  ai::LiftVectorTurn(*ac_, 0, 5000, false);
  EXPECT_EQ(AngleSigned(ac_->pitch), static_cast<SLong>(b));
  EXPECT_EQ(ac_->fly.cpitch, ac_->pitch);
}

TEST_F(LiftVectorTurnTest, TheExecutorsHeadingTurnIsCancelled) {
  // Banked, the heading moves by the lift's step alone once the executor has added its turn.
  ac_->roll = ANGLES(8192);
  ac_->hdg = ANGLES(0);
  ac_->pitch = ANGLES(0);
  ai::LiftVectorTurn(*ac_, 20000, 10000, false);
  const SLong roll = AngleSigned(ac_->roll);
  EXPECT_GT(roll, 8192);  // rolling on toward about 11548
  double a = 0, b = 0;
  Steps(roll, a, b);
  EXPECT_GT(a, 0.0);
  EXPECT_EQ(AngleSigned(ANGLES(ac_->hdg + ExecutorTurn())), static_cast<SLong>(a));
  EXPECT_EQ(AngleSigned(ac_->pitch), static_cast<SLong>(b));
}

// ---- Formation following ----

class FormationFollowTest : public FlightPathTest {
 protected:
  void SetUp() override {
    FlightPathTest::SetUp();
    leader_ = Make(fighter_.get(), 500, kRaf, {0, combattest::kHeight, 0});
    wingman_ = Make(fighter_.get(), 501, kRaf, {20000, combattest::kHeight, 0});
    wingman_->SetMoveCode(AUTO_COMBAT);
    wingman_->fly.leadflight = leader_;
  }
  TestAircraft* leader_ = nullptr;
  TestAircraft* wingman_ = nullptr;
};

TEST_F(FormationFollowTest, SlotAtABearing) {
  // The slot is 20000 to the leader's right, 2.5 s ahead: 25000 north of the wingman.
  wingman_->vel_ = 900000;
  ai::SimpleFormationFollow(*wingman_, *leader_, 16384, 20000);
  EXPECT_NEAR(Intercept().range, 25000, 10);
  EXPECT_EQ(wingman_->fly.thrustpercent, 100);  // slower than the leader: closes
  EXPECT_EQ(wingman_->ai.desiredroll, 0);
  wingman_->vel_ = 1000000;  // as fast as the leader with the slot 2.5 s ahead: holds
  ai::SimpleFormationFollow(*wingman_, *leader_, 16384, 20000);
  EXPECT_EQ(wingman_->fly.thrustpercent, 0);
}

TEST_F(FormationFollowTest, SlowLeaderRaisesTheSlot) {
  leader_->vel_ = 300000;  // below the type's Minvel
  leader_->CalcVelXYZ();
  wingman_->World.Z = 7500;  // right under the slot 2.5 s ahead
  ai::SimpleFormationFollow(*wingman_, *leader_, 16384, 20000);
  EXPECT_NEAR(Intercept().range, 15000, 10);
  EXPECT_GT(AngleSigned(Intercept().pitch), 16000);
  EXPECT_GT(AngleSigned(wingman_->pitch), 0);
}

TEST_F(FormationFollowTest, WantedSpeedIsNeverBelowTheTypesLeast) {
  leader_->vel_ = 300000;
  leader_->CalcVelXYZ();
  wingman_->World = {20000, combattest::kHeight + 15000, 7500};  // in the slot
  wingman_->vel_ = 399999;
  ai::SimpleFormationFollow(*wingman_, *leader_, 16384, 20000);
  EXPECT_EQ(wingman_->fly.thrustpercent, 100);
  wingman_->vel_ = 400000;
  ai::SimpleFormationFollow(*wingman_, *leader_, 16384, 20000);
  EXPECT_EQ(wingman_->fly.thrustpercent, 0);
}

TEST_F(FormationFollowTest, SlotOfTheFormationWithoutABearing) {
  Coords3D slot = wingman_->FormationPos(leader_).pos;
  slot.X += leader_->vel_x * 250 / 10000;
  slot.Z += leader_->vel_z * 250 / 10000;
  ai::SimpleFormationFollow(*wingman_, *leader_, 0, 0);
  const SLong range = Intercept().range;
  wingman_->CalcRangeHdgPitch(slot);
  EXPECT_EQ(range, Intercept().range);
}

TEST_F(FormationFollowTest, ManualTwinRequestsTheSame) {
  // The slot ahead and to the right: the wingman asks for a bank that way and for thrust.
  wingman_->vel_ = 900000;
  ai::FormationFollow(*wingman_, *leader_, 16384, 40000);
  const ACMRecord& laws = wingman_->fly.pModel->controlLaws;
  const SLong heading = Intercept().hdg;
  EXPECT_TRUE(laws.Requested(ACMRecord::PITCH));
  EXPECT_TRUE(laws.Requested(ACMRecord::FAST_ROLL));
  EXPECT_TRUE(laws.Requested(ACMRecord::THRUST));
  EXPECT_EQ(laws.thrustRequest, 100);
  const double bank =
      ai::BankTable(ai::AngleDiff(wingman_->hdg, heading)) * std::numbers::pi / 32768;
  EXPECT_NEAR(laws.CtrlRoll, bank, 1e-4);
  EXPECT_NE(laws.CtrlRoll, 0.0f);
  EXPECT_EQ(wingman_->roll, 0);  // nothing moved directly
  EXPECT_EQ(wingman_->fly.thrustpercent, 0);
}

// ---- The gun lead ----

class LeadOffsetTest : public FlightPathTest {
 protected:
  void SetUp() override {
    FlightPathTest::SetUp();
    fighter_->PFields().MuzzleVelocity = 8000000;
    shooter_ = Fighter(600);
    target_ = Make(bomber_.get(), 601, kLuftwaffe, {0, combattest::kHeight, 50000});
  }
  Coords3D Lead(SLong range) {
    Intercept().range = range;
    return ai::LeadOffset(*shooter_, *target_);
  }
  TestAircraft* shooter_ = nullptr;
  TestAircraft* target_ = nullptr;
};

TEST_F(LeadOffsetTest, NoLeadFrom1000Metres) {
  target_->hdg = ANGLES(16384);
  target_->CalcVelXYZ();  // crossing
  const Coords3D none = Lead(100001);
  EXPECT_EQ(none.X, 0);
  EXPECT_EQ(none.Y, 0);
  EXPECT_EQ(none.Z, 0);
  EXPECT_NE(Lead(100000).X, 0);
}

TEST_F(LeadOffsetTest, DropGrowsWithTheSquareOfTheTimeOfFlight) {
  target_->vel_ = 0;
  target_->CalcVelXYZ();
  // B = (range - 400) / (8000000 + 1000000); drop = 5000000 x B^2.
  for (SLong range : {20000, 40000, 80000}) {
    const double b = (range - 400.0) / 9000000.0;
    const Coords3D lead = Lead(range);
    EXPECT_NEAR(lead.Y, 5000000.0 * b * b, 1.0) << range;
    EXPECT_EQ(lead.X, 0);
  }
}

TEST_F(LeadOffsetTest, CrossingTargetLeadsByItsTravel) {
  target_->hdg = ANGLES(16384);
  target_->CalcVelXYZ();
  const double speed = target_->vel_x;
  ASSERT_GT(speed, 0.0);
  // Not yet moved this tick: the range covers the target's next move as well.
  target_->ai.moved = 0;
  EXPECT_NEAR(Lead(50000).X, speed * 50000.0 / 9000000.0, 1.0);
  target_->ai.moved = 1;
  EXPECT_NEAR(Lead(50000).X, speed * (50000.0 - 400.0) / 9000000.0, 1.0);
}

TEST_F(LeadOffsetTest, NoClosingSpeedMeansNoLead) {
  fighter_->PFields().MuzzleVelocity = 0;
  // Both flying north at the same speed: the rounds would never close.
  shooter_->vel_x = shooter_->vel_y = target_->vel_x = target_->vel_y = 0;
  shooter_->vel_z = target_->vel_z = target_->vel_ = shooter_->vel_;
  const Coords3D lead = Lead(50000);
  EXPECT_EQ(lead.X, 0);
  EXPECT_EQ(lead.Y, 0);
  EXPECT_EQ(lead.Z, 0);
  // Standing still with no muzzle speed: nothing divided by zero either.
  shooter_->vel_ = 0;
  shooter_->CalcVelXYZ();
  target_->vel_ = 0;
  target_->CalcVelXYZ();
  EXPECT_EQ(Lead(50000).Z, 0);
}

// Without muzzle speed, a target flying the same course at the same speed: the rounds'
// closing speed is only the rounding of the velocity components, and nothing may come of it.
TEST_F(LeadOffsetTest, RoundingNoiseInTheClosingSpeedGivesNoLead) {
  fighter_->PFields().MuzzleVelocity = 0;
  for (SLong heading : {5000, 12345, 40000}) {
    for (Angles pitch : {ANGLES(0), ANGLES(1500), ANGLES(64000)}) {
      shooter_->hdg = target_->hdg = ANGLES(heading);
      shooter_->pitch = target_->pitch = pitch;
      target_->vel_ = shooter_->vel_;
      shooter_->CalcVelXYZ();
      target_->CalcVelXYZ();
      const Coords3D lead = Lead(50000);
      EXPECT_EQ(lead.X, 0) << heading;
      EXPECT_EQ(lead.Y, 0) << heading;
      EXPECT_EQ(lead.Z, 0) << heading;
    }
  }
}

// The rounds' closing speed (muzzle speed + own speed - the target's speed along the flight
// path) below 1 m/s, or negative (the rounds never arrive), gives no lead; from 1 m/s on the
// lead is the formula's and the drop fits its coordinate.
TEST_F(LeadOffsetTest, SlowOrOpeningRoundsTakeNoLead) {
  const struct {
    SLong targetSpeed;  // flying the shooter's course, shooter at 1000000, no muzzle speed
    bool lead;
  } cases[] = {
      {1000000 - 1, false},    {1000000 - 9999, false},  {1000000 + 50000, false},
      {1000000 - 10000, true}, {1000000 - 500000, true},
  };
  fighter_->PFields().MuzzleVelocity = 0;
  shooter_->vel_x = shooter_->vel_y = target_->vel_x = target_->vel_y = 0;
  shooter_->vel_ = shooter_->vel_z = 1000000;
  target_->ai.moved = 1;
  for (const auto& c : cases) {
    target_->vel_ = target_->vel_z = c.targetSpeed;
    const Coords3D lead = Lead(50000);
    if (!c.lead) {
      EXPECT_EQ(lead.Y, 0) << c.targetSpeed;
      EXPECT_EQ(lead.Z, 0) << c.targetSpeed;
      continue;
    }
    const double b = (50000.0 - 400.0) / (1000000.0 - c.targetSpeed);
    EXPECT_NEAR(lead.Z, c.targetSpeed * b, 2.0) << c.targetSpeed;
    EXPECT_NEAR(lead.Y, 5000000.0 * b * b, 2.0) << c.targetSpeed;
  }
}

}  // namespace
}  // namespace flightpathtest
