/*
 * Sends the aircraft of each routine on to ManualHold and does nothing else, so all of them behave
 * alike. No state passes between the routines, and a caller may switch from one to another without
 * any preparation here.
 */
#include "ai/manual_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai::manual {

void TurningFight(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void StayWithPrey(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void SnapShot(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void StayOnTail(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void UpAndUnder(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void TurnToHdgAndPitch(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void InterceptHigh(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void InterceptLow(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void HeadOnAttack(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void BreakTurn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

}  // namespace ai::manual
