#pragma once
// Shared by the tests of the simple executor's formation and attack routines: aircraft of the
// medium type (aerobatic class 1, flown by the simple executor) in combat, the routine run
// tick by tick as the executor runs it (intercept to the target first), and a probe for the
// gun burst.

#include <functional>

#include "ai/guns/gun_step.h"
#include "ai/routines/simple_routines.h"
#include "ai/support/combat_step_fixture.h"
#include "core/math_lib.h"
#include "world/aircraft_helpers.h"
#include "world/sim_thread.h"

namespace simpletest {

using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using movetest::TestAircraft;

using Routine = void (*)(AirStruc&);

// A gun burst leaves the re-fire countdown set (at least the routines' 100).
inline bool RefireSet(const AirStruc& ac) {
  return ac.stores.countdown > 0 || ac.weap.refire > 0;
}

class SimpleRoutineTest : public combattest::CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    medium_->PFields().MuzzleVelocity = 8000000;  // 800 m/s
  }
  // An RAF aircraft of the medium type at a place, in combat on the target in the manoeuvre at
  // its first step.
  TestAircraft* Attacker(UWord uid, Coords3D at, TestAircraft* target, int manoeuvre) {
    TestAircraft* ac = Make(medium_.get(), uid, kRaf, at);
    InCombat(*ac, target, manoeuvre);
    ac->ai.ManStep = 0;
    ac->ai.simpleacm = 1;
    return ac;
  }
  TestAircraft* Enemy(UWord uid, Coords3D at, const VehicleInit* type = nullptr) {
    return Make(type != nullptr ? type : fighter_.get(), uid, kLuftwaffe, at);
  }
  // The first of count unused UIDs.
  UWord NextUid(UWord count) {
    const UWord uid = nextUid_;
    nextUid_ = static_cast<UWord>(nextUid_ + count);
    return uid;
  }
  // One tick of the routine as the simple executor runs it: the intercept to the target, the
  // routine, then the heading turn of the bank.
  static void Tick(Routine routine, AirStruc& ac) {
    if (ac.ai.unfriendly != nullptr) ac.CalcRangeHdgPitch(ac.ai.unfriendly->World);
    routine(ac);
    ac.hdg = ANGLES(ac.hdg + ac.CalcRollTurnRate());
  }
  // Ticks until the manoeuvre changes or the limit; the ticks run.
  static int RunWhile(Routine routine, AirStruc& ac, int manoeuvre, int limit) {
    int n = 0;
    while (n < limit && ac.ai.manoeuvre == manoeuvre) {
      Tick(routine, ac);
      ++n;
    }
    return n;
  }
  // Whether FireGuns already sets the re-fire countdown; until it does, the burst assertions
  // cannot be made.
  bool GunsBuilt() {
    TestAircraft* probe = Make(medium_.get(), NextUid(1), kRaf, {0, kHeight, -900000});
    ai::FireGuns(*probe, 100, 1);
    const bool built = RefireSet(*probe);
    probe->stores.countdown = 0;
    probe->weap.refire = 0;
    return built;
  }

 private:
  UWord nextUid_ = 0x200;
};

}  // namespace simpletest
