#pragma once
// The campaign's battlefield loader: reads battlefields into records without building a 3D world.
// Each make step copies the information record to the heap, numbers it, evaluates its position
// and enters it in the active UID table in place of an item, so that the campaign, the package
// file and the front end can ask what a battlefield holds and where it stands.
//
//   Persons4 loader;
//   loader.LoadBattlefieldFile(nullptr, file, index, 0);   // records into the UID table
//
// The loader also answers queries (its query modes) and collects event conditions. The records
// live in the UID table until the table is cleared or their battlefield is unloaded; the UID
// table frees them as the information records they are (the world's own deleter, which tells
// them by their sector link: release the nearby list before clearing the table).
//
// Records (fields as the reader fills them, world/info_records.h):
//   uniqueID  the record's UID (the load flag bit cleared)
//   World     the evaluated position; a waypoint's Y is unset (0x80000000)
//   bfindex   the index of the load that made it
//   shape     items and ground groups: the shape value
//   waypoints previous = the previous waypoint's UID (0 for the first of a route), next = the
//             following one's (0 for the last)
//   air groups: package, lastX/Y/Z and time1/time2 are set by the package linking (LinkPackage)
// Every holder keeps its expression, so campaign code can evaluate it again later.

#include <memory>
#include <string>

#include "core/file_num.h"
#include "core/types.h"
#include "world/bf_sequence.h"
#include "world/persons2.h"

struct Package;

class Persons4 : public Persons2 {
 public:
  Persons4();
  ~Persons4() override;

  // Query modes (the mode of the load): 1 the side of a ground group, 3 the n-th event list,
  // 4 the n-th event condition; any other non-zero mode makes nothing.
  static constexpr SLong QUERY_SIDE = 1;
  static constexpr SLong QUERY_EVENTS = 3;
  static constexpr SLong QUERY_CONDITIONS = 4;

  // Default bands of the records a battlefield numbers itself.
  static constexpr UniqueID ITEM_BAND = CampItemBAND;                 // 0x1A00
  static constexpr UniqueID GROUND_GROUP_BAND = CampGroundGroupBAND;  // 0x2A80
  static constexpr UniqueID AIR_GROUP_BAND = AirPlaneBAND;            // 0x1300
  static constexpr UniqueID WAYPOINT_BAND = WayPointBAND;             // 0x0100

  // Battlefield globals the steps read: the tracked convoy being loaded (its UID and the number
  // of waypoints it has passed) and the first waypoint of the last route made.
  static constexpr ULong G_DAMAGED_CONVOY = 199;
  static constexpr ULong G_PASSED_WAYPOINTS = 200;

  // Every element of a block is loaded, whatever the block's limit says.
  SLong LimitCount(ExprHolder&) override { return 0x7FFF; }
  void make_item(InfoItem& info, int loadFlag) override;
  void make_grndgrp(InfoGrndGrp& info) override;
  void make_airgrp(InfoAirGrp& info) override;
  UniqueID make_waypoint(InfoWaypoint& info) override;
  SLong AirGrpString(const char*, int, InfoAirGrp&) override { return 0; }
  // Query mode 3 only: see eventOut.
  void TakeEvents(std::unique_ptr<InfoEvent>& list, item* record) override;
  void TextString(const char*, int, int) override {}
  // Loading: a text of a letter and three digits, "Fnnn" or "Ennn", is kept in the event
  // record's words: F n in word 0, or word 1 when word 0 is set; E n as -n in word 2, or word 3
  // when word 2 is set. Query mode 4: see conditionText. Always 1.
  SLong EventCondition(const char* text, int length, InfoEvent& record) override;
  // Outside query mode, the value goes into its global.
  void SetGlobal(const SetValEntry& entry) override;
  void NoteGlobalRef(ULong) override {}
  void NoteRoute(UniqueID) override {}
  void BeginLoad() override {}
  void BeginFile() override {}
  SLong EndFile() override { return 0; }
  SLong EndLoad() override { return 0; }
  // Records need no forward references: a position is evaluated once, as it stands.
  SLong FixUpFile() override { return 0; }
  // The mission's battlefield sequence.
  FileNum NextBattlefield(ULong& position) override;

  // Enters a record under its own UID (false when the UID names no entry of the table);
  // clears one entry.
  static bool SetUIDEntry(item* record);
  static void ClearUIDEntry(UniqueID uid);
  // Destroys and frees a record (an information record by its kind, anything else as the world
  // item it is); null is left alone.
  static void DeleteItem(item* record);

  // The campaign's query flag: while set, an air group asked about in a query mode also
  // evaluates its element size (as a 3D load would). Only read here; the campaign sets it.
  static SLong queryflag;

  // make_grndgrp in query mode 1: the group's side; in another query mode the mode.
  SLong lastResult = 0;
  // The record the last make step made; null when it made none.
  item* lastRecord = nullptr;
  // Query mode 3: querycounter counts the event lists down; the first record of the list at
  // which it reaches 0 is moved into *eventOut (when set), after which found is 1.
  InfoEvent* eventOut = nullptr;
  // Query mode 4: querycounter counts the conditions down; the one at which it passes 0 (the
  // counter's value as a 0-based number) is copied here, after which found is 1.
  std::string conditionText;

  BattlefieldSequence sequence;

 private:
  // The UID a record takes: an unset value (or, for waypoints, one of 0 or less) a new UID of
  // the band, a UID in use a new one of its own band, any other UID itself. 0 when no UID is
  // left (reported).
  static UniqueID ChooseUID(SLong uidValue, SLong bandValue, UniqueID defaultBand,
                            bool newWhenNotPositive);
  // The heap copy of the record (its holders moved), numbered, placed and entered; null (and
  // nothing kept) when it could not be entered.
  template <class T>
  T* Keep(T& info, UniqueID uid);
};

// Loads a battlefield file into campaign records with a Persons4 in a free slot of the
// loaded-battlefield list (nothing when the file is loaded already, is 0 or no slot is free).
void LoadBattlefieldIntoRecords(FileNum file);

// Package linking, after every package's battlefield has been read: each waypoint of the route
// whose target names battlefield global 3 to 12 is recorded in that target slot (its second
// word); the take-off (action 1) and landing (action 3) waypoints of the squad a waypoint's group
// value names go into the squad; each squad's air-group record gets the package, its position as
// its last position and the campaign's time; the campaign is told of each squad and the package.
// index is the package's place in the list.
void LinkPackage(Package& package, int index);

// Removes a loaded battlefield's records from the UID table and frees them; 256 when the file is
// not loaded (nothing removed), else the index it had.
SLong UnloadBattlefield(FileNum file);
// Unloads the battlefield of a random slot from 7 to 255; that slot.
SLong UnloadRandomBattlefield();

// The records near an item: its two battlefields are loaded into records, and every record within
// 1000000 of it on the ground (waypoints excepted) is linked after it through the sector link.
// The head record, or null when the UID names no record. ReleaseNearbyItems undoes it: the
// records get Y = 0 and no sector link, and the battlefields loaded here are unloaded. Unloading
// a battlefield takes its records off the list (the whole list when the head is among them).
item* CollectNearbyItems(UWord uid);
void ReleaseNearbyItems();

// A battlefield text by index: the program's string table for 458, 1004, 1005 and 1024 on, else
// the quick-mission file's text table; an index outside both gives the empty text.
std::string LoadTextByIndex(SLong index);

// The program's string table, which a higher library owns.
struct BattlefieldTextHooks {
  // The text of a string-table number; false when the table has none.
  bool (*stringTableText)(SLong number, std::string& out) = [](SLong, std::string&) {
    return false;
  };
};
void SetBattlefieldTextHooks(const BattlefieldTextHooks& hooks);
const BattlefieldTextHooks& GetBattlefieldTextHooks();

namespace persons4 {
// A battlefield information record (kept in the UID table by this loader): one of the reader's
// four record kinds, never in a sector.
bool IsInfoRecord(const item* it);
// True when a battlefield value was given (the reader leaves absent values EXPR_UNSET).
inline bool IsSet(SLong v) {
  return v != EXPR_UNSET;
}
// Frees an information record and says so (the shape of ItemDeleterHooks::deleteInfoRecord);
// false for anything else.
bool DeleteInfoRecord(item* it);
// No nearby list, the default text hooks, the query flag cleared.
void ResetForTests();
}  // namespace persons4
