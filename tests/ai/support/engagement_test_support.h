#pragma once
// Shared by the engagement tests: the assessment fixture with the aircraft list threaded
// through the aircraft made, the known-aircraft table, the engagement's counts and the
// diagnostics reset, and helpers for flights, groups and the random draws.

#include <vector>

#include "ai/engagement/engagement.h"
#include "ai/engagement/known_aircraft.h"
#include "assessment_test_support.h"
#include "core/debug_trace.h"
#include "selection_test_support.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/transients/transient_item.h"
#include "sim/host/world_tick.h"
#include "world/mobile_lists.h"
#include "world/player_aircraft.h"

namespace engagetest {

using assesstest::Calls;
using assesstest::Ground;
using assesstest::kHeight;
using assesstest::kLuftwaffeSide;
using assesstest::kRafSide;
using movetest::TestAircraft;
using seltest::PickValue;
using seltest::QueueDraws;

class EngagementFixture : public assesstest::AssessmentTest {
 public:
  void SetUp() override {
    AssessmentTest::SetUp();
    debug_trace::ResetForTests();
    known_aircraft::ResetForTests();
    mobile_lists::ResetForTests();
    ai::ResetEngagementForTests();
    world_tick::ResetForTests();
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
    Manual_Pilot.controlmode = 0;
  }
  void TearDown() override {
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
    Manual_Pilot.controlmode = 0;
    mobile_lists::ResetForTests();
    known_aircraft::ResetForTests();
    ai::ResetEngagementForTests();
    AssessmentTest::TearDown();
  }

  // An aircraft of the type on the aircraft list at 100 m/s, its flight model too.
  TestAircraft* Plane(const VehicleInit* type, int side, Coords3D at) {
    TestAircraft* ac = Make(type, nextUid_++, side, at);
    ac->fly.pModel->Speed = 100.0f;
    ac->vel_ = 1000000;
    ac->nextmobile = MobileItem::ACList;
    MobileItem::ACList = ac;
    return ac;
  }
  TestAircraft* Spitfire(int side, Coords3D at = {0, kHeight, 0}) {
    return Plane(Type(2, PT_Spitfire1A), side, at);
  }
  TestAircraft* Dornier(int side, Coords3D at = {0, kHeight, 0}) {
    return Plane(Type(0, PT_Do17), side, at);
  }
  // A flight of n fighters led by the first, 100 m apart along X.
  std::vector<TestAircraft*> FighterFlight(int side, int n, Coords3D at) {
    std::vector<TestAircraft*> f;
    for (int i = 0; i < n; ++i) f.push_back(Spitfire(side, {at.X + 10000 * i, at.Y, at.Z}));
    Flight(f);
    return f;
  }
  // The aircraft are known to the AI (the table draws random numbers: call before queueing).
  static void Know(std::initializer_list<AirStruc*> aircraft) {
    for (AirStruc* ac : aircraft) known_aircraft::Add(ac);
  }
  // The aircraft targets the other, with the back link.
  static void Target(AirStruc& ac, AirStruc& target, int movecode = AUTO_COMBAT) {
    ai::SetUnfriendly(&ac, &target);
    ac.SetMoveCode(movecode);
  }

  UWord nextUid_ = 0x1400;
};

}  // namespace engagetest
