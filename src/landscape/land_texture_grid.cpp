/*
 * Keeps a 17 x 17 window of cell records centred on the viewer's cell. Fill sets the window's
 * origin and asks the tile manager for each cell's decoded tile, copying the altitude range out of
 * its header; Recentre repeats that only when the viewer enters another cell. Lookups turn a world
 * point into a cell number, and points outside get a fixed wide range. All of it shares one state
 * record, which also carries the 3D library, world and light direction for the drawing code.
 */
#include "landscape/land_texture_grid.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "landscape/landscape.h"
#include "landscape/tile_data.h"

namespace {

struct LandGridState {
  std::unique_ptr<LandTextureCell[]> cells;
  SLong x0 = 0;
  SLong z0 = 0;
  CLib3D* lib = nullptr;
  World* world = nullptr;
  SLong light[3] = {};
};

LandGridState landGrid;

constexpr SLong kLandGridCells = LandTextureGrid::kWidth * LandTextureGrid::kWidth;

// Gives the low edge of the window, eight cells below the viewer's own. For v = 0x250000 the cell
// base is 0x240000 and the origin 0x140000, so the viewer sits in column 8 of 0 to 16.
SLong LandGridOrigin(SLong v) {
  return (v & ~(LandTextureGrid::kCell - 1)) - LandTextureGrid::kHalf * LandTextureGrid::kCell;
}

// The grid cell number of (x, z); -1 outside the grid (or with no grid).
SLong LandGridIndex(SLong x, SLong z) {
  if (!landGrid.cells) return -1;
  // 64-bit differences: points far outside the world must not wrap into the grid.
  const int64_t dx = static_cast<int64_t>(x) - landGrid.x0;
  const int64_t dz = static_cast<int64_t>(z) - landGrid.z0;
  const int64_t span = int64_t{LandTextureGrid::kWidth} * LandTextureGrid::kCell;
  if (dx < 0 || dz < 0 || dx >= span || dz >= span) return -1;
  // Row-major order: column 3 of row 2 is cell 2 x 17 + 3 = 37, and the viewer's cell is 144.
  return static_cast<SLong>((dz / LandTextureGrid::kCell) * LandTextureGrid::kWidth +
                            dx / LandTextureGrid::kCell);
}

// x and z must be cell bases. Without a tile manager the cell gets the empty tile, and a header
// that cannot be read gives the range 0 to 0.
LandTextureCell LandGridRecord(SLong x, SLong z) {
  LandTextureCell c;
  c.x = x;
  c.z = z;
  landtile::TileManager* tm = Land_Scape.Tiles();
  c.tile = tm != nullptr ? tm->GetDecodedTile(x, z) : landtile::EmptyTile();
  landtile::AltPointsHdr h;
  if (c.tile.data != nullptr && h.Read(c.tile.data, c.tile.size)) {
    c.low = static_cast<SLong>(h.lowAltitude);
    c.high = static_cast<SLong>(h.highAltitude);
  } else {
    c.low = 0;
    c.high = 0;
  }
  return c;
}

// Whether the cell's tile still holds its own contents: the tile manager's cache still gives
// the same block for the cell, and the block's header still carries its key. The empty tile
// never changes.
bool LandGridCurrent(const LandTextureCell& c, landtile::TileManager* tm) {
  const landtile::TileData empty = landtile::EmptyTile();
  if (c.tile.data == nullptr || c.tile.data == empty.data) return true;
  // Without a manager a real tile cannot be checked, so it counts as stale.
  if (tm == nullptr) return false;
  // The lock covers both the lookup and the header read, so the block cannot be replaced between
  // them.
  std::lock_guard<std::mutex> guard(tm->CacheLock());
  int match = 0;
  const landtile::TileData now = tm->DecodedCache().Find(c.x >> 17, c.z >> 17, 0, match);
  // The recorded pointer is only compared, never read through, because its block may since have
  // been given to another cell. The header is read from what the cache returns now.
  if (match == 0 || now.data != c.tile.data) return false;
  landtile::AltPointsHdr h;
  if (!h.Read(now.data, now.size)) return false;
  return h.signature == landtile::LandTileKey::Hash(h);
}

}  // namespace

void LandTextureGrid::Create() {
  if (!landGrid.cells) landGrid.cells = std::make_unique<LandTextureCell[]>(kLandGridCells);
}

// Drops the cells only; the origin, library and view stay. Lookups then answer as for points
// outside, and the next Recentre fills the window again even if the viewer has not moved.
void LandTextureGrid::Release() {
  landGrid.cells.reset();
}

void LandTextureGrid::Rebuild(SLong x, SLong z, CLib3D* lib) {
  landGrid.lib = lib;
  Fill(x, z);
}

void LandTextureGrid::SetLib(CLib3D* lib) {
  landGrid.lib = lib;
}

// Looks up all 289 cells again, including those that stay inside the window after a move.
void LandTextureGrid::Fill(SLong x, SLong z) {
  Create();
  landGrid.x0 = LandGridOrigin(x);
  landGrid.z0 = LandGridOrigin(z);
  for (SLong row = 0; row < kWidth; ++row) {
    for (SLong col = 0; col < kWidth; ++col) {
      landGrid.cells[static_cast<size_t>(row * kWidth + col)] =
          LandGridRecord(landGrid.x0 + col * kCell, landGrid.z0 + row * kCell);
    }
  }
}

void LandTextureGrid::Recentre(SLong x, SLong z) {
  if (landGrid.cells && LandGridOrigin(x) == landGrid.x0 && LandGridOrigin(z) == landGrid.z0) {
    return;
  }
  Fill(x, z);
}

// Returns a copy, so a later Fill does not change the record a caller holds, though the tile
// pointer in it still belongs to the tile manager.
LandTextureCell LandTextureGrid::GetCell(SLong x, SLong z) {
  const SLong i = LandGridIndex(x, z);
  if (i >= 0) return landGrid.cells[static_cast<size_t>(i)];
  LandTextureCell outside;
  outside.x = x & ~(kCell - 1);
  outside.z = z & ~(kCell - 1);
  outside.low = kOutsideLow;
  outside.high = kOutsideHigh;
  return outside;
}

const LandTextureCell* LandTextureGrid::CellAt(SLong cell) {
  if (!landGrid.cells || cell < 0 || cell >= kLandGridCells) return nullptr;
  return &landGrid.cells[static_cast<size_t>(cell)];
}

void LandTextureGrid::AltitudeRange(SLong x, SLong z, SLong& low, SLong& high) {
  const SLong i = LandGridIndex(x, z);
  if (i < 0) {
    low = kOutsideLow;
    high = kOutsideHigh;
    return;
  }
  low = landGrid.cells[static_cast<size_t>(i)].low;
  high = landGrid.cells[static_cast<size_t>(i)].high;
}

void LandTextureGrid::EdgeAltitudeRange(SLong x, SLong z, SLong direction, SLong& low,
                                        SLong& high) {
  static constexpr SLong kStep[4][2] = {{0, kCell}, {kCell, 0}, {0, -kCell}, {-kCell, 0}};
  const SLong i = LandGridIndex(x, z);
  // Stays -1 for a direction outside 0 to 3 or a neighbour past the 32-bit range, which leads to
  // the outside range below.
  SLong j = -1;
  if (direction >= 0 && direction < 4) {
    // The neighbour's point in 64 bits: a point at the edge of the world's numbers has none.
    const int64_t nx = int64_t{x} + kStep[direction][0];
    const int64_t nz = int64_t{z} + kStep[direction][1];
    if (nx >= INT32_MIN && nx <= INT32_MAX && nz >= INT32_MIN && nz <= INT32_MAX) {
      j = LandGridIndex(static_cast<SLong>(nx), static_cast<SLong>(nz));
    }
  }
  // Either cell outside the grid: the answer of a point outside it.
  if (i < 0 || j < 0) {
    low = kOutsideLow;
    high = kOutsideHigh;
    return;
  }
  const LandTextureCell& a = landGrid.cells[static_cast<size_t>(i)];
  const LandTextureCell& b = landGrid.cells[static_cast<size_t>(j)];
  // Ranges of 100 to 900 and 50 to 700 combine to 50 to 900.
  low = a.low < b.low ? a.low : b.low;
  high = a.high > b.high ? a.high : b.high;
}

// With no grid there is nothing stale, so the answer is true. The cache lock is taken afresh for
// each real tile, and the scan stops at the first stale one.
bool LandTextureGrid::AllTexturesCurrent() {
  if (!landGrid.cells) return true;
  landtile::TileManager* tm = Land_Scape.Tiles();
  for (SLong i = 0; i < kLandGridCells; ++i) {
    if (!LandGridCurrent(landGrid.cells[static_cast<size_t>(i)], tm)) return false;
  }
  return true;
}

void LandTextureGrid::SetView(World* world, const SLong direction[3]) {
  // Kept for the ground imprints of the composition, which draw nothing yet.
  landGrid.world = world;
  for (int i = 0; i < 3; ++i) landGrid.light[i] = direction != nullptr ? direction[i] : 0;
}

// Leaves the grid cells in place; Release drops those.
void LandTextureGrid::ReleaseCache() {
  FreeSurfaceTextures();
  landGrid.lib = nullptr;
}

SLong LandTextureGrid::X0() {
  return landGrid.x0;
}
SLong LandTextureGrid::Z0() {
  return landGrid.z0;
}
bool LandTextureGrid::Created() {
  return landGrid.cells != nullptr;
}
CLib3D* LandTextureGrid::Lib() {
  return landGrid.lib;
}
World* LandTextureGrid::ViewWorld() {
  return landGrid.world;
}
// Points into the shared state, so the values change with the next SetView.
const SLong* LandTextureGrid::LightDirection() {
  return landGrid.light;
}

namespace land_textures {

void ResetGridForTests() {
  landGrid.cells.reset();
  landGrid = LandGridState{};
}

}  // namespace land_textures
