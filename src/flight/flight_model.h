#pragma once
// The flight model object behind a flown aircraft, as far as the aircraft record needs it:
// creation with the record and deletion with it, its smoothed turn rate, and the wind at a
// height.

#include "core/angles.h"
#include "core/types.h"

class AirStruc;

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
  float TurnRate = 0.0f;  // radians per centisecond, smoothed over the turns the AI asks for
  ModelControlLaws controlLaws;
  ModelInstruments Inst;
};

// Gives the aircraft a new model (next serial number, step counter from its UID), points
// fly.pModel and the two inner pointers at it and puts World at (0, 0, 0). False, with no
// model, when the allocation fails.
bool CreateModel(AirStruc& aircraft);
// Frees the aircraft's model and clears the three pointers; nothing without one.
void DeleteModel(AirStruc& aircraft);

// The serial number the next model gets; back to the start for tests.
ULong NextModelSerial();
void ResetModelSerial();

// The wind at a height: the heading it blows towards and its speed (0.1 mm/s); speed 0 when
// there is no wind. Calm until the weather installs the wind it models.
void GetWindHdgSpeed(SLong height, Angles& heading, SLong& speed);
using WindHdgSpeedSource = void (*)(SLong height, Angles& heading, SLong& speed);
// Installs the wind; null for calm (also the start-up state).
void SetWindHdgSpeedSource(WindHdgSpeedSource source);
