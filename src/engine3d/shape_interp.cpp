#include "engine3d/shape_interp.h"

// not built yet: the registers' accessors, the handler table, the dispatch loop and DrawShape.

Common3d Common_3d;

UByte ShapeRegisters::AnimByte(SLong) const {
  return 0;
}
UWord ShapeRegisters::AnimWord(SLong) const {
  return 0;
}
ULong ShapeRegisters::AnimLong(SLong) const {
  return 0;
}
void ShapeRegisters::SetAnimByte(SLong, UByte) {}
void ShapeRegisters::SetAnimWord(SLong, UWord) {}
ShapeVertex* ShapeRegisters::Vertex(SLong) {
  return nullptr;
}
bool ShapeRegisters::InCode(const UByte*) const {
  return false;
}

Common3d::Common3d() = default;
ShapeHandler Common3d::Handler(int) {
  return nullptr;
}
void Common3d::InitRegisters(ShapeRegisters&, ShapeVertex*, int) {}
void Common3d::InterpretShapeCode(ShapeRegisters&, const UByte*) {}
void Common3d::DrawShape(ShapeRegisters&, const ThreeDObject&) {}
