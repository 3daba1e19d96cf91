// One burst of an AI aircraft's guns: the gun sound near the player, the cannon or the guns by
// type and skill, the launcher record with the most rounds, the launch, the re-fire countdown.

#include <algorithm>

#include "ai/combat/combat_tests.h"
#include "ai/guns/gun_step.h"
#include "ai/combat/selection_support.h"
#include "core/math_lib.h"
#include "sim/weapons/weapon_release.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/world_sectors.h"

namespace ai {

namespace {

// The player hears an AI burst within 100 m (squared, cm^2).
constexpr float kGunSoundRange2 = 1e8f;
// The plane-type codes of the types with cannon (Bf 109, Bf 110).
constexpr int kBf109Code = 23;
constexpr int kBf110Code = 24;
// An ace fires the cannon always within this of the target (cm).
constexpr SLong kCannonCloseRange = 20010;
constexpr SLong kAnyLauncher = -1;
constexpr UWord kLongestCountdown = 0xFFFF;

bool AceOrTerminator(const AirStruc& aircraft) {
  const SLong s = aircraft.ai.combatskill;
  return (s >= 180 && s != 255) || selection::Terminator();
}

// The launcher family of the burst: the cannon for the types that have it, by chance and skill;
// any launcher otherwise.
SLong BurstFamily(const AirStruc& aircraft) {
  const int type = PlaneType(aircraft, QAVET_HasCANNON);
  if (type != kBf109Code && type != kBf110Code) return kAnyLauncher;
  const bool ace = AceOrTerminator(aircraft);
  bool cannon;
  if (ace) {
    const SLong r = MulShift(Rnd(), 5, 16);
    cannon = r == 0 || r == 3;
  } else {
    cannon = MulShift(Rnd(), 4, 16) == 0;
  }
  const item* target = aircraft.ai.unfriendly;
  if (ace && target != nullptr &&
      DistanceBetween(aircraft.World, target->World) < kCannonCloseRange)
    cannon = true;
  return cannon ? SLong{LT_CANNON} : kAnyLauncher;
}

// The fixed forward guns and cannon a burst may fire: never a store (a bomb, rocket or drop
// tank) or a gunner's movable gun, whichever holds the most rounds.
bool IsFixedGun(UByte type) {
  const UByte family = LauncherFamily(type);
  return family == LT_BULLET || family == LT_CANNON;
}

// The launcher records of a family on the aircraft and the loaded one with the most rounds
// (ties keep the first).
struct Choice {
  UByte found = 0;  // bit n: record n is of the family
  SLong slot = -1;
  UByte* record = nullptr;
  WeaponLauncherInfo info;
  // Each record's family and the guns of its launcher, for the volley of the one fired.
  UByte family[launcher_record::MAX_RECORDS] = {};
  SLong guns[launcher_record::MAX_RECORDS] = {};
};

Choice ChooseLauncher(AirStruc& aircraft, SLong family) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  Choice choice;
  SLong most = 0;
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < count; ++n) {
    WeaponLauncherInfo info;
    UByte* record = engine.findWeaponLauncher(&aircraft, n, family, info);
    if (record == nullptr || !IsFixedGun(record[launcher_record::TYPE])) continue;
    choice.found = static_cast<UByte>(choice.found | (1u << n));
    choice.family[n] = LauncherFamily(record[launcher_record::TYPE]);
    choice.guns[n] = info.guns;
    const SLong rounds = launcher_record::Rounds(record);
    if (rounds > most) {
      most = rounds;
      choice.slot = n;
      choice.record = record;
      choice.info = info;
    }
  }
  return choice;
}

// The first record found other than the one fired; itself when it is the only one.
SLong PairedSlot(const Choice& choice) {
  for (int n = 0; n < launcher_record::MAX_RECORDS; ++n) {
    if ((choice.found & (1u << n)) != 0 && n != choice.slot) return n;
  }
  return choice.slot;
}

// A burst fires every fixed gun of the fired record's kind at once (both wings' guns, or both
// cannon), and its one round stands for that volley: the guns of the records of that kind
// (0, a round of its own, when the launchers do not tell their guns).
SLong VolleyGuns(const Choice& choice) {
  if (choice.slot < 0 || choice.slot >= launcher_record::MAX_RECORDS) return 0;
  const UByte family = choice.family[choice.slot];
  SLong guns = 0;
  for (int n = 0; n < launcher_record::MAX_RECORDS; ++n) {
    if ((choice.found & (1u << n)) != 0 && choice.family[n] == family) guns += choice.guns[n];
  }
  return guns;
}

}  // namespace

void FireGuns(AirStruc& aircraft, SLong delay, SLong) {
  if (aircraft.stores.countdown > 0) return;
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost != nullptr && aircraft.DistanceSquared(ghost->World) < kGunSoundRange2) {
    PlayGunSound(aircraft);
  }

  GetEngine3dHooks().prepareLauncherTransform(&aircraft);
  const SLong family = BurstFamily(aircraft);
  Choice choice = ChooseLauncher(aircraft, family);
  if (choice.record == nullptr && family != kAnyLauncher) {
    choice = ChooseLauncher(aircraft, kAnyLauncher);
  }
  if (&aircraft == Persons2::PlayerSeenAC && choice.found != 0) {
    const SLong paired = choice.record != nullptr ? PairedSlot(choice) : -1;
    GetNetHooks().queueGunBurst(&aircraft, choice.found, choice.slot, paired);
  }

  if (choice.record != nullptr) {
    // A burst lasts the weapon's two burst values multiplied.
    const long long burst = static_cast<long long>(choice.info.interval) * choice.info.second;
    delay = static_cast<SLong>(
        std::clamp<long long>(std::max<long long>(delay, burst), 0, kLongestCountdown));
    // The record's rounds drop by the shot's rounds (the type's guns) in FireBullet; the
    // sound was played above, near the player only.
    if (World* world = CurrentWorld()) {
      FireBullet(aircraft, choice.record, choice.slot, choice.info, *world, VolleyGuns(choice));
    }
  }
  aircraft.stores.countdown = static_cast<UWord>(std::clamp<SLong>(delay, 0, kLongestCountdown));
}

}  // namespace ai
