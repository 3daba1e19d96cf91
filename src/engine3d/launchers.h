#pragma once
// The weapon launchers of an item's block: the muzzle position and muzzle data of a launcher
// record, the launcher transform of an aircraft, the stores taken off and shown again.

#include "core/types.h"
#include "world/engine3d_hooks.h"

class AirStruc;
class item;

namespace launchers {

void PrepareLauncherTransform(AirStruc* aircraft);
UByte* FindWeaponLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info);
void ExpendAmmunition(AirStruc* aircraft, SLong n, SLong rounds);
void RefreshWeaponShapes(AirStruc* aircraft);

}  // namespace launchers
