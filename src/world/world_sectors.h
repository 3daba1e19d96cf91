#pragma once
// The world object: the ground plane sorted into 32 x 32 sectors of 2^20 units, a grid that
// repeats every 2^25 units in X and Z, each sector a singly linked list threaded through the
// items' sectorlink. Squares 2^25 apart share a list, so walkers test the distance themselves.
// It also holds the sun direction of the 3D world.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/angles.h"
#include "core/types.h"

class item;

constexpr int SECTOR_COUNT = 1024;
constexpr int SECTOR_SHIFT = 20;
constexpr SLong SUN_VECTOR_LENGTH = 294912;

class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static void SectorXZ(const item* it, UWord& column, UWord& row);
  static UWord SectorNumber(UWord column, UWord row) {
    return static_cast<UWord>(((row & 31) << 5) + (column & 31));
  }
  // True when the two items lie within 2^24 units of each other in both X and Z.
  static bool AreNear(const item* a, const item* b);

  // First item of a sector list; null for an empty sector or a number outside 0..1023.
  item* SectorHead(int sector) const;
  // True when the sector under (x, z) holds no item.
  bool IsSectorEmptyAt(SLong x, SLong z) const;

  // Pushes the item onto the front of the list of the sector under it.
  void AddToSector(item* it);
  // Unlinks the item from the list of the sector it was added under. An item missing from
  // that list is dumped to "worldbug.txt" and reported as a fatal error; the list is kept.
  void RemoveFromSector(item* it, UWord sector);
  // Unlinks, in one pass over the sector's list, every item for which drop answers true;
  // returns how many went.
  size_t RemoveFromSectorIf(UWord sector, bool (*drop)(const item* it));
  // The sector's items other than transients (size class 8), in the order of its list: index 0
  // is the first of them in the list. The collision searches walk these, so that the many short
  // lived things do not slow them; the first hit they find is the one the full list gives.
  size_t SolidCount(int sector) const;
  // Empties the sector's list and hands back its first item (the rest follow the sector links).
  item* DetachSector(int sector);
  item* SolidAt(int sector, size_t index) const;
  // Walks every item of every sector: start with sector -1; false when all are done.
  bool NextWorldItem(SLong& sector, item*& it) const;

  // The sun: angle across the day from the instance clock (centiseconds of the day) of the
  // view point, or 0x2000 without one; then the sky's sun direction when the sky gives one
  // (LandscapeHooks).
  void SetSun(std::optional<SLong> instanceClock);

  // The routes of the battlefields loaded into the world, by the UID of each route's first
  // waypoint, so that their waypoints can be freed with the world.
  void NoteRoute(UWord firstWaypoint) { routes.push_back(firstWaypoint); }
  std::vector<UWord> TakeRoutes() { return std::exchange(routes, {}); }
  size_t RouteCount() const { return routes.size(); }

  void SetRecord(void* record) { attachedRecord = record; }
  void* Record() const { return attachedRecord; }

  SLong reserved = 0;
  SLong sunX = 0;
  SLong sunY = 0;
  SLong sunZ = 0;
  Angles sunHdg = ANGLES_0Deg;
  Angles sunPitch = ANGLES_0Deg;
  UWord sunAngle = 0;  // 0 at sunrise, 0x8000 at sunset

 private:
  void* attachedRecord = nullptr;
  std::vector<UWord> routes;
  std::array<item*, SECTOR_COUNT> sectorlist{};
  // Beside each list, its non-transients, kept last-added last (the reverse of the list).
  std::array<std::vector<item*>, SECTOR_COUNT> solidlist;
};

// Sector number of the item's position.
UWord SectorOfItem(const item* it);

// The world of the running instance, which the free list operations below act on; the
// instance sets it and clears it when it goes. Null: the operations do nothing.
void SetCurrentWorld(World* world);
World* CurrentWorld();
void AddToSector(item* it);
void RemoveFromSector(item* it, UWord sector);
bool NextWorldItem(SLong& sector, item*& it);

// Folder that receives "worldbug.txt"; empty for the working folder.
void SetWorldBugFolder(const std::string& folder);
std::string WorldBugPath();

// Destroys and frees a record of any level, by its size class. The levels this module defines
// are freed here; the owners of the others install their deleters.
void DeleteWorldItem(item* it);

// The deleters of the record types other folders own. Each frees the record and returns true
// when it knows the record's size class, and returns false (leaving it) otherwise.
struct ItemDeleterHooks {
  // Records in the world: the waypoints and transients (size classes 1 and 8), and any level
  // whose owner frees it itself. False leaves the record to the deletes of this module.
  bool (*deleteWorldItem)(item* it) = [](item*) { return false; };
  // The battlefield information records (sectorlink -1; size classes 1, 2, 7 and 12): freed as
  // the records they are unless a loader keeping its own frees them (true when it did).
  bool (*deleteInfoRecord)(item* it) = [](item*) { return false; };
};
void SetItemDeleterHooks(const ItemDeleterHooks& hooks);
const ItemDeleterHooks& GetItemDeleterHooks();
namespace world_sectors {
// No current world, the dump file in the working folder, the default deleters (tests).
void ResetForTests();
}  // namespace world_sectors
