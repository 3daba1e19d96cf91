/*
 * Keeps the battlefield words in static storage and lends the global-variable table their
 * addresses, so both work on one copy.
 */
#include "campaign/battle_globals.h"

#include <cstddef>

#include "world/global_vars.h"

namespace {
constexpr SLong kUnset = static_cast<SLong>(0x80000000u);

// Must stay a constant expression, or the constinit definition below fails to compile.
constexpr BattleGlobals UnsetBlock() {
  BattleGlobals block{};
  block.words.fill(kUnset);
  return block;
}
}  // namespace

// Constant-initialised: ready before any code runs.
constinit BattleGlobals Battle_Globals = UnsetBlock();

void InitGlobalVarTable() {
  for (int i = 0; i < BATTLE_GLOBAL_WORDS; ++i) {
    SetGlobalVarSlot(static_cast<ULong>(i), &Battle_Globals.words[static_cast<std::size_t>(i)], 0);
  }
  SetGlobalVarSlot(BATTLE_GLOBAL_WORDS, nullptr, 0);
}

namespace battle_globals {
void ResetForTests() {
  // Overwrites the words in place, so addresses already in the table stay valid.
  Battle_Globals = UnsetBlock();
}
}  // namespace battle_globals
