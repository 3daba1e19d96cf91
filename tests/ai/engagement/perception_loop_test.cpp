// The whole loop: two groups of four fly at each other and the AI's tick, through the sweep,
// makes one of them report the other and its leader decide.

#include <gtest/gtest.h>

#include "perception_test_support.h"

namespace {

using namespace perceptest;

class SightingLoopTest : public PerceptionTest {
 protected:
  // One world tick (40 ms): everything moves by its velocity, then the AI ticks.
  void Tick() {
    for (auto& ac : aircraft_) {
      ac->World.X += ac->vel_x * 4 / 10000;
      ac->World.Y += ac->vel_y * 4 / 10000;
      ac->World.Z += ac->vel_z * 4 / 10000;
    }
    ai::AITick();
  }
};

TEST_F(SightingLoopTest, HeadOnGroupsSeeEachOtherBeforeTheyPassAndTheLeaderDecides) {
  // After the merge with the AI's tick, the decision flow and the group queries.
  for (int seed = 1; seed <= 10; ++seed) {
    known_aircraft::ResetForTests();
    ai::Art_Int = ai::ArtInt{};
    Calls().clear();
    Taken().clear();
    Math_Lib.ResetForTests();
    for (int i = 0; i < seed * 17; ++i) Rnd();
    const auto raf = FlightAbreast(kRaf, 0, 0);
    const auto luft = FlightAbreast(kLuft, 800000, Deg(180));
    bool reported = false;
    SLong decision = 0;
    while (luft[0]->World.Z > raf[0]->World.Z && decision == 0) {
      Tick();
      reported = reported || !CallsOf(95).empty();
      decision = DecisionSent();
    }
    EXPECT_TRUE(reported) << "seed " << seed;
    EXPECT_TRUE(decision == SLong(ai::Decision::DecideTopCover) ||
                decision == SLong(ai::Decision::SetUpEngageFormation))
        << "seed " << seed << " decision " << decision;
  }
}

}  // namespace
