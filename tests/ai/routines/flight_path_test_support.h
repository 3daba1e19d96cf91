#pragma once
// Shared by the flight-path tests: the combat-step world with one aircraft of each class at
// hand, flying north and level at 300000 cm, and a way to make a type behave like a reference
// type for the plane-type flags.

#include <gtest/gtest.h>

#include "ai/support/combat_step_fixture.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"

namespace flightpathtest {

using combattest::kLuftwaffe;
using combattest::kRaf;
using movetest::TestAircraft;

class FlightPathTest : public combattest::CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    SetFrameTime(4);
    Intercept() = InterceptResults{};
  }
  void TearDown() override {
    Intercept() = InterceptResults{};
    CombatStepTest::TearDown();
  }
  // A fighter at the origin's height, fighting (AUTO_COMBAT: it steers at full rates), its
  // model in sea-level air.
  TestAircraft* Fighter(UWord uid = 100, Coords3D at = {0, combattest::kHeight, 0}) {
    TestAircraft* ac = Make(fighter_.get(), uid, kRaf, at);
    ac->SetMoveCode(AUTO_COMBAT);
    ac->fly.pModel->AmbDensity = kSeaLevelDensity;
    return ac;
  }
  static constexpr float kSeaLevelDensity = 0.0001225f;
};

// The reference-type index whose code the plane-type flags give (-1 none).
inline int ReferenceIndexOfCode(int code) {
  for (int i = 0; ReferenceTypeName(i) != nullptr; ++i) {
    if (ReferenceTypeCode(i) == code) return i;
  }
  return -1;
}

}  // namespace flightpathtest
