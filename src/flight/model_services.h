#pragma once
// What the rest of the system does to a model outside its step: gear and devices, placing and
// turning it, launch and eject velocities, points on the aircraft, the AI's speed hold, the
// engines' starting state and stores used.
//
// Velocities handed out are world axes in 0.0001 m/s; positions are world cm.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;
struct Coords3D;
struct StoresAccumulator;

// Every undercarriage leg up; the four undercarriage animation bytes show it up (255); the 3D
// side is told the gear is up.
void RetractGear(Model& model, AirStruc& aircraft);
// Every undercarriage leg down; every animation binding brought up to date; the 3D side is
// told the gear is down.
void ExtendGear(Model& model, AirStruc& aircraft);

// The index-th device of the list (from 0) gets value as both its target and its last target
// and acts once (keys off, nothing announced). Nothing past the last device.
void SetDeviceState(Model& model, AirStruc& aircraft, SLong index, SWord value);
// Position, target, last target and notch of every device zeroed, the legs spared when
// keepUndercarriage is set. Nothing for a null model.
void ResetDeviceStates(Model* model, bool keepUndercarriage);
// One time in 16 (a 16-bit random value up to 4095) every leg's target and last target take
// one random position in 0..0x3FFF: the gear collapses part-way.
void RandomGearCollapse(Model& model);

// Orient from the three 16-bit angles, then written to the item.
void SetAttitude(Model& model, AirStruc& aircraft, UWord heading, UWord pitch, UWord roll);
// Pos = (x, y, z), then written to the item.
void SetPosition(Model& model, AirStruc& aircraft, SLong x, SLong y, SLong z);
// Pos += (dx, dy, dz), then written to the item.
void MoveBy(Model& model, AirStruc& aircraft, SLong dx, SLong dy, SLong dz);

// The CONVERGENCE setting in yards as the range (cm) the player's rounds converge at: x 0.9144
// x 100, held within 3000..100000.
SLong ConvergenceRange(SLong yards);
// The world velocity of a round of muzzle speed (0.0001 m/s) fired from the aircraft. With a
// gun position given, for the player's visible aircraft while the 3D engine lets rounds
// converge: aimed from the gun at the point CONVERGENCE ahead of the nose and 100 cm above it.
// Otherwise along the cached aim direction (used once) or the nose. Plus the aircraft's
// velocity; each component rounded.
void LaunchVelocity(Model& model, SLong muzzleSpeed, SLong& x, SLong& y, SLong& z,
                    const Coords3D* gun);
// The point (body axes) turned into world axes by Orient, truncated. During replay playback
// Orient is first rebuilt from the item's angles.
void RotatePoint(Model& model, const AirStruc& aircraft, SLong& x, SLong& y, SLong& z);

// What a thrower gives EjectVelocity and gets back: the velocity out (0.0001 m/s), the
// aircraft's angles, speed (0.0001 m/s) and height (cm) as it knows them, and the speed the
// object leaves at (m/s).
struct EjectRecord {
  SLong x = 0, y = 0, z = 0;
  UWord heading = 0, pitch = 0, roll = 0;
  SLong speed = 0;
  float ejectSpeed = 0.0f;
  SLong height = 0;
};
// The world velocity of an object thrown out along the aircraft's up axis. A model nobody
// flies (neither Controlled nor the AI's), or any model during replay playback, first takes
// its attitude and velocity from the record (speed along the nose plus the wind at the
// record's height). Each component truncated.
void EjectVelocity(Model& model, EjectRecord& record);

// Orient and the smoothed rotation rate kept as the previous attitude.
void SaveAttitude(Model& model);
// The AI's speed hold for the next step: the forward acceleration override towards the target
// speed (0.0001 m/s), limited by the jets' static thrust over the mass.
void SetSpeedHold(Model& model, AirStruc& aircraft, SLong targetSpeed);
// The engines' state on the model's first step: running in the air, running or stopped on the
// ground by the engine-management option and the ENGINE_ALWAYS_RUNNING setting.
void EngineStartState(Model& model, AirStruc& aircraft);
// A store's rounds and mass lessened by what was used, neither below 0.
void ExpendStore(SLong& heldRounds, SLong& heldMass, SLong rounds, SLong mass);
// StoreRelease: stores gone from one side's accumulator: load A lessened by a (never below
// what is left), load B by b (never below 0). The model's mass follows at its next mass update.
void StoreRelease(StoresAccumulator& stores, SLong a, SLong b);

namespace model_services {
// The landing-state byte of the 3D session: 255 from the player's first step, 0 once he has
// flown 500 ft above his home base, 1 once his landing is recorded.
UByte LandingState();
void SetLandingState(UByte state);
// The landing state back to 0.
void ResetForTests();
}  // namespace model_services
