// A package's squad list: the entries' own operations, the queries over a package's squads, and
// exchanging and removing entries together with the route's squad indexes and the raid starts.

#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"

namespace {
// Drops the low three bits, so roles compare in blocks of eight: 16 to 23 all give 16. The tests
// for role <= 15 elsewhere cover the two blocks 0 and 8.
int RoleGroup(int role) {
  return role & 0xF8;
}

// The aircraft type a squad's unit flies; -1 for none.
SLong SquadAircraftType(const PackageSquad& e) {
  const Squadron* unit = e.squadNum == 0 ? nullptr : Node_Data[e.squadNum];
  return unit == nullptr ? -1 : unit->AircraftType();
}

// The waypoint's squad index, its group value as the package linking reads it; unset (not
// squad-specific) as -1.
SLong WaypointSquad(const InfoWaypoint& w) {
  const SLong v = w.group.Value();
  return persons4::IsSet(v) ? v : -1;
}

// Calls fn for every waypoint of the route, at most the most any route may hold; fn may not
// unlink the waypoint it is given.
template <class Fn>
void EachRouteWaypoint(ULong first, Fn fn) {
  // The cap ends the walk even if the links form a ring, and a UID that doesn't resolve to a
  // waypoint ends it early. The next UID is read before fn runs, so fn may change the waypoint's
  // group freely.
  ULong uid = first;
  for (int walked = 0; uid != 0 && walked < ALL_PACKAGES_MAX_WAYPOINTS; ++walked) {
    InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) return;
    const ULong next = static_cast<ULong>(w->next);
    fn(*w);
    uid = next;
  }
}

// Frees a campaign record and its UID.
void FreeSquadRecord(ULong uid) {
  if (uid == 0 || uid > 0x3FFF) return;
  item* record = ItemFromUID(static_cast<UniqueID>(uid));
  if (record == nullptr) return;
  // The UID entry is cleared while the record still exists, so the number doesn't outlive the item
  // it names.
  Persons4::ClearUIDEntry(static_cast<UniqueID>(uid));
  Persons4::DeleteItem(record);
}
}  // namespace

// The size check tells a waypoint from other info records, which makes the downcast valid. Callers
// get null for zero, for an out-of-range UID and for a record of another kind.
InfoWaypoint* PackageWaypoint(ULong uid) {
  if (uid == 0 || uid >= UID_NULL) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (!persons4::IsInfoRecord(it) || it->Status.size != WAYPOINTSIZE) return nullptr;
  return static_cast<InfoWaypoint*>(it);
}

InfoAirGrp* PackageLeaderRecord(ULong uid) {
  if (uid == 0 || uid >= UID_NULL) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (!persons4::IsInfoRecord(it) || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<InfoAirGrp*>(it);
}

// The formation is kept twice, in the entry and in the leader's record. The entry takes it even
// when no leader record exists yet.
void PackageSquad::SetFormation(UWord code) {
  formation = code;
  InfoAirGrp* lead = PackageLeaderRecord(leader);
  if (lead != nullptr) lead->formation.SetValue(code);
}

void PackageSquad::SetStatus(UByte s) {
  // A finished squad keeps its status against any value of 12 or more. The unit below is updated
  // all the same, even when the entry refused the change.
  if (status != PACKAGE_FINISHED || s < 12) status = s;
  // Values up to 7 concern the entry alone; 8 to 12 go through the switch below, and higher ones
  // are copied to the unit as they are.
  if (s <= 7) return;
  ::Squadron* unit = Squadron();
  if (unit == nullptr) return;
  if (s > 12) {
    unit->status = s;
    if (unit->activity >= 6) unit->activity = 5;
    return;
  }
  // The unit's new status depends on its present one: 1 becomes 9, 6 becomes 11 and 3 becomes 10.
  // The results 9, 10 and 11 map to themselves, so repeating the call changes nothing.
  switch (unit->status) {
    case 0:
    case 1:
    case 2:
    case 9:
      unit->status = 9;
      break;
    case 6:
    case 11:
      unit->status = 11;
      break;
    default:
      unit->status = 10;
      break;
  }
}

::Squadron* PackageSquad::Squadron() const {
  // Unit numbers below 64 name aircraft types, not a squad's unit.
  return squadNum < 64 ? nullptr : Node_Data[squadNum];
}

// Searches from the back, so the last match wins. n is written only on success.
bool Package::FindSquadByLeader(ULong uid, int& n) const {
  for (int i = squads.Count() - 1; i >= 0; --i) {
    if (squads.Entries()[static_cast<std::size_t>(i)].leader == uid) {
      n = i;
      return true;
    }
  }
  return false;
}

// Returns the squad count when no squad matches, so the result must be checked before it is used
// as an index.
int Package::FirstOfRole(int role) const {
  for (int i = 0; i < squads.Count(); ++i) {
    if (RoleGroup(squads.Entries()[static_cast<std::size_t>(i)].role) == RoleGroup(role)) return i;
  }
  return squads.Count();
}

int Package::FirstNotOfRole(int role) const {
  for (int i = 0; i < squads.Count(); ++i) {
    if (RoleGroup(squads.Entries()[static_cast<std::size_t>(i)].role) != RoleGroup(role)) return i;
  }
  return squads.Count();
}

// Entries without a leader are skipped. If no entry has one the answer is false, not true for want
// of a counterexample.
bool Package::AllSquadsInStatus(int s) const {
  bool any = false;
  for (const PackageSquad& e : squads.Entries()) {
    if (e.leader == 0) continue;
    if (e.status != s) return false;
    any = true;
  }
  return any;
}

bool Package::AnySquadInStatus(int s) const {
  for (const PackageSquad& e : squads.Entries()) {
    if (e.leader != 0 && e.status == s) return true;
  }
  return false;
}

bool Package::AnyAttackSquadInStatus(int s) const {
  for (const PackageSquad& e : squads.Entries()) {
    if (e.leader != 0 && e.role <= 15 && e.status == s) return true;
  }
  return false;
}

bool Package::AllAttackSquadsInStatus(int s) const {
  bool any = false;
  for (const PackageSquad& e : squads.Entries()) {
    if (e.leader == 0 || e.role > 15) continue;
    if (e.status != s) return false;
    any = true;
  }
  return any;
}

bool Package::RoleHasOption4(int role) const {
  for (const PackageSquad& e : squads.Entries()) {
    // Compares the whole options value, not a bit: options of 12 don't count.
    if (RoleGroup(e.role) == RoleGroup(role) && e.options == 4) return true;
  }
  return false;
}

int Package::TypeOptionLevel(SLong type) const {
  for (int i = squads.Count() - 1; i >= 0; --i) {
    const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
    const SLong t = SquadAircraftType(e);
    // Clearing the lowest bit lets an even type and the odd one after it count as the same, so the
    // caller must pass the even number.
    if (t < 0 || (t & ~1) != type) continue;
    // Bits 3 to 5 hold the level plus one, with zero standing for level 5. Options of 0x18 give k
    // = 3 and so level 2. A result of 0 can mean either k = 1 or no squad of the type.
    const int k = (e.options >> 3) & 7;
    return k == 0 ? 5 : k - 1;
  }
  return 0;
}

int Package::TypeOptionLow(SLong type) const {
  for (int i = squads.Count() - 1; i >= 0; --i) {
    const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
    const SLong t = SquadAircraftType(e);
    if (t >= 0 && (t & ~1) == type) return e.options & 3;
  }
  return 0;
}

int Package::TypeFlags() const {
  int flags = 0;
  if (RoleHasOption4(16)) flags |= 0x80;
  if (RoleHasOption4(24)) flags |= 0x40;
  for (const PackageSquad& e : squads.Entries()) {
    const SLong t = SquadAircraftType(e);
    switch (t < 0 ? -1 : Vehicle_Manager.GetSideStatbin(t)) {
      case 6:
        flags |= 0x10;
        break;
      case 7:
        // The one bin whose flag also depends on the squad's role.
        flags |= e.role <= 15 ? 0x400 : 0x20;
        break;
      case 8:
        flags |= 0x800;
        break;
      case 9:
        flags |= 0x4000;
        break;
      case 10:
        flags |= 0x8000;
        break;
      case 11:
        flags |= 0x2000;
        break;
      default:
        break;
    }
  }
  return flags;
}

int Package::CompositionFlags() const {
  // 12 is the base flag 4 together with 8, the flag for any total other than one aircraft. A lone
  // aircraft in bin 0 gives 5, and two give 13.
  if (squads.Empty()) return 12;
  int flags = 4;
  SLong aircraft = 0;
  for (const PackageSquad& e : squads.Entries()) {
    const SLong t = SquadAircraftType(e);
    const SLong bin = t < 0 ? -1 : Vehicle_Manager.GetStatbin(t);
    if (bin == 0) flags |= 1;
    if (bin == 1) flags |= 2;
    aircraft += e.AircraftCount();
  }
  if (aircraft != 1) flags |= 8;
  return flags;
}

UWord Package::TargetOfSquad(int n) const {
  if (squads.Empty()) return 0;
  const int slot = squads.Entry(n).target;
  // Escorts name no slot (-1, -3): nothing outside the ten slots is read.
  if (slot < 0 || slot >= PACKAGE_TARGETS) return 0;
  return targets[static_cast<std::size_t>(slot)].uid;
}

int Package::CountWaypoints() const {
  int n = 0;
  EachRouteWaypoint(route, [&n](InfoWaypoint&) { ++n; });
  return n;
}

// Exchanges entry a with the one after it, then renumbers the route's waypoints and the raid
// starts, which refer to squads by index. An empty entry is moved by copying the other over it and
// resetting the source.
void Package::SwapSquads(int a) {
  const int b = a + 1;
  if (a < 0 || b >= squads.Count()) return;
  std::vector<PackageSquad>& e = squads.Entries();
  PackageSquad& ea = e[static_cast<std::size_t>(a)];
  PackageSquad& eb = e[static_cast<std::size_t>(b)];
  if (ea.squadNum == 0) {
    ea = eb;
    eb.Init();
  } else if (eb.squadNum != 0) {
    std::swap(ea, eb);
  } else {
    eb = ea;
    ea.Init();
  }
  EachRouteWaypoint(route, [a, b](InfoWaypoint& w) {
    // The index is read once before either write; reading it again after the first would turn a
    // waypoint just moved to b straight back to a.
    const SLong s = WaypointSquad(w);
    if (s == a) w.group.SetValue(b);
    if (s == b) w.group.SetValue(a);
  });
  // Raid 0 is left out, and the loop stops at the first raid starting beyond b.
  for (std::size_t r = 1; r < raids.size() && raids[r].firstSquad <= b; ++r) {
    if (raids[r].firstSquad == a) {
      raids[r].firstSquad = static_cast<UByte>(b);
    } else if (raids[r].firstSquad == b) {
      raids[r].firstSquad = static_cast<UByte>(a);
    }
  }
}

int Package::RemoveSquadEntry(int n) {
  if (n < 0 || n >= squads.Count()) return squads.Count();
  PackageSquad& e = squads.Entries()[static_cast<std::size_t>(n)];
  // Must come before the entry is reset, which would lose the leader's UID.
  FreeSquadRecord(e.leader);
  const int unitNum = e.squadNum;
  // Taken before the entry is cleared: a cleared entry 0 would give no aircraft.
  const ULong mask = squads.AircraftMask();
  e.Init();
  e.leader = 0;
  ::Squadron* unit = unitNum < 64 ? nullptr : Node_Data[unitNum];
  int otherPackage = 0;
  int otherSquad = 0;
  if (unit != nullptr) {
    // The entry is already reset, so a package found here names the unit through some other entry.
    // Only a unit with no such entry left is released.
    if (!Campaign_Packages.FindPackageOfSquadron(unitNum, otherPackage, otherSquad)) {
      if (IsLuftwaffe()) {
        unit->status = 2;
        unit->activity = 0;
      } else {
        // A lower status is kept; only 7 and above falls back to 4.
        if (unit->status >= 7) unit->status = 4;
        unit->groundedMark = 0;
      }
    } else if (!IsLuftwaffe() && n == 0) {
      // The unit still flies elsewhere, so only the bits of this list's aircraft are cleared: a
      // mark of 0x0FFF with a mask of 0x000F becomes 0x0FF0.
      unit->groundedMark = static_cast<UWord>(unit->groundedMark & ~mask);
    }
  }
  // The squad's own waypoints go with it: unlinked from the route, then freed.
  std::vector<ULong> gone;
  // Collected first and unlinked afterwards, because the walk doesn't allow unlinking. This must
  // also precede the swaps below, which change what index n means.
  EachRouteWaypoint(route, [&](InfoWaypoint& w) {
    if (WaypointSquad(w) == n) gone.push_back(w.UID());
  });
  for (ULong uid : gone) {
    InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) continue;
    const ULong next = static_cast<ULong>(w->next);
    const ULong previous = static_cast<ULong>(w->previous);
    InfoWaypoint* before = PackageWaypoint(previous);
    if (before != nullptr) {
      before->next = static_cast<SLong>(next);
    } else {
      // No predecessor means the waypoint headed the route, so the route now starts at its
      // successor.
      route = next;
    }
    InfoWaypoint* after = PackageWaypoint(next);
    if (after != nullptr) after->previous = before != nullptr ? static_cast<SLong>(previous) : 0;
    if (numWaypoints > 0) --numWaypoints;
    FreeSquadRecord(uid);
  }
  // Carries the emptied entry to the end one swap at a time, so that every index above n drops by
  // one in the waypoints too. Removing 1 of 4 swaps 1 with 2, then 2 with 3, and the last entry
  // can then be dropped.
  for (int i = n; i + 1 < squads.Count(); ++i) SwapSquads(i);
  squads.RemoveLast();
  if (squads.Count() == 1) squads.ShrinkToSingle();
  return squads.Count();
}
