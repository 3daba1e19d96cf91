#pragma once
// The flight model's step. The movement code steps a model only for the aircraft that need
// physics (the player's, manual air combat, follow-the-leader, remote multiplayer aircraft,
// one waypoint hold): SubBase picks the AI step (ACMBase) for a model the player does not
// fly, else the realistic (RealBase) or novice (ArcadeBase) step by the "Flight Model"
// option. A step reads the aircraft item, integrates the model through one frame time and
// writes position, velocity and attitude back.
//
// StepCount drives three cadences: dynamics every step, engines and the stress check every
// second step, ambient air, fuel and mass every 64th step; since it starts at the owner's
// UID, aircraft do their 64-step work on different ticks.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

// (Re)starts the model from the aircraft item; controlled becomes Controlled.
void InitModel(Model& model, AirStruc& aircraft, bool controlled);
// The step entry (Model::FrameStep).
void SubBase(Model& model, AirStruc& aircraft);
// The AI's step; also called directly for an item the caller has just placed.
void ACMBase(Model& model, AirStruc& aircraft);
// The player's step with the full model.
void RealBase(Model& model, AirStruc& aircraft);
// The player's step with the novice model.
void ArcadeBase(Model& model, AirStruc& aircraft);
// Ambient air from the atmosphere at the model's height.
void AmbientAir(Model& model);
// The engine step: on the first step the starting states; the tanks in use from the fuel
// cock; every piston engine.
void EngineStep(Model& model, AirStruc& aircraft);
// Chooses the fuel-cock row whose enabled main tanks hold most fuel (Model::SelectFuelTanks);
// with respectOption set, nothing under manual engine management.
void AutoFuelCock(Model& model, AirStruc& aircraft, bool respectOption);
// Puts the player's controlled aircraft at the pen of a take-off airfield (UID); false for
// an airfield with no pen.
bool PlaceAtPen(Model& model, AirStruc& aircraft, SLong airfield);

// The same entries on an aircraft (nothing without a model), as the hooks call them.
void FrameStep(AirStruc& aircraft);
void ACMBaseOf(AirStruc& aircraft);
void InitModelOf(AirStruc& aircraft, bool controlled);
void SyncFromItem(AirStruc& aircraft);
void SelectFuelTanks(AirStruc& aircraft, bool respectOption);
void ApplyHitPush(AirStruc& aircraft, SLong hx, SLong hy, SLong hz, SLong ax, SLong ay, SLong az,
                  SWord strength);

namespace flight_model {
// The player's smoothed rotation rate (rad/cs per axis), read by the views.
FVec3 SmoothedRotation();
// The pen placement of this session: the pen's x and z and whether the player is parked.
bool ParkedAtPen();
// The step's shared values back to the start.
void ResetForTests();
}  // namespace flight_model
