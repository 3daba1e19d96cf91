#pragma once
// What a hit, a ground strike or a destruction leads to: the hit effect at the hit point, a
// round's ground impact, an aircraft blown up, a part knocked off, a heavy bomb's member
// blast. The collision and weapon code call them in their place; until the hit effects land
// each does nothing.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class World;

// HitEffect: the effect of a hit on an item at the hit point (effect number, the hitter's
// start position and velocity).
void HitEffect(SLong effect, const Coords3D& point, const Coords3D& hitterStart,
               const Coords3D& hitterVelocity, item* hit, item* hitter);
// GroundImpact: a weapon transient strikes the ground at (x, y, z) of a surface type.
void GroundImpact(item* transient, SLong x, SLong y, SLong z, SLong surface);
// ExplodeAircraft: the aircraft blows up (the other item caused it).
void ExplodeAircraft(AirStruc* aircraft, item* other, World* world);
// DestroyHitPart: the part of the item that was hit is knocked off.
void DestroyHitPart(item* it, item* other, SLong box);
// SuperBombMemberBlast: a member of a heavy bomb's group explodes at the point.
void SuperBombMemberBlast(item* bomb, SLong member, const Coords3D& point);
