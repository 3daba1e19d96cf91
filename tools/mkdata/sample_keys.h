#pragma once
// The sample tree's key maps, written through the binding engine from the shipped defaults:
//
//   <folder>/KEYBOARD/default.txt   the default bindings as text
//   <folder>/KEYBOARD/keyb3d.bin    the binary key map a flight loads, with the fixed records
//   <folder>/SAVEGAME/inputcfg.dat  the input configuration of a machine without controllers

#include <string>

namespace mkdata {

constexpr const char* kKindKeyMap = "keymap";
constexpr const char* kDefaultKeysFile = "KEYBOARD/default.txt";
constexpr const char* kKeyb3dFile = "KEYBOARD/keyb3d.bin";
// The input configuration of a new installation on a machine with no controllers.
constexpr const char* kKindInputConfig = "inputcfg";
constexpr const char* kInputConfigFile = "SAVEGAME/inputcfg.dat";

// The text of "default.txt" and the bytes of "keyb3d.bin".
std::string SampleKeyText();
std::string SampleKeyb3dBytes();
std::string SampleInputConfigBytes();

}  // namespace mkdata
