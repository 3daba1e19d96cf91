#pragma once
// What package_status.cpp (Package::UpdateStatus, ReleaseSquad, Finish, PackageList::DeletePackage
// and MissionStartRaids) asks of the services around it: the raid classes and scramble rules of
// the RAF's response, the scramble itself, and the radar and observer cover.
//
// Until the response is built, a raid's class is 0 and every class is scrambled against; the
// scramble is recorded (campaign_calls). Tests and the response install their own.

#include "core/types.h"

struct Coords3D;
struct Package;

struct PackageStatusServices {
  // RaidSizeClass(package, raid).
  int (*raidSizeClass)(const Package& package, int raid);
  // The scramble rule for a raid class is on.
  bool (*scrambleRuleOn)(int raidClass);
  // ScrambleAgainstRaid(package, raid).
  void (*scrambleAgainstRaid)(int package, int raid);
  // A point a detecting site sees, or that lies outside the station cells.
  bool (*inCover)(const Coords3D& point);
};

void SetPackageStatusServices(const PackageStatusServices& services);
const PackageStatusServices& GetPackageStatusServices();

namespace package_status {
// The least forms: class 0, every rule on, the scramble recorded, the cover of FindTargetArea.
PackageStatusServices DefaultServices();
void ResetForTests();
}  // namespace package_status
