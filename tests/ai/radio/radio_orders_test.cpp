// The orders to the flight: break, covering, check six, attack my target, regroup and everyone
// home.

#include <gtest/gtest.h>

#include "radio_test_support.h"
#include "world/manoeuvre.h"

namespace {

using namespace radiotest;
using seltest::PickValue;
using seltest::QueueDraws;

class RadioOrderTest : public RadioTest {
 protected:
  // The player leads three wingmen flying +Z at the given distances (cm) along X.
  void Spread(SLong a, SLong b, SLong c) {
    PlayerFlight(kRafSide, 3);
    const SLong xs[] = {0, a, b, c};
    // flight_[0] is the player and stays at X 0, with the wingmen after it in order. xs has four
    // entries, so the flight must not be larger than that.
    for (size_t i = 0; i < flight_.size(); ++i) {
      flight_[i]->World = {xs[i], kHeight, 0};
      Fly(*flight_[i], 0);
    }
  }
  // Headings count 65536 to the full circle: the default 0 flies +Z like the flight, and 32768 is
  // the half turn that brings an enemy head-on.
  TestAircraft* Enemy(Coords3D at, SLong hdg = 0) {
    TestAircraft* e = Spitfire(kLuftwaffeSide, at);
    Fly(*e, hdg);
    return e;
  }
};

TEST_F(RadioOrderTest, ABreakCallSendsEveryFighterIntoARandomBreak) {
  struct Case {
    SLong draw;
    SLong manoeuvre;
  };
  // The value drawn out of three selects the manoeuvre, and each case gives the same draw to all
  // three wingmen.
  const Case cases[] = {{0, MANOEUVRE_BREAKTURN}, {1, MANOEUVRE_JINK}, {2, MANOEUVRE_BREAK90}};
  Spread(100000, 150000, 200000);  // all beyond 300 m
  TestAircraft* e = Enemy({0, kHeight, 900000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    // Sets the fight up again for every case, since the last break changed it. The step and timer
    // start away from zero so that the order's reset of both can be seen.
    for (int i = 1; i <= 3; ++i) {
      engagetest::EngagementFixture::Target(*flight_[i], *e);
      flight_[i]->ai.ManStep = 5;
      flight_[i]->SetTimer(300);
    }
    QueueDraws({PickValue(c.draw, 3), PickValue(c.draw, 3), PickValue(c.draw, 3)});
    EXPECT_FALSE(Run(Decision::CallBreak, player_, nullptr, player_));
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(flight_[i]->ai.manoeuvre, c.manoeuvre);
      EXPECT_EQ(flight_[i]->ai.ManStep, 0);
      EXPECT_EQ(flight_[i]->manoeuvretime, 0);
      EXPECT_EQ(flight_[i]->ai.unfriendly, e);  // still fighting
    }
  }
}

// One draw per fighting member in the group's order; a member that disengages still takes its
// draw, so the next one gets the following draw.
TEST_F(RadioOrderTest, TheBreakDrawsOncePerFighterInGroupOrder) {
  Spread(29000, 100000, 200000);
  TestAircraft* e = Enemy({0, kHeight, 900000});
  for (int i = 1; i <= 3; ++i) engagetest::EngagementFixture::Target(*flight_[i], *e);
  // flight_[1], 290 m from the caller, uses up the first draw although it disengages. flight_[2]
  // then gets 1, a jink, and flight_[3] gets 2, a 90 degree break. If the disengaging member took
  // no draw, flight_[2] would get 2 and flight_[3] would get 1, and both checks would fail.
  QueueDraws({PickValue(2, 3), PickValue(1, 3), PickValue(2, 3)});
  EXPECT_FALSE(Run(Decision::CallBreak, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  EXPECT_EQ(flight_[2]->ai.manoeuvre, MANOEUVRE_JINK);
  EXPECT_EQ(flight_[3]->ai.manoeuvre, MANOEUVRE_BREAK90);
}

TEST_F(RadioOrderTest, AFighterWithin300mOfTheCallerDisengagesInstead) {
  Spread(29000, 100000, 200000);
  TestAircraft* e = Enemy({0, kHeight, 900000});
  engagetest::EngagementFixture::Target(*flight_[1], *e);
  engagetest::EngagementFixture::Target(*flight_[2], *e);
  // Two draws are enough: flight_[3] has no target and takes none.
  QueueDraws({0, 0});
  EXPECT_FALSE(Run(Decision::CallBreak, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  EXPECT_EQ(flight_[1]->ai.unfriendly, nullptr);
  // The link must be undone from both ends: the enemy may not go on holding the departed fighter
  // as its attacker.
  EXPECT_EQ(e->ai.attacker == flight_[1], false);
  EXPECT_EQ(flight_[2]->ai.manoeuvre, MANOEUVRE_BREAKTURN);
  EXPECT_EQ(flight_[2]->ai.unfriendly, e);
  // The one not fighting is left alone.
  EXPECT_EQ(flight_[3]->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(flight_[3]->ai.manoeuvre, MANOEUVRE_SELECT);
}

TEST_F(RadioOrderTest, ThePlayersOwnAircraftNearAnAiCallerKeepsItsTarget) {
  Spread(29000, 100000, 200000);
  TestAircraft* e = Enemy({0, kHeight, 900000});
  // Makes the wingman at 290 m the player's own aircraft. At that distance an AI fighter would
  // lose its target, but this one keeps it and just takes the drawn break.
  Persons2::PlayerGhostAC = flight_[1];
  engagetest::EngagementFixture::Target(*flight_[1], *e);
  QueueDraws({0});
  EXPECT_FALSE(Run(Decision::CallBreak, flight_[0], nullptr, flight_[0]));
  EXPECT_EQ(flight_[1]->ai.unfriendly, e);
  EXPECT_EQ(flight_[1]->ai.manoeuvre, MANOEUVRE_BREAKTURN);
}

TEST_F(RadioOrderTest, WithNobodyFightingTheBreakHelpsAWingmanAttackedFromBehind) {
  Spread(100000, 120000, 200000);
  // flight_[1] has an attacker 300 m behind closing; flight_[2] one 300 m ahead.
  TestAircraft* behind = Enemy({100000, kHeight, -30000});
  TestAircraft* ahead = Enemy({120000, kHeight, 30000}, 32768);
  // Only the attacker links are set. No wingman has a target of its own, and that is what takes
  // the order past the random breaks to the search for someone to help.
  flight_[1]->ai.attacker = behind;
  flight_[2]->ai.attacker = ahead;
  // The result is true here, unlike the plain break, because a wingman was sent against its
  // attacker. For the same reason the buddy's reply must be missing.
  EXPECT_TRUE(Run(Decision::CallBreak, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.unfriendly, behind);
  EXPECT_EQ(flight_[1]->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(flight_[2]->ai.unfriendly, nullptr);
  EXPECT_TRUE(WithScript(0x4056F).empty());
}

TEST_F(RadioOrderTest, WithNobodyToHelpTheBuddyAnswersThePlayersMessage) {
  Spread(100000, 120000, 200000);
  TestAircraft* ahead = Enemy({100000, kHeight, 30000}, 32768);
  flight_[1]->ai.attacker = ahead;  // not from behind
  TestAircraft* far = Enemy({200000, kHeight, -30000});
  flight_[3]->World.X = 1000000;  // 10 km: beyond the 1.5 km search
  flight_[3]->ai.attacker = far;
  RadioCall message;
  // The reply goes to whoever the message names as its caller, so naming flight_[2] here tells
  // that apart from answering the player.
  message.caller = flight_[2];
  EXPECT_FALSE(Run(Decision::CallBreak, player_, nullptr, player_, &message));
  EXPECT_EQ(flight_[1]->ai.unfriendly, nullptr);
  EXPECT_EQ(flight_[3]->ai.unfriendly, nullptr);
  const auto replies = WithScript(0x4056F);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].caller, flight_[1]);
  EXPECT_EQ(replies[0].callee, flight_[2]);
  EXPECT_EQ(replies[0].kind, 51);
}

TEST_F(RadioOrderTest, CoveringIsAnsweredByTheNearestWingmanWithin500m) {
  // The wingmen are at 400 m, 200 m and 6 km, so the second one answers, not the buddy, who is
  // first in the group.
  Spread(40000, 20000, 600000);
  EXPECT_FALSE(Run(Decision::Covering, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x30561);
  EXPECT_EQ(Radios()[0].caller, flight_[2]);
  EXPECT_EQ(Radios()[0].kind, 527);

  // An enemy fighting on the caller's tail.
  TestAircraft* e = Enemy({0, kHeight, -50000});
  e->SetMoveCode(AUTO_COMBAT);
  Radios().clear();
  EXPECT_FALSE(Run(Decision::Covering, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x3000565);

  // The nearest beyond 500 m: nobody.
  flight_[1]->World.X = 60000;
  flight_[2]->World.X = 70000;
  Radios().clear();
  EXPECT_FALSE(Run(Decision::Covering, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x3B01);
}

TEST_F(RadioOrderTest, CheckSixSendsTheBuddyAtTheEnemyOnItsTail) {
  Spread(30000, 60000, 90000);
  RadioCall message;
  // As with the break, the buddy's answer is addressed to the message's caller and not to the
  // player.
  message.caller = flight_[3];
  EXPECT_FALSE(Run(Decision::NotClr, player_, nullptr, player_, &message));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x30555);
  EXPECT_EQ(Radios()[0].kind, 49);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
  EXPECT_EQ(Radios()[0].callee, flight_[3]);

  // Shares X 30000 with flight_[1], so the enemy is 500 m behind the buddy and off to the side of
  // the player's tail.
  TestAircraft* e = Enemy({30000, kHeight, -50000});
  e->SetMoveCode(AUTO_COMBAT);
  Radios().clear();
  EXPECT_TRUE(Run(Decision::NotClr, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.unfriendly, e);
  // Already its target: nothing more to do.
  EXPECT_FALSE(Run(Decision::NotClr, player_, nullptr, player_));
  // The calls were last cleared before the first of the two orders, so this also shows that
  // sending the buddy off was silent.
  EXPECT_TRUE(Radios().empty());
}

TEST_F(RadioOrderTest, AttackMyTargetSendsTheBuddyIntoATurningFight) {
  Spread(30000, 60000, 90000);
  TestAircraft* t = Enemy({0, kHeight, 300000});
  player_->ai.unfriendly = t;
  // With a target of the player's own the order goes to the buddy alone: flight_[2] stays without
  // one, and a single acknowledgement comes from flight_[1].
  EXPECT_TRUE(Run(Decision::AttackMyTarget, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.unfriendly, t);
  EXPECT_EQ(flight_[1]->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(flight_[2]->ai.unfriendly, nullptr);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x103C0);
  EXPECT_EQ(Radios()[0].kind, 9);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
}

TEST_F(RadioOrderTest, AttackMyTargetDoesNothingInMultiplayerOrOnTheGround) {
  Spread(30000, 60000, 90000);
  TestAircraft* t = Enemy({0, kHeight, 300000});
  player_->ai.unfriendly = t;
  State().multiplayer = true;
  EXPECT_FALSE(Run(Decision::AttackMyTarget, player_, nullptr, player_));
  // Switched off again so that being on the ground is the one remaining reason to refuse. The
  // target and radio checks at the end cover both attempts.
  State().multiplayer = false;
  WheelsDown();
  EXPECT_FALSE(Run(Decision::AttackMyTarget, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.unfriendly, nullptr);
  EXPECT_TRUE(Radios().empty());
}

TEST_F(RadioOrderTest, WithoutATargetTheFightersGoForTheViewedEnemyWithin4km) {
  Spread(30000, 60000, 90000);
  TestAircraft* v = Enemy({0, kHeight, 300000});
  // The player has no target, so the viewed enemy 3 km away stands in for it. Unlike the order
  // with a target, this one sends all three wingmen, yet there is still one acknowledgement and
  // the player gets no target.
  State().viewTarget = v;
  EXPECT_TRUE(Run(Decision::AttackMyTarget, player_, nullptr, player_));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(flight_[i]->ai.unfriendly, v) << i;
  EXPECT_EQ(player_->ai.unfriendly, nullptr);
  ASSERT_EQ(WithScript(0x103C0).size(), 1u);
}

TEST_F(RadioOrderTest, AViewedEnemyTooFarOrAFriendIsNotAttacked) {
  Spread(30000, 60000, 90000);
  struct Case {
    const char* name;
    int side;
    SLong z;
  };
  // Each case breaks one condition: the enemy is at 5 km, and the friend at 1 km would be in
  // range.
  const Case cases[] = {{"beyond 4 km", kLuftwaffeSide, 500000}, {"a friend", kRafSide, 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAircraft* v = Spitfire(c.side, {0, kHeight, c.z});
    State().viewTarget = v;
    Radios().clear();
    EXPECT_FALSE(Run(Decision::AttackMyTarget, player_, nullptr, player_));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(flight_[i]->ai.unfriendly, nullptr);
    ASSERT_EQ(WithScript(0x10586).size(), 1u);
  }
}

TEST_F(RadioOrderTest, RegroupLeavesTheFightersAloneAndTakesTheOthersHome) {
  Spread(30000, 60000, 90000);
  TestAircraft* e = Enemy({0, kHeight, 300000});
  engagetest::EngagementFixture::Target(*flight_[1], *e);
  // Has a target but is only in pre-combat, which does not count as fighting, so this wingman
  // drops the target and goes home while flight_[1] stays in its fight.
  engagetest::EngagementFixture::Target(*flight_[2], *e, AUTO_PRECOMBAT);
  engagetest::EngagementFixture::Target(*player_, *e);
  EXPECT_TRUE(Run(Decision::Regroup, player_, nullptr, player_));
  EXPECT_EQ(flight_[1]->ai.unfriendly, e);
  EXPECT_EQ(flight_[1]->MoveCode(), AUTO_COMBAT);
  // The caller drops its own target first, so it regroups too.
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(flight_[i]->ai.unfriendly, nullptr);
    EXPECT_EQ(flight_[i]->MoveCode(), AUTO_FOLLOWWP);
    EXPECT_EQ(flight_[i]->Nationality(), kRafSide);
    EXPECT_EQ(flight_[i]->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  }
}

TEST_F(RadioOrderTest, RegroupAndEveryoneHomeDoNothingOnTheGround) {
  Spread(30000, 60000, 90000);
  TestAircraft* e = Enemy({0, kHeight, 300000});
  // Pre-combat is the state that a regroup in the air would end, so finding it and the target
  // unchanged shows that both orders were refused.
  engagetest::EngagementFixture::Target(*flight_[2], *e, AUTO_PRECOMBAT);
  WheelsDown();
  EXPECT_FALSE(Run(Decision::Regroup, player_, nullptr, player_));
  EXPECT_FALSE(Run(Decision::SendEveryoneHome, player_, nullptr, player_));
  EXPECT_EQ(flight_[2]->ai.unfriendly, e);
  EXPECT_EQ(flight_[2]->MoveCode(), AUTO_PRECOMBAT);
}

TEST_F(RadioOrderTest, EveryoneHomeMovesEveryRouteToTheHomeWaypoint) {
  Spread(30000, 60000, 90000);
  WayPoint* out = NamedWaypoint({0, kHeight, 1000000}, 0);
  WayPoint* home = NamedWaypoint({0, kHeight, -1000000}, 11);
  // All four start on the outbound waypoint, so any route that was moved can be told from one left
  // alone.
  for (TestAircraft* m : flight_) m->waypoint = out;
  TestAircraft* e = Enemy({0, kHeight, 300000});
  engagetest::EngagementFixture::Target(*flight_[1], *e);
  // The two other wingmen stand for the special cases: one taking off, which the order must pass
  // over, and one in a manoeuvre that must be replaced by the one for going home.
  flight_[2]->SetMoveCode(AUTO_TAKEOFF);
  flight_[3]->ai.manoeuvre = MANOEUVRE_LUFBERRY;
  QueueDraws({0});
  EXPECT_TRUE(Run(Decision::SendEveryoneHome, player_, nullptr, player_));
  // The fighter keeps its fight but its route points home.
  EXPECT_EQ(flight_[1]->ai.unfriendly, e);
  EXPECT_EQ(flight_[1]->waypoint, home);
  // Taking off: untouched.
  EXPECT_EQ(flight_[2]->waypoint, out);
  EXPECT_EQ(flight_[2]->MoveCode(), AUTO_TAKEOFF);
  EXPECT_EQ(flight_[3]->waypoint, home);
  EXPECT_EQ(flight_[3]->ai.manoeuvre, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  EXPECT_EQ(player_->waypoint, home);
}

TEST_F(RadioOrderTest, EveryoneHomeSaysSoByADrawOrAsAnEscortShortOfFuel) {
  struct Case {
    SLong draw;
    SLong script;
  };
  // The order draws one of four phrases, and draws 1 and 3 share a script.
  const Case cases[] = {{0, 0x40581}, {1, 0x40579}, {2, 0x2057E}, {3, 0x40579}};
  Spread(30000, 60000, 90000);
  for (const Case& c : cases) {
    RadioCall message;
    QueueDraws({PickValue(c.draw, 4)});
    EXPECT_TRUE(Run(Decision::SendEveryoneHome, player_, nullptr, player_, &message));
    EXPECT_EQ(message.script, c.script) << c.draw;
  }
  // Escorting bombers (lead flight of class 0) with little fuel, and the draw of 2 not 0.
  TestAircraft* bombers = Dornier(kRafSide, {0, kHeight, 100000});
  player_->fly.leadflight = bombers;
  // The tank holds up to 1000 and has 0 in it, which makes the escort short of fuel.
  player_->classtype->VehicleInitFields::FuelTankCap[0] = 1000;
  player_->fly.fuel_content = {0, 0, 0, 0};
  RadioCall message;
  // In this state the draw is out of two instead of four, and a 1 gives the escort's own script.
  QueueDraws({PickValue(1, 2)});
  EXPECT_TRUE(Run(Decision::SendEveryoneHome, player_, nullptr, player_, &message));
  EXPECT_EQ(message.script, 0x102B4);
}

}  // namespace
