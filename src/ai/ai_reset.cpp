#include "ai/ai_reset.h"

#include "ai/aa_hooks.h"
#include "ai/air_combat.h"
#include "ai/art_int.h"
#include "ai/decisions.h"
#include "ai/engagement.h"
#include "ai/known_aircraft.h"

namespace ai {
void ResetForTests() {
  art_int::ResetForTests();
  air_combat::ResetForTests();
  ResetDecisionsForTests();
  InvalidateTargetGroupCounts();
  aa::ResetForTests();
}
}  // namespace ai
