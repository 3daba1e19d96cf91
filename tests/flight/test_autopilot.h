#pragma once
// The trial flights' fixture: an aircraft of a built-in type with its type record and its
// built-in model (as a fresh installation builds them), in the air with its tanks full, and a
// small test autopilot that flies it through the control laws' elevator and aileron demands.
//
// The autopilot holds a pitch attitude with a PI loop on the pitch error (damped by the pitch
// rate, its gain scaled by the dynamic pressure, as a control's effect grows with it); the
// pitch it asks for comes from an outer PI loop on the climb (height held) or on the air speed
// (a speed held in the climb). The bank is held by a PI loop on the roll error, damped by the
// roll rate.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/math_lib.h"
#include "flight/builtin_curves.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "flight/engine_part.h"
#include "flight/flight_model.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "world/builtin_types.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"
#include "test_shape_launchers.h"

namespace trials {

constexpr float TICK_S = 0.04f;  // one model step
constexpr float G = 9.80665f;
constexpr float DEG = 0.017453292f;

// The seven types whose built-in model is a full one (the others share the generic model).
struct Variant {
  ReferenceType type;
  const char* name;
  bool gains;  // the model has control-law gains
};
constexpr Variant kFullModels[] = {
    {PT_Spitfire1A, "Spitfire1A", true},   {PT_Spitfire1B, "Spitfire1B", true},
    {PT_Hurricane1A, "Hurricane1A", true}, {PT_Hurricane1B, "Hurricane1B", true},
    {PT_Bf109E4, "Bf109E4", true},         {PT_Bf110C4, "Bf110C4", true},
    {PT_Ju87B2, "Ju87B2", false},
};

// Standard air density (kg/m^3) at a height (m), below 11 km.
inline float StandardDensity(float heightM) {
  const float t = 1.0f - 2.25577e-5f * heightM;
  return 1.225f * std::pow(t, 4.2559f);
}

// ---- The environment ----

// The shape's launchers as a test shape table gives them (item frame, cm): the wheels'
// contact and attachment points and the pilot's head.
using Launcher = TestShapeLauncher;
constexpr Launcher kLaunchers[] = {
    {208, {-150, -200, 60}, {-140, -50, 70}},  // port wheel
    {209, {150, -200, 60}, {140, -50, 70}},    // starboard wheel
    {211, {0, -60, -700}, {0, -20, -690}},     // tail wheel
    {217, {0, 80, -100}, {0, 80, -100}},       // pilot's head
};
inline bool TestLauncher(AirStruc*, SLong kind, Coords3D& first, Coords3D& second) {
  return FindTestLauncher(kLaunchers, kind, first, second);
}

// The model generator the wiring installs reads the type's model file; with none written it
// builds the plane's built-in model, which is what this one does.
inline void BuiltInGenerator(AirStruc& aircraft, ULong version) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return;
  builtin_models::BuildDefaultModel(type->TypeIndex(), aircraft, version);
}

// The "Flight Model" option is Realistic; every other option is off.
inline bool RealisticOnly(int bit) {
  return bit == flight_options::REALISTIC;
}

// Hooks, curves and options of a trial (every test starts from the environment's reset).
inline void InstallTrialEnvironment() {
  FlightHooks flight;
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  SetFlightHooks(flight);
  Engine3dHooks engine3d;
  engine3d.modelLauncher = TestLauncher;
  SetEngine3dHooks(engine3d);
  TypeRecordHooks records;
  records.modelGenerator = BuiltInGenerator;
  SetTypeRecordHooks(records);
  CampaignHooks campaign;
  campaign.flightOption = RealisticOnly;
  SetCampaignHooks(campaign);
  for (const BuiltInCurve& c : BuiltInCurveTable()) {
    if (FindCurveExact(c.group, c.name) != nullptr) continue;
    CreateCurve(c.group, c.name, static_cast<ULong>(c.count), c.min, c.max, c.kind, c.points);
  }
  builtin_models::CreateTypeCurves();
}

// ---- The aircraft ----

// An aircraft of a built-in type flying straight northwards at a height (m) and speed (m/s),
// its wings level or banked (degrees, positive to the right), its model built and initialised as
// the movement code starts an AI aircraft's.
class TrialAircraft {
 public:
  TrialAircraft(ReferenceType index, float heightM, float speedMs, bool controlled = false,
                float bankDeg = 0.0f) {
    InstallTrialEnvironment();
    const BuiltInTypeRecord* record = BuiltInTypeRecords(index);
    type_ = std::make_unique<ComplexPlaneInit>(index);
    type_->SetDefaults();
    type_->InitFromBuiltIn(*record, "");
    aircraft_ = std::make_unique<AirStruc>();
    AirStruc& ac = *aircraft_;
    ac.classtype = type_.get();
    // Full internal tanks: the model's mass is the empty weight plus the fuel.
    for (int t = 0; t < 4; ++t) {
      ac.fly.fuel_content[static_cast<size_t>(t)] = type_->FuelTankCap(t) * 1000;
    }
    ac.World = {2000000, static_cast<SLong>(heightM * 100.0f), 2000000};
    ac.vel_ = static_cast<SLong>(speedMs * 10000.0f);
    ac.hdg = ac.pitch = ANGLES_0Deg;
    ac.roll =
        static_cast<Angles>(static_cast<UWord>(static_cast<SLong>(bankDeg * 65536.0f / 360.0f)));
    // The first step starts the engines as an airborne start (the services' start state).
    InitModel(model(), ac, controlled);
  }
  TrialAircraft(const TrialAircraft&) = delete;
  TrialAircraft& operator=(const TrialAircraft&) = delete;

  AirStruc& aircraft() { return *aircraft_; }
  Model& model() { return *aircraft_->fly.pModel; }
  const ComplexPlaneInit& type() const { return *type_; }

  float HeightM() { return static_cast<float>(model().Pos.y) * 0.01f; }
  float ClimbMs() { return model().Vel.y; }
  float PitchRad() { return static_cast<float>(WrapPi(model().Pitch)); }
  float RollRad() { return static_cast<float>(WrapPi(model().Roll)); }
  // The shaft power of all engines (W).
  float ShaftPower() {
    float p = 0.0f;
    for (Engine* e = FirstEngine(model()); e != nullptr; e = NextEngine(*e)) p += e->currentPower;
    return p;
  }
  float WeightN() { return model().Mass * 0.01f * G; }

 private:
  std::unique_ptr<ComplexPlaneInit> type_;
  std::unique_ptr<AirStruc> aircraft_;
};

// ---- The autopilot ----

// A PI loop with a bounded integral.
struct PiLoop {
  float kp = 0.0f, ki = 0.0f, limit = 0.0f;
  float sum = 0.0f;
  float Step(float error) {
    sum = std::clamp(sum + error * TICK_S, -limit, limit);
    return kp * error + ki * sum;
  }
};

class TestAutopilot {
 public:
  enum Mode { HOLD_HEIGHT, HOLD_SPEED };

  explicit TestAutopilot(TrialAircraft& plane) : plane_(plane) {
    targetHeightM = plane.HeightM();
    targetSpeedMs = plane.model().Speed;
  }

  Mode mode = HOLD_HEIGHT;
  float targetHeightM = 0.0f;
  float targetSpeedMs = 0.0f;  // true air speed, HOLD_SPEED
  float targetBankRad = 0.0f;
  SWord throttle = 100;
  float maxPitchRad = 25.0f * DEG;

  // Raises the requests of one step and steps the model through the AI's step.
  void Step() {
    Model& m = plane_.model();
    ACMRecord& laws = m.controlLaws;
    laws.thrustRequest = throttle;
    laws.Raise(ACMRecord::THRUST);
    laws.elevatorDemand = ElevatorDemand();
    laws.Raise(ACMRecord::ELEVATOR);
    laws.aileronDemand = AileronDemand();
    laws.Raise(ACMRecord::AILERON);
    ACMBase(m, plane_.aircraft());
  }

 private:
  // The pitch to hold: from the height error (a climb rate of at most 10 m/s asked for) or from
  // the speed error (too fast: nose up).
  float PitchTarget() {
    float pitch;
    if (mode == HOLD_HEIGHT) {
      const float climb = std::clamp((targetHeightM - plane_.HeightM()) * 0.1f, -10.0f, 10.0f);
      pitch = outer_.Step(climb - plane_.ClimbMs());
    } else {
      pitch = speed_.Step(plane_.model().AirSpeed - targetSpeedMs);
    }
    return std::clamp(pitch, -maxPitchRad, maxPitchRad);
  }

  float Gain() {
    // The elevator's effect grows with the dynamic pressure: the gain falls with it.
    // DynPress is in units of 10,000 Pa (the densities' scale).
    const float q = std::max(plane_.model().DynPress * 10000.0f, 0.5f * 0.4f * 30.0f * 30.0f);
    return 2.0e4f * 0.5f * 0.7f * 100.0f * 100.0f / q;  // demand per radian at 100 m/s, 3 km
  }

  SLong ElevatorDemand() {
    const Model& m = plane_.model();
    const float error = PitchTarget() - plane_.PitchRad();
    // Nose up is a negative elevator and a positive RotVel.x.
    const float rate = m.RotVel.x * 100.0f;  // rad/s
    const float demand = -Gain() * (pitch_.Step(error) - pitchDamping * rate);
    return static_cast<SLong>(std::clamp(demand, -32767.0f, 32767.0f));
  }

  SLong AileronDemand() {
    const Model& m = plane_.model();
    const float error = static_cast<float>(WrapPi(targetBankRad - plane_.RollRad()));
    const float rate = m.RotVel.z * 100.0f;  // rad/s, positive rolls the roll angle up
    const float demand = Gain() * 0.5f * (bank_.Step(error) - 0.3f * rate);
    return static_cast<SLong>(std::clamp(demand, -32767.0f, 32767.0f));
  }

  TrialAircraft& plane_;
  PiLoop outer_{0.05f, 0.02f, 5.0f};    // climb error (m/s) to pitch
  PiLoop speed_{0.02f, 0.005f, 60.0f};  // speed error (m/s) to pitch
  PiLoop pitch_{3.0f, 1.0f, 1.0f};
  PiLoop bank_{1.0f, 0.2f, 1.0f};
  float pitchDamping = 1.5f;  // per rad/s of pitch rate
};

}  // namespace trials
