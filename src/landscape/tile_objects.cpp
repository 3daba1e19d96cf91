#include "landscape/tile_objects.h"

#include <cmath>
#include <random>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/maths3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/speed_test.h"
#include "landscape/landscape.h"
#include "world/item.h"
#include "world/landscape_hooks.h"

namespace tile_objects {
namespace {

// Degrees to 16-bit angle units.
constexpr float kAngleUnitsPerDegree = 183.0f;
constexpr ULong kCellSize = 0x20000;
constexpr ULong kCellHalf = 0x10000;
// The most rim trees one line places: the pool's size, beyond which the pool drops them.
constexpr long kMaxRimTreesPerLine = Draw3d::POOL_SIZE;

struct RimTrees {
  SLong shapes[4] = {};
  bool shapesSet = false;
  SLong count = 0;
  float carry = 0.0f;
};
RimTrees g_rimTrees;

// The markers draw their own random numbers (0 to 65535): the shared generator keeps the order
// of the world's draws.
struct TestPick {
  bool requested = false;
  SLong picked = -1;
  std::minstd_rand random{1};
  ULong Next() { return static_cast<ULong>(random() & 0xFFFF); }
};
TestPick g_testPick;

// Eight cells round the sample airfield in the Weald, and a 10 x 10 block west of it.
constexpr MarkerCell kSmallMarkers[] = {{228, 305}, {229, 305}, {230, 305}, {228, 306},
                                        {230, 306}, {228, 307}, {229, 307}, {230, 307}};
constexpr size_t kSmallMarkerCount = sizeof kSmallMarkers / sizeof kSmallMarkers[0];
constexpr size_t kLargeSide = 10;
constexpr SLong kLargeFirstX = 218, kLargeFirstZ = 300;

struct LargeTable {
  MarkerCell cells[kLargeSide * kLargeSide];
  LargeTable() : cells() {
    for (size_t i = 0; i < kLargeSide * kLargeSide; ++i) {
      cells[i] = {kLargeFirstX + static_cast<SLong>(i % kLargeSide),
                  kLargeFirstZ + static_cast<SLong>(i / kLargeSide)};
    }
  }
};
const LargeTable kLargeMarkers;

void EnsureRimShapes() {
  if (g_rimTrees.shapesSet) return;
  const SLong tree = TLX_Values.SHAPE_NUM_OF_FOREST_RIM_TREES;
  g_rimTrees.shapes[0] = g_rimTrees.shapes[1] = g_rimTrees.shapes[2] = tree;
  g_rimTrees.shapes[3] = 0;
  g_rimTrees.shapesSet = true;
}

UWord AngleOf(float degrees) {
  const long units = std::lround(static_cast<double>(degrees) * kAngleUnitsPerDegree);
  return static_cast<UWord>(static_cast<ULong>(units) & 0xFFFF);
}

// Pools a shape at a world point through a temporary record. The record is gone before the list
// is drawn, so the object has no item and reads the frame's zeroed animation block.
ThreeDObject* PoolAt(SLong shape, ULong x, ULong y, ULong z, UWord heading, SLong kind) {
  Draw3d& d = Draw_3d;
  if (!d.pool) return nullptr;
  HeadingItem record;
  record.shape = static_cast<ShapeNum>(shape);
  record.World = {static_cast<SLong>(x), static_cast<SLong>(y), static_cast<SLong>(z)};
  record.hdg = static_cast<Angles>(heading);
  const Coords3D at{static_cast<SLong>(x - d.cameraPosition[0]),
                    static_cast<SLong>(y - d.cameraPosition[1]),
                    static_cast<SLong>(z - d.cameraPosition[2])};
  ThreeDObject* object = d.AddObjectAt(&record, FastDistance(at.X, at.Y, at.Z), at, kind);
  if (object == nullptr) return nullptr;
  object->it = nullptr;
  object->animData = d.zeroBlock;
  object->animSize = static_cast<SLong>(sizeof d.zeroBlock);
  return object;
}

ULong GroundAt(ULong x, ULong z) {
  const Coords3D point{static_cast<SLong>(x), 0, static_cast<SLong>(z)};
  return static_cast<ULong>(GetLandscapeHooks().cachedGroundLevel(point));
}

}  // namespace

UByte DensityMask() {
  if (TLX_Values.OBJECT_PLACEMENT_MODE) return 255;
  switch (TLX_Values.OBJECT_DENSITY) {
    case 1:
      return 0;
    case 3:
      return 21;
    case 4:
      return 255;
    default:
      return 1;
  }
}

int DrawObjectAddList(ObjectAdd* list, SLong context) {
  const UByte mask = DensityMask();
  const ObjectAdd* current = CurrentObjectAdd();
  int drawn = 0;
  int n = 0;
  for (ObjectAdd* o = list; o != nullptr; o = o->next) {
    if (o->origin == object_adds::ORIGIN_DELETED) continue;
    bool draw = false;
    if (o == current) {
      draw = (FrameCounter & 4) == 0;
    } else if (o->Selected()) {
      draw = (FrameCounter & 8) == 0;
    } else {
      draw = ((mask >> (n % 8)) & 1) != 0 || o->origin == object_adds::ORIGIN_RIM_TREE ||
             o->origin == object_adds::ORIGIN_AUTOGEN;
      ++n;
    }
    if (!draw) continue;
    o->AddToWorld(context);
    ++drawn;
  }
  return drawn;
}

SLong* RimTreeShapes() {
  EnsureRimShapes();
  return g_rimTrees.shapes;
}

SLong RimTreeCount() {
  return g_rimTrees.count;
}

float RimTreeCarry() {
  return g_rimTrees.carry;
}

void RequestTestPick() {
  g_testPick.requested = true;
}

void SeedTestPick(ULong seed) {
  g_testPick.random.seed(seed != 0 ? seed : 1);
}

const MarkerCell* SmallMarkerTable(size_t& count) {
  count = kSmallMarkerCount;
  return kSmallMarkers;
}

const MarkerCell* LargeMarkerTable(size_t& count) {
  count = kLargeSide * kLargeSide;
  return kLargeMarkers.cells;
}

SLong PickedTestMarker() {
  return g_testPick.picked;
}

void ResetForTests() {
  g_rimTrees = RimTrees{};
  g_testPick = TestPick{};
}

}  // namespace tile_objects

void LandScape::DrawTileObjectAdds(ULong tileX, ULong tileZ, SLong context) {
  if (TLX_Values.PERFORMANCE_TEST_MODE == 1) {
    speed_test::SpeedTestTile(tileX, tileZ, context);
    return;
  }
  tile_objects::DrawObjectAddList(ObjectAddsAt(tileX, tileZ), context);
}

void LandScape::AddTilePoints(const tile_objects::TilePointList* lists, size_t count) {
  if (lists == nullptr) return;
  for (size_t l = 0; l < count; ++l) {
    const tile_objects::TilePointList& list = lists[l];
    if (list.points == nullptr) continue;
    const SLong shape = list.type == 0   ? tile_objects::kPointShapeType0
                        : list.type == 1 ? tile_objects::kPointShapeType1
                                         : tile_objects::kPointShapeOther;
    for (size_t i = 0; i < list.count; ++i) {
      const tile_objects::TilePoint& p = list.points[i];
      const ULong y = p.y != 0 ? p.y : tile_objects::GroundAt(p.x, p.z);
      tile_objects::PoolAt(shape, p.x, y, p.z, 0, ThreeDObject::KIND_PLAIN);
    }
    for (size_t i = 0; i < list.count; ++i) {
      const tile_objects::TilePoint& p = list.points[i];
      const ULong y = p.y != 0 ? p.y : tile_objects::GroundAt(p.x, p.z);
      const SLong marker =
          ((p.a + p.b) & 1) != 0 ? tile_objects::kVertexShapeOdd : tile_objects::kVertexShapeEven;
      tile_objects::PoolAt(marker, p.x, y, p.z, 0, ThreeDObject::KIND_PLAIN);
    }
  }
}

void LandScape::AddRimTrees(SLong x0, SLong z0, SLong x1, SLong z1, SLong tile) {
  const float spacing = TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE;
  if (!(spacing > 0.0f)) return;
  tile_objects::EnsureRimShapes();
  const double dx = static_cast<double>(x1) - x0;
  const double dz = static_cast<double>(z1) - z0;
  const double length = std::sqrt(dx * dx + dz * dz);
  const double carry = tile_objects::g_rimTrees.carry;
  // Each tree's place counted from the line's start, never summed, so a spacing far below the
  // line's length still moves on; the spacing comes from the settings file, and a line stops
  // at a pool's worth of trees (the pool would drop the rest).
  long trees = 0;
  for (; trees < tile_objects::kMaxRimTreesPerLine; ++trees) {
    const double at = carry + static_cast<double>(trees) * spacing;
    if (!(at < length)) break;
    // Unsigned, so the running counter wraps instead of overflowing in a long session.
    const ULong count = static_cast<ULong>(tile_objects::g_rimTrees.count);
    tile_objects::g_rimTrees.count = static_cast<SLong>(count + 1);
    const int entry = count % 64 == 0 ? 0 : count % 16 == 0 ? 1 : 2;
    const SLong shape = tile_objects::g_rimTrees.shapes[entry];
    if (shape == 0) continue;
    const double f = length > 0.0 ? at / length : 0.0;
    const ULong x = static_cast<ULong>(x0 + static_cast<SLong>(std::lround(dx * f)));
    const ULong z = static_cast<ULong>(z0 + static_cast<SLong>(std::lround(dz * f)));
    AddGroundShape(x, 0, z, 0.0f, shape, tile);
  }
  const double next = carry + static_cast<double>(trees) * spacing;
  // A line cut short carries no debt to the next one.
  tile_objects::g_rimTrees.carry = next > length ? static_cast<float>(next - length) : 0.0f;
}

void LandScape::AddGroundShape(ULong x, ULong height, ULong z, float degrees, SLong shape,
                               SLong flag) {
  // With FIX_OBJECTADDS off the flag would become the pooled object's item, the only field that
  // could take it: the drawer would then read a tile or a context number as an item (the player
  // test, the view's target, the drawn shape). The setting's fix is kept either way, and the
  // ground shape stands alone with no item.
  (void)flag;
  const ULong y = height != 0 ? height : tile_objects::GroundAt(x, z);
  tile_objects::PoolAt(shape, x, y, z, tile_objects::AngleOf(degrees), ThreeDObject::KIND_ROTATED);
}

void LandScape::AddGroundModel(ULong x, ULong height, ULong z, float degrees, SLong model,
                               SLong flag) {
  // As for a ground shape: a number is never taken for the model's item.
  (void)flag;
  const ULong y = tile_objects::GroundAt(x, z) + height;
  tile_objects::PoolAt(model, x, y, z, tile_objects::AngleOf(degrees), ThreeDObject::KIND_MODEL);
}

void LandScape::DrawTestMarkers(ULong tileX, ULong tileZ) {
  const SLong mode = TLX_Values.ZEMT_TEST_MODE;
  if (mode == 0) return;
  size_t count = 0;
  const tile_objects::MarkerCell* cells = (mode & 1) != 0 ? tile_objects::SmallMarkerTable(count)
                                                          : tile_objects::LargeMarkerTable(count);
  if (tile_objects::g_testPick.requested) {
    tile_objects::g_testPick.requested = false;
    const ULong entry = tile_objects::g_testPick.Next() % count;
    tile_objects::g_testPick.picked = tile_objects::g_testPick.Next() > tile_objects::kPickChance
                                          ? -1
                                          : static_cast<SLong>(entry);
  }
  const SLong cellX = static_cast<SLong>(tileX >> 17);
  const SLong cellZ = static_cast<SLong>(tileZ >> 17);
  for (size_t i = 0; i < count; ++i) {
    if (cells[i].x != cellX || cells[i].z != cellZ) continue;
    const ULong x =
        static_cast<ULong>(cells[i].x) * tile_objects::kCellSize + tile_objects::kCellHalf;
    const ULong z =
        static_cast<ULong>(cells[i].z) * tile_objects::kCellSize + tile_objects::kCellHalf;
    const SLong shape = static_cast<SLong>(i) == tile_objects::g_testPick.picked
                            ? tile_objects::kPickedMarkerShape
                            : tile_objects::kMarkerShape;
    AddGroundShape(x, 0, z, 0.0f, shape, 0);
    if ((mode & 2) != 0)
      AddGroundShape(x + tile_objects::kMarkerExtraOffset, 0, z, 0.0f,
                     tile_objects::kMarkerExtraShape, 0);
  }
}
