// The services on group shapes' member lists, over group shapes loaded from files as the program
// loads them: the sample airfield and its buildings, and test groups of huts written beside the
// builtin shapes. A group filled from its flights, replayed member lists, the sector searches,
// the people a hit sends running and the member link rule.

#include "engine3d/group_services.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "engine3d/animation_data.h"
#include "engine3d/builtin_group_shapes.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/crew_exits.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/group_entries.h"
#include "engine3d/group_members.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "support/builtin_shape_tree.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"

namespace {

using builtin_group_shapes::AIRFIELD_SHAPE;
using builtin_group_shapes::HANGAR_SHAPE;
using builtin_group_shapes::HUT_SHAPE;
using builtin_group_shapes::TOWER_SHAPE;

// Test groups: five huts in a row, six places of two flights, two huts.
constexpr ShapeNum kFiveHuts = 300;
constexpr ShapeNum kSixPlaces = 301;
constexpr ShapeNum kTwoHuts = 302;
// A hut and an aircraft (which seats a crew) as one group.
constexpr ShapeNum kHutAndAircraft = 303;
constexpr ShapeNum kAircraftShape = 25;
// A shape number above 511, which a 10-bit field would lose; it answers a one-byte block.
constexpr ShapeNum kHighShape = 700;

struct Placed {
  ShapeNum shape;
  SLong x;
  SWord y;
  SLong z;
  UWord link = 0;
};

std::vector<UByte> GroupFile(const std::vector<Placed>& members) {
  ShapeWriter w;
  w.HeaderByte(shape_header::kKind, 3 << 5).HeaderWord(shape_header::kSize, 500);
  // Each member's one-byte block and its height byte.
  w.HeaderWord(shape_header::kAnimType,
               static_cast<UWord>(-static_cast<SLong>(2 * members.size())));
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw);
  for (const Placed& m : members) {
    w.Op(shape_code::dogroupno).U8(0x80).U16(m.shape).S32(m.x).S16(m.y).S32(m.z).U16(0);
    w.U16(m.link).U8(0).U8(0).U8(0).S32(0).S32(0x7FFFFFFF);
  }
  w.Op(shape_code::doretno);
  return w.Finish();
}

class GroupServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempFolder>("zv_groups");
    testsupport::WriteBuiltinShapes(*folder_);
    std::map<ShapeNum, std::vector<UByte>> files;
    for (ShapeNum s : builtin_group_shapes::Numbers())
      files[s] = builtin_group_shapes::ShapeFile(s);
    files[kFiveHuts] = GroupFile({{HUT_SHAPE, 0, 0, 0},
                                  {HUT_SHAPE, 1000, 0, 0},
                                  {HUT_SHAPE, 2000, 0, 0},
                                  {HUT_SHAPE, 3000, 0, 0},
                                  {HUT_SHAPE, 4000, 0, 0}});
    std::vector<Placed> six(6, Placed{HUT_SHAPE, 0, 0, 0});
    files[kSixPlaces] = GroupFile(six);
    files[kTwoHuts] = GroupFile({{HUT_SHAPE, -500, 0, 0, 0x8123}, {HUT_SHAPE, 500, 0, 0}});
    files[kHutAndAircraft] = GroupFile({{HUT_SHAPE, 0, 0, 0}, {kAircraftShape, 800, 0, 0}});
    files[kHighShape] = builtin_shape_files::PlainShapeFile();
    for (const auto& [shape, bytes] : files) {
      ASSERT_FALSE(bytes.empty()) << shape;
      folder_->Write(builtin_shape_files::ShapePath(shape),
                     std::string(bytes.begin(), bytes.end()));
    }
    Shape_Table.ResetForTests();
    const std::string root = folder_->path() + "/";
    platform::os::SetDataRoot(root);
    platform::os::SetInstallRoot(root);
    File_Man.setup();
  }

  void TearDown() override {
    for (item* it : items_) it->ReleaseAnim();
    group_services::ResetForTests();
  }

  // An item standing at a point with the shape and its block, as the loader makes it.
  template <typename T = HeadingItem>
  T& Make(ShapeNum shape, SLong x, SLong z, SLong y = 0) {
    auto owned = std::make_unique<T>();
    owned->shape = shape;
    owned->World = Coords3D{x, y, z};
    animation_data::AllocAnimData(owned.get());
    T& ref = *owned;
    items_.push_back(owned.get());
    owned_.push_back(
        std::shared_ptr<item>(owned.release(), [](item* p) { delete static_cast<T*>(p); }));
    return ref;
  }

  // Links the items into one sector list, in the order given.
  static item* List(std::initializer_list<item*> items) {
    item* previous = nullptr;
    item* first = nullptr;
    for (item* it : items) {
      it->sectorlink = nullptr;
      if (previous != nullptr) previous->sectorlink = it;
      if (first == nullptr) first = it;
      previous = it;
    }
    return first;
  }

  static std::vector<group_entries::GroupEntry> Entries(ShapeNum shape) {
    std::vector<group_entries::GroupEntry> out;
    const UByte* at = nullptr;
    const UByte* end = nullptr;
    if (!group_entries::GroupMemberList(shape, at, end)) return out;
    group_entries::GroupEntry e;
    while (group_entries::NextGroupMember(at, end, e)) out.push_back(e);
    return out;
  }

  std::unique_ptr<testsupport::TempFolder> folder_;
  std::vector<item*> items_;
  std::vector<std::shared_ptr<item>> owned_;
};

// ---- The sample airfield ----------------------------------------------------------------------

TEST_F(GroupServicesTest, TheAirfieldIsOneGroupOfItsBuildingsWithDistanceBands) {
  const std::vector<group_entries::GroupEntry> entries = Entries(AIRFIELD_SHAPE);
  const auto& members = builtin_group_shapes::AirfieldMembers();
  ASSERT_EQ(entries.size(), members.size());
  EXPECT_EQ(group_members::CountGroupMembers(AIRFIELD_SHAPE), static_cast<SLong>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(entries[i].shape, members[i].shape) << i;
    EXPECT_EQ(entries[i].x, members[i].x) << i;
    EXPECT_EQ(entries[i].z, members[i].z) << i;
    EXPECT_LT(entries[i].nearEnd, entries[i].farEnd) << i;
    // Clear of the runway, which runs north and south through the origin.
    EXPECT_GE(entries[i].x, 15000) << i;
  }
  // The block: each building's byte and its height byte.
  EXPECT_EQ(animation_data::ShapeAnimSize(AIRFIELD_SHAPE), static_cast<SLong>(2 * members.size()));
  // The buildings are single shapes, and the table loads them with the group.
  EXPECT_EQ(group_members::CountGroupMembers(HANGAR_SHAPE), 0);
  Shape_Table.Mark(AIRFIELD_SHAPE);
  Shape_Table.LoadMarkedShapes();
  EXPECT_TRUE(Shape_Table.IsLoaded(HANGAR_SHAPE));
  EXPECT_TRUE(Shape_Table.IsLoaded(TOWER_SHAPE));
  EXPECT_TRUE(Shape_Table.IsLoaded(HUT_SHAPE));
  Shape_Table.UnloadAll();
}

// ---- Filling a group from its flights ---------------------------------------------------------

struct FlightCase {
  const char* name;
  SLong secondX;  // the second aircraft of the first flight, from the group
  std::vector<bool> shown;
};

TEST_F(GroupServicesTest, FillFromFlightsShowsTheAircraftInTheirPlacesAndHidesTheRest) {
  const FlightCase cases[] = {
      // Flight 0 has two aircraft, flight 1 one: its second and third places are hidden.
      {"second flight of one", 3000, {true, true, false, true, false, false}},
      // An aircraft 200001 away in X is hidden; 200000 still shows.
      {"far member", 200001, {true, false, false, true, false, false}},
      {"edge member", 200000, {true, true, false, true, false, false}},
  };
  for (const FlightCase& c : cases) {
    AirStruc group;
    group.shape = kSixPlaces;
    group.World = Coords3D{1000000, 50000, 2000000};
    group.formation = 0x00;
    AirStruc a0, a1, b0;
    a0.formation = 0x00;
    a1.formation = 0x10;
    b0.formation = 0x01;
    a0.World = Coords3D{1000000 + 100, 50000 - 20, 2000000 - 300};
    a1.World = Coords3D{1000000 + c.secondX, 50000, 2000000 + 7};
    b0.World = Coords3D{1000000 - 4000, 50500, 2000000 - 9000};
    a0.follower = &a1;
    a0.fly.nextflight = &b0;
    group.fly.expandedsag = &a0;
    // The block as the group was given it: every place shown, hidden bits to be set.
    std::vector<UByte> block(12, 0);
    block[4] = group_services::HEAD_HIDDEN;
    group_services::FillGroupFromFlights(group, kSixPlaces, kHighShape, 3, block.data(),
                                         block.data() + block.size());
    const std::vector<group_entries::GroupEntry> entries = Entries(kSixPlaces);
    ASSERT_EQ(entries.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ((block[2 * i] & group_services::HEAD_HIDDEN) == 0, c.shown[i]) << c.name << i;
      EXPECT_EQ(entries[i].shape, kHighShape) << c.name << i;
    }
    EXPECT_EQ(entries[0].x, 100);
    EXPECT_EQ(entries[0].y, -20);
    EXPECT_EQ(entries[0].z, -300);
    EXPECT_EQ(entries[1].x, c.secondX);
    EXPECT_EQ(entries[3].x, -4000);
    EXPECT_EQ(entries[3].y, 500);
    EXPECT_EQ(entries[3].z, -9000);
    const ShapeData data = Shape_Table.Get(kSixPlaces);
    EXPECT_EQ(ShapeWord(data.header, shape_header::kSize), group_services::FLIGHT_GROUP_SIZE);
    EXPECT_EQ(ShapeWord(data.header, shape_header::kHalfY), group_services::FLIGHT_GROUP_HALF_Y);
    // The next case starts from the file again.
    Shape_Table.UnloadShape(kSixPlaces);
  }
}

TEST_F(GroupServicesTest, CopyMembersCopiesOperandsWhileBothHaveEntries) {
  group_services::CopyGroupMembers(kTwoHuts, kFiveHuts);
  const auto five = Entries(kFiveHuts);
  EXPECT_EQ(five[0].x, -500);
  EXPECT_EQ(five[1].x, 500);
  EXPECT_EQ(five[2].x, 2000);

  item& from = Make(kTwoHuts, 0, 0);
  item& to = Make(kFiveHuts, 0, 0);
  *from.Anim.At(2) |= group_services::HEAD_HIDDEN;
  Shape_Table.UnloadShape(kFiveHuts);
  group_services::CopyGroupMembersAs(kTwoHuts, kFiveHuts, kHighShape, from.Anim.Data(),
                                     from.Anim.Data() + from.Anim.Size(), to.Anim.Data(),
                                     to.Anim.Data() + to.Anim.Size());
  const auto copied = Entries(kFiveHuts);
  EXPECT_EQ(copied[0].shape, kHighShape);
  EXPECT_EQ(copied[1].shape, kHighShape);
  EXPECT_EQ(copied[2].shape, HUT_SHAPE);
  EXPECT_EQ(copied[1].x, 500);
  EXPECT_EQ(*to.Anim.At(0) & group_services::HEAD_HIDDEN, 0);
  EXPECT_EQ(*to.Anim.At(2) & group_services::HEAD_HIDDEN, group_services::HEAD_HIDDEN);
}

// ---- Replayed member lists --------------------------------------------------------------------

std::vector<UByte> Record(UWord shape, UByte head, SWord y, SLong x, SLong z) {
  std::vector<UByte> r(group_services::MEMBER_RECORD_BYTES);
  r[0] = static_cast<UByte>(shape & 0xff);
  r[1] = static_cast<UByte>(shape >> 8);
  r[2] = head;
  r[3] = static_cast<UByte>(static_cast<UWord>(y) & 0xff);
  r[4] = static_cast<UByte>(static_cast<UWord>(y) >> 8);
  for (int k = 0; k < 4; ++k) {
    r[5 + k] = static_cast<UByte>((static_cast<ULong>(x) >> (8 * k)) & 0xff);
    r[9 + k] = static_cast<UByte>((static_cast<ULong>(z) >> (8 * k)) & 0xff);
  }
  return r;
}

std::vector<UByte> Records(SLong n, SLong base) {
  std::vector<UByte> out;
  for (SLong i = 0; i < n; ++i) {
    const std::vector<UByte> r = Record(kHighShape, static_cast<UByte>(0x10 + i),
                                        static_cast<SWord>(-7 - i), base + 100 * i, -base - i);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

TEST_F(GroupServicesTest, ThreeRecordsOnFiveMembersLeaveTheLastTwo) {
  item& row = Make(kFiveHuts, 0, 0);
  const std::vector<UByte> bytes = Records(3, 90000);
  MemoryByteSource in(bytes.data(), bytes.size());
  ASSERT_TRUE(group_services::LoadGroupMembers(row, 3, in));
  EXPECT_EQ(in.Position(), bytes.size());
  const auto entries = Entries(kFiveHuts);
  for (size_t i = 0; i < 3; ++i) {
    // A shape above 511 comes through whole.
    EXPECT_EQ(entries[i].shape, kHighShape) << i;
    EXPECT_EQ(entries[i].x, 90000 + 100 * static_cast<SLong>(i)) << i;
    EXPECT_EQ(entries[i].y, -7 - static_cast<SLong>(i)) << i;
    EXPECT_EQ(entries[i].z, -90000 - static_cast<SLong>(i)) << i;
    EXPECT_EQ(static_cast<int>(*row.Anim.At(2 * i)), 0x10 + static_cast<int>(i)) << i;
  }
  for (size_t i = 3; i < 5; ++i) {
    EXPECT_EQ(entries[i].shape, HUT_SHAPE) << i;
    EXPECT_EQ(entries[i].x, 1000 * static_cast<SLong>(i)) << i;
    EXPECT_EQ(*row.Anim.At(2 * i), 0) << i;
  }
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(GroupServicesTest, ACountPastTheListIsOutOfStepKeepsWhatWasReadAndStaysInStep) {
  item& pair = Make(kTwoHuts, 0, 0);
  std::vector<UByte> bytes = Records(4, 5000);
  bytes.push_back(0xAB);  // what the replay holds next
  MemoryByteSource in(bytes.data(), bytes.size());
  ASSERT_TRUE(group_services::LoadGroupMembers(pair, 4, in));
  EXPECT_NE(_Error.CollectedText().find("REPLAY GROUP IS OUT OF STEP!"), std::string::npos);
  EXPECT_NE(_Error.CollectedText().find("3D\\3dcom"), std::string::npos);
  const auto entries = Entries(kTwoHuts);
  EXPECT_EQ(entries[0].x, 5000);
  EXPECT_EQ(entries[1].x, 5100);
  EXPECT_EQ(*pair.Anim.At(2), 0x11);
  // The four records are read past; the next byte is the replay's.
  EXPECT_EQ(in.Position(), 4 * group_services::MEMBER_RECORD_BYTES);
  UByte next = 0;
  ASSERT_TRUE(in.Read(&next, 1));
  EXPECT_EQ(next, 0xAB);
}

TEST_F(GroupServicesTest, ASingleShapeIsNoGroupAndItsRecordsAreReadPast) {
  item& hut = Make(HUT_SHAPE, 0, 0);
  const std::vector<UByte> bytes = Records(2, 1);
  MemoryByteSource in(bytes.data(), bytes.size());
  ASSERT_TRUE(group_services::LoadGroupMembers(hut, 2, in));
  EXPECT_NE(_Error.CollectedText().find("REPLAY SHAPE IS NOT A GROUP!"), std::string::npos);
  EXPECT_EQ(in.Position(), bytes.size());
  EXPECT_EQ(*hut.Anim.At(0), 0);
}

TEST_F(GroupServicesTest, ReplayedRecordsOutsideTheirBoundsAreNotTaken) {
  item& row = Make(kFiveHuts, 0, 0);
  std::vector<UByte> bytes;
  for (const auto& r : {Record(0, 0x10, 0, 1, 1), Record(2047, 0x10, 0, 2, 2),
                        // a member that would need a larger block than its place
                        Record(AIRFIELD_SHAPE, 0x10, 0, 3, 3)}) {
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  MemoryByteSource in(bytes.data(), bytes.size());
  ASSERT_TRUE(group_services::LoadGroupMembers(row, 3, in));
  const auto entries = Entries(kFiveHuts);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].shape, HUT_SHAPE) << i;
    EXPECT_EQ(entries[i].x, static_cast<SLong>(i) + 1) << i;
  }
  EXPECT_EQ(animation_data::ShapeAnimSize(kFiveHuts), 10);
}

TEST_F(GroupServicesTest, AShortStreamFailsAndSavedListsReadBackEqual) {
  item& row = Make(kFiveHuts, 0, 0);
  *row.Anim.At(4) = 0x70;
  group_services::MemoryByteSink sink;
  ASSERT_TRUE(group_services::SaveGroupMembers(row, sink));
  ASSERT_EQ(sink.Bytes().size(), 1 + 5 * group_services::MEMBER_RECORD_BYTES);
  EXPECT_EQ(sink.Bytes()[0], 5);

  item& copy = Make(kFiveHuts, 0, 0);
  MemoryByteSource in(sink.Bytes().data() + 1, sink.Bytes().size() - 1);
  ASSERT_TRUE(group_services::LoadGroupMembers(copy, 5, in));
  for (size_t i = 0; i < row.Anim.Size(); ++i) EXPECT_EQ(*copy.Anim.At(i), *row.Anim.At(i)) << i;

  MemoryByteSource cut(sink.Bytes().data() + 1, 2 * group_services::MEMBER_RECORD_BYTES + 5);
  EXPECT_FALSE(group_services::LoadGroupMembers(copy, 5, cut));

  // A single shape writes a count of 0 and nothing more.
  group_services::MemoryByteSink single;
  ASSERT_TRUE(group_services::SaveGroupMembers(Make(HUT_SHAPE, 0, 0), single));
  EXPECT_EQ(single.Bytes(), std::vector<UByte>{0});
}

TEST_F(GroupServicesTest, TheHookReadsFromTheReplaySource) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  item& row = Make(kFiveHuts, 0, 0);
  EXPECT_FALSE(GetEngine3dHooks().readReplayGroupMembers(&row, 1));
  const std::vector<UByte> bytes = Records(2, 42);
  MemoryByteSource in(bytes.data(), bytes.size());
  group_services::SetReplaySource(&in);
  EXPECT_TRUE(GetEngine3dHooks().readReplayGroupMembers(&row, 1));
  EXPECT_EQ(Entries(kFiveHuts)[0].x, 42);
  EXPECT_TRUE(GetEngine3dHooks().readReplayGroupMembers(&row, 1));
  EXPECT_EQ(Entries(kFiveHuts)[0].x, 42 + 100);
  // The stream is used up.
  EXPECT_FALSE(GetEngine3dHooks().readReplayGroupMembers(&row, 1));
}

TEST_F(GroupServicesTest, TheExtendedReaderGivesTheLinkAndTheFollowingEntry) {
  const UByte* at = nullptr;
  const UByte* end = nullptr;
  ASSERT_TRUE(group_entries::GroupMemberList(kTwoHuts, at, end));
  const UByte* first = at;
  group_entries::GroupEntry e;
  UWord link = 0xFFFF;
  const UByte* following = nullptr;
  ASSERT_TRUE(group_members::NextGroupMemberEx(at, end, e, link, following));
  EXPECT_EQ(e.x, -500);
  EXPECT_EQ(link, 0x123);
  EXPECT_EQ(following, first + group_entries::ENTRY_SIZE);
  ASSERT_TRUE(group_members::NextGroupMemberEx(at, end, e, link, following));
  EXPECT_EQ(e.x, 500);
  EXPECT_EQ(following, nullptr);
  EXPECT_FALSE(group_members::NextGroupMemberEx(at, end, e, link, following));
}

// ---- The sector searches ----------------------------------------------------------------------

TEST_F(GroupServicesTest, ALargeBuildingEarlyInTheListBeatsANearerHut) {
  item& seeker = Make<MobileItem>(HUT_SHAPE, 0, 0);
  item& hangar = Make(HANGAR_SHAPE, 30000, 0);
  item& hut = Make(HUT_SHAPE, 1000, 0);
  Coords3D point;
  ASSERT_TRUE(group_services::FindLargeObjectPoint(List({&seeker, &hangar, &hut}), seeker, point));
  EXPECT_EQ(point.X, 30000);

  // A damaged or hidden building is passed over, and runway markers never count.
  *hangar.Anim.At(0) = 0x10;
  ASSERT_TRUE(group_services::FindLargeObjectPoint(List({&hangar, &hut}), seeker, point));
  EXPECT_EQ(point.X, 1000);
  *hangar.Anim.At(0) = 0;
  hangar.uniqueID.count = group_services::RUNWAY_START_UID;
  ASSERT_TRUE(group_services::FindLargeObjectPoint(List({&hangar, &hut}), seeker, point));
  EXPECT_EQ(point.X, 1000);
}

TEST_F(GroupServicesTest, FarObjectsAreMeasuredWithoutWrapping) {
  item& seeker = Make<MobileItem>(HUT_SHAPE, 0, 0);
  // Squared distances of 2e10 and 3.6e9: in 32 bits the first wraps below the second.
  item& farHangar = Make(HANGAR_SHAPE, 100000, 100000);
  item& nearHangar = Make(HANGAR_SHAPE, 60000, 0);
  Coords3D point;
  ASSERT_TRUE(group_services::FindLargeObjectPoint(List({&farHangar, &nearHangar}), seeker, point));
  EXPECT_EQ(point.X, 60000);

  // A hangar 65536 away squares to 2^32: it lies far beyond any reach.
  item& hut = Make(HUT_SHAPE, 0, 0);
  hut.SGT = 9;
  item& wide = Make(HANGAR_SHAPE, 65536, 0);
  wide.SGT = 9;
  EXPECT_FALSE(group_services::FindLargerGroupObject(List({&hut, &wide}), hut, point).found);
}

TEST_F(GroupServicesTest, TheLargerObjectOfTheGroupNearestItsReachWins) {
  item& hut = Make(HUT_SHAPE, 0, 0);
  hut.SGT = 5;
  // Reaches: hangar 160 x 32 = 5120, tower 60 x 32 = 1920.
  item& hangar = Make(HANGAR_SHAPE, 6000, 0);  // 880 off its reach
  hangar.SGT = 5;
  item& tower = Make(TOWER_SHAPE, 0, 1900);  // 20 off
  tower.SGT = 5;
  *tower.Anim.At(0) = 0x10;
  item& otherGroup = Make(HANGAR_SHAPE, 0, 5120);  // another group's: not counted
  otherGroup.SGT = 6;
  item& sameSize = Make(HUT_SHAPE, 0, 1120);  // no larger than the hut
  sameSize.SGT = 5;
  Coords3D point{-1, -2, -3};
  group_services::LargerObject found = group_services::FindLargerGroupObject(
      List({&hut, &hangar, &tower, &otherGroup, &sameSize}), hut, point);
  ASSERT_TRUE(found.found);
  EXPECT_EQ(found.head, 0x10);
  EXPECT_TRUE(found.damaged);
  EXPECT_EQ(point.X, 0);
  EXPECT_EQ(point.Y, -2);
  EXPECT_EQ(point.Z, 1900);

  // Hidden, the tower gives way to the hangar.
  *tower.Anim.At(0) = 0x40;
  found = group_services::FindLargerGroupObject(List({&hut, &hangar, &tower}), hut, point);
  ASSERT_TRUE(found.found);
  EXPECT_FALSE(found.damaged);
  EXPECT_EQ(point.X, 6000);
}

TEST_F(GroupServicesTest, MembersOfAGroupAreObjectsOfTheSearches) {
  item& seeker = Make<MobileItem>(HUT_SHAPE, 0, 0);
  item& airfield = Make(AIRFIELD_SHAPE, 100000, 0);
  Coords3D point;
  ASSERT_TRUE(group_services::FindLargeObjectPoint(List({&airfield}), seeker, point));
  // The nearest hangar: both stand 25000 east, 8000 off the line.
  EXPECT_EQ(point.X, 125000);
  EXPECT_EQ(point.Z, -8000);
  *airfield.Anim.At(0) = 0x40;
  ASSERT_TRUE(group_services::FindLargeObjectPoint(List({&airfield}), seeker, point));
  EXPECT_EQ(point.Z, 8000);
}

TEST_F(GroupServicesTest, NearestItemInSectorTakesIntactOrDamagedItemsBelowMobiles) {
  item& a = Make(HUT_SHAPE, 1000, 0);
  item& b = Make(HUT_SHAPE, 500, 0);
  item& c = Make<MobileItem>(HUT_SHAPE, 10, 0);
  const Coords3D point{0, 0, 0};
  EXPECT_EQ(group_services::NearestItemInSector(List({&a, &b, &c}), point), &b);
  *b.Anim.At(0) = 0x10;
  EXPECT_EQ(group_services::NearestItemInSector(List({&a, &b, &c}), point), &b);
  *b.Anim.At(0) = 0x20;
  EXPECT_EQ(group_services::NearestItemInSector(List({&a, &b, &c}), point), &a);
  EXPECT_EQ(group_services::NearestItemInSector(nullptr, point), nullptr);
}

// ---- People fleeing a hit ---------------------------------------------------------------------

TEST_F(GroupServicesTest, FleeTargetsRunFarToNearWithoutTheNearest) {
  item& airfield = Make(AIRFIELD_SHAPE, 0, 0);
  // A hit beside the second hut (36000, 9000).
  const Coords3D hit{36100, 0, 9100};
  struct Case {
    SLong strength;
    SLong load;
    SLong least, most;
  };
  const Case cases[] = {
      {1, 20, 0, 0},                    // 1 / 2 = 0 and no random part
      {0, 20, 0, 0}, {0x80, 20, 0, 0},  // a negative strength
      {3, 20, 1, 1}, {40, 20, 8, 15},   // capped at 16
      {40, 5, 4, 7},                    // a low load halves it first
  };
  for (const Case& c : cases) {
    const group_services::FleeOrder order =
        group_services::FleeTargets(airfield, 259, hit, c.strength, c.load);
    EXPECT_GE(order.people, c.least) << c.strength << " " << c.load;
    EXPECT_LE(order.people, c.most) << c.strength << " " << c.load;
    if (order.people == 0) {
      EXPECT_TRUE(order.targets.empty());
      continue;
    }
    // Each member nearer than all before it: the first hangar, the second, the first hut; the
    // second hut (nearest) is where the hit fell.
    ASSERT_EQ(order.targets.size(), 3u);
    EXPECT_EQ(order.targets[0].Z, -8000);
    EXPECT_EQ(order.targets[1].Z, 8000);
    EXPECT_EQ(order.targets[2].Z, 4000);
    EXPECT_EQ(order.personShape, 259);
  }
  // A destroyed member (the first hut) is no refuge.
  *airfield.Anim.At(8) = 0x20;
  const group_services::FleeOrder order = group_services::FleeTargets(airfield, 259, hit, 6, 20);
  ASSERT_EQ(order.targets.size(), 2u);
  EXPECT_EQ(order.targets[1].Z, 8000);
}

// ---- Members by their entries -----------------------------------------------------------------

TEST_F(GroupServicesTest, TheMemberLinkRuleHidesByItsMode) {
  struct Case {
    UWord link;
    int hidden;  // -1: none; else the byte that is hidden
  };
  const Case cases[] = {
      {0x0000, -1},     {0x2000 | 5, 0},   {0x4000, 0},      {0x6000 | 3, -1},
      {0x8000 | 3, 2},  {0x8000, -1},      {0xA000 | 3, -1}, {0xC000 | 3, -1},
      {0xE000 | 3, -1}, {0x8000 | 11, -1},  // past the block: nothing
      {0x8000 | 10, 9},
  };
  for (const Case& c : cases) {
    std::vector<UByte> block(10, 0);
    group_members::ApplyMemberLink(c.link, block.data(), block.size(), block.data());
    for (size_t i = 0; i < block.size(); ++i) {
      EXPECT_EQ(block[i], static_cast<int>(i) == c.hidden ? 0x40 : 0) << c.link << " " << i;
    }
  }
}

TEST_F(GroupServicesTest, ElementOffsetCountsLivingElements) {
  item& row = Make(kFiveHuts, 0, 0);
  Coords3D offset;
  EXPECT_EQ(group_members::ElementOffset(0, &row, offset), 1);
  EXPECT_EQ(offset.X, 0);
  *row.Anim.At(2) = 0x30;  // the second is gone
  EXPECT_EQ(group_members::ElementOffset(1, &row, offset), 2);
  EXPECT_EQ(offset.X, 2000);
  EXPECT_EQ(group_members::ElementOffset(4, &row, offset), 0);
  EXPECT_EQ(offset.X, 0);
  item& hut = Make(HUT_SHAPE, 0, 0);
  EXPECT_EQ(group_members::ElementOffset(0, &hut, offset), 1);
  hut.Status.deadtime = 3;
  EXPECT_EQ(group_members::ElementOffset(0, &hut, offset), 0);

  // A formation: the leader and three followers, the second of them dead.
  FormationItem leader, f1, f2, f3;
  leader.World = Coords3D{10000, 500, 20000};
  f1.World = Coords3D{10100, 500, 20000};
  f2.World = Coords3D{10200, 500, 20000};
  f3.World = Coords3D{10300, 400, 20050};
  leader.follower = &f1;
  f1.follower = &f2;
  f2.follower = &f3;
  f2.Status.deadtime = 1;
  struct Case {
    bool leaderDead;
    SLong n;
    SLong found;
    SLong x;  // leader's X minus the element's
  };
  const Case cases[] = {
      {false, 0, 1, 0},   {false, 1, 1, -100}, {false, 2, 1, -300}, {false, 3, 0, 0},
      {true, 0, 1, -100}, {true, 1, 1, -300},  {true, 2, 0, 0},
  };
  for (const Case& c : cases) {
    leader.Status.deadtime = c.leaderDead ? 1 : 0;
    EXPECT_EQ(group_members::ElementOffset(c.n, &leader, offset), c.found)
        << c.leaderDead << " " << c.n;
    EXPECT_EQ(offset.X, c.x) << c.leaderDead << " " << c.n;
  }
  leader.Status.deadtime = 0;
  group_members::ElementOffset(2, &leader, offset);
  EXPECT_EQ(offset.Y, 100);
  EXPECT_EQ(offset.Z, -50);
}

TEST_F(GroupServicesTest, FindGroupMemberGivesTheCrewOfTheMemberAtThePosition) {
  item& row = Make(kFiveHuts, 0, 0);
  // Huts seat nobody; a position between records names no member.
  EXPECT_EQ(group_members::FindGroupMember(&row, 2), 0);
  EXPECT_EQ(group_members::FindGroupMember(&row, 3), 0);
  // The aircraft's record starts at byte 2, after the hut's record and height byte.
  item& mixed = Make(kHutAndAircraft, 0, 0);
  const SLong crew = crew_exits::CrewCount(kAircraftShape);
  ASSERT_GE(crew, 1);
  EXPECT_EQ(group_members::FindGroupMember(&mixed, 0), 0);
  EXPECT_EQ(group_members::FindGroupMember(&mixed, 2), crew);
  EXPECT_EQ(group_members::FindGroupMember(&mixed, 3), 0);
  EXPECT_EQ(group_members::FindGroupMember(&mixed, 5000), 0);
  struct Case {
    UByte head;
    bool seated;
  };
  // Damaged still seats its crew; destroyed, absent or hidden does not.
  for (const Case& c :
       {Case{0x10, true}, Case{0x20, false}, Case{0x30, false}, Case{0x40, false}}) {
    *mixed.Anim.At(2) = c.head;
    EXPECT_EQ(group_members::FindGroupMember(&mixed, 2), c.seated ? crew : 0) << int{c.head};
  }
  item& fighter = Make(kAircraftShape, 0, 0);
  EXPECT_GE(group_members::FindGroupMember(&fighter, 0), 1);
  *fighter.Anim.At(0) = 0x20;
  EXPECT_EQ(group_members::FindGroupMember(&fighter, 0), 0);
}

}  // namespace
