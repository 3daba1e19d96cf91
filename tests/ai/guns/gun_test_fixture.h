#pragma once
// Shared by the gun-step tests: an attacker (Luftwaffe fighter) and its target (RAF fighter)
// in the combat-step world, launcher records set per aircraft and answered by a fake launcher
// query, and recorders of the launches ("fire" world events), the gun sounds and the
// multiplayer gun bursts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/engagement/engagement.h"
#include "ai/guns/gun_step.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/support/combat_step_fixture.h"
#include "core/math_lib.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "support/launcher_stand_in.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"

namespace guntest {

using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using combattest::kSpeed;
using movetest::TestAircraft;

constexpr UByte kGunType = 0x01;
constexpr UByte kCannonType = 0x10;

struct Shot {
  UWord uid;
  SLong slot;
  SLong rounds;
};
struct Burst {
  AirStruc* aircraft;
  UByte found;
  SLong fired;
  SLong paired;
};
// What the recorders saw and what the fake launcher query answers.
struct GunLog {
  std::vector<Shot> shots;
  std::vector<item*> gunSounds;
  std::vector<Burst> bursts;
  SLong interval = 15;
  SLong second = 8;
};
inline GunLog& Log() {
  static GunLog log;
  return log;
}

// Launcher record n of the item when it is of the family (-1 any), its muzzle at the item.
inline UByte* FakeLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  UByte* record = testsupport::LauncherRecordOfFamily(it, n, family);
  if (record == nullptr) return nullptr;
  info.position = it->World;
  info.velocity = 7750000;
  info.interval = Log().interval;
  info.second = Log().second;
  info.shape = 257;
  return record;
}

class GunTest : public combattest::CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    Log() = GunLog{};
    known_aircraft::ResetForTests();
    world_events::SetSink([](const char* kind, UWord uid, SLong a, SLong b) {
      if (std::string(kind) == "fire") Log().shots.push_back(Shot{uid, a, b});
    });
    Engine3dHooks engine = GetEngine3dHooks();
    engine.findWeaponLauncher = &FakeLauncher;
    SetEngine3dHooks(engine);
    SoundHooks sound = GetSoundHooks();
    sound.playOnce3 = [](SLong, item* it, SLong) { Log().gunSounds.push_back(it); };
    SetSoundHooks(sound);
    NetHooks net = GetNetHooks();
    net.queueGunBurst = [](AirStruc* ac, UByte found, SLong fired, SLong paired) {
      Log().bursts.push_back(Burst{ac, found, fired, paired});
    };
    SetNetHooks(net);
    fighter_->PFields().MuzzleVelocity = 7750000;
    fighter_->PFields().NoGuns = 4;
    attacker_ = Make(fighter_.get(), 0x1320, kLuftwaffe, {0, kHeight, 0});
    target_ = Make(fighter_.get(), 0x1310, kRaf, {0, kHeight, 30000});
  }
  void TearDown() override {
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
    known_aircraft::ResetForTests();
    world_events::SetSink(nullptr);
    NetHooks net = GetNetHooks();
    net.queueGunBurst = NetHooks{}.queueGunBurst;
    SetNetHooks(net);
    transient_manager::ResetForTests();
    CombatStepTest::TearDown();
  }

  // The records of the aircraft: one per entry, of a launcher type with rounds.
  struct Load {
    UByte type;
    SWord rounds;
  };
  static void SetLaunchers(TestAircraft& ac, std::initializer_list<Load> loads) {
    int n = 0;
    for (const Load& l : loads) {
      UByte* record = launcher_record::Record(ac, n);
      record[launcher_record::TYPE] = l.type;
      launcher_record::SetWord(record, launcher_record::ROUNDS, l.rounds);
      ++n;
    }
    ac.SetAnimByte(aircraft_anim::ANIM_HEAD, static_cast<UByte>(n));
  }
  static SWord RoundsIn(const TestAircraft& ac, int n) {
    return launcher_record::Rounds(launcher_record::Record(ac, n));
  }

  // The attacker in combat on the target (AUTO_COMBAT, the manoeuvre under way).
  void Engage(TestAircraft& ac, TestAircraft* target, int manoeuvre = MANOEUVRE_TURNINGFIGHT) {
    InCombat(ac, target, manoeuvre);
  }
  // The target at a range dead ahead of the attacker (level, heading north), flying on a
  // heading at kSpeed.
  void PlaceAhead(SLong range, Angles targetHdg) {
    attacker_->hdg = ANGLES_0Deg;
    attacker_->pitch = ANGLES_0Deg;
    attacker_->CalcVelXYZ();
    target_->World = {attacker_->World.X, attacker_->World.Y, attacker_->World.Z + range};
    target_->hdg = targetHdg;
    target_->pitch = ANGLES_0Deg;
    target_->vel_ = kSpeed;
    target_->CalcVelXYZ();
  }
  // Links the members behind the leader into its flight: the follower chain in order, each
  // led by the leader.
  static void Flight(TestAircraft& lead, std::initializer_list<TestAircraft*> members) {
    FormationItem* previous = &lead;
    for (TestAircraft* m : members) {
      previous->follower = m;
      m->leader = &lead;
      m->formation = 1;
      previous = m;
    }
  }
  // Fires only when the countdown has run out: the countdown back to 0 first.
  void ShootOnce() {
    attacker_->stores.countdown = 0;
    ai::AutoShoot(*attacker_, 1);
  }

  TestAircraft* attacker_ = nullptr;
  TestAircraft* target_ = nullptr;
};

}  // namespace guntest
