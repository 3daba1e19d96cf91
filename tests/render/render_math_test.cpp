/*
 * Checks the matrix, vector and plane helpers against values worked out by hand. Vectors are rows:
 * translations sit in the last matrix row, and the left matrix of a product acts first. Two local
 * helpers compare vectors and identity matrices within a tolerance, and parameterised tests run
 * the rotations and inverses through one body each. The projection used by the inverse and
 * transform tests is built here, so those tests do not depend on a camera.
 */
#include "render/render_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace render_math_test {

using gfx::D3DMATRIX;
using gfx::D3DVECTOR;
using namespace render;

constexpr float kPi = 3.14159265358979f;

void ExpectVectorNear(const D3DVECTOR& actual, const D3DVECTOR& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The last row carries translations of a thousand units or more, so it gets its own tolerance.
void ExpectIdentity(const D3DMATRIX& m, float tolerance, float lastRowTolerance) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, i == 3 ? lastRowTolerance : tolerance)
          << "element [" << i << "][" << j << "]";
    }
  }
}

TEST(RenderMathTest, IdentityMatrixIsOneIdentityObject) {
  const D3DMATRIX& id = IdentityMatrix();
  // Equal addresses show that each call returns a reference to the same object, not a new matrix.
  EXPECT_EQ(&id, &IdentityMatrix());
  ExpectIdentity(id, 0.0f, 0.0f);
}

TEST(RenderMathTest, ProductAppliesTheLeftMatrixFirst) {
  const D3DMATRIX t = MatrixTranslation(1.0f, 2.0f, 3.0f);
  const D3DMATRIX r = MatrixRotationY(kPi / 2);
  // Translate, then turn: (1, 2, 3) turned a quarter about y goes to (3, 2, -1).
  ExpectVectorNear(TransformCoord({0, 0, 0}, MatrixMultiply(t, r)), {3, 2, -1}, 1e-6f);
  // Turn the origin (no change), then translate.
  ExpectVectorNear(TransformCoord({0, 0, 0}, MatrixMultiply(r, t)), {1, 2, 3}, 1e-6f);
}

// The rotation is held as a function pointer, so one test body can call it with both the positive
// and the negative quarter turn.
struct RotationCase {
  const char* name;
  D3DMATRIX (*rotation)(float);
  D3DVECTOR from;
  D3DVECTOR to;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the bytes of
// the struct.
void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << c.name;
}

class RenderMathRotationTest : public testing::TestWithParam<RotationCase> {};

// Left-handed quarter turns: y to z about x, z to x about y, x to y about z.
TEST_P(RenderMathRotationTest, QuarterTurnIsLeftHanded) {
  const RotationCase& c = GetParam();
  const D3DMATRIX m = c.rotation(kPi / 2);
  ExpectVectorNear(TransformNormal(c.from, m), c.to, 1e-6f);
  // A pure rotation has no translation, so points and directions must come out alike.
  ExpectVectorNear(TransformCoord(c.from, m), c.to, 1e-6f);
  ExpectVectorNear(TransformNormal(c.to, c.rotation(-kPi / 2)), c.from, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Axes, RenderMathRotationTest,
                         testing::Values(RotationCase{"x", MatrixRotationX, {0, 1, 0}, {0, 0, 1}},
                                         RotationCase{"y", MatrixRotationY, {0, 0, 1}, {1, 0, 0}},
                                         RotationCase{"z", MatrixRotationZ, {1, 0, 0}, {0, 1, 0}}));

// A left-handed projection that takes nearZ to depth 0 and farZ to 1; the two must differ, or the
// division is by zero. With 1 and 101 the terms are 1.01 and -1.01: z = 1 gives 0 / 1 = 0, and z =
// 101 gives 101 / 101 = 1.
D3DMATRIX Perspective(float nearZ, float farZ) {
  D3DMATRIX p = {};
  p.m[0][0] = 1.0f;
  p.m[1][1] = 4.0f / 3.0f;
  p.m[2][2] = farZ / (farZ - nearZ);
  p.m[3][2] = -nearZ * farZ / (farZ - nearZ);
  // Copies the view depth into w, which the perspective division then uses.
  p.m[2][3] = 1.0f;
  return p;
}

struct InverseCase {
  const char* name;
  D3DMATRIX m;
};

void PrintTo(const InverseCase& c, std::ostream* os) {
  *os << c.name;
}

class RenderMathInverseTest : public testing::TestWithParam<InverseCase> {};

TEST_P(RenderMathInverseTest, ProductWithInverseIsIdentity) {
  const D3DMATRIX& m = GetParam().m;
  D3DMATRIX inv = {};
  ASSERT_TRUE(MatrixInverse(&inv, m));
  // Both orders are tried.
  ExpectIdentity(MatrixMultiply(m, inv), 1e-5f, 1e-3f);
  ExpectIdentity(MatrixMultiply(inv, m), 1e-5f, 1e-3f);

  // Output and input may be the same matrix, so the function has to finish reading before it
  // writes. The result must equal the separate one exactly.
  D3DMATRIX inPlace = m;
  ASSERT_TRUE(MatrixInverse(&inPlace, inPlace));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(inPlace.m[i][j], inv.m[i][j]);
  }
}

// The projection and the general matrix have a last column other than (0, 0, 0, 1), so a shortcut
// that inverts only rotation and translation would fail on them.
INSTANTIATE_TEST_SUITE_P(
    Matrices, RenderMathInverseTest,
    testing::Values(
        InverseCase{"identity", IdentityMatrix()},
        InverseCase{"placement",
                    MatrixMultiply(MatrixMultiply(MatrixRotationZ(0.3f), MatrixRotationX(-1.1f)),
                                   MatrixMultiply(MatrixRotationY(2.5f),
                                                  MatrixTranslation(1200.0f, -35.0f, 80.5f)))},
        InverseCase{"scaling", MatrixScaling(2.0f, 0.5f, -4.0f)},
        InverseCase{"projection", Perspective(1.0f, 10000.0f)},
        InverseCase{"general",
                    D3DMATRIX{{{2, 1, 0, 3}, {-1, 4, 2, 0}, {0, 5, 1, 1}, {7, -2, 3, 2}}}}));

TEST(RenderMathTest, SingularMatrixHasNoInverseAndLeavesTheOutputAlone) {
  // The second row is twice the first, which makes the determinant zero.
  const D3DMATRIX singular = {{{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  D3DMATRIX out = MatrixTranslation(5, 6, 7);
  EXPECT_FALSE(MatrixInverse(&out, singular));
  // The translation put there beforehand must survive a refusal, so a caller keeps its old value
  // when the result is false.
  EXPECT_EQ(out.m[3][0], 5.0f);
  EXPECT_EQ(out.m[0][0], 1.0f);
  D3DMATRIX zero = {};
  EXPECT_FALSE(MatrixInverse(&out, zero));
  EXPECT_EQ(out.m[3][2], 7.0f);
}

TEST(RenderMathTest, LookAtPutsTheEyeAtTheOriginFacingPlusZ) {
  const D3DVECTOR eye = {10, 20, 30};
  // Looking along +x with y up: world -z lies to the right.
  const D3DMATRIX view = MatrixLookAtLH(eye, {15, 20, 30}, {0, 1, 0});
  ExpectVectorNear(TransformCoord(eye, view), {0, 0, 0}, 1e-5f);
  // This point is 5 ahead of the eye along x and 2 towards -z, which is to the right: (2, 0, 5).
  ExpectVectorNear(TransformCoord({15, 20, 28}, view), {2, 0, 5}, 1e-5f);
  ExpectVectorNear(TransformCoord({10, 23, 30}, view), {0, 3, 0}, 1e-5f);
  // The up vector need not be at right angles to the view direction.
  const D3DMATRIX tilted = MatrixLookAtLH(eye, {15, 20, 30}, {1, 1, 0});
  // The part of (1, 1, 0) along the view direction drops out and leaves (0, 1, 0), so the result
  // equals that of the untilted view.
  ExpectVectorNear(TransformCoord({10, 23, 30}, tilted), {0, 3, 0}, 1e-5f);
}

TEST(RenderMathTest, TransformsOfPointsDirectionsAndRows) {
  const D3DMATRIX m = MatrixMultiply(MatrixScaling(2, 2, 2), MatrixTranslation(1, 2, 3));
  // Scaling gives (2, 2, 2) and the translation then adds (1, 2, 3). The direction below skips the
  // translation. Small integers are exact in floats, hence no tolerance.
  ExpectVectorNear(TransformCoord({1, 1, 1}, m), {3, 4, 5}, 0.0f);
  ExpectVectorNear(TransformNormal({1, 1, 1}, m), {2, 2, 2}, 0.0f);

  // A projection leaves w = view z; the point transform divides by it, the row keeps it.
  const D3DMATRIX p = Perspective(1.0f, 101.0f);
  // y is 3 * 4/3 = 4 and w is the view depth 10. The point transform below divides by that 10 and
  // gives 0.2 and 0.4.
  const Vector4 row = TransformRow({2, 3, 10, 1}, p);
  EXPECT_FLOAT_EQ(row.x, 2.0f);
  EXPECT_FLOAT_EQ(row.y, 4.0f);
  EXPECT_FLOAT_EQ(row.w, 10.0f);
  const D3DVECTOR clip = TransformCoord({2, 3, 10}, p);
  EXPECT_FLOAT_EQ(clip.x, 0.2f);
  EXPECT_FLOAT_EQ(clip.y, 0.4f);
  EXPECT_NEAR(clip.z, (10.0f * 1.01f - 1.01f) / 10.0f, 1e-6f);
}

TEST(RenderMathTest, VectorHelpers) {
  EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  ExpectVectorNear(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0.0f);
  ExpectVectorNear(Cross({0, 1, 0}, {0, 0, 1}), {1, 0, 0}, 0.0f);
  ExpectVectorNear(Normalize({0, 3, 4}), {0, 0.6f, 0.8f}, 1e-7f);
  // A zero vector has no direction; it must come back as zeros, not as the NaN of a division by
  // zero.
  ExpectVectorNear(Normalize({0, 0, 0}), {0, 0, 0}, 0.0f);
  EXPECT_FLOAT_EQ(Length({2, 3, 6}), 7.0f);
}

TEST(RenderMathTest, PlaneNormalisationAndDistance) {
  // The normal (0, 3, 4) has length 5, and d is divided by it too: 10 / 5 = 2.
  const Plane p = PlaneNormalize({0, 3, 4, 10});
  EXPECT_FLOAT_EQ(p.a, 0.0f);
  EXPECT_FLOAT_EQ(p.b, 0.6f);
  EXPECT_FLOAT_EQ(p.c, 0.8f);
  EXPECT_FLOAT_EQ(p.d, 2.0f);
  EXPECT_FLOAT_EQ(PlaneDotCoord(p, {7, 0, 0}), 2.0f);
  // 0.6 * -6 + 0.8 * -8 + 2 = -8; a negative distance lies behind the plane.
  EXPECT_FLOAT_EQ(PlaneDotCoord(p, {0, -6, -8}), -8.0f);

  // A degenerate plane stays finite and never puts a point outside.
  const Plane zero = PlaneNormalize({0, 0, 0, 5});
  EXPECT_EQ(zero.d, 0.0f);
  EXPECT_EQ(PlaneDotCoord(zero, {1, 2, 3}), 0.0f);
}

}  // namespace render_math_test
