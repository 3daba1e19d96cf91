#pragma once
// The manoeuvre routines of the two air-combat executors, by MANOEUVRE value: the manual
// executor's routines steer the flight model through control requests, the simple executor's
// set heading, pitch, roll and speed directly.
//
// Each table entry names its routine (for the traces) and points to it (the tables live in
// acm_routine_tables.cpp).

#include "core/types.h"

class AirStruc;

namespace ai {

using AcmRoutine = void (*)(AirStruc& aircraft);

struct AcmEntry {
  const char* name = nullptr;  // the routine's name
  AcmRoutine routine = nullptr;
};

// The entry of a manoeuvre value for each executor: 1..79 have one each; the manual executor
// gives Regroup for any other value, the simple executor SimpleDefault.
const AcmEntry& ManualEntry(int manoeuvre);
const AcmEntry& SimpleEntry(int manoeuvre);

// The routine of a manoeuvre value 1..79 for each executor; null for 0, 80 and above.
AcmRoutine ManualRoutine(int manoeuvre);
AcmRoutine SimpleRoutine(int manoeuvre);

}  // namespace ai
