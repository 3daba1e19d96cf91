// The current-package summary of the task dialogs.

#include "campaign/package_summary.h"

#include <algorithm>

#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/unit_search.h"
#include "world/vehicle_manager.h"

// Both summaries write this one object. SummariseCurrentPackageFlights resets and refills group16
// and group24, which SummariseCurrentPackage also uses, so those two groups show whichever side
// was summarised last.
PackageSummary Package_Summary;

namespace {

constexpr SLong kLwSquadRoom = 96;
constexpr SLong kRafSquadRoom = 32;
constexpr SLong kDutyWithSlowSupply = 10;

// Null when CurrPackage is outside 0 to PACKAGE_COUNT - 1, so callers must test it before use.
const Package* PsCurrent() {
  const int n = Campaign_Packages.state.CurrPackage;
  return n >= 0 && n < PACKAGE_COUNT ? &Campaign_Packages.pack[static_cast<std::size_t>(n)]
                                     : nullptr;
}

// Adds one squad to a group. The first squad below smallBelow is kept as a bare size; a second
// small one turns both into units, and once size is -1 each further squad adds one unit whatever
// its strength. With smallBelow 10, squads of 6, 4 and 20 give size 6, then size -1 with 2 units,
// then 3 units. With flights set, a small squad counted earlier still gets its own unit when a
// full one follows.
void PsCount(GroupSummary& g, const PackageSquad& s, SLong smallBelow, bool flights) {
  const SLong k = s.AircraftCount();
  g.aircraft += k;
  g.lastSquadNum = s.squadNum;
  if (g.size == -1) {
    ++g.units;
  } else if (k < smallBelow) {
    if (g.size == 0) {
      g.size = k;
    } else {
      g.size = -1;
      g.units += 2;
    }
  } else {
    if (flights && g.size > 0) ++g.units;
    g.size = -1;
    ++g.units;
  }
}

// Leaves strength and fullUnits alone; the availability functions overwrite those.
void PsResetCounts(GroupSummary& g) {
  g.roles.fill(0);
  g.size = 0;
  g.aircraft = 0;
  g.units = 0;
  g.formation = 0;
  g.lastSquadNum = 0;
}

// -1 stands for a squad without a unit or with an empty slot (number 0).
SLong PsTypeOf(const PackageSquad& s) {
  const Squadron* unit = Node_Data[s.squadNum];
  return unit != nullptr && unit->number != 0 ? UnitTypeNumber(*unit) : -1;
}

// Folds one more type into the common one. The first type is taken as it is, and a different one
// turns the result into 255, which then stays because no real type equals it.
void PsMixType(SLong& common, bool& first, SLong type, bool free) {
  if (free || (!first && common != type)) {
    common = SUMMARY_TYPE_FREE;
  } else if (first) {
    common = type;
  }
  first = false;
}

// Appends to a -1 ended list; a full list keeps its closing -1.
template <std::size_t N>
void PsAppend(std::array<SLong, N>& list, std::size_t& n, SLong type) {
  if (n + 1 >= N) return;
  list[n++] = type;
  list[n] = -1;
}

// Both fields are needed: a group counted in units has size -1, one with a single small unit has
// units 0.
bool PsEmpty(const GroupSummary& g) {
  return g.size == 0 && g.units == 0;
}

}  // namespace

bool GruppenAvailability(const GroupSummary& group, SLong typeA, SLong typeB, SLong& strength,
                         SLong& fullUnits, bool own) {
  const bool escorts = typeB == SUMMARY_ESCORTS;
  const SLong d = escorts ? 36 : 30;
  const Package* p = PsCurrent();
  const SLong duty = p != nullptr ? p->duty : 0;
  // For duty 10 only units of a Geschwader marked slowSupply qualify, for other duties only
  // unmarked ones; escorts always come from the unmarked.
  const bool slowSupplyOnly = !escorts && duty == kDutyWithSlowSupply;

  // The package's own share.
  SLong ownStrength = 0;
  SLong ownUnits = 0;
  // Three units stand for one Gruppe of at least d serviceable aircraft. A share of more than two
  // units is taken as it is; a smaller one is judged by the strength of the group's last squad.
  if (own && !PsEmpty(group)) {
    if (group.units > 2) {
      ownUnits = group.units;
    } else {
      const Squadron* g = Node_Data[group.lastSquadNum];
      const SLong s = g != nullptr ? g->serviceable : 0;
      if (s >= d) {
        ownUnits = 3;
      } else {
        ownStrength = s;
      }
    }
  }

  ULong mask = 0;
  // Numbers outside 0 to 30 give no bit, so -1, 254 and 255 match no unit and cannot shift too
  // far.
  auto bit = [](SLong t) { return t >= 0 && t < 31 ? 1u << t : 0u; };
  if (typeA == SUMMARY_TYPE_FREE) {
    mask = escorts ? bit(6) | bit(7) : bit(9) | bit(10) | bit(11);
  } else {
    mask = bit(typeA) | (escorts ? 0u : bit(typeB));
  }

  SLong best = ownStrength;
  SLong whole = ownUnits;
  for (const Squadron& g : Node_Data.squadrons) {
    if (g.number == 0 || g.IsRAF() || g.notArrived != 0) continue;
    if ((bit(UnitTypeNumber(g)) & mask) == 0) continue;
    const Geschwader* w = Node_Data.GeschwaderOf(g);
    const UByte slow = w != nullptr ? w->slowSupply : 0;
    if (slow != (slowSupplyOnly ? 1 : 0)) continue;
    if (g.serviceable >= d) {
      whole += 3;
    } else {
      best = std::max<SLong>(best, g.serviceable);
    }
  }
  // Whole units win over a single strength. Failing those, the best Gruppe is split into thirds of
  // d: with d 30, 25 aircraft give 75 / 30 = 2 units, while 9 give 27, too few, and stay a
  // strength of 9.
  if (whole > 0) {
    best = -1;
  } else if (3 * best >= d) {
    whole = 3 * best / d;
    best = -1;
  }
  // The slow supply duty offers one small unit of at most 3 aircraft, never whole units.
  if (slowSupplyOnly && (whole > 0 || best > 3)) {
    best = 3;
    whole = 0;
  }
  if (best == -1) {
    const SLong room =
        ownStrength / 10 + ownUnits - Campaign_Packages.CountSquads(2) + kLwSquadRoom;
    whole = std::min(whole, room);
  }
  strength = best;
  fullUnits = whole;
  // A group counted in units needs that many whole ones, a small group needs its size or any whole
  // unit, and an empty group is content with anything.
  if (group.size == -1) return whole >= group.units;
  if (group.size > 0) return strength >= group.size || whole > 0;
  return whole > 0 || strength > 0;
}

void SquadronAvailability(const GroupSummary& group, SLong binA, SLong binB, SLong& strength,
                          SLong& fullUnits, bool own) {
  // These starting values are the result when no squadron matches.
  strength = own ? group.size : 0;
  fullUnits = own ? group.units : 0;
  bool first = true;
  for (const Squadron& s : Node_Data.squadrons) {
    if (s.number == 0 || !s.IsRAF() || s.groundedMark != 0) continue;
    const SLong bin = Vehicle_Manager.GetStatbin(s.aircraftType);
    if (binA != SUMMARY_TYPE_FREE && bin != binA && bin != binB) continue;
    if (first) {
      strength = s.serviceable;
      first = false;
    } else {
      strength = -1;
      ++fullUnits;
    }
  }
  if (strength == -1) {
    fullUnits = std::min(fullUnits, group.units - Campaign_Packages.CountSquads(1) + kRafSquadRoom);
  }
}

SLong SummariseCurrentPackage() {
  PackageSummary& s = Package_Summary;
  const Package* p = PsCurrent();
  s.targetsInUse = 0;
  for (GroupSummary* g : {&s.attack, &s.group16, &s.group24, &s.group32, &s.escorts})
    PsResetCounts(*g);
  s.attackTypes.fill(-1);
  s.escortTypes.fill(-1);
  if (p == nullptr) {
    s.duty = 0;
    return 0;
  }
  // Without a main target the count stays 0, even if secondaries are set.
  if (p->targets[0].uid != 0) {
    s.targetsInUse = 1;
    for (int j = 1; j < PACKAGE_TARGETS; ++j) {
      if (p->targets[static_cast<std::size_t>(j)].uid != 0) ++s.targetsInUse;
    }
  }

  bool firstAttack = true;
  bool firstEscort = true;
  for (const PackageSquad& e : p->squads.Entries()) {
    if (e.squadNum == 0) continue;
    GroupSummary* g = nullptr;
    // Clearing the low three bits leaves the group base: role 26 belongs to group 24 and marks
    // roles[2]. The test against the duty comes first, so a role equal to the duty counts as
    // attack.
    const int group = e.role & 0xF8;
    if (e.role == p->duty) {
      g = &s.attack;
    } else if (group == 16) {
      g = &s.group16;
    } else if (group == 24) {
      g = &s.group24;
    } else if (group == 32) {
      g = &s.group32;
    }
    if (g == nullptr) continue;
    if (g != &s.attack) {
      // Must run before PsCount, which ends the empty state that marks the first squad.
      if (g->size == 0 && g->units == 0) g->formation = e.formation;
      g->roles[static_cast<std::size_t>(e.role & 7)] = 1;
      PsMixType(s.escortTypes[0], firstEscort, PsTypeOf(e), s.escortTypeFree != 0);
    } else {
      PsMixType(s.attackTypes[0], firstAttack, PsTypeOf(e), s.attackTypeFree != 0);
    }
    PsCount(*g, e, 10, false);
  }

  // Attack alternatives.
  SLong strength = 0;
  SLong fullUnits = 0;
  const SLong common = s.attackTypes[0];
  std::size_t n = 1;
  // The free choice covers types 9 to 11 only, so the package's own share counts only when its
  // common type is at least 9.
  if (common != SUMMARY_TYPE_FREE &&
      GruppenAvailability(s.attack, SUMMARY_TYPE_FREE, -1, strength, fullUnits, common >= 9)) {
    PsAppend(s.attackTypes, n, SUMMARY_TYPE_FREE);
  }
  for (SLong t : {9, 11, 8, 10, 7}) {
    if (t != common && GruppenAvailability(s.attack, t, t, strength, fullUnits, false)) {
      PsAppend(s.attackTypes, n, t);
    }
  }
  GruppenAvailability(s.attack, common, common, s.attack.strength, s.attack.fullUnits, true);

  // The escorts together.
  GroupSummary& all = s.escorts;
  // Merges three groups into one size or unit count. Return escorts of size 6, attached ones of
  // size 4 and detached ones of 3 units give 1 + 3 units, and the leftover size 6 adds one more: 5
  // units, size -1.
  if (s.group32.size > 0) {
    all.size = s.group32.size;
  } else {
    all.units = s.group32.units;
  }
  for (const GroupSummary* g : {&s.group24, &s.group16}) {
    if (g->size > 0) {
      if (all.size == 0 && all.units == 0) {
        all.size = g->size;
      } else {
        ++all.units;
      }
    } else {
      all.units += g->units;
    }
  }
  if (all.size > 0 && all.units > 0) ++all.units;
  if (all.units > 0) all.size = -1;
  all.aircraft = s.group32.aircraft + s.group24.aircraft + s.group16.aircraft;

  // Escort alternatives.
  n = 1;
  // The flag set here is not cleared by this function, so later summaries treat the escorts as
  // free too.
  if (s.escortTypes[0] == SUMMARY_TYPE_FREE) {
    s.escortTypeFree = 1;
  } else if (all.size != 0 || all.units != 0) {
    PsAppend(s.escortTypes, n, SUMMARY_TYPE_FREE);
  } else {
    s.escortTypes[0] = 6;
  }
  const SLong other = s.escortTypes[0] == 6 ? 7 : 6;
  if (GruppenAvailability(all, other, SUMMARY_ESCORTS, strength, fullUnits, false)) {
    PsAppend(s.escortTypes, n, other);
  }
  // A free list ends as 255, 6, 7, -1 at the longest, which just fills its four places.
  if (s.escortTypes[0] == SUMMARY_TYPE_FREE &&
      GruppenAvailability(all, 7, SUMMARY_ESCORTS, strength, fullUnits, false)) {
    PsAppend(s.escortTypes, n, 7);
  }
  const SLong escortType = s.escortTypes[0] == -1 ? SUMMARY_TYPE_FREE : s.escortTypes[0];
  GruppenAvailability(all, escortType, SUMMARY_ESCORTS, s.group24.strength, s.group24.fullUnits,
                      true);

  s.duty = p->duty;
  return s.duty;
}

void SummariseCurrentPackageFlights() {
  PackageSummary& s = Package_Summary;
  PsResetCounts(s.group16);
  PsResetCounts(s.group24);
  const Package* p = PsCurrent();
  if (p != nullptr) {
    for (const PackageSquad& e : p->squads.Entries()) {
      if (e.squadNum == 0) continue;
      const Squadron* unit = Node_Data[e.squadNum];
      const SLong bin = unit != nullptr && unit->number != 0
                            ? Vehicle_Manager.GetStatbin(unit->aircraftType)
                            : -1;
      // Squads without a valid unit have bin -1 and so land in group24.
      GroupSummary& g = bin == 0 ? s.group16 : s.group24;
      g.roles[static_cast<std::size_t>(e.role & 7)] = 1;
      PsCount(g, e, 12, true);
    }
  }
  SquadronAvailability(s.group16, 0, 0, s.group16.strength, s.group16.fullUnits, true);
  SquadronAvailability(s.group24, 1, 1, s.group24.strength, s.group24.fullUnits, true);
}
