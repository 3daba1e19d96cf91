// The members of group shapes over the built-in sample group: the block laid out member by
// member (each member's block and a state byte), the member owning a part byte, its place and
// heading, the walk by index and hiding.

#include "engine3d/group_members.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/group_entries.h"
#include "world/item.h"
#include "world/shape_header.h"
#include "world/landscape_hooks.h"

namespace {

using builtin_shapes::SAMPLE_GROUP_SHAPE;

class GroupMembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ground rises northward from the yard's height: 32 higher under the boat (z + 4000),
    // 4 (under one unit of 16) under the second piece (z + 500).
    LandscapeHooks land = GetLandscapeHooks();
    land.groundLevelAt = [](const Coords3D& p) { return 2000 + (p.Z - 3000000) / 125; };
    SetLandscapeHooks(land);
    yard.shape = SAMPLE_GROUP_SHAPE;
    yard.World = {1000000, 2000, 3000000};
    yard.hdg = static_cast<Angles>(0x1000);
    animation_data::AllocAnimData(&yard);
  }
  void TearDown() override { yard.ReleaseAnim(); }

  HeadingItem yard;
};

TEST_F(GroupMembersTest, TheSampleGroupIsAGroupShapeWithItsMembersBlocks) {
  EXPECT_EQ(builtin_shapes::GetShapeData(SAMPLE_GROUP_SHAPE)->ShapeType(), 3);
  // Two debris pieces of 3 bytes and a boat of 1, each with a state byte.
  EXPECT_EQ(animation_data::ShapeAnimSize(SAMPLE_GROUP_SHAPE), 4 + 4 + 2);
  size_t count = 0;
  EXPECT_NE(builtin_shapes::GroupMembers(SAMPLE_GROUP_SHAPE, count), nullptr);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(builtin_shapes::GroupMembers(265, count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(GroupMembersTest, ThePartByteFindsTheMemberThatOwnsIt) {
  struct Case {
    SLong partByte;
    SLong index;
    SLong offset;
    ShapeNum shape;
    Coords3D place;  // from the item
    UWord heading;   // the member's own, before the item's
  };
  const Case cases[] = {
      {0, 0, 0, 264, {-2000, 0, 0}, 0},       {3, 0, 0, 264, {-2000, 0, 0}, 0},
      {4, 1, 4, 265, {2000, 0, 500}, 0x4000}, {7, 1, 4, 265, {2000, 0, 500}, 0x4000},
      {8, 2, 8, 335, {0, 32, 4000}, 0x8000},  {9, 2, 8, 335, {0, 32, 4000}, 0x8000},
  };
  for (const Case& c : cases) {
    GroupMemberInfo m;
    ASSERT_TRUE(group_members::FindGroupMember(&yard, c.partByte, m)) << c.partByte;
    EXPECT_EQ(m.index, c.index) << c.partByte;
    EXPECT_EQ(m.offset, c.offset) << c.partByte;
    EXPECT_EQ(m.shape, c.shape) << c.partByte;
    EXPECT_EQ(m.data, yard.Anim.At(static_cast<size_t>(c.offset)));
    EXPECT_EQ(m.position.X, yard.World.X + c.place.X);
    EXPECT_EQ(m.position.Y, yard.World.Y + c.place.Y);
    EXPECT_EQ(m.position.Z, yard.World.Z + c.place.Z);
    EXPECT_EQ(static_cast<UWord>(m.heading), static_cast<UWord>(c.heading + 0x1000));
  }
  GroupMemberInfo m;
  EXPECT_FALSE(group_members::FindGroupMember(&yard, 10, m));
  EXPECT_FALSE(group_members::FindGroupMember(&yard, -1, m));
}

TEST_F(GroupMembersTest, ADestroyedMemberIsNotFound) {
  *yard.Anim.At(4) = 0x30;
  GroupMemberInfo m;
  EXPECT_FALSE(group_members::FindGroupMember(&yard, 5, m));
  // Hidden or burning members are still there.
  *yard.Anim.At(4) = 0x48;
  EXPECT_TRUE(group_members::FindGroupMember(&yard, 5, m));
}

TEST_F(GroupMembersTest, ASingleShapeAnswersTheItemItself) {
  HeadingItem truck;
  truck.shape = 265;
  truck.World = {5, 6, 7};
  animation_data::AllocAnimData(&truck);
  GroupMemberInfo m;
  ASSERT_TRUE(group_members::FindGroupMember(&truck, 2, m));
  EXPECT_EQ(m.data, truck.Anim.At(0));
  EXPECT_EQ(m.shape, 265);
  EXPECT_EQ(m.position.Z, 7);
  *truck.Anim.At(0) = 0x30;
  EXPECT_FALSE(group_members::FindGroupMember(&truck, 0, m));
  Coords3D offset;
  bool shown = false;
  EXPECT_FALSE(group_members::GroupMember(&truck, 0, offset, shown));
  truck.ReleaseAnim();
  // No block: nothing.
  EXPECT_FALSE(group_members::FindGroupMember(&truck, 0, m));
}

TEST_F(GroupMembersTest, WalkByIndexAndHide) {
  Coords3D offset;
  bool shown = false;
  ASSERT_TRUE(group_members::GroupMember(&yard, 2, offset, shown));
  EXPECT_EQ(offset.Y, 32);
  EXPECT_EQ(offset.Z, 4000);
  EXPECT_TRUE(shown);
  group_members::HideGroupMember(&yard, 2);
  EXPECT_EQ(*yard.Anim.At(8) & 0x40, 0x40);
  EXPECT_EQ(*yard.Anim.At(0) & 0x40, 0);
  ASSERT_TRUE(group_members::GroupMember(&yard, 2, offset, shown));
  EXPECT_FALSE(shown);
  EXPECT_FALSE(group_members::GroupMember(&yard, 3, offset, shown));
}

TEST_F(GroupMembersTest, EachMemberRecordIsItsBlockThenAHeightByteMeasuredWhenFirstAsked) {
  // A new block: every height byte (after each member's block) not yet measured.
  for (size_t n : {3u, 7u, 9u}) EXPECT_EQ(*yard.Anim.At(n), group_members::HEIGHT_FROM_GROUND) << n;
  // Member 2 (the boat, one byte) stands on ground 32 higher: 2 x 16, kept in its height byte.
  GroupMemberInfo m;
  ASSERT_TRUE(group_members::FindGroupMember(&yard, 8, m));
  EXPECT_EQ(m.position.Y, yard.World.Y + 32);
  EXPECT_EQ(*yard.Anim.At(9), 2);
  EXPECT_EQ(*yard.Anim.At(3), group_members::HEIGHT_FROM_GROUND);
  // A measured height is used as it stands.
  *yard.Anim.At(9) = 0xfe;  // -2: below the item
  ASSERT_TRUE(group_members::FindGroupMember(&yard, 8, m));
  EXPECT_EQ(m.position.Y, yard.World.Y - 32);
  // A shape change of the same size starts the heights again unmeasured.
  ASSERT_TRUE(animation_data::ChangeItemShape(&yard, SAMPLE_GROUP_SHAPE));
  EXPECT_EQ(*yard.Anim.At(9), group_members::HEIGHT_FROM_GROUND);
}

TEST_F(GroupMembersTest, TheIndexWalkFindsTheMemberByItsPlaceInTheList) {
  GroupMemberInfo m;
  ASSERT_TRUE(group_members::FindGroupMemberByIndex(&yard, 1, m));
  EXPECT_EQ(m.shape, 265);
  EXPECT_EQ(m.offset, 4);
  EXPECT_EQ(m.data, yard.Anim.At(4));
  EXPECT_FALSE(group_members::FindGroupMemberByIndex(&yard, 3, m));
  EXPECT_FALSE(group_members::FindGroupMemberByIndex(&yard, -1, m));
  *yard.Anim.At(4) = 0x30;
  EXPECT_FALSE(group_members::FindGroupMemberByIndex(&yard, 1, m));
  // The hit form answers the member byte's member with its heading.
  ASSERT_TRUE(group_members::FindHitMember(&yard, 9, m));
  EXPECT_EQ(static_cast<UWord>(m.heading), 0x9000);
  ASSERT_TRUE(group_members::FindHitMember(&yard, -5, m));
  EXPECT_EQ(m.index, 0);
}

TEST_F(GroupMembersTest, TheTargetGroupWalksItsElementRecordsInTheSameLayout) {
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D&) { return SLong{50}; };
  SetLandscapeHooks(land);
  HeadingItem works;
  works.shape = builtin_shapes::TARGET_GROUP_SHAPE;
  works.World = {100000, 50, 200000};
  animation_data::AllocAnimData(&works);
  // Four one-byte elements, each with its height byte: the second element's record is at 2.
  GroupMemberInfo m;
  ASSERT_TRUE(group_members::FindGroupMember(&works, 3, m));
  EXPECT_EQ(m.index, 1);
  EXPECT_EQ(m.offset, 2);
  EXPECT_EQ(m.shape, builtin_shapes::TARGET_SHED_SHAPE);
  EXPECT_EQ(m.position.X, 100000 - 4000);
  EXPECT_EQ(m.position.Z, 200000 + 2500);
  EXPECT_EQ(m.position.Y, 50);
  ASSERT_TRUE(group_members::FindGroupMemberByIndex(&works, 3, m));
  EXPECT_EQ(m.shape, builtin_shapes::TARGET_CHIMNEY_SHAPE);
  EXPECT_FALSE(group_members::FindGroupMemberByIndex(&works, 4, m));
  // The damage walker's state byte is the element's first byte: destroyed, it is not found.
  *works.Anim.At(2) = 0x30;
  EXPECT_FALSE(group_members::FindGroupMember(&works, 2, m));
  works.ReleaseAnim();
}

TEST_F(GroupMembersTest, AnUnsetHeightIsTakenFromTheGroundOnceAndSaturates) {
  static SLong g_ground = 0;
  static int g_queries = 0;
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D&) {
    ++g_queries;
    return g_ground;
  };
  SetLandscapeHooks(land);
  struct Case {
    SLong ground;  // above the point's height 1000
    SLong height;
  };
  const Case cases[] = {
      {1000 - 5000, -127}, {1000 - 2033, -127}, {1000 - 2032, -127}, {1000 - 16, -1},
      {1000, 0},           {1000 + 2047, 127},  {1000 + 2048, 127},  {1000 + 90000, 127},
  };
  for (const Case& c : cases) {
    UByte record[4] = {0, 0, 0, group_members::HEIGHT_FROM_GROUND};
    UByte* cursor = record;
    g_ground = c.ground;
    g_queries = 0;
    // Shape 264 has a three-byte block: the height byte is the fourth.
    EXPECT_EQ(group_members::GroupMemberGroundOffset(264, cursor, {0, 1000, 0}, true), c.height)
        << c.ground;
    EXPECT_EQ(cursor, record + 4);
    EXPECT_EQ(static_cast<SByte>(record[3]), c.height);
    // Stored: asked again, the ground is not asked.
    cursor = record;
    EXPECT_EQ(group_members::GroupMemberGroundOffset(264, cursor, {0, 1000, 0}, true), c.height);
    EXPECT_EQ(g_queries, 1);
  }
  // Not asked to use the ground: the stored 128 stays.
  UByte record[4] = {0, 0, 0, group_members::HEIGHT_FROM_GROUND};
  UByte* cursor = record;
  EXPECT_EQ(group_members::GroupMemberGroundOffset(264, cursor, {}, false), -128);
  EXPECT_EQ(record[3], group_members::HEIGHT_FROM_GROUND);
}

}  // namespace

// The world's element records and the shape file's member entries are one layout: what the world
// writes, the member walk reads field by field.
TEST(GroupElementLayout, TheWorldsElementRecordsReadAsMemberEntries) {
  group_element::Element e;
  e.weight = 0x85;
  e.shape = 642;
  e.x = -123456;
  e.y = -321;
  e.z = 654321;
  e.heading = 0x2000;
  e.flags = 0x6000;
  e.nearEnd = 1000;
  e.farEnd = 300000;
  std::vector<UByte> records;
  group_element::Append(records, e);
  group_element::Append(records, e);

  const UByte* cursor = records.data();
  group_entries::GroupEntry entry;
  ASSERT_TRUE(group_entries::NextGroupMember(cursor, records.data() + records.size(), entry));
  EXPECT_EQ(entry.flags, e.weight);
  EXPECT_EQ(entry.shape, e.shape);
  EXPECT_EQ(entry.x, e.x);
  EXPECT_EQ(entry.y, e.y);
  EXPECT_EQ(entry.z, e.z);
  EXPECT_EQ(entry.heading, e.heading);
  EXPECT_EQ(entry.link, e.flags);
  EXPECT_EQ(entry.nearEnd, e.nearEnd);
  EXPECT_EQ(entry.farEnd, e.farEnd);
  EXPECT_EQ(cursor, records.data() + group_element::RECORD_SIZE);

  group_element::Element back;
  ASSERT_TRUE(group_element::Read(records, group_element::RECORD_SIZE, back));
  EXPECT_EQ(back.heading, e.heading);
  EXPECT_EQ(back.flags, e.flags);
  EXPECT_EQ(back.farEnd, e.farEnd);
}
