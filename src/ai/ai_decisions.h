#pragma once
// The combat decisions that the movement code asks for (the engagement itself is in
// ai/engagement.h). Until the air-combat AI lands, the search for a new target, the odds test and
// the manoeuvre routines decide nothing: no new target is found, no squadron is outnumbered and
// no manoeuvre is flown.

#include "core/types.h"

class AirStruc;

namespace ai_decisions {

// Stubs until the air-combat AI.
bool FindNewTarget(AirStruc* aircraft);
bool OddsAgainst(AirStruc* aircraft, float ratio);
void FlyManoeuvre(AirStruc* aircraft, SLong code);

}  // namespace ai_decisions
