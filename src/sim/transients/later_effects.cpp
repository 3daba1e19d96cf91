#include "sim/transients/later_effects.h"

#include "sim/transients/effect_launchers.h"
#include "sim/transients/transient_manager.h"
#include "world/item_air_struc.h"

void LaunchBloke(FormationItem& vehicle, const Coords3D& target) {
  // Launched into the world of the transient walk; before the first walk there is none.
  if (World* world = Transient_Manager.WalkWorld()) LaunchBloke(&vehicle, *world, target);
}

void LaunchEngineStartEffect(AirStruc& aircraft) {
  if (World* world = Transient_Manager.WalkWorld()) LaunchEngineStart(&aircraft, *world);
}
