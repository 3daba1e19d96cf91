#pragma once
// The canopy: a hood without a shut command is jettisoned when opened; with Auto Canopy the
// hood opens when the aircraft stops.

#include "flight/device_aero.h"

class Canopy : public AeroDevice {
 public:
  using AeroDevice::AeroDevice;

 protected:
  SLong DamageSource(const AirStruc& aircraft) const override;
  void Moved(AirStruc& aircraft) override;
  void IncrementsAdded(AirStruc& aircraft) override;
};

// The first canopy is more than half open (Model::IsDevice6Out); false without one.
bool IsDevice6Out(const Model& model);
// Auto Canopy is on and the first canopy, commanded shut, is still more than half open.
bool CanopyHeldOpen(const Model& model);
// The same on an aircraft; false without a model.
bool IsDevice6OutOf(const AirStruc& aircraft);
