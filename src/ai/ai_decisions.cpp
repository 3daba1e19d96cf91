/*
 * Answers false to both questions without reading the aircraft passed.
 */
#include "ai/ai_decisions.h"

namespace ai_decisions {

bool FindNewTarget(AirStruc*) {
  return false;
}

bool OddsAgainst(AirStruc*, float) {
  return false;
}

void FlyManoeuvre(AirStruc*, SLong) {}

}  // namespace ai_decisions
