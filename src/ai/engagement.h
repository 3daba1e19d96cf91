#pragma once
// Starting, changing and ending an aircraft's fight: SetEngage, the one place where an aircraft
// is given a target and a manoeuvre and put into combat; SetUnfriendly, which keeps the target
// link and its back link (the target's ai.attacker) consistent; ResumeFollowWP, which ends a
// fight; and the tests that send aircraft home.

#include "core/types.h"

class AirStruc;
class item;

namespace ai {

// The caller engages the target with a manoeuvre (0 lets the combat step choose) and its two
// parameters (ai.desiredhdg, ai.desiredpitch); a null target breaks off.
void SetEngage(AirStruc* caller, item* target, SLong manoeuvre, SLong p1, SLong p2);
// The aircraft's target and the target's attacker link; null breaks the link.
void SetUnfriendly(AirStruc* aircraft, item* target);
// Back on the route: movecode AUTO_FOLLOWWP (side kept), the formation-state bits and the
// countdown cleared, no target.
void ResumeFollowWP(AirStruc* aircraft);
// 1 when the aircraft should go home (fuel, rounds, damage); 0 for a bomber.
SLong ShouldGoHome(AirStruc* aircraft);
// More than ratio of the group (2 to 6 aircraft, the player's ghost not counted) should go
// home.
bool ShouldGroupGoHome(AirStruc& aircraft, float ratio);
// The members of the aircraft's group that have a target.
SLong CountEngagedInGroup(AirStruc& aircraft);

}  // namespace ai
