#pragma once
// The group shapes written as files beside the builtin shapes: the sample airfield, whose
// buildings (two hangars, the control tower, the fuel store and the huts) are one group shape,
// each member with its own shape and the distance band it is drawn in, all standing east of the
// runway so that nothing on the ground stands in an aircraft's way.

#include <vector>

#include "core/types.h"
#include "world/item.h"

namespace builtin_group_shapes {

// The sample airfield (the group) and its buildings.
constexpr ShapeNum AIRFIELD_SHAPE = 400;
constexpr ShapeNum HANGAR_SHAPE = 403;
constexpr ShapeNum TOWER_SHAPE = 404;
constexpr ShapeNum FUEL_STORE_SHAPE = 405;
constexpr ShapeNum HUT_SHAPE = 406;

// A member of the airfield as its file lists it: shape, offset from the airfield's origin (world
// units; y in the entry's units), heading and distance band (near <= distance < far).
struct AirfieldMember {
  ShapeNum shape;
  SLong x;
  SWord y;
  SLong z;
  UWord heading;
  SLong nearEnd;
  SLong farEnd;
};
const std::vector<AirfieldMember>& AirfieldMembers();

// The numbers this file writes, ascending.
std::vector<ShapeNum> Numbers();
// The file of one of them; empty for any other number.
std::vector<UByte> ShapeFile(ShapeNum shape);

}  // namespace builtin_group_shapes
