#pragma once
// Items' animation data by the shapes' animation types: the size of a shape's block, a new
// block for an item (with the fixed fields of its type and one launcher record per launcher of
// the shape, as far as the record type has room), a copy of a block for another shape, and a
// change of shape between shapes of one size. The shapes come from builtin_shapes until they
// are read from files.

#include "core/types.h"
#include "world/item.h"

namespace animation_data {

// Bytes of the block of an animation type (a negative type -n: n bytes).
SLong AnimTypeSize(SWord animType);
// Bytes of the block of a shape.
SLong ShapeAnimSize(ShapeNum shape);
// The item's block replaced by a new, initialised one for its shape; returns its size. An
// aircraft record gets the aircraft block whatever the size of its shape's block.
SLong AllocAnimData(item* it);
// A new block of the shape's size holding the first bytes of the source (at most sourceSize;
// the rest zero).
AnimDataPtr CopyAnimData(const UByte* source, SLong sourceSize, ShapeNum shape);
// The item takes the shape when the two blocks have one size: the block is cleared and
// initialised again; false (nothing changed) otherwise.
bool ChangeItemShape(item* it, ShapeNum shape);

}  // namespace animation_data
