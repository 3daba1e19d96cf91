#pragma once
// The manual executor's control requests: each writes its value into the control-law record of
// the aircraft's model (fly.pControlLaws) and raises its request flag; the model's ACMControl
// runs the raised laws at its next step and lowers the flags. Without a model nothing is
// written. Angles are 16-bit binary angles, turned into signed radians for the record.

#include "core/types.h"

class ACMRecord;
class AirStruc;

namespace ai {

// The aircraft's control-law record; null without a model.
ACMRecord* ControlRecord(AirStruc& aircraft);

// Throttle percent (SetThrust).
void RequestThrust(AirStruc& aircraft, SLong percent);
// Roll to a bank angle (ModRoll), and fast (ModFastRoll).
void RequestModRoll(AirStruc& aircraft, SLong bank);
void RequestModFastRoll(AirStruc& aircraft, SLong bank);
// Hold a pitch angle (ModPitch), or a flight-path pitch (ModVelPitch).
void RequestModPitch(AirStruc& aircraft, SLong pitch);
void RequestModVelPitch(AirStruc& aircraft, SLong pitch);
// Elevator in proportion to the pull value (ModPull).
void RequestPull(AirStruc& aircraft, float pull);
// Pull to the lift limit for a turn (flag 20), and to the lift limit (flag 22).
void RequestTurnPull(AirStruc& aircraft);
void RequestMaxPull(AirStruc& aircraft);
// Climb at the best-climb pitch while below the height (centimetres; ModHoldAlt).
void RequestMinHeight(AirStruc& aircraft, float height);
// Rudder (+/-32767 full; ModRudder).
void RequestRudder(AirStruc& aircraft, SLong rudder);
// The model's elevator and aileron set directly.
void RequestElevator(AirStruc& aircraft, SLong elevator);
void RequestAileron(AirStruc& aircraft, SLong aileron);
// Hold an angle of attack (ModAoaTrack).
void RequestAoA(AirStruc& aircraft, SLong angle);
// Wings level or inverted, whichever is nearer (ModRollLevel).
void RequestLevelWings(AirStruc& aircraft);
// A device request by flag: 30 retracts the undercarriage, 36 and 37 retract and extend the
// type-4 devices, 41 opens the canopy.
constexpr int kFlagGearUp = 30;
constexpr int kFlagDevice4Retract = 36;
constexpr int kFlagDevice4Extend = 37;
constexpr int kFlagCanopyOpen = 41;
void RequestFlag(AirStruc& aircraft, int flag);
// Every request flag lowered (a manoeuvre starting from a clean control state).
void ClearRequests(AirStruc& aircraft);
// The model's rudder set to 0.
void ZeroRudder(AirStruc& aircraft);

}  // namespace ai
