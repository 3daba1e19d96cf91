// Ground vehicles driving their route: GROUND_TAXI, straight from waypoint to waypoint (or in
// column behind a leader), and GROUND_CORNERUPTO, a column vehicle driving up to the corner where
// it starts its turn (GROUND_CORNERTURN).

#include <algorithm>
#include <cstdlib>

#include "sim/ground/ground_movement.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_shared.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace {

using sim_shared::kQuarterTurn;

// Angle units per second to radians per second, with the speed's 0.1 mm/s to centimetres.
constexpr double kTurnRateToRadius = 0.009589;

const WayPoint* WaypointOf(const MobileItem& mobile) {
  const item* wp = mobile.waypoint;
  return wp != nullptr && wp->Status.size == WAYPOINTSIZE ? static_cast<const WayPoint*>(wp)
                                                          : nullptr;
}

bool SameWaypoint(const FormationItem& a, const FormationItem& b) {
  return a.waypoint == b.waypoint;
}

// The slot of the item behind its leader, as an offset in the leader's own axes (x to its right,
// z ahead).
Coords3D ColumnSlotOffset(const FormationItem& vehicle) {
  Coords3D offset;
  GetCampaignHooks().formationLayout(FORMATION_SLOT, vehicle.formpos & 0x3F, vehicle.formation >> 4,
                                     offset);
  return offset;
}

}  // namespace

void GroundTaxi(MobileItem& item, World&) {
  auto& vehicle = static_cast<FormationItem&>(item);
  const FormationItem* leader = vehicle.leader;
  if (leader != nullptr && SameWaypoint(vehicle, *leader)) {
    vehicle.vel_x = leader->vel_x;
    vehicle.vel_z = leader->vel_z;
    vehicle.vel_ = leader->vel_;
    vehicle.hdg = leader->hdg;
    vehicle.pitch = leader->pitch;
    vehicle.roll = leader->roll;
  } else {
    // A non-zero roll asks for steering at once.
    const bool ended = ground_movement::CountdownEnded(vehicle);
    if (vehicle.roll != ANGLES_0Deg || ended) ground_movement::SteerToWaypoint(vehicle);
  }
  vehicle.vel_y = 0;
  ground_movement::MoveByVelocity(vehicle);
}

void GroundCornerUpTo(MobileItem& item, World& world) {
  auto& vehicle = static_cast<FormationItem&>(item);
  const FormationItem* leader = vehicle.leader;
  if (leader == nullptr) {
    GroundTaxi(vehicle, world);
    vehicle.SetMoveCode(GROUND_TAXI);
    return;
  }
  ground_movement::MoveByVelocity(vehicle);
  WayPoint* wp = const_cast<WayPoint*>(WaypointOf(vehicle));
  if (wp == nullptr) return;
  Coords3D aim = GetWaypointWorldPos(wp);
  aim.Y = vehicle.World.Y;
  vehicle.CalcRangeHdgPitch(aim);
  const SLong toGo = AngleSigned(ANGLES(Intercept().hdg - vehicle.hdg));
  if (std::abs(toGo) >= kQuarterTurn) return;

  NextWaypoint(vehicle);
  vehicle.SetMoveCode(GROUND_CORNERTURN);
  // The slot in the leader's own axes tells how far inside or outside the leader's arc the item
  // runs; the item is put in its slot, turned by the leader's heading.
  const Coords3D offset = ColumnSlotOffset(vehicle);
  Coords3D turned;
  RotateXZ(offset.X, offset.Y, offset.Z, leader->hdg, turned);
  vehicle.World.X = leader->World.X + turned.X;
  vehicle.World.Z = leader->World.Z + turned.Z;
  vehicle.uniqueID.loadflag = 1;
  SWord turnRate = 0;
  if (vehicle.classtype != nullptr) vehicle.classtype->TurnPercs(turnRate);
  if (turnRate <= 0 || toGo == 0) return;
  const double radius = vehicle.vel_ / (turnRate * kTurnRateToRadius);
  if (radius <= 0) return;
  // Inside the turn (to the right for a right turn) the arc is shorter.
  const double inside = toGo > 0 ? offset.X : -static_cast<double>(offset.X);
  const double share = (radius - inside) / radius;
  vehicle.vel_ = std::max<SLong>(static_cast<SLong>(vehicle.vel_ * share), 0);
}
