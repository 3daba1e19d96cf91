#pragma once
// Binary angles as the AI's routines count them: a whole turn is 65536, so a half turn is 32768
// and a quarter turn 16384; and the signed reading of an angle, -32768..32767.

#include "core/angles.h"
#include "core/types.h"

namespace ai {

inline constexpr SLong kHalfTurn = 32768;
inline constexpr SLong kQuarterTurn = 16384;

// The angle read as a signed number.
inline SLong Signed(Angles a) {
  return AngleSigned(a);
}

// An angle held in a plain number, wrapped to the signed range.
inline SLong WrapSigned(SLong angle) {
  return AngleSigned(ANGLES(angle));
}

}  // namespace ai
