#pragma once
// The steering, timing and geometry helpers that the manoeuvre routines of both executors and
// the gun step are written from: the manoeuvre countdown and the common ways a manoeuvre ends,
// the two bank-for-heading tables, the simple executor's attitude movers (roll, pitch, the
// lift-vector turn, formation following, the throttle), the combat pitch-rate limit and the
// gun-lead offset. The manual executor's control requests are in control_requests.h, its
// steering and speed laws in steering_laws.h, the group and threat tests in group_threat.h.
//
// Angles are 16-bit binary angles (65536 a turn); a difference of two is read as a signed
// 16-bit value. Positions and ranges are centimetres, vel_ is in 0.1 mm/s, times centiseconds.
// Many helpers overwrite the shared intercept cells (Intercept()); callers read them at once.

#include "core/types.h"
#include "world/item.h"

class AirStruc;

namespace ai {

// ---- Timing and exits ----
// The manoeuvre countdown is the movement code's ManoeuvreTimeLeft (world/aircraft_helpers.h):
// every call counts down, and a result <= 0 means the manoeuvre's time is up.
// The manoeuvre ends into MANOEUVRE_TRANSITION (ManStep 0).
void EndToTransition(AirStruc& aircraft);
// The manoeuvre ends into MANOEUVRE_SELECT (ManStep unchanged).
void EndToSelect(AirStruc& aircraft);
// EndToTransition when the countdown has run out.
void TimedEnd(AirStruc& aircraft);
// The speed guard of an aerobatic figure's first step: true (and EndToSelect) when vel_ is
// below fraction x the type's Maxvel; the routine then does nothing more.
bool BelowSpeedGuard(AirStruc& aircraft, double fraction);
// The height hold-off of vertical and diving figures: true when the aircraft is above 60960
// (2,000 ft) and so may wait for its countdown; at or below it the figure ends at once.
constexpr SLong kHoldOffHeight = 60960;
bool AboveHoldOff(const AirStruc& aircraft);

// ---- Bank tables ----
// The bank for a heading error e = hdg - wanted, opposite in sign to e (a wanted heading to the
// right gives a right bank). BankTable: 0 up to 36 units of error, then 10 x the error up to
// 2 degrees, 45 degrees of bank at 10 degrees, 83 degrees from 45 degrees on; 12743 (70
// degrees) for an error of exactly 32768. GentleBankTable: twice the error up to 60 degrees.
SLong BankTable(SLong error);
SLong GentleBankTable(SLong error);

// ---- The simple executor's movers ----
// Rolls toward the bank r at the type's roll rate for the frame (a quarter of it for an
// aircraft without a lead flight outside bombing, landing and combat; in combat less with
// damaged wings); the displayed aileron follows. Returns the new roll.
SLong TurnToHdg(AirStruc& aircraft, SLong roll);
// Pitch to p: Intercept().pitch = p, then the movement code's SteerToWaypoint (the pitch at
// the type's pitch rate, the pitch reference following). True once the pitch is reached.
bool PitchTo(AirStruc& aircraft, SLong pitch);
// ai.desiredroll = BankTable(hdg - heading), then TurnToHdg to it.
void RollForHeading(AirStruc& aircraft, SLong heading);
// RollForHeading, then whether |hdg - heading| < tolerance.
bool RollForHeadingWithin(AirStruc& aircraft, SLong heading, SLong tolerance);
// The lift-vector turn: the aircraft rolls its lift toward the wanted direction (dh heading
// error, dp pitch error) and moves heading and pitch directly by the combat pitch rate. The
// gated form (close formation) moves only while the roll is within 90 degrees of the wanted
// direction; the heading turn the simple executor adds afterwards is cancelled.
void LiftVectorTurn(AirStruc& aircraft, SLong dh, SLong dp, bool gated);
// Formation keeping on the simple executor: toward the slot at bearing and distance from the
// leader (bearing 0: the leader's own formation slot for the aircraft), 2.5 s ahead, throttle
// 100 or 0 to close the range.
void SimpleFormationFollow(AirStruc& aircraft, AirStruc& leader, SLong bearing, SLong distance);
// The manual executor's twin: the same slot and speed rule through the control requests (a
// pitch hold, a fast roll to the BankTable bank, thrust 100 or 0).
void FormationFollow(AirStruc& aircraft, AirStruc& leader, SLong bearing, SLong distance);
// The simple executor's throttle: fly.thrustpercent = min(p, 100)^2 / 100.
void SetThrustPercent(AirStruc& aircraft, SLong percent);
// The thrust-frac rule: with the Novice_AI setting on and a non-zero
// Novice_AI_Airspeed_Fraction, that fraction x 100; else 100.
SLong ThrustFrac();
// The thrust-frac rule on the simple throttle.
inline void ThrustFracPercent(AirStruc& aircraft) {
  SetThrustPercent(aircraft, ThrustFrac());
}

// ---- Angle tests ----
bool HdgWithin(const AirStruc& aircraft, SLong heading, SLong tolerance);
bool RollWithin(const AirStruc& aircraft, SLong roll, SLong tolerance);
bool PitchRefWithin(const AirStruc& aircraft, SLong pitch, SLong tolerance);
// The signed 16-bit difference a - b.
SLong AngleDiff(SLong a, SLong b);

// ---- Rates and geometry ----
// The pitch-rate limit of an AI aircraft in combat (the callers scale it by dt / 3276800).
SLong CombatPitchRate(const AirStruc& aircraft);
// The gun-lead offset (centimetres) to add to the target's position for the aircraft firing at
// it, from the intercept range (Intercept().range) to the target.
Coords3D LeadOffset(const AirStruc& aircraft, const item& target);
// The world tick's random byte, signed (-128..127); the same for every aircraft in a tick.
SLong TickRandomByte();

}  // namespace ai
