#pragma once
// The shape headers the 3D engine answers until shapes are read from their files: the shapes
// of the transient items (explosions, smoke, fires, debris, men, flak, trails) and the aircraft
// layout. Every other shape answers a plain header: animation type 0 (a one-byte block), no
// launchers, no collision test.

#include "core/types.h"
#include "world/item.h"
#include "world/shape_header.h"

namespace builtin_shapes {

// The header of a shape; shape 0 stands for 513 (EMPTY). Never null.
const ShapeHeader* GetShapeData(ShapeNum shape);
// True when the table has the shape (not the plain header).
bool Has(ShapeNum shape);
// Two shapes of the aircraft layout (animation type 1, the 159-byte block, with the two-state
// part). An aircraft record whose shape the table lacks gets this layout too (animation data).
constexpr ShapeNum AIRCRAFT_SHAPE = 19;
constexpr ShapeNum AIRCRAFT_SHAPE_2 = 20;

}  // namespace builtin_shapes
