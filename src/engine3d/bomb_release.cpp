#include "engine3d/bomb_release.h"

#include <algorithm>

#include "core/math_lib.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/launchers.h"
#include "sim/weapons/weapon_release.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/target_damage.h"

namespace bomb_release {
namespace {

bool HasBombsLeft(AirStruc& aircraft) {
  for (int n = 0; n < launcher_record::Count(aircraft); ++n) {
    const UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    if (LauncherFamily(record[launcher_record::TYPE]) == LT_BOMB &&
        launcher_record::Rounds(record) > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

SLong ReleaseBombs(AirStruc* aircraft, World* world) {
  if (aircraft == nullptr || world == nullptr || aircraft->Anim.IsNull()) return 0;
  AirStrucWeap& weap = aircraft->weap;
  if (weap.refire > 0) {
    weap.refire = static_cast<SWord>(std::max<SLong>(weap.refire - FrameTime(), 0));
    return HasBombsLeft(*aircraft) ? 1 : 0;
  }
  SLong released = 0;
  SLong interval = 0;
  for (int n = 0; n < launcher_record::Count(*aircraft); ++n) {
    WeaponLauncherInfo info;
    UByte* record = launchers::FindWeaponLauncher(aircraft, n, LT_BOMB, info);
    if (record == nullptr || launcher_record::Rounds(record) <= 0) continue;
    const SLong used = FireLauncher(*aircraft, record, n, info, *world, false);
    if (used <= 0) continue;
    launchers::ExpendAmmunition(aircraft, n, used);
    ++released;
    interval = std::max(interval, info.interval);
  }
  if (released > 0) {
    weap.flags |= AirStrucWeap::kStoresReleased;
    weap.refire = static_cast<SWord>(std::clamp<SLong>(interval, 0, 32767));
  }
  return released;
}

void SetBombDoors(AirStruc* aircraft, UByte state) {
  if (aircraft == nullptr || !builtin_shapes::HasBombDoors(aircraft->shape)) return;
  aircraft_anim::SetByte(*aircraft, builtin_shapes::BOMB_DOOR_BYTE, state);
}

void DamageRandomGroupElement(item* group, SLong count) {
  if (group == nullptr || group->Anim.IsNull()) return;
  for (SLong i = 0; i < count; ++i) {
    DeadItemWalker walker;
    walker.Init(group->shape, group->Anim);
    if (walker.ElementCount() < 2 || walker.Broken()) return;
    const SLong pick = Math_Lib.Rnd() % walker.ElementCount();
    for (SLong k = 0; k < pick && walker.Next(); ++k) {
    }
    if (walker.Broken()) return;
    UByte& state = walker.First();
    const UByte level =
        std::min<UByte>(static_cast<UByte>(ElementDamage(state) + 1), ELEMENT_DESTROYED);
    state = static_cast<UByte>((state & ~ELEMENT_DAMAGE_MASK) | (level << ELEMENT_DAMAGE_SHIFT));
  }
}

}  // namespace bomb_release
