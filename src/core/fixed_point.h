#pragma once
// Small fixed-point helpers used inline by the whole game. Q15 numbers are signed 16-bit values
// where 0x7FFF stands for 1.0.

#include "core/types.h"

// Absolute value by the sign mask: (a XOR s) - s with s = a >> 31. Done in unsigned arithmetic
// so that the most negative value maps to itself instead of overflowing.
constexpr SLong AbsSign(SLong a) {
  const ULong s = static_cast<ULong>(a >> 31);
  return static_cast<SLong>((static_cast<ULong>(a) ^ s) - s);
}

constexpr SWord AbsSign(SWord a) {
  const UWord s = static_cast<UWord>(a >> 15);
  return static_cast<SWord>(static_cast<UWord>((static_cast<UWord>(a) ^ s) - s));
}

// The signed 64-bit product of two 32-bit values shifted right (arithmetically) by n.
constexpr SLong MulShift(SLong a, SLong b, int n) {
  return static_cast<SLong>((static_cast<SQuad>(a) * b) >> n);
}

// a * b / c with a 64-bit intermediate; the quotient truncates toward zero.
constexpr SLong MulDiv(SLong a, SLong b, SLong c) {
  return static_cast<SLong>((static_cast<SQuad>(a) * b) / c);
}

// (a << n) / b with a 64-bit unsigned intermediate.
constexpr ULong ShiftDiv(ULong a, int n, ULong b) {
  return static_cast<ULong>((static_cast<UQuad>(a) << n) / b);
}

namespace core {

// Rounds a Q30 product back to Q15.
constexpr SLong Q15Round(SLong a) {
  return (a + 0x4000) >> 15;
}

// Q15 product (a * b) >> 15 with a floor shift.
constexpr SLong Q15Mul(SLong a, SLong b) {
  return (a * b) >> 15;
}

// Rounded Q15 product (a * b + 0x4000) >> 15.
constexpr SLong Q15MulRound(SLong a, SLong b) {
  return (a * b + 0x4000) >> 15;
}

}  // namespace core
