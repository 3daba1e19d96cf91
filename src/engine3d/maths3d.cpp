/*
 * Packs float colours, measures vectors and tests sides of a line; the integer lengths and both
 * lookup tables go through FastSqrt, while FloatSqrt uses the standard library's root.
 */
#include "engine3d/maths3d.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/math_lib_fast_sqrt.h"

ULong Vec3::ToARGB() const {
  // The factor just under 256 maps 1.0 to 255 instead of 256, which the mask would turn into 0; a
  // component above 1 wraps, so 1.5 gives 383 and then 127.
  const auto channel = [](float c) { return static_cast<ULong>(std::floor(c * 255.9999f)) & 0xFF; };
  return 0xFF000000u | (channel(x) << 16) | (channel(y) << 8) | channel(z);
}

SLong FastDistance(SLong dx, SLong dy, SLong dz) {
  const float fx = static_cast<float>(dx);
  const float fy = static_cast<float>(dy);
  const float fz = static_cast<float>(dz);
  const double root = FastSqrt(fx * fx + fy * fy + fz * fz);
  // Adding 2^52 leaves the value rounded to an integer in the low mantissa word.
  const uint64_t bits = std::bit_cast<uint64_t>(root + 4503599627370496.0);
  // The exponent of 2^52 sits in the high word, so a root of 5.0 leaves just 5 here.
  return static_cast<SLong>(bits & 0xFFFFFFFFu);
}

float FloatSqrt(float x) {
  return static_cast<float>(std::sqrt(static_cast<long double>(x)));
}

namespace {

struct HypotTables {
  SWord toSide[hypot_tables::kToSideEntries];
  SWord grid[hypot_tables::kGridSide * hypot_tables::kGridSide];
  HypotTables() {
    for (int i = 0; i < hypot_tables::kToSideEntries; ++i) {
      // The largest entry, at i = 256, is about 362 and fits an SWord.
      toSide[i] = static_cast<SWord>(FastSqrt(static_cast<float>(i * i + 256 * 256)));
    }
    for (int a = 0; a < hypot_tables::kGridSide; ++a) {
      for (int i = 0; i < hypot_tables::kGridSide; ++i) {
        grid[a * hypot_tables::kGridSide + i] =
            static_cast<SWord>(FastSqrt(static_cast<float>(i * i + a * a)));
      }
    }
  }
};

const HypotTables& Tables() {
  // Built on the first call and kept until exit, so the pointers handed out below stay valid.
  static const HypotTables tables;
  return tables;
}

}  // namespace

namespace hypot_tables {
const SWord* ToSide256() {
  return Tables().toSide;
}
const SWord* Grid() {
  return Tables().grid;
}
}  // namespace hypot_tables

void BuildSqrtTables() {
  fast_sqrt::MantissaTable();
  Tables();
}

bool PointsOnSameSide(float ax, float az, float bx, float bz, float px, float pz, float qx,
                      float qz) {
  const float lx = qx - px;
  const float lz = qz - pz;
  const float sideA = (ax - px) * lz - (az - pz) * lx;
  const float sideB = (bx - px) * lz - (bz - pz) * lx;
  // The cross products share a sign on the same side; a point on the line, or P equal to Q, gives
  // zero and so true.
  return sideA * sideB >= 0.0f;
}
