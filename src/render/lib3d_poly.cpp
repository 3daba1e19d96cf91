// The polygon pipeline: polygons opened by BeginPoly are processed (texel coordinates, clip
// space, shading, fog byte, clip code), rejected or clipped against the view volume, and written
// as pre-transformed screen vertices into the Renderer's render lists. Every record, working
// list and clipped vertex lives in the frame arena, emptied at BeginScene.

#include <bit>
#include <cmath>
#include <cstring>

#include "core/math_lib_fast_sqrt.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"

// The pipeline's helpers, in a namespace of their own: the library's files are compiled
// together.
namespace lib3d_poly {
namespace {

// The world light vector: nothing in the library sets it, so N.L is 0 for every vertex and the
// lighting ramp is read at its offset alone.
constexpr float kWorldLight[3] = {0.0f, 0.0f, 0.0f};

constexpr ULong kTexturePairs = 0x3;
constexpr ULong kThreeDCodes = 0x80;  // ProcessVertex: six-bit view-volume codes

// Clip-code bits.
constexpr SLong kCodeRight = 1;
constexpr SLong kCodeLeft = 2;
constexpr SLong kCodeTop = 4;
constexpr SLong kCodeBottom = 8;
constexpr SLong kCodeFar = 16;
constexpr SLong kCodeNear = 32;

// A float as a byte: below 0 (and NaN) 0, 256 and above 255, else truncated.
UByte Clamp255(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 256.0f) return 255;
  return static_cast<UByte>(value);
}

ULong Channel(ULong colour, int shift) {
  return (colour >> shift) & 0xFF;
}

// Each of red, green and blue of c multiplied by p's: (c * p + 255) / 256.
ULong Modulate(ULong c, ULong p) {
  ULong out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    out |= ((Channel(c, shift) * Channel(p, shift) + 255) / 256) << shift;
  }
  return out;
}

// Per channel a + (b - a) * t, truncated, for the channels in mask.
ULong LerpColour(ULong a, ULong b, float t, ULong mask) {
  ULong out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    if (((mask >> shift) & 0xFF) == 0) continue;
    const float ca = static_cast<float>(Channel(a, shift));
    const float cb = static_cast<float>(Channel(b, shift));
    out |= static_cast<ULong>(Clamp255(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// An edge parameter held to the edge (rounding at a vertex that lies almost on the plane can
// push it a little outside).
float HoldToEdge(float t) {
  if (!(t > 0.0f)) return 0.0f;
  return t > 1.0f ? 1.0f : t;
}

SLong XCode(float x, float extent) {
  if (x < -extent) return kCodeLeft;
  return x > extent ? kCodeRight : 0;
}

SLong YCode(float y, float extent) {
  if (y < -extent) return kCodeBottom;
  return y > extent ? kCodeTop : 0;
}

// 1/sqrt(q) from the square-root mantissa table: the table's square root of q, a reciprocal
// estimated from its bits and one Newton step. 0 for 0.
float TableInvSqrt(float q, const ULong* mantissa) {
  if (!(q > 0.0f)) return 0.0f;
  if (mantissa == nullptr) return FastInvSqrt(q);
  const ULong a = std::bit_cast<ULong>(q);
  const ULong exponent = (((a - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
  const float root = std::bit_cast<float>(exponent | mantissa[(a >> 8) & 0xFFFF]);
  const float x = std::bit_cast<float>(0x7F000000u - std::bit_cast<ULong>(root));
  return x * (2.0f - x * root);
}

void Normalise(float v[3], const ULong* mantissa) {
  const float r = TableInvSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], mantissa);
  for (int i = 0; i < 3; ++i) v[i] *= r;
}

// v x the 3x3 part of m (row vector).
void Rotate3(const float v[3], const gfx::D3DMATRIX& m, float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c];
}

// The planes of the clipper, in their order.
enum class Plane { kNear, kFar, kRight, kLeft, kTop, kBottom };

struct ClipPlane {
  Plane plane;
  SLong bit;
};
constexpr ClipPlane kViewPlanes[] = {
    {Plane::kNear, kCodeNear}, {Plane::kFar, kCodeFar}, {Plane::kRight, kCodeRight},
    {Plane::kLeft, kCodeLeft}, {Plane::kTop, kCodeTop}, {Plane::kBottom, kCodeBottom},
};

// What the clipper reads of the library while it makes new vertices.
struct ClipContext {
  const Lib3D* lib;
  float nearClip, farClip, nearClipZ, farClipZ;
  float p22, p32;  // the projection's depth terms
  float extent;    // screen-space clipping: the screen extent
  bool screen;     // screen-space planes (x = +-K, y = +-K)
  bool twoPairs;   // a second pair of texel coordinates to interpolate
  bool specular;   // specular colours interpolated (shade mode 7), else 0
  FrameArena* arena;
};

// The vertex on the edge from the inside vertex a to the outside vertex b, on the plane.
PolyVertex* Intersect(const PolyVertex& a, const PolyVertex& b, Plane plane, const ClipContext& c) {
  auto* v = static_cast<PolyVertex*>(c.arena->Alloc(sizeof(PolyVertex)));
  *v = a;
  float t = 0.0f;
  if (c.screen) {
    // Screen space: x = +-K or y = +-K; z and w stay those of the inside vertex.
    const bool xPlane = plane == Plane::kRight || plane == Plane::kLeft;
    const float bound = (plane == Plane::kRight || plane == Plane::kTop) ? c.extent : -c.extent;
    const float from = xPlane ? a.x : a.y;
    const float to = xPlane ? b.x : b.y;
    t = to != from ? HoldToEdge((bound - from) / (to - from)) : 0.0f;
    if (xPlane) {
      v->x = bound;
      v->y = Lerp(a.y, b.y, t);
      v->code = YCode(v->y, c.extent);
    } else {
      v->y = bound;
      v->x = Lerp(a.x, b.x, t);
      v->code = 0;
    }
  } else if (plane == Plane::kNear || plane == Plane::kFar) {
    const float depth = plane == Plane::kNear ? c.nearClip : c.farClip;
    const float dw = b.w - a.w;
    t = dw != 0.0f ? HoldToEdge((depth - a.w) / dw) : 0.0f;
    v->x = Lerp(a.x, b.x, t);
    v->y = Lerp(a.y, b.y, t);
    v->z = plane == Plane::kNear ? c.nearClipZ : c.farClipZ;
    v->w = depth;
    const float extent = std::fabs(v->w);
    v->code = XCode(v->x, extent) + YCode(v->y, extent);
  } else {
    // x = sign * w (right, left) or y = sign * w (top, bottom), from the inside vertex.
    const bool xPlane = plane == Plane::kRight || plane == Plane::kLeft;
    const float sign = (plane == Plane::kRight || plane == Plane::kTop) ? 1.0f : -1.0f;
    const float ain = xPlane ? a.x : a.y;
    const float da = (xPlane ? b.x : b.y) - ain;
    const float dw = b.w - a.w;
    float at = 0.0f;
    float w = 0.0f;
    if (std::fabs(da) < 1e-5f) {
      at = ain;
      w = sign * ain;
      t = dw != 0.0f ? HoldToEdge((w - a.w) / dw) : 0.0f;
    } else {
      if (std::fabs(dw) < 1e-5f) {
        at = sign * a.w;
      } else {
        at = (a.w * da - ain * dw) / (sign * da - dw);
      }
      t = HoldToEdge((at - ain) / da);
      w = sign * at;
    }
    v->w = w;
    if (xPlane) {
      v->x = at;
      v->y = Lerp(a.y, b.y, t);
      v->code = YCode(v->y, std::fabs(w));
    } else {
      v->y = at;
      v->x = Lerp(a.x, b.x, t);
      v->code = 0;
    }
    v->z = w * c.p22 + c.p32;
  }
  v->fu = Lerp(a.fu, b.fu, t);
  v->fv = Lerp(a.fv, b.fv, t);
  if (c.twoPairs) {
    v->fu2 = Lerp(a.fu2, b.fu2, t);
    v->fv2 = Lerp(a.fv2, b.fv2, t);
  }
  v->diffuse = LerpColour(a.diffuse, b.diffuse, t, 0xFFFFFFFFu);
  const ULong specular = c.specular ? LerpColour(a.specular, b.specular, t, 0x00FFFFFFu) : 0;
  v->specular = specular | (static_cast<ULong>(c.lib->FogByte(v->w)) << 24);
  v->spare = 0;
  return v;
}

// One Sutherland-Hodgman pass of in (n vertices) into out: the new count, or -1 when out would
// overflow its capacity (a concave polygon crossing a plane many times).
int ClipPass(PolyVertex* const* in, int n, PolyVertex** out, int capacity, const ClipPlane& p,
             const ClipContext& c) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    PolyVertex* a = in[i];
    PolyVertex* b = in[i + 1 < n ? i + 1 : 0];
    const bool aIn = (a->code & p.bit) == 0;
    const bool bIn = (b->code & p.bit) == 0;
    if (aIn) {
      if (count == capacity) return -1;
      out[count++] = a;
    }
    if (aIn != bIn) {
      if (count == capacity) return -1;
      out[count++] = aIn ? Intersect(*a, *b, p.plane, c) : Intersect(*b, *a, p.plane, c);
    }
  }
  return count;
}

// Clips the polygon's ring against planes, in order; false (count 0) when fewer than 3 vertices
// remain after a pass.
bool ClipRing(PolyRecord& poly, const ClipPlane* planes, int planeCount, const ClipContext& c) {
  const int n = poly.count;
  if (n < 3 || poly.first == nullptr) {
    poly.count = 0;
    return false;
  }
  // Each plane adds at most one vertex to a convex polygon.
  const int capacity = n + 6;
  auto** lists = static_cast<PolyVertex**>(c.arena->Alloc(2 * capacity * sizeof(PolyVertex*)));
  PolyVertex** in = lists;
  PolyVertex** out = lists + capacity;
  PolyVertex* v = poly.first;
  for (int i = 0; i < n; ++i, v = v->next) in[i] = v;
  int count = n;
  for (int k = 0; k < planeCount; ++k) {
    SLong any = 0;
    for (int i = 0; i < count; ++i) any |= in[i]->code;
    if ((any & planes[k].bit) == 0) continue;  // every vertex inside: the pass changes nothing
    count = ClipPass(in, count, out, capacity, planes[k], c);
    if (count < 3) {
      poly.count = 0;
      return false;
    }
    PolyVertex** swap = in;
    in = out;
    out = swap;
  }
  for (int i = 0; i < count; ++i) in[i]->next = in[i + 1 < count ? i + 1 : 0];
  poly.first = in[0];
  poly.count = static_cast<UWord>(count);
  return true;
}

}  // namespace
}  // namespace lib3d_poly

// ---- opening and closing polygons ----

PolyVertex* Lib3D::BeginPoly(const Material* material, const SLong* count) {
  if (count == nullptr || *count < 1 || *count > lib3d::kMaxPolyVertices) {
    lib3d::g_lastError = kInvalidArg;
    return nullptr;
  }
  const SLong result = SetMaterial(material, 1);
  if (result != kOk) {
    lib3d::g_lastError = result;
    return nullptr;
  }
  polygonIsFan_ = false;
  return NewPolygon(*count);
}

PolyVertex* Lib3D::BeginPolyNoMat(const SLong* count) {
  if (count == nullptr || *count < 1 || *count > lib3d::kMaxPolyVertices) {
    lib3d::g_lastError = kInvalidArg;
    return nullptr;
  }
  polygonIsFan_ = false;
  return NewPolygon(*count);
}

PolyVertex* Lib3D::BeginPoly2(const Material* material, const SLong* count) {
  PolyVertex* vertices = BeginPoly(material, count);
  if (vertices != nullptr) polygonIsFan_ = true;
  return vertices;
}

PolyVertex* Lib3D::BeginPoly2NoMat(const SLong* count) {
  PolyVertex* vertices = BeginPolyNoMat(count);
  if (vertices != nullptr) polygonIsFan_ = true;
  return vertices;
}

PolyVertex* Lib3D::NewPolygon(SLong count) {
  // Before any display mode there is no arena yet: make one, so that the pipeline runs (and draws
  // nothing) without a device.
  if (arena_ == nullptr) arena_ = std::make_unique<FrameArena>();
  auto* poly = static_cast<PolyRecord*>(arena_->Alloc(PolyRecordBytes(count)));
  poly->link = nullptr;
  poly->first = poly->Vertices();
  poly->material = material_;
  poly->count = static_cast<UWord>(count);
  poly->codeOr = 0;
  poly->codeAnd = -1;
  poly->sortKey = 0;
  poly->emitter = 0;
  poly->screenDepth = 0.0f;
  polygon_ = poly;
  return poly->first;
}

SLong Lib3D::EndPoly() {
  PolyRecord* poly = polygon_;
  polygon_ = nullptr;
  if (poly == nullptr) return kOk;  // no polygon open: nothing to draw
  ProcessPolygon(*poly);
  if (poly->codeAnd != 0) {
    // Wholly outside one plane: nothing after the record was allocated, so it goes back.
    arena_->ReleaseTo(poly);
    return kOk;
  }
  if (poly->codeOr != 0) {
    if (polygonSpace_ == kScreenSpace) {
      ClipPolygon2D(*poly);
    } else {
      ClipPolygon(*poly);
    }
  }
  if (poly->count >= 3) FinishPolygon(*poly);
  return kOk;
}

SLong Lib3D::EndPoly2() {
  PolyRecord* poly = polygon_;
  if (poly == nullptr) return kOk;
  if (poly->count <= 3) return EndPoly();
  polygon_ = nullptr;
  ProcessPolygon(*poly);
  if (poly->codeAnd != 0) {
    arena_->ReleaseTo(poly);
    return kOk;
  }
  if (poly->codeOr == 0) {
    FinishPolygon(*poly);
    return kOk;
  }
  // Crossing a plane: the fan of triangles (v0, vi, vi+1), each clipped on its own.
  PolyVertex* v = poly->Vertices();
  for (int i = 1; i + 1 < poly->count; ++i) {
    auto* tri = static_cast<PolyRecord*>(arena_->Alloc(PolyRecordBytes(3)));
    *tri = *poly;
    tri->first = tri->Vertices();
    tri->count = 3;
    tri->codeOr = 0;
    tri->codeAnd = -1;
    const PolyVertex* corners[3] = {&v[0], &v[i], &v[i + 1]};
    for (int k = 0; k < 3; ++k) {
      PolyVertex& c = tri->Vertices()[k];
      c = *corners[k];
      c.next = &tri->Vertices()[(k + 1) % 3];
      tri->codeAnd = static_cast<SWord>(tri->codeAnd & c.code);
      tri->codeOr = static_cast<UWord>(tri->codeOr | c.code);
    }
    if (tri->codeAnd != 0) continue;
    if (tri->codeOr != 0) {
      if (polygonSpace_ == kScreenSpace) {
        ClipPolygon2D(*tri);
      } else {
        ClipPolygon(*tri);
      }
    }
    if (tri->count >= 3) FinishPolygon(*tri);
  }
  return kOk;
}

void Lib3D::SubmitVertex(SubmitPoint* point, SLong shadeMode) {
  if (point == nullptr) return;
  if (matrixDirty_) BuildClipMatrix();
  if (lightStale_) UpdateLightDirection();
  static_assert(sizeof(SubmitPoint) == 32);
  PolyVertex v{};
  std::memcpy(static_cast<void*>(&v), point, sizeof(SubmitPoint));
  v.vflags = 0;
  v.tag = static_cast<SWord>(0xFFFF);
  const gfx::D3DMATRIX& c = clip_;
  const float x = v.x, y = v.y, z = v.z;
  v.x = x * c.m[0][0] + y * c.m[1][0] + z * c.m[2][0] + c.m[3][0];
  v.y = x * c.m[0][1] + y * c.m[1][1] + z * c.m[2][1] + c.m[3][1];
  v.z = x * c.m[0][2] + y * c.m[1][2] + z * c.m[2][2] + c.m[3][2];
  v.w = x * c.m[0][3] + y * c.m[1][3] + z * c.m[2][3] + c.m[3][3];
  ShadeVertex(v, shadeMode);
  point->diffuse = v.diffuse;
}

// ---- processing ----

void Lib3D::ProcessPolygon(PolyRecord& poly) {
  using namespace lib3d_poly;
  if (matrixDirty_) BuildClipMatrix();
  if (lightStale_) UpdateLightDirection();

  SLong s = shadeMode_;
  if (material_.mapCount == 0 && s != 2 && s != 3) {
    // An untextured material is lit in its palette colour. It has no image and so no palette
    // number of its own: its colour index is read in the first palette of the block.
    if (palettes_ != nullptr) {
      const UByte* rgb = palettes_ + 3 * static_cast<size_t>(material_.colourIndex);
      paletteColour_ = (static_cast<ULong>(rgb[0]) << 16) | (static_cast<ULong>(rgb[1]) << 8) |
                       static_cast<ULong>(rgb[2]);
    } else {
      paletteColour_ = 0x00FFFFFF;  // no palettes given: white, so the lighting shows as it is
    }
    s += 8;
  }

  ULong flags = vertexFlags_[0] | kFogInSpecular;
  if (polygonSpace_ == kThreeDSpace) flags |= kThreeDCodes;

  PolyVertex* v = poly.Vertices();
  const int n = poly.count;
  poly.first = v;
  SWord codeAnd = -1;
  UWord codeOr = 0;
  for (int i = 0; i < n; ++i) {
    ProcessVertex(v[i], flags, s);
    v[i].next = &v[i + 1 < n ? i + 1 : 0];
    codeAnd = static_cast<SWord>(codeAnd & v[i].code);
    codeOr = static_cast<UWord>(codeOr | v[i].code);
  }
  poly.codeAnd = codeAnd;
  poly.codeOr = codeOr;
}

void Lib3D::ProcessVertex(PolyVertex& v, ULong flags, SLong shadeMode) {
  using namespace lib3d_poly;
  const ULong pairs = flags & kTexturePairs;
  if (pairs != 0) {
    const auto s16 = [](SLong value) {
      return static_cast<float>(static_cast<SWord>(static_cast<UWord>(value & 0xFFFF)));
    };
    if (flags & kRenderTargetBit) {
      // A render-target texture: the fixed mapping of its 256 texels, centred on a texel.
      v.fu = s16(v.u) * (255.0f / 65536.0f) + 1.0f / 512.0f;
      v.fv = s16(v.v) * (255.0f / 65536.0f) + 1.0f / 512.0f;
    } else {
      v.fu = s16(v.u) * material_.invWidth[0];
      v.fv = s16(v.v) * material_.invHeight[0];
    }
    if (pairs >= 2) {
      v.fu2 = s16(v.u2) * material_.invWidth[1];
      v.fv2 = s16(v.v2) * material_.invHeight[1];
    }
  }

  const gfx::D3DMATRIX& c = clip_;
  const float x = v.x, y = v.y, z = v.z;
  v.x = x * c.m[0][0] + y * c.m[1][0] + z * c.m[2][0] + c.m[3][0];
  v.y = x * c.m[0][1] + y * c.m[1][1] + z * c.m[2][1] + c.m[3][1];
  v.z = x * c.m[0][2] + y * c.m[1][2] + z * c.m[2][2] + c.m[3][2];
  v.w = x * c.m[0][3] + y * c.m[1][3] + z * c.m[2][3] + c.m[3][3];

  ShadeVertex(v, shadeMode);

  if (flags & kFogInSpecular) {
    v.specular = (v.specular & 0x00FFFFFFu) | (static_cast<ULong>(FogByte(v.w)) << 24);
  }

  if (flags & kThreeDCodes) {
    v.code = ClipCode(v.x, v.y, v.z, v.w);
  } else {
    v.code = XCode(v.x, screenExtent_) + YCode(v.y, screenExtent_);
  }
}

void Lib3D::ShadeVertex(PolyVertex& v, SLong shadeMode) {
  using namespace lib3d_poly;
  const float normal[3] = {v.nx, v.ny, v.nz};
  const float d = normal[0] * light_[0] + normal[1] * light_[1] + normal[2] * light_[2];
  const ULong alpha = static_cast<ULong>(globalAlpha_) << 24;
  const auto rampIndex = [&] { return Clamp255((d + rampOffset_) * rampScale_); };
  // Specular of modes 7 and 15: N' (the normal in view space) against the half vector of the
  // eye and light directions.
  const auto specular = [&]() -> ULong {
    float eye[3] = {invProjX_ * v.x, invProjY_ * v.y, -v.w};
    Normalise(eye, mantissa_);
    float lightView[3];
    Rotate3(light_, objectViewer_, lightView);
    float half[3] = {eye[0] + lightView[0], eye[1] + lightView[1], eye[2] + lightView[2]};
    Normalise(half, mantissa_);
    float n[3];
    Rotate3(normal, objectViewer_, n);
    Normalise(n, mantissa_);
    const float nh = n[0] * half[0] + n[1] * half[1] + n[2] * half[2];
    return lib3d::g_specularTable[Clamp255(255.0f * nh)];
  };

  switch (shadeMode) {
    case 0:
      v.diffuse = (static_cast<ULong>(Clamp255(255.0f - 255.0f * d)) << 24) | 0x00FFFFFFu;
      v.specular = 0;
      break;
    case 1:
      v.diffuse = alpha | 0x00FFFFFFu;
      v.specular = 0;
      break;
    case 3:
      v.diffuse = alpha | (flatColour_ & 0x00FFFFFFu);
      v.specular = 0;
      break;
    case 4: {
      // White moved toward red with depth.
      float t = lib3d::g_zScale * v.w;
      t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
      v.diffuse = alpha | LerpColour(0x00FFFFFFu, 0x00FF0000u, t, 0x00FFFFFFu);
      v.specular = 0;
      break;
    }
    case 5:
      v.diffuse = alpha | (baseColour_ & 0x00FFFFFFu);
      v.specular = 0;
      break;
    case 6:
      v.diffuse = alpha | (lib3d::g_rampTable[rampIndex()] & 0x00FFFFFFu);
      v.specular = 0;
      break;
    case 7: {
      const ULong spec = specular();
      v.diffuse = alpha | (lib3d::g_rampTable[rampIndex()] & 0x00FFFFFFu);
      v.specular = spec;
      break;
    }
    case 8:
      v.diffuse = (static_cast<ULong>(rampIndex()) << 24) | (paletteColour_ & 0x00FFFFFFu);
      v.specular = 0;
      break;
    case 9:
      v.diffuse = alpha | (paletteColour_ & 0x00FFFFFFu);
      v.specular = 0;
      break;
    case 13:
      v.diffuse = alpha | Modulate(baseColour_, paletteColour_);
      v.specular = 0;
      break;
    case 14:
      v.diffuse = alpha | Modulate(lib3d::g_rampTable[rampIndex()], paletteColour_);
      v.specular = 0;
      break;
    case 15: {
      const ULong spec = specular();
      v.diffuse = alpha | Modulate(lib3d::g_rampTable[rampIndex()], paletteColour_);
      v.specular = spec;
      break;
    }
    default:  // 2, 10, 11, 12 (and modes past the table): the caller's colours stay
      break;
  }
}

void Lib3D::UpdateLightDirection() {
  using namespace lib3d_poly;
  // L = normalise(-light x inverse of the object matrix's 3x3).
  const gfx::D3DMATRIX& m = stacks_[kObjectStack][tops_[kObjectStack]];
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  float l[3] = {0.0f, 0.0f, 0.0f};
  if (det != 0.0f) {
    const float inv[3][3] = {
        {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det},
    };
    for (int col = 0; col < 3; ++col) {
      l[col] = -(kWorldLight[0] * inv[0][col] + kWorldLight[1] * inv[1][col] +
                 kWorldLight[2] * inv[2][col]);
    }
  }
  Normalise(l, mantissa_);
  for (int k = 0; k < 3; ++k) light_[k] = l[k];
  lightStale_ = false;
}

// ---- clipping ----

bool Lib3D::ClipPolygon(PolyRecord& poly) {
  return ClipAgainstPlanes(poly, false, 6);
}

bool Lib3D::ClipPolygonDepth(PolyRecord& poly) {
  return ClipAgainstPlanes(poly, false, 2);
}

bool Lib3D::ClipPolygon2D(PolyRecord& poly) {
  return ClipAgainstPlanes(poly, true, 4);
}

bool Lib3D::ClipAgainstPlanes(PolyRecord& poly, bool screen, int planeCount) {
  using namespace lib3d_poly;
  if (arena_ == nullptr) arena_ = std::make_unique<FrameArena>();
  static constexpr ClipPlane kScreenPlanes[] = {
      {Plane::kRight, kCodeRight},
      {Plane::kLeft, kCodeLeft},
      {Plane::kTop, kCodeTop},
      {Plane::kBottom, kCodeBottom},
  };
  const ClipContext c{this,
                      nearClip_,
                      farClip_,
                      nearClipZ_,
                      farClipZ_,
                      projection_.m[2][2],
                      projection_.m[3][2],
                      screenExtent_,
                      screen,
                      (vertexFlags_[0] & kTexturePairs) >= 2,
                      shadeMode_ == 7,
                      arena_.get()};
  return ClipRing(poly, screen ? kScreenPlanes : kViewPlanes, planeCount, c);
}

// ---- finishing and emitting ----

void Lib3D::FinishPolygon(PolyRecord& poly) {
  const bool opaque =
      globalAlpha_ == 255 && (material_.mapCount == 0 || material_.textureKind == Material::kPlain);
  poly.sortKey = 0;
  if (polygonSpace_ == kScreenSpace) {
    poly.emitter = 11;
    poly.screenDepth = screenDepth_;
    if (!opaque) poly.sortKey = screenSortKey_;
  } else {
    poly.emitter = static_cast<EmitterType>(depthMode_ + 6);
    if (!opaque) {
      float sum = 0.0f;
      const PolyVertex* v = poly.first;
      for (int i = 0; i < poly.count; ++i, v = v->next) sum += v->z;
      poly.sortKey = SortKey(sum / static_cast<float>(poly.count), lib3d::g_zScale, sortBiasF_);
    }
  }
  EmitPolygon(poly);
}

void Lib3D::EmitPolygon(PolyRecord& poly) {
  const int n = poly.count;
  if (n < 3 || n > lib3d::kStagingVertices) return;
  ViewportMapping viewport{};
  GetViewport(&viewport.scaleX, &viewport.scaleY, &viewport.centreX, &viewport.centreY);
  RunEmitter(poly, viewport);

  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return;
  // Marked pre-transformed in place: the stage textures the material bound stay bound.
  renderer->PatchVertexFlags(VertexFlags::kScreenVertices, 0);
  auto* out = static_cast<ScreenVertex*>(renderer->BeginPrimitive(n, kListOpaque, poly.sortKey));
  if (out == nullptr) return;
  const gfx::DWORD flags = renderer->CurrentVertexFlags();
  const bool textured = (flags & VertexFlags::kNoTexture) == 0;
  const bool secondPair = (flags & VertexFlags::kSecondUv) != 0;
  for (int i = 0; i < n; ++i) {
    const ScreenVertex& s = lib3d::g_staging[i];
    ScreenVertex& d = out[i];
    d.x = s.x;
    d.y = s.y;
    d.z = s.z;
    d.rhw = s.rhw;
    d.diffuse = s.diffuse;
    d.specular = s.specular;
    d.u0 = textured ? s.u0 : 0.0f;
    d.v0 = textured ? s.v0 : 0.0f;
    d.u1 = secondPair ? s.u1 : 0.0f;
    d.v1 = secondPair ? s.v1 : 0.0f;
  }
}

void Lib3D::RunEmitter(const PolyRecord& poly, const ViewportMapping& viewport) {
  const int n = poly.count < lib3d::kStagingVertices ? poly.count : lib3d::kStagingVertices;
  const float zScale = lib3d::g_zScale;
  const float depth = poly.screenDepth;
  const EmitterType type = poly.emitter;
  const PolyVertex* v = poly.first;
  for (int i = 0; i < n; ++i, v = v->next) {
    ScreenVertex& out = lib3d::g_staging[i];
    if (type == 0 || type == 12 || type >= 24) {
      std::memcpy(&out, v, sizeof(ScreenVertex));
      continue;
    }
    if (type == 11 || type == 23) {
      out.x = viewport.centreX + viewport.scaleX * v->x;
      out.y = viewport.centreY + viewport.scaleY * v->y;
      out.z = depth;
      out.rhw = 1.0f - depth;
    } else {
      const float r = 1.0f / v->w;
      out.x = viewport.centreX + viewport.scaleX * v->x * r;
      out.y = viewport.centreY + viewport.scaleY * v->y * r;
      const float zr = v->z * r;
      switch (type) {
        case 1:
        case 6:
        case 13:
        case 18:
          out.z = zr;
          break;
        case 2:
        case 7:
        case 14:
        case 19:
          out.z = zr + 1.0f / 8192.0f;
          break;
        case 3:
        case 8:
        case 15:
        case 20:
          out.z = zr + 1.0f / 4096.0f;
          break;
        case 4:
        case 9:
        case 16:
        case 21:
          out.z = 1.0f;
          break;
        default:  // 5, 10, 17, 22: linear depth
          out.z = v->z * zScale;
          break;
      }
      out.rhw = type >= 17 || type == 13 ? 30.0f * r : r;
    }
    out.diffuse = v->diffuse;
    out.specular = v->specular;
    out.u0 = v->fu;
    out.v0 = v->fv;
    out.u1 = v->fu2;
    out.v1 = v->fv2;
  }
}

ULong Lib3D::SortKey(float z, float scale, float bias) {
  const float d = scale * (z + bias);
  if (d >= 1.0f) return 0xFFFFFFFFu;
  if (!(d > 0.0f)) return 0;
  const double key = std::nearbyint(static_cast<double>(d) * 4294967296.0);
  return key >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<ULong>(key);
}
