#include "ai/ai_reset.h"

#include "ai/air_combat.h"
#include "ai/decisions.h"
#include "ai/known_aircraft.h"

namespace ai {
void ResetForTests() {
  known_aircraft::ResetForTests();
  air_combat::ResetForTests();
  ResetDecisionsForTests();
}
}  // namespace ai
