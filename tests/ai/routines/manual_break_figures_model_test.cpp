// The follow-the-leader barrel roll flown through a built-in flight model: the requests of the
// routine are the only controls, and the model's step moves the aircraft.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../../flight/test_autopilot.h"
#include "ai/routines/manual_routines.h"
#include "world/aircraft_helpers.h"
#include "world/manoeuvre.h"

namespace {

constexpr SLong kDt = 4;

SLong Roll(const AirStruc& ac) {
  return AngleSigned(ac.roll);
}

// A Spitfire at 3,000 m and 140 m/s banks 60 degrees, rolls back through level and on with the
// aileron held and full pull, and ends within 5 degrees of the opposite 60 degrees, or on its
// 1500 cs timer; the model stays sound and the aircraft in the air.
TEST(ManualMembersModelTest, FollowTheLeaderBarrelRollFliesThroughTheModel) {
  for (float bank : {0.0f, -20.0f}) {
    SCOPED_TRACE(bank);
    trials::TrialAircraft plane(PT_Spitfire1A, 3000.0f, 140.0f, false, bank);
    AirStruc& ac = plane.aircraft();
    SetFrameTime(kDt);
    ac.ai.manoeuvre = MANOEUVRE_HIGBARRELROLL;
    ac.ai.ManStep = 0;
    const SLong side = bank < 0.0f ? -1 : 1;
    bool reachedBank = false;
    bool passedLevel = false;
    bool pastVertical = false;
    int ticks = 0;
    while (ac.ai.manoeuvre == MANOEUVRE_HIGBARRELROLL && ticks < 1000) {
      ai::manual::FollowTheLeaderBarrelRoll(ac);
      ++ticks;
      if (ac.ai.manoeuvre != MANOEUVRE_HIGBARRELROLL) break;
      if (ac.ai.ManStep >= 2) reachedBank = true;
      if (reachedBank && Roll(ac) * side <= 0) passedLevel = true;
      if (ac.ai.ManStep == 3) pastVertical = true;
      ACMBase(plane.model(), ac);
      ASSERT_TRUE(std::isfinite(plane.model().Pos.y));
      ASSERT_GT(plane.HeightM(), 1500.0f);
    }
    EXPECT_EQ(ac.ai.manoeuvre, MANOEUVRE_TRANSITION);
    EXPECT_TRUE(reachedBank);
    EXPECT_TRUE(passedLevel);
    if (ticks < 1500 / kDt) {
      EXPECT_TRUE(pastVertical);
      EXPECT_LT(std::abs(AngleSigned(ANGLES(Roll(ac) + 10923 * side))), 909) << ticks;
    } else {
      EXPECT_EQ(ticks, 1500 / kDt);
    }
  }
}

}  // namespace
