// The weapons file: records read up to fifty, bad tokens read as 0 and reported, the table's
// lookups (absent types, the file without its end record, indices no lookup gave), the
// defaults without a file, and the player's stronger table for the file's first ten indices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/comment_reader.h"
#include "core/keyword_table.h"
#include "core/tlx_values.h"
#include "engine3d/weapons_file.h"
#include "engine3d/weapons_table.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/temp_folder.h"

namespace {

using weapons_table::WeaponRecord;

// Kept outside the fixture because the message hook below is a lambda that captures nothing and so
// can reach only static storage. It outlives each test, which is why the constructor empties it.
std::vector<std::string> g_messages;

class WeaponsFile : public ::testing::Test {
 protected:
  // Pointing the data root at the temporary folder makes LoadWeaponsFile read the
  // models/weapons.txt that a test has written. The hook has to be in place before any load, or
  // the reports of bad tokens would not be collected.
  WeaponsFile() {
    platform::os::SetDataRoot(folder.path());
    KeywordTableHooks hooks;
    hooks.message = [](const char* text) { g_messages.emplace_back(text); };
    SetKeywordTableHooks(hooks);
    g_messages.clear();
  }
  // Takes the message hook out again, so that it does not stay installed for later tests.
  ~WeaponsFile() override { keyword_table::ResetForTests(); }

  void Load(const std::string& text) {
    folder.Write("models/weapons.txt", text);
    LoadWeaponsFile();
  }

  testsupport::TempFolder folder;
};

// Type and shape are passed as text, so a test can give a token name, a plain number or a bad
// token. Record("300", "2046") becomes "Weapon { 300 7000000 7 8 2046 }".
std::string Record(const std::string& type, const std::string& shape, int velocity = 7000000) {
  return "Weapon { " + type + " " + std::to_string(velocity) + " 7 8 " + shape + " }\n";
}

TEST_F(WeaponsFile, WrittenRecordsReadBackAndDriveTheLookups) {
  int count = 0;
  const WeaponRecord* builtin = weapons_table::BuiltinRecords(count);
  // Puts the models folder in place before the writer is given a path inside it; this test does
  // not go through Load, which would otherwise do so.
  folder.Write("models/readme.txt", "");
  ASSERT_TRUE(weapons_file::WriteWeaponsFile(folder.File("models/weapons.txt"), builtin, count));
  LoadWeaponsFile();
  int read = 0;
  const WeaponRecord* records = weapons_table::Records(read);
  ASSERT_EQ(read, count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(records[i].type, builtin[i].type) << i;
    EXPECT_EQ(records[i].velocity, builtin[i].velocity) << i;
    EXPECT_EQ(records[i].interval, builtin[i].interval) << i;
    EXPECT_EQ(records[i].second, builtin[i].second) << i;
    EXPECT_EQ(records[i].shape, builtin[i].shape) << i;
  }
  // Each name the writer put in the file is one the reader knows, so the round trip reports
  // nothing.
  EXPECT_TRUE(g_messages.empty());
  // The first record of a type; an absent type reads record 0.
  EXPECT_EQ(weapons_table::IndexOf(0x10), 4);
  EXPECT_EQ(weapons_table::IndexOf(0x20), 5);
  // Index 0 is also what a match on the first record gives, so a caller cannot tell an absent type
  // by the index alone.
  EXPECT_EQ(weapons_table::IndexOf(0x7a), 0);
  EXPECT_EQ(weapons_table::Record(4, false).shape, 323);
}

TEST_F(WeaponsFile, KeepsTheFirstFiftyRecords) {
  std::string text;
  // Type and velocity both follow the position, so record 49 with velocity 1049 shows that the ten
  // extra records neither replaced nor shifted the earlier ones.
  for (int i = 0; i < 60; ++i) text += Record(std::to_string(i), "BULLET", 1000 + i);
  Load(text);
  int count = 0;
  const WeaponRecord* records = weapons_table::Records(count);
  ASSERT_EQ(count, 50);
  EXPECT_EQ(records[49].type, 49);
  EXPECT_EQ(records[49].velocity, 1049);
}

TEST_F(WeaponsFile, ABadTokenIsReportedAndReadAsZero) {
  // Four of the six records hold one bad token each. Such a record keeps its place and its other
  // fields, and reading goes on to the next one.
  Load(Record("LT_CANNON", "CANNON") + Record("LT_LASER", "BULLET") + Record("LT_BOMB", "2047") +
       Record("LT_BOMB1000", "PEBBLE") + Record("300", "2046") + Record("LT_CONTACT", "DUMMY"));
  int count = 0;
  const WeaponRecord* records = weapons_table::Records(count);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(records[0].type, 0x10);
  EXPECT_EQ(records[0].shape, 323);
  EXPECT_EQ(records[1].type, 0);
  EXPECT_EQ(records[2].shape, 0);  // past the last shape number
  EXPECT_EQ(records[3].shape, 0);
  EXPECT_EQ(records[4].type, 0);  // past a byte
  EXPECT_EQ(records[4].shape, 2046);
  // One message for each bad token, in file order: LT_LASER, 2047, PEBBLE, 300.
  ASSERT_EQ(g_messages.size(), 4u);
  EXPECT_EQ(g_messages[0],
            "While reading from weapons.txt: The string 'LT_LASER' is not a valid token in that "
            "file type.\n");
  EXPECT_NE(g_messages[1].find("'2047'"), std::string::npos);
  EXPECT_NE(g_messages[2].find("'PEBBLE'"), std::string::npos);
  EXPECT_NE(g_messages[3].find("'300'"), std::string::npos);
}

TEST_F(WeaponsFile, ReadingStopsAtTheFirstFailedRead) {
  // A word where the velocity's number belongs ends the reading, unlike an unknown type or shape
  // token. Neither the broken record nor the sound one after it is counted.
  Load(Record("LT_BULLET", "BULLET") + "Weapon { LT_CANNON fast 8 4 CANNON }\n" +
       Record("LT_BOMB", "BOMB"));
  int count = 0;
  weapons_table::Records(count);
  EXPECT_EQ(count, 1);
}

TEST_F(WeaponsFile, WithoutItsEndRecordTheLookupStopsAtTheLastRecordRead) {
  // Neither record is an LT_CONTACT end record, so only the count of records read can stop the
  // search for 0x20.
  Load(Record("LT_BULLET", "BULLET") + Record("LT_CANNON", "CANNON"));
  EXPECT_EQ(weapons_table::IndexOf(0x10), 1);
  EXPECT_EQ(weapons_table::IndexOf(0x20), 0);
  // The record is read as far as the table reaches: an index past it reads record 0.
  EXPECT_EQ(weapons_table::Record(2, false).type, 0x00);
  EXPECT_EQ(weapons_table::Record(40, false).type, 0x00);
}

TEST_F(WeaponsFile, AnIndexNoLookupGaveReadsRecordZero) {
  // The velocities 1, 2 and 3 tell which record was read.
  Load(Record("LT_BULLET", "BULLET", 1) + Record("LT_CANNON", "CANNON", 2) +
       Record("LT_BOMB", "BOMB", 3) + Record("LT_CONTACT", "DUMMY", 0));
  EXPECT_EQ(weapons_table::IndexOf(0x10), 1);
  EXPECT_EQ(weapons_table::Record(1, false).velocity, 2);
  // Order matters here: the lookups have so far given only index 1, so index 2 falls back to
  // record 0. Once IndexOf has given 2, the same call reads the third record.
  EXPECT_EQ(weapons_table::Record(2, false).velocity, 1);
  EXPECT_EQ(weapons_table::IndexOf(0x20), 2);
  EXPECT_EQ(weapons_table::Record(2, false).velocity, 3);
}

TEST_F(WeaponsFile, WithoutTheFileEveryLookupReadsTheDefaults) {
  // The count is taken first because other tests in the same run may already have shown boxes;
  // only the one added by this load is checked.
  const int shown = platform::ui::Headless().ShownCount();
  LoadWeaponsFile();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown + 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), "File 'models\\weapons.txt' is missing!");
  EXPECT_EQ(weapons_table::IndexOf(0x10), 0);
  const WeaponRecord& r = weapons_table::Record(0, false);
  EXPECT_EQ(r.velocity, 8110000);
  EXPECT_EQ(r.interval, 15);
  EXPECT_EQ(r.second, 8);
}

TEST_F(WeaponsFile, ThePlayerTableStandsForTheFirstTenIndicesOnly) {
  std::string text;
  // Twelve bullet records fill indices 0 to 11, which puts the cannon at 12, beyond the player's
  // ten. Index 4 has velocity 104 in the file.
  for (int i = 0; i < 12; ++i) text += Record("LT_BULLET", "BULLET", 100 + i);
  Load(text + Record("LT_CANNON", "CANNON", 555) + Record("LT_CONTACT", "DUMMY", 0));
  TLX_Values.Player_Stronger_Bullets = true;
  // This lookup must come before the reads below: having given 12, it lets index 4 read its own
  // record instead of record 0.
  ASSERT_EQ(weapons_table::IndexOf(0x10), 12);
  EXPECT_EQ(weapons_table::Record(4, true).velocity, 6500000);
  EXPECT_EQ(weapons_table::Record(4, false).velocity, 104);
  // Beyond the player's ten records the file's own.
  EXPECT_EQ(weapons_table::Record(12, true).velocity, 555);
  // The setting is consulted on each read, so switching it off takes effect without loading the
  // file again.
  TLX_Values.Player_Stronger_Bullets = false;
  EXPECT_EQ(weapons_table::Record(4, true).velocity, 104);
}

}  // namespace
