// Trigonometry, arc tangents, distances and the calendar of Math_Lib. The table routines are
// what the per-tick movement code uses, so they keep to integer arithmetic.

#include "core/math_lib.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/math_tables.h"

using math_tables::ARCTAN_TABLE;
using math_tables::CIRCLE_TABLE;
using math_tables::MONTH_LENGTHS;
using math_tables::SINE_TABLE;

namespace {

constexpr int COS_OFFSET = 256;  // a quarter turn in sine-table entries
constexpr double ANGLE_TO_RADIANS = std::numbers::pi / 32768.0;
// Slightly above 65536 / 2pi (10430.378); kept as written so that results match exactly.
constexpr double RADIANS_TO_ANGLE = 10430.387;
constexpr SLong MAX_DISTANCE = 0x7FFFFFFF;

constexpr int TableIndex(SLong a) {
  return (a & 0xFFFF) >> 6;
}

// |v| as an unsigned value, exact for the most negative input.
constexpr ULong AbsU(SLong v) {
  return v < 0 ? 0u - static_cast<ULong>(v) : static_cast<ULong>(v);
}

constexpr SLong Saturate(UQuad v) {
  return v > static_cast<UQuad>(MAX_DISTANCE) ? MAX_DISTANCE : static_cast<SLong>(v);
}

}  // namespace

void MathLib::SinCosLookup(SLong a, SWord& sin, SWord& cos) const {
  const int i = TableIndex(a);
  sin = SINE_TABLE[i];
  cos = SINE_TABLE[i + COS_OFFSET];
}

void MathLib::SinCosQ15(SLong a, SWord& sin, SWord& cos) const {
  const int i = TableIndex(a);
  const SLong s = SINE_TABLE[i];
  const SLong c = SINE_TABLE[i + COS_OFFSET];
  // 25 / 262144 is the angle step 2pi / 65536 in Q15; both corrections use the table values.
  const SLong f = (a & 63) * 25;
  cos = static_cast<SWord>(c - (s * f) / 262144);
  sin = static_cast<SWord>(s + (c * f) / 262144);
}

void MathLib::SinCos(SLong a, double& sin, double& cos) const {
  const int i = TableIndex(a);
  const double s = SINE_TABLE[i] * 0.000030517;
  const double c = SINE_TABLE[i + COS_OFFSET] * 0.000030517;
  const double g = (a & 63) * 0.000095873;
  sin = s + c * g;
  cos = c - s * g;
}

void MathLib::SinCosF(SLong a, double& sin, double& cos) const {
  SineCosine(static_cast<SWord>(a) * ANGLE_TO_RADIANS, sin, cos);
}

void MathLib::TanF(SLong a, double& tan) const {
  tan = Tangent(static_cast<SWord>(a) * ANGLE_TO_RADIANS);
}

void MathLib::ArcTan2(Angles& out, SLong y, SLong x) const {
  if (y == 0) {
    out = x < 0 ? ANGLES_180Deg : ANGLES_0Deg;
    return;
  }
  if (x == 0) {
    out = y > 0 ? ANGLES_90Deg : ANGLES_270Deg;
    return;
  }
  const ULong ay = AbsU(y);
  const ULong ax = AbsU(x);
  const ULong small = std::min(ay, ax);
  const ULong big = std::max(ay, ax);
  // Fold into the first octant: q in 0..65536 is the tangent there in 1/65536ths.
  const ULong q = static_cast<ULong>((static_cast<UQuad>(small) << 16) / big);
  const int idx = static_cast<int>(q >> 8);
  const SLong frac = q & 255;
  const SLong v = ARCTAN_TABLE[idx] + (((ARCTAN_TABLE[idx + 1] - ARCTAN_TABLE[idx]) * frac) >> 8);

  SLong angle;
  if (y > 0) {
    if (x > 0) {
      angle = ay <= ax ? v : 0x4000 - v;
    } else {
      angle = ay <= ax ? 0x8000 - v : 0x4000 + v;
    }
  } else {
    if (x < 0) {
      angle = ay <= ax ? 0x8000 + v : 0xC000 - v;
    } else {
      angle = ay <= ax ? -v : 0xC000 + v;
    }
  }
  out = ANGLES(angle);
}

void MathLib::ArcTan2Float(Angles& out, SLong y, SLong x) const {
  const double radians = ArcTangent2(static_cast<double>(y), static_cast<double>(x));
  out = ANGLES(static_cast<SLong>(radians * RADIANS_TO_ANGLE));
}

SWord MathLib::CircleQ15(SLong i) const {
  // Callers pass |offset| * 256 / radius; beyond the rim the circle has no height.
  if (i < 0 || i >= math_tables::CIRCLE_ENTRIES) return 0;
  return CIRCLE_TABLE[i];
}

SLong MathLib::Distance3D(SLong x, SLong y, SLong z) const {
  const double dx = x, dy = y, dz = z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return Saturate(static_cast<UQuad>(std::llround(d)));
}

UWord MathLib::Length2DQ15(UWord a, UWord b) const {
  const SLong big = std::max(a, b);
  const SLong small = std::min(a, b);
  if (small == 0) return static_cast<UWord>(big);
  // theta approximates the vector's angle: 8192 units (45 degrees) when small equals big.
  const SLong theta = (small * 8192) / big;
  SWord s, c;
  SinCosLookup(theta, s, c);
  const SQuad along = (static_cast<SQuad>(big) * c + 0x4000) >> 15;
  const SQuad across = (static_cast<SQuad>(small) * s + 0x4000) >> 15;
  return static_cast<UWord>(along + across);
}

SLong MathLib::Distance2D(SLong x, SLong z) const {
  const ULong ax = AbsU(x);
  const ULong az = AbsU(z);
  // Scale both into 15 bits so that the Q15 length applies.
  const ULong scale = (std::max(ax, az) >> 15) + 1;
  const UWord len = Length2DQ15(static_cast<UWord>(ax / scale), static_cast<UWord>(az / scale));
  return Saturate(static_cast<UQuad>(scale) * len);
}

void MathLib::RangeHdgPitch(SLong dx, SLong dy, SLong dz, SLong& range, Angles& hdg,
                            Angles& pitch) const {
  range = Distance3D(dx, dy, dz);
  ArcTan2Float(hdg, dx, dz);
  ArcTan2Float(pitch, dy, Distance2D(dx, dz));
}

void MathLib::RangeHdgPitchFast(SLong dx, SLong dy, SLong dz, SLong& range, Angles& hdg,
                                Angles& pitch) const {
  // Divide by whichever of sine and cosine is larger: at least 23170, never zero.
  auto project = [](SLong a, SLong b, SWord s, SWord c) -> SLong {
    if (AbsSign(s) > AbsSign(c)) return static_cast<SLong>((static_cast<SQuad>(a) * 32768) / s);
    return static_cast<SLong>((static_cast<SQuad>(b) * 32768) / c);
  };
  SWord s, c;
  ArcTan2(hdg, dx, dz);
  SinCosQ15(hdg, s, c);
  const SLong horizontal = project(dx, dz, s, c);
  ArcTan2(pitch, dy, horizontal);
  SinCosQ15(pitch, s, c);
  range = project(dy, horizontal, s, c);
}

void MathLib::RangeHdg2D(SLong x1, SLong z1, SLong x2, SLong z2, SLong& range, Angles& hdg) const {
  const SLong dx = static_cast<SLong>(static_cast<ULong>(x2) - static_cast<ULong>(x1));
  const SLong dz = static_cast<SLong>(static_cast<ULong>(z2) - static_cast<ULong>(z1));
  range = Distance2D(dx, dz);
  ArcTan2Float(hdg, dx, dz);
}

void MathLib::DateFromSeconds(ULong secs, SLong& day, SLong& month, SLong& year) const {
  const SLong n = static_cast<SLong>(secs / 86400) + 1;
  SLong yearStart;
  bool leap;
  year = YearFromDay(n, yearStart, leap);
  const SLong dayOfYear = n - yearStart;
  SLong monthStart;
  month = MonthFromDayOfYear(dayOfYear, monthStart, leap);
  day = dayOfYear - monthStart;
}

SLong MathLib::YearFromDay(SLong n, SLong& yearStart, bool& leap) const {
  // Every fourth year of a four-year cycle from 1901 is a leap year (1904, ..., 1940); the
  // campaign never reaches 2100.
  const SLong m = n - 1;
  const SLong cycles = m / 1461;
  const SLong r = m % 1461;
  const SLong y = std::min<SLong>(r / 365, 3);
  leap = y == 3;
  yearStart = cycles * 1461 + y * 365;
  return 4 * cycles + y;
}

SLong MathLib::MonthFromDayOfYear(SLong d, SLong& monthStart, bool leap) const {
  SLong month = 0;
  monthStart = 0;
  // Stops at December so that a day past the year's end cannot run off the month table.
  while (month < 11) {
    const SLong length = MONTH_LENGTHS[month] + (month == 1 && leap ? 1 : 0);
    if (d <= length) break;
    d -= length;
    monthStart += length;
    ++month;
  }
  return month;
}

void MathLib::HoursMinutes(ULong secs, SLong& hours, SLong& minutes) const {
  hours = static_cast<SLong>(secs / 3600);
  minutes = static_cast<SLong>((secs - static_cast<ULong>(hours) * 3600) / 60);
}
