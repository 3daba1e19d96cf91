#pragma once
// Routes: where a waypoint lies in the world, stepping an item on to the next waypoint of its
// UID band, the waypoint actions run on arrival, the periodic route check of aircraft, and the
// airfield circuit points that take-off and landing steer by.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, centiseconds.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class FormationItem;
class MobileItem;
class WayPoint;

// The waypoint's world position (its offset from its target when it has one; a height of 0 or
// less is a height above the ground, stored positive after the first use). Sets WaypointRange.
Coords3D GetWaypointWorldPos(WayPoint* waypoint);

// Makes the next waypoint of the item's UID band current.
void NextWaypoint(MobileItem& item);
// Runs the current waypoint's action, then the reached-waypoint calls.
void NextWaypointAndAct(MobileItem& item);

// The airfield points of the aircraft's home base by kind: 0 and 2 the two runway reference
// points, 1 a point on the runway line, 3 to 6 taxi points, 7 the taxi end, 8 the parking place
// (9 to 12 as the route code defines them). False when there is no such point.
bool AirfieldCircuitPoint(AirStruc& aircraft, SLong kind, Coords3D& out);

// The first aircraft of the aircraft's group.
AirStruc* FindFormpos0(AirStruc& aircraft);
