// The campaign's battlefield loader: its make steps, query modes and event conditions. The
// services on its records (package linking, unloading, the nearby list, texts) are in
// persons4_services.cpp.

#include "campaign/persons4.h"

#include <utility>

#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

bool InTable(SLong uid) {
  return uid > 0 && uid < UID_TABLE_SIZE;
}

InfoWaypoint* LoadedWaypointRecord(SLong uid) {
  if (!InTable(uid)) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (!persons4::IsInfoRecord(it) || it->Status.size != WAYPOINTSIZE) return nullptr;
  return static_cast<InfoWaypoint*>(it);
}

// The waypoint steps on from first along the next links, stopping at the last waypoint. A route
// is at most as long as the UID table, so a ring a damaged file made ends too.
SLong MoveOn(SLong first, SLong steps) {
  SLong at = first;
  for (SLong s = 0; s < steps && s < UID_TABLE_SIZE; ++s) {
    const InfoWaypoint* wp = LoadedWaypointRecord(at);
    if (wp == nullptr || !InTable(wp->next)) break;
    at = wp->next;
  }
  return at;
}

// The event record's contents moved into out (out's own list stays).
void MoveEventRecord(InfoEvent& from, InfoEvent& out) {
  for (int i = 0; i < 10; ++i) out.words[i] = from.words[i];
  out.count = from.count;
  out.finalcount = from.finalcount;
  for (size_t i = 0; i < from.setvals.size(); ++i) {
    out.setvals[i].index = from.setvals[i].index;
    out.setvals[i].value = std::move(from.setvals[i].value);
  }
  out.starthours = std::move(from.starthours);
  out.startmins = std::move(from.startmins);
  out.startsecs = std::move(from.startsecs);
  out.secondhours = std::move(from.secondhours);
  out.secondmins = std::move(from.secondmins);
  out.secondsecs = std::move(from.secondsecs);
  out.value = std::move(from.value);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

SLong Persons4::queryflag = 0;

Persons4::Persons4() : Persons2(nullptr, 0) {
  // The records go into the active table; without a world the reader activates none itself.
  ActivateUIDTable();
}

Persons4::~Persons4() = default;

bool Persons4::SetUIDEntry(item* record) {
  return ::SetUIDEntry(record);
}

void Persons4::ClearUIDEntry(UniqueID uid) {
  ::ClearUIDEntry(uid);
}

void Persons4::DeleteItem(item* record) {
  if (record == nullptr) return;
  if (persons4::IsInfoRecord(record)) {
    info_records::Delete(record);
  } else {
    DeleteWorldItem(record);
  }
}

UniqueID Persons4::ChooseUID(SLong uidValue, SLong bandValue, UniqueID defaultBand,
                             bool newWhenNotPositive) {
  const bool fresh = !persons4::IsSet(uidValue) || (newWhenNotPositive && uidValue <= 0);
  if (!fresh && InTable(uidValue)) {
    const auto uid = static_cast<UniqueID>(uidValue);
    if (ItemFromUID(uid) == nullptr) return uid;
    const UniqueID own = GetBandFromUID(uid);
    return own == UID_NULL ? UniqueID{0} : NewUID(own);
  }
  // A value that names no entry of the table is numbered like an unset one.
  const UniqueID band = InTable(bandValue) ? static_cast<UniqueID>(bandValue) : defaultBand;
  return NewUID(band);
}

template <class T>
T* Persons4::Keep(T& info, UniqueID uid) {
  // No UID left: NewUID has reported it, and the record is not kept.
  if (uid == 0) return nullptr;
  auto* record = new T(std::move(info));
  record->uniqueID.count = uid;
  record->uniqueID.loadflag = 0;
  record->bfindex = static_cast<UWord>(bfindex);
  record->World = Coords3D{};
  record->position.EvalPosition(record->World);
  if (!SetUIDEntry(record)) {
    DeleteItem(record);
    return nullptr;
  }
  return record;
}

void Persons4::make_item(InfoItem& info, int loadFlag) {
  lastRecord = nullptr;
  if (mode != 0 || loadFlag == 0) return;
  const UniqueID uid = ChooseUID(info.uid.Value(), info.band.Value(), ITEM_BAND, false);
  const SLong shape = info.shape.Value();
  InfoItem* record = Keep(info, uid);
  if (record == nullptr) return;
  record->item::shape = static_cast<ShapeNum>(shape);
  lastRecord = record;
}

void Persons4::make_grndgrp(InfoGrndGrp& info) {
  lastRecord = nullptr;
  if (mode != 0) {
    lastResult = mode == QUERY_SIDE ? info.nationality.Value() : mode;
    return;
  }
  const SLong uidValue = info.uid.Value();
  const UniqueID uid = ChooseUID(uidValue, info.band.Value(), GROUND_GROUP_BAND, false);
  // Evaluated as a 3D load would, so that the random generator moves on alike.
  (void)info.nationality.Value();
  const SLong shape = info.shape.Value();
  InfoGrndGrp* record = Keep(info, uid);
  if (record == nullptr) return;
  record->item::shape = static_cast<ShapeNum>(shape);
  // The tracked convoy being loaded has already passed some of its waypoints.
  if (InTable(uidValue) && uidValue == GlobalVarValue(G_DAMAGED_CONVOY)) {
    record->route = MoveOn(record->route, GlobalVarValue(G_PASSED_WAYPOINTS));
  }
  lastRecord = record;
}

void Persons4::make_airgrp(InfoAirGrp& info) {
  lastRecord = nullptr;
  if (mode != 0) {
    (void)info.nationality.Value();
    if (queryflag != 0) (void)info.elementsize.Value();
    return;
  }
  const UniqueID uid = ChooseUID(info.uid.Value(), info.band.Value(), AIR_GROUP_BAND, false);
  (void)info.nationality.Value();
  const SLong start = info.startwaypoint.Value();
  InfoAirGrp* record = Keep(info, uid);
  if (record == nullptr) return;
  // A group without a route flies the last route made.
  if (!InTable(record->route)) {
    const SLong routeStart = GlobalVarValue(GLOBAL_ROUTE_START);
    record->route = InTable(routeStart) ? routeStart : 0;
  }
  if (persons4::IsSet(start) && start > 0) record->route = MoveOn(record->route, start);
  lastRecord = record;
}

UniqueID Persons4::make_waypoint(InfoWaypoint& info) {
  lastRecord = nullptr;
  if (mode != 0) return 0;
  // A route that names an existing waypoint record links it in instead of making one.
  const SLong reference = info.reference.Value();
  if (persons4::IsSet(reference)) {
    if (LoadedWaypointRecord(reference) != nullptr) {
      if (InfoWaypoint* prev = LoadedWaypointRecord(info.previous)) prev->next = reference;
      return static_cast<UniqueID>(reference);
    }
  }
  const UniqueID uid = ChooseUID(info.uid.Value(), EXPR_UNSET, WAYPOINT_BAND, true);
  InfoWaypoint* record = Keep(info, uid);
  if (record == nullptr) {
    // The route goes on from the previous waypoint.
    return InTable(info.previous) ? static_cast<UniqueID>(info.previous) : UID_NULL;
  }
  record->World.Y = EXPR_UNSET;
  InfoWaypoint* prev = nullptr;
  if (record->previous != 0 && record->previous != UID_NULL) {
    prev = LoadedWaypointRecord(record->previous);
  }
  if (prev != nullptr) {
    prev->next = uid;
  } else {
    record->previous = 0;
    SetGlobalVar(GLOBAL_ROUTE_START, uid);
  }
  record->next = 0;
  lastRecord = record;
  return uid;
}

void Persons4::TakeEvents(std::unique_ptr<InfoEvent>& list, item*) {
  if (mode != QUERY_EVENTS || list == nullptr) return;
  if (--querycounter != 0) return;
  found = 1;
  if (eventOut != nullptr) MoveEventRecord(*list, *eventOut);
}

SLong Persons4::EventCondition(const char* text, int length, InfoEvent& record) {
  if (mode == QUERY_CONDITIONS) {
    if (querycounter-- == 0) {
      conditionText.assign(text, static_cast<size_t>(length > 0 ? length : 0));
      found = 1;
    }
    return 1;
  }
  if (mode != 0 || length != 4 || text == nullptr) return 1;
  if (!IsDigit(text[1]) || !IsDigit(text[2]) || !IsDigit(text[3])) return 1;
  const SLong n = (text[1] & 15) * 100 + (text[2] & 15) * 10 + (text[3] & 15);
  if (text[0] == 'F') {
    record.words[record.words[0] == 0 ? 0 : 1] = static_cast<UWord>(n);
  } else if (text[0] == 'E') {
    record.words[record.words[2] == 0 ? 2 : 3] = static_cast<UWord>(-n);
  }
  return 1;
}

void Persons4::SetGlobal(const SetValEntry& entry) {
  if (mode == 0) Persons2::SetGlobal(entry);
}

FileNum Persons4::NextBattlefield(ULong& position) {
  return sequence.Next(position);
}
