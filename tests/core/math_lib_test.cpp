// Angles, tables, trigonometry, arc tangents, distances and the calendar of Math_Lib.

#include "core/math_lib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/fixed_point.h"
#include "core/math_tables.h"
#include "angle_diff.h"

namespace {

using math_tables::ARCTAN_TABLE;
using math_tables::CIRCLE_TABLE;
using math_tables::SINE_TABLE;

// Trigonometric references use radians, while the library counts a full turn as 65536 units, so
// the tests convert with PI / 32768.
constexpr double PI = std::numbers::pi;

TEST(Angles, CastWrapsAndConstantsRound) {
  EXPECT_EQ(ANGLES(0x12345), 0x2345);
  EXPECT_EQ(ANGLES(-1), 0xFFFF);
  EXPECT_EQ(AngleSigned(ANGLES(0xC000)), -16384);
  // One degree is 65536 / 360 = 182.04 units and 15 degrees are 2730.67, so the expected 182 and
  // 2731 require rounding to nearest. Truncation would give 2730.
  EXPECT_EQ(ANGLES_1Deg, 182);
  EXPECT_EQ(ANGLES_15Deg, 2731);
  EXPECT_EQ(ANGLES_25Deg, 4551);
  EXPECT_EQ(ANGLES_45Deg, 0x2000);
  Angles a = ANGLES_270Deg;
  // Angle arithmetic wraps at a full turn: 0xC000 + 0x8000 = 0x14000, which keeps 0x4000, or 90
  // degrees.
  a += ANGLES_180Deg;
  EXPECT_EQ(a, ANGLES_90Deg);
  // Subtraction wraps the other way: 0x4000 - 0x8001 is -0x4001, stored as 0xBFFF.
  a -= 0x8001;
  EXPECT_EQ(a, 0xBFFF);
}

TEST(MathTables, EntriesFollowTheirFormulas) {
  for (int i = 0; i < math_tables::SINE_ENTRIES; ++i) {
    // The cast truncates toward zero, so entries may sit up to one unit nearer zero than the true
    // sine. 1024 entries make one turn, and any entries beyond that must continue the same curve.
    ASSERT_EQ(SINE_TABLE[i], static_cast<SWord>(std::sin(i * 2 * PI / 1024) * 32767)) << i;
  }
  for (int i = 0; i <= 256; ++i) {
    // The index is a ratio in 256ths and the entry is its angle. Ratio 1 is 45 degrees, which is
    // 8192 units.
    ASSERT_EQ(ARCTAN_TABLE[i],
              static_cast<SWord>(std::lround(std::atan(i / 256.0) * 65536 / (2 * PI))))
        << i;
  }
  EXPECT_EQ(ARCTAN_TABLE[256], 8192);
  // Entry 257 repeats the last value instead of following the formula, which would give 8212.
  EXPECT_EQ(ARCTAN_TABLE[257], 8192);
  for (int i = 0; i <= 256; ++i) {
    const double t = i / 256.0;
    ASSERT_EQ(CIRCLE_TABLE[i], static_cast<SWord>(std::sqrt(1 - t * t) * 32767)) << i;
  }
  EXPECT_EQ(CIRCLE_TABLE[256], 0);
}

TEST(FixedPoint, Helpers) {
  EXPECT_EQ(AbsSign(SLong{-5}), 5);
  EXPECT_EQ(AbsSign(SLong{7}), 7);
  // INT_MIN has no positive counterpart in 32 bits, so it comes back unchanged. Callers can't
  // assume that the result is non-negative.
  EXPECT_EQ(AbsSign(SLong{INT_MIN}), INT_MIN);  // no overflow trap
  EXPECT_EQ(AbsSign(SWord{-300}), 300);
  // 65535 * 1000 / 65536 is 999.98, and the shift drops the fraction.
  EXPECT_EQ(MulShift(65535, 1000, 16), 999);
  EXPECT_EQ(MulShift(-65536, 3, 16), -3);
  EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);  // needs the 64-bit intermediate
  EXPECT_EQ(ShiftDiv(3, 16, 4), 49152u);
  // The dividend shifted left by 16 needs 48 bits, so the division must be done in a wider type
  // than its operands.
  EXPECT_EQ(ShiftDiv(0xFFFFFFFF, 16, 0x10000), 0xFFFFFFFFu);
  // 0x4000 is exactly half of a Q15 unit and rounds up; one less rounds down.
  EXPECT_EQ(core::Q15Round(0x4000), 1);
  EXPECT_EQ(core::Q15Round(0x3FFF), 0);
  EXPECT_EQ(core::Q15Mul(-1, 1), -1);  // floor shift
}

TEST(SinCos, KnownValues) {
  SWord s, c;
  Math_Lib.SinCosQ15(0, s, c);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(c, 32767);
  Math_Lib.SinCosQ15(0x4000, s, c);
  EXPECT_EQ(s, 32767);
  EXPECT_EQ(c, 0);
  Math_Lib.SinCosQ15(0x14000, s, c);  // only the low 16 bits count
  EXPECT_EQ(s, 32767);
  // An angle's top ten bits pick the entry: 0xFFC0 >> 6 is 1023. The cosine reads 256 entries, a
  // quarter turn, further on at 1279, so the table has to run past one full turn.
  Math_Lib.SinCosLookup(0xFFC0, s, c);
  EXPECT_EQ(c, SINE_TABLE[1279]);
  EXPECT_EQ(s, SINE_TABLE[1023]);
  // 0x403F has its low six bits set, and dropping them leaves entry 256, the peak.
  Math_Lib.SinCosLookup(0x403F, s, c);  // no interpolation
  EXPECT_EQ(s, 32767);
}

TEST(SinCos, InterpolationTracksTheTrueCurveEverywhere) {
  for (int a = 0; a < 65536; ++a) {
    const double rad = a * PI / 32768;
    SWord s, c;
    Math_Lib.SinCosQ15(a, s, c);
    // The table truncates (up to one unit) and the interpolation is first order.
    ASSERT_NEAR(s, std::sin(rad) * 32767, 3.0) << a;
    ASSERT_NEAR(c, std::cos(rad) * 32767, 3.0) << a;
    double ds, dc;
    Math_Lib.SinCos(a, ds, dc);
    // 1e-4 is about 3.3 Q15 units, so the double form gets nearly the same allowance as the
    // integer form.
    ASSERT_NEAR(ds, std::sin(rad), 1e-4) << a;
    ASSERT_NEAR(dc, std::cos(rad), 1e-4) << a;
  }
}

TEST(SinCos, FloatingPointForms) {
  double s, c, t;
  Math_Lib.SinCosF(0x2000, s, c);
  EXPECT_DOUBLE_EQ(s, std::sin(PI / 4));
  EXPECT_DOUBLE_EQ(c, std::cos(PI / 4));
  Math_Lib.SinCosF(0xC000, s, c);
  // PI is itself rounded, so the sine at 270 degrees is compared within a tolerance instead of
  // exactly.
  EXPECT_NEAR(s, -1.0, 1e-15);
  Math_Lib.TanF(0x2000, t);
  EXPECT_NEAR(t, 1.0, 1e-15);
  Math_Lib.TanF(-0x2000, t);
  EXPECT_NEAR(t, -1.0, 1e-15);
}

// The fields are in y, x order, like the arguments of ArcTan2. Swapping them would mirror the
// angle about 45 degrees.
struct AtanCase {
  SLong y, x;
  int expected;
};

TEST(ArcTan2, AxesAndOctantBoundaries) {
  // The zero vector has no direction and must give 0. The INT_MIN rows matter because negating
  // that value overflows 32 bits; with both components at INT_MIN the answer must still be 225
  // degrees, 0xA000.
  const AtanCase cases[] = {
      {0, 0, 0},
      {1, 1, 0x2000},
      {0, -5, 0x8000},
      {-1, 0, 0xC000},
      {0, 5, 0},
      {5, 0, 0x4000},
      {1, -1, 0x6000},
      {-1, -1, 0xA000},
      {-1, 1, 0xE000},
      {1000, 1000, 0x2000},
      {INT_MIN, INT_MIN, 0xA000},
      {INT_MAX, INT_MAX, 0x2000},
      {INT_MIN, 0, 0xC000},
      {0, INT_MIN, 0x8000},
  };
  for (const AtanCase& t : cases) {
    Angles out;
    Math_Lib.ArcTan2(out, t.y, t.x);
    EXPECT_EQ(out, t.expected) << t.y << "," << t.x;
  }
}

TEST(ArcTan2, AgreesWithTheLibraryInEveryOctant) {
  // Vectors just either side of each octant boundary and spread round the circle.
  for (int deg10 = 0; deg10 < 3600; deg10 += 7) {
    const double rad = deg10 * PI / 1800;
    // Length 50 exercises coarse integer ratios, and 2e9 comes close to the SLong limit of
    // 2147483647.
    for (double len : {50.0, 1e4, 2e9}) {
      const SLong x = static_cast<SLong>(std::lround(std::cos(rad) * len));
      const SLong y = static_cast<SLong>(std::lround(std::sin(rad) * len));
      if (x == 0 && y == 0) continue;
      // The reference angle comes from the rounded x and y, not from rad. At length 50, rounding a
      // component by half a unit can turn the vector by about 100 angle units, which would swamp
      // the tolerance of 2.
      const int expected = static_cast<int>(std::lround(std::atan2(y, x) * 32768 / PI));
      // std::atan2 yields -32768 to 32768, while ArcTan2 yields 0 to 65535. The same direction can
      // therefore appear as -16384 and 49152, so the comparison needs AngleDiff and not a plain
      // subtraction.
      ASSERT_LE(std::abs(AngleDiff(Math_Lib.ArcTan2(y, x), expected)), 2) << y << "," << x;
    }
  }
  // Either side of each octant boundary.
  for (SLong k : {1000, 1000000}) {
    // Pairs are y, x. With k = 1000 the first lies about 5 units past 45 degrees; with k = 1000000
    // it is so close that the angle rounds to the boundary itself.
    const SLong vectors[][2] = {{k + 1, k},  {k, k + 1},  {-k - 1, -k}, {-k, -k - 1},
                                {k + 1, -k}, {-k, k + 1}, {k, 1},       {1, -k}};
    for (const auto& v : vectors) {
      const int expected = static_cast<int>(std::lround(std::atan2(v[0], v[1]) * 32768 / PI));
      EXPECT_LE(std::abs(AngleDiff(Math_Lib.ArcTan2(v[0], v[1]), expected)), 2)
          << v[0] << "," << v[1];
    }
  }
}

TEST(ArcTan2Float, KnownValues) {
  const AtanCase cases[] = {
      {1, -1, 0x6000}, {0, -1, 0x8000}, {1, 0, 0x4000},   {-1, 0, 0xC000},
      {0, 0, 0},       {1, 1, 0x2000},  {-1, -1, 0xA000},
  };
  for (const AtanCase& t : cases) {
    // These directions are multiples of 45 degrees, and the float form must hit them exactly,
    // without the tolerance used for other angles.
    EXPECT_EQ(Math_Lib.ArcTan2Float(t.y, t.x), t.expected) << t.y << "," << t.x;
  }
}

TEST(Circle, TableAndBounds) {
  EXPECT_EQ(Math_Lib.CircleQ15(0), 32767);
  EXPECT_EQ(Math_Lib.CircleQ15(256), 0);
  // Halfway out, the height is sqrt(1 - 0.25) * 32767 = 28377. Indices outside 0 to 256 must give
  // 0 instead of reading beyond the table.
  EXPECT_EQ(Math_Lib.CircleQ15(128), CIRCLE_TABLE[128]);
  EXPECT_EQ(Math_Lib.CircleQ15(257), 0);  // beyond the rim
  EXPECT_EQ(Math_Lib.CircleQ15(-1), 0);
}

TEST(Distance, KnownValues) {
  // The true length is 5000. The approximation falls 7 short, or 0.14 percent, and the exact
  // figure is pinned so that a change in the method shows up.
  EXPECT_EQ(Math_Lib.Length2DQ15(3000, 4000), 4993);
  EXPECT_EQ(Math_Lib.Length2DQ15(4000, 3000), 4993);
  EXPECT_EQ(Math_Lib.Length2DQ15(0, 1234), 1234);
  EXPECT_EQ(Math_Lib.Distance2D(3000, 4000), 4993);
  EXPECT_EQ(Math_Lib.Distance2D(0, -7), 7);
  EXPECT_EQ(Math_Lib.Distance2D(-7, 0), 7);
  EXPECT_EQ(Math_Lib.Distance2D(0, 0), 0);
  EXPECT_EQ(Math_Lib.Distance3D(3, 4, 12), 13);
  EXPECT_EQ(Math_Lib.Distance3D(1, 1, 0), 1);  // 1.414 rounds down
  EXPECT_EQ(Math_Lib.Distance3D(1, 1, 1), 2);  // 1.732 rounds up
  EXPECT_EQ(Math_Lib.Distance3D(-300, 0, 0), 300);
  // The true length is about 3.7e9, beyond what SLong can hold.
  EXPECT_EQ(Math_Lib.Distance3D(INT_MIN, INT_MIN, INT_MIN), INT_MAX);  // saturates
}

TEST(Distance, Distance2DSlightlyUnderestimatesAtAnyScale) {
  for (int deg = 0; deg < 360; deg += 3) {
    for (double len : {1e3, 1e5, 3e7, 2.1e9}) {
      const double rad = deg * PI / 180;
      const SLong x = static_cast<SLong>(std::cos(rad) * len);
      const SLong z = static_cast<SLong>(std::sin(rad) * len);
      // The truth is taken from the truncated components, so the cast's error isn't charged to
      // Distance2D.
      const double truth = std::hypot(x, z);
      const SLong d = Math_Lib.Distance2D(x, z);
      ASSERT_LE(d, truth + 1) << x << "," << z;
      // The result may fall 0.4 percent short, and the extra unit covers integer rounding on short
      // vectors. For a true length of 1000 the floor is 995.
      ASSERT_GE(d, truth * 0.996 - 1) << x << "," << z;
    }
  }
  // The extreme corner: no overflow, no wrap to a negative length.
  EXPECT_GT(Math_Lib.Distance2D(INT_MIN, INT_MIN), 0);
}

TEST(RangeHdgPitch, Directions) {
  SLong range;
  Angles hdg, pitch;
  // Arguments are x, y, z. Heading 0 points along +z and grows toward +x, and pitch is positive
  // for positive y.
  Math_Lib.RangeHdgPitch(0, 0, 100, range, hdg, pitch);
  EXPECT_EQ(range, 100);
  EXPECT_EQ(hdg, 0);
  EXPECT_EQ(pitch, 0);
  Math_Lib.RangeHdgPitch(100, 0, 0, range, hdg, pitch);
  EXPECT_EQ(hdg, 0x4000);
  Math_Lib.RangeHdgPitch(-100, 0, 0, range, hdg, pitch);
  EXPECT_EQ(hdg, 0xC000);
  Math_Lib.RangeHdgPitch(0, 0, -100, range, hdg, pitch);
  EXPECT_EQ(hdg, 0x8000);
  Math_Lib.RangeHdgPitch(0, 100, 0, range, hdg, pitch);
  EXPECT_EQ(range, 100);
  EXPECT_EQ(pitch, 0x4000);
  Math_Lib.RangeHdgPitch(0, -100, 100, range, hdg, pitch);
  // The length of (0, -100, 100) is 141.42, rounded to 141. Its pitch is -45 degrees, stored as
  // 0xE000.
  EXPECT_EQ(range, 141);
  EXPECT_EQ(pitch, 0xE000);
}

TEST(RangeHdgPitch, FastFormAgreesWithExactForm) {
  const SLong vectors[][3] = {
      {0, 0, 100},        {100, 0, 0},
      {-3000, 500, 4000}, {123456, -98765, -5432},
      {700, 700, 700},    {-20000000, 3000000, 100},
      {1, -1000000, 1},   {500000, 500000, -500000},
  };
  for (const auto& v : vectors) {
    SLong r1, r2;
    Angles h1, h2, p1, p2;
    Math_Lib.RangeHdgPitch(v[0], v[1], v[2], r1, h1, p1);
    Math_Lib.RangeHdgPitchFast(v[0], v[1], v[2], r2, h2, p2);
    // The exact form is the reference. The fast form may differ by 0.2 percent plus one unit in
    // range, and by 4 angle units, about 0.02 degrees, in heading and pitch.
    EXPECT_NEAR(r2, r1, r1 * 0.002 + 1) << v[0] << "," << v[1] << "," << v[2];
    EXPECT_LE(std::abs(AngleDiff(h2, h1)), 4) << v[0] << "," << v[1] << "," << v[2];
    EXPECT_LE(std::abs(AngleDiff(p2, p1)), 4) << v[0] << "," << v[1] << "," << v[2];
  }
  SLong r;
  Angles h, p;
  Math_Lib.RangeHdgPitchFast(0, 0, 0, r, h, p);  // the divisor is never zero
  EXPECT_EQ(r, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(p, 0);
}

TEST(RangeHdg2D, UsesTheDifference) {
  SLong range;
  Angles hdg;
  // The vector is the second point minus the first: (4000 - 1000, 5000 - 1000) = (3000, 4000). Its
  // range is the same approximate 4993 that Distance2D gives.
  Math_Lib.RangeHdg2D(1000, 1000, 4000, 5000, range, hdg);
  EXPECT_EQ(range, 4993);
  EXPECT_EQ(hdg, Math_Lib.ArcTan2Float(3000, 4000));
  Math_Lib.RangeHdg2D(500, 0, -500, 0, range, hdg);
  EXPECT_EQ(range, 1000);
  EXPECT_EQ(hdg, 0xC000);
}

// Days count from 1, months from 0 and years from 1901, so {1, 2, 0} is 1 March 1901.
struct DateCase {
  ULong secs;
  SLong day, month, year;
};

constexpr ULong DAY = 86400;

TEST(Calendar, KnownDates) {
  // Days from 1 January 1901 to 1 January 1940: 39 years with 9 leap days.
  constexpr ULong JAN1_1940 = (39 * 365 + 9) * DAY;
  const DateCase cases[] = {
      {0, 1, 0, 0},
      {DAY - 1, 1, 0, 0},
      {DAY * 59 + 1, 1, 2, 0},                // 1 March 1901
      {DAY * 58, 28, 1, 0},                   // 28 February 1901
      {(3 * 365 + 31 + 28) * DAY, 29, 1, 3},  // 29 February 1904
      {(3 * 365 + 365) * DAY, 31, 11, 3},     // 31 December 1904
      {(4 * 365 + 1) * DAY, 1, 0, 4},         // 1 January 1905
      {JAN1_1940 + 365 * DAY, 31, 11, 39},    // 31 December 1940 stays in its year
      {JAN1_1940 + 366 * DAY, 1, 0, 40},      // 1 January 1941
      {JAN1_1940 + (31 + 29 + 31 + 30 + 31 + 30 + 9) * DAY, 10, 6, 39},  // 10 July 1940
      {JAN1_1940 + (31 + 29 + 31 + 30 + 31 + 30 + 31 + 12) * DAY + 23 * 3600, 13, 7, 39},
      {JAN1_1940 + (244 + 14) * DAY, 15, 8, 39},  // 15 September 1940
  };
  for (const DateCase& t : cases) {
    SLong day, month, year;
    Math_Lib.DateFromSeconds(t.secs, day, month, year);
    EXPECT_EQ(day, t.day) << t.secs;
    EXPECT_EQ(month, t.month) << t.secs;
    EXPECT_EQ(year, t.year) << t.secs;
  }
}

TEST(Calendar, AgreesWithTheCivilCalendarForEveryDay) {
  using namespace std::chrono;
  const sys_days epoch = year{1901} / January / 1;
  // From 1901 to 2036 every fourth year is a leap year, 2000 included, so no century exception
  // arises. The last value tested is 4291790400 seconds, just below 2^32 and too large for a
  // signed 32-bit count.
  const sys_days end = year{2036} / December / 31;
  for (sys_days d = epoch; d <= end; d += days{1}) {
    // Noon keeps the time well inside the day; the exact day edges are covered by KnownDates.
    const ULong secs = static_cast<ULong>((d - epoch).count()) * DAY + 43200;
    SLong day, month, yr;
    Math_Lib.DateFromSeconds(secs, day, month, yr);
    const year_month_day ymd{d};
    ASSERT_EQ(day, static_cast<int>(static_cast<unsigned>(ymd.day())));
    ASSERT_EQ(month, static_cast<int>(static_cast<unsigned>(ymd.month())) - 1);
    ASSERT_EQ(yr + 1901, static_cast<int>(ymd.year()));
  }
}

TEST(Calendar, YearAndMonthPieces) {
  SLong yearStart;
  bool leap;
  EXPECT_EQ(Math_Lib.YearFromDay(1, yearStart, leap), 0);
  EXPECT_EQ(yearStart, 0);
  EXPECT_FALSE(leap);
  // YearFromDay counts days from 1. Day 1461 = 4 * 365 + 1 is the last of the first four years,
  // and yearStart holds the days before that year, 3 * 365 = 1095.
  EXPECT_EQ(Math_Lib.YearFromDay(1461, yearStart, leap), 3);  // 31 December 1904
  EXPECT_TRUE(leap);
  EXPECT_EQ(yearStart, 1095);
  EXPECT_EQ(Math_Lib.YearFromDay(1462, yearStart, leap), 4);
  EXPECT_EQ(yearStart, 1461);

  SLong monthStart;
  // January and February take 59 days in a common year, so day 60 is 1 March. In a leap year the
  // same day is 29 February, and the month start falls back to 31.
  EXPECT_EQ(Math_Lib.MonthFromDayOfYear(60, monthStart, false), 2);
  EXPECT_EQ(monthStart, 59);
  EXPECT_EQ(Math_Lib.MonthFromDayOfYear(60, monthStart, true), 1);
  EXPECT_EQ(monthStart, 31);
  EXPECT_EQ(Math_Lib.MonthFromDayOfYear(1, monthStart, false), 0);
  EXPECT_EQ(monthStart, 0);
  // A day past the year's end stays in December instead of reading beyond the month table.
  EXPECT_EQ(Math_Lib.MonthFromDayOfYear(1000, monthStart, false), 11);
  EXPECT_EQ(monthStart, 334);
}

TEST(Calendar, HoursMinutes) {
  SLong h, m;
  Math_Lib.HoursMinutes(11 * 3600 + 59 * 60 + 59, h, m);
  // Leftover seconds are dropped, not rounded up, so 11:59:59 stays at 11:59.
  EXPECT_EQ(h, 11);
  EXPECT_EQ(m, 59);
  Math_Lib.HoursMinutes(DAY * 3 + 6 * 3600 + 30 * 60, h, m);  // hours are not folded into days
  // 3 * 24 + 6 = 78.
  EXPECT_EQ(h, 78);
  EXPECT_EQ(m, 30);
}

}  // namespace
