#pragma once
// The model's services to the player's controls: the engines' set-up after the controls were
// zeroed, and moving a model (with its aircraft) by an offset.

#include "core/types.h"

class AirStruc;

// The engine and propeller set-up of an aircraft whose controls were just zeroed: every engine
// lever closed, the engines running (magnetos on, start done) when the aircraft is above
// 99999, else stopped. Nothing without a model.
void InitEngineStates(AirStruc& aircraft);
// Adds the offsets (cm) to the model's position and places the aircraft from it. Nothing
// without a model.
void OffsetPosition(AirStruc& aircraft, SLong dx, SLong dy, SLong dz);
