#pragma once
// The flaps, and the steps in which the AI's landing lowers and raises them.

#include "flight/device_aero.h"

class Flaps : public AeroDevice {
 public:
  using AeroDevice::AeroDevice;

 protected:
  SLong DamageSource(const AirStruc& aircraft) const override;
};

// Every flap device one rate further out (stopping at fully out) or in (stopping at 0); a
// device already at that end is left alone.
void LowerFlapsStep(AirStruc& aircraft);
void RaiseFlapsStep(AirStruc& aircraft);
// Every flap device straight in: position, target and notch 0.
void FlapsUp(AirStruc& aircraft);
