// The flight model's angle, vector and matrix toolkit.

#include "flight/fm_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Each test calls the helpers directly on local values, so the tests share nothing but this
// constant and can run in any order. Expected results come from hand-worked cases, from the
// standard library's sine and cosine, or from a round trip. Results that should come out exact are
// compared exactly; the rest get a tolerance close to float rounding.
constexpr float PI = std::numbers::pi_v<float>;

TEST(FmMaths, Atan2FullMeasuresFromTheFirstAxisIntoZeroToTwoPi) {
  struct Case {
    float a, b, want;
  };
  // The first argument is the cosine side, the reverse of std::atan2's order: (0, 1) gives a
  // quarter turn and (1, 0) gives 0.
  const Case cases[] = {
      {1, 0, 0},
      {0, 1, PI / 2},
      {-1, 0, PI},
      {0, -1, 3 * PI / 2},
      {1, 1, PI / 4},
      {-1, 1, 3 * PI / 4},
      {-1, -1, 5 * PI / 4},
      {1, -1, 7 * PI / 4},
      {2, 1, 0.4636476f},
      {1, 2, 1.1071487f},
      {-2, 1, PI - 0.4636476f},
      {1, -2, 2 * PI - 1.1071487f},
      {0, 0, 0},  // still air
  };
  for (const Case& c : cases) {
    const float got = Atan2Full(c.a, c.b);
    EXPECT_NEAR(got, c.want, 2e-6f) << c.a << ", " << c.b;
    // The tolerance above would let a tiny negative angle through at (1, 0); the range itself
    // starts at 0.
    EXPECT_GE(got, 0.0f);
  }
  // Against the library over a full circle.
  for (float t = 0.001f; t < 2 * PI; t += 0.0173f) {
    const float a = std::cos(t), b = std::sin(t);
    ASSERT_NEAR(Atan2Full(a, b), t, 3e-6f) << t;
  }
}

TEST(FmMaths, AngleConversionsTruncateTowardZero) {
  // 0.1 x 65536 / (2 pi) is 1043.04, so truncation gives -1043 where rounding down would give
  // -1044. As an unsigned word that is 65536 - 1043 = 64493.
  EXPECT_EQ(RadiansToAngle(-0.1f), -1043);
  EXPECT_EQ(static_cast<UWord>(RadiansToAngle(-0.1f)), 64493);
  EXPECT_EQ(RadiansToAngle(PI / 2), 16384);
  EXPECT_EQ(RadiansToAngle(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RadiansToAngle(1e30f), 0x7FFFFFFF);
  EXPECT_NEAR(AngleToRadians(0x4000), PI / 2, 1e-6f);
  EXPECT_NEAR(AngleToDegrees(0x2000), 45.0f, 1e-4f);
  EXPECT_EQ(DegreesToAngle(90.0f), 16383);  // 182.04444444 x 90 falls just short
  EXPECT_NEAR(Degs2Rads(180.0f), PI, 1e-6f);
  // 1000 rpm is 104.72 rad/s, hence 1.0472 rad in a hundredth of a second.
  EXPECT_NEAR(RpmToRadPerCs(1000.0f), 1.047197f, 1e-6f);
  EXPECT_NEAR(WrapPi(7.0), 7.0 - 6.28318530718, 1e-12);
  EXPECT_NEAR(WrapPi(-4.0), -4.0 + 6.28318530718, 1e-12);
  EXPECT_NEAR(WrapPi(3.0), 3.0, 1e-12);
}

TEST(FmMaths, RoundToIntGoesToTheNearestEvenAndSaturates) {
  struct Case {
    float v;
    SLong want;
  };
  const Case cases[] = {
      {0.5f, 0},          {1.5f, 2},          {2.5f, 2},
      {-1.5f, -2},        {1.49f, 1},         {-7.6f, -8},
      {3e9f, 0x7FFFFFFF}, {-3e9f, INT32_MIN}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    // A starting value that no case expects shows that the output is written even for NaN.
    SLong out = 12345;
    RoundToInt(out, c.v);
    EXPECT_EQ(out, c.want) << c.v;
  }
}

TEST(FmMaths, NormalisingLeavesZeroAndUnitVectorsAlone) {
  FVec3 unit{0.0f, 1.0f, 0.0f}, dst{9, 9, 9};
  EXPECT_TRUE(Normalise3(unit, dst));
  EXPECT_EQ(dst.y, 1.0f);
  EXPECT_EQ(dst.x, 0.0f);
  // A zero vector reports failure but still overwrites the destination, here 5 with 0.
  FVec3 zero{}, d2{5, 5, 5};
  EXPECT_FALSE(Normalise3(zero, d2));
  EXPECT_EQ(d2.x, 0.0f);
  FVec3 v{3, 0, 4}, d3;
  EXPECT_TRUE(Normalise3(v, d3));
  EXPECT_FLOAT_EQ(d3.x, 0.6f);
  EXPECT_FLOAT_EQ(d3.z, 0.8f);
  float a = 0, b = 0;
  EXPECT_FALSE(Normalise2(a, b));
  a = 3;
  b = 4;
  EXPECT_TRUE(Normalise2(a, b));
  EXPECT_FLOAT_EQ(a, 0.6f);
}

TEST(FmMaths, RotationsTurnRowsAboutTheirOwnAxesAndToWorldInvertsToBody) {
  FMatrix3 m;
  MatrixIdentity(m);
  const FMatrix3 before = m;
  RotateAboutX(m, 0.0f);
  EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m)) << "an angle of 0 touches nothing";

  // A heading of 90 degrees turns the nose (row 2) from +z to +x.
  RotateAboutY(m, -PI / 2);
  EXPECT_NEAR(m.m[2][0], 1.0f, 1e-7f);
  EXPECT_NEAR(m.m[2][2], 0.0f, 1e-7f);
  // Pitching up 30 degrees lifts the nose.
  RotateAboutX(m, PI / 6);
  EXPECT_NEAR(m.m[2][1], 0.5f, 1e-7f);
  // This third turn leaves no axis aligned with the world, so the round trip below exercises the
  // whole matrix.
  RotateAboutZ(m, 0.7f);
  const FVec3 v{1.0f, -2.0f, 3.0f};
  FVec3 body, back;
  ToBody(v, body, m);
  ToWorld(body, back, m);
  EXPECT_NEAR(back.x, v.x, 1e-6f);
  EXPECT_NEAR(back.y, v.y, 1e-6f);
  EXPECT_NEAR(back.z, v.z, 1e-6f);
}

TEST(FmMaths, MatrixFromAnglesAndOrthoRowsGiveARightHandedFrame) {
  FMatrix3 m;
  MatrixFromAngles(m, 0.3f, 1.1f, -0.4f);
  // The frame is already orthonormal, so the three calls must reproduce it; a row with its sign
  // flipped would fail.
  FMatrix3 o = m;
  OrthoRow0(o);
  OrthoRow1(o);
  OrthoRow2(o);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(o.m[i][j], m.m[i][j], 2e-7f) << i << j;
  }
  EXPECT_NEAR(m.m[2][1], std::sin(0.3f), 1e-7f);
  EXPECT_NEAR(m.m[0][1], std::sin(0.4f) * std::cos(0.3f), 1e-6f);
}

TEST(FmMaths, PlaneRotationsAndRotate2) {
  const FVec3 v{1.0f, 2.0f, 3.0f};
  FVec3 out;
  // The sine comes before the cosine, so 1, 0 is a quarter turn: y becomes 2 x 0 - 3 x 1 = -3 and
  // z becomes 2 x 1 + 3 x 0 = 2.
  RotateYZ(v, out, 1.0f, 0.0f);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, -3.0f);
  EXPECT_EQ(out.z, 2.0f);
  RotateXZ(v, out, 1.0f, 0.0f);
  EXPECT_EQ(out.x, -3.0f);
  EXPECT_EQ(out.z, 1.0f);
  RotateXY(v, out, 1.0f, 0.0f);
  EXPECT_EQ(out.x, -2.0f);
  EXPECT_EQ(out.y, 1.0f);
  FVec3 w{1.0f, 0.0f, 0.0f};
  float second = 0.0f;
  // The rotated pair is w.x and the separate float, both changed in place: (1, 0) becomes (0, 1).
  Rotate2(w, &second, PI / 2);
  EXPECT_NEAR(w.x, 0.0f, 1e-7f);
  EXPECT_NEAR(second, 1.0f, 1e-7f);
}

}  // namespace
