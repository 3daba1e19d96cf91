/*
 * Runs a shape's byte code: fetch an opcode, look up its handler in one shared table, and let the
 * handler move the cursor. DrawShape resets the per-object registers, makes a shape current, picks
 * a stream from the item's head byte and passes it to InterpretShapeCode, which handlers enter
 * again through RunSubStream. The state of a walk lives in the ShapeRegisters handed along; once
 * Fail sets the failed flag there, the running streams and the part loop stop. A shape must be
 * made current before its stream runs, because the bounds checks measure against r.shape.
 */
#include "engine3d/shape_interp.h"

#include <cstdarg>
#include <cstdio>

#include "core/error_reporter.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "render/lib3d.h"

Common3d Common_3d;

// Registers ----------------------------------------------------------------------------------

namespace {

// Testing animSize against width first keeps the subtraction from going negative, and comparing
// with the difference avoids overflow in at + width. A 10-byte block with width 4 accepts offsets
// 0 to 6.
bool InterpAnimHolds(const ShapeRegisters& r, SLong at, SLong width) {
  return r.animData != nullptr && at >= 0 && r.animSize >= width && at <= r.animSize - width;
}

// Byte-code bounds of the current shape, as positions counted from its header.
ptrdiff_t InterpCodeStart(const ShapeRegisters& r) {
  return DrawStreamOffset(r.shape.header);
}

// Subtracts integers instead of pointers, because p may lie outside the shape's buffer, where
// pointer subtraction is undefined.
ptrdiff_t InterpPositionOf(const ShapeRegisters& r, const UByte* p) {
  return static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(p) -
                                reinterpret_cast<uintptr_t>(r.shape.header));
}

bool InterpPositionInCode(const ShapeRegisters& r, ptrdiff_t position) {
  // The null test has to come first, since InterpCodeStart reads the header. The end is exclusive:
  // with a codeSize of 100, position 99 is the last that can hold an opcode.
  return r.shape.header != nullptr && position >= InterpCodeStart(r) &&
         position < static_cast<ptrdiff_t>(r.shape.codeSize);
}

}  // namespace

UByte ShapeRegisters::AnimByte(SLong at) const {
  return InterpAnimHolds(*this, at, 1) ? animData[at] : 0;
}
UWord ShapeRegisters::AnimWord(SLong at) const {
  // Both bytes must lie in the block; a word that straddles its end reads as 0, not as half a
  // value.
  return InterpAnimHolds(*this, at, 2) ? shape_interp::U16(animData + at) : 0;
}
ULong ShapeRegisters::AnimLong(SLong at) const {
  return InterpAnimHolds(*this, at, 4) ? shape_interp::U32(animData + at) : 0;
}
void ShapeRegisters::SetAnimByte(SLong at, UByte v) {
  if (InterpAnimHolds(*this, at, 1)) animData[at] = v;
}
void ShapeRegisters::SetAnimWord(SLong at, UWord v) {
  // One test covers both bytes, so a word is never half written. The low byte goes first.
  if (InterpAnimHolds(*this, at, 2)) {
    animData[at] = static_cast<UByte>(v);
    animData[at + 1] = static_cast<UByte>(v >> 8);
  }
}
ShapeVertex* ShapeRegisters::Vertex(SLong index) {
  // Bounded by the set's own vertexCount and not by kVertices, so a register set with a smaller
  // array is covered too.
  if (vertices == nullptr || index < 0 || index >= vertexCount) return nullptr;
  return vertices + index;
}
bool ShapeRegisters::InCode(const UByte* p) const {
  if (shape.header == nullptr || p == nullptr) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t base = reinterpret_cast<uintptr_t>(shape.header);
  // Rejected before the subtraction, which is unsigned and would wrap for a pointer below the
  // header.
  if (at < base) return false;
  return InterpPositionInCode(*this, static_cast<ptrdiff_t>(at - base));
}

// Helpers of the handlers -------------------------------------------------------------------

namespace shape_interp {

int DrawnShape(const ShapeRegisters& r) {
  return r.drawable != nullptr ? r.drawable->shape : 0;
}

// Text beyond the buffer is cut off. Fail returns to its caller, which must stop by itself; the
// interpreter loop sees r.failed only once the handler is back.
void Fail(ShapeRegisters& r, int line, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it is not taken for a format.
  _Error.SetErrorLocation(kSource, line).FatalError("%s", text);
  r.failed = true;
}

// Expects the cursor one byte after the opcode, hence cursor[-1]. On false the walk has already
// failed and the handler should return without using length.
bool Operands(ShapeRegisters& r, const UByte* cursor, size_t& length) {
  const ptrdiff_t position = InterpPositionOf(r, cursor);
  const int opcode = cursor[-1];
  // The end is inclusive here, unlike for branch targets: an instruction without operands in the
  // last byte of a 100-byte code leaves the cursor at position 100 with 0 bytes remaining.
  if (r.shape.header != nullptr && position >= InterpCodeStart(r) &&
      position <= static_cast<ptrdiff_t>(r.shape.codeSize) &&
      shape_code::OperandLength(opcode, cursor, r.shape.codeSize - position, length)) {
    return true;
  }
  Fail(r, __LINE__, "Instruction runs past the byte code (%s), shape %d\n",
       shape_code::OpcodeName(opcode), DrawnShape(r));
  return false;
}

// Checks the position as a number before forming a pointer from it, and leaves the cursor alone
// when the target is refused.
bool JumpToPosition(ShapeRegisters& r, const UByte*& cursor, ptrdiff_t position) {
  if (!InterpPositionInCode(r, position)) {
    Fail(r, __LINE__, "Branch outside the byte code (%ld), shape %d\n", static_cast<long>(position),
         DrawnShape(r));
    return false;
  }
  cursor = r.shape.header + position;
  return true;
}

bool Jump(ShapeRegisters& r, const UByte*& cursor, const UByte* reference, SLong distance) {
  // The distance is signed and counted from the reference, not from the cursor: a reference at
  // position 200 with distance -50 lands on 150.
  return JumpToPosition(r, cursor, InterpPositionOf(r, reference) + distance);
}

// The sub-stream walks with a cursor of its own, so the calling handler still has to move its
// cursor past its operands. A failure inside stays in r.failed and ends the caller's stream as
// well.
void RunSubStream(ShapeRegisters& r, const UByte* reference, SLong distance) {
  const UByte* target = nullptr;
  if (Jump(r, target, reference, distance)) Common3d::InterpretShapeCode(r, target);
}

}  // namespace shape_interp

// Handlers of this file ---------------------------------------------------------------------

namespace shape_interp {
namespace {

// Opcodes whose handlers are not built yet, and the no-effect instructions: step over the
// operands as the opcode table lays them out.
void SkipOperands(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (Operands(r, cursor, length)) cursor += length;
}

// doretno reached through the table (the damage walks): the loop ends streams, nothing to do.
void ReturnInTable(ShapeRegisters&, const UByte*&) {}

// This handler and the other NotReal ones leave the cursor where it is: Fail has set r.failed, so
// no further instruction is fetched.
void NotRealDonop(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DONOP), shape %d\n", DrawnShape(r));
}
void NotRealGroup(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DOGROUP)\n");
}
void NotRealEnd(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DOEND), shape %d\n", DrawnShape(r));
}
void NotRealRepos(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DOREPOS)\n");
}
void NotRealDepthColour(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DODEPTHCOLOUR)\n");
}
void NotRealDepthPoly(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DODEPTHPOLY)\n");
}
void NotRealNextVec(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DONEXTVEC)\n");
}
void NotRealMapPoly(ShapeRegisters& r, const UByte*&) {
  Fail(r, __LINE__, "Not a real instruction (DOMAPPOLY)\n");
}

// The two retired colour instructions: reported, then stepped over; the walk goes on.
void IllegalColourAll(ShapeRegisters& r, const UByte*& cursor) {
  // Reported directly and not through Fail, which would set r.failed and end the walk.
  _Error.SetErrorLocation(kSource, __LINE__).FatalError("ILLEGAL instruction - dosetcolourall");
  SkipOperands(r, cursor);
}
void IllegalColourH(ShapeRegisters& r, const UByte*& cursor) {
  _Error.SetErrorLocation(kSource, __LINE__).FatalError("ILLEGAL instruction - dosetcolourh");
  SkipOperands(r, cursor);
}

// One slot per opcode, filled once by the constructor. A null slot makes InterpretShapeCode report
// the opcode as not real.
struct InterpHandlerTable {
  ShapeHandler slots[shape_code::kOpcodeCount] = {};

  InterpHandlerTable() {
    using namespace shape_code;
    // The default must be laid down first, because everything below overwrites single slots. The
    // Install calls come last, so their entries win over those set here.
    for (int op = 0; op < kOpcodeCount; ++op) slots[op] = SkipOperands;
    slots[dummyentry] = nullptr;
    slots[lightdatano] = nullptr;

    slots[garbage] = NotRealDonop;
    slots[donopno] = NotRealDonop;
    slots[dogroupno] = NotRealGroup;
    slots[doendno] = NotRealEnd;
    slots[57] = NotRealRepos;
    slots[58] = NotRealDepthColour;
    slots[59] = NotRealDepthPoly;
    slots[72] = NotRealNextVec;
    slots[82] = NotRealMapPoly;
    slots[83] = NotRealMapPoly;
    slots[84] = NotRealMapPoly;
    slots[33] = IllegalColourAll;
    slots[55] = IllegalColourH;

    slots[doretno] = ReturnInTable;
    slots[dogosubno] = DoGosub;
    slots[dogotono] = DoGoto;
    slots[donsubsno] = DoNSubs;
    slots[doifhard3dno] = DoIfHard3d;
    slots[doifbrightno] = DoIfBright;
    slots[doifcrossno] = DoIfCross;
    slots[drawbetween] = DrawBetween;
    slots[doswitchno] = DoSwitch;
    slots[doweaponoffno] = DoWeaponOff;
    slots[doondamagedno] = DoOnDamaged;
    slots[doifbitclearno] = DoIfBitClear;
    slots[doifbelowno] = DoIfBelow;
    slots[dobitsoffcockno] = DoBitsOffCock;
    slots[doifbitjumpno] = DoIfBitJump;
    slots[dobitsoffno] = DoBitsOff;
    slots[doifcaseno] = DoIfCase;
    slots[docaserangeno] = DoCaseRange;
    slots[dorangeswitchno] = DoRangeSwitch;
    slots[dotimerphaseno] = DoTimerPhase;
    slots[doifpilotedno] = DoIfPiloted;
    slots[dodamagegotono] = DoDamageGoto;

    InstallVertexHandlers(slots);
    InstallPolygonHandlers(slots);
    InstallMaterialHandlers(slots);
    InstallAnimValueHandlers(slots);
    InstallDamageHandlers(slots);
    InstallSpriteHandlers(slots);
  }
};

InterpHandlerTable& InterpTable() {
  // Built at the first call, so it does not depend on the order in which global objects are
  // constructed. Register sets are separate, but this table is shared by all of them.
  static InterpHandlerTable table;
  return table;
}

// The stream of a header at an offset, or null for an offset of 0 (no stream).
const UByte* StreamAt(const ShapeData& data, UWord offset) {
  return offset == 0 ? nullptr : data.header + offset;
}

// Makes a shape current: its header and bounds, and the aircraft's time step taken over.
void MakeCurrent(ShapeRegisters& r, const ShapeData& data) {
  // r.animData must already point at the object's block, since the time step is read from it
  // below.
  r.shape = data;
  r.header = data.header;
  if (static_cast<SWord>(ShapeWord(data.header, shape_header::kAnimType)) == 1) {
    constexpr SLong kTimeStepWord = 137;
    // Taken and then cleared, so drawing from the same block again yields 0 until the word is
    // written anew. A block too short for bytes 137 and 138 also gives 0.
    r.aircraftTimeStep = r.AnimWord(kTimeStepWord);
    r.SetAnimWord(kTimeStepWord, 0);
  }
}

// The stream that draws an item: by its head byte (state in bits 4-5, bit 7) and the drawable's
// kind (5 always the drawing stream).
UWord ChosenStream(const UByte* header, UByte head, SLong kind) {
  const UWord drawing = DrawStreamOffset(header);
  if (kind == 5) return drawing;
  // Head byte 0x20 is state 2 with bit 7 clear and picks the destroyed stream; 0xA0 is state 2
  // with bit 7 set and picks the wreck stream. In state 3 the bit works the other way: 0x30 gives
  // the absent stream, 0xB0 the drawing stream. A result of 0 means there is no stream to run.
  const int state = (head >> 4) & 3;
  const bool bit7 = (head & 0x80) != 0;
  using namespace shape_header;
  switch (state) {
    case 0:
      return bit7 ? ShapeWord(header, kDamagedStream) : drawing;
    case 1:
      return ShapeWord(header, kDamagedStream);
    case 2:
      return ShapeWord(header, bit7 ? kWreckStream : kDestroyedStream);
    default:
      return bit7 ? drawing : ShapeWord(header, kAbsentStream);
  }
}

}  // namespace
}  // namespace shape_interp

using shape_interp::DrawnShape;
using shape_interp::Fail;

// Common3d -----------------------------------------------------------------------------------

Common3d::Common3d() {
  InitRegisters(draw_, vertices_, ShapeRegisters::kVertices);
}

ShapeHandler Common3d::Handler(int opcode) {
  // Null answers both an opcode out of range and an empty slot, so callers need only one test.
  if (opcode < 0 || opcode > shape_code::kMaxOpcode) return nullptr;
  return shape_interp::InterpTable().slots[opcode];
}

ShapeHandler Common3d::ReplaceHandlerForTests(int opcode, ShapeHandler handler) {
  if (opcode < 0 || opcode > shape_code::kMaxOpcode) return nullptr;
  // Changes the table for every register set, so the caller has to put the returned handler back
  // afterwards.
  ShapeHandler& slot = shape_interp::InterpTable().slots[opcode];
  const ShapeHandler old = slot;
  slot = handler;
  return old;
}

void Common3d::InitRegisters(ShapeRegisters& r, ShapeVertex* vertices, int count) {
  // Clears the animation block and the library pointer too, so callers set those after this call.
  r = ShapeRegisters{};
  r.vertices = vertices;
  // Without an array the count becomes 0, and Vertex then answers null for every index.
  r.vertexCount = vertices != nullptr ? count : 0;
  for (int i = 0; i < r.vertexCount; ++i) {
    vertices[i] = ShapeVertex{};
    vertices[i].diffuse = 0xFFFFFFFFu;
    vertices[i].specular = 0xFFFFFFFFu;
    vertices[i].flags = 0;
    vertices[i].tag = -1;
  }
}

void Common3d::InterpretShapeCode(ShapeRegisters& r, const UByte* cursor) {
  // A failed register set runs nothing more until DrawShape or InitRegisters clears the flag.
  if (r.failed) return;
  // Depth counts the streams already running, so 32 may be open at once and the 33rd is refused.
  if (r.depth >= ShapeRegisters::kMaxNesting) {
    Fail(r, __LINE__, "Shape streams nested too deeply, shape %d\n", DrawnShape(r));
    return;
  }
  // Only the outermost stream restarts the count. If nested ones did so too, a loop that passes
  // through a sub-stream would never reach the limit.
  if (r.depth == 0) r.steps = 0;
  ++r.depth;
  while (!r.failed) {
    // Repeated before each fetch, because the previous handler may have moved the cursor by its
    // operands or by a branch.
    if (!r.InCode(cursor)) {
      Fail(r, __LINE__, "Shape stream runs past its byte code, shape %d\n", DrawnShape(r));
      break;
    }
    if (++r.steps > ShapeRegisters::kMostSteps) {
      Fail(r, __LINE__, "Shape stream runs in a loop, shape %d\n", DrawnShape(r));
      break;
    }
    const UByte opcode = *cursor++;
    if (opcode > shape_code::kMaxOpcode) {
      Fail(r, __LINE__, "Bollocks instruction!!");
      break;
    }
    // Ends this stream only; an enclosing stream goes on after the instruction that started this
    // one. The table's doretno slot is not used here.
    if (opcode == shape_code::doretno) break;
    const ShapeHandler handler = Handler(opcode);
    if (handler == nullptr) {
      Fail(r, __LINE__, "Not a real instruction (%s), shape %d\n", shape_code::OpcodeName(opcode),
           DrawnShape(r));
      break;
    }
    handler(r, cursor);
  }
  // Each break above arrives here, so the depth stays balanced after a failure as well.
  --r.depth;
}

void Common3d::DrawShape(ShapeRegisters& r, const ThreeDObject& drawable) {
  // 1. Nothing to draw without animation data.
  if (r.animData == nullptr) return;
  // Saved before any stream runs, because step 5 puts both values back for each part.
  UByte* const ownBlock = r.animData;
  const SLong ownSize = r.animSize;

  // 2. Registers of the object.
  r.gunsightSubMesh = -1;
  r.drawable = &drawable;
  r.motion = r.previousMotion = nullptr;
  r.motionFrame = r.motionBlend = 0;
  r.boneSet = false;
  r.aircraftTimeStep = 0;
  // An error in the previous object must not keep this one from being drawn.
  r.failed = false;
  // No object morphs towards key points that another object's doifcaseno found.
  r.morph = nullptr;
  r.blend = 0.0f;
  r.firstEntry = false;

  // 3. The shape, current.
  const ShapeData data = Shape_Table.Get(drawable.shape);
  if (!data.Valid()) return;
  // A group's drawing stream lists its members, which the frame drawer draws one by one as
  // shapes of their own: the list itself is never interpreted.
  if (GetShapeType(data.header) == ShapeHeader::GROUP_SHAPE_TYPE) return;
  shape_interp::MakeCurrent(r, data);

  // 4. The stream by the head byte and the kind.
  const UWord stream = shape_interp::ChosenStream(data.header, r.AnimByte(0), drawable.kind);
  if (const UByte* start = shape_interp::StreamAt(data, stream)) InterpretShapeCode(r, start);

  // 5. The part shapes of a multi-part shape, each with the block rewound.
  if (ShapeWord(data.header, shape_header::kDrawStream) <= 1) {
    const size_t count = ShapeWord(data.header, shape_header::kPartCount);
    const size_t listEnd = shape_header::kParts + 2 * count;
    // A list that would run past the code counts as empty instead of being cut to the entries that
    // fit.
    const size_t parts = listEnd <= data.codeSize ? count : 0;
    // A failure in the main stream or in a part also stops the remaining parts.
    for (size_t i = 0; i < parts && !r.failed; ++i) {
      ShapeNum part = ShapeWord(data.header, static_cast<int>(shape_header::kParts + 2 * i));
      if (part == 193) part = 192;
      r.animData = ownBlock;
      r.animSize = ownSize;
      // The motion records belong to the shape drawn before, so they must not carry over to this
      // part. The time step is cleared because MakeCurrent sets it only for animation type 1.
      r.motion = r.previousMotion = nullptr;
      r.aircraftTimeStep = 0;
      const ShapeData partData = Shape_Table.Get(part);
      // A part that is not loaded is passed over and the next one is still drawn, unlike after a
      // failed stream.
      if (!partData.Valid()) continue;
      shape_interp::MakeCurrent(r, partData);
      if (const UByte* start =
              shape_interp::StreamAt(partData, DrawStreamOffset(partData.header))) {
        InterpretShapeCode(r, start);
      }
    }
  }

  // 6. The gunsight sub-mesh found by the polygon marker, drawn again in gunsight mode.
  if (r.gunsightSubMesh >= 0 && gunsightHook != nullptr) gunsightHook(r);
}
