/*
 * Carries out the attack manoeuvres by passing the aircraft straight to SimpleHold, so these entry
 * points all fly alike, keep no state between calls and can be called in any order.
 */
#include "ai/simple_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai {

void SimpleHeadOnAttack(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleHeadOn(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleStraffe(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleSlashingAttack(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleUpAndUnder(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimplePeelOff(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleFlyThroughCloud(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleBailOut(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

}  // namespace ai
