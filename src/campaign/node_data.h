#pragma once
// The campaign's node tables, as far as the battlefield side of the campaign reads them: the
// squadron and Gruppe records, the information records of targets, airfields and convoys, and the
// table of tracked convoys. The campaign model fills them (from its start template and its saves);
// tests fill them by hand.
//
// No lock: the tables belong to the thread that runs the campaign.

#include <array>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

// A squadron (RAF, units 64 to 119) or Gruppe (Luftwaffe, units 160 to 231).
struct Squadron {
  UByte number = 0;        // byte 0: the unit number
  SLong aircraftType = 0;  // the aircraft type its aircraft fly
  UByte aivalue = 0;       // byte 7: default morale
  UByte skill = 0;         // byte 8: default skill
  UWord airfield = 0;      // word at 9: UID of its home airfield
  UWord codebase = 0;      // word at 18: base of its marking codes
  ULong flags = 0;

  SLong AircraftType() const { return aircraftType; }
};

// True for a record whose flag word has a bit of the mask; false for none.
bool SquadHasFlag(const Squadron* squadron, ULong mask);

// The campaign's record of a target, an airfield or a convoy.
struct ItemInfoRecord {
  ULong uid = 0;
  SLong kind = 0;
  UByte damage = 0;   // 0 none .. 100 and more destroyed (90 counts as destroyed)
  ULong flags = 0;    // 0x1000: three alternative battlefields (variant 1 picks one)
  UByte damage2 = 0;  // the damage as the other side knows it
  SLong x = 0;
  SLong z = 0;
  SLong passed = -1;  // passed-waypoint count, -1 = not under way
  FileNum file = 0;   // the item's battlefield, 0 when none
  std::array<FileNum, 3> alternatives{};
  // The five secondary targets that a mission against this target also loads; 0 for none.
  std::array<UWord, 5> secondaries{};
};
constexpr ULong ITEM_INFO_ALTERNATIVES = 0x1000;

// A tracked convoy (94 bytes in the campaign's table; the table ends at a convoy UID of 0).
struct ConvoyRecord {
  ULong uid = 0;
  // The days it sails: up to eight day numbers; the first may be 0 (day 0), the list ends at the
  // next zero byte after the first.
  std::array<UByte, 8> days{};
  ULong file = 0;
  SLong x = 0;
  SLong z = 0;
  SLong passed = -1;  // passed-waypoint count, -1 = not under way
  UByte damage = 0;
};

class NodeData {
 public:
  // The unit's record: squadrons 64 to 119, Gruppen 160 to 231; 0 to 62 the first squadron of
  // that aircraft type. Null when there is none.
  Squadron* operator[](SLong squadNum);
  // The information record of a UID, or null.
  ItemInfoRecord* ItemInfo(UWord uid);
  // The battlefield of a UID: 0 for UIDs of 0x4000 and more or without a record; variant 1 of a
  // record with alternatives picks one of the three at random and gives 0 when that file is
  // already loaded; otherwise the record's file.
  FileNum ItemBattlefield(UWord uid, SLong variant);
  // ItemBattlefield, loaded into campaign records; the file number or 0.
  FileNum LoadItemBattlefield(UWord uid, SLong variant);

  std::vector<Squadron> squadrons;    // looked up by number
  std::vector<ItemInfoRecord> items;  // looked up by UID
  std::vector<ConvoyRecord> convoys;  // the tracked convoys, in table order
};

extern NodeData Node_Data;

namespace node_data {
void ResetForTests();
}  // namespace node_data
