// The campaign's battlefield loader: records made in place of items (numbered, placed, linked
// into routes), its query modes and event conditions, package linking, unloading by file, the
// nearby list and the battlefield texts. Every record made is freed through the UID table at the
// end of each test, so the sanitizer sees any record the loader loses.

#include "campaign/persons4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "world/bf_codes.h"
#include "world/bf_level_writer.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/quick_missions.h"
#include "world/world_sectors.h"
#include "campaign_expr_test_base.h"

namespace {

using namespace exprs;

// Wraps three plain coordinates as a position expression in x, y, z order. The middle one is the
// height, so callers that take x and z first, such as Item below, have to reorder.
ExprHolder At(SLong x, SLong y, SLong z) {
  return Pos(None(), Xyz(Val(x), Val(y), Val(z)), 1, None());
}

// Z is set to twice x so that a test can tell the two axes apart: x 2000 must load as Z 4000. The
// fixed height of 500 is there to be ignored, since the route test expects Y to stay unset.
InfoWaypoint Waypoint(SLong uid, SLong x) {
  InfoWaypoint wp(0);
  wp.uid = Val(uid);
  wp.position = At(x, 500, 2 * x);
  return wp;
}

// Note the argument order: z comes before y, and y defaults to 0. Passing EXPR_UNSET as uid leaves
// the holder without an expression, which is different from a UID of zero, and makes the loader
// choose a number.
InfoItem Item(SLong uid, SLong shape, SLong x, SLong z, SLong y = 0) {
  InfoItem it(0);
  if (uid != EXPR_UNSET) it.uid = Val(uid);
  it.shape = Val(shape);
  it.position = At(x, y, z);
  return it;
}

// Serves both kinds of test: the bytes go straight to a loader, or into a file on disk. The result
// is checked with EXPECT because an ASSERT cannot be used in a function that returns a value.
std::vector<UByte> BattlefieldBytes(const BfList& top) {
  BOStream out;
  EXPECT_TRUE(bfwriter::Battlefield(out, "t", top));
  return out.Bytes();
}

// The loader leaves its results in global state, the UID table and the script globals, so the
// tests look records up by UID instead of receiving them. The helpers here turn a UID into a typed
// record or null.
class Persons4Test : public CampaignExprTestBase {
 protected:
  void SetUp() override {
    CampaignExprTestBase::SetUp();
    // Loading a route writes this global, and an air group without a route of its own reads it.
    // Clearing it keeps one test from starting with the route of another.
    SetGlobal(GLOBAL_ROUTE_START, 0);
  }
  void TearDown() override {
    ClearUIDTable();
    ExprTestBase::TearDown();
  }

  // Reads the top level as battlefield index with the loader, from the title on.
  void Load(Persons4& loader, const BfList& top, SLong index, SLong mode = 0) {
    // The cursor only views these bytes, so they are held in a named local that outlives the load.
    // A temporary passed straight to the span would be gone before the loader read it.
    const std::vector<UByte> bytes = BattlefieldBytes(top);
    // Guards the subspan below, which drops two bytes and needs at least one left to read. A
    // failed ASSERT only leaves this helper, not the test that called it.
    ASSERT_GE(bytes.size(), 3u);
    BfCursor c(std::span<const UByte>(bytes).subspan(2));
    loader.LoadBattlefieldFromMemory(nullptr, c, index, mode);
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  // For tests that need only the records. These stay in the UID table after the temporary loader
  // is gone; tests that read lastRecord, lastResult or mode pass a loader of their own.
  void Load(const BfList& top, SLong index, SLong mode = 0) {
    Persons4 loader;
    Load(loader, top, index, mode);
  }

  // The size tag is what tells the record types apart at run time, so it is compared before the
  // downcast. The caller must pass the tag that belongs to T; the four wrappers below keep those
  // pairs together.
  template <class T>
  static T* Record(SLong uid, ItemSize size) {
    item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (!persons4::IsInfoRecord(it) || it->Status.size != size) return nullptr;
    return static_cast<T*>(it);
  }
  static InfoWaypoint* Wp(SLong uid) { return Record<InfoWaypoint>(uid, WAYPOINTSIZE); }
  static InfoItem* It(SLong uid) { return Record<InfoItem>(uid, ITEMSIZE); }
  static InfoGrndGrp* Ground(SLong uid) { return Record<InfoGrndGrp>(uid, MOBILESIZE); }
  static InfoAirGrp* Air(SLong uid) { return Record<InfoAirGrp>(uid, AIRSTRUCSIZE); }

  static int RecordCount() {
    int n = 0;
    // Starts at 1 because UID 0 means no item, as in the previous and next links. Table entries
    // that are not info records are left out of the count.
    for (int u = 1; u < UID_TABLE_SIZE; ++u) {
      if (persons4::IsInfoRecord(ItemFromUID(static_cast<UniqueID>(u)))) ++n;
    }
    return n;
  }
};

// ---- Records ----

TEST_F(Persons4Test, ARouteLinksItsWaypointRecordsForwardAndBack) {
  std::vector<InfoWaypoint> route;
  route.push_back(Waypoint(0x150, 1000));
  route.push_back(Waypoint(0x151, 2000));
  route.push_back(Waypoint(0x152, 3000));
  BfList top;
  bfwriter::Route(top, route);
  // Index 9 is arbitrary, but it must come back as the bfindex of each record, which is how
  // unloading later knows what belongs to a battlefield.
  Load(top, 9);

  const InfoWaypoint* a = Wp(0x150);
  const InfoWaypoint* b = Wp(0x151);
  const InfoWaypoint* c = Wp(0x152);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->previous, 0);
  EXPECT_EQ(a->next, 0x151);
  EXPECT_EQ(b->previous, 0x150);
  EXPECT_EQ(b->next, 0x152);
  EXPECT_EQ(c->previous, 0x151);
  EXPECT_EQ(c->next, 0);
  // The route start names the first waypoint of the last route made.
  EXPECT_EQ(GlobalVarValue(GLOBAL_ROUTE_START), 0x150);
  // X and Z evaluated; a waypoint's height is left unset.
  EXPECT_EQ(b->World.X, 2000);
  EXPECT_EQ(b->World.Z, 4000);
  EXPECT_EQ(b->World.Y, EXPR_UNSET);
  EXPECT_EQ(b->bfindex, 9);
  // The holders keep their expressions for the campaign.
  EXPECT_TRUE(b->position.HasExpr());
}

TEST_F(Persons4Test, AWaypointOfNoUidOrOneOfZeroOrLessTakesANewOneOfTheWaypointBand) {
  std::vector<InfoWaypoint> route;
  route.push_back(Waypoint(-14, 10));
  route.push_back(Waypoint(0, 20));
  // The third waypoint never has its uid set, so the route covers all three cases: negative, zero
  // and no value.
  InfoWaypoint& third = route.emplace_back(0);
  third.position = At(30, 0, 0);
  BfList top;
  bfwriter::Route(top, route);
  Persons4 loader;
  Load(loader, top, 8);

  // The new UIDs cannot be known in advance, so the test finds the first waypoint through the
  // route start and reaches the others by their next links. This also shows that the links hold
  // the new numbers and not the ones in the data.
  const SLong first = GlobalVarValue(GLOBAL_ROUTE_START);
  const InfoWaypoint* a = Wp(first);
  ASSERT_NE(a, nullptr);
  const InfoWaypoint* b = Wp(a->next);
  ASSERT_NE(b, nullptr);
  const InfoWaypoint* c = Wp(b->next);
  ASSERT_NE(c, nullptr);
  for (const InfoWaypoint* wp : {a, b, c}) {
    EXPECT_EQ(GetBandFromUID(wp->UID()), WayPointBAND);
    EXPECT_EQ(wp->uniqueID.loadflag, 0);
  }
  EXPECT_EQ(c->World.X, 30);
  EXPECT_EQ(c->next, 0);
  EXPECT_EQ(loader.lastRecord, c);
}

TEST_F(Persons4Test, ItemsAreNumberedFromTheirValueTheirBandOrTheCampaignBand) {
  BfList top;
  bfwriter::Item(top, Item(0x2A10, 400, 100, 200));
  // The same UID again: a new UID of that UID's band.
  bfwriter::Item(top, Item(0x2A10, 401, 300, 400));
  // No UID: the campaign's item band, or the band the item names.
  bfwriter::Item(top, Item(EXPR_UNSET, 402, 500, 600));
  InfoItem banded = Item(EXPR_UNSET, 403, 700, 800);
  banded.band = Val(0x3A80);
  bfwriter::Item(top, banded);
  Load(top, 7);

  const InfoItem* given = It(0x2A10);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->item::shape, 400);
  EXPECT_EQ(given->World.X, 100);
  EXPECT_EQ(given->World.Z, 200);
  EXPECT_EQ(given->bfindex, 7);

  // The loader picks three of the four UIDs, so the items are recognised by shape instead: 400 to
  // 403 map to entries 0 to 3.
  std::vector<const InfoItem*> byShape(4, nullptr);
  for (int u = 1; u < UID_TABLE_SIZE; ++u) {
    const InfoItem* it = It(u);
    if (it == nullptr) continue;
    const ShapeNum shape = it->item::shape;
    if (shape >= 400 && shape <= 403) byShape[shape - 400u] = it;
  }
  ASSERT_TRUE(byShape[1] && byShape[2] && byShape[3]);
  EXPECT_NE(byShape[1]->UID(), 0x2A10);
  // The second item asked for the taken UID 0x2A10, whose band is 0x2A00. It must get another
  // number from that band, and the first item must keep its own.
  EXPECT_EQ(GetBandFromUID(byShape[1]->UID()), 0x2A00);
  EXPECT_EQ(GetBandFromUID(byShape[2]->UID()), CampItemBAND);
  EXPECT_EQ(GetBandFromUID(byShape[3]->UID()), 0x3A80);
  EXPECT_EQ(RecordCount(), 4);
}

TEST_F(Persons4Test, TheTrackedConvoyMovesOnAlongItsRouteByTheWaypointsItPassed) {
  struct Case {
    SLong convoy;  // global 199
    SLong passed;  // global 200
    SLong expected;
  };
  // The route runs from 0x160 to 0x163. When global 199 holds this convoy's UID, its route start
  // moves forward by the count in global 200: 2 gives 0x162, while 10 runs out of waypoints and
  // stays at 0x163.
  const Case cases[] = {
      {0x2A90, 2, 0x162},   // two on
      {0x2A90, 0, 0x160},   // none passed
      {0x2A90, 10, 0x163},  // stops at the last
      {0x2A91, 2, 0x160},   // another convoy: unmoved
      {0, 2, 0x160},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.passed);
    SetGlobal(Persons4::G_DAMAGED_CONVOY, k.convoy);
    SetGlobal(Persons4::G_PASSED_WAYPOINTS, k.passed);
    std::vector<InfoWaypoint> route;
    for (SLong u = 0x160; u <= 0x163; ++u) route.push_back(Waypoint(u, u));
    InfoGrndGrp convoy(0);
    convoy.uid = Val(0x2A90);
    convoy.nationality = Val(2);
    convoy.shape = Val(77);
    convoy.position = At(5, 0, 6);
    BfList top;
    bfwriter::GroundGroup(top, convoy, route);
    Persons4 loader;
    Load(loader, top, 7);
    const InfoGrndGrp* g = Ground(0x2A90);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(loader.lastRecord, g);
    EXPECT_EQ(g->route, k.expected);
    EXPECT_EQ(g->item::shape, 77);
    EXPECT_EQ(g->World.X, 5);
    // The next case loads the same UIDs again. Records left in the table would be found as
    // existing ones, so the case would no longer start from a fresh load.
    ClearUIDTable();
  }
}

TEST_F(Persons4Test, ARouteThatNamesAnExistingWaypointRecordMakesNoNewOne) {
  std::vector<InfoWaypoint> route;
  route.push_back(Waypoint(0x1C0, 1));
  route.push_back(Waypoint(0x1C1, 2));
  BfList top;
  bfwriter::Route(top, route);
  // A ground group on the same route, by the UID of its first waypoint.
  BfList group;
  // Written by hand because here the group refers to its route by the UID of a waypoint already
  // loaded, instead of carrying a list of waypoints to be made.
  group.Value(BF_ROUTE, Uid(Val(0x1C0)));
  group.Position(At(7, 0, 8));
  top.Nested(BF_GRNDGRP, group);
  Persons4 loader;
  Load(loader, top, 7);

  // The group names no UID, so lastRecord is the way to reach it. The size is asserted before the
  // cast, because only a ground group may be read as InfoGrndGrp.
  ASSERT_NE(loader.lastRecord, nullptr);
  ASSERT_EQ(loader.lastRecord->Status.size, MOBILESIZE);
  EXPECT_EQ(static_cast<const InfoGrndGrp*>(loader.lastRecord)->route, 0x1C0);
  // Two waypoints and one group. A third waypoint, or a changed link on 0x1C1, would mean the
  // reference had been treated as a new route.
  EXPECT_EQ(RecordCount(), 3);
  EXPECT_EQ(Wp(0x1C1)->next, 0);
}

TEST_F(Persons4Test, QueryModesMakeNothingAndModeOneGivesAGroundGroupsSide) {
  std::vector<InfoWaypoint> route;
  route.push_back(Waypoint(0x170, 1));
  InfoGrndGrp g(0);
  g.uid = Val(0x2A95);
  g.nationality = Val(2);
  g.position = At(1, 0, 1);
  BfList top;
  // An ordinary item comes before the group, so the query has to read past a record of another
  // type before it reaches the side it returns.
  bfwriter::Item(top, Item(0x2A20, 400, 0, 0));
  bfwriter::GroundGroup(top, g, route);

  Persons4 side;
  Load(side, top, 7, Persons4::QUERY_SIDE);
  // The 2 is the nationality given to the group above. In mode 5 the expected result is 5 instead,
  // although the data is the same.
  EXPECT_EQ(side.lastResult, 2);
  Persons4 other;
  Load(other, top, 7, 5);
  EXPECT_EQ(other.lastResult, 5);
  // Counted after both queries: the item, the waypoint and the group were all read, and none of
  // them entered the UID table.
  EXPECT_EQ(RecordCount(), 0);
  // The reader is back in loading mode after a query.
  EXPECT_EQ(side.mode, 0);
}

// The three groups share one route of four waypoints. Only the lead brings it; the other two find
// it through the route start global, so they must be written after the lead.
TEST_F(Persons4Test, AnAirGroupWithoutARouteFliesTheLastRouteFromItsStartWaypoint) {
  std::vector<InfoWaypoint> route;
  for (SLong u = 0x180; u <= 0x183; ++u) route.push_back(Waypoint(u, u));
  InfoAirGrp lead(0);
  lead.uid = Val(0x1210);
  lead.nationality = Val(1);
  lead.position = At(40, 50, 60);
  InfoAirGrp second(0);
  second.uid = Val(0x1211);
  // A start waypoint of 2 means two links on from the first: 0x180, 0x181, 0x182.
  second.startwaypoint = Val(2);
  InfoAirGrp third(0);
  BfList top;
  bfwriter::AirGroup(top, lead, route);
  bfwriter::AirGroup(top, second, {});
  bfwriter::AirGroup(top, third, {});
  Load(top, 7);

  const InfoAirGrp* a = Air(0x1210);
  const InfoAirGrp* b = Air(0x1211);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->route, 0x180);
  // An air group keeps the height from its position, unlike a waypoint, whose Y is left unset.
  EXPECT_EQ(a->World.Y, 50);
  EXPECT_EQ(b->route, 0x182);
  // A group that names no UID is numbered in the aircraft band and takes the route as it is.
  const InfoAirGrp* c = nullptr;
  // The UID was chosen by the loader, so the band is searched for the first air group record in
  // it.
  for (int u = AirPlaneBAND; u < AirPlaneBAND + 0x100 && c == nullptr; ++u) c = Air(u);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->route, 0x180);
  EXPECT_EQ(c->package, nullptr);
}

// ---- Event conditions and the event queries ----

TEST_F(Persons4Test, ConditionTextsKeepTheirNumbersInTheEventWords) {
  Persons4 loader;
  InfoEvent e;
  EXPECT_EQ(loader.EventCondition("F012", 4, e), 1);
  EXPECT_EQ(e.words[0], 12);
  // A second F text goes to the next word and must leave the first at 12.
  EXPECT_EQ(loader.EventCondition("F007", 4, e), 1);
  EXPECT_EQ(e.words[1], 7);
  EXPECT_EQ(e.words[0], 12);
  EXPECT_EQ(loader.EventCondition("E100", 4, e), 1);
  // The words are unsigned, so a negative number has to be read back through a signed cast: E100
  // is kept as -100.
  EXPECT_EQ(static_cast<SWord>(e.words[2]), -100);
  EXPECT_EQ(loader.EventCondition("E005", 4, e), 1);
  EXPECT_EQ(static_cast<SWord>(e.words[3]), -5);

  // Anything else changes nothing and is still accepted.
  const char* others[] = {"F12", "F0123", "f012", "X012", "F0A2", "E 12", "012F"};
  for (const char* text : others) {
    InfoEvent untouched;
    EXPECT_EQ(loader.EventCondition(text, static_cast<int>(std::string(text).size()), untouched), 1)
        << text;
    for (UWord w : untouched.words) EXPECT_EQ(w, 0) << text;
  }
}

TEST_F(Persons4Test, QueryModesThreeAndFourPickTheNthListAndCondition) {
  Persons4 loader;
  loader.mode = Persons4::QUERY_EVENTS;
  // A counter of 2 selects the second list handed to TakeEvents. The first must pass without
  // touching the output or setting found.
  loader.querycounter = 2;
  InfoEvent out;
  loader.eventOut = &out;
  std::unique_ptr<InfoEvent> first = std::make_unique<InfoEvent>();
  first->words[0] = 1;
  std::unique_ptr<InfoEvent> second = std::make_unique<InfoEvent>();
  second->words[0] = 2;
  second->count = 1;
  second->setvals[0].index = 40;
  // The value is an expression, not a number, so the copy in the output is checked for still
  // holding an expression.
  second->setvals[0].value = Glob(41);
  loader.TakeEvents(first, nullptr);
  EXPECT_EQ(out.words[0], 0);
  EXPECT_EQ(loader.found, 0);
  loader.TakeEvents(second, nullptr);
  EXPECT_EQ(out.words[0], 2);
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(out.setvals[0].index, 40u);
  EXPECT_TRUE(out.setvals[0].value.HasExpr());
  EXPECT_EQ(loader.found, 1);

  Persons4 conditions;
  conditions.mode = Persons4::QUERY_CONDITIONS;
  // This counter works from zero: with 1, the first text is passed over and the second is kept.
  // The list query above needed 2 to reach its second list.
  conditions.querycounter = 1;
  InfoEvent e;
  EXPECT_EQ(conditions.EventCondition("F001", 4, e), 1);
  EXPECT_EQ(conditions.EventCondition("planes overhead", 15, e), 1);
  // A third text follows the chosen one to show that later conditions do not replace it.
  EXPECT_EQ(conditions.EventCondition("F003", 4, e), 1);
  EXPECT_EQ(conditions.conditionText, "planes overhead");
  // The text was handed over as a pointer and a length of 15, so the kept copy must end exactly
  // there.
  EXPECT_EQ(conditions.conditionText.c_str()[15], '\0');
  // Counting is all a query does: the words are not touched.
  EXPECT_EQ(e.words[0], 0);
}

TEST_F(Persons4Test, ASetValueReachesItsGlobalOnlyWhileLoading) {
  Persons4 loader;
  SetValEntry entry;
  entry.index = 150;
  entry.value = Val(77);
  // Any query mode must leave the campaign's globals alone. The same entry is given twice, and
  // only the mode differs between the two calls.
  loader.mode = 1;
  loader.SetGlobal(entry);
  EXPECT_EQ(GlobalVarValue(150), EXPR_UNSET);
  loader.mode = 0;
  loader.SetGlobal(entry);
  EXPECT_EQ(GlobalVarValue(150), 77);
}

// ---- Package linking ----

TEST_F(Persons4Test, LinkingAPackageGivesItsSlotsWaypointsAndItsSquadsTheirRecords) {
  // Each waypoint tests one rule. Action 1 marks a take-off and action 3 a landing for the squad
  // whose index is in group, while a waypoint with a target fills a target entry and is not used
  // as a take-off.
  std::vector<InfoWaypoint> route;
  route.push_back(Waypoint(0x190, 1));
  route[0].action = Val(1);
  route[0].group = Val(0);
  route.push_back(Waypoint(0x191, 2));
  // The target entry follows from the number of the global: global 4 fills entry 1 and global 12
  // fills entry 9, which is three less in both cases. Entry 0 stays empty because no waypoint here
  // names global 3.
  route[1].target = Glob(4);
  route[1].action = Val(1);  // a target waypoint is no take-off waypoint
  route[1].group = Val(1);
  route.push_back(Waypoint(0x192, 3));
  route[2].action = Val(3);
  route[2].group = Val(1);
  route.push_back(Waypoint(0x193, 4));
  route[3].action = Val(3);
  // Only squads 0 and 1 exist in the package, so group 7 must be passed over without writing
  // beyond them.
  route[3].group = Val(7);  // no such squad
  route.push_back(Waypoint(0x194, 5));
  route[4].target = Glob(12);
  InfoAirGrp lead(0);
  lead.uid = Val(0x1200);
  lead.position = At(1000, 2000, 3000);
  InfoAirGrp escort(0);
  escort.uid = Val(0x1201);
  escort.position = At(4000, 5000, 6000);
  BfList top;
  bfwriter::AirGroup(top, lead, route);
  bfwriter::AirGroup(top, escort, {});
  // A package's battlefield index is 256 plus its number, so package 3 uses 259. That keeps it
  // apart from the battlefields loaded by file, which use slots from 7 on.
  Load(top, 256 + 3);

  Package& p = Campaign_Packages.pack[3];
  // The route and the squads have to be in place before LinkPackage runs: it walks the waypoints
  // from p.route and matches their group numbers against the squads already added.
  p.route = 0x190;
  ASSERT_NE(p.squads.Add(0x1200), nullptr);
  ASSERT_NE(p.squads.Add(0x1201), nullptr);
  Campaign::CurrentTime = 36000;
  LinkPackage(p, 3);

  EXPECT_EQ(p.squads.Entry(0).takeOffWP, 0x190);
  EXPECT_EQ(p.squads.Entry(0).landingWP, 0);
  EXPECT_EQ(p.squads.Entry(1).takeOffWP, 0);
  EXPECT_EQ(p.squads.Entry(1).landingWP, 0x192);
  EXPECT_EQ(p.targets[1].second, 0x191);
  EXPECT_EQ(p.targets[9].second, 0x194);
  EXPECT_EQ(p.targets[0].second, 0);
  for (UWord uid : {UWord{0x1200}, UWord{0x1201}}) {
    const InfoAirGrp* g = Air(uid);
    ASSERT_NE(g, nullptr);
    // The record points back at the package through its base type, so the address is cast before
    // it is compared.
    EXPECT_EQ(g->package, static_cast<PackageRecord*>(&p));
    EXPECT_EQ(g->lastX, g->World.X);
    EXPECT_EQ(g->lastY, g->World.Y);
    EXPECT_EQ(g->lastZ, g->World.Z);
    EXPECT_EQ(g->time1, 36000);
    EXPECT_EQ(g->time2, 36000);
  }
  // The lead stands at x 1000 and the escort at 4000, so this fails if both groups were given the
  // position of the first.
  EXPECT_EQ(Air(0x1201)->lastX, 4000);

  // One update is recorded for each squad, with the package number in a and the squad's index in
  // b, and then a single one for the package as a whole.
  const auto squads = campaign_calls::RecordedOf(CampaignCall::UPDATE_SQUAD);
  ASSERT_EQ(squads.size(), 2u);
  EXPECT_EQ(squads[0].a, 3);
  EXPECT_EQ(squads[0].b, 0);
  EXPECT_EQ(squads[1].b, 1);
  const auto packages = campaign_calls::RecordedOf(CampaignCall::UPDATE_PACKAGE);
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_EQ(packages[0].a, 3);
  // The package's records are this package's battlefield.
  EXPECT_EQ(Air(0x1200)->bfindex, 259);
}

TEST_F(Persons4Test, LinkingFollowsARouteThatRunsIntoItselfOnlyOnce) {
  std::vector<InfoWaypoint> route;
  route.push_back(Waypoint(0x1A0, 1));
  route.push_back(Waypoint(0x1A1, 2));
  route[1].action = Val(1);
  route[1].group = Val(0);
  BfList top;
  bfwriter::Route(top, route);
  Load(top, 7);
  // Closes the route into a ring by hand. A walk that only stopped at a next of 0 would never end
  // here.
  Wp(0x1A1)->next = 0x1A0;
  Package& p = Campaign_Packages.pack[0];
  p.route = 0x1A0;
  // No record with this UID was loaded. The squad still gets its take-off waypoint, since that is
  // kept in the package's own squad entry.
  ASSERT_NE(p.squads.Add(0x1234), nullptr);
  LinkPackage(p, 0);
  EXPECT_EQ(p.squads.Entry(0).takeOffWP, 0x1A1);
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::UPDATE_PACKAGE).size(), 1u);
}

// ---- Loading by file, unloading, the nearby list ----

class Persons4FileTest : public Persons4Test {
 protected:
  // The high byte is the directory number and the low byte the position in its list. ROOTS.DIR
  // below gives 9 to fields, and DIR.DIR lists itself at position 0, so NEAR.BF is 0x0901.
  static constexpr FileNum kNear = 0x0901;
  static constexpr FileNum kFar = 0x0902;
  static constexpr FileNum kRoute = 0x0903;

  void SetUp() override {
    Persons4Test::SetUp();
    // The slash is needed because WriteFile joins the root and the relative name as plain text.
    root_ = dir_ + "/";
    platform::os::SetDataRoot(root_);
    platform::os::SetInstallRoot(root_);
    TLX_Values.AutomaticPreload = false;
    platform::ui::Headless().SetEcho(false);
    platform::ui::Headless().SetAnswer(platform::ui::MessageResult::kCancel);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    WriteFile("ROOTS.DIR", "9 fields\n");
    WriteFile("fields/DIR.DIR", "DIR.DIR NEAR.BF FAR.BF ROUTE.BF\n");

    // Around the airfield 0x3970: a marker close by, a hangar just inside the distance.
    BfList near;
    bfwriter::Item(near, Item(0x3970, 500, 1000000, 2000000));
    bfwriter::Item(near, Item(0x3A80, 501, 1000100, 2000100));
    // Offsets of 600000 and 700000 must still be listed, while the item in FAR.BF, at 800000 on
    // both axes, must not. Moving either one may put it on the wrong side of the limit.
    bfwriter::Item(near, Item(0x3A81, 502, 1000000 + 600000, 2000000 + 700000));
    WriteBattlefield("fields/NEAR.BF", near);
    // Further out, with a waypoint close to the airfield.
    BfList far;
    bfwriter::Item(far, Item(0x3A82, 503, 1000000 + 800000, 2000000 + 800000));
    std::vector<InfoWaypoint> route;
    // With z at twice x, this waypoint lies exactly on the airfield at 1000000, 2000000. If it is
    // missing from the nearby list, the reason is its type and not its distance.
    route.push_back(Waypoint(0x1B0, 1000000));
    bfwriter::Route(far, route);
    WriteBattlefield("fields/FAR.BF", far);
    // A battlefield loaded before, with an item beside the airfield.
    BfList other;
    // The height of 300 is there so that the reset to 0 on release can be seen.
    bfwriter::Item(other, Item(0x3A90, 504, 1000050, 2000050, 300));
    WriteBattlefield("fields/ROUTE.BF", other);
    // Runs last because the directory lists and battlefield files have to be on disk, and the
    // roots set, before the file manager looks for them.
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

    ItemInfoRecord airfield;
    airfield.uid = 0x3970;
    airfield.file = kNear;
    airfield.flags = ITEM_INFO_ALTERNATIVES;
    // All three alternatives name the same file, so a collection around the airfield loads FAR.BF
    // whichever one is chosen, and the tests need not know the choice.
    airfield.alternatives = {kFar, kFar, kFar};
    Node_Data.items.push_back(airfield);
  }
  void WriteFile(const std::string& rel, const std::string& bytes) {
    const std::filesystem::path p = root_ + rel;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode matters: the battlefield data is raw bytes, and a text stream could change
    // line-end values on some platforms.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteBattlefield(const std::string& rel, const BfList& top) {
    const std::vector<UByte> bytes = BattlefieldBytes(top);
    WriteFile(rel, std::string(bytes.begin(), bytes.end()));
  }
  std::string root_;
};

TEST_F(Persons4FileTest, AFileLoadsIntoTheFirstFreeSlotOnce) {
  LoadBattlefieldIntoRecords(kNear);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(BattlefieldInSlot(7), kNear);
  ASSERT_NE(It(0x3970), nullptr);
  EXPECT_EQ(It(0x3970)->bfindex, 7);
  EXPECT_EQ(RecordCount(), 3);
  // Loaded already: nothing more.
  LoadBattlefieldIntoRecords(kNear);
  EXPECT_EQ(RecordCount(), 3);
  EXPECT_EQ(BattlefieldInSlot(8), 0);
  LoadBattlefieldIntoRecords(kRoute);
  EXPECT_EQ(BattlefieldInSlot(8), kRoute);
  ASSERT_NE(It(0x3A90), nullptr);
  EXPECT_EQ(It(0x3A90)->bfindex, 8);
  // The campaign's node tables load an item's battlefield the same way.
  EXPECT_EQ(Node_Data.LoadItemBattlefield(0x3970, 0), kNear);
  EXPECT_EQ(RecordCount(), 4);
}

TEST_F(Persons4FileTest, UnloadingRemovesExactlyTheRecordsOfThatFile) {
  LoadBattlefieldIntoRecords(kNear);
  LoadBattlefieldIntoRecords(kRoute);
  ASSERT_EQ(RecordCount(), 4);

  // Not loaded: 256, nothing removed.
  EXPECT_EQ(UnloadBattlefield(kFar), 256);
  // An empty slot also reads as 0, so file 0 must not be matched with a free slot and reported as
  // unloaded.
  EXPECT_EQ(UnloadBattlefield(0), 256);
  EXPECT_EQ(RecordCount(), 4);

  // On success the result is the slot that was emptied, here 7. That lies below 256, so it cannot
  // be mistaken for the answer for a file that is not loaded.
  EXPECT_EQ(UnloadBattlefield(kNear), 7);
  EXPECT_EQ(RecordCount(), 1);
  EXPECT_EQ(ItemFromUID(0x3970), nullptr);
  EXPECT_NE(It(0x3A90), nullptr);
  EXPECT_FALSE(IsBattlefieldLoaded(kNear));
  EXPECT_EQ(BattlefieldInSlot(8), kRoute);
  // Unloaded once: a second time it is not there.
  EXPECT_EQ(UnloadBattlefield(kNear), 256);
  // The slot is free for the next file.
  LoadBattlefieldIntoRecords(kFar);
  EXPECT_EQ(BattlefieldInSlot(7), kFar);
}

TEST_F(Persons4FileTest, ARandomUnloadEmptiesOneSlotFromSevenOn) {
  // Every slot from 7 holds a battlefield of one item, numbered by the load.
  for (int slot = 7; slot < UID_LIST_SIZE; ++slot) {
    BfList top;
    bfwriter::Item(top, Item(EXPR_UNSET, 600, slot, 0));
    Load(top, slot);
    // Loading from memory does not go through the file loader, so the slot is marked as taken by
    // hand, with a made-up number that differs for each slot.
    SetBattlefieldSlot(slot, static_cast<SLong>(0x9000 + slot));
  }
  ASSERT_EQ(RecordCount(), UID_LIST_SIZE - 7);
  const SLong slot = UnloadRandomBattlefield();
  ASSERT_GE(slot, 7);
  ASSERT_LT(slot, UID_LIST_SIZE);
  EXPECT_EQ(BattlefieldInSlot(static_cast<int>(slot)), 0);
  // One record was made per slot, so emptying one slot must remove exactly one. The loop below
  // then checks that no record of that slot is left.
  EXPECT_EQ(RecordCount(), UID_LIST_SIZE - 8);
  for (int u = 1; u < UID_TABLE_SIZE; ++u) {
    if (const InfoItem* it = It(u)) {
      EXPECT_NE(it->bfindex, slot);
    }
  }
}

TEST_F(Persons4FileTest, TheNearbyListHoldsTheRecordsAroundAnItemUntilReleased) {
  LoadBattlefieldIntoRecords(kRoute);
  item* head = CollectNearbyItems(0x3970);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->UID(), 0x3970);
  EXPECT_TRUE(IsBattlefieldLoaded(kNear));
  EXPECT_TRUE(IsBattlefieldLoaded(kFar));

  std::vector<UWord> listed;
  // The list runs through sectorlink and ends with null. The limit of 10 stops the walk if a
  // broken list should loop.
  for (item* it = head->sectorlink; it != nullptr && listed.size() < 10; it = it->sectorlink) {
    listed.push_back(it->UID());
  }
  // The marker, the hangar and the item of the other battlefield; not the far item (beyond the
  // distance) nor the waypoint.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<UWord>{0x3A80, 0x3A81, 0x3A90}));

  const item* beside = ItemFromUID(0x3A90);
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->World.Y, 300);
  ReleaseNearbyItems();
  // Both battlefields unloaded: their records are gone; the other one's is off the list.
  EXPECT_FALSE(IsBattlefieldLoaded(kNear));
  EXPECT_FALSE(IsBattlefieldLoaded(kFar));
  EXPECT_EQ(RecordCount(), 1);
  EXPECT_EQ(ItemFromUID(0x3A90), beside);
  // Off the list, the link holds a marker of its own and not null, because null already means the
  // last record of a list.
  EXPECT_EQ(beside->sectorlink, item::NeverInSector());
  EXPECT_EQ(beside->World.Y, 0);
  // Released once; a second release does nothing.
  ReleaseNearbyItems();
}

TEST_F(Persons4FileTest, ReloadingThePackagesReleasesTheNearbyListFirst) {
  LoadBattlefieldIntoRecords(kRoute);
  ASSERT_NE(CollectNearbyItems(0x3970), nullptr);
  // Nothing is released by hand beforehand: the reload itself has to deal with a list that still
  // links live records.
  LoadPackages(false, nullptr);
  // Every record is freed as the record it is (the sanitizer sees a listed one freed as a world
  // item), and the list is forgotten with its battlefields.
  EXPECT_EQ(ItemFromUID(0x3970), nullptr);
  EXPECT_EQ(ItemFromUID(0x3A90), nullptr);
  EXPECT_FALSE(IsBattlefieldLoaded(kNear));
  EXPECT_FALSE(IsBattlefieldLoaded(kFar));
  // The list has already been forgotten, so this must do nothing. Following the old links would
  // touch records that were freed by the reload.
  ReleaseNearbyItems();
  EXPECT_EQ(RecordCount(), 0);
}

TEST_F(Persons4FileTest, UnloadingABattlefieldTakesItsRecordsOffTheNearbyList) {
  LoadBattlefieldIntoRecords(kRoute);
  item* head = CollectNearbyItems(0x3970);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(ItemFromUID(0x3A90), nullptr);

  // A battlefield with a record on the list: the record is freed and the list goes on without it.
  EXPECT_EQ(UnloadBattlefield(kRoute), 7);
  EXPECT_EQ(ItemFromUID(0x3A90), nullptr);
  std::vector<UWord> listed;
  for (item* it = head->sectorlink; it != nullptr && listed.size() < 10; it = it->sectorlink) {
    listed.push_back(it->UID());
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<UWord>{0x3A80, 0x3A81}));

  // The head's battlefield: the list is undone, the battlefield of the other choice stays until
  // the release.
  EXPECT_EQ(UnloadBattlefield(kNear), 8);
  EXPECT_EQ(ItemFromUID(0x3970), nullptr);
  EXPECT_EQ(ItemFromUID(0x3A80), nullptr);
  EXPECT_TRUE(IsBattlefieldLoaded(kFar));
  const InfoItem* far = It(0x3A82);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->sectorlink, item::NeverInSector());
  ReleaseNearbyItems();
  // The collection loaded this battlefield itself, so the release still has to unload it, even
  // though the list's head is already gone.
  EXPECT_FALSE(IsBattlefieldLoaded(kFar));
  EXPECT_EQ(RecordCount(), 0);
}

TEST_F(Persons4FileTest, ReleasingKeepsABattlefieldLoadedBeforeTheCollection) {
  LoadBattlefieldIntoRecords(kNear);
  ASSERT_EQ(RecordCount(), 3);
  ASSERT_NE(CollectNearbyItems(0x3970), nullptr);
  // The collection had to load only this file, because NEAR.BF was already there. The release
  // undoes just that part, so three records must remain afterwards.
  EXPECT_TRUE(IsBattlefieldLoaded(kFar));
  ReleaseNearbyItems();
  EXPECT_TRUE(IsBattlefieldLoaded(kNear));
  EXPECT_FALSE(IsBattlefieldLoaded(kFar));
  EXPECT_EQ(RecordCount(), 3);
  ASSERT_NE(It(0x3970), nullptr);
  EXPECT_EQ(It(0x3970)->sectorlink, item::NeverInSector());
}

TEST_F(Persons4Test, TheNearbyListTakesRecordsAcrossTheWholeMapWithoutOverflow) {
  // Records at the two ends of the 32-bit range; one close to the head.
  BfList top;
  bfwriter::Item(top, Item(0x2A10, 400, 2000000000, 2000000000));
  // The difference from the head is 4000000000 on each axis, more than a signed 32-bit number can
  // hold (2147483647), so the distance has to be worked out in a wider type.
  bfwriter::Item(top, Item(0x2A11, 401, -2000000000, -2000000000));
  bfwriter::Item(top, Item(0x2A12, 402, -2000000000, 2000000000));
  // Only 999 away on each axis, and still inside the 32-bit range at 2000000999, so this is the
  // one record that belongs on the list.
  bfwriter::Item(top, Item(0x2A13, 403, 2000000000 - 999, 2000000000 + 999));
  Load(top, 7);
  ASSERT_EQ(RecordCount(), 4);

  item* head = CollectNearbyItems(0x2A10);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->sectorlink, nullptr);
  EXPECT_EQ(head->sectorlink->UID(), 0x2A13);
  EXPECT_EQ(head->sectorlink->sectorlink, nullptr);
  ReleaseNearbyItems();
  EXPECT_EQ(RecordCount(), 4);
}

// ---- Texts ----

TEST_F(Persons4Test, TextsComeFromTheStringTableOrTheQuickMissionTextsAndOutsideAreEmpty) {
  std::vector<UByte> file;
  // Three texts are written, so 0 to 2 are the only valid quick mission indexes in the cases
  // below.
  ASSERT_TRUE(WriteQuickFile(2, std::vector<QuickMissionRecord>(1), {"zero", "one", "two"}, file));
  QuickMissionConverter(file);
  ASSERT_EQ(QuickTextCount(), 3);

  // Without a string table its texts are empty.
  EXPECT_EQ(LoadTextByIndex(458), "");
  BattlefieldTextHooks hooks;
  hooks.stringTableText = [](SLong n, std::string& out) {
    // The hook would answer for any number up to 2000. An empty result for 459 or 1003 therefore
    // shows that those numbers never reach the string table and are looked up among the three
    // quick texts instead.
    if (n > 2000) return false;
    out = "table " + std::to_string(n);
    return true;
  };
  SetBattlefieldTextHooks(hooks);

  struct Case {
    SLong index;
    const char* text;
  };
  const Case cases[] = {
      {0, "zero"},
      {2, "two"},
      {3, ""},
      {-1, ""},
      {1003, ""},
      {458, "table 458"},
      {1004, "table 1004"},
      {1005, "table 1005"},
      {1024, "table 1024"},
      {2001, ""},
      {459, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(LoadTextByIndex(k.index), k.text) << k.index;
}

}  // namespace
