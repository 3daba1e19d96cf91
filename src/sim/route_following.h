#pragma once
// Route and leader following: the handlers AutoFollowWp, AutoFollowTheLeader, AutoAccelerate and
// AutoPreCombat (declared with the other handlers in movecode_handlers.h) keep one piece of
// state of their own, the autopilot hold of the player's aircraft.

namespace route_following {
// The autopilot hold forgotten.
void ResetForTests();
}  // namespace route_following
