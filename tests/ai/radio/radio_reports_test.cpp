// The flight's reports to the radio: check-in, position, fuel and status, the tight turns, the
// low-fuel call and where-are-you.

#include <gtest/gtest.h>

#include "radio_test_support.h"
#include "world/manoeuvre.h"

namespace {

using namespace radiotest;

class RadioReportTest : public RadioTest {};

TEST_F(RadioReportTest, EveryLivingWingmanChecksIn) {
  PlayerFlight(kRafSide, 3);
  flight_[2]->Status.deaded = 1;
  EXPECT_TRUE(Run(Decision::CallIn, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 2u);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
  EXPECT_EQ(Radios()[1].caller, flight_[3]);
  for (const RadioCall& call : Radios()) {
    EXPECT_EQ(call.script, 0x10533);
    EXPECT_EQ(call.kind, 524);
    EXPECT_EQ(call.callee, player_);
  }
}

TEST_F(RadioReportTest, PositionReportsSayCloseOrFarFromTheSquadronLeader) {
  PlayerFlight(kRafSide, 2);
  flight_[2]->World.X = 300000;  // 3 km out
  RadioCall message;
  message.caller = flight_[1];
  EXPECT_TRUE(Run(Decision::CallPosition, player_, nullptr, player_, &message));
  EXPECT_EQ(message.caller, player_);
  ASSERT_EQ(Radios().size(), 2u);
  EXPECT_EQ(Radios()[0].script, 0x10532);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
  EXPECT_EQ(Radios()[0].target, flight_[1]);
  EXPECT_EQ(Radios()[1].script, 0x2052F);
  EXPECT_EQ(Radios()[1].caller, flight_[2]);
}

TEST_F(RadioReportTest, AnAiCalleeIsAnsweredAndItsOwnReportGoesToItsLeader) {
  PlayerFlight(kRafSide, 2);
  flight_[2]->uniqueID.commsplayer = 1;  // a multiplayer player does not report
  TestAircraft* third = Spitfire(kRafSide, {30000, kHeight, 0});
  flight_[2]->follower = third;
  third->leader = player_;
  EXPECT_TRUE(Run(Decision::CallFuel, flight_[1], nullptr, player_));
  ASSERT_EQ(Radios().size(), 2u);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
  EXPECT_EQ(Radios()[0].callee, player_);
  EXPECT_EQ(Radios()[1].caller, third);
  EXPECT_EQ(Radios()[1].callee, flight_[1]);
  EXPECT_EQ(Radios()[1].script, 0x10534);
}

// The wingman (heading +Z at the origin) reports on its fight with a target placed and
// flying as the case says.
TEST_F(RadioReportTest, TheStatusReportSaysWhoChasesWhom) {
  struct Case {
    const char* name;
    bool bomber;
    SLong targetZ;
    SLong targetHdg;
    SLong targetSpeed;
    SLong wingSpeed;
    SLong script;
  };
  const SLong v = assesstest::kSpeed;
  const Case cases[] = {
      {"chases a fighter", false, 50000, 0, v, v, 0x10537},
      {"chases a bomber", true, 50000, 0, v, v, 0x10538},
      {"is chased", false, -50000, 0, v, v, 0x10536},
      {"head on", false, 50000, 32768, v, v, 0x10535},
      {"target stands still", false, 50000, 0, 0, v, 0x10535},
      {"wingman stands still", false, -50000, 0, v, 0, 0x10535},
      {"same point", false, 0, 0, v, v, 0x10535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFlight(kRafSide, 1);
    TestAircraft* wing = flight_[1];
    wing->World = {0, kHeight, 0};
    Fly(*wing, 0, c.wingSpeed);
    TestAircraft* t = c.bomber ? Dornier(kLuftwaffeSide, {0, kHeight, c.targetZ})
                               : Spitfire(kLuftwaffeSide, {0, kHeight, c.targetZ});
    Fly(*t, c.targetHdg, c.targetSpeed);
    engagetest::EngagementFixture::Target(*wing, *t);
    Radios().clear();
    EXPECT_TRUE(Run(Decision::CallStatus, player_, nullptr, player_));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, c.script);
    EXPECT_EQ(Radios()[0].caller, wing);
  }
}

// The chase test compares the cosine of the angle off the nose with one half: a target 500 m
// away at 50 degrees off the wingman's nose, flying the same way, is chased; at 70 degrees it
// is not.
TEST_F(RadioReportTest, TheStatusReportChasesOnlyWithin60DegreesOfTheNose) {
  struct Case {
    const char* name;
    SLong x;
    SLong z;
    SLong script;
  };
  const Case cases[] = {
      {"50 degrees off", 38302, 32139, 0x10537},
      {"70 degrees off", 46985, 17101, 0x10535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFlight(kRafSide, 1);
    TestAircraft* wing = flight_[1];
    wing->World = {0, kHeight, 0};
    Fly(*wing, 0);
    TestAircraft* t = Spitfire(kLuftwaffeSide, {c.x, kHeight, c.z});
    Fly(*t, 0);
    engagetest::EngagementFixture::Target(*wing, *t);
    Radios().clear();
    EXPECT_TRUE(Run(Decision::CallStatus, player_, nullptr, player_));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, c.script);
  }
}

TEST_F(RadioReportTest, TheStatusOfAWeldedOrIdleWingman) {
  PlayerFlight(kRafSide, 2);
  flight_[1]->ai.manoeuvre = MANOEUVRE_WELDEDWINGMAN;
  EXPECT_TRUE(Run(Decision::CallStatus, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 2u);
  EXPECT_EQ(Radios()[0].script, 0x1053A);
  EXPECT_EQ(Radios()[1].script, 0x10539);
}

TEST_F(RadioReportTest, TightTurnsToggleTheLayoutOfTheWholeGroup) {
  PlayerFlight(kRafSide, 2);
  for (TestAircraft* m : flight_) {
    m->formpos = static_cast<UWord>(0x30 | 3);
    m->formationword = 0xFF;
  }
  flight_[2]->formpos = 0x30 | 4;  // a member out of step turns to 3
  EXPECT_TRUE(Run(Decision::TightLeftTurn, player_, nullptr, player_));
  EXPECT_EQ(flight_[0]->formpos, 0x34);
  EXPECT_EQ(flight_[1]->formpos, 0x34);
  EXPECT_EQ(flight_[2]->formpos, 0x33);
  for (TestAircraft* m : flight_) EXPECT_EQ(m->formationword, 0x03);
  // The right turn does the same: back again.
  EXPECT_TRUE(Run(Decision::TightRightTurn, flight_[1], nullptr, player_));
  EXPECT_EQ(flight_[0]->formpos, 0x33);
  EXPECT_EQ(flight_[1]->formpos, 0x33);
}

TEST_F(RadioReportTest, ATightTurnFromAnotherLayoutIsRefused) {
  PlayerFlight(kRafSide, 1);
  for (TestAircraft* m : flight_) {
    m->formpos = 1;
    m->formationword = 0xFF;
  }
  EXPECT_FALSE(Run(Decision::TightLeftTurn, player_, nullptr, player_));
  EXPECT_FALSE(Run(Decision::TightRightTurn, player_, nullptr, player_));
  for (TestAircraft* m : flight_) {
    EXPECT_EQ(m->formpos, 1);
    EXPECT_EQ(m->formationword, 0xFF);
  }
}

// Tanks of 600 and 400 weight units: the test holds below 250 left.
TEST_F(RadioReportTest, TheFuelTestTruncatesTheRunningSum) {
  auto type = movetest::MakeType(2);
  type->VehicleInitFields::FuelTankCap[0] = 600;
  type->VehicleInitFields::FuelTankCap[1] = 400;
  TestAircraft* ac = Make(type.get(), 0x1500, kRafSide, {0, kHeight, 0});
  struct Case {
    std::array<SLong, 4> tanks;
    bool low;
  };
  const Case cases[] = {
      {{249000, 0, 0, 0}, true},
      {{250000, 0, 0, 0}, false},  // 4 x 250 is not below 600 + 400
      {{124900, 124900, 0, 0}, true},
      // 0.9 + 0.9 + 0.9 are each truncated away; only the last tank's share is kept.
      {{900, 900, 900, 249999}, true},
      {{0, 0, 0, 250000}, false},
  };
  for (const Case& c : cases) {
    ac->fly.fuel_content = c.tanks;
    EXPECT_EQ(ai::radio::FuelLow(*ac), c.low) << c.tanks[0] << " " << c.tanks[3];
  }
}

TEST_F(RadioReportTest, LowFuelSendsTheGroupLeaderHomeElseHeSaysHeIsFine) {
  PlayerFlight(kRafSide, 1);
  TestAircraft* lead = flight_[0];
  Persons2::PlayerGhostAC = nullptr;
  TestAircraft* bomber = Dornier(kRafSide, {0, kHeight, 100000});
  lead->fly.leadflight = bomber;
  lead->SetMoveCode(AUTO_COMBAT);
  lead->classtype->VehicleInitFields::FuelTankCap[0] = 1000;
  lead->fly.fuel_content = {100000000, 0, 0, 0};
  EXPECT_FALSE(Run(Decision::LowFuel, flight_[1], nullptr, flight_[1]));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x1053B);
  EXPECT_EQ(Radios()[0].caller, lead);
  EXPECT_EQ(Radios()[0].target, lead);
  EXPECT_EQ(Radios()[0].callee, flight_[1]);
  EXPECT_EQ(lead->MoveCode(), AUTO_COMBAT);

  Radios().clear();
  lead->fly.fuel_content = {0, 0, 0, 0};
  EXPECT_TRUE(Run(Decision::LowFuel, flight_[1], nullptr, flight_[1]));
  EXPECT_EQ(lead->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(lead->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  EXPECT_EQ(lead->fly.leadflight, nullptr);
  ASSERT_EQ(WithScript(0x102B4).size(), 1u);
  EXPECT_EQ(WithScript(0x102B4)[0].callee, bomber);
}

// A group leader short of fuel goes home; only a fighter escorting bombers leaves its lead
// flight with the escort's call. A bomber trailing bombers, or a fighter following fighters,
// keeps its lead flight and says nothing.
TEST_F(RadioReportTest, OnlyAFighterEscortingBombersLeavesThemWithTheEscortCall) {
  struct Case {
    const char* name;
    bool bomber;      // the aircraft going home
    bool leadBomber;  // the group it follows
    bool leaves;
  };
  const Case cases[] = {
      {"fighter escorting bombers", false, true, true},
      {"bomber trailing bombers", true, true, false},
      {"fighter following fighters", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TestAircraft* g = c.bomber ? Dornier(kRafSide) : Spitfire(kRafSide);
    TestAircraft* lead = c.leadBomber ? Dornier(kRafSide, {0, kHeight, 100000})
                                      : Spitfire(kRafSide, {0, kHeight, 100000});
    g->fly.leadflight = lead;
    g->classtype->VehicleInitFields::FuelTankCap[0] = 1000;
    g->fly.fuel_content = {0, 0, 0, 0};
    EXPECT_TRUE(Run(Decision::LowFuel, g, nullptr, g));
    EXPECT_EQ(g->MoveCode(), AUTO_FOLLOWWP);
    EXPECT_EQ(g->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
    EXPECT_EQ(g->fly.leadflight, c.leaves ? nullptr : lead);
    EXPECT_EQ(WithScript(0x102B4).size(), c.leaves ? 1u : 0u);
  }
}

TEST_F(RadioReportTest, WhereAreYouAnswersFromTheLeaderOrLeadFlight) {
  PlayerFlight(kRafSide, 1);
  TestAircraft* wing = flight_[1];
  EXPECT_TRUE(Run(Decision::WhereAreYou, player_, nullptr, wing));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x10532);
  EXPECT_EQ(Radios()[0].caller, player_);
  EXPECT_EQ(Radios()[0].callee, wing);

  Radios().clear();
  player_->World.X = 60000;  // 500 m is no longer close
  EXPECT_TRUE(Run(Decision::WhereAreYou, wing, nullptr, wing));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x2052F);

  Radios().clear();
  EXPECT_FALSE(Run(Decision::WhereAreYou, wing, nullptr, player_));  // no leader, no lead flight
  EXPECT_TRUE(Radios().empty());
}

}  // namespace
