/*
 * Empty bodies: callers can call each of these, and nothing in the world changes.
 */
#include "sim/hit_effects.h"

void HitEffect(SLong, const Coords3D&, const Coords3D&, const Coords3D&, item*, item*) {}
void GroundImpact(item*, SLong, SLong, SLong, SLong) {}
void ExplodeAircraft(AirStruc*, item*, World*) {}
void DestroyHitPart(item*, item*, SLong) {}
void SuperBombMemberBlast(item*, SLong, const Coords3D&) {}
