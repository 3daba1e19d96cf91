// The canopy.

#include "flight/device_canopy.h"

#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"

namespace {
// Gives the canopy its own damage source, the launch of its hood and its automatic opening, and
// answers whether the first canopy is out. The automatic opening does not move the hood itself: it
// sets the canopy key, which a later Action with the keys on takes up. A hood without a retract
// key asks for its launch after each movement while its target is above 0.
constexpr SWord HALF_OPEN = 0x2000;
}

SLong Canopy::DamageSource(const AirStruc& aircraft) const {
  return aircraft_anim::Byte(aircraft, aircraft_anim::CANOPY);
}

void Canopy::Moved(AirStruc& aircraft) {
  // The 3D engine launches the hood once per aircraft, however often it is asked.
  if (retractKey == device_keys::NONE && target > 0) GetEngine3dHooks().launchCanopy(&aircraft);
}

void Canopy::IncrementsAdded(AirStruc& aircraft) {
  if (retractKey == device_keys::NONE) return;
  const SLong cockpit = CockpitKindOf(aircraft);
  if (cockpit == 3 || cockpit == 4 || cockpit == 6) return;
  // The target must still be 0: once the hood is opening, another press could shut it again.
  if (AutoCanopyOn() && model->Speed < 1.0f && target == 0) {
    Key_Tests.SetKeyState(device_keys::CANOPYEJECT, false, true);
  }
}

bool IsDevice6Out(const Model& model) {
  const AeroDevice* canopy = FirstDeviceOfType(model, AeroDevice::CANOPY);
  return canopy != nullptr && canopy->position > HALF_OPEN;
}

bool CanopyHeldOpen(const Model& model) {
  const AeroDevice* canopy = FirstDeviceOfType(model, AeroDevice::CANOPY);
  return AutoCanopyOn() && canopy != nullptr && canopy->notch == 0 && canopy->position > HALF_OPEN;
}

bool IsDevice6OutOf(const AirStruc& aircraft) {
  return aircraft.fly.pModel != nullptr && IsDevice6Out(*aircraft.fly.pModel);
}
