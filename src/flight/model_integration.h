#pragma once
// The rigid-body core of the flight model: the air data every part needs, the sums of the
// parts' forces and moments, accelerations from mass and inertia, integration of velocity,
// position, angular velocity and attitude through one step, mass and inertia from fuel and
// stores, the first-step trim, the airframe stress check, and moving state between the model
// and its aircraft item.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

constexpr float GRAVITY = 0.098065f;              // cm/cs^2
constexpr float MAX_ROT_VEL = 0.06283186f;        // rad/cs: one turn a second
constexpr float FORCE_LIMIT_XZ = 600000.0f;       // N
constexpr float FORCE_LIMIT_Y = 2500000.0f;       // N
constexpr float MOMENT_LIMIT = 250000000.0f;      // N cm
constexpr SLong RESYNC_DISTANCE_SQUARED = 62500;  // 250 cm

// Wind, Speed, AirVel, AirSpeed, DynPress and the Mach number.
void AirData(Model& model, AirStruc& aircraft);
// Control effectiveness, every part's forces, the stores' extra terms and the gyroscopic
// moment.
void ProcessParts(Model& model, AirStruc& aircraft);
// Adds every part's force and moment to the sums, then the extra terms and the gyroscopic
// moment, and clamps the sums.
void SumForces(Model& model, FVec3& force, FVec3& moment);
// Acc (body) and WorldAcc (world) from Force and Mass, gravity included.
void Accelerations(Model& model);
// RotAcc = Moment / Inertia per axis.
void AngularAccelerations(Model& model);
// Replaces the world acceleration along each axis whose override is set (the AI step).
void ApplyAccOverride(Model& model);
// Mode 0: RotVel += RotAcc dt, clamped to one turn a second, then the attitude; mode 2:
// x and z only, turning Orient directly; other modes nothing.
void IntegrateRotation(Model& model, int mode);
// Orient through one step from RotVel, then rows made orthonormal again.
void IntegrateAttitude(Model& model);
// Mode 0: Vel += a WorldAcc, then Pos += a Vel (a = dt x fraction); mode 1: y only; mode 3:
// y and z; other modes nothing.
void IntegrateMotion(Model& model, int mode, float fraction);
// Mass and Inertia from the airframe, the four tanks and the stores.
void UpdateMassAndInertia(Model& model, AirStruc& aircraft);
// Base inertia from kg m^2, then UpdateMassAndInertia.
void SetBaseInertia(Model& model, AirStruc& aircraft, float ix, float iy, float iz);
// A point mass m dropped from or added at (x, y, z) of the body frame. Dropping keeps Mass at
// least 1 and each inertia at least its base value.
void RemovePointMass(Model& model, float m, float x, float y, float z);
void AddPointMass(Model& model, float m, float x, float y, float z);
// The structural load check of the player's aircraft for a lift force (N).
void StressCheck(Model& model, AirStruc& aircraft, float lift);
// The first-step trim of an airborne model: true when it converged (within 101 tries).
bool TrimForLevelFlight(Model& model, AirStruc& aircraft);
// Orientation, velocity and position from the item.
void ResyncFromItem(Model& model, AirStruc& aircraft);
// Velocity, attitude and position into the item.
void WriteBackToItem(Model& model, AirStruc& aircraft);
// Mass and inertias as divisors: at least 1.
float SafeMass(const Model& model);
