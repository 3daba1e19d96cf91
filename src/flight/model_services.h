#pragma once
// What the rest of the system does to a model outside its step: gear and devices, placing and
// turning it, launch and eject velocities, points on the aircraft, the AI's speed hold, the
// engines' starting state and stores used.

#include "world/flight_model_record.h"
