#pragma once
// The shape headers the 3D engine answers until shapes are read from their files: the shapes
// of the transient items (explosions, smoke, fires, debris, men, flak, trails, rounds, bombs),
// the aircraft with their weapon launchers and the bomb racks. Every other shape answers a plain
// header: animation type 0 (a one-byte block), no launchers, no collision test.

#include <vector>

#include "core/types.h"
#include "world/item.h"
#include "world/shape_header.h"

namespace builtin_shapes {

// The header of a shape; shape 0 stands for 513 (EMPTY). Never null.
const ShapeHeader* GetShapeData(ShapeNum shape);
// True when the table has the shape (not the plain header).
bool Has(ShapeNum shape);
// Every shape number the table has (513 among them), ascending.
std::vector<ShapeNum> Numbers();
// True for the aircraft shapes of the table (animation type 1, with their launchers).
bool IsAircraft(ShapeNum shape);
// Aircraft shapes (animation type 1, the 159-byte block): 25 and 44 the RAF eight-gun
// fighters, 23 the Bf 109, 24 the Bf 110, 32 and 393 the dive bomber, 22, 20 and 19 the
// bombers. An aircraft record whose shape the table lacks is armed as the eight-gun fighter.
constexpr ShapeNum AIRCRAFT_SHAPE = 19;
constexpr ShapeNum AIRCRAFT_SHAPE_2 = 20;
constexpr ShapeNum FIGHTER_SHAPE = 25;
constexpr ShapeNum BF109_SHAPE = 23;
constexpr ShapeNum BF110_SHAPE = 24;
constexpr ShapeNum DIVE_BOMBER_SHAPE = 32;
constexpr ShapeNum BOMBER_SHAPE = 22;
// The sample bombing target: a group shape of four elements (the works, essential, two sheds
// and a chimney), each element a shape of its own with a one-byte block.
constexpr ShapeNum TARGET_GROUP_SHAPE = 640;
constexpr ShapeNum TARGET_WORKS_SHAPE = 641;
constexpr ShapeNum TARGET_SHED_SHAPE = 642;
constexpr ShapeNum TARGET_CHIMNEY_SHAPE = 643;
// The bomb doors of the bomber shapes (byte of the aircraft block: 0 shut, 255 open).
constexpr int BOMB_DOOR_BYTE = 123;
// True for the aircraft shapes that carry their bombs in a bay behind doors.
bool HasBombDoors(ShapeNum shape);

// The frame's own shapes: the wreck whose half extents scale a destroyed object, the shadow blob
// under group members, the landscape's mark, the session marker and the in-flight map's marks
// (small flat symbols).
constexpr ShapeNum WRECK_SHAPE = 71;
constexpr ShapeNum SHADOW_BLOB_SHAPE = 145;
constexpr ShapeNum LANDSCAPE_MARK_SHAPE = 181;
constexpr ShapeNum SESSION_MARKER_SHAPE = 268;
constexpr ShapeNum MAP_MARK_SHAPES[] = {167, 179, 185, 186};
// The shadow shape of an aircraft shape (a flat silhouette of its span and length, 80-88), 0 for
// a shape that is no aircraft; and the other way round.
ShapeNum ShadowOf(ShapeNum aircraft);
ShapeNum AircraftOfShadow(ShapeNum shadow);

// A member of a group shape as its drawing stream lists it: its shape, its offset from the
// item (x and z in world units, y in units of 16) and its heading.
struct GroupMemberEntry {
  ShapeNum shape;
  SLong x;
  SWord y;
  SLong z;
  UWord heading;
};
// The sample group shape (shape type 3): a small yard of three members (two sheds of debris
// pieces and a boat), until group shapes are read from their files.
constexpr ShapeNum SAMPLE_GROUP_SHAPE = 720;
// The members of a group shape, in the stream's order; count 0 (null) for a shape that is no
// group.
const GroupMemberEntry* GroupMembers(ShapeNum shape, size_t& count);

}  // namespace builtin_shapes
