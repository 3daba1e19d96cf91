#include "ai/acm_routines.h"

#include <algorithm>
#include <cmath>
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
// The largest pitch a holding routine flies towards a target.
constexpr SLong kHoldPitch = 0x1555;
// Below this height above the ground (centimetres, 1,000 ft) a holding routine does not dive.
constexpr SLong kHoldFloor = 30480;
// The pitch a holding routine climbs at below that height.
constexpr SLong kClimbOut = 0x0200;

// A 16-bit binary angle in radians, signed.
float FloatRadians(Angles a) {
  return static_cast<float>(AngleSigned(a) * std::numbers::pi / 32768.0);
}

// The first step of a holding routine: the countdown starts.
bool StartHold(AirStruc& aircraft) {
  if (aircraft.ai.ManStep != 0) return false;
  aircraft.SetTimer(kHoldTime);
  aircraft.ai.ManStep = 1;
  return true;
}

// The pitch towards the target, at most kHoldPitch either way, and never nose down below
// kHoldFloor above the ground.
SLong PitchTowards(const AirStruc& aircraft) {
  const SLong pitch = std::clamp<SLong>(AngleSigned(Intercept().pitch), -kHoldPitch, kHoldPitch);
  const SLong above = aircraft.World.Y - GetLandscapeHooks().groundLevelAt(aircraft.World);
  return above < kHoldFloor ? std::max<SLong>(pitch, kClimbOut) : pitch;
}

// The elevator and aileron demand per radian of error, at the dynamic pressure of 100 m/s at
// 3 km (the control's effect grows with the dynamic pressure, so the gain falls with it), and
// the floor of the dynamic pressure the gain is taken at (Pa, 30 m/s).
constexpr float kDemandPerRadian = 2.0e4f * 0.5f * 0.7f * 100.0f * 100.0f;
constexpr float kLeastDynPress = 0.5f * 0.4f * 30.0f * 30.0f;
// Proportional gains on the pitch and bank errors and their damping by the rates (per rad/s).
constexpr float kPitchGain = 3.0f;
constexpr float kPitchDamping = 1.5f;
constexpr float kBankGain = 0.5f;
constexpr float kBankDamping = 0.15f;
constexpr float kFullDemand = 32767.0f;

SLong Demand(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<SLong>(std::clamp(value, -kFullDemand, kFullDemand));
}

// The largest bank a holding routine turns at (80 degrees), the error (radians) inside which it
// aims finely rather than turning hard, and the angle off the lift line within which it pulls.
constexpr float kHardBank = 1.396f;
constexpr float kFineAim = 0.1f;
constexpr float kPullCone = 0.5236f;
// Closing in on a target within kAheadCone of the nose (45 degrees): half throttle inside
// kSlowDown, none inside kCloseIn (centimetres).
constexpr SLong kAheadCone = 0x2000;
constexpr SLong kSlowDown = 15000;
constexpr SLong kCloseIn = 8000;

float WrapPiFloat(float a) {
  constexpr float kPi = std::numbers::pi_v<float>;
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

// Full throttle, but closing in behind a target ahead: none inside kCloseIn, half inside
// kSlowDown, so as not to overshoot it.
SWord ChaseThrust(const AirStruc& aircraft) {
  if (aircraft.ai.unfriendly == nullptr) return kHoldThrust;
  const bool ahead = std::abs(AngleSigned(ANGLES(Intercept().hdg - aircraft.hdg))) < kAheadCone;
  if (!ahead || Intercept().range >= kSlowDown) return kHoldThrust;
  return Intercept().range < kCloseIn ? 0 : kHoldThrust / 2;
}

// The manual executor flies through the model's elevator and aileron demands (which every
// model answers, with or without control-law gains). Towards its target (the intercept the
// combat step computed) it rolls its lift line onto the target and pulls, as a pilot chasing;
// without a target it holds the wings level and the nose on the horizon. Near the ground it
// never points the nose down. A model without control-law record is left alone.
void HoldAttitude(AirStruc& aircraft) {
  ACMRecord* laws = aircraft.fly.pControlLaws;
  const Model* model = aircraft.fly.pModel;
  if (laws == nullptr || model == nullptr) return;
  const float roll = FloatRadians(aircraft.roll);
  float bank = 0.0f;  // the bank to fly
  float up = 0.0f;    // the error along the aircraft's own vertical (nose up positive)
  if (aircraft.ai.unfriendly != nullptr) {
    // The errors to the target, turned into the aircraft's frame.
    const float eh = FloatRadians(ANGLES(Intercept().hdg - aircraft.hdg));
    const float ep = FloatRadians(ANGLES(PitchTowards(aircraft) - AngleSigned(aircraft.pitch)));
    const float lateral = eh * std::cos(roll) - ep * std::sin(roll);
    up = eh * std::sin(roll) + ep * std::cos(roll);
    if (std::abs(lateral) < kFineAim && std::abs(up) < kFineAim) {
      bank = roll + 2.0f * lateral;
    } else {
      const float off = std::atan2(lateral, up);  // the lift line's angle off the target
      bank = roll + off;
      if (std::abs(off) > kPullCone) up = 0.0f;  // roll first, then pull
    }
    bank = std::clamp(WrapPiFloat(bank), -kHardBank, kHardBank);
  } else {
    up = FloatRadians(ANGLES(-AngleSigned(aircraft.pitch)));
  }
  const SLong above = aircraft.World.Y - GetLandscapeHooks().groundLevelAt(aircraft.World);
  if (above < kHoldFloor && AngleSigned(aircraft.pitch) < kClimbOut) {
    bank = 0.0f;
    up = std::max(up, FloatRadians(ANGLES(kClimbOut - AngleSigned(aircraft.pitch))));
  }
  // DynPress is in units of 10,000 Pa.
  const float q = std::max(model->DynPress * 10000.0f, kLeastDynPress);
  const float gain = kDemandPerRadian / q;
  const float bankError = WrapPiFloat(bank - roll);
  // Nose up is a negative elevator and a positive pitch rate; the rates are in rad/cs.
  laws->elevatorDemand =
      Demand(-gain * (kPitchGain * up - kPitchDamping * model->RotVel.x * 100.0f));
  laws->aileronDemand =
      Demand(gain * (kBankGain * bankError - kBankDamping * model->RotVel.z * 100.0f));
  laws->thrustRequest = ChaseThrust(aircraft);
  laws->Raise(ACMRecord::THRUST);
  laws->Raise(ACMRecord::ELEVATOR);
  laws->Raise(ACMRecord::AILERON);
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

}  // namespace ai
