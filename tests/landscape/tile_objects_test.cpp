// The objects the tile pass puts on a tile: object adds thinned by the density setting and
// blinking while edited or selected, ground shapes and models, point markers, rim trees with
// their spacing carried from line to line, and the test markers. Objects are counted in the
// frame drawer's pool, where the landscape's ground-shape call puts them.

#include "landscape/tile_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_table.h"
#include "engine3d/speed_test.h"
#include "landscape/landscape.h"
#include "landscape/landscape_hooks_install.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"
#include "world/landscape_hooks.h"
#include "world/world_hooks.h"

namespace {

constexpr ULong kTileX = 0x1C80000;  // cell 228
constexpr ULong kTileZ = 0x2620000;  // cell 305
constexpr SLong kGround = 4000;

// An object add that notes its drawing instead of pooling it, so that the list's choices show
// whatever the object-add grid holds.
class NotedAdd : public ObjectAdd {
 public:
  NotedAdd(int index, SLong origin, bool selected, std::vector<int>& drawn)
      : ObjectAdd(kTileX + static_cast<ULong>(index) * 100, kTileZ, 0.0f, 10, nullptr, origin,
                  selected),
        index_(index),
        drawn_(drawn) {}
  void AddToWorld(SLong) override { drawn_.push_back(index_); }

 private:
  int index_;
  std::vector<int>& drawn_;
};

// The shapes' files, as the sample tree holds them: the builtin shapes, and a plain shape in
// every other slot. Written once for the process.
const std::string& ShapeTree() {
  static const std::unique_ptr<testsupport::TempFolder> folder = [] {
    auto f = std::make_unique<testsupport::TempFolder>("zv_tile_shapes");
    for (const builtin_shape_files::TreeFile& t : builtin_shape_files::BuiltinShapeTree()) {
      f->Write(t.path, std::string(t.bytes.begin(), t.bytes.end()));
    }
    const std::vector<UByte> plain = builtin_shape_files::PlainShapeFile();
    for (int n = 1; n < 1024; ++n) {
      const auto shape = static_cast<ShapeNum>(n);
      if (n % 256 == 0 || !builtin_shape_files::ShapeFile(shape).empty()) continue;
      f->Write(builtin_shape_files::ShapePath(shape), std::string(plain.begin(), plain.end()));
    }
    return f;
  }();
  static const std::string root = folder->path() + "/";
  return root;
}

class TileObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The draw ranges come from the shapes' headers, read from their files.
    platform::os::SetDataRoot(ShapeTree());
    platform::os::SetInstallRoot(scratch_.path() + "/");
    SetSettingsFolder(scratch_.path() + "/");
    TLX_Values.AutomaticPreload = false;
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    Draw_3d.ConstructDraw3d();
    // The camera a little above the tile's middle.
    Draw_3d.cameraPosition[0] = kTileX + 0x10000;
    Draw_3d.cameraPosition[1] = 50000;
    Draw_3d.cameraPosition[2] = kTileZ + 0x10000;
    LandscapeHooks hooks = GetLandscapeHooks();
    landscape_startup::Install(hooks);
    hooks.cachedGroundLevel = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(hooks);
    FrameCounter = 0;
  }
  void TearDown() override {
    for (ObjectAdd* o = list_; o != nullptr;) {
      ObjectAdd* next = o->next;
      delete o;
      o = next;
    }
    object_adds::ResetForTests();
    Draw_3d.ResetForTests();
    speed_test::ResetForTests();
    world_hooks::ResetForTests();
    FrameCounter = 0;
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    Shape_Table.ResetForTests();
    File_Man.SetMemoryQuery(nullptr);
  }

  // A tile's list of n object adds, chained as the grid chains them.
  void MakeList(int n, SLong origin = 0) {
    ObjectAdd** tail = &list_;
    for (int i = 0; i < n; ++i) {
      *tail = new NotedAdd(i, origin, false, drawn_);
      tail = &(*tail)->next;
    }
  }
  ObjectAdd* At(int index) {
    ObjectAdd* o = list_;
    for (int i = 0; i < index && o != nullptr; ++i) o = o->next;
    return o;
  }

  std::vector<const ThreeDObject*> Pooled() const {
    std::vector<const ThreeDObject*> out;
    for (SLong i = 0; i < Draw_3d.objectCount; ++i) out.push_back(&Draw_3d.pool[i]);
    return out;
  }
  // The world point of a pooled object.
  static float WorldX(const ThreeDObject& o) {
    return o.position[0] + static_cast<float>(Draw_3d.cameraPosition[0]);
  }
  static float WorldZ(const ThreeDObject& o) {
    return o.position[2] + static_cast<float>(Draw_3d.cameraPosition[2]);
  }

  testsupport::TempFolder scratch_{"zv_tile_objects"};
  ObjectAdd* list_ = nullptr;
  std::vector<int> drawn_;
};

struct DensityCase {
  SLong density;
  bool placement;
  std::vector<int> drawn;  // of 16 object adds
};
void PrintTo(const DensityCase& c, std::ostream* os) {
  *os << "density " << c.density << (c.placement ? " placement" : "");
}

class DensityTest : public TileObjectsTest, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(DensityTest, TheMaskPicksWhichOfATilesObjectAddsAreDrawn) {
  const DensityCase& c = GetParam();
  TLX_Values.OBJECT_DENSITY = c.density;
  TLX_Values.OBJECT_PLACEMENT_MODE = c.placement;
  MakeList(16);
  EXPECT_EQ(tile_objects::DrawObjectAddList(list_, 0), static_cast<int>(c.drawn.size()));
  EXPECT_EQ(drawn_, c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Densities, DensityTest,
    ::testing::Values(DensityCase{1, false, {}}, DensityCase{2, false, {0, 8}},
                      DensityCase{3, false, {0, 2, 4, 8, 10, 12}},
                      DensityCase{4, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                      DensityCase{7, false, {0, 8}},
                      DensityCase{
                          1, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}));

TEST_F(TileObjectsTest, RimTreesAndGeneratedObjectsShowAtAnyDensityAndRemovedOnesNever) {
  TLX_Values.OBJECT_DENSITY = 1;
  MakeList(6);
  At(1)->origin = object_adds::ORIGIN_RIM_TREE;
  At(2)->origin = object_adds::ORIGIN_AUTOGEN;
  At(3)->origin = object_adds::ORIGIN_DELETED;
  TLX_Values.OBJECT_DENSITY = 4;
  tile_objects::DrawObjectAddList(list_, 0);
  EXPECT_EQ(drawn_, (std::vector<int>{0, 1, 2, 4, 5}));
  drawn_.clear();
  TLX_Values.OBJECT_DENSITY = 1;
  tile_objects::DrawObjectAddList(list_, 0);
  EXPECT_EQ(drawn_, (std::vector<int>{1, 2}));
}

TEST_F(TileObjectsTest, SelectedObjectsBlinkByBitThreeAndLeaveTheCountOfTheOthers) {
  TLX_Values.OBJECT_DENSITY = 2;
  MakeList(10);
  At(0)->flags = 1;
  // The selected one is not counted: the mask's bit 0 falls on the others' 0 and 8.
  for (ULong frame : {0u, 4u, 8u, 12u}) {
    drawn_.clear();
    FrameCounter = frame;
    tile_objects::DrawObjectAddList(list_, 0);
    if ((frame & 8) == 0) {
      EXPECT_EQ(drawn_, (std::vector<int>{0, 1, 9})) << frame;
    } else {
      EXPECT_EQ(drawn_, (std::vector<int>{1, 9})) << frame;
    }
  }
}

TEST_F(TileObjectsTest, TheEditedObjectBlinksByBitTwo) {
  TLX_Values.OBJECT_DENSITY = 1;
  // The edited object is the grid's current one: one added in this session.
  ObjectAdd* edited =
      AddObjectAdd(kTileX + 500, kTileZ + 500, 0.0f, 10, nullptr, object_adds::ORIGIN_NEW, false);
  ASSERT_NE(edited, nullptr);
  ASSERT_EQ(CurrentObjectAdd(), edited);
  FrameCounter = 4;
  tile_objects::DrawObjectAddList(ObjectAddsAt(kTileX, kTileZ), 0);
  EXPECT_EQ(Draw_3d.objectCount, 0);
  // Bit 3 is the selected ones' blink, not the edited one's: it shows.
  FrameCounter = 8;
  tile_objects::DrawObjectAddList(ObjectAddsAt(kTileX, kTileZ), 0);
  ASSERT_EQ(Draw_3d.objectCount, 1);
  EXPECT_EQ(Draw_3d.pool[0].shape, 10);
}

TEST_F(TileObjectsTest, AGroundShapeStandsOnTheCachedGroundTurnedByItsDegrees) {
  GetLandscapeHooks().addGroundShape(kTileX + 1000, 0, kTileZ + 2000, 90.0f, 55, 7);
  GetLandscapeHooks().addGroundShape(kTileX + 3000, 777, kTileZ, -1.0f, 56, 0);
  const std::vector<const ThreeDObject*> pooled = Pooled();
  ASSERT_EQ(pooled.size(), 2u);
  const ThreeDObject& a = *pooled[0];
  EXPECT_EQ(a.kind, ThreeDObject::KIND_ROTATED);
  EXPECT_EQ(a.shape, 55);
  EXPECT_EQ(a.heading, 90 * 183);
  EXPECT_FLOAT_EQ(a.position[0], 1000.0f - 0x10000);
  EXPECT_FLOAT_EQ(a.position[1], static_cast<float>(kGround - 50000));
  EXPECT_FLOAT_EQ(a.position[2], 2000.0f - 0x10000);
  // A record gone by the time the list is drawn: no item, the zeroed block.
  EXPECT_EQ(a.it, nullptr);
  EXPECT_EQ(a.animData, Draw_3d.zeroBlock);
  const ThreeDObject& b = *pooled[1];
  EXPECT_FLOAT_EQ(b.position[1], 777.0f - 50000.0f);
  EXPECT_EQ(b.heading, 0x10000 - 183);
}

TEST_F(TileObjectsTest, AGroundModelStandsItsHeightAboveTheGroundAsAnAnimatedModel) {
  GetLandscapeHooks().addGroundModel(kTileX, 300, kTileZ, 45.0f, 3, 0);
  const std::vector<const ThreeDObject*> pooled = Pooled();
  ASSERT_EQ(pooled.size(), 1u);
  EXPECT_EQ(pooled[0]->kind, ThreeDObject::KIND_MODEL);
  EXPECT_EQ(pooled[0]->shape, 3);
  EXPECT_FLOAT_EQ(pooled[0]->position[1], static_cast<float>(kGround + 300 - 50000));
  EXPECT_EQ(pooled[0]->heading, 45 * 183);
}

TEST_F(TileObjectsTest, PointListsDrawTheirTypesShapeThenAMarkerOnEveryVertex) {
  const tile_objects::TilePoint first[] = {{kTileX, 0, kTileZ, 1, 1},
                                           {kTileX + 10, 0, kTileZ, 1, 2}};
  const tile_objects::TilePoint second[] = {{kTileX + 20, 900, kTileZ, 0, 0}};
  const tile_objects::TilePointList lists[] = {{0, first, 2}, {5, second, 1}, {1, nullptr, 4}};
  LandScape::AddTilePoints(lists, 3);
  std::vector<SLong> shapes;
  for (const ThreeDObject* o : Pooled()) {
    shapes.push_back(o->shape);
    EXPECT_EQ(o->kind, ThreeDObject::KIND_PLAIN);
  }
  EXPECT_EQ(shapes, (std::vector<SLong>{328, 328, 0x3E, 0x3F, 60, 0x3E}));
  EXPECT_FLOAT_EQ(Draw_3d.pool[0].position[1], static_cast<float>(kGround - 50000));
  EXPECT_FLOAT_EQ(Draw_3d.pool[4].position[1], 900.0f - 50000.0f);
}

TEST_F(TileObjectsTest, RimTreesStandEverySpacingWithTheRemainderCarriedToTheNextLine) {
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = 1000.0f;
  const SLong x0 = static_cast<SLong>(kTileX), z0 = static_cast<SLong>(kTileZ);
  LandScape::AddRimTrees(x0, z0, x0 + 2500, z0, 0);
  EXPECT_FLOAT_EQ(tile_objects::RimTreeCarry(), 500.0f);
  // The second line runs north from the first one's end.
  LandScape::AddRimTrees(x0 + 2500, z0, x0 + 2500, z0 + 2500, 0);
  const std::vector<const ThreeDObject*> pooled = Pooled();
  ASSERT_EQ(pooled.size(), 5u);
  const float xs[] = {0, 1000, 2000, 2500, 2500};
  const float zs[] = {0, 0, 0, 500, 1500};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(WorldX(*pooled[i]), static_cast<float>(kTileX) + xs[i]) << i;
    EXPECT_FLOAT_EQ(WorldZ(*pooled[i]), static_cast<float>(kTileZ) + zs[i]) << i;
    EXPECT_EQ(pooled[i]->shape, TLX_Values.SHAPE_NUM_OF_FOREST_RIM_TREES);
  }
  EXPECT_EQ(tile_objects::RimTreeCount(), 5);
  // The second line ends a whole spacing after its last tree: the next line starts with one.
  EXPECT_FLOAT_EQ(tile_objects::RimTreeCarry(), 0.0f);
}

TEST_F(TileObjectsTest, ASpacingFarBelowTheLineStopsAtAPoolOfTrees) {
  // From the settings file: a spacing a summed position could never step past.
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = 1e-12f;
  const SLong x0 = static_cast<SLong>(kTileX), z0 = static_cast<SLong>(kTileZ);
  LandScape::AddRimTrees(x0, z0, x0 + 100000, z0, 0);
  EXPECT_EQ(tile_objects::RimTreeCount(), Draw3d::POOL_SIZE);
  EXPECT_EQ(Draw_3d.objectCount, DrawList::MAX_NODES);
  // The line cut short leaves nothing owed: the next line starts with a tree.
  EXPECT_FLOAT_EQ(tile_objects::RimTreeCarry(), 0.0f);
}

TEST_F(TileObjectsTest, NoSpacingPlacesNoTree) {
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = 0.0f;
  LandScape::AddRimTrees(static_cast<SLong>(kTileX), static_cast<SLong>(kTileZ),
                         static_cast<SLong>(kTileX) + 5000, static_cast<SLong>(kTileZ), 0);
  EXPECT_EQ(Draw_3d.objectCount, 0);
  EXPECT_EQ(tile_objects::RimTreeCount(), 0);
}

TEST_F(TileObjectsTest, TheRunningCounterPicksTheTreeShapeAndAnEmptyEntryLeavesAGap) {
  TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE = 100.0f;
  SLong* shapes = tile_objects::RimTreeShapes();
  shapes[0] = 0;  // the first of every 64: a gap
  shapes[1] = 71;
  shapes[2] = 72;
  LandScape::AddRimTrees(static_cast<SLong>(kTileX), static_cast<SLong>(kTileZ),
                         static_cast<SLong>(kTileX) + 6550, static_cast<SLong>(kTileZ), 0);
  EXPECT_EQ(tile_objects::RimTreeCount(), 66);
  const std::vector<const ThreeDObject*> pooled = Pooled();
  ASSERT_EQ(pooled.size(), 64u);  // trees 0 and 64 left out
  std::vector<SLong> sixteenths;
  for (const ThreeDObject* o : pooled) {
    const long at = std::lround((WorldX(*o) - static_cast<float>(kTileX)) / 100.0f);
    EXPECT_EQ(o->shape, at % 16 == 0 ? 71 : 72) << at;
    if (o->shape == 71) sixteenths.push_back(at);
  }
  EXPECT_EQ(sixteenths, (std::vector<SLong>{16, 32, 48}));
}

TEST_F(TileObjectsTest, TestMarkersShowOnTheirCellsAndThePickedOneDiffers) {
  TLX_Values.ZEMT_TEST_MODE = 0;
  LandScape::DrawTestMarkers(kTileX, kTileZ);
  EXPECT_EQ(Draw_3d.objectCount, 0);

  // The camera over the middle of the eight cells.
  Draw_3d.cameraPosition[0] = (229u << 17) + 0x10000;
  Draw_3d.cameraPosition[2] = (306u << 17) + 0x10000;
  TLX_Values.ZEMT_TEST_MODE = 3;
  size_t count = 0;
  const tile_objects::MarkerCell* cells = tile_objects::SmallMarkerTable(count);
  ASSERT_EQ(count, 8u);
  LandScape::DrawTestMarkers(kTileX, kTileZ);
  std::vector<const ThreeDObject*> pooled = Pooled();
  ASSERT_EQ(pooled.size(), 2u);
  EXPECT_EQ(pooled[0]->shape, 196);
  EXPECT_FLOAT_EQ(WorldX(*pooled[0]), static_cast<float>(kTileX + 0x10000));
  EXPECT_FLOAT_EQ(WorldZ(*pooled[0]), static_cast<float>(kTileZ + 0x10000));
  EXPECT_EQ(pooled[1]->shape, 53);
  EXPECT_FLOAT_EQ(WorldX(*pooled[1]), static_cast<float>(kTileX + 0x10000 + 78643));

  // Over many picks some entry is taken and sometimes none; the taken one alone shows 197.
  bool picked = false, none = false;
  for (ULong seed = 1; seed <= 40; ++seed) {
    tile_objects::SeedTestPick(seed);
    tile_objects::RequestTestPick();
    Draw_3d.ClearPool();
    for (size_t i = 0; i < count; ++i) {
      LandScape::DrawTestMarkers(static_cast<ULong>(cells[i].x) << 17,
                                 static_cast<ULong>(cells[i].z) << 17);
    }
    const SLong entry = tile_objects::PickedTestMarker();
    (entry < 0 ? none : picked) = true;
    int chosen = 0;
    for (const ThreeDObject* o : Pooled()) {
      if (o->shape != 197) continue;
      ++chosen;
      EXPECT_FLOAT_EQ(WorldX(*o), static_cast<float>((cells[entry].x << 17) + 0x10000));
      EXPECT_FLOAT_EQ(WorldZ(*o), static_cast<float>((cells[entry].z << 17) + 0x10000));
    }
    EXPECT_EQ(chosen, entry < 0 ? 0 : 1) << seed;
    EXPECT_EQ(Draw_3d.objectCount, 16);
  }
  EXPECT_TRUE(picked);
  EXPECT_TRUE(none);

  // Without bit 0 the hundred-cell table is used: its cells, not the eight.
  TLX_Values.ZEMT_TEST_MODE = 2;
  const tile_objects::MarkerCell* large = tile_objects::LargeMarkerTable(count);
  ASSERT_EQ(count, 100u);
  Draw_3d.ClearPool();
  LandScape::DrawTestMarkers(kTileX, kTileZ);
  EXPECT_EQ(Draw_3d.objectCount, 0);
  Draw_3d.cameraPosition[0] = (static_cast<ULong>(large[0].x) << 17) + 0x10000;
  Draw_3d.cameraPosition[2] = (static_cast<ULong>(large[0].z) << 17) + 0x10000;
  LandScape::DrawTestMarkers(static_cast<ULong>(large[0].x) << 17, static_cast<ULong>(large[0].z)
                                                                       << 17);
  EXPECT_EQ(Draw_3d.objectCount, 2);
}

TEST_F(TileObjectsTest, InTheSpeedTestEveryTileDrawsItsOwnObjectAddsWhateverTheDensity) {
  TLX_Values.PERFORMANCE_TEST_MODE = 1;
  TLX_Values.OBJECT_DENSITY = 1;  // a mask of 0: the normal drawing would show none
  const ULong x = kTileX + 100, z = kTileZ + 100;
  ASSERT_NE(AddObjectAdd(x, z, 0.0f, 20, nullptr, 0, false), nullptr);
  ObjectAdd* removed = AddObjectAdd(x + 100, z, 0.0f, 21, nullptr, 0, false);
  ASSERT_NE(removed, nullptr);
  removed->MarkForRemoval();
  ASSERT_NE(AddObjectAdd(x + 200, z, 0.0f, 22, nullptr, 0, false), nullptr);
  ObjectAdd* edited = AddObjectAdd(x + 300, z, 0.0f, 23, nullptr, object_adds::ORIGIN_NEW, false);
  ASSERT_EQ(CurrentObjectAdd(), edited);
  std::vector<SLong> shapes;
  for (ULong frame : {0u, 4u}) {
    FrameCounter = frame;
    Draw_3d.ClearPool();
    LandScape::DrawTileObjectAdds(kTileX, kTileZ, 0);
    shapes.clear();
    for (const ThreeDObject* o : Pooled()) shapes.push_back(o->shape);
    // The edited one blinks by bit 2; the one marked for removal never shows.
    EXPECT_EQ(shapes, frame == 0 ? (std::vector<SLong>{20, 22, 23}) : (std::vector<SLong>{20, 22}))
        << frame;
  }
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  FrameCounter = 0;
  Draw_3d.ClearPool();
  LandScape::DrawTileObjectAdds(kTileX, kTileZ, 0);
  ASSERT_EQ(Draw_3d.objectCount, 1);  // back to the mask: only the edited one
  EXPECT_EQ(Draw_3d.pool[0].shape, 23);
}

TEST_F(TileObjectsTest, TheSpeedTestTakesOverTheTileObjectAddsInItsMode) {
  TLX_Values.PERFORMANCE_TEST_MODE = 1;
  speed_test::Start(0);
  speed_test::EndFrame(0, 50);
  LandScape::DrawTileObjectAdds(speed_test::kTestTileX, speed_test::kTestTileZ, 0);
  EXPECT_EQ(speed_test::Current().lastObject, 0);
  EXPECT_EQ(speed_test::Current().lastRows, 0);
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  speed_test::EndFrame(0, 66);
  LandScape::DrawTileObjectAdds(speed_test::kTestTileX, speed_test::kTestTileZ, 0);
  EXPECT_EQ(speed_test::Current().rows, 0);
  speed_test::Close();
}

}  // namespace
