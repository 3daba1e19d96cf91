/*
 * Gives the steering and speed laws a neutral form that makes no control request. RollforTurn
 * answers the present bank, so banking to its result changes nothing, and SteerToHdgPitchWithin
 * still gives a real heading test.
 */
#include "ai/steering_laws.h"

#include "ai/control_requests.h"
#include "ai/flight_path.h"
#include "world/item_air_struc.h"

namespace ai {

SLong RollforTurn(AirStruc& aircraft, SLong, SLong) {
  return AngleSigned(aircraft.roll);
}

void BankForTurn(AirStruc&, SLong, SLong) {}

void BankForTurnLimited(AirStruc&, SLong, UWord, SLong) {}

void PursuitSteer(AirStruc&, SLong, bool, const item*) {}

void PursuitStep(AirStruc&, SLong, bool, const item*) {}

void SteerToHdgPitch(AirStruc&, SLong, SLong) {}

bool SteerToHdgPitchWithin(AirStruc& aircraft, SLong heading, SLong pitch, SLong tolerance) {
  SteerToHdgPitch(aircraft, heading, pitch);
  return HdgWithin(aircraft, heading, tolerance);
}

void ClosingThrottle(AirStruc&, SLong) {}

void ChaseSpeed(AirStruc&) {}

}  // namespace ai
