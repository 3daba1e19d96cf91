// "KEYBOARD\keyb3d.bin" as a flight loads it: the key table keeps only records inside it (key
// codes below 768, modifier states below 8, even command bits whose latches lie inside the bit
// set), and every key code then pressed and released, under each modifier the table can
// select, leaves the modifier state inside 0-7 and no command held.

#include <cstddef>
#include <cstdint>

#include "core/debug_log.h"
#include "fuzz_support.h"
#include "input/key_state.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz::ResetCommonState();
    DebugLog::StartSession(fuzz::TempDir());
    return true;
  }();
  (void)ready;
  fuzz::WriteTemp("KEYBOARD/keyb3d.bin", data, size);
  key_state::ResetForTests();
  LoadKeyb3d(0x7501);
  Check(Key_Tests.Loaded());
  for (int key = 0; key < keytests::kKeyCodes; ++key) {
    for (int s = 0; s < keytests::kModifierStates; ++s) {
      const int bit = Key_Tests.TableEntry(key, s);
      Check(bit < keytests::kFirstCommandBit || (bit + 1 < keytests::kBitCount && bit % 2 == 0));
    }
  }
  Set3dInputFlag(true);
  for (int key = -1; key <= keytests::kKeyCodes; ++key) {
    Key_Tests.KeyDown(key);
    Check(Key_Tests.ModifierState() >= 0 && Key_Tests.ModifierState() < 8);
    Key_Tests.KeyUp(key);
  }
  // Every key is up again: nothing may still be held once the latches are read.
  for (int bit = 0; bit + 1 < keytests::kBitCount; bit += 2) {
    Key_Tests.KeyPressed(bit);
    Check(!Key_Tests.KeyHeld(bit));
  }
  Set3dInputFlag(false);
  return 0;
}
