#include "campaign/node_data.h"

#include "campaign/persons4.h"
#include "core/math_lib.h"
#include "world/unique_id.h"

NodeData Node_Data;

bool SquadHasFlag(const Squadron* squadron, ULong mask) {
  return squadron != nullptr && (squadron->flags & mask) != 0;
}

Squadron* NodeData::operator[](SLong squadNum) {
  if (squadNum >= 0 && squadNum <= 62) {
    for (Squadron& s : squadrons) {
      if (s.aircraftType == squadNum) return &s;
    }
    return nullptr;
  }
  for (Squadron& s : squadrons) {
    if (s.number == squadNum) return &s;
  }
  return nullptr;
}

ItemInfoRecord* NodeData::ItemInfo(UWord uid) {
  if (uid == 0) return nullptr;
  for (ItemInfoRecord& r : items) {
    if (r.uid == uid) return &r;
  }
  return nullptr;
}

FileNum NodeData::ItemBattlefield(UWord uid, SLong variant) {
  if (uid >= 0x4000) return 0;
  const ItemInfoRecord* r = ItemInfo(uid);
  if (r == nullptr) return 0;
  if (variant == 1 && (r->flags & ITEM_INFO_ALTERNATIVES) != 0) {
    const FileNum f = r->alternatives[static_cast<std::size_t>(Math_Lib.rnd(3))];
    return IsBattlefieldLoaded(f) ? 0 : f;
  }
  return r->file;
}

FileNum NodeData::LoadItemBattlefield(UWord uid, SLong variant) {
  const FileNum f = ItemBattlefield(uid, variant);
  if (f != 0) LoadBattlefieldIntoRecords(f);
  return f;
}

namespace node_data {
void ResetForTests() {
  Node_Data = NodeData{};
}
}  // namespace node_data
