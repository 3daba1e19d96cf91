// Waypoint actions: what an aircraft or vehicle does at a waypoint, by the action code.

#include "sim/routes/waypoint_actions.h"

#include "route_test_support.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/world_tick.h"
#include "world/net_hooks.h"

namespace {

using movetest::CountOf;
using routetest::Heard;
using routetest::Rounds;
using routetest::RouteTest;
using routetest::Scripts;

using routetest::kHeight;

// Whether the item is on the list of the sector under it.
bool InItsSector(const World& world, const item& it) {
  // The list is looked up from the position the item has now, not from where it was linked. An
  // item whose World was changed without moving its sector link is therefore not found.
  for (const item* i = world.SectorHead(SectorOfItem(&it)); i != nullptr; i = i->sectorlink) {
    if (i == &it) return true;
  }
  return false;
}

// Three waypoints stand in a line along Z, 500000 apart, and the aircraft flies at the first from
// 1000 short of it. The formation word starts as 0x1C, which has bits under the mask 0xFC, so a
// test can see an action clear them.
class ActionTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    wp0_ = AddWaypoint({0, kHeight, 0});
    wp1_ = AddWaypoint({0, kHeight, 500000});
    wp2_ = AddWaypoint({0, kHeight, 1000000});
    ac_ = AddAircraft(fighter_.get(), 0x1300);
    ac_->SetNationality(1);
    ac_->World = {0, kHeight, -1000};
    ac_->vel_ = 1000000;
    ac_->CalcVelXYZ();
    ac_->waypoint = wp0_;
    ac_->formationword = 0x1C;
    ac_->SetTimer(500);
  }
  // Passes the aircraft's own movecode and waypoint, read afresh at each call, so the action is
  // accepted. Tests of a mismatch or of a missing waypoint call ExecuteWaypointAction directly.
  void Act(SLong action) { ExecuteWaypointAction(*ac_, ac_->MoveCode(), Current(), action); }
  WayPoint* Current() const { return static_cast<WayPoint*>(ac_->waypoint); }

  WayPoint* wp0_ = nullptr;
  WayPoint* wp1_ = nullptr;
  WayPoint* wp2_ = nullptr;
  movetest::TestAircraft* ac_ = nullptr;
};

// One row of the table: the action code and the state the aircraft must be in after it, starting
// from ActionTest's scene at wp0_.
struct ActionCase {
  SLong action;
  int waypointAfter;  // 0 the same, 1 the next, 2 the one after
  UByte movecode;
  // Expected manoeuvretime. SetUp starts a timer of 500, so the rows with 0 also expect nothing of
  // it to be left.
  UWord countdown;
  bool stopped;
  const char* call;  // a hook call the action makes, or null
};

// googletest finds this by its name and argument type, and prints the action number for a failing
// row instead of the struct's raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << "action " << c.action;
}

class ActionTableTest : public ActionTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTableTest, ActionMovesTheRouteOnAsItsCodeSays) {
  const ActionCase& c = GetParam();
  Act(c.action);
  // Indexed by waypointAfter, so a row with 2 would expect wp2_.
  WayPoint* expected[] = {wp0_, wp1_, wp2_};
  EXPECT_EQ(Current(), expected[c.waypointAfter]);
  EXPECT_EQ(ac_->MoveCode(), c.movecode);
  EXPECT_EQ(ac_->manoeuvretime, c.countdown);
  EXPECT_EQ(ac_->vel_ == 0, c.stopped);
  EXPECT_EQ(ac_->formationword & 0xFC, 0);  // reached bits cleared at every waypoint
  if (c.call != nullptr) {
    EXPECT_EQ(CountOf(c.call), 1) << c.call;
  }
  EXPECT_EQ(ac_->Nationality(), 1);
}

// Reading a row: action 7 goes on to wp1_, keeps following the route, sets a countdown of 6000 and
// makes one "event mark 12" call. Action 30 stays at wp0_ with speed zero. Actions 3 and 39 both
// turn to landing, but a diary call is expected of 3 alone.
INSTANTIATE_TEST_SUITE_P(
    Codes, ActionTableTest,
    ::testing::Values(ActionCase{1, 1, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{2, 1, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{9, 1, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{31, 1, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{3, 0, AUTO_LANDING, 0, false, "diary landing"},
                      ActionCase{4, 1, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{7, 1, AUTO_FOLLOWWP, 6000, false, "event mark 12"},
                      ActionCase{8, 1, AUTO_FOLLOWWP, 6000, false, "event mark 12"},
                      ActionCase{23, 1, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{30, 0, AUTO_NOPPILOT, 0, true, nullptr},
                      ActionCase{33, 0, AUTO_NOPPILOT, 0, true, nullptr},
                      ActionCase{37, 0, AUTO_FOLLOWWP, 0, false, nullptr},
                      ActionCase{39, 0, AUTO_LANDING, 0, false, nullptr}));

// Action 1 would move the route on to wp1_, as the table shows. Here one argument at a time
// disagrees with the aircraft, first the waypoint and then the movecode, and either is enough to
// leave the route at wp0_.
TEST_F(ActionTest, ActionOfAnotherWaypointOrMovecodeDoesNothing) {
  ExecuteWaypointAction(*ac_, ac_->MoveCode(), wp1_, 1);
  EXPECT_EQ(Current(), wp0_);
  ExecuteWaypointAction(*ac_, AUTO_LANDING, wp0_, 1);
  EXPECT_EQ(Current(), wp0_);
}

TEST_F(ActionTest, AiByteActionsStoreTheirOffset) {
  Act(25);
  EXPECT_EQ(ac_->ai.squadronbyte, 4);
  EXPECT_EQ(Current(), wp1_);
}

TEST_F(ActionTest, WaitIsShortWhileDescending) {
  ac_->pitch = ANGLES(-2000);
  // The velocity components come from speed and angles, so they must be worked out again after the
  // pitch changes; otherwise the aircraft would still have the level velocity from SetUp.
  ac_->CalcVelXYZ();
  Act(7);
  // The same action in level flight gives 6000, as in the table.
  EXPECT_EQ(ac_->manoeuvretime, 1000);
}

TEST_F(ActionTest, LandingFlightLeaderDropsItsLeadFlightAndAGuestBooksNothing) {
  auto* lead = AddAircraft(fighter_.get(), 0x1310);
  ac_->formation = 1;
  ac_->fly.leadflight = lead;
  NetHooks net;
  // A guest in a network game: action 3 still does its landing work, but the "diary landing" call
  // the table expects of it must not come.
  net.isGuest = [] { return true; };
  SetNetHooks(net);
  Act(3);
  EXPECT_EQ(ac_->fly.leadflight, nullptr);
  EXPECT_EQ(ac_->ai.ManStep & 0x1f, 0);
  EXPECT_EQ(CountOf("diary landing"), 0);
}

// ---- Action 0: turn calls ----

class TurnCallTest : public ActionTest {
 protected:
  // Puts ac_ in the middle of a chain: its leadflight is lead_ and its follower is wing_. The turn
  // call needs the first, and the second shows that a change of formation reaches the wingman.
  void SetUp() override {
    ActionTest::SetUp();
    lead_ = AddAircraft(fighter_.get(), 0x1310);
    ac_->formation = 1;  // leads the second flight
    ac_->fly.leadflight = lead_;
    wing_ = AddAircraft(fighter_.get(), 0x1301);
    wing_->formation = 0x11;
    ac_->follower = wing_;
  }
  movetest::TestAircraft* lead_ = nullptr;
  movetest::TestAircraft* wing_ = nullptr;
};

TEST_F(TurnCallTest, MirroredFormationSwapsSidesBeyond45Degrees) {
  wp1_->World = {500000, kHeight, 0};  // 90 degrees right
  ac_->formpos = 3;
  // The layout is the low three bits: 0x0B is layout 3 plus bit 8. After the swap it is 0x0C,
  // layout 4 with bit 8 kept.
  wing_->formpos = 0x0B;  // layout 3 with other bits
  wing_->formationword = 0x1C;
  Act(0);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66219}));
  EXPECT_EQ(routetest::Radios()[0].kind, 103);
  EXPECT_EQ(ac_->formpos & 7, 4);
  EXPECT_EQ(wing_->formpos, 0x0C);
  EXPECT_EQ(wing_->formationword & 0xFC, 0);
  // Back to the left: the other call, and the layouts swap back.
  routetest::Radios().clear();
  ac_->waypoint = wp0_;
  // 0x4000 is a quarter circle, facing +X. With wp1_ put back along +Z, the turn is now 90 degrees
  // to the left, and layout 4 returns to 3.
  ac_->hdg = ANGLES(0x4000);
  wp1_->World = {0, kHeight, 500000};
  Act(0);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66220}));
  EXPECT_EQ(ac_->formpos & 7, 3);
}

TEST_F(TurnCallTest, TurnBeyond20DegreesIsCalledAndADescentToo) {
  // From the aircraft, at Z -1000, the bearing is a hair under 45 degrees, so the plain turn call
  // is expected and not the formation swap. The descent call follows it, in that order.
  wp1_->World = {300000, kHeight - 1000, 300000};  // 45 degrees, lower
  Act(0);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66218, 66198}));
  EXPECT_EQ(routetest::Radios()[1].kind, 104);
  // Climbing to it: no descent call. A small turn: no call at all.
  routetest::Radios().clear();
  // The route must be back at wp0_ before each further call, so that wp1_ is again the next
  // waypoint the turn is measured to.
  ac_->waypoint = wp0_;
  wp1_->World = {300000, kHeight + 50000, 300000};
  Act(0);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66218}));
  routetest::Radios().clear();
  ac_->waypoint = wp0_;
  // 100000 across and 500000 ahead is a turn of about 11 degrees, under the 20 needed for a call.
  wp1_->World = {100000, kHeight, 500000};
  Act(0);
  EXPECT_TRUE(Scripts().empty());
}

TEST_F(TurnCallTest, GroupLeaderAndThePlayerMakeNoTurnCalls) {
  // The same 90 degree turn that is called in the mirrored formation test, so silence here comes
  // from who is flying. First ac_ has no flight to lead it, then it has one but is the player's
  // aircraft.
  wp1_->World = {500000, kHeight, 0};
  ac_->fly.leadflight = nullptr;
  Act(0);
  EXPECT_TRUE(Scripts().empty());
  ac_->waypoint = wp0_;
  ac_->fly.leadflight = lead_;
  Persons2::PlayerGhostAC = ac_;
  Act(0);
  EXPECT_TRUE(Scripts().empty());
  // The pointer is static and would still refer to this test's aircraft in the next test.
  Persons2::PlayerGhostAC = nullptr;
}

// ---- Patrols ----

class PatrolTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    base_.World = {0, 0, 0};
    start_ = AddWaypoint({0, kHeight, 100000}, WPACTION_PATROL_START);
    loopA_ = AddWaypoint({0, kHeight, 200000}, WPACTION_PATROL_LOOP);
    loopB_ = AddWaypoint({100000, kHeight, 200000}, WPACTION_PATROL_LOOP);
    home_ = AddWaypoint({0, kHeight, 0}, 1);
    // Closes the loop: the branch of B leads back to A, while the waypoint after B is home_.
    // Whether the patrol goes on is therefore seen at B, by which of the two is taken.
    loopB_->branchwp = loopA_;
    ac_ = AddAircraft(fighter_.get(), 0x1300);
    ac_->ai.homebase = &base_;
    // Plenty of fuel, so that only ammunition or time ends a patrol unless a test lowers it.
    ac_->fly.fuel_content = {100000000, 0, 0, 0};
    ac_->waypoint = start_;
  }
  // Unlike Act, this runs the action stored in the waypoint itself, as set by AddWaypoint.
  void Arrive() { ExecuteWaypointAction(*ac_, ac_->MoveCode(), Current(), Current()->wpaction); }
  WayPoint* Current() const { return static_cast<WayPoint*>(ac_->waypoint); }

  item base_;
  WayPoint* start_ = nullptr;
  WayPoint* loopA_ = nullptr;
  WayPoint* loopB_ = nullptr;
  WayPoint* home_ = nullptr;
  movetest::TestAircraft* ac_ = nullptr;
};

TEST_F(PatrolTest, PatrolLoopsUntilTheFirstLaunchersRunLow) {
  Rounds() = 200;
  Arrive();
  EXPECT_EQ(Current(), loopA_);
  // Round the loop: A on to B, B back along its branch to A.
  for (int round = 0; round < 3; ++round) {
    Arrive();
    ASSERT_EQ(Current(), loopB_) << round;
    Arrive();
    ASSERT_EQ(Current(), loopA_) << round;
  }
  // Out of ammunition: on along the route, home.
  Rounds() = 19;
  // A has no branch, so the step from A to B is the same with or without ammunition. The low count
  // shows only at the next arrival, where B gives home_ instead of A.
  Arrive();
  EXPECT_EQ(Current(), loopB_);
  Arrive();
  EXPECT_EQ(Current(), home_);
  EXPECT_TRUE(Scripts().empty());
}

TEST_F(PatrolTest, PatrolWithoutAmmunitionIsPassedBy) {
  Rounds() = 0;
  Arrive();
  EXPECT_EQ(Current(), loopA_);  // the next waypoint
  Arrive();
  EXPECT_EQ(Current(), loopB_);
}

TEST_F(PatrolTest, LowFuelMakesTheGoingHomeCallAndLeavesTheLoop) {
  // Ammunition is ample, so leaving the loop can only come from the fuel.
  Rounds() = 200;
  ac_->waypoint = loopB_;
  ac_->World = {0, kHeight, 100000000};  // far from home
  ac_->fly.fuel_content = {1000, 0, 0, 0};
  Arrive();
  EXPECT_EQ(Current(), home_);
  EXPECT_TRUE(Heard(66235));
}

TEST_F(PatrolTest, PatrolEndsWhenTheTimeOfTheWaypointAfterItPasses) {
  Rounds() = 200;
  // The clock stays at 200 for all three arrivals at B. A time of 100 on B itself is ignored, 300
  // on home_ is still to come and keeps the loop, and 100 on home_ has passed and ends it.
  World_Tick.frameClock = 200;
  // The loop's own waypoint carries the rendezvous time it was flown to: the patrol goes on.
  ac_->waypoint = loopB_;
  loopB_->wptime = 100;
  Arrive();
  EXPECT_EQ(Current(), loopA_);
  // The waypoint after the loop has a time still to come: round again.
  home_->wptime = 300;
  ac_->waypoint = loopB_;
  Arrive();
  EXPECT_EQ(Current(), loopA_);
  // Its time has passed: on to it.
  home_->wptime = 100;
  ac_->waypoint = loopB_;
  Arrive();
  EXPECT_EQ(Current(), home_);
}

TEST_F(PatrolTest, PatrolFlownByTheRouteCodeLoopsUntilTheLaunchersRunLow) {
  // The route flying stamps every waypoint it heads for with a rendezvous time; the loop must
  // not end on them.
  Rounds() = 200;
  ac_->World = {0, kHeight, 0};
  ac_->vel_ = 1000000;
  // The four arrivals go from the start to A, to B, back to A and to B again, so the branch at B
  // is taken once with every time stamp already past.
  for (int n = 0; n < 4; ++n) {
    RouteAimPoint(*ac_);
    ASSERT_NE(Current()->wptime, 0);
    // Set after RouteAimPoint, which writes the wptime read here.
    World_Tick.frameClock = Current()->wptime + 1000;  // arrives late
    WayPoint* before = Current();
    Arrive();
    ASSERT_NE(Current(), home_) << n;
    ASSERT_NE(Current(), before) << n;
  }
  Rounds() = 0;
  ac_->waypoint = loopB_;
  Arrive();
  EXPECT_EQ(Current(), home_);
}

// ---- Other actions ----

TEST_F(ActionTest, EventActionBooksTheEventAndFormationTypesTakeAnExtraWaypoint) {
  wp1_->wpaction = 4;
  Act(4);
  EXPECT_EQ(CountOf("diary event"), 1);
  EXPECT_EQ(Current(), wp1_);
  ac_->waypoint = wp0_;
  // Puts 20 in the second byte of the formation word. With that byte zero the same action stopped
  // at wp1_; now it passes wp1_, whose action is also 4, and ends at wp2_.
  ac_->formationword = 20 << 8;
  Act(4);
  EXPECT_EQ(Current(), wp2_);
}

TEST_F(ActionTest, WaitForTargetBranchesOrWaitsAndADeadTargetIsPassed) {
  item target;
  wp0_->target = &target;
  wp0_->branchwp = wp2_;
  Act(28);
  EXPECT_EQ(Current(), wp2_);
  // A taxiing item waits.
  ac_->waypoint = wp0_;
  // Act reads the movecode again, so the changed code still matches the aircraft and the action is
  // carried out.
  ac_->SetMoveCode(GROUND_TAXI);
  Act(28);
  EXPECT_EQ(Current(), wp0_);
  EXPECT_EQ(ac_->manoeuvretime, 2000);
  // A dead target sends the route to the next waypoint, wp1_, and not along the branch to wp2_,
  // even though the item is still taxiing.
  target.Status.deaded = 1;
  Act(28);
  EXPECT_EQ(Current(), wp1_);
}

TEST_F(ActionTest, JumpPlacesTheItemAtTheWaypointFacingTheNext) {
  wp0_->World = {400000, kHeight, 400000};
  wp0_->wpspeed = 777;
  wp1_->World = {800000, kHeight, 400000};
  Act(34);
  EXPECT_EQ(ac_->World.X, 400000);
  EXPECT_EQ(ac_->World.Z, 400000);
  EXPECT_EQ(ac_->vel_, 777);
  EXPECT_EQ(Current(), wp1_);
  // wp1_ lies straight along +X from wp0_, which is a heading of a quarter circle.
  EXPECT_EQ(ac_->hdg, ANGLES(0x4000));
}

TEST_F(ActionTest, VehicleCornerActionsEndInCornerUpTo) {
  MobileItem truck;
  truck.uniqueID.count = 0x2000;
  truck.waypoint = wp0_;
  truck.SetMoveCode(GROUND_TAXI);
  ExecuteWaypointAction(truck, GROUND_TAXI, wp0_, 38);
  EXPECT_EQ(truck.MoveCode(), GROUND_CORNERUPTO);
  // The first action changed the movecode, so it is set back to the one passed in; a call with a
  // movecode other than the item's own does nothing.
  truck.SetMoveCode(GROUND_TAXI);
  ExecuteWaypointAction(truck, GROUND_TAXI, wp0_, 29);
  EXPECT_EQ(truck.MoveCode(), GROUND_CORNERTURN);
  EXPECT_EQ(truck.waypoint, wp1_);
  // At the end of its road a vehicle stands.
  truck.vel_ = 100;
  truck.waypoint = nullptr;
  // The item's waypoint and the argument are both null, so they agree and the action runs.
  ExecuteWaypointAction(truck, truck.MoveCode(), nullptr, 39);
  EXPECT_EQ(truck.vel_, 0);
}

TEST_F(ActionTest, PlayersAccelerationEndsAtAWaypoint) {
  Persons2::PlayerSeenAC = ac_;
  Manual_Pilot.controlmode = 4;
  Act(1);
  EXPECT_EQ(CountOf("close menus"), 1);
  Manual_Pilot.controlmode = 7;
  Act(1);
  EXPECT_EQ(CountOf("close menus"), 1);  // not a target waypoint
  // Two actions have moved the route from wp0_ to wp2_, so the kind is set on the waypoint being
  // reached. In control mode 7 the menus close for this kind, while mode 4 closed them at a plain
  // waypoint.
  wp2_->wpkind = 5;
  Act(1);
  EXPECT_EQ(CountOf("close menus"), 2);
  Persons2::PlayerSeenAC = nullptr;
}

// ---- End of the route ----

TEST_F(ActionTest, EndOfRouteLandsAndTheFlightLeaderCallsItsBase) {
  item base;
  ac_->ai.homebase = &base;
  ac_->formation = 1;
  ac_->fly.leadflight = AddAircraft(fighter_.get(), 0x1310);
  ac_->waypoint = nullptr;
  ExecuteWaypointAction(*ac_, ac_->MoveCode(), nullptr, 39);
  EXPECT_EQ(ac_->MoveCode(), AUTO_LANDING);
  // The whole list is compared, so the order of the four calls counts as well as their number.
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66838, 132375, 66842, 66851}));
  EXPECT_EQ(routetest::Radios()[0].kind, 1804);
  EXPECT_EQ(routetest::Radios()[0].callee, &base);
}

TEST_F(ActionTest, EndOfRouteOfABomberReleasesItsEscortsWithOneCall) {
  auto* bomber = AddAircraft(bomber_.get(), 0x1320);
  bomber->SetNationality(2);
  bomber->waypoint = nullptr;
  auto* escortA = AddAircraft(fighter_.get(), 4700);
  auto* escortB = AddAircraft(fighter_.get(), 4701);
  auto* stranger = AddAircraft(fighter_.get(), 4702);
  for (auto* e : {escortA, escortB, stranger}) {
    e->SetNationality(2);
    e->fly.leadflight = bomber;
    // The bomber has no pointer to its escorts; the link runs from each of them through
    // leadflight. The aircraft are entered under their UIDs before the action runs.
    ASSERT_TRUE(SetUIDEntry(e));
  }
  // Its nationality is all that sets this one apart from the escorts, so that alone must keep its
  // leadflight in place.
  stranger->SetNationality(1);
  ExecuteWaypointAction(*bomber, bomber->MoveCode(), nullptr, 39);
  EXPECT_EQ(escortA->fly.leadflight, nullptr);
  EXPECT_EQ(escortB->fly.leadflight, nullptr);
  EXPECT_EQ(stranger->fly.leadflight, bomber);
  // Two escorts are released, but one call is made for both.
  EXPECT_EQ(Scripts(), (std::vector<SLong>{66221}));
}

class EndOfEscortRouteTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    fighter_->VehicleInitFields::FuelTankCap[0] = 100;  // 100000 in fuel units
    target_.World = {3000000, 0, 3000000};
    // Linked after its position is set, since the sector is chosen from the position.
    world_.AddToSector(&target_);
    wp0_->target = &target_;
    // With a target set, World is an offset from the target: 3000000 + 2000000 in X and 3000000 +
    // 0 in Z put the waypoint at 5000000, 3000000.
    wp0_->World = {2000000, kHeight, 0};  // the waypoint stands 2 sectors off its target
  }
  void TearDown() override {
    // The target may have moved during the test, so its sector is worked out from its present
    // place. It is unlinked before the base teardown, so that the world's list no longer points at
    // this member.
    world_.RemoveFromSector(&target_, SectorOfItem(&target_));
    ActionTest::TearDown();
  }
  item target_;
};

TEST_F(EndOfEscortRouteTest, FuelEnoughMovesTheTargetOnAndItIsResectored) {
  // Exactly a quarter of the 100000 tank, which still counts as enough; the next test has one unit
  // less and lands.
  ac_->fly.fuel_content = {25000, 0, 0, 0};
  const Coords3D at = {5000000, kHeight, 3000000};  // waypoint = target + offset
  Act(39);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);  // nothing else happens
  // The target goes one sector beyond the waypoint in X and one back in Z, to 6000000, 2000000.
  EXPECT_EQ(target_.World.X, at.X + 1000000);
  EXPECT_EQ(target_.World.Z, at.Z - 1000000);
  // It sits in the sector of its new place: removing it from there works.
  EXPECT_TRUE(InItsSector(world_, target_));
}

TEST_F(EndOfEscortRouteTest, LowFuelPutsTheTargetOnTheWaypointAndLands) {
  ac_->fly.fuel_content = {24999, 0, 0, 0};
  Act(39);
  EXPECT_EQ(ac_->MoveCode(), AUTO_LANDING);
  // Here the target is put on the waypoint's own place, without the extra sector each way.
  EXPECT_EQ(target_.World.X, 5000000);
  EXPECT_EQ(target_.World.Z, 3000000);
  EXPECT_TRUE(InItsSector(world_, target_));
}

}  // namespace
