#pragma once
// The shape byte code's instruction set: per opcode (0-166) its name, the operand bytes it
// occupies (a fixed part and a variable run whose length follows from a count in the fixed
// part) and what the load walk does with it (offsets to rewrite and their reference points,
// texture and member requests). One table serves the load walk, the interpreter's stepping over
// instructions it does not draw, the shape writer and the fuzz target, so that a stream that
// loads is a stream that draws.
//
// Instructions: one opcode byte, then its operands, little-endian and unaligned.

#include <cstddef>
#include <cstdint>

#include "core/types.h"

namespace shape_code {

constexpr int kOpcodeCount = 167;  // 0 to 166
constexpr int kMaxOpcode = 166;

// Opcodes the control code and the walks name.
enum Opcode : UByte {
  garbage = 0,
  dopointno = 1,
  dopolygonno = 2,
  doretno = 6,
  doifcrossno = 7,
  dogosubno = 8,
  donopno = 11,
  dogroupno = 12,
  dogotono = 13,
  doendno = 14,
  doifbrightno = 21,
  dondeltapointsno = 29,
  doswitchno = 32,
  doifcaseno = 36,
  doweaponoffno = 51,
  docreateipolyno = 61,
  donsubsno = 67,
  doondamagedno = 69,
  dummyentry = 74,
  docallshapeno = 75,
  dobitsoffno = 77,
  drawbetween = 93,
  dolauncherno = 100,
  docaserangeno = 110,
  doifpilotedno = 111,
  dotimerphaseno = 124,
  lightdatano = 128,
  dobitsoffcockno = 133,
  doifhard3dno = 137,
  doifbitclearno = 145,
  dohotspotno = 149,
  dorangeswitchno = 151,
  doifbelowno = 153,
  doifbitjumpno = 159,
  dodamagegotono = 164,
  doskipno = 166,
};

// The program's name of an opcode ("garbage", "dopointno", ...); "?" outside 0-166.
const char* OpcodeName(int opcode);

// The operand bytes of the instruction whose operands start at `operands` (the byte after the
// opcode), with `available` bytes of byte code from there: the fixed part plus the variable
// run, as the drawing handler consumes them (where the load walk and a handler used to differ,
// the handler's layout is the one). False for opcodes 0, 74 and above 166, and when the
// operands (fixed part or run) do not fit in `available`. lightdatano (128) rows have their 14
// bytes: the load walk steps over them; the interpreter never runs them.
bool OperandLength(int opcode, const UByte* operands, size_t available, size_t& length);

// The fixed operand bytes of an opcode (the run excluded); 0 for opcodes without an instruction.
size_t FixedLength(int opcode);

}  // namespace shape_code
