#pragma once
// The gun step of an AI fighter in air combat (AutoShoot) and its burst (FireGuns).
//
// AutoShoot first thins out crowds: too many AI fighters on the player's aircraft, or too many
// of one group on one AI target, and the extra ones break off (gun_crowd.cpp). Then it fires
// when the target lies ahead along the flight path, within the pilot's firing range and, after
// the gun lead, within the pilot's aiming cone. FireGuns (gun_fire.cpp) launches one burst from
// the launcher with the most rounds and sets the gun re-fire countdown (stores.countdown, which
// the movement code counts down).

#include "core/types.h"

class AirStruc;

namespace ai {

// The re-fire countdown (centiseconds) AutoShoot asks for; the manoeuvres that fire on their own
// ask for kRoutineRefire.
constexpr SLong kAutoShootRefire = 128;
constexpr SLong kRoutineRefire = 100;

// One gun step of the aircraft at its target (ai.unfriendly; nothing without one). The mode
// argument is always 1 and not used. Rewrites the intercept results (the range, heading and
// pitch to the aim point).
void AutoShoot(AirStruc& aircraft, SLong mode);

// One burst when the gun re-fire countdown has run out; delay is the least re-fire countdown to
// set (kRoutineRefire from the manoeuvre routines, kAutoShootRefire from AutoShoot); flag is the
// rounds' launch flag, which the world's launch does not carry yet. The countdown becomes the
// larger of delay and the weapon's burst time, and is set also when nothing could fire.
void FireGuns(AirStruc& aircraft, SLong delay, SLong flag);

// The crowd control of AutoShoot: past Max_Number_AI_Targeting_Player AI fighters on the
// player's aircraft, and past Max_Number_AI_Targeting_AI others of the aircraft's group on its
// own AI target, the extra ones drop their target and disengage. Each group is counted once per
// call however many of its aircraft the known-aircraft table holds.
void ThinOutCrowds(AirStruc& aircraft);

}  // namespace ai
