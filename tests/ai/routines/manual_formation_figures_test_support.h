#pragma once
// Shared by the manual member routine tests: an aircraft with a model (so that its control
// requests are written) and a target ahead, one tick of a routine with the intercept cells
// pointing at the target as the executor leaves them, and the requests the tick raised.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ai/routines/acm_routines.h"
#include "ai/routines/control_requests.h"
#include "ai/routines/manual_routines.h"
#include "ai/support/assessment_test_support.h"
#include "ai/support/group_layout.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/damage/loss_hooks.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"

namespace membertest {

using assesstest::TestAircraft;
using Routine = void (*)(AirStruc&);

constexpr double kAnglePerRadian = 10430.378350470453;

// The 16-bit angle of a request's radians.
inline SLong AngleOf(float radians) {
  return static_cast<SLong>(std::lround(radians * kAnglePerRadian));
}

inline std::vector<AirStruc*>& BailedOut() {
  static std::vector<AirStruc*> list;
  return list;
}

class MemberTest : public assesstest::AssessmentTest {
 protected:
  void SetUp() override {
    AssessmentTest::SetUp();
    aircraft_helpers::ResetForTests();
    SetFrameTime(4);
    Math_Lib.ResetForTests();
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    BailedOut().clear();
    LossHooks loss = GetLossHooks();
    loss.bailOut = [](AirStruc& a, World&) { BailedOut().push_back(&a); };
    SetLossHooks(loss);
    ac_ = Make(Type(2, PT_Spitfire1A), 0x1300, assesstest::kRafSide, {0, kHigh, 0});
    target_ = Make(Type(2, PT_Bf109E4), 0x1400, assesstest::kLuftwaffeSide, {0, kHigh, 100000});
    Fight(*ac_, target_, MANOEUVRE_TURNINGFIGHT);
  }
  void TearDown() override {
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    loss_hooks::ResetForTests();
    AssessmentTest::TearDown();
  }

  // Well above the height hold-off, with room for the dives.
  static constexpr SLong kHigh = 300000;

  // The aircraft fights the target with the manoeuvre from its first step.
  static void Fight(TestAircraft& ac, TestAircraft* target, int manoeuvre) {
    ac.SetMoveCode(AUTO_COMBAT);
    ac.ai.unfriendly = target;
    if (target != nullptr) target->ai.attacker = &ac;
    ac.ai.manoeuvre = static_cast<UByte>(manoeuvre);
    ac.ai.ManStep = 0;
  }
  static ACMRecord& Rec(AirStruc& ac) { return *ai::ControlRecord(ac); }
  static bool Raised(AirStruc& ac, int flag) { return Rec(ac).Requested(flag); }

  // One tick: the requests of the last tick lowered (the model would have run them), the
  // intercept cells on the target, then the routine.
  static void Tick(Routine routine, AirStruc& ac) {
    Rec(ac).requests = 0;
    if (ac.ai.unfriendly != nullptr) ac.CalcRangeHdgPitch(ac.ai.unfriendly->World);
    routine(ac);
  }
  // Ticks until the manoeuvre changes or the limit; the ticks run.
  static int RunUntilChange(Routine routine, AirStruc& ac, int limit) {
    const int start = ac.ai.manoeuvre;
    for (int i = 1; i <= limit; ++i) {
      Tick(routine, ac);
      if (ac.ai.manoeuvre != start) return i;
    }
    return limit + 1;
  }

  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

}  // namespace membertest
