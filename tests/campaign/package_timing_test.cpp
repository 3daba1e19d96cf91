// Package timing and fuel: leg times, take-off slots, the common schedule, the reschedule's push
// of a package whose start has passed, and the fuel checks with the Bf 109 break-off point.

#include "campaign/package_timing.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

#include "package_fixture.h"

namespace {

using campaigntest::kKm;
using campaigntest::kPlanTarget;

constexpr SLong kNow = 11 * 3600;

class PackageTimingTest : public campaigntest::PlacedPackageBase {
 protected:
  static VehicleInit& Type(SLong index) {
    VehicleInit* t = Vehicle_Manager.GetType(index);
    EXPECT_NE(t, nullptr) << index;
    return *t;
  }
  Package& Make(int n, SLong duty, const std::vector<Add>& adds) {
    return MakeWithSquads(n, duty, adds);
  }
  static SLong Time(ULong uid) {
    const InfoWaypoint* w = PackageWaypoint(uid);
    return w == nullptr ? EXPR_UNSET : WaypointTime(*w);
  }
  static int CountKind(const Package& p, SLong kind) {
    int n = 0;
    for (InfoWaypoint* w : Route(p)) n += WaypointKind(*w) == kind ? 1 : 0;
    return n;
  }
};

// ---- Legs ----

TEST_F(PackageTimingTest, LeavingTheGroundAddsTwoMinutesToTheLeg) {
  const VehicleInit& he111 = Type(PT_He111);
  SLong cruiseGround = 0;
  SLong climbGround = 0;
  SLong cruiseAir = 0;
  SLong climbAir = 0;
  LegTimes({0, 0, 0}, {0, 0, 50 * kKm}, cruiseGround, climbGround, &he111, 0);
  LegTimes({0, 1000, 0}, {0, 1000, 50 * kKm}, cruiseAir, climbAir, &he111, 0);
  EXPECT_EQ(climbGround, climbAir + LEG_TAKEOFF_SECONDS);
  EXPECT_EQ(cruiseGround, cruiseAir);
  EXPECT_GT(cruiseAir, 0);
}

TEST_F(PackageTimingTest, AClimbTheLegCannotFinishEndsPartWayUpAndNeverBelowTheFloor) {
  const VehicleInit& he111 = Type(PT_He111);
  SLong cruise = 0;
  SLong climb = 0;
  // A short leg ends at the floor.
  EXPECT_EQ(LegTimes({0, 0, 0}, {0, 600000, 1000}, cruise, climb, &he111, 0), LEG_MIN_REACHED);
  EXPECT_EQ(cruise, 0);
  // A longer one part of the way up: the whole leg is climbed.
  const SLong reached = LegTimes({0, 200000, 0}, {0, 600000, 20 * kKm}, cruise, climb, &he111, 0);
  EXPECT_GT(reached, 200000);
  EXPECT_LT(reached, 600000);
  EXPECT_EQ(cruise, 0);
  EXPECT_NEAR(climb, 20 * kKm * 100 / he111.BestClimbVel(), 2);
  // A climb that fits reaches the leg's end and cruises the rest.
  EXPECT_EQ(LegTimes({0, 200000, 0}, {0, 300000, 100 * kKm}, cruise, climb, &he111, 0), 300000);
  EXPECT_GT(cruise, 0);
  EXPECT_GT(climb, 0);
}

TEST_F(PackageTimingTest, ZeroSpeedsAndCeilingsFromTypeFilesNeverDivide) {
  VehicleInit& he111 = Type(PT_He111);
  WheeledVehicleFields& w = static_cast<WheeledVehicleInit&>(he111).WFields();
  SimplePlaneFields& p = static_cast<SimplePlaneInit&>(he111).PFields();
  const SLong ceiling = p.AbsCeiling;
  p.AbsCeiling = 0;
  w.BestClimbVel = 0;
  SLong cruise = -1;
  SLong climb = -1;
  // No climb in the data: flown level off the ground, the take-off minutes still counted.
  EXPECT_EQ(LegTimes({0, 0, 0}, {0, 300000, 50 * kKm}, cruise, climb, &he111, 0), LEG_MIN_REACHED);
  EXPECT_EQ(climb, LEG_TAKEOFF_SECONDS);
  EXPECT_NEAR(cruise, 50 * kKm * 100 / he111.Cruisevel(), 1);
  w.Cruisevel = 0;
  EXPECT_EQ(LegTimes({0, 1000, 0}, {0, 1000, 50 * kKm}, cruise, climb, &he111, 0), 1000);
  EXPECT_EQ(cruise, 0);
  EXPECT_EQ(climb, 0);
  // At the ceiling the mean height leaves no climb angle: level flight.
  p.AbsCeiling = ceiling;
  w.BestClimbVel = 1000;
  w.Cruisevel = 1000000;
  EXPECT_EQ(LegTimes({0, ceiling, 0}, {0, ceiling + 100000, 10 * kKm}, cruise, climb, &he111, 0),
            ceiling);
  EXPECT_EQ(climb, 0);
  EXPECT_NEAR(cruise, 10 * kKm * 100 / 1000000, 1);
}

// ---- Readiness and slots ----

TEST_F(PackageTimingTest, ReadinessDelaysByUnitAndStatus) {
  struct Case {
    SLong unit;
    UByte status;
    SLong delay;
  };
  for (const Case& c :
       {Case{84, 0, 3600}, Case{84, 2, 1800}, Case{84, 4, 300}, Case{84, 7, 0}, Case{84, 11, 60},
        Case{84, 12, 0}, Case{181, 0, 1800}, Case{181, 11, 1800}, Case{181, 12, 0}}) {
    Squadron& s = *Node_Data[c.unit];
    s.status = c.status;
    EXPECT_EQ(ReadinessDelay(s), c.delay) << c.unit << " " << int{c.status};
  }
}

TEST_F(PackageTimingTest, SquadsOfOneAirfieldWantingOneTimeTakeOffFiveSecondsApart) {
  Package& p = Make(0, 0, {{84, 12, 0}, {114, 12, 0}, {89, 12, 0}});
  Package& other = Make(1, 0, {{92, 12, 0, 40}});
  // 92 lies elsewhere: its take-off at the wanted time blocks nothing here.
  const UWord field = Node_Data[84]->airfield;
  Node_Data[114]->airfield = field;
  Node_Data[89]->airfield = field;
  other.squads.Entry(0).formation = 0;
  other.squads.Entry(0).ChooseTakeOffTime(40000, 0);
  std::vector<SLong> times;
  for (PackageSquad& e : p.squads.Entries()) {
    e.formation = 0;
    e.Squadron()->status = 4;
    const SLong alert = e.ChooseTakeOffTime(40000, 100);
    EXPECT_EQ(alert, e.takeOffTime - 300);
    times.push_back(e.takeOffTime);
    EXPECT_EQ(Time(e.takeOffWP), e.takeOffTime);
  }
  EXPECT_EQ(times, (std::vector<SLong>{39900, 39905, 39910}));
  // Asked again, a squad keeps the slot it holds.
  EXPECT_EQ(p.squads.Entry(1).ChooseTakeOffTime(40000, 100), 39905 - 300);
}

TEST_F(PackageTimingTest, ASlotIsTakenByATakeOffFromOneSecondBeforeItToTwoAfter) {
  Package& p = Make(0, 0, {{84, 12, 0}, {114, 12, 0}});
  Node_Data[114]->airfield = Node_Data[84]->airfield;
  PackageSquad& held = p.squads.Entry(0);
  PackageSquad& asking = p.squads.Entry(1);
  held.formation = 0;
  asking.formation = 0;
  // (held take-off, slot asked for, slot given)
  const struct {
    SLong held;
    SLong given;
  } cases[] = {{39998, 40000}, {39999, 40005}, {40002, 40005}, {40003, 40000}};
  for (const auto& c : cases) {
    held.takeOffTime = c.held;
    asking.ChooseTakeOffTime(40000, 0);
    EXPECT_EQ(asking.takeOffTime, c.given) << c.held;
  }
}

TEST_F(PackageTimingTest, TheStaffelnOfAGruppeTakeOffInTurnAndLandTenSecondsApart) {
  Package& p = Make(0, 12, {{181, 30, 12}, {181, -1, 12}, {181, -1, 12}});
  ASSERT_EQ(p.squads.Count(), 3);
  p.Reschedule(0, 0, true);
  const auto& e = p.squads.Entries();
  ASSERT_NE(e[0].takeOffTime, EXPR_UNSET);
  EXPECT_EQ(e[1].takeOffTime, e[0].takeOffTime + 5);
  EXPECT_EQ(e[2].takeOffTime, e[0].takeOffTime + 10);
  EXPECT_EQ(Time(e[1].landingWP), Time(e[0].landingWP) + 10);
  EXPECT_EQ(Time(e[2].landingWP), Time(e[0].landingWP) + 20);
  EXPECT_GT(Time(e[0].landingWP), p.targetTime);
  // The bombers take off in time to be over the Initial Point at the target time.
  EXPECT_LT(e[0].takeOffTime, p.targetTime);
  EXPECT_GE(e[0].takeOffTime, kNow);
  // Twice alike.
  const SLong first = e[0].takeOffTime;
  const SLong target = p.targetTime;
  p.Reschedule(0, 0, true);
  EXPECT_EQ(p.targetTime, target);
  EXPECT_EQ(e[0].takeOffTime, first);
  EXPECT_EQ(e[1].takeOffTime, first + 5);
}

TEST_F(PackageTimingTest, AnEscortBehindABomberRendezvousTakesTheLeadOfTheSquadBeforeIt) {
  Package& p = Make(0, 12, {{181, 30, 12, 10}, {199, 30, 24, 60}});
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(p, marks));
  const InfoWaypoint* f = PackageWaypoint(marks.firstCommon);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(WaypointKind(*f), WP_BOMBER_RENDEZVOUS);
  p.Reschedule(0, 0, true);
  const PackageSquad& bomber = p.squads.Entry(0);
  const PackageSquad& escort = p.squads.Entry(1);
  // The escort's own flight from 60 km would give it an earlier start; it takes the bombers'
  // lead, shifted only by the two stations' time offsets.
  const SLong expected = bomber.takeOffTime + EscortOffset(bomber.formation, false).time / 100 -
                         EscortOffset(escort.formation, true).time / 100;
  EXPECT_EQ(escort.takeOffTime, expected);
}

TEST_F(PackageTimingTest, APatrolSpendsAnHourBetweenItsInitialPointAndItsBranchEnd) {
  Package& p = Make(0, 0, {{84, 12, 0}});
  p.MakeTargetWaypoints(0, 0, PACKAGE_DEFAULT_ALTITUDE);
  p.Reschedule(0, 0, true);
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(p, marks));
  ASSERT_NE(marks.initialPoint, 0u);
  ASSERT_NE(marks.afterIP, 0u);
  EXPECT_EQ(Time(marks.afterIP) - Time(marks.initialPoint), 3600);
}

// ---- Reschedule ----

TEST_F(PackageTimingTest, AnImpossibleTimeKeepsTheEarliestExceptAgainstARaid) {
  Package& p = Make(0, 0, {{84, 12, 0}});
  p.Reschedule(0, 0, true);
  const SLong earliest = p.targetTime;
  ASSERT_GT(earliest, kNow);
  p.Reschedule(earliest - 600, 0, true);
  EXPECT_EQ(p.targetTime, earliest);
  p.Reschedule(earliest + 1800, 0, true);
  EXPECT_EQ(p.targetTime, earliest + 1800);
  // Against a raid (an early-band target) the wanted time is set anyway.
  Place(0x0400, 0, 0, 0);
  p.targets[0].Set(0x0400);
  p.Reschedule(earliest - 600, 0, true);
  EXPECT_EQ(p.targetTime, earliest - 600);
}

TEST_F(PackageTimingTest, APlannedInterceptWhoseStartPassedGoesToNowPlusTwoMinutesAndItsLead) {
  Package& raid = Make(0, 12, {{181, 30, 12, 300}});
  raid.Reschedule(0, 0, true);
  // The raid is already over the target, not at its airfield where it was made.
  if (InfoAirGrp* lead = PackageLeaderRecord(raid.squads.Entry(0).leader)) lead->World = {};
  Package& p = Make(1, 1, {{84, 12, 1}});
  p.targets[0].Set(raid.squads.Entry(0).leader);
  Node_Data[84]->status = 7;  // no readiness delay
  // Wanted at 00:00, the intercept could never start; it goes to now plus two minutes (the
  // estimate, re-placed as the time moves, may add a step or two).
  p.Reschedule(0, 16, false);
  const SLong start = p.squads.Entry(0).takeOffTime;
  EXPECT_GE(start, kNow);
  EXPECT_LT(start, kNow + LEG_TAKEOFF_SECONDS + 180);
  EXPECT_TRUE(p.StartsInFuture());
  // With an hour's readiness the start moves on in minutes until the alert lies ahead.
  Node_Data[84]->status = 0;
  p.Reschedule(0, 16, false);
  const SLong alert = p.squads.Entry(0).takeOffTime - 3600;
  EXPECT_GE(alert, kNow);
  EXPECT_LT(alert, kNow + 180);
  EXPECT_EQ(package_timing::MidnightStops(), 0);
}

TEST_F(PackageTimingTest, ThePushStopsAtMidnight) {
  Package& raid = Make(0, 12, {{181, 30, 12, 300}});
  raid.Reschedule(0, 0, true);
  Package& p = Make(1, 1, {{84, 12, 1}});
  p.targets[0].Set(raid.squads.Entry(0).leader);
  Node_Data[84]->status = 0;
  Campaign::CurrentTime = 86000;
  p.Reschedule(0, 16, false);
  EXPECT_EQ(package_timing::MidnightStops(), 1);
  EXPECT_FALSE(p.StartsInFuture());
}

// ---- Fuel ----

TEST_F(PackageTimingTest, APackageWhoseSquadsAllReachHasNoBreakOff) {
  Package& p = Make(0, 12, {{181, 30, 12}, {199, 30, 24}});
  p.Reschedule(0, 0, true);
  EXPECT_EQ(p.RouteStatus(), 0);
  EXPECT_FALSE(p.FuelLimited());
  EXPECT_EQ(CountKind(p, -29), 0);
  SLong attack = 0;
  SLong escort = 0;
  EXPECT_EQ(p.CheckRoutes(p.squads.Entry(0).takeOffWP, attack, escort, false), 0);
  EXPECT_GT(attack, 0);
  EXPECT_EQ(escort, -1);  // the escort's route does not hold the bombers' take-off
}

TEST_F(PackageTimingTest, APackageWithoutSquadsHasNoAttackThatReaches) {
  Package& p = Make(0, 12, {});
  SLong attack = 0;
  SLong escort = 0;
  EXPECT_EQ(p.CheckRoutes(0, attack, escort, false), 0);
  EXPECT_EQ(p.RouteStatus(), 232);
  EXPECT_EQ(attack, -1);
}

TEST_F(PackageTimingTest, AnAttackSquadShortOfFuelIsNamedAndWarnedOfOnThePlayersSide) {
  static SLong warned = 0;
  CampaignUiHooks hooks = GetCampaignUiHooks();
  hooks.bingoFuelWarning = [](SLong unit) { warned = unit; };
  SetCampaignUiHooks(hooks);
  warned = 0;
  Package& p = Make(0, 12, {{181, 30, 12}, {184, 30, 12}});
  static_cast<VehicleInitFields&>(Type(Node_Data[184]->aircraftType)).MaxIntFuel = 0;
  Campaign_Packages.state.PlayerSide = 2;
  p.Reschedule(0, 0, true);
  EXPECT_EQ(p.RouteStatus(), 184);
  EXPECT_EQ(warned, 184);
  // The other side's planner warns no one.
  warned = 0;
  Campaign_Packages.state.PlayerSide = 1;
  p.Reschedule(0, 0, true);
  EXPECT_EQ(warned, 0);
}

TEST_F(PackageTimingTest, ShortAttachedEscortsGetABreakOffShortReturnEscortsChangeNothing) {
  Package& p = Make(0, 12, {{181, 30, 12}, {199, 30, 32}});
  SLong& fuel = static_cast<VehicleInitFields&>(Type(PT_Bf109E4)).MaxIntFuel;
  const SLong tanks = fuel;
  fuel = 1;
  ASSERT_EQ(Node_Data[199]->aircraftType, PT_Bf109E4);
  p.Reschedule(0, 0, true);
  EXPECT_EQ(p.RouteStatus(), 0);
  EXPECT_FALSE(p.FuelLimited());
  EXPECT_EQ(CountKind(p, -29), 0);

  Package& q = Make(1, 12, {{184, 30, 12}, {200, 30, 24}});
  const UWord count = q.numWaypoints;
  q.Reschedule(0, 0, true);
  EXPECT_TRUE(q.FuelLimited());
  EXPECT_EQ(CountKind(q, -29), 1);
  EXPECT_EQ(q.numWaypoints, count + 1);
  // Checked again it moves, never doubles.
  q.Reschedule(0, 0, true);
  EXPECT_EQ(CountKind(q, -29), 1);
  EXPECT_EQ(q.numWaypoints, count + 1);
  // With the fuel back the point goes.
  fuel = tanks;
  q.Reschedule(0, 0, true);
  EXPECT_FALSE(q.FuelLimited());
  EXPECT_EQ(CountKind(q, -29), 0);
  EXPECT_EQ(q.numWaypoints, count);
}

TEST_F(PackageTimingTest, TheBreakOffNeedsAnHe111ByNameAndTypeIndexZeroIsOne) {
  Package& q = Make(0, 12, {{184, 30, 12}, {200, 30, 24}});
  static_cast<VehicleInitFields&>(Type(PT_Bf109E4)).MaxIntFuel = 1;
  Type(PT_He111).SetName("Heinkel");
  q.Reschedule(0, 0, true);
  EXPECT_EQ(CountKind(q, -29), 0);
  // The name on type index 0 is found like any other.
  Type(0).SetName("He111");
  q.Reschedule(0, 0, true);
  EXPECT_EQ(CountKind(q, -29), 1);
  // Gone again, a placed point stays where it is.
  Type(0).SetName("Spitfire");
  q.Reschedule(0, 0, true);
  EXPECT_EQ(CountKind(q, -29), 1);
}

struct BreakOffCase {
  SLong leg;
  SLong asked;
  SLong at;
  bool above;
};

TEST_F(PackageTimingTest, TheBreakOffLiesWithinTheDoglegLegAndNoNearerThanFiftyKilometres) {
  for (const BreakOffCase& c :
       {BreakOffCase{80000, 1000000, 40000, false}, BreakOffCase{80000, 0, 40000, false},
        BreakOffCase{300000, 1000000, 250000, true}, BreakOffCase{300000, 0, 50000, false},
        BreakOffCase{300000, 120000, 120000, true}}) {
    Package& p = Make(0, 12, {});
    InfoWaypoint* dogleg = OfKind(p, WP_DOGLEG);
    InfoWaypoint* ip = OfKind(p, WP_INITIAL_POINT);
    ASSERT_NE(dogleg, nullptr);
    ASSERT_NE(ip, nullptr);
    dogleg->World = Coords3D{0, 300000, 0};
    ip->World = Coords3D{c.leg, 300000, 0};
    EXPECT_EQ(p.PlaceBreakOff(c.asked), c.above) << c.leg << " " << c.asked;
    InfoWaypoint* b = OfKind(p, -29);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->World.X, c.at, 2) << c.leg << " " << c.asked;
    EXPECT_EQ(PackageWaypoint(static_cast<ULong>(b->previous)), dogleg);
    EXPECT_EQ(PackageWaypoint(static_cast<ULong>(b->next)), ip);
    EXPECT_TRUE(p.FuelLimited());
    EXPECT_TRUE(p.RemoveBreakOff());
    EXPECT_FALSE(p.FuelLimited());
    EXPECT_EQ(dogleg->next, static_cast<SLong>(ip->UID()));
    EXPECT_FALSE(p.RemoveBreakOff());
    while (!p.squads.Empty()) p.RemoveSquadEntry(p.squads.Count() - 1);
    Campaign_Packages.ClearPackage(0);
  }
}

TEST_F(PackageTimingTest, ARouteWithoutADoglegGetsNoBreakOff) {
  Package& p = Make(0, 12, {});
  InfoWaypoint* dogleg = OfKind(p, WP_DOGLEG);
  ASSERT_NE(dogleg, nullptr);
  dogleg->uid.SetValue(static_cast<SLong>(dogleg->UID()));  // an ordinary waypoint now
  const UWord count = p.numWaypoints;
  p.PlaceBreakOff(100000);
  EXPECT_EQ(CountKind(p, -29), 0);
  EXPECT_EQ(p.numWaypoints, count);
  EXPECT_FALSE(p.RemoveBreakOff());
}

TEST_F(PackageTimingTest, TheLongRangeOptionGivesTheBf109MoreFuel) {
  Package& p = Make(0, 12, {{199, 30, 24}});
  static_cast<WheeledVehicleInit&>(Type(PT_Bf109E4)).WFields().FuelAboff = 10;
  SLong at = 0;
  SLong plain = 0;
  SLong longRange = 0;
  p.PrepareRoute();
  p.SquadFuelCheck(0, -3, 0, at, plain);
  Game_Settings.SetFlightOption(9, true);
  p.SquadFuelCheck(0, -3, 0, at, longRange);
  EXPECT_GT(longRange, plain);
  EXPECT_EQ(at, -1);
  EXPECT_GT(p.SquadFuelMinutes(0), 0.0);
}

}  // namespace
