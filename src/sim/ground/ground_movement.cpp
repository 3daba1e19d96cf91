#include "sim/ground/ground_movement.h"

#include <algorithm>
#include <cstdlib>

#include "core/math_lib.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/routes.h"
#include "world/aircraft_helpers.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace ground_movement {
namespace {

// The slope rule's angles: a quarter turn, and the roll at which the uphill limit reaches the
// climbing speed (83 degrees).
constexpr SLong kQuarterTurn = 0x4000;
constexpr SLong kRollLimit = 15110;
// The dive speed is never quite reached.
constexpr SLong kDiveMargin = 20000;
// Less speed for a formation that asked to slow down: in the first place of a flight, and behind.
constexpr SLong kSlowDownLeader = 80000;
constexpr SLong kSlowDownBehind = 50000;
constexpr UWord kSlowDownBits = 0x0003;
// Thirty degrees a second.
constexpr SLong kTurnPerSecond = 5461;
// Beyond 30 degrees off the heading to the waypoint the speed drops with the angle.
constexpr SLong kSlowTurn = 5461;
constexpr SLong kHalfTurn = 0x8000;
// The waypoint is reached when it is at most four frames away.
constexpr SLong kArrivalFrames = 4;
// The countdown while a settled item goes on without steering: the time to the waypoint less
// 6 seconds, at most 30 seconds.
constexpr SQuad kSteerAgainEarly = 600;
constexpr SQuad kLongestUnsteered = 3000;

}  // namespace

SLong SlopeSpeedLimit(FormationItem& item) {
  const VehicleInit* type = item.classtype;
  SLong limit = 0;
  if (type != nullptr) {
    const SQuad maxvel = type->Maxvel();
    const SQuad dive = type->MaxDiveVel();
    const SQuad pitch = AngleSigned(item.pitch);
    if (pitch <= 0) {
      limit = static_cast<SLong>(maxvel - (dive - maxvel - kDiveMargin) * pitch / kQuarterTurn);
    } else {
      Angles bestPitch = ANGLES_0Deg;
      type->BestClimbPitch(bestPitch);
      const SQuad best = AngleSigned(bestPitch);
      const SQuad climb = type->BestClimbVel();
      // A type without a climbing pitch holds its climbing speed on any slope.
      const SQuad share = best > 0 ? (maxvel - climb) * (best - pitch) / best : 0;
      const SQuad roll = std::abs(AngleSigned(item.roll));
      limit = static_cast<SLong>(climb + (kRollLimit - roll) * share / kRollLimit);
    }
    limit = std::min(limit, type->MaxDiveVel() - kDiveMargin);
  }
  limit = std::max(limit, SLOPE_SPEED_FLOOR);
  if ((item.formationword & kSlowDownBits) != 0) {
    limit -= item.formation < 16 ? kSlowDownLeader : kSlowDownBehind;
    item.formationword &= static_cast<UWord>(~kSlowDownBits);
  }
  return limit;
}

bool SpeedForSlope(FormationItem& item, SLong wanted) {
  const SLong target = std::min(wanted, SlopeSpeedLimit(item));
  const SLong accel = item.classtype != nullptr ? item.classtype->MaxAccel() : 0;
  const SLong step = std::abs(accel) * FrameTime() / 10;
  if (item.vel_ < target) {
    item.vel_ = std::min(item.vel_ + step, target);
  } else if (item.vel_ > target) {
    item.vel_ = std::max(item.vel_ - step, target);
  }
  return item.vel_ == target;
}

bool TurnToHdgIntercept(FormationItem& item) {
  if (item.Status.size == AIRSTRUCSIZE) return ::TurnToHdgIntercept(static_cast<AirStruc&>(item));
  item.roll = ANGLES_0Deg;
  const SLong diff = AngleSigned(ANGLES(Intercept().hdg - item.hdg));
  const SLong step = kTurnPerSecond * FrameTime() / 100;
  if (std::abs(diff) <= step) {
    item.hdg = Intercept().hdg;
    return true;
  }
  item.hdg = ANGLES(item.hdg + (diff > 0 ? step : -step));
  return false;
}

void CalcVelocity(MovingItem& item) {
  double sp, cp, sh, ch;
  Math_Lib.SinCos(item.pitch, sp, cp);
  Math_Lib.SinCos(item.hdg, sh, ch);
  const double horizontal = item.vel_ * cp;
  item.vel_y = static_cast<SLong>(item.vel_ * sp);
  item.vel_x = static_cast<SLong>(horizontal * sh);
  item.vel_z = static_cast<SLong>(horizontal * ch);
}

void MoveByVelocity(MovingItem& item) {
  const SQuad ft = FrameTime();
  item.World.X += static_cast<SLong>(item.vel_x * ft / 10000);
  item.World.Y += static_cast<SLong>(item.vel_y * ft / 10000);
  item.World.Z += static_cast<SLong>(item.vel_z * ft / 10000);
  item.uniqueID.loadflag = 1;
}

void SteerToWaypoint(FormationItem& vehicle) {
  item* const current = vehicle.waypoint;
  if (current == nullptr || current->Status.size != WAYPOINTSIZE) return;
  auto* wp = static_cast<WayPoint*>(current);
  Coords3D aim = GetWaypointWorldPos(wp);
  aim.Y = vehicle.World.Y;
  vehicle.CalcRangeHdgPitch(aim);
  vehicle.roll = ANGLES_0Deg;
  SLong wanted = wp->wpspeed;
  if (wanted == 0 && vehicle.classtype != nullptr) wanted = vehicle.classtype->Cruisevel();
  const SLong off = std::abs(AngleSigned(ANGLES(vehicle.hdg - Intercept().hdg)));
  if (off > kSlowTurn)
    wanted = static_cast<SLong>(static_cast<SQuad>(wanted) * (kHalfTurn - off) / kHalfTurn);
  const bool speedSettled = SpeedForSlope(vehicle, wanted);
  const bool headingSettled = TurnToHdgIntercept(vehicle);
  vehicle.pitch = ANGLES_0Deg;
  vehicle.vel_ = std::max<SLong>(vehicle.vel_, 1);
  CalcVelocity(vehicle);
  const SQuad toArrive = static_cast<SQuad>(Intercept().range) * 10000 / vehicle.vel_;
  if (Intercept().range < wp->wprange || kArrivalFrames * FrameTime() >= toArrive) {
    NextWaypointAndAct(vehicle);
  } else if (speedSettled && headingSettled) {
    const SQuad unsteered = std::min(toArrive - kSteerAgainEarly, kLongestUnsteered);
    if (unsteered > 0) vehicle.manoeuvretime = static_cast<UWord>(unsteered);
  }
}

bool CountdownEnded(FormationItem& item) {
  const SLong left = static_cast<SLong>(item.manoeuvretime) - FrameTime();
  item.manoeuvretime = static_cast<UWord>(std::max<SLong>(left, 0));
  return left <= 0;
}

}  // namespace ground_movement
