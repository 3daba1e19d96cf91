/*
 * Passes the aircraft to a shared hold: Transition goes to ManualTransitionHold, the other four
 * routines go to ManualHold and so behave alike.
 */
#include "ai/manual_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai::manual {

void Disengaged(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Regroup(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Transition(AirStruc& aircraft) {
  ManualTransitionHold(aircraft);
}

void SpinRecovery(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Lufberry(AirStruc& aircraft) {
  ManualHold(aircraft);
}

}  // namespace ai::manual
