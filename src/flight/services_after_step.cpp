// After the player's step: the engine sound, the landing state and the landing record for the
// squadron diary, and the multiplayer stand-still rule.

#include <algorithm>
#include <cmath>

#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/model_constants.h"
#include "flight/model_parts.h"
#include "flight/model_services.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"

namespace {

// Reports a stepped model to the sound, campaign and AI hooks. EngineSoundStep packs the state of
// up to two engines for the sound hook. LandingStateStep, for a controlled model alone, takes
// landing_state from under way to open once the aircraft has climbed, then to recorded when it
// stands on its gear, and stores LandingResult at that change. Each such call also runs
// StandStillRule, whose timer is kept in the model. landing_state is a single value shared by all
// models, so it can follow only one controlled aircraft at a time.
UByte landing_state = 0;

constexpr UByte LANDING_UNDER_WAY = 255, LANDING_OPEN = 0, LANDING_RECORDED = 1;
constexpr SLong OPEN_HEIGHT = 15240;     // 500 ft above the home base
constexpr float STANDING_SPEED = 10.0f;  // m/s
constexpr double NEAR_SQUARED = 1e10;    // (100000 cm)^2
constexpr SLong AT_HOME = 1, AT_FRIENDLY_FIELD = 2, ELSEWHERE = 3;
// The airfields of each side, by UID: from the first up to but excluding the second.
struct UidRange {
  UniqueID first, end;
};
constexpr UidRange SIDE1_AIRFIELDS{13056, 13408};
constexpr UidRange SIDE2_AIRFIELDS{13440, 13825};

// The stand-still rule.
constexpr float STILL_SPEED = 1.0f;   // m/s
constexpr SLong WARNING_MASK = 100;   // a warning whenever the time has none of these bits
constexpr SLong GIVE_UP_TIME = 1000;  // cs
constexpr SLong WARNING_SOUND = 29526, GIVE_UP_SOUND = 29544, VOLUME = 128;
constexpr SLong FREE_FOR_ALL_GAME = 2;
constexpr SLong CONTROL_DYING = 2;
constexpr int AUTO_NOPPILOT = 1;

constexpr float SOUND_SPEED_SCALE = 238.0f;

// Worked in doubles because the square of a gap above 46340 cm no longer fits 32 signed bits. The
// result stays squared, so callers compare it with NEAR_SQUARED and need no root.
double DistanceSquared(const item& a, const item& b) {
  const double dx = static_cast<double>(a.World.X) - b.World.X;
  const double dy = static_cast<double>(a.World.Y) - b.World.Y;
  const double dz = static_cast<double>(a.World.Z) - b.World.Z;
  return dx * dx + dy * dy + dz * dz;
}

// Walks the side's UIDs and skips those without an item. A side other than 1 or 2 has no range
// here and gets false.
bool NearFriendlyAirfield(const AirStruc& aircraft) {
  const UByte side = aircraft.Nationality();
  if (side != 1 && side != 2) return false;
  const UidRange range = side == 1 ? SIDE1_AIRFIELDS : SIDE2_AIRFIELDS;
  for (UniqueID uid = range.first; uid < range.end; ++uid) {
    const item* field = ItemFromUID(uid);
    if (field != nullptr && DistanceSquared(aircraft, *field) < NEAR_SQUARED) return true;
  }
  return false;
}

// Home is tried first, so a home base that is also one of the side's airfields counts as AT_HOME.
SLong LandingResult(const AirStruc& aircraft) {
  const item* home = aircraft.ai.homebase;
  if (home != nullptr && DistanceSquared(aircraft, *home) < NEAR_SQUARED) return AT_HOME;
  return NearFriendlyAirfield(aircraft) ? AT_FRIENDLY_FIELD : ELSEWHERE;
}

// Counts centiseconds of unbroken standing. Losing gear contact or reaching STILL_SPEED puts the
// count back to 0, and so does giving up, which makes a further spell start afresh.
void StandStillRule(Model& model, AirStruc& aircraft) {
  const NetHooks& net = GetNetHooks();
  if (!net.isMultiplayer() || net.gameType() == FREE_FOR_ALL_GAME) return;
  if (model.GearTouched == 0 || model.Speed >= STILL_SPEED) {
    model.StandStillTime = 0;
    return;
  }
  model.StandStillTime += FrameTime();
  const SoundHooks& sound = GetSoundHooks();
  if (model.StandStillTime >= GIVE_UP_TIME) {
    sound.playOnce2(GIVE_UP_SOUND, VOLUME);
    GetSimHooks().setPilotControlMode(CONTROL_DYING);
    aircraft.SetMoveCode(AUTO_NOPPILOT);
    model.StandStillTime = 0;
  } else if ((model.StandStillTime & WARNING_MASK) == 0) {
    // The mask is 64 + 32 + 4: a count of 8 or 130 has none of these bits and warns, while 32 to
    // 127 stays silent.
    sound.playOnce2(WARNING_SOUND, VOLUME);
  }
}

EngineSoundParams SoundOf(const Engine& e, const AirStruc& aircraft, const Model& model) {
  EngineSoundParams p;
  const float rpm = e.Rpm();
  if (e.maxrpm > 0.0f) {
    // Gives 238 at maxrpm and meets the cap of 255 at about 1.07 times maxrpm.
    p.speed = static_cast<SLong>(std::clamp(rpm * SOUND_SPEED_SCALE / e.maxrpm, 0.0f, 255.0f));
  }
  const double own = aircraft_anim::Byte(aircraft, e.DamageByte());
  const double front = aircraft_anim::Byte(aircraft, aircraft_anim::FRONT);
  // Either damage counts alone and both together weigh more: 30 and 40 give 50. Two bytes of 200
  // would give 283, hence the cap.
  p.damage = std::min<SLong>(std::lround(std::sqrt(own * own + front * front)), 255);
  p.rpm = static_cast<SLong>(rpm);
  p.vel = aircraft.vel_;
  p.prop = std::lround(e.PropSetting * 100.0f);
  p.starter = e.starterEngaged;
  // The engine record of the engine sounds: throttle 0-255, ground contact, the start value
  // (the revolutions while the starter turns the engine), the speed in m/s and the wind flag
  // (the dive brake out).
  p.throttle = std::clamp<SLong>(SLong{e.ThrottleSetting} * 255 / 100, 0, 255);
  p.contact = model.WheelContact != 0 ? 128 : 0;
  // At least 1 while the starter is engaged, so an engine not yet turning still differs from one
  // whose starter is off.
  p.startValue = e.starterEngaged != 0 ? std::max<SLong>(static_cast<SLong>(rpm), 1) : 0;
  p.airSpeed = aircraft.vel_ / 10000;
  const AeroDevice* brake = FirstDeviceOfType(model, AeroDevice::DIVE_BRAKE);
  p.wind = brake != nullptr && brake->notch == 1;
  return p;
}

}  // namespace

void EngineSoundStep(Model& model, AirStruc& aircraft) {
  const Engine* e = FirstEngine(model);
  if (e == nullptr) return;
  EngineSoundParams params[2];
  params[0] = SoundOf(*e, aircraft, model);
  const Engine* second = NextEngine(*e);
  params[1] = second != nullptr ? SoundOf(*second, aircraft, model) : params[0];
  GetSoundHooks().setEngineSoundParams(&aircraft, params);
}

void LandingStateStep(Model& model, AirStruc& aircraft) {
  if (model.Controlled == 0) return;
  // Under way bars recording, so an aircraft that begins at rest on the ground is not taken for
  // one that has landed.
  if (model.FirstCycle != 0) landing_state = LANDING_UNDER_WAY;
  const SLong home = aircraft.ai.homebase != nullptr ? aircraft.ai.homebase->World.Y : 0;
  // Climbing again does not reopen a recorded landing. Without a home base the height is measured
  // from 0.
  if (landing_state != LANDING_RECORDED && model.Pos.y > home + OPEN_HEIGHT) {
    landing_state = LANDING_OPEN;
  }
  StandStillRule(model, aircraft);
  if (landing_state == LANDING_OPEN && model.Speed < STANDING_SPEED && model.GearTouched != 0) {
    GetCampaignHooks().storeModelValue(LandingResult(aircraft));
    landing_state = LANDING_RECORDED;
    GetAiHooks().setLandingBookkeeping(AI_TIMER);
  }
}

namespace model_services {
UByte LandingState() {
  return landing_state;
}
void SetLandingState(UByte state) {
  landing_state = state;
}
// 0 is LANDING_OPEN, so a controlled model standing on its gear is recorded at its next step
// unless FirstCycle is set.
void ResetForTests() {
  landing_state = 0;
}
}  // namespace model_services
