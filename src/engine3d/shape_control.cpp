// Control flow and selection: sub-streams and jumps, levels of detail by distance, streams
// chosen by animation values, and instructions that run their embedded opcode (the last operand
// byte: the cursor stays on it when the condition holds, else passes it). Every branch target is
// checked against the byte code before the cursor moves there.

#include <algorithm>
#include <climits>

#include "core/tlx_values.h"
#include "engine3d/shape_handlers.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace shape_interp {

namespace {

// Divides by a divisor operand; a divisor of 0 leaves the value undivided.
SLong Divided(SLong value, UByte divisor) {
  return divisor != 0 ? value / divisor : value;
}

bool BitSet(ULong value, UByte bit) {
  // The bit number is a raw operand byte, so it can reach 255; testing it first keeps the shift
  // below 32, and larger numbers read as a clear bit.
  return bit < 32 && ((value >> bit) & 1u) != 0;
}

// Leaves the cursor on the embedded opcode at operand offset `embedded` when run, else after it.
void Embedded(const UByte*& cursor, size_t embedded, bool run) {
  cursor += run ? embedded : embedded + 1;
}

// The scaled distance of the drawable for the level-of-detail ranges.
SLong ScaledDistance(const ShapeRegisters& r) {
  double d = r.drawable != nullptr ? r.drawable->distance : 0.0;
  d *= r.distanceScale;
  constexpr SLong kTiledScreenshotMode = 3;
  if (TLX_Values.KAV_SCREENSHOT_MODE == kTiledScreenshotMode &&
      TLX_Values.NO_OF_HIRES_SCREENIE_TILES > 0) {
    // With 4 tiles a distance of 8000 becomes 1000, so nearer ranges are chosen.
    d = d * 0.5 / TLX_Values.NO_OF_HIRES_SCREENIE_TILES;
  }
  // Converting a double outside the integer range is undefined, so the clamp must come before the
  // cast.
  d = std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
  SLong scaled = static_cast<SLong>(d);
  if (TLX_Values.PERFORMANCE_TEST_MODE == 1) scaled >>= 4;
  return scaled;
}

// Range switches: entries {limit, offset} from the first operand byte; see DoRangeSwitch.
void RangeSwitch(ShapeRegisters& r, const UByte*& cursor, ULong x, UByte phaseOffset, int n) {
  // Three header bytes come before the entries. Limits must rise, since each range starts at the
  // previous limit: with limits 100 and 250, x = 180 takes the second entry and stores 80 as the
  // phase.
  const UByte* const operands = cursor;
  ULong bound = 0;
  for (int i = 0; i < n; ++i) {
    const UByte* entry = operands + 3 + 4 * i;
    const UWord limit = U16(entry);
    ULong value = x;
    bool match = false;
    if (limit == 0xFFFF) {
      // Limit 0xFFFF accepts whatever is left, and the phase no longer depends on x: after a bound
      // of 250 it is 65534 - 250 = 65284.
      value = 0xFFFE;
      match = true;
    } else {
      match = bound <= x && x < limit;
    }
    if (match) {
      r.SetAnimWord(phaseOffset, static_cast<UWord>(value - bound));
      // The distance counts from the first operand byte, not from the entry that holds it.
      Jump(r, cursor, operands, S16(entry + 2));
      return;
    }
    bound = limit;
  }
  // Without a match the phase word keeps its old value and the walk goes on after the table.
  cursor = operands + 3 + 4 * n;
}

}  // namespace

void DoGosub(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  // The cursor serves only as the reference point here; it stays on the operands, so the walk can
  // resume after them.
  RunSubStream(r, cursor, S16(cursor));
  cursor += length;
}

void DoGoto(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (Operands(r, cursor, length)) Jump(r, cursor, cursor, S16(cursor));
}

void DoNSubs(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = U16(cursor);
  // A failed sub-stream ends the whole list, so the remaining ones are not started.
  for (int i = 0; i < n && !r.failed; ++i) {
    // Each distance counts from its own two-byte field and is unsigned, so these sub-streams lie
    // at or after that field.
    const UByte* field = cursor + 2 + 2 * i;
    RunSubStream(r, field, U16(field));
  }
  cursor += length;
}

void DoIfHard3d(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  // No condition is tested: the branch is taken whenever the operands are valid. The unsigned
  // distance reaches forward only.
  if (Operands(r, cursor, length)) Jump(r, cursor, cursor, U16(cursor));
}

void DoIfBright(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  // The distance sits in bytes 3 and 4 and counts from the byte just after it.
  if (Operands(r, cursor, length)) Jump(r, cursor, cursor + 5, U16(cursor + 3));
}

void DoIfCross(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  struct Projected {
    float x, y;
  };
  Projected p[3] = {};
  for (int k = 0; k < 3; ++k) {
    const ShapeVertex* v = r.Vertex(U16(cursor + 2 * k));
    if (v == nullptr) {
      Fail(r, __LINE__, "Vertex index out of range (%d), shape %d\n", U16(cursor + 2 * k),
           DrawnShape(r));
      return;
    }
    // A vertex at zero depth gets a tiny one instead, which avoids a division by zero in the
    // projection.
    const float z = v->z == 0.0f ? 1e-6f : v->z;
    p[k] = {v->x / z, v->y / z};
  }
  const Projected& P = p[0];
  const Projected& Q = p[1];
  const Projected& R = p[2];
  // The sign gives the winding of the projected triangle. P(0,0), Q(1,0), R(0,1) yields 1 and
  // jumps; with Q and R exchanged it yields -1 and the walk continues, as it does for a degenerate
  // triangle with 0.
  const float cross = (Q.x - R.x) * (Q.y - P.y) - (Q.y - R.y) * (Q.x - P.x);
  if (cross <= 0.0f) {
    cursor += length;
  } else {
    Jump(r, cursor, cursor, S16(cursor + 6));
  }
}

void DrawBetween(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const SLong min = S32(cursor + 2);
  const SLong max = S32(cursor + 6);
  bool taken = false;
  // A forced level ignores distance: the range taken is the one whose turn matches the count of
  // ranges passed over so far.
  if (r.forcedLevel >= 0) {
    taken = r.forcedLevel == r.lodCounter;
  } else {
    const SLong d = ScaledDistance(r);
    // The upper end is exclusive, so of two adjoining ranges meeting at 1000, a distance of 1000
    // takes only the farther one.
    taken = min <= d && d < max;
  }
  if (taken) {
    Jump(r, cursor, cursor, U16(cursor));
    return;
  }
  // Ranges refused while nested is set leave the count alone, so they do not shift the numbering
  // that forcedLevel is compared with.
  if (!r.nested) ++r.lodCounter;
  cursor += length;
}

void DoSwitch(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte divisor = cursor[0];
  const UByte v = r.AnimByte(U16(cursor + 1));
  const SLong value = S16(cursor + 3);
  const UByte bit = cursor[5];
  const UByte bitMode = cursor[6];
  const UByte compareMode = cursor[7];
  bool run = false;
  if (bitMode != 0) {
    // A value of 0 runs the opcode when the bit is set, 1 when it is clear; any other value
    // differs from both and always runs it.
    run = (BitSet(v, bit) ? 1 : 0) != value;
  } else {
    const ULong q = static_cast<ULong>(Divided(v, divisor));
    // The comparison is unsigned, so a negative operand becomes larger than any quotient: mode 0
    // then always runs and mode 1 never does. Equality runs in both modes.
    const ULong against = static_cast<ULong>(value);
    if (compareMode == 0) run = q <= against;
    if (compareMode == 1) run = q >= against;
  }
  Embedded(cursor, 8, run);
}

void DoWeaponOff(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  // The opcode is passed over only when the byte equals its operand and the word is nonzero.
  const bool run = r.AnimByte(cursor[3]) != cursor[1] || r.AnimWord(cursor[2]) == 0;
  Embedded(cursor, 4, run);
}

void DoOnDamaged(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  // A limit of 0 becomes 256, which no byte value reaches, so only the lower bound remains.
  const SLong limit = cursor[0] != 0 ? cursor[0] : 256;
  const SLong v = r.AnimByte(U16(cursor + 1));
  const SLong low = S16(cursor + 3);
  const bool passes = low < v && v < limit;
  // The opcode runs outside the open interval: with low 10 and limit 50, values 11 to 49 skip it,
  // while 10 and 50 run it.
  Embedded(cursor, 6, !passes);
}

void DoIfBitClear(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  // Only 16 bits are read, so bit numbers from 16 up count as clear and run the opcode.
  Embedded(cursor, 2, !BitSet(r.AnimWord(cursor[1]), cursor[0]));
}

void DoIfBelow(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  Embedded(cursor, 4, r.AnimWord(cursor[0]) < U16(cursor + 1));
}

namespace {

// The bit branches: an offset of 0 is no target, and the walk continues.
void BitBranch(ShapeRegisters& r, const UByte*& cursor, bool jumpWhenSet) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const bool set = BitSet(r.AnimLong(U16(cursor + 1)), cursor[0]);
  const SWord offset = S16(cursor + 3);
  if (set == jumpWhenSet && offset != 0) {
    Jump(r, cursor, cursor, offset);
  } else {
    cursor += length;
  }
}

}  // namespace

void DoBitsOffCock(ShapeRegisters& r, const UByte*& cursor) {
  BitBranch(r, cursor, false);
}

void DoIfBitJump(ShapeRegisters& r, const UByte*& cursor) {
  BitBranch(r, cursor, true);
}

void DoBitsOff(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte v = r.AnimByte(U16(cursor + 1));
  // The embedded opcode is byte 9, so this is the byte after it, and also the reference point for
  // the three distances.
  const UByte* end = cursor + 10;
  SWord offset = 0;
  if (v < 85) {
    offset = 0;
  } else if (v < 170) {
    offset = S16(cursor + 3);
  } else if (v < 255) {
    offset = S16(cursor + 5);
  } else {
    offset = S16(cursor + 7);
    constexpr UByte kLevelOfDestroyedPart = 8;
    // Only the value 255 with no distance of its own can reach the embedded opcode; the lower
    // bands pass it.
    if (offset == 0 && r.drawable != nullptr && r.drawable->level == kLevelOfDestroyedPart) {
      cursor += 9;  // the embedded opcode
      return;
    }
  }
  if (offset == 0) {
    cursor = end;
  } else {
    Jump(r, cursor, end, offset);
  }
}

void DoIfCase(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte base = cursor[0];
  const SLong at = U16(cursor + 1);
  const UByte flags = cursor[3];
  const UByte divisor = cursor[4];
  const SLong n = flags & 0x7F;
  const UByte* const table = cursor + 5;
  if (n == 0) {
    cursor += length;
    return;
  }
  const SLong last = n - 1;
  SLong c = 0;
  if ((flags & 0x80) != 0) {
    // The byte is signed here. A quotient of 0 stays case 0 without the base; otherwise value 6,
    // divisor 2 and base 1 give case 4, clamped to the last entry.
    c = Divided(static_cast<SByte>(r.AnimByte(at)), divisor);
    if (c != 0) c += base;
    c = std::clamp<SLong>(c, 0, last);
    r.morph = nullptr;
    r.blend = 0.0f;
    r.firstEntry = false;
  } else {
    const SLong v = r.AnimByte(at);
    // The byte spreads over the gaps between entries: with 5 entries, v = 100 gives 400 / 255 =
    // case 1 and a blend of about 0.57 towards case 2. At 255 the last case is reached with blend
    // 0.
    c = last * v / 255;
    r.blend = static_cast<float>(last * v) / 255.0f - static_cast<float>(c);
    r.firstEntry = c == 0;
    r.morph = nullptr;
    if (c < last) {
      const UByte* field = table + 2 * (c + 1);
      const UByte* next = nullptr;
      // The following case is only peeked at through a separate cursor. It becomes the morph
      // target, pointing at its operands, only if it starts with the expected opcode.
      if (Jump(r, next, field, U16(field)) && *next == shape_code::dondeltapointsno) {
        r.morph = next + 1;
      }
      // A bad target in the peek has already ended the walk, so the real cursor must not move.
      if (r.failed) return;
    }
  }
  const UByte* field = table + 2 * c;
  Jump(r, cursor, field, U16(field));
}

void DoCaseRange(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte at = cursor[0];
  const UByte flags = cursor[1];
  const UByte divisor = cursor[2];
  const int n = flags & 0x7F;
  const bool wordValue = (flags & 0x80) != 0;
  // The high flag bit selects a signed word, which is not divided; otherwise an unsigned byte is
  // divided.
  const SLong v = wordValue ? static_cast<SWord>(r.AnimWord(at)) : Divided(r.AnimByte(at), divisor);
  const SLong firstThreshold = TLX_Values.OVERRIDE_FIRST_PROP_RPM_SWITCH;
  const bool overrideFirst = firstThreshold >= 0 && wordValue && (at == 127 || at == 129);

  SWord chosen = S16(cursor + 3);
  for (int i = 0; i < n; ++i) {
    const UByte* entry = cursor + 5 + 4 * i;
    const SLong threshold = (i == 0 && overrideFirst) ? firstThreshold : S16(entry);
    // Thresholds must rise, as the first one above v ends the search. With 10, 20 and 30, v = 20
    // takes the second entry; below 10 the default distance stands.
    if (threshold > v) break;
    chosen = S16(entry + 2);
  }

  // Target: first operand byte plus the offset as signed; before the header the offset counts
  // unsigned, and more than 65535 bytes after it the unsigned form less 65535.
  const ptrdiff_t operands = cursor - r.shape.header;
  ptrdiff_t target = operands + chosen;
  // With operands at 300 and a distance of -400, the sum -100 becomes 300 + 65136 = 65436.
  if (target < 0) target = operands + static_cast<UWord>(chosen);
  if (target > 65535) target = operands + static_cast<UWord>(chosen) - 65535;
  JumpToPosition(r, cursor, target);
}

void DoRangeSwitch(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  RangeSwitch(r, cursor, r.AnimWord(cursor[0]), cursor[1], cursor[2]);
}

void DoTimerPhase(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  // The subtraction is unsigned: a start slightly later than the clock gives a huge elapsed time,
  // which only a 0xFFFF entry matches.
  const ULong elapsed = r.viewClock - r.AnimLong(cursor[0]);
  RangeSwitch(r, cursor, elapsed, cursor[1], cursor[2]);
}

void DoIfPiloted(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const item* player = static_cast<const item*>(Persons2::PlayerSeenAC);
  // The null test keeps a missing hitter from matching a missing player.
  if (r.hitter != nullptr && r.hitter == player) {
    cursor += length;
  } else {
    Jump(r, cursor, cursor, U16(cursor));
  }
}

void DoDamageGoto(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  // While spheres are being collected the branch is never taken, whatever the result flag says.
  if (r.resultFlag && !r.collectSpheres) {
    Jump(r, cursor, cursor, S16(cursor + 1));
  } else {
    cursor += length;
  }
}

}  // namespace shape_interp
