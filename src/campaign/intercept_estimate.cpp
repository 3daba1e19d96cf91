// Intercept estimates: where a moving primary target will be when the package arrives, found by
// following the target's own route and times or by a closing-speed estimate from the base.

#include <algorithm>
#include <cstdlib>

#include "campaign/campaign.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "core/math_lib.h"
#include "world/expr.h"
#include "world/info_records.h"
#include "world/item.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

// Seconds added to the target time when the package's duty is 0, so the target's movement is
// followed half an hour further.
constexpr SLong kPatrolLook = 1800;
constexpr double kAdvanceCap = 20000000.0;
constexpr int kClimbPitch = 184;
// Passed to FindInRoute for both squad index and target slot when no particular squad's path is
// followed.
constexpr SLong kRouteOnly = -10;
constexpr int kIeWalkLimit = ALL_PACKAGES_MAX_WAYPOINTS;
// Angles are 16-bit with 65536 units to the circle, so 16384 units become a quarter turn, about
// 1.5708 radians.
constexpr double kIeRadiansPerUnit = 1.0 / 10430.378;

struct IeTarget {
  item* it = nullptr;
  int level = 0;
  bool aircraft = false;
  int package = -1;  // the package and squad of an aircraft target; -1 none
  int squad = -1;
};

// A UID of 0, one from UID_NULL up, or one without an item leaves "it" null, which callers must
// test. Package and squad are looked up only for aircraft and stay -1 for one outside the
// packages.
IeTarget IeFind(ULong uid) {
  IeTarget t;
  if (uid == 0 || uid >= UID_NULL) return t;
  t.it = StaticItemFromUID(static_cast<UniqueID>(uid));
  if (t.it == nullptr) return t;
  t.level = t.it->Status.size;
  t.aircraft = t.level >= AIRSTRUCSIZE;
  int p = -1;
  int s = -1;
  if (t.aircraft && Campaign_Packages.FindUID(uid, p, &s)) {
    t.package = p;
    t.squad = s;
  }
  return t;
}

const PackageSquad* IeSquad(const IeTarget& t) {
  const Package* p = Campaign_Packages.At(t.package);
  if (p == nullptr || t.squad < 0 || t.squad >= p->squads.Count()) return nullptr;
  return &p->squads.Entries()[static_cast<std::size_t>(t.squad)];
}

// The item's current waypoint: the world's link for a mobile item, the first waypoint of a
// campaign ground group's route; a campaign air group keeps none.
ULong IeCurrentWaypoint(const IeTarget& t) {
  // Zero means no waypoint is known. PlaceEstimatedLocation then falls back on the route of the
  // target's package, if it has one.
  if (t.it == nullptr) return 0;
  if (persons4::IsInfoRecord(t.it)) {
    if (t.level == MOBILESIZE) return static_cast<ULong>(static_cast<InfoGrndGrp*>(t.it)->route);
    return 0;
  }
  if (t.level < MOBILESIZE) return 0;
  const item* w = static_cast<MobileItem*>(t.it)->waypoint;
  return w == nullptr ? 0 : w->uniqueID.count;
}

// The type an item moves as: the squad's unit for an aircraft of a package, a ground group's
// type index, a world formation item's class type.
const VehicleInit* IeType(const IeTarget& t) {
  // The squad is asked first because it names the unit even when the item is only a campaign
  // record, for which the code below knows just ground groups.
  if (const PackageSquad* s = IeSquad(t)) return UnitType(s->Squadron());
  if (t.it == nullptr) return nullptr;
  if (persons4::IsInfoRecord(t.it)) {
    if (t.level != MOBILESIZE) return nullptr;
    return Vehicle_Manager.GetType(static_cast<InfoGrndGrp*>(t.it)->type.Value());
  }
  if (t.level >= FORMATIONSIZE) return static_cast<FormationItem*>(t.it)->classtype;
  return nullptr;
}

// World units a second on the map: the cruise speed, or the climb speed for a steep climb.
double IeMapSpeed(const VehicleInit* type, int pitch) {
  // Only pitches from 184 up count as a climb; level flight and descents use the cruise speed. A
  // negative speed is raised to 0, so callers need only guard against zero.
  Angles asked = pitch >= kClimbPitch ? ANGLES(kClimbPitch) : ANGLES_0Deg;
  return static_cast<double>(std::max<SLong>(0, MapCruiseSpeed(type, 0, &asked)));
}

InfoWaypoint* IeWp(ULong uid) {
  return uid == 0 ? nullptr : PackageWaypoint(uid);
}

void IeRangeHdg(SLong x1, SLong z1, const InfoWaypoint& w, SLong& d, Angles& h) {
  Math_Lib.RangeHdg2D(x1, z1, w.World.X, w.World.Z, d, h);
}

// The package's "Estimated Location" waypoint; null when its route has none.
InfoWaypoint* IeEstimate(const Package& p) {
  ULong uid = p.route;
  // The step limit ends the walk even if the links form a loop.
  for (int n = 0; uid != 0 && n < kIeWalkLimit; ++n) {
    InfoWaypoint* w = IeWp(uid);
    if (w == nullptr) return nullptr;
    if (WaypointKind(*w) == WP_ESTIMATED) return w;
    uid = static_cast<ULong>(w->next);
  }
  return nullptr;
}

// The position expression and the World coordinates are set together, so code reading either finds
// the same place.
void IePlace(InfoWaypoint& w, SLong x, SLong y, SLong z, SLong time) {
  w.position.MakeXyzPosition(y);
  w.position.SetWorldPosition(x, y, z);
  w.World.X = x;
  w.World.Y = y;
  w.World.Z = z;
  SetWaypointTime(w, time);
}

// A time set on the waypoint wins. Otherwise the leg is flown from t: 90000 units at speed 100
// from 36000 gives 36900. At speed 0 the time stays t.
SLong IeTimeAt(const InfoWaypoint& w, SLong d, double speed, SLong t) {
  const SLong own = WaypointTime(w);
  if (own != EXPR_UNSET) return own;
  return speed > 0.0 ? static_cast<SLong>(d / speed) + t : t;
}

}  // namespace

// Works in two ways. For a prediction or a ground target, targetTime is given and the place is
// sought; for an aircraft otherwise, place and targetTime are both solved. A positive mode names a
// waypoint kind by its negative, so mode 2 looks for kind -2. A target below mobile size gives
// false.
bool Package::PlaceEstimatedLocation(int mode, bool predict) {
  const IeTarget T = IeFind(targets[0].uid);
  if (T.it == nullptr || T.level < MOBILESIZE) return false;
  const VehicleInit* type = IeType(T);
  const SLong now = Campaign::CurrentTime;

  if (predict || !T.aircraft) {
    const SLong extra = duty == 0 ? kPatrolLook : 0;
    SLong px = T.it->World.X;
    SLong py = T.it->World.Y;
    SLong pz = T.it->World.Z;
    SLong t = now;
    ULong W = IeCurrentWaypoint(T);
    // Without a waypoint only a packaged aircraft can be followed, from the start of its package's
    // route and from its take-off time if set. Others give false.
    if (W == 0) {
      const PackageSquad* s = IeSquad(T);
      if (s == nullptr) return false;
      W = Campaign_Packages.pack[static_cast<std::size_t>(T.package)].route;
      if (s->takeOffTime != EXPR_UNSET) t = s->takeOffTime;
    }
    SLong d = 0;
    Angles h = ANGLES_0Deg;
    if (const InfoWaypoint* w = IeWp(W)) IeRangeHdg(px, pz, *w, d, h);
    const double speed = IeMapSpeed(type, 0);
    if (mode > 0) {
      for (int n = 0; n < kIeWalkLimit && W != 0; ++n) {
        const InfoWaypoint* w = IeWp(W);
        if (w == nullptr) {
          W = 0;
          break;
        }
        const SLong tW = IeTimeAt(*w, d, speed, t);
        // Stops at the first waypoint the target reaches too late. px, py, pz and t then describe
        // the last one passed, while d and h describe the leg being flown.
        if (targetTime + extra < tW) break;
        px = w->World.X;
        py = w->World.Y;
        pz = w->World.Z;
        t = tW;
        // Tested before W moves on, but the loop is left only afterwards, so W, d and h already
        // belong to the leg beyond the marked waypoint.
        const bool mark = WaypointKind(*w) == -mode;
        W = Waypoint::FindInRoute(W, kRouteOnly, kRouteOnly);
        if (const InfoWaypoint* next = IeWp(W)) IeRangeHdg(px, pz, *next, d, h);
        if (mark) break;
      }
      // An aircraft whose route ends before the target time is estimated from its present position
      // instead of the last waypoint. With no current waypoint it is placed right there, as dt
      // becomes 0.
      if (W == 0 && T.aircraft) {
        px = T.it->World.X;
        py = T.it->World.Y;
        pz = T.it->World.Z;
        t = now;
        W = IeCurrentWaypoint(T);
        if (const InfoWaypoint* w = IeWp(W)) IeRangeHdg(px, pz, *w, d, h);
      }
    }
    SLong dt = extra + targetTime - t;
    if (W == 0 || dt < 0) dt = 0;
    double dist = std::min(speed * dt, kAdvanceCap);
    // An aircraft is not carried past the waypoint it is flying to. A ground target may overrun
    // its leg, up to the general cap.
    if (T.aircraft) dist = std::min(dist, static_cast<double>(d));
    double sn = 0.0;
    double cs = 1.0;
    // Heading 0 points along +Z and a quarter turn along +X, hence the sine for X and the cosine
    // for Z.
    MathLib::SineCosine(static_cast<UWord>(h) * kIeRadiansPerUnit, sn, cs);
    const auto ex = static_cast<SLong>(px + dist * sn);
    const auto ez = static_cast<SLong>(pz + dist * cs);
    // The place is 1800 seconds further on for duty 0, yet the waypoint still carries targetTime
    // itself. A route without this waypoint is no failure.
    if (InfoWaypoint* e = IeEstimate(*this)) IePlace(*e, ex, py, ez, targetTime);
    return true;
  }

  // An aircraft, solved from the package's side.
  SLong t0 = now;
  ULong W = IeCurrentWaypoint(T);
  SLong squadIndex = kRouteOnly;
  SLong slot = kRouteOnly;
  if (const PackageSquad* s = IeSquad(T)) {
    squadIndex = T.squad;
    slot = s->target;
    if (W == 0) W = Campaign_Packages.pack[static_cast<std::size_t>(T.package)].route;
    if (s->takeOffTime != EXPR_UNSET && s->takeOffTime > now) t0 = s->takeOffTime;
  }
  // Also protects the closing estimate, which uses this same first waypoint without testing it
  // again.
  if (IeWp(W) == nullptr) return false;
  const SLong px = T.it->World.X;
  const SLong py = T.it->World.Y;
  const SLong pz = T.it->World.Z;
  const double v = IeMapSpeed(type, 0);
  const ULong firstW = W;

  if (mode > 0) {
    SLong wx = px;
    SLong wz = pz;
    SLong t = t0;
    for (int n = 0; n < kIeWalkLimit && W != 0; ++n) {
      const InfoWaypoint* w = IeWp(W);
      if (w == nullptr) break;
      SLong d = 0;
      Angles h = ANGLES_0Deg;
      IeRangeHdg(wx, wz, *w, d, h);
      const SLong tW = IeTimeAt(*w, d, v, t);
      // The meeting is set at the marked waypoint, and targetTime becomes the target's arrival
      // there. If the walk finds no such waypoint, the closing estimate below takes over.
      if (WaypointKind(*w) == -mode) {
        targetTime = tW;
        if (InfoWaypoint* e = IeEstimate(*this)) {
          IePlace(*e, w->World.X, w->World.Y, w->World.Z, tW);
        }
        return true;
      }
      wx = w->World.X;
      wz = w->World.Z;
      t = tW;
      // The squad and slot make the walk follow this squad's own path through the route.
      W = Waypoint::FindInRoute(W, squadIndex, slot);
    }
  }

  // Closing estimate: the target flies on for its first waypoint while the package climbs out.
  const InfoWaypoint* w = IeWp(firstW);
  SLong d = 0;
  Angles h = ANGLES_0Deg;
  IeRangeHdg(px, pz, *w, d, h);
  if (squads.Empty()) return false;
  const PackageSquad& first = squads.Entries()[0];
  SLong sx = 0;
  SLong sy = 0;
  SLong sz = 0;
  // Below status 13 the package is measured from the first squadron's airfield, with height 0;
  // from 13 on, from its leader's actual position.
  if (status < 13) {
    const ::Squadron* unit = first.Squadron();
    const ItemInfoRecord* field = unit == nullptr ? nullptr : Node_Data.ItemInfo(unit->airfield);
    if (field == nullptr) return false;
    sx = field->x;
    sz = field->z;
  } else {
    const InfoAirGrp* lead = PackageLeaderRecord(first.leader);
    if (lead == nullptr) return false;
    sx = lead->World.X;
    sy = lead->World.Y;
    sz = lead->World.Z;
  }
  SLong r = 0;
  Angles h2 = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  Math_Lib.RangeHdgPitchFast(px - sx, py - sy, pz - sz, r, h2, pitch);
  // The pitch is doubled before the test, so a line of sight 92 units up already reaches the climb
  // limit of 184.
  const double u = IeMapSpeed(UnitType(first.Squadron()), 2 * static_cast<SWord>(pitch));
  // No closing speed or no leg to fly along: no estimate.
  if (v + u <= 0.0 || d <= 0) return false;
  double sn = 0.0;
  double cs = 1.0;
  const double rel =
      (static_cast<double>(static_cast<SWord>(h)) - static_cast<SWord>(h2)) * kIeRadiansPerUnit;
  MathLib::SineCosine(rel, sn, cs);
  // The target's share of the closing distance, scaled by how directly it flies along the line
  // between them. With r 100000, v 100, u 150 and a head-on course, D is 40000 and the meeting
  // comes 400 seconds after t0.
  const double D = std::abs(r * v * cs / (v + u));
  // D / d is the fraction of the leg flown: 40000 of 80000 gives the midpoint. A fraction above 1
  // lies beyond the waypoint on the same line.
  const auto ex = static_cast<SLong>(px + D / d * (w->World.X - px));
  const auto ez = static_cast<SLong>(pz + D / d * (w->World.Z - pz));
  const SLong time = (v > 0.0 ? static_cast<SLong>(D / v) : 0) + t0;
  targetTime = time;
  if (InfoWaypoint* e = IeEstimate(*this)) IePlace(*e, ex, py, ez, time);
  return true;
}

namespace {

constexpr SLong kConvertAltitude = 300000;
constexpr SLong kConvertRange = 700000;
constexpr SLong kConvertTargetName = 9;
constexpr ULong kConvertNoAnchor = 0x3FFF;
constexpr UByte kFlyingFirst = 15;
constexpr UByte kFlyingLast = 19;
constexpr UByte kSquadDone = 20;

// A waypoint taken out of the UID table and destroyed.
void IeDestroy(Package& p, InfoWaypoint& w) {
  // The UID is read and its table entry cleared while the waypoint still exists, so the table
  // never points at a destroyed item.
  const ULong uid = w.UID();
  Persons4::ClearUIDEntry(static_cast<UniqueID>(uid));
  Persons4::DeleteItem(&w);
  if (p.numWaypoints > 0) --p.numWaypoints;
}

}  // namespace

// Turns the package onto a new target in place. Squads keep their entries, and only a duty 0 route
// with both landmarks has its target branch rebuilt.
int Package::ConvertToIntercept(UWord newTarget) {
  targets[0].Set(newTarget);
  RouteLandmarkSet marks;
  // The landmarks are taken before any waypoint is removed, since the relinking below depends on
  // them.
  RouteLandmarks(*this, marks);
  for (PackageSquad& e : squads.Entries()) {
    if (e.status >= kSquadDone) continue;
    e.role = 1;
    // Squads not yet flying only get the new role. Those at status 15 to 19 are all brought to 19.
    if (e.status < kFlyingFirst || e.status > kFlyingLast) continue;
    // The campaign's leader record keeps no current waypoint: it follows the route afresh.
    if (InfoAirGrp* lead = PackageLeaderRecord(e.leader)) lead->movecode.SetValue(0);
    e.SetStatus(kFlyingLast);
  }
  InfoWaypoint* ip = IeWp(marks.initialPoint);
  InfoWaypoint* egress = IeWp(marks.afterIP);
  if (duty == 0 && ip != nullptr && egress != nullptr) {
    // The old target branch goes.
    ULong uid = static_cast<ULong>(ip->next);
    for (int n = 0; uid != 0 && uid != marks.afterIP && n < kIeWalkLimit; ++n) {
      InfoWaypoint* w = IeWp(uid);
      if (w == nullptr) break;
      // The next link is read before the waypoint is destroyed.
      uid = static_cast<ULong>(w->next);
      IeDestroy(*this, *w);
    }
    // Both directions are joined again, so the route is whole before new waypoints are made from
    // the initial point.
    ip->next = static_cast<SLong>(marks.afterIP);
    egress->previous = static_cast<SLong>(marks.initialPoint);

    const item* t = newTarget == 0 ? nullptr : StaticItemFromUID(newTarget);
    ULong first = marks.initialPoint;
    ULong second = 0;
    const ULong est = MakeWaypoint(first, second, 0, 0, EXPR_UNSET, -2, kConvertNoAnchor,
                                   WP_ESTIMATED, kConvertAltitude);
    if (InfoWaypoint* w = IeWp(est)) {
      w->target.SetValue(EXPR_UNSET);
      // With no target item the estimate starts at X 0, Z 0 at the standard height.
      const SLong x = t == nullptr ? 0 : t->World.X;
      const SLong z = t == nullptr ? 0 : t->World.Z;
      w->position.SetWorldPosition(x, kConvertAltitude, z);
      w->World = Coords3D{x, kConvertAltitude, z};
      // Counted only if the waypoint was really made, matching the decrement in IeDestroy.
      ++numWaypoints;
    }
    first = marks.initialPoint;
    second = 0;
    const ULong tgt =
        MakeWaypoint(first, second, 3, kConvertTargetName, EXPR_UNSET, 0, 0, 0, kConvertAltitude);
    if (InfoWaypoint* w = IeWp(tgt)) {
      w->range.SetValue(kConvertRange);
      ++numWaypoints;
    }
  }
  // Changed only now, because the branch above tests the old duty. From here on
  // PlaceEstimatedLocation no longer adds its 1800 seconds.
  duty = 1;
  Reschedule(0, 16, true);
  return CountWaypoints();
}
