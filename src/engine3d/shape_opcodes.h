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

// Offset operands. In the file an offset holds the target's position counted from file offset 0
// (kOffsetPlus4: from file offset 4); the load walk rewrites it in place into the signed 16-bit
// distance from the offset's reference point, which the interpreter adds to that point.
enum OffsetFlags : UByte {
  kOffsetChecked = 1,       // the distance must lie in -32768..32767 ("Bollocks offset!!")
  kOffsetList = 2,          // list mode (donsubsno): the distance must lie in 2..65536
  kOffsetZeroNone = 4,      // a stored 0 means no target and stays 0
  kOffsetPositiveOnly = 8,  // rewritten only when 1..32767; 0 stays (no target)
  kOffsetPlus4 = 16,        // stored counted from file offset 4
  kOffsetForward = 32,      // the handler adds it unsigned: the target lies after its reference
  kOffsetDrawBetween = 64,  // a negative distance is "Draw-Between offset is negative!!"
};

struct OffsetField {
  size_t at = 0;         // operand offset of the 16-bit field
  size_t reference = 0;  // operand offset the rewritten distance counts from
  UByte flags = 0;       // OffsetFlags
  int index = 0;         // position within its list (0 for a single offset)
};

// The offset operands of an instruction whose operands (OperandLength bytes of them) start at
// `operands`: their count, and each in operand order.
int OffsetFieldCount(int opcode, const UByte* operands);
OffsetField OffsetFieldAt(int opcode, const UByte* operands, int i);

// The image numbers an instruction names (texture requests): their count (0-2), written to
// `out`. A request of 0 where the instruction says "when not 0" is not listed.
int TextureRequests(int opcode, const UByte* operands, UWord out[2]);

// The member shape a dogroupno entry names (operand word 1); false for other opcodes.
bool MemberRequest(int opcode, const UByte* operands, UWord& shape);

// dondeltapointsno's stored form: 3 delta bytes per point, which the handler reads, is valid
// only with all three flag bits (13-15) of operand word 1 set. False for a stream whose
// instruction has points and another flag combination; true for other opcodes.
bool DeltaFlagsValid(int opcode, const UByte* operands);

}  // namespace shape_code
