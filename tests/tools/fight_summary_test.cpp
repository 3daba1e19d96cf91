// The headless battle's fight in figures: bursts, hits, losses and bail-outs per side, and the
// fight's first sighting and last loss.

#include "fight_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using simtool::FightSummary;
using simtool::kSideLuftwaffe;
using simtool::kSideRaf;

// Two Spitfires (0x1301, 0x1302) and two Bf 109s (0x1401, 0x1402), as the run finds them at the
// start.
FightSummary TwoAgainstTwo() {
  FightSummary s;
  s.Aircraft(0x1301, kSideRaf);
  s.Aircraft(0x1302, kSideRaf);
  s.Aircraft(0x1401, kSideLuftwaffe);
  s.Aircraft(0x1402, kSideLuftwaffe);
  return s;
}

TEST(FightSummaryTest, NothingHappenedPrintsDashes) {
  const FightSummary s = TwoAgainstTwo();
  const std::vector<std::string> expected = {
      "side RAF aircraft 2 bursts 0 hits 0 lost 0 bailed-out 0",
      "side Luftwaffe aircraft 2 bursts 0 hits 0 lost 0 bailed-out 0", "fight - -"};
  EXPECT_EQ(s.Lines(), expected);
}

TEST(FightSummaryTest, BurstsAreRunsOfFireEventsPerAircraft) {
  FightSummary s = TwoAgainstTwo();
  // 0x1401: two guns firing every tick for a second, then a pause of exactly the gap (one burst
  // still), then a pause longer than the gap (a second burst).
  for (long t = 100; t < 125; ++t) {
    s.Fire(t, 0x1401);
    s.Fire(t, 0x1401);
  }
  s.Fire(124 + FightSummary::kBurstGap, 0x1401);
  s.Fire(124 + 2 * FightSummary::kBurstGap + 1, 0x1401);
  // 0x1402 fires in the same ticks as 0x1401: a burst of its own.
  s.Fire(100, 0x1402);
  // 0x1301 fires once; an aircraft nobody knows is counted nowhere.
  s.Fire(500, 0x1301);
  s.Fire(500, 0x1999);
  const std::vector<std::string> lines = s.Lines();
  EXPECT_EQ(lines[0], "side RAF aircraft 2 bursts 1 hits 0 lost 0 bailed-out 0");
  EXPECT_EQ(lines[1], "side Luftwaffe aircraft 2 bursts 3 hits 0 lost 0 bailed-out 0");
}

TEST(FightSummaryTest, HitsCountOnlyRoundsOnTheOtherSidesAircraft) {
  FightSummary s = TwoAgainstTwo();
  struct Case {
    UWord target;
    UWord by;
  };
  const Case cases[] = {
      {0x1301, 0x1401},  // counted for the Luftwaffe
      {0x1302, 0x1402},  // counted for the Luftwaffe
      {0x1401, 0x1302},  // counted for the RAF
      {0x1302, 0x1301},  // friendly fire: nowhere
      {0x1301, 0x0000},  // nobody known: nowhere
      {0x0500, 0x1401},  // a ground target: nowhere
  };
  for (const Case& c : cases) s.Hit(c.target, c.by);
  const std::vector<std::string> lines = s.Lines();
  EXPECT_EQ(lines[0], "side RAF aircraft 2 bursts 0 hits 1 lost 0 bailed-out 0");
  EXPECT_EQ(lines[1], "side Luftwaffe aircraft 2 bursts 0 hits 2 lost 0 bailed-out 0");
}

TEST(FightSummaryTest, LossesAndBailOutsCountEachAircraftOnceAndDateTheFight) {
  FightSummary s = TwoAgainstTwo();
  s.Sighting(612);
  s.Sighting(700);
  s.Loss(900, 0x1301);
  s.BailOut(0x1301);
  s.BailOut(0x1301);  // the second man out of the same aircraft
  s.Loss(5000, 0x1402);
  s.Loss(6000, 0x1402);  // booked again: neither a second loss nor a later end
  s.Loss(7000, 0x1999);  // nobody known
  const std::vector<std::string> expected = {
      "side RAF aircraft 2 bursts 0 hits 0 lost 1 bailed-out 1",
      "side Luftwaffe aircraft 2 bursts 0 hits 0 lost 1 bailed-out 0", "fight 612 5000"};
  EXPECT_EQ(s.Lines(), expected);
}

TEST(FightSummaryTest, AnAircraftKeepsTheSideItWasFirstKnownWith) {
  FightSummary s = TwoAgainstTwo();
  s.Aircraft(0x1301, kSideLuftwaffe);
  s.Aircraft(0x1500, 3);  // neither side: known, counted nowhere
  EXPECT_EQ(s.SideOf(0x1301), kSideRaf);
  EXPECT_EQ(s.SideOf(0x1500), 3);
  EXPECT_EQ(s.SideOf(0x1999), 0);
  s.Loss(10, 0x1500);
  const std::vector<std::string> lines = s.Lines();
  EXPECT_EQ(lines[0], "side RAF aircraft 2 bursts 0 hits 0 lost 0 bailed-out 0");
  EXPECT_EQ(lines[1], "side Luftwaffe aircraft 2 bursts 0 hits 0 lost 0 bailed-out 0");
}

}  // namespace
