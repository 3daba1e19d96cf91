// Route and fuel checks: whether each squad can fly its route and come home, and the "109 break
// off" waypoint where short-legged Bf 109 escorts must turn back.

#include <algorithm>
#include <cstdlib>

#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "campaign/unit_search.h"
#include "core/math_lib.h"
#include "world/expr.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

// Held back from the tank before any leg is flown; in the units of FcStartFuel it equals 1000 of
// MaxIntFuel.
constexpr double kFuelReserve = 1000000.0;
constexpr SLong kClimbBand = 10000;
// The kind that marks a break-off waypoint; FcDoglegLegs finds an existing one by it.
constexpr SLong kBreakOffKind = -29;
constexpr SLong kBreakOffName = 19;
// Least distance kept from both the Dogleg and the Initial Point when the legs between them are
// long enough.
constexpr SLong kBreakOffNearest = 50000;
constexpr SLong kNoSlot = -3;
constexpr SLong kEstimateSlot = -2;
constexpr SLong kMe109Type = 6;
// Goes into the high byte of lowWord in place of a squad number when no squad with a role below 16
// passes.
constexpr UByte kAllShort = 232;
constexpr SLong kPlentyMinutes = 9999;
constexpr int kLongRangeOption = 9;
// Bounds each walk along the links, so a chain that loops back on itself still ends.
constexpr int kFcWalkLimit = ALL_PACKAGES_MAX_WAYPOINTS;
constexpr ULong kGlobalDoglegWp = 16;
constexpr ULong kGlobalInitialPoint = 17;

InfoWaypoint* FcWp(ULong uid) {
  return uid == 0 ? nullptr : PackageWaypoint(uid);
}

LegPoint FcPoint(const InfoWaypoint& w) {
  return LegPoint{w.World.X, w.World.Y, w.World.Z};
}

// Fuel units a leg burns; a's height becomes the height reached.
double FcLegFuel(LegPoint& a, const LegPoint& b, const VehicleInit* type) {
  if (type == nullptr) return 0.0;
  SLong cruise = 0;
  SLong climb = 0;
  const SLong reached = LegTimes(a, b, cruise, climb, type, 0);
  // Share of FuelConsumption charged for the climb time: 0.75 by default, 0.9 when the leg rises
  // by more than kClimbBand, 0.1 when it drops by more than that.
  double g = 0.75;
  if (b.y - a.y > kClimbBand) {
    g = 0.9;
  } else if (a.y - b.y > kClimbBand) {
    g = 0.1;
  }
  // Must follow the height comparisons above, which need the leg's starting height. The caller's
  // next leg then starts from the height reached, not the one planned.
  a.y = reached;
  return 100.0 * type->FuelAboff() * (0.975 * cruise + type->FuelConsumption() * g * climb);
}

// Minutes the fuel lasts at cruise; a type that burns nothing never runs dry.
double FcMinutes(double fuel, const VehicleInit* type) {
  // A missing type counts as burning nothing, giving 9999 minutes for any positive fuel and 0
  // otherwise.
  const SLong aboff = type == nullptr ? 0 : type->FuelAboff();
  if (aboff <= 0) return fuel > 0.0 ? kPlentyMinutes : 0.0;
  // With FuelAboff 10, 4500000 units give 4500000 / 7.5 / 6000 = 100 minutes.
  return fuel / (aboff * 0.75) / 6000.0;
}

double FcStartFuel(const VehicleInit* type) {
  // The Bf 109's drop tank follows the game's long-range flight option.
  VehicleInit::SetLongRangeOption(Game_Settings.FlightOption(kLongRangeOption));
  // Read after the option is set, since the option decides whether the drop tank counts.
  return type == nullptr ? 0.0 : static_cast<double>(type->MaxIntFuel()) * 1000.0;
}

// From uid on (not included), the first waypoint of the raw chain that passes the test.
template <class Fn>
ULong FcFindAfter(ULong uid, Fn&& fn) {
  // Follows the next links directly, without the squad and slot choice of FindInRoute. Returns 0
  // when the start is unknown or nothing matches.
  const InfoWaypoint* w = FcWp(uid);
  for (int n = 0; w != nullptr && n < kFcWalkLimit; ++n) {
    uid = static_cast<ULong>(w->next);
    w = FcWp(uid);
    if (w != nullptr && fn(*w)) return uid;
  }
  return 0;
}

// Joins the neighbours and clears the waypoint's own links. Package::route isn't touched, so this
// doesn't suit the first waypoint of a route.
void FcUnlink(InfoWaypoint& w) {
  InfoWaypoint* prev = FcWp(static_cast<ULong>(w.previous));
  InfoWaypoint* next = FcWp(static_cast<ULong>(w.next));
  if (prev != nullptr) prev->next = w.next;
  if (next != nullptr) next->previous = w.previous;
  w.next = 0;
  w.previous = 0;
}

// The waypoint must already be unlinked, or its old neighbours would keep pointing at it.
// after.next is read before it is overwritten, which keeps the rest of the chain attached.
void FcLinkAfter(InfoWaypoint& w, InfoWaypoint& after) {
  InfoWaypoint* next = FcWp(static_cast<ULong>(after.next));
  w.next = after.next;
  w.previous = static_cast<SLong>(after.UID());
  if (next != nullptr) next->previous = static_cast<SLong>(w.UID());
  after.next = static_cast<SLong>(w.UID());
}

// The common waypoints from the Dogleg to the Initial Point, break-off waypoints left out.
std::vector<InfoWaypoint*> FcDoglegLegs(const Package& p, InfoWaypoint** breakOff) {
  std::vector<InfoWaypoint*> out;
  if (breakOff != nullptr) *breakOff = nullptr;
  ULong uid = p.route;
  InfoWaypoint* w = FcWp(uid);
  if (w != nullptr && WaypointKind(*w) != WP_DOGLEG) {
    // Without a Dogleg uid becomes 0, the loop below is skipped and the list comes back empty.
    uid = FcFindAfter(uid, [](const InfoWaypoint& x) { return WaypointKind(x) == WP_DOGLEG; });
  }
  for (int n = 0; uid != 0 && n < kFcWalkLimit; ++n) {
    w = FcWp(uid);
    if (w == nullptr) break;
    // Reported apart from the legs, so that moving the break-off point is measured on the route
    // without it.
    if (WaypointKind(*w) == kBreakOffKind) {
      if (breakOff != nullptr) *breakOff = w;
    } else {
      out.push_back(w);
    }
    if (WaypointKind(*w) == WP_INITIAL_POINT) return out;
    uid = Waypoint::FindInRoute(uid, -1, EXPR_UNSET);
  }
  // No Initial Point after the Dogleg: no leg to place anything on, nothing to move.
  out.clear();
  if (breakOff != nullptr) *breakOff = nullptr;
  return out;
}

// Ground distance; height is ignored.
SLong FcFlat(const InfoWaypoint& a, const InfoWaypoint& b) {
  return Math_Lib.Distance2D(b.World.X - a.World.X, b.World.Z - a.World.Z);
}

}  // namespace

// Fuel for one straight leg to the squadron's airfield, taken at height 0. A result of 0 can also
// mean that the unit, its airfield or its type wasn't found.
SLong LegFuelHome(const Coords3D& from, SLong squadNum) {
  const Squadron* unit = Node_Data[squadNum];
  if (unit == nullptr) return 0;
  const ItemInfoRecord* home = Node_Data.ItemInfo(unit->airfield);
  const VehicleInit* type = Vehicle_Manager.GetType(unit->aircraftType);
  if (home == nullptr || type == nullptr) return 0;
  LegPoint at{from.X, from.Y, from.Z};
  return static_cast<SLong>(FcLegFuel(at, LegPoint{home->x, 0, home->z}, type));
}

bool Package::SquadFuelCheck(int i, SLong slot, ULong waypoint, SLong& minutesAt,
                             SLong& minutesLeft) {
  // These values stand if the check stops early; minutesAt also stays -1 when the walk doesn't
  // meet the waypoint.
  minutesAt = -1;
  minutesLeft = -5;
  if (i < 0 || i >= squads.Count()) return false;
  const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
  const VehicleInit* type = UnitType(e.Squadron());
  const double full = FcStartFuel(type);
  double remaining = full - kFuelReserve;
  double atP = full;
  bool reached = false;
  const InfoWaypoint* start = FcWp(e.takeOffWP);
  if (start == nullptr) return false;
  // The loop starts with the waypoint after take-off, so take-off itself has to be matched here.
  if (waypoint == e.takeOffWP) {
    atP = remaining;
    reached = true;
  }
  LegPoint prev = FcPoint(*start);
  bool haveQ = false;
  LegPoint q;
  ULong uid = e.takeOffWP;
  for (int n = 0; n < kFcWalkLimit; ++n) {
    uid = Waypoint::FindInRoute(uid, i, slot);
    const InfoWaypoint* w = FcWp(uid);
    if (w == nullptr) break;
    const SLong kind = WaypointKind(*w);
    // Roles above 15 skip the bomber rendezvous. prev is left alone, so the next leg is measured
    // straight from the last counted waypoint.
    if (e.role > 15 && kind == WP_BOMBER_RENDEZVOUS) continue;
    LegPoint end = FcPoint(*w);
    if (e.target == 0) {
      if (kind == WP_INITIAL_POINT) {
        // For target 0, the first later waypoint with target index -2 is remembered at the Initial
        // Point. It then replaces the target location's x and z, while the height stays that of
        // the target location.
        const ULong est = FcFindAfter(
            uid, [](const InfoWaypoint& x) { return WaypointTargetIndex(x) == kEstimateSlot; });
        if (const InfoWaypoint* qw = FcWp(est)) {
          q = FcPoint(*qw);
          haveQ = true;
        }
      } else if (kind == WP_TARGET_LOCATION && haveQ) {
        end.x = q.x;
        end.z = q.z;
      }
    }
    remaining -= FcLegFuel(prev, end, type);
    if (uid == waypoint) {
      atP = remaining;
      reached = true;
    }
    // Only x and z are copied, because FcLegFuel has already put the height reached into prev.y.
    prev.x = end.x;
    prev.z = end.z;
  }
  // Held at 0 or more, so that -1 keeps its meaning of not reached.
  if (reached) minutesAt = std::max<SLong>(0, static_cast<SLong>(FcMinutes(atP, type)));
  // Minutes are cut to whole numbers before the margin of 5 comes off: 5.9 minutes gives 0 and
  // fails, 6.0 gives 1 and passes.
  minutesLeft = static_cast<SLong>(FcMinutes(remaining, type)) - 5;
  return minutesLeft > 0;
}

// Fuel minutes left, less a margin of 10, on a shortened route that goes from the Dogleg straight
// to a dispersal point and leaves out the target legs. The result can be negative; CheckRoutes
// raises it to 0.
double Package::SquadFuelMinutes(int i) {
  if (i < 0 || i >= squads.Count()) return -10.0;
  const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
  const VehicleInit* type = UnitType(e.Squadron());
  double remaining = FcStartFuel(type) - kFuelReserve;
  const InfoWaypoint* start = FcWp(e.takeOffWP);
  if (start == nullptr) return FcMinutes(remaining, type) - 10.0;
  LegPoint prev = FcPoint(*start);
  ULong uid = e.takeOffWP;
  bool jump = false;
  for (int n = 0; n < kFcWalkLimit; ++n) {
    if (jump) {
      // Searches the raw chain, so the waypoints between the Dogleg and the first dispersal point
      // cost nothing. If there is none, uid is 0 and the walk ends.
      uid = FcFindAfter(uid, [](const InfoWaypoint& x) {
        return WaypointKind(x) == WP_BOMBER_DISPERSAL || WaypointKind(x) == WP_FIGHTER_DISPERSAL;
      });
      jump = false;
    } else {
      uid = Waypoint::FindInRoute(uid, i, kNoSlot);
    }
    const InfoWaypoint* w = FcWp(uid);
    if (w == nullptr) break;
    const SLong kind = WaypointKind(*w);
    // No fuel is charged for these, but the walk goes on from them, and the next leg starts at the
    // last counted waypoint.
    if (kind == WP_BOMBER_RENDEZVOUS || kind == WP_BOMBER_DISPERSAL) continue;
    const LegPoint end = FcPoint(*w);
    remaining -= FcLegFuel(prev, end, type);
    prev.x = end.x;
    prev.z = end.z;
    if (kind == WP_DOGLEG) jump = true;
  }
  return FcMinutes(remaining, type) - 10.0;
}

SLong Package::CheckRoutes(ULong waypoint, SLong& attackMinutes, SLong& escortMinutes,
                           bool useSlots) {
  attackMinutes = -1;
  escortMinutes = -1;
  // Clears the high byte, which carries the failing squad, and keeps the low byte, whose bit 0 is
  // the break-off flag.
  lowWord = static_cast<UWord>(lowWord & 0x00FF);
  SLong result = 0;
  bool reachable = false;
  bool escortsShort = false;
  for (int i = 0; i < squads.Count(); ++i) {
    const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
    SLong at = -1;
    SLong left = 0;
    const bool ok = SquadFuelCheck(i, useSlots ? e.target : kNoSlot, waypoint, at, left);
    if (e.role < 16) {
      if (ok) {
        reachable = true;
      } else {
        // A later failing squad overwrites an earlier one, so the last failure is reported.
        result = e.squadNum;
        lowWord = static_cast<UWord>((lowWord & 0x00FF) | (e.squadNum << 8));
      }
    } else if (e.role < 32 && !ok) {
      escortsShort = true;
    }
    if (at != -1) {
      // Keeps the shortest time of each group; roles of 32 and up count with the escorts here,
      // though they can't set escortsShort.
      SLong& out = e.role < 16 ? attackMinutes : escortMinutes;
      if (out == -1 || at < out) out = at;
    }
  }
  // Also applies when the package has no squad with a role below 16, and replaces any squad number
  // stored in the loop.
  if (!reachable) lowWord = static_cast<UWord>((lowWord & 0x00FF) | (kAllShort << 8));
  if (!escortsShort) {
    RemoveBreakOff();
    return result;
  }

  int chosen = -1;
  // Above the highest value SquadFuelCheck can give, 9999 - 5 = 9994, so the first matching squad
  // is accepted whatever its fuel.
  SLong fewest = 10000;
  for (int i = 0; i < squads.Count(); ++i) {
    const ::Squadron* unit = squads.Entries()[static_cast<std::size_t>(i)].Squadron();
    if (unit == nullptr || UnitTypeNumber(*unit) != kMe109Type) continue;
    SLong at = -1;
    SLong left = 0;
    SquadFuelCheck(i, kNoSlot, 0, at, left);
    if (left < fewest) {
      fewest = left;
      chosen = i;
    }
  }
  if (chosen < 0) {
    RemoveBreakOff();
    return result;
  }
  const double m = std::max(0.0, SquadFuelMinutes(chosen));
  // Index 0 is a type as good as any other: only a missing name gives no distance.
  const SLong he111 = Vehicle_Manager.FindVehicleType("He111");
  const VehicleInit* bomber = Vehicle_Manager.GetType(he111);
  // Without a bomber speed no distance can be worked out, and an existing break-off waypoint stays
  // where it is.
  if (he111 < 0 || bomber == nullptr) return result;
  // The speed is scaled by 0.6 and the minutes by 0.7: 30 minutes gives 21, so the distance is
  // 12.6 times Cruisevel.
  const auto distance = static_cast<SLong>(bomber->Cruisevel() * 0.6 * (m * 0.7));
  PlaceBreakOff(distance);
  StartsInFuture();
  return result;
}

// Puts the break-off waypoint at the given distance along the legs from Dogleg to Initial Point,
// creating it if needed. Returns whether the adjusted distance exceeds kBreakOffNearest, not
// whether a waypoint was placed.
bool Package::PlaceBreakOff(SLong distance) {
  lowWord = static_cast<UWord>(lowWord | 1u);
  InfoWaypoint* breakOff = nullptr;
  const std::vector<InfoWaypoint*> legs = FcDoglegLegs(*this, &breakOff);
  SLong total = 0;
  for (std::size_t k = 1; k < legs.size(); ++k) total += FcFlat(*legs[k - 1], *legs[k]);
  SLong a = std::max(distance, kBreakOffNearest);
  // Over a total of 300000, a distance of 20000 becomes 50000 and one of 400000 becomes 250000.
  // When the total is 100000 or less, the limit is the midpoint: 80000 allows 40000 at most.
  a = std::min(a, total <= 2 * kBreakOffNearest ? total / 2 : total - kBreakOffNearest);
  if (legs.size() < 2) return a > kBreakOffNearest;

  if (breakOff == nullptr) {
    const int self = Campaign_Packages.IndexOf(*this);
    // Room is checked before the waypoint is made; a package not found in Campaign_Packages skips
    // the check.
    if (self >= 0 && !Campaign_Packages.RoomForWaypoint(self)) return a > kBreakOffNearest;
    const ULong uid = MakeRouteWaypoint(kGlobalInitialPoint, kGlobalDoglegWp, 0, 0, kBreakOffKind,
                                        0, kBreakOffName);
    breakOff = FcWp(uid);
    if (breakOff == nullptr) return a > kBreakOffNearest;
    ++numWaypoints;
  } else {
    // Taken out of the chain before it is linked in at its new place. numWaypoints stays as it is,
    // since the waypoint was already counted.
    FcUnlink(*breakOff);
  }

  SLong sum = 0;
  std::size_t k = 1;
  for (; k < legs.size(); ++k) {
    // The extra 1 per leg makes sum exceed a on the last leg at the latest, because a is at most
    // total.
    sum += 1 + FcFlat(*legs[k - 1], *legs[k]);
    if (sum > a) break;
  }
  if (k >= legs.size()) k = legs.size() - 1;
  InfoWaypoint& from = *legs[k - 1];
  InfoWaypoint& to = *legs[k];
  const SLong leg = std::max<SLong>(1, FcFlat(from, to));
  // The share of the leg to step back from its far end. With two legs of 100000 and a = 130000,
  // sum is 200002 and back is 0.70002, so the point lies about 30 percent along the second leg.
  const double back = static_cast<double>(std::max<SLong>(0, sum - a)) / leg;
  const auto x = static_cast<SLong>(to.World.X - (to.World.X - from.World.X) * back);
  const auto z = static_cast<SLong>(to.World.Z - (to.World.Z - from.World.Z) * back);
  FcLinkAfter(*breakOff, from);
  breakOff->position.MakeXyzPosition(to.World.Y);
  breakOff->position.SetWorldPosition(x, to.World.Y, z);
  // FcPoint and FcFlat read World, so it has to agree with the position just set.
  breakOff->World.X = x;
  breakOff->World.Y = to.World.Y;
  breakOff->World.Z = z;
  return a > kBreakOffNearest;
}

bool Package::RemoveBreakOff() {
  InfoWaypoint* breakOff = nullptr;
  FcDoglegLegs(*this, &breakOff);
  // The flag is cleared even when there is no waypoint to remove.
  lowWord = static_cast<UWord>(lowWord & ~1u);
  if (breakOff == nullptr) return false;
  FcUnlink(*breakOff);
  // The UID is read while the waypoint still exists; its table entry is cleared before the item is
  // deleted.
  const ULong uid = breakOff->UID();
  Persons4::ClearUIDEntry(static_cast<UniqueID>(uid));
  Persons4::DeleteItem(breakOff);
  if (numWaypoints > 0) --numWaypoints;
  return true;
}
