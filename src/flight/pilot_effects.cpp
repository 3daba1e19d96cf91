// The pilot's eye and the effects of acceleration on him.

#include "flight/pilot_effects.h"

#include "flight/model_parts.h"

void PilotGEffects(Model&, AirStruc&) {}
void InitPilotView(Model&, AirStruc&) {}
