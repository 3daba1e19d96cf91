#pragma once
// The world's header of a shape (ShapeHeader), read from the shape's loaded file: every header
// field, the part list and the launcher list. What the files do not carry yet (the hit
// animation and samples, a group's element records) comes from builtin_shapes for the same
// number. The header is parsed once per load and kept with the shape table's slot; a reload
// after UnloadShape parses again.

#include <string>

#include "core/types.h"
#include "engine3d/shape_table.h"
#include "world/item.h"
#include "world/shape_header.h"

namespace shape_headers {

// The header of a shape, loading it on demand (0 stands for 513). A shape that cannot be
// loaded (refused, missing, a number of 2047 or more) answers an empty header: animation type
// 0 (a one-byte block), no launchers, no collision test. Never null.
const ShapeHeader* GetShapeData(ShapeNum shape);

// Parses the header of a loaded (fixed-up) shape. The launcher list is the dolauncherno run at
// launcherList, ended by doretno or doendno; false, with `why` set, when the run leaves the
// byte code, an entry is cut short or another instruction stands in it.
bool Parse(const ShapeData& data, ShapeNum shape, ShapeHeader& out, std::string& why);

// The empty header.
const ShapeHeader& EmptyHeader();

}  // namespace shape_headers
