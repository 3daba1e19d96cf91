/*
 * Flies the combat figures, from scissors and rolls to climbs and dives, as one and the same hold:
 * each entry point passes its aircraft to SimpleHold and adds nothing before or after it. A change
 * to SimpleHold therefore changes all of them at once.
 */
#include "ai/simple_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai {

void SimpleScissors(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleMildScissors(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleSplits(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleStraightAndLevel(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleAccidentalSpinOut(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleImmelmannTurn(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleStraightDive(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleGainHeight(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleDivingRoll(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleBreakLow(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleBreakHigh(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleHiGBarrelRoll(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleTurnAndRun(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleLowAlt(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

// The signature carries no heading or pitch, so the resulting motion rests on SimpleHold alone.
void SimpleTurnToHdgAndPitch(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleZoom(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleInterceptHigh(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleInterceptLow(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleGainSpeed(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleSteepDive(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleStallTurn(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleClimbTurn(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

void SimpleRoll360(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

// Just the aircraft itself is passed on; no other aircraft is looked up here before the hold.
void SimpleCollisionAvoidance(AirStruc& aircraft) {
  SimpleHold(aircraft);
}

}  // namespace ai
