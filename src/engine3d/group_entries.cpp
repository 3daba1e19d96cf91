/*
 * Decodes the member entries of a group shape straight from its byte code. GroupMemberList gives a
 * begin and end pointer into the shape's own data, and NextGroupMember steps the begin pointer one
 * entry at a time until it refuses. CountEntries shows the loop the two are meant for.
 */
#include "engine3d/group_entries.h"

#include "engine3d/shape_table.h"

namespace group_entries {
namespace {

UWord Word(const UByte* p) {
  // Low byte first: the bytes 0x34 0x12 give 0x1234.
  return static_cast<UWord>(p[0] | (p[1] << 8));
}
SLong Long(const UByte* p) {
  const ULong v = static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
                  (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24);
  return static_cast<SLong>(v);
}

}  // namespace

bool NextGroupMember(const UByte*& cursor, const UByte* end, GroupEntry& out) {
  if (cursor == nullptr || end == nullptr || cursor >= end) return false;
  // With 28 bytes left the entry is refused even if its opcode matches, so the field reads below
  // stay before the end.
  if (static_cast<size_t>(end - cursor) < ENTRY_SIZE || cursor[0] != GROUP_OPCODE) return false;
  const UByte* e = cursor;
  out.entry = e;
  out.flags = e[FLAGS_AT];
  out.shape = Word(e + SHAPE_AT);
  out.x = Long(e + X_AT);
  out.y = static_cast<SWord>(Word(e + Y_AT));
  out.z = Long(e + Z_AT);
  out.heading = Word(e + HEADING_AT);
  out.link = Word(e + LINK_AT);
  out.nearEnd = Long(e + NEAR_AT);
  out.farEnd = Long(e + FAR_AT);
  cursor += ENTRY_SIZE;
  return true;
}

bool GroupMemberList(ShapeNum shape, const UByte*& begin, const UByte*& end) {
  begin = end = nullptr;
  const ShapeData data = Shape_Table.Get(shape);
  // Both bytes at kDrawStream must lie inside the byte code before the offset is taken.
  if (!data.Valid() || data.codeSize <= shape_header::kDrawStream + 1) return false;
  if (GetShapeType(data.header) != 3) return false;
  const size_t draw = DrawStreamOffset(data.header);
  if (draw >= data.codeSize) return false;
  begin = data.header + draw;
  end = data.header + data.codeSize;
  return true;
}

SLong CountEntries(ShapeNum shape) {
  const UByte* cursor = nullptr;
  const UByte* end = nullptr;
  if (!GroupMemberList(shape, cursor, end)) return 0;
  SLong n = 0;
  GroupEntry e;
  while (NextGroupMember(cursor, end, e)) ++n;
  return n;
}

}  // namespace group_entries
