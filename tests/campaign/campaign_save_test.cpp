// The campaign save: the file written and read back, its header and version, the block list, a
// file cut inside each section, and the conversion of the older layout.

#include "campaign/campaign_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/block_list.h"
#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/damage_repair.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/package_text.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "campaign/unit_strength.h"
#include "sample_tables.h"
#include "support/file_test_tree.h"
#include "world/bf_codes.h"
#include "world/bf_stream.h"
#include "world/frontend_hooks.h"
#include "campaign/battle_globals.h"
#include "world/unique_id.h"

namespace {
namespace cf = campaign_field;
namespace cs = campaign_save;

// Where the stored record ends: mode byte, header, the four bytes, size, the two marks, record.
constexpr std::size_t kSaveRecordEnd = 1 + 27 + 4 + 4 + 2 + 2 + 11578;

struct SaveMessage {
  std::string text;
  std::string caption;
};
std::vector<SaveMessage> save_messages;
std::string save_short_name_got;
int save_game_mode_got = -1;

void SaveAppend32(std::vector<UByte>& out, ULong v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(v >> (8 * i)));
}

SLong SaveRead32(const std::vector<UByte>& b, std::size_t at) {
  return static_cast<SLong>(static_cast<ULong>(b[at]) | static_cast<ULong>(b[at + 1]) << 8 |
                            static_cast<ULong>(b[at + 2]) << 16 |
                            static_cast<ULong>(b[at + 3]) << 24);
}

class CampaignSaveTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    // The common battlefield a loaded campaign starts its records from (empty here).
    Write("ROOTS.DIR", "9 camp\n138 9 common\n");
    Write("camp/DIR.DIR", "DIR.DIR\n");
    Write("camp/common/DIR.DIR", "DIR.DIR A.BF B.BF C.BF D.BF COMMON.BF\n");
    Write("camp/common/COMMON.BF", std::string("t\0\x14\x50\0", 5));
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    InitGlobalVarTable();
    save_messages.clear();
    save_short_name_got.clear();
    save_game_mode_got = -1;
    CampaignUiHooks ui;
    ui.messageBox = [](const char* text, const char* caption) {
      save_messages.push_back({text, caption});
    };
    SetCampaignUiHooks(ui);
    CampaignSaveHooks hooks;
    hooks.shortName = []() -> const char* { return "Harrow"; };
    hooks.setShortName = [](const char* name) { save_short_name_got = name; };
    hooks.setGameMode = [](UByte mode) { save_game_mode_got = mode; };
    SetCampaignSaveHooks(hooks);
    FrontendHooks front;
    front.gameMode = [] { return SLong{5}; };
    SetFrontendHooks(front);

    // A new campaign as the front end starts one, then a little of what a day leaves behind.
    game_settings::SetSettingsFolder(Root());
    game_settings::SetBuiltInTables(mkdata::SampleTablesBytes());
    Game_Settings.Defaults();
    Game_Settings.SetPlayerName("Wing Co Harrow");
    ASSERT_TRUE(Campaign::InitFromTemplate(mkdata::SampleCampaignTemplate(2),
                                           mkdata::SampleCampaignTemplate(0)));
    SquadDiary::Reset();
    SquadDiary::AddEmptyRaid(Campaign::Date);
    const int g = SquadDiary::AddRaidGroup(0);
    int lw = -1;
    SquadDiary::FindOrAddLWSquad(160, g, lw);
    const int i = SquadDiary::AddIntercept(g, 40000);
    const int raf = SquadDiary::AddRAFSquad(i, 64);
    const int t = SquadDiary::AddTextEntry(raf, false);
    SquadDiary::SetEntryText(SquadDiary::data.texts.At(t), "Two Dorniers over Dover.");
    World_Damage.repairCount = 3;
    BlockListCursor cursor;
    cursor.Open(World_Damage.list, 0);
    const UByte entry[] = {0x01, 0x30, 0x00, 0x01, 0x20, 0x00, 1, 0x22, 0, 0};
    ASSERT_TRUE(cursor.Write(entry, sizeof entry));
    cursor.Open(World_Damage.list, 0x2900);
    ASSERT_TRUE(cursor.Write(entry, sizeof entry));
    cursor.Close();
    Campaign_Packages.state.LWRaidCounter = 9;
  }
  void TearDown() override {
    ClearUIDTable();
    FileTreeTest::TearDown();
  }

  // Changes in every section, so that a read that takes any part of a file shows.
  static void Disturb() {
    Campaign::SetField(cf::DATE, Campaign::Field(cf::DATE) + 86400);
    Campaign::Record[cf::COMMANDER_NAME] = 'X';
    World_Damage.Clear();
    Node_Data.squadrons[0].serviceable = 1;
    Game_Settings.bytes[40] ^= 0xFF;
    SquadDiary::Reset();
    Campaign_Packages.state.LWRaidCounter = 1;
  }
};

TEST_F(CampaignSaveTest, WriteReadWriteGivesTheSameBytes) {
  ProductionRecord* p = production::Record(0);
  ASSERT_NE(p, nullptr);
  p->receiver = 64;
  p->nextDelivery = 30000;
  const std::vector<UByte> first = cs::WriteCampaignBytes();
  const auto record = Campaign::Record;
  EXPECT_EQ(first[0], 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(&record[cf::PLAYER_SHORT_NAME]), "Harrow");

  Disturb();
  std::string why;
  ASSERT_TRUE(cs::ReadCampaignBytes(first, &why)) << why;
  EXPECT_TRUE(save_messages.empty());
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(Campaign::Record, record);
  EXPECT_EQ(Campaign::Date, static_cast<ULong>(Campaign::Field(cf::DATE)));
  // A loaded campaign chooses its receivers afresh.
  EXPECT_EQ(p->receiver, 0);
  EXPECT_EQ(p->nextDelivery, 0);
  EXPECT_EQ(World_Damage.repairCount, 3);
  EXPECT_EQ(World_Damage.list.NodeCount(), 2);
  EXPECT_EQ(SquadDiary::data.texts.last, 0);
  EXPECT_EQ(Campaign_Packages.state.LWRaidCounter, 9);
  EXPECT_EQ(save_game_mode_got, 5);
  EXPECT_EQ(save_short_name_got, "Harrow");
  EXPECT_EQ(cs::LastVersion(), 2);

  const std::vector<UByte> second = cs::WriteCampaignBytes();
  ASSERT_EQ(second.size(), first.size());
  EXPECT_TRUE(second == first);
}

TEST_F(CampaignSaveTest, TheStreamsCarryTheSameFile) {
  const std::string path = Root() + "save.dat";
  {
    BOStream out(path);
    ASSERT_TRUE(WriteCampaignState(out));
    ASSERT_TRUE(out.Close());
  }
  const std::vector<UByte> written = cs::WriteCampaignBytes();
  Disturb();
  BIStream in(path);
  ASSERT_TRUE(ReadCampaignState(in));
  EXPECT_TRUE(cs::WriteCampaignBytes() == written);
}

TEST_F(CampaignSaveTest, AnEmptyBlockListIsItsWordAndTheEndMark) {
  World_Damage.Clear();
  World_Damage.repairCount = 7;
  const std::vector<UByte> bytes = cs::WriteCampaignBytes();
  EXPECT_EQ(SaveRead32(bytes, kSaveRecordEnd), 7);
  EXPECT_EQ(SaveRead32(bytes, kSaveRecordEnd + 4), -1);
  Disturb();
  ASSERT_TRUE(cs::ReadCampaignBytes(bytes));
  EXPECT_TRUE(World_Damage.list.Empty());
  EXPECT_EQ(World_Damage.repairCount, 7);
}

struct SaveHeaderCase {
  const char* header;
  bool read;
  const char* message;
  const char* caption;
};
void PrintTo(const SaveHeaderCase& c, std::ostream* os) {
  *os << '"' << c.header << '"';
}

class CampaignSaveHeaderTest : public CampaignSaveTest,
                               public ::testing::WithParamInterface<SaveHeaderCase> {};

TEST_P(CampaignSaveHeaderTest, TheHeaderDecidesWhetherTheFileIsTaken) {
  const SaveHeaderCase& c = GetParam();
  std::vector<UByte> file = cs::WriteCampaignBytes();
  ASSERT_EQ(std::strlen(c.header), 27u);
  std::memcpy(&file[1], c.header, 27);
  const std::vector<UByte> mine = cs::WriteCampaignBytes();
  Disturb();
  const std::vector<UByte> disturbed = cs::WriteCampaignBytes();
  EXPECT_EQ(cs::ReadCampaignBytes(file), c.read);
  if (c.read) {
    EXPECT_TRUE(save_messages.empty());
    EXPECT_TRUE(cs::WriteCampaignBytes() == mine);
  } else {
    ASSERT_EQ(save_messages.size(), 1u);
    EXPECT_EQ(save_messages[0].text, c.message);
    EXPECT_EQ(save_messages[0].caption, c.caption);
    EXPECT_TRUE(cs::WriteCampaignBytes() == disturbed);
    // The diary's reader still sees the version of the campaign it has.
    EXPECT_EQ(cs::LastVersion(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CampaignSaveHeaderTest,
    ::testing::Values(
        SaveHeaderCase{"Zarvenhold Savegame: V 001 ", true, "", ""},
        SaveHeaderCase{"Zarvenhold Savegame: V 002 ", true, "", ""},
        SaveHeaderCase{"Zarvenhold Savegame: V 003 ", false, "Error in campaign file", "Error"},
        SaveHeaderCase{"Zarvenhold Savegame: V 999 ", false, "Error in campaign file", "Error"},
        SaveHeaderCase{"Tirel Savegame: V 002      ", false, "Corrupt SaveGame!!", ""},
        SaveHeaderCase{"                           ", false, "Corrupt SaveGame!!", ""}));

TEST_F(CampaignSaveTest, AFileCutInsideAnySectionIsRefusedAndChangesNothing) {
  const std::vector<UByte> file = cs::WriteCampaignBytes();
  // The sections' ends, from what each writer gives.
  std::vector<UByte> tables;
  Node_Data.WriteTables(tables);
  const std::size_t blocks = 4 + 2 * (4 + 2 + 10) + 4;
  const std::size_t tablesEnd = kSaveRecordEnd + blocks + tables.size();
  const std::size_t settingsEnd = tablesEnd + GAME_SETTINGS_CAMPAIGN_PART;
  const std::size_t diaryEnd = settingsEnd + SquadDiary::Write().size();
  ASSERT_LT(diaryEnd, file.size());
  ASSERT_EQ(SaveRead32(file, kSaveRecordEnd + blocks - 4), -1);
  const std::size_t cuts[] = {0,
                              20,
                              28 + 4,
                              kSaveRecordEnd - 1,
                              kSaveRecordEnd + 6,
                              kSaveRecordEnd + blocks - 2,
                              kSaveRecordEnd + blocks + 100,
                              tablesEnd - 1,
                              tablesEnd + 500,
                              settingsEnd + 2,
                              diaryEnd - 1,
                              diaryEnd + 10,
                              file.size() - 1};
  Disturb();
  const std::vector<UByte> disturbed = cs::WriteCampaignBytes();
  for (std::size_t cut : cuts) {
    save_messages.clear();
    const std::vector<UByte> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(cs::ReadCampaignBytes(part)) << "cut at " << cut;
    ASSERT_EQ(save_messages.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(save_messages[0].text, "Error in campaign file");
    ASSERT_TRUE(cs::WriteCampaignBytes() == disturbed) << "cut at " << cut;
  }
  // The whole file is still taken.
  EXPECT_TRUE(cs::ReadCampaignBytes(file));
}

TEST_F(CampaignSaveTest, UnsoundSectionsAreRefused) {
  const std::vector<UByte> file = cs::WriteCampaignBytes();
  const std::size_t node = kSaveRecordEnd + 4;
  // Where record byte b lies in the file.
  const auto inRecord = [](int b) {
    return kSaveRecordEnd - 11578 + static_cast<std::size_t>(b - 12);
  };
  const auto put32 = [](std::vector<UByte>& f, std::size_t at, ULong v) {
    for (std::size_t i = 0; i < 4; ++i) f[at + i] = static_cast<UByte>(v >> (8 * i));
  };
  struct Damage {
    const char* what;
    std::function<void(std::vector<UByte>&)> apply;
  };
  const Damage damages[] = {
      {"a node's used length past 1024", [&](auto& f) { f[node + 3] = 0x04; }},  // 0x040A
      {"the used word not the key word's", [&](auto& f) { f[node + 4] = 11; }},
      {"the commander's name without its end",
       [&](auto& f) { std::memset(&f[inRecord(cf::COMMANDER_NAME)], 'A', 21); }},
      {"the time of day past a day", [&](auto& f) { put32(f, inRecord(cf::TIME_OF_DAY), 86400); }},
      {"the sunset negative", [&](auto& f) { put32(f, inRecord(cf::SUNSET), 0xFFFFFFFFu); }},
      {"the date before the campaign's first day",
       [&](auto& f) { put32(f, inRecord(cf::DATE), Campaign::kFirstDay - 86400); }},
  };
  for (const Damage& d : damages) {
    std::vector<UByte> bad = file;
    d.apply(bad);
    CheckedCampaign checked;
    std::string why;
    EXPECT_EQ(cs::CheckCampaignBytes(bad, checked, why), SaveVerdict::DAMAGED) << d.what;
  }
  // Key 0 after another key.
  std::vector<UByte> swapped = file;
  swapped[node] = 0x00;
  swapped[node + 1] = 0x29;
  swapped[node + 16] = 0x00;
  swapped[node + 17] = 0x00;
  CheckedCampaign checked;
  std::string why;
  EXPECT_EQ(cs::CheckCampaignBytes(swapped, checked, why), SaveVerdict::DAMAGED);
  // Bytes after the package list.
  std::vector<UByte> longer = file;
  longer.push_back(1);
  EXPECT_EQ(cs::CheckCampaignBytes(longer, checked, why), SaveVerdict::DAMAGED);
  EXPECT_EQ(cs::CheckCampaignBytes(file, checked, why), SaveVerdict::OK) << why;
}

// ---- The package list's check ----

// A package stream of count entries: the state block, package 0 in use with the battlefield
// given (none when empty), the others not in use.
std::vector<UByte> SavePackageStream(const std::vector<UByte>& battlefield, int count) {
  BOStream out;
  const std::vector<UByte> state(PACKAGE_STATE_BYTES, 0);
  out.WriteBytes(state.data(), state.size());
  for (int p = 0; p < count; ++p) {
    Package package;
    if (p == 0) {
      package.route = 1;
      package.numWaypoints = 2;
    }
    WritePackageText(package, out);
    if (p == 0) out.WriteBytes(battlefield.data(), battlefield.size());
  }
  return out.Bytes();
}

struct SavePackageCase {
  const char* what;
  std::vector<UByte> stream;
  bool sound;
};
void PrintTo(const SavePackageCase& c, std::ostream* os) {
  *os << c.what;
}

std::vector<SavePackageCase> SavePackageCases() {
  // An empty battlefield: its start, a list of no entries.
  const std::vector<UByte> bf = {BFSAVE, BF_LIST_PREFIX, 0};
  std::vector<SavePackageCase> cases = {
      {"whole", SavePackageStream(bf, PACKAGE_COUNT), true},
      {"a package in use without its battlefield", SavePackageStream({}, PACKAGE_COUNT), false},
      {"a battlefield cut short", SavePackageStream({BFSAVE, BF_LIST_PREFIX, 2}, PACKAGE_COUNT),
       false},
      {"an entry short", SavePackageStream(bf, PACKAGE_COUNT - 1), false},
      {"the state block cut", std::vector<UByte>(PACKAGE_STATE_BYTES - 1, 0), false},
  };
  std::vector<UByte> longer = SavePackageStream(bf, PACKAGE_COUNT);
  longer.push_back('x');
  cases.push_back({"bytes after the last entry", longer, false});
  std::vector<UByte> cut = SavePackageStream(bf, PACKAGE_COUNT);
  cut.pop_back();
  cases.push_back({"the last text without its end", cut, false});
  // Package 0 says it is not in use (no waypoints), its battlefield still after it.
  std::vector<UByte> notInUse = SavePackageStream(bf, PACKAGE_COUNT);
  const std::string inUse = "WPs 131072,";
  const auto found = std::search(notInUse.begin(), notInUse.end(), inUse.begin(), inUse.end());
  if (found != notInUse.end()) {
    const auto digits = found + 4;
    *digits = '0';
    notInUse.erase(digits + 1, digits + 6);
  }
  cases.push_back({"a battlefield after a package not in use", notInUse, false});
  std::vector<UByte> damaged = SavePackageStream(bf, PACKAGE_COUNT);
  damaged[PACKAGE_STATE_BYTES] = '!';
  cases.push_back({"a damaged header line", damaged, false});
  return cases;
}

// A tree of its own: the walker reports what it cannot read, and the reports go to its logs.
class CampaignSavePackageTest : public FileTreeTest,
                                public ::testing::WithParamInterface<SavePackageCase> {};

TEST_P(CampaignSavePackageTest, TheStreamIsCheckedWholeWithoutLoading) {
  const SavePackageCase& c = GetParam();
  std::string why;
  EXPECT_EQ(CheckPackageStream(c.stream.data(), c.stream.size(), why), c.sound) << why;
  EXPECT_EQ(why.empty(), c.sound) << why;
  // Nothing was loaded.
  EXPECT_EQ(Campaign_Packages.pack[0].numWaypoints, 0);
  EXPECT_FALSE(IsUIDTableActive());
}

INSTANTIATE_TEST_SUITE_P(Streams, CampaignSavePackageTest, ::testing::ValuesIn(SavePackageCases()));

// ---- The older layout ----

class CampaignSaveOldTest : public CampaignSaveTest {
 protected:
  // A version-0 file: no "V " in its header, the older record and diary, the rest as now.
  std::vector<UByte> OldFile() {
    // Game mode 4, then the header.
    std::vector<UByte> f(1 + 27, 4);
    std::memcpy(f.data() + 1, "Zarvenhold Savegame:       ", 27);
    f.insert(f.end(), {0x0A, 0x00, 0x78, 0x32});
    SaveAppend32(f, 10526);
    old_.resize(cs::OLD_RECORD_BYTES);
    for (std::size_t i = 0; i < old_.size(); ++i) old_[i] = static_cast<UByte>(1 + i % 251);
    // The commander's name, the title and the short name end inside their fields.
    old_[cf::COMMANDER_NAME - 12 + 5] = 0;
    old_[cf::TITLE - 12 + 5] = 0;
    old_[cs::OLD_RECORD_BYTES - 292 + (cf::PLAYER_SHORT_NAME - 11298) + 3] = 0;
    // The clock as a campaign leaves it: a morning of its fourth day.
    const std::pair<int, ULong> clock[] = {{cf::DATE, Campaign::kFirstDay + 3 * 86400},
                                           {cf::TIME_OF_DAY, 30000},
                                           {cf::PERIOD_START, 23400},
                                           {cf::SUNRISE, 21600},
                                           {cf::SUNSET, 72000}};
    for (const auto& [field, value] : clock) {
      for (std::size_t i = 0; i < 4; ++i) {
        old_[static_cast<std::size_t>(field - 12) + i] = static_cast<UByte>(value >> (8 * i));
      }
    }
    f.insert(f.end(), old_.begin(), old_.end());
    SaveAppend32(f, 0);
    SaveAppend32(f, 0xFFFFFFFFu);
    Node_Data.WriteTables(f);
    f.insert(f.end(), Game_Settings.bytes.begin(),
             Game_Settings.bytes.begin() + GAME_SETTINGS_CAMPAIGN_PART);
    // Diary header: texts 1, RAF 1, intercepts 0, LW 2, days 0, raid groups 0 (last, cap).
    const SLong heads[6][2] = {{0, 1}, {0, 1}, {-1, 0}, {1, 2}, {-1, 0}, {-1, 0}};
    for (const auto& h : heads) {
      SaveAppend32(f, 0);
      SaveAppend32(f, static_cast<ULong>(h[0]));
      SaveAppend32(f, static_cast<ULong>(h[1]));
    }
    SaveAppend32(f, 0);
    SaveAppend32(f, static_cast<ULong>(-DIARY_TEXT_BLOCK));
    SaveAppend32(f, static_cast<ULong>(-DIARY_TEXT_BLOCK));
    SaveAppend32(f, 0);
    f.push_back(0);
    // Two Luftwaffe entries of 14 bytes: kills 3, 4, 5 and 6, 7, 8 in their last three.
    for (UByte k : {3, 6}) {
      f.insert(f.end(), {160, 1, 2, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF});
      f.insert(f.end(), {k, static_cast<UByte>(k + 1), static_cast<UByte>(k + 2)});
    }
    // A RAF entry: its first 11 bytes as now, then 13 in the older order.
    f.insert(f.end(), {64, 1, 2, 1, 3, 0, 0, 0, 12, 0xFF, 0xFF});
    f.insert(f.end(), 13, UByte{0x55});
    // A text entry: its squad entry, then 23 bytes in the older order.
    f.insert(f.end(), {0x00, 0x00});
    f.insert(f.end(), 23, UByte{0x66});
    BOStream packages;
    EXPECT_TRUE(WritePackages(Campaign_Packages, packages));
    const std::vector<UByte> stream = packages.Bytes();
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
  }
  // The record byte that old byte i went to where nothing moved.
  UByte Old(std::size_t i) const { return old_[i]; }

  std::vector<UByte> old_;
};

TEST_F(CampaignSaveOldTest, TheRecordMovesToItsCurrentPlaces) {
  const std::vector<UByte> file = OldFile();
  std::string why;
  ASSERT_TRUE(cs::ReadCampaignBytes(file, &why)) << why;
  EXPECT_EQ(cs::LastVersion(), 0);
  EXPECT_EQ(save_game_mode_got, 4);
  const auto& r = Campaign::Record;
  EXPECT_EQ(Campaign::Field(cf::SIZE), CAMPAIGN_RECORD_SIZE);
  // The first block as it stands.
  for (std::size_t i = 12; i < 8510; ++i) ASSERT_EQ(r[i], Old(i - 12)) << i;
  // The first directive block: its second half moved on by 26, zeros where it was and in the
  // gap up to the 156 bytes after it.
  for (std::size_t i = 0; i < 26; ++i) {
    EXPECT_EQ(r[8510 + i], Old(8498 + i));
    EXPECT_EQ(r[8536 + i], 0);
    EXPECT_EQ(r[8562 + i], Old(8524 + i));
  }
  for (std::size_t i = 8588; i < 8666; ++i) ASSERT_EQ(r[i], 0) << i;
  EXPECT_EQ(r[8666], Old(8550));
  // The last of the six blocks (p = 10564).
  const std::size_t last = 8498 + 208 + 5 * 208;
  EXPECT_EQ(r[10564 - 26], Old(last));
  EXPECT_EQ(r[10564], 0);
  EXPECT_EQ(r[10564 + 26], Old(last + 26));
  EXPECT_EQ(r[10564 + 130], Old(last + 52));
  // The war statistics' block.
  const std::size_t stats = 8498 + 7 * 208;
  EXPECT_EQ(r[10876], Old(stats));
  EXPECT_EQ(r[10902], 0);
  EXPECT_EQ(r[10928], Old(stats + 26));
  EXPECT_EQ(r[11032], Old(stats + 52));
  // The float at 11250 moves to 11254.
  const std::size_t block40 = stats + 208;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r[11250 + i], 0);
    EXPECT_EQ(r[11254 + i], Old(block40 + 36 + i));
  }
  EXPECT_EQ(r[11270], Old(block40 + 40));
  for (std::size_t i = 0; i < 292; ++i) ASSERT_EQ(r[11298 + i], Old(block40 + 60 + i)) << i;
}

TEST_F(CampaignSaveOldTest, TheDiaryEntriesTakeTheirCurrentShape) {
  ASSERT_TRUE(cs::ReadCampaignBytes(OldFile()));
  const DiaryData& d = SquadDiary::data;
  ASSERT_EQ(d.lwSquads.Cap(), 2);
  const std::array<UByte, 6> first = {3, 0, 4, 0, 5, 0};
  const std::array<UByte, 6> second = {6, 0, 7, 0, 8, 0};
  EXPECT_EQ(d.lwSquads.records[0].kills, first);
  EXPECT_EQ(d.lwSquads.records[1].kills, second);
  EXPECT_EQ(d.lwSquads.records[0].SquadNum, 160);
  EXPECT_EQ(d.lwSquads.records[0].raidGroup, DIARY_NONE);
  ASSERT_EQ(d.rafSquads.Cap(), 1);
  const RAFSquadEntry& raf = d.rafSquads.records[0];
  EXPECT_EQ(raf.SquadNum, 64);
  EXPECT_EQ(raf.numpilotslost, 1);
  EXPECT_EQ(raf.leaderLost, 3);
  EXPECT_EQ(raf.noaclaunched, 12);
  EXPECT_EQ(raf.intercept, DIARY_NONE);
  // What the older order held is not taken: the empty entry's values.
  EXPECT_EQ(raf.landingTime, 0);
  EXPECT_EQ(raf.placeWord, 0);
  EXPECT_EQ(raf.kills, (std::array<UByte, 7>{}));
  ASSERT_EQ(d.texts.Cap(), 1);
  EXPECT_EQ(d.texts.records[0].squadEntry, 0);
  EXPECT_EQ(d.texts.records[0].text, DIARY_NONE);
  EXPECT_EQ(d.texts.records[0].outcome, 0);
  // Written again, it is a current file that reads back the same.
  const std::vector<UByte> now = cs::WriteCampaignBytes();
  Disturb();
  ASSERT_TRUE(cs::ReadCampaignBytes(now));
  EXPECT_TRUE(cs::WriteCampaignBytes() == now);
}

TEST_F(CampaignSaveOldTest, ACutOlderFileIsRefused) {
  const std::vector<UByte> file = OldFile();
  Disturb();
  const std::vector<UByte> disturbed = cs::WriteCampaignBytes();
  for (std::size_t cut : {std::size_t{40}, std::size_t{5000}, std::size_t{10000}}) {
    const std::vector<UByte> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(cs::ReadCampaignBytes(part)) << cut;
  }
  EXPECT_TRUE(cs::WriteCampaignBytes() == disturbed);
}

}  // namespace
