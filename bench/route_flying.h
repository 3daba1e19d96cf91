#pragma once
// The benches' stand-in for the route movecode: a flight leader flies its waypoints, the rest
// keep formation on their leader.

#include "sim/movement/formation_keeping.h"
#include "sim/movement/movement_primitives.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/waypoint.h"

class World;

namespace benchsupport {

inline void FlyRoute(MobileItem& it, World&) {
  AirStruc& aircraft = static_cast<AirStruc&>(it);
  if (aircraft.leader != nullptr) {
    FormationKeep(aircraft, *static_cast<AirStruc*>(aircraft.leader));
    return;
  }
  const DestinationCell& aim = aircraft.CurrentDesPos();
  aircraft.CalcRangeHdgPitch(aim.pos);
  if (aircraft.IsWithinArrivalRange()) {
    aircraft.waypoint = static_cast<WayPoint*>(aircraft.waypoint)->nextwp;
  }
  SteerToWaypoint(aircraft);
  TurnToHdgIntercept(aircraft);
  SpeedToWaypoint(aircraft);
  aircraft.CalcVelXYZ();
  AdvanceAndGroundCheck(aircraft, true);
  AutoThrottle(aircraft, true);
}

}  // namespace benchsupport
