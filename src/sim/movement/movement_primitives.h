#pragma once
// The movement primitives of the movecode handlers: they steer an aircraft without the flight
// model, setting its angles and speed directly, step by step, at the rates of its class type.
// Pitch, roll and heading steer toward the intercept cells (Intercept().hdg, Intercept().pitch of
// aircraft_helpers.h); the advance moves the aircraft by its velocity and takes the ground
// decisions; the automatic throttle, which every handler runs last, sets the engine, the
// control-surface animation, the throttle and the fuel.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, the frame time (FrameTime(), 4)
// in centiseconds. Everything here runs inside the world tick.

#include "core/angles.h"
#include "core/types.h"

class AirStruc;

// The bank (roll) an aircraft takes for a heading difference, with the difference's sign: the
// table 0 -> 0, 61 -> 455, 183 -> 3641, 909 -> 6372, 5461 -> 12743, 32767 -> 12743.
SLong BankForTurn(SLong hdgDiff);

// ---- Pitch, roll and heading ----

// Pitches toward Intercept().pitch at the type's pitch rate (a quarter of it for a leader outside
// bombing, landing and combat) and sets the elevator word; true once the pitch is reached.
bool PitchToReqStep(AirStruc& aircraft);
// PitchToReqStep, then the flight record's reference pitch (fly.cpitch) follows the pitch.
bool SteerToWaypoint(AirStruc& aircraft);
// The roll step toward a requested roll at the type's roll rate (a quarter for a leader outside
// bombing, landing and combat; less with damaged wings in combat), with the aileron word set;
// the caller adds it to roll.
SLong RollStepToReq(AirStruc& aircraft, Angles requested);
// The roll step toward the bank for a heading difference.
SLong RollForTurn(AirStruc& aircraft, SLong hdgDiff);
// Rolls toward the bank for a heading difference; an aircraft other than the player's also
// gets its rudder for the turn and no aileron.
void BankStep(AirStruc& aircraft, SLong hdgDiff);
// Turns by the heading difference hdg - wanted: banking into the turn at the bank's rate while
// that is the smaller step, then straight onto the heading with the wings coming level. True
// once the heading is taken and the wings are level.
bool TurnByHdgDelta(AirStruc& aircraft, SLong delta);
bool TurnToHdgIntercept(AirStruc& aircraft);

// ---- Speed ----

// Accelerates toward a wanted speed (0: 0.85 of the level speed at the height), limited by
// what the aircraft can reach (the level speed, toward the best climbing speed when climbing
// and the dive speed when diving, less when its followers asked it to slow down) and never
// below its Minvel; never overshoots. True when the speed is reached.
bool SpeedToward(AirStruc& aircraft, SLong wanted);
// SpeedToward the current waypoint's speed, or the rendezvous speed worked out for the
// waypoint's time; without a waypoint SpeedToward 0.
bool SpeedToWaypoint(AirStruc& aircraft);

// ---- Advance ----

// Moves the aircraft by its velocity for one frame time (each axis truncated toward zero),
// plus the wind's drift when asked, and marks it moved (uniqueID bit 14).
void MoveWithWind(AirStruc& aircraft, bool wind);
// The same without the wind (the crash sequences).
void MoveByVelocity(AirStruc& aircraft);
// The advance and the ground decisions: the ground height into the flight model while taking
// off, landing or dying; otherwise the ground contact, which rests the aircraft on the ground
// it touches or hands a harder contact to the landing effects.
void AdvanceAndGroundCheck(AirStruc& aircraft, bool wind);

// ---- Throttle and fuel ----

// The last step of every handler (nothing when run is false): engine speed, engine and
// control-surface animation, and once in 64 model steps the air data, the throttle and the
// fuel; then the model's step counter counts on.
void AutoThrottle(AirStruc& aircraft, bool run);
// Burns fuel from the selected tanks that hold some, and takes the decisions of an empty
// tank (land when the home base is in gliding range, else die in a glide) or of fuel too low
// for the way home.
void UseFuel(AirStruc& aircraft, double burnt);
