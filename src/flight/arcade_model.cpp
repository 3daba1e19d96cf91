// The novice flight model: the aircraft flown along its velocity vector.

#include "flight/model_parts.h"

void ArcadeDynamics(Model&, AirStruc&) {}
