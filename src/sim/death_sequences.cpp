/*
 * Leaves every item untouched: the death switch answers 0, the kill false, and the rest do
 * nothing.
 */
#include "sim/death_sequences.h"

#include "sim/movecode_handlers.h"
#include "world/item_air_struc.h"

SLong SetDeathMovecode(AirStruc&, SLong) {
  return 0;
}
bool KillAircraftAndLog(AirStruc&, UByte) {
  return false;
}
void DeathTimer(AirStruc&, bool) {}
void AutoDeathSequence(MobileItem&, World&) {}
void AutoDeathGlide(MobileItem&, World&) {}
