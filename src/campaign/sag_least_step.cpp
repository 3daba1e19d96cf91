#include "campaign/sag_least_step.h"

#include <algorithm>
#include <cmath>

#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/destination.h"
#include "core/math_lib.h"
#include "world/item_air_struc.h"
#include "world/waypoint.h"

namespace {

// The table arctangent takes 32-bit arguments: a larger offset is scaled down first.
constexpr double kLargestArcTanArg = 1 << 30;

Angles HeadingTo(double dx, double dz) {
  const double largest = std::max(std::abs(dx), std::abs(dz));
  const double scale = largest > kLargestArcTanArg ? kLargestArcTanArg / largest : 1.0;
  return Math_Lib.ArcTan2(static_cast<SLong>(dx * scale), static_cast<SLong>(dz * scale));
}

}  // namespace

void LeastSAGStep(item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE || it->sectorlink == item::NeverInSector()) {
    return;
  }
  auto* group = static_cast<AirStruc*>(it);
  if (group->fly.numinsag <= 0 || group->fly.expandedsag != nullptr ||
      group->MoveCode() != AUTO_FOLLOWWP) {
    return;
  }
  const auto* wp = static_cast<const WayPoint*>(group->waypoint);
  if (wp == nullptr) return;
  const Coords3D to = WaypointDesPos(*wp).pos;
  const double dx = static_cast<double>(to.X) - group->World.X;
  const double dy = static_cast<double>(to.Y) - group->World.Y;
  const double dz = static_cast<double>(to.Z) - group->World.Z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Speed in 1/10000 m/s, the tick in centiseconds: centimetres flown this tick.
  const double step = std::max(0.0, static_cast<double>(group->vel_) * FrameTime() / 10000.0);
  if (distance <= step) {
    group->World = to;
    if (wp->nextwp != nullptr) group->waypoint = wp->nextwp;
    return;
  }
  const double f = step / distance;
  // Rounded to the nearest centimetre, so that a straight flight loses no distance a tick.
  group->World.X += static_cast<SLong>(std::lround(dx * f));
  group->World.Y += static_cast<SLong>(std::lround(dy * f));
  group->World.Z += static_cast<SLong>(std::lround(dz * f));
  group->hdg = HeadingTo(dx, dz);
}
