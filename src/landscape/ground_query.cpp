// The ground queries: the tile source, the surface byte of the last query, and the queries
// that read heights and surfaces from the cached tiles.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "landscape/ground_query.h"

namespace {

// Until a source is installed, the default visitTile answers false, so height queries give 0 and
// surface queries false.
GroundTileSource ground_source;
// The surface byte of the last group a height query walked; both threads query.
std::atomic<UByte> ground_surface{0};
World* ground_world = nullptr;

constexpr SLong kHighestQuery = 100000;  // cm: above it the high-ground probes answer 0
constexpr SLong kWorldCellsQ = 512;

// Each cell is 2^17 units wide, so x = 300000 falls in column 2. The shift rounds down, so x = -1
// gives column -1 and is refused instead of landing in column 0.
bool CellOf(SLong x, SLong z, SLong& column, SLong& row) {
  column = x >> 17;
  row = z >> 17;
  return column >= 0 && column < kWorldCellsQ && row >= 0 && row < kWorldCellsQ;
}

// Travels through visitTile's void pointer: the point goes in, the height and surface byte come
// back. The caller fills `surface` beforehand because the high shortcut leaves it untouched.
struct HeightAsk {
  SLong x, y, z;
  UByte surface;
  SLong height;
};

// Runs inside visitTile, while the cache holds the tile steady, so the results are copied into the
// ask and no tile pointer is kept. Both branches give the same answer; the index only shortens the
// walk.
void HeightVisit(const UByte* tile, size_t size, const landtile::GroundIndex* index,
                 void* context) {
  auto& ask = *static_cast<HeightAsk*>(context);
  const bool raises = TLX_Values.ENABLE_TOWN_AND_FOREST_RAISES;
  ask.height = index != nullptr
                   ? landtile::HeightInIndexedTile(tile, size, *index, ask.x, ask.y, ask.z,
                                                   ask.surface, raises)
                   : landtile::HeightInTile(tile, size, ask.x, ask.y, ask.z, ask.surface, raises);
}

struct MaxAsk {
  SLong y;
  SLong result;
};

void MaxVisit(const UByte* tile, size_t size, const landtile::GroundIndex*, void* context) {
  auto& ask = *static_cast<MaxAsk*>(context);
  ask.result = landtile::MaxTileAltitude(tile, size, ask.y);
}

}  // namespace

void SetGroundTileSource(const GroundTileSource& source) {
  ground_source = source;
}
const GroundTileSource& GetGroundTileSource() {
  return ground_source;
}

// Returns 0 both outside the 512 x 512 cells and when the source has no tile; in those cases
// neither `surface` nor the remembered byte changes.
SLong GroundLevelAt(const Coords3D& point, UByte* surface, bool load) {
  SLong column = 0, row = 0;
  if (!CellOf(point.X, point.Z, column, row)) return 0;
  // Once a frame draws, only the landscape pass reads files.
  const bool mayLoad = load && !Draw_3d.drawing;
  // Starting from the last byte means a query answered by the high shortcut hands back the
  // previous surface, not an arbitrary one.
  HeightAsk ask{point.X, point.Y, point.Z, ground_surface.load(std::memory_order_relaxed), 0};
  if (!ground_source.visitTile(column, row, mayLoad, &HeightVisit, &ask)) return 0;
  ground_surface.store(ask.surface, std::memory_order_relaxed);
  if (surface != nullptr) *surface = ask.surface;
  return ask.height;
}

void GroundQuery::SetWorld(World* world) {
  ground_world = world;
}
World* GroundQuery::GetWorld() {
  return ground_world;
}

// Either thread may have written this byte last. A caller that needs the surface of its own point
// should take it from that query's `surface` argument.
UByte GroundQuery::LastSurfaceByte() {
  return ground_surface.load(std::memory_order_relaxed);
}

SLong GroundQuery::ItemGroundLevel(const item& it, UByte* surface, bool load) {
  return GroundLevelAt(it.World, surface, load);
}

SLong GroundQuery::CachedGroundLevel(const Coords3D& point) {
  return GroundLevelAt(point, nullptr, false);
}

// Asks from y = 0 so that the high shortcut, which skips the surface byte, does not apply to
// ground at or above sea level. It never loads a tile.
bool GroundQuery::SurfaceTypeAt(SLong x, SLong z, UByte& surface) {
  SLong column = 0, row = 0;
  if (!CellOf(x, z, column, row)) return false;
  HeightAsk ask{x, 0, z, ground_surface.load(std::memory_order_relaxed), 0};
  if (!ground_source.visitTile(column, row, false, &HeightVisit, &ask)) return false;
  ground_surface.store(ask.surface, std::memory_order_relaxed);
  surface = ask.surface;
  return true;
}

bool GroundQuery::IsForestAt(float a, float b, float c, float d, float e, float f, float angle) {
  const double cs = std::cos(static_cast<double>(angle));
  const double sn = std::sin(static_cast<double>(angle));
  // Turns (cos, sin) through the 2 x 2 matrix a, b, c, d and then shifts by (e, f). With a = d =
  // 1000, b = c = 0 and angle 0, the probe is at (e + 1000, f).
  const SLong x = math_lib::SaturateToLong(a * cs + c * sn + e);
  const SLong z = math_lib::SaturateToLong(b * cs + d * sn + f);
  UByte s = 0;
  if (!SurfaceTypeAt(x, z, s)) return false;
  return !landtile::SurfaceExcluded(s) && landtile::SurfaceType(s) == 15;
}

Angles GroundQuery::GroundAttitude(Coords3D& point, Angles heading, Angles& pitch, Angles& roll) {
  // Heights at the point, about 511 units ahead and as far to the right, from the cache.
  const auto heightAt = [](SLong x, SLong z) { return GroundLevelAt({x, 0, z}, nullptr, false); };
  SWord s = 0, c = 0;
  Math_Lib.SinCosQ15(heading, s, c);
  // A Q15 sine of 32767 shifted right by 6 is 511, which sets the probe distance. Heading 0 looks
  // along +z, and adding 0x4000, a quarter turn, gives the right-hand side along +x.
  const SLong aheadX = s >> 6, aheadZ = c >> 6;
  Math_Lib.SinCosQ15(static_cast<UWord>(heading + 0x4000), s, c);
  const SLong rightX = s >> 6, rightZ = c >> 6;
  const SLong here = heightAt(point.X, point.Z);
  const SLong ahead = heightAt(point.X + aheadX, point.Z + aheadZ);
  const SLong right = heightAt(point.X + rightX, point.Z + rightZ);
  SLong range = 0;
  Angles hdg = ANGLES_0Deg, up = ANGLES_0Deg, side = ANGLES_0Deg;
  // Only the pitch of each line is used; `range` and `hdg` just receive the other outputs.
  Math_Lib.RangeHdgPitchFast(aheadX, ahead - here, aheadZ, range, hdg, up);
  Math_Lib.RangeHdgPitchFast(rightX, right - here, rightZ, range, hdg, side);
  pitch = up;
  // The roll is the right-hand line's pitch with its sign turned, negated as an SLong before it
  // goes back to an angle.
  roll = ANGLES(-SLong{AngleSigned(side)});
  point.Y = here;
  return roll;
}

void GroundQuery::GroundAttitudeUnder(const item& it, Angles& heading, Angles& pitch,
                                      Angles& roll) {
  // The size check must come before the cast: a smaller item is not treated as a HeadingItem and
  // counts as heading 0.
  heading = it.Status.size >= HEADINGSIZE ? static_cast<const HeadingItem&>(it).hdg : ANGLES_0Deg;
  // GroundAttitude writes the ground height into its point, so it gets a copy and the item keeps
  // its own y.
  Coords3D at = it.World;
  GroundAttitude(at, heading, pitch, roll);
}

// Unknown ground counts as high: a cell outside the world, one not cached or a maximum of 0 gives
// 100000.
SLong GroundQuery::MaxAltitudeAt(SLong x, SLong y, SLong z) {
  SLong column = 0, row = 0;
  if (!CellOf(x, z, column, row)) return kHighestQuery;
  MaxAsk ask{y, 0};
  if (!ground_source.visitTile(column, row, false, &MaxVisit, &ask)) return kHighestQuery;
  return ask.result == 0 ? kHighestQuery : ask.result;
}

// Probes the item's own cell first and looks at three neighbours only when that cell is high
// enough. The answer is the highest of the four, or 0 when there is nothing to report.
SLong GroundQuery::MaxGroundAhead(const item& it) {
  if (it.World.Y > kHighestQuery) return 0;
  const SLong cx = it.World.X & ~(landtile::kCellWorldSize - 1);
  const SLong cz = it.World.Z & ~(landtile::kCellWorldSize - 1);
  const SLong half = landtile::kCellWorldSize / 2;
  const SLong d = MaxAltitudeAt(cx + half, it.World.Y, cz + half);
  // 60960 cm is 2000 ft. At y = 30000 the cell must reach 90960 to go on, which an uncached cell,
  // counted as 100000, does.
  if (d < it.World.Y + 60960) return 0;
  const UWord hdg =
      it.Status.size >= HEADINGSIZE ? UWord{static_cast<const HeadingItem&>(it).hdg} : UWord{0};
  SLong probes[3][2];
  // Within about 45 degrees of +z, the probes are the three cells of the next row. Offsets from
  // the cell base hit cell centres: with cx = 0x40000 (column 2), -0x10000 gives the middle of
  // column 1 and +0x30000 that of column 3.
  if (hdg < 0x2001 || hdg > 0xe000) {
    probes[0][0] = cx - 0x10000;
    probes[1][0] = cx + 0x10000;
    probes[2][0] = cx + 0x30000;
    for (auto& pr : probes) pr[1] = cz + 0x30000;
  } else {
    const SLong column = hdg > 0x6000 ? cx - 0x10000 : cx + 0x30000;
    const SLong rows[3] = {cz + 0x30000, cz + 0x10000, cz - 0x10000};
    for (int i = 0; i < 3; ++i) {
      probes[i][0] = column;
      probes[i][1] = rows[i];
    }
  }
  SLong best = d;
  for (const auto& pr : probes) best = std::max(best, MaxAltitudeAt(pr[0], it.World.Y, pr[1]));
  return best;
}

namespace ground_query {
void ResetForTests() {
  ground_source = GroundTileSource{};
  ground_surface.store(0);
  ground_world = nullptr;
}
}  // namespace ground_query
