/*
 * Checks the Euler-angle helpers against closed-form results and against the general matrix
 * functions. The fixed cases pin down which way each angle turns and how a frame is laid out:
 * three angles, then a position. One shared list of frames then goes through EulerMatrix, whose
 * rotation part must be orthonormal and whose whole effect RigidInverse must undo.
 */
#include "render/render_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "render/render_math.h"
#include "render/support/matrix_expect.h"

namespace render_geometry_test {

using gfx::D3DMATRIX;
using gfx::D3DVECTOR;

using testsupport::ExpectMatrixNear;
using testsupport::ExpectVectorNear;
using testsupport::kPi;

TEST(RenderGeometryTest, RotateVectorByZeroAnglesKeepsTheVector) {
  D3DVECTOR v = {3.5f, -2.0f, 7.25f};
  // The call returns the pointer it was given. Zero angles have sines of exactly 0 and cosines of
  // exactly 1, so no tolerance is needed.
  EXPECT_EQ(RotateVector(&v, 0.0f, 0.0f, 0.0f), &v);
  ExpectVectorNear(v, {3.5f, -2.0f, 7.25f}, 0.0f);
}

TEST(RenderGeometryTest, RotateVectorByTheFirstAngleAloneTurnsInTheXYPlane) {
  // For the quarter turn the formula below takes (2, 5) to (-5, 2), while z stays at -4.
  for (float a1 : {0.3f, kPi / 2, -1.7f, 2.9f}) {
    D3DVECTOR v = {2.0f, 5.0f, -4.0f};
    RotateVector(&v, a1, 0.0f, 0.0f);
    ExpectVectorNear(v,
                     {2.0f * std::cos(a1) - 5.0f * std::sin(a1),
                      2.0f * std::sin(a1) + 5.0f * std::cos(a1), -4.0f},
                     1e-5f);
  }
}

TEST(RenderGeometryTest, RotateVectorSecondAndThirdAngles) {
  const struct {
    float a2, a3;
    D3DVECTOR from, to;
  } cases[] = {
      // A quarter turn by a2 alone takes z to -y and y to z.
      {kPi / 2, 0.0f, {0, 0, 1}, {0, -1, 0}},
      {kPi / 2, 0.0f, {0, 1, 0}, {0, 0, 1}},
      // A quarter turn by a3 alone takes z to x and x to -z.
      {0.0f, kPi / 2, {0, 0, 1}, {1, 0, 0}},
      {0.0f, kPi / 2, {1, 0, 0}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    D3DVECTOR v = c.from;
    RotateVector(&v, 0.0f, c.a2, c.a3);
    ExpectVectorNear(v, c.to, 1e-6f);
  }
}

TEST(RenderGeometryTest, RotateVectorKeepsLengthsAndAngles) {
  const D3DVECTOR u0 = {1.0f, 2.0f, 3.0f};
  const D3DVECTOR w0 = {-4.0f, 0.5f, 2.0f};
  // RotateVector overwrites its argument, so copies are turned and the originals stay available
  // for the comparison.
  D3DVECTOR u = u0, w = w0;
  RotateVector(&u, 0.9f, -0.6f, 2.2f);
  RotateVector(&w, 0.9f, -0.6f, 2.2f);
  EXPECT_NEAR(render::Length(u), render::Length(u0), 1e-5f);
  EXPECT_NEAR(render::Length(w), render::Length(w0), 1e-5f);
  // The original dot product is -4 + 1 + 6 = 3. With both lengths kept, an unchanged dot product
  // means an unchanged angle.
  EXPECT_NEAR(render::Dot(u, w), render::Dot(u0, w0), 1e-5f);
  // A turn, not a mirror: the cross product turns along.
  const D3DVECTOR crossed = render::Cross(u0, w0);
  // A reflection would also keep lengths and dot products, but it would negate this vector.
  D3DVECTOR turnedCross = crossed;
  RotateVector(&turnedCross, 0.9f, -0.6f, 2.2f);
  ExpectVectorNear(render::Cross(u, w), turnedCross, 1e-4f);
}

TEST(RenderGeometryTest, EulerMatrixWithZeroAnglesIsThePositionAlone) {
  const float frame[6] = {0.0f, 0.0f, 0.0f, 12.0f, -3.5f, 800.0f};
  D3DMATRIX m;
  EXPECT_EQ(EulerMatrix(&m, frame), &m);
  ExpectMatrixNear(m, render::MatrixTranslation(12.0f, -3.5f, 800.0f), 0.0f);
}

TEST(RenderGeometryTest, EulerMatrixFirstAngleTurnsAboutZ) {
  const float frame[6] = {kPi / 2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  D3DMATRIX m;
  EulerMatrix(&m, frame);
  // The cosine of a float close to pi/2 is a tiny non-zero number, hence a tolerance instead of
  // exact equality.
  ExpectMatrixNear(m, render::MatrixRotationZ(kPi / 2), 1e-7f);
}

struct FrameCase {
  float frame[6];
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameCase. Without it a failing case prints as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << "(" << c.frame[0] << ", " << c.frame[1] << ", " << c.frame[2] << ", " << c.frame[3] << ", "
      << c.frame[4] << ", " << c.frame[5] << ")";
}

class RenderGeometryFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(RenderGeometryFrameTest, RigidInverseUndoesTheEulerMatrix) {
  D3DMATRIX m, inv;
  EulerMatrix(&m, GetParam().frame);
  RigidInverse(&inv, m);
  // Floats near 3000, the largest position used, are about 0.00024 apart, so one tolerance of 1e-6
  // could not cover the position as well.
  ExpectMatrixNear(render::MatrixMultiply(inv, m), render::IdentityMatrix(), 1e-6f, 1e-3f);
  ExpectMatrixNear(render::MatrixMultiply(m, inv), render::IdentityMatrix(), 1e-6f, 1e-3f);

  // The same in place.
  D3DMATRIX inPlace = m;
  // With output and input the same object, the function must not read an element it has already
  // overwritten; the result must match bit for bit.
  RigidInverse(&inPlace, inPlace);
  ExpectMatrixNear(inPlace, inv, 0.0f);
}

TEST_P(RenderGeometryFrameTest, EulerMatrixRotationIsOrthonormal) {
  D3DMATRIX m;
  EulerMatrix(&m, GetParam().frame);
  const D3DVECTOR rows[3] = {{m.m[0][0], m.m[0][1], m.m[0][2]},
                             {m.m[1][0], m.m[1][1], m.m[1][2]},
                             {m.m[2][0], m.m[2][1], m.m[2][2]}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(render::Length(rows[i]), 1.0f, 1e-6f) << "row " << i;
    // The modulo pairs the rows 0-1, 1-2 and 2-0.
    EXPECT_NEAR(render::Dot(rows[i], rows[(i + 1) % 3]), 0.0f, 1e-6f) << "rows " << i;
  }
  // Right-handed rows: a rotation, not a reflection.
  EXPECT_NEAR(render::Dot(render::Cross(rows[0], rows[1]), rows[2]), 1.0f, 1e-6f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  EXPECT_EQ(m.m[0][3], 0.0f);
}

// The identity, each angle alone with one position component, then two frames that mix everything.
INSTANTIATE_TEST_SUITE_P(Frames, RenderGeometryFrameTest,
                         testing::Values(FrameCase{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                                         FrameCase{{0.4f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f}},
                                         FrameCase{{0.0f, -1.2f, 0.0f, 0.0f, 250.0f, 0.0f}},
                                         FrameCase{{0.0f, 0.0f, 2.8f, 0.0f, 0.0f, -75.0f}},
                                         FrameCase{{1.1f, 0.7f, -0.3f, 120.5f, -40.0f, 3000.0f}},
                                         FrameCase{{-2.9f, 1.5f, 3.1f, -800.0f, 15.0f, 0.25f}}));

}  // namespace render_geometry_test
