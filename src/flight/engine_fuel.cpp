// The engine's fuel feed and ignition: fuel in the pipes, starvation and damage misfires, and
// for the aircraft the player sees the magnetos, the starter, the idle limit, the engine's
// temperature and overheating damage.

#include <algorithm>
#include <cstdio>

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/engine_part.h"
#include "flight/flight_options.h"
#include "flight/plane_type.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace {

// Decides for each step whether an engine fires and how much starter torque it gets.
// ComplexEngineProcess turns tank state into a buffer of fuel in the pipes, then lets starvation
// and damage each cancel the step's firing through runningOut. Only the aircraft in
// Persons2::PlayerSeenAC goes on to magnetos, temperature and overheating, either handled
// automatically or through ManualManagement. Damage from overheating is passed to the 3D hooks and
// kept in engineDamage, so it builds up over steps.
constexpr SLong SOUND_ENGINE_SEIZED = 0x7342;
constexpr SLong DEBUG_CHANNEL_FUEL = 19;

bool Feeds(const AirStruc& aircraft, int tank) {
  return aircraft.fly.use_this_tank[tank] != 0 && aircraft.fly.fuel_content[tank] > 0;
}

// Whether a selected tank that holds fuel feeds this engine.
bool FuelAvailable(const Engine& e, AirStruc& aircraft) {
  const SimplePlaneInit* type = PlaneType(aircraft);
  const SLong cockpit = type != nullptr ? type->Cockpit() : 0;
  auto& fuel = aircraft.fly.fuel_content;
  // Cockpit is nonzero only when type is set, so type can be used here without another check.
  if (cockpit == 1) {
    // The lower tank is kept full from the upper one while that has fuel.
    const SLong room = type->FuelTankCap(1) * 1000 - fuel[1];
    if (fuel[0] > 0 && room > 0) {
      // If tank 1 has room for 1000 and tank 0 holds 300, all 300 move over. The transfer ignores
      // the tank selection, which is tested only afterwards.
      const SLong moved = std::min(room, fuel[0]);
      fuel[0] -= moved;
      fuel[1] += moved;
    }
  } else if (cockpit == 4) {
    // Each side's engine has its own pair of tanks.
    const int first = e.ThrustPosition().x > 0.0f ? 2 : 0;
    return Feeds(aircraft, first) || Feeds(aircraft, first + 1);
  }
  for (int t = 0; t < 4; ++t) {
    if (Feeds(aircraft, t)) return true;
  }
  return false;
}

// The temperature the engine settles at: hotter with more throttle and more damage.
float TargetTemperature(const Engine& e, float running, float health, float full) {
  // An engine that does not fire has target 0 and cools. Otherwise 100 is normal, and each point
  // of throttle above full * health adds 2 degrees, up to 150. Overheating acts only above 100.
  if (e.Power100 <= 0.0f || running == 0.0f) return 0.0f;
  const float over =
      std::clamp(static_cast<float>(e.ThrottleSetting) - full * health, 0.0f, 100.0f);
  return std::clamp(over * 2.0f + 100.0f, 100.0f, 150.0f);
}

void ManualManagement(Engine& e, float health, float& running, float& extra, float tick) {
  running *= e.magnetos == Engine::MAGNETOS_BOTH ? 1.0f : e.magnetos == 0 ? 0.0f : 0.9f;
  const bool engaged = e.starterEngaged != 0;
  if (e.Starter == 1) {
    if (engaged) extra += e.power * 0.075f;
  } else if (e.Starter == 2) {
    // An inertia starter: wound up while engaged, its energy spins the engine when released.
    if (!engaged) extra += e.power * 0.4f * e.storedEnergy;
    e.storedEnergy += engaged ? tick * 4.0f * (1.0f - e.storedEnergy) / 400.0f
                              : -tick * 4.0f * e.storedEnergy / 400.0f;
    e.storedEnergy = std::clamp(e.storedEnergy, 0.0f, 1.0f);
  }
  const float n = e.Rpm() / e.maxrpm;
  if (running > 0.0f) {
    // A cold engine stops firing below 0.4 of its rated speed, one at 100 degrees below 0.15.
    // While startBoost lasts, a cold engine gets the lower limit too.
    const float idle = e.startBoost > 0.0f ? 0.15f : 0.4f - e.temperature * 0.0025f;
    if (n < idle) running = 0.0f;
  }
  e.startBoost = std::max(e.startBoost - tick * 4.0f * n * 0.0075f, 0.0f);
  // ProcessPistonEngine reads ThrottleSetting after this call, so the change affects this step's
  // power. At full health 99 gives a target of 100 + 2 * 9 = 118 degrees, so staying above 90 in
  // time damages the engine.
  if (e.ThrottleSetting > 90) e.ThrottleSetting = 99;
  const float target = TargetTemperature(e, running, health, 90.0f);
  if (e.temperature < target) {
    e.temperature += tick * 4.0f * (target - e.temperature) * 0.00005f;
  } else {
    e.temperature -= e.temperature * 0.000025f * tick * 4.0f;
  }
}

void Overheating(Engine& e, AirStruc& aircraft, float tick) {
  const int byte = e.DamageByte();
  // The larger of the two counts, so damage from hits and from heat continue from whichever is
  // ahead.
  const int d = std::max<int>(aircraft_anim::Byte(aircraft, byte), e.engineDamage);
  if (d >= Engine::SEIZED || e.temperature <= 100.0f) return;
  // The chance grows with the degrees above 100 and with elapsed time: a tick of 1 gives a range
  // of 4096, a tick of 2 only 2048.
  const SLong range = static_cast<SLong>(16384.0f / (tick * 4.0f));
  if (static_cast<float>(Math_Lib.rnd(range)) >= e.temperature - 100.0f) return;
  e.engineDamage = static_cast<SWord>(d + 1);
  GetEngine3dHooks().damageElement(&aircraft, byte, d + 1);
  // Plays on the step that reaches SEIZED; later calls leave at the check above.
  if (d + 1 == Engine::SEIZED) GetSoundHooks().playSample(SOUND_ENGINE_SEIZED, 128, 0);
}

void FuelDebugLines(const Engine& e, float running, float extra) {
  std::FILE* log = std::fopen("test7.txt", "a");
  if (log == nullptr) return;
  std::fprintf(log, "ComplexEngineProcess FuelInPipes= %.3f running= %.2f extra= %.0f\n",
               e.FuelInPipes, running, extra);
  std::fprintf(log, "ComplexEngineProcess magnetos= %d temperature= %.1f damage= %d\n", e.magnetos,
               e.temperature, e.engineDamage);
  std::fprintf(log, "ComplexEngineProcess starter= %d energy= %.3f boost= %.3f\n", e.starterEngaged,
               e.storedEnergy, e.startBoost);
  std::fclose(log);
}

}  // namespace

void Engine::ComplexEngineProcess(AirStruc& aircraft, float health, float& runningOut,
                                  float& extra) {
  const float tick = static_cast<float>(FrameTime());
  bool fuel = FuelAvailable(*this, aircraft);
  const SimplePlaneInit* type = PlaneType(aircraft);
  if (type != nullptr && type->PFields().EngineCutout != 0 && model->Inst.I_NormalAcc < 0.0f &&
      !TLX_Values.KAV_DISABLE_ENGINE_CUTOUT) {
    fuel = false;  // a float carburettor starves under negative g
  }
  // The pipes drain twice as fast as they fill. From full, misfires can begin after about 25 ticks
  // without fuel, and the engine is dead after about 75.
  FuelInPipes += fuel ? tick * 0.005f : -tick * 0.01f;
  FuelInPipes = std::clamp(FuelInPipes, 0.0f, 1.0f);
  runningOut = 1.0f;

  if (FuelInPipes < 0.25f) {
    runningOut = 0.0f;
  } else if (FuelInPipes < 0.75f) {
    const SLong r = Math_Lib.rnd(500);
    // The limit runs from 0 at 0.25 to 500 at 0.75, so the misfires fade in without a jump. At 0.5
    // it is 250, about every second step.
    if (static_cast<float>(r) > FuelInPipes * 1000.0f - 250.0f) runningOut = 0.0f;
  }
  const float throttle = static_cast<float>(ThrottleSetting);
  // With health 0.8 misfires begin above throttle 60. At throttle 100 the limit is 100 + 100 - 160
  // = 40 out of 200, so throttling back makes a damaged engine run smoothly.
  if (health < 1.0f && throttle > health * 200.0f - 100.0f) {
    const SLong r = Math_Lib.rnd(200);
    if (static_cast<float>(r) < throttle + 100.0f - health * 200.0f) runningOut = 0.0f;
  }

  if (&aircraft == Persons2::PlayerSeenAC) {
    if (!flight_options::On(flight_options::MANUAL_ENGINE)) {
      magnetos = MAGNETOS_BOTH;
      const float target = TargetTemperature(*this, runningOut, health, 100.0f);
      // Moves by a fixed 0.004 per tick and stops at the target, unlike the proportional change in
      // ManualManagement.
      temperature = temperature < target ? std::min(temperature + tick * 4.0f * 0.001f, target)
                                         : std::max(temperature - tick * 4.0f * 0.001f, target);
    } else {
      ManualManagement(*this, health, runningOut, extra, tick);
    }
    Overheating(*this, aircraft, tick);
  }

  if (model->Controlled == 0 && debug_trace::ChannelOn(DEBUG_CHANNEL_FUEL)) {
    FuelDebugLines(*this, runningOut, extra);
  }
}
