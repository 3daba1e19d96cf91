#pragma once
// The member entries of a loaded group shape (shape type 3): its drawing stream is a run of
// dogroupno instructions (opcode 12 and 28 operand bytes), one per member, ended by the first
// byte that is not 12 or by the end of the byte code. Each entry gives the member's flags, shape,
// offset from the group's origin, heading, link word and distance band.

#include <cstddef>

#include "core/types.h"
#include "world/item.h"

namespace group_entries {

constexpr UByte GROUP_OPCODE = 12;
// Bytes of one entry: the opcode and its 28 operand bytes.
constexpr size_t ENTRY_SIZE = 29;
// Byte offsets inside an entry (counted from the opcode byte).
constexpr size_t FLAGS_AT = 1;
constexpr size_t SHAPE_AT = 2;
constexpr size_t X_AT = 4;
constexpr size_t Y_AT = 8;
constexpr size_t Z_AT = 10;
constexpr size_t HEADING_AT = 14;
constexpr size_t LINK_AT = 16;
constexpr size_t NEAR_AT = 21;
constexpr size_t FAR_AT = 25;

// One member entry as read.
struct GroupEntry {
  // The entry's opcode byte in the shape's data.
  const UByte* entry = nullptr;
  // Bit 7: the member counts as an element of a formation.
  UByte flags = 0;
  ShapeNum shape = 0;
  SLong x = 0;
  SWord y = 0;
  SLong z = 0;
  // The 16-bit words at entry +14 (heading) and +16 (link word: bits 13-15 a mode, 0-12 a link).
  UWord heading = 0;
  UWord link = 0;
  // The distance band the member is drawn in: near <= distance < far.
  SLong nearEnd = 0;
  SLong farEnd = 0;
};

// Reads the entry at the cursor and moves the cursor past it; false (cursor unchanged) when the
// byte at the cursor is not 12 or the entry would run past end.
bool NextGroupMember(const UByte*& cursor, const UByte* end, GroupEntry& out);

// The member list of a loaded group shape: begin is its first entry, end the end of the shape's
// byte code. False (both null) for a shape that is no group or cannot be loaded.
bool GroupMemberList(ShapeNum shape, const UByte*& begin, const UByte*& end);

// The number of member entries of a shape; 0 for a single shape.
SLong CountEntries(ShapeNum shape);

}  // namespace group_entries
