#include "views/particle_hooks.h"

#include "views/effect_list.h"
#include "views/particle_host.h"
#include "views/particle_system.h"
#include "world/item.h"
#include "world/views_hooks.h"

namespace particle_hooks {

void Install() {
  ViewsHooks hooks = GetViewsHooks();
  hooks.startItemEffect = [](SLong effect, item* it) -> SLong {
    return ParticleManager::StartItemEffect(static_cast<int>(effect), it) ? 1 : 0;
  };
  hooks.startPointEffect = [](SLong effect, item* it, const Coords3D& point) -> SLong {
    Coords3D velocity{};
    if (it != nullptr && it->Status.size >= MOVINGSIZE) {
      const auto* m = static_cast<const MovingItem*>(it);
      velocity = Coords3D{m->vel_x, m->vel_y, m->vel_z};
    }
    return ParticleManager::StartEffectAt(static_cast<int>(effect), point, &velocity) ? 1 : 0;
  };
  hooks.frameRate = [] { return FRAME_RATE; };
  hooks.releaseEffectList = [](ItemEffectList* list) { delete list; };
  SetViewsHooks(hooks);
  ParticleManager::SetHost(&particles::ProgramParticleHost());
}

}  // namespace particle_hooks
