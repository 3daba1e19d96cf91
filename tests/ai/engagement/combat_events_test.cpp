// The fight's events told to the observer where the AI decides them: the sweep's sighting, the
// engagement with its manoeuvre, and the break-off of an aircraft left without its target.

#include "ai/engagement/combat_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "perception_test_support.h"
#include "world/manoeuvre.h"

namespace ai::combat_events {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Event. The uids print in hex; the stream keeps its base, so it is set back to decimal before
// the manoeuvre.
void PrintTo(const Event& e, std::ostream* os) {
  *os << "{kind " << static_cast<int>(e.kind) << ", " << std::hex << e.who << " -> " << e.whom
      << std::dec << ", manoeuvre " << e.manoeuvre << "}";
}
}  // namespace ai::combat_events

namespace {

using namespace perceptest;
using ai::combat_events::Event;
using ai::combat_events::Kind;

// One list shared by the observer and the tests: the lambda in SetUp captures nothing and reaches
// the list through this function.
std::vector<Event>& Seen() {
  static std::vector<Event> events;
  return events;
}

class CombatEventsTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    // The static list outlives a test, so the events of the test before are dropped here.
    Seen().clear();
    ai::combat_events::SetObserver([](const Event& e) { Seen().push_back(e); });
  }
  void TearDown() override {
    ai::combat_events::ResetForTests();
    PerceptionTest::TearDown();
  }
  static bool In(UWord uid, const std::vector<TestAircraft*>& group) {
    for (const TestAircraft* ac : group) {
      if (ac->UID() == uid) return true;
    }
    return false;
  }
};

TEST_F(CombatEventsTest, TheSweepTellsOfTheSightingItsReportNames) {
  const auto raf = FlightAbreast(kRaf, 0, 0);
  const auto luft = FlightAbreast(kLuft, 800000, Deg(180));
  // The Z test ends the loop once the groups have passed each other; without it a sighting that
  // never comes would hang the test.
  while (luft[0]->World.Z > raf[0]->World.Z && CallsOf(95).empty()) {
    for (auto* group : {&raf, &luft}) {
      for (TestAircraft* ac : *group) {
        // One step of 0.04 s: at 110 m/s the speed is 1100000 and the step 440 units, or 4.4 m.
        // The product is taken first, since 4 / 10000 alone is 0 in whole numbers.
        ac->World.X += ac->vel_x * 4 / 10000;
        ac->World.Z += ac->vel_z * 4 / 10000;
      }
    }
    ai::AITick();
  }
  // Both lists must hold something before front() is read below, hence ASSERT and not EXPECT.
  ASSERT_FALSE(CallsOf(95).empty()) << "no sighting before the groups passed";
  ASSERT_FALSE(Seen().empty());
  const Event& first = Seen().front();
  EXPECT_EQ(first.kind, Kind::Sighting);
  // The eye is the one that reports, and it saw one of the other side.
  EXPECT_EQ(first.who, CallsOf(95).front().caller->UID());
  // Either side may be the first to see the other, so both pairings pass; two aircraft of one side
  // do not.
  EXPECT_TRUE((In(first.who, raf) && In(first.whom, luft)) ||
              (In(first.who, luft) && In(first.whom, raf)))
      << std::hex << first.who << " sees " << first.whom;
  const long sightings = std::count_if(Seen().begin(), Seen().end(),
                                       [](const Event& e) { return e.kind == Kind::Sighting; });
  EXPECT_EQ(sightings, 1);
}

TEST_F(CombatEventsTest, EngagementsCarryTheManoeuvreAndALostTargetIsABreakOff) {
  TestAircraft* a = Plane(kRaf, {0, 300000, 0});
  TestAircraft* t = Plane(kLuft, {0, 300000, 100000});
  TestAircraft* u = Plane(kLuft, {0, 300000, 120000});
  a->SetMoveCode(AUTO_FOLLOWWP);

  ai::SetEngage(a, t, MANOEUVRE_SCISSORS, 0, 0);
  // The same target with another manoeuvre is told again as an engagement of its own.
  ai::SetEngage(a, t, MANOEUVRE_BREAKTURN, 0, 0);
  // A change of target is no break-off; losing the target is, once.
  ai::SetUnfriendly(a, u);
  ai::ResumeFollowWP(a);
  // The first call has already dropped u, so this one and the null target after it find nothing to
  // lose and add no event.
  ai::ResumeFollowWP(a);
  ai::SetUnfriendly(a, nullptr);

  const std::vector<Event> expected = {
      {Kind::Engagement, a->UID(), t->UID(), MANOEUVRE_SCISSORS},
      {Kind::Engagement, a->UID(), t->UID(), MANOEUVRE_BREAKTURN},
      {Kind::BreakOff, a->UID(), u->UID(), 0},
  };
  // Comparing the whole list checks the order too, and that the change from t to u left no event.
  EXPECT_EQ(Seen(), expected);
}

TEST_F(CombatEventsTest, BreakingOffOntoTheLeadersFightIsOneBreakOff) {
  TestAircraft* leader = Plane(kRaf, {0, 300000, 0});
  TestAircraft* wing = Plane(kRaf, {3000, 300000, 0});
  Flight({leader, wing});
  TestAircraft* t = Plane(kLuft, {0, 300000, 100000});
  TestAircraft* other = Plane(kLuft, {0, 300000, 900000});
  ai::SetEngage(wing, t, MANOEUVRE_SCISSORS, 0, 0);
  // Written straight into the field, so the leader's target raises no event of its own.
  leader->ai.unfriendly = other;
  Seen().clear();

  // A wingman sent off its target takes over the leader's. The event names t, the target given up,
  // and no engagement is told for the new one.
  ai::SetEngage(wing, nullptr, 0, 0, 0);
  ASSERT_EQ(wing->ai.unfriendly, other);
  leader->ai.unfriendly = nullptr;
  ai::SetEngage(wing, nullptr, 0, 0, 0);
  ASSERT_EQ(wing->ai.unfriendly, nullptr);

  const std::vector<Event> expected = {
      {Kind::BreakOff, wing->UID(), t->UID(), 0},
      {Kind::BreakOff, wing->UID(), other->UID(), 0},
  };
  EXPECT_EQ(Seen(), expected);
}

}  // namespace
