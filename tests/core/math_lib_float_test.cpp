// The float-accurate functions of Math_Lib and the table square root, against the C library
// over sweeps of their arguments.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "core/math_lib.h"
#include "core/math_lib_fast_sqrt.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Distance in units of the last place between two doubles of the same sign region.
std::int64_t UlpsApart(double a, double b) {
  // Maps the bit pattern to an integer that grows with the value, so neighbouring doubles differ
  // by 1. Patterns of negative numbers grow with the magnitude and are therefore reversed: -0.0
  // gives 0, just like +0.0, and the smallest negative denormal gives -1. The distance thus cannot
  // tell the two zeros apart, and tests that care check the sign bit as well.
  auto key = [](double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

std::int32_t FloatUlpsApart(float a, float b) {
  auto key = [](float v) {
    const auto bits = std::bit_cast<std::int32_t>(v);
    return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
  };
  // Widened to 64 bits first, because the difference of two 32-bit keys of opposite sign can
  // exceed 32 bits.
  const std::int64_t d = static_cast<std::int64_t>(key(a)) - key(b);
  return static_cast<std::int32_t>(d < 0 ? -d : d);
}

// Near a zero of the function the result is tiny and an absolute error of a few ulps of the
// argument is all any reduction can give; elsewhere the error is counted in ulps.
void ExpectClose(double got, double want, double x, int ulps) {
  if (std::fabs(want) < 1e-6) {
    // The allowance grows with the argument: about 8.9e-16 up to |x| = 1 and about 8.9e-13 at x =
    // 1000.
    EXPECT_NEAR(got, want, 4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(x)))
        << "x=" << x;
  } else {
    EXPECT_LE(UlpsApart(got, want), ulps) << "x=" << x << " got " << got << " want " << want;
  }
}

TEST(MathLibFloat, SineAndCosineMatchTheLibraryOverTheWorldsAngles) {
  for (double x = -1000.0; x <= 1000.0; x += 0.0137) {
    double s, c;
    MathLib::SineCosine(x, s, c);
    ExpectClose(s, std::sin(x), x, 2);
    ExpectClose(c, std::cos(x), x, 2);
    // Stops at the first bad argument; otherwise one broken function would report thousands of
    // failures.
    if (HasFailure()) return;
  }
  // A fine sweep around zero, where the sine is almost x itself and the cosine almost 1. Sines
  // below 1e-6 fall under the absolute limit of ExpectClose.
  for (double x = -1e-3; x <= 1e-3; x += 1.3e-6) {
    ExpectClose(MathLib::Sine(x), std::sin(x), x, 1);
    ExpectClose(MathLib::Cosine(x), std::cos(x), x, 1);
    if (HasFailure()) return;
  }
}

// Over every finite double: within 2 ulps, and near a zero of the function (where the
// library itself is a few ulps off at the hardest arguments) within 1e-21.
void ExpectTrue(double got, double want, double x, int ulps) {
  if (std::fabs(want) < 1e-6) {
    EXPECT_NEAR(got, want, 1e-21) << "x=" << x;
  } else {
    EXPECT_LE(UlpsApart(got, want), ulps) << "x=" << x << " got " << got << " want " << want;
  }
}

TEST(MathLibFloat, SineCosineAndTangentStayTrueOverEveryFiniteArgument) {
  // Multiplying instead of adding spreads the arguments evenly over the exponents, more than a
  // hundred thousand of them. The loop ends because the product finally overflows to infinity,
  // which is not below the largest double.
  for (double x = 1e-300; x < std::numeric_limits<double>::max(); x *= 1.0131) {
    for (double v : {x, -x}) {
      double s, c;
      MathLib::SineCosine(v, s, c);
      ExpectTrue(s, std::sin(v), v, 2);
      ExpectTrue(c, std::cos(v), v, 2);
      ExpectTrue(MathLib::Tangent(v), std::tan(v), v, 4);
    }
    if (HasFailure()) return;
  }
  // Either side of where the reduction changes method.
  for (double x = 524288.0 - 50; x < 524288.0 + 50; x += 0.0371) {
    // 524288 is 2^19. The sweep runs through it in small steps, so both methods are tried on
    // neighbouring arguments and a jump between them would show.
    ExpectTrue(MathLib::Sine(x), std::sin(x), x, 2);
    ExpectTrue(MathLib::Cosine(x), std::cos(x), x, 2);
  }
}

TEST(MathLibFloat, HugeArgumentsCloseToAQuarterTurnKeepTheirTinyResult) {
  // The double closest to a multiple of pi/2 (6381956970095103 x 2^797, 4.687e-19 short of
  // it): only a reduction carrying some 120 bits of 2/pi finds that remainder.
  const double x = std::ldexp(6381956970095103.0, 797);
  // The expected value is written out, so this check does not depend on how well the C library
  // reduces such an argument.
  EXPECT_LE(UlpsApart(MathLib::Cosine(x), -4.687165924254628e-19), 1);
  // Exactly 1.0 is right: with a cosine of about 4.7e-19 the sine falls short of 1 by only about
  // 1e-37, far less than half an ulp.
  EXPECT_EQ(MathLib::Sine(x), 1.0);
  EXPECT_LE(UlpsApart(MathLib::Cosine(-x), -4.687165924254628e-19), 1);
  EXPECT_EQ(MathLib::Sine(-x), -1.0);
  // Rounded quarter, half and three-quarter turns scaled far out.
  for (int e = 20; e < 1000; e += 7) {
    for (double m : {1.5707963267948966, 3.141592653589793, 4.71238898038469}) {
      // ldexp changes only the exponent, so v is exact, but the rounding error of m is scaled by
      // the same power of two. The remainder therefore grows with e and differs from one step to
      // the next.
      const double v = std::ldexp(m, e);
      ExpectTrue(MathLib::Sine(v), std::sin(v), v, 2);
      ExpectTrue(MathLib::Cosine(v), std::cos(v), v, 2);
    }
  }
}

TEST(MathLibFloat, SineAndCosineKeepExactPointsAndRefuseNonFiniteArguments) {
  EXPECT_EQ(MathLib::Sine(0.0), 0.0);
  EXPECT_EQ(MathLib::Cosine(0.0), 1.0);
  // Needs the sign bit, since -0.0 == 0.0 holds and an equality check would pass for either zero.
  EXPECT_TRUE(std::signbit(MathLib::Sine(-0.0)));
  EXPECT_TRUE(std::isnan(MathLib::Sine(INF)));
  EXPECT_TRUE(std::isnan(MathLib::Cosine(-INF)));
  EXPECT_TRUE(std::isnan(MathLib::Sine(NaN)));
  EXPECT_NEAR(MathLib::Tangent(kPi / 4), 1.0, 1e-15);
  // Stays short of the poles at about -1.5708 and 1.5708, where the tangent grows without bound.
  for (double x = -1.5; x <= 1.5; x += 0.001) {
    ExpectClose(MathLib::Tangent(x), std::tan(x), x, 4);
    if (HasFailure()) return;
  }
}

TEST(MathLibFloat, ArcTangentMatchesTheLibraryAcrossItsBreakPoints) {
  for (double x = -50.0; x <= 50.0; x += 0.00731) {
    ExpectClose(MathLib::ArcTangent(x), std::atan(x), x, 1);
    if (HasFailure()) return;
  }
  // The last four are 7/16, 11/16, 19/16 and 39/16, which a double represents exactly; the sweep
  // above, in steps of 0.00731, cannot be relied on to hit them.
  for (double x : {1e-12, 1e6, 1e300, 0.4375, 0.6875, 1.1875, 2.4375}) {
    EXPECT_LE(UlpsApart(MathLib::ArcTangent(x), std::atan(x)), 1) << x;
    EXPECT_LE(UlpsApart(MathLib::ArcTangent(-x), std::atan(-x)), 1) << x;
  }
  EXPECT_EQ(MathLib::ArcTangent(INF), kPi / 2);
  EXPECT_TRUE(std::isnan(MathLib::ArcTangent(NaN)));
}

TEST(MathLibFloat, ArcTangent2CoversEveryQuadrantAndTheLibrarysSpecialCases) {
  for (double a = -kPi; a <= kPi; a += 0.00917) {
    for (double r : {1e-3, 1.0, 7e4}) {
      // The point lies at angle a and distance r, so the sweep visits all four quadrants at three
      // scales.
      const double y = r * std::sin(a), x = r * std::cos(a);
      // The expected value is taken from the rounded y and x, not from a. The result does not
      // depend on the distance, so 1.0 is passed as the argument to keep the absolute allowance at
      // its smallest.
      ExpectClose(MathLib::ArcTangent2(y, x), std::atan2(y, x), 1.0, 2);
    }
    if (HasFailure()) return;
  }
  struct Case {
    double y, x;
  };
  // Signed zeros choose the side of the cut: (0.0, -1.0) gives pi and (-0.0, -1.0) gives -pi. Two
  // infinities count as a diagonal, so (INF, INF) gives pi/4.
  const Case cases[] = {{0.0, 0.0},  {-0.0, 0.0}, {0.0, -0.0},  {-0.0, -0.0}, {1.0, 0.0},
                        {-1.0, 0.0}, {0.0, -1.0}, {-0.0, -1.0}, {INF, 1.0},   {1.0, INF},
                        {1.0, -INF}, {INF, INF},  {-INF, -INF}, {-1.0, -INF}};
  for (const Case& c : cases) {
    const double got = MathLib::ArcTangent2(c.y, c.x);
    const double want = std::atan2(c.y, c.x);
    EXPECT_EQ(got, want) << c.y << ", " << c.x;
    // Equality alone would accept 0.0 where -0.0 is wanted, as for (-0.0, 0.0).
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << c.y << ", " << c.x;
  }
  EXPECT_TRUE(std::isnan(MathLib::ArcTangent2(NaN, 1.0)));
}

TEST(MathLibFloat, ExponentialAndLogarithmMatchTheLibrary) {
  // Covers nearly the whole range with finite, nonzero results. Below about -708.4 these are
  // denormal, where one ulp is a fixed step of about 4.9e-324; above about 709.78 the result
  // overflows.
  for (double x = -740.0; x <= 709.0; x += 0.0917) {
    EXPECT_LE(UlpsApart(MathLib::Exponential(x), std::exp(x)), 1) << x;
    if (HasFailure()) return;
  }
  for (double x = 1e-300; x < 1e300; x *= 1.0173) {
    // The logarithm is below 1e-6 only for x very close to 1, so the allowance that grows with x
    // never becomes a loose one for huge x.
    ExpectClose(MathLib::Logarithm(x), std::log(x), x, 1);
    if (HasFailure()) return;
  }
  EXPECT_EQ(MathLib::Logarithm(1.0), 0.0);
  EXPECT_EQ(MathLib::Logarithm(0.0), -INF);
  EXPECT_EQ(MathLib::Logarithm(INF), INF);
  EXPECT_TRUE(std::isnan(MathLib::Logarithm(-1.0)));
  // The argument is the smallest denormal, whose logarithm is about -744.44.
  EXPECT_NEAR(MathLib::Logarithm(4.9406564584124654e-324), std::log(4.9406564584124654e-324),
              1e-12);
  EXPECT_EQ(MathLib::Exponential(1000.0), INF);
  EXPECT_EQ(MathLib::Exponential(-1000.0), 0.0);
}

TEST(MathLibFloat, PowerIsFloatAccurateOverTheAtmospheresRangeAndBeyond) {
  // Starts at a base of exactly 0, which gives 0 for the positive exponents and infinity for -1.3;
  // equal infinities are 0 ulps apart.
  for (float b = 0.0f; b <= 4.0f; b += 0.00377f) {
    for (float e : {4.14f, 0.5f, -1.3f, 2.0f, 0.19f, 7.0f}) {
      EXPECT_LE(FloatUlpsApart(MathLib::PowF(b, e), std::pow(b, e)), 2) << b << "^" << e;
    }
    if (HasFailure()) return;
  }
  for (float e = -30.0f; e <= 30.0f; e += 0.0391f) {
    EXPECT_LE(FloatUlpsApart(MathLib::PowF(1.7f, e), std::pow(1.7f, e)), 2) << e;
    if (HasFailure()) return;
  }
}

TEST(MathLibFloat, PowerFollowsTheLibrarysSpecialCases) {
  struct Case {
    double b, e;
  };
  // Among the less obvious answers, 1 to the power NaN and NaN to the power 0 are both 1, and so
  // is -1 to an infinite power. A negative base works with whole exponents, -2 cubed being -8, but
  // gives NaN for 0.5.
  const Case cases[] = {{0.0, 4.14}, {0.0, 0.0},  {0.0, -1.0}, {-2.0, 3.0}, {-2.0, 2.0},
                        {-2.0, 0.5}, {1.0, NaN},  {NaN, 0.0},  {INF, 2.0},  {INF, -2.0},
                        {0.5, INF},  {2.0, -INF}, {-1.0, INF}, {-0.5, INF}, {2.0, 10.0}};
  for (const Case& c : cases) {
    const double got = MathLib::Power(c.b, c.e);
    const double want = std::pow(c.b, c.e);
    // NaN compares unequal even to itself, so it needs a check of its own.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << c.b << "^" << c.e;
    } else {
      EXPECT_EQ(got, want) << c.b << "^" << c.e;
    }
  }
}

TEST(MathLibFloat, ArcTangentMatchesTheLibraryOverEveryFiniteArgument) {
  // The start is denormal, but large enough to grow: 1e-320 is 2024 steps of the smallest
  // denormal, and 1.0173 times that rounds to 2059. From the smallest denormal itself the product
  // would round back and the loop would never end.
  for (double x = 1e-320; x < std::numeric_limits<double>::max(); x *= 1.0173) {
    ASSERT_LE(UlpsApart(MathLib::ArcTangent(x), std::atan(x)), 1) << x;
    ASSERT_LE(UlpsApart(MathLib::ArcTangent(-x), std::atan(-x)), 1) << x;
  }
  for (double y = 1e-300; y < 1e300; y *= 1.37) {
    // With x fixed, y runs through 600 decades, so the quotient y/x overflows in some pairs and
    // underflows in others although the angle is still well defined.
    for (double x : {-1e300, -3.7, -1e-300, 1e-300, 2.5, 1e300}) {
      ASSERT_LE(UlpsApart(MathLib::ArcTangent2(y, x), std::atan2(y, x)), 2) << y << ", " << x;
      ASSERT_LE(UlpsApart(MathLib::ArcTangent2(-y, x), std::atan2(-y, x)), 2) << -y << ", " << x;
    }
  }
}

// Zeros of both signs, infinities, NaN and denormals give what the C library gives, sign of
// zero included.
TEST(MathLibFloat, SpecialAndDenormalArgumentsGiveTheLibrarysAnswers) {
  struct Function {
    const char* name;
    // Plain function pointers let one loop run every row. The library side uses lambdas because
    // std::sin and its like are overloaded, and a lambda without captures converts to the pointer
    // type.
    double (*ours)(double);
    double (*libm)(double);
    std::int64_t ulps;
  };
  constexpr std::int64_t ONE = 1;
  // A double has 53 significant bits and a float 24, so one float ulp spans 2^29 double ulps.
  constexpr std::int64_t FLOAT_ULP = std::int64_t{1} << 29;  // the power is float-accurate
  const Function functions[] = {
      {"sin", MathLib::Sine, [](double x) { return std::sin(x); }, ONE},
      {"cos", MathLib::Cosine, [](double x) { return std::cos(x); }, ONE},
      {"tan", MathLib::Tangent, [](double x) { return std::tan(x); }, ONE},
      {"atan", MathLib::ArcTangent, [](double x) { return std::atan(x); }, ONE},
      {"exp", MathLib::Exponential, [](double x) { return std::exp(x); }, ONE},
      {"log", MathLib::Logarithm, [](double x) { return std::log(x); }, ONE},
      {"atan2(x, 1)", [](double x) { return MathLib::ArcTangent2(x, 1.0); },
       [](double x) { return std::atan2(x, 1.0); }, ONE},
      {"atan2(1, x)", [](double x) { return MathLib::ArcTangent2(1.0, x); },
       [](double x) { return std::atan2(1.0, x); }, ONE},
      {"pow(x, 0.5)", [](double x) { return MathLib::Power(x, 0.5); },
       [](double x) { return std::pow(x, 0.5); }, FLOAT_ULP},
      {"pow(x, 3)", [](double x) { return MathLib::Power(x, 3.0); },
       [](double x) { return std::pow(x, 3.0); }, FLOAT_ULP},
      {"pow(x, -3)", [](double x) { return MathLib::Power(x, -3.0); },
       [](double x) { return std::pow(x, -3.0); }, FLOAT_ULP},
      {"pow(x, -2)", [](double x) { return MathLib::Power(x, -2.0); },
       [](double x) { return std::pow(x, -2.0); }, FLOAT_ULP},
      {"pow(2, x)", [](double x) { return MathLib::Power(2.0, x); },
       [](double x) { return std::pow(2.0, x); }, FLOAT_ULP},
  };
  const double denormalMin = std::numeric_limits<double>::denorm_min();
  const double arguments[] = {
      0.0,         -0.0,         INF,    -INF,    NaN,
      denormalMin, -denormalMin, 1e-310, -1e-310, std::numeric_limits<double>::min(),
      -2.5};
  for (const Function& f : functions) {
    for (double x : arguments) {
      const double got = f.ours(x), want = f.libm(x);
      // Has to come before the ulp count, which means nothing for the bit pattern of a NaN; the
      // sign of a NaN is not compared.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << f.name << " of " << x;
      } else {
        EXPECT_LE(UlpsApart(got, want), f.ulps)
            << f.name << " of " << x << ": " << got << " want " << want;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << f.name << " of " << x;
      }
    }
  }
  // Denormal floats into the float power.
  for (float b : {1e-45f, 1e-40f, 1.1754942e-38f}) {
    // The bases are the smallest denormal float, one in between and the largest denormal. An
    // exponent of 1.0 must give the denormal back, while the other three lead to normal results.
    for (float e : {0.5f, 0.25f, 1.0f, -0.01f}) {
      EXPECT_LE(FloatUlpsApart(MathLib::PowF(b, e), std::pow(b, e)), 1) << b << "^" << e;
    }
  }
}

TEST(MathLibFloat, FloatPowerIsFloatAccurateOverEveryBase) {
  for (float b = 1e-38f; b < 3e38f; b *= 1.0713f) {
    for (float e : {-7.3f, -1.0f, -0.19f, 0.19f, 0.5f, 1.5f, 2.0f, 4.14f, 7.3f}) {
      const float want = std::pow(b, e);
      // Skips results that overflow, such as 1e30 to the power 7.3, and those too small for a
      // normal float, such as 1e-38 squared. A denormal has fewer significant bits, so the limit
      // of 1 ulp is asked of normal results only.
      if (std::isinf(want) || want < std::numeric_limits<float>::min()) continue;
      ASSERT_LE(FloatUlpsApart(MathLib::PowF(b, e), want), 1) << b << "^" << e;
    }
  }
}

// The world step's state is a function of these results, and replays and multiplayer
// compare that state between machines and builds: the same arguments give the same bits on
// every call, in the debug and the optimised build alike. The digest below was taken from
// this build; a change to it breaks replays recorded before, so it changes only with the
// functions themselves.
TEST(MathLibFloat, ResultsAreTheSameBitsOnEveryCallAndInEveryBuild) {
  auto digest = [] {
    std::uint64_t h = 1469598103934665603ull;
    auto add = [&h](double v) {
      const auto bits = std::bit_cast<std::uint64_t>(v);
      // Takes the bytes from the lowest up by shifting, not from memory, so the digest does not
      // depend on the byte order of the machine. The multiply after each byte makes the order of
      // the values count as well.
      for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
      }
    };
    // Each of the roughly 20,000 steps feeds ten results into the digest. Changing the range, the
    // step, a scale factor or the order of the calls changes the expected value, even if the
    // functions stay as they are.
    for (double x = -1e6; x <= 1e6; x += 97.31) {
      double s, c;
      MathLib::SineCosine(x * 1e-3, s, c);
      add(s);
      add(c);
      // Reaches arguments up to 1e16, far past 524288, so the reduction for large angles is part
      // of the digest too.
      add(MathLib::Sine(x * 1e10));
      add(MathLib::Tangent(x * 1e-4));
      add(MathLib::ArcTangent(x * 1e-3));
      add(MathLib::ArcTangent2(x, 1e5 - x));
      // Scaled to stay between -700 and 700, where the result is neither zero nor infinite.
      add(MathLib::Exponential(x * 7e-4));
      add(MathLib::Logarithm(std::fabs(x) + 1e-3));
      add(MathLib::Power(std::fabs(x) * 1e-5, 4.14));
      add(MathLib::PowF(static_cast<float>(std::fabs(x) * 1e-6), 0.19f));
    }
    return h;
  };
  const std::uint64_t first = digest();
  // A second run in the same process separates a function that is not repeatable from one whose
  // results have changed: only the former fails here.
  EXPECT_EQ(digest(), first);
  EXPECT_EQ(first, 0x3a6678029d57ad7eull) << std::hex << first;
}

TEST(MathLibFloat, TheAngleRoutinesUseTheNewFunctions) {
  double s, c, t;
  // A full turn is 0x10000 units, so 0x2000 is an eighth of a turn, pi/4, and -0x1000 further down
  // is -pi/8. The comparisons are exact, so the conversion to radians may not add a rounding of
  // its own.
  Math_Lib.SinCosF(0x2000, s, c);
  EXPECT_EQ(s, MathLib::Sine(kPi / 4));
  EXPECT_EQ(c, MathLib::Cosine(kPi / 4));
  Math_Lib.TanF(-0x1000, t);
  EXPECT_EQ(t, MathLib::Tangent(-kPi / 8));
  EXPECT_EQ(Math_Lib.ArcTan2Float(1000, 1000), 0x2000);
  // The first argument is y: (0, -5) points along negative x, half a turn, which is 0x8000.
  EXPECT_EQ(Math_Lib.ArcTan2Float(0, -5), 0x8000);
  EXPECT_EQ(Math_Lib.ArcTan2Float(0, 0), 0);
}

TEST(MathLibFloat, SaturatingConversionToInt) {
  struct Case {
    double v;
    SLong want;
  };
  // Fractions are cut off towards zero, NaN gives 0, and values out of range stop at the nearest
  // limit. The last case lies just inside the range and must still be truncated, not clamped.
  const Case cases[] = {
      {1.9, 1},          {-1.9, -1},        {NaN, 0},          {INF, 0x7FFFFFFF},
      {-INF, INT32_MIN}, {3e9, 0x7FFFFFFF}, {-3e9, INT32_MIN}, {2147483646.5, 2147483646}};
  for (const Case& c : cases) EXPECT_EQ(math_lib::SaturateToLong(c.v), c.want) << c.v;
}

TEST(FastSqrt, WithinFifteenMantissaBitsOfTheTrueRoot) {
  EXPECT_EQ(FastSqrt(0.0f), 0.0f);
  // The inverse root of zero is defined as 0 here, not infinity.
  EXPECT_EQ(FastInvSqrt(0.0f), 0.0f);
  EXPECT_NEAR(FastSqrt(4.0f), 2.0f, 2.0f / 32768);
  EXPECT_NEAR(FastSqrt(2.0f), 1.41421f, 1.5f / 32768);
  EXPECT_NEAR(FastSqrt(0.25f), 0.5f, 0.5f / 32768);
  constexpr double TOLERANCE = 1.0 / 32768;  // 15 bits
  for (float v = 1e-30f; v < 1e30f; v *= 1.00731f) {
    const double root = std::sqrt(static_cast<double>(v));
    // Dividing by the true root gives the relative error, so one tolerance fits all magnitudes.
    // The root is computed in double, which keeps its own error far below the tolerance.
    ASSERT_LE(std::fabs(FastSqrt(v) / root - 1), TOLERANCE) << v;
    ASSERT_LE(std::fabs(FastInvSqrt(v) * root - 1), TOLERANCE) << v;
  }
}

TEST(FastSqrt, TheTableHoldsTheMantissasOfBothHalves) {
  const ULong* table = fast_sqrt::MantissaTable();
  // The root of 1 is 1.0, whose stored mantissa bits are all zero.
  EXPECT_EQ(table[32768], 0u);  // sqrt(1)
  // The mask keeps the 23 stored mantissa bits of the float and drops sign and exponent. The lower
  // half of the table starts at the root of 2, the upper half at the root of 1.
  EXPECT_EQ(table[0], std::bit_cast<ULong>(static_cast<float>(std::sqrt(2.0))) & 0x7FFFFF);
  // Halfway into the upper half: 16384 / 32768 is 0.5, so the entry belongs to 1.5.
  EXPECT_EQ(table[32768 + 16384],
            std::bit_cast<ULong>(static_cast<float>(std::sqrt(1.5))) & 0x7FFFFF);
}

}  // namespace
