#pragma once
// Small pieces shared by the manoeuvre routines of both executors.

#include "ai/control_requests.h"
#include "ai/flight_path.h"
#include "core/angles.h"
#include "world/aircraft_helpers.h"
#include "world/item.h"
#include "world/item_air_struc.h"

namespace ai::routine {

// The manoeuvre's countdown looked at (every look counts it down): true once it has run out.
inline bool TimeUp(AirStruc& aircraft) {
  return ManoeuvreTimeLeft(aircraft) <= 0;
}

// A new manoeuvre from its first step.
inline void StartManoeuvre(AirStruc& aircraft, int manoeuvre) {
  aircraft.ai.manoeuvre = static_cast<UByte>(manoeuvre);
  aircraft.ai.ManStep = 0;
}

// Where the target lies: the signed bearing HdgIntercept - hdg (right when positive).
inline SLong TargetSide(const AirStruc& aircraft) {
  return AngleDiff(Intercept().hdg, aircraft.hdg);
}

// The heading of an item that has one, signed; 0 otherwise.
inline SLong HeadingOf(const item& it) {
  return it.Status.size >= HEADINGSIZE ? AngleSigned(static_cast<const HeadingItem&>(it).hdg) : 0;
}

// The manual executor: wings level at pitch 0, and a fast roll to the bank for a heading.
inline void ManualLevel(AirStruc& aircraft) {
  RequestModPitch(aircraft, 0);
  RequestModFastRoll(aircraft, 0);
}
inline void ManualTurnTo(AirStruc& aircraft, SLong heading) {
  RequestModFastRoll(aircraft, BankTable(AngleDiff(aircraft.hdg, heading)));
}

}  // namespace ai::routine
