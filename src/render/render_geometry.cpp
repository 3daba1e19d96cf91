/*
 * Evaluates written-out rotation products for a vector, a placement matrix and the inverse of such
 * a matrix.
 */
#include "render/render_geometry.h"

#include <cmath>

// Turns about z by a1, then about x by a2, then about y by a3; another order gives another result.
gfx::D3DVECTOR* RotateVector(gfx::D3DVECTOR* v, float a1, float a2, float a3) {
  const float c1 = std::cos(a1), s1 = std::sin(a1);
  const float c2 = std::cos(a2), s2 = std::sin(a2);
  const float c3 = std::cos(a3), s3 = std::sin(a3);
  // Copied first, because each output line needs all three original components.
  const float x = v->x, y = v->y, z = v->z;
  v->x = x * (c1 * c3 + s2 * s3 * s1) + y * (s2 * s3 * c1 - c3 * s1) + z * (s3 * c2);
  v->y = x * (s1 * c2) + y * (c1 * c2) - z * s2;
  v->z = x * (s1 * s2 * c3 - s3 * c1) + y * (s3 * s1 + c1 * s2 * c3) + z * (c3 * c2);
  return v;
}

// Zero angles give the identity rotation, leaving just the position in the last row.
gfx::D3DMATRIX* EulerMatrix(gfx::D3DMATRIX* out, const float frame[6]) {
  const float sp = std::sin(frame[0]), cp = std::cos(frame[0]);
  const float sq = std::sin(frame[1]), cq = std::cos(frame[1]);
  const float sr = std::sin(frame[2]), cr = std::cos(frame[2]);
  *out = {{
      {cp * cr - sq * sp * sr, sp * cr + cp * sq * sr, -cq * sr, 0.0f},
      {-cq * sp, cp * cq, sq, 0.0f},
      {cp * sr + sq * sp * cr, sp * sr - cp * sq * cr, cq * cr, 0.0f},
      {frame[3], frame[4], frame[5], 1.0f},
  }};
  return out;
}

void RigidInverse(gfx::D3DMATRIX* out, const gfx::D3DMATRIX& s) {
  // Built in a local so that an in-place call reads s before any of it is overwritten.
  gfx::D3DMATRIX d;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) d.m[i][j] = s.m[j][i];
    d.m[i][3] = 0.0f;
    // Minus the translation dotted with row i: an unrotated (1, 2, 3) gives (-1, -2, -3).
    d.m[3][i] = -(s.m[3][0] * s.m[i][0] + s.m[3][1] * s.m[i][1] + s.m[3][2] * s.m[i][2]);
  }
  d.m[3][3] = 1.0f;
  *out = d;
}
