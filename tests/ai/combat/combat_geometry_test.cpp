// Where the target lies from the aircraft and the aircraft from the target, at the limits of
// each test; the lead-corrected bearing; and the pilot's skill draws over every value of the
// random generator.

#include <gtest/gtest.h>

#include "ai/combat/combat_tests.h"
#include "ai/support/assessment_test_support.h"
#include "world/sim_thread.h"

namespace {

using namespace assesstest;

class GeometryTest : public AssessmentTest {
 protected:
  void SetUp() override {
    AssessmentTest::SetUp();
    ac_ = Fighter(0x1300, kRafSide);
    t_ = Fighter(0x1301, kLuftwaffeSide, {0, kHeight, 100000});
    ac_->ai.unfriendly = t_;
  }
  void SetIntercept(SLong hdg, SLong pitch) {
    Intercept().hdg = ANGLES(hdg);
    Intercept().pitch = ANGLES(pitch);
  }
  TestAircraft* ac_ = nullptr;
  TestAircraft* t_ = nullptr;
};

struct AngleCase {
  const char* name;
  SLong own;      // ac's heading (or the angle x for AngleWithin)
  SLong bearing;  // HdgIntercept
  bool inside;
};

TEST_F(GeometryTest, TargetInFrontIncludesTheLowerLimitAndExcludesTheUpper) {
  constexpr SLong a = 0x2000;
  const AngleCase cases[] = {
      {"dead ahead", 0x1000, 0x1000, true},
      {"y - a", 0x1000, 0x1000 - a, true},
      {"y - a - 1", 0x1000, 0x1000 - a - 1, false},
      {"y + a - 1", 0x1000, 0x1000 + a - 1, true},
      {"y + a", 0x1000, 0x1000 + a, false},
      {"across north, y - a", 0x0100, 0x0100 - a + 65536, true},
      {"across north, y + a", 0xFF00, (0xFF00 + a) & 0xFFFF, false},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ac_->hdg = ANGLES(c.own);
    SetIntercept(c.bearing, 0);
    EXPECT_EQ(ai::TargetInFront(*ac_, a), c.inside);
  }
}

TEST_F(GeometryTest, InFrontOfTargetMeasuresFromTheTargetsReciprocalHeading) {
  constexpr SLong a = 0x1000;
  t_->hdg = ANGLES(0x4000);  // reciprocal 0xC000
  ac_->hdg = ANGLES(0);      // not read
  const AngleCase cases[] = {
      {"nose to nose", 0, 0xC000, true},
      {"y - a", 0, 0xC000 - a, true},
      {"y + a", 0, 0xC000 + a, false},
      {"on its tail", 0, 0x4000, false},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetIntercept(c.bearing, 0);
    EXPECT_EQ(ai::InFrontOfTarget(*ac_, a), c.inside);
  }
}

TEST_F(GeometryTest, AngleWithinIsTheModularTestAroundZero) {
  const AngleCase cases[] = {
      {"0", 0, 0, true},
      {"-a", 65536 - 0x38E4, 0, true},
      {"a - 1", 0x38E3, 0, true},
      {"a", 0x38E4, 0, false},
      {"-a - 1", 65536 - 0x38E5, 0, false},
      {"half turn", 0x8000, 0, false},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ai::AngleWithin(c.own, 0x38E4), c.inside);
  }
}

TEST_F(GeometryTest, RearConeUsesStrictLimitsInHeadingAndPitch) {
  constexpr SLong a = 0x2000;
  t_->hdg = ANGLES(0x1000);
  t_->pitch = ANGLES(0);
  struct Case {
    const char* name;
    SLong dh, dp;
    bool inside;
  } cases[] = {
      {"dead astern", 0, 0, true},        {"a - 1 right", a - 1, 0, true},
      {"exactly a right", a, 0, false},   {"exactly a left", -a, 0, false},
      {"a - 1 left", -(a - 1), 0, true},  {"pitch a - 1", 0, a - 1, true},
      {"pitch exactly -a", 0, -a, false}, {"head on", 0x8000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetIntercept(0x1000 + c.dh, c.dp);
    EXPECT_EQ(ai::InTargetsRearCone(*ac_, a), c.inside);
  }
  ac_->ai.unfriendly = nullptr;
  SetIntercept(0x1000, 0);
  EXPECT_FALSE(ai::InTargetsRearCone(*ac_, a));
}

TEST_F(GeometryTest, TargetBehindTakesTheTailLineAndTheElevationInMinusAToA) {
  constexpr SLong a = 0x1000;
  ac_->hdg = ANGLES(0);
  ac_->pitch = ANGLES(0);
  struct Case {
    const char* name;
    SLong hdg, pitch;
    bool behind;
  } cases[] = {
      {"straight behind", 0x8000, 0, true},
      {"tail line - a", 0x8000 - a, 0, true},
      {"tail line + a", 0x8000 + a, 0, false},
      {"elevation a is in", 0x8000, a, true},
      {"elevation -a is out", 0x8000, 65536 - a, false},
      {"ahead", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetIntercept(c.hdg, c.pitch);
    EXPECT_EQ(ai::TargetBehind(*ac_, a), c.behind);
  }
}

TEST_F(GeometryTest, SameSideOfSightLineComparesBothHeadingsWithTheBearing) {
  SetIntercept(0x1000, 0);
  struct Case {
    SLong own, its;
    bool same;
  } cases[] = {
      {0x2000, 0x3000, true},   // both to the right of the sight line
      {0x0800, 0x0100, true},   // both to the left
      {0x2000, 0x0100, false},  // either side
      {0x0800, 0x3000, false},
  };
  for (const Case& c : cases) {
    ac_->hdg = ANGLES(c.own);
    t_->hdg = ANGLES(c.its);
    EXPECT_EQ(ai::SameSideOfSightLine(*ac_), c.same) << c.own << " " << c.its;
  }
}

TEST_F(GeometryTest, AngleOffLeavesTheInterceptResultsAsTheyWere) {
  Intercept().range = 12345;
  SetIntercept(0x1111, 0x2222);
  ac_->hdg = ANGLES(0x0400);
  t_->World = {0, kHeight, 2000000};  // beyond the lead range: the plain bearing
  const SLong off = ai::AngleOff(*ac_, *t_);
  EXPECT_EQ(off, AngleSigned(ANGLES(0 - 0x0400)));
  EXPECT_EQ(Intercept().range, 12345);
  EXPECT_EQ(static_cast<SLong>(Intercept().hdg), 0x1111);
  EXPECT_EQ(static_cast<SLong>(Intercept().pitch), 0x2222);
}

TEST_F(GeometryTest, AngleOffNegatesWhenTheLeadBearingLiesRightOfThePlainOne) {
  // The target 500 m ahead crossing to the right: the lead lies right of the plain bearing.
  ac_->hdg = ANGLES(0);
  t_->World = {0, kHeight, 50000};
  t_->hdg = ANGLES(0x4000);
  t_->vel_ = kSpeed;
  t_->CalcVelXYZ();
  const SLong off = ai::AngleOff(*ac_, *t_);
  ac_->CalcRangeHdgPitch(t_->World);
  ASSERT_EQ(static_cast<SLong>(Intercept().hdg), 0);
  EXPECT_LT(off, 0);  // lead bearing d > b: -(d - h)
}

TEST_F(GeometryTest, AngleOffWithALeadBeyondTheMapKeepsItsDirection) {
  // Rounds at the least closing speed that still takes a lead (1 m/s) put the lead point far
  // off the target, near the map's edge: the bearing to it still comes out, to the right.
  ComplexPlaneInit* slowGun = Type(2, PT_Spitfire1A);
  slowGun->PFields().MuzzleVelocity = 10000;
  ac_->classtype = slowGun;
  ac_->World = {-2000000000, kHeight, 0};
  ac_->hdg = ANGLES(0);
  ac_->vel_ = 0;
  ac_->vel_x = ac_->vel_y = ac_->vel_z = 0;
  t_->World = {-2000000000, kHeight, 50000};
  t_->hdg = ANGLES(0x4000);
  t_->vel_ = kSpeed;
  t_->CalcVelXYZ();
  Intercept().range = 777;
  const SLong off = ai::AngleOff(*ac_, *t_);
  // Nearly 90 degrees right of the plain bearing (0), negated.
  EXPECT_LT(off, -0x3800);
  EXPECT_GE(off, -0x4000);
  EXPECT_EQ(Intercept().range, 777);
}

// Every k of MulShift(Rnd(), 65536, 16) = Rnd(): the number of draws giving b.
SLong CountChoices(TestAircraft& ac, SLong a) {
  SLong b = 0;
  for (SLong k = 0; k < 65536; ++k) {
    NextRnd(static_cast<UWord>(k));
    if (ai::SkillChoice(ac, a, 1, 2) == 1) ++b;
  }
  return b;
}

TEST_F(GeometryTest, SkillChoiceCountsOverEveryDraw) {
  struct Case {
    UByte skill;
    SLong a;
    SLong b;
  } cases[] = {
      {0, 90, 0},                        // never at skill 0
      {45, 90, 45 * 45 * 32768 / 8100},  // a quarter
      {90, 90, 32767},                   // half (65535 - 32768)
      {255, 90, 65535},                  // all but one
      {200, 255, 200 * 200 * 32768 / 65025},
      {255, 255, 65535},  // the top of the scale, no division by zero
  };
  for (const Case& c : cases) {
    ac_->ai.combatskill = c.skill;
    EXPECT_EQ(CountChoices(*ac_, c.a), c.b) << "skill " << int(c.skill) << " a " << c.a;
  }
}

TEST_F(GeometryTest, SkillDrawClassesFollowTheSquaresOfTheSkill) {
  struct Case {
    UByte skill;
    SLong hi, lo;
  } cases[] = {
      {0, 0, 65536},                  // r < 65536 always: lo
      {240, 240 * 240 - 1, 16 * 16},  // hi when r > 65536 - 57600
      {128, 128 * 128 - 1, 128 * 128},
  };
  for (const Case& c : cases) {
    ac_->ai.combatskill = c.skill;
    SLong hi = 0, lo = 0;
    for (SLong k = 0; k < 65536; ++k) {
      NextRnd(static_cast<UWord>(k));
      const ai::SkillClass s = ai::SkillDraw(*ac_);
      hi += s == ai::SkillClass::Hi ? 1 : 0;
      lo += s == ai::SkillClass::Lo ? 1 : 0;
    }
    EXPECT_EQ(hi, c.hi) << int(c.skill);
    EXPECT_EQ(lo, c.lo) << int(c.skill);
  }
}

}  // namespace
