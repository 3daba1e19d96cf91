#pragma once
// Small helpers that several of the AI's source files share: the ace skill band, an item's
// UID, the target as an aircraft, the player's aircraft pair, the manoeuvre set on its own,
// velocities, points along a heading, and the heading turn the simple executor adds.

#include "core/math_lib.h"
#include "core/types.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"

namespace ai {

// The ace band of the pilots' skill (ai.combatskill).
inline bool Ace(SLong s) {
  return s > 179 && s != 255;
}

// The item's UID; 0 for none.
inline UWord UidOf(const item* it) {
  return it != nullptr ? it->UID() : UWord{0};
}
// The same as the word the traces print.
inline unsigned Uid(const item* it) {
  return it != nullptr ? unsigned{it->UID()} : 0u;
}

// The aircraft's target as an aircraft, or null.
inline AirStruc* TargetAircraft(const AirStruc& aircraft) {
  item* t = aircraft.ai.unfriendly;
  return t != nullptr && t->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(t) : nullptr;
}

// The aircraft is one of the player's pair (the ghost or the seen aircraft).
inline bool IsPlayerPair(const AirStruc& aircraft) {
  return &aircraft == Persons2::PlayerGhostAC || &aircraft == Persons2::PlayerSeenAC;
}

// The manoeuvre set; its step and countdown go on as they are.
inline void AssignManoeuvre(AirStruc& aircraft, MANOEUVRE m) {
  aircraft.ai.manoeuvre = m;
}

// A velocity (vel_ units) as doubles.
struct Vec {
  double x, y, z;
};
// The item's velocity; 0 for an item that does not move.
inline Vec VelocityOf(const item& it) {
  if (it.Status.size < MOVINGSIZE) return {0, 0, 0};
  const auto& m = static_cast<const MovingItem&>(it);
  return {double(m.vel_x), double(m.vel_y), double(m.vel_z)};
}

// The point at distance along a heading from a position, raised by rise.
inline Coords3D PointAlong(const Coords3D& from, SLong heading, SLong distance, SLong rise) {
  double sin = 0.0, cos = 0.0;
  Math_Lib.SinCos(ANGLES(heading), sin, cos);
  Coords3D p = from;
  p.X += static_cast<SLong>(distance * sin);
  p.Y += rise;
  p.Z += static_cast<SLong>(distance * cos);
  return p;
}

// The simple executor adds the bank's heading turn after the routine; a routine that moves the
// heading itself takes it back first.
inline void CancelHeadingTurn(AirStruc& ac) {
  ac.hdg = ANGLES(ac.hdg - ac.CalcRollTurnRate());
}

}  // namespace ai
