#pragma once
// The read-only tables behind the angle and fixed-point routines.

#include "core/types.h"

namespace math_tables {

// sin(i * 2pi / 1024) * 32767 truncated toward zero; 1024 entries make a turn and the extra
// 256 let the cosine of angle a be read as entry (a >> 6) + 256.
inline constexpr int SINE_ENTRIES = 1280;
extern const SWord SINE_TABLE[SINE_ENTRIES];

// atan(i / 256) in angle units, rounded; the last entry repeats 8192 so that interpolation at
// i = 256 stays inside.
inline constexpr int ARCTAN_ENTRIES = 258;
extern const SWord ARCTAN_TABLE[ARCTAN_ENTRIES];

// sqrt(1 - (i / 256)^2) * 32767 truncated: the Q15 height of a unit circle.
inline constexpr int CIRCLE_ENTRIES = 257;
extern const SWord CIRCLE_TABLE[CIRCLE_ENTRIES];

extern const SWord MONTH_LENGTHS[12];

extern const float IDENTITY_3F[9];

}  // namespace math_tables
