/*
 * Keeps the player's key commands as atomic bits and turns key events into them. A binary key map
 * is decoded into records that fill a table indexed by key and modifier state. KeyDown and KeyUp
 * look a key up there and change the modifier state or a command's bits; KeyPressed and KeyHeld
 * read those bits and use up the latch. A key event has no effect until the table is loaded and
 * the 3D input flag is set.
 */
#include "input/key_state.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "platform/os/file.h"

keytests Key_Tests;

namespace {
std::atomic<bool> g_input3d{false};

// The trace lines name the key module as its file tables do.
constexpr const char* kKeySource = "Input\\Keystub";
constexpr const char* kKeyb3dPath = "KEYBOARD\\keyb3d.bin";
constexpr int kKeyHeldPhrase = 102;     // "Key held %ld\n"
constexpr int kKeyPressedPhrase = 103;  // "Key pressed %ld\n"

// The eight states of one key lie side by side: key 30 with shift (state 4) is entry 30 * 8 + 4 =
// 244. The callers check both ranges first.
int TableIndex(int keyCode, int modifierState) {
  return keyCode * keytests::kModifierStates + modifierState;
}
}  // namespace

// fetch_and hands back the word as it was before the change, so when two threads read the same
// latch just one of them gets true. Bit 113 is bit 17 of word 3.
bool keytests::TestAndClear(int bit) {
  if (bit < 0 || bit >= kBitCount) return false;
  const ULong mask = 1u << (bit & 31);
  return (bits_[bit >> 5].fetch_and(~mask) & mask) != 0;
}

bool keytests::TestAndSet(int bit) {
  if (bit < 0 || bit >= kBitCount) return false;
  const ULong mask = 1u << (bit & 31);
  return (bits_[bit >> 5].fetch_or(mask) & mask) != 0;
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
  const bool pressed = TestAndClear(bit + 1);
  if (pressed && DebugBitSet(DebugBit::kKeys)) DebugOutputPhrase(kKeyPressedPhrase, long{bit});
  return pressed;
}

bool keytests::KeyHeld(int bit) {
  // The latch is cleared here as well, so a press seen through KeyHeld is no longer there for
  // KeyPressed.
  const bool held = TestAndClear(bit + 1) || Test(bit);
  if (held && DebugBitSet(DebugBit::kKeys)) DebugOutputPhrase(kKeyHeldPhrase, long{bit});
  return held;
}

void keytests::SetKeyState(int bit, bool held, bool pressed) {
  Assign(bit, held);
  Assign(bit + 1, pressed);
}

// The key table and the modifier state stay as they are; ClearTable empties those but leaves the
// sensitivity alone.
void keytests::Clear() {
  for (auto& word : bits_) word.store(0);
  sensitivity_.store(kMaxSensitivity);
}

void keytests::ClearTable() {
  for (auto& word : bits_) word.store(0);
  for (auto& entry : table_) entry.store(0, std::memory_order_relaxed);
  modifier_.store(0);
  loaded_.store(false);
}

void keytests::SetSensitivity(int level) {
  sensitivity_.store(std::clamp(level, kMinSensitivity, kMaxSensitivity));
}

UWord keytests::TableEntry(int keyCode, int modifierState) const {
  if (keyCode < 0 || keyCode >= kKeyCodes || modifierState < 0 ||
      modifierState >= kModifierStates) {
    return 0;
  }
  return table_[TableIndex(keyCode, modifierState)].load(std::memory_order_relaxed);
}

void keytests::Reg3dConv(const Keyb3dRecord* records, size_t count) {
  DebugLog::Write("Entered keytests::Reg3dConv", kKeySource, __LINE__);
  ClearTable();
  char line[64];
  std::snprintf(line, sizeof line, "Before while - i == %zu", count);
  DebugLog::Write(line, kKeySource, __LINE__);
  for (size_t i = 0; i < count && records != nullptr; ++i) {
    const Keyb3dRecord& r = records[i];
    // A zero record ends the list, but the first record is always taken.
    if (i > 0 && r.command == 0) break;
    // Key word 0x101E splits into key code 30 and modifier state 4 (shift). The upper six bits can
    // hold up to 63, hence the range check before the store.
    const int keyCode = r.key & 0x3FF;
    const int modifierState = r.key >> 10;
    // A command's latch (bit + 1) must lie inside the bit set, or its presses would be lost;
    // an odd command bit would use the next command's held bit as its latch, which no key
    // release clears.
    const bool command = r.command >= kFirstCommandBit;
    const bool sound = !command || (r.command + 1 < kBitCount && r.command % 2 == 0);
    if (keyCode < kKeyCodes && modifierState < kModifierStates && sound) {
      // A later record for the same key and state replaces the earlier one.
      table_[TableIndex(keyCode, modifierState)].store(r.command, std::memory_order_relaxed);
    }
    if (r.command == 0) break;
  }
  // Stored after the entries, so a thread that sees this store through Loaded() also sees them.
  loaded_.store(true);
  DebugLog::Write("Exiting keytests::Reg3dConv", kKeySource, __LINE__);
}

void keytests::KeyDown(int keyCode) {
  if (!Get3dInputFlag() || keyCode < 0 || keyCode >= kKeyCodes) return;
  const int bit = TableEntry(keyCode, modifier_.load());
  if (bit == 0) return;
  if (bit < kFirstInertBit) {
    // Entry 8 selects state 4. Entries 1 to 15 give states 0 to 7, which stay inside the table; a
    // new modifier replaces the old one instead of combining with it.
    modifier_.store(bit / 2);
  } else if (bit >= kFirstCommandBit) {
    // Latch first: a press not yet read leaves the held bit as the release left it.
    if (!TestAndSet(bit + 1)) Assign(bit, true);
  }
}

void keytests::KeyUp(int keyCode) {
  if (!Get3dInputFlag() || keyCode < 0 || keyCode >= kKeyCodes) return;
  // Every modifier row: a command bound with a modifier is released even when the modifier
  // went up first.
  for (int s = 0; s < kModifierStates; ++s) {
    const int bit = TableEntry(keyCode, s);
    if (bit > 0 && bit < kFirstInertBit) {
      int selected = bit / 2;
      // Goes back to 0 only if this key's state is still in force: if ctrl took over from shift,
      // releasing shift leaves state 3.
      modifier_.compare_exchange_strong(selected, 0);
    } else if (bit >= kFirstCommandBit) {
      // The latch is left set, so a tap that ends before a reader looks still counts once.
      Assign(bit, false);
    }
  }
}

void Keyb3dFromBytes(const UByte* data, size_t size) {
  size = std::min(size, kKeyb3dMaxBytes);
  std::vector<Keyb3dRecord> records(size / 4);
  for (size_t i = 0; i < records.size(); ++i) {
    const UByte* p = data + 4 * i;
    // Little-endian words are put together byte by byte: 1E 10 70 00 gives key 0x101E and command
    // 112.
    records[i].key = static_cast<UWord>(p[0] | p[1] << 8);
    records[i].command = static_cast<UWord>(p[2] | p[3] << 8);
  }
  Key_Tests.Reg3dConv(records.data(), records.size());
}

void LoadKeyb3d(UWord /*fileNumber*/) {
  const platform::os::File file = platform::os::File::OpenForRead(kKeyb3dPath);
  if (!file.IsOpen()) return;
  const int64_t length = file.Length();
  if (length < 0) return;
  std::vector<UByte> bytes(std::min<size_t>(static_cast<size_t>(length), kKeyb3dMaxBytes));
  const int64_t got = file.ReadAt(bytes.data(), bytes.size(), 0);
  if (got < 0) return;
  Keyb3dFromBytes(bytes.data(), static_cast<size_t>(got));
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
  Key_Tests.ClearTable();
  g_input3d.store(false);
}
}  // namespace key_state
