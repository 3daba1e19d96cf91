// Formations inside a package: the RAF squadrons behind the first, and the Luftwaffe's attack and
// Detached groups cut into flights of at most 16 units, each squad given its formation word and
// the leader it follows.

#include <vector>

#include "campaign/packages.h"
#include "world/expr.h"
#include "world/info_records.h"

namespace {

constexpr int kFlightMaxUnits = 16;
constexpr int kFirstDetached = 17;
constexpr int kLastDetached = 22;

// The element of a unit's next Staffel after this one's.
UWord PfNextElement(UWord element) {
  switch (element) {
    case 0x000:
      return 0x040;
    case 0x040:
      return 0x000;
    case 0x080:
      return 0x100;
    case 0x100:
      return 0x140;
    case 0x140:
      return 0x0C0;
    case 0x0C0:
      return 0x080;
    case 0x180:
      return 0x1C0;
    default:
      return 0x180;
  }
}

// The leader record's follow field: unset for the squad that leads, else the UID followed (0 for
// a unit's own first squad).
void PfFollow(const PackageSquad& e, SLong follows) {
  if (InfoAirGrp* lead = PackageLeaderRecord(e.leader)) lead->leader.SetValue(follows);
}

}  // namespace

::RoleSet Package::FormRAFPackage(::RoleSet set) {
  std::vector<PackageSquad>& e = squads.Entries();
  for (std::size_t i = 0; i < e.size(); ++i) {
    const auto word = static_cast<UWord>(i == 0 ? 0x200 : 0x200 + 64 * (i - 1));
    e[i].SetFormation(word);
    PfFollow(e[i], i == 0 ? EXPR_UNSET : static_cast<SLong>(e[0].leader));
  }
  return set;
}

::RoleSet Package::FormFlights(int group, ::RoleSet set) {
  std::vector<PackageSquad>& e = squads.Entries();
  // The group's units: runs of squads of one unit among the group's entries.
  std::vector<std::vector<std::size_t>> units;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if ((e[i].role & 0xF8) != group) continue;
    if (units.empty() || e[units.back().front()].squadNum != e[i].squadNum) units.emplace_back();
    units.back().push_back(i);
  }
  const int n = static_cast<int>(units.size());
  if (n == 0) return set;

  int k = 0;
  if (group == 16) {
    for (int r = kFirstDetached; r <= kLastDetached; ++r) k += set.Has(r) ? 1 : 0;
  } else {
    k = 1;
  }
  while (k == 0 || n / k > kFlightMaxUnits) {
    int add = kFirstDetached;
    while (add <= kLastDetached && set.Has(add)) ++add;
    if (add > kLastDetached) break;
    set.Add(add);
    ++k;
  }
  if (k == 0) k = 1;

  int r = group == 16 ? kFirstDetached : e[units.front().front()].role;
  int done = 0;
  for (int f = 0; f < k; ++f) {
    const int inFlight = (n - done) / (k - f);
    UWord base;
    if (group == 16) {
      while (r < kLastDetached && !set.Has(r)) ++r;
      base = static_cast<UWord>((r - 15) * 0x200);
    } else {
      base = group == 8 ? 0 : 0x200;
    }
    for (int u = 0; u < inFlight; ++u) {
      const std::vector<std::size_t>& unit = units[static_cast<std::size_t>(done + u)];
      const UWord firstOld = e[unit.front()].formation;
      UWord element = firstOld & 0x1C0;
      for (std::size_t m = 0; m < unit.size(); ++m) {
        PackageSquad& q = e[unit[m]];
        if (m > 0) element = PfNextElement(element);
        q.SetFormation(static_cast<UWord>(base + (firstOld & 0x3F) + element));
        q.role = static_cast<UByte>(r);
        if (InfoAirGrp* lead = PackageLeaderRecord(q.leader)) lead->role.SetValue(r);
        if (unit[m] == 0) {
          PfFollow(q, EXPR_UNSET);
        } else {
          PfFollow(q, m == 0 ? 0 : static_cast<SLong>(e[unit.front()].leader));
        }
      }
      base = static_cast<UWord>(base + 0x1000);
    }
    done += inFlight;
    ++r;
  }
  return set;
}
