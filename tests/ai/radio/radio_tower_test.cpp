// The tower calls and the ground attack orders of a flight leader.

#include <gtest/gtest.h>

#include "radio_test_support.h"
#include "sim/movement/formation_keeping.h"
#include "world/manoeuvre.h"

namespace {

using namespace radiotest;

// Checks two groups of commands through the radio calls they record and the state they leave in
// the aircraft. The tower tests place airfields by side and distance, run a call for the player,
// and look at which field answers and with which script. The ground attack tests build a mixed
// flight linked by follower and leader pointers, then check which members an order reaches.
// Recorded calls pile up within a test, so the list is cleared before a further command is
// counted.
constexpr UWord kRafField = 0x3300;
// Also counts as a field of kRafSide. The first test makes it the nearer one, so a range that
// stopped short of this ID would give the 90 km field instead.
constexpr UWord kRafFieldLast = 0x345F;
constexpr UWord kLuftField = 0x3480;

class RadioTowerTest : public RadioTest {};

TEST_F(RadioTowerTest, TowerCallsAnswerFromTheNearestFieldOfTheSideWithin92km) {
  struct Case {
    Decision decision;
    SLong script;
  };
  const Case cases[] = {{Decision::MayDay, 0x10515},
                        {Decision::CallNearestTower, 0x20517},
                        {Decision::NearLandClear, 0x10528}};
  PlayerFlight(kRafSide, 0);
  Airfield(kRafField, {9000000, 0, 0});                     // 90 km
  item* nearer = Airfield(kRafFieldLast, {0, 0, 5000000});  // 50 km
  // At 1 km this is the closest field of all, so the expected 50 km answer depends on the side
  // being checked before the distance.
  Airfield(kLuftField, {0, 0, 100000});                     // the other side's
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.decision));
    Radios().clear();
    EXPECT_TRUE(Run(c.decision, player_, nullptr, player_));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, c.script);
    EXPECT_EQ(Radios()[0].kind, 8704);
    EXPECT_EQ(Radios()[0].voice, 11);
    // The tower is not an aircraft, so the call has no caller; the field that answers is carried
    // as the target.
    EXPECT_EQ(Radios()[0].caller, nullptr);
    EXPECT_EQ(Radios()[0].target, nearer);
    EXPECT_EQ(Radios()[0].callee, player_);
  }
}

// Mirrors the test above for the other side: the near field is now the foreign one. The refusal is
// recorded with the player as both caller and callee.
TEST_F(RadioTowerTest, ATowerCallBeyond92kmOfEveryFieldIsRefused) {
  PlayerFlight(kLuftwaffeSide, 0);
  Airfield(kLuftField, {9300000, 0, 0});  // 93 km
  Airfield(kRafField, {100000, 0, 0});    // near, but not this side's
  for (Decision d : {Decision::MayDay, Decision::CallNearestTower, Decision::NearLandClear}) {
    SCOPED_TRACE(static_cast<int>(d));
    Radios().clear();
    EXPECT_FALSE(Run(d, player_, nullptr, player_));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, 0x3B01);
    EXPECT_EQ(Radios()[0].kind, 527);
    EXPECT_EQ(Radios()[0].caller, player_);
    EXPECT_EQ(Radios()[0].callee, player_);
  }
}

TEST_F(RadioTowerTest, NearLandClearClearsToLandWithin926km) {
  PlayerFlight(kRafSide, 0);
  // 9 km straight ahead at the player's height. At this range the script is 0x30524, where the
  // field 50 km away gave 0x10528.
  Airfield(kRafField, {0, kHeight, 900000});
  EXPECT_TRUE(Run(Decision::NearLandClear, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x30524);
}

TEST_F(RadioTowerTest, AMaydayTakesThePlayerOutOfItsGroupEvenWithoutATower) {
  PlayerFlight(kRafSide, 0);
  std::vector<TestAircraft*> flight = FighterFlight(kRafSide, 2, {0, kHeight, 500000});
  // The aircraft taken out of its group is the one in PlayerSeenAC, not the callee, which flies
  // alone here. With no airfield placed the call returns false, yet the links are still cut on
  // both sides.
  Persons2::PlayerSeenAC = flight[1];
  EXPECT_FALSE(Run(Decision::MayDay, player_, nullptr, player_));
  EXPECT_EQ(flight[0]->follower, nullptr);
  EXPECT_EQ(flight[1]->leader, nullptr);
}

TEST_F(RadioTowerTest, TheHomeTowerIsCalledOnTheHomeBase) {
  PlayerFlight(kRafSide, 0);
  item* home = Airfield(kRafField, {0, 0, 0});
  player_->ai.homebase = home;
  // The answer is false although the tower does reply, so the recorded call is what shows the
  // result.
  EXPECT_FALSE(Run(Decision::CallHomeTower, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x20517);
  EXPECT_EQ(Radios()[0].target, home);
  EXPECT_EQ(Radios()[0].voice, 11);
}

TEST_F(RadioTowerTest, HomeLandClearByDistanceAndTheGroupTurnsHome) {
  PlayerFlight(kRafSide, 2);
  WayPoint* out = NamedWaypoint({0, kHeight, 1000000}, 0);
  // Kind 11 marks the waypoint the group is sent to once it is cleared; the other one has kind 0.
  WayPoint* home = NamedWaypoint({0, kHeight, -1000000}, 11);
  for (TestAircraft* m : flight_) m->waypoint = out;
  item* base = Airfield(kRafField, {0, 0, 2000000});  // 20 km
  player_->ai.homebase = base;
  EXPECT_FALSE(Run(Decision::HomeLandClear, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x10528);
  EXPECT_EQ(Radios()[0].target, base);
  // At 20 km the tower replies but the group keeps its waypoint.
  EXPECT_EQ(flight_[1]->waypoint, out);

  // Moving the same item to 5 km keeps the homebase pointer and the ID entry valid. The second
  // call now gives the landing script, names the player as target instead of the base, and turns
  // the wingmen as well as the leader.
  base->World = {0, 0, 500000};
  Radios().clear();
  EXPECT_FALSE(Run(Decision::HomeLandClear, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x30524);
  EXPECT_EQ(Radios()[0].target, player_);
  for (TestAircraft* m : flight_) EXPECT_EQ(m->waypoint, home);
}

TEST_F(RadioTowerTest, HomeLandClearIsSilentWhenThePlayerIsNotInTheSquadron) {
  PlayerFlight(kRafSide, 1);
  std::vector<TestAircraft*> other = FighterFlight(kRafSide, 2, {0, kHeight, 500000});
  // The base lies directly below the calling leader, so distance cannot be the reason for the
  // silence.
  other[0]->ai.homebase = Airfield(kRafField, {0, 0, 500000});
  EXPECT_FALSE(Run(Decision::HomeLandClear, other[0], nullptr, other[0]));
  EXPECT_TRUE(Radios().empty());
}

class GroundAttackTest : public RadioTest {
 protected:
  // An AI flight leader with a fighter wingman, a bomber and a dead fighter in its flight.
  void SetUp() override {
    RadioTest::SetUp();
    // flight_ holds just the leader and the fighter wingman. The bomber and the dead fighter hang
    // on through the follower links, so loops over flight_ do not visit them.
    flight_ = FighterFlight(kRafSide, 2, {0, kHeight, 0});
    leader_ = flight_[0];
    bomber_ = Dornier(kRafSide, {30000, kHeight, 0});
    dead_ = Spitfire(kRafSide, {40000, kHeight, 0});
    dead_->Status.deaded = 1;
    // The chain runs leader, fighter, bomber, dead fighter, while each leader pointer goes
    // straight to the head.
    flight_[1]->follower = bomber_;
    bomber_->follower = dead_;
    bomber_->leader = dead_->leader = leader_;
    for (AirStruc* m : {static_cast<AirStruc*>(flight_[1]), static_cast<AirStruc*>(bomber_),
                        static_cast<AirStruc*>(dead_)}) {
      m->formationword = 0xFF;
    }
  }
  TestAircraft* leader_ = nullptr;
  TestAircraft* bomber_ = nullptr;
  TestAircraft* dead_ = nullptr;
};

// Covers three refusals: a leader with a wingman but not in the bombing movecode, a bombing leader
// with no wingman, and no aircraft at all. In the first the wingman speaks; in the second there is
// nobody to speak, so the caller is null.
TEST_F(GroundAttackTest, ARunNeedsALeaderInTheBombingMovecodeAndAWingman) {
  for (Decision d : {Decision::BeginRun, Decision::Straffe}) {
    Radios().clear();
    EXPECT_FALSE(Run(d, leader_, nullptr, leader_));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, 0x10586);
    EXPECT_EQ(Radios()[0].caller, flight_[1]);
    EXPECT_EQ(Radios()[0].callee, leader_);
  }
  TestAircraft* lone = Spitfire(kRafSide);
  lone->SetMoveCode(AUTO_BOMB);
  Radios().clear();
  EXPECT_FALSE(Run(Decision::BeginRun, lone, nullptr, lone));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x10586);
  EXPECT_EQ(Radios()[0].caller, nullptr);
  EXPECT_EQ(flight_[1]->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_FALSE(Run(Decision::BeginRun, nullptr, nullptr, nullptr));
}

TEST_F(GroundAttackTest, ARunSendsTheLivingFightersIn) {
  for (Decision d : {Decision::BeginRun, Decision::Straffe}) {
    SCOPED_TRACE(static_cast<int>(d));
    // The first pass leaves the wingman bombing, so its movecode, timer and formation word are put
    // back to values that differ from the expected ones. Otherwise the second order could pass on
    // leftovers.
    leader_->SetMoveCode(AUTO_BOMB);
    flight_[1]->SetMoveCode(AUTO_FOLLOWWP);
    flight_[1]->SetTimer(100);
    flight_[1]->formationword = 0xFF;
    Radios().clear();
    EXPECT_TRUE(Run(d, leader_, nullptr, leader_));
    EXPECT_EQ(flight_[1]->MoveCode(), AUTO_BOMB);
    // The wingman starts at step 1 while the leader moves to step 3.
    EXPECT_EQ(flight_[1]->ai.ManStep, 1);
    EXPECT_EQ(flight_[1]->manoeuvretime, 0);
    EXPECT_EQ(flight_[1]->formationword, 0x03);
    EXPECT_EQ(leader_->ai.ManStep, 3);
    EXPECT_EQ(bomber_->MoveCode(), AUTO_FOLLOWWP);
    EXPECT_EQ(dead_->MoveCode(), AUTO_FOLLOWWP);
    // Both orders move the flight alike; the strafe also sends this one call.
    EXPECT_EQ(WithScript(0x4305).size(), d == Decision::Straffe ? 1u : 0u);
  }
}

TEST_F(GroundAttackTest, LeavingTheAreaTakesTheRunOnToTheNextWaypoint) {
  WayPoint* approach = AddWaypoint({0, 0, 0});
  WayPoint* run = AddWaypoint({0, 0, 1000000});
  WayPoint* after = AddWaypoint({0, 0, 2000000});
  // A local item, which the order must drop from the leader's ai.unfriendly, as checked below.
  item target;
  leader_->ai.unfriendly = &target;
  leader_->SetMoveCode(AUTO_BOMB);
  leader_->waypoint = run;
  // The wingman is in movecode 51 rather than AUTO_BOMB, and the order ends its run as well.
  flight_[1]->SetMoveCode(51);
  flight_[1]->waypoint = run;
  // A fighter behind on the route stays in its run.
  TestAircraft* late = Spitfire(kRafSide, {50000, kHeight, 0});
  // The late fighter is linked behind the dead one, at the end of the chain. Its waypoint comes
  // before the leader's on the route, so it is not moved on.
  dead_->follower = late;
  late->leader = leader_;
  late->SetMoveCode(AUTO_BOMB);
  late->waypoint = approach;
  EXPECT_TRUE(Run(Decision::LeaveArea, leader_, nullptr, leader_));
  ASSERT_EQ(State().targetTable.size(), 1u);
  EXPECT_EQ(State().targetTable[0].first, &target);
  EXPECT_EQ(State().targetTable[0].second, 3000);
  for (TestAircraft* m : flight_) {
    EXPECT_EQ(m->MoveCode(), AUTO_FOLLOWWP);
    // Both were on the second of three waypoints and go to the third.
    EXPECT_EQ(m->waypoint, after);
    EXPECT_EQ(m->ai.unfriendly, nullptr);
  }
  EXPECT_EQ(late->MoveCode(), AUTO_BOMB);
  EXPECT_EQ(late->waypoint, approach);
  ASSERT_EQ(WithScript(0x4305).size(), 1u);
  EXPECT_EQ(WithScript(0x4305)[0].caller, flight_[1]);
  EXPECT_FALSE(Run(Decision::LeaveArea, nullptr, nullptr, nullptr));
}

}  // namespace
