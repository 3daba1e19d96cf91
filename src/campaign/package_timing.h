#pragma once
// Package timing: how long a leg takes for an aircraft type (a climb at the type's best climb
// pitch, thinning towards its ceiling, then cruise with the wind along the track), when each
// squad must take off, how take-offs from one airfield are spread into 5-second slots, and the
// package's reschedule after every change. Members live in packages.h; these are the helpers
// the fuel checks share.
//
// Times are whole seconds. Plans reach multiplayer clients, so the trigonometry goes through
// MathLib's float-accurate functions. UI thread only, like the packages.

#include "core/types.h"

class VehicleInit;
struct Squadron;
class InfoWaypoint;

// A point of a leg in world units; y is the height.
struct LegPoint {
  SLong x = 0;
  SLong y = 0;
  SLong z = 0;
};

// The lowest height an unfinished climb is taken to reach.
constexpr SLong LEG_MIN_REACHED = 152400;
// Seconds added to a leg that leaves the ground.
constexpr SLong LEG_TAKEOFF_SECONDS = 120;

// The leg from a to b for the type with pitch trim k: cruise and climb seconds; the height
// reached at b. A null type takes no time and reaches b.
SLong LegTimes(const LegPoint& a, const LegPoint& b, SLong& cruiseTime, SLong& climbTime,
               const VehicleInit* type, SLong trim);
// Climb + cruise seconds; a's height becomes the height reached.
SLong LegTime(LegPoint& a, const LegPoint& b, const VehicleInit* type, SLong trim);

// Seconds before take-off that the unit must be alerted.
SLong ReadinessDelay(const Squadron& unit);
// The type the unit flies; null when it names none.
const VehicleInit* UnitType(const Squadron* unit);

// A waypoint's time (EXPR_UNSET when not set), and setting it.
SLong WaypointTime(const InfoWaypoint& w);
void SetWaypointTime(InfoWaypoint& w, SLong t);

namespace package_timing {
// How many times the last reschedule's push reached midnight without a start in the future
// (such a package keeps the last time tried).
int MidnightStops();
void ResetForTests();
}  // namespace package_timing
