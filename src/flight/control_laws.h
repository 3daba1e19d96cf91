#pragma once
// The control laws through which the AI flies a stepped model (ACMControl). The manoeuvre
// routines write targets into the model's control-law record (ACMRecord) and raise request
// flags; once per model step ACMControl runs the law of every raised flag, damps yaw, limits
// how fast each control moves, softens the controls at high speed, moves the devices the AI
// asked for and clears the flags.
//
// Deflections are the model's Elevator, Aileron and Rudder (+/-32767; a positive elevator
// pushes the nose down); angles are radians and rates radians per centisecond.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

// One pass of the control laws over the aircraft's model; nothing without one.
void ACMControl(AirStruc& aircraft);

// The laws, each on the aircraft's model (they are run through the request flags; the tests
// call them one by one).
namespace control_laws {
void ModRoll(Model& model, AirStruc& aircraft);
void ModFastRoll(Model& model, AirStruc& aircraft);
void ModRollLevel(Model& model, AirStruc& aircraft);
void ModRollRate(Model& model, AirStruc& aircraft);
void ModRollBias(Model& model, AirStruc& aircraft);
void ModPitch(Model& model, AirStruc& aircraft);
void ModVelPitch(Model& model, AirStruc& aircraft);
void ModPull(Model& model, AirStruc& aircraft);
void ModAoA(Model& model, AirStruc& aircraft);
void ModLiftLimit(Model& model, AirStruc& aircraft);
void ModAoaTrack(Model& model, AirStruc& aircraft);
void ModYaw(Model& model, AirStruc& aircraft);
void ModRudder(Model& model, AirStruc& aircraft);
void ModHoldAlt(Model& model, AirStruc& aircraft);
void SetThrust(Model& model, AirStruc& aircraft);
// The pitch laws' damping factor, 0.1 to 1.0: below 1 while the angle of attack grows
// towards the pilot's limit.
float fLimitAoa(const Model& model, const AirStruc& aircraft);
// The pilot's share of the wing's largest angle of attack: FlyingFactor / 255, or 1/17 for a
// flying skill of 0.
float SkillShare(const AirStruc& aircraft);
}  // namespace control_laws
