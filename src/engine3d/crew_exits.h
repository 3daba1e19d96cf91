#pragma once
// The crew of an aircraft shape and where each member climbs out: the shape's crew-exit
// launchers (type 0xDC), each seating its low 7 bits plus one, the seats of one launcher one
// behind the other.

#include "core/types.h"
#include "world/item.h"

namespace crew_exits {

// The launcher type of a crew exit.
constexpr UByte CREW_EXIT = 0xdc;
// Seats of one exit lie this far behind each other (cm).
constexpr SLong SEAT_SPACING = 60;

// The crew of the shape; 0 when it has no crew exit.
SLong CrewCount(ShapeNum shape);
// Where member n (from 0) leaves the aircraft, in the world, and the side he leaves by: the
// exit's side of the centre line (0 left, 1 right), alternating on the centre line. False (the
// point untouched) when the shape seats fewer members.
bool CrewExitPoint(item* aircraft, SLong member, Coords3D& point, SLong& side);

}  // namespace crew_exits
