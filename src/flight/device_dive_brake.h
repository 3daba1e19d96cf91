#pragma once
// A dive brake: a new target tells the model whether the brake is out.

#include "flight/device_aero.h"

class DiveBrake : public AeroDevice {
 public:
  using AeroDevice::AeroDevice;

 protected:
  SLong DamageSource(const AirStruc& aircraft) const override;
  void TargetSet() override;
};
