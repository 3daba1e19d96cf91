#pragma once
// The player-pilot object: which aircraft the player controls and how (controlmode 0 by its
// movecode, 1 by hand, 2 dying, 3 a reassignment request, 4 to 8 accelerated flight).

#include "core/types.h"

class AirStruc;
class World;

class ManualPilot {
 public:
  // Changes the control mode.
  void SetMode(SLong mode) { controlmode = static_cast<UByte>(mode); }
  void SetWorld(World* w) { world = w; }

  AirStruc* ControlledAC2 = nullptr;
  UByte controlmode = 0;
  World* world = nullptr;
};

extern ManualPilot Manual_Pilot;

namespace manual_pilot {
void ResetForTests();
}  // namespace manual_pilot
