// The radio's small calls: the menu nodes, patrol and vector calls, airborne and wind calls,
// auto-vectoring, the sighting request, the gun test, the quit prompt, and what every command
// does without the aircraft a packet should have named.

#include <gtest/gtest.h>

#include <algorithm>

#include "radio_test_support.h"
#include "world/manoeuvre.h"

namespace {

using namespace radiotest;
using seltest::PickValue;
using seltest::QueueDraws;

class RadioCallTest : public RadioTest {};

TEST_F(RadioCallTest, MenuNodesDoNothing) {
  PlayerFlight(kRafSide, 2);
  for (Decision d :
       {Decision::GroupInfoMsg, Decision::GroupInfoMsgFolRaf, Decision::GroupInfoMsgFolLuf,
        Decision::PreCombatMsg, Decision::PreCombatMsgLuf, Decision::CombatMsg,
        Decision::CombatMsgFolRaf, Decision::CombatMsgFolLuf, Decision::PostCombatMsg,
        Decision::TowerMsg, Decision::Strike, Decision::SecretMessages}) {
    RadioCall message;
    // A marker value: a node that wrote any reply into the message would overwrite it.
    message.script = 0x1234;
    EXPECT_FALSE(Run(d, player_, nullptr, player_, &message)) << static_cast<int>(d);
    EXPECT_EQ(message.script, 0x1234);
  }
  EXPECT_TRUE(Radios().empty());
}

// A packet may name nobody: no command speaks to nobody or acts on nobody.
TEST_F(RadioCallTest, CommandsWithoutCalleeOrCallerRefuseQuietly) {
  PlayerFlight(kRafSide, 2);
  const SLong first = static_cast<SLong>(Decision::GroupInfoMsg);
  const SLong last = static_cast<SLong>(Decision::SecretStartTrucks);
  const Decision always[] = {Decision::SixClr, Decision::AutoVectoringOn,
                             Decision::AutoVectoringOff};
  // Walks the decisions by number, so one added between the two ends is tested without being
  // listed here. Radios() is not cleared between runs and gathers whatever any of them sends.
  for (SLong n = first; n <= last; ++n) {
    const auto d = static_cast<Decision>(n);
    if (d == Decision::Bandit || d == Decision::CallBandit || d == Decision::FlakSighted) continue;
    // The three decisions in the list return true even with nobody named; the rest of the walk
    // must return false.
    const bool answers = std::find(std::begin(always), std::end(always), d) != std::end(always);
    EXPECT_EQ(Run(d, nullptr, nullptr, nullptr), answers) << n;
  }
  // Runs before the emptiness check so that a failure prints the script of a call that was sent to
  // nobody.
  for (const RadioCall& call : Radios()) EXPECT_NE(call.callee, nullptr) << call.script;
  EXPECT_TRUE(Radios().empty());
}

TEST_F(RadioCallTest, ThePatrolCallNamesTheRoutesPatrolWaypoint) {
  PlayerFlight(kRafSide, 1);
  WayPoint* start = NamedWaypoint({0, kHeight, 0}, 0);
  WayPoint* patrol = NamedWaypoint({0, kHeight, 2000000}, 22);
  // The player's current waypoint is the start, so the expected target shows that the call looks
  // for the patrol waypoint and does not just name the current one.
  player_->waypoint = start;
  for (Decision d : {Decision::PatrolRaf, Decision::PatrolLuf}) {
    Radios().clear();
    EXPECT_TRUE(Run(d, player_, nullptr, player_));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, 0x20544);
    EXPECT_EQ(Radios()[0].kind, 515);
    EXPECT_EQ(Radios()[0].voice, 8);
    EXPECT_EQ(Radios()[0].target, patrol);
  }
  // A Luftwaffe escort asks its bombers instead.
  TestAircraft* bombers = Dornier(kRafSide, {0, kHeight, 300000});
  // Having a lead flight is what makes the player an escort. The flight is still on the RAF side,
  // so the different reply comes from the PatrolLuf command and this link, not from the player's
  // nationality.
  player_->fly.leadflight = bombers;
  Radios().clear();
  EXPECT_TRUE(Run(Decision::PatrolLuf, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x2052F);
  EXPECT_EQ(Radios()[0].caller, bombers);
}

TEST_F(RadioCallTest, TheRafVectorNamesTheTargetOrTheNearestEnemyWithin16km) {
  PlayerFlight(kRafSide, 0);
  // 3000000 cm is 30 km, far outside the 16 km search: the player's own target is named whatever
  // its distance.
  TestAircraft* t = Spitfire(kLuftwaffeSide, {0, kHeight, 3000000});
  player_->ai.unfriendly = t;
  const SLong scripts[] = {0x20124, 0x20121, 0x60127};
  for (SLong k = 0; k < 3; ++k) {
    RadioCall message;
    Radios().clear();
    // The queued draw picks reply k of three, so the loop hears each script once. The message
    // itself is rewritten to the same question every time, and the answer goes out as a separate
    // call.
    QueueDraws({PickValue(k, 3)});
    EXPECT_TRUE(Run(Decision::EAVectorRaf, player_, nullptr, player_, &message));
    EXPECT_EQ(message.script, 0x1054A);
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].script, scripts[k]);
    EXPECT_EQ(Radios()[0].target, t);
    EXPECT_EQ(Radios()[0].voice, 8);
    EXPECT_EQ(Radios()[0].kind, 24);
  }
  player_->ai.unfriendly = nullptr;
  // 1700000 cm is 17 km, just outside the search, so the call is answered without a target. The
  // next enemy, at 15 km, is just inside.
  TestAircraft* far = Spitfire(kLuftwaffeSide, {0, kHeight, 1700000});
  engagetest::EngagementFixture::Know({far});
  RadioCall message;
  Radios().clear();
  EXPECT_TRUE(Run(Decision::EAVectorRaf, player_, nullptr, player_, &message));
  EXPECT_EQ(message.script, 0x1054B);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x1054C);

  TestAircraft* near = Spitfire(kLuftwaffeSide, {0, kHeight, 1500000});
  engagetest::EngagementFixture::Know({near});
  Radios().clear();
  EXPECT_TRUE(Run(Decision::EAVectorRaf, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x20114);
  EXPECT_EQ(Radios()[0].target, near);
}

TEST_F(RadioCallTest, TheLuftwaffeVectorAsksTheBuddyOrTheEscortedBombers) {
  PlayerFlight(kLuftwaffeSide, 1);
  TestAircraft* e = Spitfire(kRafSide, {0, kHeight, 500000});
  engagetest::EngagementFixture::Know({e});
  RadioCall message;
  // The result is false although the buddy does answer. What shows the outcome is the rewritten
  // message and the one call sent, spoken by the wingman about the known enemy.
  EXPECT_FALSE(Run(Decision::EAVectorLuf, player_, nullptr, player_, &message));
  EXPECT_EQ(message.script, 0x20270);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x203038F);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
  EXPECT_EQ(Radios()[0].target, e);
}

TEST_F(RadioCallTest, AnEscortWithoutBuddyAsksItsBombers) {
  PlayerFlight(kLuftwaffeSide, 0);
  // Two fighter groups up the escort chain, then the bombers.
  TestAircraft* cover = Spitfire(kLuftwaffeSide, {0, kHeight, 200000});
  TestAircraft* bombers = Dornier(kLuftwaffeSide, {0, kHeight, 2000000});
  // The link goes from the player to cover and on to bombers. Cover is a fighter group too, so the
  // search has to pass it and take the bombers behind it as the ones to ask.
  player_->fly.leadflight = cover;
  cover->fly.leadflight = bombers;
  RadioCall message;
  // No enemy is known yet, so the bombers answer without a target and the result is false. Once
  // one is known the same command returns true.
  EXPECT_FALSE(Run(Decision::EAVectorLuf, player_, nullptr, player_, &message));
  EXPECT_EQ(message.script, 0x2026D);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x30273);
  EXPECT_EQ(Radios()[0].caller, bombers);

  // An enemy near the bombers (15 km from the escort).
  TestAircraft* e = Spitfire(kRafSide, {0, kHeight, 1500000});
  engagetest::EngagementFixture::Know({e});
  Radios().clear();
  EXPECT_TRUE(Run(Decision::EAVectorLuf, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x10277);
  EXPECT_EQ(Radios()[0].target, e);
  EXPECT_EQ(Radios()[0].voice, 8);

  // Not escorting anything: nobody to ask.
  cover->fly.leadflight = nullptr;
  Radios().clear();
  EXPECT_FALSE(Run(Decision::EAVectorLuf, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x3B01);
}

TEST_F(RadioCallTest, AirborneAndWindCallsReadTheSettingsFlags) {
  struct Case {
    bool bit5;
    bool bit6;
    SLong airborne;
    SLong low;
    SLong high;
  };
  // With bit 5 clear, bit 6 makes no difference and all three calls use 0x10523. With bit 5 set,
  // bit 6 chooses the pair: the high wind call repeats the airborne script, and the low one uses
  // the script one below it, such as 0x10521 beside 0x10522.
  const Case cases[] = {{false, false, 0x10523, 0x10523, 0x10523},
                        {false, true, 0x10523, 0x10523, 0x10523},
                        {true, true, 0x10522, 0x10521, 0x10522},
                        {true, false, 0x10520, 0x1051F, 0x10520}};
  PlayerFlight(kLuftwaffeSide, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit5 * 2 + c.bit6);
    State().settingsBits[5] = c.bit5;
    State().settingsBits[6] = c.bit6;
    Radios().clear();
    // The three commands run in this order because the checks below read the calls by index. The
    // wind calls return false although they are sent.
    EXPECT_TRUE(Run(Decision::AmAirborneLuf, player_, nullptr, player_));
    EXPECT_FALSE(Run(Decision::WindUpdateLow, player_, nullptr, player_));
    EXPECT_FALSE(Run(Decision::WindUpdateHigh, player_, nullptr, player_));
    ASSERT_EQ(Radios().size(), 3u);
    EXPECT_EQ(Radios()[0].script, c.airborne);
    EXPECT_EQ(Radios()[0].kind, 107);
    EXPECT_EQ(Radios()[1].script, c.low);
    EXPECT_EQ(Radios()[1].kind, 618);
    EXPECT_EQ(Radios()[2].script, c.high);
    EXPECT_EQ(Radios()[2].kind, 619);
    for (const RadioCall& call : Radios()) EXPECT_EQ(call.voice, 11);
  }
  Radios().clear();
  // Still runs with the flags of the last case and a Luftwaffe player. The RAF command has its own
  // script and names the player's aircraft as the target.
  EXPECT_TRUE(Run(Decision::AmAirborneRaf, player_, nullptr, player_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x20121);
  EXPECT_EQ(Radios()[0].target, player_);
}

TEST_F(RadioCallTest, AutoVectoringSetsTheOptionAndAsksForTheAttack) {
  PlayerFlight(kRafSide, 1);
  TestAircraft* e = Spitfire(kLuftwaffeSide, {0, kHeight, 500000});
  EXPECT_TRUE(Run(Decision::AutoVectoringOn, player_, e, player_));
  EXPECT_TRUE(State().optionBits[19]);
  // Looks the request up by script, so other calls sent along with it do not matter. The player is
  // both its caller and its callee, and the enemy passed to the command becomes its target.
  const auto asked = WithScript(0x390C);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caller, player_);
  EXPECT_EQ(asked[0].callee, player_);
  EXPECT_EQ(asked[0].target, e);
  EXPECT_TRUE(Run(Decision::AutoVectoringOff, player_, nullptr, player_));
  EXPECT_FALSE(State().optionBits[19]);
}

TEST_F(RadioCallTest, TheSightingRequestGoesToTheBuddy) {
  PlayerFlight(kLuftwaffeSide, 1);
  TestAircraft* t = Spitfire(kRafSide, {0, kHeight, 700000});
  player_->ai.unfriendly = t;
  RadioCall message;
  // The target is 7 km away, inside the 8 km limit, so the buddy reports it. The message is
  // readdressed to the buddy, who then speaks the reply.
  EXPECT_TRUE(Run(Decision::SightingRequest, player_, nullptr, player_, &message));
  EXPECT_EQ(message.script, 0x3055C);
  EXPECT_EQ(message.callee, flight_[1]);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x203038F);
  EXPECT_EQ(Radios()[0].caller, flight_[1]);
  EXPECT_EQ(Radios()[0].target, t);

  t->World.Z = 900000;  // beyond 8 km
  Radios().clear();
  EXPECT_TRUE(Run(Decision::SightingRequest, player_, nullptr, player_, &message));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x10560);
  EXPECT_EQ(Radios()[0].kind, 1801);
}

TEST_F(RadioCallTest, ASightingRequestWithoutBuddyIsRefused) {
  PlayerFlight(kRafSide, 0);
  RadioCall message;
  // The result is true even though nobody can answer, so the refusal has to be read from the
  // message's script and the 0x3B01 call.
  EXPECT_TRUE(Run(Decision::SightingRequest, player_, nullptr, player_, &message));
  EXPECT_EQ(message.script, 0x20559);
  EXPECT_EQ(WithScript(0x3B01).size(), 1u);
}

TEST_F(RadioCallTest, TheGunTestIsTimedForThePlayerAndFiresTheGroupsGuns) {
  PlayerFlight(kRafSide, 2);
  // Both orders return false, so the delay is what tells them apart: a wingman's leaves it at 0,
  // the player's sets it to 500.
  EXPECT_FALSE(Run(Decision::TestGuns, flight_[1], nullptr, flight_[1]));
  EXPECT_EQ(ai::Art_Int.TestGunsDelay, 0);
  EXPECT_FALSE(Run(Decision::TestGuns, player_, nullptr, player_));
  EXPECT_EQ(ai::Art_Int.TestGunsDelay, 500);

  // Static so that the lambda below can reach it without a capture. It keeps its contents if the
  // test is repeated in one process, hence the clear.
  static std::vector<AirStruc*> fired;
  fired.clear();
  // Starts from the installed hooks and replaces a single entry, leaving the others as they were.
  Engine3dHooks engine = GetEngine3dHooks();
  engine.prepareLauncherTransform = [](AirStruc* ac) { fired.push_back(ac); };
  SetEngine3dHooks(engine);
  // With commsplayer set, flight_[2] must be passed over, which leaves flight_[1] as the sole
  // aircraft to fire.
  flight_[2]->uniqueID.commsplayer = 1;
  EXPECT_FALSE(Run(Decision::RealTestGuns, flight_[1], nullptr, player_));
  EXPECT_EQ(fired, (std::vector<AirStruc*>{flight_[1]}));
}

TEST_F(RadioCallTest, TheQuitPromptAndTheTrucks) {
  // Neither command needs an aircraft. Both return false, so their effect is checked in the state
  // they change.
  EXPECT_FALSE(Run(Decision::SetupQuitContinue, nullptr, nullptr, nullptr));
  EXPECT_EQ(State().quitPrompts, 1);
  EXPECT_FALSE(Run(Decision::SecretStartTrucks, nullptr, nullptr, nullptr));
  EXPECT_EQ(ai::radio::StartTrucksMovecode(), GROUND_TAXI);
}

}  // namespace
