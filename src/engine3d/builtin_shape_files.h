#pragma once
// The shape files of the builtin shapes: each builtin shape number written as a shape file with
// the same header fields and launcher list as builtin_shapes answers, and a drawing stream. The
// aircraft shapes get a lit low-poly model (face normals on every polygon) in a chain of two
// levels of detail: near (fuselage, wings textured with the roundel image, tailplane, fin,
// spinners, turning propellers and hinged main gear legs) and far (a few flat planes); group shapes
// list their members as dogroupno entries; 513 (EMPTY) draws nothing. The sample data writer, the
// tests' data trees and the fuzz corpus write their shapes with it.

#include <functional>
#include <string>
#include <vector>

#include "core/types.h"
#include "world/aircraft_anim.h"
#include "world/item.h"

class ShapeWriter;

namespace builtin_shape_files {

// The builtin shape numbers, ascending (513 among them).
std::vector<ShapeNum> Numbers();
// The shape file of a builtin shape number; empty for a number the builtin table lacks.
std::vector<UByte> ShapeFile(ShapeNum shape);
// What a data writer adds to the aircraft shapes: `draw` writes instructions at the start of
// the drawing stream (drawn at every distance), `tables` the blocks those name, after the
// shape's streams and launcher list. Either may be empty.
struct AircraftExtras {
  std::function<void(ShapeWriter&, ShapeNum)> draw;
  std::function<void(ShapeWriter&, ShapeNum)> tables;
};
std::vector<UByte> ShapeFile(ShapeNum shape, const AircraftExtras& extras);
// A shape file with a plain header (animation type 0, no launchers, no collision test) and a
// drawing stream of one point: for shapes that have nothing else yet.
std::vector<UByte> PlainShapeFile();

// Where shapes 1-1023 lie in a data tree: directories 0xAA-0xAD, folders "shapeaa" to
// "shapead" below the root, each slot named "Sxxx.SHP" after its index; slot 0 (the list
// itself) is never a shape's file.
constexpr UByte kShapeDirs[] = {0xAA, 0xAB, 0xAC, 0xAD};
std::string ShapeFolder(UByte dir);
std::string ShapeFileName(UByte index);
// A shape's file, relative to the tree's root ("shapeaa/S025.SHP").
std::string ShapePath(ShapeNum shape);
// The names of a shape directory's list, index 0 ("DIR.DIR") first.
std::vector<std::string> ShapeDirList();

// A data tree of the builtin shapes alone: ROOTS.DIR, the top DIR.DIR, each shape folder's list
// and every builtin shape's file, by path relative to the root.
struct TreeFile {
  std::string path;
  std::vector<UByte> bytes;
};
std::vector<TreeFile> BuiltinShapeTree();

// The image numbers the aircraft models name (the sample textures' first image directory).
constexpr UWord kSkinImage = 0x0001;
constexpr UWord kRoundelImage = 0x0002;
// The aircraft models' moving parts. A propeller turns with its engine word (a speed in turns a
// minute: still at 0); a twin's right propeller turns with the second engine word. The main
// gear legs swing by the leg bytes: 0 hangs the leg straight down under the wing (extended),
// 255 folds it a quarter turn into the wing towards the fuselage (retracted).
constexpr int kEngineWord = aircraft_anim::ANIM_PROPELLER_A;
constexpr int kSecondEngineWord = aircraft_anim::ANIM_PROPELLER_B;
constexpr int kLeftLegByte = 115;
constexpr int kRightLegByte = 116;
// The hinge's range in 16-bit angle units (65536 a turn): the leg turns through
// kLegFold * byte / 256, a quarter turn (16384) exactly at 255.
constexpr SWord kLegFold = 16449;

// The scaled distance (world units) at which an aircraft model changes to its far level.
constexpr SLong kNearLevelEnd = 30000;

}  // namespace builtin_shape_files
