#include "ai/ai_reset.h"

#include "ai/air_combat.h"
#include "ai/art_int.h"

namespace ai {
void ResetForTests() {
  art_int::ResetForTests();
  air_combat::ResetForTests();
}
}  // namespace ai
