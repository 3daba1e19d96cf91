// Routes: the waypoints of the world made from their records and linked into routes, the
// applies-to ranges that name the aircraft a waypoint is for, and the freeing of routes.
//
// Links between waypoints come from outside input (a route may name an existing waypoint of
// another route), so a chain may run into another or back into itself: every walk along the
// links stops at a waypoint it has already met.

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

// Waypoint kinds given by the special UIDs -24 to -29 (the kind counter runs on).
constexpr SLong kKindOfSpecial[] = {1, 7, 22, 23, 11, 24};

// Runway start markers of the airfields.
constexpr SLong kRunwayMarkersFirst = 14976;
constexpr SLong kRunwayMarkersLast = 15231;

// Ranges beyond this distance are scaled down before the percentage is taken.
constexpr SLong kRangeScaleDistance = 1000000;

bool IsSetValue(SLong v) {
  return v != EXPR_UNSET;
}

WayPoint* AsWayPoint(item* it) {
  if (it == nullptr || it == Persons2::PendingRef()) return nullptr;
  if (it->Status.size != WAYPOINTSIZE || it->sectorlink == item::NeverInSector()) return nullptr;
  return static_cast<WayPoint*>(it);
}

InfoWaypoint* AsInfoWaypoint(item* it) {
  if (it == nullptr || it->Status.size != WAYPOINTSIZE) return nullptr;
  if (it->sectorlink != item::NeverInSector()) return nullptr;
  return static_cast<InfoWaypoint*>(it);
}

item* ItemOf(SLong uid) {
  return uid > 0 && uid < UID_TABLE_SIZE ? ItemFromUID(static_cast<UniqueID>(uid)) : nullptr;
}

UniqueID AsUID(SLong v) {
  return v > 0 && v < UID_TABLE_SIZE ? static_cast<UniqueID>(v) : UID_NULL;
}

// Calls f for each waypoint of the world's chain from first along the next links, once each.
template <class F>
void WalkChain(WayPoint* first, F f) {
  std::unordered_set<const WayPoint*> met;
  for (WayPoint* wp = first; wp != nullptr && met.insert(wp).second; wp = wp->nextwp) f(*wp);
}

// The pair of a role number: n for 0 to 10, 10 + k for -k with k = 1 to 3; -1 for none.
int RolePairOf(SLong role) {
  if (role >= 0 && role <= 10) return static_cast<int>(role);
  if (role >= -3 && role <= -1) return static_cast<int>(10 - role);
  return -1;
}

// Distance between two points, the differences wrapping as 32-bit words do.
SLong DistanceOf(const Coords3D& a, const Coords3D& b) {
  return Math_Lib.Distance3D(expr_tree::Sub(b.X, a.X), expr_tree::Sub(b.Y, a.Y),
                             expr_tree::Sub(b.Z, a.Z));
}

}  // namespace

void Persons2::NoteRoute(UniqueID firstWaypoint) {
  if (world != nullptr) world->NoteRoute(firstWaypoint);
}

UniqueID Persons2::LinkRoutes(UniqueID last, UniqueID nextFirst) {
  item* from = ItemOf(last);
  item* to = ItemOf(nextFirst);
  if (WayPoint* a = AsWayPoint(from)) {
    WayPoint* b = AsWayPoint(to);
    if (b == nullptr) return nextFirst;
    a->nextwp = b;
    WayPoint* end = b;
    WalkChain(b, [&end](WayPoint& wp) { end = &wp; });
    return end->UID();
  }
  if (InfoWaypoint* a = AsInfoWaypoint(from)) {
    InfoWaypoint* b = AsInfoWaypoint(to);
    if (b == nullptr) return nextFirst;
    a->next = nextFirst;
    std::unordered_set<const item*> met;
    InfoWaypoint* end = b;
    for (InfoWaypoint* r = b; r != nullptr && met.insert(r).second;
         r = AsInfoWaypoint(ItemOf(r->next))) {
      end = r;
    }
    return end->UID();
  }
  return nextFirst;
}

UniqueID Persons2::MakeRouteWaypoint(InfoWaypoint& info) {
  // A waypoint after an air or ground group starts a new route.
  if (route.airgroupcounter != 0) {
    ResolveRoleRanges();
    route.airgroupcounter = 0;
    route.packagemask = 0xFFFF0000u;
    route.wpkind = 0;
    route.kindcounter = 1;
    SetGlobalVar(GLOBAL_ROUTE_START, 0);
  }
  const SLong uidValue = info.uid.Value();
  if (mode != 0) {
    if (uidValue >= 0) found = 1;
    return 0;
  }

  // The reference form links an existing waypoint after the previous one.
  const SLong reference = info.reference.Value();
  if (IsSetValue(reference)) {
    if (info.previous == UID_NULL) return AsUID(reference);
    WayPoint* prev = AsWayPoint(ItemOf(info.previous));
    WayPoint* referred = AsWayPoint(ItemOf(reference));
    if (prev == nullptr || referred == nullptr) {
      ReportLoad(__LINE__, "Can't link together unloaded waypoints");
    } else {
      prev->nextwp = referred;
      referred->prevwp = prev;
    }
    return AsUID(reference);
  }

  // The UID: a value of the table, or a new one from the waypoint band. A special UID -g also
  // sets the kind of the waypoints that follow, and global g names the new waypoint.
  SLong global = 0;
  UniqueID uid;
  if (uidValue >= 0) {
    uid = AsUID(uidValue);
    if (uid == UID_NULL) {
      char text[64];
      std::snprintf(text, sizeof text, "Waypoint UID %x out of range", uidValue);
      ReportLoad(__LINE__, text);
      uid = NewUID(WayPointBAND);
    } else if (ItemOf(uid) != nullptr) {
      // A UID that another record holds (a file read twice, two routes naming one UID): the
      // waypoint is numbered in the band instead, so that both stay in the table and are freed
      // with it, and the route noted under the first UID still leads to its own waypoints.
      uid = NewUID(WayPointBAND);
    }
  } else {
    uid = NewUID(WayPointBAND);
    if (IsSetValue(uidValue)) global = expr_tree::Sub(0, uidValue);
  }
  if (uid == 0) {
    // The band is full (NewUID has said so): the route goes on from the previous waypoint.
    return AsUID(info.previous);
  }
  if (global >= 13 && global <= 23) {
    route.wpkind = global - 12;
    route.kindcounter = 0;
  } else if (global >= 30 && global <= 39) {
    route.wpkind = global - 18;
    route.kindcounter = 0;
  } else if (global >= 24 && global <= 29) {
    route.wpkind = kKindOfSpecial[global - 24];
  }

  auto* wp = new WayPoint;
  wp->uniqueID.count = uid;
  if (info.events != nullptr) TakeEvents(info.events, wp);

  const SLong hours = info.hours.Value();
  const SLong mins = info.mins.Value();
  const SLong secs = info.secs.Value();
  SLong eta = 0;
  if (IsSetValue(hours)) eta = expr_tree::Add(eta, expr_tree::Mul(hours, 360000));
  if (IsSetValue(mins)) eta = expr_tree::Add(eta, expr_tree::Mul(mins, 6000));
  if (IsSetValue(secs)) eta = expr_tree::Add(eta, expr_tree::Mul(secs, 100));
  wp->wptime = eta;

  if (GlobalVarValue(GLOBAL_ROUTE_START) == 0) SetGlobalVar(GLOBAL_ROUTE_START, uid);
  wp->wpkind = static_cast<UByte>(route.wpkind);
  wp->wpnumber = static_cast<UByte>(route.kindcounter);
  route.kindcounter = expr_tree::Add(route.kindcounter, 1);

  const SLong value74 = info.value74.Value();
  wp->wpspeed = IsSetValue(value74) ? value74 : 0;
  if (info.position.HasExpr()) {
    PlaceItem(*wp, info.position, false);
  } else {
    wp->World = Coords3D{};
  }

  // The target: none, the previous waypoint (a value past the UID table), or an item by UID.
  const SLong target = info.target.Value();
  if (!IsSetValue(target)) {
    wp->target = nullptr;
  } else if (target > UID_NULL) {
    wp->target = ItemOf(info.previous);
  } else {
    FindOrDefer(*wp, wp->target, target);
  }
  if (wp->target != nullptr && wp->target != PendingRef() && wp->target->World.Y == 0) {
    wp->target->World.Y = GetLandscapeHooks().groundLevelAt(wp->target->World);
  }

  // The range: a distance, or a percentage of the distance from the previous waypoint.
  const SLong range = info.range.Value();
  if (!IsSetValue(range)) {
    wp->wprange = 0;
  } else if (info.rangekind == 1) {
    const item* prev = ItemOf(info.previous);
    const SLong d = prev != nullptr ? DistanceOf(prev->World, wp->World) : 0;
    const SQuad scaled = d <= kRangeScaleDistance ? static_cast<SQuad>(d) * range / 100
                                                  : static_cast<SQuad>(d / 100) * range;
    wp->wprange = static_cast<SLong>(scaled);
  } else {
    wp->wprange = range;
  }

  // The aircraft the waypoint is for: air group P, its squad L and element M; or a role marker.
  const SLong group = info.group.Value();
  const SLong squad = info.squad.Value();
  const SLong element = info.element.Value();
  const SLong role = info.role.Value();
  ULong from = wp->wpbandfirst;
  ULong to = wp->wpbandlast;
  if (IsSetValue(group)) {
    route.packagemask |= 1u << (static_cast<ULong>(group) & 31);
    from = 0x4000u + 64u * static_cast<ULong>(group);
    to = from + 63;
  }
  if (IsSetValue(squad)) {
    from += 4u * static_cast<ULong>(squad);
    to = from + 3;
  }
  if (IsSetValue(element)) {
    from += 2u * static_cast<ULong>(element);
    to = from + 1;
  }
  if (IsSetValue(role)) {
    if (role < 0) {
      from = 0x8000u - static_cast<ULong>(role);
      to = 0x8000u;
    } else {
      from = 0x8000u + static_cast<ULong>(role);
      to = 0x8001u;
    }
  }
  wp->wpbandfirst = static_cast<UWord>(from);
  wp->wpbandlast = static_cast<UWord>(to);

  const SLong action = info.action.Value();
  wp->wpaction = static_cast<UWord>(IsSetValue(action) ? action : 0);
  EnterItem(*wp);

  if (global != 0) {
    if (!SetGlobalVar(static_cast<ULong>(global), uid)) {
      char text[64];
      std::snprintf(text, sizeof text, "Global variable %u can't be set",
                    static_cast<ULong>(global));
      ReportLoad(__LINE__, text);
    }
    ResolveFixUps(wp, expr_tree::Sub(0, global));
  }

  if (WayPoint* prev = info.previous != UID_NULL ? AsWayPoint(ItemOf(info.previous)) : nullptr) {
    prev->nextwp = wp;
    wp->prevwp = prev;
  }
  wp->nextwp = nullptr;
  return uid;
}

void Persons2::ResolveRoleRanges() {
  WalkChain(AsWayPoint(ItemOf(GlobalVarValue(GLOBAL_ROUTE_START))), [this](WayPoint& wp) {
    int pair = -1;
    const SLong k = static_cast<SLong>(wp.wpbandfirst) - 0x8000;
    if (wp.wpbandlast == 0x8000) {
      pair = k >= 1 && k <= 3 ? static_cast<int>(10 + k) : -1;
    } else if (wp.wpbandlast == 0x8001) {
      pair = k >= 0 && k <= 10 ? static_cast<int>(k) : -1;
    } else {
      return;
    }
    // A role outside the pairs, or one no group took, names no aircraft.
    if (pair >= 0 && route.roles[static_cast<size_t>(pair)].last != 0) {
      wp.wpbandfirst = static_cast<UWord>(route.roles[static_cast<size_t>(pair)].first);
      wp.wpbandlast = static_cast<UWord>(route.roles[static_cast<size_t>(pair)].last);
    } else {
      wp.wpbandfirst = UID_NULL;
      wp.wpbandlast = UID_NULL;
    }
  });
  SetGlobalVar(GLOBAL_ROUTE_START, 0);
  route.roles = {};
}

void Persons2::RebaseRouteForAirGroup(SLong groupNumber, SLong role, UniqueID first, SLong count,
                                      item* homebase) {
  const SLong b = first;
  const SLong c = count;
  if (IsSetValue(role)) {
    const int pair = RolePairOf(role);
    if (pair >= 0) {
      RouteState::RolePair& p = route.roles[static_cast<size_t>(pair)];
      if (p.last == 0) {
        p.first = expr_tree::Add(expr_tree::Sub(b, c), 1);
        p.last = b;
      } else if (b < p.first) {
        p.first = expr_tree::Add(expr_tree::Sub(b, c), 1);
      } else {
        p.last = b;
      }
    }
  }
  const SQuad e = 0x4000 + 64 * static_cast<SQuad>(groupNumber);
  const SQuad lastOfGroup = e + c - 1;
  item* chosen = nullptr;
  WalkChain(AsWayPoint(ItemOf(GlobalVarValue(GLOBAL_ROUTE_START))), [&](WayPoint& wp) {
    const SQuad from = wp.wpbandfirst;
    if (from >= e && from <= e + 63 && from <= lastOfGroup) {
      const SQuad to = wp.wpbandlast;
      wp.wpbandfirst = static_cast<UWord>(from + b - e);
      wp.wpbandlast = static_cast<UWord>(to > lastOfGroup ? b + c - 1 : to + b - e);
    }
    if (wp.wpaction != 1 && wp.wpaction != 3) return;
    if (chosen == nullptr) {
      // The airfield: the waypoint's target, or the home base when it has none. A target that
      // belongs to a group (or still waits) is no airfield.
      item* airfield = wp.target != nullptr ? wp.target : homebase;
      if (airfield == nullptr || airfield == PendingRef() || airfield->SGT != 0) return;
      item* lastMet = nullptr;
      for (SLong u = kRunwayMarkersFirst; u <= kRunwayMarkersLast && chosen == nullptr; ++u) {
        item* marker = ItemOf(u);
        if (marker == nullptr || marker->SGT != airfield->UID()) continue;
        lastMet = marker;
        if (marker->Status.deaded == 0) {
          marker->Status.deaded = 1;
          chosen = marker;
        }
      }
      if (chosen == nullptr) chosen = lastMet != nullptr ? lastMet : airfield;
    }
    wp.World.X = 0;
    wp.World.Z = 0;
    wp.target = chosen;
  });
}

void Persons2::FreeRoutes(World& w) {
  // Every waypoint reachable from a kept route, once, even where routes share or loop.
  std::unordered_set<const WayPoint*> met;
  std::vector<WayPoint*> doomed;
  for (UWord first : w.TakeRoutes()) {
    for (WayPoint* wp = AsWayPoint(ItemOf(first)); wp != nullptr && met.insert(wp).second;
         wp = wp->nextwp) {
      doomed.push_back(wp);
    }
  }
  for (WayPoint* wp : doomed) {
    if (ItemOf(wp->UID()) == wp) ClearUIDEntry(wp->UID());
    delete wp;
  }
}
