// After the player's step: the engine sound, the training flights' debriefs, the landing record
// and the multiplayer stand-still rule.

#include "flight/model_parts.h"

void EngineSoundStep(Model&, AirStruc&) {}
void TrainingEvaluation(Model&, AirStruc&) {}
void LandingStateStep(Model&, AirStruc&) {}
