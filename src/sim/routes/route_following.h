#pragma once
// Route and leader following: the handlers AutoFollowWp, AutoFollowTheLeader, AutoAccelerate and
// AutoPreCombat (declared with the other handlers in movecode_handlers.h) keep one piece of
// state of their own, the autopilot hold of the player's aircraft.

class AirStruc;

namespace route_following {
// The forced skills of a pilot campaign: morale 200, and the combat skill that the side's
// SPC_Skill setting forces (unless it is NONE or the squads' skills are mixed at random).
void ApplyForcedSkills(AirStruc& aircraft);
// The autopilot hold forgotten.
void ResetForTests();
}  // namespace route_following
