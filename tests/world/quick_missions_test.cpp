/*
 * Covers the quick mission file from raw bytes to the loaded mission: the layout reader and the
 * writer are run against each other, the record accessors against fixed byte offsets, and the
 * loading functions against a small directory tree on disk. Most test files come from the writer
 * itself, filled with numbered records, and are then cut or patched to give the damaged ones. In
 * the loading tests the bytes go to disk, the file manager is started, and a loaded block is
 * reused until its directory is flushed. The current mission is global state, reset around the
 * setup test.
 */
#include "world/quick_missions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dir_table.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A record whose bytes say which record it is: every byte is (seed + offset) & 0xFF.
QuickMissionRecord Numbered(int seed) {
  QuickMissionRecord r;
  // A record is longer than 256 bytes, so the cast wraps: seed 7 gives 7 at offset 0 and 0 at
  // offset 249.
  for (size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<UByte>(seed + i);
  return r;
}

std::vector<QuickMissionRecord> NumberedRecords(int n) {
  std::vector<QuickMissionRecord> out;
  // Seeds 0, 7, 14 and so on make neighbouring records differ at every offset, so a read from the
  // wrong index shows up.
  for (int i = 0; i < n; ++i) out.push_back(Numbered(i * 7));
  return out;
}

std::vector<UByte> FileOf(UWord version, int records, const std::vector<std::string>& texts) {
  std::vector<UByte> out;
  // ASSERT needs a void function, so a refused write is only recorded here and the caller goes on
  // with whatever out holds.
  EXPECT_TRUE(WriteQuickFile(version, NumberedRecords(records), texts, out));
  return out;
}

// Numbers go in low byte first: version 1 and count 3 become 1 0 3 0 behind the four magic bytes.
// The magic must have at least four characters.
std::vector<UByte> Header(const char* magic, UWord version, UWord count) {
  std::vector<UByte> out(magic, magic + 4);
  out.push_back(static_cast<UByte>(version));
  out.push_back(static_cast<UByte>(version >> 8));
  out.push_back(static_cast<UByte>(count));
  out.push_back(static_cast<UByte>(count >> 8));
  return out;
}

TEST(QuickFileLayoutTest, TheThreeVersionsAreFoundWhereTheyPutTheirRecords) {
  const QuickFileLayout v0 = InterpretQuickFile(FileOf(0, QUICK_V0_RECORDS, {}));
  EXPECT_EQ(v0.version, 0);
  EXPECT_EQ(v0.count, QUICK_V0_RECORDS);
  // Without a header the first record begins at byte 0; a headed file has its records at byte 8.
  EXPECT_EQ(v0.recordStart, 0u);
  EXPECT_TRUE(v0.problem.empty());

  const QuickFileLayout v1 = InterpretQuickFile(FileOf(1, 3, {}));
  EXPECT_EQ(v1.version, 1);
  EXPECT_EQ(v1.count, 3);
  EXPECT_EQ(v1.recordStart, 8u);
  EXPECT_TRUE(v1.texts.empty());
  EXPECT_TRUE(v1.problem.empty());

  const QuickFileLayout v2 = InterpretQuickFile(FileOf(2, 2, {"a", "bc"}));
  EXPECT_EQ(v2.version, 2);
  EXPECT_EQ(v2.count, 2);
  EXPECT_EQ(v2.texts, (std::vector<std::string>{"a", "bc"}));
  EXPECT_TRUE(v2.problem.empty());

  // A header that names version 0 still puts its records behind it: record 0 never reads the
  // header's own bytes.
  std::vector<UByte> headed0 = Header("QUIC", 0, 1);
  const std::vector<UByte> one = FileOf(1, 1, {});
  // Dropping the eight header bytes of the version 1 file leaves exactly one record to put behind
  // the version 0 header.
  headed0.insert(headed0.end(), one.begin() + 8, one.end());
  const QuickFileLayout h0 = InterpretQuickFile(headed0);
  EXPECT_EQ(h0.version, 0);
  EXPECT_EQ(h0.count, 1);
  EXPECT_EQ(h0.recordStart, 8u);
  EXPECT_TRUE(h0.problem.empty());

  // Empty texts are texts: each is its zero byte alone.
  const QuickFileLayout empties = InterpretQuickFile(FileOf(2, 0, {"", "x", ""}));
  EXPECT_EQ(empties.texts, (std::vector<std::string>{"", "x", ""}));
}

struct RefusalCase {
  const char* name;
  std::vector<UByte> bytes;
  bool versionMessage;
  bool textsOnly;  // the records stay, the texts are refused
};

// GoogleTest finds this function through the argument's type and prints the case name instead of
// dumping the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class QuickFileRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(QuickFileRefusalTest, WhatTheFileCannotHoldIsRefusedNotGuessed) {
  const RefusalCase& c = GetParam();
  const QuickFileLayout l = InterpretQuickFile(c.bytes);
  // The reason says where the file ends, or which version it names.
  const std::string reason =
      c.versionMessage ? "bad version " + std::to_string(c.bytes[4] | (c.bytes[5] << 8)) + " "
                       : "cut short at byte " + std::to_string(c.bytes.size()) + ": ";
  // Only the start of the message is compared. The space or colon that ends the reason keeps
  // version 3 from matching a longer number such as 30.
  EXPECT_EQ(l.problem.rfind(reason, 0), 0u) << l.problem;
  EXPECT_EQ(l.unsupportedVersion, c.versionMessage);
  EXPECT_TRUE(l.texts.empty());
  if (c.textsOnly) {
    // The text cases are built from files of two records, and those records must stay usable
    // although the texts are refused.
    EXPECT_EQ(l.count, 2);
  } else {
    EXPECT_EQ(l.count, 0);
  }
}

std::vector<UByte> Cut(std::vector<UByte> v, size_t drop) {
  // The drop must not exceed the size, or the unsigned subtraction wraps to a huge length.
  v.resize(v.size() - drop);
  return v;
}

std::vector<UByte> WithTextCount(UWord claimed) {
  std::vector<UByte> v = FileOf(2, 2, {"a", "bc"});
  // The text count follows the last record: 8 + 2 * 1134 = byte 2276.
  const size_t at = 8 + 2 * QUICK_RECORD_SIZE;
  v[at] = static_cast<UByte>(claimed);
  v[at + 1] = static_cast<UByte>(claimed >> 8);
  return v;
}

// Everything but the version stays a valid file of three records, so the version alone causes the
// refusal.
std::vector<UByte> WithVersion(UWord version) {
  std::vector<UByte> v = FileOf(1, 3, {});
  v[4] = static_cast<UByte>(version);
  v[5] = static_cast<UByte>(version >> 8);
  return v;
}

// A version 2 file without texts ends in its two-byte text count, so cutting two bytes removes the
// count and nothing else. The header that claims 0xFFFF records has none behind it. The last
// argument turns the case names into test names, which GoogleTest requires to be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuickFileRefusalTest,
    ::testing::Values(RefusalCase{"EmptyFile", {}, false, false},
                      RefusalCase{"OldFileShortOfItsRecords",
                                  Cut(FileOf(0, QUICK_V0_RECORDS, {}), 1), false, false},
                      RefusalCase{"HeaderCutShort", {'Q', 'U', 'I', 'C', 1, 0}, false, false},
                      RefusalCase{"CountPastTheEnd", Cut(FileOf(1, 3, {}), 1), false, false},
                      RefusalCase{"HugeCount", Header("QUIC", 1, 0xFFFF), false, false},
                      RefusalCase{"VersionThree", WithVersion(3), true, false},
                      RefusalCase{"VersionAtItsTop", WithVersion(0xFFFF), true, false},
                      RefusalCase{"TextCountMissing", Cut(FileOf(2, 2, {}), 2), false, true},
                      RefusalCase{"TextCountPastTheTexts", WithTextCount(3), false, true},
                      RefusalCase{"LastTextUnterminated", Cut(FileOf(2, 2, {"a", "bc"}), 1), false,
                                  true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(QuickFileWriterTest, WritesTheLayoutItsReaderFinds) {
  const std::vector<UByte> v1 = FileOf(1, 3, {});
  ASSERT_EQ(v1.size(), 8 + 3 * QUICK_RECORD_SIZE);
  EXPECT_EQ(std::string(v1.begin(), v1.begin() + 4), "QUIC");
  EXPECT_EQ(v1[4], 1);
  EXPECT_EQ(v1[6], 3);
  // Record 1 has seed 7, so finding that byte here shows that the records follow each other
  // without a gap.
  EXPECT_EQ(v1[8 + QUICK_RECORD_SIZE], Numbered(7).bytes[0]);

  const std::vector<UByte> v2 = FileOf(2, 1, {"a", "bc"});
  // Seven bytes make up the text part: two for the count, two for "a" with its zero, three for
  // "bc" with its zero.
  const std::vector<UByte> tail(v2.end() - 7, v2.end());
  EXPECT_EQ(tail, (std::vector<UByte>{2, 0, 'a', 0, 'b', 'c', 0}));

  EXPECT_EQ(FileOf(0, QUICK_V0_RECORDS, {}).size(), QUICK_V0_RECORDS * QUICK_RECORD_SIZE);
}

TEST(QuickFileWriterTest, RefusesWhatTheFormatCannotHold) {
  // The bytes put in beforehand show that a refused write empties the output instead of leaving
  // old contents behind.
  std::vector<UByte> out{1, 2, 3};
  const std::vector<QuickMissionRecord> two = NumberedRecords(2);
  EXPECT_FALSE(WriteQuickFile(3, two, {}, out));
  EXPECT_TRUE(out.empty());
  // Version 0 has no header to store a count, so the number of records is fixed and two are too
  // few.
  EXPECT_FALSE(WriteQuickFile(0, two, {}, out));
  std::vector<QuickMissionRecord> old = NumberedRecords(QUICK_V0_RECORDS);
  std::copy_n("QUIC", 4, old[0].bytes.begin());
  // The number of records is right this time, but a first record that begins with the magic would
  // be read back as a header.
  EXPECT_FALSE(WriteQuickFile(0, old, {}, out));
  // Version 1 ends with its records and has no place for texts.
  EXPECT_FALSE(WriteQuickFile(1, two, {"text"}, out));
  // A zero byte ends a text in the file, so this one would come back as "a" and "b".
  EXPECT_FALSE(WriteQuickFile(2, two, {std::string("a\0b", 3)}, out));
  // 0x10000 records are one more than the 16-bit count can express.
  EXPECT_FALSE(WriteQuickFile(2, std::vector<QuickMissionRecord>(0x10000), {}, out));
  EXPECT_TRUE(WriteQuickFile(2, two, {"text"}, out));
}

TEST(QuickMissionRecordTest, FieldsSitAtTheirOffsetsLittleEndian) {
  QuickMissionRecord r;
  QuickFlightEntry e;
  e.type = 6;
  e.count = 4;
  e.skill = 90;
  e.altitude = 0x01020304;
  e.caption = -2;
  e.flags = 0x86;
  r.SetFlight(1, 2, 3, e);
  // The table is 2 by 8 by 4 entries of 16 bytes, starting at byte 12. Entry (1, 2, 3) is number
  // 32 + 8 + 3 = 43, which gives 12 + 688 = 700.
  const size_t at = 12 + 16 * (1 * 32 + 2 * 4 + 3);
  EXPECT_EQ(r.bytes[at], 6);
  EXPECT_EQ(r.bytes[at + 1], 4);
  EXPECT_EQ(r.bytes[at + 2], 90);
  EXPECT_EQ(r.bytes[at + 3], 0x04);
  EXPECT_EQ(r.bytes[at + 6], 0x01);
  EXPECT_EQ(r.bytes[at + 7], 0xFE);
  EXPECT_EQ(r.bytes[at + 11], 0x86);
  const QuickFlightEntry back = r.Flight(1, 2, 3);
  EXPECT_EQ(back.altitude, e.altitude);
  EXPECT_EQ(back.caption, e.caption);
  EXPECT_EQ(back.flags, e.flags);
  // The last entry ends where the player's side begins.
  EXPECT_EQ(12 + 16 * 64, static_cast<int>(QuickMissionRecord::kPlayerSide));

  r.SetBattlefield(0, 0x8A10);
  r.SetBattlefield(1, 0x8A11);
  EXPECT_EQ(r.bytes[1040], 0x10);
  // Each battlefield takes two bytes from 1040 on, so 1043 is the high byte of the second.
  EXPECT_EQ(r.bytes[1043], 0x8A);
  r.SetTargetSlot(15, 0x3970);
  // Slots are four bytes wide, so slot 15 lies 60 bytes after the first.
  EXPECT_EQ(r.Long(1062 + 60), 0x3970u);

  // Indexes outside the tables write nothing and read as empty.
  const QuickMissionRecord before = r;
  r.SetFlight(2, 0, 0, e);
  r.SetFlight(0, 8, 0, e);
  r.SetFlight(0, 0, -1, e);
  r.SetBattlefield(2, 1);
  r.SetTargetSlot(16, 1);
  r.SetTargetArea(4, 1);
  // Only three bytes are left at this offset, so a four-byte write would run past the record.
  r.SetLong(QUICK_RECORD_SIZE - 3, 0xFFFFFFFF);
  EXPECT_EQ(r.bytes, before.bytes);
  // Index 4 is one past the last; unchecked, the offset formula would land on entry (0, 1, 0).
  EXPECT_EQ(r.Flight(0, 0, 4).count, 0);
  EXPECT_EQ(r.Battlefield(-1), 0);
  EXPECT_EQ(r.TargetSlot(-1), 0u);
}

// The file read by number from a small tree: directory 0x8A under the data root.
class QuickMissionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::Headless().SetEcho(false);
    // File_Man is global and outlives the test, which is why TearDown takes this query out again.
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    platform::os::SetDataRoot(root_.string());
    platform::os::SetInstallRoot(root_.string());
    Write("ROOTS.DIR", MakeRootsLine(0x8A, 0, "bfields"));
    // The position in this list ties a file number to a name, so the quick mission file has to
    // stay second.
    const std::vector<UByte> list = MakeBinaryDirList({"DIR.DIR", "QUICK.DAT"});
    // Building the string from iterators keeps zero bytes; a plain C string would stop at the
    // first one.
    Write("bfields/DIR.DIR", std::string(list.begin(), list.end()));
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
  }
  void TearDown() override { File_Man.SetMemoryQuery(nullptr); }

  void Write(const std::string& rel, const std::string& bytes) {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  void WriteQuick(const std::vector<UByte>& bytes) {
    Write("bfields/quick.dat", std::string(bytes.begin(), bytes.end()));
    // A block loaded earlier would otherwise be served again, and the test would not see the new
    // bytes.
    File_Man.flushdirfiles(FIL_QUICK_MISSIONS);
  }
  void StartFileManager() {
    File_Man.setup();
    // ASSERT leaves only this helper, not the calling test, so a test still runs on after a failed
    // setup.
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  testsupport::TempFolder dir_{"zv_quick"};
  // Members are initialised in order of declaration, so dir_ must stay above root_, which reads
  // its path.
  fs::path root_ = dir_.path();
};

TEST_F(QuickMissionFileTest, RecordsAreCopiedOutByIndex) {
  WriteQuick(FileOf(2, 3, {"Category", "Mission"}));
  StartFileManager();
  ASSERT_TRUE(LoadQuickMissions());
  EXPECT_EQ(QuickMissionCount(), 3);
  EXPECT_EQ(QuickMissionVersion(), 2);
  EXPECT_EQ(QuickTextCount(), 2);
  EXPECT_EQ(QuickText(1), "Mission");
  EXPECT_EQ(QuickText(2), "");
  EXPECT_EQ(QuickText(-1), "");

  QuickMissionRecord r;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ReadQuickMission(r, i)) << i;
    EXPECT_EQ(r.bytes, Numbered(i * 7).bytes) << i;
  }
  // An index past the records copies nothing out of the texts that follow them.
  r = Numbered(1);
  EXPECT_FALSE(ReadQuickMission(r, 3));
  // A failed read also clears the record, so a caller that ignores the result does not see the
  // previous mission.
  EXPECT_EQ(r.bytes, QuickMissionRecord().bytes);
  EXPECT_FALSE(ReadQuickMission(r, -1));
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(QuickMissionFileTest, AFileWithoutHeaderHoldsThirtyFourRecordsFromOffsetZero) {
  WriteQuick(FileOf(0, QUICK_V0_RECORDS, {}));
  StartFileManager();
  QuickMissionRecord r;
  // No load is requested first: reading a record loads the file on demand, and the count and
  // version are valid afterwards.
  ASSERT_TRUE(ReadQuickMission(r, 1));
  EXPECT_EQ(QuickMissionCount(), QUICK_V0_RECORDS);
  EXPECT_EQ(QuickMissionVersion(), 0);
  EXPECT_EQ(r.bytes, Numbered(7).bytes);
  ASSERT_TRUE(ReadQuickMission(r, 33));
  EXPECT_EQ(r.bytes, Numbered(33 * 7).bytes);
}

TEST_F(QuickMissionFileTest, ALaterVersionShowsTheMessageOncePerLoadAndLeavesNoStaleCount) {
  WriteQuick(FileOf(1, 3, {}));
  StartFileManager();
  ASSERT_TRUE(LoadQuickMissions());
  // The good file comes first so that a count kept by mistake would show as 3 after the refused
  // load.
  ASSERT_EQ(QuickMissionCount(), 3);

  std::vector<UByte> v3 = FileOf(1, 3, {});
  // Byte 4 is the low byte of the version, so this turns a valid version 1 file into version 3.
  v3[4] = 3;
  WriteQuick(v3);
  EXPECT_FALSE(LoadQuickMissions());
  EXPECT_EQ(QuickMissionCount(), 0);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), kQuickVersionText);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), kQuickVersionTitle);
  QuickMissionRecord r;
  EXPECT_FALSE(ReadQuickMission(r, 0));
  // The block stayed loaded: no new interpretation, no second message.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  // Loaded anew, it is interpreted and shown again.
  File_Man.flushdirfiles(FIL_QUICK_MISSIONS);
  EXPECT_FALSE(LoadQuickMissions());
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 2);
}

TEST_F(QuickMissionFileTest, ADamagedFileIsReportedAndHoldsNothing) {
  WriteQuick(FileOf(1, 3, {}));
  StartFileManager();
  ASSERT_TRUE(LoadQuickMissions());
  WriteQuick(Cut(FileOf(1, 3, {}), 100));
  EXPECT_FALSE(LoadQuickMissions());
  EXPECT_EQ(QuickMissionCount(), 0);
  EXPECT_TRUE(_Error.WarningFlag());
  // The file is 8 + 3402 - 100 = 3310 bytes long. Behind the header that is 3302 bytes, enough for
  // two whole records of 1134 but not three.
  const std::string why = "quick.dat: cut short at byte " + std::to_string(8 + 3 * 1134 - 100) +
                          ": the header counts 3 records, the file holds 2";
  EXPECT_EQ(QuickMissionProblem(), why);
  EXPECT_NE(_Error.CollectedText().find(why), std::string::npos) << _Error.CollectedText();
  // Damage goes to the error reporter as a warning; the message box is kept for a version that is
  // too new.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
  // Whole again, the reason goes with the damage.
  WriteQuick(FileOf(1, 3, {}));
  EXPECT_TRUE(LoadQuickMissions());
  EXPECT_EQ(QuickMissionProblem(), "");
}

TEST_F(QuickMissionFileTest, AFileReadInItsPlaceIsNamedByItsPath) {
  // A damaged directory list gives the number another file's name.
  const std::vector<UByte> list = MakeBinaryDirList({"DIR.DIR", "OTHER.DAT"});
  Write("bfields/DIR.DIR", std::string(list.begin(), list.end()));
  // The file holds the four magic bytes only, so the header itself is cut short at byte 4.
  Write("bfields/OTHER.DAT", "QUIC");
  StartFileManager();
  EXPECT_FALSE(LoadQuickMissions());
  const std::string problem = QuickMissionProblem();
  EXPECT_EQ(problem.rfind("quick.dat (read from ", 0), 0u) << problem;
  EXPECT_NE(problem.find("OTHER.DAT): cut short at byte 4: "), std::string::npos) << problem;
}

TEST_F(QuickMissionFileTest, ALaterVersionIsNamedAsTheReason) {
  std::vector<UByte> v3 = FileOf(1, 3, {});
  v3[4] = 3;
  WriteQuick(v3);
  StartFileManager();
  EXPECT_FALSE(LoadQuickMissions());
  EXPECT_EQ(QuickMissionProblem(), "quick.dat: bad version 3 (versions up to 2 are read)");
}

TEST_F(QuickMissionFileTest, AMissingFileHoldsNothing) {
  WriteQuick(FileOf(1, 3, {}));
  StartFileManager();
  ASSERT_TRUE(LoadQuickMissions());
  fs::remove(root_ / "bfields" / "quick.dat");
  // Without the flush the block loaded above would still answer and the missing file would go
  // unnoticed.
  File_Man.flushdirfiles(FIL_QUICK_MISSIONS);
  QuickMissionRecord r;
  EXPECT_FALSE(ReadQuickMission(r, 0));
  EXPECT_EQ(QuickMissionCount(), 0);
  EXPECT_EQ(QuickMissionProblem(), "quick.dat: missing or unreadable");
}

TEST(QuickSetupTest, TheSettersStoreTheSetupBattlefieldOfTheChoice) {
  // CurrentQuickMission is global, so the test starts and ends with a reset and leaves nothing for
  // later tests.
  quick_missions::ResetForTests();
  CurrentQuickMission.SetBattlefield(1, 0x8A20);
  SetSetupBattlefield1(0);
  EXPECT_EQ(CurrentQuickMission.Battlefield(0), 0x8A3A);
  SetSetupBattlefield1(7);
  // Choice 0 gave 0x8A3A, and 0x3A + 7 = 0x41.
  EXPECT_EQ(CurrentQuickMission.Battlefield(0), 0x8A41);
  SetSetupBattlefield2(2);
  EXPECT_EQ(CurrentQuickMission.Battlefield(0), 0x8A44);
  // Only the first battlefield field changes; a choice outside the lists changes nothing.
  EXPECT_EQ(CurrentQuickMission.Battlefield(1), 0x8A20);
  // The lists have eight entries, so 8 is the first choice past the end.
  SetSetupBattlefield2(8);
  SetSetupBattlefield1(-1);
  EXPECT_EQ(CurrentQuickMission.Battlefield(0), 0x8A44);
  quick_missions::ResetForTests();
  EXPECT_EQ(CurrentQuickMission.Battlefield(0), 0);
}

}  // namespace
