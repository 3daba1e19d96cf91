#pragma once
// Shared by the manual executor's closed loops: fighters of built-in types flying their built-in
// flight models (as a fresh installation builds them) in the manual tests' small world, put into
// combat on each other, and the hooks those models replace given back after each test. A target
// can fly its own model under the test autopilot (a straight-and-level hold) or be moved
// straight and level by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../flight/test_autopilot.h"
#include "ai/combat/air_combat.h"
#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "core/math_lib.h"
#include "manual_test_support.h"
#include "saved_hooks.h"
#include "sim/damage/loss_hooks.h"
#include "world/flight_hooks.h"

namespace manualloop {

using manualtest::kLuftwaffeSide;
using manualtest::kRafSide;

constexpr SLong kTick = 4;  // centiseconds a world tick

// The Maxvel of a built-in type, as its type record gives it (vel_ units).
inline SLong MaxvelOf(ReferenceType index) {
  ComplexPlaneInit type(index);
  type.SetDefaults();
  type.InitFromBuiltIn(*BuiltInTypeRecords(index), "");
  return type.Maxvel();
}

// The aircraft whose pilots left them (the loss hook's bail-out), in order.
inline std::vector<AirStruc*>& BailedOut() {
  static std::vector<AirStruc*> bailed;
  return bailed;
}

class ManualLoopTest : public manualtest::ManualTest {
 protected:
  void SetUp() override {
    ManualTest::SetUp();
    // Seeded: every run draws the same random numbers.
    Math_Lib.ResetForTests();
    BailedOut().clear();
  }
  void TearDown() override {
    BailedOut().clear();
    ManualTest::TearDown();
  }

  // The models' environment: the model step of the AI-flown aircraft through the model, and
  // a pilot's bail-out recorded instead of launched. Call after the trial aircraft are built
  // (building one installs the models' hooks).
  static void ModelHooks() {
    FlightHooks flight = GetFlightHooks();
    flight.frameStep = FrameStep;
    SetFlightHooks(flight);
    LossHooks loss = GetLossHooks();
    loss.bailOut = [](AirStruc& aircraft, World&) { BailedOut().push_back(&aircraft); };
    SetLossHooks(loss);
  }

  // A trial aircraft in the fight: its identity, side, skill, the route and the manoeuvre at
  // its first step with no countdown.
  void InCombat(AirStruc& ac, UWord uid, int side, UByte skill, int manoeuvre) {
    ac.uniqueID.count = uid;
    ac.SetNationality(side);
    ac.SetMoveCode(AUTO_COMBAT);
    ac.waypoint = route_;
    ac.ai.combatskill = skill;
    ac.ai.morale = 100;
    ac.ai.manoeuvre = static_cast<UByte>(manoeuvre);
    ac.ai.ManStep = 0;
    ac.SetTimer(0);
  }
  // A trial aircraft flying its route, not fighting.
  void OnRoute(AirStruc& ac, UWord uid, int side) {
    ac.uniqueID.count = uid;
    ac.SetNationality(side);
    ac.SetMoveCode(AUTO_FOLLOWWP);
    ac.waypoint = route_;
    ac.ai.combatskill = 100;
    ac.ai.morale = 100;
  }

  // One combat step of the aircraft (the routine, the model step, the gun step), then the gun
  // re-fire countdown run down as the movement code runs it.
  void CombatTick(AirStruc& ac) {
    air_combat::AirCombat(ac, world_);
    const SLong left = SLong{ac.stores.countdown} - kTick;
    ac.stores.countdown = static_cast<UWord>(std::max<SLong>(left, 0));
  }

  // The item moved straight and level along its velocity for one tick.
  static void MoveStraight(AirStruc& target) {
    target.World.X += target.vel_x * kTick / 10000;
    target.World.Y += target.vel_y * kTick / 10000;
    target.World.Z += target.vel_z * kTick / 10000;
  }

  static double Distance(const AirStruc& a, const AirStruc& b) {
    const double dx = static_cast<double>(a.World.X) - b.World.X;
    const double dy = static_cast<double>(a.World.Y) - b.World.Y;
    const double dz = static_cast<double>(a.World.Z) - b.World.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

}  // namespace manualloop
