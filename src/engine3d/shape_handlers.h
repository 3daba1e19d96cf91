#pragma once
// The interpreter's own helpers and the handlers of the control-flow family, shared by
// shape_interp.cpp (the table, the loop) and shape_control.cpp. Nothing outside the interpreter
// includes this header: other code reaches handlers through Common3d::Handler.

#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "engine3d/shape_interp.h"

namespace shape_interp {

constexpr const char* kSource = "3D\\3dcom";

// Little-endian, unaligned operand reads.
inline UWord U16(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}
inline SWord S16(const UByte* p) {
  return static_cast<SWord>(U16(p));
}
inline ULong U32(const UByte* p) {
  return static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
         (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24);
}
inline SLong S32(const UByte* p) {
  return static_cast<SLong>(U32(p));
}

// The shape number of the object being drawn (for messages).
int DrawnShape(const ShapeRegisters& r);

// Reports a fatal error of the interpreter and ends the walk.
void Fail(ShapeRegisters& r, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The operand bytes of the instruction whose operands start at cursor (its opcode is the byte
// before): true when they lie within the byte code; otherwise reported, and the walk ends.
bool Operands(ShapeRegisters& r, const UByte* cursor, size_t& length);

// Moves the cursor to a branch target (a position counted from the current header): false, with
// the fault reported and the walk ended, when the target lies outside the byte code.
bool JumpToPosition(ShapeRegisters& r, const UByte*& cursor, ptrdiff_t position);
// A branch by a signed distance from a reference point.
bool Jump(ShapeRegisters& r, const UByte*& cursor, const UByte* reference, SLong distance);
// Runs the sub-stream at reference + distance to its doretno (the target checked first).
void RunSubStream(ShapeRegisters& r, const UByte* reference, SLong distance);

// Control flow and selection.
void DoGosub(ShapeRegisters& r, const UByte*& cursor);
void DoGoto(ShapeRegisters& r, const UByte*& cursor);
void DoNSubs(ShapeRegisters& r, const UByte*& cursor);
void DoIfHard3d(ShapeRegisters& r, const UByte*& cursor);
void DoIfBright(ShapeRegisters& r, const UByte*& cursor);
void DoIfCross(ShapeRegisters& r, const UByte*& cursor);
void DrawBetween(ShapeRegisters& r, const UByte*& cursor);
void DoSwitch(ShapeRegisters& r, const UByte*& cursor);
void DoWeaponOff(ShapeRegisters& r, const UByte*& cursor);
void DoOnDamaged(ShapeRegisters& r, const UByte*& cursor);
void DoIfBitClear(ShapeRegisters& r, const UByte*& cursor);
void DoIfBelow(ShapeRegisters& r, const UByte*& cursor);
void DoBitsOffCock(ShapeRegisters& r, const UByte*& cursor);
void DoIfBitJump(ShapeRegisters& r, const UByte*& cursor);
void DoBitsOff(ShapeRegisters& r, const UByte*& cursor);
void DoIfCase(ShapeRegisters& r, const UByte*& cursor);
void DoCaseRange(ShapeRegisters& r, const UByte*& cursor);
void DoRangeSwitch(ShapeRegisters& r, const UByte*& cursor);
void DoTimerPhase(ShapeRegisters& r, const UByte*& cursor);
void DoIfPiloted(ShapeRegisters& r, const UByte*& cursor);
void DoDamageGoto(ShapeRegisters& r, const UByte*& cursor);

// The instruction families of their own files: each puts its handlers in the table's slots.
void InstallVertexHandlers(ShapeHandler* slots);     // shape_vertices.cpp
void InstallPolygonHandlers(ShapeHandler* slots);    // shape_polygons.cpp
void InstallMaterialHandlers(ShapeHandler* slots);   // shape_materials.cpp
void InstallAnimValueHandlers(ShapeHandler* slots);  // shape_anim_values.cpp
void InstallDamageHandlers(ShapeHandler* slots);     // damage_instructions.cpp
void InstallSpriteHandlers(ShapeHandler* slots);     // sprite_instructions.cpp

}  // namespace shape_interp
