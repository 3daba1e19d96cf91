// The flaps.

#include "flight/device_flaps.h"

#include <algorithm>

#include "flight/anim_binding.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"

// Slows the flaps by the mean damage of both inner wings, and lets other code move them without
// going through Action. StepFlaps changes the position alone, while FlapsUp resets target and
// notch as well.
SLong Flaps::DamageSource(const AirStruc& aircraft) const {
  return (aircraft_anim::Byte(aircraft, aircraft_anim::LEFTWINGIN) +
          aircraft_anim::Byte(aircraft, aircraft_anim::RIGHTWINGIN)) /
         2;
}

namespace {
// One call moves a flap by its whole rate, with no share for tick or damage: at rate 1000,
// position 16000 goes to 16384 and stops there.
void StepFlaps(AirStruc& aircraft, bool lower) {
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  for (AeroDevice* d = FirstDevice(*model); d != nullptr; d = d->Next()) {
    if (d->type != AeroDevice::FLAPS) continue;
    if (lower && d->position < AeroDevice::OUT) {
      d->position = static_cast<SWord>(std::min<SLong>(d->position + d->rate, AeroDevice::OUT));
    } else if (!lower && d->position > 0) {
      d->position = static_cast<SWord>(std::max<SLong>(d->position - d->rate, 0));
    } else {
      continue;
    }
    // The landing code moves the flaps outside the step: the shape shows them at once.
    RefreshDeviceAnimBindings(*model, aircraft);
  }
}
}  // namespace

void LowerFlapsStep(AirStruc& aircraft) {
  StepFlaps(aircraft, true);
}

void RaiseFlapsStep(AirStruc& aircraft) {
  StepFlaps(aircraft, false);
}

void FlapsUp(AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  for (AeroDevice* d = FirstDevice(*model); d != nullptr; d = d->Next()) {
    // lastTarget goes with target, so that this reset is not taken for a new command.
    if (d->type == AeroDevice::FLAPS) d->position = d->target = d->lastTarget = d->notch = 0;
  }
}
