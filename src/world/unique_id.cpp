/*
 * Hands out item UIDs from bands and maps each UID to its item. UIDBandTable holds the band
 * starts, from which ResetUIDBands derives each band's cursor and last UID; until it has run,
 * allocation finds no band with room. Allocation tests occupancy in static_table, while
 * ItemFromUID and the entry setters go through active_table, which is null until the table is
 * activated. The loaded battlefield files and the noted keys are kept in two small lists that the
 * same reset empties.
 */
#include "world/unique_id.h"

#include "core/error_reporter.h"
#include "world/item.h"
#include "world/world_sectors.h"

namespace {

// The starts must not fall, since FindBand relies on their order. Equal neighbours make an empty
// band: of the two at 0x3F00, only the second has room.
constexpr std::array<SLong, UID_BAND_COUNT> kInitialBandStarts = {
    0x0000, 0x0100, 0x0B00, 0x0E00, 0x1200, 0x1300, 0x1700, 0x1800,  //
    0x1900, 0x1A00, 0x2800, 0x2880, 0x2900, 0x2980, 0x2A00, 0x2A80,  //
    0x2B00, 0x2B80, 0x2C00, 0x2C80, 0x2D00, 0x2D80, 0x2E00, 0x2E80,  //
    0x2F00, 0x3000, 0x3100, 0x3200, 0x3300, 0x3380, 0x3400, 0x3460,  //
    0x3470, 0x3480, 0x3500, 0x3580, 0x3600, 0x3680, 0x3880, 0x38D0,  //
    0x3900, 0x3910, 0x3940, 0x3970, 0x39A0, 0x39B0, 0x3A80, 0x3B80,  //
    0x3C40, 0x3D40, 0x3E80, 0x3F00, 0x3F00, 0x3FFF, 0x3FFF, 0x3FFF,  //
    0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF,
};

item* static_table[UID_TABLE_SIZE];
item** active_table = nullptr;

std::array<SLong, UID_BAND_COUNT> next_free;
// Scan uses this UID to report failure, so it is never handed out: the band at 0x0100 ends at
// 0x0AFF and gives 0x0AFE at most.
std::array<SLong, UID_BAND_COUNT> band_end;
std::array<SLong, UID_LIST_SIZE> loaded_files;
std::array<SLong, UID_LIST_SIZE> noted_keys;

bool InTable(SLong uid) {
  return uid > 0 && uid < UID_TABLE_SIZE;
}

bool Occupied(SLong uid) {
  // UID 0 names no item, so it is never handed out.
  return uid == UID_NONE || static_table[uid] != nullptr;
}

// One pass from the band's cursor; the band's last UID means nothing was found.
SLong Scan(int band) {
  SLong u;
  do {
    // The cursor moves past the UID it returns, so freed UIDs lower in the band are reused only
    // after a wrap.
    u = next_free[band]++;
  } while (u < band_end[band] && Occupied(u));
  return u;
}

SLong AllocateInBand(UniqueID bandStart) {
  int band = -1;
  // A band that offers nothing (its end at or below its start) counts as full, so a start
  // shared with an empty band is served by the band that has room.
  for (int i = 0; i < UID_BAND_COUNT; ++i) {
    if (UIDBandTable[i] == bandStart && band_end[i] > UIDBandTable[i]) {
      band = i;
      break;
    }
  }
  if (band < 0) return 0;
  SLong u = Scan(band);
  if (u != band_end[band]) return u;
  // The second pass starts from the band's beginning to find UIDs freed below the old cursor.
  next_free[band] = UIDBandTable[band];
  u = Scan(band);
  if (u != band_end[band]) return u;
  // Without this the cursor would stay one past the band's end, and the next Scan would return
  // that UID as if it were free.
  next_free[band] = UIDBandTable[band];
  return 0;
}

// The band holding uid, searching from the last band down.
int FindBand(UniqueID uid) {
  // Searching downwards finds the last band whose start is not above the UID, so 0x1234 gives the
  // band at 0x1200.
  for (int i = UID_BAND_COUNT - 1; i >= 0; --i) {
    if (UIDBandTable[i] <= uid) return i;
  }
  return -1;
}

}  // namespace

std::array<SLong, UID_BAND_COUNT> UIDBandTable = kInitialBandStarts;

UniqueID DefaultBandOfRole(UIDRole role, bool intoCampaign) {
  switch (role) {
    case UIDRole::Waypoint:
      return WayPointBAND;
    case UIDRole::Aircraft:
    case UIDRole::AirGroup:
      return AirPlaneBAND;
    case UIDRole::Item:
      return intoCampaign ? CampItemBAND : ItemBAND;
    case UIDRole::GroundGroup:
      return intoCampaign ? CampGroundGroupBAND : GroundGroupBAND;
  }
  return UID_NULL;
}

item* ItemFromUID(UniqueID uid) {
  if (active_table == nullptr || !InTable(uid)) return nullptr;
  return active_table[uid];
}

item* SafeItemFromUID(UniqueID uid) {
  return ItemFromUID(uid);
}

item* StaticItemFromUID(UniqueID uid) {
  return InTable(uid) ? static_table[uid] : nullptr;
}

bool SetUIDEntry(item* it) {
  if (it == nullptr || active_table == nullptr) return false;
  UniqueID uid = it->uniqueID.count;
  if (!InTable(uid)) return false;
  // An item already entered under this UID is replaced without being released.
  active_table[uid] = it;
  return true;
}

void ClearUIDEntry(UniqueID uid) {
  if (active_table != nullptr && InTable(uid)) active_table[uid] = nullptr;
}

// This does not reserve the UID; it counts as occupied only once an item is entered. After the
// fatal error 0 is returned, so callers must still test for it.
UniqueID NewUID(UniqueID bandStart) {
  SLong u = AllocateInBand(bandStart);
  if (u == 0) {
    _Error.SetErrorLocation("BFIELDS\\Persons2", 249)
        .FatalError("UIDband table overlap! %04x", static_cast<unsigned>(bandStart));
  }
  return static_cast<UniqueID>(u);
}

bool AssignNewUID(item& it, UniqueID bandStart) {
  const UniqueID uid = NewUID(bandStart);
  // With the table inactive the item gets UID_NULL, although the band's cursor has already moved.
  if (uid == UID_NONE || active_table == nullptr) {
    it.uniqueID.count = UID_NULL;
    return false;
  }
  it.uniqueID.count = uid;
  active_table[uid] = &it;
  return true;
}

UniqueID GetBandFromUID(UniqueID uid) {
  int band = FindBand(uid);
  return band < 0 ? UID_NULL : static_cast<UniqueID>(UIDBandTable[band]);
}

// The result is the first UID after the band, not its last: 0x1234 gives 0x1300.
UniqueID UIDBandEnd(UniqueID uid) {
  int band = FindBand(uid);
  if (band < 0 || band + 1 >= UID_BAND_COUNT) return UID_NULL;
  return static_cast<UniqueID>(UIDBandTable[band + 1]);
}

int BandIndexOfUID(UniqueID uid) {
  return FindBand(uid);
}

void ResetUIDBands() {
  band_end[0] = UIDBandTable[1] - 1;
  next_free[0] = UIDBandTable[0];
  for (int i = 1; i < UID_BAND_COUNT; ++i) {
    if (i < UID_BAND_COUNT - 1) {
      // The next start is read before its own turn in the loop, where a 0 is replaced by UID_NULL,
      // so the 0 test still works here.
      band_end[i] = UIDBandTable[i + 1] == 0 ? UID_NULL : UIDBandTable[i + 1] - 1;
    } else {
      band_end[i] = UID_NULL;
    }
    if (UIDBandTable[i] == 0) {
      UIDBandTable[i] = UID_NULL;
      next_free[i] = UID_NULL;
    } else {
      next_free[i] = UIDBandTable[i];
    }
  }
  // The last band offers nothing.
  next_free[UID_BAND_COUNT - 1] = UIDBandTable[UID_BAND_COUNT - 1];
  band_end[UID_BAND_COUNT - 1] = UIDBandTable[UID_BAND_COUNT - 1];
  if (active_table != nullptr) {
    // Entries are only dropped; unlike ClearUIDTable, this does not delete the items.
    for (auto& entry : static_table) entry = nullptr;
  }
  loaded_files.fill(0);
  noted_keys.fill(0);
}

void ActivateUIDTable() {
  active_table = static_table;
}

bool IsUIDTableActive() {
  return active_table != nullptr;
}

void ClearUIDTable() {
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    item* it = static_table[uid];
    if (it == nullptr) continue;
    // The entry is cleared before the item is deleted, so a lookup made during the deletion no
    // longer finds it.
    static_table[uid] = nullptr;
    it->ReleaseAnim();
    DeleteWorldItem(it);
  }
  active_table = static_table;
}

void unique_id::ResetForTests() {
  active_table = nullptr;
  for (auto& entry : static_table) entry = nullptr;
  // The starts must be restored before ResetUIDBands, which derives the cursors and ends from
  // them.
  UIDBandTable = kInitialBandStarts;
  ResetUIDBands();
}

SLong UIDBandNextFree(int band) {
  return band >= 0 && band < UID_BAND_COUNT ? next_free[band] : UID_NULL;
}

SLong UIDBandLast(int band) {
  return band >= 0 && band < UID_BAND_COUNT ? band_end[band] : UID_NULL;
}

bool IsBattlefieldLoaded(SLong fileNum) {
  if (fileNum == 0) return false;
  for (SLong f : loaded_files) {
    if (f == fileNum) return true;
  }
  return false;
}

bool FreeBattlefieldSlot(int& slot) {
  // Slots 0 to 6 are never offered here; they are filled only by naming them in
  // SetBattlefieldSlot.
  for (int i = 7; i < UID_LIST_SIZE; ++i) {
    if (loaded_files[i] == 0) {
      slot = i;
      return true;
    }
  }
  return false;
}

bool SetBattlefieldSlot(int slot, SLong fileNum) {
  if (slot < 0 || slot >= UID_LIST_SIZE) return false;
  loaded_files[slot] = fileNum;
  return true;
}

SLong BattlefieldInSlot(int slot) {
  return slot >= 0 && slot < UID_LIST_SIZE ? loaded_files[slot] : 0;
}

void NoteKey(SLong key, bool loaderModeSet) {
  if (loaderModeSet || key == 0) return;
  if (IsKeyNoted(key)) return;
  // The last slot is never filled, and once the others are taken a new key is dropped silently.
  for (int i = 0; i < UID_LIST_SIZE - 1; ++i) {
    if (noted_keys[i] == 0) {
      noted_keys[i] = key;
      return;
    }
  }
}

bool IsKeyNoted(SLong key) {
  if (key == 0) return false;
  for (SLong k : noted_keys) {
    if (k == key) return true;
  }
  return false;
}

SLong NotedKey(int slot) {
  return slot >= 0 && slot < UID_LIST_SIZE ? noted_keys[slot] : 0;
}
