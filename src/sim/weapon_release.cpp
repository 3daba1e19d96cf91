/*
 * Fires nothing: both fire commands return -1, no record fired.
 */
#include "sim/weapon_release.h"

SLong FireWeapon(AirStruc&, World&) {
  return -1;
}
SLong FireSelected(AirStruc&, World&, bool) {
  return -1;
}
void MobileCloneGun(TransientItem&, World&) {}
