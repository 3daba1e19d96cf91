#pragma once
// The matrix, vector and plane arithmetic of the renderer. Matrices are the device's 4x4 floats
// for row vectors: a point is the row (x, y, z, 1) times the matrix, so a product A x B applies
// A first, and the translation sits in the last row. Rotations and look-at are left-handed, as
// the device's view space is (x right, y up, z into the screen).

#include "platform/gfx/d3d9_types.h"

namespace render {

// The one identity matrix of the process. Every "identity" pointer that the renderer hands out
// (an empty matrix stack, a pop past the first push) points here, so that pointer comparisons
// of the render lists treat them as one matrix. Valid before any constructor runs.
const gfx::D3DMATRIX& IdentityMatrix();

// A row of four floats, for transforms that keep w.
struct Vector4 {
  float x, y, z, w;
};

// A plane a x + b y + c z + d = 0; points on the side its normal (a, b, c) faces give positive
// distances.
struct Plane {
  float a, b, c, d;
};

float Dot(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v);
gfx::D3DVECTOR Cross(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v);
float Length(const gfx::D3DVECTOR& v);
// The unit vector along v; the zero vector for a zero vector.
gfx::D3DVECTOR Normalize(const gfx::D3DVECTOR& v);
gfx::D3DVECTOR Add(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v);
gfx::D3DVECTOR Subtract(const gfx::D3DVECTOR& u, const gfx::D3DVECTOR& v);

// a x b: the transform that applies a, then b.
gfx::D3DMATRIX MatrixMultiply(const gfx::D3DMATRIX& a, const gfx::D3DMATRIX& b);
// The general inverse of m. A singular m (determinant exactly 0) has none: false, and *out is
// left as it was. out may be &m.
bool MatrixInverse(gfx::D3DMATRIX* out, const gfx::D3DMATRIX& m);
gfx::D3DMATRIX MatrixTranspose(const gfx::D3DMATRIX& m);
gfx::D3DMATRIX MatrixTranslation(float x, float y, float z);
gfx::D3DMATRIX MatrixScaling(float x, float y, float z);
// Left-handed rotations by an angle in radians: looking along the axis towards the origin, a
// positive angle turns clockwise.
gfx::D3DMATRIX MatrixRotationX(float angle);
gfx::D3DMATRIX MatrixRotationY(float angle);
gfx::D3DMATRIX MatrixRotationZ(float angle);
// The left-handed view matrix of an eye at `eye` looking at `at`, with `up` giving the upward
// direction: z runs from the eye towards the target, x = up x z, y = z x x.
gfx::D3DMATRIX MatrixLookAtLH(const gfx::D3DVECTOR& eye, const gfx::D3DVECTOR& at,
                              const gfx::D3DVECTOR& up);

// The point (x, y, z, 1) times m, divided by the resulting w.
gfx::D3DVECTOR TransformCoord(const gfx::D3DVECTOR& v, const gfx::D3DMATRIX& m);
// The direction (x, y, z, 0) times m: no translation.
gfx::D3DVECTOR TransformNormal(const gfx::D3DVECTOR& v, const gfx::D3DMATRIX& m);
// The row (x, y, z, w) times m, w kept.
Vector4 TransformRow(const Vector4& v, const gfx::D3DMATRIX& m);

// p scaled so that (a, b, c) has length 1; the zero plane when (a, b, c) is zero.
Plane PlaneNormalize(const Plane& p);
// The signed distance a x + b y + c z + d of a point (true distance for a normalised plane).
float PlaneDotCoord(const Plane& p, const gfx::D3DVECTOR& v);

}  // namespace render
