#pragma once
// A package's route: one chain of campaign waypoint records (the loader's InfoWaypoint records,
// reached by UID) that serves the whole package. Common waypoints apply to every squad; those
// with a squad index to one squad, those with a target index to the squads of one target slot.
//
// The record's fields as the route reads them: the kind code is a negative `uid` value (-13 ..
// -39), `action` is the waypoint's wpname, `group` the squad index, `role` the target index,
// `target` the item it is relative to and `position` where it lies. Routes come from files: every
// walk stops after ALL_PACKAGES_MAX_WAYPOINTS waypoints or at a UID that names no waypoint.
//
// UI thread only, like the packages.

#include "core/types.h"

class InfoWaypoint;
struct Package;

// Kind codes (they double as the battlefield globals 13 to 39 of the special waypoints).
constexpr SLong WP_TAKEOFF = -13;
constexpr SLong WP_BOMBER_RENDEZVOUS = -14;
constexpr SLong WP_FIGHTER_RENDEZVOUS = -15;
constexpr SLong WP_DOGLEG = -16;
constexpr SLong WP_INITIAL_POINT = -17;
constexpr SLong WP_ESTIMATED = -18;
constexpr SLong WP_TARGET = -19;
constexpr SLong WP_EGRESS = -20;
constexpr SLong WP_FIGHTER_DISPERSAL = -21;
constexpr SLong WP_BOMBER_DISPERSAL = -22;
constexpr SLong WP_LANDING = -23;
// The string id of a waypoint without kind or action.
constexpr int WP_NAME_INSERTED = 678;
// The action names: string 1370 + wpname.
constexpr int WP_NAME_ACTIONS = 1370;

// The waypoint's fields as the route reads them; EXPR_UNSET when not set.
SLong WaypointKind(const InfoWaypoint& w);
SLong WaypointSquadIndex(const InfoWaypoint& w);
SLong WaypointTargetIndex(const InfoWaypoint& w);
bool WaypointIsCommon(const InfoWaypoint& w);

// The display name's string id of a waypoint (a missing one is an inserted waypoint).
int WaypointName(ULong uid);

namespace Waypoint {
// After the waypoint uid: the first that is common, or whose target index is set and equals
// target, or whose target index is not set and whose squad index equals squad; 0 at the end.
// Squad -1 with target EXPR_UNSET finds the next common waypoint.
ULong FindInRoute(ULong uid, SLong squad, SLong target);
}  // namespace Waypoint

// The landmarks of a package's standard route; false when the route is empty. A landmark the
// route lacks stays 0.
struct RouteLandmarkSet {
  ULong firstSquadWP = 0;
  ULong firstCommon = 0;
  ULong initialPoint = 0;
  ULong afterIP = 0;
  ULong dispersal = 0;
  ULong last = 0;
};
bool RouteLandmarks(const Package& package, RouteLandmarkSet& out);

// The package (status not 0) whose route holds uid: the squad index (or -1; with a target index,
// the lowest squad whose target is that slot), the target index. Null outs are not asked.
bool FindWaypointPackage(ULong uid, int* package, int* squad, int* target);
// The package whose route holds uid, and what the waypoint's target is: -1 none, -2 the take-off
// point, -3 the dog-leg point, 0..9 that target slot, -4 anything else.
bool FindPackageOfWaypoint(ULong uid, int& package, int& slot);

// Forward searches from start up to (and including) end, 0 for none: the first waypoint whose
// squad index equals squad, the first whose target holds targetUID. With `after` the search
// starts after start.
ULong FindSquadWaypoint(ULong start, ULong end, SLong squad, bool after);
ULong FindTargetWaypoint(ULong start, ULong end, SLong targetUID, bool after);

// Recomputes the world positions of the waypoints from first without a special kind (no kind, or
// below -23): the position expression, plus the target's position. The number recomputed.
int EvalRoutePositions(ULong first);
// Resolves the special waypoints (-13 .. -22) that refer to one another through the globals
// 13 to 39, pass after pass while a pass resolves one; the globals then name them. The number
// left unresolved; when some are and "Remove_SPC_Warning_Message" is OFF, the warning box.
int FixRecursiveWaypoints(ULong first);
// A target UID replaced in every package in use, the waypoints that hung on it re-anchored where
// they stand.
void ReplaceTarget(ULong oldUID, ULong newUID);

// The leg that ends at the waypoint (or, for the first of its branch, the leg to the next one):
// distance in display units (a unit of 0 counts as 1), heading in whole degrees. False when the
// waypoint is missing or has no neighbour in its branch.
bool RouteLegInfo(ULong uid, SLong& distance, SLong& heading);

// Where a flight keeps station: time offset (centiseconds), lateral and height (centimetres).
struct StationOffset {
  SLong time = 0;
  SLong lateral = 0;
  SLong height = 0;
  bool operator==(const StationOffset&) const = default;
};
StationOffset EscortOffset(UWord formation, bool escortForm);
