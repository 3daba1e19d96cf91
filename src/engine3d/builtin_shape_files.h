#pragma once
// The shape files of the builtin shapes: each builtin shape number written as a shape file with
// the same header fields and launcher list as builtin_shapes answers, and a drawing stream. The
// aircraft shapes get a low-poly model (fuselage, wings, tailplane, fin, spinner) in a chain of
// two levels of detail, near and far; group shapes list their members as dogroupno entries;
// 513 (EMPTY) draws nothing. The sample data writer, the tests' data trees and the fuzz corpus
// write their shapes with it.

#include <vector>

#include "core/types.h"
#include "world/item.h"

namespace builtin_shape_files {

// The builtin shape numbers, ascending (513 among them).
std::vector<ShapeNum> Numbers();
// The shape file of a builtin shape number; empty for a number the builtin table lacks.
std::vector<UByte> ShapeFile(ShapeNum shape);
// A shape file with a plain header (animation type 0, no launchers, no collision test) and a
// drawing stream of one point: for shapes that have nothing else yet.
std::vector<UByte> PlainShapeFile();

// The image numbers the aircraft models name (the sample textures' first image directory).
constexpr UWord kSkinImage = 0x0001;
constexpr UWord kRoundelImage = 0x0002;
// The scaled distance (world units) at which an aircraft model changes to its far level.
constexpr SLong kNearLevelEnd = 30000;

}  // namespace builtin_shape_files
