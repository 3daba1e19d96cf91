#pragma once
// Steps of the world tick and the movement code that belong to the transient items, the
// weapons and the collisions. Each is called in its place and does its part; until that part
// is built a step does nothing (and a step that answers says no).

#include "core/types.h"

class AirStruc;
class World;

// Transient items: moves every live transient once (the world tick, after the guns).
void MoveAllTransients(World& world);
// The crew of the aircraft bails out.
void BailOut(AirStruc& aircraft, World& world);
// The alert list's countdown: every record loses one time step; an expired one leaves the list
// and its group is released (vehicles drive on, men come out and stand about).
void AlertListTick();

// Collisions: the player's aircraft near the ground and near other items (with game option bit
// 7); a strike latches the test until the aircraft is 3000 from where it struck.
void PlayerGroundProximity(World& world);
