#include "sim/tick_steps.h"

#include "sim/transient_manager.h"
#include "world/aircraft_helpers.h"

// Each part replaces its step here as it is built.
void MoveAllTransients(World& world) {
  Transient_Manager.MoveAllTransients(world);
}
void BailOut(AirStruc&, World&) {}
void AlertListTick() {
  Transient_Manager.AlertListTick(FrameTime());
}
void PlayerGroundProximity(World&) {}
