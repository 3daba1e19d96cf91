/*
 * Does the renderer's small vector, matrix and plane calculations as plain functions without
 * changing state. Results are returned by value, except that MatrixInverse writes through a
 * pointer and reports failure. The builders for translation, scaling and rotation start from a
 * copy of the shared identity and change the elements they need. Degenerate vectors and planes
 * normalise to zero, which carries through to callers such as MatrixLookAtLH.
 */
#include "render/render_math.h"

#include <cmath>

namespace render {

namespace {

// constinit makes the compiler reject any initialiser that would have to run at start-up, so code
// in other static constructors can already use the matrix.
constinit const gfx::D3DMATRIX kIdentityMatrix = {{
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

}  // namespace

// Returns a reference because the address matters: DrawEntries compares matrix pointers, and a
// copy would count as a different matrix.
const gfx::D3DMATRIX& IdentityMatrix() {
  return kIdentityMatrix;
}

float Dot(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v) {
  return u.x * v.x + u.y * v.y + u.z * v.z;
}

// The order of the operands sets the sign: x cross y gives +z, y cross x gives -z.
gfx::D3DVECTOR Cross(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

float Length(const gfx::D3DVECTOR& v) {
  return std::sqrt(Dot(v, v));
}

gfx::D3DVECTOR Normalize(const gfx::D3DVECTOR& v) {
  const float length = Length(v);
  // An exact test that avoids dividing by zero; very short vectors are still scaled up.
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

gfx::D3DVECTOR Add(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v) {
  return {u.x + v.x, u.y + v.y, u.z + v.z};
}

gfx::D3DVECTOR Subtract(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v) {
  return {u.x - v.x, u.y - v.y, u.z - v.z};
}

// Each element is a row of a times a column of b. The result is built in a local, so a caller may
// assign it back to either operand.
gfx::D3DMATRIX MatrixMultiply(const gfx::D3DMATRIX& a, const gfx::D3DMATRIX& b) {
  gfx::D3DMATRIX r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

bool MatrixInverse(gfx::D3DMATRIX* out, const gfx::D3DMATRIX& m) {
  // Cofactors through the 2x2 minors of the top and bottom row pairs, in double so that a
  // projection with a far plane thousands of times its near one still inverts cleanly.
  double a[4][4];
  // Working on a copy is what allows out to point at m.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) a[i][j] = m.m[i][j];
  }
  // s0 to s5 are the 2x2 minors of rows 0 and 1 for the column pairs 01, 02, 03, 12, 13, 23; c0 to
  // c5 are those of rows 2 and 3 in the same order. The determinant pairs each s with the c of the
  // two other columns, hence s0 with c5.
  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Just an exact zero is refused. A tiny determinant goes on and can give very large elements.
  if (det == 0.0) return false;
  const double k = 1.0 / det;
  // The transposed cofactors, still to be divided by the determinant. For a scaling by (2, 4, 5),
  // s0 = 8 and c5 = 5 give a determinant of 40; the first element is 4 * 5 = 20, and 20 / 40 = 0.5
  // undoes the factor 2.
  const double b[4][4] = {
      {a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3, -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3,
       a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3, -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3},
      {-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1, a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1,
       -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1, a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1},
      {a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0, -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0,
       a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0, -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0},
      {-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0, a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0,
       -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0, a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0},
  };
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(b[i][j] * k);
  }
  return true;
}

// For a pure rotation the transpose is also the inverse.
gfx::D3DMATRIX MatrixTranspose(const gfx::D3DMATRIX& m) {
  gfx::D3DMATRIX r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  }
  return r;
}

gfx::D3DMATRIX MatrixTranslation(float x, float y, float z) {
  gfx::D3DMATRIX r = kIdentityMatrix;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

// A factor of 0 flattens an axis and makes the matrix singular, so MatrixInverse returns false for
// it.
gfx::D3DMATRIX MatrixScaling(float x, float y, float z) {
  gfx::D3DMATRIX r = kIdentityMatrix;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// A quarter turn takes +y to +z: the row (0, 1, 0) picks out matrix row 1, which is then (0, 0,
// 1).
gfx::D3DMATRIX MatrixRotationX(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  gfx::D3DMATRIX r = kIdentityMatrix;
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

// A quarter turn takes +z to +x. The minus sign sits in row 0 here, unlike in the X and Z
// rotations, to keep the same sense of turning.
gfx::D3DMATRIX MatrixRotationY(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  gfx::D3DMATRIX r = kIdentityMatrix;
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// A quarter turn takes +x to +y.
gfx::D3DMATRIX MatrixRotationZ(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  gfx::D3DMATRIX r = kIdentityMatrix;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// If eye and target coincide, or up is parallel to the view direction, Normalize returns zero and
// the matrix loses axes, so it cannot be inverted.
gfx::D3DMATRIX MatrixLookAtLH(const gfx::D3DVECTOR& eye, const gfx::D3DVECTOR& at,
                              const gfx::D3DVECTOR& up) {
  const gfx::D3DVECTOR z = Normalize(Subtract(at, eye));
  const gfx::D3DVECTOR x = Normalize(Cross(up, z));
  // Needs no normalising, as z and x are already perpendicular unit vectors.
  const gfx::D3DVECTOR y = Cross(z, x);
  // The axes stand in columns, so a row vector times the matrix yields its dot product with each.
  // With the eye at (0, 0, -5) looking at the origin, the last row holds z = 5, the origin's depth
  // in view space.
  return {{
      {x.x, y.x, z.x, 0.0f},
      {x.y, y.y, z.y, 0.0f},
      {x.z, y.z, z.z, 0.0f},
      {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f},
  }};
}

gfx::D3DVECTOR TransformCoord(const gfx::D3DVECTOR& v, const gfx::D3DMATRIX& m) {
  const Vector4 r = TransformRow({v.x, v.y, v.z, 1.0f}, m);
  // A matrix whose last column is (0, 0, 0, 1) leaves w at 1. A projection can give w = 0 for
  // points in the eye's plane, and the division then yields no finite position.
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// The result is not normalised, so scaling in the matrix changes its length.
gfx::D3DVECTOR TransformNormal(const gfx::D3DVECTOR& v, const gfx::D3DMATRIX& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vector4 TransformRow(const Vector4& v, const gfx::D3DMATRIX& m) {
  auto column = [&](int j) {
    return v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
  };
  return {column(0), column(1), column(2), column(3)};
}

Plane PlaneNormalize(const Plane& p) {
  const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  // d is divided as well, which keeps the plane in place: (0, 2, 0, -6) becomes (0, 1, 0, -3), and
  // both describe y = 3.
  return {p.a / length, p.b / length, p.c / length, p.d / length};
}

// Without normalising, the result is scaled by the normal's length: for (0, 2, 0, -6) a point at y
// = 5 gives 4, though it lies 2 away.
float PlaneDotCoord(const Plane& p, const gfx::D3DVECTOR& v) {
  return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

}  // namespace render
