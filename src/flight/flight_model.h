#pragma once
// The flight model's life with its aircraft: a model is created with the aircraft record and
// deleted with it (the world's records reach these through FlightHooks, world/flight_hooks.h).
// The model record itself is shared with the world (world/flight_model_record.h).

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

// Gives the aircraft a new model (next serial number, step counter from its UID), points
// fly.pModel and the two inner pointers at it and puts World at (0, 0, 0). False, with no
// model, when the allocation fails.
bool CreateModel(AirStruc& aircraft);
// Frees the aircraft's model and clears the three pointers; nothing without one.
void DeleteModel(AirStruc& aircraft);

// The serial number the next model gets.
ULong NextModelSerial();

namespace flight_model {
// The serial counter back to the start.
void ResetForTests();
}  // namespace flight_model
