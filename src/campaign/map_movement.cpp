/*
 * Moves flights and convoys over the campaign map one step at a time and switches flights between
 * their map states. MapMoveTick resets the draw counter, then steps the raids and after them the
 * convoys. For a squad with a leader, MoveRaidsOnMap runs MapPreStep to move it, charges fuel,
 * runs MapStep to decide arrivals and state changes, and then tries detection. Both dispatchers
 * read the state from the flight's movecode, so a change made while moving is acted on in the same
 * step. Squads are stepped in index order, which lets an escort copy a leader that has already
 * moved. Combat states go through a replaceable table of functions.
 */
#include "campaign/map_movement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/formation_slots.h"
#include "campaign/ground_detection.h"
#include "campaign/intel_messages.h"
#include "campaign/map_actions.h"
#include "campaign/node_data.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/squad_diary.h"
#include "campaign/diary_accounting.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "world/expr_classes.h"
#include "world/frontend_hooks.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

// Holds the state itself while MapPreStep works, the negated state while MapStep works, and a
// MAP_PROGRESS_ marker after each of them and during detection and sampling.
SLong Map_Progress = 0;
// Indexes of the package and squad being stepped. They keep their last values once the loop has
// ended.
int Map_Package = 0;
int Map_Squad = 0;

namespace {

// A pitch from this one up is a climb (about one degree).
constexpr SLong kMmClimbPitch = 184;
// Seconds from take-off until a flight is formed up and on its way.
constexpr SLong kMmAirborneSeconds = 120;
// One day in seconds, 24 * 3600.
constexpr std::int64_t kMmLongestCatchUp = 86400;
// In cm like the other map positions, so 200 m.
constexpr SLong kMmAirborneHeight = 20000;
// Convoys: the UID band of the campaign's convoy items, and their states.
constexpr SLong kMmConvoyFirst = 10880;
// Inclusive, so the band holds 256 UIDs.
constexpr SLong kMmConvoyLast = 11135;
// A convoy whose movecode is unset is moved as well.
constexpr SLong kMmConvoyMoving = 5;
// Neither unset nor the moving state, so MoveConvoysOnMap passes over a convoy that has got here.
constexpr SLong kMmConvoyAtEnd = 1;
// At a waypoint of this kind a flight of the side Statbin below stops copying its leader and
// steers for itself.
constexpr SLong kMmWaypointKind109BreakOff = -29;
// Flights of this side Statbin also take off without the fuel check.
constexpr SLong kMmSideStatbin109 = 6;

// A function-local static is built on first use, so the table can be set or read before this
// file's globals are initialised.
MapCombatSteps& MmCombat() {
  static MapCombatSteps steps;
  return steps;
}

Package* MmPackage(int p) {
  return Campaign_Packages.At(p);
}

// The result points into the package's squad list and holds only until that list changes. Look the
// entry up again after a call that may add or move squads.
PackageSquad* MmSquad(int p, int s) {
  Package* pk = MmPackage(p);
  if (pk == nullptr || s < 0 || s >= pk->squads.Count()) return nullptr;
  return &pk->squads.Entries()[static_cast<std::size_t>(s)];
}

SLong MmNow() {
  return Campaign::CurrentTime;
}

double MmSin(Angles a) {
  double s = 0.0;
  double c = 0.0;
  Math_Lib.SinCos(static_cast<SLong>(a), s, c);
  return s;
}

double MmCos(Angles a) {
  double s = 0.0;
  double c = 0.0;
  Math_Lib.SinCos(static_cast<SLong>(a), s, c);
  return c;
}

// The heading turned to pass the goal at a lateral offset: the arcsine of offset / range as a
// cubic. No offset without a range (the quotient would divide by 0).
Angles MmAddPitchForOffset(Angles heading, SLong offset, SLong range) {
  if (range <= 0 || offset == 0) return heading;
  double x = static_cast<double>(offset) / static_cast<double>(range);
  // An offset longer than the range has no arcsine. With the clamp the cubic gives at most 1.1667
  // radians, a turn of about 67 degrees.
  x = std::clamp(x, -1.0, 1.0);
  const double radians = x + x * x * x / 6.0;
  // Half a circle is 32768 angle units. Offset 5000 at range 10000 gives x = 0.5 and 0.5208
  // radians, which is 5432 units or 29.8 degrees, where the exact arcsine is 30.
  const SLong turn = math_lib::SaturateToLong(radians * 32768.0 / 3.14159265358979323846);
  return ANGLES(static_cast<SLong>(heading) + turn);
}

// The side-adjusted Statbin of the flight's type; -1 without a type.
SLong MmSideStatbin(const InfoGrndGrp& flight) {
  const VehicleInit* type = MapFlightType(flight);
  return type == nullptr ? -1 : type->SideStatbin();
}

// Bearing and pitch can only be stored in a RotExpr, so a heading holder with another expression,
// or none, gets a fresh one first.
void MmWriteAngles(InfoGrndGrp& flight, Angles heading, Angles pitch) {
  RotExpr* rot = ExprAs<RotExpr>(flight.heading.GetExpr());
  if (rot == nullptr) {
    flight.heading.SetExpr(std::make_unique<RotExpr>());
    rot = ExprAs<RotExpr>(flight.heading.GetExpr());
  }
  if (rot == nullptr) return;
  rot->bearing.SetValue(static_cast<SLong>(heading));
  rot->pitch.SetValue(static_cast<SLong>(pitch));
}

// A holder without a value reads as EXPR_UNSET, so test the value before using it in sums or as an
// index.
bool MmIsSet(SLong v) {
  return v != EXPR_UNSET;
}

// The waypoint after uid on the squad's route for its target slot.
ULong MmNextOfSquad(ULong uid, int squad, const PackageSquad& q) {
  return Waypoint::FindInRoute(uid, squad, q.target);
}

// Squad a's escortee holder: 0 for none.
SLong MmEscortee(const InfoAirGrp& flight) {
  const SLong v = flight.leader.Value();
  return MmIsSet(v) ? v : 0;
}

// Moves one convoy by a step, counts the waypoint if it was reached, and copies the new position
// into the node record and the convoy records so that they agree with the item.
void MmMoveConvoy(InfoGrndGrp& convoy) {
  InfoWaypoint* w = PackageWaypoint(static_cast<ULong>(convoy.route));
  if (w == nullptr) return;
  // An unset Y marks a waypoint whose position has not been worked out yet. The result is kept in
  // the waypoint; if it cannot be evaluated, the next step tries again.
  if (!MmIsSet(w->World.Y)) {
    Coords3D at{};
    if (w->position.EvalPosition(at) != EXPR_CANNOT) w->World = at;
  }
  // Non-zero means the waypoint was reached. The seconds left over are not flown on, so the convoy
  // stands at the waypoint until the next step.
  const SLong left = MapMoveStepAndAdvance(convoy, {MAP_STEP_SECONDS, false, false});
  const UWord uid = convoy.UID();
  ItemInfoRecord* node = Node_Data.ItemInfo(uid);
  if (left > 0) {
    const InfoWaypoint* next = PackageWaypoint(static_cast<ULong>(w->next));
    // A negative count stands for none passed, so the first arrival makes it 1.
    if (node != nullptr) node->passed = node->passed < 0 ? 1 : node->passed + 1;
    if (next == nullptr) {
      convoy.route = 0;
      convoy.movecode.SetValue(kMmConvoyAtEnd);
    } else {
      convoy.route = w->next;
    }
  }
  if (node != nullptr) {
    node->x = convoy.World.X;
    node->z = convoy.World.Z;
  }
  for (ConvoyRecord& c : Node_Data.convoys) {
    if (c.uid != uid) continue;
    c.x = convoy.World.X;
    c.z = convoy.World.Z;
    if (node != nullptr) c.passed = node->passed;
  }
}

// The leader of the lowest squad of the package whose status lies in 14..19 (still flying its
// task); 0 when none.
UWord MmLiveSquadLeader(const Package& pk) {
  for (const PackageSquad& q : pk.squads.Entries()) {
    if (q.leader != 0 && q.status >= map_status::AIRBORNE && q.status <= map_status::TASK_DONE)
      return q.leader;
  }
  return 0;
}

// Duties below LW_DUTY_FIRST belong to side 1, the rest to side 2.
bool MmPlayersPackage(const Package& pk) {
  const SLong side = pk.duty < LW_DUTY_FIRST ? 1 : 2;
  return Campaign_Packages.state.PlayerSide == side;
}

}  // namespace

// ---- Flight records ----

InfoAirGrp* MapFlight(const PackageSquad& squad) {
  return PackageLeaderRecord(squad.leader);
}

SLong MapState(const InfoAirGrp& flight) {
  return flight.movecode.Value();
}

void SetMapState(InfoAirGrp& flight, SLong state) {
  flight.movecode.SetValue(state);
}

void MapWriteAngles(InfoGrndGrp& flight, Angles heading, Angles pitch) {
  MmWriteAngles(flight, heading, pitch);
}

// World is the working copy and the position holder has to follow it. When the holder's present
// form cannot take a world position, it is turned into an X, Y, Z one and the store is repeated.
void MapWritePosition(InfoGrndGrp& g) {
  if (!g.position.SetWorldPosition(g.World.X, g.World.Y, g.World.Z)) {
    g.position.MakeXyzPosition(g.World.Y);
    g.position.SetWorldPosition(g.World.X, g.World.Y, g.World.Z);
  }
}

const VehicleInit* MapFlightType(const InfoGrndGrp& flight) {
  const SLong t = flight.type.Value();
  if (!MmIsSet(t) || t < 0) return nullptr;
  // An air group's holder above 63 names its unit; a ground group's is always a type.
  if (t > 63 && flight.Status.size == AIRSTRUCSIZE) {
    const Squadron* unit = Node_Data[t];
    // The slot must carry the number it was asked for; otherwise the flight counts as having no
    // type.
    if (unit == nullptr || unit->number != t) return nullptr;
    return UnitType(unit);
  }
  return Vehicle_Manager.GetType(t);
}

// ---- Speeds and fuel ----

SLong MapFuelUse(const InfoGrndGrp& flight, SLong state) {
  // Fuel burnt in one map step. The state sets the throttle percentage, and a state not listed
  // burns nothing. The percentage goes in whole, 75 and not 0.75, and MoveRaidsOnMap subtracts the
  // result from the squad's range as it stands.
  SLong percent = 0;
  switch (state) {
    case map_state::AUTO_FOLLOWWP:
    case map_state::AUTO_BOMB:
    case map_state::AUTO_MAPHOMEWARD:
    case map_state::AUTO_MAPHOLD:
    case map_state::AUTO_MAPATTACKRUN:
      percent = 75;
      break;
    case map_state::AUTO_TAKEOFF:
      percent = 90;
      break;
    case map_state::AUTO_PRECOMBAT:
    case map_state::AUTO_MAPENGAGE:
    case map_state::AUTO_COMBAT:
      percent = 100;
      break;
    case map_state::AUTO_LANDING:
      percent = 10;
      break;
    default:
      return 0;
  }
  const VehicleInit* type = MapFlightType(flight);
  if (type == nullptr) return 0;
  // Multiplied as doubles and then saturated, because the product could overflow a 32-bit integer.
  const double used = type->FuelConsumption() *
                      (static_cast<double>(percent) * static_cast<double>(type->FuelAboff()) *
                       static_cast<double>(MAP_STEP_SECONDS));
  return math_lib::SaturateToLong(used);
}

SLong MapCruiseSpeed(const InfoGrndGrp& flight, Angles* pitch) {
  return MapCruiseSpeed(MapFlightType(flight), flight.World.Y, pitch);
}

SLong MapCruiseSpeed(const VehicleInit* type, SLong y, Angles* pitch) {
  if (type == nullptr) return 0;
  // The comparison is signed, so level flight and descents take the cruise speed and leave the
  // pitch alone. Only a climb goes on to replace the caller's pitch.
  if (pitch == nullptr || AngleSigned(*pitch) < kMmClimbPitch) return type->Cruisevel() / 100;
  Angles best = ANGLES_0Deg;
  type->BestClimbPitch(best);
  const SLong ceiling = type->AbsCeiling();
  // A type without a ceiling climbs at its best pitch all the way.
  double thin = 1.0;
  // The best pitch shrinks evenly with height: at a quarter of the ceiling a best pitch of 2000
  // becomes 1500, at the ceiling 0, and above it the factor turns negative and the flight sinks.
  if (ceiling > 0) thin = 1.0 - static_cast<double>(y) / static_cast<double>(ceiling);
  *pitch = ANGLES(math_lib::SaturateToLong(AngleSigned(best) * thin));
  return type->BestClimbVel() / 100;
}

SLong MapSpeedLimits(const InfoGrndGrp& flight, SLong h, SLong& maxOut) {
  const VehicleInit* type = MapFlightType(flight);
  if (type == nullptr) {
    // With both limits equal to h, the strict comparisons in MapMoveStep leave a level flight's
    // speed as it was.
    maxOut = h;
    return h;
  }
  bool bomber = false;
  if (type->IsPlane()) bomber = static_cast<const SimplePlaneInit*>(type)->IsRoleType1();
  // Both limits are weighted means of the present speed h and the type's extremes, so a flight
  // does not go to its very limit to keep time. With h 10000, a top speed of 16000 and a lowest of
  // 5000, the upper limit is 14000 and the lower 6000, or 6666 for a bomber.
  maxOut = (h + 2 * type->Maxvel() / 100) / 3;
  return (h + type->Minvel() * (bomber ? 2 : 4) / 100) / (bomber ? 3 : 5);
}

// ---- Moving ----

int MapMoveStep(InfoGrndGrp& flight, SLong seconds, bool offsetFlag, bool noRadius,
                MapMoveInfo& out) {
  // Steers the flight at its waypoint and returns 0 if it would arrive within the given seconds,
  // otherwise 1. Heading, pitch and speed are written to the flight, but its position is not;
  // MapMoveStepAndAdvance does that from the results in out.
  out = MapMoveInfo{};
  InfoWaypoint* w = PackageWaypoint(static_cast<ULong>(flight.route));
  // Stored before the null test, so a caller can tell a flight without a waypoint from one still
  // on its way.
  out.waypoint = w;
  if (w == nullptr) return 1;
  const SLong code = flight.formation.Value();
  out.offset = EscortOffset(static_cast<UWord>(MmIsSet(code) ? code : 0), offsetFlag);
  out.goalY = w->World.Y + out.offset.height;

  SLong range = 0;
  Angles hdg = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  Math_Lib.RangeHdgPitch(w->World.X - flight.World.X, out.goalY - flight.World.Y,
                         w->World.Z - flight.World.Z, range, hdg, pitch);
  hdg = MmAddPitchForOffset(hdg, out.offset.lateral, range);
  const SLong lateral = std::abs(out.offset.lateral);
  // The speed needed to keep time is worked out on the range less one lateral offset. The offset
  // comes off a second time before the arrival test.
  range -= lateral;
  // A radius on the waypoint lets the flight arrive at its edge. With noRadius it has to fly to
  // the point itself.
  if (!noRadius && w->rangekind == 0) {
    const SLong radius = w->range.Value();
    if (MmIsSet(radius) && radius > 0) range -= radius;
  }

  // MapCruiseSpeed may replace the pitch, so the direct pitch to the goal is kept to recognise a
  // climb here and a shallower one further down.
  const Angles before = pitch;
  SLong speed = MapCruiseSpeed(flight, &pitch);
  const bool climbing = pitch != before;
  const SLong wpTime = WaypointTime(*w);
  if (MmIsSet(wpTime)) {
    // Seconds until the flight is due, brought forward by its place in the escort formation, which
    // is held in hundredths of a second.
    const SLong left = wpTime - out.offset.time / 100 - MmNow();
    // A late flight keeps its cruise speed, and the division below never sees 0. A range of
    // 1200000 cm with 120 seconds left needs 10000 cm/s.
    if (left > 0 && range > 0) {
      const SLong needed = range / left;
      SLong fastest = 0;
      const SLong slowest = MapSpeedLimits(flight, speed, fastest);
      if (!climbing) {
        // A needed speed outside the limits is ignored, not clamped, so the flight then cruises
        // and arrives early or late.
        if (needed > slowest && needed < fastest) speed = needed;
      } else if (needed < speed) {
        const SLong slower = std::max(needed, slowest);
        // Speed given up in a climb is turned into a steeper pitch. Slowing from 9000 to 7500 adds
        // 1500 / 30 = 50 angle units, roughly a quarter of a degree.
        pitch = ANGLES(static_cast<SLong>(pitch) + (speed - slower) / 30);
        speed = slower;
      }
    }
  }
  range -= lateral;

  MmWriteAngles(flight, hdg, pitch);
  flight.speed.SetValue(speed);
  flight.hdg = hdg;

  // The type climbs less steeply than the direct line, so the goal lies above the flight and this
  // term is negative. Taking the missing height off the range lets the flight arrive over the
  // waypoint while still too low.
  if (AngleSigned(pitch) < AngleSigned(before)) range += flight.World.Y - out.goalY;
  // Offsets, radius and missing height can together exceed the range.
  range = std::max<SLong>(range, 0);

  out.range = range;
  out.speed = speed;
  out.heading = hdg;
  out.pitch = pitch;
  // A type without a cruise speed never arrives (the arrival time would divide by 0).
  if (speed <= 0) return 1;
  out.distance = speed * seconds;
  // The comparison is strict: a flight that would stop exactly at the goal arrives in the next
  // step.
  return out.distance > range ? 0 : 1;
}

SLong MapMoveStepAndAdvance(InfoGrndGrp& flight, const MapMoveArgs& args) {
  // Carries out the move MapMoveStep worked out. Returns the seconds left over on arrival, at
  // least 1, or 0 when the flight is still on its way or cannot move.
  MapMoveInfo info;
  const int result = MapMoveStep(flight, args.seconds, args.offsetFlag, args.noRadius, info);
  if (info.waypoint == nullptr || info.speed <= 0) return 0;
  if (result == 0) {
    // Arrival sets X and Z only; the height stays as flown.
    flight.World.X = info.waypoint->World.X;
    flight.World.Z = info.waypoint->World.Z;
    // With range 45000 and speed 9000 the waypoint is reached after 5 seconds, so a 20 second step
    // leaves 15.
    const SLong left = args.seconds - info.range / info.speed;
    Angles hdg = info.heading;
    const InfoWaypoint* next = PackageWaypoint(static_cast<ULong>(info.waypoint->next));
    // The flight turns towards the next leg at once. If that waypoint's position is not known yet,
    // it keeps the heading it came in on.
    if (next != nullptr && MmIsSet(next->World.Y)) {
      SLong r = 0;
      Math_Lib.RangeHdg2D(flight.World.X, flight.World.Z, next->World.X, next->World.Z, r, hdg);
    }
    flight.hdg = hdg;
    const double lateral = static_cast<double>(info.offset.lateral);
    // Heading 0 runs along positive Z, so a positive offset lies at right angles to it, towards
    // positive X. It is laid out against the new leg's heading.
    flight.World.X += math_lib::SaturateToLong(lateral * MmCos(hdg));
    flight.World.Z -= math_lib::SaturateToLong(lateral * MmSin(hdg));
    MapWritePosition(flight);
    // 0 would tell the caller that the waypoint was not reached.
    return std::max<SLong>(left, 1);
  }
  const double distance = static_cast<double>(info.distance);
  // Pitch splits the distance flown into a climb and a ground track, and only the ground track is
  // divided between X and Z.
  const double horizontal = distance * MmCos(info.pitch);
  flight.World.Y += math_lib::SaturateToLong(distance * MmSin(info.pitch));
  flight.World.X += math_lib::SaturateToLong(horizontal * MmSin(info.heading));
  flight.World.Z += math_lib::SaturateToLong(horizontal * MmCos(info.heading));
  MapWritePosition(flight);
  return 0;
}

// ---- Formation ----

InfoAirGrp* FindFormationLeader(int p, int a) {
  // Returns the flight whose movement squad a copies, or null when it must steer for itself. The
  // leader has to be in the same package with equal state and status, and its waypoint must lie
  // ahead on the squad's route with nothing before it that splits them. On success the squad's
  // route jumps to the leader's waypoint.
  Package* pk = MmPackage(p);
  PackageSquad* q = MmSquad(p, a);
  // The first squad never follows. This also keeps the index a - 1 below valid.
  if (pk == nullptr || q == nullptr || a == 0) return nullptr;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return nullptr;
  const SLong escortee = MmEscortee(*flight);
  if (escortee == 0) return nullptr;
  const PackageSquad& prev = pk->squads.Entries()[static_cast<std::size_t>(a - 1)];
  // The next part of the same unit, outside roles 24 to 39, stays with its leader past rendezvous,
  // target and break-off waypoints where other squads part.
  const bool follower = q->squadNum == prev.squadNum && (q->role < 24 || q->role > 39);

  InfoAirGrp* leader = nullptr;
  for (const PackageSquad& other : pk->squads.Entries()) {
    if (other.leader == 0 || other.leader != escortee) continue;
    InfoAirGrp* rec = MapFlight(other);
    if (rec != nullptr && MapState(*rec) == MapState(*flight) && other.status == q->status)
      leader = rec;
    break;
  }
  if (leader == nullptr) return nullptr;

  const SLong statbin = MmSideStatbin(*flight);
  const InfoWaypoint* current = PackageWaypoint(static_cast<ULong>(flight->route));
  // Tested on the current waypoint even for a follower, which the walk below would let through.
  if (flight->route != leader->route && statbin == kMmSideStatbin109 && current != nullptr &&
      WaypointKind(*current) == kMmWaypointKind109BreakOff)
    return nullptr;

  ULong uid = static_cast<ULong>(flight->route);
  // Starts at the squad's own waypoint and looks forward, since the leader may have been stepped
  // already and gone on to a later one. The count ends the walk on a route that loops.
  for (int n = 0; n < ALL_PACKAGES_MAX_WAYPOINTS && uid != 0; ++n) {
    const InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) return nullptr;
    // A waypoint with a squad index is meant for one particular squad, so the formation ends
    // before it.
    if (MmIsSet(WaypointSquadIndex(*w))) return nullptr;
    if (!follower) {
      const SLong kind = WaypointKind(*w);
      if (MmIsSet(WaypointTargetIndex(*w))) return nullptr;
      // Roles 8 to 15 may follow through a fighter rendezvous; a bomber rendezvous below splits
      // every squad that is not a follower.
      if (kind == WP_FIGHTER_RENDEZVOUS && (q->role < 8 || q->role > 15)) return nullptr;
      if (kind == WP_BOMBER_RENDEZVOUS) return nullptr;
      if (kind == kMmWaypointKind109BreakOff && statbin == kMmSideStatbin109) return nullptr;
    }
    if (uid == static_cast<ULong>(leader->route)) {
      flight->route = static_cast<SLong>(uid);
      return leader;
    }
    uid = MmNextOfSquad(uid, a, *q);
  }
  return nullptr;
}

void KeepFormation(const InfoAirGrp& leader, int p, int s) {
  // Puts the flight straight at its formation place beside the leader, however far away it was,
  // and gives it the leader's heading and speed. No waypoint is flown or acted on here.
  PackageSquad* q = MmSquad(p, s);
  if (q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  const FormationPoint at = FormationPosition(
      static_cast<UWord>(leader.hdg), FormationTable(q->formation), (q->formation >> 6) & 1);
  flight->hdg = leader.hdg;
  flight->World.X = leader.World.X + at.x;
  flight->World.Y = leader.World.Y + at.y;
  flight->World.Z = leader.World.Z + at.z;
  MapWritePosition(*flight);
  flight->speed.SetValue(leader.speed.Value());
}

void FollowRoute(int p, int s, SLong seconds) {
  // Copies the leader if there is one. Otherwise flies the flight's own leg, carries out the
  // waypoint's action on arrival and spends the seconds left over on the leg that follows.
  PackageSquad* q = MmSquad(p, s);
  if (q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  if (const InfoAirGrp* leader = FindFormationLeader(p, s)) {
    KeepFormation(*leader, p, s);
    return;
  }
  const bool escortForm = q->role >= 24 && q->role <= 31;
  const SLong state = MapState(*flight);
  const SLong left = MapMoveStepAndAdvance(*flight, {seconds, escortForm, false});
  if (left == 0 || MapState(*flight) != state) return;
  // The moment the waypoint was reached, not the end of the step: at time 36000 with 15 seconds
  // left it is 35985.
  q->legTime = MmNow() - left;
  MapWaypointAction(p, s);
  // The entry may have moved if the action changed the list: look it up again.
  q = MmSquad(p, s);
  flight = q == nullptr ? nullptr : MapFlight(*q);
  if (flight == nullptr) return;
  // The result is not used, so if this reaches another waypoint, its action has to wait for a
  // later step.
  MapMoveStepAndAdvance(*flight, {left, escortForm, true});
}

// ---- Steps by state ----

void MapAttackRun(int p, int s) {
  PackageSquad* q = MmSquad(p, s);
  if (q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  if (const InfoAirGrp* leader = FindFormationLeader(p, s)) {
    KeepFormation(*leader, p, s);
    return;
  }
  const SLong statbin = MmSideStatbin(*flight);
  // Side Statbins 7 and 8 cover half the time per step of the others. Arrival is left to
  // MapAttackArrival, so the result of the move is dropped.
  const SLong seconds = statbin == 7 || statbin == 8 ? 10 : 20;
  MapMoveStepAndAdvance(*flight, {seconds, false, true});
}

void MapAttackArrival(int p, int s) {
  PackageSquad* q = MmSquad(p, s);
  if (q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  // The move is only a test here: a flight within 5 seconds of the target goes over to bombing,
  // but its position does not change.
  MapMoveInfo info;
  if (MapMoveStep(*flight, 5, false, true, info) == 0) SetMapState(*flight, map_state::AUTO_BOMB);
}

void MapRouteCheck(int p, int s) {
  Package* pk = MmPackage(p);
  PackageSquad* q = MmSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  // A route that has run out sends the flight to land.
  if (PackageWaypoint(static_cast<ULong>(flight->route)) == nullptr) {
    SetMapState(*flight, map_state::AUTO_LANDING);
    pk->status = map_status::NO_WAYPOINTS;
    q->SetStatus(map_status::NO_WAYPOINTS);
    if (q->diaryLink != -1 && SquadDiary::RAFOfRef(q->diaryLink) != nullptr)
      diary_accounting::NoteLandingTime(q->diaryLink, MmNow());
  }
  if (q->status == map_status::VECTORED || q->status == map_status::ENGAGED) {
    SetMapState(*flight, map_state::AUTO_PRECOMBAT);
    // A squad without a target slot uses the first one, and a slot past the end gives UID 0.
    const int slot = q->target < 0 ? 0 : q->target;
    const UWord uid = slot < PACKAGE_TARGETS ? pk->targets[static_cast<std::size_t>(slot)].uid : 0;
    int ep = -1;
    int es = -1;
    if (Campaign_Packages.FindUID(uid, ep, &es)) {
      UWord aim = uid;
      const PackageSquad* enemy = MmSquad(ep, es);
      // The squad aimed at is past its task, so the attack shifts to the lowest squad of that
      // package still flying. If there is none, the original target stays.
      if (enemy != nullptr && enemy->status > map_status::TASK_DONE) {
        const UWord live = MmLiveSquadLeader(*MmPackage(ep));
        if (live != 0) aim = live;
      }
      flight->target.SetValue(aim);
    }
  }
  if (q->status == map_status::PAST_IP) {
    const InfoWaypoint* w = PackageWaypoint(static_cast<ULong>(flight->route));
    if (w != nullptr) {
      // Only these two waypoint actions start an attack run; with another one the squad flies on
      // along its route.
      const SLong action = w->action.Value();
      if (action == 12 || action == 7) SetMapState(*flight, map_state::AUTO_MAPATTACKRUN);
    }
  }
}

void MapTakeOff(int p, int s) {
  Package* pk = MmPackage(p);
  PackageSquad* q = MmSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  // Times come from package files: an untimed squad waits, and the sums are taken wide.
  if (!MmIsSet(q->takeOffTime) ||
      static_cast<std::int64_t>(MmNow()) < static_cast<std::int64_t>(q->takeOffTime) - 19)
    return;

  if (MmSideStatbin(*flight) != kMmSideStatbin109) {
    SLong at = 0;
    SLong left = 0;
    // The fuel does not suffice, so this squad is taken out before it leaves. Once all attack
    // squads are finished the whole package is called off: the remaining squads are released too
    // and the package is closed.
    if (!pk->SquadFuelCheck(s, -3, 0, at, left)) {
      SetMapState(*flight, map_state::AUTO_MAPREMOVED);
      pk->ReleaseSquad(s);
      if (pk->AllAttackSquadsInStatus(map_status::FINISHED)) {
        if (MmPlayersPackage(*pk) && GetFrontendHooks().gameMode() == 5)
          GetCampaignUiHooks().bingoFuelWarning(pk->squads.Entry(0).squadNum);
        for (int n = 0; n < pk->squads.Count(); ++n) {
          PackageSquad& e = pk->squads.Entries()[static_cast<std::size_t>(n)];
          if (e.leader != 0 && e.status != map_status::FINISHED) {
            // The flight is found through the entry's leader, so its state is set before the squad
            // is released.
            if (InfoAirGrp* f = MapFlight(e)) SetMapState(*f, map_state::AUTO_MAPREMOVED);
            pk->ReleaseSquad(n);
          }
        }
        pk->Finish();
      }
      return;
    }
  }

  const RadioExtra args = intel_messages::UnitArguments(q->squadNum, q->AircraftCount());
  if (pk->IsLuftwaffe()) {
    Node_Data.intelMessages.Post(4, 4, 0, 0, 2, 0x300F1, q->leader, 0, &args);
  } else {
    Node_Data.intelMessages.Post(4, 2, 0, 2, 2, 0x50046, q->leader, 0, &args);
  }
  // A first squad without a diary link means the package is not in the diary yet. The aircraft of
  // all its squads are counted now, including those that take off later.
  if (pk->squads.Entry(0).diaryLink == -1) {
    for (const PackageSquad& e : pk->squads.Entries()) {
      if (e.leader == 0) continue;
      if (const VehicleInit* t = UnitType(e.Squadron()))
        WarStats::Add(t->TypeIndex(), 9, e.AircraftCount());
    }
    SquadDiary::AddPackage(Campaign_Packages, p);
  }
  // The diary may have grown the list: look the entry up again.
  q = MmSquad(p, s);
  if (q == nullptr) return;
  SetMapState(*flight, map_state::AUTO_TAKEOFF);
  pk->status = map_status::TAKING_OFF;
  q->SetStatus(map_status::TAKING_OFF);
  // Places the flight on its take-off waypoint, from where MapAirborne takes over.
  if (const InfoWaypoint* w = PackageWaypoint(q->takeOffWP)) {
    flight->World = w->World;
    MapWritePosition(*flight);
  }
}

void MapAirborne(int p, int s) {
  Package* pk = MmPackage(p);
  PackageSquad* q = MmSquad(p, s);
  if (pk == nullptr || q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  const std::int64_t since = static_cast<std::int64_t>(MmNow()) - q->takeOffTime;
  if (since < kMmAirborneSeconds) return;
  // A damaged take-off time flies at most a day's worth of route in one step.
  const SLong past = static_cast<SLong>(std::min<std::int64_t>(since, kMmLongestCatchUp));
  if (!pk->IsLuftwaffe()) {
    const RadioExtra args = intel_messages::UnitArguments(q->squadNum, q->AircraftCount());
    Node_Data.intelMessages.Post(4, 2, 0, 2, 0, 0x30067, q->leader, 0, &args);
  }
  // State and status are set before FollowRoute runs, because FindFormationLeader accepts a leader
  // only if both match.
  SetMapState(*flight, map_state::AUTO_FOLLOWWP);
  q->SetStatus(map_status::AIRBORNE);
  // The package counts as airborne only after its last squad has left the take-off status.
  if (!pk->AnySquadInStatus(map_status::TAKING_OFF)) pk->status = map_status::AIRBORNE;
  // Picks the waypoint the flight joins its route at: the one after take-off, one further for
  // roles above 16, and for roles above 32 the first dispersal waypoint from there. If none is
  // found the route becomes 0.
  ULong wp = MmNextOfSquad(q->takeOffWP, s, *q);
  if (q->role > 16 && wp != 0) wp = MmNextOfSquad(wp, s, *q);
  if (q->role > 32) {
    for (int n = 0; wp != 0 && n < ALL_PACKAGES_MAX_WAYPOINTS; ++n) {
      const InfoWaypoint* w = PackageWaypoint(wp);
      if (w == nullptr) {
        wp = 0;
        break;
      }
      const SLong kind = WaypointKind(*w);
      if (kind == WP_FIGHTER_DISPERSAL || kind == WP_BOMBER_DISPERSAL) break;
      wp = MmNextOfSquad(wp, s, *q);
    }
  }
  flight->route = static_cast<SLong>(wp);
  flight->World.Y = kMmAirborneHeight;
  MapWritePosition(*flight);
  // The time since forming up is flown at once, so a squad 150 seconds after take-off covers 30
  // seconds of its route.
  FollowRoute(p, s, past - kMmAirborneSeconds);
}

// ---- Dispatch ----

void MapPreStep(int p, int s) {
  // The moving half of a step. States not listed stay where they are.
  PackageSquad* q = MmSquad(p, s);
  if (q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  const SLong state = MapState(*flight);
  Map_Progress = state;
  switch (state) {
    case map_state::AUTO_FOLLOWWP:
    case map_state::AUTO_MAPHOMEWARD:
      FollowRoute(p, s, MAP_STEP_SECONDS);
      break;
    case map_state::AUTO_PRECOMBAT:
      MmCombat().approachTarget(p, s);
      break;
    case map_state::AUTO_MAPATTACKRUN:
      MapAttackRun(p, s);
      break;
    case map_state::AUTO_COMBAT:
      MmCombat().combatPosition(p, s);
      break;
    default:
      break;
  }
  Map_Progress = MAP_PROGRESS_AFTER_PRE;
}

void MapStep(int p, int s) {
  // The deciding half of a step. The state is read once, so one set by a handler is first acted on
  // in the next step.
  PackageSquad* q = MmSquad(p, s);
  if (q == nullptr) return;
  InfoAirGrp* flight = MapFlight(*q);
  if (flight == nullptr) return;
  const SLong state = MapState(*flight);
  Map_Progress = -state;
  switch (state) {
    case map_state::AUTO_FOLLOWWP:
    case map_state::AUTO_MAPHOMEWARD:
      MapRouteCheck(p, s);
      break;
    case map_state::AUTO_WAIT4TIME:
      MapTakeOff(p, s);
      break;
    case map_state::AUTO_TAKEOFF:
      MapAirborne(p, s);
      break;
    case map_state::AUTO_BOMB:
      MapBomb(p, s);
      break;
    case map_state::AUTO_PRECOMBAT:
      MmCombat().precombat(p, s);
      break;
    case map_state::AUTO_LANDING:
      MapLanding(p, s);
      break;
    case map_state::AUTO_MAPREARM:
    case map_state::AUTO_MAPREMOVED:
      MapRearm(p, s);
      break;
    case map_state::AUTO_MAPENGAGE:
      MmCombat().engage(p, s);
      break;
    case map_state::AUTO_MAPATTACKRUN:
      MapAttackArrival(p, s);
      break;
    case map_state::AUTO_COMBAT:
      MmCombat().combat(p, s);
      break;
    default:
      break;
  }
  Map_Progress = MAP_PROGRESS_AFTER_MAIN;
}

void MoveRaidsOnMap() {
  // The cap becomes the clock level at the end of the step. It starts at 5 with a bar selection
  // and at 2 without, and detections can only raise it.
  SLong cap = GetCampaignUiHooks().anyBarSelection() ? 5 : 2;
  const bool rafPlayer = Campaign_Packages.state.PlayerSide == 1;
  // The player's side chooses the pair of detectors; the side of the package then chooses between
  // the two.
  std::unique_ptr<GroundDetection> ofRAF;
  std::unique_ptr<GroundDetection> ofLW;
  if (rafPlayer) {
    ofRAF = std::make_unique<RAFDetectRAF>();
    ofLW = std::make_unique<RAFDetectLW>();
  } else {
    ofRAF = std::make_unique<LWDetectRAF>();
    ofLW = std::make_unique<LWDetectLW>();
  }

  for (Package& pk : Campaign_Packages.pack) {
    for (Raid& r : pk.raids) {
      // Marks from earlier steps are brought to one value before this step's detection runs.
      if (r.detection != 0) r.detection = 2;
    }
  }

  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    // The count is read again on each pass because a step may change the squad list.
    for (int i = 0; i < pk.squads.Count(); ++i) {
      if (pk.squads.Entries()[static_cast<std::size_t>(i)].leader == 0) continue;
      Map_Package = n;
      Map_Squad = i;
      MapPreStep(n, i);
      // Looked up again since moving may have changed the list. Fuel is charged for the state the
      // flight has after moving.
      if (PackageSquad* q = MmSquad(n, i)) {
        if (InfoAirGrp* flight = MapFlight(*q)) {
          q->range -= MapFuelUse(*flight, MapState(*flight));
          if (q->range < 0) q->range = 0;
        }
      }
      MapStep(n, i);
      PackageSquad* q = MmSquad(n, i);
      // MapStep may have released the squad, which then has nothing left to detect.
      if (q == nullptr || q->leader == 0) continue;
      Map_Progress = MAP_PROGRESS_DETECTION;
      const GroundDetection& detect = pk.duty < LW_DUTY_FIRST ? *ofRAF : *ofLW;
      if (detect.Detect(pk, i, pk.RaidOfSquad(i), MapFlight(*q)))
        cap = std::max<SLong>(cap, pk.duty > 10 ? 4 : 3);
    }
  }

  Map_Progress = MAP_PROGRESS_SAMPLING;
  for (Package& pk : Campaign_Packages.pack) {
    if (pk.raids.empty() || pk.status == map_status::FINISHED) continue;
    const bool own = MmPlayersPackage(pk);
    for (int r = 0; r < pk.RaidCount(); ++r) {
      Raid& raid = pk.raids[static_cast<std::size_t>(r)];
      // Raids of the player's own side are tracked without having been detected.
      if (raid.detection == 0 && !own) continue;
      // The first raid starts at the first squad whatever its record's byte holds.
      const int first = r == 0 ? 0 : raid.firstSquad;
      if (first >= pk.squads.Count()) continue;
      const InfoAirGrp* flight = MapFlight(pk.squads.Entries()[static_cast<std::size_t>(first)]);
      if (flight == nullptr) continue;
      // Shifts from the oldest sample backwards so that none is overwritten before it is copied.
      // The last four positions are kept.
      for (int k = 3; k > 0; --k) {
        for (int f = 0; f < 3; ++f) raid.samples[k][f] = raid.samples[k - 1][f];
      }
      raid.samples[0][0] = flight->World.X;
      raid.samples[0][2] = flight->World.Z;
      // A time of -1 in the newest sample is left as it is, while the position beside it is still
      // updated.
      if (raid.samples[0][1] != -1) raid.samples[0][1] = MmNow();
    }
  }

  // Levels 0 and 1 are left alone; a higher one is set to the cap, up or down. Rates are stored 4
  // bytes apart, so cap 3 reads the field 12 bytes into the table.
  if (Campaign::Field(campaign_field::CLOCK_LEVEL) > 1) {
    Campaign::SetField(campaign_field::CLOCK_LEVEL, cap);
    Campaign::SetField(campaign_field::CLOCK_RATE,
                       Campaign::Field(campaign_field::CLOCK_RATES + 4 * static_cast<int>(cap)));
  }
}

void MoveConvoysOnMap() {
  for (SLong uid = kMmConvoyFirst; uid <= kMmConvoyLast; ++uid) {
    item* it = ItemFromUID(static_cast<UniqueID>(uid));
    // The cast below holds only for info records of this size, so other items in the band are
    // skipped.
    if (it == nullptr || !persons4::IsInfoRecord(it) || it->Status.size != MOBILESIZE) continue;
    auto* convoy = static_cast<InfoGrndGrp*>(it);
    const SLong state = convoy->movecode.Value();
    if (MmIsSet(state) && state != kMmConvoyMoving) continue;
    MmMoveConvoy(*convoy);
  }
}

void MapMoveTick() {
  // Every machine starts the step's draws from the same place in the period.
  Math_Lib.drawCount = 0;
  MoveRaidsOnMap();
  MoveConvoysOnMap();
}

SLong TurnaroundTime(SLong squadNum) {
  // Gives the seconds a unit needs on the ground before it can go again: 900 at best, longer when
  // more units share the airfield than it can serve.
  if (squadNum > 159) return 900;
  Squadron* unit = Node_Data[squadNum];
  if (unit == nullptr || unit->number != squadNum) return 900;
  // Counts this unit plus the other RAF units that have landed at the same airfield.
  SLong c = 1;
  for (const Squadron& other : Node_Data.squadrons) {
    if (&other != unit && other.IsRAF() && other.airfield == unit->airfield &&
        other.status == map_status::LANDED)
      ++c;
  }
  const ItemInfoRecord* home = Node_Data.ItemInfo(unit->airfield);
  if (home == nullptr) return 900;
  const SLong e = static_cast<SByte>(home->ByteAt(90));
  const SLong d = home->ByteAt(100);
  if (e == 1) return 3600;
  // Damage up to 120 and a negative capacity would take f below 0: no capacity is no capacity.
  const SLong f = std::max<SLong>(0, e - 1 - (e - 1) * d / 100);
  // Also keeps the division below from dividing by 0.
  if (f == 0) return 3600;
  // Each full group of f units adds another 900 seconds: 5 units with f = 2 give 2 * 900 + 900 =
  // 2700.
  if (f < c) return (c / f) * 900 + 900;
  return 900;
}

void SetMapCombatSteps(const MapCombatSteps& steps) {
  MmCombat() = steps;
}

const MapCombatSteps& GetMapCombatSteps() {
  // Refers to the live table, so a later SetMapCombatSteps shows through it. Copy it to restore it
  // afterwards.
  return MmCombat();
}

namespace map_movement {
void ResetForTests() {
  MmCombat() = MapCombatSteps{};
  Map_Progress = 0;
  Map_Package = 0;
  Map_Squad = 0;
}
}  // namespace map_movement
