/*
 * Holds the data that the SAG code keeps beside the aircraft records: element states and
 * expanded-aircraft UIDs for each SAG, and layout data for each shape. GroupOf and ShapeDataOf
 * create an entry on first use, so callers need no set-up call. The remaining helpers classify
 * items, measure distance from the player, follow the links of an expanded SAG and move items in
 * and out of the world's sector lists.
 */
#include "campaign/sag_group.h"

#include <algorithm>
#include <limits>
#include <map>

#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/shape_header.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace sag {

namespace {

std::array<SagGroup, kBandSize> g_sagGroups{};
std::map<ShapeNum, SagShapeData> g_sagShapes;

}  // namespace

AirStruc* AsSAG(item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  const UWord uid = it->UID();
  if (uid < kFirstUID || uid > kLastUID) return nullptr;
  return static_cast<AirStruc*>(it);
}

SagGroup* GroupOf(const AirStruc& group) {
  const UWord uid = group.UID();
  if (uid < kFirstUID || uid > kLastUID) return nullptr;
  SagGroup& g = g_sagGroups[static_cast<size_t>(uid - kFirstUID)];
  if (!g.made) {
    // A record the loader did not size shows one element for each aircraft it stands for.
    g = SagGroup{};
    g.made = true;
    const SLong count = std::clamp<SLong>(group.fly.numinsag, 0, kMostAircraft);
    for (SLong n = 1; n <= count; ++n) g.elements[static_cast<size_t>(n)].anim = 0;
  }
  return &g;
}

SagShapeData& ShapeDataOf(ShapeNum shape) {
  // An unknown shape gets an empty entry here. References into a std::map survive later inserts,
  // which lets InitialSAGExpansion assign one entry from another in a single statement.
  return g_sagShapes[shape];
}

SLong FormationCode(const AirStruc& group) {
  // Takes bits 8 to 13: a formationword of 0x4B00 gives 0x0B, of which ExpandSAG uses the low
  // three bits, 3.
  return (group.formationword >> 8) & 0x3F;
}

SLong ElementRadius(ShapeNum element) {
  const ShapeHeader* header = GetEngine3dHooks().getShapeData(element);
  // The header's size is in units of 16 world units.
  return header != nullptr ? SLong{header->size} * 16 : 0;
}

SLong SAGCountSquadronSize(const AirStruc& group) {
  const SagGroup* g = GroupOf(group);
  if (g == nullptr) return 0;
  SLong visible = 0;
  for (const SagElement& e : g->elements) visible += e.Counts() ? 1 : 0;
  return visible;
}

SagElement* AircraftElement(AirStruc& group, SLong k) {
  SagGroup* g = GroupOf(group);
  if (g == nullptr || k < 0 || k + 1 >= kGroupElements) return nullptr;
  return &g->elements[static_cast<size_t>(k + 1)];
}

double DistanceSqFromPlayer(const item& it) {
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost == nullptr) return std::numeric_limits<double>::max();
  // Widened to double before subtracting, so coordinates far apart cannot overflow SLong.
  const double dx = static_cast<double>(it.World.X) - ghost->World.X;
  const double dy = static_cast<double>(it.World.Y) - ghost->World.Y;
  const double dz = static_cast<double>(it.World.Z) - ghost->World.Z;
  return dx * dx + dy * dy + dz * dz;
}

std::vector<AirStruc*> ExpandedAircraft(const AirStruc& group) {
  std::vector<AirStruc*> out;
  if (group.fly.numinsag == 0) return out;
  constexpr size_t kMost = 64;
  const auto seen = [&out](const item* a) {
    return std::find(out.begin(), out.end(), a) != out.end();
  };
  // Follows nextflight from row to row and follower within a row. The seen test and the limit of
  // 64 end the walk if the links form a loop.
  for (AirStruc* flight = group.fly.expandedsag; flight != nullptr && out.size() < kMost;
       flight = flight->fly.nextflight) {
    if (seen(flight)) break;
    for (FormationItem* f = flight; f != nullptr && out.size() < kMost; f = f->follower) {
      if (f->Status.size != AIRSTRUCSIZE || seen(f)) break;
      out.push_back(static_cast<AirStruc*>(f));
    }
  }
  return out;
}

AirStruc* AircraftRecord(item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

bool IsDying(const item& it) {
  return it.Status.deadtime != 0;
}

bool Dogfights(const AirStruc& a) {
  return a.classtype != nullptr && a.classtype->AerobaticClass() != 0;
}

AirStruc* SagOf(item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  auto* a = static_cast<AirStruc*>(it);
  // expandedsag leads from a SAG to its first aircraft when numinsag is not 0, and from an
  // aircraft to its SAG when it is 0.
  return a->fly.numinsag == 0 ? a->fly.expandedsag : nullptr;
}

void TakeOutOfWorld(item& it) {
  World* world = CurrentWorld();
  if (world == nullptr) return;
  const UWord sector = SectorOfItem(&it);
  for (item* at = world->SectorHead(sector); at != nullptr; at = at->sectorlink) {
    if (at == &it) {
      world->RemoveFromSector(&it, sector);
      return;
    }
  }
}

void PutIntoWorld(item& it) {
  World* world = CurrentWorld();
  if (world == nullptr) return;
  // Unlinking first keeps an item from entering the same sector list twice.
  TakeOutOfWorld(it);
  world->AddToSector(&it);
}

void ResetGroupsForTests() {
  g_sagGroups = {};
  g_sagShapes.clear();
}

}  // namespace sag
