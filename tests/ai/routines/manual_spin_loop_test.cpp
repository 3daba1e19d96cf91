// Closed loop: an AI Spitfire of the lowest skill, put into a spin in its real flight model,
// is taken into spin recovery by the combat step, recovers, and flies level again.

#include <gtest/gtest.h>

#include <cmath>

#include "../../flight/test_autopilot.h"
#include "ai/combat/air_combat.h"
#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "manual_test_support.h"
#include "saved_hooks.h"
#include "world/flight_hooks.h"

namespace {

using namespace manualtest;

class SpinLoopTest : public ManualTest {};

// The spin: both inboard wing sections far beyond the Spitfire's 18.25 degrees (the air from
// 50 degrees below the nose) and a yaw rate of 115 degrees a second, far beyond its 8.
TEST_F(SpinLoopTest, ASpitfireOfSkill0RecoversFromASpinAndFliesLevel) {
  SavedHooks saved;
  TLX_Values.Do_You_Want_AI_AC_To_Spin = true;
  trials::TrialAircraft plane(PT_Spitfire1A, 2438.4f, 60.0f);
  FlightHooks flight = GetFlightHooks();
  flight.frameStep = FrameStep;
  SetFlightHooks(flight);

  AirStruc& ac = plane.aircraft();
  Model& m = plane.model();
  ac.uniqueID.count = 0x2300;
  ac.SetNationality(kRafSide);
  ac.SetMoveCode(AUTO_COMBAT);
  ac.waypoint = route_;
  ac.ai.combatskill = 0;
  ac.ai.morale = 100;
  ac.ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  ac.ai.ManStep = 1;
  ac.SetTimer(2000);
  // A bomber 5 km off keeps the aircraft in the fight.
  TestAircraft* enemy = Plane(0, kBomber, kLuftwaffeSide,
                              {ac.World.X, ac.World.Y, ac.World.Z + 500000}, MANOEUVRE_SELECT);
  ai::SetUnfriendly(&ac, enemy);

  m.Vel = {0.0f, -46.0f, 38.6f};
  m.RotVel = {0.0f, 0.02f, 0.0f};
  FrameStep(ac);
  ASSERT_NE(m.Spinning, 0) << "the model did not spin";

  air_combat::AirCombat(ac, world_);
  ASSERT_EQ(ac.ai.manoeuvre, MANOEUVRE_SPINRECOVERY);

  // Out of the spin within the skill's delay and the recovery's countdown.
  SLong t = kTick;
  while (ac.ai.manoeuvre == MANOEUVRE_SPINRECOVERY && t <= 200 + 500 + kTick) {
    EXPECT_FALSE(ai::TooLow(ac)) << "at " << t << " cs";
    air_combat::AirCombat(ac, world_);
    t += kTick;
  }
  EXPECT_NE(ac.ai.manoeuvre, MANOEUVRE_SPINRECOVERY);
  EXPECT_LE(t, 200 + 500 + kTick);

  // Then level within the transition's tolerance (909 at skill 0) and no second spin.
  bool level = false;
  for (SLong s = 0; s < 1000; s += kTick) {
    air_combat::AirCombat(ac, world_);
    EXPECT_NE(ac.ai.manoeuvre, MANOEUVRE_SPINRECOVERY) << "spun again at " << s << " cs";
    EXPECT_EQ(m.Spinning, 0);
    EXPECT_FALSE(ai::TooLow(ac)) << "at " << s << " cs";
    if (std::abs(AngleSigned(ac.pitch)) < 909 && std::abs(AngleSigned(ac.roll)) < 909) {
      level = true;
    }
    if (HasFailure()) break;
  }
  EXPECT_TRUE(level);
  ai::SetUnfriendly(&ac, nullptr);
}

}  // namespace
