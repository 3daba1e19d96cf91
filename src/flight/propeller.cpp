// The propeller: pitch control, blade element, wake and gyroscopic moment.

#include "flight/propeller.h"

#include <algorithm>
#include <cmath>

#include "flight/engine_part.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace propeller {

namespace {

constexpr float BLADE_STATION = 0.6f;  // of the radius: blade speed and torque arm
constexpr float LIFT_SLOPE = 4.53f;
constexpr float PI_F = static_cast<float>(fm_units::PI);

float Within(float v, float low, float high) {
  return std::min(std::max(v, low), high);
}

float Towards(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}

// The setting the automatic propeller control chooses; the setting as it is for a fixed
// propeller, and for a variable one when the type gives no top speed to scale by.
void AutomaticSetting(Engine& e, const AirStruc& aircraft, float rpm) {
  switch (e.propType) {
    case Engine::TWO_PITCH:
      if (rpm > e.maxrpm * 1.15f) {
        e.PropSetting = 0.0f;
      } else if (rpm < e.maxrpm * 0.7f) {
        e.PropSetting = 1.0f;
      }
      break;
    case Engine::VARIABLE: {
      const SLong top = aircraft.classtype != nullptr ? aircraft.classtype->Maxvel() : 0;
      if (top > 0) {
        const float s = 1.0f - static_cast<float>(aircraft.vel_) * 1.15f / static_cast<float>(top);
        e.PropSetting = Within(s, 0.01f, 1.0f);
      }
      break;
    }
    case Engine::CONSTSPEED:
      e.PropSetting =
          e.ThrottleSetting < 76 ? 0.0f : static_cast<float>(e.ThrottleSetting - 75) / 25.0f;
      break;
    default:
      break;
  }
}

}  // namespace

float BladeSpeed(const Engine& engine, float propSpeed) {
  return (propSpeed - engine.swirl * 0.5f) * BLADE_STATION * engine.radius;
}

void Pitch(Engine& e, const AirStruc& aircraft, float rpm, float tick) {
  const bool manual =
      flight_options::On(flight_options::MANUAL_PROP) && &aircraft == Persons2::PlayerSeenAC;
  if (!manual) AutomaticSetting(e, aircraft, rpm);
  const float step = tick * 4.0f * 0.002f;
  switch (e.propType) {
    case Engine::FIXED:
      e.bladePitch = e.maxpitch;
      break;
    case Engine::TWO_PITCH:
      e.bladePitch = Towards(e.bladePitch, e.PropSetting > 0.5f ? e.minpitch : e.maxpitch, step);
      break;
    case Engine::VARIABLE: {
      float target = e.maxpitch;
      if (e.PropSetting > 0.0f) {
        const float f = (e.PropSetting + 1.0f) / 2.0f;
        target = e.minpitch * f + e.maxpitch * (1.0f - f);
      }
      e.bladePitch = Towards(e.bladePitch, target, step);
      break;
    }
    case Engine::CONSTSPEED:
      // A governor holding 70 % (setting 0) to 115 % (setting 1) of the rated speed.
      e.bladePitch += (rpm - (e.PropSetting * 0.45f + 0.7f) * e.maxrpm) * 0.00001f * tick * 4.0f;
      break;
    default:
      break;
  }
  e.bladePitch = Within(e.bladePitch, e.minpitch, e.maxpitch);
}

void BladeElement(Engine& e, float propSpeed) {
  if (!e.HasPropeller()) {
    e.thrust = e.torque = 0.0f;
    return;
  }
  const float u = BladeSpeed(e, propSpeed);
  const float phi = Atan2Full(u, e.inflow);
  const float q = e.area * std::sqrt(u * u + e.inflow * e.inflow) * e.model->AmbDensity * 0.5f;
  const float a = (e.bladePitch - phi) * LIFT_SLOPE;
  const float cd = a * a * 0.071f + 0.005f;
  const float cl = Within(a, -1.0f, 1.5f);
  const float drag = cd * q;
  e.thrust = cl * q * u - e.inflow * drag;
  // Taken at the blade station: an arm shorter than the radius at which the blade speed is
  // taken would let the propeller give more thrust power than the shaft puts in.
  e.torque = (drag * u + e.inflow * cl * q) * e.radius * BLADE_STATION;
}

void Wake(Engine& e, float propSpeed, float axial) {
  if (!e.HasPropeller()) {
    e.swirl = 0.0f;
    e.slipstream = e.inflow = axial;
    return;
  }
  const float density = e.model->AmbDensity;
  const float r2 = e.radius * e.radius;
  const float k = density * e.inflow * r2 * r2 * 0.5f * PI_F;
  e.swirl = k > 0.0f ? std::min((e.torque / k + e.swirl) / 2.0f, propSpeed) : 0.0f;
  const float disc = PI_F * r2 * density;
  const float s = axial * axial + (disc > 0.0f ? 2.0f * e.thrust / disc : 0.0f);
  const float wake = s >= 0.0f ? std::sqrt(s) : -axial;
  e.slipstream = (wake + e.slipstream) / 2.0f;
  e.inflow = ((e.slipstream + axial) / 2.0f + e.inflow) / 2.0f;
}

void Gyroscopic(Engine& e) {
  if (!flight_options::On(flight_options::TORQUE)) {
    e.gyroMoment = FVec3{};
    return;
  }
  FVec3 w = e.model->RotVel;
  w.z += e.dir * e.omega;
  const FVec3 l{e.propInertia.x * w.x, e.propInertia.y * w.y, e.propInertia.z * w.z};
  FVec3 c;
  Vec3Cross(l, w, c);
  e.gyroMoment = FVec3{-c.x, -c.y, -c.z};
}

}  // namespace propeller
