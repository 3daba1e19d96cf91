#pragma once
// The bytes of an aircraft's animation block (AnimType 1, 159 bytes) that the movement code
// reads and writes. The shape fixes the rest of the layout; a group record standing for several
// aircraft (fly.numinsag non-zero) has a group block of its own instead.

#include "core/types.h"
#include "world/item.h"

namespace aircraft_anim {

constexpr int AIRCRAFT_ANIM_SIZE = 159;

enum AircraftAnimByte : int {
  ANIM_HEAD = 0,          // bits 4-5 itemstate (3 dead, 2 shot down in the air), bit 6 a flag
  ANIM_ELEVATOR_A = 107,  // elevator bytes, opposite signs
  ANIM_ELEVATOR_B = 108,
  ANIM_AILERON = 109,
  ANIM_RUDDER = 110,
  ANIM_PROPELLER_A = 127,  // 16-bit propeller-speed words
  ANIM_PROPELLER_B = 129,
  // The damage bytes, 0 intact to 255 destroyed; 245 and above counts as the part gone.
  LEFTWINGOUT = 144,
  LEFTWINGIN = 145,
  RIGHTWINGOUT = 146,
  RIGHTWINGIN = 147,
  ENGINELEFT = 148,
  ENGINERIGHT = 149,
  TAIL = 150,
  FINLEFT = 151,
  FINRIGHT = 152,
  FRONT = 153,
  LEFTWHEEL = 154,
  RIGHTWHEEL = 155,
  FUELTANK = 156,
  CANOPY = 157,
  Other = 158,
};

// The engine word of a group record's block.
constexpr int SAG_ANIM_ENGINE = 21;

// A damage byte at which the movement code treats the part as gone.
constexpr UByte PART_GONE = 245;

// Byte n of the item's block; 0 when the item has none or its block is shorter.
inline UByte Byte(const item& it, int n) {
  return n >= 0 && it.Anim.Holds(static_cast<size_t>(n)) ? *it.Anim.At(static_cast<size_t>(n))
                                                         : UByte{0};
}
inline void SetByte(item& it, int n, UByte value) {
  if (n >= 0 && it.Anim.Holds(static_cast<size_t>(n))) *it.Anim.At(static_cast<size_t>(n)) = value;
}
// The 16-bit little-endian word at byte n.
inline void SetWord(item& it, int n, UWord value) {
  if (n < 0 || !it.Anim.Holds(static_cast<size_t>(n), 2)) return;
  UByte* p = it.Anim.At(static_cast<size_t>(n));
  p[0] = static_cast<UByte>(value & 0xff);
  p[1] = static_cast<UByte>(value >> 8);
}
inline UWord Word(const item& it, int n) {
  if (n < 0 || !it.Anim.Holds(static_cast<size_t>(n), 2)) return 0;
  const UByte* p = it.Anim.At(static_cast<size_t>(n));
  return static_cast<UWord>(p[0] | (p[1] << 8));
}

}  // namespace aircraft_anim
