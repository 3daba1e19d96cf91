#pragma once
// Shared by the manual member routine tests: a fighter in combat with a target, ticked through
// one manual routine the way the manual executor does it (the intercept cells pointing at the
// target first), with the control-law record of its model read back after each tick. The
// requests are lowered before every tick, as the model's step lowers them.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "ai/routines/acm_routines.h"
#include "ai/routines/manual_routines.h"
#include "ai/support/combat_step_fixture.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"

namespace manualb {

using combattest::TestAircraft;

constexpr SLong kDt = 4;  // centiseconds a tick

// A 16-bit angle as the requests store it (signed radians).
inline float Radians(SLong angle) {
  return static_cast<float>(AngleSigned(ANGLES(angle)) * std::numbers::pi / 32768.0);
}

class ManualMembersTest : public combattest::CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    SetFrameTime(kDt);
    twin_ = movetest::MakeType(2);
    twin_->qavet_2EngineFighter = PT_Bf110C4;
    ac_ = Make(fighter_.get(), 11, combattest::kRaf, {0, combattest::kHeight, 0});
    target_ = Make(fighter_.get(), 12, combattest::kLuftwaffe,
                   {0, combattest::kHeight, 100000});  // 1 km ahead
    Engage(*ac_, target_);
  }

  // The aircraft fights the target (or nothing) in the manoeuvre's first step.
  static void Engage(TestAircraft& ac, TestAircraft* target, int manoeuvre = MANOEUVRE_SELECT) {
    combattest::CombatStepTest::InCombat(ac, target, manoeuvre);
    ac.ai.ManStep = 0;
    ac.SetTimer(0);
  }

  static ACMRecord& Record(AirStruc& ac) { return ac.fly.pModel->controlLaws; }
  static bool Raised(AirStruc& ac, int flag) { return Record(ac).Requested(flag); }

  // One tick of the routine: the requests lowered, the intercept cells on the target.
  static void Tick(AirStruc& ac, ai::AcmRoutine routine) {
    Record(ac).requests = 0;
    if (ac.ai.unfriendly != nullptr) ac.CalcRangeHdgPitch(ac.ai.unfriendly->World);
    routine(ac);
  }
  // Ticks until the manoeuvre or its step changes (at most limit ticks); the ticks taken.
  static int TicksUntilChange(AirStruc& ac, ai::AcmRoutine routine, int limit = 5000) {
    const UByte manoeuvre = ac.ai.manoeuvre;
    const UByte step = ac.ai.ManStep;
    for (int n = 1; n <= limit; ++n) {
      Tick(ac, routine);
      if (ac.ai.manoeuvre != manoeuvre || ac.ai.ManStep != step) return n;
    }
    return -1;
  }
  // Target to the left (negative x) or the right of the aircraft flying north.
  void PutTarget(SLong x, SLong y, SLong z) { target_->World = {x, y, z}; }

  std::unique_ptr<ComplexPlaneInit> twin_;
  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

}  // namespace manualb
