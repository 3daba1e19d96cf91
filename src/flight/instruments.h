#pragma once
// The cockpit instruments of the player's aircraft: readings, calibration and the dials that
// turn them into the cockpit's needles.

#include "world/flight_model_record.h"
