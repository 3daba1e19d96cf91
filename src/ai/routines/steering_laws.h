#pragma once
// The manual executor's composite steering and speed laws: they turn the errors to a wanted
// heading and pitch into control requests (control_requests.h) for the aircraft's flight
// model. They read and write the shared intercept cells and the control-law record's close-work
// state (maxdeltaforclosework, the pull integrators).

#include "core/types.h"

class AirStruc;
class item;

namespace ai {

// The bank (16-bit angle) that puts the lift vector on a small pitch and heading error dp, dh;
// close to the line of sight it banks along the line of sight's drift (gravity included) and
// asks for the pull. Writes the close-work state.
SLong RollforTurn(AirStruc& aircraft, SLong dp, SLong dh);
// The hard turn of a large error: the bank for the turn at the model's normal acceleration, at
// least 0.5 rad, toward dh; a fast roll to it and the turn pull.
void BankForTurn(AirStruc& aircraft, SLong dh, SLong dp);
// BankForTurn with |dp| limited to 1820, its sign taken from bit 15 of flags.
void BankForTurnLimited(AirStruc& aircraft, SLong dh, UWord flags, SLong dp);
// The pursuit routines' steering toward heading h (the pitch error from Intercept().pitch):
// against a bomber a plain pitch hold and a bank of 5 x the error; otherwise RollforTurn
// within 40 degrees (45 while close work goes on), else the hard turn. With speedlaw set the
// throttle follows ChaseSpeed. The target is ai.unfriendly; point (the aim) stands in for it
// only when the aircraft has none.
void PursuitSteer(AirStruc& aircraft, SLong heading, bool speedlaw, const item* point);
// ManStep 0: a clean control state, countdown 1000, close work off, ManStep 1; ManStep 1:
// PursuitSteer; any other step nothing.
void PursuitStep(AirStruc& aircraft, SLong heading, bool speedlaw, const item* point);
// Toward heading h and flight-path pitch p: the hard turn beyond 10 degrees, else a pitch hold
// (while the bank is at most 45 degrees) and the bank of BankTable; the rudder centred.
void SteerToHdgPitch(AirStruc& aircraft, SLong heading, SLong pitch);
// SteerToHdgPitch, then whether |hdg - heading| < tolerance.
bool SteerToHdgPitchWithin(AirStruc& aircraft, SLong heading, SLong pitch, SLong tolerance);
// The throttle that holds a closure (0.1 mm/s) on the target at Intercept().range; opening
// or overshooting changes the manoeuvre (lag roll, lag pursuit, zoom, turning fight). The
// thrust for the wanted change of speed comes from the model's first engine: its present
// thrust, plus the model's mass x 0.001 x the change, over its full-throttle thrust at the
// present speed (rated power / the model's speed, at least 10 m/s). Without a model or a
// working engine the throttle opens fully.
void ClosingThrottle(AirStruc& aircraft, SLong closure);
// Speed matching behind a target ahead: the throttle toward the target's speed, less or more
// by the range to 200 m.
void ChaseSpeed(AirStruc& aircraft);

}  // namespace ai
