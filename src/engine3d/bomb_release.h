#pragma once
// What the bombing runs ask of the 3D engine: bombs released from the loaded bomb launchers at
// the release interval, the bomb doors of the bomber shapes, and random damage to the elements
// of a target group.

#include "core/types.h"

class AirStruc;
class World;
class item;

namespace bomb_release {

// ReleaseBombs: once the release interval since the last release has passed (the countdown is
// the aircraft's weapon refire time), one bomb from each bomb launcher record (kinds 0x20 to
// 0x2F) that has bombs left; the number released. While it waits it answers 1 when bombs are
// left; 0 when none are (or without an aircraft, a block or a world).
SLong ReleaseBombs(AirStruc* aircraft, World* world);
// SetPartState of the bomb doors: the door byte of the bomber shapes set (255 open, 0 shut);
// other shapes have none.
void SetBombDoors(AirStruc* aircraft, UByte state);
// DamageRandomGroupElement: count times, a random element of the item's group shape one damage
// level worse (up to destroyed); nothing for a single shape.
void DamageRandomGroupElement(item* group, SLong count);

}  // namespace bomb_release
