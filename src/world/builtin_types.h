#pragma once
// The 18 built-in types (13 aircraft and 5 ground types of 1940) from which a fresh
// installation builds its type files when no type index exists. Each record holds every value
// InitFromBuiltIn copies, in the class types' units (see vehicle_types.h).

#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

struct BuiltInTypeRecord {
  const char* name = "";  // the reference type name
  ULong version = 1;
  bool aircraft = false;

  // VehicleInit
  SLong WeightEmpty = 0;
  SLong MaxIntFuel = 0;
  SLong FuelTankCap[4] = {};
  SLong FuelTankXPos[4] = {};
  SLong FuelTankType[4] = {};
  SLong Statbin = 0;

  // WheeledVehicleInit
  SLong ShadowShpNo = 0;
  SLong Visible = 0;
  SLong SAGsubshape = 0;
  SLong CommsVisible = 0;
  SLong Maxvel = 0;
  SLong Minvel = 0;
  SLong Cruisevel = 0;
  SLong BestClimbVel = 0;
  SWord BestClimbPitch = 0;
  SLong MaxDiveVel = 0;
  SLong MaxAccel = 0;
  SWord TurnPercs = 0;
  SLong RadiusTurn = 0;

  // SimplePlaneInit: cockpit, gunner pits, gun-turret angles, sounds, engine, ceilings, guns
  SLong Cockpit1 = 0;
  GunnerPitTriple GunnerPit[4];
  double CockpitScale = 0;
  SWord HdgArc = 0;
  SWord PitchMax = 0;
  SWord PitchMin = 0;
  SWord FinPitch = 0;
  UWord FinlhdgMin = 0;
  UWord FinlhdgMax = 0;
  UWord FinrhdgMin = 0;
  UWord FinrhdgMax = 0;
  ULong PhraseName = 0;
  SLong AerobaticFactor = 0;
  SWord DeckAngle = 0;
  UWord DeckShunt = 0;
  SLong MaxRollRate = 0;
  SLong MaxPitchRate = 0;
  SLong LandingSpeed = 0;
  SLong MaxDiveRPM = 0;
  SLong FreeRPM = 0;
  SLong MaxRPM = 0;
  SLong MinRPM = 0;
  SLong MovableFirezoneType = 0;
  SLong Damage = 0;
  SLong FightCeiling = 0;
  SLong AbsCeiling = 0;
  double MaxTurnRateAoaSL = 0;
  SLong MuzzleVelocity = 0;
  SLong GunSnd[5] = {};
  SLong EngineSnd = 0;
  SLong EngineSubSnd = 0;
  SLong EngineStartSnd = 0;
  UByte NoGuns = 0;
  UByte GunIdx1 = 0;
  UByte GunIdx2 = 0;
  SWord GunDelay = 0;
  UWord GunFrequency = 0;
  SLong RoleType = 0;
  UByte IsLarge = 0;
  UByte EngineCutout = 0;

  // Per-type settings InitFromBuiltIn lays over its fixed cockpit and crew values.
  UByte NumEngines = 1;
  UByte NumPilots = 1;
  UByte NumACinFlight = 0;
  UByte MaxFlights = 4;
  UByte RetractableGear = 1;
  SLong Playable = 0;
  SLong Nationality = 1;
  SLong Cockpit = 0;
  float MaxHeadLeftRightOpen = 25600;
  float MaxHeadLeftRightClosed = 25600;
  float MaxHeadUp = 8000;
  float MaxHeadDown = -12780;
  float MaxHeadForward = 14040;
  float MaxHeadBackward = -37620;

  // ComplexPlaneInit
  SLong InstType = 0;
  SLong ACFlags = 0;
  SLong BestClimbAng[kHeightSteps] = {};
  SLong BestClimbSpeed[kHeightSteps] = {};
  SLong MaxVelsl[kHeightSteps] = {};
  SLong MaxvelDive_0km = 0;
  SLong MaxvelDive_11km = 0;
  SLong MaxvelDive_20km = 0;
  AcmFileWriter acm_writer = nullptr;  // set once the flight model provides its writers
};

// The built-in type of reference index 0..17; null outside.
const BuiltInTypeRecord* BuiltInTypeRecords(int index);

// Conversions used by the tables.
constexpr SLong KmhToVel(double kmh) {
  return static_cast<SLong>(kmh / 3.6 * 10000.0 + 0.5);
}
constexpr SLong MetresToCm(double m) {
  return static_cast<SLong>(m * 100.0 + 0.5);
}
constexpr SLong DegreesPerSecond(double deg) {
  return static_cast<SLong>(deg * 65536.0 / 360.0 + 0.5);
}
