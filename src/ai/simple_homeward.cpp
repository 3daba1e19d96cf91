/*
 * Flies the manoeuvres for leaving a fight and heading home as a hold: each hands its aircraft to
 * SimpleHold, and no destination or route is read here.
 */
#include "ai/simple_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai {

void SimpleDiveForHome(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleGoHome(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleClimbForHome(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleMoveAway(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleRegroup(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleDisengaged(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleScrewYouGuysImGoingHome(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

}  // namespace ai
