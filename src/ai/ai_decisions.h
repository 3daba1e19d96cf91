#pragma once
// The AI's decisions that the movement code asks for: an aircraft's target, its return to the
// route, and the combat decisions. Until the air-combat AI lands, an engagement starts the least
// air combat (pursuit and gun firing, air_combat.h), and the search for a new target, the odds
// test and the manoeuvre routines decide nothing: no new target is found, no squadron is
// outnumbered and no manoeuvre is flown.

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

// The attacker engages the target: its target (SetUnfriendly) and movecode AUTO_COMBAT, the
// manoeuvre countdown and the reached bits cleared. The decision code is not read yet. Refused
// (nothing changes) without an attacker, for a target that is the attacker or of its side, and
// for an attacker that is a bomber (aerobatic class 0) or has no type. A null target engages
// nobody: the combat step then sends the attacker back to its route. The world event "engage"
// (the attacker, the target's UID or 0) tells of it.
void SetEngage(AirStruc* attacker, item* target, SLong decision);

// Stubs until the air-combat AI.
bool FindNewTarget(AirStruc* aircraft);
bool OddsAgainst(AirStruc* aircraft, float ratio);
void FlyManoeuvre(AirStruc* aircraft, SLong code);

}  // namespace ai_decisions
