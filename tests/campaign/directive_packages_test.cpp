// The planners' requests and packages, and the intercept estimates of moving targets.

#include "campaign/directive_packages.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "world/item.h"
#include "world/plane_type_flags.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"

#include "package_fixture.h"

namespace {

using campaigntest::kKm;
using campaigntest::kPlanTarget;

// ---- Requests ----

struct RaidCase {
  const char* name;
  // In all four strengths a positive number counts aircraft and a negative one counts units, so 45
  // asks for 45 aircraft and -4 for four units.
  SWord attack;
  SWord attached;
  SWord detached;
  SWord returning;
  // When set, a positive escort strength counts Gruppen instead of aircraft: 1 becomes -3 and 2
  // becomes -6.
  bool inGruppen;
  // The number of units that may still be added; the request is cut to it.
  SLong room;
  RaidRequest want;
};

// A request that fits comes back unchanged, still in aircraft. One that doesn't is turned into
// units and shared out: the attack keeps one unit for certain, and the rest of the room is divided
// in proportion, rounding down. With 4 attack and 8 escort units in a room of 6, 5 / 11 of each
// gives 1 + 1 attack and 3 escort units, so one place stays empty. No room at all gives zeros,
// even for the attack.
TEST(DirectiveRequest, StrengthsBecomeUnitsAndAreCutToTheRoom) {
  const RaidCase cases[] = {
      {"fits", 45, 100, 0, 0, false, 96, {45, 100, 0, 0}},
      // 45 aircraft are 5 units, 100 escorts 8 (by twelves): 13 asked, 6 free.
      {"cut by units", 45, 100, 0, 0, false, 6, {-1 - 5 * 5 / 12, -(8 * 5 / 12), 0, 0}},
      // 90 squads in use: 4 attack and 8 escort units share 5 / 11 of what they asked.
      {"90 in use", -4, -8, 0, 0, false, 6, {-2, -3, 0, 0}},
      {"three groups", -4, -4, -2, -2, false, 6, {-2, -1, 0, 0}},
      {"at most 48", -60, 0, 0, 0, false, 96, {-48, 0, 0, 0}},
      {"no attack asked", 0, 0, 0, 0, false, 96, {-1, 0, 0, 0}},
      {"no room", -4, -8, 0, 0, false, 0, {0, 0, 0, 0}},
      // Gruppen: each escort Gruppe is three units of ten.
      {"in Gruppen", -2, 1, 2, 0, true, 96, {-2, -3, -6, 0}},
  };
  for (const RaidCase& c : cases) {
    LwRaidRecord r;
    r.duty = 12;
    r.attack = c.attack;
    r.attached = c.attached;
    r.detached = c.detached;
    r.returning = c.returning;
    const RaidRequest q = CutRaidRequest(r, c.inGruppen, c.room);
    EXPECT_EQ(q.attack, c.want.attack) << c.name;
    EXPECT_EQ(q.attached, c.want.attached) << c.name;
    EXPECT_EQ(q.detached, c.want.detached) << c.name;
    EXPECT_EQ(q.returning, c.want.returning) << c.name;
  }
}

TEST(DirectiveRequest, ResponseCountsBecomeSquadronsWithinTheRoom) {
  struct Case {
    SByte first;
    SByte second;
    SLong room;
    SLong want;
  };
  // A small count for one family alone stays a count of aircraft, as 5 does. Counts for both
  // families, or a large one such as 30, become squadrons, written as negative numbers. Asking for
  // nothing still gives one squadron, two squadrons are cut to one when the room is 1, and a room
  // of 0 gives 0 whatever was asked.
  for (const Case& c : {Case{5, 0, 32, 5}, Case{0, 5, 32, 5}, Case{5, 3, 32, -2},
                        Case{30, 0, 32, -2}, Case{12, 12, 32, -2}, Case{-1, -1, 1, -1},
                        Case{0, 0, 32, -1}, Case{-3, 0, 0, 0}, Case{6, 0, 0, 0}}) {
    RafResponseRecord r;
    r.firstCount = c.first;
    r.secondCount = c.second;
    // The int conversions make the signed bytes print as numbers; streamed as they are, they would
    // come out as characters.
    EXPECT_EQ(InterceptRequest(r, c.room), c.want)
        << int{c.first} << " " << int{c.second} << " " << c.room;
  }
}

TEST(DirectiveRequest, RecordsReadFromTheirStoredBytesAndShortOnesGiveNoRaid) {
  std::array<UByte, 28> bytes{};
  LwRaidRecord r;
  r.escortPositions = 0x50000;
  r.rule = 0x2040;
  r.attachedOption = 8;
  r.detachedOption = 16;
  r.returnOption = 24;
  r.duty = 12;
  r.attack = -3;
  r.attached = -2;
  r.detached = 24;
  r.returning = -1;
  r.altitude = 400000;
  r.ToBytes(bytes.data());
  EXPECT_EQ(bytes[14], 12);
  // The altitude takes three bytes, the lowest first: 400000 is 0x061A80, stored as 0x80, 0x1A,
  // 0x06.
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 400000);
  const LwRaidRecord back = LwRaidRecord::FromBytes(bytes.data(), bytes.size());
  EXPECT_EQ(back.escortPositions, r.escortPositions);
  EXPECT_EQ(back.rule, r.rule);
  EXPECT_EQ(back.returnOption, 24);
  EXPECT_EQ(back.attack, -3);
  EXPECT_EQ(back.detached, 24);
  EXPECT_EQ(back.returning, -1);
  EXPECT_EQ(back.altitude, 400000);
  // One byte short of the 28 is enough to refuse the whole record, and duty 0 is the sign of it.
  EXPECT_EQ(LwRaidRecord::FromBytes(bytes.data(), 27).duty, 0);

  // The negative count and the three-byte altitude are the fields a wrong offset or sign would
  // spoil: 0xFE must read as -2, and 0x40, 0x0D, 0x03 as 0x030D40, which is 200000.
  const std::array<UByte, 15> resp = {0x03, 0, 1, 0x40, 0x0D, 0x03, 0, 0xFE, 4, 8, 0, 30, 0, 16, 0};
  const RafResponseRecord s = RafResponseRecord::FromBytes(resp.data(), resp.size());
  EXPECT_EQ(s.rule, 3);
  EXPECT_EQ(s.duty, 1);
  EXPECT_EQ(s.altitude, 0x030D40);
  EXPECT_EQ(s.firstCount, -2);
  EXPECT_EQ(s.hurricaneOption, 4);
  EXPECT_EQ(s.hurricaneFormation, 8);
  EXPECT_EQ(s.secondCount, 30);
  EXPECT_EQ(s.spitfireFormation, 16);
  EXPECT_EQ(RafResponseRecord::FromBytes(resp.data(), 14).duty, 0);
}

// ---- Packages ----

class PlannerTest : public campaigntest::PackageBuildBase {
 protected:
  void PlaceWorld() { Place(kPlanTarget, 0, 0, 0); }
};

// Each planner checks the duty for its own side: 3 is refused for a raid and 9 for an intercept.
// The result is otherwise a package index, so -1 can't be mistaken for a package.
TEST_F(PlannerTest, ADutyOutsideTheSideMakesNoPackage) {
  Free(181, 10, 30);
  LwRaidRecord r;
  r.duty = 3;
  r.attack = -1;
  EXPECT_EQ(MakeDirectivePackage(kPlanTarget, r, nullptr, false, nullptr), -1);
  RafResponseRecord s;
  s.duty = 9;
  s.firstCount = 12;
  EXPECT_EQ(MakeInterceptPackage(kPlanTarget, s, 0), -1);
}

TEST_F(PlannerTest, ADiveBombRaidWithoutDiveBombersIsMadeAsALevelBombRaid) {
  PlaceWorld();
  Free(181, 10, 30);  // He 111s only
  LwRaidRecord r;
  r.duty = 11;
  r.attack = -1;
  r.rule = 0x400 | 0x800 | 0x2000;
  // The record is passed by reference and may be changed by the call, so a caller that reuses it
  // sees the duty that was really planned.
  const int p = MakeDirectivePackage(kPlanTarget, r, nullptr, false, nullptr);
  ASSERT_GE(p, 0);
  const Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(p)];
  EXPECT_EQ(pk.duty, 12);
  EXPECT_EQ(r.duty, 12);  // the raid record keeps the switch
  EXPECT_EQ(Units(pk), (std::vector<SLong>{181}));
  EXPECT_EQ(pk.status, 8);
  // Timed to its earliest.
  EXPECT_GT(pk.targetTime, Campaign::CurrentTime);
  // A take-off time that is set shows that the timing reached the squad entries and not just the
  // package's target time.
  EXPECT_NE(pk.squads.Entry(0).takeOffTime, EXPR_UNSET);
}

TEST_F(PlannerTest, ARaidGetsItsEscortsAndTheirFormationOptions) {
  PlaceWorld();
  for (SLong u : {181, 199, 200}) Free(u, 10, 30);
  LwRaidRecord r;
  r.duty = 12;
  r.attack = -1;
  r.attached = -1;
  r.detached = -1;
  r.attachedOption = 0x08;
  r.detachedOption = 0x10;
  r.rule = 0x2000 | 0x10;
  const int p = MakeDirectivePackage(kPlanTarget, r, nullptr, false, nullptr);
  ASSERT_GE(p, 0);
  const Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(p)];
  int escorts = 0;
  for (const PackageSquad& e : pk.squads.Entries()) {
    // The mask drops the low three bits of the role, leaving the group: 24 for the attached
    // escorts and 16 for the detached ones. Each group must carry its own option in bits 0x38 of
    // the formation.
    if ((e.role & 0xF8) == 24) {
      EXPECT_EQ(e.formation & 0x38, 0x08) << e.squadNum;
    }
    if ((e.role & 0xF8) == 16) {
      EXPECT_EQ(e.formation & 0x38, 0x10) << e.squadNum;
    }
    escorts += e.role >= 16 ? 1 : 0;
  }
  // Without this the test would pass with no escorts at all, since the checks in the loop would
  // simply not run.
  EXPECT_GT(escorts, 0);
}

TEST_F(PlannerTest, AnInterceptWithOneSquadronLeftGetsOne) {
  PlaceWorld();
  Free(84, 10, 14);
  Free(114, 12, 14);
  // 31 RAF squads in use.
  Package& busy = Campaign_Packages.pack[100];
  busy.duty = 0;
  busy.status = 8;
  // These entries only have to be counted: 31 of them leave a single place, while the request
  // below asks for a squadron of each family.
  for (int i = 0; i < 31; ++i) {
    PackageSquad* e = busy.squads.Add(0);
    e->squadNum = 64;
  }
  ASSERT_EQ(Campaign_Packages.CountSquads(1), 31);
  RafResponseRecord s;
  s.duty = 1;
  s.firstCount = -1;
  s.secondCount = -1;
  s.rule = 0x3 | 0x4 | 0x8;  // both families, 11 Group and part squadrons allowed
  s.altitude = 300000;
  s.spitfireOption = 4;
  s.spitfireFormation = 0x18;
  const int p = MakeInterceptPackage(kPlanTarget, s, 100000);
  ASSERT_GE(p, 0);
  const Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(p)];
  ASSERT_EQ(pk.squads.Count(), 1);
  EXPECT_EQ(pk.duty, 1);
  const PackageSquad& e = pk.squads.Entry(0);
  // The Spitfire family's options byte; the formation word is formed again with the raids.
  if (e.Squadron()->aircraftType < 2) {
    EXPECT_EQ(e.options, 4);
  }
  // Campaign_Packages is global, so the squads put in by hand are taken out again and no longer
  // use up the RAF's room.
  busy.squads.Free();
  busy.status = 0;
}

// ---- Estimates ----

class EstimateTest : public campaigntest::PackageBuildBase {
 protected:
  void SetUp() override {
    PackageBuildBase::SetUp();
    Place(kPlanTarget, 0, 0, 0);
  }
  void TearDown() override {
    // The movers leave the UID table before movers_ frees them, or the table would keep pointers
    // to freed items. A waypoint may already be gone, so it is looked up by its UID first and
    // deleted only if found. The base class is torn down last.
    for (auto& m : movers_) ClearUIDEntry(m->uniqueID.count);
    for (UniqueID u : waypoints_) {
      if (item* w = StaticItemFromUID(u)) {
        ClearUIDEntry(u);
        Persons4::DeleteItem(w);
      }
    }
    movers_.clear();
    PackageBuildBase::TearDown();
  }
  // A moving world item of the type heading for a waypoint at (wx, wz).
  FormationItem& Mover(UniqueID uid, SLong x, SLong z, SLong wx, SLong wz, SLong type,
                       ItemSize level = FORMATIONSIZE) {
    // Each mover is held by pointer, so the returned reference and the address in the UID table
    // stay good when the vector grows.
    auto& m = movers_.emplace_back(std::make_unique<FormationItem>());
    m->uniqueID.count = uid;
    m->World = Coords3D{x, 0, z};
    m->classtype = Vehicle_Manager.GetType(type);
    m->Status.size = level;
    auto* w = new InfoWaypoint(0);
    // The UID follows from the number of waypoints made so far, which keeps the waypoints of
    // several movers in one test apart.
    w->uniqueID.count = static_cast<UniqueID>(0x1F0 + waypoints_.size());
    w->World = Coords3D{wx, 0, wz};
    EXPECT_TRUE(SetUIDEntry(w));
    waypoints_.push_back(w->uniqueID.count);
    m->waypoint = w;
    EXPECT_TRUE(SetUIDEntry(m.get()));
    return *m;
  }
  Package& Intercept(SLong duty, UWord target) {
    Free(84, 0, 14);
    Place(Node_Data[84]->airfield, 0, 0, 0);
    Package& p = Fresh(0, duty);
    EXPECT_EQ(p.AddSquad(12, 1, 0, 84), 84);
    p.targets[0].Set(target);
    return p;
  }
  // The map's cruise speed: whole centimetres a second.
  static double Speed(SLong type) { return Vehicle_Manager.GetType(type)->Cruisevel() / 100; }

  std::vector<std::unique_ptr<FormationItem>> movers_;
  std::vector<UniqueID> waypoints_;
};

// The odd position 123, 456 would be overwritten by any move, so finding it unchanged proves that
// the call did nothing besides returning false.
TEST_F(EstimateTest, AGroundTargetNeverMovesTheEstimate) {
  Package& p = Intercept(1, kPlanTarget);
  InfoWaypoint* e = OfKind(p, WP_ESTIMATED);
  ASSERT_NE(e, nullptr);
  e->World = Coords3D{123, 0, 456};
  EXPECT_FALSE(p.PlaceEstimatedLocation(0, true));
  EXPECT_EQ(e->World.X, 123);
  EXPECT_EQ(e->World.Z, 456);
}

TEST_F(EstimateTest, APatrolLooksHalfAnHourFurtherAhead) {
  Mover(0x2500, 0, 0, 0, 50000000, PT_He111);
  for (SLong duty : {1, 0}) {
    Package& p = Intercept(duty, 0x2500);
    // With the target time set to now, an intercept has no time to look ahead and the estimate
    // stays at Z 0. Duty 0 adds 1800 seconds of flight at cruise speed.
    p.targetTime = Campaign::CurrentTime;
    ASSERT_TRUE(p.PlaceEstimatedLocation(0, true));
    const InfoWaypoint* e = OfKind(p, WP_ESTIMATED);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->World.X, 0);
    EXPECT_NEAR(e->World.Z, duty == 0 ? Speed(PT_He111) * 1800 : 0, 2) << duty;
    EXPECT_EQ(WaypointTime(*e), p.targetTime);
    while (!p.squads.Empty()) p.RemoveSquadEntry(p.squads.Count() - 1);
    // The next pass builds its package in the same slot 0, so this one is emptied and cleared
    // first.
    Campaign_Packages.ClearPackage(0);
  }
}

TEST_F(EstimateTest, TheAdvanceStopsAtTheCapAndAtAnAircraftsNextWaypoint) {
  Mover(0x2500, 0, 0, 0, 900000000, PT_He111);
  Mover(0x2501, 0, 0, 300000, 0, PT_He111, AIRSTRUCSIZE);
  Package& p = Intercept(1, 0x2500);
  // Any speed above 1000 centimetres a second covers more than 20000000 in 20000 seconds, so the
  // cap of 200 km decides and not the far waypoint. The second mover is a single aircraft with its
  // waypoint only 3 km away, which stops it much earlier.
  p.targetTime = Campaign::CurrentTime + 20000;
  ASSERT_TRUE(p.PlaceEstimatedLocation(0, true));
  EXPECT_EQ(OfKind(p, WP_ESTIMATED)->World.Z, 20000000);
  p.targets[0].Set(0x2501);
  ASSERT_TRUE(p.PlaceEstimatedLocation(0, true));
  // Distances are measured a little short: the point lies just before the waypoint.
  EXPECT_NEAR(OfKind(p, WP_ESTIMATED)->World.X, 300000, 3000);
  EXPECT_LE(OfKind(p, WP_ESTIMATED)->World.X, 300000);
}

TEST_F(EstimateTest, ARaidFlyingAtTheBaseIsMetAfterItsShareOfTheClosingSpeed) {
  // The raid 1000 km north of the squadron's airfield flies straight for it.
  Mover(0x2501, 0, 100000000, 0, 0, PT_He111, AIRSTRUCSIZE);
  Package& p = Intercept(1, 0x2501);
  // With false the call works out the meeting itself and writes the target time, where the tests
  // above pass true and keep the time they set.
  ASSERT_TRUE(p.PlaceEstimatedLocation(0, false));
  const double v = Speed(PT_He111);
  const double u = Vehicle_Manager.GetType(Node_Data[84]->aircraftType)->Cruisevel() / 100;
  const InfoWaypoint* e = OfKind(p, WP_ESTIMATED);
  // Both sides close the distance together, so the raid covers v / (v + u) of it: at equal speeds
  // they would meet halfway, 500 km out. The tolerance is 10 km here and a minute for the time.
  EXPECT_NEAR(e->World.Z, 100000000 - 100000000 * v / (v + u), 1000000);
  EXPECT_NEAR(p.targetTime, Campaign::CurrentTime + 100000000 / (v + u), 60);
}

TEST_F(EstimateTest, NoClosingSpeedGivesNoEstimate) {
  Mover(0x2501, 0, 100000000, 0, 0, PT_He111, AIRSTRUCSIZE);
  Package& p = Intercept(1, 0x2501);
  // Both cruise speeds go to zero, so the closing speed the time is divided by is zero as well.
  // The call must then fail and leave the target time as it was.
  static_cast<WheeledVehicleInit*>(Vehicle_Manager.GetType(PT_He111))->WFields().Cruisevel = 0;
  static_cast<WheeledVehicleInit*>(Vehicle_Manager.GetType(Node_Data[84]->aircraftType))
      ->WFields()
      .Cruisevel = 0;
  const SLong before = p.targetTime;
  EXPECT_FALSE(p.PlaceEstimatedLocation(0, false));
  EXPECT_EQ(p.targetTime, before);
}

TEST_F(EstimateTest, AConvertedPatrolFliesItsInitialPointTargetEstimateAndEgress) {
  HeadingPitchItem& raid = Place(0x2502, 2000000, 300000, 3000000);
  (void)raid;
  Package& p = Intercept(0, kPlanTarget);
  // The role starts at 0 so that the 1 checked below can only come from the conversion.
  p.squads.Entry(0).role = 0;
  // The patrol's waypoints are made first, to give the conversion an old branch to replace.
  p.MakeTargetWaypoints(0, 0, PACKAGE_DEFAULT_ALTITUDE);
  const int n = p.ConvertToIntercept(0x2502);
  EXPECT_EQ(n, p.CountWaypoints());
  EXPECT_EQ(p.duty, 1);
  EXPECT_EQ(p.targets[0].uid, 0x2502);
  EXPECT_EQ(p.squads.Entry(0).role, 1);
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(p, marks));
  const InfoWaypoint* ip = PackageWaypoint(marks.initialPoint);
  ASSERT_NE(ip, nullptr);
  // The links are followed one by one to prove the order: initial point, target, estimate, then
  // the waypoint after the initial point where the rest of the route begins.
  const InfoWaypoint* target = PackageWaypoint(static_cast<ULong>(ip->next));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(WaypointTargetIndex(*target), 0);
  EXPECT_EQ(target->action.Value(), 9);
  EXPECT_EQ(target->range.Value(), 700000);
  const InfoWaypoint* estimate = PackageWaypoint(static_cast<ULong>(target->next));
  ASSERT_NE(estimate, nullptr);
  EXPECT_EQ(WaypointKind(*estimate), WP_ESTIMATED);
  // The estimate carries the index -2 instead of a target's, which tells it from the waypoint of
  // target 0 just before it.
  EXPECT_EQ(WaypointTargetIndex(*estimate), -2);
  EXPECT_EQ(static_cast<ULong>(estimate->next), marks.afterIP);
  // Nothing of the old branch is left in the route.
  EXPECT_EQ(OfKind(p, WP_PATROL_START), nullptr);
  EXPECT_EQ(OfKind(p, WP_TARGET_LOCATION), nullptr);
  // The stored count must equal the waypoints found by walking the route, or the removed branch is
  // still being counted.
  EXPECT_EQ(p.numWaypoints, p.CountWaypoints());
}

}  // namespace
