// The training flights' debriefs: how tidily the player took off, how well he landed.

#include <cstdlib>

#include "flight/flight_options.h"
#include "flight/ground_contact.h"
#include "flight/model_constants.h"
#include "flight/device_aero.h"
#include "flight/model_parts.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/sound_hooks.h"

namespace {

// Judges a training take-off or landing flown by the player and reports one result by radio and to
// the campaign. The first cycle clears the flags, gives the briefing and notes the damage the
// aircraft starts with. Later steps gather faults in flags on the model, which stay set until the
// next beginning. Once the aircraft has climbed high enough, or has touched down and slowed, the
// flags are turned into a result and the phase moves to DONE, which stops further judging.
constexpr UByte TRAINING_TAKEOFF = 12;  // the movecodes of the two training flights
constexpr UByte TRAINING_LANDING = 13;
enum Phase : UByte { NOT_BEGUN = 0, UNDER_WAY = 1, DONE = 2 };

constexpr SLong VOICE_INSTRUCTOR = 527;
constexpr SLong VOICE_WIND = 106;
constexpr SLong VOICE_RESULT = 82;
constexpr SLong TAKEOFF_BRIEF = 66110;
constexpr SLong LANDING_BRIEF = 197924;
constexpr SLong WIND_NONE = 66851, WIND = 66847, WIND_GUSTS = 66849;
// The take-off results.
constexpr SLong TIDY_UNDER_40S = 66111, TIDY_UNDER_50S = 66112, TIDY_UNDER_60S = 66113;
constexpr SLong TOO_SLOW = 66114, UNTIDY_UNDER_40S = 66115, ROLLED = 66117, BUFFETED = 66118;
// The landing results.
constexpr SLong LANDING_BROKEN = 0x2024D, LANDING_ROUGH = 0x30255, LANDING_CLEAN = 0x40250;
constexpr SLong LANDING_BADLY_DAMAGED = 0x2024A, LANDING_DAMAGED = 0x20247;

constexpr SLong ROLL_LIMIT = 1820;         // 10 degrees
constexpr SLong TAKEOFF_HEIGHT = 1500;     // cm above the home base
constexpr SLong TAXI_SPEED = 100000;       // vel_ units; the landing is over below half of it
constexpr double HOME_DISTANCE_SQ = 1e10;  // (100000 cm)^2
// Limits for the sum of three damage bytes: one byte at 255 is over 85 but cannot reach 256 alone.
constexpr SLong DAMAGED = 85, BADLY_DAMAGED = 256;

void Radio(SLong script, SLong voice) {
  RadioCall call;
  call.script = script;
  call.voice = voice;
  GetSoundHooks().queueRadioMessage(call);
}

void WindReport() {
  if (GetCampaignHooks().flightBriefed()) return;
  SLong report = WIND_NONE;
  // Gusts are mentioned only when wind is on as well; the unqualified names are radio scripts, the
  // flight_options ones option bits.
  if (flight_options::On(flight_options::WIND_EFFECTS)) {
    report = flight_options::On(flight_options::WIND_GUSTS) ? WIND_GUSTS : WIND;
  }
  Radio(report, VOICE_WIND);
}

void Finish(Model& model, SLong result) {
  Radio(result, VOICE_RESULT);
  GetCampaignHooks().storeModelValue(result);
  // DONE makes later calls of TrainingEvaluation return early, so a flight gets one result.
  model.TrainingPhase = DONE;
  GetAiHooks().setLandingBookkeeping(AI_TIMER);
}

SLong HomeHeight(const AirStruc& aircraft) {
  return aircraft.ai.homebase != nullptr ? aircraft.ai.homebase->World.Y : 0;
}

double HomeDistanceSquared(const AirStruc& aircraft) {
  const item* home = aircraft.ai.homebase;
  // Without a home base the distance counts as 0, so it cannot make a landing rough.
  if (home == nullptr) return 0.0;
  const double dx = static_cast<double>(aircraft.World.X) - home->World.X;
  const double dy = static_cast<double>(aircraft.World.Y) - home->World.Y;
  const double dz = static_cast<double>(aircraft.World.Z) - home->World.Z;
  // The sum is made in doubles because 100000 cm squared is already 1e10, beyond 32 bits.
  return dx * dx + dy * dy + dz * dz;
}

// Times are in hundredths of a second, and each limit belongs to the slower class: a tidy 3999 is
// under 40 s, 4000 is under 50 s, 6000 is too slow.
SLong TakeOffResult(const Model& model) {
  const SLong t = model.TrainingTime;
  if (model.TakeOffUntidy == 0) {
    if (t < 4000) return TIDY_UNDER_40S;
    if (t < 5000) return TIDY_UNDER_50S;
    if (t < 6000) return TIDY_UNDER_60S;
    return TOO_SLOW;
  }
  if (t < 4000) return UNTIDY_UNDER_40S;
  if (t > 5999) return TOO_SLOW;
  // Only a roll or buffeting sets the untidy flag, so without a roll it was buffeting; with both,
  // the roll is reported.
  return model.TakeOffRolled != 0 ? ROLLED : BUFFETED;
}

void TakeOffStep(Model& model, AirStruc& aircraft) {
  // The signed 16-bit cast makes a left and a right bank alike: 64000 becomes -1536, which is
  // within the limit.
  if (std::abs(static_cast<SLong>(static_cast<SWord>(aircraft.roll))) > ROLL_LIMIT) {
    model.TakeOffUntidy = model.TakeOffRolled = 1;
  }
  if (model.GearTouched == 0) model.TakeOffAirborne = 1;
  // Buffeting counts only once the wheels have left the ground, while a roll counts from the first
  // step.
  if (model.TakeOffAirborne != 0 && model.BuffetLevel > 1.0f) model.TakeOffUntidy = 1;
  model.TrainingTime += FrameTime();
  if (aircraft.World.Y - HomeHeight(aircraft) > TAKEOFF_HEIGHT) {
    Finish(model, TakeOffResult(model));
  }
}

// A wheel broken on the ground or an undercarriage leg jammed.
bool GearBroken(const Model& model) {
  for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->frictionState >= 2.0f) return true;
  }
  for (const AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    if (d->type == AeroDevice::LEG && d->jammed != 0) return true;
  }
  return false;
}

void LandingStep(Model& model, AirStruc& aircraft) {
  if (model.GearTouched != 0) {
    for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
      // Checked in each step on the ground, so a later heavy bump counts as much as the first
      // touch.
      if (c->compression >= 1.0f) model.LandingHard = 1;
    }
    model.LandingTouched = 1;
  } else if (model.LandingTouched != 0) {
    // Back in the air higher than the wheels hold the aircraft: a bounce.
    const SLong ground = GetLandscapeHooks().groundLevelAt(aircraft.World);
    // With a resting height of 200 cm, being more than 300 cm above the ground counts as a bounce.
    if (aircraft.World.Y - ground > 1.5 * model.RestingHeight) model.LandingBounced = 1;
  }
  // Without the touched flag a slow aircraft that has not landed yet would be judged; the speed
  // limit comes to 5.
  if (model.LandingTouched == 0 || model.Speed >= TAXI_SPEED / 20000.0f) return;
  SLong result;
  if (model.LandingHard != 0 || GearBroken(model)) {
    result = LANDING_BROKEN;
  } else if (model.LandingBounced != 0 || HomeDistanceSquared(aircraft) > HOME_DISTANCE_SQ) {
    result = LANDING_ROUGH;
  } else {
    result = LANDING_CLEAN;
  }
  // Damage noted at the start replaces the landing's own result, even a broken or a clean one.
  if (model.LandingDamage == 2) {
    result = LANDING_BADLY_DAMAGED;
  } else if (model.LandingDamage == 1) {
    result = LANDING_DAMAGED;
  }
  Finish(model, result);
}

void Begin(Model& model, AirStruc& aircraft, bool takeOff) {
  model.TrainingPhase = UNDER_WAY;
  model.TakeOffUntidy = model.TakeOffRolled = model.TakeOffAirborne = 0;
  model.TrainingTime = 0;
  model.LandingHard = model.LandingTouched = model.LandingBounced = 0;
  Radio(takeOff ? TAKEOFF_BRIEF : LANDING_BRIEF, VOICE_INSTRUCTOR);
  WindReport();
  // Read once here, so damage suffered during the landing does not change this level.
  const SLong damage = aircraft_anim::Byte(aircraft, aircraft_anim::LEFTWHEEL) +
                       aircraft_anim::Byte(aircraft, aircraft_anim::RIGHTWHEEL) +
                       aircraft_anim::Byte(aircraft, aircraft_anim::FRONT);
  model.LandingDamage = damage >= BADLY_DAMAGED ? 2 : damage > DAMAGED ? 1 : 0;
}

}  // namespace

void TrainingEvaluation(Model& model, AirStruc& aircraft) {
  if (model.Controlled == 0) return;
  const UByte code = aircraft.MoveCode();
  if (code != TRAINING_TAKEOFF && code != TRAINING_LANDING) return;
  if (model.FirstCycle != 0) {
    Begin(model, aircraft, code == TRAINING_TAKEOFF);
    // The first cycle only prepares; timing and judging start with the next step.
    return;
  }
  if (model.TrainingPhase != UNDER_WAY) return;
  if (code == TRAINING_TAKEOFF) {
    TakeOffStep(model, aircraft);
  } else {
    LandingStep(model, aircraft);
  }
}
