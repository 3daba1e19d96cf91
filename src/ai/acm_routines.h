#pragma once
// The manoeuvre routines of the two air-combat executors, by MANOEUVRE value: the manual
// executor's routines steer the flight model through control requests, the simple executor's
// set heading, pitch, roll and speed directly.
//
// Each table entry names its routine (for the traces) and points to it. Until a routine is
// written its entry points to the executor's holding routine: the first step sets a countdown
// of kHoldTime and ManStep 1, and the manoeuvre ends into MANOEUVRE_TRANSITION when the
// countdown runs out (MANOEUVRE_TRANSITION itself ends into MANOEUVRE_SELECT). In between the
// simple executor's holding routine leaves heading, pitch and roll alone; the manual one asks
// the control laws for full throttle and for the wings and pitch the aircraft has, or, while it
// has a target, for a bank and pitch towards it (never diving below 1,000 ft), so that the gun
// step gets its chances. A routine is filled in by pointing its entry (acm_routine_tables.cpp)
// at it.

#include "core/types.h"

class AirStruc;

namespace ai {

using AcmRoutine = void (*)(AirStruc& aircraft);

struct AcmEntry {
  const char* name = nullptr;  // the routine's name
  AcmRoutine routine = nullptr;
};

// The countdown (centiseconds) of a holding routine.
constexpr UWord kHoldTime = 1000;

// The entry of a manoeuvre value for each executor: 1..79 have one each; the manual executor
// gives Regroup for any other value, the simple executor SimpleDefault.
const AcmEntry& ManualEntry(int manoeuvre);
const AcmEntry& SimpleEntry(int manoeuvre);

// The routine of a manoeuvre value 1..79 for each executor; null for 0, 80 and above.
AcmRoutine ManualRoutine(int manoeuvre);
AcmRoutine SimpleRoutine(int manoeuvre);

// The holding routines that stand for routines not yet written (see above).
void ManualHold(AirStruc& aircraft);
void SimpleHold(AirStruc& aircraft);
void ManualTransitionHold(AirStruc& aircraft);
void SimpleTransitionHold(AirStruc& aircraft);

}  // namespace ai
