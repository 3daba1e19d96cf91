#pragma once
// What the sighting and engagement reactions ask of the group tactics: the escort of a group,
// the flight a leader may split off, and the call for cover of a group that will not fight.

#include "core/types.h"

class AirStruc;

namespace ai {

// The first known fighter group (FindSAGLeader of a known aircraft, aerobatic class 2) whose
// lead flight is the group, that lead flight not fighting (AUTO_COMBAT, AUTO_PRECOMBAT), within
// 4 km of it; null none. The escort's own movecode does not matter.
AirStruc* FindEscortOf(AirStruc* group);

// The flight a leader may split off, and the split code (0..11) that selects the radio calls'
// script variants.
struct SplitFlight {
  AirStruc* flight = nullptr;
  SLong code = 0;
};
SplitFlight ChooseSplitFlight(AirStruc* leader);

// A group that will not fight calls for cover against the enemy. Stand-in until the group
// tactics are built: no call is made (false).
bool CallForCover(AirStruc* speaker, AirStruc* enemy, AirStruc* group);

}  // namespace ai
