#include "sim/transients/session_steps.h"

#include "sim/weapons/collisions.h"
#include "sim/transients/generated_objects.h"
#include "sim/transients/transient_manager.h"
#include "world/engine3d_hooks.h"

void ClearTrailHolders() {
  // An instance is being built: a new session, whose frame rate is 25 until one is measured.
  Transient_Manager.ClearTrailHolders();
  Transient_Manager.StartSession();
}

void FlushDeadTransients() {
  Transient_Manager.FlushDeadTransients();
}

// ClearAlertCount: world_services.cpp.

void ClearWorldItems(World& world) {
  // The transients go first, flushed, then the items of the sectors and the UID table; the
  // burning objects' queued launches go with their items.
  generated_objects::DropQueuedLaunches();
  GetEngine3dHooks().dropQueuedItemLaunches(nullptr);
  ClearWorld(world);
}

void PausedEyePointStep(AirStruc&, ViewPoint*) {}
