#pragma once
// Shared by the tests of the manual executor's routines: the assessment fixture's small world
// (fighters and bombers of chosen plane types, radio calls recorded, ground height and random
// draws set by the test) with the engagement state reset, and readers of the control-law record
// the routines write their requests into.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/engagement/engagement.h"
#include "ai/routines/manual_routines.h"
#include "ai/support/assessment_test_support.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"

namespace manualtest {

using assesstest::kHeight;
using assesstest::kLuftwaffeSide;
using assesstest::kRafSide;
using assesstest::TestAircraft;

// The reference types the fixture's plane types stand for.
constexpr SLong kBf110 = PT_Bf110C4;
constexpr SLong kSpitfire = PT_Spitfire1A;
constexpr SLong kJu87 = PT_Ju87B2;
constexpr SLong kBomber = PT_Do17;

class ManualTest : public assesstest::AssessmentTest {
 protected:
  void SetUp() override {
    AssessmentTest::SetUp();
    saved_ = TLX_Values;
    debug_trace::ResetForTests();
    ai::ResetEngagementForTests();
    SetFrameTime(kTick);
    route_ = AddWaypoint({0, kHeight, 5000000});
    AddWaypoint({0, kHeight, 9000000});
  }
  void TearDown() override {
    TLX_Values = saved_;
    ai::ResetEngagementForTests();
    AssessmentTest::TearDown();
  }

  // An aircraft in combat at a point, flying north level, skill 100, its model in the air.
  TestAircraft* Plane(SLong aerobatic, SLong reference, int side, Coords3D at, UByte manoeuvre) {
    TestAircraft* ac = Make(Type(aerobatic, reference), nextUid_++, side, at);
    ac->SetMoveCode(AUTO_COMBAT);
    ac->ai.manoeuvre = manoeuvre;
    ac->ai.ManStep = 0;
    ac->fly.pModel->Speed = 100.0f;
    ac->waypoint = route_;
    return ac;
  }
  TestAircraft* Fighter(int side, Coords3D at, UByte manoeuvre = MANOEUVRE_SELECT) {
    return Plane(2, kSpitfire, side, at, manoeuvre);
  }
  // The attacker's target, both links kept as SetUnfriendly keeps them.
  static void Target(TestAircraft& ac, TestAircraft* target) { ai::SetUnfriendly(&ac, target); }

  static ACMRecord& Laws(TestAircraft& ac) { return ac.fly.pModel->controlLaws; }
  static bool Raised(TestAircraft& ac, int flag) { return Laws(ac).Requested(flag); }
  // The pitch and bank of the last requests, as 16-bit angles.
  static SLong PitchAsked(TestAircraft& ac) { return Angle(Laws(ac).CtrlPitch); }
  static SLong RollAsked(TestAircraft& ac) { return Angle(Laws(ac).CtrlRoll); }
  static SLong Angle(float radians) {
    return static_cast<SLong>(std::lround(radians * 32768.0 / 3.14159265358979));
  }
  // Lowers every request, as the model's step does.
  static void ModelStep(TestAircraft& ac) { Laws(ac).requests = 0; }

  // Runs the routine n times (one world tick each, the requests taken by the model between).
  template <class Routine>
  static void Run(TestAircraft& ac, Routine routine, int n) {
    for (int i = 0; i < n; ++i) {
      ModelStep(ac);
      routine(ac);
    }
  }

  static constexpr SLong kTick = 4;  // centiseconds
  UWord nextUid_ = 0x2100;
  WayPoint* route_ = nullptr;
  TLXValues saved_;
};

}  // namespace manualtest
