// The level readers of the battlefield reader: every construct of a small battlefield, written
// with BOStream, reads back into the info record its make step receives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expr_test_support.h"
#include "world/bf_codes.h"
#include "world/info_records.h"
#include "world/persons2.h"

namespace {

using namespace exprs;

// Keeps every record its make steps receive, as the campaign loader keeps copies of them.
class LevelRecorder : public Persons2 {
 public:
  // Every hook below stands in for a make or note step of the reader, so a test sees exactly what
  // the level readers hand over and no battlefield has to be built.
  LevelRecorder() : Persons2(nullptr, 0) {}

  // The record is moved out of the reader's own info, so the recorder owns it after the read has
  // ended. One load flag is pushed with each item, which keeps loadFlags[i] paired with items[i].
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
  // A new UID for each waypoint made; a reference gives the UID it names.
  UniqueID make_waypoint(InfoWaypoint& info) override {
    // Taken before the move on the next line, since a moved-from holder need not keep its value.
    const SLong reference = info.reference.Value();
    waypoints.push_back(std::make_unique<InfoWaypoint>(std::move(info)));
    // Only a waypoint without a reference uses up a UID. After one new waypoint (0x100) and a
    // reference to 0x120, the next new one still gets 0x101, and the tests count on these numbers.
    return reference != EXPR_UNSET ? static_cast<UniqueID>(reference) : nextUID++;
  }
  // Records the limit as it was evaluated, then lets the base class decide, so the load flags the
  // tests compare come from the real rule.
  SLong LimitCount(ExprHolder& holder) override {
    limits.push_back(holder.Value());
    return Persons2::LimitCount(holder);
  }
  // The length comes from the stream, so the text is copied by length and not up to a terminator.
  SLong AirGrpString(const char* text, int length, InfoAirGrp&) override {
    airTexts.emplace_back(text, static_cast<size_t>(length));
    return 1;
  }
  void NoteRoute(UniqueID first) override { routes.push_back(first); }
  // A condition holds only for the exact text "yes"; any other text, such as "no", fails it.
  SLong EventCondition(const char* text, int length, InfoEvent&) override {
    return std::string(text, static_cast<size_t>(length)) == "yes" ? 1 : 0;
  }

  std::vector<std::unique_ptr<InfoItem>> items;
  std::vector<int> loadFlags;
  std::vector<std::unique_ptr<InfoGrndGrp>> ground;
  std::vector<std::unique_ptr<InfoAirGrp>> air;
  std::vector<std::unique_ptr<InfoWaypoint>> waypoints;
  std::vector<SLong> limits;
  std::vector<std::string> airTexts;
  std::vector<UniqueID> routes;
  // The first UID given out. Expected values such as 0x100, 0x101 and 0x102 follow from it and
  // from the order in which waypoints are made.
  UniqueID nextUID = 0x100;
};

// Writes battlefield constructs with BOStream.
class Writer {
 public:
  // Each method returns the writer, so a chain of calls reads in the order of the bytes it
  // produces.
  Writer& Code(UByte c) {
    out_.WriteByte(c);
    return *this;
  }
  // The count goes into one byte, so n must stay within 0 to 255. Nothing here checks it against
  // the elements written afterwards: a wrong count makes the reader stop early or take the next
  // construct for an element. A nested construct counts as one element, however long it is.
  Writer& List(int n) {
    out_.WriteByte(BF_LIST_PREFIX);
    out_.WriteByte(static_cast<UByte>(n));
    return *this;
  }
  // An element: a code and a constant.
  Writer& Val(UByte c, SLong v) {
    out_.WriteByte(c);
    out_.WriteInt(v);
    return *this;
  }
  // An element: a code and a holder's tokens.
  Writer& Hold(UByte c, const ExprHolder& h) {
    out_.WriteByte(c);
    h.WriteTokens(out_);
    return *this;
  }
  // A constant value alone.
  Writer& Value(SLong v) {
    out_.WriteInt(v);
    return *this;
  }
  // A holder's tokens alone (a position writes its own code 30).
  Writer& Tokens(const ExprHolder& h) {
    h.WriteTokens(out_);
    return *this;
  }
  // The length is stored in one byte before the characters, so a text here may be at most 255
  // characters long.
  Writer& Text(UByte c, const std::string& text) {
    out_.WriteByte(c);
    out_.WriteByte(static_cast<UByte>(text.size()));
    out_.WriteString(text.c_str());
    return *this;
  }
  std::vector<UByte> Bytes() const { return out_.Bytes(); }

 private:
  BOStream out_;
};

// Reads bytes through a recorder and keeps how far the cursor got. Errors gather in the global
// _Error, so a test that loads several faulty streams resets it before each one.
class LevelsTest : public ExprTestBase {
 protected:
  // The local copy outlives the cursor reading from it, so a temporary such as w.Bytes() can be
  // passed. The offset is taken after the load, to show whether the stream was read to its end.
  void Load(LevelRecorder& reader, const std::vector<UByte>& bytes) {
    const std::vector<UByte> copy(bytes);
    BfCursor c(copy);
    reader.LoadBattlefieldFromMemory(nullptr, c, 0, 0);
    consumed_ = c.Offset();
  }
  // Needs both the fatal flag and the text, so a message collected without the flag does not
  // count.
  bool Reported(const std::string& text) const {
    return _Error.FatalFlag() && _Error.CollectedText().find(text) != std::string::npos;
  }
  // Wraps ready-made elements in a list of their own number, in the layout Writer gives with
  // Code(BFSAVE).List(n). Raw bytes let a test build constructs that are wrong on purpose.
  static std::vector<UByte> Field(const std::vector<std::vector<UByte>>& elements) {
    std::vector<UByte> out{BFSAVE, 80, static_cast<UByte>(elements.size())};
    for (const auto& e : elements) out.insert(out.end(), e.begin(), e.end());
    return out;
  }
  size_t consumed_ = 0;
};

// Builds a new, equal holder on each call, so the same position can be written in several places
// and compared again after the read.
ExprHolder APosition() {
  return Pos(Uid(Val(0x3970)), Xyz(Val(100), Val(-200), Val(300)), 0, None());
}

// ---- Every level ----

TEST_F(LevelsTest, EveryLevelReadsBackIntoItsRecord) {
  // The list counts must match what is written: 5 for the block, ground group, air group, route
  // and last item. The values differ between most fields, so a value stored in the wrong field
  // shows up in the checks below.
  Writer w;
  w.Code(BFSAVE).List(5);
  // A block owned by 0x3970 holding an item.
  w.Code(BF_BLOCK).List(2).Val(BF_UID, 0x3970);
  // Six elements: UID, position, band, shape, heading and events. The item's own UID is written
  // with BF_OWNUID, while the block's BF_UID gives the owner.
  w.Code(BF_ITEM).List(6).Val(BF_OWNUID, 0x2A05).Tokens(APosition()).Val(BF_BAND, 0x2A00);
  w.Val(BF_SHAPE, 300).Val(BF_HEADING, 0x4000);
  // One set value, itself a list of two: the global's index 9 and the value 4. The index comes
  // back as setvals[0].index.
  w.Code(BF_EVENTS).List(1).Code(BF_SETVAL).List(2).Hold(BF_GLOBREF, Val(9)).Value(4);
  // A ground group with its route and data.
  w.Code(BF_GRNDGRP).List(5).Code(BF_ROUTE).List(1);
  // This is the first waypoint made in the stream, so the recorder gives it 0x100, which becomes
  // the ground group's route.
  w.Code(BF_WAYPOINT).List(1).Val(BF_ACTION, 2);
  w.Tokens(APosition()).Val(BF_COUNT, 3).Val(BF_FORMATION, 2);
  w.Code(BF_GRNDDATA).List(11);
  // Angles have a list of their own. The single bearing is expected back as a rotation with its
  // other parts empty, not as a plain value.
  w.Code(BF_ANGLES).List(1).Val(BF_BEARING, 0x2000);
  w.Val(BF_LEADER, 0x2990).Val(BF_SETTINGS, 0x1020).Val(BF_BAND, 0x2980);
  w.Hold(BF_NATIONALITY, Form(Val(1), Val(2))).Val(BF_SHAPE, 41).Val(BF_TYPE, 12);
  w.Val(BF_MOVECODE, 5).Val(BF_OWNUID, 0x2991).Val(BF_SPEED, 900);
  // Events followed by a plain value instead of a list: the value lands in events->value and no
  // set values are needed.
  w.Code(BF_EVENTS).Value(66);
  // An air group.
  w.Code(BF_AIRGRP).List(9).Val(BF_WAYPOINT, 2).Val(BF_LEADER, 0x1300).Val(BF_ELEMENTSIZE, 4);
  w.Val(BF_COUNT, 6).Val(BF_SKILLWORD, 16).Val(BF_FORMATION, 1).Tokens(APosition());
  // No list prefix here: a construct with a single element can follow its code directly. A route
  // holding only a UID refers to an existing waypoint, so the group's route becomes 0x120.
  w.Code(BF_ROUTE).Val(BF_OWNUID, 0x120);
  // The 25 elements run down to the role below. BF_UID gives the target here, and BF_OWNUID the
  // group's own UID.
  w.Code(BF_AIRDATA).List(25);
  w.Val(BF_UID, 0x2A05).Code(BF_ANGLES).List(1).Val(BF_PITCH, 0x100).Val(BF_SETTINGS, 33);
  w.Val(BF_SKILL, 200).Val(BF_AIVALUE, 120).Val(BF_VALUE41, 41).Val(BF_BAND, 0x1300);
  w.Val(BF_NATIONALITY, 2).Val(BF_SHAPE, 77).Val(BF_TYPE, 3).Val(BF_MOVECODE, 63);
  // The slot code may come more than once; each one adds an entry, so these two give a slotcount
  // of 2.
  w.Val(BF_OWNUID, -20).Val(BF_SPEED, 5000).Val(BF_SLOT, 1).Val(BF_SLOT, 2);
  w.Val(BF_VALUE76, 76).Val(BF_VALUE77, 77).Val(BF_AIFLAG, 1);
  // With a plain value after it, this code gives the diary key 5. With a list after it, it opens a
  // nested group of air data, as the slot test further down uses it.
  w.Code(BF_AIRGRPGROUP).Value(5);
  w.Val(BF_HOMEBASE, 0x3970).Val(BF_FOLLOWER, 0x1301).Val(BF_ATTACKER, 0x1302);
  w.Val(BF_WEAPONS, 3).Text(BF_TEXT_B, "F012").Val(BF_ROLE, -2);
  // A route of two waypoints at the top level.
  w.Code(BF_ROUTE).List(2);
  w.Code(BF_WAYPOINT).List(13).Val(BF_UID, 0x2A05).Tokens(APosition()).Val(BF_ACTION, 1);
  w.Val(BF_OWNUID, -13).Code(BF_EVENTS).Value(1);
  w.Code(BF_START_TIME).List(3).Val(BF_HOURS, 1).Val(BF_MINS, 30).Val(BF_SECS, 15);
  w.Val(BF_SPEED, 74).Val(BF_WPELEMENT, 1).Val(BF_WPSQUAD, 2).Val(BF_WPGROUP, 3);
  // Both codes write the same range field. The proportion comes later, so its 50 replaces the 10
  // and the kind becomes 1.
  w.Val(BF_ROLE, 4).Val(BF_RANGE, 10).Val(BF_PROPORTION, 50);
  w.Code(BF_WAYPOINT).List(1).Val(BF_RANGE, 2000);
  // An item at the top level, owned by nothing.
  w.Code(BF_ITEM).Val(BF_SHAPE, 5);

  LevelRecorder reader;
  const std::vector<UByte> bytes = w.Bytes();
  Load(reader, bytes);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  // Equality shows that no bytes were left over, which would point to a wrong list count or an
  // element read too short.
  EXPECT_EQ(consumed_, bytes.size());

  // Items: the block's first, then the top level's.
  ASSERT_EQ(reader.items.size(), 2u);
  const InfoItem& item = *reader.items[0];
  EXPECT_EQ(item.Status.size, ITEMSIZE);
  EXPECT_EQ(item.sectorlink, item::NeverInSector());
  // The item names no owner; it takes the one its block set before it.
  EXPECT_EQ(item.SGT, 0x3970);
  EXPECT_EQ(item.bfindex, INFO_NO_BATTLEFIELD);
  EXPECT_TRUE(item.uid.Equals(Val(0x2A05)));
  EXPECT_TRUE(item.position.Equals(APosition()));
  EXPECT_TRUE(item.band.Equals(Val(0x2A00)));
  EXPECT_TRUE(item.shape.Equals(Val(300)));
  EXPECT_TRUE(item.heading.Equals(Val(0x4000)));
  ASSERT_NE(item.events, nullptr);
  ASSERT_EQ(item.events->count, 1);
  EXPECT_EQ(item.events->setvals[0].index, 9u);
  // No limit was set around either item, so both are made with the load flag on.
  EXPECT_EQ(reader.loadFlags, (std::vector<int>{1, 1}));
  // The owner was given back at the end of the block.
  EXPECT_EQ(reader.items[1]->SGT, 0);
  EXPECT_TRUE(reader.items[1]->shape.Equals(Val(5)));
  EXPECT_TRUE(reader.items[1]->uid.IsEmpty());
  EXPECT_TRUE(IsKeyNoted(0x3970));

  // The ground group: its route is the UID its waypoint step gave.
  ASSERT_EQ(reader.ground.size(), 1u);
  const InfoGrndGrp& grnd = *reader.ground[0];
  EXPECT_EQ(grnd.Status.size, MOBILESIZE);
  EXPECT_EQ(grnd.SGT, 0);
  // The waypoint step runs before the group's own make step, so the UID it returned is already in
  // the record.
  EXPECT_EQ(grnd.route, 0x100);
  EXPECT_TRUE(grnd.position.Equals(APosition()));
  EXPECT_TRUE(grnd.count.Equals(Val(3)));
  EXPECT_TRUE(grnd.formation.Equals(Val(2)));
  EXPECT_TRUE(grnd.heading.Equals(Rot(None(), None(), 0, Val(0x2000), None())));
  EXPECT_TRUE(grnd.leader.Equals(Val(0x2990)));
  EXPECT_TRUE(grnd.settings.Equals(Val(0x1020)));
  EXPECT_TRUE(grnd.band.Equals(Val(0x2980)));
  // Read per member: a list chooses by the member.
  EXPECT_TRUE(grnd.nationality.Equals(Form(Val(1), Val(2))));
  EXPECT_TRUE(grnd.shape.Equals(Val(41)));
  EXPECT_TRUE(grnd.type.Equals(Val(12)));
  EXPECT_TRUE(grnd.movecode.Equals(Val(5)));
  EXPECT_TRUE(grnd.uid.Equals(Val(0x2991)));
  EXPECT_TRUE(grnd.speed.Equals(Val(900)));
  ASSERT_NE(grnd.events, nullptr);
  EXPECT_TRUE(grnd.events->value.Equals(Val(66)));

  // The air group.
  ASSERT_EQ(reader.air.size(), 1u);
  const InfoAirGrp& air = *reader.air[0];
  EXPECT_EQ(air.Status.size, AIRSTRUCSIZE);
  // The UID the reference named, passed back by make_waypoint without a new one being given out.
  EXPECT_EQ(air.route, 0x120);
  EXPECT_EQ(air.package, nullptr);
  EXPECT_TRUE(air.startwaypoint.Equals(Val(2)));
  EXPECT_TRUE(air.leader.Equals(Val(0x1300)));
  EXPECT_TRUE(air.elementsize.Equals(Val(4)));
  EXPECT_TRUE(air.count.Equals(Val(6)));
  EXPECT_TRUE(air.skillword.Equals(Val(16)));
  EXPECT_TRUE(air.formation.Equals(Val(1)));
  EXPECT_TRUE(air.position.Equals(APosition()));
  EXPECT_TRUE(air.target.Equals(Val(0x2A05)));
  EXPECT_TRUE(air.heading.Equals(Rot(None(), None(), 0, None(), Val(0x100))));
  EXPECT_TRUE(air.settings.Equals(Val(33)));
  EXPECT_TRUE(air.skill.Equals(Val(200)));
  EXPECT_TRUE(air.aivalue.Equals(Val(120)));
  EXPECT_TRUE(air.value41.Equals(Val(41)));
  EXPECT_TRUE(air.band.Equals(Val(0x1300)));
  EXPECT_TRUE(air.nationality.Equals(Val(2)));
  EXPECT_TRUE(air.shape.Equals(Val(77)));
  EXPECT_TRUE(air.type.Equals(Val(3)));
  EXPECT_TRUE(air.movecode.Equals(Val(63)));
  EXPECT_TRUE(air.uid.Equals(Val(-20)));
  EXPECT_TRUE(air.speed.Equals(Val(5000)));
  ASSERT_EQ(air.slotcount, 2);
  EXPECT_TRUE(air.slots[0].Equals(Val(1)));
  EXPECT_TRUE(air.slots[1].Equals(Val(2)));
  EXPECT_TRUE(air.value76.Equals(Val(76)));
  EXPECT_TRUE(air.value77.Equals(Val(77)));
  EXPECT_TRUE(air.aiflag.Equals(Val(1)));
  EXPECT_TRUE(air.diarykey.Equals(Val(5)));
  EXPECT_TRUE(air.homebase.Equals(Val(0x3970)));
  EXPECT_TRUE(air.follower.Equals(Val(0x1301)));
  EXPECT_TRUE(air.attacker.Equals(Val(0x1302)));
  EXPECT_TRUE(air.weapons.Equals(Val(3)));
  EXPECT_TRUE(air.role.Equals(Val(-2)));
  EXPECT_EQ(reader.airTexts, (std::vector<std::string>{"F012"}));

  // Waypoints: the ground group's, the air group's reference, then the route's two.
  ASSERT_EQ(reader.waypoints.size(), 4u);
  const InfoWaypoint& groundWp = *reader.waypoints[0];
  EXPECT_EQ(groundWp.Status.size, WAYPOINTSIZE);
  EXPECT_EQ(groundWp.previous, UID_NULL);
  EXPECT_TRUE(groundWp.action.Equals(Val(2)));
  const InfoWaypoint& ref = *reader.waypoints[1];
  EXPECT_EQ(ref.previous, UID_NULL);
  EXPECT_TRUE(ref.reference.Equals(Val(0x120)));
  const InfoWaypoint& wp = *reader.waypoints[2];
  EXPECT_EQ(wp.previous, UID_NULL);
  EXPECT_TRUE(wp.target.Equals(Val(0x2A05)));
  EXPECT_TRUE(wp.position.Equals(APosition()));
  EXPECT_TRUE(wp.action.Equals(Val(1)));
  EXPECT_TRUE(wp.uid.Equals(Val(-13)));
  ASSERT_NE(wp.events, nullptr);
  EXPECT_TRUE(wp.hours.Equals(Val(1)));
  EXPECT_TRUE(wp.mins.Equals(Val(30)));
  EXPECT_TRUE(wp.secs.Equals(Val(15)));
  EXPECT_TRUE(wp.value74.Equals(Val(74)));
  EXPECT_TRUE(wp.element.Equals(Val(1)));
  EXPECT_TRUE(wp.squad.Equals(Val(2)));
  EXPECT_TRUE(wp.group.Equals(Val(3)));
  EXPECT_TRUE(wp.role.Equals(Val(4)));
  // Code 91 gives range kind 1 and the range after it.
  EXPECT_TRUE(wp.range.Equals(Val(50)));
  EXPECT_EQ(wp.rangekind, 1);
  const InfoWaypoint& second = *reader.waypoints[3];
  // The ground group's waypoint took 0x100 and the reference took none, so this route's first
  // waypoint is 0x101, and the second links back to it.
  EXPECT_EQ(second.previous, 0x101);
  EXPECT_TRUE(second.range.Equals(Val(2000)));
  EXPECT_EQ(second.rangekind, 0);
  // Routes read are noted by their first waypoint; a reference is not.
  EXPECT_EQ(reader.routes, (std::vector<UniqueID>{0x100, 0x101}));
}

TEST_F(LevelsTest, PerMemberValuesChooseByTheMember) {
  // The same list is a formation list in group data and an indexed list in the group level.
  const ExprHolder list = List(Val(1), Val(10), Val(20));
  // The list is cloned for each use, so the original stays whole for the comparison after the
  // read.
  Writer w;
  w.Code(BFSAVE).Code(BF_GRNDGRP).List(2).Hold(BF_COUNT, list.Clone());
  w.Code(BF_GRNDDATA).Hold(BF_SPEED, list.Clone());
  LevelRecorder reader;
  Load(reader, w.Bytes());
  ASSERT_EQ(reader.ground.size(), 1u);
  const InfoGrndGrp& g = *reader.ground[0];
  EXPECT_TRUE(g.count.Equals(list));
  // Read as an indexed list, the first entry is the index: 1 picks from 10 and 20, counted from
  // zero, and gives 20.
  EXPECT_EQ(g.count.Value(), 20);
  ASSERT_NE(ExprAs<ListFormExpr>(g.speed.GetExpr()), nullptr);
  // Members 0, 1, 2 take entries 1, 10, 20 (the index is an entry here).
  const SLong entries[] = {1, 10, 20};
  for (int member = 0; member < 3; ++member) {
    EXPECT_EQ(g.speed.GetExpr()->EvalValue(member), entries[member]) << member;
  }
}

// The seven elements are the limit, two items, a ground group, two more items and an air group.
// The limit comes first, so it is in force before any item is read.
TEST_F(LevelsTest, ABlockLimitHoldsForItemsOnly) {
  struct Case {
    SLong limit;
    std::vector<int> flags;
  };
  // With limit 2 the first two items get flag 1 and the last two 0; limit 0 clears all four, and 9
  // is more than there are items, so none is cleared. Items past the limit are still made, only
  // with the flag off.
  for (const Case& k : {Case{2, {1, 1, 0, 0}}, Case{0, {0, 0, 0, 0}}, Case{9, {1, 1, 1, 1}}}) {
    SCOPED_TRACE(k.limit);
    Writer w;
    w.Code(BFSAVE).Code(BF_BLOCK).List(7).Val(BF_COUNT, k.limit);
    for (int i = 0; i < 2; ++i) w.Code(BF_ITEM).Val(BF_SHAPE, i);
    w.Code(BF_GRNDGRP).Val(BF_COUNT, 1);
    for (int i = 2; i < 4; ++i) w.Code(BF_ITEM).Val(BF_SHAPE, i);
    w.Code(BF_AIRGRP).Val(BF_COUNT, 1);
    LevelRecorder reader;
    Load(reader, w.Bytes());
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    EXPECT_EQ(reader.limits, std::vector<SLong>{k.limit});
    EXPECT_EQ(reader.loadFlags, k.flags);
    // Groups are made whatever the limit.
    EXPECT_EQ(reader.ground.size(), 1u);
    EXPECT_EQ(reader.air.size(), 1u);
  }
}

// Order matters inside the inner block: its item comes before the new owner and still has the
// outer 0x100, the ground group after it has 0x200, and the last item, outside again, is back at
// 0x100.
TEST_F(LevelsTest, AnOwnerSetInANestedBlockLastsToItsEnd) {
  Writer w;
  w.Code(BFSAVE).Code(BF_BLOCK).List(4).Val(BF_UID, 0x100).Code(BF_ITEM).Val(BF_SHAPE, 1);
  w.Code(BF_BLOCK).List(3).Code(BF_ITEM).Val(BF_SHAPE, 2).Val(BF_UID, 0x200);
  w.Code(BF_GRNDGRP).Val(BF_COUNT, 1);
  w.Code(BF_ITEM).Val(BF_SHAPE, 3);
  LevelRecorder reader;
  Load(reader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_EQ(reader.items.size(), 3u);
  EXPECT_EQ(reader.items[0]->SGT, 0x100);
  EXPECT_EQ(reader.items[1]->SGT, 0x100);
  ASSERT_EQ(reader.ground.size(), 1u);
  EXPECT_EQ(reader.ground[0]->SGT, 0x200);
  EXPECT_EQ(reader.items[2]->SGT, 0x100);
}

TEST_F(LevelsTest, RoutesGiveTheirFirstWaypoint) {
  // A reference only: its UID, no route noted.
  {
    Writer w;
    // A bare UID in a route makes one record with only a reference to follow, and the recorder
    // answers with that same UID.
    w.Code(BFSAVE).Code(BF_ROUTE).Val(BF_OWNUID, 0x155);
    LevelRecorder reader;
    Load(reader, w.Bytes());
    ASSERT_EQ(reader.waypoints.size(), 1u);
    EXPECT_TRUE(reader.waypoints[0]->reference.Equals(Val(0x155)));
    EXPECT_TRUE(reader.routes.empty());
  }
  // Three waypoints, each after the one before.
  {
    Writer w;
    w.Code(BFSAVE).Code(BF_ROUTE).List(3);
    for (int i = 0; i < 3; ++i) w.Code(BF_WAYPOINT).Val(BF_ACTION, i);
    LevelRecorder reader;
    Load(reader, w.Bytes());
    ASSERT_EQ(reader.waypoints.size(), 3u);
    EXPECT_EQ(reader.waypoints[0]->previous, UID_NULL);
    EXPECT_EQ(reader.waypoints[1]->previous, 0x100);
    EXPECT_EQ(reader.waypoints[2]->previous, 0x101);
    // Only the first UID is noted, however many waypoints the route has; the others are reached
    // through their links.
    EXPECT_EQ(reader.routes, std::vector<UniqueID>{0x100});
  }
  // A route that starts with a nested route: a waypoint body follows it at once, after the
  // nested route's first waypoint; a waypoint in the reference form links in an existing one.
  {
    Writer w;
    // The outer list counts two elements: the nested route together with the body after it, and
    // then the reference waypoint.
    w.Code(BFSAVE).Code(BF_ROUTE).List(2).Code(BF_ROUTE).List(2);
    w.Code(BF_WAYPOINT).Val(BF_ACTION, 1).Code(BF_WAYPOINT).Val(BF_ACTION, 2);
    // This body has no waypoint code of its own and is not counted in the list. It becomes the
    // third waypoint made, 0x102.
    w.Val(BF_ACTION, 3);
    w.Code(BF_WAYPOINT).Val(BF_OWNUID, 0x155);
    LevelRecorder reader;
    Load(reader, w.Bytes());
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    ASSERT_EQ(reader.waypoints.size(), 4u);
    EXPECT_EQ(reader.waypoints[1]->previous, 0x100);
    EXPECT_TRUE(reader.waypoints[2]->action.Equals(Val(3)));
    // It links to 0x100, the nested route's first waypoint, and not to 0x101, its last.
    EXPECT_EQ(reader.waypoints[2]->previous, 0x100);
    EXPECT_EQ(reader.waypoints[3]->previous, 0x102);
    EXPECT_TRUE(reader.waypoints[3]->reference.Equals(Val(0x155)));
    // The nested route is noted first and then the outer one. Both start at the same waypoint, so
    // 0x100 appears twice.
    EXPECT_EQ(reader.routes, (std::vector<UniqueID>{0x100, 0x100}));
  }
}

// Set value 30 comes before the failing "no" and is kept; 31 comes after it and is dropped. The
// "yes" at the end has no set value after it and does not bring 31 back.
TEST_F(LevelsTest, FailingConditionsDropTheSetValuesAfterThem) {
  Writer w;
  w.Code(BFSAVE).Code(BF_ITEM).Code(BF_EVENTS).List(4);
  w.Code(BF_SETVAL).List(2).Hold(BF_GLOBREF, Val(30)).Val(BF_INT, 1);
  w.Text(BF_TEXT_B, "no");
  w.Code(BF_SETVAL).List(2).Hold(BF_GLOBREF, Val(31)).Val(BF_INT, 2);
  w.Text(BF_TEXT_B, "yes");
  LevelRecorder reader;
  Load(reader, w.Bytes());
  ASSERT_EQ(reader.items.size(), 1u);
  const InfoEvent& ev = *reader.items[0]->events;
  ASSERT_EQ(ev.count, 1);
  EXPECT_EQ(ev.setvals[0].index, 30u);
}

TEST_F(LevelsTest, CodesOutOfPlaceAreReportedAndReadingGoesOn) {
  struct Case {
    const char* name;
    std::vector<UByte> construct;
    const char* message;
  };
  // Each construct ends in a list of two. In most rows the first element's code does not belong at
  // that level and the second one's does; in the rows reused or repeated, the same code comes
  // twice. The message names the level that met the fault.
  const Case cases[] = {
      {"owner in an item", Cat({{25, 80, 2, 29}, Int(5), {49}, Int(6)}), "Not supported..."},
      {"item", Cat({{25, 80, 2, 26}, {49}, Int(6)}), "BattleField mid level"},
      {"ground group", Cat({{22, 80, 2, 27}, {36}, Int(1)}), "BattleField mid level"},
      {"ground data", Cat({{22, 26, 80, 2, 39}, {74}, Int(1)}), "BattleField groundformdata"},
      {"air data", Cat({{23, 27, 80, 2, 26}, {74}, Int(1)}), "BattleField Airformdata"},
      {"air group", Cat({{23, 80, 2, 26}, {36}, Int(1)}), "BattleField Airformgroup"},
      {"air data group", Cat({{23, 27, 92, 80, 2, 48}, {39}, Int(1)}), "BattleField Airformdata"},
      {"block", Cat({{21, 80, 2, 24}, {25, 49}, Int(6)}), "BattleField top level"},
      {"route", Cat({{24, 80, 2, 25}, {28, 54}, Int(1)}), "BattleField mid level"},
      {"waypoint", Cat({{24, 28, 80, 2, 57}, {54}, Int(1)}), "BattleField mid level"},
      {"position", Cat({{25, 30, 80, 2, 54}, {42}, Int(1)}),
       "Type of symbol not valid in BattleField constructposition"},
      {"X reused", Cat({{25, 30, 80, 2, 42}, Int(5), {42}, Int(6)}), "X reused"},
      {"heading reused", Cat({{22, 26, 33, 80, 2, 56}, Int(5), {56}, Int(6)}), "Heading reused"},
      {"hours repeated", Cat({{24, 28, 69, 80, 2, 71}, Int(5), {71}, Int(6)}), "Hours repeated"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without this, a message left by an earlier case could satisfy the check of a later one.
    _Error.ResetForTests();
    LevelRecorder reader;
    // The text after the construct is a probe: if the faulty construct were read too short or too
    // far, the text would no longer start where the reader expects an element.
    const std::vector<UByte> bytes = Field({k.construct, {99, 3, 'e', 'n', 'd'}});
    Load(reader, bytes);
    EXPECT_TRUE(Reported(k.message)) << _Error.CollectedText();
    EXPECT_TRUE(Reported("File 'BFIELDS\\Persons2'")) << _Error.CollectedText();
    // The construct is read to its end and the text after it is read as the next element.
    EXPECT_EQ(consumed_, bytes.size());
    // The fault does not cost the construct its record: one is made per case, whichever of the
    // four kinds it is.
    EXPECT_EQ(
        reader.items.size() + reader.ground.size() + reader.air.size() + reader.waypoints.size(),
        1u);
  }
}

// Values 1 to 6 come in the air data and 7 in a nested group, which adds to the same slots. The
// first five are kept; 6 and 7 are reported and dropped, but their bytes are still read, so the
// whole stream is consumed.
TEST_F(LevelsTest, AnAirGroupKeepsFiveSlotValues) {
  Writer w;
  w.Code(BFSAVE).Code(BF_AIRGRP).Code(BF_AIRDATA).List(7);
  for (int i = 1; i <= 6; ++i) w.Val(BF_SLOT, i);
  w.Code(BF_AIRGRPGROUP).List(1).Val(BF_SLOT, 7);
  LevelRecorder reader;
  const std::vector<UByte> bytes = w.Bytes();
  Load(reader, bytes);
  EXPECT_TRUE(Reported("Too many values in a battlefield construct"));
  EXPECT_EQ(consumed_, bytes.size());
  ASSERT_EQ(reader.air.size(), 1u);
  ASSERT_EQ(reader.air[0]->slotcount, INFO_SLOT_VALUES);
  EXPECT_TRUE(reader.air[0]->slots[4].Equals(Val(5)));
}

TEST_F(LevelsTest, DeeplyNestedLevelsArePassedOver) {
  // Blocks, routes and air data groups nested past the limit.
  std::vector<UByte> blocks{BFSAVE};
  std::vector<UByte> routes{BFSAVE};
  std::vector<UByte> groups{BFSAVE, 23, 27};
  for (int i = 0; i < 200; ++i) {
    blocks.push_back(21);
    routes.push_back(24);
    // A list of one is written after each code, because a plain value there would be read as the
    // diary key and would not nest.
    groups.insert(groups.end(), {92, 80, 1});
  }
  blocks.insert(blocks.end(), {25, 49, 9, 1});
  routes.insert(routes.end(), {28, 54, 9, 1});
  groups.insert(groups.end(), {39, 9, 1});
  // The nesting is only passed over, so the check is that the limit is reported and the cursor
  // never runs beyond the data.
  for (const auto& bytes : {blocks, routes, groups}) {
    _Error.ResetForTests();
    LevelRecorder reader;
    Load(reader, bytes);
    EXPECT_TRUE(Reported("Battlefield constructs nested too deeply"));
    EXPECT_LE(consumed_, bytes.size());
  }
}

TEST_F(LevelsTest, ARouteNestedOneLevelTooDeepIsPassedOverWithItsWaypointBody) {
  // Routes nested one past the limit, each followed by its waypoint body, then an item: the
  // route that is too deep is passed over with the body after it, and the item is still read.
  std::vector<UByte> route{24, 28, 54, 9, 1};
  // Wraps the route from the inside out. Each pass puts the route so far into a new outer route
  // and adds the waypoint body that must follow a nested route, so kMaxDepth + 1 passes write as
  // many bodies around the innermost route.
  for (int level = 0; level < Persons2::kMaxDepth + 1; ++level) {
    std::vector<UByte> outer{24, 80, 1};
    outer.insert(outer.end(), route.begin(), route.end());
    outer.insert(outer.end(), {54, 9, 2});
    route = outer;
  }
  std::vector<UByte> bytes{BFSAVE, 80, 2};
  bytes.insert(bytes.end(), route.begin(), route.end());
  // An item with shape 7. It can only be read correctly if the skipping stopped at the right byte.
  bytes.insert(bytes.end(), {25, 49, 9, 7});
  LevelRecorder reader;
  Load(reader, bytes);
  EXPECT_TRUE(Reported("Battlefield constructs nested too deeply"));
  // This message would appear if the body after the skipped route were left behind and its code
  // taken for an element of the route around it.
  EXPECT_FALSE(Reported("BattleField mid level")) << _Error.CollectedText();
  EXPECT_EQ(consumed_, bytes.size());
  // The body after every nested route that was read is a waypoint of its own.
  EXPECT_EQ(reader.waypoints.size(), static_cast<size_t>(Persons2::kMaxDepth));
  ASSERT_EQ(reader.items.size(), 1u);
  EXPECT_TRUE(reader.items[0]->shape.Equals(Val(7)));
}

TEST_F(LevelsTest, AStreamCutInsideALevelMakesNothingHalfRead) {
  Writer w;
  w.Code(BFSAVE).List(2).Code(BF_GRNDGRP).List(2).Code(BF_ROUTE).List(2);
  w.Code(BF_WAYPOINT).Val(BF_ACTION, 1).Code(BF_WAYPOINT).Val(BF_ACTION, 2);
  w.Tokens(APosition()).Code(BF_ITEM).Val(BF_SHAPE, 4);
  const std::vector<UByte> whole = w.Bytes();
  // The item (7 bytes) is last; the group ends just before it.
  const size_t groupEnd = whole.size() - 7;
  // Tries every proper prefix, from no bytes at all to one byte short, so each kind of element is
  // cut at each of its bytes. The whole stream is left out, since every pass expects the report of
  // a cut.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    _Error.ResetForTests();
    LevelRecorder reader;
    Load(reader, std::vector<UByte>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    EXPECT_LE(consumed_, cut);
    EXPECT_TRUE(Reported("Battlefield data ends inside a construct"));
    // Only constructs read whole are made.
    EXPECT_TRUE(reader.items.empty());
    // At groupEnd the group is complete and only the item is missing, so from there on the group
    // is made; one byte earlier its position is still cut.
    EXPECT_EQ(reader.ground.size(), cut >= groupEnd ? 1u : 0u);
    // Waypoints are made while their group is still being read, so a cut in the group's position
    // leaves both of them without a ground group.
    EXPECT_LE(reader.waypoints.size(), 2u);
  }
}

}  // namespace
