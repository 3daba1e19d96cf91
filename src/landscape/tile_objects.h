#pragma once
// The objects the tile pass draws on each landscape tile besides its ground: the tile's object
// adds (or the speed test's grids on the test tile), point markers, rim trees along forest
// edges, ground shapes and models at a point, and the test markers. Each pools its objects in
// the frame drawer's pool through temporary records on the stack; the pooled objects point at
// the frame's zeroed animation block, never at a record that is gone when the list is drawn.
//
// A tile is named by its corner (x, z): a multiple of 0x20000 world units, the same square as
// a cell of the object-add grid. Draw thread only.

#include <cstddef>

#include "core/types.h"

class ObjectAdd;

namespace tile_objects {

// One vertex of a tile's point list, in world units (a height of 0 takes the ground level);
// the parity of a + b picks the vertex marker's shape.
struct TilePoint {
  ULong x = 0, y = 0, z = 0;
  UByte a = 0, b = 0;
};
// A point list of a tile: its type picks the shape each point is drawn with.
struct TilePointList {
  SLong type = 0;
  const TilePoint* points = nullptr;
  size_t count = 0;
};

// Shapes of the point lists (types 0, 1, other) and of the vertex markers (even, odd).
constexpr SLong kPointShapeType0 = 328;
constexpr SLong kPointShapeType1 = 329;
constexpr SLong kPointShapeOther = 60;
constexpr SLong kVertexShapeEven = 0x3E;
constexpr SLong kVertexShapeOdd = 0x3F;

// Test markers: a listed cell, the picked one, and the extra marker beside them.
constexpr SLong kMarkerShape = 196;
constexpr SLong kPickedMarkerShape = 197;
constexpr SLong kMarkerExtraShape = 53;
constexpr SLong kMarkerExtraOffset = 78643;
// A pick is dropped when the second random number is above this.
constexpr ULong kPickChance = 50000;

// The density mask of the object adds by OBJECT_DENSITY (all in the placement mode).
UByte DensityMask();

// Draws a cell's list of object adds: the one being edited and the selected ones blink (bits
// 2 and 3 of the frame counter), the others are thinned by the density mask, rim trees and
// generated objects always drawn, objects marked for removal never. Returns how many were put
// into the world.
int DrawObjectAddList(ObjectAdd* list, SLong context);

// The four rim-tree shapes: entry 0 for the first tree of every 64, entry 1 for every 16th,
// entry 2 for the others (entry 3 spare); an entry of 0 places no tree. All the settings'
// rim-tree shape at start.
SLong* RimTreeShapes();
// Rim trees placed since start (the running counter that picks the shape).
SLong RimTreeCount();
// What is left of the spacing before the next rim tree (carried from line to line).
float RimTreeCarry();

// Asks the test markers to pick one entry anew on their next drawing.
void RequestTestPick();
// Seeds the markers' own random numbers (they never draw from the world's generator).
void SeedTestPick(ULong seed);
// The cells of the two test-marker tables (x, z in cells of 0x20000 units).
struct MarkerCell {
  SLong x, z;
};
const MarkerCell* SmallMarkerTable(size_t& count);
const MarkerCell* LargeMarkerTable(size_t& count);
// The picked entry of the table in use, -1 for none.
SLong PickedTestMarker();

// Rim-tree state and the test markers' pick back to the start (tests).
void ResetForTests();

}  // namespace tile_objects
