#pragma once
// The force-feedback rumble of the player's stick: a level the flight model sets while the
// airframe buffets and stops when the buffet ends or the aircraft touches the ground. It plays
// the input object's sine effect (6) looped, the level (of strength 2) as its gain.

#include "core/types.h"

namespace force_feedback {

// The rumble runs at a level (0 to 255, clamped); a level of 0 stops it.
void SetRumble(SLong level);
// The rumble stops (the level goes to 0).
void StopRumble();
// The level last set; 0 while stopped.
SLong RumbleLevel();
bool RumbleRunning();
// How often a running rumble was stopped (the driver stops its effect on each).
SLong RumbleStops();

// Stopped, no stops counted (tests).
void ResetForTests();

}  // namespace force_feedback
