// The list-wide package operations: free slots, what a UID names, labels, waypoint room, unit
// and target searches, the planner's statistics and the raid numbers.

#include <algorithm>

#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "world/unique_id.h"

namespace {
// A finished package keeps a nonzero status, so both values have to be excluded here. Several
// searches below test only for status 0 and therefore still include finished packages.
bool PkgListInUse(const Package& p) {
  return p.status != 0 && p.status != PACKAGE_FINISHED;
}

// The target slots up to the first empty UID, at most ten.
template <class Fn>
void PkgListEachTarget(const Package& p, Fn fn) {
  for (const TargetRef& t : p.targets) {
    if (t.uid == 0) break;
    fn(t.uid);
  }
}
}  // namespace

// Prefers a slot with status 0. Only when there is none does it take the first package without a
// route, such as a finished one, because Package::Finish sets route to 0. Returns -1 when every
// package has both a status and a route.
int PackageList::FindFreePackage() const {
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    if (pack[static_cast<std::size_t>(n)].status == 0) return n;
  }
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    if (pack[static_cast<std::size_t>(n)].route == 0) return n;
  }
  return -1;
}

// Accepts either a raid code or the UID of a squad's leader. The outputs are written only on
// success, so a caller's values survive a false return.
bool PackageList::FindUID(ULong uid, int& package, int* squad) const {
  if ((uid & RAID_CODE_BIT) != 0) {
    // The code holds the raid in bits 0 to 4 and the package in bits 5 to 13. The 9-bit mask keeps
    // p within 0 to 511, so the index needs no range check.
    const int p = static_cast<int>((uid >> 5) & 0x1FF);
    const int r = static_cast<int>(uid & 0x1F);
    const Package& pk = pack[static_cast<std::size_t>(p)];
    // A code may outlive its raid: a raid the table no longer holds names nothing, nor raid 0 of
    // a table left with only its end record.
    if (r >= pk.RaidCount()) return false;
    package = p;
    if (squad != nullptr) *squad = r == 0 ? 0 : pk.raids[static_cast<std::size_t>(r)].firstSquad;
    return true;
  }
  const InfoAirGrp* leader = PackageLeaderRecord(uid);
  // From here the UID has to be a leader's: its record points back to the package, and the squad
  // list must still name that leader.
  if (leader == nullptr || leader->package == nullptr) return false;
  const Package& pk = *static_cast<const Package*>(leader->package);
  const int p = IndexOf(pk);
  if (p < 0) return false;
  int n = 0;
  if (!pk.FindSquadByLeader(uid, n)) return false;
  package = p;
  if (squad != nullptr) *squad = n;
  return true;
}

// The letter depends on who is looking: with PlayerSide 1 a Luftwaffe raid shows H once detected
// and X before that. A raid number outside the table counts as undetected.
const char* PackageList::LabelFormat(int package, int raid) const {
  if (package < 0 || package >= PACKAGE_COUNT) return "F%03i";
  const Package& p = pack[static_cast<std::size_t>(package)];
  if (p.duty < LW_DUTY_FIRST) return "F%03i";
  if (state.PlayerSide != 1) return "R%03i";
  const bool detected = raid >= 0 && static_cast<std::size_t>(raid) < p.raids.size() &&
                        p.raids[static_cast<std::size_t>(raid)].detection != 0;
  return detected ? "H%03i" : "X%03i";
}

// Packs two labels into one value, uidA in the low 16 bits and uidB in the high 16. A UID that
// names no package squad goes in unchanged.
SLong PackageList::LabelCode(ULong uidA, ULong uidB) const {
  auto code = [this](ULong uid, bool& found, int& p, int& r) {
    found = false;
    if (uid > 0x3FFF || GetBandFromUID(static_cast<UniqueID>(uid)) != PACKAGE_UID_BAND) return;
    int s = 0;
    if (!FindUID(uid, p, &s)) return;
    r = pack[static_cast<std::size_t>(p)].RaidOfSquad(s);
    found = true;
  };
  bool found = false;
  int p = 0;
  int r = 0;
  code(uidA, found, p, r);
  // Package 3, raid 1 gives 3 + 512 + 0x8200 = 0x8403.
  ULong result = found ? static_cast<ULong>(p + r * 512 + 0x8200) : uidA;
  code(uidB, found, p, r);
  if (found) {
    // Subtracting 0x7E000000 modulo 2^32 is the same as adding 0x82000000, the low half's 0x8200
    // moved up 16 bits. Package 3, raid 1 thus adds 0x84030000.
    result += (static_cast<ULong>(r) << 25) + (static_cast<ULong>(p) << 16) - 0x7E000000u;
  } else {
    result += uidB << 16;
  }
  return static_cast<SLong>(result);
}

int PackageList::TotalWaypoints() const {
  int total = 0;
  for (const Package& p : pack) total += p.numWaypoints;
  return total;
}

bool PackageList::RoomForWaypoint(int n) const {
  if (n < 0 || n >= PACKAGE_COUNT) return false;
  return pack[static_cast<std::size_t>(n)].numWaypoints <= PACKAGE_MAX_WAYPOINTS &&
         TotalWaypoints() <= ALL_PACKAGES_MAX_WAYPOINTS;
}

// Takes the first unfinished package that holds the unit, but the last matching entry in that
// package's squad list.
bool PackageList::FindPackageOfSquadron(int squadNum, int& package, int& squad) const {
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = pack[static_cast<std::size_t>(n)];
    if (p.status == PACKAGE_FINISHED) continue;
    int found = -1;
    for (int i = 0; i < p.squads.Count(); ++i) {
      if (p.squads.Entries()[static_cast<std::size_t>(i)].squadNum == squadNum) found = i;
    }
    if (found >= 0) {
      package = n;
      squad = found;
      return true;
    }
  }
  return false;
}

// The scan does not stop at a match, so the last matching slot wins. Without a match both outputs
// keep the caller's values.
void PackageList::FindTargetSlot(ULong uid, int& package, int& slot) const {
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    for (int t = 0; t < PACKAGE_TARGETS; ++t) {
      if (pack[static_cast<std::size_t>(n)].targets[static_cast<std::size_t>(t)].uid == uid) {
        package = n;
        slot = t;
      }
    }
  }
}

int PackageList::CountSquads(int side) const {
  int sum = 0;
  int changes = 0;
  for (const Package& p : pack) {
    // Side 1 counts the packages that are not Luftwaffe, and any other side counts the Luftwaffe
    // ones.
    if (!PkgListInUse(p) || p.IsLuftwaffe() == (side == 1)) continue;
    sum += p.squads.Count();
    if (p.squads.Empty()) continue;
    // A package with squads counts once, and once more for each change of unit along its list.
    ++changes;
    const std::vector<PackageSquad>& e = p.squads.Entries();
    for (std::size_t i = 1; i < e.size(); ++i) {
      if (e[i].squadNum != e[i - 1].squadNum) ++changes;
    }
  }
  // For the Luftwaffe, squads of units 7, 7 and 9 give sum 3 and changes 2, so the result is 4.
  return side == 1 ? sum : std::max(sum, 2 * changes);
}

int PackageList::LargestRAFPackage() const {
  int largest = 0;
  for (const Package& p : pack) {
    if (p.status != 0 && !p.IsLuftwaffe()) largest = std::max(largest, p.squads.Count());
  }
  return largest;
}

bool PackageList::AnyRaidOnFlaggedTarget() const {
  bool any = false;
  for (const Package& p : pack) {
    if (p.status == 0 || !p.IsLuftwaffe()) continue;
    PkgListEachTarget(p, [&](UWord uid) {
      const ItemInfoRecord* info = Node_Data.ItemInfo(uid);
      if (info != nullptr && (info->flags & 1u) != 0) any = true;
    });
  }
  return any;
}

// The range is half open: low is included, high is not. Returns 0 when no target lies in it.
UByte PackageList::MaxTargetLevel(ULong low, ULong high) const {
  UByte level = 0;
  for (const Package& p : pack) {
    if (p.status == 0 || !p.IsLuftwaffe()) continue;
    PkgListEachTarget(p, [&](UWord uid) {
      if (uid < low || uid >= high) return;
      const ItemInfoRecord* info = Node_Data.ItemInfo(uid);
      if (info != nullptr) level = std::max(level, info->damage);
    });
  }
  return level;
}

bool PackageList::EscortBalance(int& heavy) const {
  heavy = 0;
  bool huge = false;
  for (const Package& p : pack) {
    if (p.status == 0 || !p.IsLuftwaffe()) continue;
    SLong all = 0;
    SLong escorts = 0;
    for (const PackageSquad& e : p.squads.Entries()) {
      all += e.AircraftCount();
      if (e.role != p.duty) escorts += e.AircraftCount();
    }
    // Integer division decides the border: with 90 aircraft, 61 escorts give 30 < 30 and are not
    // heavy, while 62 give 30 < 31 and are.
    if (all / 3 < escorts / 2) heavy = 1;
    if (all >= 1000) huge = true;
  }
  return huge;
}

// Uses the hour's last digit as the hundreds, and adds 50 from 16:00 (57600 s) so that 06:00 and
// 16:00 differ: 600 and 650. 09:00 gives 900 and 13:00 gives 300.
SLong PackageList::RaidCounterAt(SLong timeOfDay) {
  const SLong hour = timeOfDay / 3600;
  return hour % 10 * 100 + (timeOfDay >= 57600 ? 50 : 0);
}

void PackageList::RaidCounterClockStep(SLong previousTime, SLong timeOfDay) {
  if (state.PlayerSide != 1) return;
  // Restarts the numbering when the step enters another hour, or when the counter is still 0.
  if (state.LWRaidCounter == 0 || previousTime / 3600 != timeOfDay / 3600) {
    state.LWRaidCounter = RaidCounterAt(timeOfDay);
  }
}

// Increments before returning, so a counter set to 900 hands out 901 first.
SLong PackageList::NextRaidNumber(bool luftwaffe) {
  SLong& counter = luftwaffe ? state.LWRaidCounter : state.RAFRaidCounter;
  return ++counter;
}
