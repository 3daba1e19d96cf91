/*
 * Answers the formation and group manoeuvres with a plain hold. Each function works on the single
 * aircraft it is given through SimpleHold, so leader and members must each be passed in by a call
 * of their own.
 */
#include "ai/simple_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai {

void SimpleLookRound(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleTopCover(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleForceTopCover(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleLineAbreast(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimplePincer(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleMultiWave(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleDiveAndZoom(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleSplitManoeuvre(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleLineAstern(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleVicAttack(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleLufberry(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

}  // namespace ai
