// The pilot's eye and the effects of acceleration on him.

#include "flight/pilot_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/tlx_values.h"
#include "flight/device_aero.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/model_parts.h"
#include "flight/pilot_eye.h"
#include "input/force_feedback.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace {

using namespace pilot_effects;

// Centimetres per centisecond squared to g.
constexpr float G_PER_UNIT = 10.197318f;
// The head shift per g (sideways and fore-aft, and vertically from 1 g).
constexpr float SHIFT_PER_G = -100.0f, SHIFT_PER_G_UP = -25.0f;
// The head shake per g, and its largest size.
constexpr float SHAKE_PER_G = -4096.0f, SHAKE_PER_G_UP = -1024.0f, SHAKE_LIMIT = 4096.0f;
// The buffet's shake per unit of buffet level, and its rumble.
constexpr float BUFFET_UP = 76.8f, BUFFET_SIDE = 25.6f, BUFFET_RUMBLE = 64.0f;
// The engine's vibration.
constexpr float VIBRATION_UP = 57.6f, VIBRATION_SIDE = 19.2f, VIBRATION_FORE_AFT = 19.2f;

// The view keeps the head still: head movement off, or a padlock view that suppresses it.
bool HeadHeldStill() {
  if (!TLX_Values.HEAD_BOBBING) return true;
  return TLX_Values.NO_HEAD_BOBBING_WHILE_PADLOCK && GetViewsHooks().padlockView();
}

// Plus or minus as a bit of the step count is clear or set.
float Alternate(const Model& model, int bit) {
  return ((model.StepCount >> bit) & 1) != 0 ? -1.0f : 1.0f;
}

bool TouchingGround(const Model& model) {
  if (model.GearTouched != 0) return true;
  for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->loaded != 0) return true;
  }
  return false;
}

// The undercarriage leg's position; 0 without a leg.
SWord GearState(const Model& model) {
  const AeroDevice* leg = FirstDeviceOfType(model, AeroDevice::LEG);
  return leg != nullptr ? leg->position : SWord{0};
}

float FiniteOrZero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

SLong Rounded(float v) {
  return static_cast<SLong>(std::lround(std::clamp(FiniteOrZero(v), -1.0e8f, 1.0e8f)));
}

// A rounded shake on an axis of the eye target.
SLong OnEye(float shake, SLong eye) {
  const SQuad sum = SQuad{Rounded(shake)} + eye;
  return static_cast<SLong>(std::clamp<SQuad>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

bool HeadAccelerationG(Model& model, FVec3& g) {
  if (model.HeadPos.x == 0.0f && model.HeadPos.y == 0.0f && model.HeadPos.z == 0.0f) {
    model.HeadPos = DEFAULT_HEAD_POS;
  }
  if (!std::isfinite(model.Mass) || model.Mass <= 0.0f) {
    g = {0.0f, 1.0f, 0.0f};
    return false;
  }
  FVec3 turning;
  Vec3Cross(model.HeadPos, model.RotAcc, turning);
  for (int i = 0; i < 3; ++i) {
    g[i] = FiniteOrZero((turning[i] + model.Force[i] / model.Mass) * G_PER_UNIT);
  }
  return true;
}

FVec3 GetHeadShift(Model& model) {
  if (HeadHeldStill()) return {};
  FVec3 g;
  HeadAccelerationG(model, g);
  return {g.x * SHIFT_PER_G, (g.y - 1.0f) * SHIFT_PER_G_UP, g.z * SHIFT_PER_G};
}

void BlackoutStep(Model& model, SLong frameTime) {
  if (!GetCampaignHooks().pilotGEffects()) {
    model.BlackoutLevel = 1.0f;
    return;
  }
  const bool boost = flight_options::On(flight_options::POWER_BOOST);
  const float blackoutG = boost ? BOOST_BLACKOUT_G : BLACKOUT_G;
  const float redoutG = boost ? BOOST_REDOUT_G : REDOUT_G;
  const float n = FiniteOrZero(model.Inst.I_NormalAcc);
  const float time = static_cast<float>(std::max<SLong>(frameTime, 0));
  const float before = std::isfinite(model.BlackoutLevel) ? model.BlackoutLevel : 1.0f;
  float level = before;
  // At exactly 1 the pilot is normal: past the redout threshold he starts to red out, else
  // the blackout side applies (and keeps him at 1 until he greys out).
  if (level < 1.0f || (level == 1.0f && n >= redoutG)) {
    level = std::clamp(level + (blackoutG - n) * LEVEL_RATE * time, 0.0f, 1.0f);
  } else {
    level = std::clamp(level + (redoutG - n) * LEVEL_RATE * time, 1.0f, REDOUT_LEVEL);
  }
  model.BlackoutLevel = level;
  const bool grey1 = before > GREY_LEVEL_1 && level <= GREY_LEVEL_1;
  const bool grey2 = before > GREY_LEVEL_2 && level <= GREY_LEVEL_2;
  if (grey1 || grey2) GetSoundHooks().playOnce2(BREATHING_SAMPLE, BREATHING_VOLUME);
}

void PilotEffects(Model& model, AirStruc& aircraft) {
  if (model.Controlled == 0) return;
  // 1. The head shakes with the specific force at the head.
  float q = 0.0f, r = 0.0f, s = 0.0f;
  if (!HeadHeldStill()) {
    FVec3 g;
    HeadAccelerationG(model, g);
    q = std::clamp(g.x * SHAKE_PER_G, -SHAKE_LIMIT, SHAKE_LIMIT);
    r = std::clamp((g.y - 1.0f) * SHAKE_PER_G_UP, -SHAKE_LIMIT, SHAKE_LIMIT);
    s = std::clamp(g.z * SHAKE_PER_G, -SHAKE_LIMIT, SHAKE_LIMIT);
  }
  // 2. The airframe buffets (in the air, the aircraft alive): shake and rumble; with the gear
  // out the gear-rumble flag is raised, and its raising stops the rumble.
  const bool onGround = TouchingGround(model);
  const float buffet = FiniteOrZero(model.BuffetLevel);
  if (buffet != 0.0f && !onGround && aircraft.Status.deadtime == 0) {
    r += Alternate(model, 0) * buffet * BUFFET_UP;
    q += Alternate(model, 1) * buffet * BUFFET_SIDE;
    force_feedback::SetRumble(Rounded(std::fabs(buffet) * BUFFET_RUMBLE));
    model.BuffetShake = 1;
    const SWord gear = GearState(model);
    if (gear > GEAR_OUT - 1 && gear != GEAR_OUT) {
      if (model.GearRumble == 0) force_feedback::StopRumble();
      model.GearRumble = 1;
    } else {
      model.GearRumble = 0;
    }
  } else {
    // The buffet is over: its rumble with it (left running it would go on for good).
    if (model.BuffetShake != 0) force_feedback::StopRumble();
    model.BuffetShake = 0;
  }
  // 3. Gear out slowly, or the wheels on the ground: no rumble.
  if ((GearState(model) > GEAR_OUT && model.AirSpeed < GEAR_RUMBLE_STOP_SPEED) || onGround) {
    force_feedback::StopRumble();
  }
  // 4. The engine's vibration, when the view asks for it.
  const ViewsHooks& views = GetViewsHooks();
  if (views.engineVibration()) {
    r += Alternate(model, 0) * VIBRATION_UP;
    q += Alternate(model, 1) * VIBRATION_SIDE;
    s += Alternate(model, 1) * VIBRATION_FORE_AFT;
  }
  // 5. The view's head offset: the shake on the eye target.
  views.setHeadOffset(OnEye(q, model.EyeTarget[0]), OnEye(r, model.EyeTarget[1]),
                      OnEye(s, model.EyeTarget[2]));
  // 6. Blackout and redout.
  BlackoutStep(model, FrameTime());
}

void PilotGEffects(Model& model, AirStruc& aircraft) {
  PilotEffects(model, aircraft);
}

void InitPilotView(Model& model, AirStruc& aircraft) {
  if (model.Controlled != 0) {
    SetupEye(model, aircraft);
    return;
  }
  ResetEye(model);
  model.EyeTarget = model.EyeOffset;
}
