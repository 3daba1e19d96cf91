/*
 * Drops bombs from an aircraft's launcher records at timed intervals, and holds two smaller
 * helpers for bomb doors and for damage to group members. A release call first runs down the
 * refire time in the aircraft's weapon data, then walks the records, fires those with bombs and
 * sets the time again from the last one fired.
 */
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
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/target_damage.h"

namespace bomb_release {
namespace {

// Kinds above this one hang on a single station: its release ends the run.
constexpr UByte kLastRackBomb = 0x24;
// The interval when no record set one.
constexpr SLong kDefaultBombInterval = 15;
// The click of a release on an empty station.
constexpr SLong kEmptyStationSample = 29527;
constexpr SLong kEmptyStationVolume = 128;

}  // namespace

// Returns -1 while the countdown runs, otherwise the rounds left in the last record fired, or 0
// when none was. With refire 10 and frames of 4 the calls leave 6, 2 and -2, so the third one
// releases.
SLong ReleaseBombs(AirStruc* aircraft, World* world) {
  if (aircraft == nullptr || world == nullptr || aircraft->Anim.IsNull()) return 0;
  AirStrucWeap& weap = aircraft->weap;
  // The countdown runs below 0 before the next bombs fall.
  const SLong left = SLong{weap.refire} - FrameTime();
  weap.refire = static_cast<SWord>(std::clamp<SLong>(left, -32768, 32767));
  if (left >= 0) return -1;
  SLong remaining = 0;
  SLong interval = kDefaultBombInterval;
  bool released = false;
  const int records = std::min(launcher_record::Count(*aircraft), launcher_record::MAX_RECORDS);
  for (int n = 0; n < records; ++n) {
    WeaponLauncherInfo info;
    UByte* record = launchers::FindWeaponLauncher(aircraft, n, LT_BOMB, info);
    if (record == nullptr) continue;
    if (launcher_record::Rounds(record) <= 0) {
      // The player hears that the station is empty.
      if (aircraft == Persons2::PlayerSeenAC) {
        GetSoundHooks().playItemSample(kEmptyStationSample, aircraft, kEmptyStationVolume);
      }
      continue;
    }
    const SLong used = FireLauncher(*aircraft, record, n, info, *world, false);
    if (used > 0) {
      launchers::ExpendAmmunition(aircraft, n, used);
      released = true;
    }
    // Read after the rounds are expended, so the result counts what is left. Empty records skip
    // this and keep the earlier record's values.
    remaining = launcher_record::Rounds(record);
    interval = info.interval;
    // Kinds up to the limit go on to the next record, so one call can release from several.
    if (record[launcher_record::TYPE] > kLastRackBomb) break;
  }
  if (released) weap.flags |= AirStrucWeap::kStoresReleased;
  // Also set when nothing fell, which spaces out the empty click as well.
  weap.refire = static_cast<SWord>(std::clamp<SLong>(interval, 0, 32767));
  return remaining;
}

void SetBombDoors(AirStruc* aircraft, UByte state) {
  if (aircraft == nullptr || !builtin_shapes::HasBombDoors(aircraft->shape)) return;
  aircraft_anim::SetByte(*aircraft, builtin_shapes::BOMB_DOOR_BYTE, state);
}

void DamageRandomGroupElement(item* group, SLong count) {
  if (group == nullptr || group->Anim.IsNull()) return;
  for (SLong i = 0; i < count; ++i) {
    // Each hit starts again from the first member, since the walker has moved on to the last pick.
    // The same member can be picked more than once.
    DeadItemWalker walker;
    walker.Init(group->shape, group->Anim);
    if (walker.ElementCount() < 2 || walker.Broken()) return;
    const SLong pick = Math_Lib.Rnd() % walker.ElementCount();
    for (SLong k = 0; k < pick && walker.Next(); ++k) {
    }
    if (walker.Broken()) return;
    UByte& state = walker.First();
    // Damage rises one level per hit and stops at destroyed. The other bits of the state byte are
    // kept.
    const UByte level =
        std::min<UByte>(static_cast<UByte>(ElementDamage(state) + 1), ELEMENT_DESTROYED);
    state = static_cast<UByte>((state & ~ELEMENT_DAMAGE_MASK) | (level << ELEMENT_DAMAGE_SHIFT));
  }
}

}  // namespace bomb_release
