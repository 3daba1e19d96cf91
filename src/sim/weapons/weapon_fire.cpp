// Firing launchers and releasing stores: one shot of a launcher record, the selected class,
// the fire command, drop tanks, the jettison of all stores and the reloads.

#include <algorithm>

#include "core/math_lib.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_item.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/weapons/weapon_release.h"
#include "sim/weapons/weapon_shot_rules.h"
#include "world/aircraft_anim.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace {

// A wingman's store stays on when random x hang-up factor reaches this.
constexpr SLong kHangUpLimit = 0xfffe0;
constexpr SLong kDropTankVolume = 96;
// The low six bits of the LAST_FIRED byte take the record's index; the top two bits belong to
// something else and must survive the write.
constexpr UByte kLastFiredMask = 0x3f;

// The class a selection fires: guns for 224, cannon for 225, else the type's family.
UByte ClassOf(UByte selected) {
  if (selected == SELECT_GUNS) return LT_BULLET;
  if (selected == SELECT_GUNS_FEW_CANNON) return LT_CANNON;
  return LauncherFamily(selected);
}

// True only in a multiplayer game, for an aircraft with a nonzero commsplayer that is not the
// player's here. FireLauncher leaves the firing flags of such an aircraft alone.
bool IsRemote(const AirStruc& aircraft) {
  return GetNetHooks().isMultiplayer() && aircraft.uniqueID.commsplayer != 0 &&
         !weapon_release::IsPlayer(aircraft);
}

// The player's aircraft and aircraft without a leader never hang up, and they return before a
// random number is drawn.
bool HangsUp(const AirStruc& aircraft, const UByte* record) {
  if (weapon_release::IsPlayer(aircraft) || aircraft.leader == nullptr) return false;
  // The limit is 32767 x 32, so a factor of 32 needs a draw of at least 32767, a factor of 64
  // needs 16384, and a factor of 0 never holds a store back.
  return static_cast<SLong>(Math_Lib.Rnd()) * launcher_record::HangUp(record) >= kHangUpLimit;
}

// One shot of the selected class: the record fired (-1 none), the rounds it used and the
// winner's release interval.
struct Shot {
  SLong index = -1;
  SLong used = 0;
  SLong interval = 0;
};

// Chooses the fullest record of the selected class and fires it once through FireLauncher. The
// result keeps index -1 when nothing was selected or no record had rounds left; the caller does
// the booking.
Shot FireSelectedShot(AirStruc& aircraft, World& world, bool special) {
  Shot shot;
  UByte selected = aircraft.weap.selected;
  if (selected == SELECT_NONE) return shot;
  // Guns and cannon take turns across calls. With cannontotal 40 and ammototal 200, a call that
  // finds guns selected switches to cannon, and the next one, finding cannon with 40 below 200,
  // switches back to guns. Once cannontotal is 0 the selection stays on guns.
  if (selected == SELECT_GUNS) {
    if (aircraft.weap.cannontotal != 0) selected = SELECT_GUNS_FEW_CANNON;
  } else if (selected == SELECT_GUNS_FEW_CANNON) {
    if (aircraft.weap.cannontotal < aircraft.weap.ammototal) selected = SELECT_GUNS;
  }
  // The switched selection is stored because the next call starts from it; without this the two
  // classes would not alternate.
  aircraft.weap.selected = selected;
  const UByte cls = ClassOf(selected);

  const Engine3dHooks& engine = GetEngine3dHooks();
  SLong records = 0;
  SLong sum = 0;
  SLong best = -1;
  // Starting at 0 with a strict comparison means that an empty record can't win and that the
  // lowest index wins a tie. Two records holding 2 rounds each, used one at a time, therefore fire
  // in the order 0, 1, 0, 1.
  SLong bestRounds = 0;
  UByte* bestRecord = nullptr;
  WeaponLauncherInfo bestInfo;
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < count; ++n) {
    WeaponLauncherInfo info;
    UByte* record = engine.findWeaponLauncher(&aircraft, n, cls, info);
    // A null record only means there is nothing of this class at n, so the search goes on to the
    // later ones.
    if (record == nullptr) continue;
    ++records;
    const SLong rounds = launcher_record::Rounds(record);
    sum += rounds;
    if (rounds > bestRounds) {
      best = n;
      bestRounds = rounds;
      bestRecord = record;
      // The winner's launcher data is copied out because info belongs to a single pass of the
      // loop.
      bestInfo = info;
    }
  }
  // Nothing left to fire. With unlimited ammunition the aircraft is refilled, except for a bomb
  // selection in multiplayer, but this call still reports no shot; the refilled rounds are there
  // for the next one.
  if (bestRecord == nullptr) {
    const bool blockedInGame = GetNetHooks().isMultiplayer() && selected == SELECT_BOMBS;
    if (sum == 0 && weapon_release::OptionBit(weapon_release::OPTION_UNLIMITED_AMMO) &&
        !blockedInGame) {
      ReloadAircraft(aircraft);
    }
    return shot;
  }
  shot.used = FireLauncher(aircraft, bestRecord, best, bestInfo, world, special);
  shot.index = best;
  shot.interval = bestInfo.interval;
  if (cls == LT_CANNON) aircraft.weap.cannonshots = static_cast<SWord>(shot.used);
  const UByte last = aircraft_anim::Byte(aircraft, launcher_record::LAST_FIRED);
  // Only the index part changes: a byte of 0xC5 with record 3 fired becomes 0xC3.
  aircraft_anim::SetByte(aircraft, launcher_record::LAST_FIRED,
                         static_cast<UByte>((last & ~kLastFiredMask) | (best & kLastFiredMask)));
  return shot;
}

// The stores of a shot taken off and the player's shown counts lowered.
void BookShot(AirStruc& aircraft, const Shot& shot, bool bombs) {
  // This test must come first, since the index is used below to address shownrounds.
  if (shot.index < 0) return;
  GetEngine3dHooks().expendAmmunition(&aircraft, shot.index, shot.used);
  if (!weapon_release::IsPlayer(aircraft)) return;
  SWord& shown = aircraft.weap.shownrounds[shot.index];
  // The shown count stops at zero: 1 round shown and 4 used gives 0, not -3.
  shown = static_cast<SWord>(std::max<SLong>(shown - shot.used, 0));
  // ammototal is not lowered for bombs; only their own shown count goes down.
  if (!bombs) {
    aircraft.weap.ammototal =
        static_cast<SWord>(std::max<SLong>(aircraft.weap.ammototal - shot.used, 0));
  }
}

// Fires every record of the family that does not hang up until it is empty.
void JettisonFamily(AirStruc& aircraft, World& world, UByte family) {
  // Records are visited in index order, and the walk ends at the first missing one or at the
  // aircraft's own count.
  const Engine3dHooks& engine = GetEngine3dHooks();
  for (int n = 0; n < launcher_record::MAX_RECORDS; ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr || n >= launcher_record::Count(aircraft)) break;
    if (LauncherFamily(record[launcher_record::TYPE]) != family) continue;
    // Hang-up is decided once per record, so a record's stores either all try to leave or all
    // stay. Empty records are passed over before the random draw.
    if (launcher_record::Rounds(record) <= 0 || HangsUp(aircraft, record)) continue;
    // Each shot takes at least one store, so the loop ends within the record's count.
    for (SLong guard = launcher_record::Rounds(record); guard > 0; --guard) {
      if (launcher_record::Rounds(record) <= 0) break;
      WeaponLauncherInfo info;
      // The launcher is looked up again for each store, since every shot changes the record's
      // INDEX and ROUNDS.
      if (engine.findWeaponLauncher(&aircraft, n, family, info) == nullptr) break;
      // The special flag makes FireLauncher drop rockets as well as bombs through LaunchBomb, so a
      // jettisoned rocket falls without its motor or trail. A return of 0 ends this record.
      if (FireLauncher(aircraft, record, n, info, world, true) == 0) break;
    }
    aircraft.weap.flags |= AirStrucWeap::kStoresReleased;
  }
}

}  // namespace

namespace weapon_release {

bool IsPlayer(const AirStruc& aircraft) {
  return &aircraft == Persons2::PlayerSeenAC || &aircraft == Manual_Pilot.ControlledAC2;
}

// Decides in LaunchBullet whether the player's rounds converge on his sight or simply follow the
// aircraft's nose.
bool SinglePlay() {
  const NetHooks& net = GetNetHooks();
  // A playback in which the program flies the player's aircraft again fires as the recording did.
  return !net.isMultiplayer() && (!net.isPlayback() || net.playbackFlownByProgram());
}

// One shot stands for a round from each gun. A missing class or a class without guns counts as 1,
// so callers never get 0.
SLong RoundsPerShot(const AirStruc& aircraft) {
  const SLong guns = aircraft.classtype != nullptr ? aircraft.classtype->NoGuns() : 1;
  return std::max<SLong>(guns, 1);
}

// Chains a new round to the last one fired from the same slot. lastround holds the newest round
// and prevround leads back to the one before. A slot out of range leaves the round unlinked.
void LinkSalvo(AirStruc& aircraft, TransientItem& round, SLong slot, SLong rounds, UByte state,
               UByte deadState) {
  if (slot < 0 || slot >= launcher_record::MAX_RECORDS) return;
  item* last = aircraft.weap.lastround[slot];
  // lastround is a plain item pointer, so the size is checked before the cast to a transient.
  auto* previous = last != nullptr && last->Status.size == TRANSIENTSIZE
                       ? static_cast<TransientItem*>(last)
                       : nullptr;
  round.prevround = nullptr;
  round.linkstate = state;
  // If the slot still names this same item, linking it would make the round its own predecessor.
  if (previous != nullptr && previous != &round) {
    if (previous->IsDead()) {
      // A dead predecessor is not pointed to; only the different link state records that there was
      // one.
      round.linkstate = deadState;
    } else {
      round.prevround = previous;
      // The hold goes on together with the pointer, so a round that prevround leads to is marked
      // as held.
      previous->SetFlag(TRANS_HELD, true);
    }
  }
  round.linkrounds = static_cast<UByte>(std::clamp<SLong>(rounds, 0, 255));
  round.linkslot = static_cast<UByte>(slot);
  // The slot is updated last because the old value was needed above to find the predecessor.
  aircraft.weap.lastround[slot] = &round;
}

bool OptionBit(int bit) {
  return GetCampaignHooks().optionBit(bit);
}

// Puts out the muzzle flash bits that LaunchBullet sets and keeps the other bits of that byte. It
// runs when a burst ends and after a reload.
void ClearFiringAnim(AirStruc& aircraft) {
  aircraft_anim::SetByte(
      aircraft, FIRING_ANIM_BYTE,
      static_cast<UByte>(aircraft_anim::Byte(aircraft, FIRING_ANIM_BYTE) & ~FIRING_ANIM_BITS));
}

}  // namespace weapon_release

// Fires one shot of a record, whatever its type, and lowers the record's ROUNDS. It returns the
// rounds really used, which can be fewer than a full shot, or 0 when the type has nothing to
// launch. The player's shown counts are left to BookShot.
SLong FireLauncher(AirStruc& aircraft, UByte* record, SLong slot, const WeaponLauncherInfo& info,
                   World& world, bool special, bool gunSound, SLong volleyGuns) {
  if (record == nullptr) return 0;
  const UByte type = record[launcher_record::TYPE];
  const UByte family = LauncherFamily(type);
  ShapeNum shape = info.shape;
  const UWord store = launcher_record::StoreShape(record);
  // A record with a store takes the shape that the store's own data names; if that is 0, the
  // launcher's shape stays.
  if (store != 0) {
    const UWord carried = GetEngine3dHooks().getShapeData(store)->StoreShape();
    if (carried != 0) shape = carried;
  }
  const Coords3D& at = info.position;
  SLong result = 0;
  // A special release covers only bombs, rockets and trail types. A gun record gets here with
  // result 0 and nothing leaves.
  if (special) {
    if (family == LT_BOMB || family == LT_ROCKET) {
      LaunchBomb(aircraft, shape, at, world, true);
      result = 1;
    } else if (IsTrailType(type)) {
      LaunchDropTank(aircraft, shape, record, at, world);
      result = 1;
    }
  } else if (family == LT_BOMB) {
    LaunchBomb(aircraft, shape, at, world, false);
    result = 1;
  } else if (family == LT_ROCKET) {
    LaunchRocket(aircraft, shape, at, world);
    result = 1;
  } else if (IsTrailType(type)) {
    // LaunchDropTank sets the record's ROUNDS to 0 itself, so the count below is then already 0
    // and the result stays 1.
    LaunchDropTank(aircraft, shape, record, at, world);
    result = 1;
  } else if (type < 16 || family == LT_CANNON) {
    const bool cannon = family == LT_CANNON;
    // Playback and remote aircraft do not get their firing flags from here.
    if (!GetNetHooks().isPlayback() && !IsRemote(aircraft)) {
      aircraft.weap.flags |= cannon ? AirStrucWeap::kCannonFiring : AirStrucWeap::kGunsFiring;
    }
    if (gunSound) PlayGunSound(aircraft);
    result = weapon_release::RoundsPerShot(aircraft);
    // Cannon fire half the gun count, but at least one: 4 guns give 2 rounds and 1 gun gives 1.
    if (cannon) result = std::max<SLong>(result / 2, 1);
    TransientItem* round = LaunchBullet(aircraft, info.velocity, shape, at, world, type, result);
    // A round that could not be made is not linked into the salvo.
    if (round != nullptr) {
      round->volleyguns = static_cast<UByte>(std::clamp<SLong>(volleyGuns, 0, 255));
      MuzzleParticles(*round, at);
      weapon_release::LinkSalvo(aircraft, *round, slot, result, LINK_FIRED, LINK_FIRED_PREV_DEAD);
    }
  }
  const SLong rounds = launcher_record::Rounds(record);
  if (rounds > 0) {
    // Adding 32 counts shots in the top three bits and keeps the low five; the byte wraps after
    // eight shots, so 0xE3 becomes 0x03.
    record[launcher_record::INDEX] = static_cast<UByte>(record[launcher_record::INDEX] + 32);
    // A shot can't use more than the record holds: with 3 rounds left and a shot of 6, ROUNDS goes
    // to 0 and 3 is returned; with 10 left, 4 remain and 6 is returned.
    if (rounds < result) {
      launcher_record::SetWord(record, launcher_record::ROUNDS, 0);
      result = rounds;
    } else {
      launcher_record::SetWord(record, launcher_record::ROUNDS, rounds - result);
    }
  }
  if (result > 0) world_events::Note("fire", aircraft.UID(), slot, result);
  return result;
}

// Fires an ordinary shot without the gun sound. The null test comes before the mark is cleared, so
// a call without a record changes nothing on the aircraft.
SLong FireBullet(AirStruc& aircraft, UByte* record, SLong slot, const WeaponLauncherInfo& info,
                 World& world, SLong volleyGuns) {
  if (record == nullptr) return 0;
  ClearWeaponSlotMark(&aircraft, nullptr, 0);
  return FireLauncher(aircraft, record, slot, info, world, false, false, volleyGuns);
}

// Returns only the record's index and does not book the shot; FireWeapon is the path that also
// lowers the player's shown counts.
SLong FireSelected(AirStruc& aircraft, World& world, bool special) {
  return FireSelectedShot(aircraft, world, special).index;
}

// The fire command: picks, fires and books. Bombs go two shots to a command, the other classes
// one.
SLong FireWeapon(AirStruc& aircraft, World& world) {
  const UByte selected = aircraft.weap.selected;
  // The class is taken before FireSelectedShot may switch between guns and cannon.
  const UByte cls = ClassOf(selected);
  if (selected != SELECT_NONE && cls == LT_BULLET && !weapon_release::IsPlayer(aircraft)) {
    GetAiHooks().prepareGuns(&aircraft);
  }
  Shot first;
  if (selected != SELECT_NONE && cls == LT_BOMB) {
    // The extra bomb shot is a special release when napalm is selected, and it is booked before
    // the second search begins.
    first = FireSelectedShot(aircraft, world, selected == LT_NAPALM);
    BookShot(aircraft, first, true);
  }
  const Shot shot = FireSelectedShot(aircraft, world, false);
  BookShot(aircraft, shot, cls == LT_BOMB);
  // The second shot's record is preferred. When the first shot took the last bomb, the second
  // gives -1 and the first's index is returned.
  return shot.index >= 0 ? shot.index : first.index;
}

// Lets go of each loaded fuel record that names a store and does not hang up.
void ReleaseDropTanks(AirStruc& aircraft, World& world, bool forced) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  for (int n = 0; n < launcher_record::Count(aircraft); ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    if (record[launcher_record::TYPE] != LT_FUEL || launcher_record::Rounds(record) <= 0 ||
        launcher_record::StoreShape(record) == 0) {
      continue;
    }
    if (HangsUp(aircraft, record)) {
      // An aircraft in automatic combat whose tank hangs up is told to leave the fight, unless the
      // release was forced.
      if (!forced && aircraft.MoveCode() == AUTO_COMBAT) GetAiHooks().leaveCombat(&aircraft);
      continue;
    }
    // This must come before FireLauncher, which empties the record that the count is read from.
    engine.expendAmmunition(&aircraft, n, launcher_record::Rounds(record));
    aircraft.weap.flags |= AirStrucWeap::kGunsFiring | AirStrucWeap::kCannonFiring;
    GetSoundHooks().playItemSample(SAMPLE_DROP_TANK, &aircraft, kDropTankVolume);
    WeaponLauncherInfo info;
    // Without launcher data the tank starts at the aircraft's own position.
    if (engine.findWeaponLauncher(&aircraft, n, -1, info) == nullptr)
      info.position = aircraft.World;
    FireLauncher(aircraft, record, n, info, world, false);
    // LaunchDropTank returns before emptying the record when no tank item could be made, so the
    // record is emptied here in either case.
    launcher_record::SetWord(record, launcher_record::ROUNDS, 0);
  }
}

// Jettisons rockets, then bombs; fuel tanks go through ReleaseDropTanks instead. The ghost
// aircraft, and a player with unlimited ammunition, keep their stores.
void ReleaseAllStores(AirStruc& aircraft, World& world) {
  if (&aircraft == Persons2::PlayerGhostAC) return;
  if (weapon_release::IsPlayer(aircraft) &&
      weapon_release::OptionBit(weapon_release::OPTION_UNLIMITED_AMMO)) {
    return;
  }
  JettisonFamily(aircraft, world, LT_ROCKET);
  JettisonFamily(aircraft, world, LT_BOMB);
}

void ReloadAircraft(AirStruc& aircraft) {
  const bool flown = aircraft.classtype != nullptr && aircraft.classtype->AerobaticClass() != 0;
  for (int n = 0; n < launcher_record::Count(aircraft); ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    const UByte type = record[launcher_record::TYPE];
    // Fuel records and types above them are not refilled. A class whose aerobatic class is 0 gets
    // back only types below 16.
    if (type >= LT_FUEL || (!flown && type >= 16)) continue;
    launcher_record::SetWord(record, launcher_record::ROUNDS, launcher_record::Initial(record));
    if (weapon_release::IsPlayer(aircraft)) {
      aircraft.weap.shownrounds[n] = launcher_record::Initial(record);
    }
  }
  // The player's totals are counted after the loop, once every record has its new rounds.
  if (weapon_release::IsPlayer(aircraft)) CountPlayerAmmo(aircraft);
  if (!weapon_release::OptionBit(weapon_release::OPTION_UNLIMITED_AMMO)) {
    GetEngine3dHooks().refreshWeaponShapes(&aircraft);
  }
  weapon_release::ClearFiringAnim(aircraft);
}

// Refills only the bomb records, and only for a class with a nonzero aerobatic class; guns,
// rockets and the player's shown counts stay as they are.
void RestoreBombLoad(AirStruc& aircraft) {
  if (aircraft.classtype == nullptr || aircraft.classtype->AerobaticClass() == 0) return;
  for (int n = 0; n < launcher_record::Count(aircraft); ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    if (LauncherFamily(record[launcher_record::TYPE]) != LT_BOMB) continue;
    launcher_record::SetWord(record, launcher_record::ROUNDS, launcher_record::Initial(record));
  }
}
