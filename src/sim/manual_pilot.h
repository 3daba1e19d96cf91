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
  // Hands the controlled aircraft to the given control mode (the player's damage takes him
  // to flying by hand).
  void SetControlMode(AirStruc* aircraft, SLong mode);
  void SetWorld(World* w) { world = w; }
  // Flies the player's seen aircraft for one frame step: by hand through the flight model, or
  // by its movecode in the accelerated and automatic modes.
  void MovePlayer();

  AirStruc* ControlledAC2 = nullptr;
  UByte controlmode = 0;
  World* world = nullptr;
};

extern ManualPilot Manual_Pilot;

// The landing state of the player's aircraft; 6 once it has hit the ground.
extern SLong PlayerLandingState;

namespace manual_pilot {
void ResetForTests();
}  // namespace manual_pilot
