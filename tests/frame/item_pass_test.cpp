// The item pass: the sector window, the aircraft range and the object list's level swap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine3d/animation_data.h"
#include "core/file_man.h"
#include "engine3d/builtin_group_shapes.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/draw3d.h"
#include "frame/item_pass.h"
#include "engine3d/shape_table.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/null_lib3d.h"
#include "support/builtin_shape_tree.h"
#include "support/temp_folder.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace {

// Tests of which world items end up in the frame's object pool. The first test feeds camera
// positions and view directions straight to the sector window function. The others set up the
// global Draw_3d, run one drawing call on it and then search its pool for entries that point back
// to the test's own items. The fixture's library passes the visibility test for whatever it is
// asked about, so range, distance band and pool space decide what is pooled. Draw_3d outlives each
// test, so the fixture sets its camera, renderer and world anew.
struct WindowRow {
  const char* name;
  ULong x, z;
  float forwardX, forwardZ;
  SLong column, row;
};

// An axis moves by one sector only when the half the camera is in and the view direction agree: x
// 0x5C0000 lies above the centre 0x580000, so looking +x gives column 6 and looking -x stays at 5.
// Column and row are decided separately, as the last row shows with 6 and 4.
TEST(SectorWindow, ShiftsTowardsTheView) {
  // Sector 5 spans 0x500000-0x5FFFFF, its centre 0x580000.
  const WindowRow rows[] = {
      {"upper half, looking +x", 0x5C0000, 0x580000, 1.0f, 0.0f, 6, 5},
      {"upper half, looking -x", 0x5C0000, 0x580000, -1.0f, 0.0f, 5, 5},
      {"lower half, looking -x", 0x540000, 0x580000, -1.0f, 0.0f, 4, 5},
      {"lower half, looking +x", 0x540000, 0x580000, 1.0f, 0.0f, 5, 5},
      {"upper half, looking +z", 0x580000, 0x5C0000, 0.0f, 1.0f, 5, 6},
      {"lower half, looking -z", 0x580000, 0x540000, 0.0f, -1.0f, 5, 4},
      {"lower half, looking +z", 0x580000, 0x540000, 0.0f, 1.0f, 5, 5},
      {"at the centre", 0x580000, 0x580000, 1.0f, 1.0f, 5, 5},
      {"both ways at once", 0x5C0000, 0x540000, 0.7f, -0.7f, 6, 4},
  };
  for (const WindowRow& r : rows) {
    SCOPED_TRACE(r.name);
    const float forward[3] = {r.forwardX, 0.0f, r.forwardZ};
    SLong column = 0, row = 0;
    item_pass::SectorWindowCentre(r.x, r.z, forward, column, row);
    EXPECT_EQ(column, r.column);
    EXPECT_EQ(row, r.row);
  }
}

// A library that finds every sphere in view.
class AllVisibleLib : public NullLib3D {
 public:
  // Code and result are both 0 for whatever sphere is passed, which takes view culling out of
  // these tests.
  SLong SphereVisible(const float*, float, SLong* code) override {
    *code = 0;
    return 0;
  }
};

class ItemPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool belongs to the global Draw_3d and is built once, then reused by later tests.
    if (!Draw_3d.pool) Draw_3d.ConstructDraw3d();
    Draw_3d.renderer = &lib_;
    Draw_3d.cameraPosition[0] = 0x580000;
    Draw_3d.cameraPosition[1] = 200000;
    // In the upper half of its sector, looking +z: the window reaches two sectors ahead.
    Draw_3d.cameraPosition[2] = 0x5C0000;
    Draw_3d.cameraForward[0] = 0.0f;
    Draw_3d.cameraForward[1] = 0.0f;
    Draw_3d.cameraForward[2] = 1.0f;
    Draw_3d.world = &world_;
  }
  void TearDown() override {
    for (item* it : placed_) world_.RemoveFromSector(it, SectorOfItem(it));
    Draw_3d.ClearPool();
    // lib_ and world_ go away with the fixture while Draw_3d stays, so it must not keep pointers
    // to them.
    Draw_3d.renderer = nullptr;
    Draw_3d.world = nullptr;
  }
  void Place(item* it) {
    world_.AddToSector(it);
    placed_.push_back(it);
  }
  // Only slots below objectCount belong to the current frame; the search must stop there.
  bool Pooled(const item* it) const {
    for (SLong i = 0; i < Draw_3d.objectCount; ++i)
      if (Draw_3d.pool[i].it == it) return true;
    return false;
  }
  AllVisibleLib lib_;
  World world_;
  std::vector<item*> placed_;
};

TEST_F(ItemPassTest, AircraftAreDrawnOutToTheirRange) {
  AirStruc nearer, farther;
  // Same x and height as the camera, so the distance is the z difference alone: 2000 inside the
  // range here, 2000 beyond it for the other.
  nearer.World = Coords3D{0x580000, 200000, 0x5C0000 + item_pass::AIRCRAFT_RANGE - 2000};
  farther.World = Coords3D{0x580000, 200000, 0x5C0000 + item_pass::AIRCRAFT_RANGE + 2000};
  Place(&nearer);
  Place(&farther);
  Draw_3d.DrawItems(&world_);
  EXPECT_TRUE(Pooled(&nearer));
  EXPECT_FALSE(Pooled(&farther));
  EXPECT_TRUE(Draw_3d.objectsVisible);
  // Drawn this frame.
  EXPECT_NE(nearer.Status.flags & 4, 0);
}

TEST_F(ItemPassTest, ShadowsOnlyForAircraftNearerThanTheirRange) {
  // Starts from the hooks in force so that only gameSettings is replaced.
  CampaignHooks hooks = GetCampaignHooks();
  hooks.gameSettings = [] {
    GameSettingsWords w;
    w.detail = 0x80;  // aircraft shadows on
    return w;
  };
  SetCampaignHooks(hooks);
  world_.sunX = 50000;
  world_.sunY = 294912;
  SimplePlaneInit type(0);
  // 300 is the number shadowOf looks for below, to tell a shadow from its aircraft.
  static_cast<WheeledVehicleFields&>(type).ShadowShpNo = 300;
  AirStruc nearer, farther;
  for (AirStruc* a : {&nearer, &farther}) {
    a->classtype = &type;
    a->shape = static_cast<ShapeNum>(type.Visible());
  }
  nearer.World = Coords3D{0x580000, 200000, 0x5C0000 + item_pass::SHADOW_RANGE - 2000};
  farther.World = Coords3D{0x580000, 200000, 0x5C0000 + item_pass::SHADOW_RANGE + 2000};
  Place(&nearer);
  Place(&farther);
  Draw_3d.DrawItems(&world_);
  // An aircraft and its shadow are pooled with the same item pointer, so the shape number has to
  // match too. Both returns are cast to one type because the lambda's return type is deduced from
  // them.
  auto shadowOf = [](const item* it) {
    for (SLong i = 0; i < Draw_3d.objectCount; ++i)
      if (Draw_3d.pool[i].it == it && Draw_3d.pool[i].shape == 300)
        return static_cast<const ThreeDObject*>(&Draw_3d.pool[i]);
    return static_cast<const ThreeDObject*>(nullptr);
  };
  const ThreeDObject* shadow = shadowOf(&nearer);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->kind, ThreeDObject::KIND_ATTACHED);
  // On the ground (16 up), away from the sun.
  EXPECT_NEAR(shadow->position[1], 16.0f - 200000.0f, 1.0f);
  // Pool positions are relative to the camera. Taken as a direction, the sun's 50000 across per
  // 294912 up shifts a fall of 199984 by about 33900, which clears this bound.
  EXPECT_LT(shadow->position[0], -30000.0f);
  EXPECT_EQ(shadowOf(&farther), nullptr);
  // The farther aircraft itself is still pooled, so its missing shadow comes from the shadow range
  // and not from the aircraft range.
  EXPECT_TRUE(Pooled(&farther));
}

// The shape tree with the sample airfield's group shape and its buildings beside the builtin
// shapes.
class GroupPassTest : public ItemPassTest {
 protected:
  // The shape files are written first, then both roots are pointed at the folder, and File_Man is
  // set up last so that it starts with those roots.
  void SetUp() override {
    ItemPassTest::SetUp();
    folder_ = std::make_unique<testsupport::TempFolder>("zv_frame_groups");
    testsupport::WriteBuiltinShapes(*folder_);
    for (ShapeNum s : builtin_group_shapes::Numbers()) {
      const std::vector<UByte> bytes = builtin_group_shapes::ShapeFile(s);
      // Built from an iterator pair, the string keeps zero bytes in the shape data.
      folder_->Write(builtin_shape_files::ShapePath(s), std::string(bytes.begin(), bytes.end()));
    }
    Shape_Table.ResetForTests();
    const std::string root = folder_->path() + "/";
    platform::os::SetDataRoot(root);
    platform::os::SetInstallRoot(root);
    File_Man.setup();
  }
  std::unique_ptr<testsupport::TempFolder> folder_;
};

TEST_F(GroupPassTest, GroupMembersAreDrawnInTheirDistanceBands) {
  const auto& members = builtin_group_shapes::AirfieldMembers();
  ASSERT_FALSE(members.empty());
  item field;
  field.shape = builtin_group_shapes::AIRFIELD_SHAPE;
  field.World = Coords3D{0x580000, 200000, 0x5C0000 + 200000};
  animation_data::AllocAnimData(&field);
  // Bands are half open, so each member adds its near end, its last distance inside and its far
  // end. A band from 100 to 500 would be drawn at 100 and 499 but not at 500.
  std::vector<SLong> distances = {0, 200000};
  for (const auto& m : members) {
    distances.push_back(m.nearEnd);
    distances.push_back(m.farEnd - 1);
    distances.push_back(m.farEnd);
  }
  for (SLong distance : distances) {
    SCOPED_TRACE(distance);
    // Pool and flags are cleared for each distance, otherwise the count and the drawn bit would
    // carry over from the one before.
    Draw_3d.ClearPool();
    field.Status.flags = 0;
    // The distance is passed in directly, so the field can stay at one place while the bands are
    // stepped through.
    Draw_3d.AddGroupShape(&field, distance);
    SLong expected = 0;
    for (const auto& m : members)
      if (m.nearEnd <= distance && distance < m.farEnd) ++expected;
    SLong drawn = 0;
    for (SLong i = 0; i < Draw_3d.objectCount; ++i) {
      if (Draw_3d.pool[i].it != &field) continue;
      ++drawn;
      // Members are pooled under the group's item but with their own shapes; the group shape
      // itself must not appear.
      EXPECT_NE(Draw_3d.pool[i].shape, builtin_group_shapes::AIRFIELD_SHAPE);
    }
    EXPECT_EQ(drawn, expected);
    // The drawn bit, 4, is set only when at least one member was in its band.
    EXPECT_EQ(field.Status.flags & 4, expected > 0 ? 4 : 0);
    EXPECT_EQ(field.shape, builtin_group_shapes::AIRFIELD_SHAPE);
  }
  field.ReleaseAnim();
}

TEST_F(GroupPassTest, MembersPastAFullPoolAreDroppedAndCounted) {
  const auto& members = builtin_group_shapes::AirfieldMembers();
  ASSERT_FALSE(members.empty());
  item field;
  field.shape = builtin_group_shapes::AIRFIELD_SHAPE;
  // Straight ahead and far beyond the marker shape's reach.
  field.World = Coords3D{0x580000, 200000, 0x5C0000 + 200000};
  animation_data::AllocAnimData(&field);
  // The near end is inside its own band, so at least the first member should be due. Without one,
  // the drop count would match at zero and prove nothing.
  const SLong distance = members.front().nearEnd;
  SLong inBand = 0;
  for (const auto& m : members)
    if (m.nearEnd <= distance && distance < m.farEnd) ++inBand;
  ASSERT_GT(inBand, 0);
  Draw_3d.ClearPool();
  // Takes slots until NextObject returns null, which leaves the pool full.
  while (Draw_3d.NextObject() != nullptr) {
  }
  // Read after the filling loop, so that its last, failing request cannot count towards the
  // difference.
  const SLong before = Draw_3d.droppedObjects;
  Draw_3d.AddGroupShape(&field, distance);
  EXPECT_EQ(Draw_3d.droppedObjects - before, inBand);
  EXPECT_EQ(Draw_3d.objectCount, Draw3d::POOL_SIZE);
  field.ReleaseAnim();
}

TEST_F(ItemPassTest, TheObjectListDrawsItemsAsLevelTwoAndGivesTheirLevelBack) {
  OrientedItem building;
  building.World = Coords3D{0x580000, 200000, 0x5C0000 + 5000};
  // A heading other than 0, so that the 0 expected in the pool shows it was not copied.
  building.hdg = static_cast<Angles>(0x4000);
  item* list[] = {&building};
  Draw_3d.objectList = list;
  Draw_3d.objectListCount = 1;
  Draw_3d.DrawObjectList();
  // The list is a local array, so the global pointer to it is cleared before the test ends.
  Draw_3d.objectList = nullptr;
  Draw_3d.objectListCount = 0;
  EXPECT_EQ(building.Status.size, ROTATEDSIZE);
  // Pooled as a level-2 item: no angles taken from it.
  ASSERT_GT(Draw_3d.objectCount, 0);
  // The building was never placed in a sector; it can reach the pool only through the object list.
  const ThreeDObject& o = Draw_3d.pool[0];
  EXPECT_EQ(o.it, &building);
  EXPECT_EQ(o.level, ITEMSIZE);
  EXPECT_EQ(o.heading, 0);
}

}  // namespace
