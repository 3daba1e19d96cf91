/*
 * Keeps an item's particle handles in a vector indexed by slot number and passes effect changes
 * and moves on to them. SetEffect, EffectId and MoveEffect go through Slot, which creates what is
 * missing; RemoveSlot and HasSlot look without creating. The public calls take the particle
 * manager's lock first, while Slot takes none and relies on its caller.
 */
#include "views/effect_list.h"

#include <mutex>

#include "views/particle_system.h"
#include "world/item.h"

namespace {
// Slot numbers are launcher indices; a larger one is a damaged record, not a launcher.
constexpr int kMaxSlots = 1024;
}  // namespace

ItemEffectSlot::ItemEffectSlot() : handle(std::make_unique<particles::ParticleHandle>(0)) {}
ItemEffectSlot::~ItemEffectSlot() = default;

ItemEffectList::ItemEffectList() = default;

ItemEffectList::~ItemEffectList() {
  // Clearing here destroys the handles under the lock; the member's own destruction would come
  // after its release.
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  slots_.clear();
}

ItemEffectSlot* ItemEffectList::Slot(int slot) {
  if (slot < 0 || slot >= kMaxSlots) return nullptr;
  // Asking for slot 5 of an empty list makes six entries, five of them null.
  if (static_cast<size_t>(slot) >= slots_.size()) slots_.resize(static_cast<size_t>(slot) + 1);
  auto& s = slots_[static_cast<size_t>(slot)];
  if (s == nullptr) s = std::make_unique<ItemEffectSlot>();
  return s.get();
}

bool ItemEffectList::SetEffect(int slot, int id) {
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  ItemEffectSlot* s = Slot(slot);
  return s != nullptr && s->handle->SetEffect(id);
}

int ItemEffectList::EffectId(int slot) {
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  ItemEffectSlot* s = Slot(slot);
  return s != nullptr ? s->handle->EffectId() : 0;
}

void ItemEffectList::MoveEffect(int slot, const Coords3D& point, const Coords3D* velocity) {
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  ItemEffectSlot* s = Slot(slot);
  if (s == nullptr) return;
  particles::Vec3 v{};
  if (velocity != nullptr) {
    v = particles::FromWorld(*velocity);
    v = {v.x * 0.01f, v.y * 0.01f, v.z * 0.01f};
  }
  s->handle->Move(particles::FromWorld(point), &v);
}

void ItemEffectList::RemoveSlot(int slot) {
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return;
  // Emptied, not erased: higher slots keep their numbers and Count stays the same.
  slots_[static_cast<size_t>(slot)].reset();
}

int ItemEffectList::Count() const {
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  return static_cast<int>(slots_.size());
}

bool ItemEffectList::HasSlot(int slot) const {
  std::lock_guard<std::recursive_mutex> lock(ParticleManager::Lock());
  return slot >= 0 && static_cast<size_t>(slot) < slots_.size() &&
         slots_[static_cast<size_t>(slot)] != nullptr;
}
