#pragma once
// What package_status.cpp (Package::UpdateStatus, ReleaseSquad, Finish, PackageList::DeletePackage
// and MissionStartRaids) asks of the services around it: the raid classes and scramble rules of
// the RAF's response, the scramble itself, and the radar and observer cover.
//
// The defaults are the RAF response's own (raf_response.h); tests install theirs.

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
// The RAF response's class, rules and scramble, and the cover of FindTargetArea.
PackageStatusServices DefaultServices();
void ResetForTests();
}  // namespace package_status
