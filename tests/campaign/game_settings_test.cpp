// The settings file and the node-table cache.

#include <gtest/gtest.h>

#include <filesystem>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "sample_tables.h"
#include "support/temp_folder.h"

namespace {

// Kept at file level so that the message box hook needs no capture. SetUp empties it, since it
// outlives each fixture.
std::vector<std::string> messages;

class GameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    CampaignUiHooks ui;
    // The text is copied into a string at once, so it stays valid after the box call returns; the
    // second argument is ignored.
    ui.messageBox = [](const char* text, const char*) { messages.emplace_back(text); };
    SetCampaignUiHooks(ui);
    game_settings::SetSettingsFolder(folder_.path());
  }
  std::vector<UByte> FileBytes(const char* name) {
    const std::string s = testsupport::ReadFile(folder_.File(name));
    return std::vector<UByte>(s.begin(), s.end());
  }
  void WriteBytes(const char* name, const std::vector<UByte>& b) {
    folder_.Write(name, std::string(b.begin(), b.end()));
  }
  // googletest builds a new fixture for each test, so one test's settings file is not found by the
  // next.
  testsupport::TempFolder folder_{"zv_game_settings"};
};

TEST_F(GameSettingsTest, DefaultsWhenTheFileIsMissing) {
  game_settings::LoadSettings();
  EXPECT_FALSE(Game_Settings.WasRead());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], game_settings::OUT_OF_DATE_TEXT);
  EXPECT_EQ(Game_Settings.bytes[0], 0xA2);  // bits 1, 5, 7
  EXPECT_TRUE(Game_Settings.OptionBit(22));
  EXPECT_FALSE(Game_Settings.OptionBit(21));
  EXPECT_TRUE(Game_Settings.MapFilter(34));
  EXPECT_EQ(Game_Settings.Int16(1659), 125);
  EXPECT_EQ(Game_Settings.campaignList, "Kav.cam");
  EXPECT_EQ(Game_Settings.profile, "Kav.prf");
}

TEST_F(GameSettingsTest, TheDisplayDefaultsFollowTheLastWidth) {
  // No file exists, so both loads end in the defaults, which look at the width already in memory.
  // At 1280 the fields at 1385 and 1387 become 0; at 800 they become 1024.
  Game_Settings.SetInt16(1391, 1280);
  game_settings::LoadSettings();
  EXPECT_EQ(Game_Settings.Int16(1385), 0);
  EXPECT_EQ(Game_Settings.Int16(1387), 0);
  EXPECT_EQ(Game_Settings.Int16(1391), 1280);
  Game_Settings.SetInt16(1391, 800);
  game_settings::LoadSettings();
  EXPECT_EQ(Game_Settings.Int16(1385), 1024);
  EXPECT_EQ(Game_Settings.Int16(1387), 1024);
}

TEST_F(GameSettingsTest, OnlyAFileThatIsReadReachesTheSoundEngine) {
  std::vector<UByte> file;
  Game_Settings.Defaults();
  game_settings::WriteSettingsFile(Game_Settings, file);
  GameSettings s;
  s.Defaults();
  EXPECT_FALSE(
      game_settings::ReadSettingsFile(std::vector<UByte>(file.begin(), file.begin() + 100), s));
  EXPECT_TRUE(campaign_calls::RecordedOf(CampaignCall::APPLY_SOUND_SETTINGS).empty());
  ASSERT_TRUE(game_settings::ReadSettingsFile(file, s));
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::APPLY_SOUND_SETTINGS).size(), 1u);
}

TEST_F(GameSettingsTest, WriteReadWriteIsByteIdentical) {
  Game_Settings.Defaults();
  Game_Settings.SetPlayerName("Penrose");
  Game_Settings.SetFlightOption(3, true);
  Game_Settings.lastCampaign.clear();
  ASSERT_TRUE(game_settings::SaveSettingsFile());
  const std::vector<UByte> first = FileBytes("settings.cfg");
  // Header, four bytes and record, then three names with their closing zeros: 1 for the empty
  // campaign name and 8 each for Kav.cam and Kav.prf, 1783 in all.
  ASSERT_EQ(first.size(), 27u + 4 + 1735 + 1 + 8 + 8);
  // Wiping the settings in memory makes sure that the values checked next came from the file.
  Game_Settings = GameSettings{};
  game_settings::LoadSettings();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Game_Settings.WasRead());
  EXPECT_STREQ(Game_Settings.PlayerName(), "Penrose");
  EXPECT_TRUE(Game_Settings.lastCampaign.empty());
  EXPECT_TRUE(Campaign::FlightOption(3));
  ASSERT_TRUE(game_settings::SaveSettingsFile());
  EXPECT_EQ(FileBytes("settings.cfg"), first);
  // The temporary file used while saving must be gone after a successful save.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("settings.cfg.tmp")));
}

TEST_F(GameSettingsTest, ATruncatedFileKeepsTheDefaults) {
  Game_Settings.Defaults();
  Game_Settings.SetPlayerName("Merritt");
  std::vector<UByte> good;
  game_settings::WriteSettingsFile(Game_Settings, good);
  // The three cuts fall in different parts: the closing zero of the last name, the middle of the
  // record, and the 27-byte header.
  for (std::size_t cut : {good.size() - 1, std::size_t{27 + 4 + 900}, std::size_t{10}}) {
    messages.clear();
    WriteBytes("settings.cfg", std::vector<UByte>(good.begin(), good.begin() + cut));
    game_settings::LoadSettings();
    EXPECT_FALSE(Game_Settings.WasRead()) << cut;
    // The name is both in memory and in two of the cut files, so an empty one shows that neither
    // the old settings nor a half-read record came through.
    EXPECT_STREQ(Game_Settings.PlayerName(), "") << cut;
    ASSERT_EQ(messages.size(), 1u) << cut;
    EXPECT_EQ(messages[0], game_settings::OUT_OF_DATE_TEXT);
  }
}

TEST_F(GameSettingsTest, VersionsAndHeaders) {
  Game_Settings.Defaults();
  std::vector<UByte> file;
  game_settings::WriteSettingsFile(Game_Settings, file);
  bool corrupt = false;
  EXPECT_EQ(ParseSaveHeader(file.data(), corrupt), 2);
  EXPECT_FALSE(corrupt);
  std::vector<UByte> v1 = file;
  // Byte 25 is the last of the three version digits, which start at offset 23.
  v1[25] = '1';
  EXPECT_EQ(ParseSaveHeader(v1.data(), corrupt), 1);
  GameSettings s;
  EXPECT_TRUE(game_settings::ReadSettingsFile(v1, s));
  std::vector<UByte> v7 = file;
  v7[25] = '7';
  s.Defaults();
  // The flag is raised first so that the refusal has to clear it; otherwise a flag that was 0 all
  // along would pass.
  s.bytes[GAME_SETTINGS_READ_FLAG] = 1;
  EXPECT_FALSE(game_settings::ReadSettingsFile(v7, s));
  EXPECT_FALSE(s.WasRead());
  std::vector<UByte> bad = file;
  bad[0] = 'Q';
  // A damaged header also returns 1, the same as a true version 1, so the corrupt flag is what
  // tells them apart.
  EXPECT_EQ(ParseSaveHeader(bad.data(), corrupt), 1);
  EXPECT_TRUE(corrupt);
  // A name with no end is refused.
  std::vector<UByte> endless = file;
  endless.resize(27 + 4 + 1735);
  endless.insert(endless.end(), 400, 'a');
  EXPECT_FALSE(game_settings::ReadSettingsFile(endless, s));
}

TEST_F(GameSettingsTest, AnOldFileIsImportedOnceAndSavedNew) {
  GameSettings defaults;
  defaults.Defaults();
  // Header "V 000", the four bytes, the old record, the three names.
  std::string old(SAVE_HEADER_TEXT, 27);
  old.replace(23, 3, "000");
  old.append(SAVE_HEADER_BYTES.begin(), SAVE_HEADER_BYTES.end());
  std::string record(GAME_SETTINGS_OLD_SIZE, '\0');
  // The pattern runs from 1 to 251 and holds no zero. As 251 is prime, a byte taken from a wrong
  // offset will usually differ: offset 24 holds 25 and offset 1405 holds 151.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i % 251 + 1);
  record[227] = 'O';
  record[228] = 0;
  old += record;
  // The length is given because the text holds zeros; without it the string would end after
  // last.sav. The names take 9 + 8 + 8 = 25 bytes.
  old += std::string("last.sav\0Kav.cam\0Kav.prf\0", 25);
  folder_.Write("settings.cfg", old);
  game_settings::LoadSettings();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], game_settings::IMPORTED_TEXT);
  EXPECT_EQ(Game_Settings.bytes[24], static_cast<UByte>(record[24]));
  // Only the low three bits are imported. The old byte is 26, so they give 2, and the upper five
  // bits stay at their defaults.
  EXPECT_EQ(Game_Settings.bytes[25],
            (defaults.bytes[25] & ~7) | (static_cast<UByte>(record[25]) & 7));
  EXPECT_EQ(Game_Settings.bytes[1370], static_cast<UByte>(record[1370]));
  // This byte changes place on import, from 1405 in the old record to 1637 in the new one.
  EXPECT_EQ(Game_Settings.bytes[1637], static_cast<UByte>(record[1405]));
  EXPECT_EQ(Game_Settings.bytes[1500], defaults.bytes[1500]);
  EXPECT_EQ(Game_Settings.lastCampaign, "last.sav");
  ASSERT_TRUE(game_settings::SaveSettingsFile());
  messages.clear();
  game_settings::LoadSettings();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Game_Settings.WasRead());
}

TEST_F(GameSettingsTest, QuickSaveFixUps) {
  Game_Settings.Defaults();
  Game_Settings.SetInt32(GAME_SETTINGS_QUICKSAVE_INTERVAL, 10);
  Game_Settings.SetInt32(GAME_SETTINGS_QUICKSAVE_COUNT, 100);
  ASSERT_TRUE(game_settings::SaveSettingsFile());
  Game_Settings = GameSettings{};
  game_settings::LoadSettings();
  // The count of 100 is cut to three times the interval of 10. In the second load the interval of
  // 4 stays, so the limit becomes 12.
  EXPECT_EQ(Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_COUNT), 30);
  // A running interval is kept over the file's.
  Game_Settings.SetInt32(GAME_SETTINGS_QUICKSAVE_INTERVAL, 4);
  game_settings::LoadSettings();
  EXPECT_EQ(Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_INTERVAL), 4);
  EXPECT_EQ(Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_COUNT), 12);
}

TEST_F(GameSettingsTest, ASaveThatCannotBeWrittenKeepsTheOldFile) {
  Game_Settings.Defaults();
  ASSERT_TRUE(game_settings::SaveSettingsFile());
  const std::vector<UByte> before = FileBytes("settings.cfg");
  // The parent folder does not exist, so the save has to fail. FileBytes still reads from the
  // first folder.
  game_settings::SetSettingsFolder(folder_.File("missing/folder"));
  EXPECT_FALSE(game_settings::SaveSettingsFile());
  EXPECT_EQ(FileBytes("settings.cfg"), before);
}

class NodeCacheTest : public GameSettingsTest {
 protected:
  void SetUp() override {
    GameSettingsTest::SetUp();
    game_settings::SetBuiltInTables(mkdata::SampleTablesBytes());
    // A fixed stamp replaces the build's own, so a test can decide when the cache counts as
    // belonging to another build.
    game_settings::SetBuildStampForTests("Jan  1 1940 06:30:00");
  }
};

TEST_F(NodeCacheTest, WrittenWhenMissingThenReadOverChangedTables) {
  LoadNodeTableCache();
  EXPECT_EQ(game_settings::LastCacheResult(), game_settings::CacheResult::WRITTEN);
  const std::vector<UByte> cache = FileBytes("blank_nt.dat");
  ASSERT_GT(cache.size(), 24u);
  EXPECT_EQ(std::string(cache.begin(), cache.begin() + 20), "Jan  1 1940 06:30:00");
  // A campaign changes the tables; the next new campaign starts from the cache.
  Node_Data[64]->serviceable = 0;
  Node_Data.ItemInfo(0x3300)->damage = 99;
  LoadNodeTableCache();
  EXPECT_EQ(game_settings::LastCacheResult(), game_settings::CacheResult::READ);
  EXPECT_NE(Node_Data[64]->serviceable, 0);
  EXPECT_EQ(Node_Data.ItemInfo(0x3300)->damage, 0);
  // Reading must leave the file as it was, with none of the changed values written back.
  EXPECT_EQ(FileBytes("blank_nt.dat"), cache);
}

TEST_F(NodeCacheTest, ANewBuildRewritesItFromTheBuiltInTables) {
  LoadNodeTableCache();
  // Tables a loaded campaign changed must not reach the new cache.
  Node_Data[64]->serviceable = 0;
  game_settings::SetBuildStampForTests("Feb  2 1940 07:00:00");
  LoadNodeTableCache();
  EXPECT_EQ(game_settings::LastCacheResult(), game_settings::CacheResult::WRITTEN);
  EXPECT_NE(Node_Data[64]->serviceable, 0);
  const std::vector<UByte> cache = FileBytes("blank_nt.dat");
  EXPECT_EQ(std::string(cache.begin(), cache.begin() + 20), "Feb  2 1940 07:00:00");
  // The leading 24 bytes, of which 20 are the stamp, are taken from the cache itself. The
  // comparison therefore tests the rest, which must equal the built-in tables exactly.
  std::vector<UByte> expected(cache.begin(), cache.begin() + 24);
  const std::vector<UByte> tables = mkdata::SampleTablesBytes();
  expected.insert(expected.end(), tables.begin(), tables.end());
  EXPECT_EQ(cache, expected);
}

TEST_F(NodeCacheTest, ADamagedCacheIsRebuilt) {
  LoadNodeTableCache();
  std::vector<UByte> cache = FileBytes("blank_nt.dat");
  // The front half still carries the matching stamp, so the stamp alone must not be enough for the
  // cache to be accepted.
  cache.resize(cache.size() / 2);
  WriteBytes("blank_nt.dat", cache);
  Node_Data[64]->serviceable = 0;
  LoadNodeTableCache();
  EXPECT_EQ(game_settings::LastCacheResult(), game_settings::CacheResult::WRITTEN);
  EXPECT_NE(Node_Data[64]->serviceable, 0);
  EXPECT_GT(FileBytes("blank_nt.dat").size(), cache.size());
}

TEST_F(NodeCacheTest, TheSeenValuesStartFromTheTrueOnes) {
  LoadNodeTableCache();
  const ItemInfoRecord* r = Node_Data.ItemInfo(0x3470);
  EXPECT_EQ(r->seenKind, r->kind);
  EXPECT_EQ(r->seenType, r->type);
  // Unlike kind and type, damage is not copied from the true value: 255 marks it as unknown.
  EXPECT_EQ(r->damage2, 255);
}

}  // namespace
