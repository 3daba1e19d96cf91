// The package editing services the dialogs and the planner change packages through: the raid
// regrouping, escort positions, removals, role strengths and options, attack targets, the
// take-off point, recalls and the route's globals; and the dialogs' strength edits.

#include <array>
#include <vector>

#include "campaign/campaign_ui_hooks.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/package_summary.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "core/error_reporter.h"
#include "world/expr.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/vehicle_manager.h"

namespace {

// Stands in as take-off when the squads' home regions don't come down to one that ChooseTakeOff
// accepts.
constexpr UWord kAssemblyPoint = 13548;
// Compared with the whole flag word, not as a bit test: ChooseTakeOff leaves a take-off point with
// exactly these flags as it is.
constexpr ULong kUnsetFlags = 0x80000000u;
// Bounds the walk along the next links, so a chain that loops back on itself still ends.
constexpr int kEditWalkLimit = ALL_PACKAGES_MAX_WAYPOINTS;

// Roles come in blocks of eight, and clearing the low three bits gives the block's first role: 27
// becomes 24. Blocks 0 and 8 are the attacking squads, 16, 24 and 32 the escorts.
int PeGroup(int role) {
  return role & 0xF8;
}

// The statistics bin of a squad's aircraft (0 and 1 the RAF's two fighter families); -1 unknown.
SLong PeFamily(const PackageSquad& e) {
  const Squadron* unit = e.Squadron();
  if (unit == nullptr) return -1;
  return Vehicle_Manager.GetStatbin(unit->aircraftType);
}

// The region byte of a unit's home airfield (the top byte of its info record's flags); the whole
// flag word in flags.
UByte PeRegion(const PackageSquad& e, ULong* flags = nullptr) {
  // A unit or info record that can't be found gives region 0, which adds nothing when
  // ChooseTakeOff ORs the regions together.
  const Squadron* unit = e.Squadron();
  const ItemInfoRecord* info = unit == nullptr ? nullptr : Node_Data.ItemInfo(unit->airfield);
  if (flags != nullptr) *flags = info == nullptr ? 0 : info->flags;
  return info == nullptr ? 0 : static_cast<UByte>(info->flags >> 24);
}

// Calls fn on each waypoint from first along the next links, ending at link 0, a UID without a
// record or the walk limit. The link is read after fn returns, so fn must leave next usable.
template <class Fn>
void PeEachWaypoint(ULong first, Fn fn) {
  ULong uid = first;
  for (int n = 0; n < kEditWalkLimit && uid != 0; ++n) {
    InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) return;
    fn(*w);
    uid = static_cast<ULong>(w->next);
  }
}

void PeValidateCurrent() {
  GetCampaignUiHooks().validateCurrent();
}

}  // namespace

// ---- Raids and escorts ----

void Package::RebuildRaids(::RoleSet& out, ::RoleSet in) {
  ::RoleSet set = AssignEscorts(IsLuftwaffe() ? 8 : 0, in);
  set = AssignEscorts(16, set);
  set = AssignEscorts(24, set);
  set = AssignEscorts(32, set);
  // Set before the empty check, so the caller gets a role set even when there is nothing to sort.
  out = set;
  if (squads.Empty()) return;

  std::vector<PackageSquad>& e = squads.Entries();
  const int count = squads.Count();
  std::vector<int> order;
  // Maps an old squad index to its new one. If an escort at 0 is tied to the attacker at 1, the
  // new order is 1, 0 and this holds {1, 0}.
  std::vector<int> newIndex(static_cast<std::size_t>(count), -1);
  std::vector<char> taken(static_cast<std::size_t>(count), 0);
  // Escorts tied to the attack block they escort; one whose leader is missing is reported and
  // goes untied.
  std::vector<int> escorted(static_cast<std::size_t>(count), -1);
  for (int s = 0; s < count; ++s) {
    PackageSquad& q = e[static_cast<std::size_t>(s)];
    if (PeGroup(q.role) != 24 || (q.options & 4) == 0) continue;
    const InfoAirGrp* lead = PackageLeaderRecord(q.leader);
    // The escort's leader holds the UID of the attack leader it was given in AssignEscorts; the
    // entry itself has no such link.
    const SLong led = lead == nullptr ? EXPR_UNSET : lead->target.Value();
    int n = -1;
    if (led == EXPR_UNSET || led <= 0 || !FindSquadByLeader(static_cast<ULong>(led), n)) {
      _Error.SetErrorLocation("MISSMAN\\packages", __LINE__);
      _Error.AppendErrorText("Leader not in squad?\n");
      q.target = -1;
      continue;
    }
    escorted[static_cast<std::size_t>(s)] = n;
  }
  // Gives a squad its next place in the order. Entries stay where they are until the sort is
  // finished, so old indexes, including those in escorted, remain valid throughout.
  const auto move = [&](int s, int target) {
    PackageSquad& q = e[static_cast<std::size_t>(s)];
    q.target = static_cast<SByte>(target);
    newIndex[static_cast<std::size_t>(s)] = static_cast<int>(order.size());
    order.push_back(s);
    taken[static_cast<std::size_t>(s)] = 1;
  };
  const auto freeSquad = [&](int s) { return taken[static_cast<std::size_t>(s)] == 0; };
  // For each target the attackers go first, then the escorts tied to an attacker of that target.
  // An escort takes over its attacker's target number, whatever its own was.
  for (int i = 0; i < PACKAGE_TARGETS; ++i) {
    for (int s = 0; s < count; ++s) {
      const PackageSquad& q = e[static_cast<std::size_t>(s)];
      if (freeSquad(s) && q.role < 16 && q.target == i) move(s, i);
    }
    for (int s = 0; s < count; ++s) {
      const int led = escorted[static_cast<std::size_t>(s)];
      if (freeSquad(s) && led >= 0 && e[static_cast<std::size_t>(led)].target == i) move(s, i);
    }
    // Detached escorts with option 4 go with target 0, right after its own squads and in role
    // order; the later targets skip this step.
    if (i != 0) continue;
    for (int r = 16; r <= 23; ++r) {
      for (int s = 0; s < count; ++s) {
        const PackageSquad& q = e[static_cast<std::size_t>(s)];
        if (freeSquad(s) && q.role == r && (q.options & 4) != 0) move(s, 0);
      }
    }
  }
  // What is left has no attack target: group 24 escorts without a tie and detached escorts without
  // option 4 get -1, group 32 gets -3.
  for (int s = 0; s < count; ++s) {
    if (freeSquad(s) && PeGroup(e[static_cast<std::size_t>(s)].role) == 24 &&
        escorted[static_cast<std::size_t>(s)] < 0) {
      move(s, -1);
    }
  }
  for (int r = 16; r <= 23; ++r) {
    for (int s = 0; s < count; ++s) {
      const PackageSquad& q = e[static_cast<std::size_t>(s)];
      if (freeSquad(s) && q.role == r && (q.options & 4) == 0) move(s, -1);
    }
  }
  for (int s = 0; s < count; ++s) {
    if (freeSquad(s) && PeGroup(e[static_cast<std::size_t>(s)].role) == 32) move(s, -3);
  }
  // Whatever a damaged list holds beyond the known groups keeps its place after the rest.
  for (int s = 0; s < count; ++s) {
    // After this pass no squad is free, so newIndex holds no -1 and the sorted list has as many
    // entries as the old one.
    if (freeSquad(s)) move(s, e[static_cast<std::size_t>(s)].target);
  }

  std::vector<PackageSquad> sorted;
  sorted.reserve(static_cast<std::size_t>(count));
  for (int s : order) sorted.push_back(e[static_cast<std::size_t>(s)]);
  e = std::move(sorted);

  int walked = 0;
  // Waypoints still carry indexes into the old order. Each must be translated once: a second pass
  // through newIndex would point it at the wrong squad. Unset and out-of-range indexes are left
  // alone.
  PeEachWaypoint(route, [&](InfoWaypoint& w) {
    ++walked;
    const SLong s = WaypointSquadIndex(w);
    if (s != EXPR_UNSET && s >= 0 && s < count) {
      w.group.SetValue(newIndex[static_cast<std::size_t>(s)]);
    }
  });
  numWaypoints = static_cast<UWord>(walked);
  ResizeRaids();
  ChooseTakeOff();
}

::RoleSet Package::AssignEscorts(int group, ::RoleSet set) {
  if (group == 0) return FormRAFPackage(set);
  if (group == 8 || group == 16) return FormFlights(group, set);
  if (group != 24 && group != 32) return set;
  std::vector<PackageSquad>& e = squads.Entries();
  std::vector<int> attack;
  std::vector<int> escorts;
  for (int s = 0; s < squads.Count(); ++s) {
    const int g = PeGroup(e[static_cast<std::size_t>(s)].role);
    if (g == 8) attack.push_back(s);
    if (g == group) escorts.push_back(s);
  }
  const int c = static_cast<int>(attack.size());
  int n = static_cast<int>(escorts.size());
  if (c == 0) return set;
  // Escorts per attack squad, rounded up: 7 escorts for 3 attack squads give 3. With no escorts it
  // is 0, and the group's six roles are then taken out of the set.
  int d = (n + c - 1) / c;
  if (d > 6) {
    d = 6;
    // The escorts past six for each attack squad become Detached escorts.
    while (static_cast<int>(escorts.size()) > 6 * c) {
      PackageSquad& q = e[static_cast<std::size_t>(escorts.back())];
      q.role = 16;
      if (InfoAirGrp* lead = PackageLeaderRecord(q.leader)) lead->role.SetValue(16);
      escorts.pop_back();
    }
    n = 6 * c;
  }
  // Brings the group's roles in the set to exactly d, keeping those already chosen where possible.
  // For group 24 with only role 25 present and d of 3, roles 30 and 29 are added.
  int have = 0;
  for (int r = group + 1; r <= group + 6; ++r) have += set.Has(r) ? 1 : 0;
  for (int r = group + 6; r >= group + 1 && have < d; --r) {
    if (!set.Has(r)) {
      set.Add(r);
      ++have;
    }
  }
  for (int r = group + 6; r >= group + 1 && have > d; --r) {
    if (set.Has(r)) {
      set.Remove(r);
      --have;
    }
  }

  ::RoleSet working = set;
  // The number of attack squads that get the full d escorts; the rest get one fewer. With 7
  // escorts, 3 attack squads and d of 3 it is 1, giving 3 + 2 + 2. When the division is even it
  // equals c, and the reduction below doesn't happen.
  const int firstPart = n - (d - 1) * c;
  std::size_t next = 0;
  for (int j = 0; j < c; ++j) {
    // The highest role is dropped from the working copy alone, so the returned set still lists
    // every role in use.
    if (j == firstPart) {
      for (int r = group + 6; r >= group + 1; --r) {
        if (working.Has(r)) {
          working.Remove(r);
          break;
        }
      }
    }
    const PackageSquad& a = e[static_cast<std::size_t>(attack[static_cast<std::size_t>(j)])];
    for (int r = group + 6; r >= group + 1 && next < escorts.size(); --r) {
      if (!working.Has(r)) continue;
      PackageSquad& q = e[static_cast<std::size_t>(escorts[next++])];
      if (InfoAirGrp* lead = PackageLeaderRecord(q.leader)) {
        // RebuildRaids reads this UID back to find the attack squad an escort with option 4
        // belongs to.
        lead->target.SetValue(a.leader);
        lead->role.SetValue(r);
      }
      q.role = static_cast<UByte>(r);
      // The low six bits are kept. Bits 6 to 8 take the role's place in its group plus one, and
      // the bits from 9 up take the attack squad's number: role 30 with attack squad 1 gives 7 <<
      // 6 | 1 << 9, or 0x3C0.
      q.SetFormation(
          static_cast<UWord>(((r & 7) + 1) << 6 | (q.formation & 0x3F) | (j & 0x7F) << 9));
    }
  }
  return set;
}

// ---- Removals and strengths ----

int Package::RemoveSquad(int role) {
  const int first = FirstOfRole(role);
  if (first >= squads.Count()) return squads.Count();
  const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(first)];
  // Unit, role and target are copied out before the removal, because the entry they come from is
  // gone afterwards.
  const SLong unit = e.squadNum;
  const int exact = e.role;
  const UWord slotUID = TargetOfSquad(first);
  RemoveSquadEntry(first);
  AddSquad(-1, exact, slotUID, unit);
  return static_cast<int>(SummariseCurrentPackage());
}

// Matches the whole block of eight, so any role of a group will do. n is a ceiling: callers pass
// 100 to clear a group. Going from the back means a removal doesn't shift the entries still to be
// checked.
void Package::RemoveSquadsOfRole(int role, int n) {
  for (int s = squads.Count() - 1; s >= 0 && n > 0; --s) {
    if ((squads.Entries()[static_cast<std::size_t>(s)].role >> 3) != (role >> 3)) continue;
    RemoveSquadEntry(s);
    --n;
  }
}

// Bit 1 of flags selects statistics bin 0 and bit 2 selects bin 1. Squads of other bins, or whose
// unit is unknown, stay.
void Package::RemoveSquadsByClass(int flags, int n) {
  for (int s = squads.Count() - 1; s >= 0 && n > 0; --s) {
    const SLong bin = PeFamily(squads.Entries()[static_cast<std::size_t>(s)]);
    if (!((bin == 0 && (flags & 1) != 0) || (bin == 1 && (flags & 2) != 0))) continue;
    RemoveSquadEntry(s);
    --n;
  }
}

// current and requested count in steps of three squads: going from 1 to 3 asks for a strength of
// -6, going from 3 to 1 removes up to six squads. The first squad's details are saved first, since
// the removals may take it away.
void Package::SetRoleStrength(int role, SLong current, SLong requested, SLong aircraft) {
  SLong unit = 0;
  Profile::BetterRule rule = 0xFFFF;
  UByte options = 0;
  const int first = FirstOfRole(role);
  if (first < squads.Count()) {
    const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(first)];
    unit = e.squadNum;
    role = e.role;
    rule = static_cast<Profile::BetterRule>(TypeFlags());
    if (role > 16) options = e.options;
  }
  if (current <= 0) RemoveSquadsOfRole(role, 100);
  const SLong diff = requested - current;
  if (diff > 0) {
    AddSquadsForStrength(-3 * diff, role, 0, rule, nullptr);
  } else if (diff < 0) {
    RemoveSquadsOfRole(role, static_cast<int>(-3 * diff));
  }
  // A request of zero steps can still carry a number of aircraft, which is added after the group
  // has been reduced.
  if (requested <= 0 && aircraft > 0) AddSquadsForStrength(aircraft, role, unit, rule, nullptr);
  // Added squads and those that stayed end up with the same options.
  SetRoleOptions(PeGroup(role), options);
  PeValidateCurrent();
}

void Package::SetRoleOptions(int group, UByte options) {
  for (PackageSquad& e : squads.Entries()) {
    if (PeGroup(e.role) == group) e.options = options;
  }
}

// Shares the attack squads out in list order, each target taking the rounded-up share of what
// remains: 7 squads over 3 targets go 3, 2, 2. Only target numbers change; RebuildRaids has to
// follow to put the list in target order.
void Package::AssignAttackTargets(int targetCount) {
  if (duty < LW_DUTY_FIRST || targetCount <= 0) return;
  if (targetCount > PACKAGE_TARGETS) targetCount = PACKAGE_TARGETS;
  std::vector<PackageSquad*> attack;
  for (PackageSquad& e : squads.Entries()) {
    if (PeGroup(e.role) == 8) attack.push_back(&e);
  }
  if (attack.empty()) return;
  std::size_t next = 0;
  for (int t = 0; t < targetCount; ++t) {
    const std::size_t remaining = attack.size() - next;
    const std::size_t slots = static_cast<std::size_t>(targetCount - t);
    const std::size_t take = (remaining + slots - 1) / slots;
    for (std::size_t i = 0; i < take && next < attack.size(); ++i) {
      attack[next++]->target = static_cast<SByte>(t);
    }
  }
}

void Package::RecountTargets() {
  // Targets count up to the first empty slot. With none, AssignAttackTargets returns at once and
  // the squads keep their old target numbers.
  int n = 0;
  while (n < PACKAGE_TARGETS && targets[static_cast<std::size_t>(n)].group != 0) ++n;
  AssignAttackTargets(n);
}

::RoleSet Package::RoleSet() const {
  ::RoleSet set;
  if (duty < LW_DUTY_FIRST) return set;
  for (const PackageSquad& e : squads.Entries()) set.Add(e.role);
  return set;
}

// An RAF package keeps the take-off it has, or takes its first squad's airfield. A Luftwaffe
// package compares the home regions of its squads, kept as bits: attackers from 0x10 with escorts
// from 0x20 combine to 0x30, which is no single region, so the assembly point is used.
UWord Package::ChooseTakeOff() {
  if (squads.Empty()) return static_cast<UWord>(takeOff);
  const std::vector<PackageSquad>& e = squads.Entries();
  if (!IsLuftwaffe()) {
    if (takeOff == 0) {
      const Squadron* unit = e[0].Squadron();
      if (unit != nullptr) takeOff = unit->airfield;
    }
    return static_cast<UWord>(takeOff);
  }
  UByte escortRegion = 0;
  UByte attackRegion = 0;
  for (const PackageSquad& q : e) {
    if (q.role > 15) {
      escortRegion = static_cast<UByte>(escortRegion | PeRegion(q));
    } else {
      attackRegion = static_cast<UByte>(attackRegion | PeRegion(q));
    }
  }
  const ItemInfoRecord* current =
      takeOff > 0 && takeOff < 0x4000 ? Node_Data.ItemInfo(static_cast<UWord>(takeOff)) : nullptr;
  if (current != nullptr && current->flags == kUnsetFlags) return static_cast<UWord>(takeOff);
  const auto combined = static_cast<UByte>(escortRegion | attackRegion);
  // An attack region with bit 0x80 avoids the assembly point even when the regions are mixed.
  if ((attackRegion & 0x80) == 0 && combined != 0x10 && combined != 0x20 && combined != 0x40) {
    takeOff = kAssemblyPoint;
    return kAssemblyPoint;
  }
  const UByte currentRegion = current == nullptr ? 0 : static_cast<UByte>(current->flags >> 24);
  // A take-off already in the right region is kept. Otherwise the first attack squad based in one
  // of the combined regions supplies its airfield; its unit can't be null there, as that would
  // have given region 0.
  if (combined != currentRegion) {
    for (const PackageSquad& q : e) {
      if (q.role > 15 || (PeRegion(q) & combined) == 0) continue;
      takeOff = q.Squadron()->airfield;
      break;
    }
  }
  return static_cast<UWord>(takeOff);
}

// Turns back the squads with a status below 20 and sets them to 19. Those at 14 or less go
// straight to their landing waypoint; the others join the route home at a dispersal point unless
// they are already heading for it or a later waypoint.
void Package::RecallSquads() {
  ULong fighterDispersal = 0;
  ULong bomberDispersal = 0;
  std::vector<ULong> order;
  PeEachWaypoint(route, [&](InfoWaypoint& w) {
    order.push_back(w.UID());
    const SLong kind = WaypointKind(w);
    if (kind == WP_FIGHTER_DISPERSAL) fighterDispersal = w.UID();
    if (kind == WP_BOMBER_DISPERSAL) bomberDispersal = w.UID();
  });
  // Without a fighter dispersal, escorts use the bomber one; attackers fall back the other way
  // where their waypoint is chosen.
  const ULong a = fighterDispersal != 0 ? fighterDispersal : bomberDispersal;
  const ULong b = bomberDispersal;
  const auto placeOf = [&order](ULong uid) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == uid) return static_cast<int>(i);
    }
    return -1;
  };
  const int aPlace = placeOf(a);
  for (PackageSquad& e : squads.Entries()) {
    if (e.status >= 20) continue;
    // The old status decides the way home, so it is saved before SetStatus overwrites it.
    const UByte was = e.status;
    InfoAirGrp* lead = PackageLeaderRecord(e.leader);
    if (lead != nullptr) {
      lead->target.SetValue(0);
      lead->attacker.SetValue(0);
    }
    e.SetStatus(19);
    if (lead == nullptr) continue;
    if (was <= 14) {
      if (e.landingWP != 0) lead->route = e.landingWP;
      continue;
    }
    const int place = placeOf(static_cast<ULong>(lead->route));
    // With the dispersal fifth on the route, a squad heading for the seventh waypoint carries on,
    // while one heading for the third is sent to the dispersal. A waypoint not on the route has
    // place -1 and is redirected too.
    if (aPlace >= 0 && place >= aPlace) continue;
    const ULong to = e.role < 16 && b != 0 ? b : a;
    if (to != 0) lead->route = static_cast<SLong>(to);
  }
}

void Package::SetRouteGlobals() {
  // Global variables are shared between packages, so this package's take-off goes in before its
  // route is evaluated.
  SetGlobalVar(1, takeOff);
  FixRecursiveWaypoints(route);
  EvalRoutePositions(route);
}

// ---- The dialogs' strength edits ----

void Package::SetUnitStrength(int roleGroup, SLong n) {
  const int first = FirstOfRole(roleGroup);
  if (first >= squads.Count()) return;
  const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(first)];
  const int role = e.role;
  const SLong unit = e.squadNum;
  const auto rule = static_cast<Profile::BetterRule>(TypeFlags());
  RemoveSquadsOfRole(role, 100);
  AddSquadsForStrength(10 * n + 10, role, unit, rule, nullptr);
  SummariseCurrentPackage();
}

// Kind 16 means bin 0, any other kind bin 1. A family down to a single squad of fewer than 12
// aircraft is removed and asked for afresh. The result tells whether the family had squads before
// that.
bool Package::RefillLoneFamily(int kind) {
  const SLong bin = kind == 16 ? 0 : 1;
  int count = 0;
  bool small = false;
  for (const PackageSquad& e : squads.Entries()) {
    if (PeFamily(e) != bin) continue;
    ++count;
    if (e.AircraftCount() < 12) small = true;
  }
  if (count == 1 && small) {
    RemoveSquadsByClass(bin == 0 ? 1 : 2, 100);
    AddSquadsForStrength(-1, static_cast<int>(duty), 0, kind == 16 ? 13 : 14, nullptr);
  }
  return count != 0;
}

// familyBits names one family (1 or 2) or both (3). With both, squads are added or removed one at
// a time to even out the two; with one, a reduction takes squads of the other family first.
void Package::SetFamilyStrength(int familyBits, SLong oldCount, SLong newCount, SLong aircraft) {
  const auto countOf = [this](SLong bin) {
    int n = 0;
    for (const PackageSquad& e : squads.Entries()) n += PeFamily(e) == bin ? 1 : 0;
    return n;
  };
  const int role = static_cast<int>(duty);
  if (oldCount <= 0) {
    RemoveSquadsByClass(familyBits & 3, 100);
    oldCount = 0;
  }
  SLong diff = newCount - oldCount;
  if ((familyBits & 3) == 3) {
    // The bins are recounted for each step. Starting from 2 and 4, the first two additions go to
    // bin 0; at 4 and 4 the tie goes to bin 1.
    for (; diff > 0; --diff) {
      const bool bin0 = countOf(0) < countOf(1);
      AddSquadsForStrength(-1, role, 0, bin0 ? 5 : 6, nullptr);
    }
    for (; diff < 0; ++diff) {
      const bool bin0 = countOf(0) > countOf(1);
      RemoveSquadsByClass(bin0 ? 1 : 2, 1);
    }
  } else if (diff > 0) {
    AddSquadsForStrength(-diff, role, 0, static_cast<Profile::BetterRule>(familyBits), nullptr);
  } else if (diff < 0) {
    const int other = (familyBits & 1) != 0 ? 2 : 1;
    const int others = countOf(other == 1 ? 0 : 1);
    const int d = static_cast<int>(-diff);
    if (others > 0) {
      // Reducing by 3 with 2 squads of the other family present removes both of those and then one
      // of the named family.
      if (d >= others) {
        RemoveSquadsByClass(other, others);
        RemoveSquadsByClass(familyBits & 3, d - others);
      } else {
        RemoveSquadsByClass(other, d);
      }
    } else {
      RemoveSquadsByClass(familyBits & 3, d);
    }
  }
  if (newCount <= 0 && aircraft > 0) {
    const auto rule = static_cast<Profile::BetterRule>(aircraft == 1 ? familyBits : familyBits + 8);
    AddSquadsForStrength(aircraft, role, 0, rule, nullptr);
  }
}

// Rebuilds the attack group for types 7 to 11. Escort options and present strength must be read
// before the old squads go; targets, raid order and schedule are then worked out again for the new
// ones.
void Package::SetAttackType(int typeNumber) {
  struct TypeDuty {
    ULong bit;
    SLong duty;
  };
  static constexpr std::array<TypeDuty, 5> kTypes = {
      {{0x400, 11}, {0x800, 11}, {0x4000, 12}, {0x8000, 12}, {0x2000, 12}}};
  if (!IsLuftwaffe() || typeNumber < 7 || typeNumber > 11) return;
  const TypeDuty& t = kTypes[static_cast<std::size_t>(typeNumber - 7)];
  Profile::BetterRule flags = t.bit;
  if (RoleHasOption4(16)) flags |= 0x80;
  if (RoleHasOption4(24)) flags |= 0x40;
  SummariseCurrentPackage();
  const GroupSummary& attack = Package_Summary.attack;
  SLong strength;
  // Without a single size, more than two units are rounded down to threes and passed as a negative
  // count, so 7 become -6. One or two units count as ten aircraft each.
  if (attack.size == -1 && attack.units > 2) {
    strength = -3 * (attack.units / 3);
  } else if (attack.size == -1) {
    strength = 10 * attack.units;
  } else {
    strength = attack.size;
  }
  duty = t.duty;
  // Duties 11 and 12 lie in the same block of roles, so this clears the old attack squads even
  // when the duty has just changed.
  RemoveSquadsOfRole(static_cast<int>(duty), 100);
  AddSquadsForStrength(strength, static_cast<int>(duty), 0, flags, nullptr);
  RecountTargets();
  ::RoleSet set = RoleSet();
  RebuildRaids(set, set);
  Reschedule(targetTime, 0, true);
}
