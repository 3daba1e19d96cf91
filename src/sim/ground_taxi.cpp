// Ground vehicles driving their route: GROUND_TAXI, straight from waypoint to waypoint (or in
// column behind a leader), and GROUND_CORNERUPTO, a column vehicle driving up to the corner where
// it starts its turn (GROUND_CORNERTURN).

#include <algorithm>
#include <cstdlib>

#include "sim/ground_movement.h"
#include "sim/movecode.h"
#include "sim/movecode_handlers.h"
#include "sim/routes.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace {

// Beyond 30 degrees off the heading to the waypoint the speed drops with the angle.
constexpr SLong kSlowTurn = 5461;
constexpr SLong kHalfTurn = 0x8000;
constexpr SLong kQuarterTurn = 0x4000;
// The waypoint is reached when it is at most four frames away.
constexpr SLong kArrivalFrames = 4;
// The countdown while a settled vehicle drives on without steering: the time to the waypoint
// less 6 seconds, at most 30 seconds.
constexpr SQuad kSteerAgainEarly = 600;
constexpr SQuad kLongestUnsteered = 3000;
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

// Steers toward the waypoint at the item's own height; arrival takes the next one, and a settled
// vehicle far from it drives on unsteered for a while.
void SteerToWaypoint(FormationItem& vehicle) {
  WayPoint* wp = const_cast<WayPoint*>(WaypointOf(vehicle));
  if (wp == nullptr) return;
  Coords3D aim = GetWaypointWorldPos(wp);
  aim.Y = vehicle.World.Y;
  vehicle.CalcRangeHdgPitch(aim);
  vehicle.roll = ANGLES_0Deg;
  SLong wanted = wp->wpspeed;
  if (wanted == 0 && vehicle.classtype != nullptr) wanted = vehicle.classtype->Cruisevel();
  const SLong off = std::abs(AngleSigned(ANGLES(vehicle.hdg - HdgIntercept)));
  if (off > kSlowTurn)
    wanted = static_cast<SLong>(static_cast<SQuad>(wanted) * (kHalfTurn - off) / kHalfTurn);
  const bool speedSettled = ground_movement::SpeedForSlope(vehicle, wanted);
  const bool headingSettled = ground_movement::TurnToHdgIntercept(vehicle);
  vehicle.pitch = ANGLES_0Deg;
  vehicle.vel_ = std::max<SLong>(vehicle.vel_, 1);
  ground_movement::CalcVelocity(vehicle);
  const SQuad toArrive = static_cast<SQuad>(RangeIntercept) * 10000 / vehicle.vel_;
  if (RangeIntercept < wp->wprange || kArrivalFrames * FrameTime() >= toArrive) {
    NextWaypointAndAct(vehicle);
  } else if (speedSettled && headingSettled) {
    const SQuad unsteered = std::min(toArrive - kSteerAgainEarly, kLongestUnsteered);
    if (unsteered > 0) vehicle.manoeuvretime = static_cast<UWord>(unsteered);
  }
}

// The slot of the item behind its leader, as an offset in the leader's own axes (x to its right,
// z ahead).
Coords3D SlotOffset(const FormationItem& vehicle) {
  Coords3D offset;
  GetCampaignHooks().formationLayout(FORMATION_GROUP, vehicle.formpos & 7, vehicle.formation >> 4,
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
    if (vehicle.roll != ANGLES_0Deg || ended) SteerToWaypoint(vehicle);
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
  const SLong toGo = AngleSigned(ANGLES(HdgIntercept - vehicle.hdg));
  if (std::abs(toGo) >= kQuarterTurn) return;

  NextWaypoint(vehicle);
  vehicle.SetMoveCode(GROUND_CORNERTURN);
  // The slot in the leader's own axes tells how far inside or outside the leader's arc the item
  // runs; the item is put in its slot, turned by the leader's heading.
  const Coords3D offset = SlotOffset(vehicle);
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
