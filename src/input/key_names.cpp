/*
 * Produces one list of names and codes for the keyboard keys, joystick buttons and hat directions.
 * Keyboard names come from a replaceable hook, with a built-in table filling in where the hook has
 * none; joystick names are made from their numbers. The hooks are shared by the whole program and
 * are consulted each time the list is built, so they must be set before that.
 */
#include "input/key_names.h"

#include <cstdio>

namespace key_names {

// The order here is the order of the keyboard rows in the joined list. Each code needs a row in
// kBuiltinNames, because BuildJoinedNames uses the fallback name without a null check.
const std::array<UByte, kKeyboardNameCount> kKeyboardCodes = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,
    37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,
    55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,
    73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  86,  87,  88,  144, 153, 156, 157,
    160, 161, 162, 164, 174, 176, 178, 181, 183, 184, 197, 199, 200, 201, 203, 205, 207, 208,
    209, 210, 211, 219, 220, 221, 222, 223, 227, 229, 230, 231, 232, 233, 234, 235, 236, 237,
};

namespace {

struct BuiltinName {
  UByte code;
  const char* name;
};

// The names the SDL keyboard layer gives the same keys (its scan code names), so that the
// built-in names match what the device reports where it can.
constexpr BuiltinName kBuiltinNames[] = {
    {1, "Escape"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "-"},
    {13, "="},
    {14, "Backspace"},
    {15, "Tab"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "["},
    {27, "]"},
    {28, "Return"},
    {29, "Left Ctrl"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, ";"},
    {40, "'"},
    {41, "`"},
    {42, "Left Shift"},
    {43, "\\"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, ","},
    {52, "."},
    {53, "/"},
    {54, "Right Shift"},
    {55, "Keypad *"},
    {56, "Left Alt"},
    {57, "Space"},
    {58, "CapsLock"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "Numlock"},
    {70, "ScrollLock"},
    {71, "Keypad 7"},
    {72, "Keypad 8"},
    {73, "Keypad 9"},
    {74, "Keypad -"},
    {75, "Keypad 4"},
    {76, "Keypad 5"},
    {77, "Keypad 6"},
    {78, "Keypad +"},
    {79, "Keypad 1"},
    {80, "Keypad 2"},
    {81, "Keypad 3"},
    {82, "Keypad 0"},
    {83, "Keypad ."},
    {86, "NonUSBackslash"},  // SDL has no name for the extra key of European keyboards
    {87, "F11"},
    {88, "F12"},
    {144, "AudioPrev"},
    {153, "AudioNext"},
    {156, "Keypad Enter"},
    {157, "Right Ctrl"},
    {160, "AudioMute"},
    {161, "Calculator"},
    {162, "AudioPlay"},
    {164, "AudioStop"},
    {174, "VolumeDown"},
    {176, "VolumeUp"},
    {178, "AC Home"},
    {181, "Keypad /"},
    {183, "PrintScreen"},
    {184, "Right Alt"},
    {197, "Pause"},
    {199, "Home"},
    {200, "Up"},
    {201, "PageUp"},
    {203, "Left"},
    {205, "Right"},
    {207, "End"},
    {208, "Down"},
    {209, "PageDown"},
    {210, "Insert"},
    {211, "Delete"},
    {219, "Left GUI"},
    {220, "Right GUI"},
    {221, "Application"},
    {222, "Power"},
    {223, "Sleep"},
    {227, "Wake"},  // nor for the wake key
    {229, "AC Search"},
    {230, "AC Bookmarks"},
    {231, "AC Refresh"},
    {232, "AC Stop"},
    {233, "AC Forward"},
    {234, "AC Back"},
    {235, "Computer"},
    {236, "Mail"},
    {237, "MediaSelect"},
};
// Compares only the number of rows, not the codes, so a code changed in one table must be changed
// by hand in the other.
static_assert(sizeof kBuiltinNames / sizeof kBuiltinNames[0] == kKeyboardNameCount);

KeyNameHooks g_keyNameHooks;

// Clockwise from north in steps of 45 degrees. The position is added to the hat's key code, so
// reordering would attach names to the wrong directions.
constexpr const char* kHatDirections[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr int kJoysticks = 8;
constexpr int kButtonsPerJoystick = 40;
// Eight joysticks of 40 buttons take codes 260 to 579, so the hats can begin at 580 and run to
// 643. More joysticks or buttons would run into the hat codes.
constexpr int kFirstButtonCode = 260;
constexpr int kFirstHatCode = 580;

}  // namespace

// Searches the table row by row and gives null for a code without a row.
const char* BuiltinKeyboardName(int scanCode) {
  for (const BuiltinName& b : kBuiltinNames) {
    if (b.code == scanCode) return b.name;
  }
  return nullptr;
}

// Keeps a copy of the hooks. A list that was built earlier does not change; only later builds use
// the new ones.
void SetKeyNameHooks(const KeyNameHooks& hooks) {
  g_keyNameHooks = hooks;
}

// Refers to the live hooks, so a caller who wants to put them back later must copy them before
// calling SetKeyNameHooks.
const KeyNameHooks& GetKeyNameHooks() {
  return g_keyNameHooks;
}

// Each call builds a new list: first the keyboard, then all the buttons, then all the hats. Codes
// rise throughout, from 1 to 643.
std::vector<KeyName> BuildJoinedNames() {
  std::vector<KeyName> names;
  names.reserve(kKeyboardNameCount + kJoystickNameCount);
  for (const UByte code : kKeyboardCodes) {
    // A key the device cannot name takes the built-in name: an empty row would end every
    // lookup before the later keys and the joysticks.
    std::optional<std::string> name = g_keyNameHooks.keyboardName(code);
    // A missing name and an empty one are treated alike. After this line the optional holds a
    // value, which the move below depends on.
    if (!name || name->empty()) name = BuiltinKeyboardName(code);
    names.push_back({std::move(*name), code});
  }
  char text[32];  // room for any int the format could be given
  for (int n = 1; n <= kJoysticks; ++n) {
    for (int b = 0; b < kButtonsPerJoystick; ++b) {
      // Button 0 is named as the trigger and the others by number: A1_Fire has code 260, and A2_b3
      // has 260 + 40 + 3 = 303.
      if (b == 0) {
        std::snprintf(text, sizeof text, "A%d_Fire", n);
      } else {
        std::snprintf(text, sizeof text, "A%d_b%d", n, b);
      }
      names.push_back({text, kFirstButtonCode + kButtonsPerJoystick * (n - 1) + b});
    }
  }
  for (int n = 1; n <= kJoysticks; ++n) {
    for (int d = 0; d < 8; ++d) {
      std::snprintf(text, sizeof text, "H%d_%s", n, kHatDirections[d]);
      // Each hat takes eight codes in a row: H3_SE is 580 + 8 * 2 + 3 = 599.
      names.push_back({text, kFirstHatCode + 8 * (n - 1) + d});
    }
  }
  return names;
}

void ResetForTests() {
  // Assigning a fresh object drops whatever hooks a test has set and brings back the default ones.
  g_keyNameHooks = KeyNameHooks{};
}

}  // namespace key_names
