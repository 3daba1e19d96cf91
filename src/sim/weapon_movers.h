#pragma once
// The weapon transients' movers (bullets, bombs, rockets, drop tanks, flak, parts shot off,
// thrown objects) and the motion steps every mover shares. Units: positions cm, velocities
// 0.1 mm/s, the frame time in centiseconds.

#include "core/types.h"

class AirStruc;
class TransientItem;
class World;
class item;

// Shared motion steps.
void MoveByVelocity(TransientItem& it);
void MoveBallistic(TransientItem& it, SLong drag);
void MoveBallisticFloat(TransientItem& it, SLong drag);
void DriftWithWind(TransientItem& it);
void FollowFlightPath(TransientItem& it);
SLong GroundBelow(const item& it);
SLong GroundBelowWithSurface(const item& it, SLong& surface);
// The drag coefficient k of MoveBallistic with drag 999 at a speed (0.1 mm/s).
double BulletDragCoefficient(SLong speed);
// ClearWeaponSlotMark: the aircraft's launcher record slot stops naming the round (every
// record when round is null).
void ClearWeaponSlotMark(item* aircraft, TransientItem* round, SLong slot);
// Ends a round's salvo link with a state: the previous round is no longer held.
void EndSalvoLink(TransientItem& round, UByte state);

// The movers (the transient walk's table).
void MobileBullet(TransientItem& it, World& world);
void MobileBombDrop(TransientItem& it, World& world);
void MobileBomb1stFrame(TransientItem& it, World& world);
void MobileSuperBomb(TransientItem& it, World& world);
void MobileRocket(TransientItem& it, World& world);
void MobileFuelDrop(TransientItem& it, World& world);
void MobileDeadACPart(TransientItem& it, World& world);
void MobileATeam(TransientItem& it, World& world);
void MobileFlak(TransientItem& it, World& world);
