// Package routes: walking the chain, the waypoints' names, the special waypoints' repair, target
// replacement, leg information and the station-keeping offsets.

#include "campaign/routes.h"

#include <array>

#include "campaign/game_settings.h"
#include "campaign/packages.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "platform/ui/message_box.h"
#include "world/expr.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/unique_id.h"

namespace {

// Shared by RtWalk and the backward walk in RouteLegInfo, so a chain whose links form a loop still
// ends both.
constexpr int kRouteWalkLimit = ALL_PACKAGES_MAX_WAYPOINTS;
// Kinds count downward, so the first kind is the numerically greatest and a range test reads kind
// <= first and kind >= last.
constexpr SLong kFirstKind = -13;
constexpr SLong kLastKind = -39;
// This equals WP_BOMBER_DISPERSAL, so WP_LANDING at -23 and the kinds below it are not special to
// RtIsSpecial.
constexpr SLong kLastSpecialKind = -22;
// The offset of the distance unit's length in the game settings.
constexpr int kDistanceUnitOffset = 44;

// Calls fn on each waypoint from uid on (inclusive) until it returns true; stops at a UID that
// names no waypoint and after the walk limit. The UID fn stopped at, else 0.
template <class Fn>
ULong RtWalk(ULong uid, Fn&& fn) {
  for (int n = 0; n < kRouteWalkLimit && uid != 0; ++n) {
    InfoWaypoint* w = PackageWaypoint(uid);
    // A dangling link gives the same 0 as a search without a hit; callers cannot tell the two
    // apart.
    if (w == nullptr) return 0;
    if (fn(*w)) return uid;
    // The link is read after fn has run, so fn may rewrite the target or position, but a changed
    // next link would redirect the walk.
    uid = static_cast<ULong>(w->next);
  }
  return 0;
}

// A missing waypoint gives 0, which makes a following RtWalk visit nothing.
ULong RtNext(ULong uid) {
  const InfoWaypoint* w = PackageWaypoint(uid);
  return w == nullptr ? 0 : static_cast<ULong>(w->next);
}

bool RtIsSpecial(SLong kind) {
  return kind != EXPR_UNSET && kind <= kFirstKind && kind >= kLastSpecialKind;
}

// Whether the holder refers to global g anywhere.
bool RtRefersToGlobal(const ExprHolder& h, ULong g) {
  return h.FindGlobalRef(g) != nullptr;
}

// uidPlace is handed on unchanged; ReplaceTarget passes true for target expressions and false for
// position expressions.
bool RtRefersToUID(ExprHolder& h, SLong uid, bool uidPlace) {
  return h.FindUIDHolder(uid, uidPlace) != nullptr;
}

// The waypoint loses its target and keeps its place as a plain position.
void RtReanchor(InfoWaypoint& w) {
  // Nothing is evaluated here. The new position comes from World as last computed, so World must
  // be current before the call or the waypoint is pinned at an outdated place.
  w.target.SetValue(EXPR_UNSET);
  w.position.MakeXyzPosition(w.World.Y);
  w.position.SetWorldPosition(w.World.X, w.World.Y, w.World.Z);
}

// The relation is one-sided. A common other belongs to the branch of any w, but a common w matches
// just common waypoints, because its own squad and target index are both unset.
bool RtSameBranch(const InfoWaypoint& w, const InfoWaypoint& other) {
  if (WaypointIsCommon(other)) return true;
  const SLong squad = WaypointSquadIndex(w);
  const SLong target = WaypointTargetIndex(w);
  // The unset test matters: without it, two waypoints of target slots 2 and 3, neither with a
  // squad index, would count as one branch.
  if (squad != EXPR_UNSET && WaypointSquadIndex(other) == squad) return true;
  return target != EXPR_UNSET && WaypointTargetIndex(other) == target;
}

bool RtRouteHolds(const Package& p, ULong uid) {
  return RtWalk(p.route, [uid](InfoWaypoint& w) { return w.UID() == uid; }) != 0;
}

}  // namespace

SLong WaypointKind(const InfoWaypoint& w) {
  // One expression holds either a kind code or a non-negative value; the latter is reported as no
  // kind.
  const SLong v = w.uid.Value();
  return v < 0 && v != EXPR_UNSET ? v : EXPR_UNSET;
}
SLong WaypointSquadIndex(const InfoWaypoint& w) {
  return w.group.Value();
}
SLong WaypointTargetIndex(const InfoWaypoint& w) {
  return w.role.Value();
}
bool WaypointIsCommon(const InfoWaypoint& w) {
  return WaypointSquadIndex(w) == EXPR_UNSET && WaypointTargetIndex(w) == EXPR_UNSET;
}

int WaypointName(ULong uid) {
  // String ids of kinds -13 .. -39.
  static constexpr std::array<int, 27> kKindNames = {201, 202, 203, 204, 205, 206, 207, 208, 209,
                                                     210, 211, 201, 207, 222, 223, 211, 224, 212,
                                                     213, 214, 215, 216, 217, 218, 219, 220, 221};
  const InfoWaypoint* w = PackageWaypoint(uid);
  if (w == nullptr) return WP_NAME_INSERTED;
  const SLong kind = WaypointKind(*w);
  // Kind -13 gives index 0 and string 201, -17 gives index 4 and string 205, -39 gives index 26
  // and string 221. A kind below -39 falls through to the action name, so the table needs one
  // entry per kind in this range.
  if (kind <= kFirstKind && kind >= kLastKind) {
    return kKindNames[static_cast<std::size_t>(kFirstKind - kind)];
  }
  const SLong action = w->action.Value();
  // A wpname of 5 gives string 1375. Zero and unset both count as no action and end at
  // WP_NAME_INSERTED.
  if (action != EXPR_UNSET && action != 0) return WP_NAME_ACTIONS + static_cast<int>(action);
  return WP_NAME_INSERTED;
}

ULong Waypoint::FindInRoute(ULong uid, SLong squad, SLong target) {
  return RtWalk(RtNext(uid), [squad, target](InfoWaypoint& w) {
    if (WaypointIsCommon(w)) return true;
    const SLong t = WaypointTargetIndex(w);
    // The target index takes precedence: a waypoint that has one is judged by it alone, even if
    // its squad index would match.
    if (t != EXPR_UNSET) return t == target;
    return WaypointSquadIndex(w) == squad;
  });
}

bool RouteLandmarks(const Package& package, RouteLandmarkSet& out) {
  // The reset comes before the first exit, so a caller that gets false still holds a set of zeros
  // rather than an earlier route's landmarks.
  out = RouteLandmarkSet{};
  const InfoWaypoint* first = PackageWaypoint(package.route);
  if (first == nullptr) return false;
  // A route that opens with a common waypoint leaves firstSquadWP at 0; otherwise the first
  // waypoint is that landmark and the common one is searched for behind it.
  if (WaypointIsCommon(*first)) {
    out.firstCommon = package.route;
  } else {
    out.firstSquadWP = package.route;
    out.firstCommon = Waypoint::FindInRoute(package.route, -1, EXPR_UNSET);
  }
  // The search starts at the first common waypoint, so without one there is neither an initial
  // point nor, in turn, afterIP or dispersal.
  out.initialPoint =
      RtWalk(out.firstCommon, [](InfoWaypoint& w) { return WaypointKind(w) == WP_INITIAL_POINT; });
  if (out.initialPoint != 0) out.afterIP = Waypoint::FindInRoute(out.initialPoint, -1, EXPR_UNSET);
  RtWalk(out.afterIP, [&out](InfoWaypoint& w) {
    const SLong kind = WaypointKind(w);
    // A bomber dispersal overwrites whatever was found, while a fighter dispersal just fills an
    // empty place. Fighter then bomber, or bomber then fighter, both yield the bomber's waypoint;
    // of several bomber ones the last wins.
    if (kind == WP_BOMBER_DISPERSAL || (kind == WP_FIGHTER_DISPERSAL && out.dispersal == 0)) {
      out.dispersal = w.UID();
    }
    return false;
  });
  // The callback never stops the walk, so last ends as the final waypoint visited, whichever
  // branch it belongs to.
  RtWalk(package.route, [&out](InfoWaypoint& w) {
    out.last = w.UID();
    return false;
  });
  return true;
}

bool FindWaypointPackage(ULong uid, int* package, int* squad, int* target) {
  const InfoWaypoint* w = PackageWaypoint(uid);
  if (w == nullptr) return false;
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    // Packages are tried in index order and the first match ends the search, so a waypoint
    // reachable from two routes is credited to the lower index.
    if (p.status == 0 || !RtRouteHolds(p, uid)) continue;
    if (package != nullptr) *package = n;
    const SLong sq = WaypointSquadIndex(*w);
    int s = sq == EXPR_UNSET ? -1 : static_cast<int>(sq);
    const SLong t = WaypointTargetIndex(*w);
    if (t != EXPR_UNSET) {
      // Written just when the waypoint has a target index; otherwise the caller's value stays, so
      // it should be preset.
      if (target != nullptr) *target = static_cast<int>(t);
      // The test on s does two jobs: it skips the search when the waypoint names its own squad,
      // and it stops at the first match. With squads aiming at slots 1, 2 and 2, target index 2
      // gives squad 1.
      for (int i = 0; s == -1 && i < p.squads.Count(); ++i) {
        if (p.squads.Entry(i).target == t) s = i;
      }
    }
    if (squad != nullptr) *squad = s;
    return true;
  }
  return false;
}

bool FindPackageOfWaypoint(ULong uid, int& package, int& slot) {
  const InfoWaypoint* w = PackageWaypoint(uid);
  if (w == nullptr) return false;
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    // The test here is for a route, not for status, unlike in FindWaypointPackage, so a package of
    // status 0 that still has a route can be found.
    if (p.route == 0 || !RtRouteHolds(p, uid)) continue;
    package = n;
    // Preset for a target that matches none of the cases below.
    slot = -4;
    const SLong t = w->target.Value();
    if (w->target.IsEmpty() || t == 0) {
      slot = -1;
    } else if (RtRefersToGlobal(w->target, 1) || t == p.takeOff) {
      slot = -2;
    } else if (RtRefersToGlobal(w->target, 2) || t == p.dogleg) {
      slot = -3;
    } else {
      for (int j = 0; j < PACKAGE_TARGETS; ++j) {
        const TargetRef& ref = p.targets[static_cast<std::size_t>(j)];
        // Global kGlobalFirstTarget + 3 means slot 3, for example. The lowest matching slot is
        // taken, and an empty slot cannot match by UID.
        if (RtRefersToGlobal(w->target, kGlobalFirstTarget + static_cast<ULong>(j)) ||
            (ref.uid != 0 && t == ref.uid)) {
          slot = j;
          break;
        }
      }
    }
    return true;
  }
  return false;
}

ULong FindSquadWaypoint(ULong start, ULong end, SLong squad, bool after) {
  // The end is noted after its own test, which makes it part of the search. Returning true there
  // would report it as a hit, so the remaining waypoints are passed over until the walk yields 0.
  // An end that is not met lets the search run to the end of the route.
  bool done = false;
  return RtWalk(after ? RtNext(start) : start, [&](InfoWaypoint& w) {
    if (done) return false;
    if (WaypointSquadIndex(w) == squad) return true;
    done = w.UID() == end;
    return false;
  });
}

ULong FindTargetWaypoint(ULong start, ULong end, SLong targetUID, bool after) {
  bool done = false;
  return RtWalk(after ? RtNext(start) : start, [&](InfoWaypoint& w) {
    if (done) return false;
    // The emptiness test keeps a waypoint without a target from matching through whatever value
    // its empty holder yields.
    if (!w.target.IsEmpty() && w.target.Value() == targetUID) return true;
    done = w.UID() == end;
    return false;
  });
}

int EvalRoutePositions(ULong first) {
  int count = 0;
  RtWalk(first, [&count](InfoWaypoint& w) {
    const SLong kind = WaypointKind(w);
    // Kinds are negative, so this skips -13 to -23; waypoints without a kind and those from -24
    // down are recomputed.
    if (kind != EXPR_UNSET && kind >= WP_LANDING) return false;
    ++count;
    // World is cleared because the target's position is added to it below; repeated calls would
    // otherwise risk piling up offsets.
    w.World = Coords3D{};
    w.position.EvalPosition(w.World);
    const SLong t = w.target.Value();
    // The range check must precede the cast to UniqueID. With a valid target at X 5000 and a
    // position that evaluates to X 1000, World.X becomes 6000; if no item has that UID, it stays
    // 1000.
    if (t != EXPR_UNSET && t != 0 && t > 0 && t < UID_NULL) {
      if (const item* it = ItemFromUID(static_cast<UniqueID>(t))) {
        w.World.X += it->World.X;
        w.World.Y += it->World.Y;
        w.World.Z += it->World.Z;
      }
    }
    return false;
  });
  return count;
}

int FixRecursiveWaypoints(ULong first) {
  // Stale values must go first: a set global is taken below as proof that its kind is already
  // resolved.
  for (ULong g = GLOBAL_FIRST_SPECIAL; g <= GLOBAL_LAST_SPECIAL; ++g) SetGlobalVar(g, EXPR_UNSET);
  int unresolved = 0;
  bool progress = true;
  // A waypoint can be resolved once those it refers to are. If an initial point precedes the
  // target waypoint it depends on, pass one resolves the target, pass two the initial point, and
  // pass three finds nothing new and ends the loop. A circular reference makes no progress and so
  // ends it too.
  while (progress) {
    progress = false;
    // Restarted in each pass so that the result counts what the last pass left, not the failures
    // of earlier passes.
    unresolved = 0;
    RtWalk(first, [&](InfoWaypoint& w) {
      const SLong kind = WaypointKind(w);
      if (!RtIsSpecial(kind)) return false;
      const auto g = static_cast<ULong>(-kind);
      // Resolved kinds are skipped, so the first waypoint of a kind to resolve keeps the global.
      if (GlobalVarValue(g) != EXPR_UNSET) return false;
      w.World = Coords3D{};
      if (w.position.HasExpr() && w.position.EvalPosition(w.World) != EXPR_DONE) {
        ++unresolved;
        return false;
      }
      if (!w.target.IsEmpty()) {
        const SLong t = w.target.Value();
        const item* it = t > 0 && t < UID_NULL ? ItemFromUID(static_cast<UniqueID>(t)) : nullptr;
        // A target value of 0 means no target and is accepted; any other value must name an
        // existing item, or the waypoint counts as unresolved.
        if (t != 0 && it == nullptr) {
          ++unresolved;
          return false;
        }
        if (it != nullptr) {
          w.World.X += it->World.X;
          w.World.Y += it->World.Y;
          w.World.Z += it->World.Z;
        }
      }
      // The global is set after World is complete, because later waypoints, even in this same
      // pass, may evaluate against it.
      SetGlobalVar(g, static_cast<SLong>(w.UID()));
      progress = true;
      return false;
    });
  }
  if (unresolved != 0 && !TLX_Values.Remove_SPC_Warning_Message) {
    platform::ui::ShowMessageBox("Couldn't fix up recursive waypoints!\nProceed at your own risk.",
                                 "Warning:");
  }
  return unresolved;
}

void ReplaceTarget(ULong oldUID, ULong newUID) {
  const auto oldValue = static_cast<SLong>(oldUID);
  for (Package& p : Campaign_Packages.pack) {
    if (p.status == 0) continue;
    bool replaced = false;
    for (int j = 0; j < PACKAGE_TARGETS; ++j) {
      TargetRef& ref = p.targets[static_cast<std::size_t>(j)];
      // Zero marks an empty slot, so a call with oldUID 0 fills nothing.
      if (ref.uid == 0 || ref.uid != oldUID) continue;
      ref.Set(static_cast<UWord>(newUID));
      replaced = true;
      const ULong g = kGlobalFirstTarget + static_cast<ULong>(j);
      // The slot's global now stands for the new target, so waypoints that refer to it would move
      // there; re-anchoring pins them at their stored World position instead.
      RtWalk(p.route, [g](InfoWaypoint& w) {
        if (RtRefersToGlobal(w.target, g) || RtRefersToGlobal(w.position, g)) RtReanchor(w);
        return false;
      });
    }
    // Packages without the old UID in a slot are left alone, even if one of their waypoints names
    // it directly.
    if (!replaced) continue;
    // The second walk catches references by UID, which the walk by global does not see.
    RtWalk(p.route, [oldValue](InfoWaypoint& w) {
      if (RtRefersToUID(w.target, oldValue, true) || RtRefersToUID(w.position, oldValue, false)) {
        RtReanchor(w);
      }
      return false;
    });
    for (const PackageSquad& s : p.squads.Entries()) {
      InfoAirGrp* leader = PackageLeaderRecord(s.leader);
      if (leader != nullptr && RtRefersToUID(leader->target, oldValue, true)) {
        // The leader's target is cleared rather than pointed at the new UID.
        leader->target.SetValue(0);
      }
    }
  }
}

bool RouteLegInfo(ULong uid, SLong& distance, SLong& heading) {
  const InfoWaypoint* w = PackageWaypoint(uid);
  if (w == nullptr) return false;
  const InfoWaypoint* from = nullptr;
  const InfoWaypoint* to = w;
  // Back along the chain to the nearest waypoint of the same branch.
  ULong p = static_cast<ULong>(w->previous);
  // RtWalk follows next links, so the way back along previous needs its own loop with the same
  // limit.
  for (int n = 0; n < kRouteWalkLimit && p != 0; ++n) {
    const InfoWaypoint* q = PackageWaypoint(p);
    if (q == nullptr) break;
    if (RtSameBranch(*w, *q)) {
      from = q;
      break;
    }
    p = static_cast<ULong>(q->previous);
  }
  // The outputs are written at the very end, so a false return leaves the caller's values
  // untouched.
  if (from == nullptr) {
    // The first of its branch: the leg on to the next one.
    from = w;
    to = nullptr;
    const ULong next = RtWalk(RtNext(uid), [w](InfoWaypoint& q) { return RtSameBranch(*w, q); });
    to = PackageWaypoint(next);
    if (to == nullptr) return false;
  }
  SLong range = 0;
  Angles hdg = ANGLES_0Deg;
  // Only X and Z enter, so height does not count, and the stored World positions must be up to
  // date.
  Math_Lib.RangeHdg2D(from->World.X, from->World.Z, to->World.X, to->World.Z, range, hdg);
  SLong unit = Game_Settings.Int32(kDistanceUnitOffset);
  if (unit == 0) unit = 1;
  // Integer division drops the remainder: a range of 250000 with a unit of 100000 shows 2.
  distance = range / unit;
  // A full circle is 65536 steps. 16384 * 360 / 65536 gives 90, and the highest value, 65535,
  // gives 359, so 360 does not occur.
  heading = static_cast<SLong>(static_cast<UWord>(hdg) * 360 / 65536);
  return true;
}

// ---- Station-keeping offsets ----

namespace {

struct RtOffset {
  SLong time, lateral, height;
};
using FlightTable = std::array<RtOffset, 16>;

// Rows go in threes: each group adds -5000 to time and 30480 to height, each place within it -1500
// and 15240. Row 4 is group 1, place 1: -6500 and 45720.
constexpr FlightTable kF0 = {{{0, 0, 0},
                              {-1500, 0, 15240},
                              {-3000, 0, 30480},
                              {-5000, 0, 30480},
                              {-6500, 0, 45720},
                              {-8000, 0, 60960},
                              {-10000, 0, 60960},
                              {-11500, 0, 76200},
                              {-13000, 0, 91440},
                              {-15000, 0, 91440},
                              {-16500, 0, 106680},
                              {-18000, 0, 121920},
                              {-20000, 0, 121920},
                              {-21500, 0, 137160},
                              {-23000, 0, 152400},
                              {-25000, 0, 152400}}};
// The base pattern: RtShifted copies it, so an edit here also changes tables 2, 5 and 7.
constexpr FlightTable kF1 = {{{0, 0, 0},
                              {1000, 0, -5000},
                              {-1000, 0, 5000},
                              {-2000, 30000, 10000},
                              {-2000, -30000, 10000},
                              {-3000, 50000, -8000},
                              {-3000, 10000, -8000},
                              {-3000, -40000, -8000},
                              {-3000, 90000, -8000},
                              {-3000, -90000, -8000},
                              {-2000, 60000, 10000},
                              {-2000, -60000, 10000},
                              {1000, 100000, -5000},
                              {1000, -100000, -5000},
                              {-1000, 100000, 5000},
                              {-1000, -100000, 5000}}};
// Laterals match kF1 row by row, but no height is negative and the first three rows sit highest,
// at 304800.
constexpr FlightTable kF3 = {{{0, 0, 304800},
                              {-500, 0, 304800},
                              {-1000, 0, 304800},
                              {-2000, 30000, 120000},
                              {-2000, -30000, 120000},
                              {-3000, 50000, 100000},
                              {-3000, 10000, 100000},
                              {-3000, -40000, 100000},
                              {-3000, 90000, 120000},
                              {-3000, -90000, 120000},
                              {-2000, 60000, 120000},
                              {-2000, -60000, 120000},
                              {1000, 100000, 100000},
                              {1000, -100000, 100000},
                              {-1000, 100000, 100000},
                              {-1000, -100000, 100000}}};
constexpr FlightTable kF4 = {{{20000, 0, 90000},
                              {21000, 0, 90000},
                              {20000, 0, 100000},
                              {19000, 30000, 120000},
                              {19000, -30000, 120000},
                              {18000, 50000, 100000},
                              {18000, 10000, 100000},
                              {18000, -40000, 100000},
                              {18000, 90000, 120000},
                              {18000, -90000, 120000},
                              {19000, 60000, 120000},
                              {19000, -60000, 120000},
                              {20000, 100000, 100000},
                              {20000, -100000, 100000},
                              {21000, 100000, 100000},
                              {21000, -100000, 100000}}};
// Row by row this is kF1 with 40000 added to time and 30000 taken from height; row 1 turns 1000
// and -5000 into 41000 and -35000.
constexpr FlightTable kF6 = {{{40000, 0, -30000},
                              {41000, 0, -35000},
                              {39000, 0, -25000},
                              {38000, 30000, -20000},
                              {38000, -30000, -20000},
                              {37000, 50000, -38000},
                              {37000, 10000, -38000},
                              {37000, -40000, -38000},
                              {37000, 90000, -38000},
                              {37000, -90000, -38000},
                              {38000, 60000, -20000},
                              {38000, -60000, -20000},
                              {41000, 100000, -35000},
                              {41000, -100000, -35000},
                              {39000, 100000, -25000},
                              {39000, -100000, -25000}}};

// F[2], F[5] and F[7] are F[1] with every height 500000, time + 30000 and time - 10000.
constexpr FlightTable RtShifted(SLong dt, bool highStream) {
  FlightTable t = kF1;
  for (RtOffset& o : t) {
    o.time += dt;
    // The height is replaced, not raised, so all sixteen rows end up level.
    if (highStream) o.height = 500000;
  }
  return t;
}
// The order is the table number read from the formation word; eight entries cover every value of
// its three bits.
constexpr std::array<FlightTable, 8> kFlightTables = {
    kF0, kF1, RtShifted(0, true), kF3, kF4, RtShifted(30000, false), kF6, RtShifted(-10000, false)};

// Indexed by three bits, hence eight rows; row 1, not row 0, is the zero offset.
constexpr std::array<RtOffset, 8> kEscortPositions = {{{0, 1000, 0},
                                                       {0, 0, 0},
                                                       {1000, 0, 1000},
                                                       {-1000, 0, -1000},
                                                       {0, -20000, 0},
                                                       {0, 20000, 0},
                                                       {0, 0, 5000},
                                                       {0, 0, -5000}}};

// Block j of a bomber stream: nine blocks to a wave, three columns abreast.
RtOffset RtStreamBlock(SLong j) {
  static constexpr SLong kLateral[3] = {0, 200000, -200000};
  // For j = 14 the wave is 1 and the place in it 5, so time is -500, the column is 5 / 3 = 1 with
  // lateral 200000, and height is 15240 * (2 + 1) = 45720.
  return RtOffset{-500 * (j / 9), kLateral[(j % 9) / 3], 15240 * ((j % 3) + j / 9)};
}

}  // namespace

StationOffset EscortOffset(UWord formation, bool escortForm) {
  const SLong c = formation;
  if (escortForm) {
    SLong j = (c >> 9) & 0x7F;
    // Seven bits reach 127, but blocks from 48 on fold back to their low five bits: 48 becomes 16
    // and 127 becomes 31.
    if (j >= 48) j = (c >> 9) & 0x1F;
    const RtOffset& a = kEscortPositions[static_cast<std::size_t>((c >> 6) & 7)];
    const RtOffset b = RtStreamBlock(j);
    // Formation 0x1C80 holds position 2 and block 14: {1000, 0, 1000} plus {-500, 200000, 45720}
    // gives {500, 200000, 46720}.
    return StationOffset{a.time + b.time, a.lateral + b.lateral, a.height + b.height};
  }
  // Bits 9 to 11 choose the table and bits 12 to 15 the row: 0x3200 is table 1, row 3, which gives
  // {-2000, 30000, 10000}.
  const RtOffset& f = kFlightTables[static_cast<std::size_t>((c >> 9) & 7)]
                                   [static_cast<std::size_t>((c >> 12) & 0xF)];
  return StationOffset{f.time, f.lateral, f.height};
}
