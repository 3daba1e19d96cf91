#pragma once
// What the flight model gives the cockpit view: the eye and its keys, head movement under
// acceleration, buffet and engine vibration, rumble, blackout and redout.

#include "world/flight_model_record.h"
