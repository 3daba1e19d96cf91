#pragma once
// The kinds of items by their size class, as the movers and the collision code test them.

#include "world/item.h"
#include "world/item_air_struc.h"

namespace item_kinds {

inline bool IsAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE;
}
// A transient item of the world (size class 8).
inline bool IsTransient(const item* it) {
  return it != nullptr && it->Status.size == TRANSIENTSIZE;
}
// The mobile item as an aircraft record, or null when it is none.
inline AirStruc* AircraftOf(MobileItem& it) {
  return it.Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(&it) : nullptr;
}

}  // namespace item_kinds
