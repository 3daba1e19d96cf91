#include "sim/routes.h"

#include "world/item_air_struc.h"
#include "world/waypoint.h"

// Until the route code lands these leave the item where it is.
Coords3D GetWaypointWorldPos(WayPoint* waypoint) {
  return waypoint ? waypoint->World : Coords3D{};
}
void NextWaypoint(MobileItem&) {}
void NextWaypointAndAct(MobileItem&) {}
bool AirfieldCircuitPoint(AirStruc&, SLong, Coords3D&) {
  return false;
}
AirStruc* FindFormpos0(AirStruc& aircraft) {
  return &aircraft;
}
