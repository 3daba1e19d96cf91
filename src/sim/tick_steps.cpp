#include "sim/tick_steps.h"

// Each part replaces its step here as it is built.
void MoveAllTransients(World&) {}
void BailOut(AirStruc&, World&) {}
void AlertListTick() {}
void LandedEffect(AirStruc&, SLong) {}
void PlayerGroundProximity(World&) {}
void PlayerWeapons(AirStruc&, World&) {}
bool KillAircraftAndLog(AirStruc&, UByte) {
  return false;
}
void FighterDamageBehaviour(AirStruc&) {}
void BomberDamageBehaviour(AirStruc&) {}
void RearGunnerCheck(AirStruc&) {}
