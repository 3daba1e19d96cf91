#pragma once
// Comparisons of the renderer's vectors and matrices within a tolerance, for its tests.

#include <gtest/gtest.h>

#include "platform/gfx/d3d9_types.h"

namespace testsupport {

constexpr float kPi = 3.14159265358979f;

inline void ExpectVectorNear(const gfx::D3DVECTOR& actual, const gfx::D3DVECTOR& expected,
                             float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The last row carries positions hundreds of units out, so it gets its own tolerance.
inline void ExpectMatrixNear(const gfx::D3DMATRIX& actual, const gfx::D3DMATRIX& expected,
                             float tolerance, float lastRowTolerance) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(actual.m[i][j], expected.m[i][j], i == 3 ? lastRowTolerance : tolerance)
          << "element [" << i << "][" << j << "]";
    }
  }
}

inline void ExpectMatrixNear(const gfx::D3DMATRIX& actual, const gfx::D3DMATRIX& expected,
                             float tolerance) {
  ExpectMatrixNear(actual, expected, tolerance, tolerance);
}

}  // namespace testsupport
