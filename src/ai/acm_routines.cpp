#include "ai/acm_routines.h"

#include <numbers>

#include "ai/flight_path.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

// The tables (acm_routine_tables.cpp).
extern const AcmEntry kManualRoutines[MANOEUVRE_LAST + 1];
extern const AcmEntry kSimpleRoutines[MANOEUVRE_LAST + 1];

namespace {

// A 16-bit binary angle in radians, signed.
float Radians(Angles a) {
  return static_cast<float>(AngleSigned(a) * std::numbers::pi / 32768.0);
}

// The first step of a holding routine: the countdown starts.
bool StartHold(AirStruc& aircraft) {
  if (aircraft.ai.ManStep != 0) return false;
  aircraft.SetTimer(kHoldTime);
  aircraft.ai.ManStep = 1;
  return true;
}

// The manual executor holds the wings and pitch it has through the control laws; a model
// without control-law record is left alone.
void HoldAttitude(AirStruc& aircraft) {
  ACMRecord* laws = aircraft.fly.pControlLaws;
  if (laws == nullptr) return;
  laws->CtrlRoll = Radians(aircraft.roll);
  laws->CtrlPitch = Radians(aircraft.pitch);
  laws->Raise(ACMRecord::ROLL);
  laws->Raise(ACMRecord::PITCH);
}

}  // namespace

const AcmEntry& ManualEntry(int manoeuvre) {
  if (manoeuvre > MANOEUVRE_SELECT && manoeuvre < MANOEUVRE_LAST) {
    return kManualRoutines[manoeuvre];
  }
  return kManualRoutines[MANOEUVRE_REGROUP];
}

const AcmEntry& SimpleEntry(int manoeuvre) {
  if (manoeuvre > MANOEUVRE_SELECT && manoeuvre < MANOEUVRE_LAST) {
    return kSimpleRoutines[manoeuvre];
  }
  return kSimpleRoutines[MANOEUVRE_INSIDELOOP];  // SimpleDefault
}

AcmRoutine ManualRoutine(int manoeuvre) {
  if (manoeuvre <= MANOEUVRE_SELECT || manoeuvre >= MANOEUVRE_LAST) return nullptr;
  return ManualEntry(manoeuvre).routine;
}

AcmRoutine SimpleRoutine(int manoeuvre) {
  if (manoeuvre <= MANOEUVRE_SELECT || manoeuvre >= MANOEUVRE_LAST) return nullptr;
  return SimpleEntry(manoeuvre).routine;
}

void ManualHold(AirStruc& aircraft) {
  if (StartHold(aircraft)) return;
  HoldAttitude(aircraft);
  TimedEnd(aircraft);
}

void SimpleHold(AirStruc& aircraft) {
  if (StartHold(aircraft)) return;
  TimedEnd(aircraft);
}

void ManualTransitionHold(AirStruc& aircraft) {
  if (StartHold(aircraft)) return;
  HoldAttitude(aircraft);
  if (ManoeuvreTimeLeft(aircraft) <= 0) {
    EndToSelect(aircraft);
    aircraft.ai.ManStep = 0;
  }
}

void SimpleTransitionHold(AirStruc& aircraft) {
  if (StartHold(aircraft)) return;
  if (ManoeuvreTimeLeft(aircraft) <= 0) {
    EndToSelect(aircraft);
    aircraft.ai.ManStep = 0;
  }
}

void SimpleSpeedStep(AirStruc&) {}

}  // namespace ai
