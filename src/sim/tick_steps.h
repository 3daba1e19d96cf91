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
// The alert list's countdown: every record loses one time step; the expired ones go.
void AlertListTick();

// Collisions: the player's aircraft near the ground and near other items.
void PlayerGroundProximity(World& world);
