#include "sim/transients/tick_steps.h"

#include "sim/transients/transient_manager.h"

// The transient walk of the world tick. BailOut is in bail_out.cpp; AlertListTick and
// PlayerGroundProximity are in world_services.cpp.
void MoveAllTransients(World& world) {
  Transient_Manager.MoveAllTransients(world);
}
