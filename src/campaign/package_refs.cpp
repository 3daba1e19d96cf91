/*
 * Keeps two kinds of reference valid while packages are written and read back. RenumberGroupUIDs
 * fills one shared table with new air-group UIDs, and the Renumbered functions answer from it
 * until the next reset, so it has to run before them. Separately, a TargetRef turns a target's UID
 * into group, band and index with Encode, and Resolve searches the active UID table to turn those
 * back into a UID.
 */
#include "campaign/package_refs.h"

#include <array>

#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "core/error_reporter.h"
#include "world/item.h"
#include "world/persons2.h"

namespace {

// Packages of these statuses fly and have their squads renumbered.
constexpr SLong kFirstFlyingStatus = 8;
constexpr SLong kLastFlyingStatus = 22;

constexpr std::array<ULong, RENUMBER_SLOTS> OwnUIDs() {
  std::array<ULong, RENUMBER_SLOTS> t{};
  for (int i = 0; i < RENUMBER_SLOTS; ++i) {
    t[static_cast<std::size_t>(i)] = static_cast<ULong>(RENUMBER_FIRST + i);
  }
  return t;
}

// Initialised at compile time, so lookups made before any renumbering return the UID itself.
constinit std::array<ULong, RENUMBER_SLOTS> renumbered = OwnUIDs();
// The next free upward UID of the last renumbering.
ULong nextUp = RENUMBER_FIRST;

bool InBand(ULong uid) {
  return uid >= RENUMBER_FIRST && uid <= RENUMBER_LAST;
}

bool Flies(const Package& p) {
  return p.status >= kFirstFlyingStatus && p.status <= kLastFlyingStatus;
}

void ResetTable() {
  renumbered = OwnUIDs();
  nextUp = RENUMBER_FIRST;
}

// The first UID after the band holding band (bounded by the table).
SLong BandLimit(UWord band) {
  // An end that does not lie above the band, or lies past the table, is replaced by the table
  // size, so the loops over u stay inside it.
  const UniqueID end = UIDBandEnd(band);
  return end <= band || end > UID_TABLE_SIZE ? UID_TABLE_SIZE : end;
}

bool OwnedBy(UWord uid, UWord group) {
  const item* it = ItemFromUID(uid);
  return it != nullptr && it->SGT == group;
}

}  // namespace

// The table is reset first, so a refusal or a call without renumber leaves each UID mapped to
// itself.
bool RenumberGroupUIDs(PackageList& list, bool renumber) {
  ResetTable();
  if (!renumber) return true;

  // Counting up from the band's start and down from its end, the two meet after 256 squads.
  int squads = 0;
  for (const Package& p : list.pack) {
    if (Flies(p)) squads += p.squads.Count();
  }
  if (squads > RENUMBER_SLOTS) {
    _Error.AppendErrorText("Package squads: %d squads do not fit the %d air-group UIDs\n", squads,
                           RENUMBER_SLOTS);
    return false;
  }

  ULong up = RENUMBER_FIRST;
  ULong down = RENUMBER_LAST;
  for (const Package& p : list.pack) {
    if (!Flies(p)) continue;
    for (const PackageSquad& s : p.squads.Entries()) {
      // A squad takes a number even when its leader lies outside the band. With the second of
      // three squads on the ground the numbers are 0x1200, 0x12FF and 0x1201, and nextUp ends at
      // 0x1202.
      const ULong given = s.InAirCount() == 0 ? down-- : up++;
      if (InBand(s.leader)) renumbered[static_cast<std::size_t>(s.leader - RENUMBER_FIRST)] = given;
    }
  }
  nextUp = up;
  return true;
}

ULong RenumberedGroupUID(ULong uid) {
  if (!InBand(uid)) return uid;
  return renumbered[static_cast<std::size_t>(uid - RENUMBER_FIRST)];
}

ULong RenumberedLeaderUID(ULong uid) {
  if (!InBand(uid)) return uid;
  const ULong given = renumbered[static_cast<std::size_t>(uid - RENUMBER_FIRST)];
  // UIDs handed out downward are not below nextUp and give 0. After a plain reset nextUp is
  // 0x1200, so every UID of the band gives 0 here.
  return given < nextUp ? given : 0;
}

ULong RenumberNextFreeUID() {
  return nextUp;
}

void TargetRef::Set(UWord newUID) {
  uid = newUID;
  Encode();
}

void TargetRef::Encode() {
  // The range test comes first, so a UID above UID_NULL is never looked up.
  const item* it = uid <= UID_NULL ? ItemFromUID(uid) : nullptr;
  if (it != nullptr && it->SGT != 0) {
    group = it->SGT;
    band = Persons2::getbandfromUID(uid);
    index = static_cast<UWord>(CountGroupItems(band, uid, group));
    return;
  }
  // Band 0 marks a target without a group; Resolve then returns the group field, which holds the
  // UID itself.
  group = uid;
  band = 0;
  index = 0;
}

void TargetRef::Resolve() {
  uid = band != 0 ? FindGroupItem(band, group, index) : group;
}

void ResolvePackageTargets(Package& package, TargetGroupLoad load) {
  for (TargetRef& ref : package.targets) {
    // Has to precede Resolve, which finds a group's items only among records already in the UID
    // table.
    if (load == TargetGroupLoad::Load) Node_Data.LoadItemBattlefield(ref.group, 0);
    ref.Resolve();
  }
}

SLong CountGroupItems(UWord band, UWord uid, UWord group) {
  const SLong limit = BandLimit(band);
  SLong n = 0;
  for (SLong u = band; u < uid && u < limit; ++u) {
    if (OwnedBy(static_cast<UWord>(u), group)) ++n;
  }
  return n;
}

// The inverse of CountGroupItems: a target with two items of its group before it has index 2, and
// the third match is returned here.
UWord FindGroupItem(UWord band, UWord group, SLong index) {
  const SLong limit = BandLimit(band);
  SLong n = 0;
  for (SLong u = band; u < limit; ++u) {
    if (!OwnedBy(static_cast<UWord>(u), group)) continue;
    if (n == index) return static_cast<UWord>(u);
    ++n;
  }
  return group;
}

namespace package_refs {
void ResetForTests() {
  ResetTable();
}
}  // namespace package_refs
