#include "input/key_state.h"

#include <algorithm>

keytests Key_Tests;

namespace {
std::atomic<bool> g_input3d{false};
}  // namespace

bool keytests::TestAndClear(int bit) {
  if (bit < 0 || bit >= kBitCount) return false;
  const ULong mask = 1u << (bit & 31);
  return (bits_[bit >> 5].fetch_and(~mask) & mask) != 0;
}

bool keytests::Test(int bit) const {
  if (bit < 0 || bit >= kBitCount) return false;
  return (bits_[bit >> 5].load() & (1u << (bit & 31))) != 0;
}

void keytests::Assign(int bit, bool on) {
  if (bit < 0 || bit >= kBitCount) return;
  const ULong mask = 1u << (bit & 31);
  if (on) {
    bits_[bit >> 5].fetch_or(mask);
  } else {
    bits_[bit >> 5].fetch_and(~mask);
  }
}

bool keytests::KeyPressed(int bit) {
  return TestAndClear(bit + 1);
}

bool keytests::KeyHeld(int bit) {
  if (TestAndClear(bit + 1)) return true;
  return Test(bit);
}

void keytests::SetKeyState(int bit, bool held, bool pressed) {
  Assign(bit, held);
  Assign(bit + 1, pressed);
}

void keytests::Clear() {
  for (auto& word : bits_) word.store(0);
  sensitivity_.store(kMaxSensitivity);
}

void keytests::SetSensitivity(int level) {
  sensitivity_.store(std::clamp(level, kMinSensitivity, kMaxSensitivity));
}

void LoadKeyb3d(UWord /*fileNumber*/) {
  // The key map reader fills the key table; until it exists no key is bound, so only
  // commands set through SetKeyState act.
}

void Set3dInputFlag(bool on) {
  g_input3d.store(on);
}

bool Get3dInputFlag() {
  return g_input3d.load();
}

namespace key_state {
void ResetForTests() {
  Key_Tests.Clear();
  g_input3d.store(false);
}
}  // namespace key_state
