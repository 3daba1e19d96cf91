#include "campaign/persons4.h"

#include "campaign/packages.h"

Persons4::Persons4() : Persons2(nullptr, 0) {}
Persons4::~Persons4() = default;

void Persons4::make_item(InfoItem&, int) {}
void Persons4::make_grndgrp(InfoGrndGrp&) {}
void Persons4::make_airgrp(InfoAirGrp&) {}
UniqueID Persons4::make_waypoint(InfoWaypoint&) {
  return 0;
}
void Persons4::TakeEvents(std::unique_ptr<InfoEvent>&, item*) {}
SLong Persons4::EventCondition(const char*, int, InfoEvent&) {
  return 1;
}
void Persons4::SetGlobal(const SetValEntry& entry) {
  Persons2::SetGlobal(entry);
}
FileNum Persons4::NextBattlefield(ULong& position) {
  return Persons2::NextBattlefield(position);
}

void LoadBattlefieldIntoRecords(FileNum) {}
void LinkPackage(Package&, int) {}
SLong UnloadBattlefield(FileNum) {
  return 256;
}
SLong UnloadRandomBattlefield() {
  return 256;
}
item* CollectNearbyItems(UWord) {
  return nullptr;
}
void ReleaseNearbyItems() {}
std::string LoadTextByIndex(SLong) {
  return {};
}

namespace persons4 {
void ResetForTests() {}
}  // namespace persons4
