#pragma once
// Battlefield global variables: 207 numbered slots, each naming a bit field of a 32-bit word of
// the campaign's block of battlefield globals. Battlefields read them through global references
// and set them with set-value statements; the campaign sets them for the package being flown.
// The campaign fills the table once at start-up (InitGlobalVarTable); slot 206 names no word.
//
// A slot's bit information: bits 0-4 w, bits 5-9 s. The field is the w - 1 bits from bit s;
// w = 0 means the whole word.
//
// No lock: the table and the words are used by the thread that runs the campaign and the
// battlefield loads.

#include "core/types.h"

constexpr int GLOBAL_VAR_COUNT = 207;
// The mission's start time in seconds of the day, which starts the instance clock.
constexpr int GLOBAL_MISSION_START_SECONDS = 194;
// The movecode of ground items that the battlefield gives none: taxiing while the campaign's
// battlefields load, waiting on this slot after the load. Such items wait in the global
// reference movecode until the battlefield's events write a movecode here.
constexpr int GLOBAL_DEFAULT_MOVECODE = 198;

struct GlobalVarSlot {
  SLong* word = nullptr;  // null for a slot without a word
  UWord bitinfo = 0;
};

// True for an index of the table (0 to 206).
constexpr bool IsGlobalVarIndex(ULong index) {
  return index < static_cast<ULong>(GLOBAL_VAR_COUNT);
}

// Points a slot at a word; false (nothing changed) for an index outside the table.
bool SetGlobalVarSlot(ULong index, SLong* word, UWord bitinfo = 0);
GlobalVarSlot GetGlobalVarSlot(ULong index);

// Stores v into the slot's field; false (nothing written) for an index outside the table or a
// slot without a word.
bool SetGlobalVar(ULong index, SLong v);
// The address of a shared cell holding the field's value, read at once (the next call overwrites
// it); for a slot without a word or an index outside the table, the constant unset cell.
const SLong* GetGlobalVar(ULong index);
inline SLong GlobalVarValue(ULong index) {
  return *GetGlobalVar(index);
}

// Globals 13 to 39 hold the UIDs of a route's special waypoints. Clear sets them all to 0; Mark
// stores -n into every global n of them that is 0, and Unmark clears every one that still holds
// -n: the loader unmarks them before it picks a file and marks them after, so that a global not
// set yet holds its own negative number.
constexpr ULong GLOBAL_FIRST_SPECIAL = 13;
constexpr ULong GLOBAL_LAST_SPECIAL = 39;
void ClearSpecialGlobals();
void MarkSpecialGlobals();
void UnmarkSpecialGlobals();

namespace global_vars {
// Every slot without a word, the result cell cleared.
void ResetForTests();
}  // namespace global_vars
