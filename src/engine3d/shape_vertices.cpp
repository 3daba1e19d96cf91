// The vertex family: instructions that fill the vertex array with positions, normals and texel
// coordinates before the polygon instructions draw through it.
//
// Every handler bounds its operands first (Operands), reaches vertices through r.Vertex (an
// index outside the array writes nothing) and the animation data through the bounded
// accessors. Normals are written only while the lighting flag is set; their operands are stepped
// over in either case. A normal lives in the vertex's w, diffuse and specular words (as floats),
// where the 3D library's lighting reads nx, ny and nz.
//
// Operands that would divide by zero (a frames-per-row field or divisor of 0, a morph range of
// 0) leave the vertices unchanged. Base-point blocks and hot-spot positions are followed only
// when they lie within the shape's file and its hot-spot run.

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "core/math_lib_fast_sqrt.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "render/lib3d.h"

namespace shape_interp {

namespace {

namespace op = shape_code;

// Index words whose top bit (or top three bits) carry flags.
constexpr UWord kIndexBit15 = 0x7FFF;
constexpr UWord kIndexBits13To15 = 0x1FFF;

void SetPosition(ShapeVertex& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}

void SetNormal(ShapeVertex& v, float x, float y, float z) {
  v.w = x;
  v.diffuse = std::bit_cast<ULong>(y);
  v.specular = std::bit_cast<ULong>(z);
}

// (Vertices are 2-byte aligned: the words are read by value.)
float NormalY(const ShapeVertex& v) {
  const ULong bits = v.diffuse;
  return std::bit_cast<float>(bits);
}
float NormalZ(const ShapeVertex& v) {
  const ULong bits = v.specular;
  return std::bit_cast<float>(bits);
}

// Stores (x, y, z) scaled to unit length (a zero vector stays zero).
void SetUnitNormal(ShapeVertex& v, float x, float y, float z) {
  const float k = FastInvSqrt(x * x + y * y + z * z);
  SetNormal(v, x * k, y * k, z * k);
}

void SetTexel(ShapeVertex& v, SLong u, SLong t) {
  v.u = static_cast<SWord>(u);
  v.v = static_cast<SWord>(t);
}

SByte S8(const UByte* p) {
  return static_cast<SByte>(p[0]);
}

// ---- Positions -------------------------------------------------------------------------------

void DoPoint(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (ShapeVertex* v = r.Vertex(U16(cursor))) {
    SetPosition(*v, S16(cursor + 2), S16(cursor + 4), S16(cursor + 6));
  }
  cursor += length;
}

void DoNPoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1);
  const UByte* rec = cursor + 3;
  for (int k = 0; k < n; ++k, rec += 6) {
    if (ShapeVertex* v = r.Vertex(first + k)) SetPosition(*v, S16(rec), S16(rec + 2), S16(rec + 4));
  }
  cursor += length;
}

void DoPoint2x(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const float x = S16(cursor + 4);
  const float y = S16(cursor + 6);
  const float z = S16(cursor + 8);
  if (ShapeVertex* v = r.Vertex(U16(cursor))) SetPosition(*v, x, y, z);
  if (ShapeVertex* v = r.Vertex(U16(cursor + 2))) SetPosition(*v, -x, y, z);
  cursor += length;
}

void DoNPoint2x(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1);
  const UByte* rec = cursor + 3;
  for (int k = 0; k < n; ++k, rec += 8) {
    const float x = S16(rec + 2);
    const float y = S16(rec + 4);
    const float z = S16(rec + 6);
    if (ShapeVertex* v = r.Vertex(first + k)) SetPosition(*v, x, y, z);
    if (ShapeVertex* v = r.Vertex(first + k + S16(rec))) SetPosition(*v, -x, y, z);
  }
  cursor += length;
}

// ---- Normals ---------------------------------------------------------------------------------

void DoNDupVec(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lighting) {
    const int n = cursor[0] & 0x7F;
    const SLong first = U16(cursor + 1);
    for (int k = 0; k < n; ++k) {
      if (ShapeVertex* v = r.Vertex(first + k)) {
        SetUnitNormal(*v, S8(cursor + 3), S8(cursor + 4), S8(cursor + 5));
      }
    }
  }
  cursor += length;
}

void DoVector(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lighting) {
    if (ShapeVertex* v = r.Vertex(U16(cursor + 1) & kIndexBit15)) {
      SetUnitNormal(*v, S8(cursor), S8(cursor + 3), S8(cursor + 4));
    }
  }
  cursor += length;
}

void DoNVec(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lighting) {
    const int n = cursor[0];
    const SLong first = U16(cursor + 1);
    const UByte* rec = cursor + 3;
    for (int k = 0; k < n; ++k, rec += 3) {
      if (ShapeVertex* v = r.Vertex(first + k))
        SetUnitNormal(*v, S8(rec), S8(rec + 1), S8(rec + 2));
    }
  }
  cursor += length;
}

// The face normal of the first three listed vertices, given to every listed vertex.
void DoNormal(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const UByte* list = cursor + 1;
  if (r.lighting && n >= 3) {
    const ShapeVertex* p0 = r.Vertex(U16(list));
    const ShapeVertex* p1 = r.Vertex(U16(list + 2));
    const ShapeVertex* p2 = r.Vertex(U16(list + 4));
    if (p0 != nullptr && p1 != nullptr && p2 != nullptr) {
      const float ax = p0->x - p1->x, ay = p0->y - p1->y, az = p0->z - p1->z;
      const float bx = p2->x - p1->x, by = p2->y - p1->y, bz = p2->z - p1->z;
      const float nx = ay * bz - az * by;
      const float ny = az * bx - ax * bz;
      const float nz = ax * by - ay * bx;
      const float k = FastInvSqrt(nx * nx + ny * ny + nz * nz);
      for (int i = 0; i < n; ++i) {
        if (ShapeVertex* v = r.Vertex(U16(list + 2 * i))) SetNormal(*v, nx * k, ny * k, nz * k);
      }
    }
  }
  cursor += length;
}

void DoFlipVector(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lighting) {
    if (ShapeVertex* v = r.Vertex(S16(cursor))) SetNormal(*v, -v->w, -NormalY(*v), -NormalZ(*v));
  }
  cursor += length;
}

void DoFlipNVec(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lighting) {
    ShapeVertex* to = r.Vertex(cursor[0]);
    const ShapeVertex* from = r.Vertex(S16(cursor + 1));
    if (to != nullptr && from != nullptr) SetNormal(*to, from->w, NormalY(*from), NormalZ(*from));
  }
  cursor += length;
}

// ---- Texel coordinates -----------------------------------------------------------------------

void DoCopyIVert(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (ShapeVertex* v = r.Vertex(U16(cursor + 1))) SetTexel(*v, S16(cursor + 3), S16(cursor + 5));
  cursor += length;
}

void DoNIVerts(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1);
  const UByte* rec = cursor + 3;
  for (int k = 0; k < n; ++k, rec += 4) {
    if (ShapeVertex* v = r.Vertex(first + k)) SetTexel(*v, S16(rec), S16(rec + 2));
  }
  cursor += length;
}

// The atlas frame of an animation byte: column and row of the frame, each texel pair moved by
// them. Animation offsets 102-105 clear the texel coordinates.
void DoNIAnimVerts(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1);
  const UWord control = U16(cursor + 3);
  const SLong divisor = cursor[5];
  const SLong stepU = cursor[6];
  const SLong stepV = cursor[7];
  const SLong modulus = cursor[8];
  const UByte* const records = cursor + 9;
  cursor += length;

  const SLong offset = control & 0x1FF;
  const SLong perRow = (control >> 9) & 0x3F;
  const bool flagMode = (control & 0x8000) != 0;
  if (offset >= 102 && offset <= 105) {
    for (int k = 0; k < n; ++k) {
      if (ShapeVertex* v = r.Vertex(first + k)) SetTexel(*v, 0, 0);
    }
    return;
  }
  const SLong value = r.AnimByte(offset);
  if (perRow == 0 || (!flagMode && divisor == 0)) return;  // nothing to divide by
  SLong c = flagMode ? (divisor < value ? 1 : 0) : value / divisor;
  if (modulus != 0) c %= modulus;
  const SLong row = c / perRow;
  const SLong column = c - row * perRow;
  const UByte* rec = records;
  for (int k = 0; k < n; ++k, rec += 4) {
    if (ShapeVertex* v = r.Vertex(first + k)) {
      SetTexel(*v, S16(rec) + column * stepU, S16(rec + 2) + row * stepV);
    }
  }
}

// ---- Stretching and morphing -----------------------------------------------------------------

// The bytes of a vertex that a stretch copies: all but the flags and the tag.
constexpr size_t kStretchCopied = offsetof(ShapeVertex, flags);

void Stretch(ShapeRegisters& r, const UByte*& cursor, bool texels) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte s = r.AnimByte(cursor[0]);
  const ShapeVertex* a = r.Vertex(U16(cursor + 1));
  const ShapeVertex* b = r.Vertex(U16(cursor + 3));
  ShapeVertex* to = r.Vertex(U16(cursor + 5));
  cursor += length;
  if (a == nullptr || b == nullptr || to == nullptr) return;
  const ShapeVertex from = *a;
  std::memcpy(static_cast<void*>(to), &from, kStretchCopied);
  if (s == 0) return;
  const SLong lo = (s & 15) + 1;
  const SLong hi = (s >> 4) + 1;
  if (texels) {
    to->u = from.u + (b->u - from.u) * lo / 16;
    to->v = from.v + (b->v - from.v) * hi / 16;
  } else {
    to->x = from.x + (b->x - from.x) * static_cast<float>(lo) / 16.0f;
    to->y = from.y + (b->y - from.y) * static_cast<float>(hi) / 16.0f;
    to->z = from.z + (b->z - from.z) * static_cast<float>(lo) / 16.0f;
  }
}

void DoStretchPoint(ShapeRegisters& r, const UByte*& cursor) {
  Stretch(r, cursor, false);
}
void DoStretchMap(ShapeRegisters& r, const UByte*& cursor) {
  Stretch(r, cursor, true);
}

SLong MorphInteger(SLong p0, SLong p1, int64_t w, int64_t range) {
  return static_cast<SLong>(p0 + (static_cast<int64_t>(p1) - p0) * w / range);
}

void DoMorphPoint(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int64_t w = r.AnimWord(cursor[0]);
  const int64_t range = U16(cursor + 15);
  ShapeVertex* v = r.Vertex(U16(cursor + 1) & kIndexBit15);
  if (v != nullptr && range != 0) {
    const UByte* p = cursor + 3;
    SetPosition(*v, static_cast<float>(MorphInteger(S16(p), S16(p + 6), w, range)),
                static_cast<float>(MorphInteger(S16(p + 2), S16(p + 8), w, range)),
                static_cast<float>(MorphInteger(S16(p + 4), S16(p + 10), w, range)));
  }
  cursor += length;
}

// The morph fraction in 1/8192 of a morph instruction, or -1 for a range of 0.
SLong MorphFraction(const ShapeRegisters& r, const UByte* operands) {
  const int64_t range = U16(operands + 3);
  if (range == 0) return -1;
  return static_cast<SLong>(static_cast<int64_t>(r.AnimWord(U16(operands + 5))) * 8192 / range);
}

void DoMorphNPoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1) & kIndexBit15;
  const SLong d = MorphFraction(r, cursor);
  const UByte* rec = cursor + 7;
  cursor += length;
  if (d < 0) return;
  const float f = static_cast<float>(d) / 8192.0f;
  for (int k = 0; k < n; ++k, rec += 12) {
    ShapeVertex* v = r.Vertex(first + k);
    if (v == nullptr) continue;
    const float x0 = S16(rec), y0 = S16(rec + 2), z0 = S16(rec + 4);
    const float x1 = S16(rec + 6), y1 = S16(rec + 8), z1 = S16(rec + 10);
    if (d == 0) {
      SetPosition(*v, x1, y1, z1);
    } else {
      SetPosition(*v, x1 + f * (x0 - x1), y1 + f * (y0 - y1), z1 + f * (z0 - z1));
    }
  }
}

void DoMorphMap(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1) & kIndexBit15;
  const SLong d = MorphFraction(r, cursor);
  const UByte* rec = cursor + 7;
  cursor += length;
  if (d < 0) return;
  for (int k = 0; k < n; ++k, rec += 4) {
    ShapeVertex* v = r.Vertex(first + k);
    if (v == nullptr) continue;
    const SLong u0 = rec[0], v0 = rec[1], u1 = rec[2], v1 = rec[3];
    SetTexel(*v, u0 + ((d * (u1 - u0)) >> 13), v0 + ((d * (v1 - v0)) >> 13));
  }
}

// Whether [p, p + bytes) lies within the drawn shape's file (byte code and model part).
bool InFile(const ShapeRegisters& r, const UByte* p, size_t bytes) {
  if (r.shape.file == nullptr || p == nullptr) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t base = reinterpret_cast<uintptr_t>(r.shape.file);
  if (at < base) return false;
  const size_t from = at - base;
  return from <= r.shape.fileSize && bytes <= r.shape.fileSize - from;
}

// Base points plus scaled deltas; with the morph registers of doifcaseno, blended towards the
// next key's deltas.
void DoNDeltaPoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1) & kIndexBits13To15;
  const float c = static_cast<float>(U16(cursor + 3)) / 256.0f;
  const SWord baseOffset = S16(cursor + 5);
  const UByte* const deltas = cursor + 7;
  const UByte* base = nullptr;
  if (baseOffset != 0) {
    base = cursor + baseOffset;
    if (!InFile(r, base, static_cast<size_t>(n) * 6)) {
      Fail(r, __LINE__, "Base points outside the shape (dondeltapointsno), shape %d\n",
           DrawnShape(r));
      return;
    }
  }
  // The next key's instruction: read only when its operands lie within the byte code and cover
  // as many points.
  const UByte* morph = r.morph;
  float c2 = 0.0f;
  if (morph != nullptr) {
    size_t morphLength = 0;
    const bool whole =
        r.InCode(morph - 1) && morph[-1] == op::dondeltapointsno && r.InCode(morph) &&
        shape_code::OperandLength(op::dondeltapointsno, morph,
                                  r.shape.codeSize - static_cast<size_t>(morph - r.shape.header),
                                  morphLength) &&
        morph[0] >= n;
    if (whole) {
      c2 = static_cast<float>(U16(morph + 3)) / 256.0f;
      morph += 7;
      r.morph = morph;
    } else {
      morph = nullptr;
    }
  }
  const float f = r.blend;
  for (int k = 0; k < n; ++k) {
    float b[3] = {0.0f, 0.0f, 0.0f};
    if (base != nullptr) {
      b[0] = S16(base + 6 * k);
      b[1] = S16(base + 6 * k + 2);
      b[2] = S16(base + 6 * k + 4);
    }
    float d[3];
    for (int j = 0; j < 3; ++j) {
      const float own = c * static_cast<float>(S8(deltas + 3 * k + j));
      if (morph == nullptr) {
        d[j] = own;
      } else {
        const float next = c2 * static_cast<float>(S8(morph + 3 * k + j));
        d[j] = r.firstEntry ? f * next : own + f * (next - own);
      }
    }
    if (ShapeVertex* v = r.Vertex(first + k))
      SetPosition(*v, b[0] + d[0], b[1] - d[1], b[2] + d[2]);
  }
  cursor += length;
}

// ---- Turning parts ---------------------------------------------------------------------------

// Matrix stack 2 (the object matrix) holds the turn while the points are mapped; the object
// matrix is kept by a push and pop around it.
constexpr SLong kObjectStack = 2;

void DoNTPoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const UWord control = U16(cursor + 1);
  const SLong offset = U16(cursor + 3);
  const float pivot[3] = {static_cast<float>(S16(cursor + 5)), static_cast<float>(S16(cursor + 7)),
                          static_cast<float>(S16(cursor + 9))};
  const UByte axisByte = cursor[11];
  const UByte* rec = cursor + 13;
  SLong value = cursor[12];
  if (offset != 0) {
    value = (control & 0x8000) ? r.AnimWord(offset) : r.AnimByte(offset) * 257;
  }
  cursor += length;

  UWord angle = 0;
  if (control & 0x4000) {
    angle = static_cast<UWord>(value);
  } else {
    constexpr SLong kTopSpeed = 750;       // turns per minute shown as such
    constexpr SLong kBlurredSpeed = 1441;  // what a faster part turns at
    if (value > kTopSpeed) value = kBlurredSpeed;
    // 65536 angle units per turn, 6000 centiseconds per minute.
    const double units = static_cast<double>(value) * (65536.0 / 6000.0) * r.engineClock;
    angle = static_cast<UWord>(static_cast<uint64_t>(units) & 0xFFFF);
  }
  SLong axis = -1;
  switch (axisByte) {
    case 1:
      axis = 1;
      break;
    case 2:
      axis = 0;
      break;
    case 4:
      axis = 2;
      angle = static_cast<UWord>(-angle);
      break;
    default:
      break;
  }
  const SLong first = control & 0x3FFF;
  if (r.lib == nullptr) return;
  CLib3D& lib = *r.lib;
  const float back[3] = {-pivot[0], -pivot[1], -pivot[2]};
  lib.PushMatrix(&kObjectStack);
  lib.LoadIdentity(&kObjectStack);
  lib.Translate(&kObjectStack, back);
  if (axis >= 0) lib.Rotate(&kObjectStack, &axis, &angle);
  lib.Translate(&kObjectStack, pivot);
  for (int k = 0; k < n; ++k, rec += 12) {
    float p[3] = {static_cast<float>(S16(rec)), static_cast<float>(S16(rec + 2)),
                  static_cast<float>(S16(rec + 4))};
    lib.TransformPoint(&kObjectStack, p);
    if (ShapeVertex* v = r.Vertex(first + k)) SetPosition(*v, p[0], p[1], p[2]);
  }
  lib.PopMatrix(&kObjectStack);
}

// ---- Hinges ----------------------------------------------------------------------------------

// A point through the hinge registers: turned in its y-z plane, then mapped by the Q14 matrix
// (and the translation when `translate`).
void HingeMap(const ShapeRegisters& r, SLong x, SLong y, SLong z, bool translate, SLong out[3]) {
  const SLong s = r.hingeSin;
  const SLong c = r.hingeCos;
  const SLong y1 = ((y * c) >> 15) + ((z * s) >> 15);
  const SLong z1 = ((z * c) >> 15) + ((y * -s) >> 15);
  const SWord* m = r.hingeMatrix;
  const auto q = [](SLong a, SLong b) { return (a * b) >> 14; };
  out[0] = q(m[0], x) + q(m[3], y1) + q(m[6], z1);
  out[1] = q(m[2], x) + q(m[5], y1) + q(m[8], z1);
  out[2] = q(m[1], x) + q(m[4], y1) + q(m[7], z1);
  if (translate) {
    out[0] += r.hingeTranslation[0];
    out[1] += r.hingeTranslation[2];
    out[2] += r.hingeTranslation[1];
  }
}

// The animation offset of the moving position of the h-th hot spot of the shape's hot-spot
// run; -1 when the run has no such hot spot.
SLong HotSpotPosition(const ShapeRegisters& r, int h) {
  if (r.header == nullptr) return -1;
  const UWord stream = ShapeWord(r.header, shape_header::kHotSpotStream);
  if (stream == 0) return -1;
  constexpr size_t kHotSpotBytes = 16;
  const UByte* p = r.header + stream;
  for (int i = 0;; ++i, p += kHotSpotBytes) {
    if (!r.InCode(p) || !r.InCode(p + kHotSpotBytes - 1) || p[0] != shape_code::dohotspotno) {
      return -1;
    }
    if (i == h) return U16(p + 1 + 13);
  }
}

void DoHingePoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte mode = cursor[0];
  const SLong offset = U16(cursor + 1);
  const SLong first = U16(cursor + 3);
  const SLong lo = S16(cursor + 5);
  const SLong hi = S16(cursor + 7);
  const int hotSpot = S8(cursor + 33);
  const int n = cursor[34];
  const UByte* rec = cursor + 37;

  SLong angle = 0;
  switch (mode & 0xFC) {
    case 8: {
      const UByte v = r.AnimByte(offset);
      if (lo < 0) {
        angle = lo + (((static_cast<SByte>(v) + 128) * (hi - lo)) >> 8);
      } else {
        if (hotSpot == -1 && (((mode & 2) && v == 255) || ((mode & 1) && v == 0))) {
          cursor += 36;  // the embedded instruction runs instead of the points
          return;
        }
        angle = ((hi - lo) * v) >> 8;
      }
      break;
    }
    case 16:
      angle = std::max<SLong>(std::min<SLong>(r.AnimWord(offset), hi), lo);
      break;
    default:
      break;
  }
  if (angle == 0) {
    r.hingeSin = 0;
    r.hingeCos = 32767;
  } else {
    SWord s = 0, c = 0;
    Math_Lib.SinCosQ15(angle & 0xFFFF, s, c);
    r.hingeSin = s;
    r.hingeCos = c;
  }
  for (int i = 0; i < 9; ++i) r.hingeMatrix[i] = S16(cursor + 9 + 2 * i);
  for (int i = 0; i < 3; ++i) r.hingeTranslation[i] = S16(cursor + 27 + 2 * i);

  int points = n;
  SLong position = -1;
  if (hotSpot >= 0 && n > 0) {
    position = HotSpotPosition(r, hotSpot);
    if (position < 0) {
      Fail(r, __LINE__, "Hinge names hot spot %d that the shape lacks, shape %d\n", hotSpot,
           DrawnShape(r));
      return;
    }
    points = n - 1;
  }
  SLong out[3];
  for (int k = 0; k < points; ++k, rec += 12) {
    HingeMap(r, S16(rec), S16(rec + 2), S16(rec + 4), true, out);
    if (ShapeVertex* v = r.Vertex(first + k)) {
      SetPosition(*v, static_cast<float>(out[0]), static_cast<float>(out[1]),
                  static_cast<float>(out[2]));
    }
  }
  // A hot spot whose position offset is 0 keeps its fixed centre: its record moves nothing.
  if (position > 0) {
    HingeMap(r, S16(rec), S16(rec + 2), S16(rec + 4), true, out);
    for (int j = 0; j < 3; ++j) r.SetAnimWord(position + 2 * j, static_cast<UWord>(out[j]));
  }
  cursor += length;
}

void DoHingeNormals(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lighting) {
    const int n = cursor[0];
    const SLong first = U16(cursor + 1);
    const UByte* rec = cursor + 3;
    SLong out[3];
    for (int k = 0; k < n; ++k, rec += 3) {
      HingeMap(r, S8(rec), S8(rec + 1), S8(rec + 2), false, out);
      if (ShapeVertex* v = r.Vertex(first + k)) {
        SetUnitNormal(*v, static_cast<float>(out[0]), static_cast<float>(out[1]),
                      static_cast<float>(out[2]));
      }
    }
  }
  cursor += length;
}

// ---- Aimed parts -----------------------------------------------------------------------------

// The aim matrix (row-major, applied to column vectors): the heading turn about y after the
// pitch turn about x.
void DoSetAimMatrix(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const SWord pitch = static_cast<SWord>(r.AnimWord(cursor[1]));
  const UWord heading = r.AnimWord(cursor[2]);
  double sh = 0, ch = 1, sp = 0, cp = 1;
  Math_Lib.SinCosF(heading, sh, ch);
  Math_Lib.SinCosF(static_cast<SWord>(-pitch), sp, cp);
  // H = [ch 0 sh; 0 1 0; -sh 0 ch], P = [1 0 0; 0 cp -sp; 0 sp cp], M = H P.
  const double m[9] = {ch, sh * sp, sh * cp, 0, cp, -sp, -sh, ch * sp, ch * cp};
  for (int i = 0; i < 9; ++i) r.aimMatrix[i] = static_cast<float>(m[i]);
  cursor += length;
}

void DoAimPoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int n = cursor[0];
  const SLong first = U16(cursor + 1);
  const float t[3] = {static_cast<float>(S16(cursor + 3)), static_cast<float>(S16(cursor + 5)),
                      static_cast<float>(S16(cursor + 7))};
  const float* m = r.aimMatrix;
  const UByte* rec = cursor + 9;
  for (int k = 0; k < n; ++k, rec += 12) {
    const float x = S16(rec), y = S16(rec + 2), z = S16(rec + 4);
    if (ShapeVertex* v = r.Vertex(first + k)) {
      SetPosition(*v, t[0] + m[0] * x + m[1] * y + m[2] * z, t[1] + m[3] * x + m[4] * y + m[5] * z,
                  t[2] + m[6] * x + m[7] * y + m[8] * z);
    }
  }
  cursor += length;
}

// ---- Skinned parts ---------------------------------------------------------------------------

// With a bone transform (row-major matrices applied to column vectors): each position is the
// translation plus the bone matrix times the point; each normal the normal matrix times the
// record's normal.
void DoBonePoints(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.boneSet) {
    const int n = cursor[0];
    const SLong first = U16(cursor + 1);
    const UByte* rec = cursor + 3;
    const double* m = r.boneMatrix;
    const double* nm = r.boneNormalMatrix;
    const double* t = r.boneTranslation;
    for (int k = 0; k < n; ++k, rec += 12) {
      ShapeVertex* v = r.Vertex(first + k);
      if (v == nullptr) continue;
      const double x = S16(rec), y = S16(rec + 2), z = S16(rec + 4);
      SetPosition(*v, static_cast<float>(t[0] + m[0] * x + m[1] * y + m[2] * z),
                  static_cast<float>(t[1] + m[3] * x + m[4] * y + m[5] * z),
                  static_cast<float>(t[2] + m[6] * x + m[7] * y + m[8] * z));
      if (r.lighting) {
        const double a = S16(rec + 6), b = S16(rec + 8), c = S16(rec + 10);
        SetNormal(*v, static_cast<float>(nm[0] * a + nm[1] * b + nm[2] * c),
                  static_cast<float>(nm[3] * a + nm[4] * b + nm[5] * c),
                  static_cast<float>(nm[6] * a + nm[7] * b + nm[8] * c));
      }
    }
  }
  cursor += length;
}

}  // namespace

void InstallVertexHandlers(ShapeHandler* slots) {
  slots[op::dopointno] = DoPoint;
  slots[op::donpointsno] = DoNPoints;
  slots[op::dopoint2xno] = DoPoint2x;
  slots[op::donpoint2xno] = DoNPoint2x;
  slots[op::dondupvecno] = DoNDupVec;
  slots[op::dovectorno] = DoVector;
  slots[op::donvecno] = DoNVec;
  slots[op::donormalno] = DoNormal;
  slots[op::doflipvectorno] = DoFlipVector;
  slots[op::doflipnvecno] = DoFlipNVec;
  slots[op::docopyivertno] = DoCopyIVert;
  slots[op::donivertsno] = DoNIVerts;
  slots[op::donianimvertsno] = DoNIAnimVerts;
  slots[op::dostretchpointno] = DoStretchPoint;
  slots[op::dostretchmapno] = DoStretchMap;
  slots[op::domorphpointno] = DoMorphPoint;
  slots[op::domorphnpointsno] = DoMorphNPoints;
  slots[op::domorphmapno] = DoMorphMap;
  slots[op::dondeltapointsno] = DoNDeltaPoints;
  slots[op::dontpointsno] = DoNTPoints;
  slots[op::dohingepointsno] = DoHingePoints;
  slots[op::dohingenormalsno] = DoHingeNormals;
  slots[op::dosetaimmatrixno] = DoSetAimMatrix;
  slots[op::doaimpointsno] = DoAimPoints;
  slots[op::dobonepointsno] = DoBonePoints;
}

}  // namespace shape_interp
