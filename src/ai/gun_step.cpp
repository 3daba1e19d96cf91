/*
 * Decides once per call whether an aircraft fires at its current target, and after a trigger pull
 * sets the wait before the next one. AutoShoot fires only when the countdown, range and aim tests
 * all pass.
 */
#include "ai/gun_step.h"

#include <algorithm>
#include <cstdlib>

#include "sim/weapon_release.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/world_sectors.h"

namespace ai {

namespace {

// The selection of guns and cannon together, and none.
constexpr UByte kSelectGuns = 224;
constexpr UByte kSelectNone = 255;

// The difference wraps at 16 bits, so headings 100 and 65436 are 200 apart, not 65336.
SLong Diff(Angles a, Angles b) {
  return AngleSigned(ANGLES(a - b));
}

}  // namespace

void AutoShoot(AirStruc& aircraft, SLong) {
  const item* target = aircraft.ai.unfriendly;
  World* world = CurrentWorld();
  if (target == nullptr || world == nullptr || aircraft.stores.countdown > 0) return;
  // Fills the shared Intercept results that the range and aim tests read, so it must run before
  // them.
  aircraft.CalcRangeHdgPitch(target->World);
  if (Intercept().range >= GunConvergenceRange()) return;
  if (std::abs(Diff(Intercept().hdg, aircraft.hdg)) >= kAimError ||
      std::abs(Diff(Intercept().pitch, aircraft.pitch)) >= kAimError) {
    return;
  }
  if (aircraft.weap.selected == kSelectNone) aircraft.weap.selected = kSelectGuns;
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.prepareLauncherTransform(&aircraft);
  const SLong fired = FireWeapon(aircraft, *world);
  SLong pace = kIdleRefire;
  WeaponLauncherInfo info;
  if (fired >= 0 && engine.findWeaponLauncher(&aircraft, fired, -1, info) != nullptr) {
    pace = info.interval;
  }
  // The next shot waits for the release interval of the launcher fired.
  aircraft.stores.countdown = static_cast<UWord>(std::clamp<SLong>(pace, FrameTime(), 0xFFFF));
}

void FireGuns(AirStruc&, SLong, SLong) {}

}  // namespace ai
