// Whether an aircraft can still pull out of its descent, with the rates it is limited to (the
// combat pitch rate) and the gun lead it aims with.

#include <gtest/gtest.h>

#include <string>

#include "ai/combat/combat_tests.h"
#include "ai/routines/flight_path.h"
#include "ai/support/assessment_test_support.h"
#include "core/tlx_values.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"

namespace {

using namespace assesstest;

// The usual sea-level density of 1.225 kg per cubic metre, scaled by 1e-4. The pitch rate depends
// on it, so it is set before any recovery is judged.
constexpr float kSeaLevel = 0.0001225f;
// 10 m/s down, the nose 11 degrees down, wings level: an RAF Spitfire of skill 100 loses about
// 3075 cm pulling out, so below 4572 + 3075 cm above the ground it is too low.
constexpr SLong kSink = -100000;
// Angles count 65536 to the full circle, so 0x0800 is 11.25 degrees.
constexpr SLong kNoseDown = -0x0800;

// Starts with a Spitfire at 7000 cm, which is under the 7647 cm it needs and so too low. The tests
// raise it to 8000 or 9000 when they need a start with just enough room.
class TooLowTest : public AssessmentTest {
 protected:
  void SetUp() override {
    AssessmentTest::SetUp();
    ac_ = Fighter(0x1300, kRafSide);
    Descend(*ac_, 7000);
  }
  // Restores height, sink, attitude, air density and indicated speed together, but not the total
  // velocity vel_. A test that changes vel_ therefore keeps that change through later calls.
  static void Descend(TestAircraft& ac, SLong y) {
    ac.World.Y = y;
    ac.vel_y = kSink;
    ac.pitch = ANGLES(kNoseDown);
    ac.roll = ANGLES(0);
    ac.fly.pModel->AmbDensity = kSeaLevel;
    ac.fly.pModel->Speed = 60.0f;
  }
  TestAircraft* ac_ = nullptr;
};

TEST_F(TooLowTest, OnlyADescentWithTheNoseDownBelow3000FeetCounts) {
  struct Case {
    const char* name;
    SLong y, vely, pitch, ground;
    // 3000 ft is 91440 cm, and at that height even a sink of 500 m/s is ignored. The ground row
    // shows that height above the terrain counts: 9000 - 2000 leaves 7000, less than the 7647
    // needed.
    bool low;
  } cases[] = {
      {"low in a dive", 7000, kSink, kNoseDown, 0, true},
      {"room to pull out", 9000, kSink, kNoseDown, 0, false},
      {"the ground is higher", 9000, kSink, kNoseDown, 2000, true},
      {"climbing, just above the ground", 100, 100000, kNoseDown, 0, false},
      {"nose up, just above the ground", 100, kSink, 0x0100, 0, false},
      {"level nose", 100, kSink, 0, 0, false},
      {"at 91440 in a vertical dive", 91440, -5000000, -0x3000, 0, false},
      {"just below 91440 in a vertical dive", 91439, -5000000, -0x3000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Descend(*ac_, c.y);
    // Must follow Descend, which would otherwise overwrite the row's own sink and pitch with the
    // defaults.
    ac_->vel_y = c.vely;
    ac_->pitch = ANGLES(c.pitch);
    Ground() = c.ground;
    EXPECT_EQ(ai::TooLow(*ac_), c.low);
  }
}

TEST_F(TooLowTest, RollingOutTakesTimeWhicheverWayTheWingsAreBanked) {
  Descend(*ac_, 8000);
  // Wings level, 8000 clears the 7647 needed. At 10 m/s, the 0.82 s spent rolling out costs about
  // 820 cm more, which raises the need to roughly 8467.
  ASSERT_FALSE(ai::TooLow(*ac_));
  // 90 degrees of bank at 20000 a second: 82 cs more of sinking.
  ac_->roll = ANGLES(0x4000);
  EXPECT_TRUE(ai::TooLow(*ac_));
  // Bank to the other side is a negative angle. It must be used by its size, or the time to roll
  // would come out negative and make the margin smaller.
  ac_->roll = ANGLES(-0x4000);
  EXPECT_TRUE(ai::TooLow(*ac_));
}

TEST_F(TooLowTest, WiderMarginForSimpleCombatAndMidLevelBombers) {
  TestAircraft* t = Fighter(0x1301, kLuftwaffeSide, {0, 0, 100000});
  Descend(*ac_, 9000);
  ASSERT_FALSE(ai::TooLow(*ac_));
  // 9000 is clear by the narrow margin only, so each change below shows which margin applies. The
  // wide one needs simple combat together with a target, and that target must not be the player.
  ac_->ai.simpleacm = 1;
  EXPECT_FALSE(ai::TooLow(*ac_));  // no target: the narrow margin
  ac_->ai.unfriendly = t;
  EXPECT_TRUE(ai::TooLow(*ac_));
  Persons2::PlayerGhostAC = t;  // fighting the player: the narrow margin
  EXPECT_FALSE(ai::TooLow(*ac_));
  Persons2::PlayerGhostAC = nullptr;

  TestAircraft* bf110 = Make(Type(2, PT_Bf110C4), 0x1302, kRafSide, {});
  Descend(*bf110, 9000);
  // The Bf 110 has no target here, yet it is too low at the height that was enough for the
  // fighter.
  EXPECT_TRUE(ai::TooLow(*bf110));
}

TEST_F(TooLowTest, ExceptionsForAFighterAboveItsTargetButNeverBelow20Feet) {
  TestAircraft* bomber = Make(Type(0, PT_Do17), 0x1301, kLuftwaffeSide, {0, 0, 100000});
  ac_->ai.unfriendly = bomber;
  // The height is still 7000, normally too low, so only the position above the bomber excuses it.
  // Raising the bomber to 8000 takes the excuse away.
  EXPECT_FALSE(ai::TooLow(*ac_));  // above a bomber
  bomber->World.Y = 8000;
  EXPECT_TRUE(ai::TooLow(*ac_));  // below it
  bomber->World.Y = 0;
  // Just under 20 ft, which is 609.6 cm. The fighter is above its bomber again, so the floor has
  // to win over the exception.
  Descend(*ac_, 608);
  EXPECT_TRUE(ai::TooLow(*ac_));  // under 609 always

  TestAircraft* player = Fighter(0x1302, kLuftwaffeSide, {0, 0, 100000});
  Persons2::PlayerGhostAC = player;
  ac_->ai.unfriendly = player;
  Descend(*ac_, 7000);
  ac_->fly.pModel->Speed = 140.0f;  // 313 mph
  EXPECT_FALSE(ai::TooLow(*ac_));
  ac_->fly.pModel->Speed = 150.0f;  // 335 mph
  EXPECT_TRUE(ai::TooLow(*ac_));
  // Back to the speed that was excused a moment ago, so that the next expectation depends only on
  // who is flying the aircraft.
  ac_->fly.pModel->Speed = 140.0f;
  Persons2::PlayerSeenAC = ac_;  // the player chasing the player: no exception
  EXPECT_TRUE(ai::TooLow(*ac_));
  Persons2::PlayerSeenAC = nullptr;
  Descend(*ac_, 500);
  EXPECT_TRUE(ai::TooLow(*ac_));
  Persons2::PlayerGhostAC = nullptr;
}

TEST_F(TooLowTest, NoRateToRecoverWithMeansTooLowAndTracesNoNonFiniteValue) {
  InTempDir dir;
  // Turns on the trace to test4.txt. It is written inside the temporary directory, where the end
  // of the test can read it.
  TLX_Values.Maneuvre_Testing2 = 4;
  // 500 m up and sinking at only 0.1 m/s, there is ample room for any working recovery. A result
  // of too low can then come only from a rate that is missing.
  auto highDive = [this] {
    Descend(*ac_, 50000);
    ac_->vel_y = -1000;
  };
  highDive();
  ASSERT_FALSE(ai::TooLow(*ac_));

  ComplexPlaneInit* noRoll = Type(2, PT_Spitfire1A);
  noRoll->PFields().MaxRollRate = 0;
  ac_->classtype = noRoll;
  EXPECT_FALSE(ai::TooLow(*ac_));  // wings level: nothing to roll out
  ac_->roll = ANGLES(0x1000);
  EXPECT_TRUE(ai::TooLow(*ac_));

  ac_->classtype = types_.front().get();
  // Run before the density is zeroed, since it writes the density itself. It also levels the wings
  // again after the roll case.
  highDive();
  ac_->fly.pModel->AmbDensity = 0.0f;  // no pitch rate
  ASSERT_EQ(ai::CombatPitchRate(*ac_), 0);
  EXPECT_TRUE(ai::TooLow(*ac_));

  highDive();
  ac_->vel_ = 0;
  EXPECT_TRUE(ai::TooLow(*ac_));

  const std::string text = dir.Read("test4.txt");
  // The trace must be shown to exist first, because an empty file would pass the two searches for
  // non-finite values as well.
  EXPECT_NE(text.find("TooLow() World.Y(ft)="), std::string::npos);
  EXPECT_NE(text.find("TooLow() TimeToRoll="), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

TEST_F(TooLowTest, GearComesUpAbove100MphOnEveryCallUnlessItIsFixed) {
  struct Case {
    const char* name;
    SLong reference;
    float speed;
    SLong vely;
    int retractions;
  } cases[] = {
      {"fast, diving", PT_Spitfire1A, 50.0f, kSink, 1},
      {"fast, climbing", PT_Spitfire1A, 50.0f, 100000, 1},
      {"slow", PT_Spitfire1A, 44.0f, kSink, 0},
      {"fixed gear", PT_Ju87B2, 80.0f, kSink, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    movetest::Calls().clear();
    TestAircraft* a =
        Make(Type(2, c.reference), static_cast<UWord>(0x1400 + c.retractions), kRafSide, {});
    Descend(*a, 50000);
    a->vel_y = c.vely;
    a->fly.pModel->Speed = c.speed;
    ai::TooLow(*a);
    ai::TooLow(*a);
    // Two calls must give two retractions: the check does not remember that it has already raised
    // the gear.
    EXPECT_EQ(movetest::CountOf("retract gear"), 2 * c.retractions);
    // Frees the UID for the next pass, since two rows with the same expected count ask for the
    // same number.
    ClearUIDEntry(a->UID());
  }
}

class PitchRateTest : public TooLowTest {};

TEST_F(PitchRateTest, RateByPlaneTypeSkillSpeedAndAir) {
  struct Case {
    SLong reference;
    SLong rate;
  } cases[] = {
      {PT_Blenheim, 2141},   {PT_Defiant, 1379}, {PT_Bf109E4, 1950},     {PT_Bf110C4, 1903},
      {PT_Spitfire1A, 2188}, {PT_Ju87B2, 1332},  {PT_Hurricane1A, 1855},
  };
  for (const Case& c : cases) {
    TestAircraft* a = Make(Type(2, c.reference), 0x1500, kRafSide, {});
    // Without air density there is no pitch rate at all, so every aircraft made here needs it
    // before the call.
    a->fly.pModel->AmbDensity = kSeaLevel;
    EXPECT_EQ(ai::CombatPitchRate(*a), c.rate) << c.reference;
    ClearUIDEntry(a->UID());
  }
}

TEST_F(PitchRateTest, BombersTakeTheTypesRateAndFastAircraftTheGLimit) {
  TestAircraft* bomber = Make(Type(0, PT_Do17), 0x1501, kRafSide, {});
  EXPECT_EQ(ai::CombatPitchRate(*bomber), 10000);
  // At 300 m/s the load limit allows less than the 2188 that the type could reach, and the smaller
  // value wins. The limit shrinks as speed grows.
  ac_->vel_ = 3000000;  // 7.161e9 x (100 / 255) / 3e6
  EXPECT_EQ(ai::CombatPitchRate(*ac_), 936);
}

TEST_F(PitchRateTest, WingDamageScalesTheRateButNotForAGroupRecord) {
  for (int n = aircraft_anim::LEFTWINGOUT; n <= aircraft_anim::RIGHTWINGIN; ++n) {
    ac_->SetAnimByte(n, 255);
  }
  // Full damage leaves 1/256 of the rate, and 2188.76 / 256 = 8.55 is cut to 8. The rate stays
  // above zero, so a recovery time can still be computed.
  EXPECT_EQ(ai::CombatPitchRate(*ac_), 8);  // 2188.76 x 4 / 1024
  ac_->fly.numinsag = 3;
  ac_->shape = kShortShape;
  EXPECT_EQ(ai::CombatPitchRate(*ac_), 2188);
}

TEST_F(PitchRateTest, StandingAircraftGivesAFiniteRate) {
  ac_->vel_ = 0;
  // The load limit divides by the speed, so a speed of zero must be kept from turning into a huge
  // or undefined rate.
  const SLong rate = ai::CombatPitchRate(*ac_);
  EXPECT_GE(rate, 0);
  EXPECT_LE(rate, 1);
}

// Both aircraft stand still and the muzzle velocity is a round million, so the time of flight is
// simply the range divided by 1e6. Each test then adds the one movement it wants to measure.
class LeadTest : public TooLowTest {
 protected:
  void SetUp() override {
    TooLowTest::SetUp();
    gun_ = Type(2, PT_Spitfire1A);
    gun_->PFields().MuzzleVelocity = 1000000;
    ac_->classtype = gun_;
    ac_->World = {0, kHeight, 0};
    ac_->vel_ = 0;
    ac_->vel_x = ac_->vel_y = ac_->vel_z = 0;
    t_ = Fighter(0x1301, kLuftwaffeSide, {0, kHeight, 50000});
    t_->vel_ = 0;
    t_->vel_x = t_->vel_y = t_->vel_z = 0;
    SetFrameTime(4);
  }
  ComplexPlaneInit* gun_ = nullptr;
  TestAircraft* t_ = nullptr;
};

TEST_F(LeadTest, NoLeadFrom100001) {
  t_->vel_x = 1000000;
  t_->vel_ = 1000000;
  // The range is read from the shared intercept record and not worked out from the positions, so
  // the tests set it directly while the aircraft stay 50000 apart.
  Intercept().range = 100001;
  const Coords3D far = ai::LeadOffset(*ac_, *t_);
  EXPECT_EQ(far.X, 0);
  EXPECT_EQ(far.Y, 0);
  EXPECT_EQ(far.Z, 0);
  Intercept().range = 100000;
  EXPECT_GT(ai::LeadOffset(*ac_, *t_).X, 0);
}

// Twice the range means twice the time of flight and so four times the drop, 12500 against 50000.
// With nothing moving, the whole offset is vertical and positive, which makes the gun aim above
// the target.
TEST_F(LeadTest, BulletDropGrowsWithTheSquareOfTheTimeOfFlight) {
  // A still target and a still aircraft: B = range / muzzle velocity.
  Intercept().range = 50000;
  const Coords3D near = ai::LeadOffset(*ac_, *t_);
  Intercept().range = 100000;
  const Coords3D far = ai::LeadOffset(*ac_, *t_);
  EXPECT_EQ(near.X, 0);
  EXPECT_EQ(near.Z, 0);
  EXPECT_NEAR(near.Y, 12500, 1);  // 5e6 x 0.05^2
  EXPECT_NEAR(far.Y, 50000, 1);   // 5e6 x 0.1^2
}

TEST_F(LeadTest, TargetsMoveDuringTheTickUnlessAlreadyMoved) {
  t_->vel_x = 1000000;
  t_->vel_ = 1000000;
  Intercept().range = 50000;
  // A target that has not yet moved in this tick will still cover one frame of flight before the
  // shot counts, 400 with a frame time of 4. Once the flag is set, that distance is already in its
  // position and must not be added twice.
  t_->ai.moved = 0;
  const SLong ahead = ai::LeadOffset(*ac_, *t_).X;
  t_->ai.moved = 1;
  const SLong moved = ai::LeadOffset(*ac_, *t_).X;
  // w = 50000 + 4 x 1e6 x 1e-4 = 50400, or 50000: the offset is v x w / muzzle velocity.
  EXPECT_NEAR(ahead, 50400, 1);
  EXPECT_NEAR(moved, 50000, 1);
}

TEST_F(LeadTest, NoClosingSpeedGivesNoLead) {
  // No muzzle velocity and the target flying the aircraft's own velocity.
  gun_->PFields().MuzzleVelocity = 0;
  ac_->vel_z = ac_->vel_ = 1000000;
  t_->vel_z = t_->vel_ = 1000000;
  Intercept().range = 50000;
  const Coords3D lead = ai::LeadOffset(*ac_, *t_);
  EXPECT_EQ(lead.X, 0);
  EXPECT_EQ(lead.Y, 0);
  EXPECT_EQ(lead.Z, 0);
}

}  // namespace
