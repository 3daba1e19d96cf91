// The player's weapons: his weapon keys each tick, the weapon selection, the shown rounds and
// the gun sound of a burst.

#include <algorithm>

#include "input/key_state.h"
#include "sim/common/anim_block.h"
#include "sim/player/manual_pilot.h"
#include "sim/weapons/weapon_release.h"
#include "sim/weapons/weapon_shot_rules.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

// The player's aircraft does not fire while bailing out (movecode 9) or shown shot down (its
// head byte's state bits).
constexpr UByte kBailOutMovecode = 9;
using anim_block::kStateBits;
constexpr SLong kClickVolume = 64;
constexpr SLong kSelectVolume = 256;
constexpr SLong kGunVolume = 128;
// The once-only gun sound of another aircraft's burst is the type's sound 4.
constexpr int kOtherGunSound = 4;
// Games of this type and above let the player drop bombs and reload in multiplayer.
constexpr SLong kBombingGameType = 2;

// The records of the block, bound to the five a block holds.
template <typename Visit>
void EachRecord(AirStruc& aircraft, Visit visit) {
  // Visits the records in index order and passes the index along with the bytes. A null record
  // ends the walk, so records behind it are not visited.
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < count; ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    visit(n, record);
  }
}

// Narrower than weapon_release::IsPlayer, which also accepts the aircraft the player sees.
bool IsControlled(const AirStruc& aircraft) {
  return &aircraft == Manual_Pilot.ControlledAC2;
}

// The rounds of the records of a selection (224 and 225 count guns and cannon).
SLong SelectionRounds(AirStruc& aircraft, UByte selected, bool wholeClass) {
  // 224 and 225 are not launcher types, so no comparison by type or family fits them and they get
  // a branch of their own. Otherwise wholeClass decides between the selection's family and its
  // exact type.
  SLong total = 0;
  EachRecord(aircraft, [&](int, const UByte* record) {
    const UByte type = record[launcher_record::TYPE];
    bool counts;
    if (selected == SELECT_GUNS || selected == SELECT_GUNS_FEW_CANNON) {
      counts = LauncherFamily(type) == LT_BULLET || LauncherFamily(type) == LT_CANNON;
    } else if (wholeClass) {
      counts = LauncherFamily(type) == LauncherFamily(selected);
    } else {
      counts = type == selected;
    }
    // A negative count adds nothing, so one record cannot reduce the sum of the others.
    if (counts) total += std::max<SLong>(launcher_record::Rounds(record), 0);
  });
  return total;
}

// Outside multiplayer this is true whatever the game type.
bool MultiplayerAllows() {
  const NetHooks& net = GetNetHooks();
  return !net.isMultiplayer() || net.gameType() >= kBombingGameType;
}

void Click(AirStruc& aircraft) {
  GetSoundHooks().playItemSample(SAMPLE_EMPTY_CLICK, &aircraft, kClickVolume);
}

// With gunsOnly the cannon's firing flag stays as it was; the sound is stopped in both cases.
void StopFiring(AirStruc& aircraft, bool gunsOnly) {
  GetSoundHooks().stopGunSound(&aircraft);
  const UByte bits =
      gunsOnly ? AirStrucWeap::kGunsFiring
               : static_cast<UByte>(AirStrucWeap::kGunsFiring | AirStrucWeap::kCannonFiring);
  aircraft.weap.flags &= static_cast<UByte>(~bits);
}

// One press or hold of the fire key: a shot when the guns are ready.
void FireKey(AirStruc& aircraft, World& world) {
  AirStrucWeap& w = aircraft.weap;
  // refire counts down while the key is down. With an interval of 10 and a frame time of 4 it goes
  // 10, 6, 2, and the next call fires since 2 is less than 4. The leftover 2 is dropped, as the
  // shot sets refire anew.
  if (w.refire >= FrameTime()) {
    w.refire = static_cast<SWord>(w.refire - FrameTime());
    return;
  }
  const SLong index = FireWeapon(aircraft, world);
  if (index < 0) {
    Click(aircraft);
    const bool gunsOnly = w.selected < 16;
    StopFiring(aircraft, gunsOnly);
    return;
  }
  // With the shown count equal to the total, SyncAmmoDisplay has nothing to do until the total
  // falls below it.
  w.bursting = true;
  w.ammoshown = w.ammototal;
  // The guns are ready again after the winner's release interval.
  WeaponLauncherInfo info;
  const UByte selected = w.selected;
  // The lookup below wants a launcher family. The combined selections stand for none, so 224 is
  // turned into guns and 225 into cannon.
  SLong family = LauncherFamily(selected);
  if (selected == SELECT_GUNS) family = LT_BULLET;
  if (selected == SELECT_GUNS_FEW_CANNON) family = LT_CANNON;
  // When the record does not match the family, the same index is looked up again with -1 in the
  // family's place, so that info still yields an interval.
  if (GetEngine3dHooks().findWeaponLauncher(&aircraft, index, family, info) == nullptr) {
    GetEngine3dHooks().findWeaponLauncher(&aircraft, index, -1, info);
  }
  w.refire = static_cast<SWord>(info.interval);
}

}  // namespace

void PlayerWeapons(AirStruc& aircraft, World& world) {
  // The null test on the animation block must stay ahead of the byte reads below.
  if (aircraft.MoveCode() == kBailOutMovecode || aircraft.Anim.IsNull()) return;
  if ((aircraft_anim::Byte(aircraft, 0) & kStateBits) != 0) return;
  const UByte last = aircraft_anim::Byte(aircraft, launcher_record::LAST_FIRED);
  // The low six bits hold a record index, valid from 0 to 4. A larger one goes back to 0 while the
  // top two bits are kept: 0x47 becomes 0x40.
  if ((last & 0x3f) > 4) {
    aircraft_anim::SetByte(aircraft, launcher_record::LAST_FIRED, static_cast<UByte>(last & ~0x3f));
  }
  GetEngine3dHooks().prepareLauncherTransform(&aircraft);

  // Types with aerobatic class 0 skip selection, jettison and the bomb key, but can still reload
  // and shoot.
  const bool flown = aircraft.classtype != nullptr && aircraft.classtype->AerobaticClass() != 0;
  if (flown) {
    if (Key_Tests.KeyPressed(KeyBit(LASTWEAPON))) SelectWeapon(aircraft, SELECT_PREVIOUS, false);
    if (Key_Tests.KeyPressed(KeyBit(NEXTWEAPON))) SelectWeapon(aircraft, SELECT_NEXT, false);
    if (Key_Tests.KeyPressed(KeyBit(CYCLETHROUGHWEAPONS)))
      SelectWeapon(aircraft, SELECT_NEXT, true);
    if (Key_Tests.KeyPressed(KeyBit(DUMPWEAPONS))) ReleaseAllStores(aircraft, world);
    if (Key_Tests.KeyPressed(KeyBit(DROPBOMB)) && MultiplayerAllows()) {
      // The bombs are selected for the moment of the release.
      const UByte selected = aircraft.weap.selected;
      // FireWeapon works from the stored selection, so it is swapped around the call and put back
      // whether or not a bomb went.
      aircraft.weap.selected = SELECT_BOMBS;
      const SLong index = FireWeapon(aircraft, world);
      aircraft.weap.selected = selected;
      if (index < 0) Click(aircraft);
    }
  }
  if (Key_Tests.KeyPressed(KeyBit(RELOADWEAPON)) && MultiplayerAllows()) {
    ReloadAircraft(aircraft);
  }

  AirStrucWeap& w = aircraft.weap;
  if (Key_Tests.KeyPressed(KeyBit(SHOOT))) {
    // A new press starts a new salvo line.
    for (item*& round : w.lastround) round = nullptr;
    FireKey(aircraft, world);
  } else if (Key_Tests.KeyHeld(KeyBit(SHOOT))) {
    // Holding the key does not repeat a bomb; each needs a new press. Selections from 224 up are
    // let through first, whatever family their number would give.
    if (LauncherFamily(w.selected) != LT_BOMB || w.selected >= SELECT_GUNS) {
      FireKey(aircraft, world);
    }
  } else {
    SyncAmmoDisplay(aircraft);
    StopFiring(aircraft, false);
    // The next press fires at once instead of waiting out the rest of the interval.
    w.refire = 0;
    w.bursting = false;
  }
}

void SelectWeapon(AirStruc& aircraft, SLong mode, bool cycle) {
  const UByte old = aircraft.weap.selected;
  // Starts as the old selection, so a mode that finds no candidate changes nothing.
  SLong selected = old;
  // The weapon types the records hold (below 32), in record order.
  SLong first = -1;
  SLong smallest = -1;
  SLong above = -1;  // the smallest above the selection
  SLong below = -1;  // the largest below the selection
  bool match = false;
  // 255 would lie above every type, so "none" counts as -1 here and SELECT_NEXT then finds the
  // smallest type. The search below keeps using 255 and finds the largest.
  const SLong from = old == SELECT_NONE ? -1 : old;
  EachRecord(aircraft, [&](int, const UByte* record) {
    const SLong type = record[launcher_record::TYPE];
    // Types from 32 up cannot be picked by stepping through the weapons.
    if (type >= 32) return;
    if (first < 0) first = type;
    if (smallest < 0 || type < smallest) smallest = type;
    if (type > from && (above < 0 || type < above)) above = type;
    if (type < old && type > below) below = type;
    if (type == old) match = true;
  });
  switch (mode) {
    case SELECT_NEXT:
      // With records of types 1 and 16 and 1 selected, next gives 16. With nothing above, a
      // selection with LT_MASK bits goes to the combined guns; one without them stays, or wraps to
      // the smallest type when cycle is set.
      if (above >= 0) {
        selected = above;
      } else if ((old & LT_MASK) != 0 && old != SELECT_NONE) {
        selected = SELECT_GUNS;
      } else if (cycle && smallest >= 0) {
        selected = smallest;
      }
      break;
    case SELECT_PREVIOUS:
      // Stepping below the smallest type selects nothing. From 224 or 255 it leads to the largest
      // type held. cycle has no effect here.
      selected = below >= 0 ? below : SELECT_NONE;
      break;
    default:
      // A recheck keeps a selection that some record still holds. 224, 225 and 255 never match a
      // record type below 32, so cycle replaces them too.
      if (!match && cycle && first >= 0) selected = first;
      break;
  }
  aircraft.weap.selected = static_cast<UByte>(selected);
  if (IsControlled(aircraft)) {
    if (selected != old) {
      // Counts the exact type. CountPlayerAmmo below replaces this with the whole family's rounds,
      // but returns early for bombs and for no selection, where this count stands.
      aircraft.weap.ammototal =
          static_cast<SWord>(SelectionRounds(aircraft, static_cast<UByte>(selected), false));
      aircraft.weap.ammoshown = aircraft.weap.ammototal;
      // A recheck may change the selection without the display or the sample.
      if (mode != SELECT_RECHECK) {
        GetViewsHooks().showWeaponSelection(selected);
        GetSoundHooks().playSample(SAMPLE_SELECT, kSelectVolume, 0);
      }
      CountPlayerAmmo(aircraft);
    } else {
      GetViewsHooks().showWeaponSelection(selected);
    }
  }
  weapon_release::ClearFiringAnim(aircraft);
}

void CountPlayerAmmo(AirStruc& aircraft) {
  if (!IsControlled(aircraft)) return;
  const UByte selected = aircraft.weap.selected;
  if (selected != SELECT_GUNS && selected != SELECT_GUNS_FEW_CANNON &&
      LauncherFamily(selected) == LT_BOMB) {
    return;
  }
  if (selected == SELECT_NONE) return;
  aircraft.weap.ammototal = static_cast<SWord>(SelectionRounds(aircraft, selected, true));
  aircraft.weap.ammoshown = aircraft.weap.ammototal;
  // Counted whatever is selected, because PlayGunSound compares it with ammototal.
  aircraft.weap.cannontotal = static_cast<SWord>(SelectionRounds(aircraft, LT_CANNON, true));
}

void SyncAmmoDisplay(AirStruc& aircraft) {
  if (weapon_release::OptionBit(weapon_release::OPTION_UNLIMITED_AMMO)) return;
  AirStrucWeap& w = aircraft.weap;
  if (w.ammoshown <= w.ammototal) return;
  const UByte selected = w.selected;
  EachRecord(aircraft, [&](int n, const UByte* record) {
    const UByte type = record[launcher_record::TYPE];
    const bool guns = selected == SELECT_GUNS || selected == SELECT_GUNS_FEW_CANNON;
    const bool inClass =
        guns ? (LauncherFamily(type) == LT_BULLET || LauncherFamily(type) == LT_CANNON)
             : LauncherFamily(type) == LauncherFamily(selected);
    const SWord rounds = launcher_record::Rounds(record);
    // Only a shown count above the record's is lowered. With 300 shown and 276 left, the engine is
    // told to expend 24.
    if (!inClass || w.shownrounds[n] <= rounds) return;
    GetEngine3dHooks().expendAmmunition(&aircraft, n, w.shownrounds[n] - rounds);
    w.shownrounds[n] = rounds;
  });
  w.ammoshown = w.ammototal;
}

void PlayGunSound(AirStruc& aircraft) {
  const auto* plane = aircraft.classtype != nullptr && aircraft.classtype->IsPlane()
                          ? static_cast<const SimplePlaneInit*>(aircraft.classtype)
                          : nullptr;
  const SoundHooks& sound = GetSoundHooks();
  // The controlled aircraft counts as another's when it is not flown by hand or when a recording
  // plays.
  const bool own = IsControlled(aircraft) && Manual_Pilot.controlmode == CONTROL_BY_HAND &&
                   !GetNetHooks().isPlayback();
  if (!own) {
    if (plane != nullptr) sound.playOnce3(plane->GunSnd(kOtherGunSound), &aircraft, kGunVolume);
    return;
  }
  const UByte selected = aircraft.weap.selected;
  int kind = 1;
  switch (selected) {
    case 0:
      kind = 0;
      break;
    case 1:
      kind = 1;
      break;
    case 2:
      kind = 3;
      break;
    case 16:
      kind = 2;
      break;
    case SELECT_GUNS:
    case SELECT_GUNS_FEW_CANNON: {
      const SWord cannon = aircraft.weap.cannontotal;
      // For the combined selection, 600 bullets and 120 shells make ammototal 720 and cannontotal
      // 120, which gives 9 for both firing. With the bullets gone both are 120, giving 2, and
      // without shells it is 1.
      kind = cannon == 0 ? 1 : (cannon < aircraft.weap.ammototal ? 9 : 2);
      break;
    }
    default:
      break;
  }
  int index = 0;  // the default for the pairs the table leaves out
  if (plane != nullptr) {
    const int code = QavetType(static_cast<int>(plane->QavetFlagValue(QAVET_FlyableAirCraft)),
                               "classtype->qavet_FlyableAirCraft");
    // The same kind maps to different sounds by aircraft: 9 is index 3 for codes 23 and 24 but 4
    // for code 32. Kinds a row does not name fall to 0.
    switch (code) {
      case 23:
        index = kind == 2 ? 1 : (kind == 9 ? 3 : 0);
        break;
      case 24:
        index = kind == 1 ? 1 : (kind == 3 ? 2 : (kind == 9 ? 3 : 0));
        break;
      case 32:
        index = kind == 3 ? 1 : (kind == 9 ? 4 : 0);
        break;
      default:
        index = 0;
        break;
    }
    // Unlike the once-only sound above this one loops; StopFiring asks for its end when the key is
    // up or a shot fails.
    sound.playLooped(plane->GunSnd(index), &aircraft, kGunVolume);
  }
}
