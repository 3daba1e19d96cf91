#pragma once
// Air combat (the AUTO_COMBAT movecode), in its least form until the manoeuvre AI lands: the
// aircraft pursues its target, turning, climbing or diving and changing speed towards it with
// the movement primitives, and fires its guns when the target lies within the gun convergence
// range and the aim (heading and pitch to the target against the aircraft's own) is within
// kAimError. A dead, missing or vanished target, guns run dry or too little fuel for the way
// home send it back to its route.
//
// Everything runs in the world tick: no wall clock, only the shared random generator.

#include "core/types.h"

class AirStruc;
class MobileItem;
class World;
class item;

namespace air_combat {

// The largest aiming error (16-bit angle units, for heading and pitch each) at which the guns
// fire; at and above it they hold.
constexpr SLong kAimError = 455;
// The refire countdown (centiseconds) after a trigger pull that fired nothing.
constexpr SLong kIdleRefire = 15;
// Below this height above the ground (centimetres, 1,000 ft) a pursuer no longer dives.
constexpr SLong kLowestDive = 30480;

// The AUTO_COMBAT handler: one combat step of an aircraft.
void AirCombat(MobileItem& it, World& world);

// True when a target is no longer worth fighting: none, no longer in the world (its UID frees),
// destroyed (Status.deaded, or its block's item state shot down or dead) or dying (a death or
// crash movecode).
bool TargetIsDead(const item* target);

// The rounds left in the aircraft's gun and cannon launcher records (the block's records, at
// most five); 0 without a block.
SLong GunRoundsLeft(const AirStruc& aircraft);

// Registers AirCombat as the movecode table's AUTO_COMBAT handler.
void Install();

}  // namespace air_combat
