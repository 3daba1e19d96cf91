/*
 * Connects the world's effect calls to the particle system through small adapters that turn ids,
 * item pointers and velocities into calls on ParticleManager or on the item's own ItemEffectList.
 */
#include "views/particle_hooks.h"

#include "views/effect_list.h"
#include "views/particle_host.h"
#include "views/particle_system.h"
#include "world/item.h"
#include "world/views_hooks.h"

namespace particle_hooks {

// The current hooks are copied, changed and stored back, so that hooks set elsewhere and not
// replaced here stay in force.
void Install() {
  ViewsHooks hooks = GetViewsHooks();
  hooks.startItemEffect = [](SLong effect, item* it) -> SLong {
    return ParticleManager::StartItemEffect(static_cast<int>(effect), it) ? 1 : 0;
  };
  hooks.startPointEffect = [](SLong effect, item* it, const Coords3D& point) -> SLong {
    Coords3D velocity{};
    // The velocity fields exist only in items of at least MOVINGSIZE, so the size is tested before
    // the cast; smaller items start with zero velocity.
    if (it != nullptr && it->Status.size >= MOVINGSIZE) {
      const auto* m = static_cast<const MovingItem*>(it);
      velocity = Coords3D{m->vel_x, m->vel_y, m->vel_z};
    }
    return ParticleManager::StartEffectAt(static_cast<int>(effect), point, &velocity) ? 1 : 0;
  };
  hooks.frameRate = [] { return FRAME_RATE; };
  hooks.releaseEffectList = [](ItemEffectList* list) { delete list; };
  hooks.itemEffectTrail = [](item* it, SLong slot, const char* effect, const Coords3D& at) {
    if (it == nullptr || slot < 0) return;
    if (effect == nullptr) {
      if (it->effects != nullptr) it->effects->SetEffect(static_cast<int>(slot), 0);
      return;
    }
    // The list is made with the first named effect an item gets; clearing a slot never makes one.
    if (it->effects == nullptr) it->effects = new ItemEffectList();
    const int id = ParticleManager::Definitions().GetEffectId(effect);
    if (it->effects->EffectId(static_cast<int>(slot)) != id) {
      it->effects->SetEffect(static_cast<int>(slot), id);
    }
    Coords3D velocity{};
    if (it->Status.size >= MOVINGSIZE) {
      const auto* m = static_cast<const MovingItem*>(it);
      velocity = Coords3D{m->vel_x, m->vel_y, m->vel_z};
    }
    it->effects->MoveEffect(static_cast<int>(slot), at, &velocity);
  };
  SetViewsHooks(hooks);
  ParticleManager::SetHost(&particles::ProgramParticleHost());
}

}  // namespace particle_hooks
