/*
 * Steers an aircraft round a point through the shared intercept cells, and searches a group for a
 * member at a given step.
 */
#include "sim/routes/bombing_helpers.h"

#include <algorithm>

#include "sim/movement/movement_primitives.h"
#include "sim/movement/group_walk.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/common/sim_shared.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"

namespace {

using manoeuvre_step::kStepBits;
using sim_shared::kQuarterTurn;

// On the circle the aircraft keeps turning at least this much off its heading.
constexpr SLong kCircleNear = 60;
constexpr SLong kCircleNudge = 61;

}  // namespace

bool CircleToPoint(AirStruc& aircraft, const Coords3D& point, SLong radius) {
  const Coords3D level{point.X, aircraft.World.Y, point.Z};
  aircraft.CalcRangeHdgPitch(level);
  const Angles bearing = Intercept().hdg;
  const double r = radius > 0 ? radius : 1;
  const double x = std::clamp(Intercept().range / r - 1.0, -1.0, 1.0);
  // At twice the radius or more x is 1 and the aircraft heads straight in; at the radius x is 0
  // and it flies the tangent, a quarter turn off.
  Angles wanted = ANGLES(bearing - static_cast<SLong>(x * kQuarterTurn - kQuarterTurn));
  const SLong off = AngleSigned(ANGLES(wanted - aircraft.hdg));
  if (off >= -kCircleNear && off <= kCircleNear && x > -1.0 && x < 1.0) {
    wanted = ANGLES(aircraft.hdg + (off > 0 ? kCircleNudge : -kCircleNudge));
  }
  Intercept().hdg = wanted;
  const bool turned = TurnToHdgIntercept(aircraft);
  // The adjusted heading was only for the turn; the shared cell goes back to the bearing.
  Intercept().hdg = bearing;
  return turned;
}

bool GroupHasStep(const AirStruc& aircraft, SLong step) {
  bool found = false;
  // The walk only reads the group.
  group_walk::ForEachMember(const_cast<AirStruc&>(aircraft), [&](const AirStruc& m, SLong) {
    found = (m.ai.ManStep & kStepBits) == step;
    // The walk has to stop at the first match, as the next member would overwrite the result.
    return !found;
  });
  return found;
}
