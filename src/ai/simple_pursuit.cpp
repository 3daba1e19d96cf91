/*
 * Flies the pursuit and close-in manoeuvres, the default one included, through SimpleHold. No
 * target is read here, so an aircraft with none takes the same path as one with a target.
 */
#include "ai/simple_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai {

void SimpleTurningFight(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleSnapShot(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleStayOnTail(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleBomberAttack(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleWeldedWingMan(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleTransition(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleDefault(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleCollide(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

}  // namespace ai
