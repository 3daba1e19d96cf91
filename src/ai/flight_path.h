#pragma once
// The steering, timing and geometry helpers that the manoeuvre routines and the gun step are
// written from: the manoeuvre countdown and the common ways a manoeuvre ends, the combat
// pitch-rate limit and the gun-lead offset.

#include "core/types.h"
#include "world/item.h"

class AirStruc;

namespace ai {

// The manoeuvre countdown is the movement code's ManoeuvreTimeLeft (world/aircraft_helpers.h):
// every call counts down, and a result <= 0 means the manoeuvre's time is up.
// The manoeuvre ends into MANOEUVRE_TRANSITION (ManStep 0).
void EndToTransition(AirStruc& aircraft);
// The manoeuvre ends into MANOEUVRE_SELECT (ManStep unchanged).
void EndToSelect(AirStruc& aircraft);
// EndToTransition when the countdown has run out.
void TimedEnd(AirStruc& aircraft);

// The pitch-rate limit of an AI aircraft in combat (the callers scale it by dt / 3276800).
SLong CombatPitchRate(const AirStruc& aircraft);
// The gun-lead offset (centimetres) to add to the target's position for the aircraft firing at
// it, from the intercept range (Intercept().range) to the target.
Coords3D LeadOffset(const AirStruc& aircraft, const item& target);

}  // namespace ai
