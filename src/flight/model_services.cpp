// The model's services.

#include "flight/model_services.h"

#include <algorithm>
#include <cmath>

#include "core/math_lib.h"
#include "core/math_lib_fast_sqrt.h"
#include "core/tlx_values.h"
#include "flight/anim_binding.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/flight_model.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/model_integration.h"
#include "flight/model_parts.h"
#include "flight/surface_aero.h"
#include "flight/weather.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace {

constexpr UWord COLLAPSE_CHANCE = 4095;  // of 65535: one time in 16
constexpr SLong COLLAPSE_RANGE = 0x4000;
constexpr double YARDS_TO_CM = 0.9144 * 100.0;
constexpr SLong CONVERGENCE_MIN = 3000, CONVERGENCE_MAX = 100000;
constexpr double AIM_ABOVE_NOSE = 100.0;  // cm
constexpr float BOOSTED_LIMIT = 1.5f;
constexpr float LIMIT_WITHOUT_THRUST = 0.1f;

// Engines start running above this vel_ (10 m/s).
constexpr SLong AIRBORNE_VEL = 99999;
constexpr float WHEELS_DOWN_SPEED = 50.0f;  // m/s
constexpr SWord AIRBORNE_THROTTLE = 75;
constexpr SWord ALWAYS_RUNNING_THROTTLE = 20;
constexpr float AIRBORNE_TEMPERATURE = 60.0f;
// The engine's temperature scale is in degrees Celsius (100 normal running, 150 the hottest):
// an engine started cold stands at the temperature of the air around it.
constexpr float KELVIN_TO_CELSIUS = 273.15f;
constexpr SLong START_CONTROL_MODE = 2;
constexpr SWord ENGINE_RUNNING_STATE = 3;
constexpr float FULL_FUEL_FLOW = 100.0f;
constexpr float ALWAYS_RUNNING_RPM_PERCENT = 32.0f;
// The reference-type codes of the plane-type flag whose AI aircraft keep their throttle in an
// airborne start.
constexpr int KEEP_THROTTLE_CODES[] = {23, 24, 25, 44};

// The item's angles as an attitude (the inverse of the write-back).
void MatrixFromItemAngles(FMatrix3& m, UWord heading, UWord pitch, UWord roll) {
  // The heading goes in with its sign reversed while pitch and roll keep theirs, so the item's
  // heading runs the opposite way to the matrix's angle.
  MatrixFromAngles(m, AngleToRadians(pitch), -AngleToRadians(heading), AngleToRadians(roll));
}

// Compared by address, so a null Persons2 pointer matches no aircraft.
bool IsPlayerAircraft(const AirStruc& aircraft) {
  return &aircraft == Persons2::PlayerSeenAC || &aircraft == Persons2::PlayerGhostAC;
}

// An aircraft without a class type answers false, and EngineStartState then gives it the airborne
// throttle.
bool KeepsThrottleAirborne(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return false;
  const int code =
      QavetType(static_cast<int>(type->qavet_ManualSimpleACM), "classtype->qavet_ManualSimpleACM");
  return std::find(std::begin(KEEP_THROTTLE_CODES), std::end(KEEP_THROTTLE_CODES), code) !=
         std::end(KEEP_THROTTLE_CODES);
}

// A fraction of the lever's travel. EngineStartState also hands it on as a whole percentage, so
// 0.67 becomes 67. A propeller type not listed gets 0.
float AirbornePropSetting(SLong propType) {
  switch (propType) {
    case Engine::FIXED:
      return 1.0f;
    case Engine::TWO_PITCH:
      return 0.0f;
    case Engine::VARIABLE:
      return 0.01f;
    case Engine::CONSTSPEED:
      return 0.67f;
    default:
      return 0.0f;
  }
}

// Running (state 3: both magnetos, fuel in the pipes) or stopped.
void SetRunning(Engine& e, bool running) {
  // Sets these three fields and nothing else; state, fuelFlow, omega and runValues are left to the
  // caller.
  e.running = running ? 1.0f : 0.0f;
  e.magnetos = running ? Engine::MAGNETOS_BOTH : SWord{0};
  e.FuelInPipes = running ? 1.0f : 0.0f;
}

// The cockpit's record of the first two engines follows the engines.
void CopyToControls(Model& model, const Engine& e, size_t index) {
  // EngineStartState calls this for engines past the end of the cockpit's records too, so the
  // index is tested here before it is used.
  if (index >= model.EngineControls.size()) return;
  EngineControlState& c = model.EngineControls[index];
  c.Throttle = e.ThrottleSetting;
  c.Running = e.running > 0.0f ? 1 : 0;
  c.StartFlag = c.Running;
  c.Magneto = static_cast<UByte>(e.magnetos);
}

}  // namespace

void RetractGear(Model& model, AirStruc& aircraft) {
  // The legs are retracted first, so the animation and the 3D side are told once the model has
  // already changed.
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    if (d->type == AeroDevice::LEG) d->Retract();
  }
  SetGearAnim(aircraft, 255);
  GetEngine3dHooks().setGearDown(&aircraft, false);
}

void ExtendGear(Model& model, AirStruc& aircraft) {
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    if (d->type == AeroDevice::LEG) d->Extend();
  }
  // Runs after the loop, so the bindings are refreshed when the legs have already been extended.
  UpdateAnimBindings(model, aircraft, true);
  GetEngine3dHooks().setGearDown(&aircraft, true);
}

void SetDeviceState(Model& model, AirStruc& aircraft, SLong index, SWord value) {
  if (index < 0) return;
  AeroDevice* d = FirstDevice(model);
  // Stops at the wanted device or at the list's end: index 2 in a list of two devices ends on
  // null, and the call changes nothing.
  for (SLong i = 0; d != nullptr && i < index; ++i) d = d->Next();
  if (d == nullptr) return;
  // Both fields are set before Action runs, so it finds no difference between the target and the
  // last one.
  d->target = d->lastTarget = value;
  d->Action(aircraft, true, false);
}

void ResetDeviceStates(Model* model, bool keepUndercarriage) {
  if (model == nullptr) return;
  for (AeroDevice* d = FirstDevice(*model); d != nullptr; d = d->Next()) {
    if (keepUndercarriage && d->type == AeroDevice::LEG) continue;
    // The jammed field is not part of the reset and keeps its value.
    d->position = d->target = d->lastTarget = d->notch = 0;
  }
}

void RandomGearCollapse(Model& model) {
  if (Math_Lib.Rnd() > COLLAPSE_CHANCE) return;
  // Drawn once, before the loop, so that the legs share one position. The first draw decides
  // whether there is a collapse at all, so a call uses one or two random numbers.
  const auto state = static_cast<SWord>(Math_Lib.rnd(COLLAPSE_RANGE));
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    if (d->type == AeroDevice::LEG) d->target = d->lastTarget = state;
  }
}

void SetAttitude(Model& model, AirStruc& aircraft, UWord heading, UWord pitch, UWord roll) {
  // Orient has to be rebuilt before the write-back, or the item would be given the old attitude.
  // The velocity is not turned with it here.
  MatrixFromItemAngles(model.Orient, heading, pitch, roll);
  WriteBackToItem(model, aircraft);
}

void SetPosition(Model& model, AirStruc& aircraft, SLong x, SLong y, SLong z) {
  model.Pos = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
  WriteBackToItem(model, aircraft);
}

void MoveBy(Model& model, AirStruc& aircraft, SLong dx, SLong dy, SLong dz) {
  // Pos is held in doubles, so a fraction of a centimetre left by the integration survives the
  // move; SetPosition replaces it with whole centimetres.
  model.Pos.x += dx;
  model.Pos.y += dy;
  model.Pos.z += dz;
  WriteBackToItem(model, aircraft);
}

SLong ConvergenceRange(SLong yards) {
  // 300 yards give 27432 cm; 20 yards give 1828.8 and are raised to 3000, as is a zero or negative
  // setting. The lower limit keeps LaunchVelocity's divisor away from zero, and clamping before
  // the cast keeps the result in range.
  const double cm = yards * YARDS_TO_CM;
  return static_cast<SLong>(
      std::clamp(cm, static_cast<double>(CONVERGENCE_MIN), static_cast<double>(CONVERGENCE_MAX)));
}

void LaunchVelocity(Model& model, SLong muzzleSpeed, SLong& x, SLong& y, SLong& z,
                    const Coords3D* gun) {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  // The model belongs to the player's visible aircraft when that aircraft's fly record points to
  // it; no aircraft is passed in to compare.
  const bool playerSeen = seen != nullptr && seen->fly.pModel == &model;
  double v[3];
  if (gun != nullptr && playerSeen && !GetEngine3dHooks().convergenceOff()) {
    // The vector from gun to aim point is divided by the range and not by its own length. Guns in
    // different places therefore send their rounds through the aim point after the same time, and
    // the speed differs slightly from muzzleSpeed: 100 cm of rise over 27432 cm adds less than a
    // thousandth of one per cent.
    const double h = ConvergenceRange(TLX_Values.CONVERGENCE);
    const double pos[3] = {model.Pos.x, model.Pos.y, model.Pos.z};
    const double from[3] = {static_cast<double>(gun->X), static_cast<double>(gun->Y),
                            static_cast<double>(gun->Z)};
    for (int i = 0; i < 3; ++i) {
      // Row 2 of Orient is the nose and row 1 the up axis, both in world axes.
      const double aim = pos[i] + h * model.Orient.m[2][i] + AIM_ABOVE_NOSE * model.Orient.m[1][i];
      v[i] = muzzleSpeed * (aim - from[i]) / h + static_cast<double>(model.Vel[i]) * 10000.0;
    }
  } else {
    FVec3 dir = surface_aero::Row(model.Orient, 2);
    // The cached direction is in body axes, so it is turned by the present attitude and brought to
    // unit length. The converging branch above neither reads the cache nor clears it.
    if (model.AimCacheValid != 0) {
      const FVec3 cached{static_cast<float>(model.AimCache.x), static_cast<float>(model.AimCache.y),
                         static_cast<float>(model.AimCache.z)};
      FVec3 world;
      ToWorld(cached, world, model.Orient);
      const float n = FastInvSqrt(world.x * world.x + world.y * world.y + world.z * world.z);
      // An empty cache direction leaves the nose.
      if (n > 0.0f) dir = {world.x * n, world.y * n, world.z * n};
      // Cleared even when the cached direction was empty, so the next round goes along the nose
      // unless the cache is filled again.
      model.AimCacheValid = 0;
    }
    for (int i = 0; i < 3; ++i) {
      // The muzzle speed is brought to m/s to be added to Vel, and the sum is taken back to 0.0001
      // m/s.
      v[i] = (muzzleSpeed * 0.0001 * dir[i] + model.Vel[i]) * 10000.0;
    }
  }
  // The cast to float keeps whole units exact up to 16777216, about 1678 m/s; a faster component
  // is held in coarser steps.
  RoundToInt(x, static_cast<float>(v[0]));
  RoundToInt(y, static_cast<float>(v[1]));
  RoundToInt(z, static_cast<float>(v[2]));
}

// A playback that follows the ghost has no flown model: its attitude is the item's. One in which
// the program flies the aircraft again has the model the recording had.
namespace {
bool PlaybackFollowsItemAttitude() {
  const NetHooks& net = GetNetHooks();
  return net.isPlayback() && !net.playbackFlownByProgram();
}
}  // namespace

void RotatePoint(Model& model, const AirStruc& aircraft, SLong& x, SLong& y, SLong& z) {
  // The rebuilt attitude stays in model.Orient after the call, so later users of the model see it
  // as well.
  if (PlaybackFollowsItemAttitude()) {
    MatrixFromItemAngles(model.Orient, aircraft.hdg, aircraft.pitch, aircraft.roll);
  }
  const FVec3 body{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  FVec3 world;
  // A rotation alone: Pos is not added, so the result is an offset from the aircraft and not a
  // place in the world.
  ToWorld(body, world, model.Orient);
  x = math_lib::SaturateToLong(world.x);
  y = math_lib::SaturateToLong(world.y);
  z = math_lib::SaturateToLong(world.z);
}

void EjectVelocity(Model& model, EjectRecord& record) {
  // The record's attitude and velocity are stored in the model itself, not in temporaries, and
  // remain there afterwards.
  if ((model.Controlled == 0 && model.bACM == 0) || PlaybackFollowsItemAttitude()) {
    MatrixFromItemAngles(model.Orient, record.heading, record.pitch, record.roll);
    SLong wx, wy, wz;
    CurrentWeather().GetWindAtAlt(record.height, wx, wy, wz);
    const FVec3 nose = surface_aero::Row(model.Orient, 2);
    const float speed = static_cast<float>(record.speed);
    // The record's speed is along the nose through the air, so the wind is added to give a world
    // velocity. Both are in 0.0001 m/s, and the factor turns the sum into the m/s that Vel holds.
    model.Vel = {(speed * nose.x + static_cast<float>(wx)) * 0.0001f,
                 (speed * nose.y + static_cast<float>(wy)) * 0.0001f,
                 (speed * nose.z + static_cast<float>(wz)) * 0.0001f};
  }
  const FVec3 up = surface_aero::Row(model.Orient, 1);
  // With the wings level, up is (0, 1, 0): an ejectSpeed of 10 and a Vel of (0, 0, 100) give y =
  // 100000 and z = 1000000.
  record.x = math_lib::SaturateToLong((record.ejectSpeed * up.x + model.Vel.x) * 10000.0);
  record.y = math_lib::SaturateToLong((record.ejectSpeed * up.y + model.Vel.y) * 10000.0);
  record.z = math_lib::SaturateToLong((record.ejectSpeed * up.z + model.Vel.z) * 10000.0);
}

void SaveAttitude(Model& model) {
  model.PrevOrient = model.Orient;
  // SmoothedRotation takes no model, so what is kept is the rate flight_model holds at the moment
  // of the call.
  model.PrevRotRate = flight_model::SmoothedRotation();
}

void SetSpeedHold(Model& model, AirStruc&, SLong targetSpeed) {
  // A jet's model-file rating is its static thrust (N).
  float thrust = 0.0f;
  // Piston engines add nothing, so an aircraft with no jet falls back on LIMIT_WITHOUT_THRUST
  // below.
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) {
    if (e->kind == Engine::JET) thrust += e->power;
  }
  float limit = thrust > 0.0f ? 4.0f * thrust / SafeMass(model) : LIMIT_WITHOUT_THRUST;
  // The boost widens whichever limit was chosen; without jets it goes from 0.1 to 0.15.
  if (flight_options::On(flight_options::POWER_BOOST)) limit *= BOOSTED_LIMIT;
  FVec3 body;
  ToBody(model.Vel, body, model.Orient);
  // Held to at least 1 so that a zero frame time cannot divide by zero.
  const float frame = static_cast<float>(std::max<SLong>(FrameTime(), 1));
  const float d = (targetSpeed * 0.0001f - body.z) / frame;
  // The speed change is limited first, then the z part of RotVel x body velocity is taken off.
  // That correction lies outside the clamp, so the override can exceed the limit while the
  // aircraft turns. The x and y overrides are left alone.
  model.AccOverride.z =
      std::clamp(d, -limit, limit) - model.RotVel.x * body.y + model.RotVel.y * body.x;
}

void EngineStartState(Model& model, AirStruc& aircraft) {
  // Has to come before alwaysRunning is worked out, which needs WheelContact.
  if (model.Speed < WHEELS_DOWN_SPEED) model.WheelContact = 1;
  const SWord throttle = aircraft.fly.thrustpercent;
  model.ModelThrottle = throttle;
  const bool player = IsPlayerAircraft(aircraft);
  const bool manual = flight_options::On(flight_options::MANUAL_ENGINE);
  const bool alwaysRunning = TLX_Values.ENGINE_ALWAYS_RUNNING && model.WheelContact != 0 && player;
  // A separate test from the wheel contact: between 10 and 50 m/s both can hold, and the airborne
  // branch then wins because the loop tests it first.
  const bool airborne = aircraft.vel_ > AIRBORNE_VEL;
  if (!airborne && alwaysRunning) AutoFuelCock(model, aircraft, false);
  model.EngineControlMode = START_CONTROL_MODE;
  // The air around a cold engine, in its own scale; a model without air data yet has the
  // standard day's.
  const float air = std::isfinite(model.AmbTemp) && model.AmbTemp > 0.0f
                        ? model.AmbTemp - KELVIN_TO_CELSIUS
                        : Weather::STANDARD_TEMPERATURE - KELVIN_TO_CELSIUS;
  // What the running starts have in common; omega, propeller and throttle differ and are set by
  // the branches.
  const auto started = [](Engine& e, float first, float second) {
    SetRunning(e, true);
    e.state = ENGINE_RUNNING_STATE;
    e.fuelFlow = FULL_FUEL_FLOW;
    e.runValues = {first, second};
  };

  size_t index = 0;
  // An engine that is not of the PISTON kind gets just the throttle and its cockpit record, yet it
  // still counts in index.
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e), ++index) {
    e->ThrottleSetting = throttle;
    if (e->kind == Engine::PISTON) {
      // omega is in radians per centisecond: 3000 rpm is about 3.14.
      const float maxOmega = e->maxrpm * static_cast<float>(fm_units::RAD_PER_CS_PER_RPM);
      if (airborne) {
        // The player's model (flown by hand or by its movecode) always takes the airborne
        // throttle.
        if (player || model.Controlled != 0 || !KeepsThrottleAirborne(aircraft)) {
          e->ThrottleSetting = AIRBORNE_THROTTLE;
        }
        e->omega = 0.75f * maxOmega;
        e->PropSetting = AirbornePropSetting(e->propType);
        e->temperature = AIRBORNE_TEMPERATURE;
        started(*e, model.Speed, model.Speed);
        // Written once per piston engine, so with several the last one's setting stays in the
        // model and the item.
        model.ModelPropSetting = static_cast<SWord>(e->PropSetting * 100.0f);
        aircraft.fly.propsetting = static_cast<UWord>(model.ModelPropSetting);
      } else if (!player || !manual) {
        const float lever = alwaysRunning ? ALWAYS_RUNNING_THROTTLE : throttle;
        // From 15 % of maximum speed at lever 0 to 100 % at lever 100. The always-running lever of
        // 20 gives 32 %, the same as ALWAYS_RUNNING_RPM_PERCENT in the manual branch.
        e->omega = (lever * 0.85f + 15.0f) * maxOmega * 0.01f;
        e->temperature = air;
        e->PropSetting = alwaysRunning ? 1.0f : 0.0f;
        e->ThrottleSetting = 0;
        // A lever of 20 gives 26, and half of that is 13: the pair the manual branch writes out as
        // constants.
        const float idle = 15.0f + lever * 0.55f;
        started(*e, idle, idle * 0.5f);
      } else if (alwaysRunning) {
        e->omega = maxOmega * ALWAYS_RUNNING_RPM_PERCENT * 0.01f;
        e->PropSetting = 1.0f;
        e->ThrottleSetting = 0;
        started(*e, 26.0f, 13.0f);
      } else {
        // Reached by the player on the ground with manual engine management and no always-running
        // setting: the engine stands still until it is started.
        e->ThrottleSetting = 0;
        e->omega = 0.0f;
        e->PropSetting = 1.0f;
        SetRunning(*e, false);
        e->state = 0;
        e->fuelFlow = 0.0f;
        e->runValues = {};
      }
    }
    // Last in the loop, so that the cockpit shows the throttle and magnetos the branches settled
    // on and not the lever copied in at the top.
    CopyToControls(model, *e, index);
  }
}

void StartStates(Model& model, AirStruc& aircraft) {
  EngineStartState(model, aircraft);
}

void ExpendStore(SLong& heldRounds, SLong& heldMass, SLong rounds, SLong mass) {
  // With 10 rounds held and 15 used, the clamp takes 10 and leaves 0. A negative use takes nothing
  // and so cannot add rounds. The inner max keeps the clamp's upper bound from falling below its
  // lower one, which std::clamp requires.
  heldRounds -= std::clamp<SLong>(rounds, 0, std::max<SLong>(heldRounds, 0));
  heldMass = std::max<SLong>(heldMass - std::max<SLong>(mass, 0), 0);
}

void StoreRelease(StoresAccumulator& stores, SLong a, SLong b) {
  // The same rule as ExpendStore: a release larger than the load empties it, and a negative one
  // changes nothing.
  stores.currentA -= std::clamp<SLong>(a, 0, std::max<SLong>(stores.currentA, 0));
  stores.currentB = std::max<SLong>(stores.currentB - std::max<SLong>(b, 0), 0);
}
