// The model's services.

#include "flight/model_services.h"

#include "flight/model_parts.h"

void StartStates(Model&, AirStruc&) {}
