#pragma once
// The fixed records of the binary key map around the player's bindings: before them the
// modifier keys (Alt, Ctrl and Shift select their states, Caps Lock and Shift are inert in the
// character states); after them the character-entry, menu-digit and mouse-button records,
// which a binding of the same key and state cannot override.

#include <span>

#include "input/key_state.h"

namespace key_map_records {

constexpr size_t kFixedModifierCount = 39;
constexpr size_t kFixedSuffixCount = 129;

std::span<const Keyb3dRecord> FixedModifierRecords();
std::span<const Keyb3dRecord> FixedSuffixRecords();

// The key word of a key code in a modifier state.
constexpr UWord KeyWord(int keyCode, int modifierState) {
  return static_cast<UWord>((keyCode & 0x3FF) + modifierState * 1024);
}

}  // namespace key_map_records
