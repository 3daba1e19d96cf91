// A package's status from its squads, the release of squads and units, finishing and deleting,
// and the raids at a mission's start. Packages are set up through the package services.

#include "campaign/package_status.h"

#include <gtest/gtest.h>

#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/raf_response.h"
#include "campaign/routes.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/unique_id.h"

#include "package_battlefield.h"
#include "campaign_expr_test_base.h"

namespace pstatus_test {

constexpr UByte kRafA = 64;
constexpr UByte kRafB = 65;
constexpr UByte kRafC = 66;
constexpr UByte kGruppe = 160;

// The id is built from the package's index and its current squad count, which keeps packages
// apart: the third squad of package 3 gets 0x1200 + 24 + 2 = 0x121A. Each package has eight ids
// before the next one's range begins, so a test should not add more than eight squads to one.
PackageSquad& AddSquadTo(Package& p, UByte unit, UByte status) {
  PackageSquad& e = *p.squads.Add(
      static_cast<UWord>(0x1200 + 8 * Campaign_Packages.IndexOf(p) + p.squads.Count()));
  e.squadNum = unit;
  // The two low four-bit fields both hold 4. Bits 29 and 30 start set so that the release test can
  // see them cleared.
  e.aircraft = 4 | 4 << 4 | 1u << 29 | 1u << 30;
  e.status = status;
  return e;
}

class PackageStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node_Data.squadrons.push_back(Squadron{.number = kRafA, .aircraftType = 0});
    Node_Data.squadrons.push_back(Squadron{.number = kRafB, .aircraftType = 0});
    Node_Data.squadrons.push_back(Squadron{.number = kRafC, .aircraftType = 0});
    Node_Data.squadrons.push_back(Squadron{.number = kGruppe, .aircraftType = 11});
  }
  // Returns the shared slot in Campaign_Packages, not a copy, with only its duty and status
  // written; squads already in it stay.
  static Package& P(int n, SLong duty = 1, SLong status = 14) {
    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    p.duty = duty;
    p.status = status;
    return p;
  }
  // The lookup result is dereferenced unchecked, so pass only unit numbers that SetUp has added.
  static Squadron& Unit(UByte n) { return *Node_Data[n]; }
};

struct StatusCase {
  const char* name;
  std::vector<UByte> squads;
  SLong expected;
};

// GoogleTest finds this overload through the namespace of StatusCase, so the two must stay
// together for failures to show the case's name.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class PackageStatusRulesTest : public PackageStatusTest,
                               public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PackageStatusRulesTest, ThePackagesStatusFollowsItsSquads) {
  const StatusCase& c = GetParam();
  // The package starts at 8, a status that no case expects, so an update that left it unchanged
  // would fail every case.
  Package& p = P(3, 1, 8);
  for (UByte s : c.squads) AddSquadTo(p, kRafA, s);
  p.UpdateStatus();
  EXPECT_EQ(p.status, c.expected);
}

// Neither the lowest nor the highest squad status wins throughout: 15 with 14 gives 14 and 19 with
// 18 gives 18, but 15 with 16 gives 16 and 19 with 22 gives 22. The deciding squad may stand
// anywhere in the list, as 21 before 19 and 22 after 19 show.
INSTANTIATE_TEST_SUITE_P(
    Rules, PackageStatusRulesTest,
    ::testing::Values(StatusCase{"all at 15 but one at 14", {15, 15, 14, 15}, 14},
                      StatusCase{"all at 15", {15, 15, 15}, 15},
                      StatusCase{"all planned", {10, 10}, 10},
                      StatusCase{"one taking off", {14, 13}, 13},
                      StatusCase{"rendezvous and past the initial point", {15, 16}, 16},
                      StatusCase{"task done and engaged", {19, 18}, 18},
                      StatusCase{"all done", {19, 19}, 19},
                      StatusCase{"done and landed", {19, 22}, 22},
                      StatusCase{"done and without waypoints", {21, 19}, 21}));

TEST_F(PackageStatusTest, AFinishedSquadReleasesTheRestBooksTheirReturnAndFinishes) {
  Package& other = P(4, 1, 8);
  // This entry in package 4 is what later keeps kRafC at its own status while kRafA, found in no
  // other package, is released.
  AddSquadTo(other, kRafC, 8);
  Package& p = P(3, 1, 19);
  AddSquadTo(p, kRafA, 19);
  AddSquadTo(p, kRafB, 23);
  AddSquadTo(p, kRafC, 19);
  // Units carry a status of their own beside that of their squad entries, so both are set here and
  // both are checked after the update.
  Unit(kRafA).status = 19;
  Unit(kRafB).status = 23;
  Unit(kRafC).status = 19;
  p.UpdateStatus();
  for (const PackageSquad& s : p.squads.Entries()) {
    EXPECT_EQ(s.status, 23);
    EXPECT_EQ(s.leader, 0);
    EXPECT_EQ(s.aircraft & (3u << 29), 0u);
  }
  // Flying in no other package: released (4); still planned elsewhere: its own status.
  EXPECT_EQ(Unit(kRafA).status, 4);
  EXPECT_EQ(Unit(kRafC).status, 19);
  const auto returns = campaign_calls::RecordedOf(CampaignCall::BOOK_SQUAD_RETURN);
  // One return is booked for the whole package, although three squads end at 23; its first
  // argument is the package's index.
  ASSERT_EQ(returns.size(), 1u);
  EXPECT_EQ(returns[0].a, 3);
  EXPECT_EQ(returns[0].b, 0);
  EXPECT_EQ(p.status, 23);
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::BOOK_READINESS).size(), 1u);
  // Finished: a second pass does nothing more.
  p.UpdateStatus();
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::BOOK_READINESS).size(), 1u);
}

// Releasing a squad by its list index leaves a Gruppe at 23, where an RAF unit flying in no other
// package goes to 4.
TEST_F(PackageStatusTest, AReleasedGruppeIsFinished) {
  Package& p = P(6, 8, 19);
  AddSquadTo(p, kGruppe, 19);
  Unit(kGruppe).status = 19;
  p.ReleaseSquad(0);
  EXPECT_EQ(Unit(kGruppe).status, 23);
  EXPECT_EQ(p.squads.Entry(0).status, 23);
}

TEST_F(PackageStatusTest, DeletingTheCurrentPackageClearsTheSelection) {
  Package& p = P(7);
  AddSquadTo(p, kRafA, 14);
  Campaign_Packages.state.CurrPackage = 7;
  Campaign_Packages.DeletePackage(7);
  EXPECT_EQ(Campaign_Packages.state.CurrPackage, -1);
  EXPECT_TRUE(p.squads.Empty());
  EXPECT_EQ(p.route, 0u);
  // Deleting package 8 while 2 is selected must leave the selection alone; only deleting the
  // selected package resets it to -1.
  Campaign_Packages.state.CurrPackage = 2;
  Campaign_Packages.DeletePackage(8);
  EXPECT_EQ(Campaign_Packages.state.CurrPackage, 2);
}

TEST_F(PackageStatusTest, DeletingAPackageReleasesItsUnitsUnlessAnotherPackageHoldsThem) {
  // Package 4 also holds kRafB, so deleting package 7 may release kRafA to 4 but has to leave
  // kRafB at 8.
  Package& other = P(4, 1, 8);
  AddSquadTo(other, kRafB, 8);
  Package& p = P(7, 1, 8);
  AddSquadTo(p, kRafA, 8);
  AddSquadTo(p, kRafB, 8);
  Unit(kRafA).status = 8;
  Unit(kRafB).status = 8;
  Campaign_Packages.DeletePackage(7);
  EXPECT_TRUE(p.squads.Empty());
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(Unit(kRafA).status, 4);
  EXPECT_EQ(Unit(kRafB).status, 8);
}

// ---- Mission start ----

class MissionStartTest : public PackageStatusTest {
 protected:
  void SetUp() override {
    // The base set-up adds the Gruppe that RaidPackage's squads refer to. The services then start
    // from the defaults, and just the two raid rules are replaced.
    PackageStatusTest::SetUp();
    PackageStatusServices s = package_status::DefaultServices();
    // Class 1 for raid 1 of any package, and class 1's rule off.
    s.raidSizeClass = [](const Package&, int raid) { return raid == 1 ? 1 : 0; };
    // Together with the class rule above, this shuts out raid index 1 of any package, while raids
    // 0 and 2 fall in class 0 and stay enabled.
    s.scrambleRuleOn = [](int raidClass) { return raidClass != 1; };
    SetPackageStatusServices(s);
  }
  // A raid package with raids starting at the given squads.
  static Package& RaidPackage(int n, const std::vector<UByte>& firstSquads, int squads) {
    Package& p = P(n, 12, 14);
    for (int k = 0; k < squads; ++k) AddSquadTo(p, kGruppe, 14);
    // Each value is an index into the squad list just filled, marking where a raid begins; an
    // index past the end gives a raid without squads.
    for (UByte f : firstSquads) {
      Raid r{};
      r.firstSquad = f;
      p.raids.push_back(r);
    }
    // An entry marked RAID_UNUSED closes the list after the real raids.
    Raid end{};
    end.firstSquad = RAID_UNUSED;
    p.raids.push_back(end);
    return p;
  }
};

TEST_F(MissionStartTest, ALuftwaffePlayersStartScramblesAgainstEachRaidOfAnEnabledClass) {
  Campaign_Packages.state.PlayerSide = 2;
  RaidPackage(10, {0, 1, 2}, 3);
  RaidPackage(11, {0}, 1).lowWord = 2;  // responded already
  RaidPackage(12, {0}, 1).status = 19;  // past its engagement
  RaidPackage(13, {0, 5}, 2);           // the second raid has no squads
  // The result is 0x1000000 plus the number of scrambles. Package 10 gives two, its raids 0 and 2,
  // and package 13 gives one, its raid 0; packages 11 and 12 add none.
  EXPECT_EQ(Campaign_Packages.MissionStartRaids(), 0x1000000 + 3);
  const auto calls = campaign_calls::RecordedOf(CampaignCall::SCRAMBLE_AGAINST_RAID);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].a, 10);
  EXPECT_EQ(calls[0].b, 0);
  EXPECT_EQ(calls[1].b, 2);
  EXPECT_EQ(calls[2].a, 13);
  // The field keeps the returned value times 100, here 16777219 * 100 = 1677721900, which still
  // fits a signed 32-bit number.
  EXPECT_EQ(Campaign::Field(11298), static_cast<SLong>(0x1000003u * 100u));
}

TEST_F(MissionStartTest, WithoutRaidsEitherSideGetsNoCover) {
  Campaign_Packages.state.PlayerSide = 2;
  // With no raid to answer, the scramble count is zero and the bare 0x1000000 comes back; the RAF
  // side returns the same value when it finds no cover time.
  EXPECT_EQ(Campaign_Packages.MissionStartRaids(), 0x1000000);
  Campaign_Packages.state.PlayerSide = 1;
  EXPECT_EQ(Campaign_Packages.MissionStartRaids(), 0x1000000);
  // A raid without a route never enters cover.
  RaidPackage(10, {0}, 1);
  EXPECT_EQ(Campaign_Packages.MissionStartRaids(), 0x1000000);
}

// ---- Cover of an RAF player's radar and observers ----

// The cover starts 1,000,000 east of the route's start.
constexpr SLong kCoverX = 1000000;

class MissionStartCoverTest : public CampaignExprTestBase {
 protected:
  void SetUp() override {
    CampaignExprTestBase::SetUp();
    PackageStatusServices s = package_status::DefaultServices();
    // Cover is reduced to a half-plane with its edge at kCoverX, so the moment of entry can be
    // worked out by hand from x alone.
    s.inCover = [](const Coords3D& c) { return c.X >= kCoverX; };
    SetPackageStatusServices(s);
    Campaign_Packages.state.PlayerSide = 1;
    // The RAF directive answers every kind of raid.
    Campaign::Record[RAF_SCRAMBLE_RULES] = 0x3E;
  }
  void TearDown() override {
    ClearUIDTable();
    ExprTestBase::TearDown();
  }
  // Package 0 flying common waypoints (x, time) from 0x140 on, loaded as a package battlefield.
  static Package& Raid(const std::vector<std::pair<SLong, SLong>>& route) {
    using namespace exprs;
    std::vector<InfoWaypoint> wps;
    SLong uid = 0x140;
    for (const auto& [x, t] : route) {
      InfoWaypoint wp(0);
      // Ids run on from 0x140, so a three-point route uses 0x140 to 0x142, and the package's route
      // below must name the first of them.
      wp.uid = Val(uid++);
      wp.position = Pos(None(), Xyz(Val(x), Val(500000), Val(0)), 1, None());
      wp.secs = Val(t);
      wps.push_back(std::move(wp));
    }
    campaigntest::LoadPackageBattlefield(0, {0x1200}, wps);
    Package& p = Campaign_Packages.pack[0];
    p.duty = 12;
    p.status = 14;
    // The route's first id and its waypoint count must match the list just loaded, and both are
    // set before the package is linked and its positions are evaluated.
    p.route = 0x140;
    p.numWaypoints = static_cast<UWord>(route.size());
    p.squads.Add(0x1200)->squadNum = kGruppe;
    LinkPackage(p, 0);
    EvalRoutePositions(p.route);
    return p;
  }
};

TEST_F(MissionStartCoverTest, ARaidEnteringCoverBetweenWaypointsIsTimedAtTheBoundary) {
  // 3,000,000 apart, 3000 seconds: the boundary lies 1000 seconds in.
  Raid({{0, 40000}, {3000000, 43000}, {3500000, 43500}});
  const SLong t = Campaign_Packages.MissionStartRaids();
  // Within 500000 of the boundary: within 500 seconds of its time, and never past it.
  EXPECT_GE(t, 40500);
  // The first leg covers 1000 units a second, so x = 1000000 is reached at 40000 + 1000 = 41000.
  // The result may fall short of that by up to 500 seconds, but a later time would put the raid
  // already inside cover.
  EXPECT_LE(t, 41000);
  EXPECT_EQ(Campaign::Field(11298), static_cast<SLong>(static_cast<ULong>(t) * 100u));
}

TEST_F(MissionStartCoverTest, ARaidStartingInCoverTakesItsFirstWaypointsTime) {
  // The first point, at x = 2000000, is already past the edge, so there is no crossing to search
  // for and 40000 is returned unchanged.
  Raid({{2000000, 40000}, {3000000, 43000}});
  EXPECT_EQ(Campaign_Packages.MissionStartRaids(), 40000);
}

TEST_F(MissionStartCoverTest, ARaidThatNeverEntersCoverTakesItsLastWaypointsTime) {
  // The route ends at x = 500000, short of the edge. A raid that has a route still yields a time,
  // 41000, and not the 0x1000000 returned when there is none.
  Raid({{0, 40000}, {500000, 41000}});
  EXPECT_EQ(Campaign_Packages.MissionStartRaids(), 41000);
}

}  // namespace pstatus_test
