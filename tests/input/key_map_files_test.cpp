/*
 * Checks the two forms of a key map: the text file, which is written and read back, and the binary
 * map, which Command_Mapping writes and Key_Tests loads. Bindings go from one Command_Mapping to a
 * file or string and return through a second map, or through Keyb3dFromBytes into the table of
 * Key_Tests. The fixed records are listed again by hand, so changing the real ones means changing
 * these lists too. Key_Tests and the data root are shared by the whole process, so a test loads or
 * sets them before it reads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/command_mapping.h"
#include "input/default_keys.h"
#include "input/key_map_records.h"
#include "input/key_state.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace {

using Binding = Command_Mapping::Binding;

// A command without an entry and one with an entry but no keys both give an empty list.
std::vector<Binding> BindingsOf(const Command_Mapping& map, SLong id) {
  for (const Command_Mapping::Entry& e : map.Entries()) {
    if (e.commandId == id) return e.bindings;
  }
  return {};
}

// The binary key map, record by record, as the format lists it.
std::vector<Keyb3dRecord> ListedFixedModifierRecords() {
  std::vector<Keyb3dRecord> r;
  // The first word packs the key code below the modifier state: key 46 in state 3 is 46 + 3 * 1024
  // = 3118.
  auto add = [&r](int key, int state, int bit) {
    r.push_back({static_cast<UWord>(key + 1024 * state), static_cast<UWord>(bit)});
  };
  for (int s = 0; s <= 4; ++s) add(58, s, 26);
  for (int key : {56, 184}) {
    for (int s = 0; s <= 4; ++s) add(key, s, 4);
  }
  // A modifier key's record holds twice the state it selects, here 6 for Ctrl's state 3. It is
  // repeated for states 0 to 4 so that the key also works while another modifier is down.
  for (int key : {29, 157}) {
    for (int s = 0; s <= 4; ++s) add(key, s, 6);
  }
  for (int key : {42, 54}) {
    for (int s = 0; s <= 4; ++s) add(key, s, 8);
  }
  add(58, 5, 26);
  add(58, 6, 26);
  add(42, 5, 28);
  add(54, 5, 28);
  return r;
}

std::vector<Keyb3dRecord> ListedFixedSuffixRecords() {
  std::vector<Keyb3dRecord> r;
  // The second word is the command's held bit, twice its id, because a command owns two
  // neighbouring bits: the held bit and the latch after it.
  auto id = [&r](int key, int state, int commandId) {
    r.push_back({static_cast<UWord>(key + 1024 * state), static_cast<UWord>(2 * commandId)});
  };
  // Typed characters are commands from 256 up: 'a' is 97, which makes command 353 and bit 706.
  auto chr = [&id](int key, int state, char c) { id(key, state, 256 + c); };
  id(1, 5, 525);
  id(1, 6, 525);
  id(28, 5, 527);
  id(28, 6, 527);
  const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // The key codes stand in alphabet order, so i picks both the key and the letter. State 5 types
  // the small letter and state 6 the capital.
  for (int i = 0; i < 26; ++i) {
    chr(letters[i], 5, static_cast<char>('a' + i));
    chr(letters[i], 6, static_cast<char>('A' + i));
  }
  const char digits[] = "1234567890";
  for (int k = 2; k <= 11; ++k) chr(k, 5, digits[k - 2]);
  chr(2, 6, '!');
  chr(3, 6, '"');
  chr(6, 6, '%');
  chr(7, 6, '^');
  chr(8, 6, '&');
  chr(9, 6, '*');
  chr(10, 6, '(');
  chr(11, 6, ')');
  chr(12, 5, '-');
  chr(13, 5, '=');
  chr(12, 6, '_');
  chr(13, 6, '+');
  chr(26, 5, '[');
  chr(26, 6, '{');
  chr(27, 5, ']');
  chr(27, 6, '}');
  chr(39, 5, ';');
  chr(39, 6, ':');
  chr(40, 5, '\'');
  chr(40, 6, '@');
  chr(41, 6, '~');
  chr(51, 5, ',');
  chr(51, 6, '<');
  chr(52, 5, '.');
  chr(52, 6, '>');
  chr(53, 5, '/');
  chr(53, 6, '?');
  chr(43, 5, '\\');
  chr(43, 6, '|');
  chr(57, 6, ' ');
  // In state 7 the digit keys give menu commands instead of characters: key 3 is command 641 + 3 -
  // 2 = 642, bit 1284.
  for (int k = 2; k <= 11; ++k) id(k, 7, 641 + k - 2);
  id(1, 7, 651);
  id(72, 7, 652);
  // Several keys may share one command, since the table is looked up by key and state.
  id(80, 7, 653);
  id(75, 7, 653);
  id(77, 7, 653);
  id(12, 7, 654);
  id(13, 7, 655);
  id(57, 7, 655);
  // These come last in the file, so they replace a player's binding of the same key codes in
  // states 0 to 4.
  for (int s = 0; s <= 4; ++s) id(250, s, 257);
  for (int s = 0; s <= 4; ++s) id(251, s, 271);
  for (int s = 0; s <= 4; ++s) id(252, s, 208);
  return r;
}

// Writes each word low byte first: key word 3118 and command 112 become 2E 0C 70 00.
std::string Bytes(const std::vector<Keyb3dRecord>& records) {
  std::string b;
  for (const Keyb3dRecord& r : records) {
    b += static_cast<char>(r.key & 0xFF);
    b += static_cast<char>(r.key >> 8);
    b += static_cast<char>(r.command & 0xFF);
    b += static_cast<char>(r.command >> 8);
  }
  return b;
}

// Fills the shared Key_Tests table straight from memory, so no data root is needed.
void LoadBytes(const std::string& bytes) {
  Keyb3dFromBytes(reinterpret_cast<const UByte*>(bytes.data()), bytes.size());
}

class KeyMapFilesTest : public ::testing::Test {
 protected:
  // Goes through a real file, so the comparison covers what reached the disk. A failed write is
  // reported but does not stop the test here.
  std::string WriteBinary(const Command_Mapping& map) {
    const std::string path = folder_.File("keyb3d.bin");
    EXPECT_TRUE(map.WriteKeyb3d(path, key_map_records::FixedModifierRecords(),
                                key_map_records::FixedSuffixRecords()));
    return testsupport::ReadFile(path);
  }
  testsupport::TempFolder folder_{"zv_keymaps"};
};

// The file is 39 modifier records, the bindings and 129 suffix records, four bytes each: one
// binding makes 169 records, or 676 bytes. Binding 46 with modifier key 29 is stored under Ctrl's
// state 3, not under the key code 29.
TEST_F(KeyMapFilesTest, TheBinaryMapIsTheFixedRecordsAroundTheBindings) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 46, 29);
  std::vector<Keyb3dRecord> expected = ListedFixedModifierRecords();
  ASSERT_EQ(expected.size(), key_map_records::kFixedModifierCount);
  expected.push_back({static_cast<UWord>(46 + 3 * 1024), static_cast<UWord>(2 * SHOOT)});
  const std::vector<Keyb3dRecord> suffix = ListedFixedSuffixRecords();
  ASSERT_EQ(suffix.size(), key_map_records::kFixedSuffixCount);
  expected.insert(expected.end(), suffix.begin(), suffix.end());

  const std::string file = WriteBinary(map);
  ASSERT_EQ(file.size(), (39u + 1u + 129u) * 4u);
  EXPECT_EQ(file, Bytes(expected));

  const std::vector<Keyb3dRecord> records = map.Keyb3dRecords(
      key_map_records::FixedModifierRecords(), key_map_records::FixedSuffixRecords());
  ASSERT_EQ(records.size(), 169u);
  struct Spot {
    size_t index;
    int key, state, bit;
  };
  // The first record, the binding right behind the 39 modifier records, and the last record, whose
  // 416 is twice command 208.
  for (const Spot& s : {Spot{0, 58, 0, 26}, Spot{39, 46, 3, 112}, Spot{168, 252, 4, 416}}) {
    EXPECT_EQ(records[s.index].key, s.key + 1024 * s.state) << s.index;
    EXPECT_EQ(records[s.index].command, s.bit) << s.index;
  }
  LoadBytes(file);
  EXPECT_EQ(Key_Tests.TableEntry(30, 5), 706);  // 'a'
  EXPECT_EQ(Key_Tests.TableEntry(3, 7), 1284);  // menu digit 2
  EXPECT_EQ(Key_Tests.TableEntry(46, 3), 112);
}

// A later record replaces an earlier one for the same key and state. The bindings lie between the
// two fixed blocks, so they beat the modifier records and lose to the suffix.
TEST_F(KeyMapFilesTest, TheFixedRecordsWinOrLoseByTheirPlace) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 250, 0);    // the first mouse button: the fixed record comes later
  map.AddBinding(PAUSEKEY, 42, 0);  // left Shift as a key: the fixed selector comes earlier
  map.AddBinding(EXITKEY, 0, 0);    // written as key code 0
  const std::string file = WriteBinary(map);
  EXPECT_EQ(file.size(), (39u + 3u + 129u) * 4u);
  LoadBytes(file);
  EXPECT_EQ(Key_Tests.TableEntry(250, 0), KeyBit(MENUSELECT));
  EXPECT_EQ(Key_Tests.TableEntry(42, 0), KeyBit(PAUSEKEY));
  // The binding covers state 0 of this key; in the other states the selector record still stands.
  EXPECT_EQ(Key_Tests.TableEntry(42, MODSTATE_ALT), 2 * MODSTATE_SHIFT);
  // A key code of 0 with a real command does not end the map: the mouse records behind it were
  // loaded as well.
  EXPECT_EQ(Key_Tests.TableEntry(0, 0), KeyBit(EXITKEY));
}

TEST_F(KeyMapFilesTest, TextLinesBindInAnyCaseAndNumberForm) {
  struct Case {
    const char* text;
    // Bindings are {key, modifier}, the reverse of the text, where "29+46" means key 46 with
    // modifier 29.
    std::vector<Binding> shoot;
  };
  const Case cases[] = {
      {"SHOOT 57 29+46\n", {{57, 0}, {46, 29}}},
      {"shoot 57 29+46 \r\n", {{57, 0}, {46, 29}}},
      {"  Shoot\t0x39\v", {{57, 0}}},
      {"SHOOT 071", {{57, 0}}},
      {"SHOOT 57 0x39", {}},  // one combination twice: the line is dropped
      {"SHOOT 0x39 0x1D+0x2E", {{57, 0}, {46, 29}}},
      {"SHOOT +57 x 29+ 1081 -5 29+1081 800+30 30", {{57, 0}, {29, 0}, {30, 0}}},
      {"SHOOT 57junk 29+46junk", {{57, 0}, {46, 29}}},
      {"SHOOT", {}},
  };
  for (const Case& c : cases) {
    Command_Mapping map;
    map.LoadKeyText(c.text);
    EXPECT_EQ(BindingsOf(map, SHOOT), c.shoot) << c.text;
  }
}

TEST_F(KeyMapFilesTest, ALineCollidingWithAnEarlierOneIsDroppedWhole) {
  Command_Mapping map;
  map.AddBinding(EXITKEY, 1, 0);  // loading starts from no bindings
  // 57 already belongs to SHOOT, so PAUSEKEY loses its free key 25 too. The unknown command does
  // not claim 26, which EXITKEY then gets, and the blank line does not end the reading.
  map.LoadKeyText(
      "SHOOT 57\n"
      "PAUSEKEY 25 57\n"
      "NOSUCHCOMMAND 26\n"
      "EXITKEY 26\n"
      "\n"
      "ACCELKEY 30\n");
  EXPECT_EQ(BindingsOf(map, SHOOT), (std::vector<Binding>{{57, 0}}));
  EXPECT_TRUE(BindingsOf(map, PAUSEKEY).empty());
  EXPECT_FALSE(map.IsBound(25, 0));
  EXPECT_EQ(BindingsOf(map, EXITKEY), (std::vector<Binding>{{26, 0}}));
  EXPECT_EQ(BindingsOf(map, ACCELKEY), (std::vector<Binding>{{30, 0}}));
}

TEST_F(KeyMapFilesTest, OverlongLinesAreSkipped) {
  std::string longest = "SHOOT 57";
  // Padding with blanks leaves the bindings valid, so length alone decides whether a line is read.
  longest.resize(Command_Mapping::kMaxLineLength, ' ');
  std::string tooLong = "PAUSEKEY 25";
  tooLong.resize(Command_Mapping::kMaxLineLength + 1, ' ');
  Command_Mapping map;
  // The first line is exactly at the limit, so its carriage return must not count towards the
  // length. The last line has no newline and is still read.
  map.LoadKeyText(longest + "\r\n" + tooLong + "\nEXITKEY 1");
  EXPECT_TRUE(map.IsBound(57, 0));
  EXPECT_FALSE(map.IsBound(25, 0));
  EXPECT_TRUE(map.IsBound(1, 0));
}

// Past the read limit nothing is read, and the line the limit cuts is dropped: read, its last
// token "29+46" would have become "29+4".
TEST_F(KeyMapFilesTest, AFileCutAtTheReadLimitDropsTheCutLine) {
  std::string text = "SHOOT 57\n";
  const std::string cut = "EXITKEY 29+46\n";
  // Pads with newlines so that the limit falls right behind "EXITKEY 29+4", the first 12
  // characters of the cut line.
  text.append(Command_Mapping::kMaxKeyFileBytes - text.size() - (cut.find("+4") + 2), '\n');
  text += cut + "PAUSEKEY 25\n";
  ASSERT_EQ(text.find("+4") + 2, Command_Mapping::kMaxKeyFileBytes);
  folder_.Write("big.txt", text);
  Command_Mapping map;
  ASSERT_TRUE(map.LoadKeyFile(folder_.File("big.txt")));
  EXPECT_TRUE(map.IsBound(57, 0));
  EXPECT_FALSE(map.IsBound(4, 29));
  EXPECT_FALSE(map.IsBound(46, 29));
  EXPECT_FALSE(map.IsBound(25, 0));

  // A file of exactly the limit is read whole.
  text.resize(Command_Mapping::kMaxKeyFileBytes - cut.size());
  // This line is one byte shorter than the cut one, so it ends inside the limit, and the resize
  // adds the missing byte as a newline. The key refused above is now a complete token and binds.
  text += "EXITKEY 29+4\n";
  text.resize(Command_Mapping::kMaxKeyFileBytes, '\n');
  folder_.Write("limit.txt", text);
  ASSERT_TRUE(map.LoadKeyFile(folder_.File("limit.txt")));
  EXPECT_TRUE(map.IsBound(4, 29));
}

// Commands without keys get a line too. The binding to key code 0 is left out of the text,
// although the binary map does write it.
TEST_F(KeyMapFilesTest, TheWriterPutsEveryCommandOnALine) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 57, 0);
  map.AddBinding(SHOOT, 0, 0);  // no key: left out
  map.AddBinding(SHOOT, 46, 29);
  const std::string path = folder_.File("keys.txt");
  ASSERT_TRUE(map.SaveKeyFile(path));
  const std::string text = testsupport::ReadFile(path);
  EXPECT_NE(text.find("\nSHOOT 57 29+46 \n"), std::string::npos);
  EXPECT_NE(text.find("\nPAUSEKEY \n"), std::string::npos);
  // The temporary file must be gone once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  Command_Mapping again;
  ASSERT_TRUE(again.LoadKeyFile(path));
  EXPECT_EQ(BindingsOf(again, SHOOT), (std::vector<Binding>{{57, 0}, {46, 29}}));
  EXPECT_EQ(again.KeyFileText(), text);
}

TEST_F(KeyMapFilesTest, MissingFilesAndFailedWritesReportFailure) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 57, 0);
  EXPECT_FALSE(map.LoadKeyFile(folder_.File("none.txt")));
  EXPECT_FALSE(map.LoadKeyFile(folder_.path()));  // a folder is no key map
  // A load that fails leaves the bindings as they were.
  EXPECT_TRUE(map.IsBound(57, 0));

  EXPECT_FALSE(map.SaveKeyFile(folder_.File("no/such/folder/keys.txt")));
  EXPECT_FALSE(map.WriteKeyb3d(folder_.File("no/such/folder/keyb3d.bin"),
                               key_map_records::FixedModifierRecords(),
                               key_map_records::FixedSuffixRecords()));
  // The folder is writable here, so it is the empty modifier list that makes the write fail.
  EXPECT_FALSE(
      map.WriteKeyb3d(folder_.File("keyb3d.bin"), {}, key_map_records::FixedSuffixRecords()));

  // A failed save leaves the old file whole: the new one never replaces it part-written.
  folder_.Write("keys.txt", "SHOOT 30 \n");
  // A folder takes the name of the temporary file, so the save fails before it touches keys.txt.
  std::filesystem::create_directory(folder_.File("keys.txt.tmp"));
  EXPECT_FALSE(map.SaveKeyFile(folder_.File("keys.txt")));
  EXPECT_EQ(testsupport::ReadFile(folder_.File("keys.txt")), "SHOOT 30 \n");

  // An empty file is a map without bindings.
  folder_.Write("empty.txt", "");
  EXPECT_TRUE(map.LoadKeyFile(folder_.File("empty.txt")));
  // Unlike the failed loads above, this one succeeds and so clears the earlier binding.
  EXPECT_FALSE(map.IsBound(57, 0));
}

// Compares the text of the reread map with the saved file, so a default dropped on reading, for
// instance through a collision, would show.
TEST_F(KeyMapFilesTest, TheDefaultsReadBackTheSame) {
  Command_Mapping map;
  default_keys::Apply(map);
  for (const DefaultKeyBinding& b : default_keys::Bindings()) {
    ASSERT_TRUE(map.IsBound(b.keyCode, b.modifierKey)) << b.commandId;
    EXPECT_EQ(map.CommandNameForBinding(b.keyCode, b.modifierKey), map.CommandName(b.commandId));
    // Every default key has a name for the view point's reminders.
    EXPECT_NE(map.BindingText(map.CommandName(b.commandId)), std::nullopt) << b.commandId;
  }
  EXPECT_EQ(map.BindingText("SHOOT"), "Space");
  const std::string path = folder_.File("default.txt");
  ASSERT_TRUE(map.SaveKeyFile(path));
  Command_Mapping again;
  ASSERT_TRUE(again.LoadKeyFile(path));
  EXPECT_EQ(again.KeyFileText(), testsupport::ReadFile(path));
}

}  // namespace

namespace {

// The file is asked for as keys.txt but stored as Keyboard/Keys.TXT, so the path has to be matched
// without regard to letter case. The data root must be set before KeyMapPath is called.
TEST(KeyMapPathTest, NamesTheKeyboardFolderUnderTheDataRoot) {
  testsupport::TempFolder root("zv_keymap_path");
  root.Write("Keyboard/Keys.TXT", "SHOOT 57\n");
  platform::os::SetDataRoot(root.path());
  Command_Mapping map;
  ASSERT_TRUE(map.LoadKeyFile(KeyMapPath("keys.txt")));
  EXPECT_TRUE(map.IsBound(57, 0));
  // A file not there yet is named in the folder that is.
  EXPECT_TRUE(map.SaveKeyFile(KeyMapPath("keyb3d.txt")));
  // The new file went into the existing folder with its own spelling, not into a second one beside
  // it.
  EXPECT_TRUE(std::filesystem::exists(root.File("Keyboard/keyb3d.txt")));
}

}  // namespace
