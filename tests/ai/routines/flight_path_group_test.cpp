// The group tests (idle, a friend fighting near), the group's formation attack, and the
// wingman's watch on attackers of itself and its leader.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/routines/group_threat.h"
#include "flight_path_test_support.h"
#include "world/manoeuvre.h"
#include "world/player_aircraft.h"

namespace flightpathtest {
namespace {

using routetest::Radios;

// The script expected when the wingman breaks for its own attacker; the last but one test requires
// a different one for the leader's attacker.
constexpr SLong kBreakingCall = 50333029;

// A group of two flights: the leader and its wingman, and a second flight of one aircraft
// 2 km to the east that follows the group's first aircraft. All fly north.
class GroupTest : public FlightPathTest {
 protected:
  void SetUp() override {
    FlightPathTest::SetUp();
    lead_ = Make(fighter_.get(), 800, kRaf, {0, combattest::kHeight, 0});
    wing_ = Make(fighter_.get(), 801, kRaf, {5000, combattest::kHeight, -5000});
    JoinFlight(*lead_, *wing_);
    second_ = Make(fighter_.get(), 802, kRaf, {200000, combattest::kHeight, 0});
    // The second flight is linked by hand, in both directions: leadflight leads up to the group's
    // first aircraft and nextflight down from it, so the group can be walked from any member.
    second_->formation = 1;
    second_->fly.leadflight = lead_;
    lead_->fly.nextflight = second_;
  }
  TestAircraft* lead_ = nullptr;
  TestAircraft* wing_ = nullptr;
  TestAircraft* second_ = nullptr;
};

// Being in AUTO_COMBAT is not enough to count as fighting: watching, covering and going home leave
// the group idle, while SELECT, with no manoeuvre chosen yet, already counts.
TEST_F(GroupTest, GroupIdleUnlessAMemberReallyFights) {
  struct Case {
    UByte movecode;
    int manoeuvre;
    bool idle;
  };
  const Case cases[] = {
      {AUTO_FOLLOWWP, MANOEUVRE_TURNINGFIGHT, true}, {AUTO_COMBAT, MANOEUVRE_TURNINGFIGHT, false},
      {AUTO_COMBAT, MANOEUVRE_SELECT, false},        {AUTO_COMBAT, MANOEUVRE_LOOKROUND, true},
      {AUTO_COMBAT, MANOEUVRE_WELDEDWINGMAN, true},  {AUTO_COMBAT, MANOEUVRE_TOPCOVER, true},
      {AUTO_COMBAT, MANOEUVRE_DIVEFORHOME, true},    {AUTO_COMBAT, MANOEUVRE_GOHOME, true},
      {AUTO_COMBAT, MANOEUVRE_CLIMBFORHOME, true},   {AUTO_COMBAT, MANOEUVRE_STRAIGHTDIVE, true},
  };
  for (const Case& c : cases) {
    // The second flight is the one fighting; asked from the first flight's wingman.
    second_->SetMoveCode(c.movecode);
    second_->ai.manoeuvre = static_cast<UByte>(c.manoeuvre);
    EXPECT_EQ(ai::GroupIdle(*wing_), c.idle) << c.manoeuvre;
    // The fighting aircraft asks about its own group here, so the answer must include the asker
    // itself.
    EXPECT_EQ(ai::GroupIdle(*second_), c.idle) << c.manoeuvre;
  }
}

// The limit is strict: 399999 cm is near and 400000 is not. The last two cases are well inside it
// and fail on the manoeuvre and on the movecode.
TEST_F(GroupTest, FriendFightingNearWithin4Km) {
  struct Case {
    SLong eastOfWingman;
    UByte movecode;
    int manoeuvre;
    bool none;
  };
  const Case cases[] = {
      {399999, AUTO_COMBAT, MANOEUVRE_TURNINGFIGHT, false},
      {400000, AUTO_COMBAT, MANOEUVRE_TURNINGFIGHT, true},
      {100000, AUTO_COMBAT, MANOEUVRE_TOPCOVER, true},
      {100000, AUTO_FOLLOWWP, MANOEUVRE_TURNINGFIGHT, true},
  };
  for (const Case& c : cases) {
    // Moved along X only, at the wingman's height and Z, so the distance is exactly the number in
    // the case.
    second_->World = {wing_->World.X + c.eastOfWingman, combattest::kHeight, wing_->World.Z};
    second_->SetMoveCode(c.movecode);
    second_->ai.manoeuvre = static_cast<UByte>(c.manoeuvre);
    EXPECT_EQ(ai::NoFriendFightingNear(*wing_), c.none) << c.eastOfWingman << " " << c.manoeuvre;
  }
}

TEST_F(GroupTest, AttackFormGoesToEveryMemberNotForcedToTopCover) {
  second_->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  // A value that neither call below sets, so finding it again proves that the aircraft was passed
  // over.
  second_->ai.attackform = 9;
  ai::SetGroupAttackForm(*wing_, 3);
  EXPECT_EQ(lead_->ai.attackform, 3);
  EXPECT_EQ(wing_->ai.attackform, 3);
  EXPECT_EQ(second_->ai.attackform, 9);
  second_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
  // Started from the second flight this time, and still reaching the leader; once its manoeuvre
  // has changed, the second aircraft takes the order too.
  ai::SetGroupAttackForm(*second_, 0);
  EXPECT_EQ(lead_->ai.attackform, 0);
  EXPECT_EQ(second_->ai.attackform, 0);
}

// ---- The wingman's watch ----

class WingmanWatchTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    lead_->SetMoveCode(AUTO_COMBAT);
    wing_->SetMoveCode(AUTO_COMBAT);
    wing_->ai.manoeuvre = MANOEUVRE_WELDEDWINGMAN;
    // The enemy starts 9 km behind the leader, far outside the 1.5 km at which the watch reacts,
    // until a test moves it with Attack.
    enemy_ = Make(fighter_.get(), 810, kLuftwaffe, {0, combattest::kHeight, -900000});
    Radios().clear();
  }
  // The enemy at a distance and bearing (from north) of the aircraft, attacking it.
  void Attack(TestAircraft& victim, SLong distance, double bearingDeg) {
    const double r = bearingDeg * 3.14159265358979 / 180.0;
    // Sine goes to X and cosine to Z because bearings run from north: 50000 at 180 degrees puts
    // the enemy 50000 south of the victim, dead astern of an aircraft flying north.
    enemy_->World = {victim.World.X + static_cast<SLong>(distance * std::sin(r)),
                     combattest::kHeight,
                     victim.World.Z + static_cast<SLong>(distance * std::cos(r))};
    victim.ai.attacker = enemy_;
  }
  bool Reacted(const AirStruc& ac) const {
    // Both parts are needed: the attacker has become the target and one of the two breaks has been
    // chosen.
    return ac.ai.unfriendly == enemy_ &&
           (ac.ai.manoeuvre == MANOEUVRE_BREAKTURN || ac.ai.manoeuvre == MANOEUVRE_SPLITS);
  }
  TestAircraft* enemy_ = nullptr;
};

// True from the check means no threat was acted on. Here an attacker sits dead astern, yet only
// the timer changes, by one tick of 4.
TEST_F(WingmanWatchTest, QuietWhileTheCountdownRuns) {
  Attack(*wing_, 50000, 180);
  wing_->SetTimer(100);
  EXPECT_TRUE(ai::WingmanThreatCheck(*wing_));
  EXPECT_EQ(wing_->manoeuvretime, 96);  // the look counts the countdown down
  EXPECT_EQ(wing_->ai.unfriendly, nullptr);
  EXPECT_TRUE(Radios().empty());
}

// The watch covers a cone around the tail: 136 and 224 degrees are 44 off dead astern and count,
// 130 is 50 off and does not. In range the limit lies between 149000 and 150001 cm.
TEST_F(WingmanWatchTest, OwnAttackerOnTheTail) {
  struct Case {
    const char* name;
    SLong distance;
    double bearing;  // degrees from north, the wingman flies north
    bool threat;
  };
  const Case cases[] = {
      {"dead_astern", 50000, 180, true},
      {"astern_left_edge", 50000, 136, true},
      {"astern_right_edge", 50000, 224, true},
      {"off_the_quarter", 50000, 130, false},
      {"ahead", 50000, 0, false},
      {"inside_range", 149000, 180, true},
      {"out_of_range", 150001, 180, false},
  };
  for (const Case& c : cases) {
    // Cleared for every case, since an enemy that is already the target no longer counts as a
    // threat and the next case would stay quiet.
    wing_->ai.unfriendly = nullptr;
    wing_->ai.manoeuvre = MANOEUVRE_WELDEDWINGMAN;
    wing_->SetTimer(0);
    Radios().clear();
    Attack(*wing_, c.distance, c.bearing);
    EXPECT_EQ(ai::WingmanThreatCheck(*wing_), !c.threat) << c.name;
    EXPECT_EQ(Reacted(*wing_), c.threat) << c.name;
    // The next look comes after 200 if a threat was found and after 1200 if all was quiet.
    EXPECT_EQ(wing_->manoeuvretime, c.threat ? 200 : 1200) << c.name;
    if (c.threat) {
      ASSERT_EQ(Radios().size(), 1u) << c.name;
      EXPECT_EQ(Radios()[0].script, kBreakingCall);
      EXPECT_EQ(Radios()[0].kind, 527);
      EXPECT_EQ(Radios()[0].caller, wing_);
      EXPECT_EQ(Radios()[0].callee, lead_);
    } else {
      EXPECT_TRUE(Radios().empty()) << c.name;
    }
  }
}

TEST_F(WingmanWatchTest, BreaksEitherWay) {
  bool turned = false, split = false;
  // The same start can end in either break, so it is repeated until both have been seen, 64 times
  // at most.
  for (int i = 0; i < 64 && !(turned && split); ++i) {
    wing_->ai.unfriendly = nullptr;
    wing_->ai.manoeuvre = MANOEUVRE_WELDEDWINGMAN;
    wing_->SetTimer(0);
    Attack(*wing_, 50000, 180);
    ai::WingmanThreatCheck(*wing_);
    turned |= wing_->ai.manoeuvre == MANOEUVRE_BREAKTURN;
    split |= wing_->ai.manoeuvre == MANOEUVRE_SPLITS;
  }
  EXPECT_TRUE(turned);
  EXPECT_TRUE(split);
}

TEST_F(WingmanWatchTest, WithoutALeaderNoCallIsMade) {
  // The link is cut at both ends, so that neither aircraft still names the other as part of its
  // flight.
  wing_->leader = nullptr;
  wing_->formation = 0;
  lead_->follower = nullptr;
  wing_->SetTimer(0);
  Attack(*wing_, 50000, 180);
  // The missing leader silences only the radio; the threat is still found and answered.
  EXPECT_FALSE(ai::WingmanThreatCheck(*wing_));
  EXPECT_TRUE(Reacted(*wing_));
  EXPECT_TRUE(Radios().empty());
}

TEST_F(WingmanWatchTest, OwnTargetIsNoThreatUnlessThePlayerFlies) {
  wing_->SetTimer(0);
  Attack(*wing_, 50000, 180);
  wing_->ai.unfriendly = enemy_;  // it is attacking what attacks it
  wing_->ai.manoeuvre = MANOEUVRE_WELDEDWINGMAN;
  EXPECT_TRUE(ai::WingmanThreatCheck(*wing_));
  EXPECT_EQ(wing_->ai.manoeuvre, MANOEUVRE_WELDEDWINGMAN);
  EXPECT_EQ(wing_->manoeuvretime, 1200);
  EXPECT_FALSE(ai::AttackerThreatens(*wing_, *enemy_, 150000));
  // The player's aircraft is warned of its own target all the same.
  Persons2::PlayerSeenAC = wing_;
  EXPECT_TRUE(ai::AttackerThreatens(*wing_, *enemy_, 150000));
  // The pointer is global, so it is put back to null before the last check and for the tests that
  // follow.
  Persons2::PlayerSeenAC = nullptr;
  wing_->ai.unfriendly = nullptr;
  EXPECT_TRUE(ai::AttackerThreatens(*wing_, *enemy_, 150000));
}

// The wingman looks after its leader as well: it makes the call, but the leader is the one that
// takes the enemy as target.
TEST_F(WingmanWatchTest, LeadersAttackerIsReportedAndTheLeaderReacts) {
  lead_->ai.combatskill = 0;  // reacts by a plain engagement (SELECT)
  wing_->SetTimer(0);
  Attack(*lead_, 50000, 180);
  EXPECT_FALSE(ai::WingmanThreatCheck(*wing_));
  EXPECT_EQ(wing_->manoeuvretime, 200);
  EXPECT_EQ(lead_->ai.unfriendly, enemy_);
  EXPECT_EQ(wing_->ai.unfriendly, nullptr);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].caller, wing_);
  EXPECT_EQ(Radios()[0].callee, lead_);
  EXPECT_NE(Radios()[0].script, kBreakingCall);
}

// The intercept results are shared by all callers, so the threat test must put back what it found;
// the three odd values would show any overwriting.
TEST_F(WingmanWatchTest, ThreatTestKeepsTheInterceptResults) {
  Attack(*wing_, 50000, 180);
  Intercept() = InterceptResults{1234, ANGLES(555), ANGLES(66)};
  EXPECT_TRUE(ai::AttackerThreatens(*wing_, *enemy_, 150000));
  EXPECT_EQ(Intercept().range, 1234);
  EXPECT_EQ(Intercept().hdg, 555);
  EXPECT_EQ(Intercept().pitch, 66);
}

}  // namespace
}  // namespace flightpathtest
