#pragma once
// Small helpers and constants that several files of the simulation share: the player's
// aircraft, the ground under a point or an aircraft, ending a transient item, damage to an
// aircraft's parts, and the angles, heights, formation bits, route limits and options the movers
// use.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, centiseconds.

#include <algorithm>

#include "core/angles.h"
#include "core/types.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace sim_shared {

// ---- Items ----

// The player's aircraft as seen, or its ghost.
inline bool IsPlayerAircraft(const item* it) {
  return it != nullptr && (it == Persons2::PlayerSeenAC || it == Persons2::PlayerGhostAC);
}

// Ends a transient item (not as a launch that failed).
inline void Kill(TransientItem& it) {
  Transient_Manager.KillTransient(&it, false);
}
// Marks a transient item as moved this frame.
inline void MarkMoved(TransientItem& it) {
  it.uniqueID.loadflag = 1;
}

// Marks a part as gone; a part already destroyed stays destroyed.
inline void PartGone(AirStruc& aircraft, int part) {
  aircraft_anim::SetByte(aircraft, part,
                         std::max(aircraft_anim::Byte(aircraft, part), aircraft_anim::PART_GONE));
}

// ---- The ground ----

inline SLong GroundAt(const Coords3D& point) {
  return GetLandscapeHooks().groundLevelAt(point);
}
// The ground under an aircraft: its flight model's cached level, when it has a model.
inline SLong GroundUnder(const AirStruc& aircraft) {
  if (const Model* model = aircraft.fly.pModel) return model->GroundLevelCache;
  return GetLandscapeHooks().groundLevelAt(aircraft.World);
}
// Blasts and strikes are placed 1 m above the ground.
inline constexpr SLong kAboveGround = 100;

// ---- Angles ----

inline SLong Signed(Angles a) {
  return AngleSigned(a);
}
inline constexpr SLong kQuarterTurn = 0x4000;
inline constexpr SLong kTenDegrees = 1820;

// ---- Timing ----

// The periodic work of the movement code: once in 64 model steps.
inline constexpr UWord kEvery64 = 63;

// ---- Effects ----

// The crash spray: a puff 500 above the wreck, life and age 450.
inline constexpr SLong kSprayHeight = 500;
inline constexpr SLong kSprayAge = 450;
// A running man's speed, before its random part.
inline constexpr SLong kRunSpeed = 60000;

// ---- Formations, groups and routes ----

// Formation word: bits 0-1 the slow-down requests.
inline constexpr UWord kSlowDownBits = 0x03;
// The grouped-aircraft records.
inline constexpr UniqueID kGroupFirst = 4608;
inline constexpr UniqueID kGroupLast = 4863;
// Routes and formations are followed link by link; a chain longer than this is taken as a loop
// (kMaxChain for the routes' walks, kMaxFlightChain for the flights and members that the route
// checks and the route following visit).
inline constexpr int kMaxChain = 4096;
inline constexpr int kMaxFlightChain = 1024;
// A formation reference farther than 5000000 is not flying with the aircraft.
inline constexpr double kSameRouteSquared = 2.5e13;
// The waypoint that names the target.
inline constexpr UByte kNameTarget = 5;
// The accelerated modes of the player's pilot that a waypoint ends.
inline constexpr UByte kModeAccelerated = 4;
inline constexpr UByte kModeAcceleratedToTarget = 7;
inline constexpr UByte kModeAcceleratedLanding = 8;

// ---- Options ----

// The game option that records the flights.
inline constexpr int kOptionRecord = 17;

}  // namespace sim_shared
