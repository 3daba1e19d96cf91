// Package routes: names, walking the branches, the landmarks, the repair of special waypoints
// that hang on one another, target replacement over several packages, leg information and the
// station-keeping offsets. Routes are waypoint records made by the campaign loader from a
// battlefield, linked to their package as a load links them.

#include "campaign/routes.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "campaign/game_settings.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "core/tlx_values.h"
#include "platform/ui/message_box.h"
#include "world/bf_cursor.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"

#include "package_battlefield.h"
#include "campaign_expr_test_base.h"

namespace {

using namespace exprs;

// A waypoint as a battlefield gives it.
struct WpSpec {
  SLong uid;  // a UID, or a kind code (negative)
  SLong squad = EXPR_UNSET;
  SLong target = EXPR_UNSET;  // the target index
  SLong action = EXPR_UNSET;
  SLong x = 0;
  SLong z = 0;
  SLong onGlobal = 0;      // a position relative to the item of this global
  SLong targetUID = 0;     // the item the waypoint is relative to
  SLong targetGlobal = 0;  // or the item of this global
};

// Tests build a route with LoadRoute, get back its UIDs in route order and compare what the route
// functions answer with entries of that vector. The special kinds are given as negative codes and
// receive their real UID only on loading, so a test must use r[i] for them and not the number in
// its WpSpec.
class RoutesTest : public CampaignExprTestBase {
 protected:
  void SetUp() override {
    CampaignExprTestBase::SetUp();
    platform::ui::Headless().SetEcho(false);
  }
  void TearDown() override {
    // The placed items are the fixture's own: out of the table before it frees its records.
    for (UniqueID uid : entered_) ClearUIDEntry(uid);
    // The list is emptied along with the table, so that no UID of this test is still held as
    // entered when the base class tears down.
    entered_.clear();
    ClearUIDTable();
    // The switch is global and some tests turn it off to see the warning box, so it goes back to
    // true here, or a later test would start with warnings enabled.
    TLX_Values.Remove_SPC_Warning_Message = true;
    ExprTestBase::TearDown();
  }

  // Fields left at EXPR_UNSET, or at 0 for the global and target ones, leave the record's
  // expression empty. That differs from giving a zero: an action of 0 still reaches the record as
  // a value.
  static InfoWaypoint MakeWaypoint(const WpSpec& s) {
    InfoWaypoint wp(0);
    wp.uid = Val(s.uid);
    // A location given through a global can be worked out only once that global holds a UID. This
    // is what makes one special waypoint hang on another.
    ExprHolder location = s.onGlobal != 0 ? Uid(Glob(static_cast<ULong>(s.onGlobal))) : None();
    wp.position = Pos(std::move(location), Xyz(Val(s.x), Val(100), Val(s.z)), 0, None());
    if (s.squad != EXPR_UNSET) wp.group = Val(s.squad);
    if (s.target != EXPR_UNSET) wp.role = Val(s.target);
    if (s.action != EXPR_UNSET) wp.action = Val(s.action);
    if (s.targetUID != 0) wp.target = Val(s.targetUID);
    // Assigned after targetUID, so the global wins if a spec gives both.
    if (s.targetGlobal != 0) wp.target = Glob(static_cast<ULong>(s.targetGlobal));
    return wp;
  }

  // Package n's battlefield: one air group flying the route, read by the campaign loader and
  // linked to the package. The UIDs of the route's waypoints in order.
  std::vector<ULong> LoadRoute(int n, const std::vector<WpSpec>& route, UWord leader = 0x1200) {
    std::vector<InfoWaypoint> wps;
    for (const WpSpec& s : route) wps.push_back(MakeWaypoint(s));
    campaigntest::LoadPackageBattlefield(n, {leader}, wps);

    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    p.duty = 12;
    // The status must not be 0 for the package to be found from its waypoints; the branch test
    // sets it to 0 and expects the search to fail.
    p.status = 8;
    p.squads.Add(leader);
    LinkPackage(p, n);
    std::vector<ULong> uids;
    const InfoAirGrp* lead = PackageLeaderRecord(leader);
    EXPECT_NE(lead, nullptr);
    // After the load, global 203 holds the UID of the route's first waypoint, and the rest is
    // reached over the next links.
    ULong uid = static_cast<ULong>(GlobalVarValue(203));
    p.route = uid;
    // The limit of 600 ends the walk even if the links were to form a loop.
    for (int i = 0; i < 600 && uid != 0; ++i) {
      uids.push_back(uid);
      const InfoWaypoint* w = PackageWaypoint(uid);
      if (w == nullptr) break;
      uid = static_cast<ULong>(w->next);
    }
    // A link that breaks off early or runs on too long shows here as a wrong count, before the
    // tests index into the vector.
    EXPECT_EQ(uids.size(), route.size());
    p.numWaypoints = static_cast<UWord>(uids.size());
    return uids;
  }

  // The UID must name a loaded waypoint, since the record is handed out by reference and tests
  // write links and positions through it.
  static InfoWaypoint& Wp(ULong uid) {
    InfoWaypoint* w = PackageWaypoint(uid);
    EXPECT_NE(w, nullptr);
    return *w;
  }
};

// ---- Names ----

TEST_F(RoutesTest, NamesComeFromTheKindElseTheActionElseInserted) {
  // Kinds -13 and -24 share one name. A UID of its own falls back on the action, and both a
  // missing action and action 0 end at 678, as does 0x2FF0, which is not on the route.
  const std::vector<ULong> r = LoadRoute(0, {{.uid = -13},
                                             {.uid = -24},
                                             {.uid = -29},
                                             {.uid = -39},
                                             {.uid = 0x2001, .action = 9},
                                             {.uid = 0x2002},
                                             {.uid = 0x2003, .action = 0}});
  EXPECT_EQ(WaypointName(r[0]), 201);
  EXPECT_EQ(WaypointName(r[1]), 201);
  EXPECT_EQ(WaypointName(r[2]), 224);
  EXPECT_EQ(WaypointName(r[3]), 221);
  EXPECT_EQ(WaypointName(r[4]), 1379);
  EXPECT_EQ(WaypointName(r[5]), 678);
  EXPECT_EQ(WaypointName(r[6]), 678);
  EXPECT_EQ(WaypointName(0x2FF0), 678);
}

// ---- Walking the branches ----

TEST_F(RoutesTest, FindInRouteFollowsTheSquadsBranch) {
  const std::vector<ULong> r = LoadRoute(0, {{.uid = 0x2001, .squad = 0},
                                             {.uid = -13},
                                             {.uid = 0x2002, .squad = 1},
                                             {.uid = 0x2003, .squad = 0, .target = 2},
                                             {.uid = 0x2004, .squad = 0},
                                             {.uid = -17},
                                             {.uid = 0x2005, .target = 1},
                                             {.uid = -22}});
  // Squad -1 with no target index stays on the common waypoints.
  EXPECT_EQ(Waypoint::FindInRoute(r[0], -1, EXPR_UNSET), r[1]);
  // From r[1], squad 0 passes over r[2], which is squad 1's, and also r[3], which has its squad
  // but is tied to target 2, and so arrives at r[4].
  EXPECT_EQ(Waypoint::FindInRoute(r[1], 0, EXPR_UNSET), r[4]);
  EXPECT_EQ(Waypoint::FindInRoute(r[1], 1, EXPR_UNSET), r[2]);
  // The target index wins over the squad index.
  EXPECT_EQ(Waypoint::FindInRoute(r[1], 0, 2), r[3]);
  // Target 1 has a waypoint of its own behind r[5]. Target 3, asked for next, has none, so that
  // walk goes straight to the common r[7].
  EXPECT_EQ(Waypoint::FindInRoute(r[5], 0, 1), r[6]);
  EXPECT_EQ(Waypoint::FindInRoute(r[5], 0, 3), r[7]);
  // The end of the route is answered with 0, which is therefore not usable as a waypoint UID.
  EXPECT_EQ(Waypoint::FindInRoute(r[7], -1, EXPR_UNSET), 0u);

  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(Campaign_Packages.pack[0], marks));
  EXPECT_EQ(marks.firstSquadWP, r[0]);
  EXPECT_EQ(marks.firstCommon, r[1]);
  // The initial point is the waypoint of kind -17. The one after it is r[7] and not r[6], because
  // r[6] belongs to target 1 alone; r[7] is then also the dispersal and the last.
  EXPECT_EQ(marks.initialPoint, r[5]);
  EXPECT_EQ(marks.afterIP, r[7]);
  EXPECT_EQ(marks.dispersal, r[7]);
  EXPECT_EQ(marks.last, r[7]);

  EXPECT_EQ(FindSquadWaypoint(r[0], r[7], 0, false), r[0]);
  // With the flag set the search passes over r[0] and answers r[3]. Ended at r[2], as in the next
  // check, it finds nothing, because r[3] lies beyond that limit.
  EXPECT_EQ(FindSquadWaypoint(r[0], r[7], 0, true), r[3]);
  EXPECT_EQ(FindSquadWaypoint(r[0], r[2], 0, true), 0u);

  // The start values differ from every expected answer, so an output left unwritten would be
  // noticed, except for the package, whose -1 is no valid index either.
  int package = -1, squad = -5, target = -5;
  ASSERT_TRUE(FindWaypointPackage(r[6], &package, &squad, &target));
  EXPECT_EQ(package, 0);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(squad, -1);  // no squad of the package is on target slot 1
  // Once the squad is assigned to target slot 1, the same waypoint leads to squad index 0. The
  // target output is optional and is passed as null here.
  Campaign_Packages.pack[0].squads.Entry(0).target = 1;
  ASSERT_TRUE(FindWaypointPackage(r[6], &package, &squad, nullptr));
  EXPECT_EQ(squad, 0);
  // With status 0 the package no longer counts, although its route and links are unchanged.
  Campaign_Packages.pack[0].status = 0;
  EXPECT_FALSE(FindWaypointPackage(r[6], &package, &squad, nullptr));
}

TEST_F(RoutesTest, DispersalTakesALaterBomberDispersal) {
  // Both -21 and -22 are on the route and the dispersal mark lands on r[4], the -22. The -23
  // behind it becomes only the last waypoint.
  const std::vector<ULong> r = LoadRoute(
      0, {{.uid = -13}, {.uid = -17}, {.uid = -19}, {.uid = -21}, {.uid = -22}, {.uid = -23}});
  RouteLandmarkSet marks;
  ASSERT_TRUE(RouteLandmarks(Campaign_Packages.pack[0], marks));
  // No waypoint carries a squad index, so there is no squad landmark and the mark is 0.
  EXPECT_EQ(marks.firstSquadWP, 0u);
  EXPECT_EQ(marks.firstCommon, r[0]);
  EXPECT_EQ(marks.afterIP, r[2]);
  EXPECT_EQ(marks.dispersal, r[4]);
  EXPECT_EQ(marks.last, r[5]);
  // Package 1 has no route loaded in this test, which makes the call fail.
  EXPECT_FALSE(RouteLandmarks(Campaign_Packages.pack[1], marks));
}

TEST_F(RoutesTest, WalksStopAtAMissingWaypointAndAtALoop) {
  const std::vector<ULong> r = LoadRoute(0, {{.uid = -13}, {.uid = 0x2001}, {.uid = -17}});
  // A loop back to the start: every walk still ends.
  Wp(r[2]).next = static_cast<SLong>(r[0]);
  RouteLandmarkSet marks;
  EXPECT_TRUE(RouteLandmarks(Campaign_Packages.pack[0], marks));
  // Squad 5 and target 5 have no branch, so the walk takes the common r[1] and does not go round
  // the loop.
  EXPECT_EQ(Waypoint::FindInRoute(r[0], 5, 5), r[1]);
  EXPECT_EQ(FixRecursiveWaypoints(r[0]), 0);
  // A link to a UID that names nothing ends the chain there.
  Wp(r[1]).next = 0x3FF0;
  // The answer is 0 and not the dangling UID, so a caller never receives a UID without a record
  // behind it.
  EXPECT_EQ(Waypoint::FindInRoute(r[1], -1, EXPR_UNSET), 0u);
  RouteLandmarks(Campaign_Packages.pack[0], marks);
  // The last landmark is the last waypoint whose record exists, even though its next link is not
  // 0.
  EXPECT_EQ(marks.last, r[1]);
}

// ---- Special waypoints that hang on one another ----

struct ChainOrder {
  const char* name;
  std::vector<int> order;  // 0 dogleg, 1 initial point, 2 target location
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the parameter.
void PrintTo(const ChainOrder& c, std::ostream* os) {
  *os << c.name;
}
class RoutesChainOrder : public RoutesTest, public ::testing::WithParamInterface<ChainOrder> {};

TEST_P(RoutesChainOrder, DoglegOnInitialPointOnTargetResolvesInAnyOrder) {
  // Worked through: the target location stands 500 east of the target at X 1000500, Z 2000000. The
  // initial point is 30000 less in Z, at 1970000, and the dogleg another 50000 less, at 1920000.
  HeadingPitchItem& target = Place(0x0400, 1000000, 0, 2000000);
  const WpSpec specs[3] = {
      {.uid = -16, .x = 0, .z = -50000, .onGlobal = 17},
      {.uid = -17, .x = 0, .z = -30000, .onGlobal = 19},
      {.uid = -19, .x = 500, .z = 0, .targetUID = target.UID()},
  };
  std::vector<WpSpec> route;
  // After the shuffle r[i] belongs to specs[order[i]], which is why the checks below look up which
  // before they compare.
  for (int i : GetParam().order) route.push_back(specs[i]);
  const std::vector<ULong> r = LoadRoute(0, route);
  // The box is enabled on purpose: an unchanged count then proves that the repair had nothing to
  // warn about, and not merely that it was silenced.
  TLX_Values.Remove_SPC_Warning_Message = false;
  const int shown = platform::ui::Headless().ShownCount();
  EXPECT_EQ(FixRecursiveWaypoints(r[0]), 0);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown);
  for (std::size_t i = 0; i < 3; ++i) {
    const int which = GetParam().order[i];
    const InfoWaypoint& w = Wp(r[i]);
    // A special kind's global has the number of its code without the sign, so kind -17 is
    // published in global 17, the one the dogleg is placed on.
    EXPECT_EQ(GlobalVarValue(static_cast<ULong>(-specs[which].uid)), static_cast<SLong>(r[i]));
    EXPECT_EQ(w.World.X, 1000500);
    // The dogleg's 80000 is its own 50000 plus the 30000 of the initial point. It comes out right
    // only if the initial point was resolved first, wherever each stands in the route.
    EXPECT_EQ(w.World.Z, 2000000 - (which == 0 ? 80000 : which == 1 ? 30000 : 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, RoutesChainOrder,
                         ::testing::Values(ChainOrder{"DoglegFirst", {0, 1, 2}},
                                           ChainOrder{"TargetFirst", {2, 1, 0}},
                                           ChainOrder{"Mixed", {1, 0, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Global 16 waits for 17 and 17 for 16, so no pass can resolve either. The return value counts the
// two left over, while the independent -13 is still resolved.
TEST_F(RoutesTest, WaypointsOnEachOthersGlobalsStayUnresolvedAndWarnOnlyWhenAsked) {
  const std::vector<ULong> r = LoadRoute(0, {{.uid = -13},
                                             {.uid = -16, .z = 100, .onGlobal = 17},
                                             {.uid = -17, .z = 200, .onGlobal = 16}});
  const int shown = platform::ui::Headless().ShownCount();
  EXPECT_EQ(FixRecursiveWaypoints(r[0]), 2);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown);
  EXPECT_EQ(GlobalVarValue(13), static_cast<SLong>(r[0]));
  // Unresolved globals read as EXPR_UNSET, so no earlier or half-computed UID is left in them.
  EXPECT_EQ(GlobalVarValue(16), EXPR_UNSET);
  EXPECT_EQ(GlobalVarValue(17), EXPR_UNSET);

  TLX_Values.Remove_SPC_Warning_Message = false;
  EXPECT_EQ(FixRecursiveWaypoints(r[0]), 2);
  // One box for the whole route, not one for each of the two waypoints.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown + 1);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Warning:");
  EXPECT_EQ(platform::ui::Headless().LastText(),
            "Couldn't fix up recursive waypoints!\nProceed at your own risk.");
}

TEST_F(RoutesTest, EvalRoutePositionsAddsTheTargetToOrdinaryWaypoints) {
  HeadingPitchItem& target = Place(0x0400, 70000, 0, 80000);
  const std::vector<ULong> r =
      LoadRoute(0, {{.uid = -13, .x = 5},
                    {.uid = 0x2001, .x = 10, .z = 20, .targetUID = target.UID()},
                    {.uid = -25, .x = 30, .z = 40},
                    {.uid = -17, .x = 50}});
  // Marker values that no evaluation of these waypoints would give, so a write to a special
  // waypoint becomes visible.
  Wp(r[0]).World = {1, 1, 1};
  Wp(r[3]).World = {3, 3, 3};
  // Two of the four are evaluated: r[1] and r[2]. The kind -25 counts as ordinary in spite of its
  // negative code, unlike -13 and -17.
  EXPECT_EQ(EvalRoutePositions(r[0]), 2);
  // The offset is added to the target's position: 70000 + 10 and 80000 + 20. Without a target,
  // r[2] keeps its 30 as an absolute position.
  EXPECT_EQ(Wp(r[1]).World.X, 70010);
  EXPECT_EQ(Wp(r[1]).World.Z, 80020);
  EXPECT_EQ(Wp(r[2]).World.X, 30);
  // The special waypoints are FixRecursiveWaypoints' business.
  EXPECT_EQ(Wp(r[0]).World.X, 1);
  EXPECT_EQ(Wp(r[3]).World.X, 3);
}

// ---- Replacing a target ----

TEST_F(RoutesTest, ReplaceTargetReanchorsEveryPackageUsingIt) {
  HeadingPitchItem& oldTarget = Place(0x0400, 100000, 0, 200000);
  // The new target stands far from the old one, so a waypoint that followed it instead of staying
  // put would miss by hundreds of thousands.
  Place(0x0401, 900000, 0, 900000);
  std::vector<std::vector<ULong>> routes;
  for (int n = 0; n < 3; ++n) {
    routes.push_back(LoadRoute(n,
                               {{.uid = -13},
                                {.uid = 0x2001, .x = 10, .z = 20, .targetGlobal = 3 + n},
                                {.uid = 0x2002, .x = 30, .z = 40, .targetUID = oldTarget.UID()},
                                {.uid = 0x2003, .x = 50, .z = 60}},
                               static_cast<UWord>(0x1200 + n)));
    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    // Each package holds the target in a different slot, 0, 1 and 2, so the replacement has to
    // search the slots.
    p.targets[static_cast<std::size_t>(n)].Set(oldTarget.UID());
    // The global must hold the target before the evaluation below, because r[1] reaches the target
    // only through it.
    SetGlobal(3 + n, oldTarget.UID());
    EvalRoutePositions(routes.back()[0]);
    PackageLeaderRecord(0x1200 + static_cast<ULong>(n))->target.SetValue(oldTarget.UID());
  }
  // The routes' waypoints as they stand before the change.
  std::vector<Coords3D> before;
  for (const auto& r : routes) {
    for (ULong uid : r) before.push_back(Wp(uid).World);
  }

  ReplaceTarget(oldTarget.UID(), 0x0401);
  // The globals move to the new target only after the replacement, which needs them to recognise
  // r[1] as hanging on the old one. If r[1] were still tied to its global, the next evaluation
  // would now shift it.
  for (int n = 0; n < 3; ++n) SetGlobal(3 + n, 0x0401);

  std::size_t k = 0;
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    EXPECT_EQ(p.targets[static_cast<std::size_t>(n)].uid, 0x0401);
    // The leader's target is cleared, not switched to the new UID.
    EXPECT_EQ(PackageLeaderRecord(0x1200 + static_cast<ULong>(n))->target.Value(), 0);
    const std::vector<ULong>& r = routes[static_cast<std::size_t>(n)];
    // Re-evaluated, the re-anchored waypoints stay where they stood.
    EvalRoutePositions(r[0]);
    // The index k runs on over all three routes, in the order in which the positions were saved,
    // and advances even for the waypoint skipped below.
    for (std::size_t i = 0; i < r.size(); ++i, ++k) {
      const InfoWaypoint& w = Wp(r[i]);
      // These two hung on the old target, by global and by UID. Their target is now empty while,
      // for example, r[1] must still evaluate to X 100010, so the old target's position has gone
      // into the waypoint's own.
      if (i == 1 || i == 2) {
        EXPECT_TRUE(w.target.IsEmpty());
      }
      // The first waypoint is of kind -13, which EvalRoutePositions leaves alone.
      if (i == 0) continue;
      EXPECT_EQ(w.World.X, before[k].X) << i;
      EXPECT_EQ(w.World.Y, before[k].Y) << i;
      EXPECT_EQ(w.World.Z, before[k].Z) << i;
    }
  }
}

TEST_F(RoutesTest, FindPackageOfWaypointTellsWhatItsTargetIs) {
  Place(0x0400, 0, 0, 0);
  Place(0x0401, 0, 0, 0);
  const std::vector<ULong> r = LoadRoute(4, {{.uid = 0x2001, .targetGlobal = 1},
                                             {.uid = 0x2002, .targetGlobal = 2},
                                             {.uid = 0x2003, .targetUID = 0x0401},
                                             {.uid = 0x2004, .targetUID = 0x0400},
                                             {.uid = 0x2005}});
  Package& p = Campaign_Packages.pack[4];
  p.targets[6].Set(0x0401);
  // A slot of 0 or more is an index into the package's targets, here 6 for 0x0401. The negatives
  // tell the rest apart: -2 for global 1, -3 for global 2, -4 for an item not among the targets
  // and -1 for no target at all.
  const int slots[] = {-2, -3, 6, -4, -1};
  for (std::size_t i = 0; i < r.size(); ++i) {
    int package = -1, slot = 99;
    ASSERT_TRUE(FindPackageOfWaypoint(r[i], package, slot));
    EXPECT_EQ(package, 4);
    EXPECT_EQ(slot, slots[i]) << i;
  }
}

// ---- Legs ----

TEST_F(RoutesTest, LegInfoMeasuresFromTheBranchsLastWaypoint) {
  const std::vector<ULong> r =
      LoadRoute(0, {{.uid = 0x2001, .squad = 1, .x = -900000, .z = -900000},
                    {.uid = 0x2002, .x = 0, .z = 0},
                    {.uid = 0x2003, .squad = 1, .x = 900000, .z = 900000},
                    {.uid = 0x2004, .x = 300000, .z = 0}});
  // Setting 44 is the divisor of the distance: 300000 becomes 300.
  Game_Settings.SetInt32(44, 1000);
  SLong distance = 0, heading = 0;
  // The common waypoint skips squad 1's branch back to the common one.
  ASSERT_TRUE(RouteLegInfo(r[3], distance, heading));
  EXPECT_EQ(distance, 300);
  EXPECT_EQ(heading, 90);
  // The first of its branch: the leg on to the branch's next waypoint.
  ASSERT_TRUE(RouteLegInfo(r[0], distance, heading));
  EXPECT_EQ(heading, 45);
  // A unit of 0 counts as 1.
  Game_Settings.SetInt32(44, 0);
  ASSERT_TRUE(RouteLegInfo(r[3], distance, heading));
  EXPECT_EQ(distance, 300000);
  EXPECT_FALSE(RouteLegInfo(0x2FF0, distance, heading));
}

// ---- Station-keeping ----

TEST(EscortOffsets, FlightTablesAndEscortBlocks) {
  // Without the flag the top four bits choose the table entry and bits 9 to 11 the flight, so
  // 0xF000 is entry 15, flight 0.
  EXPECT_EQ(EscortOffset(0xF000, false), (StationOffset{-25000, 0, 152400}));
  // All 16 entries are tried, but only how the flights relate to flight 1 is checked: 5 is 30000
  // later, 7 is 10000 earlier, and 2 keeps time and lateral but has a fixed height of 500000.
  for (int k = 0; k < 16; ++k) {
    const auto base = static_cast<UWord>(k << 12);
    const StationOffset f1 = EscortOffset(base | 1 << 9, false);
    const StationOffset f5 = EscortOffset(base | 5 << 9, false);
    const StationOffset f7 = EscortOffset(base | 7 << 9, false);
    const StationOffset f2 = EscortOffset(base | 2 << 9, false);
    EXPECT_EQ(f5, (StationOffset{f1.time + 30000, f1.lateral, f1.height}));
    EXPECT_EQ(f7, (StationOffset{f1.time - 10000, f1.lateral, f1.height}));
    EXPECT_EQ(f2, (StationOffset{f1.time, f1.lateral, 500000}));
  }
  // With the flag set the bits from 9 up are a block number, here 10, and a smaller number starts
  // at bit 6, here 2.
  EXPECT_EQ(EscortOffset(2 << 6 | 10 << 9, true), (StationOffset{500, 0, 31480}));
  // Block 50 lies past the 48 blocks: its low five bits, block 18.
  EXPECT_EQ(EscortOffset(1 << 6 | 50 << 9, true), EscortOffset(1 << 6 | 18 << 9, true));
  EXPECT_EQ(EscortOffset(1 << 6 | 18 << 9, true), (StationOffset{-1000, 0, 30480}));
  EXPECT_EQ(EscortOffset(1 << 6 | 4 << 9, true), (StationOffset{0, 200000, 15240 * 1}));
}

}  // namespace
