/*
 * Checks how Key_Tests turns key events into the held bit and latch of a command, and how the
 * binary key map fills its table. The table is indexed by key code and modifier state; KeyDown and
 * KeyUp change the bits of the command found there, and KeyHeld and KeyPressed read them. Both
 * reads use up the latch, so the order of reads within a test matters. Key events count just while
 * the 3D input flag is on, whereas SetKeyState writes the bits directly. Key_Tests and the flag
 * are shared by the whole process.
 */
#include "input/key_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "input/command_mapping.h"
#include "input/key_map_records.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace {

class KeyStateTest : public ::testing::Test {};

// SetKeyState takes the held value first and the latch second. KeyPressed looks at the latch alone
// and clears it, so the second read is false although the held bit is still set.
TEST_F(KeyStateTest, PressedIsTrueOncePerPress) {
  Key_Tests.SetKeyState(KeyBit(PAUSEKEY), true, true);
  EXPECT_TRUE(Key_Tests.KeyPressed(KeyBit(PAUSEKEY)));
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(PAUSEKEY)));
  // Other commands are untouched.
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(ACCELKEY)));
}

TEST_F(KeyStateTest, HeldCountsAPressReleasedBeforeAnybodyLooked) {
  // Pressed and released between two reads: the latch is set, the held bit is not.
  Key_Tests.SetKeyState(KeyBit(SHOOT), false, true);
  // KeyHeld is true if either bit is set and clears the latch, so the KeyPressed below finds
  // nothing left.
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(SHOOT)));

  // Without a latch the held bit answers alone, and reading does not clear it.
  Key_Tests.SetKeyState(KeyBit(SHOOT), true, false);
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));  // still held
}

TEST_F(KeyStateTest, BitsOutsideTheSetAreNeverPressed) {
  // The last bit could be a held bit, but its latch would be number kBitCount, one past the set.
  Key_Tests.SetKeyState(keytests::kBitCount - 1, true, true);  // latch outside: dropped
  EXPECT_FALSE(Key_Tests.KeyPressed(keytests::kBitCount - 1));
  EXPECT_FALSE(Key_Tests.KeyPressed(-2));
  Key_Tests.SetKeyState(keytests::kBitCount + 10, true, true);
  EXPECT_FALSE(Key_Tests.KeyHeld(keytests::kBitCount + 10));
}

TEST_F(KeyStateTest, ResetClearsLatchesAndTheInputFlag) {
  Key_Tests.SetKeyState(KeyBit(EXITKEY), true, true);
  Set3dInputFlag(true);
  // Moves the sensitivity off its maximum first, so that the reset has something to restore.
  Key_Tests.SetSensitivity(2);
  key_state::ResetForTests();
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(EXITKEY)));
  EXPECT_FALSE(Get3dInputFlag());
  EXPECT_EQ(Key_Tests.Sensitivity(), keytests::kMaxSensitivity);
}

// Values out of range are pulled to the nearer end instead of being refused: -7 becomes 1 and 99
// becomes 4.
TEST_F(KeyStateTest, SensitivityStaysWithinOneToFour) {
  struct Case {
    int set;
    int kept;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{0, 1}, Case{-7, 1}, Case{5, 4}, Case{99, 4}}) {
    Key_Tests.SetSensitivity(c.set);
    EXPECT_EQ(Key_Tests.Sensitivity(), c.kept) << c.set;
  }
}

}  // namespace

// The key table as a flight gets it: bindings made in the binding engine, written as the binary
// key map with its fixed records and loaded from those bytes.
namespace {

constexpr int kA = 30, kSpace = 57, kLeftCtrl = 29, kLeftAlt = 56;

class KeyEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Command_Mapping map;
    // kA is bound both plain and with Ctrl, kSpace just plain, so the scripts can tell the
    // modifier rows apart.
    map.AddBinding(SHOOT, kA, 0);
    map.AddBinding(PAUSEKEY, kA, kLeftCtrl);
    map.AddBinding(ACCELKEY, kSpace, 0);
    const std::string bytes = map.Keyb3dBytes(key_map_records::FixedModifierRecords(),
                                              key_map_records::FixedSuffixRecords());
    Keyb3dFromBytes(reinterpret_cast<const UByte*>(bytes.data()), bytes.size());
    // Key events are ignored while the flag is off, so it must be on before a script starts.
    Set3dInputFlag(true);
  }
};

// One script of key events and reads: 'D' key down, 'U' key up, 'H' KeyHeld and 'P' KeyPressed
// of a command (expecting the value), 'M' the modifier state expected, 'G' the input gate set.
struct Step {
  char op;
  int arg;
  // Read by 'H' and 'P'; 'M' carries its expected state in arg.
  int expect = 0;
};
struct KeyCase {
  const char* name;
  std::vector<Step> steps;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyScriptTest : public KeyEventsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyScriptTest, RunsAsTheKeyTableSays) {
  int n = 0;
  for (const Step& s : GetParam().steps) {
    // All steps of a script share the same few check lines, so the trace is what tells which step
    // failed.
    SCOPED_TRACE(::testing::Message() << "step " << n++ << " " << s.op << " " << s.arg);
    switch (s.op) {
      case 'D':
        Key_Tests.KeyDown(s.arg);
        break;
      case 'U':
        Key_Tests.KeyUp(s.arg);
        break;
      case 'H':
        EXPECT_EQ(Key_Tests.KeyHeld(KeyBit(s.arg)), s.expect != 0);
        break;
      case 'P':
        EXPECT_EQ(Key_Tests.KeyPressed(KeyBit(s.arg)), s.expect != 0);
        break;
      case 'M':
        EXPECT_EQ(Key_Tests.ModifierState(), s.arg);
        break;
      case 'G':
        Set3dInputFlag(s.arg != 0);
        break;
      default:
        FAIL() << "unknown step";
    }
  }
}

// When Ctrl is released before A, A's release still ends PAUSEKEY, the command its press started,
// and not SHOOT, which the unmodified row names. In the gate script the release of A arrives while
// the flag is off and is lost, so SHOOT stays held: the first read uses the latch, the second
// finds the held bit. Code 768 is one past the last key code. The last argument makes the test
// names, so the case names must be unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScriptTest,
    ::testing::Values(
        KeyCase{"press_and_release_between_reads_held_once",
                {{'D', kA}, {'U', kA}, {'H', SHOOT, 1}, {'H', SHOOT, 0}}},
        KeyCase{"press_and_release_between_reads_pressed_once",
                {{'D', kA}, {'U', kA}, {'P', SHOOT, 1}, {'P', SHOOT, 0}, {'H', SHOOT, 0}}},
        KeyCase{"held_while_down",
                {{'D', kA},
                 {'P', SHOOT, 1},
                 {'H', SHOOT, 1},
                 {'H', SHOOT, 1},
                 {'U', kA},
                 {'H', SHOOT, 0}}},
        // The second press finds the first one's latch unread: the held bit stays clear.
        KeyCase{"second_press_over_unread_latch",
                {{'D', kA}, {'U', kA}, {'D', kA}, {'H', SHOOT, 1}, {'H', SHOOT, 0}}},
        KeyCase{"ctrl_a_fires_and_ctrl_released_first_still_releases",
                {{'D', kLeftCtrl},
                 {'M', MODSTATE_CTRL},
                 {'D', kA},
                 {'P', PAUSEKEY, 1},
                 {'P', SHOOT, 0},
                 {'U', kLeftCtrl},
                 {'M', MODSTATE_NONE},
                 {'H', PAUSEKEY, 1},
                 {'U', kA},
                 {'H', PAUSEKEY, 0}}},
        // No fall-back to the unmodified row.
        KeyCase{"ctrl_with_unmodified_binding_does_nothing",
                {{'D', kLeftCtrl}, {'D', kSpace}, {'P', ACCELKEY, 0}, {'H', ACCELKEY, 0}}},
        KeyCase{"last_modifier_wins",
                {{'D', kLeftCtrl},
                 {'D', kLeftAlt},
                 {'M', MODSTATE_ALT},
                 {'U', kLeftCtrl},
                 {'M', MODSTATE_ALT},
                 {'U', kLeftAlt},
                 {'M', MODSTATE_NONE}}},
        KeyCase{"gate_closed_ignores_keys",
                {{'G', 0},
                 {'D', kLeftCtrl},
                 {'M', MODSTATE_NONE},
                 {'D', kA},
                 {'P', SHOOT, 0},
                 {'H', SHOOT, 0},
                 {'G', 1},
                 {'D', kA},
                 {'U', kLeftCtrl},
                 {'G', 0},
                 {'U', kA},
                 {'H', SHOOT, 1},
                 {'H', SHOOT, 1}}},
        KeyCase{"codes_outside_the_table_are_ignored",
                {{'D', -1}, {'D', 768}, {'U', 100000}, {'M', MODSTATE_NONE}}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Packs a record as the file does: key 30 in state 3 is 30 + 3 * 1024 = 3102. Nothing is
// range-checked, so tests can build bad records.
Keyb3dRecord Record(int key, int state, int commandBit) {
  return {static_cast<UWord>(key + state * 1024), static_cast<UWord>(commandBit)};
}

TEST_F(KeyStateTest, AZeroRecordEndsTheMapButTheFirstIsAlwaysTaken) {
  // A first record of command bit 0 is stored (a no-op) and ends the map.
  const Keyb3dRecord firstZero[] = {Record(kA, 0, 0), Record(kSpace, 0, KeyBit(SHOOT))};
  Key_Tests.Reg3dConv(firstZero, 2);
  // A map that ends at its first record still counts as loaded.
  EXPECT_TRUE(Key_Tests.Loaded());
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), 0);

  // The kSpace record lies behind the zero one and must not reach the table.
  const Keyb3dRecord laterZero[] = {Record(kA, 0, KeyBit(SHOOT)), Record(0, 0, 0),
                                    Record(kSpace, 0, KeyBit(PAUSEKEY))};
  Key_Tests.Reg3dConv(laterZero, 3);
  EXPECT_EQ(Key_Tests.TableEntry(kA, 0), KeyBit(SHOOT));
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), 0);
}

// A bad record is skipped alone and reading goes on, as the good records after the bad ones show.
// Latches decide two of the cases: the one for bit kBitCount - 2 is the last bit and fits, while
// bit 113, one above SHOOT's 112, would have 114, which belongs to PAUSEKEY.
TEST_F(KeyStateTest, RecordsOutsideTheTableAreSkippedAndLaterOnesWin) {
  const Keyb3dRecord records[] = {
      Record(800, 0, KeyBit(SHOOT)),               // key code past 767
      Record(kA, 9, KeyBit(SHOOT)),                // modifier state past 7
      Record(kSpace, 0, keytests::kBitCount - 1),  // its latch would lie past the bit set
      Record(kSpace, 1, keytests::kBitCount - 2),  // latch is the last bit: kept
      Record(kSpace, 2, KeyBit(SHOOT) + 1),        // odd: its latch is PAUSEKEY's held bit
      Record(kSpace, 3, 15),                       // odd below the commands: a selector
      Record(kA, 3, KeyBit(SHOOT)),
      Record(kA, 3, KeyBit(PAUSEKEY)),  // the same key and state again: replaces
      Record(767, 7, 20),               // inert values are stored as they are
  };
  Key_Tests.Reg3dConv(records, std::size(records));
  // 9 & 7 is 1, the row a state cut to three bits would have landed in.
  EXPECT_EQ(Key_Tests.TableEntry(kA, 9 & 7), 0);
  EXPECT_EQ(Key_Tests.TableEntry(kA, 1), 0);
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), 0);
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 1), keytests::kBitCount - 2);
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 2), 0);
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 3), 15);
  EXPECT_EQ(Key_Tests.TableEntry(kA, 3), KeyBit(PAUSEKEY));
  EXPECT_EQ(Key_Tests.TableEntry(767, 7), 20);
}

// Loading a map replaces the old one instead of adding to it, and also drops presses that are
// still set, so none carries over to the new table.
TEST_F(KeyStateTest, ConversionClearsTheTableAndEveryBit) {
  const Keyb3dRecord first[] = {Record(kA, 0, KeyBit(SHOOT))};
  Key_Tests.Reg3dConv(first, 1);
  Key_Tests.SetKeyState(KeyBit(PAUSEKEY), true, true);
  const Keyb3dRecord second[] = {Record(kSpace, 0, KeyBit(SHOOT))};
  Key_Tests.Reg3dConv(second, 1);
  EXPECT_EQ(Key_Tests.TableEntry(kA, 0), 0);
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(PAUSEKEY)));
}

class Keyb3dFileTest : public ::testing::Test {
 protected:
  // Each test has its own temporary folder, and the data root must point there before LoadKeyb3d
  // looks for the file.
  void SetUp() override { platform::os::SetDataRoot(root_.path()); }
  testsupport::TempFolder root_{"zv_keyb3d"};
};

TEST_F(Keyb3dFileTest, LoadsTheFileUnderTheDataRootAndKeepsTheTableWhenItIsMissing) {
  Command_Mapping map;
  map.AddBinding(SHOOT, kSpace, 0);
  std::filesystem::create_directories(root_.File("keyboard"));
  // The folder's letter case does not matter.
  ASSERT_TRUE(map.WriteKeyb3d(root_.File("keyboard/KEYB3D.BIN"),
                              key_map_records::FixedModifierRecords(),
                              key_map_records::FixedSuffixRecords()));
  LoadKeyb3d(0x7501);
  EXPECT_TRUE(Key_Tests.Loaded());
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), KeyBit(SHOOT));
  // The fixed modifier records came along with the binding: Ctrl's entry is twice its state.
  EXPECT_EQ(Key_Tests.TableEntry(kLeftCtrl, 0), 2 * MODSTATE_CTRL);

  // With the file gone the load changes nothing, so the entry from the first load is still there.
  std::filesystem::remove(root_.File("keyboard/KEYB3D.BIN"));
  LoadKeyb3d(0x7501);
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), KeyBit(SHOOT));
}

TEST_F(Keyb3dFileTest, ReadsAtMost64KilobytesAndIgnoresAPartRecord) {
  // Same low-byte-first layout as the file. The braces build the string from four characters, so
  // zero bytes are kept.
  auto bytesOf = [](const Keyb3dRecord& r) {
    return std::string{static_cast<char>(r.key & 0xFF), static_cast<char>(r.key >> 8),
                       static_cast<char>(r.command & 0xFF), static_cast<char>(r.command >> 8)};
  };
  std::string file;
  // Filler records rebinding one key, up to the limit; the record after it is never read.
  while (file.size() < kKeyb3dMaxBytes) file += bytesOf(Record(kA, 0, KeyBit(SHOOT)));
  // At four bytes a record, 65536 bytes hold 16384 fillers, so this record begins exactly at the
  // limit.
  file += bytesOf(Record(kSpace, 0, KeyBit(PAUSEKEY)));
  root_.Write("KEYBOARD/keyb3d.bin", file);
  LoadKeyb3d(0x7501);
  EXPECT_EQ(Key_Tests.TableEntry(kA, 0), KeyBit(SHOOT));
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), 0);

  // The tail is three of the four bytes of a record for kA: 1E 00 is key 30 and 70 the low byte of
  // SHOOT's bit 112. Completed with a zero it would bind kA, so an empty entry shows that it was
  // dropped. The length 3 is given because the literal contains a zero byte, which would otherwise
  // end it.
  root_.Write("KEYBOARD/keyb3d.bin",
              bytesOf(Record(kSpace, 0, KeyBit(PAUSEKEY))) + std::string("\x1e\x00\x70", 3));
  LoadKeyb3d(0x7501);
  EXPECT_EQ(Key_Tests.TableEntry(kSpace, 0), KeyBit(PAUSEKEY));
  // kA was bound by the first file, so this also shows that the second load cleared the table.
  EXPECT_EQ(Key_Tests.TableEntry(kA, 0), 0);
}

}  // namespace
