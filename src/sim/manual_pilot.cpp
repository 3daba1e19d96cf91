#include "sim/manual_pilot.h"

ManualPilot Manual_Pilot;

namespace manual_pilot {
void ResetForTests() {
  Manual_Pilot = ManualPilot();
}
}  // namespace manual_pilot
