// The package list and its packages' squad lists and raid tables: what a UID names, labels and
// raid numbers, free slots and waypoint room, the planner's statistics, squad statuses, and
// removing, exchanging and grouping squads with their routes. Routes and leaders are campaign
// records made by the battlefield loader and linked to their package as a load links them.

#include "campaign/packages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/persons4.h"
#include "support/temp_folder.h"
#include "world/bf_cursor.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/vehicle_manager.h"

#include "package_battlefield.h"
#include "campaign_expr_test_base.h"

namespace {

using namespace exprs;

constexpr UByte kRafUnit = 64;
constexpr UByte kRafUnit2 = 65;
constexpr UByte kGruppe = 160;
constexpr UByte kGruppe2 = 161;

// Roles: attack (Luftwaffe duty 8), detached escorts 17 and 18, attached 25, return escort 33.
constexpr UByte kAttack = 8;

InfoWaypoint RouteWaypoint(SLong uid, SLong squad) {
  InfoWaypoint wp(0);
  wp.uid = Val(uid);
  wp.position = Pos(None(), Xyz(Val(1000 * uid), Val(500), Val(2000)), 1, None());
  if (squad >= 0) wp.group = Val(squad);
  return wp;
}

class PackagesTest : public CampaignExprTestBase {
 protected:
  void SetUp() override {
    CampaignExprTestBase::SetUp();
    Node_Data.squadrons.push_back(Squadron{.number = kRafUnit, .aircraftType = 0});
    Node_Data.squadrons.push_back(Squadron{.number = kRafUnit2, .aircraftType = 2});
    Node_Data.squadrons.push_back(Squadron{.number = kGruppe, .aircraftType = 11});
    Node_Data.squadrons.push_back(Squadron{.number = kGruppe2, .aircraftType = 6});
  }
  void TearDown() override {
    ClearUIDTable();
    ExprTestBase::TearDown();
  }

  // Package n's battlefield: one air group per leader, the first flying the route (waypoint
  // UID and squad index, -1 common), read by the campaign loader and linked to the package.
  Package& LoadPackage(int n, SLong duty, const std::vector<UWord>& leaders,
                       const std::vector<std::pair<SLong, SLong>>& route) {
    std::vector<InfoWaypoint> wps;
    for (const auto& [uid, squad] : route) wps.push_back(RouteWaypoint(uid, squad));
    campaigntest::LoadPackageBattlefield(n, leaders, wps);

    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    p.duty = duty;
    p.status = 8;
    p.route = route.empty() ? 0 : static_cast<ULong>(route.front().first);
    p.numWaypoints = static_cast<UWord>(route.size());
    for (UWord leader : leaders) p.squads.Add(leader);
    LinkPackage(p, n);
    return p;
  }

  static InfoWaypoint* Wp(SLong uid) { return PackageWaypoint(static_cast<ULong>(uid)); }

  // A squad without records: unit, role, target slot and aircraft.
  static PackageSquad& Squad(Package& p, UByte unit, UByte role, SByte target, ULong aircraft = 3) {
    PackageSquad& e = *p.squads.Add(static_cast<UWord>(0x1200 + p.squads.Count()));
    e.squadNum = unit;
    e.role = role;
    e.target = target;
    e.aircraft = aircraft | aircraft << 4;
    return e;
  }
};

// ---- What a UID names ----

TEST_F(PackagesTest, RaidCodesNameAPackagesRaidAndOnlyWhileItsTableHoldsIt) {
  EXPECT_EQ(PackageList::RaidCode(511, 31), 0x7FFF);
  EXPECT_EQ(PackageList::RaidCode(3, 2), 0x4062);
  Package& p = Campaign_Packages.pack[511];
  for (int i = 0; i < 40; ++i) Squad(p, kGruppe, kAttack, 0);
  p.raids.assign(PACKAGE_MAX_RAIDS + 1, Raid{});
  for (int r = 0; r < PACKAGE_MAX_RAIDS; ++r)
    p.raids[static_cast<std::size_t>(r)].firstSquad = static_cast<UByte>(r + 5);
  p.raids.back().firstSquad = RAID_UNUSED;
  int package = -1;
  int squad = -1;
  ASSERT_TRUE(Campaign_Packages.FindUID(0x7FFF, package, &squad));
  EXPECT_EQ(package, 511);
  EXPECT_EQ(squad, 36);
  // Raid 0 begins at squad 0 whatever its record says.
  ASSERT_TRUE(Campaign_Packages.FindUID(PackageList::RaidCode(511, 0), package, &squad));
  EXPECT_EQ(squad, 0);

  // A code that outlived its raid names nothing.
  p.raids.resize(4);
  p.raids.back().firstSquad = RAID_UNUSED;
  package = squad = -1;
  EXPECT_FALSE(Campaign_Packages.FindUID(0x7FFF, package, &squad));
  EXPECT_FALSE(Campaign_Packages.FindUID(PackageList::RaidCode(511, 3), package, &squad));
  EXPECT_TRUE(Campaign_Packages.FindUID(PackageList::RaidCode(511, 2), package, &squad));
  EXPECT_FALSE(Campaign_Packages.FindUID(PackageList::RaidCode(12, 0), package, &squad));
  // A package whose squads are all gone keeps only the end record: no raid to name.
  p.squads.Free();
  ASSERT_EQ(p.ResizeRaids(), 1);
  ASSERT_EQ(p.raids.size(), 1u);
  EXPECT_FALSE(Campaign_Packages.FindUID(PackageList::RaidCode(511, 0), package, &squad));
}

TEST_F(PackagesTest, AFirstRaidTableLeavesRaidZeroUnnumberedForTheCounter) {
  // An RAF package (its table is not rebuilt by squads) and a Luftwaffe one, neither with a table.
  for (SLong duty : {SLong{1}, SLong{kAttack}}) {
    Campaign_Packages.state.PlayerSide = 1;
    Package& p = LoadPackage(3, duty, {}, {{0x150, -1}});
    Squad(p, kGruppe, static_cast<UByte>(duty), 0);
    Squad(p, kGruppe, static_cast<UByte>(duty), 0);
    p.raids.clear();
    ASSERT_EQ(p.ResizeRaids(), 1) << duty;
    ASSERT_EQ(p.raids.size(), 2u) << duty;
    EXPECT_EQ(p.raids[0].number, 0) << duty;
    EXPECT_EQ(p.raids[0].firstSquad, 0) << duty;
    EXPECT_EQ(p.raids[1].firstSquad, RAID_UNUSED) << duty;
    Campaign_Packages.ClearPackage(3);
  }
}

TEST_F(PackagesTest, ALeaderFindsItsPackageAndItsHighestEntry) {
  Package& p = LoadPackage(6, 9, {0x1300, 0x1301}, {{0x150, -1}});
  // The same leader twice: the later entry counts.
  p.squads.Add(0x1300);
  int package = -1;
  int squad = -1;
  ASSERT_TRUE(Campaign_Packages.FindUID(0x1300, package, &squad));
  EXPECT_EQ(package, 6);
  EXPECT_EQ(squad, 2);
  ASSERT_TRUE(Campaign_Packages.FindUID(0x1301, package, &squad));
  EXPECT_EQ(squad, 1);
  // A waypoint, an unknown UID, and a record whose squad has left the package name nothing.
  EXPECT_FALSE(Campaign_Packages.FindUID(0x150, package, &squad));
  EXPECT_FALSE(Campaign_Packages.FindUID(0x1377, package, &squad));
  p.squads.Entry(1).leader = 0;
  EXPECT_FALSE(Campaign_Packages.FindUID(0x1301, package, &squad));
}

// ---- Labels and raid numbers ----

struct LabelCase {
  SLong playerSide;
  SLong duty;
  UByte detection;
  const char* format;
};
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << "side " << c.playerSide << " duty " << c.duty << " detection " << int{c.detection};
}

class LabelFormatTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelFormatTest, LabelsDependOnDutySideAndDetection) {
  const LabelCase& c = GetParam();
  Campaign_Packages.state.PlayerSide = c.playerSide;
  Package& p = Campaign_Packages.pack[40];
  p.duty = c.duty;
  p.raids.assign(3, Raid{});
  p.raids[1].detection = c.detection;
  p.raids[2].firstSquad = RAID_UNUSED;
  EXPECT_STREQ(Campaign_Packages.LabelFormat(40, 1), c.format);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, LabelFormatTest,
    ::testing::Values(LabelCase{1, 0, 0, "F%03i"}, LabelCase{2, 1, 0x40, "F%03i"},
                      LabelCase{2, 8, 0, "R%03i"}, LabelCase{2, 12, 0x40, "R%03i"},
                      LabelCase{1, 8, 0, "X%03i"}, LabelCase{1, 13, 0x40, "H%03i"},
                      LabelCase{1, 9, 1, "H%03i"}));

TEST_F(PackagesTest, TheLuftwaffeRaidCounterRestartsAtTheHour) {
  EXPECT_EQ(PackageList::RaidCounterAt(9 * 3600 + 1200), 900);
  EXPECT_EQ(PackageList::RaidCounterAt(15 * 3600), 500);
  EXPECT_EQ(PackageList::RaidCounterAt(16 * 3600), 650);
  EXPECT_EQ(PackageList::RaidCounterAt(20 * 3600 + 59), 50);

  PackageList& list = Campaign_Packages;
  list.state.PlayerSide = 1;
  list.state.LWRaidCounter = 512;
  // Within the hour nothing changes; passing 16:00 restarts at 650, the next raid is 651.
  list.RaidCounterClockStep(15 * 3600 + 100, 15 * 3600 + 120);
  EXPECT_EQ(list.state.LWRaidCounter, 512);
  list.RaidCounterClockStep(16 * 3600 - 10, 16 * 3600 + 10);
  EXPECT_EQ(list.state.LWRaidCounter, 650);
  EXPECT_EQ(list.NextRaidNumber(true), 651);
  list.RaidCounterClockStep(10 * 3600 - 10, 10 * 3600 + 10);
  EXPECT_EQ(list.state.LWRaidCounter, 0);
  // A counter of 0 is set at the next step, hour or not.
  list.RaidCounterClockStep(10 * 3600 + 10, 10 * 3600 + 30);
  EXPECT_EQ(list.state.LWRaidCounter, 0);
  list.state.LWRaidCounter = 0;
  list.RaidCounterClockStep(11 * 3600 + 10, 11 * 3600 + 30);
  EXPECT_EQ(list.state.LWRaidCounter, 100);
  // RAF raids count on their own; a Luftwaffe player's clock leaves the counter.
  EXPECT_EQ(list.NextRaidNumber(false), 1);
  list.state.PlayerSide = 2;
  list.RaidCounterClockStep(11 * 3600 + 3590, 12 * 3600 + 10);
  EXPECT_EQ(list.state.LWRaidCounter, 100);
}

TEST_F(PackagesTest, LabelCodesJoinTwoSquadsRaidsOrKeepOtherUIDs) {
  Campaign_Packages.state.PlayerSide = 1;
  Package& p = LoadPackage(2, 8, {0x1200, 0x1201}, {{0x150, -1}});
  p.squads.Entry(0).target = 0;
  p.squads.Entry(0).role = kAttack;
  p.squads.Entry(1).target = -1;
  p.squads.Entry(1).role = 17;
  p.squads.Entry(0).squadNum = p.squads.Entry(1).squadNum = kGruppe;
  ASSERT_EQ(p.ResizeRaids(), 2);
  ASSERT_EQ(p.RaidOfSquad(1), 1);
  const ULong a = 2 + 0 * 512 + 0x8200;
  EXPECT_EQ(static_cast<ULong>(Campaign_Packages.LabelCode(0x1200, 0x2A11)), a + (0x2A11u << 16));
  EXPECT_EQ(static_cast<ULong>(Campaign_Packages.LabelCode(0x1200, 0x1201)),
            a + (1u << 25) + (2u << 16) - 0x7E000000u);
  EXPECT_EQ(static_cast<ULong>(Campaign_Packages.LabelCode(0x3305, 0)), 0x3305u);
}

// ---- Free packages, waypoint room, searches ----

TEST_F(PackagesTest, AFreePackageIsTheFirstUnusedOrElseTheFirstWithoutARoute) {
  PackageList& list = Campaign_Packages;
  EXPECT_EQ(list.FindFreePackage(), 0);
  for (Package& p : list.pack) {
    p.status = 14;
    p.route = 0x150;
  }
  EXPECT_EQ(list.FindFreePackage(), -1);
  list.pack[300].route = 0;
  list.pack[400].route = 0;
  EXPECT_EQ(list.FindFreePackage(), 300);
  list.pack[450].status = 0;
  EXPECT_EQ(list.FindFreePackage(), 450);
}

TEST_F(PackagesTest, RoomForWaypointsStopsPast180InOneAnd550InAll) {
  PackageList& list = Campaign_Packages;
  struct Case {
    int one;
    int others;
    bool room;
  };
  for (const Case c : {Case{180, 0, true}, Case{181, 0, false}, Case{180, 370, true},
                       Case{180, 371, false}, Case{0, 550, true}, Case{0, 551, false}}) {
    for (Package& p : list.pack) p.numWaypoints = 0;
    list.pack[7].numWaypoints = static_cast<UWord>(c.one);
    list.pack[9].numWaypoints = static_cast<UWord>(std::min(c.others, 180));
    list.pack[10].numWaypoints = static_cast<UWord>(std::min(std::max(c.others - 180, 0), 180));
    list.pack[11].numWaypoints = static_cast<UWord>(std::max(c.others - 360, 0));
    EXPECT_EQ(list.TotalWaypoints(), c.one + c.others);
    EXPECT_EQ(list.RoomForWaypoint(7), c.room) << c.one << " + " << c.others;
  }
  EXPECT_FALSE(list.RoomForWaypoint(512));
}

TEST_F(PackagesTest, AUnitIsFoundInTheFirstUnfinishedPackageAndATargetInTheLastSlot) {
  PackageList& list = Campaign_Packages;
  Squad(list.pack[1], kGruppe, kAttack, 0);
  list.pack[1].status = PACKAGE_FINISHED;
  Squad(list.pack[4], kGruppe2, kAttack, 0);
  Squad(list.pack[4], kGruppe, kAttack, 0);
  Squad(list.pack[4], kGruppe, 17, -1);
  Squad(list.pack[4], kGruppe2, 17, -1);
  Squad(list.pack[8], kGruppe, kAttack, 0);
  int package = -1;
  int squad = -1;
  ASSERT_TRUE(list.FindPackageOfSquadron(kGruppe, package, squad));
  EXPECT_EQ(package, 4);
  EXPECT_EQ(squad, 2);
  EXPECT_FALSE(list.FindPackageOfSquadron(kRafUnit, package, squad));

  list.pack[3].targets[2].uid = 0x3305;
  list.pack[20].targets[0].uid = 0x3305;
  list.pack[20].targets[6].uid = 0x3305;
  int slot = -1;
  package = -1;
  list.FindTargetSlot(0x3305, package, slot);
  EXPECT_EQ(package, 20);
  EXPECT_EQ(slot, 6);
  package = slot = 77;
  list.FindTargetSlot(0x3306, package, slot);
  EXPECT_EQ(package, 77);
  EXPECT_EQ(slot, 77);
}

// ---- The planner's statistics ----

TEST_F(PackagesTest, SquadCountsOfASideAndTheLargestRafPackage) {
  PackageList& list = Campaign_Packages;
  auto make = [&](int n, SLong duty, SLong status, std::vector<UByte> units) -> Package& {
    Package& p = list.pack[static_cast<std::size_t>(n)];
    p.duty = duty;
    p.status = status;
    for (UByte u : units) Squad(p, u, duty < 8 ? 1 : kAttack, 0);
    return p;
  };
  make(0, 8, 14, {kGruppe, kGruppe, kGruppe2});  // one change of unit
  make(1, 9, 8, {kGruppe});
  make(2, 8, 8, {});                                                     // no squads
  make(3, 8, PACKAGE_FINISHED, {kGruppe, kGruppe2, kGruppe, kGruppe2});  // not in use
  make(4, 1, 14, {kRafUnit, kRafUnit2});
  make(5, 0, PACKAGE_FINISHED, {kRafUnit, kRafUnit, kRafUnit});
  // Luftwaffe: 4 squads, but twice (2 packages + 1 change) = 6 is more.
  EXPECT_EQ(list.CountSquads(2), 6);
  EXPECT_EQ(list.CountSquads(1), 2);
  // Finished packages count for the largest.
  EXPECT_EQ(list.LargestRAFPackage(), 3);
  // Many squads of one unit: the sum is more.
  make(6, 8, 8, {kGruppe, kGruppe, kGruppe, kGruppe, kGruppe, kGruppe, kGruppe, kGruppe});
  EXPECT_EQ(list.CountSquads(2), 12);
}

TEST_F(PackagesTest, TargetLevelsFlagsAndEscortBalanceOfLuftwaffePackages) {
  ItemInfoRecord flagged;
  flagged.uid = 0x3305;
  flagged.damage = 60;
  flagged.flags = 1;
  Node_Data.items.push_back(flagged);
  ItemInfoRecord level;
  level.uid = 0x3400;
  level.damage = 110;
  Node_Data.items.push_back(level);
  Node_Data.RegisterTables();
  PackageList& list = Campaign_Packages;
  Package& p = list.pack[30];
  p.duty = 12;
  p.status = PACKAGE_FINISHED;
  p.targets[0].uid = 0x3400;
  p.targets[2].uid = 0x3305;  // past the first empty slot: not looked at
  EXPECT_EQ(list.MaxTargetLevel(0x3000, 0x3500), 110);
  EXPECT_EQ(list.MaxTargetLevel(0x3000, 0x3400), 0);
  EXPECT_FALSE(list.AnyRaidOnFlaggedTarget());
  p.targets[1].uid = 0x3305;
  EXPECT_TRUE(list.AnyRaidOnFlaggedTarget());
  EXPECT_EQ(list.MaxTargetLevel(0x3000, 0x3400), 60);

  // A third of all aircraft against half of those whose role is not the duty: 15 / 3 against
  // 6 / 2, then 30 / 3 against 21 / 2 (not less), then 45 / 3 against 36 / 2.
  Squad(p, kGruppe, 12, 0, 9);
  Squad(p, kGruppe2, 17, -1, 6);
  int heavy = 7;
  EXPECT_FALSE(list.EscortBalance(heavy));
  EXPECT_EQ(heavy, 0);
  Squad(p, kGruppe2, 25, -1, 15);
  EXPECT_FALSE(list.EscortBalance(heavy));
  EXPECT_EQ(heavy, 0);
  Squad(p, kGruppe2, 25, -1, 15);
  EXPECT_FALSE(list.EscortBalance(heavy));
  EXPECT_EQ(heavy, 1);
  // RAF packages are not weighed.
  Package& raf = list.pack[31];
  raf.status = 8;
  Squad(raf, kRafUnit, 1, 0, 15);
  p.status = 0;
  EXPECT_FALSE(list.EscortBalance(heavy));
  EXPECT_EQ(heavy, 0);
}

// ---- Squad lists ----

TEST_F(PackagesTest, ListsGrowThroughTheirClassesKeepingEveryEntry) {
  PackedList list;
  // No list: no entries, a zeroed spare entry to read, all aircraft.
  EXPECT_EQ(list.SizeClass(), 0);
  EXPECT_EQ(list.Entry(0).leader, 0);
  EXPECT_EQ(list.Entry(-1).squadNum, 0);
  list.Entry(0).leader = 0x1234;  // lost
  EXPECT_EQ(list.Entry(0).leader, 0);
  EXPECT_EQ(list.AircraftMask(), 4095u);
  const std::vector<std::pair<int, int>> classAt = {{1, 1}, {2, 2}, {5, 3}, {11, 4}, {32, 5}};
  for (int n = 1; n <= PACKED_LIST_MAX; ++n) {
    PackageSquad* e = list.Add(static_cast<UWord>(0x1200 + n));
    ASSERT_NE(e, nullptr);
    e->squadNum = static_cast<UByte>(n);
    for (const auto& [count, cls] : classAt) {
      if (n == count) {
        EXPECT_EQ(list.SizeClass(), cls) << n;
      }
    }
  }
  EXPECT_EQ(list.Add(0x1300), nullptr);
  EXPECT_EQ(list.Count(), PACKED_LIST_MAX);
  for (int n = 0; n < PACKED_LIST_MAX; ++n) {
    ASSERT_EQ(list.Entry(n).leader, 0x1201 + n);
    ASSERT_EQ(list.Entry(n).squadNum, n + 1);
    ASSERT_EQ(list.Entry(n).diaryLink, -1);
  }
  // Past the count: the last entry.
  EXPECT_EQ(list.Entry(500).squadNum, PACKED_LIST_MAX);
  EXPECT_EQ(list.IndexOf(list.Entry(7)), 7);
}

TEST_F(PackagesTest, MasksComeFromTheStoredWordOrTheAircraftCounts) {
  Package& p = Campaign_Packages.pack[0];
  Squad(p, kGruppe, kAttack, 0, 5);
  EXPECT_TRUE(p.squads.SetStoredMask(0x1F0));
  EXPECT_EQ(p.squads.AircraftMask(), 0x1F0u);
  Squad(p, kGruppe, kAttack, 0, 3);
  EXPECT_FALSE(p.squads.SetStoredMask(1));
  EXPECT_EQ(p.squads.AircraftMask(), 31u);
  EXPECT_EQ(p.squads.SquadMask(0), 31u);
  EXPECT_EQ(p.squads.SquadMask(1), 7u);
}

struct StatusCase {
  UByte squadBefore;
  UByte s;
  UByte unitBefore;
  UByte activityBefore;
  UByte squadAfter;
  UByte unitAfter;
  UByte activityAfter;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << "squad " << int{c.squadBefore} << " to " << int{c.s} << ", unit " << int{c.unitBefore};
}

class SquadStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SquadStatusTest, TheUnitFollowsItsSquadsStatus) {
  const StatusCase& c = GetParam();
  Node_Data.squadrons.push_back(Squadron{.number = kGruppe, .aircraftType = 11});
  Squadron& unit = Node_Data.squadrons.back();
  unit.status = c.unitBefore;
  unit.activity = c.activityBefore;
  PackageSquad e{};
  e.Init();
  e.squadNum = kGruppe;
  e.status = c.squadBefore;
  e.SetStatus(c.s);
  EXPECT_EQ(e.status, c.squadAfter);
  EXPECT_EQ(unit.status, c.unitAfter);
  EXPECT_EQ(unit.activity, c.activityAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SquadStatusTest,
    ::testing::Values(
        // Planning statuses leave the unit alone up to 7.
        StatusCase{0, 7, 3, 6, 7, 3, 6},
        // 8 to 12: 0, 1, 2, 9 give 9; 6 and 11 give 11; others 10.
        StatusCase{0, 8, 0, 6, 8, 9, 6}, StatusCase{0, 10, 2, 6, 10, 9, 6},
        StatusCase{0, 12, 9, 6, 12, 9, 6}, StatusCase{0, 9, 6, 6, 9, 11, 6},
        StatusCase{0, 11, 11, 6, 11, 11, 6}, StatusCase{0, 8, 4, 6, 8, 10, 6},
        StatusCase{0, 8, 24, 6, 8, 10, 6},
        // Above 12 the unit takes the status; its activity drops to 5 from 6 up.
        StatusCase{12, 13, 9, 9, 13, 13, 5}, StatusCase{13, 18, 13, 6, 18, 18, 5},
        StatusCase{13, 14, 13, 4, 14, 14, 4},
        // A finished squad takes only a status below 12.
        StatusCase{23, 14, 22, 5, 23, 14, 5}, StatusCase{23, 11, 23, 5, 11, 10, 5},
        StatusCase{23, 12, 23, 5, 23, 10, 5}));

TEST_F(PackagesTest, QueriesOverTheSquads) {
  Package& p = Campaign_Packages.pack[12];
  p.duty = 8;
  p.targets[0].uid = 0x3305;
  p.targets[3].uid = 0x3400;
  Squad(p, kGruppe, 9, 3);
  Squad(p, kGruppe, 12, 0);
  Squad(p, kGruppe2, 17, -1);
  Squad(p, kGruppe2, 33, -3);
  PackageSquad& a = p.squads.Entry(0);
  PackageSquad& b = p.squads.Entry(1);
  PackageSquad& c = p.squads.Entry(2);
  PackageSquad& d = p.squads.Entry(3);
  EXPECT_EQ(p.FirstOfRole(16), 2);
  EXPECT_EQ(p.FirstOfRole(24), 4);
  EXPECT_EQ(p.FirstNotOfRole(8), 2);
  EXPECT_EQ(p.TargetOfSquad(0), 0x3400);
  EXPECT_EQ(p.TargetOfSquad(1), 0x3305);
  // Escorts name no slot.
  EXPECT_EQ(p.TargetOfSquad(2), 0);
  EXPECT_EQ(p.TargetOfSquad(3), 0);

  a.status = b.status = c.status = 14;
  d.status = 13;
  EXPECT_FALSE(p.AllSquadsInStatus(14));
  EXPECT_TRUE(p.AllAttackSquadsInStatus(14));
  EXPECT_TRUE(p.AnySquadInStatus(13));
  EXPECT_FALSE(p.AnyAttackSquadInStatus(13));
  // Entries without a leader do not count; none with a leader is not "all".
  d.leader = 0;
  EXPECT_TRUE(p.AllSquadsInStatus(14));
  for (int i = 0; i < 3; ++i) p.squads.Entry(i).leader = 0;
  EXPECT_FALSE(p.AllSquadsInStatus(14));
  EXPECT_FALSE(p.AllAttackSquadsInStatus(14));

  // Option levels by the unit's aircraft type with bit 0 cleared (He111 11 -> 10, Bf109 6).
  b.options = 0;
  EXPECT_EQ(p.TypeOptionLevel(10), 5);
  b.options = 3 << 3 | 2;
  EXPECT_EQ(p.TypeOptionLevel(10), 2);
  EXPECT_EQ(p.TypeOptionLow(10), 2);
  d.options = 1 << 3;
  EXPECT_EQ(p.TypeOptionLevel(6), 0);
  EXPECT_EQ(p.TypeOptionLevel(4), 0);
  EXPECT_EQ(p.TypeOptionLow(4), 0);
  EXPECT_FALSE(p.RoleHasOption4(16));
  c.options = 4;
  EXPECT_TRUE(p.RoleHasOption4(17));
  EXPECT_FALSE(p.RoleHasOption4(24));
}

TEST_F(PackagesTest, TypeAndCompositionFlagsFollowTheSquadsAircraftTypes) {
  testsupport::TempFolder types{"zv_package_types"};
  Vehicle_Manager.BuildDefaultVehicleTypes(types.path());
  Node_Data.squadrons.push_back(Squadron{.number = 162, .aircraftType = 7});
  Node_Data.squadrons.push_back(Squadron{.number = 163, .aircraftType = 7});
  Package& p = Campaign_Packages.pack[14];
  p.duty = 12;
  EXPECT_EQ(p.TypeFlags(), 0);
  EXPECT_EQ(p.CompositionFlags(), 12);
  Squad(p, kGruppe2, 17, -1, 1).options = 4;  // Bf109, tied to its attack block
  EXPECT_EQ(p.TypeFlags(), 0x10 | 0x80);
  // One Bf109 (bin 0) alone: one aircraft in all.
  EXPECT_EQ(p.CompositionFlags(), 4 | 1);
  Squad(p, kGruppe, 12, 0);  // He111
  Squad(p, 162, 12, 0);      // Bf110 attacking
  Squad(p, 163, 25, -1);     // Bf110 escorting
  EXPECT_EQ(p.TypeFlags(), 0x10 | 0x80 | 0x2000 | 0x400 | 0x20);
  EXPECT_EQ(p.CompositionFlags(), 4 | 1 | 2 | 8);
}

TEST_F(PackagesTest, RouteWalksEndOnARouteThatRunsIntoItself) {
  Package& p = LoadPackage(15, 8, {0x1300, 0x1301}, {{0x180, -1}, {0x181, 1}, {0x182, -1}});
  EXPECT_EQ(p.CountWaypoints(), 3);
  Wp(0x182)->next = 0x180;
  EXPECT_EQ(p.CountWaypoints(), ALL_PACKAGES_MAX_WAYPOINTS);
  p.squads.Entry(0).squadNum = kGruppe;
  p.squads.Entry(1).squadNum = kGruppe2;
  EXPECT_EQ(p.RemoveSquadEntry(1), 1);
  EXPECT_EQ(ItemFromUID(0x181), nullptr);
  EXPECT_EQ(Wp(0x180)->next, 0x182);
}

// ---- Removing and exchanging squads ----

TEST_F(PackagesTest, RemovingTheFirstOfTwoSquadsTakesItsRouteAndReleasesItsUnit) {
  // Common, squad 0's, squad 1's and common again.
  Package& p = LoadPackage(5, 1, {0x1300, 0x1301},
                           {{0x150, -1}, {0x151, 0}, {0x152, 1}, {0x153, 0}, {0x154, -1}});
  p.squads.Entry(0).squadNum = kRafUnit;
  p.squads.Entry(0).aircraft = 0x33;
  p.squads.Entry(1).squadNum = kRafUnit2;
  p.squads.Entry(1).aircraft = 0x66;
  Squadron& unit = *Node_Data[kRafUnit];
  unit.status = 13;
  unit.groundedMark = 7;
  ASSERT_NE(ItemFromUID(0x1300), nullptr);

  EXPECT_EQ(p.RemoveSquadEntry(0), 1);
  EXPECT_EQ(p.squads.SizeClass(), 1);
  EXPECT_EQ(p.squads.AircraftMask(), 4095u);
  EXPECT_EQ(p.squads.Entry(0).squadNum, kRafUnit2);
  EXPECT_EQ(p.squads.Entry(0).leader, 0x1301);
  // The leader and squad 0's waypoints are freed; the route closes over them.
  EXPECT_EQ(ItemFromUID(0x1300), nullptr);
  EXPECT_EQ(ItemFromUID(0x151), nullptr);
  EXPECT_EQ(ItemFromUID(0x153), nullptr);
  EXPECT_EQ(p.route, 0x150u);
  EXPECT_EQ(p.numWaypoints, 3);
  EXPECT_EQ(p.CountWaypoints(), 3);
  ASSERT_NE(Wp(0x152), nullptr);
  EXPECT_EQ(Wp(0x150)->next, 0x152);
  EXPECT_EQ(Wp(0x152)->previous, 0x150);
  EXPECT_EQ(Wp(0x152)->next, 0x154);
  EXPECT_EQ(Wp(0x154)->previous, 0x152);
  // Squad 1's waypoint is squad 0's now.
  EXPECT_EQ(Wp(0x152)->group.Value(), 0);
  EXPECT_FALSE(persons4::IsSet(Wp(0x150)->group.Value()));
  // The unit is in no package any more: released.
  EXPECT_EQ(unit.status, 4);
  EXPECT_EQ(unit.groundedMark, 0);
}

TEST_F(PackagesTest, RemovingTheFirstWaypointMovesTheRouteHead) {
  Package& p = LoadPackage(6, 8, {0x1300, 0x1301}, {{0x160, 1}, {0x161, -1}});
  p.squads.Entry(0).squadNum = kGruppe;
  p.squads.Entry(1).squadNum = kGruppe2;
  Squadron& unit = *Node_Data[kGruppe2];
  unit.status = 14;
  unit.activity = 5;
  // The unit still flies in another package: it stays committed.
  Squad(Campaign_Packages.pack[9], kGruppe2, kAttack, 0);
  EXPECT_EQ(p.RemoveSquadEntry(1), 1);
  EXPECT_EQ(p.route, 0x161u);
  EXPECT_EQ(Wp(0x161)->previous, 0);
  EXPECT_EQ(p.CountWaypoints(), 1);
  EXPECT_EQ(unit.status, 14);
  Campaign_Packages.ClearPackage(9);
  // The last squad of the unit gone, a Gruppe is free again.
  EXPECT_EQ(p.RemoveSquadEntry(0), 0);
  EXPECT_EQ(Node_Data[kGruppe]->status, 2);
  EXPECT_EQ(Node_Data[kGruppe]->activity, 0);
  EXPECT_EQ(p.RemoveSquadEntry(0), 0);
}

TEST_F(PackagesTest, AnRafListKeepsTheOtherPackagesAircraftCommitted) {
  Package& p = Campaign_Packages.pack[3];
  p.duty = 1;
  Squad(p, kRafUnit, 1, 0, 3);
  Squad(p, kRafUnit2, 1, 0, 4);
  Squad(Campaign_Packages.pack[4], kRafUnit, 1, 0, 2);
  Node_Data[kRafUnit]->groundedMark = 0x3F;
  // Only this list's aircraft (the first squad's three) leave the committed places.
  EXPECT_EQ(p.RemoveSquadEntry(0), 1);
  EXPECT_EQ(Node_Data[kRafUnit]->groundedMark, 0x38);
}

TEST_F(PackagesTest, ExchangingSquadsMovesTheirWaypointsAndRaidStarts) {
  Package& p = LoadPackage(7, 8, {0x1300, 0x1301, 0x1302}, {{0x170, 1}, {0x171, 2}, {0x172, -1}});
  for (int i = 0; i < 3; ++i) p.squads.Entry(i).squadNum = static_cast<UByte>(kGruppe + i);
  p.raids.assign(4, Raid{});
  p.raids[1].firstSquad = 1;
  p.raids[2].firstSquad = 2;
  p.raids[3].firstSquad = RAID_UNUSED;
  p.SwapSquads(1);
  EXPECT_EQ(p.squads.Entry(1).squadNum, kGruppe + 2);
  EXPECT_EQ(p.squads.Entry(2).squadNum, kGruppe + 1);
  EXPECT_EQ(Wp(0x170)->group.Value(), 2);
  EXPECT_EQ(Wp(0x171)->group.Value(), 1);
  EXPECT_EQ(p.raids[1].firstSquad, 2);
  EXPECT_EQ(p.raids[2].firstSquad, 1);
  // An empty entry is filled from the next one, which is cleared.
  p.squads.Entry(0).squadNum = 0;
  p.SwapSquads(0);
  EXPECT_EQ(p.squads.Entry(0).squadNum, kGruppe + 2);
  EXPECT_EQ(p.squads.Entry(1).squadNum, 0);
  EXPECT_EQ(p.squads.Entry(1).leader, 0);
  // No pair past the end.
  p.SwapSquads(2);
  EXPECT_EQ(p.squads.Entry(2).squadNum, kGruppe + 1);
}

// ---- Raid tables ----

// A Luftwaffe package as an RAF player sees it: three attack targets, two detached escort roles,
// an attached escort and a return escort.
class RaidTableTest : public PackagesTest {
 protected:
  void SetUp() override {
    PackagesTest::SetUp();
    Campaign_Packages.state.PlayerSide = 1;
    p_.duty = 8;
    Squad(p_, kGruppe, kAttack, 0).diaryLink = 40;
    Squad(p_, kGruppe, kAttack, 1);
    Squad(p_, kGruppe, kAttack, 2);
    Squad(p_, kGruppe2, 17, -1).diaryLink = 43;
    Squad(p_, kGruppe2, 18, -1);
    Squad(p_, kGruppe2, 25, -1);
    Squad(p_, kGruppe2, 33, -3).diaryLink = 46;
  }
  Package& p_ = Campaign_Packages.pack[20];
};

TEST_F(RaidTableTest, EscortRolesGetRaidsAndExtraTargetsEmptyOnes) {
  p_.raids.assign(2, Raid{});
  p_.raids[0].number = 731;
  p_.raids[0].detection = 0x40;
  p_.raids[1].firstSquad = RAID_UNUSED;
  EXPECT_EQ(p_.ResizeRaids(), 7);
  // Three targets, two detached roles, one attached and one return escort: 7 raids and the end.
  ASSERT_EQ(p_.raids.size(), 8u);
  EXPECT_EQ(p_.raids[0].number, 731);
  EXPECT_EQ(p_.raids[0].detection, 0x40);
  EXPECT_EQ(p_.raids[7].number, 7);
  EXPECT_EQ(p_.raids[7].firstSquad, RAID_UNUSED);
  EXPECT_EQ(p_.raids[7].samples[0][1], -1);
  // Raids 1 and 2 are the extra targets', empty, starting where the escorts do.
  EXPECT_EQ(p_.raids[1].firstSquad, 3);
  EXPECT_EQ(p_.raids[2].firstSquad, 3);
  EXPECT_EQ(p_.raids[1].number, 0);
  EXPECT_EQ(p_.LastSquadOfRaid(1), 2);
  EXPECT_EQ(p_.raids[3].firstSquad, 3);
  EXPECT_EQ(p_.raids[4].firstSquad, 4);
  EXPECT_EQ(p_.RaidOfSquad(0), 0);
  EXPECT_EQ(p_.RaidOfSquad(2), 0);
  EXPECT_EQ(p_.RaidOfSquad(3), 3);
  EXPECT_EQ(p_.RaidOfSquad(4), 4);
  EXPECT_EQ(p_.LastSquadOfRaid(0), 2);
  EXPECT_EQ(p_.LastSquadOfRaid(3), 3);
  EXPECT_EQ(p_.raids[3].diaryLink, 43);

  // Split by target: one raid per target.
  EXPECT_EQ(p_.BuildRaids(true, false), 7);
  EXPECT_EQ(p_.RaidOfSquad(1), 1);
  EXPECT_EQ(p_.RaidOfSquad(2), 2);
  EXPECT_EQ(p_.RaidOfSquad(3), 3);
  // Split detached too: the attached and return escorts fly apart.
  EXPECT_EQ(p_.BuildRaids(true, true), 7);
  EXPECT_EQ(p_.RaidOfSquad(5), 5);
  EXPECT_EQ(p_.RaidOfSquad(6), 6);
  EXPECT_EQ(p_.LastSquadOfRaid(6), 6);
  EXPECT_EQ(p_.raids[6].diaryLink, 46);
  EXPECT_EQ(p_.RaidCount(), 7);
}

TEST_F(RaidTableTest, SeenAircraftAreCountedByRaid) {
  ASSERT_EQ(p_.ResizeRaids(), 7);
  p_.squads.Entry(0).aircraft |= 1u << 29;
  p_.squads.Entry(2).aircraft = 0x25 | 1u << 29;  // five aircraft, two still in the air
  p_.squads.Entry(4).aircraft |= 1u << 29;
  EXPECT_EQ(p_.SeenAircraftOfRaid(0), 3 + 2);
  EXPECT_EQ(p_.SeenAircraftOfRaid(1), 0);
  EXPECT_EQ(p_.SeenAircraftOfRaid(3), 0);
  EXPECT_EQ(p_.SeenAircraftOfRaid(4), 3);
}

TEST_F(RaidTableTest, AListWithoutSquadsKeepsOnlyTheEndRecord) {
  ASSERT_EQ(p_.ResizeRaids(), 7);
  p_.raids[0].firstSquad = 4;
  p_.squads.Free();
  EXPECT_EQ(p_.ResizeRaids(), 1);
  ASSERT_EQ(p_.raids.size(), 1u);
  EXPECT_EQ(p_.raids[0].firstSquad, RAID_UNUSED);
  EXPECT_EQ(p_.raids[0].number, 0);
  EXPECT_EQ(p_.RaidCount(), 0);
}

TEST_F(RaidTableTest, OnlyAnRafPlayersViewOfALuftwaffePackageIsSplit) {
  ASSERT_EQ(p_.ResizeRaids(), 7);
  const std::vector<Raid> before = p_.raids;
  Campaign_Packages.state.PlayerSide = 2;
  EXPECT_EQ(p_.BuildRaids(true, true), 1);
  EXPECT_EQ(0, std::memcmp(before.data(), p_.raids.data(), before.size() * sizeof(Raid)));
  Campaign_Packages.state.PlayerSide = 1;
  p_.duty = 1;
  EXPECT_EQ(p_.BuildRaids(true, true), 1);
  EXPECT_EQ(p_.RaidOfSquad(6), 4);
}

TEST_F(RaidTableTest, AnUnsortedListStaysInsideTheTable) {
  // As creation makes it: two records, one raid and the end.
  for (int i = 0; i < 40; ++i) Squad(p_, kGruppe, i % 2 ? 17 : kAttack, static_cast<SByte>(i % 10));
  p_.raids.assign(2, Raid{});
  p_.raids[1].firstSquad = RAID_UNUSED;
  EXPECT_EQ(p_.BuildRaids(true, true), 1);
  ASSERT_EQ(p_.raids.size(), 2u);
  EXPECT_EQ(p_.raids[1].firstSquad, RAID_UNUSED);
  // Nineteen records: at most eighteen raids, the end record kept.
  p_.raids.assign(19, Raid{});
  p_.raids[1].firstSquad = p_.raids[18].firstSquad = RAID_UNUSED;
  const int raids = p_.BuildRaids(true, true);
  EXPECT_EQ(raids, 18);
  ASSERT_EQ(p_.raids.size(), 19u);
  EXPECT_EQ(p_.raids[18].firstSquad, RAID_UNUSED);
  // Every squad lies in some raid, the last raid holding the rest.
  EXPECT_EQ(p_.LastSquadOfRaid(17), p_.squads.Count() - 1);
  // A table as large as raid codes allow never counts past raid 31.
  for (int i = 0; i < 40; ++i) Squad(p_, kGruppe, kAttack, static_cast<SByte>(i % 2));
  EXPECT_LE(p_.ResizeRaids(), PACKAGE_MAX_RAIDS);
  EXPECT_LE(p_.raids.size(), static_cast<std::size_t>(PACKAGE_MAX_RAIDS) + 1);
  EXPECT_EQ(p_.raids.back().firstSquad, RAID_UNUSED);
  p_.raids.assign(40, Raid{});
  p_.raids.back().firstSquad = RAID_UNUSED;
  EXPECT_EQ(p_.BuildRaids(true, true), PACKAGE_MAX_RAIDS);
  EXPECT_EQ(p_.raids.back().firstSquad, RAID_UNUSED);
}

TEST_F(RaidTableTest, EscortsPastAFullTableJoinItsLastRaid) {
  // Two raids and the end record for three targets and four escort groups: the escorts, which
  // find no raid of their own, go to the last raid, which is then in use.
  p_.raids.assign(3, Raid{});
  p_.raids[1].firstSquad = p_.raids[2].firstSquad = RAID_UNUSED;
  EXPECT_EQ(p_.BuildRaids(false, false), 2);
  EXPECT_EQ(p_.RaidCount(), 2);
  EXPECT_EQ(p_.raids[1].firstSquad, 3);
  EXPECT_EQ(p_.raids[1].diaryLink, 43);
  EXPECT_EQ(p_.raids[2].firstSquad, RAID_UNUSED);
  EXPECT_EQ(p_.RaidOfSquad(2), 0);
  EXPECT_EQ(p_.RaidOfSquad(3), 1);
  EXPECT_EQ(p_.RaidOfSquad(6), 1);
  EXPECT_EQ(p_.LastSquadOfRaid(1), 6);
}

// ---- The stored selection ----

TEST_F(PackagesTest, PackagesPast127CanBeCurrentButAreStoredAsNone) {
  PackageList& list = Campaign_Packages;
  list.state.CurrPackage = 300;
  list.state.PrevPackage = 127;
  EXPECT_EQ(list.At(list.state.CurrPackage), &list.pack[300]);
  BOStream out;
  ASSERT_TRUE(WritePackages(list, out)) << _Error.CollectedText();
  const std::vector<UByte> bytes = out.Bytes();
  ASSERT_GE(bytes.size(), PACKAGE_STATE_BYTES);
  EXPECT_EQ(bytes[14], 127);
  EXPECT_EQ(bytes[15], 0xFF);
  BIStream in(bytes);
  ReadPackages(list, in);
  EXPECT_EQ(list.state.PrevPackage, 127);
  EXPECT_EQ(list.state.CurrPackage, -1);
}

}  // namespace
