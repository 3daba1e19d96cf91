// The dive brake.

#include "flight/device_dive_brake.h"

#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"

// Slows the brake by the mean damage of both inner wings and keeps the model's DiveBrake flag in
// step with the notch.
SLong DiveBrake::DamageSource(const AirStruc& aircraft) const {
  return (aircraft_anim::Byte(aircraft, aircraft_anim::LEFTWINGIN) +
          aircraft_anim::Byte(aircraft, aircraft_anim::RIGHTWINGIN)) /
         2;
}

void DiveBrake::TargetSet() {
  // Action updates lastTarget only after this call, so a new target still shows here.
  if (target != lastTarget) model->DiveBrake = notch == 1 ? 1 : 0;
}
