#pragma once
// The weapon launchers of an item's block: the muzzle position and muzzle data of a launcher
// record, the launcher transform of an aircraft, the stores taken off and shown again.

#include "core/types.h"
#include "world/engine3d_hooks.h"

class AirStruc;
class item;

namespace launchers {

// The aircraft's attitude for this tick's launcher positions (kept until the next call).
void PrepareLauncherTransform(AirStruc* aircraft);
// Launcher record n of the item when it exists, is live and is of the family (-1 any): the
// record, with the muzzle's world position and the muzzle data of its weapons-table record
// (a barrel or rack position chosen by the record's counter); null otherwise.
UByte* FindWeaponLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info);
// The rounds' load taken off the aircraft's stores; the counts themselves are the caller's.
void ExpendAmmunition(AirStruc* aircraft, SLong n, SLong rounds);
// The stores shown again after a reload (the shapes carry no store parts yet).
void RefreshWeaponShapes(AirStruc* aircraft);

}  // namespace launchers
