#pragma once
// The key-command state: which commands the player is giving. Two bits per command: bit
// 2 x id is on while the command's key is held, bit 2 x id + 1 is the pressed latch, set when
// the key goes down and cleared by the first reader. Callers pass the command bit (KeyBit).
// Readers run on the move-cycle thread and the draw thread; each bit changes atomically.
//
// A key table turns a key code (0-767: scan codes, mouse buttons, joystick buttons and hats)
// and the current modifier state (0-7) into a command bit; the device polling feeds KeyDown and
// KeyUp, which act only while the 3D input flag is set. The table comes from "keyb3d.bin".
//
//   if (Key_Tests.KeyPressed(KeyBit(PAUSEKEY))) ...

#include <array>
#include <atomic>
#include <cstddef>

#include "core/types.h"

// Command ids of the key-command table that the 3D host and the player's controls read.
enum KeyCommandId : int {
  RPM_10 = 16,  // RPM_10 to RPM_90 follow one another: throttle presets 10 % to 90 %
  RPM_20 = 17,
  RPM_30 = 18,
  RPM_40 = 19,
  RPM_50 = 20,
  RPM_60 = 21,
  RPM_70 = 22,
  RPM_80 = 23,
  RPM_90 = 24,
  RPM_00 = 25,
  RPM_UP = 26,
  RPM_DOWN = 27,
  // No names in the table: throttle up and down by 10 %.
  RPM_UP10 = 28,
  RPM_DOWN10 = 29,
  MAXPROPPITCH = 30,
  MINPROPPITCH = 31,
  PROPPITCHUP = 32,
  PROPPITCHDOWN = 33,
  ROTDOWN = 44,
  ROTUP = 45,
  ROTRIGHT = 46,
  ROTLEFT = 47,
  SCREENSHOT = 55,
  SHOOT = 56,
  PAUSEKEY = 57,
  RESETVIEW = 65,
  PADLOCKTOG = 82,
  ACCELKEY = 130,
  CHEATLIFTKEY = 132,
  DROPBOMB = 140,
  NEXTSHAPEUP = 144,  // held: the field of view narrows
  NEXTSHAPEDN = 145,  // held: the field of view widens
  ELEVTRIMUP = 146,
  ELEVTRIMDOWN = 147,
  AILTRIMUP = 148,
  AILTRIMDOWN = 149,
  RUDTRIMUP = 150,
  RUDTRIMDOWN = 151,
  LEFTWHEELBRAKE = 157,
  RIGHTWHEELBRAKE = 158,
  CYCLEENGINES = 159,
  FUELGUAGESELECTOR = 160,
  LASTWEAPON = 161,
  NEXTWEAPON = 162,
  RELOADWEAPON = 163,
  DUMPWEAPONS = 164,
  RESURRECTKEY = 165,
  SUICIDE = 186,
  EJECTPILOT = 217,
  EXITKEY = 225,
  SPINRECOVERY = 226,  // held: the player's wing damping lowered to help out of a spin
  RECORDTOGGLE = 232,
  RESETRECORD = 233,
  ACCELKEY2 = 234,
  CYCLETHROUGHWEAPONS = 246,
  MENUSELECT = 257,
  EMERGENCYGEAR = 261,
  RESETALLTRIM = 262,
  ELEVATOR_BACK = 263,
  ELEVATOR_FORWARD = 264,
  AILERON_RIGHT = 265,
  AILERON_LEFT = 266,
  RUDDER_LEFT = 267,
  RUDDER_RIGHT = 268,
  SENS_UP = 269,
  SENS_DOWN = 270,
  MOUSEMODETOGGLE = 271,
  // The music player's remote control.
  MEDIA_PREV = 273,
  MEDIA_START = 274,
  MEDIA_STOP = 275,
  MEDIA_NEXT = 276,
  MEDIA_VOLUP = 277,
  MEDIA_VOLDOWN = 278,
  // Has no name in the table: toggles the profiler's display.
  PROFILER_TOGGLE = 290,
  FK_THROTTLE0 = 300,
  FK_THROTTLE1 = 301,
  FK_PROPPITCH0 = 302,
  FK_PROPPITCH1 = 303,
  FK_ELEVATORTRIM = 304,
  FK_RUDDERTRIM = 305,
  FK_PRIMER0 = 311,
  FK_PRIMER1 = 312,
  FK_FUELCOCK1 = 313,
  FK_FUELCOCK2 = 314,
  FK_ENGINESTARTER0 = 317,
  FK_ENGINESTARTER1 = 318,
  FK_BOOSTCUTOUT = 319,
  FK_MAG01 = 320,
  FK_MAG02 = 321,
  FK_MAGS1 = 322,
  FK_MAGS2 = 323,
  RPM_ZERO = 324,
  FOV_SMALL = 326,
  FOV_MEDIUM = 327,
  FOV_LARGE = 328,
  FOV_TOGGLE = 329,
  FOV_JIB01 = 331,  // held: the field of view sweeps between its limits
  CHEATDOWNKEY = 332,
  // No names in the table: the cockpit's two mixture-like levers.
  FK_MIXTURE0 = 347,
  FK_MIXTURE1 = 348,
};

constexpr int KeyBit(int commandId) {
  return 2 * commandId;
}

// One record of the binary key map: key word (bits 0-9 key code, bits 10-15 modifier state)
// and the command bit it selects.
struct Keyb3dRecord {
  UWord key = 0;
  UWord command = 0;
};

// Modifier states of the key table.
constexpr int MODSTATE_NONE = 0;
constexpr int MODSTATE_ALT = 2;
constexpr int MODSTATE_CTRL = 3;
constexpr int MODSTATE_SHIFT = 4;

class keytests {
 public:
  // Command bits, held bits and latches together.
  static constexpr int kBitCount = 1544;
  // Key codes and modifier states of the key table.
  static constexpr int kKeyCodes = 768;
  static constexpr int kModifierStates = 8;
  // Command bits below this select a modifier state (bit / 2); below kFirstCommandBit they
  // are stored but do nothing.
  static constexpr int kFirstInertBit = 16;
  static constexpr int kFirstCommandBit = 32;

  // The key table from binary key-map records: clears the table and every bit first; a record
  // whose key code, modifier state or latch bit lies outside the table, or whose command bit
  // is odd (no command's held bit), is skipped, and a
  // record of command bit 0 ends the list (the first record is always taken).
  void Reg3dConv(const Keyb3dRecord* records, size_t count);
  // The key device's events (key codes 0-767; others are ignored). Both act only while the
  // 3D input flag is set.
  void KeyDown(int keyCode);
  void KeyUp(int keyCode);
  // The command bit of a key in a modifier state; 0 outside the table.
  UWord TableEntry(int keyCode, int modifierState) const;
  int ModifierState() const { return modifier_.load(); }
  bool Loaded() const { return loaded_.load(); }

  // True once per press: tests and clears the pressed latch.
  bool KeyPressed(int bit);
  // True while held, and once more for a press released before anybody looked.
  bool KeyHeld(int bit);
  // Sets or clears the held bit and the pressed latch.
  void SetKeyState(int bit, bool held, bool pressed);
  // Every bit clear, and the keyboard sensitivity back to its start.
  void Clear();
  // The key table empty, the modifier state 0, not loaded, every bit clear.
  void ClearTable();

  // The keyboard sensitivity of the control keys, 1 to 4 (shared by the whole game); a
  // level outside that range is brought into it.
  static constexpr int kMinSensitivity = 1;
  static constexpr int kMaxSensitivity = 4;
  int Sensitivity() const { return sensitivity_.load(); }
  void SetSensitivity(int level);

 private:
  static constexpr int kWords = (kBitCount + 31) / 32;
  // Test-and-clear / set / clear of one bit; false for a bit outside the set.
  bool TestAndClear(int bit);
  bool TestAndSet(int bit);
  bool Test(int bit) const;
  void Assign(int bit, bool on);

  std::array<std::atomic<ULong>, kWords> bits_{};
  // Written when a flight starts, read by the device polling.
  std::array<std::atomic<UWord>, kKeyCodes * kModifierStates> table_{};
  std::atomic<int> modifier_{0};
  std::atomic<bool> loaded_{false};
  std::atomic<int> sensitivity_{kMaxSensitivity};
};

extern keytests Key_Tests;

// Loads the 3D key bindings, "KEYBOARD\\keyb3d.bin" under the data root, into the key table
// (the file number names the same file in the file tables). A missing file leaves the table.
void LoadKeyb3d(UWord fileNumber);
// The key table from the bytes of a binary key map: at most kKeyb3dMaxBytes are read, a
// trailing part record is ignored.
constexpr size_t kKeyb3dMaxBytes = 65536;
void Keyb3dFromBytes(const UByte* data, size_t size);

// Keys act only while the 3D input flag is set; every 3D teardown clears it.
void Set3dInputFlag(bool on);
bool Get3dInputFlag();

namespace key_state {
// Every bit and the 3D input flag clear.
void ResetForTests();
}  // namespace key_state
