#pragma once
// The manoeuvre routines of the two air-combat executors, by MANOEUVRE value: the manual
// executor's routines steer the flight model through control requests, the simple executor's
// set heading, pitch, roll and speed directly.

#include "core/types.h"

class AirStruc;

namespace ai {

using AcmRoutine = void (*)(AirStruc& aircraft);

// The routine of a manoeuvre value 1..79 for each executor; null for 0, 80 and above.
AcmRoutine ManualRoutine(int manoeuvre);
AcmRoutine SimpleRoutine(int manoeuvre);

}  // namespace ai
