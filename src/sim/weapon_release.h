#pragma once
// Weapon release and gun firing: a trigger turned into weapon transients (the player's weapon
// keys, the AI's and gunners' firing, bursts, the release of bombs, rockets and drop tanks, and
// rounds rebuilt from the network or a replay), the launcher records' ammunition and the
// player's shown counts, the gun sound.

#include "core/types.h"

class AirStruc;
class TransientItem;
class World;

// FireWeapon: the fire command of an aircraft; the index of the launcher record fired, or -1.
SLong FireWeapon(AirStruc& aircraft, World& world);
// FireSelected: one shot of the selected class; the record's index or -1.
SLong FireSelected(AirStruc& aircraft, World& world, bool special);
// MobileCloneGun: the waiting clone fires the next round of its burst.
void MobileCloneGun(TransientItem& it, World& world);
