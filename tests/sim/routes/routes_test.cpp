// Routes: waypoint positions, UID bands, stepping to the next waypoint, the formation finders and
// the airfield circuit points.

#include "sim/routes/routes.h"

#include <cmath>

#include "core/error_reporter.h"
#include "route_test_support.h"
#include "sim/host/world_tick.h"
#include "world/landscape_hooks.h"

namespace {

using movetest::Calls;
using movetest::CountOf;
using routetest::Heard;
using routetest::RouteTest;

// Non-zero, so a height measured from the ground differs from the waypoint's own number: a Y of
// -5000 has to come out as 12000, not 5000.
constexpr SLong kGround = 7000;

class WaypointPositionTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    LandscapeHooks landscape;
    // The position is ignored, so the ground is flat and the X and Z of a waypoint play no part in
    // its height.
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
  }
};

TEST_F(WaypointPositionTest, NegativeHeightWithoutTargetIsAboveTheGroundStoredOnce) {
  WayPoint* wp = AddWaypoint({1000, -5000, 2000});
  wp->wprange = 12345;
  const Coords3D first = GetWaypointWorldPos(wp);
  // A negative Y is a height above the ground with its sign turned: 7000 + 5000 = 12000.
  EXPECT_EQ(first.Y, kGround + 5000);
  EXPECT_EQ(wp->World.Y, kGround + 5000);  // stored positive
  // Asking for the position also leaves the waypoint's range in this global, so a later call for
  // another waypoint can change it.
  EXPECT_EQ(WaypointRange, 12345);
  // A second use leaves it: the ground may change, the stored height does not.
  LandscapeHooks landscape;
  // The stored 12000 is positive, so the ground is not asked for again. Had Y stayed at -5000,
  // this level would give 104999.
  landscape.groundLevelAt = [](const Coords3D&) { return SLong{99999}; };
  SetLandscapeHooks(landscape);
  EXPECT_EQ(GetWaypointWorldPos(wp).Y, kGround + 5000);
  EXPECT_EQ(first.X, 1000);
  EXPECT_EQ(first.Z, 2000);
}

TEST_F(WaypointPositionTest, TargetGivesTheBaseAndAGroundTargetTakesTheGroundHeight) {
  item target;
  // The Y of 0 puts the target on the ground, so its height comes from the landscape. X and Z are
  // plain sums: 500000 + 1000 and 600000 - 2000.
  target.World = {500000, 0, 600000};
  WayPoint* wp = AddWaypoint({1000, -3000, -2000});
  wp->target = &target;
  const Coords3D at = GetWaypointWorldPos(wp);
  EXPECT_EQ(at.X, 501000);
  EXPECT_EQ(at.Z, 598000);
  EXPECT_EQ(at.Y, kGround + 3000);
  // Only the offset is stored here, not the finished 10000 as for a waypoint without a target. The
  // target's height must still be added on each use; a stored 10000 would give 210000 in the next
  // check instead of 203000.
  EXPECT_EQ(wp->World.Y, 3000);  // the offset negated, stored
  // A target in the air keeps its height and the offset is added as it stands.
  target.World.Y = 200000;
  EXPECT_EQ(GetWaypointWorldPos(wp).Y, 203000);
}

TEST_F(WaypointPositionTest, WaypointTargetIsResolvedToItsOwnPosition) {
  item ground;
  ground.World = {100000, 50000, 100000};
  WayPoint* base = AddWaypoint({10, 20, 30});
  // The base waypoint's World is itself only an offset from this item, so reading it directly
  // would place the second waypoint at 11, 22, 33.
  base->target = &ground;
  WayPoint* wp = AddWaypoint({1, 2, 3});
  wp->target = base;
  // The offsets add up along the chain, on X as 100000 + 10 + 1 and on Y as 50000 + 20 + 2. The Y
  // of 50000 is above 0, so the ground level is not used.
  const Coords3D at = GetWaypointWorldPos(wp);
  EXPECT_EQ(at.X, 100011);
  EXPECT_EQ(at.Y, 50022);
  EXPECT_EQ(at.Z, 100033);
}

TEST_F(WaypointPositionTest, MissingWaypointIsReportedAndGivesTheOrigin) {
  // A null waypoint is allowed: the call returns a position and leaves a message with the error
  // reporter instead of failing.
  const Coords3D at = GetWaypointWorldPos(nullptr);
  EXPECT_EQ(at.X, 0);
  EXPECT_NE(_Error.CollectedText().find("still moving off end of list"), std::string::npos);
}

class BandTest : public RouteTest {};

TEST_F(BandTest, NextWaypointSkipsWaypointsOfOtherBands) {
  WayPoint* a = AddWaypoint({0, 100000, 0});
  // A band that ends at 0 holds nobody (only a first UID of 0 opens a waypoint to everyone).
  WayPoint* none = AddWaypoint({0, 100000, 50000});
  none->wpbandfirst = 0x1300;
  none->wpbandlast = 0;
  WayPoint* b = AddWaypoint({0, 100000, 100000});
  b->wpbandfirst = 0x1400;
  b->wpbandlast = 0x1401;
  WayPoint* c = AddWaypoint({0, 100000, 200000});
  c->wpbandfirst = 0x1300;
  c->wpbandlast = 0x1303;
  WayPoint* d = AddWaypoint({0, 100000, 300000});
  d->wpbandfirst = 0;  // everyone
  auto* ac = AddAircraft(fighter_.get(), 0x1302);
  ac->waypoint = a;
  // For UID 0x1302 the search passes the band ending at 0 and the band 0x1400 to 0x1401, then
  // stops at c, whose band 0x1300 to 0x1303 holds it.
  NextWaypoint(*ac);
  EXPECT_EQ(ac->waypoint, c);
  NextWaypoint(*ac);
  EXPECT_EQ(ac->waypoint, d);
  NextWaypoint(*ac);
  // Stepping past the last waypoint clears the pointer, so code that follows a route must expect
  // null at its end.
  EXPECT_EQ(ac->waypoint, nullptr);
  // A ground vehicle steps along its own band the same way.
  MobileItem truck;
  // The UID equals the first one of b's band, which shows that the lower bound is included.
  // Starting from the same a, the truck stops earlier than the aircraft did.
  truck.uniqueID.count = 0x1400;
  truck.waypoint = a;
  NextWaypoint(truck);
  EXPECT_EQ(truck.waypoint, b);
}

TEST_F(BandTest, AircraftStandingForItsGroupUsesTheGroupsUid) {
  WayPoint* a = AddWaypoint({0, 0, 0});
  WayPoint* b = AddWaypoint({0, 0, 1});
  b->wpbandfirst = 4700;
  b->wpbandlast = 4700;
  AddWaypoint({0, 0, 2});
  auto* group = AddAircraft(bomber_.get(), 4700);
  auto* ac = AddAircraft(bomber_.get(), 0x1310);
  // With this link the search uses 4700, which b's band holds. The aircraft's own 0x1310 is 4880
  // and lies outside it.
  ac->fly.expandedsag = group;
  EXPECT_EQ(FindUIDBandNode(a, *ac), b);
}

TEST_F(BandTest, RouteThatLoopsBackEndsTheSearch) {
  WayPoint* a = AddWaypoint({0, 0, 0});
  WayPoint* b = AddWaypoint({0, 0, 1});
  // Following nextwp alone would go round a and b for ever, as neither band holds 0x1300. The
  // search has to notice the loop and give null.
  b->nextwp = a;  // a loop, no waypoint of the band
  a->wpbandfirst = b->wpbandfirst = 0x2000;
  a->wpbandlast = b->wpbandlast = 0x2000;
  EXPECT_EQ(WaypointForBand(a, 0x1300), nullptr);
}

TEST_F(BandTest, FollowerWhoseBandStartsHereHearsTheLeadFlight) {
  WayPoint* a = AddWaypoint({0, 0, 0});
  WayPoint* b = AddWaypoint({0, 0, 1});
  // The band opens with the follower's own UID, so this is the waypoint where its part of the
  // route begins. The calls depend on that and on the lead flight set below.
  b->wpbandfirst = 0x1305;
  b->wpbandlast = 0x1308;
  auto* lead = AddAircraft(fighter_.get(), 0x1300);
  auto* ac = AddAircraft(fighter_.get(), 0x1305);
  ac->formation = 1;
  ac->fly.leadflight = lead;
  ac->waypoint = a;
  NextWaypoint(*ac);
  // The order matters as well as the content: the lead flight speaks first, and the call of kind
  // 1796 comes second.
  EXPECT_EQ(routetest::Scripts(), (std::vector<SLong>{15247, 66932}));
  EXPECT_EQ(routetest::Radios()[0].caller, lead);
  EXPECT_EQ(routetest::Radios()[1].kind, 1796);
}

TEST_F(BandTest, PlayerPassingTheHomeWaypointHearsTheSample) {
  WayPoint* a = AddWaypoint({0, 0, 0});
  // The kind is set on the waypoint being left, not on the one being stepped to, so the sample
  // belongs to the departure.
  a->wpkind = 7;
  AddWaypoint({0, 0, 1});
  auto* ac = AddAircraft(fighter_.get(), 0x1300);
  ac->waypoint = a;
  NextWaypoint(*ac);
  EXPECT_EQ(CountOf("sample 30231"), 0);  // not the player's
  Persons2::PlayerGhostAC = ac;
  // The first step has already moved the aircraft on, so it is put back to pass the same waypoint
  // again, now as the player.
  ac->waypoint = a;
  NextWaypoint(*ac);
  EXPECT_EQ(CountOf("sample 30231"), 1);
  // This global outlives the test while the aircraft is destroyed in TearDown, so it must not keep
  // pointing there.
  Persons2::PlayerGhostAC = nullptr;
}

// ---- Rendezvous timing ----

class RendezvousTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    // Waypoint times are absolute clock values, so each expected time below is this 1000 plus the
    // flying time.
    World_Tick.frameClock = 1000;
    ac_ = AddAircraft(fighter_.get(), 0x1300);
    ac_->World = {0, kHeight, 0};
    ac_->vel_ = 1000000;
    wp_ = AddWaypoint({0, kHeight, kRange});
    ac_->waypoint = wp_;
  }
  static constexpr SLong kHeight = 300000;
  // Distances are in centimetres, times in hundredths of a second and speeds in ten-thousandths of
  // a metre per second. Time is therefore distance * 10000 / speed, and this is 30 km.
  static constexpr SLong kRange = 3000000;
  movetest::TestAircraft* ac_ = nullptr;
  WayPoint* wp_ = nullptr;
};

TEST_F(RendezvousTest, UntimedWaypointIsTimedAtItsSpeedOrMostOfTheLevelSpeed) {
  wp_->wpspeed = 600000;  // 60 m/s over 30 km: 500 s
  RouteAimPoint(*ac_);
  // 3000000 * 10000 / 600000 = 50000 hundredths of a second, added to the clock. A wptime of 0
  // marks the waypoint as untimed, and the call fills it in.
  EXPECT_NEAR(wp_->wptime, 1000 + 50000, 2);
  EXPECT_EQ(ac_->ai.rendezvoustime, wp_->wptime);
  EXPECT_NEAR(ac_->ai.rendezvousspeed, 600000, 20);
  // Without a speed of its own: 0.85 of the level speed.
  wp_->wptime = 0;
  // The time is cleared along with the speed because the first call filled it in, and a waypoint
  // that has a time is not timed afresh.
  wp_->wpspeed = 0;
  RouteAimPoint(*ac_);
  const double level = 0.85 * ac_->MaxVelAtHeight();
  EXPECT_NEAR(wp_->wptime, 1000 + kRange * 10000.0 / level, 2);
  EXPECT_NEAR(ac_->ai.rendezvousspeed, level, 100);
}

TEST_F(RendezvousTest, SpeedForTheTimeIsHeldBetweenClimbAndTopSpeedMovingTheTimeOnce) {
  // 30 km in 250 s needs 120 m/s: flown as it is.
  wp_->wptime = 1000 + 25000;
  RouteAimPoint(*ac_);
  EXPECT_NEAR(ac_->ai.rendezvousspeed, 1200000, 100);
  EXPECT_EQ(wp_->wptime, 1000 + 25000);
  // 30 km in 100 s needs 300 m/s: held at the top speed, and the time moves once to it.
  StartNewRoute();
  // It starts a route of its own, so it is not linked behind the waypoint used above.
  WayPoint* soon = AddWaypoint({0, kHeight, kRange});
  soon->wptime = 1000 + 10000;
  ac_->waypoint = soon;
  RouteAimPoint(*ac_);
  // The needed 3000000 is cut to the top speed of 1500000. At that speed the distance takes 20000,
  // so the time moves from 11000 to 21000.
  EXPECT_EQ(ac_->ai.rendezvousspeed, 1500000);
  EXPECT_NEAR(soon->wptime, 1000 + 20000, 2);
  soon->wptime = 1000 + 10000;  // set again by someone else: not moved a second time
  // The aircraft keeps its own copy of the time, so both are set and agree when the call is made.
  ac_->ai.rendezvoustime = soon->wptime;
  RouteAimPoint(*ac_);
  EXPECT_EQ(soon->wptime, 1000 + 10000);
  // Already late: top speed.
  World_Tick.frameClock = 20000;
  // The clock is now past the waypoint's 11000, so the time left is negative and cannot be divided
  // into a speed.
  RouteAimPoint(*ac_);
  EXPECT_EQ(ac_->ai.rendezvousspeed, 1500000);
}

TEST_F(RendezvousTest, TypeWithoutAnySpeedLeavesTheWaypointUntimed) {
  auto still = movetest::MakeType(2);
  // Each source of a speed is zeroed, the table by height included, so there is nothing to divide
  // the distance by.
  still->WFields().Maxvel = 0;
  still->WFields().Cruisevel = 0;
  still->WFields().BestClimbVel = 0;
  for (int k = 0; k < kHeightSteps; ++k) still->CFields().MaxVelsl[k] = 0;
  ac_->classtype = still.get();
  RouteAimPoint(*ac_);
  EXPECT_EQ(wp_->wptime, 0);
  EXPECT_EQ(ac_->ai.rendezvousspeed, 0);
  // A time of its own gives no speed to hold and stays where it is.
  wp_->wptime = 5000;
  RouteAimPoint(*ac_);
  EXPECT_EQ(wp_->wptime, 5000);
  EXPECT_EQ(ac_->ai.rendezvousspeed, 0);
  // The type is a local that dies with this test body, while the aircraft lives on until TearDown,
  // so it gets its old type back.
  ac_->classtype = fighter_.get();
}

TEST_F(RendezvousTest, CrawlingSpeedOverAFarWaypointKeepsTheTimeWithinADay) {
  // 1000000000 * 10000 / 1 is 10^13, far more than 32 bits hold. The flying time is held at
  // 8640000, which is 24 * 3600 * 100, one day.
  wp_->World = {0, kHeight, 1000000000};
  wp_->wpspeed = 1;
  RouteAimPoint(*ac_);
  EXPECT_EQ(wp_->wptime, 1000 + 8640000);
  EXPECT_GT(ac_->ai.rendezvousspeed, 0);
}

// ---- Formation finders ----

class FinderTest : public RouteTest {};

TEST_F(FinderTest, FormationFindersWalkLeadersAndFlights) {
  auto* leader = AddAircraft(fighter_.get(), 0x1300);
  auto* wingman = AddAircraft(fighter_.get(), 0x1301);
  auto* second = AddAircraft(fighter_.get(), 0x1302);
  auto* third = AddAircraft(fighter_.get(), 0x1303);
  wingman->formation = 0x10;
  wingman->leader = leader;
  leader->follower = wingman;
  second->formation = 1;
  second->fly.leadflight = leader;
  third->formation = 2;
  third->fly.leadflight = leader;
  // The flights are linked forwards only. The flight before another has to be found by starting at
  // its leadflight and walking nextflight until the next one is the flight asked about.
  leader->fly.nextflight = second;
  second->fly.nextflight = third;

  EXPECT_EQ(FindFormpos0(*leader), leader);
  EXPECT_EQ(FindFormpos0(*wingman), leader);
  EXPECT_EQ(FindFormpos0(*third), leader);
  EXPECT_EQ(FindPrevFlight(*third), second);
  EXPECT_EQ(FindPrevFlight(*second), leader);
  // The lead flight has no flight before it, so callers must expect null.
  EXPECT_EQ(FindPrevFlight(*leader), nullptr);
  EXPECT_EQ(GetTargetOrLeader(*wingman), leader);

  // A group record with its expanded aircraft gives that aircraft.
  auto* group = AddAircraft(fighter_.get(), 4700);
  group->fly.numinsag = 4;
  group->fly.expandedsag = leader;
  EXPECT_EQ(FindFormpos0(*group), leader);
}

TEST_F(FinderTest, FormationSlotAtKeepsStationOnTheReference) {
  auto* leader = AddAircraft(fighter_.get(), 0x1300);
  auto* wingman = AddAircraft(fighter_.get(), 0x1301);
  leader->World = {1000000, 200000, 1000000};
  wingman->formation = 0x10;
  wingman->leader = leader;
  const Coords3D slot = FormationSlotAt(*wingman, nullptr);
  EXPECT_EQ(slot.X, wingman->FormationPos(leader).pos.X);
  EXPECT_EQ(slot.Z, wingman->FormationPos(leader).pos.Z);
  // This rules out a slot that is merely the leader's own position, which the two comparisons
  // above would not notice if FormationPos gave the same.
  EXPECT_NE(slot.Z, leader->World.Z);  // behind it
}

TEST_F(FinderTest, GroupLeaderFarFromRouteAndLeadFlightKeepsStationOnNobody) {
  AiHooks ai;
  // Each item counts as its own group leader, so the escort is handled as the head of a group and
  // not as a wingman.
  ai.findSAGLeader = [](item* it) { return static_cast<AirStruc*>(it); };
  SetAiHooks(ai);
  auto* bomber = AddAircraft(bomber_.get(), 0x1300);
  auto* escort = AddAircraft(fighter_.get(), 0x1310);
  escort->fly.leadflight = bomber;
  WayPoint* wp = AddWaypoint({0, 300000, 0});
  escort->waypoint = wp;
  EXPECT_EQ(GetTargetOrLeader(*escort), bomber);
  // The escort is 60 km from its waypoint and 120 km from the bomber, so it has nobody to keep
  // station on. Below, the bomber comes within 10 km and is followed again, though the waypoint is
  // as far as before: both distances must be large.
  escort->World = {0, 300000, 6000000};
  bomber->World = {0, 300000, -6000000};
  EXPECT_EQ(GetTargetOrLeader(*escort), nullptr);
  bomber->World = {0, 300000, 5000000};
  EXPECT_EQ(GetTargetOrLeader(*escort), bomber);
}

// ---- Airfield circuit points ----

struct CircuitCase {
  SLong kind;
  UByte formation;
  SLong side;
  bool bomber;
  SLong along;   // from R0 along the runway
  SLong across;  // across it (v = (u.z, -u.x))
};

// GoogleTest finds this by argument lookup and uses it to name a failing case. The formation is
// made an int because a byte type would be written as a character.
void PrintTo(const CircuitCase& c, std::ostream* os) {
  *os << "kind " << c.kind << " formation " << int{c.formation} << " side " << c.side;
}

class CircuitTest : public RouteTest, public ::testing::WithParamInterface<CircuitCase> {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    LandscapeHooks landscape;
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
    base_.uniqueID.count = 0x3970;
    base_.World = {2000000, 0, 3000000};
    // The runway runs along +X from R0.
    start_.uniqueID.count = 14980;
    // Markers belong to an airfield through this UID, not through their position.
    start_.SGT = base_.UID();
    start_.World = {2000000, 0, 3000000};
    end_.uniqueID.count = 15240;
    end_.SGT = base_.UID();
    end_.World = {2100000, 0, 3000000};
    other_.uniqueID.count = 14976;  // another airfield's marker
    // The SGT is not that of the base, so this marker must be passed over although it is in the
    // table. Taking it for the runway's start would move the points to the origin.
    other_.SGT = 0x3971;
    other_.World = {0, 0, 0};
    ASSERT_TRUE(SetUIDEntry(&start_));
    ASSERT_TRUE(SetUIDEntry(&end_));
    ASSERT_TRUE(SetUIDEntry(&other_));
  }

  item base_;
  item start_;
  item end_;
  item other_;
};

TEST_P(CircuitTest, PointLiesAlongAndAcrossTheRunway) {
  const CircuitCase& c = GetParam();
  auto* ac = AddAircraft(c.bomber ? bomber_.get() : fighter_.get(), 0x1300);
  ac->ai.homebase = &base_;
  ac->formation = c.formation;
  ac->SetNationality(static_cast<int>(c.side));
  Coords3D p;
  ASSERT_TRUE(AirfieldCircuitPoint(*ac, c.kind, p));
  // u = (1, 0) along X, v = (u.z, -u.x) = (0, -1).
  EXPECT_EQ(p.X, 2000000 + c.along);
  // Across is subtracted because v points along -Z for this runway. Kind 3, with 50000 along and
  // 25000 across, lies at X 2050000 and Z 2975000.
  EXPECT_EQ(p.Z, 3000000 - c.across);
  EXPECT_EQ(p.Y, kGround + ac->classtype->DeckShunt());
}

// A negative first distance lies before R0. Kind 7 with formation 0x02 shows the effect of the
// side, -11000 against -15000, and kind 8 on side 2 that of the formation: 0x21 and 0x31 share
// -6000 along but stand at -3000 and -7500 across.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CircuitTest,
    ::testing::Values(
        CircuitCase{0, 0, 1, false, 0, 0}, CircuitCase{1, 0, 1, false, 10000, 0},
        CircuitCase{2, 0, 1, false, 100000, 0}, CircuitCase{3, 0, 1, false, 50000, 25000},
        CircuitCase{4, 0, 1, false, 10000, 25000}, CircuitCase{5, 0, 1, false, -17500, 7500},
        CircuitCase{6, 0, 1, false, -17500, 0}, CircuitCase{7, 0x02, 1, false, -11000, 0},
        CircuitCase{7, 0x02, 2, false, -15000, 0}, CircuitCase{8, 0x02, 1, false, -8000, -1500},
        CircuitCase{8, 0x13, 1, false, -12000, 7500}, CircuitCase{8, 0x21, 2, false, -6000, -3000},
        CircuitCase{8, 0x31, 2, false, -6000, -7500},
        CircuitCase{8, 0x22, 2, true, -10000, -5000}));

TEST_F(CircuitTest, WithoutMarkersTheRunwayRunsAlongZFromTheBase) {
  // The other airfield's marker stays in the table, so the fallback must work even when markers of
  // another base are found.
  ClearUIDEntry(start_.UID());
  ClearUIDEntry(end_.UID());
  auto* ac = AddAircraft(fighter_.get(), 0x1300);
  ac->ai.homebase = &base_;
  Coords3D p;
  ASSERT_TRUE(AirfieldCircuitPoint(*ac, 2, p));
  EXPECT_EQ(p.X, base_.World.X);
  // Kind 2 lies 25000 along here, against 100000 when both markers are present. Kind 3 keeps its
  // distances and only the axes turn.
  EXPECT_EQ(p.Z, base_.World.Z + 25000);
  // u = (0, 1), v = (1, 0): kind 3 lies 25000 to the side and 50000 along.
  ASSERT_TRUE(AirfieldCircuitPoint(*ac, 3, p));
  EXPECT_EQ(p.X, base_.World.X + 25000);
  EXPECT_EQ(p.Z, base_.World.Z + 50000);
}

TEST_F(CircuitTest, SpecialMarkerReplacesTheTaxiPoint) {
  item marker;
  marker.uniqueID.count = 14543;
  marker.World = {1, 2, 3};
  ASSERT_TRUE(SetUIDEntry(&marker));
  auto* ac = AddAircraft(fighter_.get(), 0x1300);
  ac->ai.homebase = &base_;
  Coords3D p;
  ASSERT_TRUE(AirfieldCircuitPoint(*ac, 3, p));
  // The marker's position is used as it stands, with no runway offset; without it kind 3 would
  // give 2050000.
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Z, 3);
  // The marker is a local, so its entry has to leave the table before the item goes out of scope.
  ClearUIDEntry(marker.UID());
}

TEST_F(CircuitTest, NoHomeBaseOrUnknownKindGivesNoPoint) {
  auto* ac = AddAircraft(fighter_.get(), 0x1300);
  Coords3D p;
  EXPECT_FALSE(AirfieldCircuitPoint(*ac, 0, p));
  ac->ai.homebase = &base_;
  EXPECT_FALSE(AirfieldCircuitPoint(*ac, 13, p));
  EXPECT_FALSE(AirfieldCircuitPoint(*ac, -1, p));
  // Of the kinds tried here 12 is the highest accepted, and 13 and -1 are refused even with a home
  // base. Callers must check the result before using the point.
  EXPECT_TRUE(AirfieldCircuitPoint(*ac, 12, p));
}

}  // namespace
