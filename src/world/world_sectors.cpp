/*
 * Keeps the items of the world in sector lists, walks and edits those lists, works out the sun
 * direction and frees records by size class. An item's position picks its sector; adding links it
 * at the front of that list and, unless it is transient, appends it to a parallel vector that must
 * stay the exact reverse of the list. The free functions forward to the current world, which has
 * to be set first. Removal needs the sector the item was added under, because its position may
 * have changed since.
 */
#include "world/world_sectors.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "world/campaign_hooks.h"
#include "world/info_records.h"
#include "world/landscape_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"

namespace {

constexpr const char* kWorldSource = "3D\\World";

World* current_world = nullptr;
std::string world_bug_folder;
ItemDeleterHooks item_deleter_hooks;

bool IsSolid(const item* it) {
  return it->Status.size != TRANSIENTSIZE;
}

// Drops the item from the sector's non-transient list; false when it was not there.
bool EraseSolid(std::vector<item*>& list, const item* it) {
  // Searches from the back, where the latest additions sit, and erases in place without swapping,
  // because SolidAt relies on the order.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == it) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void ReportNotFound(int line) {
  _Error.SetErrorLocation(kWorldSource, line)
      .FatalError("%s:Item not found in sector\n", kWorldSource);
}

// Appends to the dump file; if it cannot be opened the dump is skipped and the caller still
// reports the error. A move code or SAG UID of -1 means the record has none to show.
void DumpMissingItem(const item* it, UWord sector, item* head, const item* last) {
  std::FILE* f = std::fopen(WorldBugPath().c_str(), "a");
  if (f == nullptr) return;
  int size = it->Status.size;
  int move = -1;
  // The size class guards the cast: MoveCode is read only from records in the mobile to aircraft
  // range.
  if (size >= MOBILESIZE && size <= AIRSTRUCSIZE) {
    move = static_cast<const MobileItem*>(it)->MoveCode();
  }
  int sag = -1;
  if (size == AIRSTRUCSIZE) {
    const AirStruc* ac = static_cast<const AirStruc*>(it);
    if (ac->fly.expandedsag != nullptr) sag = ac->fly.expandedsag->uniqueID.count;
  }
  std::fprintf(f,
               "RemoveFromSector  UID= %x SGT= %x MOVE= %i SAGUID= %i item= %" PRIxPTR
               " sector_number= %x\n",
               static_cast<unsigned>(it->uniqueID.count), static_cast<unsigned>(it->SGT), move, sag,
               reinterpret_cast<uintptr_t>(it), static_cast<unsigned>(sector));
  std::fprintf(f,
               "RemoveFromSector  next_item= %x sectorlist[sector_number]= %" PRIxPTR
               " curr_item= %" PRIdPTR " item->Status.size= %ix\n",
               0u, reinterpret_cast<uintptr_t>(head), reinterpret_cast<intptr_t>(last), size);
  std::fclose(f);
}

}  // namespace

World::World() = default;

// The mask makes the grid repeat and also handles negative positions: X = 0x2100000 gives 33, so
// column 1, and X = -1 shifts to -1, so column 31.
void World::SectorXZ(const item* it, UWord& column, UWord& row) {
  column = static_cast<UWord>((it->World.X >> SECTOR_SHIFT) & 31);
  row = static_cast<UWord>((it->World.Z >> SECTOR_SHIFT) & 31);
}

// Adding half the span turns a two-sided test into one unsigned comparison per axis. A difference
// of -2^24 becomes 0 and +2^24 becomes 2^25, both accepted, while -2^24 - 1 wraps to a huge value
// and fails. Unsigned arithmetic also avoids signed overflow between far apart positions.
bool World::AreNear(const item* a, const item* b) {
  constexpr uint32_t kHalf = 1u << 24;
  constexpr uint32_t kSpan = 1u << 25;
  uint32_t dx = static_cast<uint32_t>(a->World.X) - static_cast<uint32_t>(b->World.X) + kHalf;
  uint32_t dz = static_cast<uint32_t>(a->World.Z) - static_cast<uint32_t>(b->World.Z) + kHalf;
  return dx <= kSpan && dz <= kSpan;
}

item* World::SectorHead(int sector) const {
  if (sector < 0 || sector >= SECTOR_COUNT) return nullptr;
  return sectorlist[sector];
}

bool World::IsSectorEmptyAt(SLong x, SLong z) const {
  UWord column = static_cast<UWord>((x >> SECTOR_SHIFT) & 31);
  UWord row = static_cast<UWord>((z >> SECTOR_SHIFT) & 31);
  return sectorlist[SectorNumber(column, row)] == nullptr;
}

// The item must not be in a sector list already, since its link is overwritten. Pushing to the
// front here and to the back of the solid vector keeps the two in mirrored order.
void World::AddToSector(item* it) {
  UWord sector = SectorOfItem(it);
  it->sectorlink = sectorlist[sector];
  sectorlist[sector] = it;
  if (IsSolid(it)) solidlist[sector].push_back(it);
}

// The list is singly linked, so the walk carries the previous item to close the gap. The removed
// item keeps its old sectorlink.
void World::RemoveFromSector(item* it, UWord sector) {
  sector &= SECTOR_COUNT - 1;
  item* head = sectorlist[sector];
  if (head == nullptr) {
    ReportNotFound(158);
    return;
  }
  if (head == it) {
    sectorlist[sector] = it->sectorlink;
    if (IsSolid(it)) EraseSolid(solidlist[sector], it);
    return;
  }
  item* prev = head;
  for (item* cur = head->sectorlink; cur != nullptr; cur = cur->sectorlink) {
    if (cur == it) {
      prev->sectorlink = it->sectorlink;
      if (IsSolid(it)) EraseSolid(solidlist[sector], it);
      return;
    }
    prev = cur;
  }
  DumpMissingItem(it, sector, head, prev);
  ReportNotFound(212);
}

size_t World::RemoveFromSectorIf(UWord sector, bool (*drop)(const item* it)) {
  size_t removed = 0;
  sector &= SECTOR_COUNT - 1;
  // Points at the link that leads to the current item, so the head needs no special case; after a
  // drop it stays put, because it already leads to the next item.
  item** link = &sectorlist[sector];
  bool solidGone = false;
  while (*link != nullptr) {
    item* cur = *link;
    if (drop(cur)) {
      *link = cur->sectorlink;
      ++removed;
      solidGone = solidGone || IsSolid(cur);
    } else {
      link = &cur->sectorlink;
    }
  }
  // Here drop is asked again about the solids, so it must give the same answer both times and must
  // not free the item.
  if (solidGone) {
    std::vector<item*>& list = solidlist[sector];
    std::erase_if(list, [drop](item* it) { return drop(it); });
  }
  return removed;
}

item* World::DetachSector(int sector) {
  if (sector < 0 || sector >= SECTOR_COUNT) return nullptr;
  solidlist[sector].clear();
  return std::exchange(sectorlist[sector], nullptr);
}

size_t World::SolidCount(int sector) const {
  if (sector < 0 || sector >= SECTOR_COUNT) return 0;
  return solidlist[sector].size();
}

// Index 0 maps to the last element: with three solids, index 0 reads list[2], the one added last
// and so the first in the sector list.
item* World::SolidAt(int sector, size_t index) const {
  if (sector < 0 || sector >= SECTOR_COUNT) return nullptr;
  const std::vector<item*>& list = solidlist[sector];
  if (index >= list.size()) return nullptr;
  return list[list.size() - 1 - index];
}

// Steps on from the link of the item passed in, so fetch the next item before freeing or relinking
// the current one. At the end the sector stays at 1023 with a null item, and further calls keep
// returning false.
bool World::NextWorldItem(SLong& sector, item*& it) const {
  if (sector < 0) {
    sector = -1;
    it = nullptr;
  } else if (it != nullptr) {
    it = it->sectorlink;
  }
  while (it == nullptr) {
    if (sector >= SECTOR_COUNT - 1) return false;
    ++sector;
    it = sectorlist[sector];
  }
  return true;
}

void World::SetSun(std::optional<SLong> instanceClock) {
  SLong angle = 0x2000;
  if (instanceClock.has_value()) {
    const SLong sunrise = GetCampaignHooks().sunrise();
    const SLong daylight = GetCampaignHooks().sunset() - sunrise;
    // A day without daylight would divide by zero: keep the morning sun.
    if (daylight != 0) {
      // Maps daylight onto half a turn, in seconds: with sunrise 21600, sunset 64800 and a clock
      // of 4320000, (43200 - 21600) * 32768 / 43200 gives 0x4000, midday. Before sunrise the
      // result is negative and wraps in the UWord below to an angle past 0x8000, which puts the
      // sun under the horizon.
      angle =
          static_cast<SLong>((static_cast<SQuad>(*instanceClock / 100 - sunrise) << 15) / daylight);
    }
  }
  sunAngle = static_cast<UWord>(angle);

  SWord sin;
  SWord cos;
  Math_Lib.SinCosQ15(sunAngle, sin, cos);
  // The Q15 sine is scaled to the vector length, so 23170 (45 degrees) gives 208530.
  sunY = static_cast<SLong>((static_cast<SQuad>(sin) * SUN_VECTOR_LENGTH) >> 15);
  sunX = static_cast<SLong>((static_cast<SQuad>(cos) * SUN_VECTOR_LENGTH) >> 15);
  SWord sin50;
  SWord cos50;
  // A fixed angle of 50 degrees sets Z, which therefore does not vary with the clock.
  Math_Lib.SinCosQ15(0x238E, sin50, cos50);
  sunZ = static_cast<SLong>(-((static_cast<SQuad>(sin50) * SUN_VECTOR_LENGTH) >> 15));

  SLong range;
  // Heading and pitch come from the clock's vector; a sky direction below replaces only sunX, sunY
  // and sunZ.
  Math_Lib.RangeHdgPitch(sunX, sunY, sunZ, range, sunHdg, sunPitch);

  float x;
  float y;
  float z;
  if (GetLandscapeHooks().skySunDirection(x, y, z)) {
    sunX = static_cast<SLong>(x * static_cast<float>(SUN_VECTOR_LENGTH));
    sunY = static_cast<SLong>(y * static_cast<float>(SUN_VECTOR_LENGTH));
    sunZ = static_cast<SLong>(z * static_cast<float>(SUN_VECTOR_LENGTH));
  }
}

UWord SectorOfItem(const item* it) {
  UWord column;
  UWord row;
  World::SectorXZ(it, column, row);
  return World::SectorNumber(column, row);
}

// Stores the pointer without taking ownership, so it must be cleared before the world is
// destroyed.
void SetCurrentWorld(World* world) {
  current_world = world;
}
World* CurrentWorld() {
  return current_world;
}

void AddToSector(item* it) {
  if (current_world != nullptr) current_world->AddToSector(it);
}

void RemoveFromSector(item* it, UWord sector) {
  if (current_world != nullptr) current_world->RemoveFromSector(it, sector);
}

// Without a world this answers false, the same as a finished walk, so loops simply end.
bool NextWorldItem(SLong& sector, item*& it) {
  if (current_world == nullptr) return false;
  return current_world->NextWorldItem(sector, it);
}

void SetWorldBugFolder(const std::string& folder) {
  world_bug_folder = folder;
}

std::string WorldBugPath() {
  if (world_bug_folder.empty()) return "worldbug.txt";
  std::string path = world_bug_folder;
  // The separator is added only when absent, so "logs" and "logs/" both give "logs/worldbug.txt".
  if (path.back() != '/') path += '/';
  return path + "worldbug.txt";
}

void SetItemDeleterHooks(const ItemDeleterHooks& hooks) {
  item_deleter_hooks = hooks;
}

const ItemDeleterHooks& GetItemDeleterHooks() {
  return item_deleter_hooks;
}

void world_sectors::ResetForTests() {
  current_world = nullptr;
  world_bug_folder.clear();
  item_deleter_hooks = ItemDeleterHooks{};
}

// This function does not unlink the record itself, so take an item out of its sector list before
// passing it here.
void DeleteWorldItem(item* it) {
  if (it == nullptr) return;
  int size = it->Status.size;
  // A record without a level is freed whatever its sector link says.
  if (size == 0) {
    delete it;
    return;
  }
  // Tested before the size switch because information records share size classes with world items,
  // and only this link value tells them apart.
  if (it->sectorlink == item::NeverInSector()) {
    if (size == WAYPOINTSIZE || size == ITEMSIZE || size == MOBILESIZE || size == AIRSTRUCSIZE) {
      if (!item_deleter_hooks.deleteInfoRecord(it)) info_records::Delete(it);
      return;
    }
    _Error.SetErrorLocation(kWorldSource, 483).FatalError("Unexpected item type deleted!");
    return;
  }
  // Each record is freed as the level it was made at; the owners of the levels this module
  // does not define install their own deleter.
  if (item_deleter_hooks.deleteWorldItem(it)) return;
  switch (size) {
    case ITEMSIZE:
      delete it;
      break;
    case HEADINGSIZE:
      delete static_cast<HeadingItem*>(it);
      break;
    case HPSIZE:
      delete static_cast<HeadingPitchItem*>(it);
      break;
    case ROTATEDSIZE:
      delete static_cast<OrientedItem*>(it);
      break;
    case MOVINGSIZE:
      delete static_cast<MovingItem*>(it);
      break;
    case MOBILESIZE:
      delete static_cast<MobileItem*>(it);
      break;
    case FORMATIONSIZE:
      delete static_cast<FormationItem*>(it);
      break;
    case AIRITEMSIZE:
      delete static_cast<AirItemBase*>(it);
      break;
    case AIRSTRUCSIZE:
      delete static_cast<AirStruc*>(it);
      break;
    default:
      // Waypoints and transients without an installed deleter, the view point and unused
      // classes are not freed here.
      break;
  }
}
