#pragma once
// Small maths of the 3D engine: a float vector with its colour packing, integer vector lengths
// through the table square root, the hypotenuse tables, and a 2D side test.
//
// The hypotenuse tables are built once per run on first use (thread-safe) and never change; the
// mantissa table they rely on is the table square root's own (fast_sqrt::MantissaTable).

#include "core/types.h"

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  void Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void Copy(const Vec3& from) { *this = from; }
  void Add(const Vec3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
  }
  // 0xFF000000 | R << 16 | G << 8 | B, each channel floor(component * 255.9999) of a component
  // in 0..1 (x red, y green, z blue).
  ULong ToARGB() const;
};

// The length of an integer vector by the table square root, rounded to the nearest integer.
SLong FastDistance(SLong dx, SLong dy, SLong dz);

// The square root in extended precision, stored as a float.
float FloatSqrt(float x);

namespace hypot_tables {
constexpr int kToSideEntries = 257;
constexpr int kGridSide = 256;
// Entry i: sqrt(i * i + 256 * 256) by the table square root, truncated (i 0..256).
const SWord* ToSide256();
// Entry [a * 256 + i]: sqrt(i * i + a * a), truncated (a, i 0..255).
const SWord* Grid();
}  // namespace hypot_tables

// Builds the hypotenuse tables (and the table square root's mantissa table) now rather than at
// their first use.
void BuildSqrtTables();

// Whether A and B lie on the same side of the line through P and Q, or on it.
bool PointsOnSameSide(float ax, float az, float bx, float bz, float px, float pz, float qx,
                      float qz);
