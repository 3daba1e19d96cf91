#pragma once
// The sample tree's key maps, written through the binding engine from the shipped defaults:
//
//   <folder>/KEYBOARD/default.txt   the default bindings as text
//   <folder>/KEYBOARD/keyb3d.bin    the binary key map a flight loads, with the fixed records

#include <string>

namespace mkdata {

constexpr const char* kKindKeyMap = "keymap";
constexpr const char* kDefaultKeysFile = "KEYBOARD/default.txt";
constexpr const char* kKeyb3dFile = "KEYBOARD/keyb3d.bin";

// The text of "default.txt" and the bytes of "keyb3d.bin".
std::string SampleKeyText();
std::string SampleKeyb3dBytes();

}  // namespace mkdata
