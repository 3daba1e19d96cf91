#pragma once
// The damage bytes of an aircraft as the AI judges them (AnyDamage, AircraftDamaged and
// FighterDamaged are declared with the other combat judgements in combat_tests.h).
//
// A full aircraft keeps fifteen damage bytes (LEFTWINGOUT to Other); an aircraft whose shape
// has no full damage animation, and a group record standing for several aircraft, keep seven:
// left wing outer and inner, right wing outer and inner, the two engines and Other. The
// player's ghost aircraft is judged on the bytes of the seen aircraft, in the layout of the
// ghost.

#include <array>

#include "core/types.h"

class AirStruc;

namespace ai {

struct DamageBytes {
  bool valid = false;  // false: no block, or a block too small for the layout
  bool full = false;   // the fifteen-byte layout
  // Full: LEFTWINGOUT .. Other in order. Short: the seven bytes in their order.
  std::array<int, 15> byte{};
  int count = 0;
};

// The short layout's place in the animation block.
inline constexpr int kShortDamageFirst = 24;
inline constexpr int kShortDamageCount = 7;
inline constexpr int kShortOtherIndex = 6;

// The damage bytes in the layout the aircraft's shape has (fullLayout: whether it has the full
// damage animation).
DamageBytes ReadDamage(const AirStruc& aircraft, bool fullLayout);
// The layout of AnyDamage and AircraftDamaged: short for a group record or a shape without the
// full damage animation.
DamageBytes ReadDamage(const AirStruc& aircraft);
// The sum of the four wing bytes (0 for no block).
int WingDamageSum(const AirStruc& aircraft);

}  // namespace ai
