#include "ai/flight_path.h"

#include <algorithm>

#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

void EndToTransition(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_TRANSITION;
  aircraft.ai.ManStep = 0;
}

void EndToSelect(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_SELECT;
}

void TimedEnd(AirStruc& aircraft) {
  if (ManoeuvreTimeLeft(aircraft) <= 0) EndToTransition(aircraft);
}

// Stand-ins until built.
SLong CombatPitchRate(const AirStruc&) {
  return 0;
}

Coords3D LeadOffset(const AirStruc&, const item&) {
  return {};
}

}  // namespace ai
