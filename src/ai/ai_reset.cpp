#include "ai/ai_reset.h"

#include "ai/known_aircraft.h"

namespace ai {
void ResetForTests() {
  known_aircraft::ResetForTests();
}
}  // namespace ai
