/*
 * Decodes the front of a loaded shape's byte code into a ShapeHeader. Parse reads the fixed fields
 * first, because the part count and the launcher list offset come from them, then the two lists,
 * and last copies the remaining fields from builtin_shapes. GetShapeData does no parsing itself:
 * it asks the shape table for the header and falls back to one shared empty header.
 */
#include "engine3d/shape_headers.h"

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_opcodes.h"

namespace shape_headers {

namespace {

constexpr size_t kLauncherEntry = 20;  // opcode and 19 operand bytes

// Low byte first, read bytewise so that odd offsets work: bytes 34 12 (hex) give 0x1234. The
// caller must have checked that both bytes exist.
UWord WordAt(const UByte* p, size_t at) {
  return static_cast<UWord>(p[at] | (p[at + 1] << 8));
}
SWord SWordAt(const UByte* p, size_t at) {
  return static_cast<SWord>(WordAt(p, at));
}

bool ParseLaunchers(const ShapeData& data, UWord list, ShapeHeader& out, std::string& why) {
  size_t at = list;
  for (;;) {
    // Tested before the opcode is read, which also catches a list offset that already starts
    // beyond the code.
    if (at >= data.codeSize) {
      why = "launcher list runs past the byte code";
      return false;
    }
    const UByte op = data.header[at];
    // Looked at before the entry length, since the terminator is a single byte and may be the last
    // one of the code.
    if (op == shape_code::doretno || op == shape_code::doendno) return true;
    if (op != shape_code::dolauncherno) {
      why = "launcher list holds another instruction";
      return false;
    }
    // Here at is below codeSize, so the subtraction cannot wrap; an entry that ends exactly at the
    // end of the code passes.
    if (data.codeSize - at < kLauncherEntry) {
      why = "launcher entry cut short";
      return false;
    }
    const UByte* e = data.header + at;
    ShapeLauncher l;
    l.LauncherType = e[1];
    l.x = SWordAt(e, 2);
    l.y = SWordAt(e, 4);
    l.z = SWordAt(e, 6);
    l.trailRule = e[8];
    l.damageThreshold = e[9];
    l.damageByte = WordAt(e, 10);
    l.barrels = e[12];
    l.fuelTank = e[13];
    l.pivotX = SWordAt(e, 14);
    l.pivotY = SWordAt(e, 16);
    l.pivotZ = SWordAt(e, 18);
    out.launchers.push_back(l);
    at += kLauncherEntry;
  }
}

}  // namespace

const ShapeHeader& EmptyHeader() {
  static const ShapeHeader empty;
  return empty;
}

bool Parse(const ShapeData& data, ShapeNum shape, ShapeHeader& out, std::string& why) {
  using namespace shape_header;
  // Both lists are appended to, so a reused header would otherwise keep its old parts and
  // launchers. After a failure it holds whatever was read until then.
  out = ShapeHeader{};
  const UByte* h = data.header;
  if (h == nullptr || data.codeSize < static_cast<size_t>(kFixedSize)) {
    why = "shorter than its header";
    return false;
  }
  out.firstWord = WordAt(h, kFirstWord);
  out.kind = h[kKind];
  out.size = WordAt(h, kSize);
  out.launcherList = WordAt(h, kLauncherList);
  out.damageStream = WordAt(h, kDamageStream);
  out.lightTable = WordAt(h, kLightTable);
  out.AnimType = SWordAt(h, kAnimType);
  out.halfX = WordAt(h, kHalfX);
  out.halfY = WordAt(h, kHalfY);
  out.halfZ = WordAt(h, kHalfZ);
  out.drawStream = WordAt(h, kDrawStream);
  out.absentStream = WordAt(h, kAbsentStream);
  out.damagedStream = WordAt(h, kDamagedStream);
  out.destroyedStream = WordAt(h, kDestroyedStream);
  out.wreckStream = WordAt(h, kWreckStream);
  out.deathWord = WordAt(h, kDeathWord);
  out.damageBytes = WordAt(h, kDamageBytes);
  out.collisionSubType = h[kCollisionSubType];
  out.collisionType = h[kCollisionType];
  out.hotSpotStream = WordAt(h, kHotSpotStream);
  out.partDrawStream = WordAt(h, kPartDrawStream);
  out.partCount = WordAt(h, kPartCount);
  // Two bytes per part: a count of 3 needs 6 bytes after kParts.
  if (static_cast<size_t>(kParts) + 2 * static_cast<size_t>(out.partCount) > data.codeSize) {
    why = "part list beyond the byte code";
    return false;
  }
  for (size_t i = 0; i < out.partCount; ++i) out.parts.push_back(WordAt(h, kParts + 2 * i));
  // Offset 0 means no list; following it would read the header itself as instructions.
  if (out.launcherList != 0 && !ParseLaunchers(data, out.launcherList, out, why)) return false;
  // Not in the files yet: what a hit shows and sounds like, and a group's element records.
  const ShapeHeader& builtin = *builtin_shapes::GetShapeData(shape);
  out.hitAnim = builtin.hitAnim;
  out.hitSample = builtin.hitSample;
  out.hitSampleSpread = builtin.hitSampleSpread;
  out.elementRecords = builtin.elementRecords;
  return true;
}

const ShapeHeader* GetShapeData(ShapeNum shape) {
  const ShapeHeader* h = Shape_Table.WorldHeader(shape);
  return h != nullptr ? h : &EmptyHeader();
}

}  // namespace shape_headers
