#pragma once
// Rotation matrices in double precision (MatrixLib, the renderer side) and the projection test.
// The Q15 matrices used by the simulation are operations of Math_Lib (core/math_lib.h).
//
// A matrix is nine values in row-major order; vectors are columns, so row i gives component i.
// Angles are 32-bit integers of which the low 16 bits count, converted as a * pi / 32768.

#include "core/types.h"

class MatrixLib {
 public:
  // Divisors of rows 0 and 1 in ScaledMatrixFromAnglesF. Nothing in the game sets them, so they
  // start at 1 (no scaling) and a caller that wants a scaled matrix writes them first.
  double horizontalScale = 1.0;
  double verticalScale = 1.0;

  void MatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const;
  void ReverseMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const;
  void TransposedMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const;
  // ReverseMatrixFromAnglesF with every element multiplied by s.
  void ScaledReverseMatrixFromAnglesF(SLong h, SLong p, SLong r, double s, double M[9]) const;
  // The reverse matrix with the Y and Z axes exchanged (rows and columns 1 and 2).
  void SwappedReverseMatrixFromAnglesF(const SLong& h, const SLong& p, const SLong& r,
                                       double M[9]) const;
  // M becomes N x M.
  void MulMatrixF(double M[9], const double N[9]) const;
  // Integer vector times matrix, computed in double, result as floats.
  void MulMatrixVectorF(const double M[9], SLong x, SLong y, SLong z, float& ox, float& oy,
                        float& oz) const;
  // The in-place form: reads three 32-bit integers and leaves the bits of three floats in the
  // same places (std::bit_cast<float> reads them back).
  void MulMatrixVectorF(const double M[9], SLong& x, SLong& y, SLong& z) const;
  // The same product accumulated term by term in single precision.
  void MulMatrixVectorFSeq(const double M[9], SLong x, SLong y, SLong z, float& ox, float& oy,
                           float& oz) const;
  void MulMatrixVectorFSeq(const double M[9], SLong& x, SLong& y, SLong& z) const;
  void MulMatrixVectorD(const double M[9], double& x, double& y, double& z) const;
  // MatrixFromAnglesF with row 0 divided by the horizontal and row 1 by the vertical scale.
  void ScaledMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const;
  void GetInverseScales(double& ix, double& iy) const;
  // MatrixFromAnglesF of the negated angles, rows 0 and 1 multiplied by 1 / tan(10 degrees).
  void ZoomMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const;
  static void IdentityMatrix3f(float M[9]);

  // Back to the initial scales (tests).
  void ResetForTests() { *this = MatrixLib{}; }
};

extern MatrixLib Matrix_Lib;

// Projects three points (x, y, z) to (x / z, y / z), a z of exactly 0 counting as 0.000001, and
// tells the turning sense of the projected triangle: true when
// (u1 - u2)(v1 - v0) - (v1 - v2)(u1 - u0) <= 0.
bool ProjectedTurnSign(const float p0[3], const float p1[3], const float p2[3]);
