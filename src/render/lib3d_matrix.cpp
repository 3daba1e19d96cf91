/*
 * Builds up 4x4 transforms in place in a caller's 16 floats, stored row by row, and applies them
 * to points. Rotate, Scale and Translate multiply on the right, so they act after what the matrix
 * already does; TranslatePost multiplies on the left and acts before it. No state is kept between
 * calls, so the order of calls alone decides the combined transform.
 */
#include "render/lib3d_matrix.h"

#include <cmath>

namespace lib3d_matrix {

namespace {

// 2 pi / 65536: radians per binary-angle unit.
constexpr float kRadiansPerUnit = 9.58738019e-5f;

float& At(float* m, int row, int column) {
  return m[row * 4 + column];
}

}  // namespace

void LoadIdentity(float* m) {
  // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

bool Rotate(float* m, SLong axis, UWord angle) {
  if (angle == 0) return true;
  if (axis < 0 || axis > 2) return false;
  const float radians = static_cast<float>(angle) * kRadiansPerUnit;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  // M x R mixes two columns of every row. Each rotation turns one axis towards the next: about
  // x, y towards z; about y, z towards x; about z, x towards y.
  for (int r = 0; r < 4; ++r) {
    switch (axis) {
      case 0: {
        // Both old values are read before either column is written, since each result needs both.
        // For axis 2 and angle 16384 (a quarter turn, c about 0, s about 1), an identity's row 0
        // goes from (1, 0) to about (0, 1).
        const float a = At(m, r, 1);
        const float b = At(m, r, 2);
        At(m, r, 1) = c * a - s * b;
        At(m, r, 2) = c * b + s * a;
        break;
      }
      case 1: {
        const float a = At(m, r, 0);
        const float b = At(m, r, 2);
        At(m, r, 0) = c * a + s * b;
        At(m, r, 2) = c * b - s * a;
        break;
      }
      default: {
        const float a = At(m, r, 0);
        const float b = At(m, r, 1);
        At(m, r, 0) = c * a - s * b;
        At(m, r, 1) = c * b + s * a;
        break;
      }
    }
  }
  return true;
}

void Scale(float* m, const float* factors) {
  for (int j = 0; j < 3; ++j) {
    const float f = factors[j];
    if (f == 1.0f) continue;
    // Zero is stored outright because an infinite or NaN element times 0 would give NaN.
    for (int r = 0; r < 4; ++r) At(m, r, j) = (f == 0.0f) ? 0.0f : At(m, r, j) * f;
  }
}

void ScaleUniform(float* m, float factor) {
  const float factors[3] = {factor, factor, factor};
  Scale(m, factors);
}

void Translate(float* m, const float* offset) {
  for (int j = 0; j < 3; ++j) {
    const float v = offset[j];
    if (v == 0.0f) continue;
    // Column 3 is read but not written, so the three axes don't affect each other. Where it holds
    // 0, 0, 0, 1, only row 3 changes: an x offset of 5 adds 5 to m[12].
    for (int r = 0; r < 4; ++r) At(m, r, j) += At(m, r, 3) * v;
  }
}

void TranslatePost(float* m, const float* offset) {
  for (int j = 0; j < 3; ++j) {
    const float v = offset[j];
    if (v == 0.0f) continue;
    // Here column 3 is updated too, which keeps w right for a projecting matrix.
    for (int c = 0; c < 4; ++c) At(m, 3, c) += v * At(m, j, c);
  }
}

void TransformPoint(const float* m, float* point) {
  const float x = point[0];
  const float y = point[1];
  const float z = point[2];
  float out[4];
  for (int c = 0; c < 4; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
  // With column 3 at 0, 0, 0, 1, w is 1 for finite points and the divisions are skipped.
  if (out[3] != 1.0f) {
    out[0] /= out[3];
    out[1] /= out[3];
    out[2] /= out[3];
  }
  point[0] = out[0];
  point[1] = out[1];
  point[2] = out[2];
}

}  // namespace lib3d_matrix
