#pragma once
// The block of a destroyed aircraft's falling wreck, filled from the aircraft's own: its state,
// its trail launcher (the trail goes with the wreck), which of its trails were running, whether
// a bomb station had emptied, the two-state part, the propeller word and its damage bytes. The
// aircraft's trails are released.

#include <cstddef>

#include "core/types.h"

class AirStruc;
class item;

namespace dead_aircraft_anim {

// Byte offsets of the wreck's block (animation type 2, 31 bytes).
constexpr int WRECK_ANIM_SIZE = 31;
constexpr int WRECK_LAUNCHER = 1;    // 20 bytes: the aircraft's fifth launcher record
constexpr int WRECK_PROPELLER = 21;  // the aircraft's bytes 127-128
constexpr int WRECK_FLAGS = 23;
constexpr int WRECK_PARTS = 24;  // the aircraft's bytes 144-149
constexpr int WRECK_OTHER = 30;  // the aircraft's byte 158

// WRECK_FLAGS bits: 0 the two-state part was open, 1 byte 141 bit 1, 2 a bomb station was
// empty, 3-6 launcher records 0-3 held a running trail.
constexpr int FLAG_PART_OPEN = 0x01;
constexpr int FLAG_141 = 0x02;
constexpr int FLAG_BOMBS_GONE = 0x04;
constexpr int FLAG_TRAIL_FIRST = 0x08;

// The wreck's block (size bytes, of the wreck shape's animation type) filled from the aircraft's:
// its itemstate always; for animation type 1 a copy of the aircraft's block, else, with room
// for it, the wreck layout above. The aircraft is left as it is.
void FillWreckBlock(UByte* wreck, SLong size, SWord animType, const AirStruc& aircraft);
// Common3d::InitDeadAircraftAnim: FillWreckBlock, then the aircraft's trail handed over (its
// fifth record's handle cleared), its trails released and its sliding bit (byte 142 bit 6)
// cleared. A wreck whose shape has the aircraft's own block (animation
// type 1) takes a copy of the aircraft's block; a smaller block takes what it has room for.
void InitDeadAircraftAnim(item* wreck, AirStruc* aircraft);
// The reverse, for an aircraft that takes over a wreck's state (a wreck block of at least
// WRECK_ANIM_SIZE bytes): the itemstate, the trail launcher (keeping the aircraft's launcher
// index; the wreck's handle is cleared), the trail records that ran reset to idle trails, the
// bomb stations emptied, the two-state part, the damage bytes, byte 158, byte 141 bit 1 and the
// propeller word. Nothing for a shorter block or an aircraft without its whole block.
void ApplyCompactAircraftState(UByte* wreck, size_t wreckSize, AirStruc* aircraft);

}  // namespace dead_aircraft_anim
