#pragma once
// The flight model's record as the rest of the world shares it: the aircraft record owns one
// through fly.pModel, the movement code and the aircraft helpers read and write the fields
// below, and the flight model (flight/) creates, steps and deletes it.

#include "core/types.h"

// State of the control laws; the aircraft record keeps a pointer to it.
class ModelControlLaws {
 public:
  SLong state = 0;
};

// The instrument record; the aircraft record keeps a pointer to it.
class ModelInstruments {
 public:
  SLong state = 0;
};

class Model {
 public:
  ULong ModelSerial = 0;
  UWord StepCount = 0;  // seeded with the owner's UID, one more per step
  SLong Controlled = 0;
  SLong typeofloss = 0;
  SLong AutoDeathSequenceOverride = 0;
  float TurnRate = 0.0f;    // radians per centisecond, smoothed over the turns the AI asks for
  float TimeFactor = 1.0f;  // model time per frame time; the 3D host sets it back to 1
  UWord deathtimer = 0;     // centiseconds of a death sequence; 0x8000 or more: finished
  SLong CrashState = 0;     // 0 until a collision or crash puts the aircraft into one
  SLong BailOut = 0;        // 1 once the crew is to bail out
  SLong GroundHeight = 0;   // ground height under the aircraft, world units
  SLong FuelFlow = 0;       // fuel taken from the tanks by the last fuel step
  // The air at the aircraft's height, from the standard atmosphere and the weather.
  float AirTemperature = 0.0f;
  float AirPressure = 0.0f;
  float AirDensity = 0.0f;
  // The model's position, world units.
  double PosX = 0.0;
  double PosY = 0.0;
  double PosZ = 0.0;
  ModelControlLaws controlLaws;
  ModelInstruments Inst;
};
