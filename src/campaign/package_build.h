#pragma once
// Building packages: committing units as squads (leader records, aircraft masks, formation words,
// take-off times), turning a strength into squadrons or Gruppen and Staffeln, and making a new
// package with its standard route, target waypoints and escort groups.
//
//   const int n = Campaign_Packages.MakePackage(target, 2, 12, -3, 0x2000, 0, nullptr);
//   RoleSet set;
//   Campaign_Packages.pack[n].AddRaidGroups(-3, -3, 0, 0x30, RoleSet{}, 0, nullptr);
//   Campaign_Packages.pack[n].RebuildRaids(set, set);
//
// Leaders are air-group records in the band 0x1200 and waypoints records in the band 0x100,
// entered in the UID table as the campaign loader enters the records it reads, so the package
// writers store them as they are. A full band refuses the squad or waypoint (reported) before
// anything of it is linked. UI thread only, like the packages.

#include "campaign/packages.h"
#include "core/types.h"

// Leader and waypoint bands.
constexpr UWord PACKAGE_WAYPOINT_BAND = 0x100;
// The altitude a package flies when none is asked.
constexpr SLong PACKAGE_DEFAULT_ALTITUDE = 304800;
// Kinds of the waypoints a squad or target adds (stored in the waypoint's uid like the route's).
constexpr SLong WP_SQUAD_TAKEOFF = -24;
constexpr SLong WP_TARGET_LOCATION = -25;
constexpr SLong WP_PATROL_START = -26;
constexpr SLong WP_PATROL_END = -27;
constexpr SLong WP_SQUAD_LANDING = -28;

// True when the unit's type has spent its budget: its rule bit is then taken out of rule.
bool UseTypeBudget(TypeBudget* budget, Profile::BetterRule& rule, SLong squadNum, SLong amount);
// Aircraft to a Staffel entry of a Gruppe asked for count aircraft.
SLong GruppeSquadSize(SLong count, SLong serviceable, int role);

// A common route waypoint in front of next: at global a with range -c when b is 0, else between
// a and b with parameter c (thousandths of the a-b range when c >= 0, a plain range when c < 0)
// and the heading offset. Kind and wpname are set when not 0. The new UID, 0 when refused.
ULong MakeRouteWaypoint(ULong a, ULong b, SLong c, ULong next, SLong kind, SLong altitude,
                        SLong wpname, SLong heading = 0);
ULong MakeRouteWaypointAt(ULong a, ULong b, SLong c, ULong next, SLong kind, SLong altitude,
                          SLong wpname, SLong heading = 0);
// A waypoint of a squad or target, placed by position kind (0 on the anchor, 18, 19, 25 on that
// global, others relative to the item of global kind) and linked by the pair (first, second):
// first 0 puts it in front of second (it becomes first); else after first when second is set
// (a named waypoint with first equal to second moves the pair on); else appended after first (it
// becomes second). squad and target EXPR_UNSET leave the indexes unset. 0 when refused.
ULong MakeWaypoint(ULong& first, ULong& second, SLong kind, SLong wpname, SLong squad, SLong target,
                   ULong anchor, SLong action, SLong altitude);

namespace package_build {
// Free UIDs of the band, counted up to need; true when there are that many.
bool BandHasRoom(UWord band, int need);
}  // namespace package_build
