#pragma once
// The battlefield sequence of a mission: the common battlefield, the convoys the campaign
// tracks, the player's target, airfield and secondary targets, in a quick mission the airfields
// of every aircraft type and the mission's own battlefield, and in a campaign the battlefields
// of every package in use. Next gives one file number per step and, before it, sets the
// battlefield globals that the file's expressions and the make steps read.
//
// The position word belongs to the load driver (Persons2::LoadBattlefields): its high byte is
// the phase, its low byte the step; it starts at 0 and the sequence leaves BF_SEQUENCE_DONE in it
// at the end. The campaign and the front end are asked through CampaignHooks and FrontendHooks.
// In game mode 0 (the main menu: no mission chosen) the sequence ends at once without a file.

#include "core/file_num.h"
#include "core/types.h"

// The battlefield every mission starts with.
constexpr FileNum BF_SEQUENCE_COMMON = 0x8A05;
// A package's own battlefield, written at mission start: this plus the package's place.
constexpr FileNum BF_SEQUENCE_FIRST_PACKAGE = 0x8401;

// The quick-mission record's fields that the sequence reads, by byte offset.
namespace quick_record {
constexpr int kSize = 1134;
constexpr int kSelection = 12;  // two sides of eight groups of four 16-byte flight entries
constexpr int kEntrySize = 16;
constexpr int kEntries = 64;
constexpr int kPlayerSide = 1036;
constexpr int kPlayerGroup = 1037;
constexpr int kPlayerFlight = 1038;
constexpr int kBattlefields = 1040;  // two 16-bit file numbers, side 0 then side 1
constexpr int kTargetSlots = 1062;   // sixteen 32-bit UIDs
constexpr int kTarget = 1126;        // the mission's target (32-bit UID)
}  // namespace quick_record

class AirStruc;

class BattlefieldSequence {
 public:
  // The file of this step, 0 for none.
  FileNum Next(ULong& position);

  SLong packageIndex = -1;
  SLong packageBattlefields = 0;
  // The player's aircraft once the load has chosen it; the quick-mission phase's last step tells
  // the diary of his raid group's first intercept.
  AirStruc* playerAircraft = nullptr;

 private:
  FileNum Convoys(ULong& position, bool campaign);
  FileNum PlayerMission(ULong& position, bool campaign);
  FileNum QuickMissionStep(ULong& position);
  FileNum Packages(ULong& position);
  void SetUpPlayerMission(bool campaign);
  void FillQuickTables(const UByte* record);

  UWord target_ = 0;
  UWord airfield_ = 0;
};
