/*
 * Gives these effect functions empty bodies, so calling them changes nothing.
 */
#include "sim/later_effects.h"

void StartBombing(AirStruc&) {}
void LaunchBloke(FormationItem&) {}
void RunBloke(FormationItem&) {}
void LaunchEngineStartEffect(AirStruc&) {}
void ReloadAircraft(AirStruc&) {}
void SetDeathMovecode(AirStruc&, SLong) {}
