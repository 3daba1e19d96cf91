// A package's raid table: which squads form which raid, how many records the squads need, and
// the raids an RAF player sees of a Luftwaffe package.

#include <algorithm>
#include <set>

#include "campaign/packages.h"

namespace {
int RaidRoleGroup(int role) {
  return role & 0xF8;
}

// A record in use ends no table.
Raid MadeRaidRecord(int count) {
  Raid r{};
  r.number = static_cast<UWord>(count);
  r.firstSquad = RAID_UNUSED;
  r.samples[0][1] = -1;
  return r;
}
}  // namespace

int Package::RaidOfSquad(int n) const {
  int raid = 0;
  for (std::size_t b = 1; b < raids.size() && raids[b].firstSquad != RAID_UNUSED; ++b) {
    if (raids[b].firstSquad > n) break;
    raid = static_cast<int>(b);
  }
  return raid;
}

int Package::LastSquadOfRaid(int r) const {
  const std::size_t next = static_cast<std::size_t>(r) + 1;
  const int start = r >= 0 && next < raids.size() ? raids[next].firstSquad : RAID_UNUSED;
  return std::min(squads.Count(), start) - 1;
}

int Package::SeenAircraftOfRaid(int r) const {
  int seen = 0;
  const int last = LastSquadOfRaid(r);
  for (int i = 0; i <= last && i < squads.Count(); ++i) {
    const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
    if (RaidOfSquad(i) == r && (e.aircraft & (1u << 29)) != 0) seen += e.InAirCount();
  }
  return seen;
}

int Package::ResizeRaids() {
  std::set<int> attackTargets;
  std::set<int> detachedRoles;
  bool attached = false;
  bool returning = false;
  for (const PackageSquad& e : squads.Entries()) {
    const int g = RaidRoleGroup(e.role);
    if (e.role < 8 || g == 8) attackTargets.insert(e.target);
    if (g == 16) detachedRoles.insert(e.role);
    if (g == 24) attached = true;
    if (g == 32) returning = true;
  }
  int c = static_cast<int>(attackTargets.size() + detachedRoles.size()) + (attached ? 1 : 0) +
          (returning ? 1 : 0);
  // Raid codes hold 32 raids; a list of squads none of whose groups count still is one raid.
  c = std::clamp(c, squads.Empty() ? 0 : 1, PACKAGE_MAX_RAIDS);
  std::vector<Raid> table(static_cast<std::size_t>(c) + 1, MadeRaidRecord(c));
  // With no raid the one record is the end record, which keeps its count.
  if (!raids.empty() && c > 0) {
    table[0].number = raids[0].number;
    table[0].detection = raids[0].detection;
    table[0].firstSquad = raids[0].firstSquad;
  } else if (c > 0) {
    // A first table: raid 0 is in use from squad 0 and waits for its number from the counter
    // (the count would pass for a number, and RAF tables are not rebuilt to clear it).
    table[0].number = 0;
    table[0].firstSquad = 0;
  }
  raids = std::move(table);
  return BuildRaids(false, false);
}

int Package::BuildRaids(bool splitByTarget, bool splitDetached) {
  if (Campaign_Packages.state.PlayerSide != 1 || duty < LW_DUTY_FIRST || raids.empty()) return 1;
  // The last record ends the table and raid codes hold 32 raids: a list with more changes than
  // the table has raids leaves the rest in the last raid.
  const int last = std::min(static_cast<int>(raids.size()) - 2, PACKAGE_MAX_RAIDS - 1);
  const int count = squads.Count();
  int k = 0;
  int m = 0;
  int currentTarget = count > 0 ? squads.Entries()[0].target : 0;
  int currentGroup = 8;
  auto writeStart = [this](int raid, int i) {
    Raid& r = raids[static_cast<std::size_t>(raid)];
    if (r.firstSquad == RAID_UNUSED) r.number = 0;
    r.firstSquad = static_cast<UByte>(i);
  };
  // Raids counted for targets that were not split off stay empty, starting where the next
  // group does. In a full table this also holds when no raid is left for that group: its squads
  // go to the last raid rather than back to the first one.
  auto fillEmpty = [&](int i) {
    for (int r = m + 1; r <= k; ++r) {
      raids[static_cast<std::size_t>(r)].firstSquad = static_cast<UByte>(i);
      raids[static_cast<std::size_t>(r)].number = 0;
    }
    m = k + 1;
  };
  for (int i = 0; i < count; ++i) {
    const PackageSquad& e = squads.Entries()[static_cast<std::size_t>(i)];
    const int r = e.role;
    const int g = RaidRoleGroup(r);
    if (g == 8) {
      if (e.target == currentTarget) continue;
      currentTarget = e.target;
      if (k >= last) continue;
      ++k;
      if (!splitByTarget) continue;
      m = k;
      writeStart(k, i);
    } else if (g == 16) {
      if (currentGroup == r) continue;
      const int was = currentGroup;
      currentGroup = r;
      if (was == 8) fillEmpty(i);
      if (k >= last) continue;
      ++k;
      writeStart(k, i);
    } else if (g == 24) {
      if (e.target >= 0 || currentGroup == 24) continue;
      const int was = currentGroup;
      currentGroup = 24;
      if (!splitDetached) {
        if (k < last) ++k;
        continue;
      }
      // Only raids counted for attack targets are filled: the escorts' raids are written.
      if (was == 8) fillEmpty(i);
      if (k >= last) continue;
      ++k;
      writeStart(k, i);
    } else if (g == 32) {
      if (currentGroup == 32) continue;
      const int was = currentGroup;
      currentGroup = 32;
      if (was == 8) fillEmpty(i);
      if (k >= last) continue;
      ++k;
      writeStart(k, i);
    }
  }
  for (int r = 0; r <= k; ++r) {
    Raid& raid = raids[static_cast<std::size_t>(r)];
    const int first = raid.firstSquad;
    if (first < count) raid.diaryLink = squads.Entries()[static_cast<std::size_t>(first)].diaryLink;
  }
  return k + 1;
}
