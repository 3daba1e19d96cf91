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
// live in the UID table until the table is cleared or their battlefield is unloaded.

#include <string>

#include "core/file_num.h"
#include "core/types.h"
#include "world/persons2.h"

struct Package;

class Persons4 : public Persons2 {
 public:
  Persons4();
  ~Persons4() override;

  // Query modes (the mode of the load): 1 the side of a ground group, 3 the n-th event list,
  // 4 counting event conditions; any other non-zero mode makes nothing.
  static constexpr SLong QUERY_SIDE = 1;
  static constexpr SLong QUERY_EVENTS = 3;
  static constexpr SLong QUERY_CONDITIONS = 4;

  SLong LimitCount(ExprHolder&) override { return 0x7FFF; }
  void make_item(InfoItem& info, int loadFlag) override;
  void make_grndgrp(InfoGrndGrp& info) override;
  void make_airgrp(InfoAirGrp& info) override;
  UniqueID make_waypoint(InfoWaypoint& info) override;
  SLong AirGrpString(const char*, int, InfoAirGrp&) override { return 0; }
  void TakeEvents(std::unique_ptr<InfoEvent>& list, item* record) override;
  void TextString(const char*, int, int) override {}
  SLong EventCondition(const char* text, int length, InfoEvent& record) override;
  void SetGlobal(const SetValEntry& entry) override;
  void NoteGlobalRef(ULong) override {}
  void NoteRoute(UniqueID) override {}
  FileNum NextBattlefield(ULong& position) override;

  // The result of make_grndgrp in query mode 1, and the record it made otherwise.
  SLong lastResult = 0;
  // Query modes 3 and 4: the record an event list is copied into, or the text buffer.
  void* data = nullptr;
};

// Loads a battlefield file into campaign records with a Persons4 in a free slot of the
// loaded-battlefield list (nothing when the file is loaded already or no slot is free).
void LoadBattlefieldIntoRecords(FileNum file);

// Package linking, after every package's battlefield has been read: the package's target slots and
// its squads' take-off and landing waypoints from its route; its squads' records given their
// package, last position and times.
void LinkPackage(Package& package, int index);

// Removes a loaded battlefield's records from the UID table; 256 when the file is not loaded, else
// the index it had.
SLong UnloadBattlefield(FileNum file);
// Unloads the battlefield of a random slot from 7 to 255; its index.
SLong UnloadRandomBattlefield();

// The records near an item (within 1000000 on the ground), linked after it through the sector
// link, with its two battlefields loaded; the head record, or null. ReleaseNearbyItems undoes it.
item* CollectNearbyItems(UWord uid);
void ReleaseNearbyItems();

// A battlefield text by index: the program's string table for 458, 1004, 1005 and 1024 on, else
// the quick-mission file's text table; an index outside both gives the empty text.
std::string LoadTextByIndex(SLong index);

namespace persons4 {
void ResetForTests();
}  // namespace persons4
