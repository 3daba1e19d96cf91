#pragma once
// A model's engine and its propeller. An engine is a rated power shaped by three curves (power
// at closed throttle and at full throttle over the rpm fraction, power fraction over height)
// that turns a propeller through a gear ratio. The propeller is one blade element at 0.6 of
// its radius with a fixed, two-position, variable or constant-speed pitch. Each engine is
// paired with one thrust point, through which its thrust, torque and gyroscopic moment reach
// the airframe; the thrust point reads thrust, torque and gyroMoment, the wing and tail read
// inflow, slipstream, swirl and dir for the slipstream they sit in.
//
// Units: power W, omega rad/cs (rpm = omega x 954.9297), lengths cm, speeds m/s, angles
// radians, torque N cm; temperature on the engine's own scale (100 normal, 150 the hottest).
//
// Building one for a test model (what the model generator does from a model file):
//   Engine* e = new Engine(model, Engine::PISTON);     // appended to model.parts[ENGINES]
//   e->SetRating(1050, 2100, 400, 30000000);           // hp, maxrpm, minrpm, inertia
//   e->Power0Curve = FindCurve("COMM", "Power0"); ...  // and Power1Curve, PowerAltCurve
//   e->SetPropeller(Engine::VARIABLE, 35, 90, 155, 12013, 0.477f, 1);  // degrees, cm
//   LinkEngine(*e, new ThrustPoint(model, ThrustPoint::PROPELLER, {0, 0, 230}, 0, 0));

#include <array>

#include "core/types.h"
#include "flight/thrust_point.h"
#include "world/flight_model_record.h"

class AirStruc;
class Curve;

class Engine : public ModelPart, public ThrustSource {
 public:
  // kind
  static constexpr SLong OTHER = 0;
  static constexpr SLong PISTON = 1;
  static constexpr SLong JET = 2;
  // propType ("FIXED", "2PITCH", "VARIABLE", "CONSTSPEED"); 0 none
  static constexpr SLong FIXED = 1;
  static constexpr SLong TWO_PITCH = 2;
  static constexpr SLong VARIABLE = 3;
  static constexpr SLong CONSTSPEED = 4;
  // magnetos
  static constexpr SWord MAGNETOS_BOTH = 3;
  static constexpr float HP_TO_W = 745.7f;
  static constexpr float RPM_PER_RAD_PER_CS = 954.9297f;
  // The engine damage level at which the engine has seized.
  static constexpr int SEIZED = 254;

  // Cleared, inflow and slipstream from the model's speed (at least 10), blade pitch 44.0
  // (held within the pitch range by the first step), appended to the model's engine list.
  Engine(Model& owner, SLong engineKind);

  // The rated power (horsepower), rpm limits and inertia, as a model file gives them.
  void SetRating(float horsepower, float maxRpm, float minRpm, float engineInertia);
  // Prop type, pitch range (degrees), radius (cm), blade area, gear ratio and direction.
  void SetPropeller(SLong type, float minPitchDeg, float maxPitchDeg, float propRadius,
                    float bladeArea, float gearRatio, float direction);

  // One engine step: the propeller's pitch and blade element, fuel and ignition, power,
  // torque, swirl, slipstream, inflow, speed and the gyroscopic moment.
  void ProcessPistonEngine(AirStruc& aircraft);
  // Fuel feed and ignition (engine_fuel.cpp): running is set to a multiplier 0..1, the
  // starter's torque is added to extra. health = 1 - engine damage / 255.
  void ComplexEngineProcess(AirStruc& aircraft, float health, float& runningOut, float& extra);

  // What the thrust point and the parts in the slipstream read.
  bool IsPiston() const override { return kind == PISTON; }
  float Thrust() const override { return thrust; }
  float Torque() const override { return torque; }
  FVec3 GyroMoment() const override { return gyroMoment; }
  float Inflow() const override { return inflow; }
  float Slipstream() const override { return slipstream; }
  float Swirl() const override { return swirl; }
  float Dir() const override { return dir; }

  // The position of the paired thrust point; the origin without one.
  FVec3 ThrustPosition() const;
  // rpm of the engine (omega x 954.9297).
  float Rpm() const { return omega * RPM_PER_RAD_PER_CS; }
  // Whether the engine can turn at all: a positive inertia and maxrpm.
  bool Workable() const { return inertia > 0.0f && maxrpm > 0.0f; }
  // Whether it has a propeller that can take a load: positive radius and blade area.
  bool HasPropeller() const { return radius > 0.0f && area > 0.0f; }
  // Its damage byte in the aircraft's animation data: ENGINERIGHT for an engine right of the
  // centre line, else ENGINELEFT.
  int DamageByte() const;

  SLong kind = OTHER;
  Model* model = nullptr;
  float power = 0.0f;  // rated, W
  float maxrpm = 0.0f, minrpm = 0.0f;
  float inertia = 0.0f;
  const Curve* Power1Curve = nullptr;    // full throttle, over rpm / maxrpm
  const Curve* Power0Curve = nullptr;    // closed throttle, over rpm / maxrpm
  const Curve* PowerAltCurve = nullptr;  // over height in metres; missing counts as 1
  float radius = 0.0f;                   // propeller, cm
  float area = 0.0f;                     // blade area
  float dir = 0.0f;                      // +1 or -1
  float ratio = 0.0f;                    // propeller turns per engine turn
  FVec3 propInertia;                     // ixx, iyy, izz of the propeller
  SLong propType = 0;
  float minpitch = 0.0f, maxpitch = 0.0f;  // radians
  SLong Starter = 0;                       // 1 or 2; others do nothing
  SLong MagType = 0;
  ThrustPoint* thrustPoint = nullptr;

  float omega = 0.0f;         // rad/cs
  float Power0 = 0.0f;        // last closed-throttle curve value
  float Power100 = 0.0f;      // last full-throttle curve value
  float currentPower = 0.0f;  // W after throttle, running and height
  float thrust = 0.0f;        // N along the thrust point's direction
  float torque = 0.0f;        // reaction on the airframe, signed by dir
  FVec3 gyroMoment;           // body axes
  float bladePitch = 44.0f;
  float inflow = 0.0f;        // axial air speed through the disc
  float slipstream = 0.0f;    // far-wake air speed
  float swirl = 0.0f;         // rotational speed of the slipstream
  SWord ThrottleSetting = 0;  // percent
  float PropSetting = 0.0f;   // 0 coarse .. 1 fine
  SWord magnetos = 0;         // 0 off, 1 or 2 one, 3 both
  float temperature = 0.0f;
  SWord engineDamage = 0;  // highest damage level this engine has caused itself
  float FuelInPipes = 0.0f;
  float storedEnergy = 0.0f;  // of a kind-2 (inertia) starter
  float startBoost = 0.0f;    // lowers the idle limit after a start
  UByte starterEngaged = 0;
  float running = 0.0f;  // the last step's running factor (fuel, ignition)
  // What the start state leaves for the engine's gauges: the engine state (3 running, 0
  // stopped), the fuel flow (percent) and two running values (the air speed in an airborne
  // start; on the ground figures from the throttle).
  SWord state = 0;
  float fuelFlow = 0.0f;
  std::array<float, 2> runValues{};
};

// Pairs an engine and a thrust point both ways (a null point unpairs the engine).
void LinkEngine(Engine& engine, ThrustPoint* point);

// The model's engines in list order; null past the end.
Engine* FirstEngine(const Model& model);
Engine* NextEngine(const Engine& engine);

// Every piston engine's step.
void RunPistonEngines(Model& model, AirStruc& aircraft);
// Mean over the running engines (power above 0) of rpm / maxrpm x max(throttle, 10 %); 0
// without one.
float EnginesLoadFraction(const Model& model);
