// The piston engine's step: damage and top speed, the propeller, power from the curves and
// the throttle, the start and stop sounds, and the engine's speed.

#include "core/debug_trace.h"
#include "flight/engine_part.h"

#include <algorithm>
#include <cstdio>

#include "flight/curve.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/propeller.h"
#include "flight/thrust_point.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"

namespace {

// Advances each piston engine by one step, from damage and curves to power, propeller load and new
// speed. ProcessPistonEngine is the core: the propeller functions and ComplexEngineProcess work on
// the same Engine fields, so their order matters. Engines hang in the model's ENGINES list, which
// the constructor extends and the walking functions at the end read. A ThrustPoint gives an engine
// its position, which also selects its damage bytes.
constexpr SLong SOUND_ENGINE_STOPS = 0x731B;
constexpr SLong DEBUG_CHANNEL_ENGINE = 18;

float CurveAt(const Curve* curve, float x, float missing) {
  return curve != nullptr ? curve->Evaluate(x) : missing;
}

// Damage 0..255 of the engine: its own byte for an engine right of the centre line, else the
// left engine's byte combined with the nose's.
int EngineDamage(const Engine& engine, const AirStruc& aircraft) {
  using namespace aircraft_anim;
  if (engine.ThrustPosition().x > 0.0f) return Byte(aircraft, ENGINERIGHT);
  const int front = Byte(aircraft, FRONT), left = Byte(aircraft, ENGINELEFT);
  // Multiplies what is left of both parts: front 51 and left 102 leave 204 * 153 / 255 = 122, so
  // the damage is 133. Either part at 255 gives 255.
  return 255 - (255 - front) * (255 - left) / 255;
}

void EngineDebugLines(const Engine& e) {
  std::FILE* log = std::fopen("test7.txt", "a");
  if (log == nullptr) return;
  std::fprintf(log, "ProcessPistonEngine rpm= %.0f power= %.0f thrust= %.0f torque= %.0f\n",
               e.Rpm(), e.currentPower, e.thrust, e.torque);
  std::fprintf(log,
               "ProcessPistonEngine pitch= %.3f inflow= %.2f slipstream= %.2f swirl= %.4f "
               "throttle= %d\n",
               e.bladePitch, e.inflow, e.slipstream, e.swirl, e.ThrottleSetting);
  std::fclose(log);
}

}  // namespace

Engine::Engine(Model& owner, SLong engineKind) : kind(engineKind), model(&owner) {
  inflow = std::max(owner.Speed, 10.0f);
  slipstream = inflow;
  // Walking the address of the link instead of the node makes an empty list no special case, and
  // engines stay in the order of their creation.
  ModelPart** tail = &owner.parts[Model::ENGINES];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = this;
}

void Engine::SetRating(float horsepower, float maxRpm, float minRpm, float engineInertia) {
  power = horsepower * HP_TO_W;
  maxrpm = maxRpm;
  minrpm = minRpm;
  inertia = engineInertia;
}

void Engine::SetPropeller(SLong type, float minPitchDeg, float maxPitchDeg, float propRadius,
                          float bladeArea, float gearRatio, float direction) {
  propType = type;
  minpitch = Degs2Rads(minPitchDeg);
  maxpitch = Degs2Rads(maxPitchDeg);
  radius = propRadius;
  area = bladeArea;
  ratio = gearRatio;
  dir = direction;
}

FVec3 Engine::ThrustPosition() const {
  return thrustPoint != nullptr ? thrustPoint->position : FVec3{};
}

// An engine on the centre line counts as left here. Unlike EngineDamage this ignores the nose,
// since Overheating needs a single byte to raise.
int Engine::DamageByte() const {
  return ThrustPosition().x > 0.0f ? aircraft_anim::ENGINERIGHT : aircraft_anim::ENGINELEFT;
}

void Engine::ProcessPistonEngine(AirStruc& aircraft) {
  Model& m = *model;
  if (!Workable()) {
    // Nothing turns an engine without inertia or rated speed: it gives no power and no load.
    omega = currentPower = thrust = torque = swirl = 0.0f;
    gyroMoment = FVec3{};
    return;
  }
  const float tick = static_cast<float>(FrameTime());
  const FVec3 position = ThrustPosition();

  const int damage = EngineDamage(*this, aircraft);
  const float health = 1.0f - static_cast<float>(damage) / 255.0f;
  // A seized engine has a top of 0, so both this limit and the clamp after the speed step hold
  // omega at 0. Otherwise the cap follows twice maxrpm.
  const float top = damage == SEIZED ? 0.0f : 2.0f * maxrpm * 0.001047197f;
  omega = std::min(omega, top);

  const float rpm = Rpm();
  const float propSpeed = omega * ratio;
  // Adds the aircraft's rotation at the thrust point, so engines away from the centre meet a
  // different axial speed in a turn.
  FVec3 turning;
  Vec3Cross(position, m.RotVel, turning);
  const float axial = turning.z - m.AirVel.z;

  propeller::Pitch(*this, aircraft, rpm, tick);
  propeller::BladeElement(*this, propSpeed);

  if (Power1Curve != nullptr) Power100 = Power1Curve->Evaluate(rpm / maxrpm);
  if (Power0Curve != nullptr) Power0 = Power0Curve->Evaluate(rpm / maxrpm);

  float extra = 0.0f;
  running = 0.0f;
  ComplexEngineProcess(aircraft, health, running, extra);

  // Must follow ComplexEngineProcess, which may change ThrottleSetting. Setting 0 still gives
  // 0.125, 50 gives 0.5625 and 100 gives 1.
  const float throttle = static_cast<float>(ThrottleSetting) * 0.875f * 0.01f + 0.125f;
  const float before = currentPower;
  // With running 0 only Power0 remains, whatever the throttle. If Power100 is 1 and Power0 is
  // -0.1, throttle 0.5625 gives about 0.52 when firing and -0.1, a braking power, when not.
  currentPower = (Power100 - Power0) * throttle * running + Power0;
  currentPower *= CurveAt(PowerAltCurve, static_cast<float>(m.Pos.y) * 0.01f, 1.0f) * power;

  // Comparing with the last step's power plays a sound only when the sign changes. The start is
  // heard for any aircraft, the stop only for the one the player sees.
  if (before <= 0.0f && currentPower > 0.0f) {
    GetEngine3dHooks().playItemImpactSound(&aircraft);
  } else if (before > 0.0f && currentPower <= 0.0f && &aircraft == Persons2::PlayerSeenAC) {
    GetSoundHooks().playSound(&aircraft, SOUND_ENGINE_STOPS, GetCampaignHooks().effectsVolume());
  }

  // At omega 0 the division is skipped and power gives no torque, so a standing engine needs extra
  // or the propeller's load to begin turning.
  const float engineTorque = (omega != 0.0f ? currentPower / omega : 0.0f) + extra;
  propeller::Wake(*this, propSpeed, axial);

  // Torque is still the propeller's load here, brought to the engine side by ratio. Below it is
  // negated and signed by dir; doing that first would turn the load into drive when dir is 1.
  omega += tick * 4.0f * (engineTorque - torque * ratio) / inertia;
  omega = std::clamp(omega, 0.0f, top);
  torque = -torque * dir;
  propeller::Gyroscopic(*this);

  if (&aircraft != Persons2::PlayerSeenAC && debug_trace::ChannelOn(DEBUG_CHANNEL_ENGINE))
    EngineDebugLines(*this);
}

void LinkEngine(Engine& engine, ThrustPoint* point) {
  // The old point is cleared only if it still names this engine, as it may have been linked to
  // another one since.
  if (engine.thrustPoint != nullptr && engine.thrustPoint->engine == &engine) {
    engine.thrustPoint->engine = nullptr;
  }
  engine.thrustPoint = point;
  if (point != nullptr) point->engine = &engine;
}

Engine* FirstEngine(const Model& model) {
  // The cast is unchecked, so the ENGINES list may hold nothing but Engine objects.
  return static_cast<Engine*>(model.parts[Model::ENGINES]);
}

Engine* NextEngine(const Engine& engine) {
  return static_cast<Engine*>(engine.next);
}

void RunPistonEngines(Model& model, AirStruc& aircraft) {
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) {
    if (e->kind == Engine::PISTON) e->ProcessPistonEngine(aircraft);
  }
}

// Averages only the engines that give power. One at 2400 of 3000 rpm with throttle 50 counts 0.8 *
// 0.5 = 0.4, and a stopped second engine leaves the result at 0.4. With none running it is 0, not
// a division by zero.
float EnginesLoadFraction(const Model& model) {
  float sum = 0.0f;
  int count = 0;
  for (const Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) {
    if (e->currentPower <= 0.0f || e->maxrpm <= 0.0f) continue;
    sum += e->Rpm() / e->maxrpm * std::max(static_cast<float>(e->ThrottleSetting) * 0.01f, 0.1f);
    ++count;
  }
  return count != 0 ? sum / static_cast<float>(count) : 0.0f;
}
