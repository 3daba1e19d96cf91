#include "engine3d/launchers.h"

namespace launchers {

void PrepareLauncherTransform(AirStruc*) {}

UByte* FindWeaponLauncher(item*, SLong, SLong, WeaponLauncherInfo&) {
  return nullptr;
}

void ExpendAmmunition(AirStruc*, SLong, SLong) {}

void RefreshWeaponShapes(AirStruc*) {}

}  // namespace launchers
