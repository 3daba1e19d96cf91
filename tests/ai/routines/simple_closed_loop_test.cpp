// Closed loops on the simple executor: aircraft of built-in types of aerobatic class 1 flown
// tick by tick through the executor against a target flying straight and level, the world
// tick's random byte drawn from a seeded generator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "ai/combat/air_combat.h"
#include "ai/routines/simple_routines.h"
#include "ai/support/combat_step_fixture.h"
#include "core/tlx_values.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/builtin_types.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"

namespace {

using combattest::CombatStepTest;
using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using movetest::TestAircraft;

int& FireEvents() {
  static int fired = 0;
  return fired;
}

// The aircraft's guns: one launcher record of bullets.
UByte* GunLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  if (n != 0 || (family != -1 && family != LT_BULLET)) return nullptr;
  info.position = it->World;
  info.velocity = 7440000;
  info.interval = 40;
  info.shape = 257;
  return launcher_record::Record(*it, 0);
}

std::unique_ptr<ComplexPlaneInit> BuiltIn(ReferenceType index) {
  auto type = std::make_unique<ComplexPlaneInit>(index);
  type->SetDefaults();
  type->InitFromBuiltIn(*BuiltInTypeRecords(index), "");
  return type;
}

class SimpleClosedLoopTest : public CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    SetFrameTime(4);
    FireEvents() = 0;
    world_events::SetSink([](const char* kind, UWord, SLong, SLong) {
      if (std::string(kind) == "fire") ++FireEvents();
    });
    Engine3dHooks engine = GetEngine3dHooks();
    engine.findWeaponLauncher = &GunLauncher;
    SetEngine3dHooks(engine);
  }
  void TearDown() override {
    transient_manager::ResetForTests();
    CombatStepTest::TearDown();
  }
  // An aircraft of the type on its side at a place, heading hdg at speed, with full tanks and
  // the model's start air.
  TestAircraft* MakeAt(const VehicleInit* type, UWord uid, int side, Coords3D at, Angles hdg,
                       SLong vel) {
    TestAircraft* ac = Make(type, uid, side, at);
    ac->hdg = hdg;
    ac->vel_ = vel;
    ac->CalcVelXYZ();
    ac->fly.pModel->AmbDensity = 0.0001225f;
    return ac;
  }
  // The target flies straight on for a tick.
  static void Fly(AirStruc& target) {
    target.World.X += static_cast<SLong>(SQuad{target.vel_x} * FrameTime() / 10000);
    target.World.Y += static_cast<SLong>(SQuad{target.vel_y} * FrameTime() / 10000);
    target.World.Z += static_cast<SLong>(SQuad{target.vel_z} * FrameTime() / 10000);
  }
  // One tick of the executor for the aircraft, with the combat step's intercept to its target
  // and a fresh random byte for the world tick. Returns whether the heading moved exactly as the
  // executor's turn from the bank says (no routine turned the flight path itself).
  bool Tick(AirStruc& ac, AirStruc& target) {
    World_Tick.frameRandom[0] = static_cast<UWord>(random_());
    Fly(target);
    ac.CalcRangeHdgPitch(target.World);
    const Angles hdg = ac.hdg;
    const SLong vel = ac.vel_;
    air_combat::SimpleACM(ac);
    // The executor's turn for the bank the routine left, at the speed before the speed step
    // (the model's turn-rate cell kept as it was).
    const SLong after = ac.vel_;
    const float turnRate = ac.fly.pModel->TurnRate;
    ac.vel_ = vel;
    const SLong turn = ac.CalcRollTurnRate();
    ac.vel_ = after;
    ac.fly.pModel->TurnRate = turnRate;
    return AngleSigned(ANGLES(ac.hdg - hdg)) == turn;
  }
  static SLong RangeTo(const AirStruc& ac, const AirStruc& target) {
    ac.CalcRangeHdgPitch(target.World);
    return Intercept().range;
  }

  std::minstd_rand random_{20261216};
};

TEST_F(SimpleClosedLoopTest, ADefiantMakesOneBomberPassAndGoesIntoTheTransition) {
  auto defiant = BuiltIn(PT_Defiant);
  auto heinkel = BuiltIn(PT_He111);
  ASSERT_EQ(defiant->AerobaticClass(), 1);
  ASSERT_EQ(heinkel->AerobaticClass(), 0);
  TestAircraft* ac =
      MakeAt(defiant.get(), 0x1320, kRaf, {0, kHeight, 0}, ANGLES_0Deg, defiant->Maxvel());
  TestAircraft* bomber = MakeAt(heinkel.get(), 0x1310, kLuftwaffe, {0, kHeight, 100000},
                                ANGLES_0Deg, defiant->Maxvel() - 550000);
  InCombat(*ac, bomber, MANOEUVRE_TURNINGFIGHT);
  ac->ai.ManStep = 0;

  int ticks = 0;
  bool executorTurnOnly = true;
  SLong closest = RangeTo(*ac, *bomber);
  int firedAt = -1;
  while (ac->ai.manoeuvre == MANOEUVRE_TURNINGFIGHT && ticks * FrameTime() <= 2000) {
    executorTurnOnly = Tick(*ac, *bomber) && executorTurnOnly;
    ++ticks;
    closest = std::min(closest, RangeTo(*ac, *bomber));
    if (firedAt < 0 && FireEvents() > 0) firedAt = ticks;
  }
  EXPECT_EQ(ac->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_LE(ticks * FrameTime(), 1500);
  EXPECT_TRUE(executorTurnOnly) << "the pass flew a lift-vector turn";
  // It came inside 300 m, where the aim wobbles, and fired.
  EXPECT_LT(closest, 30000);
  EXPECT_GT(firedAt, 0);
  // Then the transition levels it.
  for (int i = 0; i < 300 && ac->ai.manoeuvre == MANOEUVRE_TRANSITION; ++i) Tick(*ac, *bomber);
  EXPECT_LT(std::abs(AngleSigned(ac->roll)), 728);
}

// The aim (HdgIntercept, PitchIntercept) the pursuit routine takes this tick, with the world
// tick's random byte as it stands or at 0; the aircraft is left as it was.
struct Aim {
  SLong hdg;
  SLong pitch;
};
Aim AimOf(AirStruc& ac, const AirStruc& target, bool wobble) {
  const AirStrucAi ai = ac.ai;
  const AirStrucFly fly = ac.fly;
  const Angles hdg = ac.hdg, pitch = ac.pitch, roll = ac.roll;
  const UWord countdown = ac.manoeuvretime, formation = ac.formationword;
  const UWord random = World_Tick.frameRandom[0];
  if (!wobble) World_Tick.frameRandom[0] = 0;
  ac.CalcRangeHdgPitch(target.World);
  ai::SimpleTurningFight(ac);
  const Aim aim{AngleSigned(Intercept().hdg), AngleSigned(Intercept().pitch)};
  World_Tick.frameRandom[0] = random;
  ac.ai = ai;
  ac.fly = fly;
  ac.hdg = hdg;
  ac.pitch = pitch;
  ac.roll = roll;
  ac.manoeuvretime = countdown;
  ac.formationword = formation;
  return aim;
}

TEST_F(SimpleClosedLoopTest, ABetterPilotWobblesLessOnTheBomber) {
  auto defiant = BuiltIn(PT_Defiant);
  auto heinkel = BuiltIn(PT_He111);
  // The largest wobble of the aim over the ticks the aircraft closes from 300 m on a bomber
  // flying 10 m/s slower.
  auto spread = [&](UByte skill, UWord uid) {
    TestAircraft* ac = MakeAt(defiant.get(), uid, kRaf, {0, kHeight, 0}, ANGLES_0Deg, 900000);
    TestAircraft* bomber = MakeAt(heinkel.get(), static_cast<UWord>(uid + 1), kLuftwaffe,
                                  {0, kHeight, 29000}, ANGLES_0Deg, 800000);
    InCombat(*ac, bomber, MANOEUVRE_TURNINGFIGHT);
    ac->ai.ManStep = 0;
    ac->ai.combatskill = skill;
    random_.seed(7);
    Aim most{0, 0};
    for (int i = 0; i < 300 && ac->ai.manoeuvre == MANOEUVRE_TURNINGFIGHT; ++i) {
      World_Tick.frameRandom[0] = static_cast<UWord>(random_());
      const Aim steady = AimOf(*ac, *bomber, false);
      const Aim aim = AimOf(*ac, *bomber, true);
      most.hdg = std::max<SLong>(most.hdg, std::abs(AngleSigned(ANGLES(aim.hdg - steady.hdg))));
      most.pitch =
          std::max<SLong>(most.pitch, std::abs(AngleSigned(ANGLES(aim.pitch - steady.pitch))));
      Tick(*ac, *bomber);
    }
    EXPECT_LT(RangeTo(*ac, *bomber), 30000);
    return most;
  };
  const Aim novice = spread(0, 0x1320);
  const Aim ace = spread(255, 0x1330);
  // Skill 0: up to 448 x 127 / 128 units of heading and twice that in pitch.
  EXPECT_GT(novice.hdg, 400);
  EXPECT_LE(novice.hdg, 448);
  EXPECT_GT(novice.pitch, 800);
  EXPECT_LT(ace.hdg * 2, novice.hdg);
  EXPECT_LT(ace.pitch * 2, novice.pitch);
  EXPECT_GT(ace.hdg, 0);
}

TEST_F(SimpleClosedLoopTest, AJu87BringsItsGunsOnAFighterAndFires) {
  auto stuka = BuiltIn(PT_Ju87B2);
  ASSERT_EQ(stuka->AerobaticClass(), 1);
  // Both at 60 % of the Ju 87's top speed (it has the speed to spare to close in).
  const SLong speed = stuka->Maxvel() * 6 / 10;
  // 400 m behind the fighter on its track, heading 45 degrees off it.
  TestAircraft* ac = MakeAt(stuka.get(), 0x1320, kLuftwaffe, {0, kHeight, 0}, ANGLES(8192), speed);
  TestAircraft* fighter =
      MakeAt(fighter_.get(), 0x1310, kRaf, {0, kHeight, 40000}, ANGLES_0Deg, speed);
  ASSERT_EQ(fighter->classtype->AerobaticClass(), 2);
  InCombat(*ac, fighter, MANOEUVRE_TURNINGFIGHT);
  ac->ai.ManStep = 0;
  ac->ai.combatskill = 90;
  // The guns converge at 600 yards: a gun step that holds fire beyond the convergence range
  // may fire at the range this pursuit holds (about 450 m).
  TLX_Values.CONVERGENCE = 600;

  int onTargetAt = -1, firedAt = -1;
  for (int tick = 1; tick * FrameTime() <= 1500; ++tick) {
    Tick(*ac, *fighter);
    ASSERT_NE(ac->ai.manoeuvre, MANOEUVRE_TRANSITION) << "at " << tick * FrameTime() << " cs";
    ac->CalcRangeHdgPitch(fighter->World);
    const SLong eh = std::abs(AngleSigned(ANGLES(Intercept().hdg - ac->hdg)));
    const SLong ep = std::abs(AngleSigned(ANGLES(Intercept().pitch - ac->pitch)));
    if (onTargetAt < 0 && eh < 1820 && ep < 1820) onTargetAt = tick;
    if (firedAt < 0 && FireEvents() > 0) firedAt = tick;
    if (onTargetAt > 0 && firedAt > 0) break;
  }
  EXPECT_GT(onTargetAt, 0);
  EXPECT_GT(firedAt, 0);
  EXPECT_NE(ac->formationword & 0x0004, 0);
}

}  // namespace
