#pragma once
// The gun step of an aircraft in air combat, in its least form until the gun aiming is built:
// the aircraft fires its guns when the refire countdown has run out, its target lies within the
// gun convergence range and the aim (heading and pitch to the target against the aircraft's
// own) is within kAimError.

#include "core/types.h"

class AirStruc;

namespace ai {

// The largest aiming error (16-bit angle units, for heading and pitch each) at which the guns
// fire; at and above it they hold.
constexpr SLong kAimError = 455;
// The refire countdown (centiseconds) after a trigger pull that fired nothing.
constexpr SLong kIdleRefire = 15;

// One gun step of the aircraft at its target (ai.unfriendly; nothing without one). The mode
// argument is kept for the full gun step; every mode fires alike here. Changes the intercept
// results.
void AutoShoot(AirStruc& aircraft, SLong mode);
// One burst when the gun re-fire countdown has run out; delay is the least re-fire countdown
// to set (100 from the manoeuvre routines, 128 from AutoShoot), flag goes with the rounds.
void FireGuns(AirStruc& aircraft, SLong delay, SLong flag);

}  // namespace ai
