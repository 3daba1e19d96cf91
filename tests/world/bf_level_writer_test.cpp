// The battlefield level writer: records written level by level read back through the reader's
// levels into records holding the same values; unset values are left out; lists that outgrow
// their count byte are refused.

#include "world/bf_level_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expr_test_support.h"
#include "world/bf_codes.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/info_records.h"
#include "world/persons2.h"

namespace {

using namespace exprs;

// Keeps every record the make steps receive.
class Recorder : public Persons2 {
 public:
  Recorder() : Persons2(nullptr, 0) {}

  // The make steps move the record out of the reader's hands into the lists here, so a test can
  // inspect it after the load has ended. The item's load flag goes into a parallel list with the
  // same index.
  void make_item(InfoItem& info, int loadFlag) override {
    items.push_back(std::make_unique<InfoItem>(std::move(info)));
    loadFlags.push_back(loadFlag);
  }
  void make_grndgrp(InfoGrndGrp& info) override {
    ground.push_back(std::make_unique<InfoGrndGrp>(std::move(info)));
  }
  void make_airgrp(InfoAirGrp& info) override {
    air.push_back(std::make_unique<InfoAirGrp>(std::move(info)));
  }
  // The uid is read before the move, because afterwards info may no longer hold its expression.
  // The returned uid must be the waypoint's own: the tests expect it as the group's route and as
  // the next waypoint's previous.
  UniqueID make_waypoint(InfoWaypoint& info) override {
    const SLong uid = info.uid.Value();
    waypoints.push_back(std::make_unique<InfoWaypoint>(std::move(info)));
    return static_cast<UniqueID>(uid);
  }

  std::vector<std::unique_ptr<InfoItem>> items;
  std::vector<int> loadFlags;
  std::vector<std::unique_ptr<InfoGrndGrp>> ground;
  std::vector<std::unique_ptr<InfoAirGrp>> air;
  std::vector<std::unique_ptr<InfoWaypoint>> waypoints;
};

class LevelWriterTest : public ExprTestBase {
 protected:
  // Writes the top level as a battlefield and reads it back, from its title on.
  void ReadBack(const BfList& top, Recorder& r) {
    BOStream out;
    // A failed ASSERT leaves only this helper, not the test that called it, so the tests assert
    // the number of records received before they index into them.
    ASSERT_TRUE(bfwriter::Battlefield(out, "title", top));
    const std::vector<UByte> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 7u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), std::string("title\0", 6));
    // The reader starts after the title, so the five letters and their closing zero, six bytes in
    // all, are skipped.
    BfCursor c(std::span<const UByte>(bytes).subspan(6));
    r.LoadBattlefieldFromMemory(nullptr, c, 0, 0);
    // Nothing may be left over: a count byte that did not match the elements written would make
    // the reader stop early or run on into the next list.
    EXPECT_EQ(c.Remaining(), 0u);
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
};

// Compares the expressions through Equals; the values only serve the failure message. Two unset
// holders have to compare equal as well, since the tests also pass fields that neither side sets,
// such as a waypoint's mins.
void ExpectSame(const ExprHolder& written, const ExprHolder& read, const char* what) {
  EXPECT_TRUE(written.Equals(read))
      << what << ": wrote " << written.Value() << ", read " << read.Value();
}

// A rotation with only its bearing and pitch given; the other parts stay unset.
ExprHolder Angles(SLong bearing, SLong pitch) {
  return Rot(None(), None(), 0, Val(bearing), Val(pitch));
}

// Two waypoints that set different fields, so that between them most fields are written once and
// left out once. The uids 0x110 and 0x111 are what the route and previous checks look for.
std::vector<InfoWaypoint> TwoWaypoints() {
  std::vector<InfoWaypoint> route;
  InfoWaypoint& a = route.emplace_back(0);
  a.uid = Val(0x110);
  a.position = Pos(None(), Xyz(Val(1000), Val(2000), Val(3000)), 1, None());
  a.hours = Val(11);
  a.secs = Val(30);
  a.value74 = Val(5);
  a.group = Val(2);
  a.squad = Val(1);
  a.element = Val(1);
  // Adding the second waypoint may move the first in memory, so the reference a must not be used
  // from here on.
  InfoWaypoint& b = route.emplace_back(0);
  b.uid = Val(0x111);
  // X and Z are zero here. Zero coordinates are not written, so this position reads back the same
  // only if the reader takes a missing coordinate as zero.
  b.position = Pos(None(), Xyz(Val(0), Val(30000), Val(0)), 1, None());
  b.target = Val(0x3970);
  b.action = Val(3);
  b.range = Val(50);
  b.rangekind = 1;
  // A negative value, to show that the sign survives the trip through bytes.
  b.role = Val(-2);
  return route;
}

// Compares what the writer was given. The link to the previous waypoint is left to the caller,
// because the reader fills it in and the written record does not hold it.
void ExpectSameWaypoint(const InfoWaypoint& w, const InfoWaypoint& r) {
  ExpectSame(w.uid, r.uid, "uid");
  ExpectSame(w.position, r.position, "position");
  ExpectSame(w.hours, r.hours, "hours");
  ExpectSame(w.mins, r.mins, "mins");
  ExpectSame(w.secs, r.secs, "secs");
  ExpectSame(w.value74, r.value74, "value 74");
  ExpectSame(w.target, r.target, "target");
  ExpectSame(w.action, r.action, "action");
  ExpectSame(w.range, r.range, "range");
  EXPECT_EQ(w.rangekind, r.rangekind);
  ExpectSame(w.role, r.role, "role");
  ExpectSame(w.group, r.group, "group");
  ExpectSame(w.squad, r.squad, "squad");
  ExpectSame(w.element, r.element, "element");
}

TEST_F(LevelWriterTest, AnAirGroupAndItsRouteReadBackTheSame) {
  InfoAirGrp g(0);
  g.uid = Val(0x1310);
  g.position = Pos(None(), Xyz(Val(32000000), Val(300000), Val(34000000)), 1, None());
  g.heading = Angles(0x4000, 0x100);
  g.count = Val(3);
  g.formation = Val(3);
  g.nationality = Val(1);
  g.type = Val(0);
  g.movecode = Val(0);
  g.leader = Val(0x1300);
  g.elementsize = Val(2);
  g.skillword = Val(16);
  g.skill = Val(135);
  g.aivalue = Val(60);
  g.value41 = Val(41);
  g.weapons = Val(1);
  g.target = Val(0x1320);
  g.attacker = Val(0x1321);
  g.follower = Val(0x1322);
  g.homebase = Val(0x3970);
  g.diarykey = Val(7);
  g.value76 = Val(76);
  g.value77 = Val(77);
  g.aiflag = Val(1);
  g.startwaypoint = Val(1);
  g.role = Val(-3);
  g.band = Val(AirPlaneBAND);
  g.shape = Val(33);
  // A two-part expression rather than a plain number: it has to come back with its structure, not
  // as a single value.
  g.speed = Form(Val(100), Val(200));
  g.settings = Val(0x1020);
  g.slots[0] = Val(4);
  g.slots[1] = Glob(12);
  // slotcount is a plain number kept apart from the slots, so it has to be set to match the two
  // filled above.
  g.slotcount = 2;
  const std::vector<InfoWaypoint> route = TwoWaypoints();

  BfList top;
  bfwriter::AirGroup(top, g, route);
  Recorder r;
  ReadBack(top, r);
  ASSERT_EQ(r.air.size(), 1u);
  const InfoAirGrp& a = *r.air[0];
  ExpectSame(g.uid, a.uid, "uid");
  ExpectSame(g.position, a.position, "position");
  ExpectSame(g.heading, a.heading, "heading");
  // Only the first entry names std::tuple; the braced entries after it take its type. Each is a
  // pointer to the written holder, a pointer to the one read and a name for the failure message.
  for (auto [w, got, what] : {std::tuple{&g.count, &a.count, "count"},
                              {&g.formation, &a.formation, "formation"},
                              {&g.nationality, &a.nationality, "nationality"},
                              {&g.type, &a.type, "type"},
                              {&g.movecode, &a.movecode, "movecode"},
                              {&g.leader, &a.leader, "leader"},
                              {&g.elementsize, &a.elementsize, "element size"},
                              {&g.skillword, &a.skillword, "skill word"},
                              {&g.skill, &a.skill, "skill"},
                              {&g.aivalue, &a.aivalue, "AI value"},
                              {&g.value41, &a.value41, "value 41"},
                              {&g.weapons, &a.weapons, "weapons"},
                              {&g.target, &a.target, "target"},
                              {&g.attacker, &a.attacker, "attacker"},
                              {&g.follower, &a.follower, "follower"},
                              {&g.homebase, &a.homebase, "home base"},
                              {&g.diarykey, &a.diarykey, "diary key"},
                              {&g.value76, &a.value76, "value 76"},
                              {&g.value77, &a.value77, "value 77"},
                              {&g.aiflag, &a.aiflag, "AI flag"},
                              {&g.startwaypoint, &a.startwaypoint, "start waypoint"},
                              {&g.role, &a.role, "role"},
                              {&g.band, &a.band, "band"},
                              {&g.shape, &a.shape, "shape"},
                              {&g.speed, &a.speed, "speed"},
                              {&g.settings, &a.settings, "settings"}}) {
    ExpectSame(*w, *got, what);
  }
  EXPECT_EQ(a.slotcount, 2);
  ExpectSame(g.slots[0], a.slots[0], "slot 0");
  ExpectSame(g.slots[1], a.slots[1], "slot 1");
  // The route came first and gave the group its first waypoint.
  EXPECT_EQ(a.route, 0x110);
  ASSERT_EQ(r.waypoints.size(), 2u);
  ExpectSameWaypoint(route[0], *r.waypoints[0]);
  ExpectSameWaypoint(route[1], *r.waypoints[1]);
  // The waypoints are chained in the order they were written: the second one's previous is the uid
  // of the first.
  EXPECT_EQ(r.waypoints[1]->previous, 0x110);
}

TEST_F(LevelWriterTest, ItemsInABlockTakeItsOwnerAndGroundGroupsReadBack) {
  InfoItem airfield(0);
  airfield.uid = Val(0x3970);
  airfield.shape = Val(400);
  airfield.heading = Val(0x2000);
  airfield.position = Pos(None(), Xyz(Val(30000000), Val(0), Val(40000000)), 1, None());
  InfoItem marker(0);
  marker.uid = Val(0x3A80);
  marker.band = Val(0x3A80);
  marker.shape = Val(401);
  // The position is relative to the airfield's uid, and its negative Z checks the sign of a
  // coordinate.
  marker.position = Pos(Uid(Val(0x3970)), Xyz(Val(0), Val(0), Val(-60000)), 0, None());

  InfoGrndGrp trucks(0);
  trucks.uid = Val(0x2980);
  trucks.count = Val(3);
  trucks.formation = Val(1);
  trucks.nationality = Val(2);
  trucks.type = Val(13);
  trucks.movecode = Val(5);
  trucks.speed = Val(51477);
  trucks.leader = Val(0x2981);
  trucks.settings = Val(9);
  trucks.shape = Val(77);
  trucks.band = Val(0x2980);
  trucks.heading = Angles(0x8000, 0);
  trucks.position = Pos(None(), Xyz(Val(100), Val(0), Val(200)), 1, None());
  const std::vector<InfoWaypoint> route = TwoWaypoints();

  BfList top;
  bfwriter::Item(top, airfield);
  BfList block;
  // The block's uid goes in before the item, and the item inside is expected to come back with it
  // as SGT. The airfield, written at the top level, keeps 0.
  block.Int(BF_UID, 0x3970);
  bfwriter::Item(block, marker);
  top.Nested(BF_BLOCK, block);
  bfwriter::GroundGroup(top, trucks, route);

  Recorder r;
  ReadBack(top, r);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.loadFlags, (std::vector<int>{1, 1}));
  EXPECT_EQ(r.items[0]->SGT, 0);
  EXPECT_EQ(r.items[1]->SGT, 0x3970);
  for (int i = 0; i < 2; ++i) {
    // The airfield has no band and the marker no heading, so these comparisons also cover values
    // that stay unset on both sides.
    const InfoItem& w = i == 0 ? airfield : marker;
    const InfoItem& got = *r.items[static_cast<size_t>(i)];
    ExpectSame(w.uid, got.uid, "uid");
    ExpectSame(w.band, got.band, "band");
    ExpectSame(w.shape, got.shape, "shape");
    ExpectSame(w.heading, got.heading, "heading");
    ExpectSame(w.position, got.position, "position");
  }

  ASSERT_EQ(r.ground.size(), 1u);
  const InfoGrndGrp& g = *r.ground[0];
  for (auto [w, got, what] : {std::tuple{&trucks.uid, &g.uid, "uid"},
                              {&trucks.count, &g.count, "count"},
                              {&trucks.formation, &g.formation, "formation"},
                              {&trucks.nationality, &g.nationality, "nationality"},
                              {&trucks.type, &g.type, "type"},
                              {&trucks.movecode, &g.movecode, "movecode"},
                              {&trucks.speed, &g.speed, "speed"},
                              {&trucks.leader, &g.leader, "leader"},
                              {&trucks.settings, &g.settings, "settings"},
                              {&trucks.shape, &g.shape, "shape"},
                              {&trucks.band, &g.band, "band"},
                              {&trucks.heading, &g.heading, "heading"},
                              {&trucks.position, &g.position, "position"}}) {
    ExpectSame(*w, *got, what);
  }
  EXPECT_EQ(g.route, 0x110);
}

TEST_F(LevelWriterTest, UnsetValuesAreLeftOut) {
  InfoAirGrp g(0);
  g.type = Val(6);
  InfoWaypoint wp(0);
  // Only Y is expected in the bytes below: the zero X and Z are dropped just like unset values,
  // which gives the position a count of 1.
  wp.position = Pos(None(), Xyz(Val(0), Val(100), Val(0)), 1, None());
  BfList top;
  bfwriter::AirGroup(top, g, std::span<const InfoWaypoint>(&wp, 1));
  // 23, 80, 2: the route and the air data, which holds the type alone.
  const std::vector<UByte> route = {BF_ROUTE, 80, 1,   BF_WAYPOINT, 80, 1, BF_POSITION, 80, 1,
                                    BF_Y,     8,  100, 0,           0,  0};
  // A nested list is its code, 80 and a count byte; a number is its code, 8 and four bytes with
  // the lowest first, so type 6 ends in 6, 0, 0, 0.
  std::vector<UByte> expect = {BF_AIRGRP, 80, 2};
  expect.insert(expect.end(), route.begin(), route.end());
  const std::vector<UByte> data = {BF_AIRDATA, 80, 1, BF_TYPE, 8, 6, 0, 0, 0};
  expect.insert(expect.end(), data.begin(), data.end());
  EXPECT_EQ(top.Elements(), expect);

  // Nothing set and no route: an empty group, and no angles for a rotation without parts.
  InfoAirGrp empty(0);
  empty.heading = Rot(None(), None(), 0, None(), None());
  BfList alone;
  bfwriter::AirGroup(alone, empty, {});
  EXPECT_EQ(alone.Elements(), (std::vector<UByte>{BF_AIRGRP, 80, 0}));
}

TEST_F(LevelWriterTest, AListOfMoreThan255ElementsIsRefusedWithWhatHoldsIt) {
  BfList full;
  // Fills the list to exactly the largest count it can hold, which is still accepted.
  for (int i = 0; i < BfList::kMaxElements; ++i) full.Int(BF_COUNT, i);
  EXPECT_TRUE(full.Ok());
  BfList top;
  top.Nested(BF_BLOCK, full);
  EXPECT_TRUE(top.Ok());
  BOStream fits;
  EXPECT_TRUE(bfwriter::Battlefield(fits, "", top));

  // One element more no longer fits the count byte, and the list stops being Ok.
  full.Int(BF_COUNT, 255);
  EXPECT_FALSE(full.Ok());
  BfList holder;
  holder.Nested(BF_BLOCK, full);
  // The holder has a single element of its own, so its failure can only come from the list nested
  // in it. Append passes the failure on in the same way.
  EXPECT_FALSE(holder.Ok());
  BfList appended;
  appended.Append(full);
  EXPECT_FALSE(appended.Ok());
  BOStream out;
  EXPECT_FALSE(bfwriter::Battlefield(out, "too long", holder));
  EXPECT_FALSE(holder.WriteTo(out));
  // Both refused writes leave the stream empty, so a caller never gets half a battlefield.
  EXPECT_TRUE(out.Bytes().empty());
}

TEST_F(LevelWriterTest, ATitleWithAZeroByteIsRefused) {
  BOStream out;
  // The length is given because a string built from the bare literal would end at its zero. In the
  // output such a title would seem to end after the a, and the b would be read as the start of the
  // battlefield.
  EXPECT_FALSE(bfwriter::Battlefield(out, std::string("a\0b", 3), BfList()));
  EXPECT_TRUE(out.Bytes().empty());
  BOStream empty;
  ASSERT_TRUE(bfwriter::Battlefield(empty, "", BfList()));
  // An empty title is just its closing zero, followed by the top list with a count of 0.
  EXPECT_EQ(empty.Bytes(), (std::vector<UByte>{0, BFSAVE, 80, 0}));
}

}  // namespace
