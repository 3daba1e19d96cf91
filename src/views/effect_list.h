#pragma once
// The particle effects an item keeps alive and moves, one slot per launcher or emission point.
// Hangs off the item record (item::effects); the item's destructor frees it through the views
// hooks. Every operation takes the particle lock: the owner moves its effects from the move tick
// while the draw thread updates the same particles.

#include <memory>
#include <vector>

#include "core/types.h"

struct Coords3D;

namespace particles {
class ParticleHandle;
}

// One slot: a handle made with the slot, starting with no effect.
struct ItemEffectSlot {
  ItemEffectSlot();
  ~ItemEffectSlot();
  std::unique_ptr<particles::ParticleHandle> handle;
};

class ItemEffectList {
 public:
  ItemEffectList();
  ~ItemEffectList();
  ItemEffectList(const ItemEffectList&) = delete;
  ItemEffectList& operator=(const ItemEffectList&) = delete;

  // Same id: nothing changes. Another drops the slot's particle; an id without a definition
  // stores 0 and gives false.
  bool SetEffect(int slot, int id);
  int EffectId(int slot);
  // Moves the slot's particle to the world point, or starts one of the slot's effect there.
  void MoveEffect(int slot, const Coords3D& point, const Coords3D* velocity);
  // The slot's handle and particle go; a slot beyond the count is ignored.
  void RemoveSlot(int slot);

  int Count() const;
  bool HasSlot(int slot) const;

 private:
  ItemEffectSlot* Slot(int slot);
  std::vector<std::unique_ptr<ItemEffectSlot>> slots_;
};
