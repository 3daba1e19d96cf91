#include "world/destination.h"

#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/waypoint.h"

namespace {

// Past the last route point an aircraft makes for a point this high over its home base.
constexpr SLong kHomeHeight = 80000;
constexpr SLong kHomeRadius = 160000;

// The item a record's target names, or null: none, or a forward reference still pending.
const item* TargetOf(const WayPoint& waypoint) {
  const item* target = waypoint.target;
  return target == WayPoint::PendingTarget() ? nullptr : target;
}

// A height of 0 or less means that much above the ground there.
void GroundRelative(Coords3D& point) {
  if (point.Y <= 0) point.Y = GetLandscapeHooks().groundLevelAt(point) - point.Y;
}

// The waypoint's offset added to a reference position.
void FromReference(const WayPoint& waypoint, const item& reference) {
  Destination_Cell.pos.X = waypoint.World.X + reference.World.X;
  Destination_Cell.pos.Y = waypoint.World.Y + reference.World.Y;
  Destination_Cell.pos.Z = waypoint.World.Z + reference.World.Z;
  GroundRelative(Destination_Cell.pos);
}

}  // namespace

const DestinationCell& WaypointDesPos(const WayPoint& waypoint) {
  Destination_Cell.radius = waypoint.wprange;
  if (const item* target = TargetOf(waypoint)) {
    FromReference(waypoint, *target);
  } else {
    Destination_Cell.pos = waypoint.World;
  }
  return Destination_Cell;
}

const DestinationCell& AirStruc::CurrentDesPos() const {
  if (waypoint == nullptr) {
    // Past the end of the route: home. Without a home base the aircraft holds where it is.
    const item* base = HomeBase();
    Destination_Cell.pos = base != nullptr ? base->World : World;
    Destination_Cell.pos.Y += kHomeHeight;
    Destination_Cell.radius = kHomeRadius;
    GroundRelative(Destination_Cell.pos);
    return Destination_Cell;
  }
  const WayPoint& wp = *static_cast<const WayPoint*>(waypoint);
  Destination_Cell.radius = wp.wprange;
  const item* reference = TargetOf(wp);
  if (reference == nullptr && fly.route != nullptr) {
    // The route record, or the item it names when it is a route point with a target.
    reference = fly.route;
    if (reference->Status.size == WAYPOINTSIZE) {
      if (const item* named = TargetOf(*static_cast<const WayPoint*>(reference))) {
        reference = named;
      }
    }
  }
  if (reference == nullptr) {
    Destination_Cell.pos = wp.World;
  } else {
    FromReference(wp, *reference);
  }
  return Destination_Cell;
}
