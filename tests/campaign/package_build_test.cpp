// Building packages: strengths turned into squadrons or Gruppen and Staffeln, the squads' masks,
// formation words and take-off times, refusals without half-made squads, and new packages with
// their raid tables, standard routes, dog-legs and target waypoints.

#include "campaign/package_build.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "campaign/unit_search.h"
#include "core/error_reporter.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"

#include "package_fixture.h"

namespace {

using campaigntest::kPlanTarget;

// Each test frees units, takes a package with its standard route and then calls the package
// functions directly. Node_Data and Campaign_Packages are globals that the tests also write to by
// hand, so the order of these steps matters: a unit has to be free before squads are asked of it,
// and adding a squad commits the unit and changes the package's route.
class PackageBuildTest : public campaigntest::PackageBuildBase {};

// ---- Strength ----

// The sample's KG 1 (He 111) is Gruppen 181..183, KG 2 (Do 17) 184..186, JG 2 (Bf 109)
// 199..201; Spitfire IA squadrons 84 and 114 share a sector station of 11 Group.
struct StrengthCase {
  const char* name;
  // Run from the test body and not while the table is built: the table is a namespace-scope
  // constant initialised before the tests start, when no campaign state has been prepared for it
  // to change.
  std::function<void()> setUp;
  // A negative strength counts units and a positive one counts aircraft. So -3 gives three
  // Staffeln and -2 two squadrons, while 25 aircraft become two squadrons of 12.
  SLong strength;
  int role;
  SLong firstUnit;
  Profile::BetterRule rule;
  // The expected return value, which is not the number of squad entries. Three Staffeln of one
  // Gruppe count as 1, and a fourth Staffel added from the same Gruppe raises the result to 2.
  int added;
  // One element for each squad entry, in the order added, so a Gruppe's number repeats for each of
  // its Staffeln. It runs parallel to counts.
  std::vector<SLong> units;
  std::vector<SLong> counts;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes in test listings and failure messages.
void PrintTo(const StrengthCase& c, std::ostream* os) {
  *os << c.name;
}

const StrengthCase kStrengthCases[] = {
    {"ThreeUnitsOfBombersAreThreeStaffelnOfTen",
     [] { campaigntest::FreeUnit(181, 10, 30); },
     -3,
     12,
     181,
     0x2000,
     1,
     {181, 181, 181},
     {10, 10, 10}},
    {"ThreeUnitsOfFightersAreThreeStaffelnOfTwelve",
     [] { campaigntest::FreeUnit(199, 10, 36); },
     -3,
     24,
     199,
     0x10,
     1,
     {199, 199, 199},
     {12, 12, 12}},
    {"AFourthElementFromFortyServiceable",
     [] { campaigntest::FreeUnit(181, 10, 40); },
     -3,
     12,
     181,
     0x2000,
     2,
     {181, 181, 181, 181},
     {10, 10, 10, 10}},
    {"NoFourthElementForADecoy",
     [] { campaigntest::FreeUnit(181, 10, 40); },
     -3,
     9,
     181,
     0x2000,
     1,
     {181, 181, 181},
     {10, 10, 10}},
    {"NinetyStartsWithSixty",
     [] {
       // A request for exactly 90 yields 2 Gruppen x 3 Staffeln x 10 aircraft = 60. The next case
       // asks for one aircraft more, which fixes the boundary between the two chunk sizes.
       campaigntest::FreeUnit(181, 10, 30);
       campaigntest::FreeUnit(182, 10, 30);
     },
     90,
     12,
     181,
     0x2000,
     2,
     {181, 181, 181, 182, 182, 182},
     {10, 10, 10, 10, 10, 10}},
    {"NinetyOneStartsWithNinety",
     [] {
       // All three Gruppen of the Geschwader have to be free here: 3 x 3 x 10 = 90 aircraft in
       // nine entries.
       for (SLong g : {181, 182, 183}) campaigntest::FreeUnit(g, 10, 30);
     },
     91,
     12,
     181,
     0x2000,
     3,
     {181, 181, 181, 182, 182, 182, 183, 183, 183},
     std::vector<SLong>(9, 10)},
    {"FromTheSecondGruppeSixty",
     [] {
       // Starting from 182 leaves only two Gruppen to the end of the Geschwader 181..183, so the
       // same request for 91 gives 2 x 3 x 10 = 60.
       for (SLong g : {182, 183}) campaigntest::FreeUnit(g, 10, 30);
     },
     91,
     12,
     182,
     0x2000,
     2,
     {182, 182, 182, 183, 183, 183},
     std::vector<SLong>(6, 10)},
    {"FromTheThirdGruppeThirty",
     [] { campaigntest::FreeUnit(183, 10, 30); },
     91,
     12,
     183,
     0x2000,
     1,
     {183, 183, 183},
     {10, 10, 10}},
    {"ACommittedSecondGruppeCutsTheChunkButKeepsItsStaffeln",
     [] {
       // Only 181 goes through FreeUnit; 182 is marked by hand as already committed. It still
       // supplies its three Staffeln, so the result is six entries of ten, and 183 supplies none.
       campaigntest::FreeUnit(181, 10, 30);
       Node_Data[182]->notArrived = 1;
       Node_Data[182]->serviceable = 24;  // fewer than a Gruppe of twelves
     },
     91,
     12,
     181,
     0x2000,
     2,
     {181, 181, 181, 182, 182, 182},
     std::vector<SLong>(6, 10)},
    {"TwentyFiveRAFAreTwoSquadronsTheSecondAPartner",
     [] {
       campaigntest::FreeUnit(84, 10, 14);
       campaigntest::FreeUnit(114, 10, 14);
     },
     25,
     0,
     84,
     0x3 | 0x4,
     2,
     {84, 114},
     {12, 12}},
    {"MinusTwoRAFAreTwoSquadrons",
     [] {
       campaigntest::FreeUnit(84, 10, 14);
       campaigntest::FreeUnit(114, 10, 14);
     },
     -2,
     1,
     84,
     0x3 | 0x4,
     2,
     {84, 114},
     {12, 12}},
    {"NinetyFiveSquadsInUseLeaveOneStaffel",
     [] {
       campaigntest::FreeUnit(181, 10, 30);
       Package& busy = Campaign_Packages.pack[7];
       busy.duty = 12;
       busy.status = 8;
       // The entries are put straight into the squad list, bypassing AddSquad, so no unit is
       // committed and no waypoints are made. They name unit 190, which keeps them apart from the
       // 181 under test. With 95 entries in use, the three Staffeln asked for shrink to one.
       for (int i = 0; i < 95; ++i) busy.squads.Add(static_cast<UWord>(0x1280 + i))->squadNum = 190;
     },
     -3,
     12,
     181,
     0x2000,
     1,
     {181},
     {10}},
};

// WithParamInterface is used instead of TestWithParam because the fixture already derives from
// testing::Test, and a second copy of that base would be ambiguous.
class StrengthTest : public PackageBuildTest, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(StrengthTest, AddsTheUnitsAndStaffelnOfTheStrength) {
  const StrengthCase& c = GetParam();
  c.setUp();
  // Roles below 8 serve as the package's own duty. The others, such as the escort role 24 or the
  // decoy role 9, are tried inside a package of duty 12, since the role of a squad may differ from
  // the duty of its package.
  Package& p = Fresh(0, c.role < 8 ? c.role : 12);
  EXPECT_EQ(p.AddSquadsForStrength(c.strength, c.role, c.firstUnit, c.rule, nullptr), c.added);
  EXPECT_EQ(Units(p), c.units);
  EXPECT_EQ(Counts(p), c.counts);
}
INSTANTIATE_TEST_SUITE_P(Cases, StrengthTest, ::testing::ValuesIn(kStrengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GruppeSquadSizeTest, TenOrTwelveByRequestServiceableAndRole) {
  struct Row {
    SLong count, serviceable;
    int role;
    SLong size;
  };
  // The rows fit a check of whether the Staffeln could be filled with twelves: 30 aircraft are
  // three Staffeln, so 36 serviceable give 12 and 30 give 10; 25 are two, so 24 give 12 and 23
  // give 10. A count of 8 stays 8. With 40 serviceable the size returns to 10, which leaves ten
  // aircraft for a fourth Staffel. Role 16 gets 12 even from 30.
  for (const Row& r : {Row{8, 30, 12, 8}, Row{30, 30, 12, 10}, Row{30, 36, 12, 12},
                       Row{30, 40, 12, 10}, Row{15, 11, 12, 10}, Row{15, 12, 12, 12},
                       Row{25, 23, 12, 10}, Row{25, 24, 12, 12}, Row{30, 30, 16, 12}}) {
    EXPECT_EQ(GruppeSquadSize(r.count, r.serviceable, r.role), r.size)
        << r.count << " " << r.serviceable << " " << r.role;
  }
}

TEST_F(PackageBuildTest, ABudgetOfThreeRunsOutAtTheThirdUnitAndDropsTheType) {
  TypeBudget budget{};
  const SLong type = UnitTypeNumber(*Node_Data[84]);
  // The type number is used as an array index below, so a negative result has to stop the test
  // here.
  ASSERT_GE(type, 0);
  budget[static_cast<std::size_t>(type)] = 3;
  Profile::BetterRule rule = 0x3 | 0x4;
  const Profile::BetterRule bit = TypeRuleBit(type);
  // The bit must be set at the start, or finding it cleared later would prove nothing.
  ASSERT_NE(rule & bit, 0u);
  // The budget goes 3, 2, 1, 0. The call that reaches 0 returns true and clears the type's bit in
  // rule, which is passed by reference; the earlier calls return false and leave rule alone.
  EXPECT_FALSE(UseTypeBudget(&budget, rule, 84, 1));
  EXPECT_FALSE(UseTypeBudget(&budget, rule, 84, 1));
  EXPECT_NE(rule & bit, 0u);
  EXPECT_TRUE(UseTypeBudget(&budget, rule, 84, 1));
  EXPECT_EQ(rule & bit, 0u);
  EXPECT_EQ(budget[static_cast<std::size_t>(type)], 0);
  // Without a budget, or with unit 0, there is nothing to charge, so the result is false.
  EXPECT_FALSE(UseTypeBudget(nullptr, rule, 84, 1));
  EXPECT_FALSE(UseTypeBudget(&budget, rule, 0, 1));
}

TEST_F(PackageBuildTest, ASpentBudgetTurnsTheSearchToTheOtherType) {
  // 59 aircraft from the III. Gruppe of KG 1 (He 111): a chunk of 30, and the rest searched: a
  // He 111 Gruppe near by, a Do 17 Gruppe farther off.
  const SLong he111 = UnitTypeNumber(*Node_Data[181]);
  ASSERT_NE(he111, UnitTypeNumber(*Node_Data[184]));
  // The units are freed again and another package is taken on each run, because the previous run
  // left its units committed. Of the 59 aircraft, 30 come from 183 and the remaining 29 are filled
  // by one more Gruppe, which makes the return value 2.
  const auto run = [this](int n, TypeBudget* budget) {
    Free(183, 10, 30);
    Free(181, 10, 30);
    Free(184, 50, 30);
    Package& p = Fresh(n, 12);
    EXPECT_EQ(p.AddSquadsForStrength(59, 12, 183, 0x6000, budget), 2);
    return Units(p);
  };
  EXPECT_EQ(run(0, nullptr), (std::vector<SLong>{183, 183, 183, 181, 181, 181}));
  TypeBudget budget{};
  // The other types get enough budget not to run out, so only the He 111 can be dropped. Its
  // budget of 1 is used up by 183, and the search then passes over the nearer 181 and takes 184.
  budget.fill(5);
  budget[static_cast<std::size_t>(he111)] = 1;
  EXPECT_EQ(run(1, &budget), (std::vector<SLong>{183, 183, 183, 184, 184, 184}));
  EXPECT_EQ(budget[static_cast<std::size_t>(he111)], 0);
}

// ---- One squad ----

TEST_F(PackageBuildTest, ASquadronTakesFreeSectionsOfItsGroundedMark) {
  Squadron& s = Free(84, 10, 14);
  s.groundedMark = 0x7;
  Package& p = Fresh(0, 0);
  ASSERT_EQ(p.AddSquad(6, 0, 0, 84), 84);
  // Each section is three neighbouring bits. With 0x7 taken, six aircraft fill the next two
  // sections, 0x38 and 0x1C0, and the squad's own mask holds just those new bits.
  EXPECT_EQ(s.groundedMark, 0x7 | 0x38 | 0x1C0);
  EXPECT_EQ(p.squads.AircraftMask(), 0x38u | 0x1C0u);
  // Two single places below three: the lowest free bits.
  Squadron& t = Free(114, 10, 14);
  t.groundedMark = 0x5;
  Package& q = Fresh(1, 0);
  ASSERT_EQ(q.AddSquad(2, 0, 0, 114), 114);
  // 0x5 is binary 101, so the lowest free places are bit 1 (0x2) and bit 3 (0x8). The two aircraft
  // may straddle a section boundary.
  EXPECT_EQ(t.groundedMark, 0x5 | 0x2 | 0x8);
}

TEST_F(PackageBuildTest, ASquadIsCommittedWithItsLeaderTimeAndEnds) {
  Squadron& g = Free(181, 10, 30);
  Package& p = Fresh(0, 12);
  Campaign_Packages.state.PlayerSide = 2;
  ASSERT_EQ(p.AddSquad(30, 12, 0, 181), 181);
  const PackageSquad& e = p.squads.Entry(0);
  // The sum is 905 + 39600 + 300 = 40805, and its first term depends on the unit number.
  EXPECT_EQ(e.takeOffTime, 5 * 181 + 11 * 3600 + 300);
  EXPECT_EQ(e.AircraftCount(), 10);
  EXPECT_EQ(e.InAirCount(), 10);
  // Only ten aircraft are in the mask, yet bit 29 is set, so the Staffel does not simply occupy
  // the ten lowest places.
  EXPECT_NE(e.aircraft & (1u << 29), 0u);
  EXPECT_EQ(e.status, 8);
  // 0xFF is -1 in a byte, the mark of an ordinary commitment; the slow-supply case below gives
  // 0xFE instead.
  EXPECT_EQ(g.notArrived, 0xFF);
  InfoAirGrp* lead = PackageLeaderRecord(e.leader);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(GetBandFromUID(e.leader), PACKAGE_UID_BAND);
  EXPECT_EQ(lead->package, &p);
  EXPECT_EQ(lead->count.Value(), 10);
  EXPECT_EQ(lead->role.Value(), 12);
  EXPECT_EQ(lead->formation.Value(), e.formation);
  EXPECT_EQ(lead->movecode.Value(), 2);
  // Its take-off heads the route; its landing follows the dispersal point.
  EXPECT_EQ(p.route, e.takeOffWP);
  InfoWaypoint* takeOff = PackageWaypoint(e.takeOffWP);
  InfoWaypoint* landing = PackageWaypoint(e.landingWP);
  ASSERT_NE(takeOff, nullptr);
  ASSERT_NE(landing, nullptr);
  EXPECT_EQ(takeOff->group.Value(), 0);
  EXPECT_EQ(takeOff->action.Value(), 1);
  EXPECT_EQ(takeOff->target.Value(), g.airfield);
  EXPECT_EQ(landing->action.Value(), 3);
  EXPECT_EQ(landing->range.Value(), 250000);
  InfoWaypoint* dispersal = PackageWaypoint(static_cast<ULong>(landing->previous));
  ASSERT_NE(dispersal, nullptr);
  EXPECT_EQ(WaypointKind(*dispersal), WP_BOMBER_DISPERSAL);
  // The standard route of duty 12 has nine waypoints, and a squad adds two of its own, its
  // take-off and its landing.
  EXPECT_EQ(p.numWaypoints, 9 + 2);
  // A slow-supply Geschwader marks its Gruppe -2.
  Node_Data.geschwader[8].slowSupply = 1;
  Free(184, 10, 30);
  ASSERT_EQ(p.AddSquad(30, 12, 0, 184), 184);
  EXPECT_EQ(Node_Data[184]->notArrived, 0xFE);
  // The second squad's take-off follows the first's.
  EXPECT_EQ(static_cast<ULong>(takeOff->next), p.squads.Entry(1).takeOffWP);
}

// The order of the calls is part of the test, because a squad's word depends on the squads already
// in the package: a further Staffel of the same unit and a new unit of the same group get
// different bits.
TEST_F(PackageBuildTest, FormationWordsOfStaffelnSquadronsAndEscorts) {
  for (SLong u : {181, 184, 199, 200}) Free(u, 10, 30);
  Free(84, 10, 14);
  Package& p = Fresh(0, 12);
  p.AddSquad(30, 12, 0, 181);
  p.AddSquad(-1, 12, 0, 181);
  p.AddSquad(-1, 12, 0, 181);
  p.AddSquad(30, 12, 0, 184);  // the next unit of the group: number 1
  p.AddSquad(30, 24, 0, 199);
  p.AddSquad(30, 26, 0, 200);
  p.AddSquad(30, 18, 0, 199);
  // The 0x40 bit is set, clear and set again over the three Staffeln of 181. The second bomber
  // unit, 184, adds 1 << 12 = 0x1000. The word for 200 works out as 0x1080 | 0xA40 | 37 = 0x1AE5,
  // and the one for role 18 as 0x600 | 0x40 | 3 = 0x643.
  EXPECT_EQ(Words(p), (std::vector<UWord>{0x40 | 33, 33, 0x40 | 33, 0x1040 | 33, 0xA80 | 37,
                                          static_cast<UWord>(((1 << 6) + 2) << 6 | 0xA40 | 37),
                                          static_cast<UWord>((18 - 15) << 9 | 0x40 | 3)}));
  Package& raf = Fresh(1, 0);
  raf.AddSquad(12, 0, 0, 84);
  EXPECT_EQ(raf.squads.Entry(0).formation, 0x240 | 40);
}

TEST_F(PackageBuildTest, FortyIsRefusedBelowFortyServiceableAndForEscorts) {
  Free(181, 10, 30);
  Free(199, 10, 45);
  Package& p = Fresh(0, 12);
  EXPECT_EQ(p.AddSquad(40, 12, 0, 181), 0);
  // 199 has 45 serviceable, so here the role alone causes the refusal, whereas 181 above fails on
  // its 30 serviceable. A refusal returns 0, which cannot be mistaken for a unit because unit 0 is
  // refused as well.
  EXPECT_EQ(p.AddSquad(40, 16, 0, 199), 0);
  EXPECT_EQ(p.AddSquad(12, 12, 0, 0), 0);
  EXPECT_TRUE(p.squads.Empty());
}

TEST_F(PackageBuildTest, AFullLeaderBandRefusesTheSquadWithNothingHalfLinked) {
  Squadron& s = Free(84, 10, 14);
  Package& p = Fresh(0, 0);
  // A successful AddSquad changes both the waypoint count and the head of the route, so both are
  // saved to show that the refusal comes before any linking.
  const UWord before = p.numWaypoints;
  const ULong route = p.route;
  // Every UID of the leader band taken.
  const UniqueID end = UIDBandEnd(PACKAGE_UID_BAND);
  for (UniqueID u = PACKAGE_UID_BAND; u < end; ++u) Place(u, 0, 0, 0);
  EXPECT_EQ(p.AddSquad(12, 0, 0, 84), 0);
  EXPECT_TRUE(p.squads.Empty());
  EXPECT_EQ(s.groundedMark, 0);
  EXPECT_EQ(p.numWaypoints, before);
  EXPECT_EQ(p.route, route);
  // Walking the route checks the links themselves and not just the stored count; duty 0 has seven
  // standard waypoints.
  EXPECT_EQ(Route(p).size(), 7u);
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("squad not added"), std::string::npos);
}

TEST_F(PackageBuildTest, ABandsLastUIDIsNeverHandedOutSoItLeavesNoRoom) {
  // The allocator keeps a band's last UID back: a band whose only free UID is that one is full.
  Squadron& s = Free(84, 10, 14);
  Package& p = Fresh(0, 0);
  const ULong route = p.route;
  const UniqueID end = UIDBandEnd(PACKAGE_UID_BAND);
  // The loop stops one short, leaving end - 1 as the only free UID. BandHasRoom must already say
  // no, since a squad begun on the strength of that UID would fail at the allocation.
  for (UniqueID u = PACKAGE_UID_BAND; u + 1 < end; ++u) Place(u, 0, 0, 0);
  EXPECT_FALSE(package_build::BandHasRoom(PACKAGE_UID_BAND, 1));
  EXPECT_EQ(p.AddSquad(12, 0, 0, 84), 0);
  EXPECT_TRUE(p.squads.Empty());
  EXPECT_EQ(s.groundedMark, 0);
  EXPECT_EQ(p.route, route);
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("squad not added"), std::string::npos);
}

// ---- Packages ----

TEST_F(PackageBuildTest, TheStandardRouteInOrderAndItsInitialPointByDuty) {
  struct Row {
    SLong duty;
    std::vector<SLong> kinds;
    SLong ipRange;
  };
  const std::vector<SLong> high = {-14, -15, -16, -17, -18, -19, -20, -21, -22};
  const std::vector<SLong> low = {-15, -16, -17, -18, -19, -20, -21};
  int n = 0;
  // Duties 12, 11 and 9 get the nine-point route, while 8 and 0 lack its first and last points,
  // -14 and -22. Only duty 12 has the longer Initial Point range of 1500000.
  for (const Row& r : {Row{12, high, 1500000}, Row{11, high, 1000000}, Row{9, high, 1000000},
                       Row{8, low, 1000000}, Row{0, low, 1000000}}) {
    Package& p = Fresh(n++, r.duty);
    std::vector<SLong> kinds;
    for (InfoWaypoint* w : Route(p)) kinds.push_back(WaypointKind(*w));
    EXPECT_EQ(kinds, r.kinds) << r.duty;
    EXPECT_EQ(p.numWaypoints, r.kinds.size());
    InfoWaypoint* ip = OfKind(p, WP_INITIAL_POINT);
    ASSERT_NE(ip, nullptr);
    RotExpr* rot = Rot(*ip);
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->range.Value(), r.ipRange) << r.duty;
    EXPECT_EQ(rot->rangekind, 0);
    EXPECT_NE(ip->position.FindGlobalRef(18), nullptr);
    EXPECT_NE(ip->position.FindGlobalRef(1), nullptr);
    // The target waypoints are tied to no slot (-2); the dispersal points carry wpname 4.
    EXPECT_EQ(OfKind(p, WP_TARGET)->role.Value(), -2);
    EXPECT_EQ(OfKind(p, WP_ESTIMATED)->role.Value(), -2);
    EXPECT_EQ(Rot(*OfKind(p, WP_ESTIMATED))->range.Value(), -70);
    EXPECT_EQ(OfKind(p, WP_FIGHTER_DISPERSAL)->action.Value(), 4);
  }
}

TEST_F(PackageBuildTest, TheHalfAltitudeBomberLegsAndTheEgressTurn) {
  Package& p = Fresh(0, 12);
  // The cast result is used unchecked, so this helper suits only waypoints whose position is a
  // WorldExpr.
  const auto height = [](InfoWaypoint* w) {
    return ExprAs<WorldExpr>(w->position.GetExpr())->Offset()->Y.Value();
  };
  EXPECT_EQ(height(OfKind(p, WP_BOMBER_RENDEZVOUS)), PACKAGE_DEFAULT_ALTITUDE / 2);
  EXPECT_EQ(height(OfKind(p, WP_BOMBER_DISPERSAL)), PACKAGE_DEFAULT_ALTITUDE / 2);
  EXPECT_EQ(height(OfKind(p, WP_FIGHTER_RENDEZVOUS)), PACKAGE_DEFAULT_ALTITUDE);
  // Bearings are 16-bit fractions of a full turn: 0x4000 is 90 degrees, and the 0x2AAB expected
  // for duty 8 below is 60 degrees.
  EXPECT_EQ(Rot(*OfKind(p, WP_EGRESS))->bearing.Value(), 0x4000);
  EXPECT_EQ(Rot(*OfKind(p, WP_EGRESS))->range.Value(), 1500000);
  Package& q = Fresh(1, 8);
  EXPECT_EQ(Rot(*OfKind(q, WP_EGRESS))->bearing.Value(), 0x2AAB);
}

TEST_F(PackageBuildTest, ALinkedTargetPutsTheDoglegOverTheLinkAPlainOneNearTheInitialPoint) {
  Free(181, 10, 30);
  // The target's node names a linked node; its kind bits mark the common part (0x200).
  constexpr UWord kLink = 0x3205;
  Node(kPlanTarget).flags |= NODE_COMMON;
  Node(kPlanTarget).secondaries[0] = kLink;
  Node(kLink).x = 20 * campaigntest::kKm;
  Node(kLink).z = 0;
  const int n = Campaign_Packages.MakePackage(kPlanTarget, 2, 12, -3, 0x2000, 0, nullptr);
  ASSERT_GE(n, 0);
  Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
  EXPECT_EQ(p.dogleg, kLink);
  EXPECT_EQ(p.targets[0].uid, kPlanTarget);
  InfoWaypoint* dogleg = OfKind(p, WP_DOGLEG);
  ASSERT_NE(dogleg, nullptr);
  EXPECT_NE(dogleg->position.FindGlobalRef(2), nullptr);
  EXPECT_EQ(Rot(*dogleg)->range.Value(), 100000);
  EXPECT_NE(OfKind(p, WP_INITIAL_POINT)->position.FindGlobalRef(16), nullptr);

  // The NODE_COMMON flag stays set, so the missing link alone changes the dog-leg. 184 is freed
  // for this second package because the first one has committed 181.
  Node(kPlanTarget).secondaries[0] = 0;
  Free(184, 10, 30);
  const int m = Campaign_Packages.MakePackage(kPlanTarget, 2, 12, -1, 0xE000, 0, nullptr);
  ASSERT_GE(m, 0);
  Package& q = Campaign_Packages.pack[static_cast<std::size_t>(m)];
  // With no link the target itself is stored as the dog-leg, not zero.
  EXPECT_EQ(q.dogleg, kPlanTarget);
  InfoWaypoint* plain = OfKind(q, WP_DOGLEG);
  ASSERT_NE(plain, nullptr);
  RotExpr* rot = Rot(*plain);
  EXPECT_EQ(rot->range.Value(), 10);
  EXPECT_EQ(rot->rangekind, 1);
  const IcptExpr* line = ExprAs<IcptExpr>(rot->use.GetExpr());
  ASSERT_NE(line, nullptr);
  EXPECT_NE(plain->position.FindGlobalRef(17), nullptr);
  EXPECT_NE(plain->position.FindGlobalRef(1), nullptr);
}

TEST_F(PackageBuildTest, RaidTablesAndNumbersBySideAndDuty) {
  Free(181, 10, 30);
  Free(84, 10, 14);
  // These fields are set before any package is made. A Luftwaffe raid does not get 19 raid entries
  // in every case: the takeover test further down, which leaves these fields alone, ends with two.
  Campaign_Packages.state.RAFCommanded = 1;
  Campaign_Packages.state.PlayerSide = 1;
  Campaign_Packages.state.RAFRaidCounter = 41;
  const int lw = Campaign_Packages.MakePackage(kPlanTarget, 2, 12, -1, 0x2000, 0, nullptr);
  const int raf = Campaign_Packages.MakePackage(kPlanTarget, 1, 0, 12, 0x3 | 0x4, 0, nullptr);
  ASSERT_GE(lw, 0);
  ASSERT_GE(raf, 0);
  const Package& a = Campaign_Packages.pack[static_cast<std::size_t>(lw)];
  const Package& b = Campaign_Packages.pack[static_cast<std::size_t>(raf)];
  ASSERT_EQ(a.raids.size(), 19u);
  ASSERT_EQ(b.raids.size(), 2u);
  EXPECT_EQ(a.raids[0].number, 0);
  EXPECT_EQ(a.raids[0].detection, 0);
  EXPECT_EQ(a.raids[5].firstSquad, RAID_UNUSED);
  EXPECT_EQ(a.raids[5].number, 19);
  EXPECT_EQ(a.raids[0].samples[0][1], -1);  // no position sample taken yet
  EXPECT_EQ(b.raids[1].samples[0][1], -1);
  // Only the RAF package draws on the counter: 41 becomes 42 for its first raid, while the
  // Luftwaffe package made before it has number 0 and leaves the counter as it was.
  EXPECT_EQ(b.raids[0].number, 42);
  EXPECT_EQ(b.raids[0].detection, 0x40);
  EXPECT_EQ(b.raids[1].number, 2);
  EXPECT_EQ(Campaign_Packages.state.RAFRaidCounter, 42);
  EXPECT_EQ(a.status, 8);
  EXPECT_EQ(a.duty, 12);
  EXPECT_EQ(Units(a), (std::vector<SLong>{181}));
  EXPECT_EQ(Units(b), (std::vector<SLong>{84}));
}

TEST_F(PackageBuildTest, NoUnitTakesNoPackage) {
  // No unit has been freed, so the search finds none. The loop below then checks that the failed
  // attempt left no package marked as in use.
  EXPECT_EQ(Campaign_Packages.MakePackage(kPlanTarget, 2, 12, -3, 0x2000, 0, nullptr), -1);
  for (const Package& p : Campaign_Packages.pack) EXPECT_EQ(p.status, 0);
}

TEST_F(PackageBuildTest, APackageTakenForWantOfAFreeOneIsClearedAndItsUnitsReleased) {
  Free(181, 10, 30);
  Free(84, 10, 14);
  // Every package in use; package 3 holds a squad of 84 but has no route.
  for (Package& p : Campaign_Packages.pack) p.status = 8;
  Package& old = Campaign_Packages.pack[3];
  old.duty = 0;
  old.route = 0;
  ASSERT_EQ(old.AddSquad(12, 0, 0, 84), 84);
  // AddSquad linked its take-off at the head of the route, so the route has to be zeroed again for
  // package 3 to count as having none.
  old.route = 0;
  for (int i = 0; i < PACKAGE_COUNT; ++i) {
    // Any nonzero route rules a package out as the one to take, which leaves package 3 as the only
    // choice.
    if (i != 3) Campaign_Packages.pack[static_cast<std::size_t>(i)].route = 1;
  }
  EXPECT_NE(Node_Data[84]->groundedMark, 0);
  const int n = Campaign_Packages.MakePackage(kPlanTarget, 2, 12, -1, 0x2000, 0, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(Units(old), (std::vector<SLong>{181}));
  EXPECT_EQ(Node_Data[84]->groundedMark, 0);
  EXPECT_EQ(old.raids.size(), 2u);
}

TEST_F(PackageBuildTest, TargetWaypointsAfterTheInitialPoint) {
  Package& intercept = Fresh(0, 1);
  const ULong t = intercept.MakeTargetWaypoints(0, 1, PACKAGE_DEFAULT_ALTITUDE);
  InfoWaypoint* w = PackageWaypoint(t);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WaypointKind(*w), WP_TARGET_LOCATION);
  EXPECT_EQ(ExprAs<WorldExpr>(w->position.GetExpr())->Offset()->Y.Value(), 50000);
  EXPECT_NE(w->target.FindGlobalRef(3), nullptr);
  EXPECT_EQ(w->action.Value(), 9);
  EXPECT_EQ(w->range.Value(), 700000);
  EXPECT_EQ(w->role.Value(), 0);
  // The new waypoint is linked directly behind the Initial Point, which is why a later call's
  // waypoints come before those of an earlier one.
  EXPECT_EQ(static_cast<ULong>(w->previous), OfKind(intercept, WP_INITIAL_POINT)->UID());

  Package& bomb = Fresh(1, 12);
  bomb.MakeTargetWaypoints(0, 12, PACKAGE_DEFAULT_ALTITUDE);
  // Role 0 makes a pair, patrol start and end, while role 12 makes a single waypoint. That gives
  // the 9 + 3 counted below. Slot -1 is accepted here although -2 is refused.
  bomb.MakeTargetWaypoints(-1, 0, PACKAGE_DEFAULT_ALTITUDE);
  std::vector<SLong> kinds;
  for (InfoWaypoint* x : Route(bomb)) kinds.push_back(WaypointKind(*x));
  // A later call's waypoints come first after the Initial Point.
  EXPECT_EQ(kinds,
            (std::vector<SLong>{-14, -15, -16, -17, -26, -27, -25, -18, -19, -20, -21, -22}));
  InfoWaypoint* start = OfKind(bomb, WP_PATROL_START);
  EXPECT_EQ(start->role.Value(), -1);
  EXPECT_EQ(Rot(*start)->range.Value(), 700000);
  EXPECT_EQ(Rot(*start)->rangekind, 0);
  // 0x471C is 100 degrees and 0xB8E4 is 260. Together they make 0x10000, a full turn, so the two
  // patrol ends lie symmetrically about the reference line.
  EXPECT_EQ(Rot(*start)->bearing.Value(), 0x471C);
  EXPECT_EQ(Rot(*OfKind(bomb, WP_PATROL_END))->bearing.Value(), 0xB8E4);
  EXPECT_EQ(bomb.numWaypoints, 9 + 3);
  // A slot outside the ten makes nothing.
  EXPECT_EQ(bomb.MakeTargetWaypoints(10, 12, PACKAGE_DEFAULT_ALTITUDE), 0u);
  EXPECT_EQ(bomb.MakeTargetWaypoints(-2, 12, PACKAGE_DEFAULT_ALTITUDE), 0u);
}

TEST_F(PackageBuildTest, APlannedPackageIsReadBackAndWrittenAgainAlike) {
  for (SLong u : {181, 199, 200}) Free(u, 10, 30);
  Free(84, 10, 14);
  Free(114, 10, 14);
  const int raid = Campaign_Packages.MakePackage(kPlanTarget, 2, 12, -3, 0x2000, 0, nullptr);
  ASSERT_EQ(raid, 0);
  Package& p = Campaign_Packages.pack[0];
  RoleSet set = p.AddRaidGroups(24, 24, 0, 0x10 | 0x40, RoleSet{}, 0, nullptr);
  p.RebuildRaids(set, set);
  const int patrol = Campaign_Packages.MakePackage(kPlanTarget, 1, 0, -2, 0x3 | 0x4, 0, nullptr);
  ASSERT_EQ(patrol, 1);
  RoleSet none;
  Campaign_Packages.pack[1].RebuildRaids(none, none);
  const std::vector<SLong> units = Units(p);
  const std::vector<UWord> words = Words(p);
  const std::vector<int> roles = Roles(p);
  // Three entries are the Staffeln of 181 from MakePackage; the other four come from
  // AddRaidGroups.
  ASSERT_EQ(units.size(), 7u);

  const auto write = [] {
    BOStream out;
    EXPECT_TRUE(WritePackages(Campaign_Packages, out));
    return out.Bytes();
  };
  const auto read = [](const std::vector<UByte>& bytes) {
    // The UID table and the bands are emptied first, so that the read starts without the records
    // of the packages just written. The reference p stays valid because the packages are refilled
    // in place in the global array.
    ClearUIDTable();
    ResetUIDBands();
    BIStream in(bytes);
    ReadPackages(Campaign_Packages, in);
  };
  read(write());
  EXPECT_EQ(Units(p), units);
  EXPECT_EQ(Words(p), words);
  EXPECT_EQ(Roles(p), roles);
  EXPECT_EQ(Units(Campaign_Packages.pack[1]), (std::vector<SLong>{84, 114}));
  // Bytes are compared only between two writes that both follow a read. The first write, made from
  // the freshly planned packages, is checked through units, formation words and roles instead.
  const std::vector<UByte> once = write();
  read(once);
  EXPECT_EQ(write(), once);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(PackageBuildTest, ExtraTargetsTakeSlotsFromOneWithTheirWaypointsAndAttackSquads) {
  for (SLong u : {181, 184, 187}) Free(u, 10, 30);
  Package& p = Fresh(0, 12);
  for (SLong u : {181, 184, 187}) ASSERT_EQ(p.AddSquad(30, 12, 0, u), u);
  // The list ends at the first zero. Its entries go to slots 1 and 2, since slot 0 is the main
  // target.
  const UWord extra[] = {0x3002, 0x3003, 0};
  p.AddTargets(extra, PACKAGE_DEFAULT_ALTITUDE);
  EXPECT_EQ(p.targets[1].uid, 0x3002);
  EXPECT_EQ(p.targets[2].uid, 0x3003);
  EXPECT_EQ(p.targets[3].uid, 0);
  std::vector<SLong> slots;
  for (InfoWaypoint* w : Route(p)) {
    if (WaypointKind(*w) == WP_TARGET_LOCATION) slots.push_back(w->role.Value());
  }
  // Slot 2 comes first because each target's waypoint is inserted straight after the Initial
  // Point.
  EXPECT_EQ(slots, (std::vector<SLong>{2, 1}));
  std::vector<int> targets;
  for (const PackageSquad& e : p.squads.Entries()) targets.push_back(e.target);
  // The first squad stays on the main target and the following ones are moved to the extra
  // targets, one each.
  EXPECT_EQ(targets, (std::vector<int>{0, 1, 2}));
  // A list longer than the four extra slots stops at the fourth.
  Package& q = Fresh(1, 12);
  // Five targets are listed for slots 1 to 4, so 0x3005 takes the last slot and 0x3006 is dropped,
  // leaving slot 5 at zero.
  const UWord many[] = {0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0};
  q.AddTargets(many, PACKAGE_DEFAULT_ALTITUDE);
  EXPECT_EQ(q.targets[4].uid, 0x3005);
  EXPECT_EQ(q.targets[5].uid, 0);
}

}  // namespace
