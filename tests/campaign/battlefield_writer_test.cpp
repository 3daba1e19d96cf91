// The battlefield writer: the bytes of packages, routes, waypoints and air groups; what it writes
// read back through the battlefield reader; the numbered package files; and the refusals of
// what a one-byte count cannot hold.

#include "campaign/battlefield_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "campaign/war_stats.h"
#include "core/dir_table.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"
#include "world/bf_codes.h"
#include "world/bf_cursor.h"
#include "world/bf_stream.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"

namespace {

using namespace exprs;

// The two units the fixture registers. Tests rely on their entries in Node_Data: an air group
// written without a position takes the unit's airfield field, and aircraft booked as taken off are
// counted under the unit's aircraft type.
constexpr UByte kSquadron = 64;
constexpr UByte kGruppe = 160;
constexpr SLong kSquadronType = 3;
constexpr SLong kGruppeType = 9;
constexpr UWord kSquadronField = 0x3980;
constexpr UWord kGruppeField = 0x3990;
constexpr UniqueID kPlace = 0x2A10;

// Keeps every record the make steps receive.
class Recorder : public Persons2 {
 public:
  // A null, zero-length source is enough here, because the one test that reads anything passes the
  // reader its own cursor over bytes in memory.
  Recorder() : Persons2(nullptr, 0) {}

  void make_airgrp(InfoAirGrp& info) override {
    // The record is moved out of the reader's hands into a heap copy, so its expressions can still
    // be examined after the load has returned.
    air.push_back(std::make_unique<InfoAirGrp>(std::move(info)));
  }
  UniqueID make_waypoint(InfoWaypoint& info) override {
    // The uid has to be taken before the move on the next line, which hands the record's
    // expressions over to the stored copy.
    const SLong uid = info.uid.Value();
    waypoints.push_back(std::make_unique<InfoWaypoint>(std::move(info)));
    return static_cast<UniqueID>(uid);
  }

  std::vector<std::unique_ptr<InfoAirGrp>> air;
  std::vector<std::unique_ptr<InfoWaypoint>> waypoints;
};

// One decoded entry of an air group's data list: the code byte and the constant behind it.
// DataElements builds these, and Codes and ValueOf search them.
struct Element {
  UByte code;
  SLong value;
};

class BattlefieldWriterTest : public WorldTestBase {
 protected:
  void SetUp() override {
    WorldTestBase::SetUp();
    ActivateUIDTable();
    // WriteAirGroup looks the squad's unit number up among these entries, so a squad with an
    // unregistered number has no airfield or type from here. One test does use such a number, 170,
    // and checks only its slot.
    Node_Data.squadrons.push_back(
        Squadron{.number = kSquadron, .aircraftType = kSquadronType, .airfield = kSquadronField});
    Node_Data.squadrons.push_back(
        Squadron{.number = kGruppe, .aircraftType = kGruppeType, .airfield = kGruppeField});
  }
  void TearDown() override {
    // The table points into the records, which go with the fixture.
    for (const auto& wp : waypoints_) ClearUIDEntry(wp->UID());
    for (const auto& g : groups_) ClearUIDEntry(g->UID());
    WorldTestBase::TearDown();
  }

  // A waypoint record under uid, placed on an item, linked on to next.
  InfoWaypoint& AddWaypoint(UniqueID uid, UniqueID next) {
    // The UID table keeps plain pointers, so each record lives in its own heap allocation. The
    // vector may grow and move its owners, yet the records, and the references handed to tests,
    // stay where they are.
    auto& wp = waypoints_.emplace_back(std::make_unique<InfoWaypoint>(0));
    // The number goes in twice: uniqueID is the key under which the UID table finds the record,
    // while uid is the expression that WriteWaypoint puts out as element 63.
    wp->uniqueID.count = uid;
    wp->uid = Val(uid);
    wp->position.MakeUIDPosition(kPlace);
    wp->next = next;
    EXPECT_TRUE(SetUIDEntry(wp.get()));
    return *wp;
  }
  // A chain of count waypoints numbered from first; the last links to last's next.
  void AddRoute(UniqueID first, int count, UniqueID after = 0) {
    // AddRoute(0x101, 3) links 0x101 to 0x102 to 0x103 and then to after. The default of 0 ends
    // the chain; an after that lies inside the chain closes a ring.
    for (int i = 0; i < count; ++i) {
      const UniqueID uid = static_cast<UniqueID>(first + i);
      AddWaypoint(uid, i + 1 < count ? static_cast<UniqueID>(uid + 1) : after);
    }
  }
  // An air group record under uid with nothing set.
  InfoAirGrp& AddGroup(UniqueID uid) {
    auto& g = groups_.emplace_back(std::make_unique<InfoAirGrp>(0));
    // Only the table key is set. Route, position, weapons, leader and the rest stay at their
    // defaults, so a test sees exactly which elements an unset field yields.
    g->uniqueID.count = uid;
    EXPECT_TRUE(SetUIDEntry(g.get()));
    return *g;
  }
  // A squad of the unit led by the air group leader, with a record for the group.
  PackageSquad& AddSquad(Package& p, UWord leader, UByte unit, UByte role = 9) {
    // A leader that already has a record keeps it, so tests that loop over cases can free the
    // squads and add the same leader again without entering a second record under one uid.
    if (AirGroupOf(leader) == nullptr) AddGroup(leader);
    PackageSquad& s = *p.squads.Add(leader);
    s.squadNum = unit;
    s.role = role;
    // Two counts share this byte. The high four bits are the aircraft in the air, which the air
    // group's count element shows, and the low four are what gets booked as taken off: 0x35 gives
    // 3 and 5, and 0x03 means none in the air.
    s.aircraft = 0x33;
    // Any link other than -1 marks a squad that the diary already knows. Tests of the booking set
    // -1 by hand.
    s.diaryLink = 7;
    // The settings element carries the range in whole hundred thousands above a low byte of 32:
    // 450000 gives 4, hence 4 * 256 + 32.
    s.range = 450000;
    return s;
  }
  InfoAirGrp* AirGroupOf(UniqueID uid) {
    // A plain search of the fixture's own records, independent of the UID table. It yields null
    // for a leader that was put into a package without AddGroup.
    for (auto& g : groups_) {
      if (g->UID() == uid) return g.get();
    }
    return nullptr;
  }
  // A package in use with its route's first waypoint.
  Package& ActivePackage(int n, ULong route) {
    Package& p = Campaign_Packages.pack[static_cast<size_t>(n)];
    // Both the status and the waypoint count must be nonzero for a package to be written out.
    // Tests clear one or the other to take it out of use.
    p.status = 9;
    p.numWaypoints = 1;
    p.route = route;
    return p;
  }

  std::vector<std::unique_ptr<InfoWaypoint>> waypoints_;
  std::vector<std::unique_ptr<InfoAirGrp>> groups_;
};

template <class F>
std::vector<UByte> Written(F&& write) {
  // The stream has no file name and gathers its bytes in memory. A writer that refuses before its
  // first byte therefore shows up as an empty vector.
  BOStream out;
  write(out);
  return out.Bytes();
}

std::vector<UByte> Slice(const std::vector<UByte>& b, size_t from, size_t n) {
  // There is no range check: from + n must not exceed the size, and callers that subtract from
  // b.size() must know that enough bytes are there.
  return std::vector<UByte>(b.begin() + static_cast<long>(from),
                            b.begin() + static_cast<long>(from + n));
}

SLong Long(const std::vector<UByte>& b, size_t at) {
  // The low byte comes first: 10 0E 00 00 in hex is 0x0E10, or 3600. Each byte is widened to
  // unsigned before the shift so that a high top byte cannot run into a sign bit; the final cast
  // restores negative values such as -3.
  return static_cast<SLong>(static_cast<ULong>(b[at]) | static_cast<ULong>(b[at + 1]) << 8 |
                            static_cast<ULong>(b[at + 2]) << 16 |
                            static_cast<ULong>(b[at + 3]) << 24);
}

// The elements of the air data list (27) that an air group's bytes end with; an angles element
// is given as code 33 and value 0. Every value must be a constant.
std::vector<Element> DataElements(const std::vector<UByte>& b, const InfoAirGrp& g) {
  // Skips what precedes the list. The count and the skill word take 6 bytes each (a code, BF_INT
  // and four value bytes), the position's tokens include their own code, the formation has one
  // code byte before its tokens, and the start waypoint takes 6 more. The group must already hold
  // the position that was written, so this runs after WriteAirGroup.
  size_t at = 12 + Tokens(g.position).size() + 1 + Tokens(g.formation).size() + 6;
  EXPECT_GT(b.size(), at + 3);
  // A failed EXPECT does not stop the function, so this return is what keeps the reads below
  // inside the buffer.
  if (b.size() <= at + 3) return {};
  EXPECT_EQ(b[at], BF_AIRDATA);
  EXPECT_EQ(b[at + 1], BF_LIST_PREFIX);
  const int count = b[at + 2];
  at += 3;
  std::vector<Element> out;
  for (int i = 0; i < count && at < b.size(); ++i) {
    const UByte code = b[at];
    if (code == BF_ANGLES) {
      out.push_back({code, 0});
      // The angles element is 21 bytes long: a three-byte list header, then for pitch and for
      // bearing a four-byte code word and a five-byte constant. It counts as a single element of
      // the data list.
      at += 3 + 4 + 5 + 4 + 5;
      continue;
    }
    EXPECT_EQ(b[at + 1], BF_INT) << "element " << i;
    out.push_back({code, Long(b, at + 2)});
    at += 6;
  }
  // Ending exactly on the last byte proves two things at once: the count byte matches the elements
  // present, and nothing follows the data list.
  EXPECT_EQ(at, b.size());
  return out;
}

// The item a position stands on.
SLong LocationOf(const ExprHolder& position) {
  // The cast gives null when the holder has no world expression. That is reported as a failure,
  // and 0 is returned so that the caller's comparison can still run.
  const WorldExpr* w = ExprAs<WorldExpr>(position.GetExpr());
  EXPECT_NE(w, nullptr);
  return w == nullptr ? 0 : w->location.Value();
}

std::vector<UByte> Codes(const std::vector<Element>& elements) {
  std::vector<UByte> out;
  for (const Element& e : elements) out.push_back(e.code);
  return out;
}

// The value of the first element with the code, or of the n-th such.
SLong ValueOf(const std::vector<Element>& elements, UByte code, int nth = 0) {
  for (const Element& e : elements) {
    // The counter drops only on a matching code, since the right side of && is skipped otherwise.
    // With nth 1 the first BF_WEAPONS lowers it to 0 and the second is returned.
    if (e.code == code && nth-- == 0) return e.value;
  }
  ADD_FAILURE() << "no element " << int(code);
  return 0;
}

// --- Waypoints ---

TEST_F(BattlefieldWriterTest, AWaypointWithOnlyAPositionIsOneElement) {
  InfoWaypoint wp(0);
  wp.position.MakeUIDPosition(kPlace);
  const std::vector<UByte> b = Written([&](BOStream& o) { WriteWaypoint(wp, o); });
  // A waypoint starts with its code, the list prefix and the number of elements, so a lone
  // position gives a count of 1. Fields that are not set take neither a byte nor a place in the
  // count.
  EXPECT_EQ(b, Cat({{28, 80, 1}, Tokens(wp.position)}));
  EXPECT_EQ(b[3], BF_POSITION);
}

TEST_F(BattlefieldWriterTest, AWaypointTargetIsWrittenOnlyAsAnExpressionOrAboveTheSpecialPlaces) {
  struct Case {
    const char* what;
    ExprHolder target;
    bool written;
  };
  // The limit for constants lies between 0x1300, which is left out, and 0x1301, which is written.
  // An expression such as Uid(Glob(3)) has no constant to compare and goes out regardless.
  Case cases[] = {
      {"constant 0x1234", Val(0x1234), false}, {"constant 0x1300", Val(0x1300), false},
      {"constant 0x1301", Val(0x1301), true},  {"unset", None(), false},
      {"expression", Uid(Glob(3)), true},
  };
  for (Case& c : cases) {
    InfoWaypoint wp(0);
    wp.position.MakeUIDPosition(kPlace);
    wp.target = std::move(c.target);
    const std::vector<UByte> b = Written([&](BOStream& o) { WriteWaypoint(wp, o); });
    // A written target raises the count to 2 and stands before the position, so both the header
    // and the order change with it.
    if (c.written) {
      EXPECT_EQ(b, Cat({{28, 80, 2, 29}, Tokens(wp.target), Tokens(wp.position)})) << c.what;
    } else {
      EXPECT_EQ(b, Cat({{28, 80, 1}, Tokens(wp.position)})) << c.what;
    }
  }
}

TEST_F(BattlefieldWriterTest, AWaypointWritesItsSetElementsInOrderWithTheTimeAsSeconds) {
  InfoWaypoint wp(0);
  wp.uid = Val(0x120);
  wp.value74 = Val(5);
  // Nothing of this value may appear in the bytes below: the time element holds the 3600 from secs
  // and no hours part.
  wp.hours = Val(10);  // the campaign keeps the time in seconds alone
  wp.secs = Val(3600);
  wp.position.MakeUIDPosition(kPlace);
  wp.action = Val(2);
  wp.range = Val(40);
  wp.rangekind = 1;
  wp.role = Val(6);
  wp.element = Val(1);
  wp.squad = Val(2);
  wp.group = Val(3);
  const std::vector<UByte> b = Written([&](BOStream& o) { WriteWaypoint(wp, o); });
  // The count is 10 for eleven set expressions, because hours is dropped. Codes 69 and 73 together
  // form one time element around the seconds. A range with rangekind 1 has code 91.
  EXPECT_EQ(b, Cat({{28, 80, 10, 63},
                    Int(0x120),
                    {74},
                    Int(5),
                    {69, 73},
                    Int(3600),
                    Tokens(wp.position),
                    {54},
                    Int(2),
                    {91},
                    Int(40),
                    {104},
                    Int(6),
                    {101},
                    Int(1),
                    {102},
                    Int(2),
                    {103},
                    Int(3)}));

  // A distance range is code 58; a waypoint without a position leaves it out.
  InfoWaypoint bare(0);
  bare.range = Val(9);
  EXPECT_EQ(Written([&](BOStream& o) { WriteWaypoint(bare, o); }), Cat({{28, 80, 1, 58}, Int(9)}));
}

// --- Routes ---

TEST_F(BattlefieldWriterTest, ARouteWritesItsWaypointsAlongTheNextLinks) {
  AddRoute(0x101, 3);
  const std::vector<UByte> b = Written([](BOStream& o) { EXPECT_TRUE(WriteRoute(0x101, o)); });
  std::vector<UByte> expected{24, 80, 3};
  // The expected bytes are built with WriteWaypoint itself, so this test pins the header, the
  // order and the absence of anything between waypoints, while the waypoint tests above pin the
  // content.
  for (int i = 0; i < 3; ++i) {
    const std::vector<UByte> wp = Written([&](BOStream& o) { WriteWaypoint(*waypoints_[i], o); });
    expected.insert(expected.end(), wp.begin(), wp.end());
  }
  EXPECT_EQ(b, expected);
  // Route 0 means no route. It is valid and gives an empty list with a true result, unlike a
  // refusal, which gives false and no bytes.
  EXPECT_EQ(Written([](BOStream& o) { EXPECT_TRUE(WriteRoute(0, o)); }),
            (std::vector<UByte>{24, 80, 0}));
}

TEST_F(BattlefieldWriterTest, ARouteTheCountByteCannotHoldIsRefusedWhole) {
  // The chain runs from 0x101 to 0x1FF, which is 255 waypoints and the most that one count byte
  // can state.
  AddRoute(0x101, 255);
  const std::vector<UByte> full = Written([](BOStream& o) { EXPECT_TRUE(WriteRoute(0x101, o)); });
  EXPECT_EQ(full[2], 255);
  EXPECT_FALSE(_Error.WarningFlag());

  // One more waypoint would wrap the count to 0 and leave 256 waypoints behind it.
  AddWaypoint(0x300, 0x101);
  // The length has to be known before the header goes out, since a refused route must leave the
  // stream untouched for the caller.
  EXPECT_TRUE(Written([](BOStream& o) { EXPECT_FALSE(WriteRoute(0x300, o)); }).empty());
  EXPECT_TRUE(_Error.WarningFlag());
}

TEST_F(BattlefieldWriterTest, ARouteThatRunsInARingIsRefused) {
  // The chain runs 0x101, 0x102, 0x103 and back to 0x102. The start is not part of the ring, so a
  // check that only waits for the first waypoint to come round again would never end.
  AddRoute(0x101, 3, 0x102);
  EXPECT_TRUE(Written([](BOStream& o) { EXPECT_FALSE(WriteRoute(0x101, o)); }).empty());
  EXPECT_NE(_Error.CollectedText().find("ring"), std::string::npos);
}

// --- Air groups ---

TEST_F(BattlefieldWriterTest, AnAirGroupWritesNineDataElementsWithoutHeadingTargetOrMovecode) {
  Package& p = ActivePackage(0, 0x101);
  AddRoute(0x101, 3);
  PackageSquad& s = AddSquad(p, 0x1200, kSquadron, 2);
  InfoAirGrp& g = *AirGroupOf(0x1200);
  g.formation = Val(4);
  g.type = Val(kSquadron);
  g.weapons = Val(2);
  // The options form the high byte of the skill word and the role the low byte: 0x84 and 2 give
  // the 0x8402 expected below.
  s.options = 0x84;
  s.diaryLink = 77;
  s.target = -3;
  // The group has no route of its own, so this waypoint decides the start. One waypoint, 0x101,
  // comes before it, which gives the start value 1.
  s.takeOffWP = 0x102;

  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0x101, o)); });
  // Count in the air, skill word, the home airfield, formation, start waypoint.
  EXPECT_EQ(LocationOf(g.position), kSquadronField);
  EXPECT_EQ(Slice(b, 0, 12), Cat({{36}, Int(3), {51}, Int(0x8402)}));
  size_t at = 12;
  EXPECT_EQ(Slice(b, at, Tokens(g.position).size()), Tokens(g.position));
  at += Tokens(g.position).size();
  EXPECT_EQ(Slice(b, at, 12), Cat({{52}, Int(4), {28}, Int(1)}));

  const std::vector<Element> data = DataElements(b, g);
  // Code 96 appears twice. The first is worked out from the squad's role and status, the second is
  // the group's own weapons value, so ValueOf needs its index to tell them apart.
  EXPECT_EQ(Codes(data), (std::vector<UByte>{75, 96, 63, 48, 50, 96, 92, 104, 37}));
  EXPECT_EQ(ValueOf(data, BF_SLOT), 0);
  EXPECT_EQ(ValueOf(data, BF_WEAPONS, 0), 1);
  EXPECT_EQ(ValueOf(data, BF_OWNUID), 0x1200);
  EXPECT_EQ(ValueOf(data, BF_NATIONALITY), 1);
  EXPECT_EQ(ValueOf(data, BF_TYPE), kSquadron);
  EXPECT_EQ(ValueOf(data, BF_WEAPONS, 1), 2);
  EXPECT_EQ(ValueOf(data, BF_AIRGRPGROUP), 77);
  // The squad's target goes out under the role code and keeps its sign. The squad's role itself
  // sits in the skill word.
  EXPECT_EQ(ValueOf(data, BF_ROLE), -3);
  EXPECT_EQ(ValueOf(data, BF_SETTINGS), 4 * 256 + 32);
}

TEST_F(BattlefieldWriterTest, HeadingTargetAndMovecodeAddTheirElements) {
  Package& p = ActivePackage(0, 0);
  PackageSquad& s = AddSquad(p, 0x1200, kSquadron);
  InfoAirGrp& g = *AirGroupOf(0x1200);
  // The last two arguments are bearing and pitch, in that order, while the bytes carry pitch
  // first: 0x100 comes before 0x4000.
  g.heading = Rot(None(), None(), 0, Val(0x4000), Val(0x100));
  g.target = Val(0x2A20);
  g.movecode = Val(11);
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
  const std::vector<Element> data = DataElements(b, g);
  // The heading goes in front of the nine usual elements, and the target and movecode go behind
  // them, which makes twelve.
  EXPECT_EQ(Codes(data), (std::vector<UByte>{33, 75, 96, 63, 48, 50, 96, 92, 104, 37, 29, 53}));
  EXPECT_EQ(ValueOf(data, BF_UID), 0x2A20);
  EXPECT_EQ(ValueOf(data, BF_MOVECODE), 11);
  // The angles: pitch, then bearing, each behind its code as a 32-bit word.
  const std::vector<UByte> angles{33, 80, 2, 60, 0, 0, 0, 8,    0, 1, 0,
                                  0,  56, 0, 0,  0, 8, 0, 0x40, 0, 0};
  // Counted from the end: 3 bytes of list header, 21 of angles and eleven 6-byte elements.
  // Skipping the first 3 of this slice leaves the angles alone.
  const std::vector<UByte> tail = Slice(b, b.size() - (3 + 21 + 11 * 6), 3 + 21);
  EXPECT_EQ(Slice(tail, 3, 21), angles);

  // A target of 0 is no target.
  g.target = Val(0);
  const std::vector<UByte> again =
      Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
  // Twelve elements less the target leave eleven; the heading and the movecode are still there.
  EXPECT_EQ(DataElements(again, g).size(), 11u);
}

TEST_F(BattlefieldWriterTest, AHeadingAlongAnInterceptWritesItsOwnPitchAndBearing) {
  Package& p = ActivePackage(0, 0);
  PackageSquad& s = AddSquad(p, 0x1200, kSquadron);
  InfoAirGrp& g = *AirGroupOf(0x1200);
  // The intercept comes first among the rotation's parameters; the range is not an angle.
  g.heading = Rot(Icpt(Uid(Val(0x2A10)), Uid(Val(0x2A20))), Val(5000), 0, Val(0x4000), Val(0x100));
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
  const std::vector<UByte> angles{33, 80, 2, 60, 0, 0, 0, 8,    0, 1, 0,
                                  0,  56, 0, 0,  0, 8, 0, 0x40, 0, 0};
  // With no target or movecode, nine 6-byte elements follow the angles. The expected bytes equal
  // those of the plain heading above, so neither the intercept nor the 5000 leaks into them.
  EXPECT_EQ(Slice(b, b.size() - (21 + 9 * 6), 21), angles);
}

TEST_F(BattlefieldWriterTest, ANegativeRangeWritesTheBaseSettingsAndIsLeftAtZero) {
  Package& p = ActivePackage(0, 0);
  PackageSquad& s = AddSquad(p, 0x1200, kSquadron);
  s.range = -5;
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
  EXPECT_EQ(ValueOf(DataElements(b, *AirGroupOf(0x1200)), BF_SETTINGS), 32);
  // Writing changes the squad as well: the negative range is reset in the package, not merely
  // treated as 0 in the output.
  EXPECT_EQ(s.range, 0);
}

TEST_F(BattlefieldWriterTest, CountFirstWeaponLoadAndSideFollowTheSquad) {
  struct Case {
    UByte role;
    UByte status;
    SLong count;
    SLong firstLoad;
    SLong side;
  };
  // The unit is kGruppe in every row, yet the first row expects side 1, so the side follows the
  // role and not the unit number. The count comes from the high half of the aircraft byte, 3,
  // until status 23 brings it to 0.
  const Case cases[] = {
      {2, 13, 3, 1, 1},   // an RAF squadron
      {9, 16, 3, 0, 2},   // a bomber role before take-off: no load yet
      {10, 16, 3, 1, 2},  // role 10 is loaded from the start
      {15, 17, 3, 1, 2},  // loaded once under way
      {9, 23, 0, 1, 2},   // finished: none in the air
  };
  for (const Case& c : cases) {
    Package& p = ActivePackage(0, 0);
    // The squad list starts afresh for each row, but the air group record is reused and keeps the
    // airfield position that the first write gave it.
    p.squads.Free();
    PackageSquad& s = AddSquad(p, 0x1200, kGruppe, c.role);
    s.status = c.status;
    const std::vector<UByte> b =
        Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
    EXPECT_EQ(Long(b, 2), c.count) << int(c.role) << "/" << int(c.status);
    const std::vector<Element> data = DataElements(b, *AirGroupOf(0x1200));
    EXPECT_EQ(ValueOf(data, BF_WEAPONS), c.firstLoad) << int(c.role) << "/" << int(c.status);
    EXPECT_EQ(ValueOf(data, BF_NATIONALITY), c.side) << int(c.role);
  }
}

TEST_F(BattlefieldWriterTest, StartWaypointCountsTheWaypointsBeforeTheGroupsFirst) {
  AddRoute(0x101, 3);
  Package& p = ActivePackage(0, 0x101);
  PackageSquad& s = AddSquad(p, 0x1200, kSquadron);
  InfoAirGrp& g = *AirGroupOf(0x1200);
  struct Case {
    SLong route;
    UWord takeOff;
    SLong start;
  };
  // The group's route wins over the take-off waypoint when it is set, as the third row shows:
  // 0x101 gives 0 although 0x103 would give 2. A waypoint that is not found leaves the count at
  // the length of the chain, 3.
  const Case cases[] = {
      {0x102, 0x101, 1},  // the group's own route
      {0, 0x103, 2},      // else the squad's take-off waypoint
      {0x101, 0x103, 0},
      {0x150, 0, 3},  // not on the route: the whole chain
  };
  for (const Case& c : cases) {
    g.route = c.route;
    s.takeOffWP = c.takeOff;
    const std::vector<UByte> b =
        Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0x101, o)); });
    // The formation was never set here but is still written as a 6-byte element, so the start
    // waypoint always follows at this fixed distance from the position.
    const size_t at = 12 + Tokens(g.position).size() + 6;
    EXPECT_EQ(b[at], BF_WAYPOINT);
    EXPECT_EQ(Long(b, at + 2), c.start) << c.route;
  }
}

TEST_F(BattlefieldWriterTest, SlotValuesNumberGruppenAndTheFirstSquadronsMissingAircraft) {
  Package& p = ActivePackage(0, 0);
  // Three squads of one Gruppe and one of another: 0, 4, 8 within the Gruppe.
  AddSquad(p, 0x1200, kGruppe);
  AddSquad(p, 0x1201, 170);
  AddSquad(p, 0x1202, kGruppe);
  AddSquad(p, 0x1203, kGruppe);
  // Each earlier squad with the same unit number adds 4. The squad of unit 170 in between starts
  // at 0 and does not advance the count of the first Gruppe, so the third entry gets 4 and not 8.
  const SLong expected[] = {0, 0, 4, 8};
  for (int i = 0; i < 4; ++i) {
    PackageSquad& s = p.squads.Entry(i);
    const std::vector<UByte> b =
        Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
    EXPECT_EQ(ValueOf(DataElements(b, *AirGroupOf(s.leader)), BF_SLOT), expected[i]) << i;
  }

  // A single squadron: three mask bits to a group, counted while they are all clear.
  struct Case {
    ULong mask;
    SLong slot;
  };
  // Counting goes up from the lowest three bits. 0x38 is bits 3 to 5, so one clear group precedes
  // it; 0x100 is bit 8 alone, which lies in the third group and gives 2; 0xE00 has three clear
  // groups below it.
  const Case cases[] = {
      {0x7, 0},   {0x38, 1},  {0x1C0, 2},
      {0x100, 2}, {0xE00, 3}, {0x10000, 0},  // nothing in the low 16 bits: no group ends the count
      {0, 0},
  };
  for (const Case& c : cases) {
    Package& q = Campaign_Packages.pack[1];
    q.squads.Free();
    PackageSquad& s = AddSquad(q, 0x1210, kSquadron);
    // The mask belongs to the package's squad list and not to a squad, so it is set after Free and
    // AddSquad have rebuilt the list.
    ASSERT_TRUE(q.squads.SetStoredMask(c.mask));
    const std::vector<UByte> b =
        Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(q, s, 0, o)); });
    EXPECT_EQ(ValueOf(DataElements(b, *AirGroupOf(0x1210)), BF_SLOT), c.slot) << c.mask;
  }

  // A later squadron entry has slot 0.
  Package& r = Campaign_Packages.pack[2];
  AddSquad(r, 0x1220, kSquadron);
  PackageSquad& second = AddSquad(r, 0x1221, kSquadron);
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(r, second, 0, o)); });
  // Only the first entry of a package reads the mask. The rule of 4 per earlier squad is for
  // Gruppen and does not apply to this second squadron either.
  EXPECT_EQ(ValueOf(DataElements(b, *AirGroupOf(0x1221)), BF_SLOT), 0);
}

TEST_F(BattlefieldWriterTest, AGroupWithAPositionKeepsItAndOneWithoutARecordIsRefused) {
  Package& p = ActivePackage(0, 0);
  PackageSquad& s = AddSquad(p, 0x1200, kGruppe);
  InfoAirGrp& g = *AirGroupOf(0x1200);
  g.position.MakeUIDPosition(0x2A30);
  Written([&](BOStream& o) { EXPECT_TRUE(WriteAirGroup(p, s, 0, o)); });
  EXPECT_EQ(LocationOf(g.position), 0x2A30);

  // Added straight to the list, bypassing AddSquad, so that no air group record exists for this
  // leader.
  PackageSquad& lost = *p.squads.Add(0x1250);
  EXPECT_TRUE(Written([&](BOStream& o) { EXPECT_FALSE(WriteAirGroup(p, lost, 0, o)); }).empty());
  EXPECT_TRUE(_Error.WarningFlag());
}

// --- Package battlefields ---

TEST_F(BattlefieldWriterTest, OneSquadWritesItsAirGroupWithTheRoute) {
  AddRoute(0x101, 2);
  Package& p = ActivePackage(0, 0x101);
  PackageSquad& s = AddSquad(p, 0x1200, kSquadron);
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WritePackageBattlefield(p, o)); });
  const std::vector<UByte> route = Written([](BOStream& o) { WriteRoute(0x101, o); });
  const std::vector<UByte> group = Written([&](BOStream& o) { WriteAirGroup(p, s, 0x101, o); });
  // The top level, code 20, counts the groups. Each group, code 23, has 7 elements here: route,
  // count, skill word, position, formation, start waypoint and data list.
  EXPECT_EQ(b, Cat({{20, 80, 1, 23, 80, 7}, route, group}));
}

TEST_F(BattlefieldWriterTest, LaterSquadsShareTheRouteAndNameTheirLeader) {
  AddRoute(0x101, 2);
  Package& p = ActivePackage(0, 0x101);
  AddSquad(p, 0x1200, kSquadron);
  AddSquad(p, 0x1201, kSquadron);
  AddSquad(p, 0x1202, kSquadron);
  AirGroupOf(0x1202)->leader = Val(0x2B00);  // a leader outside the package band
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WritePackageBattlefield(p, o)); });
  const std::vector<UByte> route = Written([](BOStream& o) { WriteRoute(0x101, o); });
  auto group = [&](PackageSquad& s) {
    return Written([&](BOStream& o) { WriteAirGroup(p, s, 0x101, o); });
  };
  // In later groups the leader, code 34, takes the place of the route, so the count remains 7. An
  // unset leader is written as 0, and 0x2B00 goes out as it is because renumbering covers only the
  // package band.
  EXPECT_EQ(b, Cat({{20, 80, 3, 23, 80, 7},
                    route,
                    group(p.squads.Entry(0)),
                    {23, 80, 7, 34},
                    Int(0),
                    group(p.squads.Entry(1)),
                    {23, 80, 7, 34},
                    Int(0x2B00),
                    group(p.squads.Entry(2))}));
}

TEST_F(BattlefieldWriterTest, LeadersAreRenumberedAndOneThatDoesNotFlyIsLeftOut) {
  Package& p = ActivePackage(0, 0);
  AddSquad(p, 0x1205, kSquadron).aircraft = 0x03;  // none in the air: numbered from the top
  AddSquad(p, 0x1207, kSquadron);
  AddSquad(p, 0x1209, kSquadron);
  AirGroupOf(0x1207)->leader = Val(0x1205);
  AirGroupOf(0x1209)->leader = Val(0x1207);
  // Flying groups get new numbers from 0x1200 upwards in order: 0x1207 becomes 0x1200 and 0x1209
  // becomes 0x1201. The bytes compared below must be produced after this step, since they carry
  // the new numbers.
  ASSERT_TRUE(RenumberGroupUIDs(Campaign_Packages, true));
  ASSERT_EQ(RenumberedGroupUID(0x1207), 0x1200u);

  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WritePackageBattlefield(p, o)); });
  auto group = [&](int i) {
    return Written([&](BOStream& o) { WriteAirGroup(p, p.squads.Entry(i), 0, o); });
  };
  const std::vector<UByte> route = Written([](BOStream& o) { WriteRoute(0, o); });
  // The second group's leader, 0x1205, does not fly. Its leader element is dropped altogether, so
  // the group has 6 elements; the third group names its leader by the new number 0x1200.
  EXPECT_EQ(b, Cat({{20, 80, 3, 23, 80, 7},
                    route,
                    group(0),
                    {23, 80, 6},
                    group(1),
                    {23, 80, 7, 34},
                    Int(0x1200),
                    group(2)}));
  EXPECT_EQ(ValueOf(DataElements(group(0), *AirGroupOf(0x1205)), BF_OWNUID), 0x12FF);
  EXPECT_EQ(ValueOf(DataElements(group(2), *AirGroupOf(0x1209)), BF_OWNUID), 0x1201);
}

TEST_F(BattlefieldWriterTest, APackageWithoutSquadsHasAnEmptyTopLevel) {
  Package& p = ActivePackage(0, 0x101);
  // The package has a route number, but with no squads there is no group to carry it, so only the
  // empty top level is written.
  EXPECT_EQ(Written([&](BOStream& o) { EXPECT_TRUE(WritePackageBattlefield(p, o)); }),
            (std::vector<UByte>{20, 80, 0}));
}

TEST_F(BattlefieldWriterTest, WhatIsWrittenReadsBackWithTheSameValues) {
  AddRoute(0x101, 3);
  InfoWaypoint& mid = *waypoints_[1];
  mid.secs = Val(36000);
  mid.target = Glob(4);
  mid.action = Val(3);
  mid.range = Val(25);
  mid.rangekind = 1;
  mid.group = Val(2);
  mid.role = Val(1);
  InfoWaypoint& last = *waypoints_[2];
  last.value74 = Val(180);
  last.target = Val(0x2A40);
  last.squad = Val(1);
  last.element = Val(0);

  Package& p = ActivePackage(0, 0x101);
  PackageSquad& lead = AddSquad(p, 0x1200, kGruppe, 9);
  lead.target = 2;
  lead.takeOffWP = 0x101;
  InfoAirGrp& g = *AirGroupOf(0x1200);
  g.formation = Val(3);
  g.type = Val(kGruppe);
  g.weapons = Val(4);
  g.heading = Rot(None(), None(), 0, Val(0x2000), Val(0x80));
  g.target = Val(0x2A40);
  g.movecode = Val(52);
  PackageSquad& escort = AddSquad(p, 0x1201, kGruppe, 16);
  escort.target = -1;
  escort.range = 1234567;
  escort.diaryLink = -1;
  InfoAirGrp& e = *AirGroupOf(0x1201);
  e.leader = Val(0x1200);
  e.route = 0x102;
  e.position.MakeUIDPosition(0x2A50);

  // Squads that fly keep their order in the package band.
  ASSERT_TRUE(RenumberGroupUIDs(Campaign_Packages, true));
  const std::vector<UByte> b =
      Written([&](BOStream& o) { EXPECT_TRUE(WritePackageBattlefield(p, o)); });
  Recorder r;
  BfCursor c(b);
  r.LoadBattlefieldFromMemory(nullptr, c, 0, 0);
  // No bytes left over means that the reader agrees with the writer on the length of every
  // element; a wrong count or size would leave it short or past the end.
  EXPECT_EQ(c.Remaining(), 0u);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

  ASSERT_EQ(r.waypoints.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const InfoWaypoint& w = *waypoints_[i];
    const InfoWaypoint& read = *r.waypoints[i];
    EXPECT_TRUE(read.uid.Equals(w.uid)) << i;
    EXPECT_EQ(LocationOf(read.position), LocationOf(w.position)) << i;
    EXPECT_TRUE(read.secs.Equals(w.secs)) << i;
    EXPECT_TRUE(read.value74.Equals(w.value74)) << i;
    EXPECT_TRUE(read.action.Equals(w.action)) << i;
    EXPECT_TRUE(read.range.Equals(w.range)) << i;
    EXPECT_EQ(read.rangekind, w.rangekind) << i;
    EXPECT_TRUE(read.role.Equals(w.role)) << i;
    EXPECT_TRUE(read.element.Equals(w.element)) << i;
    EXPECT_TRUE(read.squad.Equals(w.squad)) << i;
    EXPECT_TRUE(read.group.Equals(w.group)) << i;
  }
  EXPECT_TRUE(r.waypoints[1]->target.Equals(mid.target));
  EXPECT_TRUE(r.waypoints[2]->target.Equals(last.target));
  // The bytes of a waypoint hold no links. The reader restores them from the order within the
  // route.
  EXPECT_EQ(r.waypoints[1]->previous, 0x101);

  ASSERT_EQ(r.air.size(), 2u);
  const InfoAirGrp& a = *r.air[0];
  EXPECT_EQ(a.route, 0x101);
  EXPECT_EQ(a.count.Value(), 3);
  // The options were left at 0, so the skill word is the role 9 alone.
  EXPECT_EQ(a.skillword.Value(), 9);
  EXPECT_EQ(LocationOf(a.position), kGruppeField);
  EXPECT_EQ(a.formation.Value(), 3);
  EXPECT_EQ(a.startwaypoint.Value(), 0);
  const RotExpr* rot = ExprAs<RotExpr>(a.heading.GetExpr());
  ASSERT_NE(rot, nullptr);
  EXPECT_EQ(rot->bearing.Value(), 0x2000);
  EXPECT_EQ(rot->pitch.Value(), 0x80);
  EXPECT_EQ(a.slotcount, 1);
  EXPECT_EQ(a.slots[0].Value(), 0);
  EXPECT_EQ(a.uid.Value(), 0x1200);
  EXPECT_EQ(a.nationality.Value(), 2);
  EXPECT_EQ(a.type.Value(), kGruppe);
  EXPECT_EQ(a.weapons.Value(), 4);  // the group's own load replaces the first
  EXPECT_EQ(a.diarykey.Value(), 7);
  EXPECT_EQ(a.role.Value(), 2);
  EXPECT_EQ(a.settings.Value(), 4 * 256 + 32);
  EXPECT_EQ(a.target.Value(), 0x2A40);
  EXPECT_EQ(a.movecode.Value(), 52);
  EXPECT_TRUE(a.leader.IsEmpty());

  const InfoAirGrp& b2 = *r.air[1];
  EXPECT_EQ(b2.route, 0);  // shares the first group's route
  EXPECT_EQ(b2.leader.Value(), 0x1200);
  // The escort's own route begins at 0x102, one waypoint into the shared chain.
  EXPECT_EQ(b2.startwaypoint.Value(), 1);
  EXPECT_EQ(LocationOf(b2.position), 0x2A50);
  // The second squad of the same Gruppe, hence one step of 4.
  EXPECT_EQ(b2.slots[0].Value(), 4);
  EXPECT_EQ(b2.uid.Value(), 0x1201);
  // The group's own load was never set, and its element still replaces the first one on reading.
  // Either form of unset is accepted.
  EXPECT_TRUE(b2.weapons.IsEmpty() || b2.weapons.Value() == EXPR_UNSET);
  EXPECT_EQ(b2.diarykey.Value(), -1);
  EXPECT_EQ(b2.role.Value(), -1);
  // 1234567 holds twelve whole hundred thousands; the remainder is lost in the file.
  EXPECT_EQ(b2.settings.Value(), 12 * 256 + 32);
  EXPECT_TRUE(b2.heading.IsEmpty());
  EXPECT_TRUE(b2.movecode.IsEmpty());
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(BattlefieldWriterTest, ABattlefieldThatCannotBeWrittenWholeIsRefusedForAnEmptyOne) {
  // A route in a ring, more squads than a count byte holds, a squad whose group has no record.
  for (int kind = 0; kind < 3; ++kind) {
    // Packages and errors are cleared for each round, so that a warning found at the end was
    // raised by the round itself.
    Campaign_Packages.ClearAll();
    _Error.ResetForTests();
    Package& p = ActivePackage(0, 0x101);
    if (kind == 0) {
      AddRoute(0x101, 2, 0x101);
      AddSquad(p, 0x1200, kSquadron);
    } else if (kind == 1) {
      const PackageSquad copy = AddSquad(p, 0x1200, kSquadron);
      // 256 entries are one more than the top level's count byte can state.
      p.squads.Entries().resize(256, copy);
    } else {
      AddSquad(p, 0x1200, kSquadron);
      p.squads.Add(0x1260);
    }
    const std::vector<UByte> b =
        Written([&](BOStream& o) { EXPECT_FALSE(WritePackage(p, o)) << kind; });
    // This guards the subtraction below, which would wrap round on a shorter vector.
    ASSERT_GE(b.size(), 3u);
    // The package text comes first in the stream, so only the tail is compared: in place of a
    // partial battlefield stands a complete one with no groups.
    EXPECT_EQ(Slice(b, b.size() - 3, 3), (std::vector<UByte>{20, 80, 0})) << kind;
    EXPECT_TRUE(_Error.WarningFlag()) << kind;
  }
}

TEST_F(BattlefieldWriterTest, APackageNotInUseWritesNoBattlefieldAndAClosedStreamIsReported) {
  Package& p = ActivePackage(0, 0x101);
  AddSquad(p, 0x1200, kSquadron);
  p.numWaypoints = 0;
  const std::vector<UByte> text = Written([&](BOStream& o) { EXPECT_TRUE(WritePackage(p, o)); });
  // Being out of use is not a failure. WritePackage returns true and leaves just the package text,
  // without even an empty top level.
  EXPECT_EQ(text.size(), 0u + Written([&](BOStream& o) { WritePackageText(p, o); }).size());

  BOStream closed(folder_.path() + "/no such folder/pack.bf");
  ASSERT_FALSE(closed.IsOpen());
  EXPECT_FALSE(WritePackage(p, closed));
  EXPECT_TRUE(_Error.WarningFlag());
}

// --- The numbered package files ---

// Directory 0x84 under the data root, named "packs", with slots for the 255 package files.
class PackageFilesTest : public BattlefieldWriterTest {
 protected:
  void SetUp() override {
    BattlefieldWriterTest::SetUp();
    platform::ui::Headless().SetEcho(false);
    // The file manager's question about available memory is answered by a stub, so the tests do
    // not depend on the machine. TearDown removes it again.
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    platform::os::SetDataRoot(root_.path());
    root_.Write("ROOTS.DIR", MakeRootsLine(0x84, 0, "packs"));
    root_.Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    std::vector<std::string> names{"DIR.DIR"};
    // DIR.DIR takes slot 0, so PACKn.BF falls on slot n, and file number 0x8400 + n names it:
    // 0x8403 is PACK3.BF and 0x84FF is PACK255.BF.
    for (int i = 1; i < 256; ++i) names.push_back("PACK" + std::to_string(i) + ".BF");
    const std::vector<UByte> list = MakeBinaryDirList(names);
    root_.Write("packs/DIR.DIR", std::string(list.begin(), list.end()));
    // The root list and the directory list must be on disk before this call, which reads them.
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void TearDown() override {
    File_Man.SetMemoryQuery(nullptr);
    BattlefieldWriterTest::TearDown();
  }

  std::string FileBytes(int n) const {
    // Reads the disk directly and not through File_Man, so the check does not lean on the file
    // manager that took part in the writing.
    return root_.Read("packs/PACK" + std::to_string(n) + ".BF");
  }
  static std::string Str(const std::vector<UByte>& b) { return std::string(b.begin(), b.end()); }

  testsupport::TempFolder root_{"zv_packs"};
};

TEST_F(PackageFilesTest, ActivePackagesBecomeNumberedFilesInPackageOrderAndAreBooked) {
  testsupport::TempFolder types{"zv_writer_types"};
  Vehicle_Manager.BuildDefaultVehicleTypes(types.path());
  AddRoute(0x101, 2);
  Package& first = ActivePackage(3, 0x101);
  PackageSquad& a = AddSquad(first, 0x1200, kSquadron);
  // The -1 marks the package as not yet booked. Its second squad keeps the link 7 from AddSquad
  // and is booked all the same, so the decision is made for the package as a whole.
  a.diaryLink = -1;
  a.aircraft = 0x35;
  AddSquad(first, 0x1201, kGruppe).aircraft = 0x22;
  // Not in use: no status, no battlefield.
  ActivePackage(4, 0x101).status = 0;
  AddSquad(ActivePackage(5, 0x101), 0x1202, kSquadron);
  Campaign_Packages.pack[5].numWaypoints = 0;
  // Booked already: its diary link is set.
  Package& second = ActivePackage(9, 0x101);
  AddSquad(second, 0x1203, kGruppe);

  ASSERT_TRUE(WritePackageBattlefields(Campaign_Packages)) << _Error.CollectedText();
  // Package 3 becomes file 1 and package 9 file 2: skipped packages leave no gap. The comparison
  // bytes are made after the booking, so they match only if the file already holds the new diary
  // links.
  EXPECT_EQ(FileBytes(1), Str(Written([&](BOStream& o) { WritePackage(first, o); })));
  EXPECT_EQ(FileBytes(2), Str(Written([&](BOStream& o) { WritePackage(second, o); })));
  EXPECT_FALSE(File_Man.existnumberedfile(0x8403));

  // Only the package not yet booked counts its squads' aircraft as taken off.
  EXPECT_EQ(WarStats::Counter(kSquadronType, war_stats::TOOK_OFF), 5);
  EXPECT_EQ(WarStats::Counter(kGruppeType, war_stats::TOOK_OFF), 2);
  // The squadron diary enters the package not yet booked: its squads link to their entries.
  EXPECT_NE(SquadDiary::SquadOfRef(first.squads.Entry(0).diaryLink), nullptr);
  // The + 2 turns the two last indexes into entry counts: one entry on each side gives 0 + 0 + 2.
  EXPECT_EQ(SquadDiary::data.rafSquads.last + SquadDiary::data.lwSquads.last + 2, 2);
}

TEST_F(PackageFilesTest, PackagesPastTheLastFileOfTheDirectoryStopWithAnError) {
  // Package n would become file n + 1, so packages 0 to 254 fill the 255 slots and package 255 has
  // none left.
  for (int n = 0; n < 256; ++n) {
    Package& p = ActivePackage(n, 0);
    p.status = 1;  // flown, but left out of the renumbering
    AddSquad(p, static_cast<UWord>(0x1200 + n % 256), kSquadron).diaryLink = -1;
  }
  EXPECT_FALSE(WritePackageBattlefields(Campaign_Packages));
  EXPECT_NE(_Error.CollectedText().find("package 255"), std::string::npos)
      << _Error.CollectedText();
  EXPECT_TRUE(File_Man.existnumberedfile(0x84FF));
  EXPECT_EQ(FileBytes(255),
            Str(Written([&](BOStream& o) { WritePackage(Campaign_Packages.pack[254], o); })));
  // The package not written is not booked either.
  EXPECT_EQ(Campaign_Packages.pack[255].squads.Entry(0).diaryLink, -1);
  // The last package that did get a file is booked, so booking keeps step with the files package
  // by package and is not undone by the later error.
  EXPECT_NE(Campaign_Packages.pack[254].squads.Entry(0).diaryLink, -1);
}

TEST_F(PackageFilesTest, AFileThatDoesNotOpenIsReported) {
  // A package without squads is enough, because the failure comes from opening the file and not
  // from the content.
  ActivePackage(0, 0);
  // The directory's folder goes: its files cannot be made.
  std::filesystem::remove_all(root_.path() + "/packs");
  // File_Man read the directory list during SetUp, so the file number is still known and the
  // failure arises only when the file is to be created.
  EXPECT_FALSE(WritePackageBattlefields(Campaign_Packages));
  EXPECT_NE(_Error.CollectedText().find("cannot be written"), std::string::npos)
      << _Error.CollectedText();
}

}  // namespace
