#pragma once
// The flying skill of an aircraft's pilot, as the control laws and the AI's manoeuvres scale
// their demands by it.

#include "core/types.h"

class AirStruc;

// The pilot's combat skill, 60 more for a Luftwaffe pilot (side 2), at most 255.
SLong FlyingFactor(const AirStruc& aircraft);
