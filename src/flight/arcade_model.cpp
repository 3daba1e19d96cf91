// The novice flight model: the aircraft flown along its velocity vector.

#include "flight/arcade_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/debug_phrases.h"
#include "core/math_lib.h"
#include "flight/control_laws_trace.h"
#include "flight/curve.h"
#include "flight/device_aero.h"
#include "flight/flight_model.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/model_integration.h"
#include "flight/model_parts.h"
#include "flight/wheel_ground.h"
#include "flight/weather.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/plane_type_flags.h"
#include "world/sim_hooks.h"
#include "world/surface_kind.h"
#include "world/vehicle_types.h"

namespace arcade {

float LiftCoefficient(float clMin, float clMax, float aoa) {
  const float f = (std::clamp(aoa, -AOA_LIMIT, AOA_LIMIT) + AOA_LIMIT) / AOA_SPAN;
  // Exactly clMax at +15 degrees and clMin at -15, and never outside them between.
  const float cl = clMin * (1.0f - f) + clMax * f;
  return std::clamp(cl, std::min(clMin, clMax), std::max(clMin, clMax));
}

float MatchingAngle(float clMin, float clMax, float cl) {
  const float band = clMax - clMin;
  if (band == 0.0f || band != band) return 0.0f;
  return ((cl - clMin) * 2.0f / band - 1.0f) * AOA_LIMIT;
}

float ChosenCoefficient(float clMin, float clMax, float weight, float q, SLong elevator) {
  // Without dynamic pressure no coefficient holds the weight: the most the wing gives.
  float cl = clMax;
  if (q > 0.0f) cl = std::max(std::min(weight / q, clMax), clMin);
  const float e = std::clamp(static_cast<float>(elevator) / 32767.0f, -1.0f, 1.0f);
  if (e < 0.0f) return cl + (clMax - cl) * -e;
  return cl + (clMin - cl) * e;
}

}  // namespace arcade

namespace {

using namespace arcade;

constexpr float STALL_HORN_UNITS = 4.0f;   // the buffet level at the full stall angle
constexpr float LEVEL_ROLL_RATE = 0.001f;  // rad per step
constexpr float LEVEL_ROLL_BAND = 183.0f;  // angle units
constexpr float GROUND_PITCH_RATE = 0.002f;
constexpr float GROUND_ELEVATOR = 5e-9f;
constexpr float GROUND_RUDDER = 5e-9f;
constexpr float AIR_RUDDER = 0.25f * 3.0517578125e-7f;
constexpr float ROLL_INPUT_SCALE = 3.0517578125e-7f;  // 1/32768 per second into per centisecond
constexpr float LIFT_OFF_DROP = 91.0f;                // angle units
constexpr float LIFT_OFF_RISE = 5.0f;                 // cm
constexpr float ROLLING_DRAG = 0.001f;
constexpr float BRAKE_DRAG = 0.02f;
constexpr float BRAKE_TURN = 0.00025f;
constexpr float RESTING_PITCH_UNITS = 10430.892f;
constexpr SLong GROUND_TEST_CEILING = 100000;  // cm
constexpr SLong GROUND_TEST_RANGE = 1200;      // cm
constexpr float WHEEL_CLEARANCE = 7.0f;        // cm
constexpr SLong CRASH_RAISED_GROUND = 22;
constexpr int DEBUG_CHANNEL = 28;
constexpr int PHRASE_CRASH = 142;

// What one step works with.
struct Step {
  float dt = 0.0f;    // the frame time, cs
  float rate = 1.0f;  // the frame time as a divisor: an angle per step over it is a rate
  float v = 0.0f;     // forward air speed
  float clMax = 0.0f, clMin = 0.0f;  // the band
  float share = 0.0f;                // the inboard share of the wing area (the devices' reach)
  float q = 0.0f;                    // dynamic pressure times the working wing area
  float weight = 0.0f;
  float thrust = 0.0f;
  float aoa = 0.0f;  // angle units
  float cl = 0.0f, lift = 0.0f, drag = 0.0f;
  float pitchRate = 0.0f, yawRate = 0.0f, rollRate = 0.0f;
  bool onGround = false;
};

float ByteAsFloat(const AirStruc& aircraft, int n) {
  return static_cast<float>(aircraft_anim::Byte(aircraft, n));
}

// The pitch of the nose (from m21) in angle units.
float PitchUnits(const Model& model) {
  const FMatrix3& m = model.Orient;
  // Atan2Full gives 0..2pi: a nose below the horizon comes back as nearly a whole turn.
  float pitch = Atan2Full(Hypot2(m.m[2][0], m.m[2][2]), m.m[2][1]);
  if (pitch > fm_units::PI) pitch -= static_cast<float>(fm_units::TWO_PI);
  return pitch * UNITS_PER_RADIAN;
}

// The bank in radians, right wing down positive.
float Bank(const Model& model) {
  // Atan2Full gives 0..2pi: a left bank comes back as nearly a whole turn.
  const float bank = Atan2Full(model.Orient.m[1][1], -model.Orient.m[0][1]);
  return bank > fm_units::PI ? bank - static_cast<float>(fm_units::TWO_PI) : bank;
}

float ControlEffect(const Model& model, float v) {
  const float low = model.ControlSpeedLow, high = model.ControlSpeedHigh;
  if (v < low) return 1.0f;
  if (v < high && high > low) return 1.0f - (v - low) * 0.8f / (high - low);
  return 0.2f;
}

// The wing's lift band (with the devices' share) and the working wing area's q.
void LiftLimits(const Model& model, const AirStruc& aircraft, Step& s) {
  const MainPlane* wing = main_plane::First(model);
  if (wing == nullptr) return;
  const float inboard = static_cast<float>(wing->area[0]);
  const float whole = inboard + static_cast<float>(wing->area[1]);
  s.share = whole > 0.0f ? inboard / whole : 0.0f;
  const float bonus = model.DeviceCl * s.share;
  const float angle = AOA_LIMIT / UNITS_PER_RADIAN;
  const float high = wing->clCurve != nullptr ? wing->clCurve->Evaluate(angle) : 0.0f;
  const float low = wing->clCurve != nullptr ? wing->clCurve->Evaluate(-angle) : 0.0f;
  s.clMax = high + bonus;
  s.clMin = low + bonus;
  const float damage = ByteAsFloat(aircraft, aircraft_anim::LEFTWINGOUT) +
                       ByteAsFloat(aircraft, aircraft_anim::LEFTWINGIN) +
                       ByteAsFloat(aircraft, aircraft_anim::RIGHTWINGOUT) +
                       ByteAsFloat(aircraft, aircraft_anim::RIGHTWINGIN);
  const float area = (1.0f - damage / 1020.0f) * static_cast<float>(wing->totalArea);
  s.q = 0.5f * model.AmbDensity * s.v * s.v * area;
}

// The angle of attack of the last step: the model's own, or on the first step the wing's (in
// radians there), which the full model may have left.
float CurrentAoa(const Model& model) {
  const MainPlane* wing = main_plane::First(model);
  if (model.FirstCycle != 0 && wing != nullptr) return wing->aoa[0] * UNITS_PER_RADIAN;
  return model.NoviceAoa;
}

void StoreAoa(Model& model, float aoa) {
  model.NoviceAoa = aoa;
  const float radians = aoa / UNITS_PER_RADIAN;
  if (MainPlane* wing = main_plane::First(model)) {
    for (float& a : wing->aoa) a = radians;
  }
  model.WingAoa.fill(radians);
}

void Coefficients(const Model& model, Step& s) {
  const MainPlane* wing = main_plane::First(model);
  s.cl = LiftCoefficient(s.clMin, s.clMax, s.aoa);
  float cd = model.DeviceCd * s.share;
  if (wing != nullptr) cd += s.cl * s.cl * wing->l + wing->cd0;
  s.lift = s.q * s.cl;
  s.drag = s.q * cd;
}

// The lowest of the first two contacts' ground points below the reference point, cm.
float WheelHeight(const Model& model) {
  float lowest = 0.0f;
  int n = 0;
  for (const ContactPoint* c = FirstContact(model); c != nullptr && n < 2; c = c->Next(), ++n) {
    FVec3 world;
    ToWorld(c->groundPoint, world, model.Orient);
    if (n == 0 || world.y < lowest) lowest = world.y;
  }
  return -lowest;
}

bool FixedGear(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  return type != nullptr && type->IsPlane() &&
         static_cast<const SimplePlaneInit*>(type)->PFields().RetractableGear == 0;
}

// The wheels' ground test: GearTouched and the wheel-down flags.
void GroundTest(Model& model, AirStruc& aircraft) {
  // A model started again keeps nothing of an earlier crash.
  if (model.FirstCycle != 0) model.GroundCrashKind = 0;
  model.GearTouched = 0;
  model.NoviceLeftWheelDown = model.NoviceRightWheelDown = 0;
  model.NoviceWheelHeight = WheelHeight(model);
  SLong kind = 0;
  const Coords3D below{aircraft.World.X, aircraft.World.Y, aircraft.World.Z};
  const SLong ground = GetLandscapeHooks().groundLevelWithSurface(below, kind);
  kind &= 31;
  model.NoviceGroundLevel = static_cast<float>(ground);
  const bool near = aircraft.World.Y < GROUND_TEST_CEILING &&
                    static_cast<SQuad>(aircraft.World.Y) - ground < GROUND_TEST_RANGE;
  if (near && kind != 20 && kind != 21 &&
      ground + model.NoviceWheelHeight + WHEEL_CLEARANCE > model.Pos.y) {
    for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
      if (d->type != AeroDevice::LEG || d->position < AeroDevice::OUT) continue;
      model.GearTouched = 1;
      // The right leg has no key of its own: it follows the left one.
      if (d->extendKey == device_keys::NONE) {
        model.NoviceRightWheelDown = 1;
      } else {
        model.NoviceLeftWheelDown = 1;
      }
    }
    if (FixedGear(aircraft)) {
      model.GearTouched = 1;
      model.NoviceLeftWheelDown = model.NoviceRightWheelDown = 1;
    }
    // Reported once, as the wheel step and the ground check do: a model that stays on the
    // raised ground is not crashed again each step.
    if (model.GearTouched != 0 && surface_kind::IsRaised(kind) &&
        wheel_ground::GroundCollisionsOn() && model.GroundCrashKind != CRASH_RAISED_GROUND) {
      DebugOutputPhrase(PHRASE_CRASH);
      model.GroundCrashKind = CRASH_RAISED_GROUND;
      GetSimHooks().crashAircraft(aircraft, CRASH_RAISED_GROUND);
    }
  }
  GroundProximityCheck(model, aircraft);
  if (flight_model::ParkedAtPen()) {
    model.GearTouched = 1;
    model.NoviceLeftWheelDown = 1;
  }
}

void GroundBranch(Model& model, Step& s) {
  model.Pos.y = model.NoviceGroundLevel + model.NoviceWheelHeight;
  model.Vel.y = 0.0f;
  const float pitch = PitchUnits(model);
  s.aoa = pitch;
  Coefficients(model, s);
  if (s.lift > s.weight) {
    s.aoa -= LIFT_OFF_DROP;
    model.Pos.y += LIFT_OFF_RISE;
  }
  const float bank = Bank(model) * UNITS_PER_RADIAN;
  if (bank > LEVEL_ROLL_BAND) {
    s.rollRate = -LEVEL_ROLL_RATE / s.rate;
  } else if (bank < -LEVEL_ROLL_BAND) {
    s.rollRate = LEVEL_ROLL_RATE / s.rate;
  }
  // The tail settles: the nose rises to the resting pitch and no further; pulling the stick
  // (Elevator below 0) at speed holds it there, pushing lifts the tail.
  float rate = GROUND_PITCH_RATE - static_cast<float>(model.Elevator) * s.v * GROUND_ELEVATOR;
  if (rate > 0.0f) {
    const float resting = static_cast<float>(static_cast<SWord>(model.RestingPitch));
    const float remaining = resting - pitch;
    rate = std::min(rate, remaining / (s.rate * RESTING_PITCH_UNITS));
    if (remaining < -1.0f) rate -= GROUND_PITCH_RATE;
  }
  s.pitchRate = rate;
  s.yawRate = static_cast<float>(model.Rudder) * model.Speed * GROUND_RUDDER;
}

void AirBranch(Model& model, const AirStruc& aircraft, Step& s) {
  const float before = CurrentAoa(model);
  const float cl = ChosenCoefficient(s.clMin, s.clMax, s.weight, s.q, model.Elevator);
  const float target = MatchingAngle(s.clMin, s.clMax, cl);
  s.aoa = before + std::clamp(target - before, -AOA_STEP, AOA_STEP);
  Coefficients(model, s);

  const float mass = SafeMass(model);
  if (model.Speed >= 0.01f) {
    s.pitchRate = (s.lift - mass * GRAVITY * model.Orient.m[1][1]) / (model.Speed * mass);
    double sinBank, cosBank;
    MathLib::SineCosine(Bank(model), sinBank, cosBank);
    s.yawRate = s.lift * static_cast<float>(sinBank) / (mass * model.Speed);
  }
  const float left = ByteAsFloat(aircraft, aircraft_anim::LEFTWINGOUT);
  const float leftIn = ByteAsFloat(aircraft, aircraft_anim::LEFTWINGIN);
  const float right = ByteAsFloat(aircraft, aircraft_anim::RIGHTWINGOUT);
  const float rightIn = ByteAsFloat(aircraft, aircraft_anim::RIGHTWINGIN);
  float input = (1.0f - (right + left) / 512.0f) * static_cast<float>(model.Aileron) +
                (2.0f * right + rightIn - 2.0f * left - leftIn) * 32.0f;
  input = std::clamp(input, -32767.0f, 32767.0f);
  const VehicleInit* type = aircraft.classtype;
  const float rollRate =
      type != nullptr ? AngleUnitsToRadians(static_cast<float>(type->MaxRollRate())) : 0.0f;
  s.rollRate = input * rollRate * ROLL_INPUT_SCALE;
  s.yawRate += static_cast<float>(model.Rudder) * AIR_RUDDER;
  s.pitchRate += (s.aoa - before) / UNITS_PER_RADIAN / s.rate;

  if (const MainPlane* wing = main_plane::First(model)) {
    const float onset = wing->buffetAoa0 * UNITS_PER_RADIAN;
    const float full = wing->buffetAoa1 * UNITS_PER_RADIAN;
    if (s.aoa > onset) {
      model.BuffetLevel =
          full > onset ? (s.aoa - onset) * STALL_HORN_UNITS / (full - onset) : STALL_HORN_UNITS;
    }
  }
}

void SpeedStep(Model& model, const AirStruc& aircraft, Step& s) {
  const float mass = SafeMass(model);
  double sinAlpha, cosAlpha;
  MathLib::SineCosine(s.aoa / UNITS_PER_RADIAN, sinAlpha, cosAlpha);
  float dv = (s.thrust * static_cast<float>(cosAlpha) - s.drag) / mass;
  if (model.Speed > 0.0f) dv -= model.Vel.y * GRAVITY / model.Speed;
  if (s.onGround) {
    dv -= ROLLING_DRAG;
    const bool fixed = FixedGear(aircraft);
    if (model.LeftBrake != 0) {
      dv -= BRAKE_DRAG;
      if (model.NoviceLeftWheelDown != 0 || fixed) s.yawRate -= BRAKE_TURN * model.Speed;
    }
    if (model.RightBrake != 0) {
      dv -= BRAKE_DRAG;
      if (model.NoviceRightWheelDown != 0 || fixed) s.yawRate += BRAKE_TURN * model.Speed;
    }
  }
  model.Speed = std::max(model.Speed + dv * s.dt, 0.0f);
}

void MotionStep(Model& model, const AirStruc& aircraft, const Step& s) {
  double sa, ca;
  MathLib::SineCosine(s.aoa / UNITS_PER_RADIAN, sa, ca);
  const FVec3 body{0.0f, -model.Speed * static_cast<float>(sa),
                   model.Speed * static_cast<float>(ca)};
  ToWorld(body, model.Vel, model.Orient);
  FVec3 wind;
  if (!s.onGround) {
    SLong wx, wy, wz;
    CurrentWeather().GetWindAtAlt(aircraft.World.Y, wx, wy, wz);
    wind = {wx * 0.0001f, wy * 0.0001f, wz * 0.0001f};
  }
  model.Pos.x += static_cast<double>((wind.x + model.Vel.x) * s.dt);
  model.Pos.y += static_cast<double>((wind.y + model.Vel.y) * s.dt);
  model.Pos.z += static_cast<double>((wind.z + model.Vel.z) * s.dt);

  // As in the full model, no more than a turn a second about any axis (a near standstill in
  // the air would otherwise turn the nose by radians in a step).
  auto limit = [](float r) { return r != r ? 0.0f : std::clamp(r, -MAX_ROT_VEL, MAX_ROT_VEL); };
  model.RotVel = {limit(s.pitchRate), limit(-s.yawRate), limit(s.rollRate)};
  IntegrateAttitude(model);
}

void InstrumentForces(Model& model, const Step& s) {
  const float mass = SafeMass(model);
  model.Force.x = (model.Orient.m[0][1] * GRAVITY - model.Speed * model.RotVel.y) * mass;
  double sinAlpha, cosAlpha;
  MathLib::SineCosine(s.aoa / UNITS_PER_RADIAN, sinAlpha, cosAlpha);
  model.Force.y = s.onGround ? mass * GRAVITY * static_cast<float>(cosAlpha) : s.lift;
  model.Force.z = s.thrust - s.drag;
  Accelerations(model);
}

// "ArcadeBase ME109  " and the like before each line, for the five types that print theirs.
const char* LinePrefix(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return "";
  const int code =
      QavetType(static_cast<int>(type->qavet_PrintPlaneType), "classtype->qavet_PrintPlaneType");
  struct Name {
    ReferenceType type;
    const char* text;
  };
  static constexpr Name NAMES[] = {
      {PT_Bf109E4, "ArcadeBase ME109  "},    {PT_Bf110C4, "ArcadeBase ME110  "},
      {PT_Spitfire1A, "ArcadeBase SPIT  "},  {PT_Spitfire1B, "ArcadeBase SPIT  "},
      {PT_Ju87B2, "ArcadeBase JU87  "},      {PT_Hurricane1A, "ArcadeBase HURR  "},
      {PT_Hurricane1B, "ArcadeBase HURR  "},
  };
  for (const Name& n : NAMES) {
    if (code == ReferenceTypeCode(n.type)) return n.text;
  }
  return "";
}

void ArcadeDebugLines(const Model& model, const AirStruc& aircraft, const Step& s) {
  if (!control_trace::Wanted(DEBUG_CHANNEL)) return;
  std::FILE* log = std::fopen("test7.txt", "a");
  if (log == nullptr) return;
  const char* prefix = LinePrefix(aircraft);
  std::fprintf(log,
               "%sElevator= %.0f Aileron= %.0f Rudder= %.0f Vel= %.2f Thrust= %.0f Acc.x= %.4f "
               "Acc.y= %.4f Acc.z= %.4f Mass= %.0f\n",
               prefix, static_cast<double>(model.Elevator), static_cast<double>(model.Aileron),
               static_cast<double>(model.Rudder), static_cast<double>(model.Speed),
               static_cast<double>(s.thrust), model.Acc.x * 100.0, model.Acc.y * 100.0,
               model.Acc.z * 100.0, model.Mass * 0.01);
  constexpr double TO_DEG = 100.0 * 57.3;
  std::fprintf(log, "%sRollRate= %.4f PitchRate= %.4f YawRate= %.4f\n", prefix, s.rollRate * TO_DEG,
               s.pitchRate * TO_DEG, s.yawRate * TO_DEG);
  std::fprintf(
      log,
      "%sControlledAC->World.Y =%.4f Pos.y= %.4f GroundAlt= %.4f geary= %.4f "
      "GearTouched= %x lwheeldown= %x rwheeldown= %x\n",
      prefix, static_cast<double>(aircraft.World.Y), model.Pos.y,
      static_cast<double>(model.NoviceGroundLevel), static_cast<double>(model.NoviceWheelHeight),
      static_cast<unsigned>(model.GearTouched), static_cast<unsigned>(model.NoviceLeftWheelDown),
      static_cast<unsigned>(model.NoviceRightWheelDown));
  std::fclose(log);
}

}  // namespace

void ArcadeDynamics(Model& model, AirStruc& aircraft) {
  Step s;
  s.dt = std::max(static_cast<float>(FrameTime()), 0.0f);
  // Rates below are angles over the frame time; a stopped clock moves nothing, so any
  // divisor serves.
  s.rate = s.dt > 0.0f ? s.dt : 1.0f;
  if (!(model.Speed > 0.0f)) model.Speed = 0.01f;
  s.v = -model.AirVel.z;
  model.ControlEffect = ControlEffect(model, model.AirSpeed);
  s.weight = model.Mass * GRAVITY;

  const float t = Throttle(aircraft);
  s.thrust = EnginesStep(model, aircraft, s.v, t);
  DevicesAct(model, aircraft);
  LiftLimits(model, aircraft, s);
  model.NoviceClMax = s.clMax;
  model.NoviceClMin = s.clMin;

  model.BuffetLevel = 0.0f;
  GroundTest(model, aircraft);
  s.onGround = model.GearTouched != 0;
  if (s.onGround) {
    GroundBranch(model, s);
  } else {
    AirBranch(model, aircraft, s);
  }
  StoreAoa(model, s.aoa);
  model.NoviceCl = s.cl;
  model.NoviceThrust = s.thrust;
  model.NoviceLift = s.lift;
  model.NoviceDrag = s.drag;

  SpeedStep(model, aircraft, s);
  MotionStep(model, aircraft, s);
  InstrumentForces(model, s);
  ArcadeDebugLines(model, aircraft, s);
}
