#pragma once
// Collisions and hits: whether a moving item (the hitter) struck one of the items around it,
// where and how hard; the hit's sounds and effects; aircraft that bump into things; and the
// world's clean-up. Searches do not nest: the hitter state is one global set.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class World;

// FindHitItem: every item of the 3 x 3 sectors around the hitter; the item hit (then damaged)
// or null, with the hit point and the hit box index.
item* FindHitItem(item* hitter, Coords3D* point = nullptr, SLong* box = nullptr);
// FindHitAircraft: aircraft of the 3 x 3 sectors; a hit aircraft is bashed.
item* FindHitAircraft(item* hitter);
// FindAircraftCollision: items of the 3 x 3 sectors around an aircraft; a hit is bashed.
item* FindAircraftCollision(AirStruc* aircraft);
// FindPlayerHit: only the player's seen aircraft, only with game option bit 5.
item* FindPlayerHit(item* hitter);
// FindHitTarget: the given target only.
item* FindHitTarget(item* hitter, item* target);
// ResetHitState: clears the hitter state when no search runs.
void ResetHitState();
// BashHitter: aircraft a ran into item b at the hit point (box: the hit box; secondChance:
// found by the second-chance test).
void BashHitter(AirStruc* a, item* b, const Coords3D& point, SLong box, bool secondChance);
// World::ClearWorld: every transient killed, then every item of the sectors released and
// deleted, then the unique-ID table cleared.
void ClearWorld(World& world);

namespace collisions {
void ResetForTests();
}  // namespace collisions
