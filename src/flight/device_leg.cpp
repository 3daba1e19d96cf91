// The undercarriage legs.

#include "flight/device_leg.h"

#include "flight/anim_binding.h"
#include "flight/flight_options.h"
#include "flight/model_services.h"
#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"

// Gives the undercarriage legs their direct commands and their own rules within the device step.
// Retract and Extend put a leg at one end at once, setting position, target, lastTarget and notch
// together so that they agree and the next Action has nothing to move or announce.
void GearLeg::Retract() {
  position = target = lastTarget = notch = 0;
}

void GearLeg::Extend() {
  position = target = lastTarget = OUT;
  notch = static_cast<SWord>(Notches() - 1);
}

SLong GearLeg::DamageSource(const AirStruc& aircraft) const {
  const SLong left = aircraft_anim::Byte(aircraft, aircraft_anim::LEFTWHEEL);
  const SLong right = aircraft_anim::Byte(aircraft, aircraft_anim::RIGHTWHEEL);
  if (flight_options::On(flight_options::REALISTIC)) {
    // Each leg suffers its own wheel's damage; the leg without a key of its own is the right.
    return extendKey == device_keys::NONE ? right : left;
  }
  return (left + right) / 2;
}

bool GearLeg::KeysLocked() const {
  return model->GearTouched != 0;
}

void GearLeg::NotchChanged(AirStruc& aircraft) {
  const SLong cockpit = CockpitKindOf(aircraft);
  if (!AutoCanopyOn() || cockpit == 3 || cockpit == 4 || cockpit == 6) return;
  // The hood opens or shuts with the gear.
  Key_Tests.SetKeyState(device_keys::CANOPYEJECT, false, true);
}

void GearLeg::TargetSet() {
  AeroDevice* following = Next();
  // A leg without a key of its own gets its notch this way; it acts after this one and makes its
  // own target from it.
  if (following != nullptr && following->type == LEG) following->notch = notch;
}

bool GearLeg::IgnoresEngineDamage() const {
  return model->EmergencyGear != 0;
}

void GearLeg::IncrementsAdded(AirStruc&) {
  // A leg that is fully in clears the buffet set so far in this pass; devices later in the list
  // can set it again.
  if (position == 0 && model->Controlled != 0 && model->BuffetLevel > 0.0f) {
    model->BuffetLevel = 0.0f;
  }
}

void RetractGear(AirStruc& aircraft) {
  // Hands on to the overload that takes the model; an aircraft without one is left alone.
  if (Model* model = aircraft.fly.pModel) RetractGear(*model, aircraft);
}

void ExtendGear(AirStruc& aircraft) {
  if (Model* model = aircraft.fly.pModel) ExtendGear(*model, aircraft);
}
