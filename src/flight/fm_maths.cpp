// The flight model's numeric toolkit.

#include "flight/fm_maths.h"

#include <cmath>

#include "core/math_lib.h"

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
void RoundToInt(SLong& out, float v) {
  // Adding and taking away 1.5 x 2^52 leaves the nearest integer (ties to even) for every
  // float that can still have a fraction.
  constexpr double MAGIC = 6755399441055744.0;
  double d = v;
  // From 2^52 upwards a double has no fraction left, so such values pass unchanged; infinities and
  // NaN also skip the rounding and reach SaturateToLong as they are.
  if (std::fabs(d) < 4503599627370496.0) d = (d + MAGIC) - MAGIC;
  out = math_lib::SaturateToLong(d);
}

float FabsF(float v) {
  return std::fabs(v);
}

float PowF(float base, float exponent) {
  return MathLib::PowF(base, exponent);
}

// fmod keeps the sign and leaves less than one turn either way, so a single correction is enough:
// 4 becomes about -2.283. Exactly pi and -pi both stay as they are.
double WrapPi(double radians) {
  double r = std::fmod(radians, fm_units::TWO_PI);
  if (r > fm_units::PI) r -= fm_units::TWO_PI;
  if (r < -fm_units::PI) r += fm_units::TWO_PI;
  return r;
}

// The result is not folded into one turn: 3 pi gives one and a half turns of units.
SLong RadiansToAngle(float radians) {
  return math_lib::SaturateToLong(radians * fm_units::ANGLE_PER_RADIAN);
}

// The unsigned input cannot give a negative result, so a slightly negative angle held in a UWord
// comes back as a large positive one. AngleUnitsToRadians keeps the sign.
float AngleToRadians(UWord angle) {
  return static_cast<float>(angle / fm_units::ANGLE_PER_RADIAN);
}

float AngleUnitsToRadians(float units) {
  return static_cast<float>(units / fm_units::ANGLE_PER_RADIAN);
}

float Degs2Rads(float degrees) {
  return static_cast<float>(degrees / fm_units::DEGREES_PER_RADIAN);
}

float RadiansToDegrees(float radians) {
  return static_cast<float>(radians * fm_units::DEGREES_PER_RADIAN);
}

SLong DegreesToAngle(float degrees) {
  return math_lib::SaturateToLong(degrees * fm_units::ANGLE_PER_DEGREE);
}

float AngleToDegrees(UWord angle) {
  return static_cast<float>(angle / fm_units::ANGLE_PER_DEGREE);
}

float RpmToRadPerCs(float rpm) {
  return static_cast<float>(rpm * fm_units::RAD_PER_CS_PER_RPM);
}

// The angle runs from 0 to two pi, measured from the positive a axis towards positive b, so the
// arguments stand in the opposite order to std::atan2. (1, 1) gives pi / 4, (0, 1) half pi, (-1,
// 0) pi and (1, -1) seven quarters of pi.
float Atan2Full(float a, float b) {
  // The arc tangent is always taken of a ratio not above 1. Still air gives (0, 0): its
  // direction is 0 rather than the arc tangent of 0 / 0.
  if (a == 0 && b == 0) return 0.0f;
  auto at = [](float num, float den) {
    return MathLib::ArcTangent(static_cast<double>(num) / den);
  };
  double r;
  // Each branch divides the smaller magnitude by the larger, and with (0, 0) gone the larger is
  // above zero.
  if (b >= 0) {
    if (a >= 0) {
      r = b > a ? fm_units::HALF_PI - at(a, b) : at(b, a);
    } else {
      r = b > -a ? fm_units::HALF_PI + at(-a, b) : fm_units::PI - at(b, -a);
    }
  } else if (a >= 0) {
    r = a < -b ? fm_units::THREE_HALF_PI + at(a, -b) : fm_units::TWO_PI - at(-b, a);
  } else {
    r = -a < -b ? fm_units::THREE_HALF_PI - at(-a, -b) : fm_units::PI + at(-b, -a);
  }
  return static_cast<float>(r);
}

float Hypot2(float a, float b) {
  return std::sqrt(a * a + b * b);
}

float Length3(const FVec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Works in place; a zero vector returns false and is left unchanged.
bool Normalise2(float& a, float& b) {
  const float len = Hypot2(a, b);
  if (len == 0) return false;
  a /= len;
  b /= len;
  return true;
}

// A zero vector is still copied to dst, but the result is false. The length is taken before dst is
// written, so src and dst may be the same vector.
bool Normalise3(const FVec3& src, FVec3& dst) {
  const float len = Length3(src);
  if (len == 0 || len == 1.0f) {
    dst = src;
    return len != 0;
  }
  dst.x = src.x / len;
  dst.y = src.y / len;
  dst.z = src.z / len;
  return true;
}

void Vec3Clear(FVec3& v) {
  v = FVec3{};
}

void Vec3Copy(const FVec3& src, FVec3& dst) {
  dst = src;
}

void Vec3Add(const FVec3& a, const FVec3& b, FVec3& out) {
  out = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void Vec3Sub(const FVec3& a, const FVec3& b, FVec3& out) {
  out = {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The whole result is built before it is assigned, so out may be a or b.
void Vec3Cross(const FVec3& a, const FVec3& b, FVec3& out) {
  out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void DVec3Add(const DVec3& a, const DVec3& b, DVec3& out) {
  out = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void DVec3Clear(DVec3& v) {
  v = DVec3{};
}

// The rows of m are the body axes in world terms, so each component is v's dot product with one
// axis. out must be a different vector from v, since out.x is written before v.x is last read.
void ToBody(const FVec3& v, FVec3& out, const FMatrix3& m) {
  out.x = m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z;
  out.y = m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z;
  out.z = m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z;
}

// Multiplies by the transpose, which undoes ToBody only while the rows are perpendicular and of
// unit length. Here too out must not be v.
void ToWorld(const FVec3& v, FVec3& out, const FMatrix3& m) {
  out.x = m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z;
  out.y = m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z;
  out.z = m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z;
}

namespace {

// Rows a and b become c row a - s row b and s row a + c row b.
void TurnRows(FMatrix3& m, int a, int b, float angle) {
  if (angle == 0) return;
  double sd, cd;
  MathLib::SineCosine(angle, sd, cd);
  const float s = static_cast<float>(sd), c = static_cast<float>(cd);
  for (int j = 0; j < 3; ++j) {
    // Both old values are kept because the second assignment still needs the one that the first
    // overwrites.
    const float ra = m.m[a][j], rb = m.m[b][j];
    m.m[a][j] = c * ra - s * rb;
    m.m[b][j] = s * ra + c * rb;
  }
}

void CrossRows(FMatrix3& m, int out, int a, int b) {
  FVec3 ra{m.m[a][0], m.m[a][1], m.m[a][2]};
  FVec3 rb{m.m[b][0], m.m[b][1], m.m[b][2]};
  FVec3 r;
  Vec3Cross(ra, rb, r);
  m.m[out][0] = r.x;
  m.m[out][1] = r.y;
  m.m[out][2] = r.z;
}

}  // namespace

void RotateAboutX(FMatrix3& m, float angle) {
  TurnRows(m, 1, 2, angle);
}

// The order 2, 0 continues the cycle 1, 2 and 0, 1, which gives a positive angle the same sense
// about each axis.
void RotateAboutY(FMatrix3& m, float angle) {
  TurnRows(m, 2, 0, angle);
}

void RotateAboutZ(FMatrix3& m, float angle) {
  TurnRows(m, 0, 1, angle);
}

// Rebuilds a row from the other two without normalising: it has unit length only if they do and
// are perpendicular. The cyclic order keeps the matrix right-handed.
void OrthoRow0(FMatrix3& m) {
  CrossRows(m, 0, 1, 2);
}

void OrthoRow1(FMatrix3& m) {
  CrossRows(m, 1, 2, 0);
}

void OrthoRow2(FMatrix3& m) {
  CrossRows(m, 2, 0, 1);
}

// Heading and pitch are written out directly, then roll turns rows 0 and 1 and leaves row 2 alone.
// Zero angles give the identity; a heading of half pi alone makes row 2 (-1, 0, 0).
void MatrixFromAngles(FMatrix3& m, float pitch, float heading, float roll) {
  double sp, cp, sh, ch;
  MathLib::SineCosine(pitch, sp, cp);
  MathLib::SineCosine(heading, sh, ch);
  const float fsp = static_cast<float>(sp), fcp = static_cast<float>(cp);
  const float fsh = static_cast<float>(sh), fch = static_cast<float>(ch);
  m.m[0][0] = fch;
  m.m[0][1] = 0.0f;
  m.m[0][2] = fsh;
  m.m[1][0] = fsh * fsp;
  m.m[1][1] = fcp;
  m.m[1][2] = -fsp * fch;
  m.m[2][0] = -fsh * fcp;
  m.m[2][1] = fsp;
  m.m[2][2] = fch * fcp;
  RotateAboutZ(m, roll);
}

void MatrixClear(FMatrix3& m) {
  m = FMatrix3{};
}

void MatrixCopy(const FMatrix3& src, FMatrix3& dst) {
  dst = src;
}

void MatrixIdentity(FMatrix3& m) {
  m = FMatrix3{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
}

// Turns v.x together with any second component, usually another one of v. Both are read before
// either is written.
void Rotate2(FVec3& v, float* second, float angle) {
  double sd, cd;
  MathLib::SineCosine(angle, sd, cd);
  const float s = static_cast<float>(sd), c = static_cast<float>(cd);
  const float x = v.x, w = *second;
  v.x = c * x - s * w;
  *second = s * x + c * w;
}

// Takes a ready sine and cosine, so one pair can serve many vectors; s and c must belong to the
// same angle or the length changes. The copy of src allows dst to be the same vector, here and in
// the next two.
void RotateYZ(const FVec3& src, FVec3& dst, float s, float c) {
  const FVec3 v = src;
  dst = {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

// A positive s carries x towards z, the opposite sense to RotateAboutY, which carries row 2
// towards row 0.
void RotateXZ(const FVec3& src, FVec3& dst, float s, float c) {
  const FVec3 v = src;
  dst = {c * v.x - s * v.z, v.y, s * v.x + c * v.z};
}

// With s = 1 and c = 0, (1, 0, 0) becomes (0, 1, 0).
void RotateXY(const FVec3& src, FVec3& dst, float s, float c) {
  const FVec3 v = src;
  dst = {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}
