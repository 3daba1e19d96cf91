#pragma once
// The model's parts in the step: aerodynamic devices, main planes, lifting surfaces, drag
// bodies, thrust points, engines, ground contacts, control laws, instruments, pilot effects,
// the novice dynamics and the model generator. A model without parts still falls, integrates
// and writes back. Each step's own pieces live with their part (wheel_step.cpp,
// instruments.cpp, pilot_effects.cpp, arcade_model.cpp, model_services.cpp,
// training_evaluation.cpp).

#include "world/flight_model_record.h"

class AirStruc;

// Device outputs cleared, every aerodynamic device acts.
void DevicesAct(Model& model, AirStruc& aircraft);
// Main planes, lifting surfaces (not of kind 2), drag bodies and thrust points process.
void PartsProcess(Model& model, AirStruc& aircraft);
// Every main plane's wing sections, lifting surface and drag body: force, moment and force x
// position added to the sums.
void AddPartForces(const Model& model, FVec3& force, FVec3& moment);
// Every thrust point: force (times BoostFactor when boosted), moment and force x position.
void AddThrustForces(const Model& model, FVec3& force, FVec3& moment, bool boosted);
// Every ground contact that carries load: force and force x position.
void AddGroundContactForces(const Model& model, FVec3& force, FVec3& moment);
// The control laws set the control deflections (the AI flies the model).
void ControlLaws(Model& model, AirStruc& aircraft);
// The starting state of the engines, undercarriage and cockpit on the first step.
void StartStates(Model& model, AirStruc& aircraft);
// Every engine of kind 1 runs its piston-engine step.
void PistonEngineSteps(Model& model, AirStruc& aircraft);
// The instruments: all of them, or only the engine speeds and normal acceleration.
void InstrumentsUpdate(Model& model, AirStruc& aircraft, bool full);
// Ground proximity and collision check.
void GroundProximityCheck(Model& model, AirStruc& aircraft);
// Wheel suspension and friction with the force and moment sums.
void WheelStep(Model& model, AirStruc& aircraft, FVec3& force, FVec3& moment);
// Contacts kept on the ground after integration.
void GroundClampContacts(Model& model, AirStruc& aircraft);
// Blackout and g effects on the pilot.
void PilotGEffects(Model& model, AirStruc& aircraft);
// The novice model's dynamics.
void ArcadeDynamics(Model& model, AirStruc& aircraft);
// All parts rebuilt from the class type.
void GenerateModelParts(Model& model, AirStruc& aircraft);
// The undercarriage extended or retracted, with the shape's state.
void SetGear(Model& model, AirStruc& aircraft, bool down);
// The engine sound of the player's aircraft.
void EngineSoundStep(Model& model, AirStruc& aircraft);
// The training take-off and landing evaluation.
void TrainingEvaluation(Model& model, AirStruc& aircraft);
// After the player's step: the landing state and the landing record for the squadron diary,
// and the multiplayer stand-still rule.
void LandingStateStep(Model& model, AirStruc& aircraft);
// InitModel's set-up of the player's cockpit: fuel-gauge capacities, instrument ranges and
// their overrides, the dials.
void SetupCockpit(Model& model, AirStruc& aircraft);
// InitModel's set-up of the pilot's eye: limits from the type, the eye reset, its target.
void InitPilotView(Model& model, AirStruc& aircraft);
// Mean over the running engines of speed / maximum x max(throttle, 10 %); 0 without one.
float EngineLoadFraction(const Model& model);
