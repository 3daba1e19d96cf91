#include "sim/tick_steps.h"

#include "sim/transient_manager.h"
#include "world/aircraft_helpers.h"

// Each part replaces its step here as it is built.
void MoveAllTransients(World& world) {
  Transient_Manager.MoveAllTransients(world);
}
void BailOut(AirStruc&, World&) {}
// AlertListTick and PlayerGroundProximity: world_services.cpp.
