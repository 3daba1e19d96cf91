#pragma once
// The player's preferences and the campaign map's state ("settings.cfg" in the save folder), the
// header the settings and campaign files share, and the node-table cache ("blank_nt.dat") that
// keeps the tree's built-in node and unit tables for every new campaign.

#include <array>
#include <string>
#include <vector>

#include "core/types.h"

constexpr int GAME_SETTINGS_SIZE = 1735;
constexpr int GAME_SETTINGS_CAMPAIGN_PART = 1378;
constexpr int GAME_SETTINGS_OLD_SIZE = 1503;
constexpr int GAME_SETTINGS_READ_FLAG = 1734;
constexpr int GAME_SETTINGS_PLAYER_NAME = 227;
constexpr int GAME_SETTINGS_PLAYER_NAME_SIZE = 21;
constexpr int GAME_SETTINGS_QUICKSAVE_INTERVAL = 1370;
constexpr int GAME_SETTINGS_QUICKSAVE_COUNT = 1374;
// The 16-byte id of the sound output device.
constexpr int GAME_SETTINGS_SOUND_OUTPUT = 1689;
// The 16-byte id of the music port in use.
constexpr int GAME_SETTINGS_MUSIC_PORT = 1673;

// The header text of the settings and campaign files (27 bytes, no terminating zero) and the
// four bytes after it.
constexpr char SAVE_HEADER_TEXT[] = "Zarvenhold Savegame: V 002 ";
constexpr int SAVE_HEADER_SIZE = 27;
static_assert(sizeof SAVE_HEADER_TEXT - 1 == SAVE_HEADER_SIZE);
constexpr std::array<UByte, 4> SAVE_HEADER_BYTES = {0x0A, 0x00, 0x78, 0x32};

// The version of a 27-byte header: 1 (and corrupt set) when it does not begin with the program's
// text, 0 when no "V " follows, else the three digits after it.
int ParseSaveHeader(const UByte* header, bool& corrupt);

class GameSettings {
 public:
  std::array<UByte, GAME_SETTINGS_SIZE> bytes{};
  std::string lastCampaign;
  std::string campaignList = "Kav.cam";
  std::string profile = "Kav.prf";

  void Defaults();
  const char* PlayerName() const;
  void SetPlayerName(const std::string& name);
  // The option bits at byte 2 and the map filter bits at byte 6 (five bytes).
  bool OptionBit(int bit) const;
  void SetOptionBit(int bit, bool on);
  bool MapFilter(int bit) const;
  void SetMapFilter(int bit, bool on);
  // The flight options: bits 1..9 of bytes 0..1.
  bool FlightOption(int bit) const;
  void SetFlightOption(int bit, bool on);
  SLong Int32(int offset) const;
  void SetInt32(int offset, SLong value);
  SWord Int16(int offset) const;
  void SetInt16(int offset, SWord value);
  bool WasRead() const { return bytes[GAME_SETTINGS_READ_FLAG] != 0; }
  // The distance, altitude, speed and weight blocks refilled from option bit 16 (set: metric);
  // returns the bit (diary_texts.cpp).
  bool SetDisplayUnits();
};

extern GameSettings Game_Settings;

namespace game_settings {
constexpr char OUT_OF_DATE_TEXT[] = "Your configuration file is out of date and has been ignored.";
constexpr char OUT_OF_DATE_CAPTION[] = "Please check your preferences and joystick settings.";
constexpr char IMPORTED_TEXT[] = "Your pre-TLX 0.96 configuration file has been imported.";

// The file's content: header, the four bytes, the record, the three names.
void WriteSettingsFile(const GameSettings& settings, std::vector<UByte>& out);
// Reads into a copy of settings and takes it only when the file is whole; a version it cannot
// read, or a short file, leaves the settings as they were with the read flag 0. Messages go to
// the campaign's message box.
bool ReadSettingsFile(const std::vector<UByte>& data, GameSettings& settings);

// Where "settings.cfg" and "blank_nt.dat" live; empty (the default) is the save folder of the
// data tree.
void SetSettingsFolder(const std::string& folder);
std::string SettingsPath(const char* name);
// Defaults, the file when it exists, then the fix-ups (border: the "BORDER" switch).
void LoadSettings(bool border = false);
// Writes "settings.cfg" through a temporary file; false (the old file kept) on failure.
bool SaveSettingsFile();

// The tree's built-in node tables (the byte form of NodeData::WriteTables) that new campaigns
// and the cache start from.
void SetBuiltInTables(std::vector<UByte> tables);
const std::vector<UByte>& BuiltInTables();
// The build stamp of the cache (20 characters); tests may set their own.
std::string BuildStamp();
void SetBuildStampForTests(const std::string& stamp);
// What the last LoadNodeTableCache did.
enum class CacheResult { READ, WRITTEN, WRITE_FAILED, NO_TABLES };
CacheResult LastCacheResult();

void ResetForTests();
}  // namespace game_settings

// The node tables of a new campaign: from "blank_nt.dat" when its stamp is this build's, else
// from the built-in tables, which are then written to a fresh cache.
void LoadNodeTableCache();
