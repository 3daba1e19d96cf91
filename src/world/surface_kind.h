#pragma once
// The groups of the landscape's surface types that the movement and effects code tells apart
// (the type is the low five bits of what groundLevelWithSurface gives), and the least contact
// test of an aircraft with the ground.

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
// 15, 23, 25 and 26: raised ground (buildings, walls, woods) that a fast wheel crashes on.
constexpr bool IsRaised(SLong type) {
  return type == 15 || type == 23 || type == 25 || type == 26;
}
// A wheel finds nothing to stand on (the water types).
constexpr bool GivesNoWheelContact(SLong type) {
  return IsWater(type);
}
// The side or rolling load, in percent of the aircraft's weight, that a wheel stands on the
// ground of the type: fields 150, rough ground 75, soft ground 50. 0: the ground sets no limit.
constexpr SLong WheelTolerance(SLong type) {
  if ((type >= 0 && type <= 4) || (type >= 10 && type <= 14)) return 150;
  if (type >= 5 && type <= 9) return 75;
  if ((type >= 17 && type <= 19) || type == 28) return 50;
  return 0;
}

// What the contact test of an aircraft gives: nothing, a touch, or the crash (the death
// movecode) it suffers.
enum Contact : SLong {
  NO_CONTACT = 0,
  TOUCHING = 1,
  CRASH_TUMBLE = 22,  // the airframe struck the ground
  CRASH_WATER = 29,   // it came down on water
};
// The contact of an aircraft whose wheels reach down to the height `wheels` and whose airframe
// to `airframe` (world cm) over ground at `ground` of the type.
constexpr SLong ContactKind(SLong wheels, SLong airframe, SLong ground, SLong type) {
  if (wheels > ground && airframe > ground) return NO_CONTACT;
  if (IsWater(type & TYPE_BITS)) return CRASH_WATER;
  if (airframe < ground) return CRASH_TUMBLE;
  return TOUCHING;
}
}  // namespace surface_kind
