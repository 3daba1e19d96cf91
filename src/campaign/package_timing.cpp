// Package timing: leg times, each squad's route times, take-off slots, the common schedule and
// the reschedule that every change of a package ends with.

#include "campaign/package_timing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "flight/weather.h"
#include "world/expr.h"
#include "world/info_records.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

// 65536 / (2 * pi): a full turn is 65536 angle units, which matches the signed 16-bit value the
// pitch is read as.
constexpr double kAngleUnitsPerRadian = 10430.378;
constexpr int kWindOption = 5;
constexpr SLong kDaySeconds = 86400;
constexpr SLong kSlotSeconds = 5;
constexpr SLong kPushSeconds = 60;
constexpr SLong kPatrolSpan = 3600;
// Start value for the search of the shortest leg. Finding it still in place afterwards means that
// no squad flew the leg.
constexpr SLong kShortestStart = 0x70000000;
constexpr UWord kRaidLeaderBand = 0x1200;
constexpr UWord kEarlyBandEnd = 0x1300;
constexpr int kFighterRendezvousName = 203;
// Bounds the route walks below, so a chain of waypoints that loops back on itself still ends.
constexpr int kWalkLimit = ALL_PACKAGES_MAX_WAYPOINTS;

int pt_midnight_stops = 0;

InfoWaypoint* PtWp(ULong uid) {
  return uid == 0 ? nullptr : PackageWaypoint(uid);
}

LegPoint PtPoint(const InfoWaypoint& w) {
  return LegPoint{w.World.X, w.World.Y, w.World.Z};
}

SLong PtTime(ULong uid) {
  const InfoWaypoint* w = PtWp(uid);
  return w == nullptr ? EXPR_UNSET : WaypointTime(*w);
}

void PtSetTime(ULong uid, SLong t) {
  if (InfoWaypoint* w = PtWp(uid)) SetWaypointTime(*w, t);
}

bool PtSet(SLong t) {
  return t != EXPR_UNSET;
}

// The common waypoints from first on, up to and including last (to the route's end when 0).
std::vector<ULong> PtCommons(ULong first, ULong last) {
  // Empty when first is 0 or names no waypoint. When last is not met, the list simply runs to the
  // end of the route, so a caller that depends on last must check the back of the list, as
  // ScheduleRoute does.
  std::vector<ULong> out;
  for (ULong uid = first; uid != 0 && static_cast<int>(out.size()) < kWalkLimit;
       uid = Waypoint::FindInRoute(uid, -1, EXPR_UNSET)) {
    if (PtWp(uid) == nullptr) break;
    out.push_back(uid);
    if (uid == last) break;
  }
  return out;
}

int PtIndexOf(const std::vector<ULong>& v, ULong uid) {
  if (uid == 0) return -1;
  const auto it = std::find(v.begin(), v.end(), uid);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// True for roles 24 to 31: the mask drops the low three bits, so 29 & 0xF8 is 24.
bool PtIsEscortForm(const PackageSquad& e) {
  return (e.role & 0xF8) == 24;
}

// The target branch's waypoints between the Initial Point and the waypoint after it.
std::vector<ULong> PtBranch(ULong ip, ULong after) {
  std::vector<ULong> out;
  // Follows the raw next links rather than FindInRoute, so the waypoints of every target on the
  // branch are collected, not only those of one squad's target. Common waypoints met on the way
  // are passed over.
  const InfoWaypoint* w = PtWp(ip);
  for (int n = 0; w != nullptr && n < kWalkLimit; ++n) {
    const ULong uid = static_cast<ULong>(w->next);
    if (uid == 0 || uid == after) break;
    w = PtWp(uid);
    if (w != nullptr && !WaypointIsCommon(*w)) out.push_back(uid);
  }
  return out;
}

}  // namespace

// Only a plain stored number counts as a time. A waypoint whose seconds are given by an expression
// reads as unset, and the schedule then leaves it out of its differences.
SLong WaypointTime(const InfoWaypoint& w) {
  return w.secs.HasExpr() ? EXPR_UNSET : w.secs.StoredValue();
}

void SetWaypointTime(InfoWaypoint& w, SLong t) {
  w.secs.SetValue(t);
}

const VehicleInit* UnitType(const Squadron* unit) {
  return unit == nullptr ? nullptr : Vehicle_Manager.GetType(unit->aircraftType);
}

SLong ReadinessDelay(const Squadron& unit) {
  static constexpr std::array<SLong, 12> kRAF = {3600, 3600, 1800, 1200, 300, 240,
                                                 120,  0,    0,    1200, 240, 60};
  // Keeps the table index in range, and comes before the side test, so a status of 12 or more
  // means no delay for either side.
  if (unit.status >= 12) return 0;
  if (!unit.IsRAF()) return 1800;
  return kRAF[unit.status];
}

SLong LegTimes(const LegPoint& a, const LegPoint& b, SLong& cruiseTime, SLong& climbTime,
               const VehicleInit* type, SLong trim) {
  // Both outputs are cleared first because several paths below set only one of them or neither.
  cruiseTime = 0;
  climbTime = 0;
  if (type == nullptr) return b.y;
  const double dx = static_cast<double>(b.x) - a.x;
  const double dz = static_cast<double>(b.z) - a.z;
  const double d = Math_Lib.Distance2D(b.x - a.x, b.z - a.z);

  Angles bestPitch = ANGLES_0Deg;
  type->BestClimbPitch(bestPitch);
  const double p = static_cast<double>((9000 - trim) / 9000) * static_cast<SWord>(bestPitch) -
                   static_cast<double>(trim) / 10.0;
  const SLong ceiling = type->AbsCeiling();
  const SLong climbVel = type->BestClimbVel();
  // The climb angle shrinks with the mean height of the leg. With a ceiling of 1000000 and a mean
  // height of 500000 the angle is p * 0.9 * 0.5, or 0.45 of p. At the ceiling it reaches 0 and
  // beyond it turns negative, which the test on sinT catches.
  const double mean = (static_cast<double>(a.y) + b.y) / 2.0;
  double sinT = 0.0;
  double cosT = 1.0;
  if (ceiling > 0) {
    const double theta = p * 0.9 * (1.0 - mean / ceiling) / kAngleUnitsPerRadian;
    MathLib::SineCosine(theta, sinT, cosT);
  }

  double slant = 0.0;
  double level = d;
  SLong reached = b.y;
  if (sinT <= 0.0 || climbVel <= 0) {
    // At or above the ceiling, or no climb in the type's data: the leg is flown level, off the
    // ground all the same.
    if (b.y > a.y) reached = std::min(b.y, std::max(a.y, LEG_MIN_REACHED));
  } else {
    // The absolute value makes a descent cost the same slant distance as a climb over the same
    // height difference.
    slant = std::abs((static_cast<double>(b.y) - a.y) / sinT);
    if (d > slant) {
      // The height change fits into the leg: its horizontal share is taken off, and the rest is
      // flown at cruise speed.
      level = d - slant * cosT;
    } else {
      // The leg is too short for the height change, so all of it counts as climb and no cruise is
      // left. A climb then ends at the height gained over distance d, while a descent still counts
      // as reaching b.
      level = 0.0;
      slant = d;
      if (a.y < b.y) {
        reached = std::max(static_cast<SLong>(a.y + d * sinT), LEG_MIN_REACHED);
      }
    }
    climbTime = static_cast<SLong>(slant * 100.0 / climbVel);
  }
  // Height 0 marks a start from the ground. LegTime overwrites a.y with the height reached, so
  // later legs of a route normally do not pay this again.
  if (a.y == 0) climbTime += LEG_TAKEOFF_SECONDS;

  const SLong cruise = type->Cruisevel();
  // Trim costs speed in proportion: a trim of 1000 takes off 0.06, so the aircraft cruises at 94
  // percent.
  double v = cruise * (1.0 - static_cast<double>(trim) * 0.00006);
  // The distance test also guards the division by d below, since two points at one place have no
  // track direction.
  if (Game_Settings.OptionBit(kWindOption) && d > 0.0) {
    SLong wx = 0;
    SLong wy = 0;
    SLong wz = 0;
    Campaign::FlightWeather().GetWindAtAlt(std::max(a.y, b.y), wx, wy, wz);
    // The wind's component along the track, from the dot product with the leg's direction: a tail
    // wind adds to the speed, a head wind takes away, and a pure cross wind changes nothing. The
    // wind is taken at the higher end of the leg.
    v += (static_cast<double>(wx) * dx + static_cast<double>(wz) * dz) / d;
  }
  // A head wind as strong as the aircraft still lets it creep on at a tenth of its speed.
  if (v <= 0.0) v = cruise / 10.0;
  // A type with a cruise speed of 0 can still leave v at 0 here; its cruise time then stays 0
  // instead of dividing by zero.
  if (v > 0.0) cruiseTime = static_cast<SLong>(level * 100.0 / v);
  return reached;
}

SLong LegTime(LegPoint& a, const LegPoint& b, const VehicleInit* type, SLong trim) {
  SLong cruise = 0;
  SLong climb = 0;
  // The height reached is written back into a, not b. A caller that then moves only a.x and a.z to
  // the next waypoint carries an unfinished climb into the following leg.
  a.y = LegTimes(a, b, cruise, climb, type, trim);
  return cruise + climb;
}

// ---- Squads ----

SLong PackageSquad::ChooseTakeOffTime(SLong wanted, SLong lead) {
  // Takes the squad's station offset and lead off the wanted time, then moves later in 5-second
  // steps until no other squad from the same airfield holds the slot. The slot goes into the squad
  // and its take-off waypoint, but the return value is the earlier time at which the unit must be
  // alerted.
  const StationOffset o = EscortOffset(formation, (role & 0xF8) == 24);
  const SLong t0 = wanted - o.time / 100 - lead;
  const ::Squadron* unit = Squadron();
  SLong t = t0;
  if (unit != nullptr) {
    const UWord home = unit->airfield;
    // Each other entry can block one slot at most, so the scan ends.
    const int limit = PACKAGE_COUNT * PACKED_LIST_MAX + 1;
    for (int k = 0; k < limit; ++k, t += kSlotSeconds) {
      bool taken = false;
      for (const Package& p : Campaign_Packages.pack) {
        if (p.status == 0) continue;
        for (const PackageSquad& other : p.squads.Entries()) {
          // The squad itself, entries without a leader and entries with no take-off time yet do
          // not hold a slot. ScheduleRoute relies on the last case when it unsets its own squads'
          // times before choosing new ones.
          if (&other == this || other.leader == 0 || !PtSet(other.takeOffTime)) continue;
          // Blocked by a take-off strictly between two seconds before and three after.
          if (other.takeOffTime <= t - 2 || other.takeOffTime >= t + 3) continue;
          const ::Squadron* u = other.Squadron();
          if (u != nullptr && u->airfield == home) {
            taken = true;
            break;
          }
        }
        if (taken) break;
      }
      if (!taken) break;
    }
  }
  takeOffTime = t;
  PtSetTime(takeOffWP, t);
  // With a slot at 36000 and a readiness delay of 300 seconds the result is 35700. Without a unit
  // there is no delay to take off.
  return unit == nullptr ? t : t - ReadinessDelay(*unit);
}

// Flies squad i along its own route from time 0 and writes the elapsed seconds into each waypoint
// it visits. The waypoints are shared between squads, so the next call overwrites these times and
// a caller must read what it needs first. The two outputs are elapsed seconds too, and stay 0 for
// a landmark the squad does not pass.
void Package::SquadRouteTimes(int i, SLong& ipTime, SLong& rendezvousTime) {
  ipTime = 0;
  rendezvousTime = 0;
  if (i < 0 || i >= squads.Count()) return;
  const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
  const VehicleInit* type = UnitType(e.Squadron());
  const StationOffset o = EscortOffset(e.formation, PtIsEscortForm(e));
  InfoWaypoint* start = PtWp(e.takeOffWP);
  if (start == nullptr) return;
  SetWaypointTime(*start, 0);
  LegPoint prev = PtPoint(*start);
  SLong prevTime = 0;
  bool toFighterDispersal = false;
  ULong uid = e.takeOffWP;
  for (int n = 0; n < kWalkLimit; ++n) {
    uid = Waypoint::FindInRoute(uid, i, e.target);
    InfoWaypoint* w = PtWp(uid);
    if (w == nullptr) break;
    const SLong kind = WaypointKind(*w);
    // Roles above 15 do not fly to the bomber rendezvous. Roles from 32 on also skip everything up
    // to the fighter dispersal and report -1 for both landmarks unless they pass them later. A
    // skipped waypoint leaves prev alone, so the next leg is measured straight from the last
    // waypoint flown.
    if (e.role > 15 && kind == WP_BOMBER_RENDEZVOUS) {
      if (e.role >= 32) {
        ipTime = -1;
        rendezvousTime = -1;
        toFighterDispersal = true;
      }
      continue;
    }
    if (toFighterDispersal) {
      if (kind != WP_FIGHTER_DISPERSAL) continue;
      toFighterDispersal = false;
    }
    if (e.role > 15 && e.role < 32 && kind == WP_BOMBER_DISPERSAL) continue;
    LegPoint at = PtPoint(*w);
    // The station's height offset applies everywhere but at the last waypoint of the chain, which
    // keeps its own height.
    if (w->next != 0) at.y += o.height;
    const SLong t = LegTime(prev, at, type, 0) + prevTime;
    SetWaypointTime(*w, t);
    prevTime = t;
    if (kind == WP_INITIAL_POINT) ipTime = t;
    if (WaypointName(uid) == kFighterRendezvousName) rendezvousTime = t;
    // The height is left out on purpose: LegTime has already set prev.y to the height really
    // reached, which may be below the waypoint.
    prev.x = at.x;
    prev.z = at.z;
  }
}

// Finds the earliest common rendezvous and the time at the Initial Point that follows from it.
// With squads at rendezvous 600 plus 300 delay and 800 plus 0, ready is 900; if their runs to the
// Initial Point take 1200 and 1500, spread is 1500, the second squad is critical and the result is
// the current time plus 2400. With no positive run the critical squad stays 0.
SLong Package::PlanTimes(SLong& rendezvousTime, int& criticalSquad) {
  SLong spread = 0;
  SLong ready = 0;
  criticalSquad = 0;
  for (int i = 0; i < squads.Count(); ++i) {
    SLong ip = 0;
    SLong rv = 0;
    SquadRouteTimes(i, ip, rv);
    if (ip - rv > spread) {
      spread = ip - rv;
      criticalSquad = i;
    }
    const ::Squadron* unit = squads.Entries()[static_cast<std::size_t>(i)].Squadron();
    const SLong delay = unit == nullptr ? 0 : ReadinessDelay(*unit);
    ready = std::max(ready, rv + delay);
  }
  rendezvousTime = Campaign::CurrentTime + ready;
  return Campaign::CurrentTime + ready + spread;
}

SLong Package::ScheduleRoute(SLong rendezvousTime) {
  // Works in two passes. The first flies each squad alone and collects leg lengths, keeping each
  // squad's lead and landing offset in its own take-off and landing waypoints for the time being.
  // The second lays the averaged legs end to end around the rendezvous time and turns those
  // offsets into clock times. The result is the earliest alert time of any squad, or the start of
  // the route if that is earlier.
  const SLong T = rendezvousTime;
  RouteLandmarkSet marks;
  RouteLandmarks(*this, marks);
  const ULong F = marks.firstCommon;
  const std::vector<ULong> commons = PtCommons(F, marks.dispersal);
  const int nLegs = std::max(0, static_cast<int>(commons.size()) - 1);
  const int iI = PtIndexOf(commons, marks.initialPoint);
  const int iX = PtIndexOf(commons, marks.afterIP);
  // The dispersal counts only if the walk really ended on it; otherwise the last common waypoint
  // stands in for it below.
  const ULong D = marks.dispersal != 0 && !commons.empty() && commons.back() == marks.dispersal
                      ? marks.dispersal
                      : 0;
  const std::vector<ULong> branch =
      iI >= 0 ? PtBranch(marks.initialPoint, marks.afterIP) : std::vector<ULong>{};

  // The primary target's location flies to the estimate while the schedule is measured.
  InfoWaypoint* targetLoc = nullptr;
  InfoWaypoint* estimate = nullptr;
  for (ULong uid : branch) {
    InfoWaypoint* w = PtWp(uid);
    if (WaypointKind(*w) == WP_TARGET_LOCATION && WaypointTargetIndex(*w) == 0) targetLoc = w;
    if (WaypointKind(*w) == WP_ESTIMATED) estimate = w;
  }
  for (ULong uid : commons) {
    InfoWaypoint* w = PtWp(uid);
    if (WaypointKind(*w) == WP_ESTIMATED) estimate = w;
  }
  SLong savedX = 0;
  SLong savedZ = 0;
  // Both waypoints are needed for the move. The real position is saved here and put back at the
  // end, so a return added in between would leave the target displaced.
  const bool moved = targetLoc != nullptr && estimate != nullptr;
  if (moved) {
    savedX = targetLoc->World.X;
    savedZ = targetLoc->World.Z;
    targetLoc->World.X = estimate->World.X;
    targetLoc->World.Z = estimate->World.Z;
  }

  std::vector<SLong> longest(static_cast<std::size_t>(nLegs), 0);
  std::vector<SLong> shortest(static_cast<std::size_t>(nLegs), kShortestStart);
  auto feed = [&](int j) {
    // A leg counts only when the squad has a time at both ends; a difference with an unset time
    // would spoil the longest and shortest values.
    if (j < 0 || j >= nLegs) return;
    const SLong a = PtTime(commons[static_cast<std::size_t>(j)]);
    const SLong b = PtTime(commons[static_cast<std::size_t>(j) + 1]);
    if (!PtSet(a) || !PtSet(b)) return;
    const auto k = static_cast<std::size_t>(j);
    longest[k] = std::max(longest[k], b - a);
    shortest[k] = std::min(shortest[k], b - a);
  };
  SLong span = 0;
  std::vector<std::pair<ULong, SLong>> branchOffsets;

  // Old take-off times of this package would block its own slots.
  for (PackageSquad& e : squads.Entries()) e.takeOffTime = EXPR_UNSET;

  std::vector<PackageSquad>& entries = squads.Entries();
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    PackageSquad& e = entries[static_cast<std::size_t>(i)];
    // Further entries of the same squadron directly after the first are not measured. Their unset
    // take-off waypoint tells the second pass to reuse the lead and landing offset of the entry
    // before.
    if (i > 0 && e.squadNum == entries[static_cast<std::size_t>(i) - 1].squadNum) {
      PtSetTime(e.takeOffWP, EXPR_UNSET);
      continue;
    }
    // A squad leaves the waypoints it skips untouched, so without this reset the previous squad's
    // times would be taken for its own.
    for (ULong uid : commons) PtSetTime(uid, EXPR_UNSET);
    SLong ip = 0;
    SLong rv = 0;
    SquadRouteTimes(i, ip, rv);
    const SLong landing = PtTime(e.landingWP);
    // These roles join the route late: only the leg after the joining waypoint is fed in. The lead
    // is stored as the positive flight time to that waypoint, the landing offset as the time from
    // the next common waypoint to landing.
    if (e.role >= 32) {
      int join = -1;
      for (int j = 0; j < static_cast<int>(commons.size()) && join < 0; ++j) {
        if (PtSet(PtTime(commons[static_cast<std::size_t>(j)]))) join = j;
      }
      if (join < 0) continue;
      PtSetTime(e.takeOffWP, PtTime(commons[static_cast<std::size_t>(join)]));
      feed(join);
      const SLong next = join + 1 < static_cast<int>(commons.size())
                             ? PtTime(commons[static_cast<std::size_t>(join) + 1])
                             : EXPR_UNSET;
      if (PtSet(landing) && PtSet(next)) PtSetTime(e.landingWP, landing - next);
      continue;
    }
    int first = -1;
    for (int j = 0; j < static_cast<int>(commons.size()) && first < 0; ++j) {
      if (PtSet(PtTime(commons[static_cast<std::size_t>(j)]))) first = j;
    }
    const SLong atF = commons.empty() ? EXPR_UNSET : PtTime(commons[0]);
    // Stored negative to tell it from the positive lead of a late joiner: a squad that needs 900
    // seconds to the first common waypoint keeps -900.
    PtSetTime(e.takeOffWP, PtSet(atF) ? -atF : EXPR_UNSET);
    SLong lastReached = EXPR_UNSET;
    for (int j = std::max(first, 0); j < static_cast<int>(commons.size()); ++j) {
      feed(j);
      const SLong t = PtTime(commons[static_cast<std::size_t>(j)]);
      if (PtSet(t)) lastReached = t;
    }
    if (PtSet(landing) && PtSet(lastReached)) PtSetTime(e.landingWP, landing - lastReached);
    if (iI >= 0 && iX >= 0) {
      const SLong tI = PtTime(commons[static_cast<std::size_t>(iI)]);
      const SLong tX = PtTime(commons[static_cast<std::size_t>(iX)]);
      // The longest time any squad needs from the Initial Point to the waypoint after it, so the
      // common schedule waits for the slowest attack.
      if (PtSet(tI) && PtSet(tX)) span = std::max(span, tX - tI);
      for (ULong uid : branch) {
        const SLong t = PtTime(uid);
        const InfoWaypoint* w = PtWp(uid);
        // Only waypoints that belong to this squad's own target are taken, as offsets from its
        // Initial Point time. When several squads share a target, the last one measured decides.
        if (!PtSet(tI) || !PtSet(t) || w == nullptr || WaypointTargetIndex(*w) != e.target) {
          continue;
        }
        auto it = std::find_if(branchOffsets.begin(), branchOffsets.end(),
                               [uid](const auto& b) { return b.first == uid; });
        if (it == branchOffsets.end()) {
          branchOffsets.emplace_back(uid, t - tI);
        } else {
          it->second = t - tI;
        }
      }
    }
  }

  std::vector<SLong> leg(static_cast<std::size_t>(nLegs), 0);
  for (std::size_t k = 0; k < leg.size(); ++k) {
    // A leg no squad flew takes no time rather than the search's start value.
    leg[k] = shortest[k] == kShortestStart ? longest[k] : (longest[k] + shortest[k]) / 2;
  }
  // Duty 0 replaces the measured time past the Initial Point with a fixed hour.
  if (duty == 0) span = kPatrolSpan;

  SLong s = T;
  // The given time belongs to the second common waypoint when the first is the bomber rendezvous.
  // With T = 36000 and a first leg of 600 the route starts at 35400, and the second waypoint gets
  // 36000 again.
  if (!commons.empty() && WaypointKind(*PtWp(commons[0])) == WP_BOMBER_RENDEZVOUS && nLegs > 0) {
    s = T - leg[0];
  }
  SLong t = s;
  for (int j = 0; j < static_cast<int>(commons.size()); ++j) {
    if (j > 0) {
      // The span replaces the averaged leg only when the two waypoints are direct neighbours in
      // the common list.
      const bool afterIP = iI >= 0 && iX == j && iX == iI + 1;
      t += afterIP ? span : leg[static_cast<std::size_t>(j) - 1];
    }
    PtSetTime(commons[static_cast<std::size_t>(j)], t);
  }
  if (iI >= 0) {
    const SLong tI = PtTime(commons[static_cast<std::size_t>(iI)]);
    for (ULong uid : branch) {
      // A branch waypoint that no squad measured gets the Initial Point's own time.
      SLong off = 0;
      for (const auto& b : branchOffsets) {
        if (b.first == uid) off = b.second;
      }
      PtSetTime(uid, tI + off);
    }
  }

  // P is the time of the next-to-last common waypoint, atD that of the dispersal or, failing that,
  // of the last one. With no common waypoints both fall back to the start.
  const SLong P = nLegs > 0 ? PtTime(commons[static_cast<std::size_t>(nLegs) - 1]) : s;
  const SLong atD = D != 0 ? PtTime(D) : (commons.empty() ? s : PtTime(commons.back()));
  // Declared outside the loop because an entry that was not measured takes over the values of the
  // entry before it.
  SLong lead = -1;
  SLong off = -1;
  SLong earliest = s;
  for (PackageSquad& e : entries) {
    const SLong own = PtTime(e.takeOffWP);
    if (PtSet(own)) {
      lead = own;
      off = PtTime(e.landingWP);
      if (!PtSet(off)) off = 0;
    }
    SLong alert = 0;
    SLong landing = 0;
    // A lead of -900 means a take-off 900 seconds before the route starts. Positive leads count
    // back from the rendezvous time for role 32 and from P for higher roles. The landing offset is
    // added to the waypoint it was measured against.
    if (e.role <= 32 && lead <= 0) {
      alert = e.ChooseTakeOffTime(s, -lead);
      landing = atD + off;
    } else if (e.role <= 32) {
      alert = e.ChooseTakeOffTime(T, lead);
      landing = P + off;
    } else {
      alert = e.ChooseTakeOffTime(P, lead);
      landing = atD + off;
    }
    PtSetTime(e.landingWP, landing);
    // Despite being set next to the leg data, this is the landing time on the clock, not a
    // duration.
    e.legTime = landing;
    earliest = std::min(earliest, alert);
    // Spaces the landings of repeated entries: the second entry of a squadron lands ten seconds
    // after the first, the third twenty.
    off += 10;
  }

  if (moved) {
    targetLoc->World.X = savedX;
    targetLoc->World.Z = savedZ;
  }
  return earliest;
}

void Package::PrepareRoute() {
  // The globals are shared by all packages, so they must be set to this package before its route
  // is walked or timed.
  SetBattleGlobals();
  SetRouteGlobals();
}

// Not a pure test: it writes a full schedule for the current targetTime into the waypoints and
// squads. The rendezvous is placed so that the critical squad reaches the Initial Point at
// targetTime: with targetTime 43200, ip 3000 and rv 1200 it falls at 41400. PrepareRoute must have
// run before.
bool Package::StartsInFuture() {
  SLong rv = 0;
  int critical = 0;
  PlanTimes(rv, critical);
  SLong ip = 0;
  SquadRouteTimes(critical, ip, rv);
  return ScheduleRoute(targetTime - ip + rv) >= Campaign::CurrentTime;
}

bool Package::CanStillLaunch() {
  PrepareRoute();
  return StartsInFuture();
}

SLong Package::Reschedule(SLong wantedTime, int mode, bool keep) {
  const auto raidLeader = [](const TargetRef& t) { return (t.uid & 0xFF00) == kRaidLeaderBand; };
  // Mode 0 is kept only when target 1 or 2 has a UID from 0x1200 to 0x12FF; otherwise 16 is used.
  if (mode == 0 && !raidLeader(targets[1]) && !raidLeader(targets[2])) mode = 16;

  PrepareRoute();
  SLong rv = 0;
  int critical = 0;
  const SLong earliest = PlanTimes(rv, critical);
  targetTime = earliest;
  // The wanted time wins when it is later than the earliest possible one, or whenever the main
  // target's UID is below 0x1300. The rendezvous moves by the same amount: earliest 40000, wanted
  // 43200 and rv 38000 give 41200.
  if (targets[0].uid < kEarlyBandEnd || earliest < wantedTime) {
    rv -= earliest - wantedTime;
    targetTime = wantedTime;
  }
  const SLong result = ScheduleRoute(rv);

  // Once the estimated location has been placed, the route must be prepared and timed again, since
  // the legs depend on it.
  if (PlaceEstimatedLocation(mode, !keep)) {
    PrepareRoute();
    if (!StartsInFuture() && status < 13) {
      const SLong lead = critical < squads.Count()
                             ? squads.Entries()[static_cast<std::size_t>(critical)].takeOffTime
                             : EXPR_UNSET;
      // An unset take-off time gives no lead to move by; the steps below still push.
      if (PtSet(lead)) targetTime += Campaign::CurrentTime - lead + LEG_TAKEOFF_SECONDS;
      for (;;) {
        // Each new target time can shift the estimated location and with it the route, so both are
        // redone before every test.
        PlaceEstimatedLocation(mode, true);
        PrepareRoute();
        if (StartsInFuture()) break;
        // Ends the search for a package that cannot be made to start in the future; it keeps the
        // schedule last tried, and the stop is counted and logged.
        if (targetTime >= kDaySeconds) {
          ++pt_midnight_stops;
          _Error.SetErrorLocation("MISSMAN\\timing", __LINE__);
          _Error.AppendErrorText("Package cannot start before midnight: left at its last time\n");
          break;
        }
        targetTime += kPushSeconds;
      }
    }
  }

  SLong attackMinutes = 0;
  SLong escortMinutes = 0;
  const SLong s = CheckRoutes(0, attackMinutes, escortMinutes, false);
  // The fuel warning goes out only for a package of the player's own side, and only while it has
  // not been switched off.
  if (s != 0 && Campaign_Packages.state.NoBingoWarning == 0) {
    const SLong side = duty < LW_DUTY_FIRST ? 1 : 2;
    if (Campaign_Packages.state.PlayerSide == side) GetCampaignUiHooks().bingoFuelWarning(s);
  }
  return result;
}

namespace package_timing {
int MidnightStops() {
  return pt_midnight_stops;
}
void ResetForTests() {
  pt_midnight_stops = 0;
}
}  // namespace package_timing
