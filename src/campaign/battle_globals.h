#pragma once
// The campaign's block of battlefield globals: one 32-bit word for each of the global-variable
// slots 0 to 205 that battlefields read and set by number (slot 206 names no word). The campaign
// sets them for the package being flown; what each means is the campaign's. Known uses: 1 and 2
// package values, 3 to 12 the targets of the current package, 194 the mission's start time in
// seconds, 199 to 202 the tracked convoy being loaded, 203 the first waypoint of the last route
// the campaign loader made.

#include <array>

#include "core/types.h"

constexpr int BATTLE_GLOBAL_WORDS = 206;

struct BattleGlobals {
  std::array<SLong, BATTLE_GLOBAL_WORDS> words;
};

extern BattleGlobals Battle_Globals;

// Points slots 0 to 205 of the battlefield global-variable table at the block's words, each as
// the whole word, and leaves slot 206 without one. Run once at start-up.
void InitGlobalVarTable();

namespace battle_globals {
// Every word unset (0x80000000), as at start-up.
void ResetForTests();
}  // namespace battle_globals
