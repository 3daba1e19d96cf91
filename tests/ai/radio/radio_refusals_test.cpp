// The radio commands that cannot be carried out, in one table: a group of one, a tower out of
// reach, a run without the bombing movecode or a wingman, no home base, nobody to send, and the
// player's wheels on the ground.

#include <gtest/gtest.h>

#include <functional>

#include "radio_test_support.h"

namespace {

using namespace radiotest;

// Runs each command in one table with the player as both caller and callee, and checks that the
// flight is left as it was. A case picks a setup that builds its world; the loop resets the
// fixture, applies the setup, runs the decision and reads back the recorded radio calls. The
// record must hold one call with the expected script and flags, or none at all with the passed-in
// message untouched.
class RadioRefusalTest : public RadioTest {};

TEST_F(RadioRefusalTest, CommandsThatCannotBeCarriedOut) {
  struct Case {
    const char* name;
    Decision decision;
    // Builds the world; the player's aircraft gives the command to itself.
    std::function<void(RadioRefusalTest&)> setup;
    // The decision's return value, which does not mean success: the four report commands return
    // true even with nobody there to report.
    bool answer;
    SLong script;  // 0: nothing said
    SLong flags;
  };
  auto alone = [](RadioRefusalTest& t) { t.PlayerFlight(kRafSide, 0); };
  auto withWingman = [](RadioRefusalTest& t) { t.PlayerFlight(kRafSide, 1); };
  // Positions are in units of 1 cm, so 9300000 is 93 km. The second field is 1 km away and would
  // be picked if the side were ignored.
  auto farFromTowers = [](RadioRefusalTest& t) {
    t.PlayerFlight(kRafSide, 1);
    t.Airfield(0x3300, {9300000, kHeight, 0});  // 93 km
    t.Airfield(0x3480, {100000, kHeight, 0});   // the other side's
  };
  // The enemy is both the player's target and the view target, so the attack orders do not lack
  // one when they are refused.
  auto onTheGround = [](RadioRefusalTest& t) {
    t.PlayerFlight(kRafSide, 2);
    t.WheelsDown();
    TestAircraft* e = t.Spitfire(kLuftwaffeSide, {0, kHeight, 100000});
    engagetest::EngagementFixture::Know({e});
    t.player_->ai.unfriendly = e;
    State().viewTarget = e;
  };
  auto notBombing = [](RadioRefusalTest& t) { t.PlayerFlight(kRafSide, 1); };
  auto bombingAlone = [](RadioRefusalTest& t) {
    t.PlayerFlight(kRafSide, 0);
    t.player_->SetMoveCode(AUTO_BOMB);
  };
  const Case cases[] = {
      {"check-in alone", Decision::CallIn, alone, true, 0x3B01, 4608},
      {"position alone", Decision::CallPosition, alone, true, 0x3B01, 527},
      {"fuel alone", Decision::CallFuel, alone, true, 0x3B01, 527},
      {"status alone", Decision::CallStatus, alone, true, 0x3B01, 527},
      {"check six alone", Decision::NotClr, alone, false, 0x3B01, 527},
      {"attack my target alone", Decision::AttackMyTarget, alone, false, 0x3B01, 9},
      {"mayday out of reach", Decision::MayDay, farFromTowers, false, 0x3B01, 527},
      {"nearest tower out of reach", Decision::CallNearestTower, farFromTowers, false, 0x3B01, 527},
      {"landing out of reach", Decision::NearLandClear, farFromTowers, false, 0x3B01, 527},
      {"home landing without a base", Decision::HomeLandClear, withWingman, false, 0x3B01, 527},
      {"home tower without a base", Decision::CallHomeTower, withWingman, false, 0x3B01, 527},
      {"run while not bombing", Decision::BeginRun, notBombing, false, 0x10586, 527},
      {"strafe while not bombing", Decision::Straffe, notBombing, false, 0x10586, 527},
      {"run without a wingman", Decision::BeginRun, bombingAlone, false, 0x10586, 527},
      {"bandit on the ground", Decision::Bandit, onTheGround, false, 0, 0},
      {"call bandit on the ground", Decision::CallBandit, onTheGround, false, 0, 0},
      {"attack on the ground", Decision::AttackMyTarget, onTheGround, false, 0, 0},
      {"regroup on the ground", Decision::Regroup, onTheGround, false, 0, 0},
      {"home on the ground", Decision::SendEveryoneHome, onTheGround, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once, so each pass closes the previous world before
    // opening its own. Every setup must call PlayerFlight, or player_ and flight_ would still
    // point at the last pass's aircraft.
    TearDown();
    SetUp();
    c.setup(*this);
    const item* target = player_->ai.unfriendly;
    RadioCall message;
    // A marker that matches no script in the table, so a silent refusal that still wrote to the
    // message would show.
    message.script = 0x1234;
    message.caller = player_;
    EXPECT_EQ(Run(c.decision, player_, nullptr, player_, &message), c.answer);
    if (c.script == 0) {
      EXPECT_TRUE(Radios().empty());
      EXPECT_EQ(message.script, 0x1234);
    } else {
      // ASSERT rather than EXPECT, because element 0 is read next; a wrong count ends the whole
      // test, later cases included.
      ASSERT_EQ(Radios().size(), 1u);
      EXPECT_EQ(Radios()[0].script, c.script);
      EXPECT_EQ(Radios()[0].kind, c.flags);
      EXPECT_EQ(Radios()[0].callee, player_);
    }
    // Nobody was sent anywhere.
    EXPECT_EQ(player_->ai.unfriendly, target);
    for (TestAircraft* m : flight_) {
      // The player is left out here because the cases on the ground give it a target of its own.
      if (m != player_) {
        EXPECT_EQ(m->ai.unfriendly, nullptr);
      }
      EXPECT_NE(m->MoveCode(), AUTO_COMBAT);
    }
  }
}

}  // namespace
