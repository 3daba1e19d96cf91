// Flights on the campaign map: a bomber package's whole road from the ground to its release, the
// take-off window, the speeds and the arrival with seconds to spare, the clock's rate cap, the
// raid samples, the turnaround times and the walks over damaged routes.

#include "campaign/map_movement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "world/frontend_hooks.h"
#include "world/vehicle_manager.h"
#include "campaign/node_data.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "world/expr_classes.h"
#include "world/vehicle_types.h"

#include "map_flight_fixture.h"

namespace {

using campaigntest::kKm;

using campaigntest::kBomberGruppe;
using campaigntest::kFighterGruppe;

class MapMovementTest : public campaigntest::MapFlightBase {};

// ---- The whole road ----

TEST_F(MapMovementTest, ALoneBomberPackageFliesFromTheGroundToItsRelease) {
  // A Gruppe whose aircraft's side-adjusted Statbin is 7 (bomb factor 1).
  constexpr SLong kGruppe = 175;
  Package& p = Make(0, 12, {{kGruppe, 9, 12}});
  ASSERT_EQ(p.squads.Count(), 1);
  const PackageSquad& q = p.squads.Entry(0);
  ASSERT_NE(q.takeOffTime, EXPR_UNSET);
  const SLong takeOff = q.takeOffTime;
  Squadron& unit = *Node_Data[kGruppe];
  const VehicleInit* type = UnitType(&unit);
  ASSERT_NE(type, nullptr);
  const int typeIndex = WarStats::IndexOfType(unit.aircraftType);
  std::vector<int> statsBefore;
  for (int k = 0; k < war_stats::KINDS; ++k) statsBefore.push_back(WarStats::Counter(typeIndex, k));
  ItemInfoRecord& target = Node(campaigntest::kPlanTarget);
  target.damage = 0;
  const int serviceableBefore = unit.serviceable;
  campaign_calls::ResetForTests();

  // Each state and status with the clock step that first showed it.
  struct Seen {
    SLong value;
    SLong at;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> states;
  std::vector<Seen> statuses;
  SLong heightAirborne = -1;
  SLong heightAtLanding = -1;
  SLong damageAfterBomb = -1;
  SLong releasedAt = -1;
  const auto note = [](std::vector<Seen>& seq, SLong v) {
    if (seq.empty() || seq.back().value != v) seq.push_back({v, Campaign::CurrentTime});
  };
  for (int n = 0; n < 2000 && p.status != PACKAGE_FINISHED; ++n) {
    Step();
    const PackageSquad& e = p.squads.Entry(0);
    note(statuses, e.status);
    const InfoAirGrp* f = MapFlight(e);
    if (f == nullptr) {
      if (releasedAt < 0) releasedAt = Campaign::CurrentTime;
      continue;
    }
    const SLong s = MapState(*f);
    if (s == map_state::AUTO_FOLLOWWP && heightAirborne < 0) heightAirborne = f->World.Y;
    if (s == map_state::AUTO_MAPHOMEWARD && damageAfterBomb < 0) damageAfterBomb = target.damage;
    if (s == map_state::AUTO_MAPREARM && heightAtLanding < 0) heightAtLanding = f->World.Y;
    note(states, s);
  }
  ASSERT_EQ(p.status, PACKAGE_FINISHED);

  std::vector<SLong> stateRoad;
  for (const Seen& x : states) stateRoad.push_back(x.value);
  EXPECT_EQ(stateRoad, (std::vector<SLong>{map_state::AUTO_WAIT4TIME, map_state::AUTO_TAKEOFF,
                                           map_state::AUTO_FOLLOWWP, map_state::AUTO_MAPATTACKRUN,
                                           map_state::AUTO_BOMB, map_state::AUTO_MAPHOMEWARD,
                                           map_state::AUTO_LANDING, map_state::AUTO_MAPREARM}));
  std::vector<SLong> statusRoad;
  for (const Seen& x : statuses) statusRoad.push_back(x.value);
  EXPECT_EQ(statusRoad, (std::vector<SLong>{8, 13, 14, 15, 16, 19, 22, 23}));
  ASSERT_EQ(states.size(), 8u);

  // Waiting until 19 s before take-off, airborne 120 s after it at 200 m (then climbing on).
  const SLong tookOff = states[1].at;
  EXPECT_GE(tookOff, takeOff - 19);
  EXPECT_LT(tookOff - MAP_STEP_SECONDS, takeOff - 19);
  EXPECT_GE(states[2].at, takeOff + 120);
  EXPECT_LT(states[2].at - MAP_STEP_SECONDS, takeOff + 120);
  EXPECT_GE(heightAirborne, 20000);
  // The attack run ends over the target in the same step or later; bombing takes one step.
  EXPECT_EQ(states[5].at, states[4].at + MAP_STEP_SECONDS);
  // Landing 120 s after the last waypoint, then the Gruppe's 900 s on the ground.
  const SLong landed = states[7].at;
  EXPECT_GE(landed - states[6].at, 120);
  EXPECT_LT(landed - states[6].at, 120 + 2 * MAP_STEP_SECONDS);
  EXPECT_EQ(heightAtLanding, 0);
  ASSERT_GT(releasedAt, 0);
  EXPECT_GE(releasedAt - landed, 900);
  EXPECT_LT(releasedAt - landed, 900 + 2 * MAP_STEP_SECONDS);
  EXPECT_EQ(statuses.back().at, releasedAt);

  // Released in state 62 at the end of its turnaround: the unit freed, the package finished,
  // its leader's record gone and the diary booked once into the unit records.
  EXPECT_EQ(unit.status, PACKAGE_FINISHED);
  EXPECT_EQ(p.squads.Entry(0).leader, 0);
  EXPECT_EQ(p.squads.Entry(0).diaryLink, -1);
  const auto readiness = campaign_calls::RecordedOf(CampaignCall::BOOK_READINESS);
  ASSERT_EQ(readiness.size(), 1u);
  EXPECT_EQ(readiness[0].a, 0);

  // The bombs: side-adjusted Statbin 7 (factor 1) and 9 aircraft give truncate(sqrt 45) = 6
  // levels, marked as damaged since last counted; the raid group's result is light damage.
  ASSERT_EQ(type->SideStatbin(), 7);
  EXPECT_EQ(damageAfterBomb, 6 | 1);
  ASSERT_EQ(SquadDiary::data.raidGroups.last, 0);
  const RaidGroup& group = SquadDiary::data.raidGroups.records[0];
  EXPECT_EQ(group.result, RESULT_LIGHT);
  // The diary: one Luftwaffe entry of the Gruppe with its nine aircraft and no losses; the
  // dispersal time written at the bomber dispersal point, after the bombing.
  ASSERT_EQ(SquadDiary::data.lwSquads.last, 0);
  const LWSquadEntry& entry = SquadDiary::data.lwSquads.records[0];
  EXPECT_EQ(entry.SquadNum, kGruppe);
  EXPECT_EQ(entry.noaclaunched, 9);
  EXPECT_EQ(entry.numlosses, 0);
  const DiaryDay* day = SquadDiary::data.days.At(group.day);
  ASSERT_NE(day, nullptr);
  EXPECT_GT(day->dispersal, states[5].at - MAP_STEP_SECONDS);
  EXPECT_LT(day->dispersal, states[6].at);
  // The war statistics: only the take-off of nine counted; nothing lost or damaged.
  for (int k = 0; k < war_stats::KINDS; ++k) {
    const int more = k == war_stats::TOOK_OFF ? 9 : 0;
    EXPECT_EQ(WarStats::Counter(typeIndex, k), statsBefore[static_cast<std::size_t>(k)] + more)
        << "kind " << k;
  }
  EXPECT_EQ(unit.serviceable, serviceableBefore);
}

TEST_F(MapMovementTest, AFlightTakesOffFromNineteenSecondsBeforeItsTime) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  InfoAirGrp& f = Flight(p, 0);
  const SLong takeOff = p.squads.Entry(0).takeOffTime;
  Campaign::CurrentTime = takeOff - 20;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_WAIT4TIME);
  Campaign::CurrentTime = takeOff - 19;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_TAKEOFF);
  EXPECT_EQ(p.squads.Entry(0).status, 13);
  EXPECT_EQ(p.status, 13);
  const InfoWaypoint* home = PackageWaypoint(p.squads.Entry(0).takeOffWP);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(f.World.X, home->World.X);
  EXPECT_EQ(f.World.Z, home->World.Z);
  // Airborne 120 s after the take-off time, at 200 m, on the waypoint after its take-off.
  Campaign::CurrentTime = takeOff + 119;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_TAKEOFF);
  Campaign::CurrentTime = takeOff + 120;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_FOLLOWWP);
  EXPECT_EQ(f.World.Y, 20000);
  EXPECT_EQ(p.squads.Entry(0).status, 14);
  EXPECT_EQ(p.status, 14);
  EXPECT_EQ(static_cast<ULong>(f.route),
            Waypoint::FindInRoute(p.squads.Entry(0).takeOffWP, 0, p.squads.Entry(0).target));
}

// Take-off times come from package files: an untimed squad waits on the ground, and the far ends
// of the range neither overflow nor fly more than a day of route at once.
TEST_F(MapMovementTest, TakeOffTimesFromTheEndsOfTheirRangeAreSafe) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  InfoAirGrp& f = Flight(p, 0);
  PackageSquad& q = p.squads.Entries()[0];
  q.takeOffTime = EXPR_UNSET;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_WAIT4TIME);
  q.takeOffTime = 0x7FFFFFFF;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_WAIT4TIME);
  q.takeOffTime = -0x7FFFFFFF;
  MapStep(0, 0);
  ASSERT_EQ(MapState(f), map_state::AUTO_TAKEOFF);
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_FOLLOWWP);
  // Landing with a landing time from the far past is due at once.
  SetMapState(f, map_state::AUTO_LANDING);
  q.legTime = -0x7FFFFFFF;
  MapStep(0, 0);
  EXPECT_EQ(MapState(f), map_state::AUTO_MAPREARM);
}

TEST_F(MapMovementTest, ASquadShortOfFuelStaysDownAndItsPackageIsGivenUp) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  Campaign_Packages.state.PlayerSide = 2;
  static std::vector<SLong> warned;
  warned.clear();
  CampaignUiHooks ui = GetCampaignUiHooks();
  ui.bingoFuelWarning = [](SLong squadNum) { warned.push_back(squadNum); };
  SetCampaignUiHooks(ui);
  FrontendHooks front = GetFrontendHooks();
  front.gameMode = [] { return SLong{5}; };
  SetFrontendHooks(front);
  // The type's tanks last minutes now: the route leaves no reserve.
  VehicleInit* type = const_cast<VehicleInit*>(MapFlightType(Flight(p, 0)));
  ASSERT_NE(type, nullptr);
  WheeledVehicleFields& fields = static_cast<WheeledVehicleInit&>(*type).WFields();
  const SLong aboff = fields.FuelAboff;
  fields.FuelAboff = 10000000;
  Campaign::CurrentTime = p.squads.Entry(0).takeOffTime - 19;
  MapStep(0, 0);
  fields.FuelAboff = aboff;
  EXPECT_EQ(p.status, PACKAGE_FINISHED);
  EXPECT_EQ(p.squads.Entry(0).status, PACKAGE_FINISHED);
  EXPECT_EQ(warned, std::vector<SLong>{kBomberGruppe});
  // Finished, the package let its leader's record go: the flight never left the ground.
  EXPECT_EQ(p.squads.Entry(0).leader, 0);
}

TEST_F(MapMovementTest, AConvoyMovesAlongItsWaypointsAndStopsAtTheLast) {
  SLong typeIndex = -1;
  for (SLong t = 0; t < Vehicle_Manager.Count(); ++t) {
    const VehicleInit* v = Vehicle_Manager.GetType(t);
    if (v != nullptr && !v->IsPlane() && v->Cruisevel() > 0) {
      typeIndex = t;
      break;
    }
  }
  ASSERT_GE(typeIndex, 0);
  constexpr UniqueID kConvoy = 10900;
  constexpr UniqueID kFirst = 0x1F0;
  constexpr UniqueID kLast = 0x1F1;
  auto first = std::make_unique<InfoWaypoint>(0);
  auto last = std::make_unique<InfoWaypoint>(0);
  first->uniqueID.count = kFirst;
  last->uniqueID.count = kLast;
  first->World = Coords3D{0, 0, 1000};
  last->World = Coords3D{0, 0, 2000};
  first->next = kLast;
  auto convoy = std::make_unique<InfoGrndGrp>(0);
  convoy->uniqueID.count = kConvoy;
  convoy->type.SetValue(typeIndex);
  convoy->route = kFirst;
  ASSERT_TRUE(SetUIDEntry(first.get()));
  ASSERT_TRUE(SetUIDEntry(last.get()));
  ASSERT_TRUE(SetUIDEntry(convoy.get()));
  // A convoy in another state stays where it is.
  convoy->movecode.SetValue(3);
  MoveConvoysOnMap();
  EXPECT_EQ(convoy->World.Z, 0);
  convoy->movecode.SetValue(EXPR_UNSET);
  for (int n = 0; n < 100 && convoy->movecode.Value() != 1; ++n) MoveConvoysOnMap();
  EXPECT_EQ(convoy->movecode.Value(), 1);
  EXPECT_EQ(convoy->World.Z, 2000);
  EXPECT_EQ(convoy->route, 0);
  const SLong z = convoy->World.Z;
  MoveConvoysOnMap();
  EXPECT_EQ(convoy->World.Z, z);
  for (UniqueID uid : {kConvoy, kFirst, kLast}) ClearUIDEntry(uid);
}

// ---- Speeds ----

struct ClimbCase {
  SLong secondsToGo;  // until the waypoint's time
};
void PrintTo(const ClimbCase& c, std::ostream* os) {
  *os << c.secondsToGo << " s";
}

class MapClimbTest : public campaigntest::MapFlightBase,
                     public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(MapClimbTest, AClimbingFlightIsNeverSlowerThanItsSlowestSpeed) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  InfoAirGrp& f = Flight(p, 0);
  InfoWaypoint* w = PackageWaypoint(p.route);
  ASSERT_NE(w, nullptr);
  // Steeply up to a waypoint 20 km off and 4 km up, due at the case's time.
  f.World = Coords3D{0, 0, 0};
  w->World = Coords3D{0, 400000, 20 * kKm};
  w->range.SetValue(EXPR_UNSET);
  SetWaypointTime(*w, Campaign::CurrentTime + GetParam().secondsToGo);
  f.route = static_cast<SLong>(p.route);
  SLong fastest = 0;
  Angles plain = ANGLES_0Deg;
  const SLong cruise = MapCruiseSpeed(f, &plain);
  Angles climbPitch = ANGLES(5000);
  const SLong climb = MapCruiseSpeed(f, &climbPitch);
  const SLong slowest = MapSpeedLimits(f, climb, fastest);
  ASSERT_GT(climb, 0);
  ASSERT_GT(cruise, 0);
  MapMoveInfo info;
  MapMoveStep(f, MAP_STEP_SECONDS, false, true, info);
  EXPECT_GE(info.speed, slowest);
  EXPECT_LE(info.speed, climb);
  EXPECT_EQ(f.speed.Value(), info.speed);
  // Slowed down, it climbs steeper than its best climb pitch for the height.
  if (info.speed < climb) {
    EXPECT_GT(AngleSigned(info.pitch), AngleSigned(climbPitch));
  }
  const RotExpr* rot = ExprAs<RotExpr>(f.heading.GetExpr());
  ASSERT_NE(rot, nullptr);
  EXPECT_EQ(rot->pitch.Value(), static_cast<SLong>(info.pitch));
}

INSTANTIATE_TEST_SUITE_P(Times, MapClimbTest,
                         ::testing::Values(ClimbCase{60}, ClimbCase{600}, ClimbCase{3600},
                                           ClimbCase{36000}));

TEST_F(MapMovementTest, AFlightWithSecondsToSpareActsAndMovesOnPastTheNextRadius) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  InfoAirGrp& f = Flight(p, 0);
  const PackageSquad& q = p.squads.Entry(0);
  SetMapState(f, map_state::AUTO_FOLLOWWP);
  const ULong first = Waypoint::FindInRoute(q.takeOffWP, 0, q.target);
  InfoWaypoint* w = PackageWaypoint(first);
  ASSERT_NE(w, nullptr);
  InfoWaypoint* next = PackageWaypoint(static_cast<ULong>(w->next));
  ASSERT_NE(next, nullptr);
  for (InfoWaypoint* x : {w, next}) SetWaypointTime(*x, EXPR_UNSET);
  // Level, 1 km short of the waypoint; the next one lies 50 km on with a 40 km radius.
  w->World = Coords3D{0, 300000, 0};
  w->range.SetValue(EXPR_UNSET);
  next->World = Coords3D{0, 300000, 50 * kKm};
  next->range.SetValue(40 * kKm);
  next->rangekind = 0;
  f.World = Coords3D{0, 300000, -kKm};
  f.route = static_cast<SLong>(first);
  Angles level = ANGLES_0Deg;
  const SLong speed = MapCruiseSpeed(f, &level);
  ASSERT_GT(speed * MAP_STEP_SECONDS, kKm);
  FollowRoute(0, 0, MAP_STEP_SECONDS);
  const SLong left = MAP_STEP_SECONDS - kKm / speed;
  EXPECT_EQ(q.legTime, Campaign::CurrentTime - left);
  EXPECT_EQ(static_cast<ULong>(f.route), Waypoint::FindInRoute(first, 0, q.target));
  // Past the waypoint by the seconds left, although the next radius is already reached.
  EXPECT_NEAR(f.World.Z, left * speed, speed);
}

TEST_F(MapMovementTest, ATypeWithoutCruiseSpeedOrATypeHolderWithoutTypeStays) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  InfoAirGrp& f = Flight(p, 0);
  f.route = static_cast<SLong>(p.route);
  f.World = Coords3D{5 * kKm, 100000, 5 * kKm};
  const Coords3D start = f.World;
  // A holder that names neither a type nor a unit.
  f.type.SetValue(63000);
  EXPECT_EQ(MapMoveStepAndAdvance(f, {MAP_STEP_SECONDS, false, false}), 0);
  EXPECT_EQ(f.World.X, start.X);
  EXPECT_EQ(f.World.Y, start.Y);
  EXPECT_EQ(f.World.Z, start.Z);
  // A type whose file gave no cruise speed: no arrival time, no move.
  f.type.SetValue(kBomberGruppe);
  VehicleInit* type = const_cast<VehicleInit*>(MapFlightType(f));
  ASSERT_NE(type, nullptr);
  WheeledVehicleFields& fields = static_cast<WheeledVehicleInit&>(*type).WFields();
  const SLong cruise = fields.Cruisevel;
  fields.Cruisevel = 0;
  EXPECT_EQ(MapMoveStepAndAdvance(f, {MAP_STEP_SECONDS, false, false}), 0);
  EXPECT_EQ(f.World.X, start.X);
  EXPECT_EQ(f.World.Z, start.Z);
  fields.Cruisevel = cruise;
}

TEST_F(MapMovementTest, FuelUseFollowsTheStatesThrottle) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}});
  const InfoAirGrp& f = Flight(p, 0);
  const VehicleInit* type = MapFlightType(f);
  ASSERT_NE(type, nullptr);
  const auto expected = [&](double percent) {
    return math_lib::SaturateToLong(type->FuelConsumption() *
                                    (percent * static_cast<double>(type->FuelAboff()) * 20.0));
  };
  EXPECT_EQ(MapFuelUse(f, map_state::AUTO_FOLLOWWP), expected(75));
  EXPECT_EQ(MapFuelUse(f, map_state::AUTO_TAKEOFF), expected(90));
  EXPECT_EQ(MapFuelUse(f, map_state::AUTO_COMBAT), expected(100));
  EXPECT_EQ(MapFuelUse(f, map_state::AUTO_LANDING), expected(10));
  EXPECT_EQ(MapFuelUse(f, map_state::AUTO_WAIT4TIME), 0);
  EXPECT_EQ(MapFuelUse(f, map_state::AUTO_MAPREARM), 0);
  EXPECT_EQ(MapFuelUse(f, 7), 0);
}

// ---- The clock and the raids ----

struct ClockCase {
  SLong levelBefore;
  bool barSelection;
  SLong levelAfter;
};
void PrintTo(const ClockCase& c, std::ostream* os) {
  *os << "level " << c.levelBefore << (c.barSelection ? " with a bar selection" : "");
}

class MapClockTest : public campaigntest::MapFlightBase,
                     public ::testing::WithParamInterface<ClockCase> {};

TEST_P(MapClockTest, TheStepSetsTheClockLevelAboveOne) {
  const ClockCase& c = GetParam();
  CampaignUiHooks hooks = GetCampaignUiHooks();
  hooks.anyBarSelection = c.barSelection ? +[] { return true; } : +[] { return false; };
  SetCampaignUiHooks(hooks);
  Campaign::SetField(campaign_field::CLOCK_LEVEL, c.levelBefore);
  Campaign::SetField(campaign_field::CLOCK_RATE, 777);
  MapMoveTick();
  EXPECT_EQ(Campaign::Field(campaign_field::CLOCK_LEVEL), c.levelAfter);
  const SLong rates[] = {0, 1, 300, 40, 20, 1};
  EXPECT_EQ(Campaign::Field(campaign_field::CLOCK_RATE),
            c.levelBefore > 1 ? rates[c.levelAfter] : 777);
}

INSTANTIATE_TEST_SUITE_P(Levels, MapClockTest,
                         ::testing::Values(ClockCase{0, false, 0}, ClockCase{1, true, 1},
                                           ClockCase{2, false, 2}, ClockCase{4, false, 2},
                                           ClockCase{3, true, 5}, ClockCase{5, false, 2}));

TEST_F(MapMovementTest, TheStepStartsTheDrawCounterAfresh) {
  for (int n = 0; n < 40; ++n) Math_Lib.Rnd();
  ASSERT_NE(Math_Lib.drawCount, 0);
  MapMoveTick();
  EXPECT_EQ(Math_Lib.drawCount, 0);
}

TEST_F(MapMovementTest, RaidsAreSampledUnlessTheirPackageIsFinished) {
  Package& live = Make(0, 12, {{kBomberGruppe, 9, 12}});
  Package& done = Make(1, 12, {{kFighterGruppe, 9, 12}});
  for (Package* pk : {&live, &done}) {
    pk->ResizeRaids();
    ASSERT_GE(pk->RaidCount(), 1);
    pk->raids[0].detection = 0x40;
    pk->raids[0].samples[0][0] = 11;
    pk->raids[0].samples[0][1] = 22;
    pk->raids[0].samples[0][2] = 33;
  }
  done.status = PACKAGE_FINISHED;
  Flight(live, 0).World = Coords3D{1234, 0, 5678};
  MapMoveTick();
  const Raid& r = live.raids[0];
  EXPECT_EQ(r.detection, 2);
  EXPECT_EQ(r.samples[1][0], 11);
  EXPECT_EQ(r.samples[1][1], 22);
  EXPECT_EQ(r.samples[1][2], 33);
  EXPECT_EQ(r.samples[0][0], Flight(live, 0).World.X);
  EXPECT_EQ(r.samples[0][1], Campaign::CurrentTime);
  EXPECT_EQ(r.samples[0][2], Flight(live, 0).World.Z);
  const Raid& untouched = done.raids[0];
  EXPECT_EQ(untouched.samples[0][0], 11);
  EXPECT_EQ(untouched.samples[1][0], 0);
}

// ---- Turnaround ----

struct TurnaroundCase {
  int capacity;      // signed byte 90 of the home airfield
  int damage;        // byte 100
  int othersLanded;  // other squadrons of the airfield at status 22
  SLong expected;
};
void PrintTo(const TurnaroundCase& c, std::ostream* os) {
  *os << "capacity " << c.capacity << ", damage " << c.damage << ", " << c.othersLanded
      << " landed";
}

class TurnaroundTest : public campaigntest::MapFlightBase,
                       public ::testing::WithParamInterface<TurnaroundCase> {};

TEST_P(TurnaroundTest, ReadyAgainByTheAirfieldsServicing) {
  const TurnaroundCase& c = GetParam();
  Squadron& unit = *Node_Data[84];
  ItemInfoRecord* home = Node_Data.ItemInfo(unit.airfield);
  ASSERT_NE(home, nullptr);
  home->SetByteAt(90, static_cast<UByte>(static_cast<SByte>(c.capacity)));
  home->SetByteAt(100, static_cast<UByte>(c.damage));
  int landed = 0;
  for (Squadron& s : Node_Data.squadrons) {
    if (&s == &unit || !s.IsRAF()) continue;
    if (s.airfield == unit.airfield) s.status = 2;
  }
  for (Squadron& s : Node_Data.squadrons) {
    if (landed == c.othersLanded) break;
    if (&s == &unit || !s.IsRAF() || s.number == 0) continue;
    s.airfield = unit.airfield;
    s.status = 22;
    ++landed;
  }
  ASSERT_EQ(landed, c.othersLanded);
  EXPECT_EQ(TurnaroundTime(84), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TurnaroundTest,
                         ::testing::Values(TurnaroundCase{1, 0, 0, 3600},     // e = 1
                                           TurnaroundCase{2, 100, 0, 3600},   // f = 0
                                           TurnaroundCase{3, 0, 0, 900},      // f = 2 >= c = 1
                                           TurnaroundCase{3, 0, 2, 1800},     // (3 / 2) x 900 + 900
                                           TurnaroundCase{2, 0, 3, 4500},     // (4 / 1) x 900 + 900
                                           TurnaroundCase{11, 120, 0, 3600},  // f below 0 held at 0
                                           TurnaroundCase{-5, 0, 0,
                                                          3600}));  // a negative capacity likewise

TEST_F(MapMovementTest, AGruppeIsReadyAfterNineHundredSeconds) {
  EXPECT_EQ(TurnaroundTime(kBomberGruppe), 900);
}

// ---- Routes from files ----

TEST_F(MapMovementTest, AFollowerWalkingARouteRingStopsAtTheWalkBound) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}, {kBomberGruppe, -1, 12}});
  ASSERT_EQ(p.squads.Count(), 2);
  InfoAirGrp& lead = Flight(p, 0);
  InfoAirGrp& follower = Flight(p, 1);
  SetMapState(lead, map_state::AUTO_FOLLOWWP);
  SetMapState(follower, map_state::AUTO_FOLLOWWP);
  p.squads.Entries()[1].status = p.squads.Entry(0).status;
  follower.leader.SetValue(p.squads.Entry(0).leader);
  // Two common waypoints that point at each other; the leader waits at a third the ring never
  // reaches.
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(p, marks));
  const ULong head = marks.firstCommon;
  InfoWaypoint* a = PackageWaypoint(head);
  ASSERT_NE(a, nullptr);
  InfoWaypoint* b = PackageWaypoint(static_cast<ULong>(a->next));
  ASSERT_NE(b, nullptr);
  const ULong beyond = static_cast<ULong>(b->next);
  ASSERT_NE(beyond, 0u);
  for (InfoWaypoint* w : {a, b}) {
    w->group.SetValue(EXPR_UNSET);
    w->role.SetValue(EXPR_UNSET);
  }
  b->next = static_cast<SLong>(head);
  lead.route = static_cast<SLong>(beyond);
  follower.route = static_cast<SLong>(head);
  EXPECT_EQ(FindFormationLeader(0, 1), nullptr);
  EXPECT_EQ(static_cast<ULong>(follower.route), head);
}

TEST_F(MapMovementTest, AFollowerOnItsLeadersWaypointKeepsStation) {
  Package& p = Make(0, 12, {{kBomberGruppe, 9, 12}, {kBomberGruppe, -1, 12}});
  ASSERT_EQ(p.squads.Count(), 2);
  InfoAirGrp& lead = Flight(p, 0);
  InfoAirGrp& follower = Flight(p, 1);
  for (InfoAirGrp* f : {&lead, &follower}) SetMapState(*f, map_state::AUTO_FOLLOWWP);
  p.squads.Entries()[1].status = p.squads.Entry(0).status;
  follower.leader.SetValue(p.squads.Entry(0).leader);
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(p, marks));
  lead.route = follower.route = static_cast<SLong>(marks.firstCommon);
  lead.World = Coords3D{10 * kKm, 300000, 20 * kKm};
  lead.hdg = ANGLES(0x4000);
  lead.speed.SetValue(9000);
  EXPECT_EQ(FindFormationLeader(0, 1), &lead);
  FollowRoute(0, 1, MAP_STEP_SECONDS);
  EXPECT_EQ(follower.hdg, lead.hdg);
  EXPECT_EQ(follower.speed.Value(), 9000);
  const UWord code = p.squads.Entry(1).formation;
  const FormationPoint at = FormationPosition(0x4000, FormationTable(code), (code >> 6) & 1);
  EXPECT_EQ(follower.World.X, lead.World.X + at.x);
  EXPECT_EQ(follower.World.Y, lead.World.Y + at.y);
  EXPECT_EQ(follower.World.Z, lead.World.Z + at.z);
}

}  // namespace
