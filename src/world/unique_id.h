#pragma once
// Unique IDs: every item carries a 14-bit UID, and one table of item pointers turns a UID back
// into its item. The UID space is cut into 64 bands by item family; new items of a family are
// numbered inside its band.

#include <array>

#include "core/types.h"

class item;

using UniqueID = UWord;

// 0 and 0x3fff name no item; 0x3fff also means unset.
constexpr UniqueID UID_NULL = 0x3fff;
constexpr UniqueID UID_NONE = 0;
// Table entries: UIDs 0 to 16382.
constexpr int UID_TABLE_SIZE = 16383;
constexpr int UID_BAND_COUNT = 64;
// Slots of the loaded-file list and the noted-key list.
constexpr int UID_LIST_SIZE = 256;

// Band starts the code names.
enum UniqueIDBand : UniqueID {
  WayPointBAND = 0x0100,
  SagBAND = 0x1200,  // grouped-aircraft records, one for a whole air group
  AirPlaneBAND = 0x1300,
  CampItemBAND = 0x1A00,
  GroundGroupBAND = 0x2980,
  ItemBAND = 0x2A00,
  CampGroundGroupBAND = 0x2A80,
  AfFieldBAND = 0x3970,
};

// What a battlefield record numbers when it gives neither a UID nor a band.
enum class UIDRole { Waypoint, Aircraft, Item, GroundGroup, AirGroup };
// The default band of a role, loading into the 3D world or into the campaign.
UniqueID DefaultBandOfRole(UIDRole role, bool intoCampaign);

// The band starts as they stand (ResetUIDBands rewrites starts of 0 past band 0).
extern std::array<SLong, UID_BAND_COUNT> UIDBandTable;

// Null for 0, 0x3fff and any value past the table, and while no table is active.
item* ItemFromUID(UniqueID uid);
item* SafeItemFromUID(UniqueID uid);
// The static table's entry, whether or not the table is active.
item* StaticItemFromUID(UniqueID uid);

// Enters the item under its own UID; false (and nothing entered) for a UID that names no item
// or while no table is active.
bool SetUIDEntry(item* it);
void ClearUIDEntry(UniqueID uid);

// The next free UID of the band starting at bandStart, or 0 after reporting the fatal error
// "UIDband table overlap! %04x" when the band is full, empty or no band starts there.
[[nodiscard]] UniqueID NewUID(UniqueID bandStart);
// Numbers a new item in the band and enters it into the table. When the band has no UID left
// (NewUID has reported it) the item is marked unset (0x3fff), entered nowhere, and the result
// is false: the creator drops the item instead of putting an item without a UID in the world.
[[nodiscard]] bool AssignNewUID(item& it, UniqueID bandStart);

// Start of the band holding uid (searching from the last band down); 0x3fff when none.
UniqueID GetBandFromUID(UniqueID uid);
// Start of the band after the one holding uid; 0x3fff when none.
UniqueID UIDBandEnd(UniqueID uid);
// Index 0..63 of the band holding uid; -1 when none.
int BandIndexOfUID(UniqueID uid);

// Resets the allocator and clears the table and both lists. Start-up runs it first, so that the
// allocator is ready before any loader runs.
void ResetUIDBands();

// The table becomes active when a battlefield loader is given a world.
void ActivateUIDTable();
bool IsUIDTableActive();
// Deletes every entered item (DeleteWorldItem), clears the table and leaves it active.
void ClearUIDTable();
namespace unique_id {
// Back to the start-up state: table inactive and empty, bands and lists reset (tests).
void ResetForTests();
}  // namespace unique_id

// The cursor and last UID of a band (for the loaders and tests).
SLong UIDBandNextFree(int band);
SLong UIDBandLast(int band);

// The loaded-battlefield list: the file number of each loaded battlefield by its load index.
bool IsBattlefieldLoaded(SLong fileNum);
// The first free slot from 7 to 255; false when none is free.
bool FreeBattlefieldSlot(int& slot);
// Records a file number in a slot; false for a slot outside the list.
bool SetBattlefieldSlot(int slot, SLong fileNum);
SLong BattlefieldInSlot(int slot);

// Notes a key met during a load, unless the loader is in its quiet mode or the key is 0.
void NoteKey(SLong key, bool loaderModeSet = false);
bool IsKeyNoted(SLong key);
SLong NotedKey(int slot);
