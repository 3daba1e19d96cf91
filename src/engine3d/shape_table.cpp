#include "engine3d/shape_table.h"

// not built yet: loading, the fix-up walk and the table's operations.

SLong ThreeDDrawnFlag = 0;
ShapeTable Shape_Table;

struct ShapeTable::Slot {
  fileblock block;
};

UWord ShapeWord(const UByte* header, int at) {
  return static_cast<UWord>(header[at] | (header[at + 1] << 8));
}
int GetShapeType(const UByte* header) {
  return (header[shape_header::kKind] >> 5) & 3;
}
UWord DrawStreamOffset(const UByte* header) {
  const UWord draw = ShapeWord(header, shape_header::kDrawStream);
  return draw > 1 ? draw : ShapeWord(header, shape_header::kPartDrawStream);
}

ShapeTable::ShapeTable() : slots_(new Slot[kSlots]) {}
ShapeTable::~ShapeTable() = default;
FileNum ShapeTable::ShapeFile(ShapeNum) {
  return FIL_NULL;
}
ShapeData ShapeTable::Get(ShapeNum) {
  return ShapeData{};
}
int ShapeTable::LoadShape(ShapeNum) {
  return 0;
}
void ShapeTable::UnloadShape(ShapeNum) {}
void ShapeTable::UnloadAll() {}
void ShapeTable::UnloadAllForMemory() {}
void ShapeTable::MarkShapes(const UByte*) {}
void ShapeTable::Mark(ShapeNum) {}
bool ShapeTable::IsMarked(ShapeNum) const {
  return false;
}
void ShapeTable::LoadMarkedShapes() {}
bool ShapeTable::IsLoaded(ShapeNum) const {
  return false;
}
bool ShapeTable::IsDeferred(ShapeNum) const {
  return false;
}
UByte ShapeTable::CollisionType(ShapeNum) {
  return 0;
}
UByte ShapeTable::CollisionSubType(ShapeNum) {
  return 0;
}
int ShapeTable::DeferredCount() const {
  return 0;
}
ShapeNum ShapeTable::Deferred(int) const {
  return 0;
}
int ShapeTable::LoadedCount() const {
  return 0;
}
void ShapeTable::ResetForTests() {
  ThreeDDrawnFlag = 0;
}

namespace shape_table {
void UnloadAll() {
  Shape_Table.UnloadAll();
}
void UnloadAllForMemory() {
  Shape_Table.UnloadAllForMemory();
}
void LoadMarkedShapes(const UByte* bits) {
  Shape_Table.MarkShapes(bits);
  Shape_Table.LoadMarkedShapes();
}
void ReloadShape(ULong shape) {
  Shape_Table.UnloadShape(static_cast<ShapeNum>(shape));
}
}  // namespace shape_table
