// Float-accurate sine, cosine, tangent, arc tangent, exponential, logarithm and power of
// Math_Lib, built from + - * / only (with the exactly rounded sqrt, fabs, fmod and trunc), so
// that the world step gives the same bits on every machine. The library's own functions differ
// in their last bits between versions; these do not.
//
// The kernels are the classic minimax polynomials over reduced arguments: sine and cosine on
// [-pi/4, pi/4] after a three-part reduction by pi/2, the arc tangent on [0, 7/16] after
// folding about four break points, the exponential on [-ln2/2, ln2/2] after taking out the
// power of two, the logarithm on [sqrt(2)/2, sqrt(2)] through the odd series of atanh.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/math_lib.h"

namespace {

// pi/2 in three parts; the first two have 33 significant bits, so n times them is exact for
// every n below 2^20.
constexpr double PIO2_1 = 1.57079632673412561417e+00;
constexpr double PIO2_2 = 6.07710050630396597660e-11;
constexpr double PIO2_2T = 2.02226624879595063154e-21;
constexpr double INV_PIO2 = 6.36619772367581382433e-01;

constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;

constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;

constexpr double ATAN_HI[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                               9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr double ATAN_LO[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                               1.39033110312309984516e-17, 6.12323399573676603587e-17};
constexpr double AT[11] = {
    3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
    -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
    6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
    -3.65315727442169155270e-02, 1.62858201153657823623e-02};
constexpr double PI_HI = 3.14159265358979311600e+00;
constexpr double PI_LO = 1.22464679914735317720e-16;
constexpr double PIO2_HI = 1.57079632679489655800e+00;
constexpr double PIO4 = 7.85398163397448278999e-01;

constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double SQRT2 = 1.41421356237309514547e+00;

constexpr double P1 = 1.66666666666666019037e-01;
constexpr double P2 = -2.77777777770155933842e-03;
constexpr double P3 = 6.61375632143793436117e-05;
constexpr double P4 = -1.65339022054652515390e-06;
constexpr double P5 = 4.13813679705723846039e-08;

constexpr double LG1 = 6.666666666666735130e-01;
constexpr double LG2 = 3.999999999940941908e-01;
constexpr double LG3 = 2.857142874366239149e-01;
constexpr double LG4 = 2.222219843214978396e-01;
constexpr double LG5 = 1.818357216161805012e-01;
constexpr double LG6 = 1.531383769920937332e-01;
constexpr double LG7 = 1.479819860511658591e-01;

const double QUIET_NAN = std::bit_cast<double>(0x7FF8000000000000ull);
constexpr double EXP_OVERFLOW = 7.09782712893383973096e+02;
constexpr double EXP_UNDERFLOW = -7.45133219101941108420e+02;

bool IsNan(double v) {
  return v != v;
}
bool IsInf(double v) {
  return std::fabs(v) > DBL_MAX;
}

double KernelSin(double y) {
  const double z = y * y;
  const double v = z * y;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  return y + v * (S1 + z * r);
}

double KernelCos(double y) {
  const double z = y * y;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + z * r);
}

// y = x - n pi/2 with n the nearest integer; returns n mod 4. Accurate to a few units of the
// last place while |x| stays below about 1.6e6 (far beyond any angle the world holds).
int ReduceQuarterTurns(double x, double& y) {
  const double n = std::trunc(x * INV_PIO2 + (x < 0 ? -0.5 : 0.5));
  y = ((x - n * PIO2_1) - n * PIO2_2) - n * PIO2_2T;
  int q = static_cast<int>(std::fmod(n, 4.0));
  return q < 0 ? q + 4 : q;
}

// 2^k as a double for k in -1022..1023.
double TwoTo(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// Below this the three-part reduction above is exact enough; from here on (no angle of the
// world, but a damaged value can be anything) the argument is reduced against 2/pi to 1280
// bits, so that every finite double gets its true sine and cosine, never a value beyond 1.
constexpr double LARGE_ARGUMENT = 524288.0;  // 2^19

// 2/pi in 32-bit words, most significant first: 0.A2F9836E 4E441529 ...
constexpr std::uint32_t TWO_OVER_PI[40] = {
    0xA2F9836Eu, 0x4E441529u, 0xFC2757D1u, 0xF534DDC0u, 0xDB629599u, 0x3C439041u, 0xFE5163ABu,
    0xDEBBC561u, 0xB7246E3Au, 0x424DD2E0u, 0x06492EEAu, 0x09D1921Cu, 0xFE1DEB1Cu, 0xB129A73Eu,
    0xE88235F5u, 0x2EBB4484u, 0xE99C7026u, 0xB45F7E41u, 0x3991D639u, 0x835339F4u, 0x9C845F8Bu,
    0xBDF9283Bu, 0x1FF897FFu, 0xDE05980Fu, 0xEF2F118Bu, 0x5A0A6D1Fu, 0x6D367ECFu, 0x27CB09B7u,
    0x4F463F66u, 0x9E5FEA2Du, 0x7527BAC7u, 0xEBE5F17Bu, 0x3D0739F7u, 0x8A5292EAu, 0x6BFB5FB1u,
    0x1F8D5D08u, 0x56033046u, 0xFC7B6BABu, 0xF0CFBC20u, 0x9AF4361Du};
// pi/2 x 2^126, most significant word first.
constexpr std::uint32_t PIO2_FIXED[4] = {0x6487ED51u, 0x10B4611Au, 0x62633145u, 0xC06E0E68u};

// a (na words) times b (nb words), least significant word first, into out (na + nb words).
void MultiplyWords(const std::uint32_t* a, int na, const std::uint32_t* b, int nb,
                   std::uint32_t* out) {
  for (int i = 0; i < na + nb; ++i) out[i] = 0;
  for (int i = 0; i < na; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < nb; ++j) {
      const std::uint64_t t = static_cast<std::uint64_t>(a[i]) * b[j] + out[i + j] + carry;
      out[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    out[i + nb] = static_cast<std::uint32_t>(carry);
  }
}

// The 64 bits of a little-endian word array from bit pos up (bits beyond n words are 0).
std::uint64_t Bits64(const std::uint32_t* w, int n, int pos) {
  std::uint64_t r = 0;
  for (int k = 0; k < 64; k += 32) {
    const int word = (pos + k) / 32, off = (pos + k) % 32;
    std::uint64_t part = word < n ? w[word] >> off : 0;
    if (off != 0 && word + 1 < n) part |= static_cast<std::uint64_t>(w[word + 1]) << (32 - off);
    r |= (part & 0xFFFFFFFFull) << k;
  }
  return r;
}

// As ReduceQuarterTurns for any finite |x| >= 2^19: x (2/pi) taken modulo 4 exactly enough,
// the nearest quarter turn n and y = x - n pi/2 to a double's precision.
int ReduceLargeArgument(double x, double& y) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(x));
  // |x| = m 2^e, m of 53 bits.
  const std::uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
  const int e = static_cast<int>(bits >> 52) - 1075;
  // Words of 2/pi above the window give x (2/pi) a multiple of 4 and are left out; the window
  // of 7 words (224 bits) leaves more fraction bits than the closest double to a multiple of
  // pi/2 cancels (about 61).
  const int skipWords = e >= 34 ? (e - 2) / 32 : 0;
  std::uint32_t window[7];
  for (int i = 0; i < 7; ++i) window[i] = TWO_OVER_PI[skipWords + 6 - i];
  const std::uint32_t mw[2] = {static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m >> 32)};
  std::uint32_t product[9];
  MultiplyWords(window, 7, mw, 2, product);
  // product / 2^point = x (2/pi) modulo 4.
  const int point = skipWords * 32 + 224 - e;
  int q = static_cast<int>(Bits64(product, 9, point) & 3);
  std::uint64_t hi = Bits64(product, 9, point - 64);
  std::uint64_t lo = Bits64(product, 9, point - 128);
  // The fraction f = (hi, lo) / 2^128; past one half the next quarter turn is nearer.
  const bool negative = (hi >> 63) != 0;
  if (negative) {
    q = (q + 1) & 3;
    hi = ~hi;
    lo = ~lo + 1;
    if (lo == 0) ++hi;
  }
  // y = f pi/2, in fixed point: (f 2^128) (pi/2 2^126) / 2^254.
  const std::uint32_t f[4] = {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(lo >> 32),
                              static_cast<std::uint32_t>(hi), static_cast<std::uint32_t>(hi >> 32)};
  const std::uint32_t c[4] = {PIO2_FIXED[3], PIO2_FIXED[2], PIO2_FIXED[1], PIO2_FIXED[0]};
  std::uint32_t yf[8];
  MultiplyWords(f, 4, c, 4, yf);
  int top = 255;
  while (top > 0 && ((yf[top / 32] >> (top % 32)) & 1) == 0) --top;
  if (top < 64) {
    y = 0;  // cannot happen for a double argument; keeps the shifts below in range
  } else {
    // The 64 bits from the leading one, the rest folded into the lowest (sticky) bit, so that
    // the conversion to double rounds once and correctly.
    std::uint64_t t = Bits64(yf, 8, top - 63);
    bool rest = false;
    for (int b = 0; b < top - 63 && !rest; ++b) rest = ((yf[b / 32] >> (b % 32)) & 1) != 0;
    if (rest) t |= 1;
    y = static_cast<double>(t) * TwoTo(top - 63 - 254);
  }
  if (negative) y = -y;
  if (x < 0) {
    y = -y;
    q = (4 - q) & 3;
  }
  return q;
}

}  // namespace

void MathLib::SineCosine(double x, double& sin, double& cos) {
  if (IsNan(x) || IsInf(x)) {
    sin = cos = x - x;
    return;
  }
  if (std::fabs(x) < 7.45e-9) {  // 2^-27: the series' first term is the whole answer
    sin = x;
    cos = 1.0;
    return;
  }
  if (std::fabs(x) <= PIO4) {
    sin = KernelSin(x);
    cos = KernelCos(x);
    return;
  }
  double y;
  const int q =
      std::fabs(x) < LARGE_ARGUMENT ? ReduceQuarterTurns(x, y) : ReduceLargeArgument(x, y);
  const double s = KernelSin(y);
  const double c = KernelCos(y);
  switch (q) {
    case 0:
      sin = s;
      cos = c;
      break;
    case 1:
      sin = c;
      cos = -s;
      break;
    case 2:
      sin = -s;
      cos = -c;
      break;
    default:
      sin = -c;
      cos = s;
      break;
  }
}

double MathLib::Sine(double x) {
  double s, c;
  SineCosine(x, s, c);
  return s;
}

double MathLib::Cosine(double x) {
  double s, c;
  SineCosine(x, s, c);
  return c;
}

double MathLib::Tangent(double x) {
  double s, c;
  SineCosine(x, s, c);
  return s / c;
}

double MathLib::ArcTangent(double x) {
  if (IsNan(x)) return x;
  const bool negative = x < 0;
  double t = std::fabs(x);
  int id;
  if (t < 0.4375) {
    if (t < 1e-9) return x;
    id = -1;
  } else if (t < 0.6875) {
    id = 0;
    t = (2.0 * t - 1.0) / (2.0 + t);
  } else if (t < 1.1875) {
    id = 1;
    t = (t - 1.0) / (t + 1.0);
  } else if (t < 2.4375) {
    id = 2;
    t = (t - 1.5) / (1.0 + 1.5 * t);
  } else {
    id = 3;
    t = -1.0 / t;  // 0 for an infinite argument
  }
  const double z = t * t;
  const double w = z * z;
  const double s1 =
      z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
  const double s2 = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
  double r;
  if (id < 0) {
    r = t - t * (s1 + s2);
  } else {
    r = ATAN_HI[id] - ((t * (s1 + s2) - ATAN_LO[id]) - t);
  }
  return negative ? -r : r;
}

double MathLib::ArcTangent2(double y, double x) {
  if (IsNan(x) || IsNan(y)) return x + y;
  const bool yNegative = std::signbit(y);
  auto sign = [yNegative](double v) { return yNegative ? -v : v; };
  const bool xNegative = std::signbit(x);
  if (y == 0) return xNegative ? sign(PI_HI) : y;
  if (x == 0) return sign(PIO2_HI);
  if (IsInf(x)) {
    if (IsInf(y)) return sign(xNegative ? 3 * PIO4 : PIO4);
    return xNegative ? sign(PI_HI) : sign(0.0);
  }
  if (IsInf(y)) return sign(PIO2_HI);
  const double t = ArcTangent(std::fabs(y / x));
  if (!xNegative) return sign(t);
  return sign(PI_HI - (t - PI_LO));
}

double MathLib::Exponential(double x) {
  if (IsNan(x)) return x;
  if (x > EXP_OVERFLOW) return HUGE_VAL;
  if (x < EXP_UNDERFLOW) return 0.0;
  const double k = std::trunc(x * INV_LN2 + (x < 0 ? -0.5 : 0.5));
  const double hi = x - k * LN2_HI;
  const double lo = k * LN2_LO;
  const double r = hi - lo;
  const double z = r * r;
  const double c = r - z * (P1 + z * (P2 + z * (P3 + z * (P4 + z * P5))));
  const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
  int n = static_cast<int>(k);
  // Scaled in two steps where 2^n alone is not a normal number.
  if (n > 1023) return y * TwoTo(1023) * TwoTo(n - 1023);
  if (n < -1021) return y * TwoTo(n + 1000) * TwoTo(-1000);
  return y * TwoTo(n);
}

double MathLib::Logarithm(double x) {
  if (IsNan(x)) return x;
  if (x < 0) return QUIET_NAN;
  if (x == 0) return -HUGE_VAL;
  if (IsInf(x)) return x;
  int k = 0;
  if (x < DBL_MIN) {
    x *= 18014398509481984.0;  // 2^54 makes a subnormal normal
    k = -54;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  k += static_cast<int>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  if (m > SQRT2) {
    m *= 0.5;
    ++k;
  }
  const double f = m - 1.0;
  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (LG2 + w * (LG4 + w * LG6));
  const double t2 = z * (LG1 + w * (LG3 + w * (LG5 + w * LG7)));
  const double r = t2 + t1;
  const double dk = k;
  return dk * LN2_HI - ((hfsq - (s * (hfsq + r) + dk * LN2_LO)) - f);
}

double MathLib::Power(double base, double exponent) {
  if (exponent == 0 || base == 1) return 1.0;
  if (IsNan(base) || IsNan(exponent)) return base + exponent;
  bool negate = false;
  if (base < 0) {
    // An infinite exponent is even; a fraction has no real result.
    if (!IsInf(exponent)) {
      // -infinity to a fraction is infinity or 0, as to an even power.
      if (std::trunc(exponent) != exponent) {
        return IsInf(base) ? (exponent > 0 ? HUGE_VAL : 0.0) : QUIET_NAN;
      }
      negate = std::fmod(exponent, 2.0) != 0;
    }
    base = -base;
    if (base == 1) return negate ? -1.0 : 1.0;
  } else if (base == 0 && std::signbit(base)) {
    // -0 keeps its sign through an odd integral power: -0 or -infinity.
    negate = !IsInf(exponent) && std::trunc(exponent) == exponent && std::fmod(exponent, 2.0) != 0;
    base = 0.0;
  }
  // Small integral powers by squaring, exact whenever the result is representable.
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 64 && base != 0 && !IsInf(base)) {
    double r = 1.0, b = base;
    for (int n = static_cast<int>(std::fabs(exponent)); n != 0; n >>= 1) {
      if (n & 1) r *= b;
      b *= b;
    }
    if (exponent < 0) r = 1.0 / r;
    return negate ? -r : r;
  }
  double r;
  if (base == 0) {
    r = exponent > 0 ? 0.0 : HUGE_VAL;
  } else {
    r = Exponential(exponent * Logarithm(base));
  }
  return negate ? -r : r;
}

float MathLib::PowF(float base, float exponent) {
  return static_cast<float>(Power(base, exponent));
}

namespace math_lib {

SLong SaturateToLong(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return static_cast<SLong>(-2147483647 - 1);
  return static_cast<SLong>(v);
}

}  // namespace math_lib
