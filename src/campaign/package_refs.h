#pragma once
// Package squads renumbered into the air-group band before the package battlefields are written,
// and the target references by which a package names its targets so that they survive a reload.
//
// The renumbering table holds, for each UID of the band 0x1200 to 0x12FF, the UID that group is
// given in the package battlefields; at start each holds its own.
//
// A target reference names a target that belongs to a group (a truck of a convoy, a building of
// an airfield) by the group, the target's band and its place among the group's items in that
// band, so that it is found again when the group's battlefield is read anew under other UIDs.
// References are worked out against the records of the active UID table.

#include "core/types.h"
#include "world/unique_id.h"

class PackageList;
struct Package;

constexpr UniqueID RENUMBER_FIRST = 0x1200;
constexpr UniqueID RENUMBER_LAST = 0x12FF;
constexpr int RENUMBER_SLOTS = RENUMBER_LAST - RENUMBER_FIRST + 1;

// Resets the table; with renumber set, the squads of every package of status 8 to 22 are numbered:
// those with aircraft in the air up from 0x1200, the others down from 0x12FF. False (reported,
// the table left as reset) when the two would meet: more than 256 squads.
bool RenumberGroupUIDs(PackageList& list, bool renumber);
// The table entry for a UID of the band, any other UID unchanged.
ULong RenumberedGroupUID(ULong uid);
// A UID outside the band unchanged; one of the band renumbered when the new UID lies below the
// next free upward UID, else 0.
ULong RenumberedLeaderUID(ULong uid);
// The next free upward UID of the last renumbering (0x1200 after a reset).
ULong RenumberNextFreeUID();

// Whether ResolvePackageTargets may load the target groups' battlefields into campaign records.
// While a 3D load runs, the UID table holds the world's items: the groups are not loaded then and
// the references are resolved against the items already there.
enum class TargetGroupLoad { Load, UseLoaded };

// For each of the package's ten slots: the group's battlefield loaded into records (unless told
// otherwise), the slot resolved.
void ResolvePackageTargets(Package& package, TargetGroupLoad load = TargetGroupLoad::Load);

// The number of items of the band from its start up to (not including) uid whose owner group is
// group; and the index-th such item (from 0), or the group itself when there is none.
SLong CountGroupItems(UWord band, UWord uid, UWord group);
UWord FindGroupItem(UWord band, UWord group, SLong index);

namespace package_refs {
// The renumbering table back to its own UIDs.
void ResetForTests();
}  // namespace package_refs
