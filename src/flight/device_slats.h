#pragma once
// The leading-edge slats: automatic devices, out at a high angle of attack and in again at a
// lower one (a band between keeps the last state); below 65 mph they stay as they are.

#include "flight/device_aero.h"

class Slats : public AeroDevice {
 public:
  using AeroDevice::AeroDevice;

 protected:
  SLong DamageSource(const AirStruc& aircraft) const override;
};

namespace slats {
// OldAOA takes NewAOA, NewAOA the mean inboard angle of attack; the notch (0 in, 1 out) for
// it at the model's speed.
SWord AutomaticNotch(Model& model, SWord notch);
// The slats' clack on a Bf109 or Bf110 the player flies.
void NotchSound(const Model& model, AirStruc& aircraft, SWord notch);
}  // namespace slats
