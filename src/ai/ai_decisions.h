#pragma once
// The AI's decisions that the movement code asks for: an aircraft's target, its return to the
// route, and the combat decisions. Until the air-combat AI lands, the engagement, the search
// for a new target, the odds test and the manoeuvre routines decide nothing: an engagement
// starts no combat, no new target is found, no squadron is outnumbered and no manoeuvre is
// flown.

#include "core/types.h"

class AirStruc;
class item;

namespace ai_decisions {

// The aircraft's target (ai.unfriendly) and the target's attacker link; null breaks off (the
// old target's link to the aircraft goes).
void SetUnfriendly(AirStruc* aircraft, item* target);
// Back on the route: movecode AUTO_FOLLOWWP (side kept), the manoeuvre code, step and state and
// the target cleared.
void ResumeFollowWP(AirStruc* aircraft);

// Stubs until the air-combat AI.
void SetEngage(AirStruc* attacker, item* target, SLong decision);
bool FindNewTarget(AirStruc* aircraft);
bool OddsAgainst(AirStruc* aircraft, float ratio);
void FlyManoeuvre(AirStruc* aircraft, SLong code);

}  // namespace ai_decisions
