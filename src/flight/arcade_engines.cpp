// The novice model's engines: power from the engine's curves, thrust from power over speed, and
// an engine speed that follows the throttle with one time constant.

#include <algorithm>

#include "flight/arcade_model.h"
#include "flight/curve.h"
#include "flight/engine_part.h"
#include "flight/flight_options.h"
#include "flight/thrust_point.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace arcade {

namespace {

// Speed below which the thrust's divisor is raised, and by how much at a standstill.
constexpr float LOW_SPEED = 100.0f;
constexpr float LOW_SPEED_RAISE = 33.0f;
constexpr float THRUST_FACTOR = 0.91f;
constexpr float WINDMILL_DRAG = 0.2f;
constexpr float TOP_SPEED_FACTOR = 1.15f;
constexpr UByte ENGINE_DESTROYED = 254;

float Health(const AirStruc& aircraft, int byte) {
  return 1.0f - static_cast<float>(aircraft_anim::Byte(aircraft, byte)) / 255.0f;
}

// The divisor that turns power into thrust: the speed, raised at low speed so that a standing
// aircraft's thrust stays finite. It stays above 24 for any speed.
float PowerDivisor(float v) {
  float d = v;
  if (v < LOW_SPEED) {
    const float r = 1.0f - v / LOW_SPEED;
    d += r * r * LOW_SPEED_RAISE;
  }
  return d > 1.0f ? d : 1.0f;
}

void StepEngine(Engine& e, Model& model, AirStruc& aircraft, float v, float t, bool fuel) {
  const int byte = e.DamageByte();
  if (aircraft_anim::Byte(aircraft, byte) >= ENGINE_DESTROYED) {
    e.omega = e.currentPower = e.thrust = 0.0f;
    e.running = 0.0f;
    return;
  }
  const float rpm = e.Rpm();
  const float byRpm =
      e.Power1Curve != nullptr && e.maxrpm > 0.0f ? e.Power1Curve->Evaluate(rpm / e.maxrpm) : 0.0f;
  const float byHeight = e.PowerAltCurve != nullptr
                             ? e.PowerAltCurve->Evaluate(static_cast<float>(model.Pos.y) * 0.01f)
                             : 1.0f;
  const float power = byRpm * byHeight * e.power;
  e.currentPower = power;
  e.thrust = (t * power / PowerDivisor(v) - v * ((1.0f - t) * WINDMILL_DRAG * v)) * THRUST_FACTOR;

  // An engine left of the centre line (or on it) is slowed by its own and the nose's damage.
  float top = TOP_SPEED_FACTOR * e.maxrpm;
  if (byte == aircraft_anim::ENGINELEFT) {
    top *= Health(aircraft, aircraft_anim::ENGINELEFT) * Health(aircraft, aircraft_anim::FRONT);
  } else {
    top *= Health(aircraft, aircraft_anim::ENGINERIGHT);
  }
  const VehicleInit* type = aircraft.classtype;
  const SLong maxvel = type != nullptr ? type->Maxvel() : 0;
  const float k =
      maxvel > 0 ? static_cast<float>(aircraft.vel_) / static_cast<float>(maxvel) : 0.0f;
  e.temperature = (1.0f - k) * TEMPERATURE_LOW + k * TEMPERATURE_HIGH;

  // Without throttle a fuelled engine idles, or windmills up to half the top speed times the
  // speed fraction, but never below idle; without fuel it winds down.
  float target = 0.0f;
  if (fuel) target = std::max(std::min(rpm, top * k * 0.5f), e.minrpm);
  float demanded = top * t + target * (1.0f - t);
  if (demanded < 0.1f * top) demanded = 0.0f;
  const float dt = static_cast<float>(FrameTime());
  e.omega += (demanded * RPM_TO_RAD_PER_CS - e.omega) * dt / RUNDOWN_TIME;
  e.running = t != 0.0f ? 1.0f : 0.0f;
  e.ThrottleSetting = static_cast<SWord>(t * 100.0f + 0.5f);
}

}  // namespace

bool HasFuel(const AirStruc& aircraft) {
  SQuad total = 0;
  for (SLong content : aircraft.fly.fuel_content) total += content;
  return total >= 1;
}

float Throttle(const AirStruc& aircraft) {
  if (!HasFuel(aircraft)) return 0.0f;
  return std::clamp(static_cast<float>(aircraft.fly.thrustpercent) * 0.01f, 0.0f, 1.0f);
}

float EnginesStep(Model& model, AirStruc& aircraft, float v, float t) {
  const bool fuel = HasFuel(aircraft);
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) {
    StepEngine(*e, model, aircraft, v, t, fuel);
  }
  float total = 0.0f;
  for (ModelPart* p = model.parts[Model::THRUST_POINTS]; p != nullptr; p = p->next) {
    auto* point = static_cast<ThrustPoint*>(p);
    point->Process();
    total += point->force.z;
  }
  if (flight_options::On(flight_options::POWER_BOOST)) total *= model.BoostFactor;
  return total;
}

}  // namespace arcade
