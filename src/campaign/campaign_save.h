#pragma once
// The campaign save: one binary file holding the game-mode byte, the save header, the campaign
// record, the world-damage block list, the node tables, the campaign part of the game settings,
// the squadron diary and the package list, in that order.
//
//   BOStream out(path);
//   WriteCampaignState(out);
//   ...
//   BIStream in(path);
//   if (!ReadCampaignState(in)) ...  // refused: reported, the campaign as it was
//
// A save is outside input. It is read whole into memory and every part checked before any of it
// is taken, so a damaged or cut file leaves the campaign in memory as it was. The same bytes
// travel in the multiplayer state transfer and the replay files: WriteCampaignBytes,
// CheckCampaignBytes and ApplyCampaign are the in-memory form those call.
//
// Versions 1 and 2 are read alike; version 0 (the older layout, or a header without "V ") is
// converted as it is read. Version 2 is written.
//
// No lock: the campaign's thread.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/game_settings.h"
#include "campaign/squad_diary.h"
#include "core/types.h"

class BIStream;
class BOStream;

namespace campaign_save {
constexpr int VERSION = 2;
// The record is stored from this byte on.
constexpr int RECORD_STORED_FROM = 12;
constexpr int RECORD_STORED_BYTES = CAMPAIGN_RECORD_SIZE - RECORD_STORED_FROM;
// The record's bytes in a version-0 file.
constexpr int OLD_RECORD_BYTES = 10514;
// The two words after the record size.
constexpr UWord MARK_A = 6;
constexpr UWord MARK_B = 7;
// The block list's nodes: data bytes each, and at most this many in a save.
constexpr int BLOCK_NODE_BYTES = 1024;
constexpr int BLOCK_NODES_MAX = 16384;
// The player's short name at record byte 11559: 10 characters and its end.
constexpr int SHORT_NAME_SIZE = 11;
// A save larger than this is refused before it is read.
constexpr std::size_t FILE_MAX = 64u * 1024u * 1024u;

// The version-0 diary's Luftwaffe squad entries.
constexpr std::size_t OLD_LW_ENTRY_BYTES = 14;

// The messages of a refused file.
constexpr char CORRUPT_TEXT[] = "Corrupt SaveGame!!";
constexpr char ERROR_TEXT[] = "Error in campaign file";
constexpr char ERROR_CAPTION[] = "Error";
}  // namespace campaign_save

// The calls a save makes into the front end: the player's short name kept by its session record
// and the game mode read. Do-nothing defaults: the record keeps the short name it has.
struct CampaignSaveHooks {
  // The short name to store, or null to keep the record's own.
  const char* (*shortName)() = []() -> const char* { return nullptr; };
  void (*setShortName)(const char* name) = [](const char*) {};
  void (*setGameMode)(UByte mode) = [](UByte) {};
};
void SetCampaignSaveHooks(const CampaignSaveHooks& hooks);
const CampaignSaveHooks& GetCampaignSaveHooks();

// Why a file was refused.
enum class SaveVerdict {
  OK,
  BAD_HEADER,   // not our header text
  BAD_VERSION,  // a version above 2
  DAMAGED,      // a section cut short or unsound
};

// A save read and checked whole, not yet taken.
struct CheckedCampaign {
  struct BlockNode {
    UWord key = 0;
    std::vector<UByte> data;
  };
  int version = campaign_save::VERSION;
  UByte gameMode = 0;
  // Bytes 0..3 the size, 12.. the stored bytes; 4..11 are not stored and stay as they are.
  std::array<UByte, CAMPAIGN_RECORD_SIZE> record{};
  SLong blockWord = 0;  // the world-damage store's repair count
  std::vector<BlockNode> blockNodes;
  std::vector<UByte> tables;  // the node tables as stored, read whole once already
  std::array<UByte, GAME_SETTINGS_CAMPAIGN_PART> settings{};
  DiaryData diary;
  std::vector<UByte> packages;  // the package stream, checked whole
};

namespace campaign_save {
// The whole file. packagesWhole, when given, is false when a package's battlefield could not be
// written whole (that package is stored empty).
std::vector<UByte> WriteCampaignBytes(bool* packagesWhole = nullptr);
// Reads and checks every section into out; nothing of the campaign changes. why says what was
// wrong.
SaveVerdict CheckCampaignBytes(const std::vector<UByte>& bytes, CheckedCampaign& out,
                               std::string& why);
// Takes a checked save as the campaign and rebuilds what depends on it.
void ApplyCampaign(CheckedCampaign&& checked);
// Check, then apply; a refused file is reported through the campaign's message box and changes
// nothing.
bool ReadCampaignBytes(const std::vector<UByte>& bytes, std::string* why = nullptr);
// The version of the last save checked (the diary's reader depends on it).
int LastVersion();
void ResetForTests();
}  // namespace campaign_save

// The save written to the stream; false when it failed or a package could not be written whole.
bool WriteCampaignState(BOStream& out);
// The save read from the stream whole; false (reported, the campaign unchanged) when refused.
bool ReadCampaignState(BIStream& in);
