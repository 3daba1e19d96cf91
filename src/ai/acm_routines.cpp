#include "ai/acm_routines.h"

#include <algorithm>
#include <numbers>

#include "ai/flight_path.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/landscape_hooks.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

// The tables (acm_routine_tables.cpp).
extern const AcmEntry kManualRoutines[MANOEUVRE_LAST + 1];
extern const AcmEntry kSimpleRoutines[MANOEUVRE_LAST + 1];

namespace {

// The throttle (percent) of a holding routine: the choice of a manoeuvre zeroes the engines.
constexpr SWord kHoldThrust = 100;
// The largest bank and pitch a holding routine flies towards a target.
constexpr SLong kHoldBank = 0x2AAA;
constexpr SLong kHoldPitch = 0x1555;
// Below this height above the ground (centimetres, 1,000 ft) a holding routine does not dive.
constexpr SLong kHoldFloor = 30480;
// The pitch a holding routine climbs at below that height.
constexpr SLong kClimbOut = 0x0200;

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

// The bank (16-bit angle) that turns the aircraft towards the bearing to its target
// (Intercept().hdg): twice the heading error, at most kHoldBank either way.
SLong BankTowards(const AirStruc& aircraft) {
  const SLong error = AngleSigned(ANGLES(Intercept().hdg - aircraft.hdg));
  return std::clamp<SLong>(2 * error, -kHoldBank, kHoldBank);
}

// The pitch towards the target, at most kHoldPitch either way, and never nose down below
// kHoldFloor above the ground.
SLong PitchTowards(const AirStruc& aircraft) {
  const SLong pitch = std::clamp<SLong>(AngleSigned(Intercept().pitch), -kHoldPitch, kHoldPitch);
  const SLong above = aircraft.World.Y - GetLandscapeHooks().groundLevelAt(aircraft.World);
  return above < kHoldFloor ? std::max<SLong>(pitch, kClimbOut) : pitch;
}

// The manual executor flies through the control laws: towards its target (the intercept the
// combat step computed) while it has one, else holding the wings and pitch it has. A model
// without control-law record is left alone.
void HoldAttitude(AirStruc& aircraft) {
  ACMRecord* laws = aircraft.fly.pControlLaws;
  if (laws == nullptr) return;
  if (aircraft.ai.unfriendly != nullptr) {
    laws->CtrlRoll = Radians(ANGLES(BankTowards(aircraft)));
    laws->CtrlPitch = Radians(ANGLES(PitchTowards(aircraft)));
  } else {
    laws->CtrlRoll = Radians(aircraft.roll);
    laws->CtrlPitch = Radians(aircraft.pitch);
  }
  laws->thrustRequest = kHoldThrust;
  laws->Raise(ACMRecord::THRUST);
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
