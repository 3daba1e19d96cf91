#pragma once
// Table square root and inverse square root of floats: two integer operations and one read
// of a 65536-entry mantissa table, for per-vertex and per-item code (the 3D library, the 3D
// engine, sound, views and the flight model share it). About 15 mantissa bits of accuracy.
//
// The table is filled on first use (the fill is thread-safe and happens once per run) and
// never changes afterwards, so there is nothing to reset.

#include "core/types.h"

namespace fast_sqrt {
// The 23 mantissa bits of the square root for index (low exponent bit, top 15 mantissa bits):
// entry 32768 + i is sqrt(1 + i/32768), entry i sqrt(2 (1 + i/32768)).
const ULong* MantissaTable();
}  // namespace fast_sqrt

// Square root of a non-negative normal float; exactly 0 for +0. Negative and denormal
// arguments are outside its range.
float FastSqrt(float v);
// 1 / sqrt(v) to the same accuracy; 0 for +0.
float FastInvSqrt(float v);
