/*
 * Reports zero acceleration and leaves the aircraft's speed unchanged each step.
 */
#include "ai/simple_routines.h"

#include "world/item_air_struc.h"

namespace ai {

double SimpleAcceleration(const AirStruc&) {
  return 0.0;
}

void SimpleSpeedStep(AirStruc&) {}

}  // namespace ai
