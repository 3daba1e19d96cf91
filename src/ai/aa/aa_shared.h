#pragma once
// What the anti-aircraft guns' live list and their visits share: the reach added for waking a
// gun, the size of the known-aircraft table they walk, the trace channel of a visit, and the
// absolute value they measure with.

#include "core/types.h"

namespace aa {

inline constexpr SLong kWakeExtra = 400000;
inline constexpr SLong kAircraftWords = 128;
inline constexpr SLong kVisitChannel = 48;

inline SLong Abs(SLong v) {
  return v < 0 ? -v : v;
}

}  // namespace aa
