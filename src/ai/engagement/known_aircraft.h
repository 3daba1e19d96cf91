#pragma once
// The AI's table of known aircraft (ACArray): 128 aircraft pointers, null for a free entry, in
// no order. The mobile lists register the aircraft the AI should see; the table is cleared when
// the AI global starts or ends with an instance (ResetAI).
//
// Beside it lie the area-cover slots: two cover-item UIDs per target area, filled from a
// constant table on first use and kept for the program's run.

#include "core/types.h"

class AirStruc;
struct Coords3D;

namespace known_aircraft {

constexpr int kEntries = 128;

// Enters the aircraft in a free entry, searching down from a random start, then down from the
// top. An aircraft already known ("Added AC already known") is re-entered once; a full table
// ("Aircraft array is full!") leaves it out. Each is a warning once per session.
bool Add(AirStruc* aircraft);
// Frees the first entry (searching 127 down to 0) that holds the aircraft; false when none.
bool Remove(AirStruc* aircraft);
// Every entry holding the aircraft holds the replacement instead (null frees it).
void Replace(AirStruc* aircraft, AirStruc* replacement);
// Entry n (0-127); null for a free entry or an index outside the table.
AirStruc* At(SLong n);
// Entry n (0-127) holds the aircraft (null frees it); false for an index outside the table.
// The host's state transfer rebuilds the table entry by entry.
bool Set(SLong n, AirStruc* aircraft);
// Every entry free.
void Clear();
// A new session: each of the two warnings of Add may be given once more.
void NewSession();

// The area-cover slots.
// Area UIDs 0x3460..0x346F and from 0x3470 have two slots each; anything else has none.
constexpr UWord kAreaUnset = 0x3FFF;
// The UID of cover item slot (0 or 1) of the area when the point lies inside that item's cover
// (a cone reaching about 21.05 times the point's height), else 0. The area itself for 0 and
// 0x3FFF.
UWord FindAreaCover(const Coords3D& point, UWord area, int slot);
// The first of the area's two cover items (FindAreaCover) that is a living item; 0x3FFF passed
// through, 0 for no area or none alive.
UWord FindAreaCoverAircraft(const Coords3D& point, UWord area);
// The cover slot's UID (0 none) without the cone test; 0 for an area outside the slots or a
// slot other than 0 and 1.
UWord AreaCoverSlot(UWord area, int slot);

void ResetForTests();

}  // namespace known_aircraft
