// The reaction of an aircraft that is shot at, and the once-per-session lines of refused and
// broken-off engagements.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ai/support/engagement_test_support.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"

namespace {

using namespace engagetest;

class StartEngagementTest : public EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    ac_ = Spitfire(kRafSide, {0, kHeight, 0});  // heading 0, along +Z
    ac_->SetMoveCode(AUTO_FOLLOWWP);
    shooter_ = Spitfire(kLuftwaffeSide, {0, kHeight, -50000});  // 500 m behind
    Target(*shooter_, *ac_);
  }
  TestAircraft* ac_ = nullptr;
  TestAircraft* shooter_ = nullptr;
};

TEST_F(StartEngagementTest, AFighterShotAtFromBehindCallsForHelpAndTurnsOnTheShooter) {
  TestAircraft* buddy = Spitfire(kRafSide, {10000, kHeight, 0});
  Flight({ac_, buddy});
  // The unused draw, then the pick of the call's script.
  QueueDraws({0, PickValue(1, 3)});
  EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));

  // First the call for help; then, off its route, the group reports the shooter and its
  // leader's decision engages it.
  ASSERT_GE(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x40003CC);
  EXPECT_EQ(Calls()[0].kind, 41);
  EXPECT_EQ(Calls()[0].caller, ac_);
  EXPECT_EQ(Calls()[0].target, shooter_);
  EXPECT_EQ(Calls()[0].callee, buddy);
  EXPECT_EQ(ac_->ai.unfriendly, shooter_);
  EXPECT_EQ(shooter_->ai.attacker, ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(ac_->fly.pModel->EngageAircraft, ac_);
  EXPECT_EQ(ac_->fly.pModel->EngageEnemy, shooter_);

  // Shot at again while fighting it: the manoeuvre restarts through the transition.
  Calls().clear();
  QueueDraws({0, 0});
  EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->ai.engagestarted, 1);

  // Later shots do not start the reaction again.
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  Calls().clear();
  QueueDraws({0, 0});
  EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

TEST_F(StartEngagementTest, AFighterAlreadyFightingAnotherTurnsOnTheShooter) {
  TestAircraft* other = Spitfire(kLuftwaffeSide, {0, kHeight, 300000});
  ai::SetEngage(ac_, other, MANOEUVRE_SELECT, 0, 0);
  ASSERT_EQ(ac_->MoveCode(), AUTO_COMBAT);
  QueueDraws({0, 0});
  EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));
  EXPECT_EQ(ac_->ai.unfriendly, shooter_);
  EXPECT_EQ(shooter_->ai.attacker, ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.engagestarted, 1);
}

TEST_F(StartEngagementTest, AWingmanFightingItsLeadersTargetCallsTheLeader) {
  TestAircraft* leader = Spitfire(kRafSide, {10000, kHeight, 0});
  Flight({leader, ac_});
  TestAircraft* enemy = Spitfire(kLuftwaffeSide, {0, kHeight, 90000});
  Target(*leader, *enemy);
  Target(*ac_, *enemy);
  EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls()[0].script, 0x3000565);
  EXPECT_EQ(Calls()[0].kind, 15);
  EXPECT_EQ(Calls()[0].caller, ac_);
  EXPECT_EQ(Calls()[0].target, nullptr);
  EXPECT_EQ(Calls()[0].callee, leader);
}

TEST_F(StartEngagementTest, WithoutABuddyThePlayerOfItsSideHearsOnALowDraw) {
  TestAircraft* player = Spitfire(kRafSide, {0, kHeight, 500000});
  Manual_Pilot.ControlledAC2 = player;
  QueueDraws({0, 6552, PickValue(2, 3)});
  ai::CallUnderAttack(*ac_, *shooter_);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x20003D1);
  EXPECT_EQ(Calls()[0].callee, player);

  Calls().clear();
  QueueDraws({0, 6553});
  ai::CallUnderAttack(*ac_, *shooter_);
  EXPECT_TRUE(Calls().empty());

  TLX_Values.Permit_Annoying_Radio_chatter = false;
  QueueDraws({0, 0});
  ai::CallUnderAttack(*ac_, *shooter_);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(StartEngagementTest, ShotAtByABomberItFightsOnAgainstItsTarget) {
  TestAircraft* enemy = Spitfire(kLuftwaffeSide, {0, kHeight, 40000});
  Target(*ac_, *enemy);
  ac_->ai.manoeuvre = MANOEUVRE_SELECT;
  ac_->ai.ManStep = 6;
  ac_->SetTimer(300);
  TestAircraft* bomber = Dornier(kLuftwaffeSide, {0, kHeight, -90000});
  Target(*bomber, *ac_, AUTO_FOLLOWWP);
  EXPECT_TRUE(ai::StartEngagement(ac_, bomber));
  EXPECT_EQ(ac_->ai.unfriendly, enemy);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  EXPECT_EQ(ac_->fly.pModel->EngageEnemy, enemy);
}

TEST_F(StartEngagementTest, ABomberHoldsItsCourseAndItsLeaderCallsTheEscort) {
  TestAircraft* lead = Dornier(kRafSide, {0, kHeight, 0});
  TestAircraft* bomber = Dornier(kRafSide, {10000, kHeight, 0});
  Flight({lead, bomber});
  bomber->SetMoveCode(AUTO_FOLLOWWP);
  auto escort = FighterFlight(kRafSide, 2, {0, kHeight + 50000, -100000});
  escort[0]->fly.leadflight = lead;
  Know({lead, escort[0]});
  Target(*shooter_, *bomber);
  Calls().clear();
  EXPECT_FALSE(ai::StartEngagement(bomber, shooter_));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x20003D1);
  EXPECT_EQ(Calls()[0].kind, 41);
  EXPECT_EQ(Calls()[0].caller, lead);
  EXPECT_EQ(Calls()[0].target, lead);
  EXPECT_EQ(Calls()[0].callee, escort[0]);
  EXPECT_EQ(bomber->ai.unfriendly, nullptr);
  EXPECT_EQ(bomber->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(bomber->ai.engagestarted, 0);
}

TEST_F(StartEngagementTest, RefusalsLeaveTheAircraftAlone) {
  struct Case {
    const char* name;
    std::function<void(StartEngagementTest&)> arrange;
  };
  const Case cases[] = {
      {"on the ground", [](StartEngagementTest&) { Ground() = kHeight; }},
      {"below 100 ft", [](StartEngagementTest&) { Ground() = kHeight - 3000; }},
      {"slower than 70 mph", [](StartEngagementTest& f) { f.ac_->vel_ = 310000; }},
      {"gear touched", [](StartEngagementTest& f) { f.ac_->fly.pModel->GearTouched = 1; }},
      {"a fighter 800 m away",
       [](StartEngagementTest& f) {
         f.shooter_->World = {0, kHeight, -80000};
       }},
      {"a strafing shooter",
       [](StartEngagementTest& f) { f.shooter_->ai.manoeuvre = MANOEUVRE_STRAFFE; }},
      {"the same side", [](StartEngagementTest& f) { f.shooter_->SetNationality(kRafSide); }},
      {"dead", [](StartEngagementTest& f) { f.ac_->Status.deadtime = 3; }},
      {"a dead shooter", [](StartEngagementTest& f) { f.shooter_->Status.deaded = 1; }},
      {"the shooter aims elsewhere",
       [](StartEngagementTest& f) { ai::SetUnfriendly(f.shooter_, nullptr); }},
      {"the player's controlled aircraft",
       [](StartEngagementTest& f) { Manual_Pilot.ControlledAC2 = f.ac_; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    EXPECT_FALSE(ai::StartEngagement(ac_, shooter_));
    EXPECT_EQ(ac_->ai.unfriendly, nullptr);
    EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
    EXPECT_EQ(ac_->ai.engagestarted, 0);
    EXPECT_EQ(ac_->fly.pModel->EngageAircraft, nullptr);
    EXPECT_TRUE(Calls().empty());
  }
  EXPECT_FALSE(ai::StartEngagement(nullptr, shooter_));
  EXPECT_FALSE(ai::StartEngagement(ac_, nullptr));
}

// The speed test reads the flight model's speed only while the model flies the aircraft: on its
// route the model's record is stale (0 from its creation), and a fighter shot at on its route
// still turns on the shooter.
TEST_F(StartEngagementTest, TheSpeedTestReadsTheModelOnlyWhileItFliesTheAircraft) {
  ac_->fly.pModel->Speed = 0.0f;  // never stepped
  QueueDraws({0, 0});
  EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));
  EXPECT_EQ(ac_->ai.unfriendly, shooter_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);

  TearDown();
  SetUp();
  ac_->SetMoveCode(AUTO_COMBAT);  // manual combat: the model flies it
  ac_->fly.pModel->Speed = 31.0f;
  EXPECT_FALSE(ai::StartEngagement(ac_, shooter_));
  EXPECT_EQ(ac_->ai.engagestarted, 0);
}

// A wingman that has the shooter as its target but is not yet fighting (still joining up after
// its take-off, or on its route) keeps its movecode's step: the step byte is the movecode's own,
// and clearing it started a take-off again from its engine start in the air.
TEST_F(StartEngagementTest, AWingmanTargetingTheShooterOutsideCombatKeepsItsMovecodesStep) {
  for (const UByte movecode : {UByte{AUTO_FOLLOWWP}, UByte{AUTO_TAKEOFF}}) {
    SCOPED_TRACE(static_cast<int>(movecode));
    TearDown();
    SetUp();
    TestAircraft* leader = Spitfire(kRafSide, {10000, kHeight, 0});
    Flight({leader, ac_});
    Target(*leader, *shooter_);
    Target(*ac_, *shooter_, movecode);
    ac_->ai.ManStep = 6;  // the take-off's join-up
    QueueDraws({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(ai::StartEngagement(ac_, shooter_));
    if (ac_->MoveCode() == movecode) {
      EXPECT_EQ(ac_->ai.ManStep, 6);
    } else {
      EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
    }
  }
}

TEST_F(StartEngagementTest, ABulletPassingByStartsTheReactionAgainstItsLauncher) {
  TransientItem round;
  round.launcher = shooter_;
  QueueDraws({0, 0});
  GetAiHooks().nearMiss(ac_, &round);
  EXPECT_EQ(ac_->ai.unfriendly, shooter_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
}

// Refused engagements and break-offs leave one line per cause and session, whatever the
// channels say.
TEST_F(StartEngagementTest, RefusedAndBrokenOffEngagementsAreLoggedOncePerSession) {
  InTempDir dir;
  TestAircraft* friendly = Spitfire(kRafSide, {0, kHeight, 1000});
  TestAircraft* bomber = Dornier(kRafSide, {0, kHeight, 2000});
  for (int i = 0; i < 3; ++i) {
    ai::SetEngage(ac_, friendly, MANOEUVRE_SELECT, 0, 0);     // same side
    ai::SetEngage(bomber, shooter_, MANOEUVRE_SELECT, 0, 0);  // a bomber
    ai::SetEngage(ac_, nullptr, 0, 0, 0);
  }
  std::string refused = dir.Read("Test17.txt");
  EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 2) << refused;
  EXPECT_NE(refused.find("SetEngage1  cnt = 3 same side"), std::string::npos);
  EXPECT_NE(refused.find("SetEngage1  cnt = 1 AerobaticClass= 0"), std::string::npos);
  std::string broken = dir.Read("test7.txt");
  EXPECT_EQ(std::count(broken.begin(), broken.end(), '\n'), 1) << broken;
  EXPECT_EQ(broken.rfind("SetEngage2 break off", 0), 0u);

  debug_trace::NewSession();
  ai::SetEngage(ac_, friendly, MANOEUVRE_SELECT, 0, 0);
  ai::SetEngage(ac_, nullptr, 0, 0, 0);
  refused = dir.Read("Test17.txt");
  broken = dir.Read("test7.txt");
  EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 3);
  EXPECT_EQ(std::count(broken.begin(), broken.end(), '\n'), 2);
}

}  // namespace
