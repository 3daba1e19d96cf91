// The route check: arrival at a waypoint, the straggler calls, the climb-out hand-over, the
// fuel for the way home and breaking off for home.

#include "sim/routes/route_check.h"

#include "core/tlx_values.h"
#include "route_test_support.h"
#include "sim/routes/waypoint_actions.h"
#include "world/frontend_hooks.h"
#include "world/player_aircraft.h"

namespace {

using routetest::Heard;
using routetest::RouteTest;
using routetest::Scripts;

using routetest::kHeight;

class ArrivalTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    wp0_ = AddWaypoint({0, kHeight, 0}, 1);
    wp1_ = AddWaypoint({0, kHeight, 1000000}, 1);
    ac_ = AddAircraft(fighter_.get(), 0x1300);
    ac_->waypoint = wp0_;
  }
  WayPoint* Current() const { return static_cast<WayPoint*>(ac_->waypoint); }

  WayPoint* wp0_ = nullptr;
  WayPoint* wp1_ = nullptr;
  movetest::TestAircraft* ac_ = nullptr;
};

TEST_F(ArrivalTest, DefaultRuleArrivesWithinAShareOfTheNextLegOnTheNearSide) {
  // The leg is 1000000 long: arrived when nearer than sqrt(0.05) of it (223606) and nearer
  // the next waypoint than this one is.
  struct Case {
    Coords3D at;
    bool arrives;
  };
  for (const Case& c : {Case{{0, kHeight, -230000}, false}, Case{{0, kHeight, -220000}, false},
                        Case{{0, kHeight, 220000}, true}, Case{{0, kHeight + 900000, 220000}, true},
                        Case{{150000, kHeight, 150000}, true}, Case{{0, kHeight, 230000}, false}}) {
    ac_->waypoint = wp0_;
    ac_->World = c.at;
    RouteCheck(*ac_);
    EXPECT_EQ(Current() == wp1_, c.arrives) << c.at.X << " " << c.at.Y << " " << c.at.Z;
  }
}

TEST_F(ArrivalTest, LastWaypointArrivesWithin100000) {
  ac_->waypoint = wp1_;
  ac_->World = {0, kHeight, 1000000 - 100001};
  RouteCheck(*ac_);
  EXPECT_EQ(Current(), wp1_);
  ac_->World = {0, kHeight, 1000000 - 99999};
  RouteCheck(*ac_);
  EXPECT_EQ(Current(), nullptr);
}

TEST_F(ArrivalTest, WaypointRangeIsMeasuredAtTheAircraftsHeight) {
  wp0_->wprange = 5000;
  ac_->World = {4000, kHeight + 500000, 0};
  RouteCheck(*ac_);
  EXPECT_EQ(Current(), wp1_);
  ac_->waypoint = wp0_;
  ac_->World = {6000, kHeight, 0};
  RouteCheck(*ac_);
  EXPECT_EQ(Current(), wp0_);
}

TEST_F(ArrivalTest, FlightWithItsLeadFlightOnTheWaypointArrivesWithinAWiderReach) {
  auto* lead = AddAircraft(fighter_.get(), 0x1310);
  lead->waypoint = wp0_;
  lead->World = {5000000, kHeight, 0};  // far: no station keeping
  ac_->fly.leadflight = lead;
  wp0_->wprange = 1000;
  ac_->World = {0, kHeight, -900000};
  RouteCheck(*ac_);
  EXPECT_EQ(Current(), wp1_);
}

TEST_F(ArrivalTest, DeadAircraftIsSkippedAndTakeOffHandsOverAboveTheBase) {
  ac_->World = {0, kHeight, 0};
  ac_->Status.deaded = 1;
  RouteCheck(*ac_);
  EXPECT_EQ(Current(), wp0_);
  ac_->Status.deaded = 0;
  item base;
  base.World = {0, 10000, 0};
  ac_->ai.homebase = &base;
  ac_->SetNationality(2);
  ac_->SetMoveCode(AUTO_TAKEOFF);
  ac_->World.Y = 13048;
  RouteCheck(*ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_TAKEOFF);
  ac_->World.Y = 13049;
  RouteCheck(*ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->Nationality(), 2);
}

// ---- Stragglers ----

class StragglerTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    WayPoint* wp = AddWaypoint({0, kHeight, 10000000});
    leader_ = AddAircraft(fighter_.get(), 0x1300);
    wing_ = AddAircraft(fighter_.get(), 0x1301);
    leader_->World = {0, kHeight, 0};
    leader_->waypoint = wing_->waypoint = wp;
    wing_->formation = 0x10;
    wing_->leader = leader_;
    leader_->follower = wing_;
    leader_->fly.pModel->StepCount = 1;  // not a calling step for the too-close call
  }
  // Places the wingman the range behind its slot.
  void BehindSlotBy(SLong range) {
    Coords3D slot = wing_->FormationPos(leader_).pos;
    wing_->World = {slot.X, slot.Y, slot.Z - range};
    RouteCheck(*wing_);
  }
  movetest::TestAircraft* leader_ = nullptr;
  movetest::TestAircraft* wing_ = nullptr;
};

TEST_F(StragglerTest, CallsComeOnlyWhenTheDistanceStepGrows) {
  // d = sqrt(range / 50000): 1 at 50000, 2 at 200000, 4 at 800000, 8 at 3200000.
  BehindSlotBy(60000);  // d 1: the first step is only stored
  EXPECT_TRUE(Scripts().empty());
  EXPECT_EQ(wing_->ai.stragglerstep, 1);
  EXPECT_EQ(wing_->formationword & 0xFC, 0);
  EXPECT_EQ(leader_->formationword & 3, 1);  // the leader is asked to slow down
  BehindSlotBy(60000);
  EXPECT_TRUE(Scripts().empty());  // same step: no call
  BehindSlotBy(210000);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{262780}));
  EXPECT_EQ(routetest::Radios()[0].caller, leader_);
  EXPECT_EQ(routetest::Radios()[0].kind, 576);
  BehindSlotBy(100000);  // closing: step 1, no call
  BehindSlotBy(810000);
  BehindSlotBy(3300000);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{262780, 66177, 721538}));
}

TEST_F(StragglerTest, NoCallFromNothingStoredNorWithTheChatterOff) {
  BehindSlotBy(10000);   // d 0
  BehindSlotBy(210000);  // 0 to 2: nothing was stored, no call
  EXPECT_TRUE(Scripts().empty());
  EXPECT_EQ(wing_->ai.stragglerstep, 2);
  TLX_Values.Permit_Annoying_Radio_chatter = false;
  BehindSlotBy(810000);
  EXPECT_TRUE(Scripts().empty());
  EXPECT_EQ(wing_->ai.stragglerstep, 4);
}

TEST_F(StragglerTest, InSlotIsCloseAndAFarReferenceIsNotKeptOn) {
  BehindSlotBy(9999);
  EXPECT_EQ(wing_->formationword & 0xFC, 4);
  EXPECT_EQ(leader_->formationword & 3, 0);
  // Another movecode: no reference; the wingman flies its own arrival rule.
  wing_->SetMoveCode(AUTO_TELLLEADER);
  wing_->formationword = 0;
  BehindSlotBy(9999);
  EXPECT_EQ(wing_->formationword & 0xFC, 0);
}

TEST_F(StragglerTest, LeaderTooCloseCallsOnItsFrameStep) {
  leader_->fly.pModel->StepCount = 0x200;
  wing_->World = {leader_->World.X + 1000, kHeight, 0};
  RouteCheck(*wing_);
  EXPECT_TRUE(Heard(197262));
}

// A third aircraft that keeps station on the wingman just ahead of it (the wingman's follower)
// takes the places after the leader's own: index n / 2 + the table's first entry - 1 rather
// than n (n = formation / 16 - 1). The test's layouts put place p 10 m x p to the right.
SLong g_tableFirst = 1;

TEST_F(StragglerTest, FollowerOnTheWingmanAheadTakesThePlacesAfterTheLeaders) {
  CampaignHooks campaign;
  campaign.formationLayout = [](int, int, int place, Coords3D& offset) {
    offset = {1000 * place, 0, -5000};
  };
  campaign.formationTableFirst = [](int, int) { return g_tableFirst; };
  SetCampaignHooks(campaign);
  auto* third = AddAircraft(fighter_.get(), 0x1302);
  third->waypoint = wing_->waypoint;
  third->leader = wing_;
  wing_->follower = third;
  wing_->World = {3000, kHeight, -20000};
  // The layouts' place 0 is the reference itself: index i is place i + 1.
  struct Case {
    UByte formation;
    SLong first;
    SLong place;  // the place it keeps station at, behind the wingman
  } cases[] = {
      {0x30, 4, 5},  // n = 2: index 2 / 2 + 4 - 1
      {0x40, 4, 5},  // n = 3: index 3 / 2 + 4 - 1
      {0x50, 3, 5},  // n = 4: index 4 / 2 + 3 - 1
      {0x30, 1, 2},  // n = 2: index 2 / 2 + 1 - 1
      {0x20, 4, 2},  // n = 1: the row's own second place, whatever the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.formation) + " " + std::to_string(c.first));
    g_tableFirst = c.first;
    third->formation = c.formation;
    third->World = {wing_->World.X + 1000 * c.place, kHeight, wing_->World.Z - 5000};
    third->formationword = 0;
    RouteCheck(*third);
    EXPECT_EQ(third->formationword & 0xFC, 4);  // in its slot
    EXPECT_EQ(wing_->formationword & 3, 0);     // nobody asked to wait for it
  }
  // A follower whose reference is its flight leader keeps index n.
  wing_->follower = nullptr;
  third->formation = 0x30;
  third->World = {wing_->World.X + 3000, kHeight, wing_->World.Z - 5000};
  third->formationword = 0;
  RouteCheck(*third);
  EXPECT_EQ(third->formationword & 0xFC, 4);
}

// ---- Fuel and going home ----

class FuelTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    base_.World = {0, 0, 0};
    ac_ = AddAircraft(fighter_.get(), 0x1300);
    ac_->ai.homebase = &base_;
    ac_->World = {0, 0, 1100000};  // 11 km from home: 10000 cs at cruise x 1.1 = 11000
  }
  item base_;
  movetest::TestAircraft* ac_ = nullptr;
};

TEST_F(FuelTest, FuelLowWhenTheTanksHoldLessThanTheWayHomeAndTheReserve) {
  // Need = FuelAboff (1) x (1100000 x 11000 / 1100000 + 60000) = 71000.
  ac_->fly.fuel_content = {70000, 0, 0, 0};
  EXPECT_TRUE(FuelLowForRoute(*ac_, 60000));
  ac_->fly.fuel_content = {40000, 20000, 10000, 1000};
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  // Bombers and aircraft without a home base are never judged.
  ac_->fly.fuel_content = {0, 0, 0, 0};
  ac_->classtype = bomber_.get();
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  ac_->classtype = fighter_.get();
  ac_->ai.homebase = nullptr;
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
}

TEST_F(FuelTest, TypeWithoutCruisingSpeedIsJudgedAtItsTopSpeed) {
  fighter_->WFields().Cruisevel = 0;
  ac_->fly.fuel_content = {60000 + 8066, 0, 0, 0};  // 1100000 x 11000 / 1500000 = 8066.7
  EXPECT_TRUE(FuelLowForRoute(*ac_, 60000));
  ac_->fly.fuel_content = {60000 + 8067, 0, 0, 0};
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  fighter_->WFields().Maxvel = 0;
  ac_->fly.fuel_content = {0, 0, 0, 0};
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
}

TEST_F(FuelTest, MissionTimeLimitOfTheLuftwaffeCountsFromTheFuelAtTheFirstLook) {
  TLX_Values.Time_In_IA_Missions_Until_LUF_Returns_Home = 2;  // FuelAboff 1 x 2 x 6000 = 12000
  ac_->SetNationality(2);
  ac_->fly.fuel_content = {500000, 0, 0, 0};  // far more than the way home needs
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  ac_->fly.fuel_content = {488000, 0, 0, 0};
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  ac_->fly.fuel_content = {487999, 0, 0, 0};
  EXPECT_TRUE(FuelLowForRoute(*ac_, 60000));
  // In a campaign, for the player's aircraft and for the other sides the way home counts.
  FrontendHooks frontend;
  frontend.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(frontend);
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  SetFrontendHooks(FrontendHooks{});
  Persons2::PlayerGhostAC = ac_;
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  Persons2::PlayerGhostAC = nullptr;
  ac_->SetNationality(1);
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
  ac_->SetNationality(3);
  EXPECT_FALSE(FuelLowForRoute(*ac_, 60000));
}

TEST_F(FuelTest, GoingHomeCallGoesFromAFlightLeaderToItsGroupLeader) {
  auto* leader = AddAircraft(fighter_.get(), 0x1310);
  ac_->formation = 2;
  ac_->fly.leadflight = leader;
  ac_->formpos = 1;
  GoHomeCall(*ac_);
  ASSERT_EQ(Scripts(), (std::vector<SLong>{66235}));
  EXPECT_EQ(routetest::Radios()[0].callee, leader);
  EXPECT_EQ(routetest::Radios()[0].kind, 52);
  ac_->formation = 0x12;
  GoHomeCall(*ac_);
  EXPECT_EQ(Scripts().size(), 1u);  // a member of a flight does not call
}

TEST_F(FuelTest, EscortBreakingOffLeavesItsBomberAndCalls) {
  auto* bomber = AddAircraft(bomber_.get(), 0x1310);
  ac_->fly.leadflight = bomber;
  BreakOffForHome(*ac_);
  EXPECT_EQ(ac_->fly.leadflight, nullptr);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66228}));
  EXPECT_EQ(routetest::Radios()[0].kind, 22);
}

TEST_F(FuelTest, FightingGroupRecordReturnsToItsRouteAndDropsItsTarget) {
  auto* enemy = AddAircraft(fighter_.get(), 0x1320);
  ac_->fly.numinsag = 3;
  ac_->SetNationality(1);
  ac_->SetMoveCode(AUTO_COMBAT);
  ac_->ai.unfriendly = enemy;
  enemy->ai.attacker = ac_;
  BreakOffForHome(*ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->Nationality(), 1);
  EXPECT_EQ(ac_->ai.manoeuvre & 0x7f, 75);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(enemy->ai.attacker, nullptr);
  // Out of combat, a fighter after a bomber says it breaks off.
  auto* bomber = AddAircraft(bomber_.get(), 0x1330);
  ac_->ai.unfriendly = bomber;
  BreakOffForHome(*ac_);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66228}));
}

}  // namespace
