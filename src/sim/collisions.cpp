/*
 * Answers every collision search with null, a miss, and leaves aircraft, world and hit state
 * unchanged.
 */
#include "sim/collisions.h"

// Point and box are left unwritten.
item* FindHitItem(item*, Coords3D*, SLong*) {
  return nullptr;
}
item* FindHitAircraft(item*) {
  return nullptr;
}
item* FindAircraftCollision(AirStruc*) {
  return nullptr;
}
item* FindPlayerHit(item*) {
  return nullptr;
}
item* FindHitTarget(item*, item*) {
  return nullptr;
}
void ResetHitState() {}
void BashHitter(AirStruc*, item*, const Coords3D&, SLong, bool) {}
void ClearWorld(World&) {}

namespace collisions {
void ResetForTests() {}
}  // namespace collisions
