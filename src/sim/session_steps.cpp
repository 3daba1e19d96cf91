#include "sim/session_steps.h"

void ClearTrailHolders() {}
void FlushDeadTransients() {}
void ClearAlertCount() {}
void ClearWorldItems(World&) {}
void PausedEyePointStep(AirStruc&, ViewPoint*) {}
