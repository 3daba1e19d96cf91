#pragma once
// The flight model's numeric toolkit: float rounding, angle wrapping and conversions between
// radians, degrees and 16-bit binary angles, three-component float and double vectors, and
// the 3x3 rotation matrix with which a model keeps its attitude (each row one body axis,
// x right, y up, z forward, in world coordinates; the matrix maps world to body).
//
// Everything here is a free function on plain values. Sines, cosines, arc tangents and
// powers come from Math_Lib's float-accurate functions, so a step gives the same bits on
// every machine. The table square root lives in core/math_lib_fast_sqrt.h.

#include "core/math_lib_fast_sqrt.h"
#include "core/types.h"
#include "world/flight_model_record.h"

namespace fm_units {
constexpr double ANGLE_PER_RADIAN = 10430.37835047;  // 65536 / 2 pi
constexpr double DEGREES_PER_RADIAN = 57.29577951;
constexpr double ANGLE_PER_DEGREE = 182.04444444;  // 65536 / 360
constexpr double RAD_PER_CS_PER_RPM = 0.001047197;
constexpr double PI = 3.14159265359;
constexpr double HALF_PI = 1.570796326795;
constexpr double THREE_HALF_PI = 4.712388980385;
constexpr double TWO_PI = 6.28318530718;
}  // namespace fm_units

// Nearest integer, ties to even, saturating at the int range (NaN gives 0).
void RoundToInt(SLong& out, float v);
float FabsF(float v);
// Float-accurate power (Math_Lib).
float PowF(float base, float exponent);
// The angle wrapped into -pi..pi.
double WrapPi(double radians);
// 16-bit angle as an int: radians x 10430.378, truncated toward zero (saturating).
SLong RadiansToAngle(float radians);
float AngleToRadians(UWord angle);
float AngleUnitsToRadians(float units);
float Degs2Rads(float degrees);
float RadiansToDegrees(float radians);
SLong DegreesToAngle(float degrees);
float AngleToDegrees(UWord angle);
float RpmToRadPerCs(float rpm);
// The angle of the direction (a, b) measured from the a axis toward the b axis, in 0..2pi;
// 0 for (0, 0).
float Atan2Full(float a, float b);
float Hypot2(float a, float b);
float Length3(const FVec3& v);
// False, and the pair unchanged, when their length is 0.
bool Normalise2(float& a, float& b);
// dst = src / length and true; false with dst = src when the length is 0. A vector of
// length exactly 1 is copied unchanged.
bool Normalise3(const FVec3& src, FVec3& dst);

void Vec3Clear(FVec3& v);
void Vec3Copy(const FVec3& src, FVec3& dst);
// out = a + b, a - b, a x b (out may be either operand).
void Vec3Add(const FVec3& a, const FVec3& b, FVec3& out);
void Vec3Sub(const FVec3& a, const FVec3& b, FVec3& out);
void Vec3Cross(const FVec3& a, const FVec3& b, FVec3& out);
void DVec3Add(const DVec3& a, const DVec3& b, DVec3& out);
void DVec3Clear(DVec3& v);

// out = M v (world to body) and out = M^T v (body to world); out may not alias v.
void ToBody(const FVec3& v, FVec3& out, const FMatrix3& m);
void ToWorld(const FVec3& v, FVec3& out, const FMatrix3& m);

// The matrix turned in place about its own body axis; nothing for an angle of 0.
void RotateAboutX(FMatrix3& m, float angle);
void RotateAboutY(FMatrix3& m, float angle);
void RotateAboutZ(FMatrix3& m, float angle);
// Row 0 = row 1 x row 2; row 1 = row 2 x row 0; row 2 = row 0 x row 1.
void OrthoRow0(FMatrix3& m);
void OrthoRow1(FMatrix3& m);
void OrthoRow2(FMatrix3& m);
// Attitude from pitch, heading and roll in radians: row 0 = (cos h, 0, sin h), row 1 =
// (sin h sin p, cos p, -sin p cos h), row 2 = (-sin h cos p, sin p, cos h cos p), then
// turned about z by the roll.
void MatrixFromAngles(FMatrix3& m, float pitch, float heading, float roll);
void MatrixClear(FMatrix3& m);
void MatrixCopy(const FMatrix3& src, FMatrix3& dst);
void MatrixIdentity(FMatrix3& m);

// Turns the pair (v.x, *second) by the angle.
void Rotate2(FVec3& v, float* second, float angle);
// Plane rotations by a precomputed sine and cosine, the third axis copied: (y, z) becomes
// (c y - s z, s y + c z) and likewise for (x, z) and (x, y).
void RotateYZ(const FVec3& src, FVec3& dst, float s, float c);
void RotateXZ(const FVec3& src, FVec3& dst, float s, float c);
void RotateXY(const FVec3& src, FVec3& dst, float s, float c);
