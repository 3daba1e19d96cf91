// Q15 and double rotation matrices: identity, round trips between world and body axes,
// composition, block-floating-point rotation and attitude composition.

#include "core/rotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/math_lib.h"
#include "angle_diff.h"

namespace {

// Angles are fractions of a turn in which 0x8000 is half a turn: 0x4000 is 90 degrees and the
// steepest pitch in the table, -0x3800, is -78.75 degrees. Values that differ by 0x10000 are the
// same angle, so 0xC000 and -0x4000 agree, and results are compared through AngleDiff instead of
// by plain subtraction.
struct Attitude {
  SLong h, p, r;
};

// Pitch kept inside +-80 degrees where heading and roll are well defined.
const Attitude ATTITUDES[] = {
    {0, 0, 0},
    {0x4000, 0, 0},
    {0, 0x1000, 0},
    {0, 0, 0x3000},
    {0x1234, 0x0800, 0x2000},
    {0xC000, -0x2000, 0x7000},
    {0x8000, 0x3000, -0x4000},
    {0x6543, -0x3800, 0x0123},
    {0xFFFF, 0x0001, 0xFFFF},
};

// The two arrays must be distinct: done in place, the loop would read elements it had already
// overwritten.
void Transpose(const SWord in[9], SWord out[9]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = in[j * 3 + i];
  }
}

void ExpectNearQ15(const SWord a[9], const SWord b[9], int tolerance, const char* what) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " element " << i;
}

// Scales the exact element so that 1.0 corresponds to 32767. The tolerance is in Q15 units, so 8
// allows an error of about 0.00024.
void ExpectQ15NearDouble(const SWord q[9], const double d[9], int tolerance, const char* what) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(q[i], d[i] * 32767, tolerance) << what << " " << i;
}

TEST(RotationQ15, ZeroAnglesGiveTheQ15Identity) {
  SWord M[9];
  using Builder = void (MathLib::*)(SLong, SLong, SLong, SWord*) const;
  for (Builder build : {&MathLib::RotationMatrixQ15, &MathLib::ReverseRotationMatrixQ15,
                        &MathLib::TransposedRotationMatrixQ15}) {
    (Math_Lib.*build)(0, 0, 0, M);
    // Indices 0, 4 and 8 are the diagonal of the row-major matrix. Full scale is 32767, and one
    // floor-shifted product of it with itself, 32767 * 32767 >> 15, is 32766.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(M[i], i % 4 == 0 ? 32766 : 0) << i;
  }
}

// Each floor-shifted Q15 product may lose a unit, and the builders chain up to three of them,
// so the Q15 forms stay within a few units of the exact matrices.
TEST(RotationQ15, BuildersMatchTheDoubleMatrices) {
  for (const Attitude& a : ATTITUDES) {
    // The three pairs share these buffers, so an element that a builder failed to write would
    // still hold the previous matrix's value.
    SWord q[9];
    double d[9];
    Math_Lib.RotationMatrixQ15(a.h, a.p, a.r, q);
    Matrix_Lib.MatrixFromAnglesF(a.h, a.p, a.r, d);
    ExpectQ15NearDouble(q, d, 8, "rotation");
    Math_Lib.ReverseRotationMatrixQ15(a.h, a.p, a.r, q);
    Matrix_Lib.ReverseMatrixFromAnglesF(a.h, a.p, a.r, d);
    ExpectQ15NearDouble(q, d, 8, "reverse");
    Math_Lib.TransposedRotationMatrixQ15(a.h, a.p, a.r, q);
    Matrix_Lib.TransposedMatrixFromAnglesF(a.h, a.p, a.r, d);
    ExpectQ15NearDouble(q, d, 8, "transposed");
  }
}

TEST(RotationQ15, TransposedIsTheInverseAndReverseIsTheNegatedTranspose) {
  for (const Attitude& a : ATTITUDES) {
    SWord R[9], T[9], Rev[9], Neg[9], NegT[9];
    Math_Lib.RotationMatrixQ15(a.h, a.p, a.r, R);
    Math_Lib.TransposedRotationMatrixQ15(a.h, a.p, a.r, T);
    SWord RT[9];
    Transpose(R, RT);
    // T is computed from the angles and not from R, so its rounding may differ by a unit or two.
    ExpectNearQ15(T, RT, 2, "transpose");

    // Rotation then its transpose: back to the identity.
    SWord P[9];
    // MulMatrixQ15 overwrites its first argument, so the product T x R is made in a copy of R.
    for (int i = 0; i < 9; ++i) P[i] = R[i];
    Math_Lib.MulMatrixQ15(P, T);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(P[i], i % 4 == 0 ? 32767 : 0, 16) << i;

    Math_Lib.ReverseRotationMatrixQ15(a.h, a.p, a.r, Rev);
    // The forward matrix is roll x pitch x heading. Negating an angle transposes that axis
    // rotation, and transposing the whole product reverses the order, which leaves heading x pitch
    // x roll with the original angles: the reverse matrix.
    Math_Lib.RotationMatrixQ15(-a.h, -a.p, -a.r, Neg);
    Transpose(Neg, NegT);
    ExpectNearQ15(Rev, NegT, 8, "reverse");
  }
}

TEST(RotationQ15, WorldToBodyRoundTripOfAVector) {
  for (const Attitude& a : ATTITUDES) {
    SWord R[9], T[9];
    Math_Lib.RotationMatrixQ15(a.h, a.p, a.r, R);
    Math_Lib.TransposedRotationMatrixQ15(a.h, a.p, a.r, T);
    SLong x = 12000, y = -7000, z = 3000;
    // The vector is rotated in place, so the second call starts from the output of the first and
    // should bring back the original within the rounding of both.
    Math_Lib.MulMatrixVectorQ15(R, x, y, z);
    Math_Lib.MulMatrixVectorQ15(T, x, y, z);
    EXPECT_NEAR(x, 12000, 8);
    EXPECT_NEAR(y, -7000, 8);
    EXPECT_NEAR(z, 3000, 8);
  }
}

TEST(RotationQ15, BodyForwardPointsAlongHeadingAndPitch) {
  for (const Attitude& a : ATTITUDES) {
    SWord M[9];
    Math_Lib.ReverseRotationMatrixQ15(a.h, a.p, a.r, M);
    // Forward is +z at full scale. After the rotation its direction gives the heading in the x-z
    // plane and the pitch as the rise of y over the horizontal length.
    SLong x = 0, y = 0, z = 0x7FFF;
    Math_Lib.MulMatrixVectorQ15(M, x, y, z);
    EXPECT_LE(std::abs(AngleDiff(Math_Lib.ArcTan2(x, z), a.h)), 8) << a.h;
    // The horizontal length is not negative, so the arctangent stays within a quarter turn either
    // way, which is the range of pitch.
    const SLong horizontal = Math_Lib.Distance2D(x, z);
    EXPECT_LE(std::abs(AngleDiff(Math_Lib.ArcTan2(y, horizontal), a.p)), 8) << a.p;
  }
}

TEST(RotationQ15, SingleAxisRotations) {
  SWord M[9];
  // A positive quarter turn about y carries +z onto +x. With the opposite sign convention x would
  // come out near -0x7FFF.
  Math_Lib.RotYMatrixQ15(0x4000, M);
  SLong x = 0, y = 0, z = 0x7FFF;
  Math_Lib.MulMatrixVectorQ15(M, x, y, z);
  EXPECT_NEAR(x, 0x7FFF, 1);
  EXPECT_NEAR(y, 0, 1);
  EXPECT_NEAR(z, 0, 1);

  // A positive quarter turn about x carries +z onto +y, so positive pitch points upward along y.
  Math_Lib.RotXMatrixQ15(0x4000, M);
  x = 0, y = 0, z = 0x7FFF;
  Math_Lib.MulMatrixVectorQ15(M, x, y, z);
  EXPECT_NEAR(y, 0x7FFF, 1);
  EXPECT_NEAR(z, 0, 1);
}

TEST(RotationQ15, ReverseIsHeadingThenPitchThenRoll) {
  for (const Attitude& a : ATTITUDES) {
    SWord H[9], P[9], Z[9], Rev[9];
    Math_Lib.RotYMatrixQ15(a.h, H);
    Math_Lib.RotXMatrixQ15(a.p, P);
    Math_Lib.RotationMatrixQ15(0, 0, a.r, Z);  // roll alone
    // Product H x P x Z: MulMatrixQ15(A, B) makes A = B x A.
    Math_Lib.MulMatrixQ15(Z, P);
    // Z already holds P x Z, so this makes H x P x Z, which applies roll to a vector first and
    // heading last.
    Math_Lib.MulMatrixQ15(Z, H);
    Math_Lib.ReverseRotationMatrixQ15(a.h, a.p, a.r, Rev);
    ExpectNearQ15(Z, Rev, 6, "composition");
  }
}

TEST(RotationQ15, MulMatrixVectorRounds) {
  const SWord half[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
  SLong x = 3, y = -3, z = 1;
  // The expected values match adding 0x4000 before a floor shift by 15: for 3 that is (49152 +
  // 16384) >> 15 = 2, and for -3 it is (-49152 + 16384) >> 15 = -1. Plain truncation would give 1,
  // -1 and 0.
  Math_Lib.MulMatrixVectorQ15(half, x, y, z);
  EXPECT_EQ(x, 2);   // 1.5 rounds up
  EXPECT_EQ(y, -1);  // -1.5 rounds toward +infinity
  EXPECT_EQ(z, 1);   // 0.5 rounds up
}

TEST(RotateVectorQ15, IdentityKeepsSmallVectorsExact) {
  const SWord I[9] = {0x7FFF, 0, 0, 0, 0x7FFF, 0, 0, 0, 0x7FFF};
  SLong x = 1000, y = 0, z = 0;
  // The return value is a power-of-two exponent, 0 when no scaling was needed, and the components
  // come back as 16.16 fixed point. The matrix holds 32767 and not 32768, so 1000 becomes 1000 *
  // 65534, which is 2000 short of 1000 * 65536 and inside the tolerance of 4000.
  EXPECT_EQ(Math_Lib.RotateVectorQ15(I, x, y, z), 0);
  EXPECT_NEAR(x, 1000 * 65536, 1000 * 4);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
}

TEST(RotateVectorQ15, LargeVectorsKeepTheirPrecision) {
  // Three INT_MIN components make a vector about 3.7e9 long, so a rotated component can exceed 32
  // bits and has to be returned scaled down.
  const SLong vectors[][3] = {
      {1 << 30, -(1 << 29), 12345},
      {INT_MIN, INT_MIN, INT_MIN},
      {INT_MAX, 5, -70000},
      {40000, 40000, 40000},
      {-1, 2, -3},
  };
  for (const Attitude& a : ATTITUDES) {
    SWord M[9];
    double D[9];
    Math_Lib.RotationMatrixQ15(a.h, a.p, a.r, M);
    // The reference uses the already rounded Q15 matrix, so the comparison measures the error of
    // the vector rotation and not that of the matrix builder.
    for (int i = 0; i < 9; ++i) D[i] = M[i] / 32768.0;
    for (const auto& v : vectors) {
      SLong x = v[0], y = v[1], z = v[2];
      const int e = Math_Lib.RotateVectorQ15(M, x, y, z);
      double ex = v[0], ey = v[1], ez = v[2];
      Matrix_Lib.MulMatrixVectorD(D, ex, ey, ez);
      // The squares are formed in double, since 32-bit products of these components would
      // overflow.
      const double magnitude =
          std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
      // The true component is the returned value times 2^e / 65536, with one exponent shared by
      // all three.
      const double scale = std::ldexp(1.0, e) / 65536.0;
      // The error allowed grows with the whole vector's length, because a small component shares
      // the exponent of a large one. The added 1 covers short vectors such as (-1, 2, -3).
      EXPECT_NEAR(x * scale, ex, magnitude * 1e-4 + 1) << v[0];
      EXPECT_NEAR(y * scale, ey, magnitude * 1e-4 + 1) << v[1];
      EXPECT_NEAR(z * scale, ez, magnitude * 1e-4 + 1) << v[2];
      // The integer part of the 16.16 results fits in 15 bits.
      for (SLong c : {x, y, z}) EXPECT_LE(std::abs(static_cast<double>(c)) / 65536.0, 32768.0);
    }
  }
}

TEST(ComposeHdgPitchRoll, ComposingWithZeroGivesTheAttitude) {
  for (const Attitude& a : ATTITUDES) {
    SLong h = 0, p = 0, r = 0;
    // The last three arguments are both input and output: they enter as one attitude and leave as
    // the combination. A tolerance of 6 units is about 0.03 degrees.
    Math_Lib.ComposeHdgPitchRoll(a.h, a.p, a.r, h, p, r);
    EXPECT_LE(std::abs(AngleDiff(h, a.h)), 6) << a.h << " " << a.p << " " << a.r;
    EXPECT_LE(std::abs(AngleDiff(p, a.p)), 6) << a.h << " " << a.p << " " << a.r;
    EXPECT_LE(std::abs(AngleDiff(r, a.r)), 6) << a.h << " " << a.p << " " << a.r;

    // The same check with the zero attitude on the other side, where the in-out angles must come
    // back almost unchanged.
    h = a.h, p = a.p, r = a.r;
    Math_Lib.ComposeHdgPitchRoll(0, 0, 0, h, p, r);
    EXPECT_LE(std::abs(AngleDiff(h, a.h)), 6);
    EXPECT_LE(std::abs(AngleDiff(p, a.p)), 6);
    EXPECT_LE(std::abs(AngleDiff(r, a.r)), 6);
  }
}

TEST(ComposeHdgPitchRoll, HeadingsAdd) {
  SLong h = 0x1000, p = 0, r = 0;
  Math_Lib.ComposeHdgPitchRoll(0x2000, 0, 0, h, p, r);
  EXPECT_LE(std::abs(AngleDiff(h, 0x3000)), 4);
  EXPECT_LE(std::abs(AngleDiff(p, 0)), 4);
  EXPECT_LE(std::abs(AngleDiff(r, 0)), 4);
}

// ---- Double matrices ----

void ExpectNear9(const double a[9], const double b[9], double tolerance, const char* what) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " " << i;
}

TEST(MatrixLib, OrthonormalAndComposedOfAxisRotations) {
  for (const Attitude& a : ATTITUDES) {
    double M[9], T[9];
    Matrix_Lib.MatrixFromAnglesF(a.h, a.p, a.r, M);
    Matrix_Lib.TransposedMatrixFromAnglesF(a.h, a.p, a.r, T);
    double P[9];
    // MulMatrixF writes its product over the first argument as second x first, so P becomes T x M
    // while M stays intact for the later comparison.
    std::copy(M, M + 9, P);
    Matrix_Lib.MulMatrixF(P, T);
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectNear9(P, I, 1e-12, "M^T M");

    // MatrixFromAnglesF = roll x pitch x heading; ReverseMatrixFromAnglesF the other order.
    double H[9], Pm[9], Z[9];
    // Passing zero for two of the angles leaves a rotation about a single axis.
    Matrix_Lib.MatrixFromAnglesF(a.h, 0, 0, H);
    Matrix_Lib.MatrixFromAnglesF(0, a.p, 0, Pm);
    Matrix_Lib.MatrixFromAnglesF(0, 0, a.r, Z);
    double C[9];
    // Each call multiplies from the left: C goes from H to Pm x H and then to Z x Pm x H.
    std::copy(H, H + 9, C);
    Matrix_Lib.MulMatrixF(C, Pm);
    Matrix_Lib.MulMatrixF(C, Z);
    ExpectNear9(C, M, 1e-12, "Z P H");
    double Rev[9];
    // Starting from Z, the same left multiplications give H x Pm x Z.
    std::copy(Z, Z + 9, C);
    Matrix_Lib.MulMatrixF(C, Pm);
    Matrix_Lib.MulMatrixF(C, H);
    Matrix_Lib.ReverseMatrixFromAnglesF(a.h, a.p, a.r, Rev);
    ExpectNear9(C, Rev, 1e-12, "H P Z");
  }
}

TEST(MatrixLib, ScaledSwappedAndZoomedForms) {
  const Attitude a{0x1234, 0x0800, 0x2000};
  double R[9], S[9], W[9], M[9], Z[9];
  Matrix_Lib.ReverseMatrixFromAnglesF(a.h, a.p, a.r, R);
  Matrix_Lib.ScaledReverseMatrixFromAnglesF(a.h, a.p, a.r, 2.5, S);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(S[i], R[i] * 2.5);

  Matrix_Lib.SwappedReverseMatrixFromAnglesF(a.h, a.p, a.r, W);
  // Exchanges the second and third axes in both rows and columns, so W[1] is R[2] and W[5] is
  // R[7]. The elements are compared exactly because they only move.
  const int swap[3] = {0, 2, 1};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(W[i * 3 + j], R[swap[i] * 3 + swap[j]]);
  }

  // The zoom form is built on the forward matrix of the negated angles, so that is the reference
  // here.
  Matrix_Lib.MatrixFromAnglesF(-a.h, -a.p, -a.r, M);
  Matrix_Lib.ZoomMatrixFromAnglesF(a.h, a.p, a.r, Z);
  // 1820 units are just under 10 degrees, and the reciprocal of that tangent is about 5.67. The
  // factor applies to the first two rows; the third row keeps its length.
  const double zoom = 1.0 / std::tan(1820 * std::numbers::pi / 32768);
  EXPECT_NEAR(zoom, 5.67, 0.01);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(Z[i], M[i] * zoom, 1e-12);
  for (int i = 6; i < 9; ++i) EXPECT_DOUBLE_EQ(Z[i], M[i]);
}

// The AI uses these matrices on the world step: their sines and cosines are Math_Lib's own,
// bit for bit, never the C library's.
TEST(MatrixLib, AnglesGoThroughMathLibsOwnSineAndCosine) {
  for (const Attitude& a : ATTITUDES) {
    // The cast folds an angle into the signed 16-bit range, so 0xC000 becomes -0x4000. A full turn
    // more would be the same angle but a different argument, and the results might no longer match
    // bit for bit.
    auto rad = [](SLong v) { return static_cast<SWord>(v) * (std::numbers::pi / 32768.0); };
    double sH, cH, sP, cP, sR, cR;
    MathLib::SineCosine(rad(a.h), sH, cH);
    MathLib::SineCosine(rad(a.p), sP, cP);
    MathLib::SineCosine(rad(a.r), sR, cR);
    double M[9];
    Matrix_Lib.MatrixFromAnglesF(a.h, a.p, a.r, M);
    // These four elements are a bare sine or a single product, so exact equality does not depend
    // on the order in which terms are summed.
    EXPECT_EQ(M[1], sR * cP);
    EXPECT_EQ(M[6], -(sH * cP));
    EXPECT_EQ(M[7], -sP);
    EXPECT_EQ(M[8], cH * cP);
  }
}

TEST(MatrixLib, ScalesDivideRowsAndReset) {
  // A local object keeps the changed scales away from the shared Matrix_Lib that other tests use.
  MatrixLib lib;
  double ix, iy, M[9], S[9];
  lib.GetInverseScales(ix, iy);
  EXPECT_EQ(ix, 1.0);
  EXPECT_EQ(iy, 1.0);
  lib.horizontalScale = 2.0;
  lib.verticalScale = 4.0;
  lib.GetInverseScales(ix, iy);
  EXPECT_EQ(ix, 0.5);
  EXPECT_EQ(iy, 0.25);
  lib.MatrixFromAnglesF(0x1000, 0x200, 0x300, M);
  lib.ScaledMatrixFromAnglesF(0x1000, 0x200, 0x300, S);
  for (int j = 0; j < 3; ++j) {
    // The horizontal scale divides the first row and the vertical scale the second; the third row
    // is not scaled.
    EXPECT_DOUBLE_EQ(S[j], M[j] / 2.0);
    EXPECT_DOUBLE_EQ(S[3 + j], M[3 + j] / 4.0);
    EXPECT_DOUBLE_EQ(S[6 + j], M[6 + j]);
  }
  lib.ResetForTests();
  EXPECT_EQ(lib.horizontalScale, 1.0);
}

TEST(MatrixLib, VectorProducts) {
  double M[9];
  Matrix_Lib.MatrixFromAnglesF(0x2000, 0x0400, 0x1000, M);
  float fx, fy, fz;
  Matrix_Lib.MulMatrixVectorF(M, 100000, -2000, 30000, fx, fy, fz);
  // The double form works in place, so it needs its own copies of the inputs.
  double dx = 100000, dy = -2000, dz = 30000;
  Matrix_Lib.MulMatrixVectorD(M, dx, dy, dz);
  EXPECT_FLOAT_EQ(fx, static_cast<float>(dx));
  EXPECT_FLOAT_EQ(fy, static_cast<float>(dy));
  EXPECT_FLOAT_EQ(fz, static_cast<float>(dz));

  // The in-place form leaves float bits where the integers were.
  SLong x = 100000, y = -2000, z = 30000;
  Matrix_Lib.MulMatrixVectorF(M, x, y, z);
  EXPECT_EQ(std::bit_cast<float>(x), fx);
  EXPECT_EQ(std::bit_cast<float>(y), fy);
  EXPECT_EQ(std::bit_cast<float>(z), fz);

  float sx, sy, sz;
  // Near 100000 adjacent floats are about 0.008 apart, so 0.05 lets this form differ from the
  // other by a few rounding steps.
  Matrix_Lib.MulMatrixVectorFSeq(M, 100000, -2000, 30000, sx, sy, sz);
  EXPECT_NEAR(sx, fx, 0.05);
  EXPECT_NEAR(sy, fy, 0.05);
  EXPECT_NEAR(sz, fz, 0.05);

  float I[9];
  MatrixLib::IdentityMatrix3f(I);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(I[i], i % 4 == 0 ? 1.0f : 0.0f);
}

TEST(ProjectedTurnSign, TellsTheTurningSense) {
  // Divided by z, the points land on (0, 0), (1, 0) and (0, 1). Swapping two of them reverses the
  // direction of travel round the triangle, so the answer must flip.
  const float a[3] = {0, 0, 1}, b[3] = {1, 0, 1}, c[3] = {0, 1, 1};
  const bool abc = ProjectedTurnSign(a, b, c);
  const bool acb = ProjectedTurnSign(a, c, b);
  EXPECT_NE(abc, acb);
  // The same triangle further away projects to the same sense.
  const float a2[3] = {0, 0, 5}, b2[3] = {5, 0, 5}, c2[3] = {0, 5, 5};
  EXPECT_EQ(ProjectedTurnSign(a2, b2, c2), abc);
  // A point at z = 0 is projected as if at z = 0.000001 instead of dividing by zero.
  const float z0[3] = {1, 1, 0};
  const bool withZero = ProjectedTurnSign(a, b, z0);
  const float tiny[3] = {1, 1, 0.000001f};
  EXPECT_EQ(withZero, ProjectedTurnSign(a, b, tiny));
}

}  // namespace
