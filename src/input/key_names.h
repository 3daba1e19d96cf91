#pragma once
// Names of key codes: the keyboard's keys (the device's names where it has one, else a
// built-in English name), joystick buttons "A<n>_Fire", "A<n>_b<k>" and hat directions
// "H<n>_N" ... "H<n>_NW" of the first eight joysticks. The joined table lists the 126 nameable
// keyboard codes, then the 384 joystick names.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/types.h"

struct KeyName {
  std::string name;
  SLong code = 0;
};

namespace key_names {

constexpr size_t kKeyboardNameCount = 126;
constexpr size_t kJoystickNameCount = 384;
// The keyboard scan codes that have names, in table order.
extern const std::array<UByte, kKeyboardNameCount> kKeyboardCodes;

// The built-in name of a keyboard scan code, or null for a code without one.
const char* BuiltinKeyboardName(int scanCode);

// The keyboard device's name for a scan code, or nothing (the input devices install it).
struct KeyNameHooks {
  std::optional<std::string> (*keyboardName)(int scanCode) = [](int) {
    return std::optional<std::string>{};
  };
};
void SetKeyNameHooks(const KeyNameHooks& hooks);
const KeyNameHooks& GetKeyNameHooks();

// The joined table: keyboard names (device's first, built-in where it has none), then the
// joystick names. Every row has a name.
std::vector<KeyName> BuildJoinedNames();

// The hooks back to their defaults (tests).
void ResetForTests();

}  // namespace key_names
