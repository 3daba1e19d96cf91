#pragma once
// The AI's table of known aircraft (ACArray): 128 aircraft pointers, null for a free entry.
// The mobile lists register the aircraft the AI should see; the table is cleared when the AI
// global starts or ends with an instance.

#include "core/types.h"

class AirStruc;

namespace known_aircraft {

constexpr int kEntries = 128;

// Enters the aircraft in the first free entry. An aircraft already known ("Added AC already
// known") and a full table ("Aircraft array is full!") are reported as warnings; nothing changes.
void Add(AirStruc* aircraft);
// False when the aircraft is not in the table.
bool Remove(AirStruc* aircraft);
// Every entry holding the aircraft holds the replacement instead (null frees it).
void Replace(AirStruc* aircraft, AirStruc* replacement);
// Entry n (0-127); null for a free entry or an index outside the table.
AirStruc* At(SLong n);
// Every entry free.
void Clear();

void ResetForTests();

}  // namespace known_aircraft
