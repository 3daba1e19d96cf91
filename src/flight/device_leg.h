#pragma once
// An undercarriage leg: its notch stays put while the wheels touch the ground, it hands its
// notch to the leg after it, and with Auto Canopy the hood follows the gear.

#include "flight/device_aero.h"

class GearLeg : public AeroDevice {
 public:
  using AeroDevice::AeroDevice;

  void Retract() override;
  void Extend() override;

 protected:
  SLong DamageSource(const AirStruc& aircraft) const override;
  bool KeysLocked() const override;
  void NotchChanged(AirStruc& aircraft) override;
  void TargetSet() override;
  bool IgnoresEngineDamage() const override;
  void IncrementsAdded(AirStruc& aircraft) override;
};

// Model::RetractGear and Model::ExtendGear on the aircraft's model: every leg up or down;
// retracting shows the gear up on the shape's four undercarriage bytes, extending brings
// every animation binding up to date.
void RetractGear(AirStruc& aircraft);
void ExtendGear(AirStruc& aircraft);
