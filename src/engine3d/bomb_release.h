#pragma once
// What the bombing runs ask of the 3D engine: bombs released from the loaded bomb launchers at
// the release interval, the bomb doors of the bomber shapes, and random damage to the elements
// of a target group.

#include "core/types.h"

class AirStruc;
class World;
class item;

namespace bomb_release {

// ReleaseBombs: the countdown (the aircraft's weapon refire time) loses the tick's step; while
// it stays at 0 or above nothing falls and the answer is -1. Then one bomb from each bomb record
// (0-4) that has bombs left (a kind above 0x24 ends the run after its own), the countdown
// restarts at the last record's interval (15 without one), and the answer is that record's
// remaining count (0 when none had bombs, or without an aircraft, a block or a world).
SLong ReleaseBombs(AirStruc* aircraft, World* world);
// SetPartState of the bomb doors: the door byte of the bomber shapes set (255 open, 0 shut);
// other shapes have none.
void SetBombDoors(AirStruc* aircraft, UByte state);
// DamageRandomGroupElement: count times, a random element of the item's group shape one damage
// level worse (up to destroyed); nothing for a single shape.
void DamageRandomGroupElement(item* group, SLong count);

}  // namespace bomb_release
