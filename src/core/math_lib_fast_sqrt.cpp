// The table square root.

#include "core/math_lib_fast_sqrt.h"

#include <bit>
#include <cmath>

namespace {

struct SqrtTable {
  ULong entries[65536];
  SqrtTable() {
    for (int i = 0; i < 32768; ++i) {
      const double m = 1.0 + i / 32768.0;
      const float odd = static_cast<float>(std::sqrt(m));
      const float even = static_cast<float>(std::sqrt(2.0 * m));
      entries[32768 + i] = std::bit_cast<ULong>(odd) & 0x007FFFFF;
      entries[i] = std::bit_cast<ULong>(even) & 0x007FFFFF;
    }
  }
};

const SqrtTable& FastSqrtTable() {
  static const SqrtTable table;
  return table;
}

ULong SqrtBits(ULong a) {
  const ULong exponent = (((a - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
  return exponent | FastSqrtTable().entries[(a >> 8) & 0xFFFF];
}

}  // namespace

namespace fast_sqrt {
const ULong* MantissaTable() {
  return FastSqrtTable().entries;
}
}  // namespace fast_sqrt

float FastSqrt(float v) {
  const ULong a = std::bit_cast<ULong>(v);
  if (a == 0) return 0.0f;
  return std::bit_cast<float>(SqrtBits(a));
}

float FastInvSqrt(float v) {
  const ULong a = std::bit_cast<ULong>(v);
  if (a == 0) return 0.0f;
  // One exactly rounded division keeps the table's 15 bits; a reciprocal guessed from the
  // bit pattern and refined by one Newton step would be up to 1.6 % out.
  return 1.0f / std::bit_cast<float>(SqrtBits(a));
}
