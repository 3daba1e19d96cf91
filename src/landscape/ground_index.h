#pragma once
// A processed tile's triangles filed by the part of the cell each covers, so that a height query
// walks only the few triangles near its point instead of every fan of the tile. The cache that
// holds a processed tile builds its index on the first query and drops it with the tile.

#include <array>
#include <cstddef>
#include <vector>

#include "core/types.h"
#include "landscape/tile_data.h"

namespace landtile {

struct GroundIndex {
  static constexpr int kSide = 8;        // parts per cell side
  static constexpr int kPartShift = 14;  // 2^17 / 8 world units per part

  struct Triangle {
    UByte centre = 0, a = 0, b = 0;  // point indices: the fan centre and two rim points
    UWord group = 0;
  };
  std::vector<Triangle> triangles;  // in group and fan order
  std::vector<UByte> groupSurfaces;
  std::vector<UByte> groupSea;  // the group's triangles stand on the sea-level points
  // Each part's run of `parts`: triangle numbers in increasing (walk) order.
  std::array<UWord, kSide * kSide + 1> start{};
  std::vector<UWord> parts;
  UWord highest = 0;  // the highest vertex altitude
};

// Files the tile's triangles; false when the tile is one the full walk would stop in (damaged or
// cut short), which is then queried without an index.
bool BuildGroundIndex(const UByte* tile, size_t size, GroundIndex& index);

// HeightInTile (ground_query.h) through the tile's index: the same answer, surface included.
SLong HeightInIndexedTile(const UByte* tile, size_t size, const GroundIndex& index, SLong x,
                          SLong y, SLong z, UByte& surface, bool raises,
                          const SurfaceTypeTable& table = BuiltinSurfaceTypeTable());

}  // namespace landtile
