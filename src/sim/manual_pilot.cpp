#include "sim/manual_pilot.h"

ManualPilot Manual_Pilot;
SLong PlayerLandingState = 0;

void ManualPilot::SetControlMode(AirStruc* aircraft, SLong mode) {
  if (aircraft == ControlledAC2) SetMode(mode);
}

// Flying the player's aircraft joins here.
void ManualPilot::MovePlayer() {}

namespace manual_pilot {
void ResetForTests() {
  Manual_Pilot = ManualPilot();
  PlayerLandingState = 0;
}
}  // namespace manual_pilot
