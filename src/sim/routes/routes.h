#pragma once
// Routes: where a waypoint lies in the world, stepping an item on to the next waypoint of its
// UID band, the waypoint actions run on arrival (waypoint_actions.h), the aim point of route
// flying with its rendezvous timing, the formation finders, and the airfield circuit points
// that take-off and landing steer by.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, centiseconds.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class FormationItem;
class MobileItem;
class WayPoint;

// The arrival distance of the waypoint last placed by GetWaypointWorldPos (its wprange, grown
// by the formation offset's height when RouteAimPoint placed it).
extern SLong WaypointRange;

// The waypoint's world position (its offset from its target when it has one; a height of 0 or
// less is a height above the ground, stored positive after the first use). Sets WaypointRange.
// A missing waypoint is reported ("still moving off end of list") and gives the origin.
Coords3D GetWaypointWorldPos(WayPoint* waypoint);

// Whether a waypoint applies to the UID: a band starting at 0 (or ending at 0) applies to all.
bool WaypointAppliesTo(const WayPoint& waypoint, UWord uid);
// The first waypoint after the given one whose band holds the UID; null at the route's end.
WayPoint* WaypointForBand(WayPoint* waypoint, UWord uid);
// The same for an aircraft (one standing in for its group record uses that record's UID).
WayPoint* FindUIDBandNode(WayPoint* waypoint, const AirStruc& aircraft);

// Makes the next waypoint of the item's UID band current.
void NextWaypoint(MobileItem& item);
// Runs the current waypoint's action (action 39, the end of the route, when there is none),
// then the reached-waypoint calls.
void NextWaypointAndAct(MobileItem& item);

// The point an aircraft steers for on its route: its waypoint (CurrentDesPos) plus its
// formation offset, into Destination_Cell and the intercept cells (corrected for the wind),
// with the rendezvous speed worked out for the waypoint's time.
void RouteAimPoint(AirStruc& aircraft);

// The airfield points of the aircraft's home base by kind: 0 and 2 the two runway reference
// points, 1 a point on the runway line, 3 to 6 taxi points, 7 the taxi end, 8 the parking place,
// 9 to 12 the holding points beside the runway. False for a kind outside 0-12 or without a
// home base.
bool AirfieldCircuitPoint(AirStruc& aircraft, SLong kind, Coords3D& out);
// The position of the home base's first runway marker in a marker band (the UIDs from
// bandStart on whose owning group is the home base); false when there is none.
bool RunwayPoint(const AirStruc& aircraft, UWord bandStart, Coords3D& out);

// The formation slot of an aircraft whose formation byte is not 0, kept on the given reference
// (or, without one, its leader, the flight before it or its lead flight).
Coords3D FormationSlotAt(const AirStruc& aircraft, const AirStruc* reference);
// The first aircraft of the aircraft's group.
AirStruc* FindFormpos0(AirStruc& aircraft);
// The flight whose next flight is this aircraft, in the chain from its lead flight; null when
// the chain ends first.
AirStruc* FindPrevFlight(const AirStruc& aircraft);
// The aircraft this one keeps station on; null when none (or a group leader far from it).
item* GetTargetOrLeader(AirStruc& aircraft);

namespace routes {
// WaypointRange back to 0.
void ResetForTests();
}  // namespace routes
