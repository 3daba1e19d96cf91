#pragma once
// Package squads renumbered into the air-group band before the package battlefields are written,
// and the target references by which a package names its targets so that they survive a reload.
//
// The renumbering table holds, for each UID of the band 0x1200 to 0x12FF, the UID that group is
// given in the package battlefields; at start each holds its own.

#include "core/types.h"
#include "world/unique_id.h"

class PackageList;
struct Package;

constexpr UniqueID RENUMBER_FIRST = 0x1200;
constexpr UniqueID RENUMBER_LAST = 0x12FF;

// Resets the table; with renumber set, the squads of every package of status 8 to 22 are numbered:
// those with aircraft in the air up from 0x1200, the others down from 0x12FF. False (reported)
// when the two would meet: more than 256 squads.
bool RenumberGroupUIDs(PackageList& list, bool renumber);
// The table entry for a UID of the band, any other UID unchanged.
ULong RenumberedGroupUID(ULong uid);
// A UID outside the band unchanged; one of the band renumbered when the new UID lies below the
// next free upward UID, else 0.
ULong RenumberedLeaderUID(ULong uid);

// For each of the package's ten slots: the group's battlefield loaded into records, the slot
// resolved.
void ResolvePackageTargets(Package& package);

// The number of items of the band from its start up to (not including) uid whose owner group is
// group; and the index-th such item (from 0), or the group itself when there is none.
SLong CountGroupItems(UWord band, UWord uid, UWord group);
UWord FindGroupItem(UWord band, UWord group, SLong index);

namespace package_refs {
void ResetForTests();
}  // namespace package_refs
