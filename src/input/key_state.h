#pragma once
// The key-command state: which commands the player is giving. Two bits per command: bit
// 2 x id is on while the command's key is held, bit 2 x id + 1 is the pressed latch, set when
// the key goes down and cleared by the first reader. Callers pass the command bit (KeyBit).
// Readers run on the move-cycle thread and the draw thread; each bit changes atomically.
//
//   if (Key_Tests.KeyPressed(KeyBit(PAUSEKEY))) ...

#include <array>
#include <atomic>

#include "core/types.h"

// Command ids of the key-command table that the 3D host reads.
enum KeyCommandId : int {
  RPM_00 = 25,
  SCREENSHOT = 55,
  SHOOT = 56,
  PAUSEKEY = 57,
  RESETVIEW = 65,
  PADLOCKTOG = 82,
  ACCELKEY = 130,
  SUICIDE = 186,
  EJECTPILOT = 217,
  EXITKEY = 225,
  RECORDTOGGLE = 232,
  RESETRECORD = 233,
  MENUSELECT = 257,
  MOUSEMODETOGGLE = 271,
  // Has no name in the table: toggles the profiler's display.
  PROFILER_TOGGLE = 290,
};

constexpr int KeyBit(int commandId) {
  return 2 * commandId;
}

class keytests {
 public:
  // Command bits, held bits and latches together.
  static constexpr int kBitCount = 1544;

  // True once per press: tests and clears the pressed latch.
  bool KeyPressed(int bit);
  // True while held, and once more for a press released before anybody looked.
  bool KeyHeld(int bit);
  // Sets or clears the held bit and the pressed latch.
  void SetKeyState(int bit, bool held, bool pressed);
  // Every bit clear.
  void Clear();

 private:
  static constexpr int kWords = (kBitCount + 31) / 32;
  // Test-and-clear / set / clear of one bit; false for a bit outside the set.
  bool TestAndClear(int bit);
  bool Test(int bit) const;
  void Assign(int bit, bool on);

  std::array<std::atomic<ULong>, kWords> bits_{};
};

extern keytests Key_Tests;

// Loads the 3D key bindings of the file number into the key table.
void LoadKeyb3d(UWord fileNumber);

// Keys act only while the 3D input flag is set; every 3D teardown clears it.
void Set3dInputFlag(bool on);
bool Get3dInputFlag();

namespace key_state {
// Every bit and the 3D input flag clear.
void ResetForTests();
}  // namespace key_state
