// The pilot's flying skill.

#include "world/flying_factor.h"

#include <algorithm>

#include "world/item_air_struc.h"

namespace {
constexpr UByte LUFTWAFFE = 2;
constexpr SLong LUFTWAFFE_BONUS = 60;
}  // namespace

SLong FlyingFactor(const AirStruc& aircraft) {
  SLong skill = aircraft.ai.combatskill;
  if (aircraft.Nationality() == LUFTWAFFE) skill += LUFTWAFFE_BONUS;
  // Only the top is bounded: a Luftwaffe skill of 210 becomes 270 and returns 255, while 100
  // returns 160.
  return std::min<SLong>(skill, 255);
}
