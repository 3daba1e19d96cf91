#pragma once
// Small pieces shared by the manoeuvre routines of both executors.

#include "ai/combat/combat_tests.h"
#include "ai/routines/control_requests.h"
#include "ai/routines/flight_path.h"
#include "core/angles.h"
#include "core/math_lib.h"
#include "world/aircraft_helpers.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace ai::routine {

// Range, heading and pitch (signed) from the aircraft to a point, read at once from the shared
// intercept cells.
struct Sight {
  SLong range;
  SLong hdg;
  SLong pitch;
};
inline Sight SightTo(const AirStruc& ac, const Coords3D& point) {
  ac.CalcRangeHdgPitch(point);
  return {Intercept().range, AngleSigned(Intercept().hdg), AngleSigned(Intercept().pitch)};
}

// One of two at random, even chance.
inline bool CoinFlip() {
  return Math_Lib.rnd(2) == 0;
}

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

// A bearing to the left of the nose or dead ahead.
inline bool BearingLeftOrAhead(const AirStruc& aircraft, SLong bearing) {
  return AngleDiff(bearing, aircraft.hdg) <= 0;
}
// The target (the intercept heading) to the left or dead ahead; and strictly to the left.
inline bool TargetLeftOrAhead(const AirStruc& aircraft) {
  return TargetSide(aircraft) <= 0;
}
inline bool TargetStrictlyLeft(const AirStruc& aircraft) {
  return TargetSide(aircraft) < 0;
}

// A coin from one draw of the shared generator (0..65535): a draw of at most 32768 is heads,
// and heads takes the negative side wherever the coin chooses a side.
inline bool Heads() {
  return Rnd() <= 32768;
}

// The type's speeds; 0 without a type.
inline SLong Maxvel(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr ? aircraft.classtype->Maxvel() : 0;
}
inline SLong Minvel(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr ? aircraft.classtype->Minvel() : 0;
}

// The twin-engined fighter (plane-type code 24 of its flag), which holds its figures longer.
inline constexpr int kTwinFighterCode = 24;
inline bool TwinFighter(const AirStruc& aircraft) {
  return PlaneType(aircraft, QAVET_2EngineFighter) == kTwinFighterCode;
}

// The speed guard of the figures that need more than percent per cent of Maxvel: at or below
// it (in whole numbers, exact at the bound) the choice goes back to select and the figure
// does nothing more (true).
inline bool AtOrBelowSpeedGuard(AirStruc& aircraft, SLong percent) {
  if (SQuad{aircraft.vel_} * 100 > SQuad{percent} * Maxvel(aircraft)) return false;
  EndToSelect(aircraft);
  return true;
}

// The heading of an item that has one, signed; 0 otherwise.
inline SLong HeadingOf(const item& it) {
  return it.Status.size >= HEADINGSIZE ? AngleSigned(static_cast<const HeadingItem&>(it).hdg) : 0;
}

// The first step of the dive and the climb for home: thrust frac, the bearing of the home base
// kept in ai.desiredhdg for the whole figure, countdown 1500, step 1. Without a home base the
// choice goes back to select (false).
inline bool StartForHome(AirStruc& aircraft) {
  if (aircraft.ai.homebase == nullptr) {
    EndToSelect(aircraft);
    return false;
  }
  aircraft.CalcRangeHdgPitch(aircraft.ai.homebase->World);
  RequestThrust(aircraft, ThrustFrac());
  aircraft.ai.desiredhdg = static_cast<SWord>(Intercept().hdg);
  aircraft.SetTimer(1500);
  aircraft.ai.ManStep = 1;
  return true;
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
