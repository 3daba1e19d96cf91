/*
 * Finds the campaign target a point stands for: the area grid names the area, the node records
 * tell whether it is destroyed, and the cover lookup then supplies substitutes in slot order.
 */
#include "campaign/target_area.h"

#include "campaign/node_data.h"
#include "ai/engagement/known_aircraft.h"
#include "world/item.h"
#include "world/map_grid.h"
#include "world/unique_id.h"

namespace {

constexpr int kCoverSlots = 2;

// A node the campaign keeps no record of counts as standing.
bool Destroyed(UWord uid) {
  const ItemInfoRecord* record = Node_Data.ItemInfo(uid);
  return record != nullptr && record->damage >= TARGET_AREA_DESTROYED;
}

}  // namespace

UWord NoAreaCover(const Coords3D&, UWord area, int) {
  return area == UID_NULL ? UID_NULL : 0;
}

UWord FindTargetArea(const Coords3D& point, UWord& index, AreaCoverLookup cover) {
  if (cover == nullptr) cover = &known_aircraft::FindAreaCover;
  const UWord area = FindArea(&point, index);
  // Outside the cells: seen by chance, there is no site to be damaged.
  if (area == UID_NULL) return UID_NULL;
  if (area != 0 && !Destroyed(area)) return area;
  if (index == 0 || index == UID_NULL) return 0;
  for (int slot = 0; slot < kCoverSlots; ++slot) {
    const UWord site = cover(point, index, slot);
    if (site != 0 && site != UID_NULL && !Destroyed(site)) return site;
  }
  return 0;
}
