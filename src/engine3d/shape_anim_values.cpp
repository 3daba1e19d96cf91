// Animation-value instructions: shapes animate themselves by writing values into the drawn
// item's animation data from the view's clock and the frame's time step (frame counters,
// envelopes over time stamps, random rates, timers), and select and play the skeletal motions
// of the shape's model part.
//
// The model part follows the byte code in the shape file: a table of 32-bit offsets (from the
// model part's start), one per motion, each to a motion record:
//   +2 frame count, +4 loop start, +6 loop end (uint16 each), +9 k, +10 k bone-slot bytes (the
//   bone's index in the key frames, 0 not animated), +10 + k e (uint16, the animated bones),
//   +12 + k the key frames: each 2 bytes and then e keys of 10 bytes (three uint16 angles and a
//   32-bit packed translation: bits 0-10 x, 11-21 y, 22-31 z, signed); key j (1..e) of a frame
//   lies 2 + 10 (j - 1) bytes into it.
// Every offset, frame and bone index is checked against the model part before it is read.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/math_lib.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"

namespace shape_interp {
namespace anim_values {
namespace {

// Opcodes of this family.
namespace op = shape_code;

bool Holds(const ShapeRegisters& r, SLong at, SLong width) {
  return r.animData != nullptr && at >= 0 && r.animSize >= width && at <= r.animSize - width;
}

void SetAnimLong(ShapeRegisters& r, SLong at, ULong v) {
  if (!Holds(r, at, 4)) return;
  for (int i = 0; i < 4; ++i) r.animData[at + i] = static_cast<UByte>(v >> (8 * i));
}

// 18: byte at destination = byte at source x 255 / divisor.
void DoScaleSize(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int divisor = cursor[2];
  if (divisor != 0) {
    r.SetAnimByte(cursor[1], static_cast<UByte>(r.AnimByte(cursor[0]) * 255 / divisor));
  }
  cursor += length;
}

// 23: an envelope over the time since a stamp: attack, decay, sustain, release. Before the
// delay has passed the value is the start value.
void DoFadeEnvelope(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const ULong stamp = r.AnimLong(cursor[0]);
  const int64_t delay = U16(cursor + 1);
  const int64_t a = U16(cursor + 3), d = U16(cursor + 5), s = U16(cursor + 7),
                rel = U16(cursor + 9);
  const int64_t start = cursor[11], peak = cursor[12], level = cursor[13], end = cursor[14];
  const int destination = cursor[15];
  cursor += length;

  const int64_t e = std::max<int64_t>(
      static_cast<int32_t>(static_cast<ULong>(r.viewClock - stamp - static_cast<ULong>(delay))), 0);
  int64_t value;
  if (e <= a) {
    value = a == 0 ? start : start + (peak - start) * e / a;
  } else if (e <= a + d) {
    value = d == 0 ? peak : peak + (level - peak) * (e - a) / d;
  } else if (e <= a + d + s) {
    value = level;
  } else if (e <= a + d + s + rel) {
    value = rel == 0 ? level : level + (end - level) * (e - a - d - s) / rel;
  } else {
    value = end;
  }
  r.SetAnimByte(destination, static_cast<UByte>(value));
}

// 53: a byte set while a word is 0.
void DoResetAnim(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.AnimWord(cursor[0]) == 0) r.SetAnimByte(cursor[1], cursor[2]);
  cursor += length;
}

// 54: a value advancing at a rate chosen at random between low and high.
void DoCapture(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int valueAt = cursor[1];
  const int rateAt = cursor[2];
  const SLong low = U16(cursor + 3);
  const SLong high = U16(cursor + 5);
  cursor += length;
  const SLong rate = r.AnimWord(rateAt);
  if (rate != 0) {
    const SLong step = static_cast<SLong>(static_cast<int64_t>(rate) * r.timeStep / 100);
    r.SetAnimWord(valueAt, static_cast<UWord>(r.AnimWord(valueAt) + step));
  } else if (high == low) {
    r.SetAnimWord(valueAt, static_cast<UWord>(low));
  } else {
    r.SetAnimWord(rateAt, static_cast<UWord>(low + Math_Lib.rnd(high - low)));
  }
}

// 123: a time stamp set from the view's clock when zero or (control bit 15) when older than
// the control's low 15 bits.
void DoUseRealTime(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int at = cursor[0];
  const UWord control = U16(cursor + 1);
  cursor += length;
  const ULong stamp = r.AnimLong(at);
  const bool expired = (control & 0x8000) != 0 && (control & 0x7FFFu) < r.viewClock - stamp;
  if (stamp == 0 || expired) SetAnimLong(r, at, r.viewClock);
}

// 129: a running timer byte or word.
void DoLightTimer(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int at = cursor[0];
  const UWord limit = U16(cursor + 1);
  const int flags = cursor[3];
  const bool word = cursor[4] != 0;
  cursor += length;
  UWord v = word ? r.AnimWord(at) : r.AnimByte(at);
  if ((flags & 4) != 0 && !r.timerSwitch) v = 0;
  if (v != 0 && (flags & 2) != 0) {
    v = static_cast<UWord>(v + r.timeStep);
    if (v > limit) v = static_cast<UWord>(r.viewClock);
  }
  if (word) {
    r.SetAnimWord(at, v);
  } else {
    r.SetAnimByte(at, static_cast<UByte>(v));
  }
}

// The step of doanimationno, rounded, held to a 16-bit range (the float speed comes from the
// byte code).
SLong RoundStep(double step) {
  if (!std::isfinite(step)) return 0;
  return static_cast<SLong>(std::lround(std::clamp(step, -32768.0, 32767.0)));
}

// 105: a frame counter stepped by the time, turned at its limits by the end mode.
void DoAnimation(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* o = cursor;
  cursor += length;

  SLong limit = o[0];
  SLong counter = U16(o + 1);
  const int directionAt = o[3];
  const int speedAt = o[4];
  const int repeatAt = o[5];
  const int endMode = o[6] & 15;
  const int timeMode = o[6] >> 4;
  const UWord selector = U16(o + 7);
  const int secondAt = o[9];
  const SLong secondLimit = o[10];
  const int switchAt = o[11];
  const int mask = o[12];
  float speed = 0.0f;
  const ULong speedBits = U32(o + 13);
  std::memcpy(&speed, &speedBits, sizeof speed);

  // 1. The item's state, and whether the mask lets it animate.
  const int state =
      (selector & 0x8000) != 0 ? r.AnimByte(selector & 0x7FFF) / 96 : (r.AnimByte(0) >> 4) & 3;
  bool active = ((mask >> state) & 1) != 0;
  bool running = false;
  // 2. The direction.
  SLong direction = 1;
  if (directionAt != 0 && r.AnimByte(directionAt) != 0) {
    direction = static_cast<SByte>(r.AnimByte(directionAt));
    active = running = true;
  }
  // 3. The second counter while its switch is on.
  const bool second = secondAt != 0 && r.AnimByte(switchAt) != 0;
  if (second) {
    counter = secondAt;
    limit = secondLimit;
  }
  // 4.
  const SLong f = r.AnimByte(counter);
  if (!active) {
    if (f == 0) return;
    running = true;
  }
  // 5. The step.
  const SLong t = r.timeStep;
  const double elapsed = static_cast<double>(t) + r.aircraftTimeStep;
  const bool byteFactor = speedAt != 0;
  const double factor = r.AnimByte(speedAt);
  double step = 0.0;
  if (t != 0 || byteFactor) {
    switch (timeMode) {
      case 0:
        step = (byteFactor ? factor : 1.0) * direction;
        break;
      case 1:
        step = (byteFactor ? factor : elapsed * 0.1) * speed * direction;
        break;
      case 2:
        step = (byteFactor ? factor : elapsed) * speed * direction;
        break;
      default:
        break;
    }
  }
  const SLong d = RoundStep(step);
  // 6.
  if (directionAt != 0) r.SetAnimByte(directionAt, static_cast<UByte>(direction));
  SLong n = f + d;
  auto reverse = [&] {
    if (directionAt != 0) r.SetAnimByte(directionAt, static_cast<UByte>(-direction));
  };
  // 7. Past the limit going up.
  if (direction > 0 && n > limit) {
    switch (endMode) {
      case 0:
        n = limit;
        break;
      case 1:
        n = running ? d : 0;
        break;
      case 2:
        n = d;
        break;
      case 3:
        n = limit - d;
        reverse();
        break;
      case 4:
        n = limit;
        if (r.AnimByte(switchAt) == 0) r.SetAnimByte(switchAt, 1);
        break;
      default:
        break;
    }
  }
  // 8. Below 0 going down.
  if (direction <= 0 && n < 0) {
    switch (endMode) {
      case 0:
        n = 0;
        break;
      case 1:
        n = limit;
        break;
      case 2:
        n = d + limit;
        break;
      case 3:
        n = 0;
        if (repeatAt != 0 && r.AnimByte(repeatAt) != 0) {
          r.SetAnimByte(repeatAt, static_cast<UByte>(r.AnimByte(repeatAt) - 1));
          n = -d;  // bounces back up by the step, as at the upper limit
          reverse();
        }
        break;
      default:
        break;
    }
  }
  // 9.
  r.SetAnimByte(counter, static_cast<UByte>(n));
  if (second && limit != 0) r.SetAnimByte(switchAt, static_cast<UByte>(n * 254 / limit + 1));
}

bool HasItem(const ShapeRegisters& r) {
  return r.drawable != nullptr && r.drawable->it != nullptr;
}

// 134: a counter byte counted up while enabled.
void DoMorphSphere(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (cursor[2] != 0 && HasItem(r)) {
    r.SetAnimByte(cursor[1], static_cast<UByte>(r.AnimByte(cursor[1]) + 1));
  }
  cursor += length;
}

// 138: the same once per record.
void DoMorphNSpheres(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UWord records = U16(cursor + 11);
  if (cursor[2] != 0 && HasItem(r)) {
    r.SetAnimByte(cursor[1], static_cast<UByte>(r.AnimByte(cursor[1]) + records));
  }
  cursor += length;
}

// Motions ------------------------------------------------------------------------------------

constexpr size_t kMotionHead = 12;  // bytes of a record before its slot bytes, less k

struct ModelPart {
  const UByte* start = nullptr;
  size_t size = 0;
};

// The model part of the current shape: what lies after the byte code in its file.
ModelPart Model(const ShapeRegisters& r) {
  ModelPart m;
  const ShapeData& s = r.shape;
  if (s.header == nullptr || s.file == nullptr || s.header < s.file) return m;
  const size_t codeEnd = static_cast<size_t>(s.header - s.file) + s.codeSize;
  if (codeEnd >= s.fileSize) return m;
  m.start = s.file + codeEnd;
  m.size = s.fileSize - codeEnd;
  return m;
}

size_t SlotCount(const UByte* record) {
  return record[9];
}

// Bytes of a record from its start to the end of the model part; 0 outside it.
size_t RecordRoom(const ModelPart& m, const UByte* record) {
  if (record == nullptr || m.start == nullptr || record < m.start || record >= m.start + m.size) {
    return 0;
  }
  return static_cast<size_t>(m.start + m.size - record);
}

// The record of motion i, or null when the offset table or the record's head does not fit.
const UByte* MotionRecord(const ShapeRegisters& r, int i) {
  const ModelPart m = Model(r);
  if (m.start == nullptr || 4 * static_cast<size_t>(i) + 4 > m.size) return nullptr;
  const ULong offset = U32(m.start + 4 * i);
  if (offset >= m.size || m.size - offset < kMotionHead) return nullptr;
  const UByte* record = m.start + offset;
  if (m.size - offset < kMotionHead + SlotCount(record)) return nullptr;
  return record;
}

// A record still within the current shape's model part (the registers may hold one of another
// shape's).
bool Usable(const ShapeRegisters& r, const UByte* record) {
  const size_t room = RecordRoom(Model(r), record);
  return room >= kMotionHead && room >= kMotionHead + SlotCount(record);
}

UWord FrameCount(const UByte* record) {
  return U16(record + 2);
}

// 140: selects the motion of an animation byte; the previous motion from another byte.
void DoSetGlassRange(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int index = r.AnimByte(cursor[0]);
  const int loopAt = cursor[2];
  const int resetAt = cursor[3];
  const int previousAt = cursor[4];
  cursor += length;
  const UByte* record = MotionRecord(r, index);
  r.motion = r.previousMotion = record;
  if (record == nullptr) return;
  if (U16(record + 4) != 0) {
    r.SetAnimByte(loopAt, 1);
    r.SetAnimByte(resetAt, 1);
  } else {
    r.SetAnimByte(loopAt, 0);
  }
  const int previous = r.AnimByte(previousAt);
  if (previous != index) {
    r.previousMotion = MotionRecord(r, previous);
    r.SetAnimByte(resetAt, 0);
  }
}

int64_t ReadWidth(const ShapeRegisters& r, int at, int width) {
  if (width == 32) return r.AnimLong(at);
  if (width == 16) return r.AnimWord(at);
  return r.AnimByte(at);
}

void WriteWidth(ShapeRegisters& r, int at, int width, int64_t v) {
  if (width == 32) {
    SetAnimLong(r, at, static_cast<ULong>(v));
  } else if (width == 16) {
    r.SetAnimWord(at, static_cast<UWord>(v));
  } else {
    r.SetAnimByte(at, static_cast<UByte>(v));
  }
}

// 141: the motion's time and frame, and the blend towards the next key (or from the previous
// motion while it changes over).
void DoPlayMotion(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int timeAt = cursor[0];
  const int holdAt = cursor[1];
  const int width = cursor[2];
  const int runningAt = cursor[4];
  const int endAt = cursor[5];
  const int frameAt = cursor[7];
  cursor += length;

  const UByte* motion = Usable(r, r.motion) ? r.motion : nullptr;
  if (motion == nullptr || FrameCount(motion) == 0) {
    r.motionFrame = 0;
    r.motionBlend = 0;
    r.SetAnimByte(endAt, 1);
    return;
  }
  const int64_t frames = FrameCount(motion);
  int64_t loopStart = U16(motion + 4);
  int64_t loopEnd = static_cast<int64_t>(U16(motion + 6)) - 1;
  int64_t g = ReadWidth(r, timeAt, width);
  int64_t h = 0;
  const bool running = r.AnimByte(runningAt) != 0;
  const bool ended = r.AnimByte(endAt) != 0;

  // Past the loop end without holding: the motion stops on its last frame.
  auto playOn = [&] {
    if (g < loopEnd) {
      r.motionFrame = static_cast<SLong>(h + 1);
    } else {
      r.motionFrame = static_cast<SLong>(loopEnd * 128 / frames);
      if (g > loopEnd) {
        r.SetAnimByte(endAt, 1);
        g = loopEnd;
        h = loopEnd * 128 / frames;
      }
    }
  };
  if (running) {
    g += r.timeStep;
    h = g * 128 / frames;
    if (r.AnimByte(holdAt) != 0) {
      if (g < loopEnd) {
        r.motionFrame = static_cast<SLong>(h + 1);
      } else {
        r.motionFrame = static_cast<SLong>(loopStart * 128 / frames);
        if (g > loopEnd) {
          // The motion loops from its loop start.
          r.motionFrame = static_cast<SLong>(loopStart * 128 / frames + 1);
          g = loopStart;
          h = loopStart * 128 / frames;
        }
      }
    } else if (g < loopStart) {
      r.SetAnimByte(endAt, 1);
      loopEnd = loopStart;
      loopStart = 0;
    } else {
      playOn();
    }
  } else if (ended) {
    h = g * 128 / frames;
    r.motionFrame = static_cast<SLong>(h);
  } else {
    g += r.timeStep;
    h = g * 128 / frames;
    playOn();
  }

  r.SetAnimByte(frameAt, static_cast<UByte>(h));
  if (r.previousMotion == motion) {
    r.motionBlend = static_cast<SLong>(g * (1 << 21) / frames - h * (1 << 14));
  } else {
    r.motionFrame = 0;
    // A change-over of no length leaves the blend as it was.
    if (loopEnd != loopStart) {
      r.motionBlend = static_cast<SLong>((g - loopStart) * (1 << 14) / (loopEnd - loopStart));
    }
  }
  WriteWidth(r, timeAt, width, g);
}

// One key of a bone: three angles and the three translation fields.
struct BoneKey {
  SLong angle[3];
  SLong move[3];
};

SLong SignExtend(ULong v, int bits) {
  const ULong sign = 1u << (bits - 1);
  v &= (sign << 1) - 1;
  return static_cast<SLong>(v ^ sign) - static_cast<SLong>(sign);
}

// The key of bone j (1-based) at a frame of a record: false when the record does not hold it.
bool ReadKey(const ShapeRegisters& r, const UByte* record, int j, int64_t frame, BoneKey& key) {
  const size_t room = RecordRoom(Model(r), record);
  if (room < kMotionHead || room < kMotionHead + SlotCount(record)) return false;
  const size_t k = SlotCount(record);
  const size_t bones = U16(record + 10 + k);
  if (j < 1 || static_cast<size_t>(j) > bones || frame < 0 || frame >= FrameCount(record)) {
    return false;
  }
  const size_t at = kMotionHead + k + (10 * bones + 2) * static_cast<size_t>(frame) + 2 +
                    10 * static_cast<size_t>(j - 1);
  if (at + 10 > room) return false;
  const UByte* p = record + at;
  for (int i = 0; i < 3; ++i) key.angle[i] = U16(p + 2 * i);
  const ULong packed = U32(p + 6);
  key.move[0] = SignExtend(packed, 11);
  key.move[1] = SignExtend(packed >> 11, 11);
  key.move[2] = SignExtend(packed >> 22, 10);
  return true;
}

// The bone index of a slot in a record (0: not animated, or no such slot).
int BoneOfSlot(const ShapeRegisters& r, const UByte* record, int slot) {
  if (!Usable(r, record) || static_cast<size_t>(slot) >= SlotCount(record)) return 0;
  return record[10 + slot];
}

void ClearBone(ShapeRegisters& r) {
  r.boneSet = false;
  std::fill(r.boneMatrix, r.boneMatrix + 9, 0.0);
  std::fill(r.boneNormalMatrix, r.boneNormalMatrix + 9, 0.0);
  std::fill(r.boneTranslation, r.boneTranslation + 3, 0.0);
}

// 144: the bone transform of a slot from the current motion's key frames.
void DoSetBone(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int slot = cursor[0];
  const int blendAt = cursor[2];
  if (slot == 255) {
    ClearBone(r);
    cursor += length;
    return;
  }
  const int j = BoneOfSlot(r, r.motion, slot);
  if (j == 0) {
    // The last operand byte runs as an instruction of its own.
    cursor += length - 1;
    return;
  }
  cursor += length;
  const int64_t c = r.AnimByte(blendAt);
  const int64_t n = r.motionFrame;
  BoneKey key{};
  if (!ReadKey(r, r.motion, j, c, key)) {
    // No key to build from: no transform either, rather than the last bone's for these points.
    ClearBone(r);
    return;
  }
  if (n != c && r.motionBlend != 0) {
    const int previousBone = BoneOfSlot(r, r.previousMotion, slot);
    BoneKey towards{};
    const bool found = previousBone != 0 ? ReadKey(r, r.previousMotion, previousBone, n, towards)
                                         : ReadKey(r, r.motion, j, n, towards);
    if (found) {
      const int64_t blend = r.motionBlend;
      for (int i = 0; i < 3; ++i) {
        // Angles turn the short way round.
        const SWord turn = static_cast<SWord>(towards.angle[i] - key.angle[i]);
        key.angle[i] = static_cast<SLong>(key.angle[i] + turn * blend / 16384) & 0xFFFF;
        key.move[i] =
            static_cast<SLong>(key.move[i] + (towards.move[i] - key.move[i]) * blend / 16384);
      }
    }
  }
  SWord m[9];
  Math_Lib.RotationMatrixQ15(key.angle[0], key.angle[1], key.angle[2], m);
  for (int i = 0; i < 9; ++i) {
    r.boneMatrix[i] = m[i] / 32767.0;
    r.boneNormalMatrix[i] = r.boneMatrix[i];
  }
  for (int i = 0; i < 3; ++i) r.boneTranslation[i] = key.move[i];
  r.boneSet = true;
}

}  // namespace
}  // namespace anim_values

void InstallAnimValueHandlers(ShapeHandler* slots) {
  slots[anim_values::op::doscalesizeno] = anim_values::DoScaleSize;
  slots[anim_values::op::dofadeenvelopeno] = anim_values::DoFadeEnvelope;
  slots[anim_values::op::doresetanimno] = anim_values::DoResetAnim;
  slots[anim_values::op::docaptureno] = anim_values::DoCapture;
  slots[anim_values::op::douserealtimeno] = anim_values::DoUseRealTime;
  slots[anim_values::op::dolighttimerno] = anim_values::DoLightTimer;
  slots[anim_values::op::doanimationno] = anim_values::DoAnimation;
  slots[anim_values::op::domorphsphereno] = anim_values::DoMorphSphere;
  slots[anim_values::op::domorphnsphrsno] = anim_values::DoMorphNSpheres;
  slots[anim_values::op::dosetglassrangeno] = anim_values::DoSetGlassRange;
  slots[anim_values::op::doplaymotionno] = anim_values::DoPlayMotion;
  slots[anim_values::op::dosetboneno] = anim_values::DoSetBone;
}

}  // namespace shape_interp
