#pragma once
// Ground queries: the height and surface of the ground under a point, the ground's attitude,
// and how an aircraft stands on or strikes it.
//
// Heights are world y in cm; 0 means "no ground found" (real ground at sea level answers 1).
// The queries read processed tiles (tile_data.h) through a GroundTileSource, which the tile
// manager installs; until then every cell is "not cached" and every height 0.

#include <cstddef>

#include "core/angles.h"
#include "core/types.h"
#include "landscape/ground_index.h"
#include "landscape/tile_data.h"
#include "world/item.h"

class AirStruc;
class World;
class item;

// ---- Heights in one processed tile ----

namespace landtile {

// The triangle test of a point (u east, v south, in world units inside the cell) against a
// triangle of tile points (p0 the fan centre, p1 and p2 the rim points). True with `height`
// (cm) when the point lies in it; a point on a vertex takes that vertex's altitude.
bool TriangleHeight(const PointDef& p0, const PointDef& p1, const PointDef& p2, SLong u, SLong v,
                    SLong& height);

// The ground height (cm) in a processed tile at world (x, z) for an asker at height y: the
// first triangle in group and fan order that holds the point; 0 when none does (sea level
// gives 1). An asker more than 500 ft above every vertex gets the highest vertex. `surface`
// takes the byte of each group walked and is left alone by the high shortcut. With `raises`,
// the raise of the group's surface is added.
SLong HeightInTile(const UByte* tile, size_t size, SLong x, SLong y, SLong z, UByte& surface,
                   bool raises, const SurfaceTypeTable& table = BuiltinSurfaceTypeTable());

// The highest vertex altitude of a processed tile, in altitude units (4 cm).
SLong MaxPointAltitude(const UByte* tile, size_t size);

// The high-ground scan of a tile's vertices for an asker at height y: a running maximum that
// stops at the first vertex raising it while it lies 2000 ft below y / 4; the maximum in cm.
SLong MaxTileAltitude(const UByte* tile, size_t size, SLong y);

}  // namespace landtile

// ---- Where the tiles come from ----

// Called with a processed tile while its cache holds it steady, and the tile's ground index
// (ground_index.h) when its cache keeps one (null: walk the whole tile).
using GroundTileVisitor = void (*)(const UByte* tile, size_t size,
                                   const landtile::GroundIndex* index, void* context);

// The tile manager's side of the queries. `visitTile` calls `visit` with the processed tile of
// the cell (column, row) at the level nearest 0, under the caches' lock; with `load` it may read
// and build a missing cell first. False (visit not called) when there is no such tile.
struct GroundTileSource {
  bool (*visitTile)(SLong column, SLong row, bool load, GroundTileVisitor visit, void* context) =
      [](SLong, SLong, bool, GroundTileVisitor, void*) { return false; };
};
void SetGroundTileSource(const GroundTileSource& source);
const GroundTileSource& GetGroundTileSource();

// ---- The queries ----

// How an aircraft touches the ground (TouchedGround's result).
enum TouchResult : SLong {
  NOTTOUCHED = 0,
  LANDED_OK = 1,
  WHEEL_AND_WING_TOUCH = 2,
  LANDED_BELLY = 3,
  PROP_TOUCH = 4,
  NOSE_TOUCH = 5,
  LEFT_WING_TOUCH = 6,
  RIGHT_WING_TOUCH = 7,
  TAIL_TOUCH = 8,
};

// The contact launchers of aircraft shapes.
enum ContactLauncher : SLong {
  LT_CONTACT = 208,
  LT_CONTACT_PROP = 210,
  LT_CONTACT_NOSE = 212,
  LT_CONTACT_TAIL = 213,
  LT_CONTACT_LEFT_TIP = 214,
  LT_CONTACT_RIGHT_TIP = 215,
  LT_CONTACT_BELLY = 216,
};

// The ground height under `point` (its y is the asker's height). `load` lets a missing cell be
// read, except while a frame draws. The surface byte, when given, gets the query's byte; it is
// left alone when no tile was found.
SLong GroundLevelAt(const Coords3D& point, UByte* surface, bool load);

// Classifies how the aircraft touches ground at `groundLevel` with the ground's pitch and roll;
// true when it touches. `result` keeps the caller's value when the aircraft touches without a
// contact point below the ground (callers preset LANDED_OK for that). `ownHeight` judges that
// case by the aircraft's own y instead of the contact point's.
bool TouchedGround(AirStruc& aircraft, Angles groundPitch, Angles groundRoll, SLong& result,
                   SLong groundLevel, bool ownHeight);

class GroundQuery {
 public:
  static void SetWorld(World* world);
  static World* GetWorld();

  static SLong GroundLevel(const Coords3D& point, UByte* surface, bool load) {
    return GroundLevelAt(point, surface, load);
  }
  static SLong ItemGroundLevel(const item& it, UByte* surface, bool load);
  // From the cache only, no surface.
  static SLong CachedGroundLevel(const Coords3D& point);
  // The surface byte at (x, z) from the cache; false when the cell is not cached.
  static bool SurfaceTypeAt(SLong x, SLong z, UByte& surface);
  // The tree-placement probe (angle in radians): forest (type 15, bit 7 clear) there.
  static bool IsForestAt(float a, float b, float c, float d, float e, float f, float angle);
  // The ground's pitch and roll under a point for a heading (from the cache); point.Y takes the
  // ground height. Returns the roll.
  static Angles GroundAttitude(Coords3D& point, Angles heading, Angles& pitch, Angles& roll);
  static void GroundAttitudeUnder(const item& it, Angles& heading, Angles& pitch, Angles& roll);
  // The height of the aircraft's reference point when the contact point that its attitude
  // against the ground's puts lowest touches the ground; 0 above 100000 or with no ground.
  static SLong ContactGroundLevel(const AirStruc& aircraft, Angles groundPitch, Angles groundRoll);
  // Puts the aircraft on the ground; gives the ground's pitch and roll.
  static void SetOnGround(AirStruc& aircraft, Angles& pitch, Angles& roll);
  // The move tick's contact test (a TouchResult); the ground levels go into the flight model.
  static SLong GroundContact(AirStruc& aircraft, bool ownHeight);
  // High ground for the AI.
  static SLong MaxAltitudeAt(SLong x, SLong y, SLong z);
  static SLong MaxGroundAhead(const item& it);
  // The surface byte of the last query and its type (0-31).
  static UByte LastSurfaceByte();
  static SLong LastSurfaceType() { return LastSurfaceByte() & 31; }
};

namespace ground_query {
// The tile source, the surface byte and the world back to the start (tests).
void ResetForTests();
}  // namespace ground_query
