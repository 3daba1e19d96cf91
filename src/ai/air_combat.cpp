#include "ai/air_combat.h"

#include <algorithm>
#include <cstdlib>

#include "sim/movecode.h"
#include "sim/movecode_table.h"
#include "sim/movement_primitives.h"
#include "sim/sim_item_helpers.h"
#include "sim/weapon_release.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/landscape_hooks.h"
#include "world/unique_id.h"

namespace air_combat {

namespace {

using sim_items::AsAircraft;

// Launcher types below this are machine guns (0x00-0x0F) and cannon (0x10-0x1F).
constexpr UByte kFirstStoreType = LT_BOMB;
// The selection of guns and cannon together, and none.
constexpr UByte kSelectGuns = 224;
constexpr UByte kSelectNone = 255;
// The item state of the block's head byte (bits 4-5): 2 shot down in the air, 3 dead.
constexpr UByte kItemStateShift = 4;
constexpr UByte kItemStateMask = 3;
constexpr UByte kItemStateShotDown = 2;
// A heading difference of 90 degrees or more puts the target behind.
constexpr SLong kQuarterTurn = 0x4000;

SLong Diff(Angles a, Angles b) {
  return AngleSigned(ANGLES(a - b));
}

bool IsDyingCode(UByte code) {
  switch (code) {
    case AUTO_SPIRAL2GROUND:
    case AUTO_RESURRECT:
    case AUTO_DEATHSEQUENCE:
    case AUTO_DEATHGLIDE:
    case AUTO_CRASHSKID:
    case AUTO_CRASHROLL:
    case AUTO_CRASHONEWHEEL:
    case AUTO_CRASHNOSE:
    case AUTO_CRASHFLIP:
    case AUTO_CRASHTUMBLE:
    case AUTO_HITWATER:
      return true;
    default:
      return false;
  }
}

// Out of the fight: back on the route, and flown there for this step by the route's handler, so
// that the aircraft does not hang in the air for a tick.
void BackOnRoute(AirStruc& aircraft, World& world) {
  GetAiHooks().resumeFollowWP(&aircraft);
  const UByte code = aircraft.MoveCode();
  if (code == AUTO_COMBAT) return;
  if (MoveCodeHandler handler = GetMoveCodeHandler(code)) handler(aircraft, world);
}

// Turns, climbs or dives and changes speed towards the target: at full speed while it is far or
// behind, at its speed once inside the convergence range ahead (so as not to overshoot it).
void Pursue(AirStruc& aircraft, const item& target) {
  aircraft.CalcRangeHdgPitch(target.World);
  const SLong range = Intercept().range;
  const bool ahead = std::abs(Diff(Intercept().hdg, aircraft.hdg)) < kQuarterTurn;
  const SLong above = aircraft.World.Y - GetLandscapeHooks().groundLevelAt(aircraft.World);
  if (above < kLowestDive && AngleSigned(Intercept().pitch) < 0) Intercept().pitch = ANGLES_0Deg;
  SteerToWaypoint(aircraft);
  TurnToHdgIntercept(aircraft);
  SLong wanted = static_cast<SLong>(aircraft.MaxVelAtHeight());
  if (ahead && range < GunConvergenceRange() && target.Status.size >= MOVINGSIZE) {
    // A target standing still gives 0, which SpeedToward reads as its cruising speed.
    wanted = static_cast<const MovingItem&>(target).vel_;
  }
  SpeedToward(aircraft, wanted);
  aircraft.CalcVelXYZ2();
}

// Fires when the refire countdown has run out, the target lies within the convergence range and
// the aim is true within kAimError in heading and pitch. The next shot waits for the release
// interval of the launcher fired (the same pace as the player's held trigger).
void Shoot(AirStruc& aircraft, const item& target, World& world) {
  if (aircraft.stores.countdown > 0) return;
  aircraft.CalcRangeHdgPitch(target.World);
  if (Intercept().range >= GunConvergenceRange()) return;
  if (std::abs(Diff(Intercept().hdg, aircraft.hdg)) >= kAimError ||
      std::abs(Diff(Intercept().pitch, aircraft.pitch)) >= kAimError) {
    return;
  }
  if (aircraft.weap.selected == kSelectNone) aircraft.weap.selected = kSelectGuns;
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.prepareLauncherTransform(&aircraft);
  const SLong fired = FireWeapon(aircraft, world);
  SLong pace = kIdleRefire;
  WeaponLauncherInfo info;
  if (fired >= 0 && engine.findWeaponLauncher(&aircraft, fired, -1, info) != nullptr) {
    pace = info.interval;
  }
  aircraft.stores.countdown = static_cast<UWord>(std::clamp<SLong>(pace, FrameTime(), 0xFFFF));
}

}  // namespace

bool TargetIsDead(const item* target) {
  if (target == nullptr || ItemFromUID(target->UID()) == nullptr) return true;
  if (target->Status.deaded != 0) return true;
  if (target->Status.size != AIRSTRUCSIZE) return false;
  const auto& aircraft = *static_cast<const AirStruc*>(target);
  if (IsDyingCode(aircraft.MoveCode())) return true;
  const UByte state =
      (aircraft_anim::Byte(aircraft, aircraft_anim::ANIM_HEAD) >> kItemStateShift) & kItemStateMask;
  return state >= kItemStateShotDown;
}

SLong GunRoundsLeft(const AirStruc& aircraft) {
  SLong rounds = 0;
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < count; ++n) {
    const UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    if (record[launcher_record::TYPE] >= kFirstStoreType) continue;
    rounds += std::max<SLong>(launcher_record::Rounds(record), 0);
  }
  return rounds;
}

void AirCombat(MobileItem& it, World& world) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) return;
  const item* target = aircraft->ai.unfriendly;
  if (TargetIsDead(target) || GunRoundsLeft(*aircraft) == 0 ||
      GetAiHooks().shouldGoHome(aircraft) != 0) {
    BackOnRoute(*aircraft, world);
    return;
  }
  Pursue(*aircraft, *target);
  AdvanceAndGroundCheck(*aircraft, true);
  AutoThrottle(*aircraft, true);
  // The step may have ended the fight (a landing or crash on the ground).
  if (aircraft->MoveCode() == AUTO_COMBAT) Shoot(*aircraft, *target, world);
}

void Install() {
  SetMoveCodeHandler(AUTO_COMBAT, &AirCombat);
}

}  // namespace air_combat
