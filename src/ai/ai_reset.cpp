/*
 * Resets the AI's separate parts one after another, so that what one test leaves behind does not
 * reach the next.
 */
#include "ai/ai_reset.h"

#include "ai/aa/aa_hooks.h"
#include "ai/combat/air_combat.h"
#include "ai/decisions/art_int.h"
#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/known_aircraft.h"

namespace ai {
void ResetForTests() {
  art_int::ResetForTests();
  air_combat::ResetForTests();
  ResetDecisionsForTests();
  InvalidateTargetGroupCounts();
  aa::ResetForTests();
}
}  // namespace ai
