#pragma once
// Test fixtures of the engine tests: the curves an engine reads, the Bf109 and Ju87 engines as
// their model-file lines give them ("ENGINE { piston 1050 2100 400 30000000 ... }"), and an
// aircraft in the air with fuel that an engine can be stepped on.

#include <cmath>
#include <memory>

#include "flight/curve.h"
#include "flight/builtin_curves.h"
#include "flight/engine_part.h"
#include "flight/thrust_point.h"
#include "world/builtin_types.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace engine_models {

// An engine's turning speed: radians per centisecond for one revolution per minute.
inline constexpr float RAD_PER_CS_PER_RPM = 0.001047197f;

// Aircraft get their models (the folder's environment puts the default hooks back).
inline void InstallModelHooks() {
  FlightHooks hooks;
  hooks.createModel = CreateModel;
  hooks.deleteModel = DeleteModel;
  SetFlightHooks(hooks);
}

// The common "Power0" and "Power1" curves and the "PowerAlt" curves of groups "Bf109" and
// "JU87B".
inline void CreateEngineCurves() {
  for (const BuiltInCurve& c : BuiltInCurveTable()) {
    CreateCurve(c.group, c.name, static_cast<ULong>(c.count), c.min, c.max, c.kind, c.points);
  }
  static constexpr CurvePoint BF109_ALT[] = {{0, 0.93f},    {3500, 1},      {4500, 1}, {7000, 0.7f},
                                             {9500, 0.47f}, {12000, 0.27f}, {20000, 0}};
  static constexpr CurvePoint JU87_ALT[] = {{0, 0.95f},    {1500, 1},  {2500, 0.88f},
                                            {4000, 0.93f}, {11200, 0}, {20000, 0}};
  CreateCurve("Bf109", "PowerAlt", 7, 0, 20000, Curve::LIMIT, BF109_ALT);
  CreateCurve("JU87B", "PowerAlt", 6, 0, 20000, Curve::LIMIT, JU87_ALT);
}

// A propeller thrust point on the nose pointing forward, paired with the engine.
inline ThrustPoint* AddThrustPoint(Model& model, Engine& engine, const FVec3& at) {
  auto* point = new ThrustPoint(model, ThrustPoint::PROPELLER, at, 0.0f, 0.0f);
  LinkEngine(engine, point);
  return point;
}

// "Thrustpoint { prop 0 0 -25 0 0 }" (z less the CoG -255) and its engine.
inline Engine* BuildBf109Engine(Model& model) {
  auto* e = new Engine(model, Engine::PISTON);
  e->SetRating(1050, 2100, 400, 30000000);
  e->Power0Curve = FindCurveExact("COMM", "Power0");
  e->Power1Curve = FindCurveExact("COMM", "Power1");
  e->PowerAltCurve = FindCurveExact("Bf109", "PowerAlt");
  e->propInertia = {15000000, 15000000, 30000000};
  e->SetPropeller(Engine::VARIABLE, 35, 90, 155, 12013, 0.477f, 1);
  e->Starter = 2;
  e->MagType = 2;
  AddThrustPoint(model, *e, {0, 0, 230});
  return e;
}

// "Thrustpoint { prop 0 0 -45 0 0 }" (CoG -335) and "ENGINE { piston 1140 2100 400 ... }".
inline Engine* BuildJu87Engine(Model& model) {
  auto* e = new Engine(model, Engine::PISTON);
  e->SetRating(1140, 2100, 400, 30000000);
  e->Power0Curve = FindCurveExact("COMM", "Power0");
  e->Power1Curve = FindCurveExact("COMM", "Power1");
  e->PowerAltCurve = FindCurveExact("JU87B", "PowerAlt");
  e->propInertia = {15000000, 15000000, 30000000};
  e->SetPropeller(Engine::TWO_PITCH, 40, 50, 165, 13613, 0.477f, 1);
  e->Starter = 2;
  e->MagType = 1;
  AddThrustPoint(model, *e, {0, 0, 290});
  return e;
}

// An aircraft of a complex-plane type (top speed 570 km/h) with its first tank full and
// selected, flying at speed m/s at sea level: the air comes from straight ahead.
struct FlyingAircraft {
  std::unique_ptr<ComplexPlaneInit> type;
  std::unique_ptr<AirStruc> aircraft;
  Model* model = nullptr;

  explicit FlyingAircraft(float speed) {
    type = std::make_unique<ComplexPlaneInit>(0);
    type->SetDefaults();
    type->WFields().Maxvel = world::KmhToVel(570);
    aircraft = std::make_unique<AirStruc>();
    aircraft->classtype = type.get();
    aircraft->fly.fuel_content[0] = 400000;
    aircraft->fly.use_this_tank[0] = 1;
    model = aircraft->fly.pModel;
    SetSpeed(speed);
  }
  void SetSpeed(float speed) {
    aircraft->vel_ = static_cast<SLong>(speed * 10000.0f);
    model->AirVel = {0, 0, -speed};
    model->AirSpeed = model->Speed = speed;
    model->AmbDensity = 0.0001225f;
    model->Pos.y = 0;
  }
};

// The built-in Bf109's empty weight and tanks, the tanks filled as a battle's loader fills
// them.
inline void TakeBf109Weights(FlyingAircraft& flying) {
  const BuiltInTypeRecord* record = BuiltInTypeRecords(PT_Bf109E4);
  VehicleInitFields& weights = *flying.type;
  weights.WeightEmpty = record->vehicle.WeightEmpty;
  for (int t = 0; t < 4; ++t) {
    weights.FuelTankCap[t] = record->vehicle.FuelTankCap[t];
    weights.FuelTankXPos[t] = record->vehicle.FuelTankXPos[t];
    flying.aircraft->fly.fuel_content[static_cast<size_t>(t)] = weights.FuelTankCap[t] * 1000;
  }
}

// Position, velocities and attitude all finite.
inline bool ModelFinite(const Model& m) {
  bool ok = std::isfinite(m.Pos.x) && std::isfinite(m.Pos.y) && std::isfinite(m.Pos.z);
  for (int i = 0; i < 3; ++i) {
    ok = ok && std::isfinite(m.Vel[i]) && std::isfinite(m.RotVel[i]);
    for (int j = 0; j < 3; ++j) ok = ok && std::isfinite(m.Orient.m[i][j]);
  }
  return ok;
}

}  // namespace engine_models
