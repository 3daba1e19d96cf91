#include "render/lib3d_records.h"

struct FrameArena::Block {};

FrameArena::FrameArena() {  // not built yet
}

FrameArena::~FrameArena() {  // not built yet
}

void* FrameArena::Alloc(size_t) {  // not built yet
  return nullptr;
}

void* FrameArena::Mark() const {  // not built yet
  return nullptr;
}

void FrameArena::ReleaseTo(void*) {  // not built yet
}

void FrameArena::Reset() {  // not built yet
}

size_t FrameArena::BlockCount() const {  // not built yet
  return 0;
}

void CopyShapeVertex(const ShapeVertex&, PolyVertex&) {  // not built yet
}

void CopyShapeVertexCore(const ShapeVertex&, PolyVertex&) {  // not built yet
}
