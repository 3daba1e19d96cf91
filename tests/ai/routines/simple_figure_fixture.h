#pragma once
// Shared by the simple-executor routine tests: a class-1 aircraft in combat at 152400 cm, flying
// north at 0.8 of its Maxvel, and a class-2 fighter 500 m ahead of it as its target (linked both
// ways), with a way to run a routine alone or the whole simple step.

#include <gtest/gtest.h>

#include "ai/routines/acm_routines.h"
#include "ai/combat/air_combat.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/simple_routines.h"
#include "ai/support/combat_step_fixture.h"
#include "world/aircraft_helpers.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"

namespace simpletest {

using movetest::TestAircraft;

constexpr SLong kStartHeight = 152400;
constexpr SLong kTargetAhead = 50000;
constexpr SLong kFrame = 4;

class SimpleFigureTest : public combattest::CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    SetFrameTime(kFrame);
    medium_->PFields().MaxPitchRate = 10000;
    medium_->PFields().MaxRollRate = 30000;
    medium_->PFields().FightCeiling = 1000000;
    LandscapeHooks land = GetLandscapeHooks();
    land.groundLevelAt = [](const Coords3D&) { return SLong{0}; };
    SetLandscapeHooks(land);
  }

  SLong Maxvel() const { return medium_->Maxvel(); }
  SLong Minvel() const { return medium_->Minvel(); }

  // The class-1 aircraft in the manoeuvre at its first step, and its target ahead.
  TestAircraft* Flyer(int manoeuvre) {
    ac_ = Make(medium_.get(), 0x2301, combattest::kRaf, {0, kStartHeight, 0});
    target_ = Make(fighter_.get(), 0x2302, combattest::kLuftwaffe, {0, kStartHeight, kTargetAhead});
    for (TestAircraft* a : {ac_, target_}) {
      a->vel_ = Maxvel() * 8 / 10;
      a->CalcVelXYZ();
    }
    ac_->SetMoveCode(AUTO_COMBAT);
    ai::SetUnfriendly(ac_, target_);
    ac_->ai.manoeuvre = static_cast<UByte>(manoeuvre);
    ac_->ai.ManStep = 0;
    ac_->SetTimer(0);
    return ac_;
  }
  // The intercept cells toward the target, as the combat step leaves them for the routine.
  void AimAtTarget() {
    if (ac_->ai.unfriendly != nullptr) ac_->CalcRangeHdgPitch(ac_->ai.unfriendly->World);
  }
  // The routine of the aircraft's manoeuvre alone, with the intercept cells at the target.
  void Routine() {
    AimAtTarget();
    ai::SimpleRoutine(ac_->ai.manoeuvre)(*ac_);
  }
  // The routine and the executor's heading turn from the bank (no speed step, no move).
  void RoutineAndTurn() {
    Routine();
    ac_->hdg = ANGLES(ac_->hdg + ac_->CalcRollTurnRate());
  }
  // The whole simple step (routine, turn, speed, move, guns).
  void SimpleStep() {
    AimAtTarget();
    air_combat::SimpleACM(*ac_);
  }
  // The target flies straight and level for one tick.
  void MoveTarget() {
    target_->World.X += target_->vel_x * kFrame / 10000;
    target_->World.Y += target_->vel_y * kFrame / 10000;
    target_->World.Z += target_->vel_z * kFrame / 10000;
  }
  // Puts the target at an offset from the aircraft.
  void PlaceTarget(SLong dx, SLong dy, SLong dz) {
    target_->World = {ac_->World.X + dx, ac_->World.Y + dy, ac_->World.Z + dz};
  }

  static SLong Signed(Angles a) { return AngleSigned(a); }

  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

}  // namespace simpletest
