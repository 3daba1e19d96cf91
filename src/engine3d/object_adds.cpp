#include "engine3d/object_adds.h"

// not built yet

namespace object_adds {
const char* OriginName(SLong) {
  return "unknown";
}
void ResetForTests() {}
}  // namespace object_adds

ObjectAdd::ObjectAdd(ULong x_, ULong z_, float heading_, ULong shape_, const char*, SLong origin_,
                     bool selected)
    : x(x_), z(z_), shape(shape_), heading(heading_), origin(origin_), flags(selected ? 1 : 0) {}
ObjectAdd::~ObjectAdd() = default;
void ObjectAdd::Write(std::FILE*) const {}
void ObjectAdd::AddToWorld(SLong) {}
void ObjectAdd::MoveX(SLong) {}
void ObjectAdd::MoveZ(SLong) {}
void ObjectAdd::MarkForRemoval() {}
void ObjectAdd::TurnAbout(const ObjectAdd&, float) {}

CharAnimObjectAdd::CharAnimObjectAdd(ULong x_, ULong z_, ULong height_, float heading_, const char*,
                                     const char* comment_, SLong origin_, bool selected)
    : ObjectAdd(x_, z_, heading_, 0, comment_, origin_, selected), height(height_) {}
void CharAnimObjectAdd::Write(std::FILE*) const {}
void CharAnimObjectAdd::AddToWorld(SLong) {}

void LoadAllObjectAddFiles() {}
void ReadObjectAddFile(const std::string&, SLong, bool, const ULong*) {}
ObjectAdd* AddObjectAdd(ULong, ULong, float, ULong, const char*, SLong, bool) {
  return nullptr;
}
CharAnimObjectAdd* AddCharAnimObjectAdd(ULong, ULong, ULong, float, const char*, const char*, SLong,
                                        bool) {
  return nullptr;
}
ObjectAdd* ObjectAddsAt(ULong, ULong) {
  return nullptr;
}
void ObjectAddNeighbours(const ObjectAdd*, ObjectAdd*& before, ObjectAdd*& after) {
  before = nullptr;
  after = nullptr;
}
void ForEachSelectedObjectAdd(void (*)(ObjectAdd&, void*), void*) {}
void ClearObjectAddSelection() {}
void SelectObjectAdd(ObjectAdd&) {}
void DeselectObjectAdd(ObjectAdd&) {}
ObjectAdd* CurrentObjectAdd() {
  return nullptr;
}
void SetCurrentObjectAdd(ObjectAdd*) {}
void WriteObjectAddFiles() {}
void AddObjectAtView(ViewPoint*) {}
void AddObjectGroupAtView(ViewPoint*) {}
