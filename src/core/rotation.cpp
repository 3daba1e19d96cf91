// Rotation matrices: the Q15 builders and transforms of Math_Lib, used by the per-tick movement
// and the integer transforms, and the double-precision MatrixLib of the renderer side.

#include "core/rotation.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "core/math_lib.h"
#include "core/math_tables.h"

namespace {

// The largest value 16 signed bits can hold stands for 1.0; 0x8000 would turn into -1.0 in an
// SWord.
constexpr SLong Q15_ONE = 0x7FFF;

// The Q15 product kept as a signed 16-bit value, as the matrix builders store intermediates.
constexpr SWord Q(SLong a, SLong b) {
  // The shift rounds toward minus infinity, so a product of -1 gives -1 and not 0. Negating before
  // or after it can therefore change the last bit of an element.
  return static_cast<SWord>((a * b) >> 15);
}

constexpr SWord W(SLong v) {
  return static_cast<SWord>(v);
}

// Index of the highest set bit of a non-zero value.
int HighBit(UQuad v) {
  return 63 - std::countl_zero(v);
}

UQuad AbsQ(SQuad v) {
  return v < 0 ? 0ull - static_cast<UQuad>(v) : static_cast<UQuad>(v);
}

// Q15 sines and cosines of a heading, pitch and roll.
struct TrigQ15 {
  // The builders unpack this struct by position with structured bindings, so a change of the
  // member order would swap sines and cosines without a compile error.
  SWord sH, cH, sP, cP, sR, cR;
  TrigQ15(const MathLib& m, SLong h, SLong p, SLong r) {
    m.SinCosQ15(h, sH, cH);
    m.SinCosQ15(p, sP, cP);
    m.SinCosQ15(r, sR, cR);
  }
};

struct Trig {
  double sH, cH, sP, cP, sR, cR;
};

// Through Math_Lib's own sine and cosine: the AI turns target positions into its aircraft's
// frame with these matrices on the world step, which must give the same bits everywhere.
Trig AnglesTrig(SLong h, SLong p, SLong r) {
  // The cast keeps the low 16 bits and reads them as signed, so full turns drop out: 0x4000 and
  // 0x14000 both give pi / 2, and 0xC000 gives -pi / 2.
  auto rad = [](SLong a) { return static_cast<SWord>(a) * (std::numbers::pi / 32768.0); };
  Trig t;
  MathLib::SineCosine(rad(h), t.sH, t.cH);
  MathLib::SineCosine(rad(p), t.sP, t.cP);
  MathLib::SineCosine(rad(r), t.sR, t.cR);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Q15 matrices (Math_Lib)

void MathLib::RotationMatrixQ15(SLong h, SLong p, SLong r, SWord M[9]) const {
  const auto [sH, cH, sP, cP, sR, cR] = TrigQ15(*this, h, p, r);
  const SWord A = Q(sH, sR), B = Q(cH, sR), C = Q(cH, cR), D = Q(sH, cR);
  M[0] = W(C - Q(A, sP));
  M[1] = Q(sR, cP);
  M[2] = W(Q(B, sP) + D);
  M[3] = W(-(Q(D, sP) + B));
  M[4] = Q(cR, cP);
  M[5] = W(Q(C, sP) - A);
  M[6] = W(-Q(sH, cP));
  M[7] = W(-sP);
  M[8] = Q(cH, cP);
}

// In exact arithmetic this is the transpose, and so the inverse, of RotationMatrixQ15 for the
// negated angles, not for the same ones. Column 2 is where the forward axis (0, 0, 1) goes, (sH
// cP, sP, cH cP), from which ComposeHdgPitchRoll reads the angles back.
void MathLib::ReverseRotationMatrixQ15(SLong h, SLong p, SLong r, SWord M[9]) const {
  const auto [sH, cH, sP, cP, sR, cR] = TrigQ15(*this, h, p, r);
  const SWord X = Q(sH, sP), Y = Q(cH, sR), Z = Q(cH, sP);
  M[0] = W(Q(cR, cH) + Q(X, sR));
  M[1] = W(Y - Q(cR, X));
  M[2] = Q(cP, sH);
  M[3] = W(-Q(cP, sR));
  M[4] = Q(cP, cR);
  M[5] = sP;
  M[6] = W(Q(Y, sP) - Q(cR, sH));
  M[7] = W(-(Q(Z, cR) + Q(sR, sH)));
  M[8] = Q(cP, cH);
}

// The layout is RotationMatrixQ15 with rows and columns exchanged, but not bit for bit: M[2]
// negates before the shift, so a product cP * sH of 49152 gives -2 here and -1 in M[6] there.
void MathLib::TransposedRotationMatrixQ15(SLong h, SLong p, SLong r, SWord M[9]) const {
  const auto [sH, cH, sP, cP, sR, cR] = TrigQ15(*this, h, p, r);
  // Full 30-bit products shifted once at the end: the collision checks want the precision.
  const SLong sRsP = Q(sR, sP), cRsP = Q(cR, sP), cRcH = Q(cR, cH);
  M[0] = W((cR * cH - sRsP * sH) >> 15);
  M[1] = W((-(sH * cRsP) - sR * cH) >> 15);
  M[2] = W((-(cP * sH)) >> 15);
  M[3] = W((sR * cP) >> 15);
  M[4] = W((cP * cR) >> 15);
  M[5] = W(-sP);
  M[6] = W((sRsP * cH + sH * cR) >> 15);
  M[7] = W((sP * cRcH - sH * sR) >> 15);
  M[8] = W((cP * cH) >> 15);
}

// A positive angle turns the Z axis toward Y, (0, 0, 1) going to (0, s, c); RotYMatrixQ15 likewise
// turns it toward X, to (s, 0, c).
void MathLib::RotXMatrixQ15(SLong a, SWord M[9]) const {
  SWord s, c;
  SinCosQ15(a, s, c);
  M[0] = W(Q15_ONE), M[1] = 0, M[2] = 0;
  M[3] = 0, M[4] = c, M[5] = s;
  M[6] = 0, M[7] = W(-s), M[8] = c;
}

void MathLib::RotYMatrixQ15(SLong a, SWord M[9]) const {
  SWord s, c;
  SinCosQ15(a, s, c);
  M[0] = c, M[1] = 0, M[2] = s;
  M[3] = 0, M[4] = W(Q15_ONE), M[5] = 0;
  M[6] = W(-s), M[7] = 0, M[8] = c;
}

void MathLib::MulMatrixVectorQ15(const SWord M[9], SLong& x, SLong& y, SLong& z) const {
  // Summed in 64 bits: identical to a 32-bit sum wherever that one does not overflow.
  auto row = [&](int i) {
    // Adding 0x4000, half a unit, rounds to nearest. With 0x7FFF as the row's one non-zero entry,
    // a component of 16384 comes back as 16384, where plain truncation would give 16383.
    return static_cast<SLong>((static_cast<SQuad>(M[i]) * x + static_cast<SQuad>(M[i + 1]) * y +
                               static_cast<SQuad>(M[i + 2]) * z + 0x4000) >>
                              15);
  };
  const SLong nx = row(0), ny = row(3), nz = row(6);
  x = nx, y = ny, z = nz;
}

// A becomes B x A, so B's rotation applies after the one A already held. The 32-bit sum relies on
// rotation matrices, whose rows and columns have a length of about 1: it then stays near 2^30,
// while three products of full-size entries could pass 2^31.
void MathLib::MulMatrixQ15(SWord A[9], const SWord B[9]) const {
  SWord out[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SLong sum = 0;
      for (int k = 0; k < 3; ++k) sum += static_cast<SLong>(B[i * 3 + k]) * A[k * 3 + j];
      out[i * 3 + j] = W(sum >> 15);
    }
  }
  for (int i = 0; i < 9; ++i) A[i] = out[i];
}

// The rotated vector is (x, y, z) * 2^e / 65536, e being the returned value. With 0x7FFF on the
// diagonal, x = 100000 is shifted by 2 to 25000 and leaves as 2 * 32767 * 25000 = 1638350000;
// divided by 65536 and multiplied by 4 that is about 99997.
int MathLib::RotateVectorQ15(const SWord M[9], SLong& x, SLong& y, SLong& z) const {
  // Block floating point: bring the input into 15 bits, rotate in 64 bits, then bring the
  // integer part of the 16.16 result back into 15 bits, counting every shift in e.
  int e = 0;
  // The OR has the same highest bit as the largest magnitude, so one shift fits all three
  // components and keeps their proportions.
  const UQuad m = AbsQ(x) | AbsQ(y) | AbsQ(z);
  SQuad vx = x, vy = y, vz = z;
  if (m >= 0x7FFF) {
    e = HighBit(m) - 14;
    vx >>= e, vy >>= e, vz >>= e;
  }
  SQuad acc[3];
  for (int i = 0; i < 3; ++i) {
    acc[i] = 2 * (static_cast<SQuad>(M[i * 3]) * vx + static_cast<SQuad>(M[i * 3 + 1]) * vy +
                  static_cast<SQuad>(M[i * 3 + 2]) * vz);
  }
  // Rotation can gather three 15-bit components into one of about 56750. Without this second shift
  // such a 16.16 value would not fit the 32-bit outputs.
  const UQuad m2 = AbsQ(acc[0] >> 16) | AbsQ(acc[1] >> 16) | AbsQ(acc[2] >> 16);
  if (m2 > 0x7FFF) {
    const int e2 = HighBit(m2) - 14;
    for (SQuad& a : acc) a >>= e2;
    e += e2;
  }
  x = static_cast<SLong>(acc[0]);
  y = static_cast<SLong>(acc[1]);
  z = static_cast<SLong>(acc[2]);
  return e;
}

// The turn (h, p, r) applies first, then (h2, p2, r2). Near a pitch of 90 degrees fx and fz shrink
// to rounding noise, so the heading is arbitrary there; the roll, measured with that heading taken
// out, makes up for it.
void MathLib::ComposeHdgPitchRoll(SLong h2, SLong p2, SLong r2, SLong& h, SLong& p,
                                  SLong& r) const {
  SWord A[9], B[9], C[9], D[9];
  ReverseRotationMatrixQ15(h, p, r, A);
  ReverseRotationMatrixQ15(h2, p2, r2, B);
  MulMatrixQ15(A, B);

  // The combined forward axis gives heading and pitch.
  SLong fx = 0, fy = 0, fz = Q15_ONE;
  MulMatrixVectorQ15(A, fx, fy, fz);
  const Angles H = ArcTan2(fx, fz);
  // Taking the heading out leaves the forward vector at about (0, sin P, cos P), so the pitch
  // comes from fy and fz alone and stays within a quarter turn either way.
  RotYMatrixQ15(-static_cast<SLong>(H), C);
  MulMatrixVectorQ15(C, fx, fy, fz);
  const Angles P = ArcTan2(fy, fz);

  // The up axis, with heading and pitch taken out, gives the roll.
  SLong ux = 0, uy = Q15_ONE, uz = 0;
  MulMatrixVectorQ15(A, ux, uy, uz);
  MulMatrixVectorQ15(C, ux, uy, uz);
  RotXMatrixQ15(-static_cast<SLong>(P), D);
  MulMatrixVectorQ15(D, ux, uy, uz);
  // The up axis is now about (sin R, cos R, 0).
  const Angles R = ArcTan2(ux, uy);

  h = H, p = P, r = R;
}

// ---------------------------------------------------------------------------------------------
// Double matrices (MatrixLib)

MatrixLib Matrix_Lib;

void MatrixLib::MatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const {
  const Trig t = AnglesTrig(h, p, r);
  M[0] = t.cH * t.cR - t.sH * t.sR * t.sP;
  M[1] = t.sR * t.cP;
  M[2] = t.cR * t.sH + t.cH * t.sR * t.sP;
  M[3] = -(t.cH * t.sR + t.cR * t.sH * t.sP);
  M[4] = t.cR * t.cP;
  M[5] = t.cH * t.cR * t.sP - t.sR * t.sH;
  M[6] = -(t.sH * t.cP);
  M[7] = -t.sP;
  M[8] = t.cH * t.cP;
}

void MatrixLib::ReverseMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const {
  const Trig t = AnglesTrig(h, p, r);
  M[0] = t.sP * t.sH * t.sR + t.cH * t.cR;
  M[1] = t.sR * t.cH - t.sP * t.sH * t.cR;
  M[2] = t.sH * t.cP;
  M[3] = -(t.sR * t.cP);
  M[4] = t.cR * t.cP;
  M[5] = t.sP;
  M[6] = t.sP * t.sR * t.cH - t.sH * t.cR;
  M[7] = -(t.cR * t.sP * t.cH + t.sH * t.sR);
  M[8] = t.cH * t.cP;
}

void MatrixLib::TransposedMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const {
  double N[9];
  MatrixFromAnglesF(h, p, r, N);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[i * 3 + j] = N[j * 3 + i];
  }
}

void MatrixLib::ScaledReverseMatrixFromAnglesF(SLong h, SLong p, SLong r, double s,
                                               double M[9]) const {
  ReverseMatrixFromAnglesF(h, p, r, M);
  for (int i = 0; i < 9; ++i) M[i] *= s;
}

void MatrixLib::SwappedReverseMatrixFromAnglesF(const SLong& h, const SLong& p, const SLong& r,
                                                double M[9]) const {
  double N[9];
  ReverseMatrixFromAnglesF(h, p, r, N);
  // Passing both rows and columns through SWAP makes the matrix take vectors ordered x, z, y and
  // answer in that order: M[5], row 1 column 2, is N[7].
  constexpr int SWAP[3] = {0, 2, 1};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[i * 3 + j] = N[SWAP[i] * 3 + SWAP[j]];
  }
}

// The product goes through out because each element still needs a whole column of the old M.
void MatrixLib::MulMatrixF(double M[9], const double N[9]) const {
  double out[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[i * 3 + j] = N[i * 3] * M[j] + N[i * 3 + 1] * M[3 + j] + N[i * 3 + 2] * M[6 + j];
    }
  }
  for (int i = 0; i < 9; ++i) M[i] = out[i];
}

void MatrixLib::MulMatrixVectorF(const double M[9], SLong x, SLong y, SLong z, float& ox, float& oy,
                                 float& oz) const {
  const double dx = x, dy = y, dz = z;
  ox = static_cast<float>(M[0] * dx + M[1] * dy + M[2] * dz);
  oy = static_cast<float>(M[3] * dx + M[4] * dy + M[5] * dz);
  oz = static_cast<float>(M[6] * dx + M[7] * dy + M[8] * dz);
}

void MatrixLib::MulMatrixVectorF(const double M[9], SLong& x, SLong& y, SLong& z) const {
  float ox, oy, oz;
  MulMatrixVectorF(M, x, y, z, ox, oy, oz);
  // These are bit patterns, not numbers: a component of 1.0 leaves 0x3F800000.
  x = std::bit_cast<SLong>(ox), y = std::bit_cast<SLong>(oy), z = std::bit_cast<SLong>(oz);
}

void MatrixLib::MulMatrixVectorFSeq(const double M[9], SLong x, SLong y, SLong z, float& ox,
                                    float& oy, float& oz) const {
  // Each partial sum is narrowed to float, so the result can differ from MulMatrixVectorF: a row
  // of ones with the vector (16777216, 1, 1) gives 16777216 here and 16777218 there.
  auto row = [&](int i) {
    float sum = static_cast<float>(M[i] * x);
    sum = static_cast<float>(sum + M[i + 1] * y);
    sum = static_cast<float>(sum + M[i + 2] * z);
    return sum;
  };
  ox = row(0), oy = row(3), oz = row(6);
}

void MatrixLib::MulMatrixVectorFSeq(const double M[9], SLong& x, SLong& y, SLong& z) const {
  float ox, oy, oz;
  MulMatrixVectorFSeq(M, x, y, z, ox, oy, oz);
  x = std::bit_cast<SLong>(ox), y = std::bit_cast<SLong>(oy), z = std::bit_cast<SLong>(oz);
}

void MatrixLib::MulMatrixVectorD(const double M[9], double& x, double& y, double& z) const {
  const double nx = M[0] * x + M[1] * y + M[2] * z;
  const double ny = M[3] * x + M[4] * y + M[5] * z;
  const double nz = M[6] * x + M[7] * y + M[8] * z;
  x = nx, y = ny, z = nz;
}

void MatrixLib::ScaledMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const {
  MatrixFromAnglesF(h, p, r, M);
  for (int j = 0; j < 3; ++j) {
    M[j] /= horizontalScale;
    M[3 + j] /= verticalScale;
  }
}

void MatrixLib::GetInverseScales(double& ix, double& iy) const {
  ix = 1.0 / horizontalScale;
  iy = 1.0 / verticalScale;
}

void MatrixLib::ZoomMatrixFromAnglesF(SLong h, SLong p, SLong r, double M[9]) const {
  // The negated angles make this, before the zoom, the inverse of ReverseMatrixFromAnglesF for h,
  // p and r.
  MatrixFromAnglesF(-h, -p, -r, M);
  constexpr SLong TEN_DEGREES = 1820;
  // 1820 units are just under 10 degrees and the factor is about 5.67, so a vector that far off
  // the Z axis in the XZ plane ends with x / z = 1.
  const double zoom = 1.0 / std::tan(TEN_DEGREES * (std::numbers::pi / 32768.0));
  for (int j = 0; j < 6; ++j) M[j] *= zoom;
}

void MatrixLib::IdentityMatrix3f(float M[9]) {
  for (int i = 0; i < 9; ++i) M[i] = math_tables::IDENTITY_3F[i];
}

bool ProjectedTurnSign(const float p0[3], const float p1[3], const float p2[3]) {
  auto project = [](const float p[3], float& u, float& v) {
    const float z = p[2] == 0.0f ? 0.000001f : p[2];
    u = p[0] / z;
    v = p[1] / z;
  };
  float u0, v0, u1, v1, u2, v2;
  project(p0, u0, v0);
  project(p1, u1, v1);
  project(p2, u2, v2);
  // Points projected to (0, 0), (1, 0) and (0, 1) give 1 and so false; exchanging the last two
  // gives -1 and true. Three coinciding points give 0, which counts as true.
  return (u1 - u2) * (v1 - v0) - (v1 - v2) * (u1 - u0) <= 0.0f;
}
