#pragma once
// Where route points lie: the destination of an aircraft (AirStruc::CurrentDesPos, a member of
// the aircraft record) and of a waypoint on its own. Both fill the shared destination cell
// (aircraft_helpers.h), which callers copy before the next call.

#include "world/aircraft_helpers.h"

class WayPoint;

// The waypoint's position, offset from its target when it has one, with its arrival radius
// (wprange). Only a position taken from a target has its height of 0 or less taken as that much
// above the ground; a waypoint without a target gives its position as it stands.
const DestinationCell& WaypointDesPos(const WayPoint& waypoint);
