#pragma once
// Ground damage carried from one 3D mission to the next. When a mission ends the damaged ground
// items of the loaded world are written into a block list; the next mission writes it back.
//
// Key 0 holds items without a group and those of the special bands, by UID. Each damaged group
// has its own key, whose entries name a member by band base + its ordinal among the group's
// counted members of that band, so that the damage finds its member again when the same
// battlefield is loaded with other UIDs. Store and apply count the same members and walk the
// elements with the one element walker.
//
// The list also comes from saves, replays and the network: apply bounds every count and length
// by the item it writes into.

#include <vector>

#include "campaign/block_list.h"
#include "core/types.h"

class item;

// The band base of the UID is 0x1700 or 0x3200 (markers and the like: never group members).
bool IsDamageBand(UWord uid);
// The band base is one of 0x1900, 0x2800, 0x3910, 0x3940, 0x3970, 0x3A80, 0x3B80.
bool IsSpecialBandUID(UWord uid);
// uid - 0x3970 is 0..47.
bool IsAirfieldUID(UWord uid);
// 14656..14751.
bool IsBand3940Range(UWord uid);

// What a store or apply did (the world-damage report of a run).
struct WorldDamageReport {
  SLong itemsWritten = 0;
  SLong itemsApplied = 0;
  SLong entriesSkipped = 0;   // missing items, unresolved references, unloaded groups
  SLong elementsCut = 0;      // element data too big for a node, stored without
  SLong elementsTrimmed = 0;  // stored elements beyond the item's, or data of another length
  SLong writesDropped = 0;    // no node could be had
};

// Writes the damage of the loaded world into the list (key 0 and one key per damaged group).
// False when a write was dropped or element data were left out (the report says which).
bool StoreWorldDamage(BlockList& list, WorldDamageReport* report = nullptr);
// Writes the stored damage back into the loaded world.
void ApplyWorldDamage(BlockList& list, WorldDamageReport* report = nullptr);

// One damaged-objects dialog line.
struct GroupDamageRecord {
  UWord ref = 0;     // the stored reference
  UWord uid = 0;     // the item it names in the loaded world (0 when none)
  SLong index = -1;  // ordinal among the group's members of its band (-1 for key 0)
  UWord status = 0;  // status word; bit 15 marks a live member found in key 0
  UWord shape = 0;
};
// The group's own key-0 entry, its live members found in key 0, then its own key's entries.
int CollectGroupDamage(BlockList& list, UWord group, std::vector<GroupDamageRecord>& out);

// The counted members of a group in one band, in UID order (what a group reference counts).
std::vector<UWord> GroupMembersInBand(UWord group, UWord band);
