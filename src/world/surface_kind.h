#pragma once
// The groups of the landscape's surface types that the movement and effects code tells apart
// (the type is the low five bits of what groundLevelWithSurface gives).

#include "core/types.h"

namespace surface_kind {
constexpr SLong TYPE_BITS = 31;
// 20 and 21: water.
constexpr bool IsWater(SLong type) {
  return type == 20 || type == 21;
}
// 22-27, 29 and 31: hard ground.
constexpr bool IsHard(SLong type) {
  return (type >= 22 && type <= 27) || type == 29 || type == 31;
}
}  // namespace surface_kind
