#pragma once
// The waypoint record (size class 1): a route point of the world. Waypoints are entered in the
// UID table but never in a world sector; a waypoint's position is an offset from its target
// when it has one. The route loader fills the fields; the movement code follows the routes.

#include "world/item.h"

class WayPoint : public item {
 public:
  WayPoint() { Status.size = WAYPOINTSIZE; }

  // The target while it is a forward reference not yet resolved.
  static item* PendingTarget() { return reinterpret_cast<item*>(static_cast<intptr_t>(-1)); }

  WayPoint* nextwp = nullptr;  // the following waypoint of the route, null at the end
  WayPoint* prevwp = nullptr;  // the waypoint before, null at the start
  SLong wprange = 0;           // distance at which the waypoint counts as reached
  item* target = nullptr;      // the item the position is relative to; PendingTarget() pending
  SLong wptime = 0;            // arrival time, centiseconds of the day
  SLong wpspeed = 0;           // the value of code 74
  UWord wpaction = 0;
  UByte wpkind = 0;           // the kind a special UID gives, 0 otherwise
  UByte wpnumber = 0;         // number within its kind
  UWord wpbandfirst = 0;      // items with UIDs from wpbandfirst to wpbandlast use it;
  UWord wpbandlast = 0x3FFF;  // wpbandfirst 0 means every item
  UWord spare = 0;
  // The patrol and target chains of the route code: the branch a patrol loop or a target wait
  // takes (null for none), and a flag byte (0 until something marks the waypoint). No loader
  // fills them yet.
  WayPoint* branchwp = nullptr;
  UByte wpflags = 0;
};
