/*
 * Empty bodies for the shared motion steps and the movers: a transient passed in keeps its
 * position and state, and the functions with a result give a constant 0.
 */
#include "sim/weapon_movers.h"

#include "sim/transient_item.h"

void MoveByVelocity(TransientItem&) {}
void MoveBallistic(TransientItem&, SLong) {}
void MoveBallisticFloat(TransientItem&, SLong) {}
void DriftWithWind(TransientItem&) {}
void FollowFlightPath(TransientItem&) {}
SLong GroundBelow(const item&) {
  return 0;
}
SLong GroundBelowWithSurface(const item&, SLong& surface) {
  // Writes the out parameter too, so a caller's variable is set whatever it held before.
  surface = 0;
  return 0;
}
double BulletDragCoefficient(SLong) {
  return 0;
}
void ClearWeaponSlotMark(item*, TransientItem*, SLong) {}
void EndSalvoLink(TransientItem&, UByte) {}
void MobileBullet(TransientItem&, World&) {}
void MobileBombDrop(TransientItem&, World&) {}
void MobileBomb1stFrame(TransientItem&, World&) {}
void MobileSuperBomb(TransientItem&, World&) {}
void MobileRocket(TransientItem&, World&) {}
void MobileFuelDrop(TransientItem&, World&) {}
void MobileDeadACPart(TransientItem&, World&) {}
void MobileATeam(TransientItem&, World&) {}
void MobileFlak(TransientItem&, World&) {}
