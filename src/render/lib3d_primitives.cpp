// The ready-made primitives of the 3D library: camera-facing sprites, quads between two points,
// billboards, clipped lines and points, textured trail strips and the full-screen vignette. The
// polygons among them are built as polygon records in the frame arena and finish through the
// polygon pipeline's clipper and emitters; lines and points go straight to the Renderer's line
// and point lists.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/lib3d_object.h"
#include "render/render_vertex.h"
#include "render/renderer.h"

// File-local helpers, in their own namespace: the library's files are built as one unit.
namespace lib3d_primitives {
namespace {

// 2 pi / 65536: radians per unit of a 16-bit binary angle.
constexpr float kRadiansPerUnit = 9.58738019e-5f;
// Palette index of the transparent colour, and of "use the flat colour" for lines and points.
constexpr UByte kFlatColourIndex = 254;
// The Renderer's flags words of the primitives that do not come from the material.
constexpr gfx::DWORD kLineFlags = VertexFlags::kScreenVertices | VertexFlags::kNoTexture;
constexpr gfx::DWORD kVignetteFlags =
    VertexFlags::kNoFog | VertexFlags::kAlphaBlend | VertexFlags::kNoTexture;
constexpr gfx::DWORD kTrailSet = 0x800;
constexpr ULong kNoFogSpecular = 0xFF000000u;

// The vignette's fan: the screen centre and the border points, clockwise from the top left.
constexpr float kVignetteBorder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                         {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

// (x, y, z, 1) x m, as x, y, z, w.
void Transform(const gfx::D3DMATRIX& m, float x, float y, float z, float out[4]) {
  for (int c = 0; c < 4; ++c) {
    out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
  }
}

void TransformVertex(const gfx::D3DMATRIX& m, PolyVertex& v) {
  float out[4];
  Transform(m, v.x, v.y, v.z, out);
  v.x = out[0];
  v.y = out[1];
  v.z = out[2];
  v.w = out[3];
}

// Each of red, green and blue times the base colour's channel: (c * b + 255) / 256.
ULong Modulate(ULong colour, ULong base) {
  ULong out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const ULong c = (colour >> shift) & 0xFF;
    const ULong b = (base >> shift) & 0xFF;
    out |= (((c * b + 255) / 256) & 0xFF) << shift;
  }
  return out;
}

bool ModulatingShade(SLong shadeMode) {
  return shadeMode >= 5 && shadeMode <= 7;
}

// The polygon record whose vertex array NewPolygon returned.
PolyRecord& RecordOf(PolyVertex* vertices) {
  return *(reinterpret_cast<PolyRecord*>(vertices) - 1);
}

void LinkRing(PolyRecord& poly) {
  PolyVertex* v = poly.Vertices();
  poly.first = v;
  for (int i = 0; i < poly.count; ++i) v[i].next = &v[(i + 1) % poly.count];
}

// A vertex with only a position and the texel pairs cleared.
void ClearVertex(PolyVertex& v) {
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.tag = -1;
}

// Rotates the offset (dx, dy) by the angle whose cosine and sine are c and s.
void RotateOffset(float dx, float dy, float c, float s, float& x, float& y) {
  x = dx * c - dy * s;
  y = dx * s + dy * c;
}

// The x/y part of a clip code against the point's own w.
SLong EdgeCode(float x, float y, float w) {
  const float a = std::fabs(w);
  SLong code = 0;
  if (x < -a) {
    code |= 2;
  } else if (x > a) {
    code |= 1;
  }
  if (y < -a) {
    code |= 8;
  } else if (y > a) {
    code |= 4;
  }
  return code;
}

// The half-texel inset rectangle of sprites and billboards.
struct TexelRect {
  float u1, v1, u2, v2;
};

TexelRect InsetRect(const Material& m, SLong u0, SLong v0, SLong u1, SLong v1) {
  return {(static_cast<float>(u0) + 0.5f) * m.invWidth[0],
          (static_cast<float>(v0) + 0.5f) * m.invHeight[0],
          (static_cast<float>(u1) - 0.5f) * m.invWidth[0],
          (static_cast<float>(v1) - 0.5f) * m.invHeight[0]};
}

// Opens a polygon record of n vertices for a primitive without disturbing a polygon that a
// caller has open between BeginPoly and EndPoly; null when the arena cannot take it.
PolyRecord* OpenPrimitive(PolyVertex* vertices) {
  return vertices == nullptr ? nullptr : &RecordOf(vertices);
}

}  // namespace
}  // namespace lib3d_primitives

namespace lp = lib3d_primitives;

// ---- sprites ----

ULong Lib3D::SpriteColour() const {
  const ULong rgb = shadeMode_ == 1 ? 0x00FFFFFFu : (baseColour_ & 0x00FFFFFFu);
  return rgb | (static_cast<ULong>(globalAlpha_) << 24);
}

ULong Lib3D::QuadColour() const {
  if (shadeMode_ != 3) return SpriteColour();
  return (flatColour_ & 0x00FFFFFFu) | (static_cast<ULong>(globalAlpha_) << 24);
}

SLong Lib3D::DrawSprite(const Material* material, const ShapeVertex* centre, const float* halfSize,
                        SLong angle, SLong u0, SLong v0, SLong u1, SLong v1) {
  SetMaterial(material, 1);
  const lp::TexelRect t = lp::InsetRect(*material, u0, v0, u1, v1);
  if (matrixDirty_) BuildClipMatrix();

  float view[4];
  lp::Transform(objectViewer_, centre->x, centre->y, centre->z, view);
  // A centre in the eye's plane has no size on the screen: nothing to pull, nothing drawn.
  if (view[2] == 0.0f) return kOk;
  // Pulled toward the eye by its half size, so that the sprite keeps its apparent size and
  // stands in front of the surface it sits on.
  const float s = *halfSize;
  const float pulled = view[2] - s;
  const float scale = pulled / view[2];

  PolyRecord* const open = polygon_;
  PolyRecord* poly = lp::OpenPrimitive(NewPolygon(4));
  polygon_ = open;
  if (poly == nullptr) return kOk;
  PolyVertex& c = poly->Vertices()[0];
  CopyShapeVertex(*centre, c);
  c.x = view[0] * scale;
  c.y = view[1] * scale;
  c.z = pulled;
  BuildSpriteQuad(*poly, s * scale, angle, t.u1, t.v1, t.u2, t.v2);
  return kOk;
}

SLong Lib3D::DrawSprite2D(const Material* material, const ShapeVertex* centre,
                          const float* halfSize, SLong angle, SLong u0, SLong v0, SLong u1,
                          SLong v1) {
  SetMaterial(material, 1);
  const lp::TexelRect t = lp::InsetRect(*material, u0, v0, u1, v1);
  PolyRecord* const open = polygon_;
  PolyRecord* poly = lp::OpenPrimitive(NewPolygon(4));
  polygon_ = open;
  if (poly == nullptr) return kOk;
  CopyShapeVertex(*centre, poly->Vertices()[0]);
  BuildSpriteQuad(*poly, *halfSize, angle, t.u1, t.v1, t.u2, t.v2);
  return kOk;
}

void Lib3D::BuildSpriteQuad(PolyRecord& poly, float halfSize, SLong angle, float u1, float v1,
                            float u2, float v2) {
  PolyVertex* v = poly.Vertices();
  const float cx = v[0].x;
  const float cy = v[0].y;
  const float cz = v[0].z;
  const ULong colour = SpriteColour();
  const float radians = static_cast<float>(static_cast<UWord>(angle)) * lp::kRadiansPerUnit;
  const float c = halfSize * std::cos(radians);
  const float s = halfSize * std::sin(radians);
  const float g = s + c;
  const float h = c - s;
  const float corner[4][2] = {
      {cx - g, cy + h}, {cx + h, cy + g}, {cx + g, cy - h}, {cx - h, cy - g}};
  const float texel[4][2] = {{u1, v1}, {u2, v1}, {u2, v2}, {u1, v2}};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) v[i] = v[0];
    v[i].x = corner[i][0];
    v[i].y = corner[i][1];
    v[i].z = cz;
    v[i].diffuse = colour;
    v[i].fu = texel[i][0];
    v[i].fv = texel[i][1];
    v[i].fu2 = 0.0f;
    v[i].fv2 = 0.0f;
  }
  poly.count = 4;
  FinishViewPolygon(poly, static_cast<EmitterType>(depthMode_ + 1), true, &poly);
}

// ---- quads ----

SLong Lib3D::DrawQuad(const Material* material, const ShapeVertex* p, const ShapeVertex* q,
                      const float* ax, const float* ay, const float* bx, const float* by, SLong u0,
                      SLong v0, SLong u1, SLong v1) {
  const SLong result = SetMaterial(material, 1);
  if (result != kOk) return result;
  PolyRecord* const open = polygon_;
  PolyRecord* poly = lp::OpenPrimitive(NewPolygon(4));
  polygon_ = open;
  if (poly == nullptr) return kOk;
  // The ring runs P - A, Q - B, Q + B, P + A.
  const ShapeVertex* ends[4] = {p, q, q, p};
  const float dx[4] = {-*ax, -*bx, *bx, *ax};
  const float dy[4] = {-*ay, -*by, *by, *ay};
  PolyVertex* v = poly->Vertices();
  for (int i = 0; i < 4; ++i) {
    CopyShapeVertex(*ends[i], v[i]);
    v[i].x += dx[i];
    v[i].y += dy[i];
  }
  poly->count = 4;
  BuildQuad(*poly, static_cast<float>(u0) * material->invWidth[0],
            static_cast<float>(v0) * material->invHeight[0],
            static_cast<float>(u1) * material->invWidth[0],
            static_cast<float>(v1) * material->invHeight[0]);
  return kOk;
}

void Lib3D::BuildQuad(PolyRecord& poly, float u0, float v0, float u1, float v1) {
  const ULong colour = QuadColour();
  const float texel[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  PolyVertex* v = poly.Vertices();
  for (int i = 0; i < 4; ++i) {
    v[i].diffuse = colour;
    v[i].fu = texel[i][0];
    v[i].fv = texel[i][1];
    v[i].fu2 = 0.0f;
    v[i].fv2 = 0.0f;
  }
  FinishViewPolygon(poly, static_cast<EmitterType>(depthMode_ + 6), true, &poly);
}

// ---- billboards ----

SLong Lib3D::DrawBillboard(const Material* material, SLong, const float* halfSize, SLong, SLong u0,
                           SLong v0, SLong u1, SLong v1) {
  const SLong result = SetMaterial(material, 1);
  if (result != kOk) return result;
  const lp::TexelRect t = lp::InsetRect(*material, u0, v0, u1, v1);
  // The centre is where the object matrix puts the object's origin, taken as a view point.
  const gfx::D3DMATRIX& object = StackTop(2);
  const float cx = object.m[3][0];
  const float cy = object.m[3][1];
  const float cz = object.m[3][2];
  if (!(cz > 1.0f)) return kOk;

  PolyRecord* const open = polygon_;
  PolyRecord* poly = lp::OpenPrimitive(NewPolygon(10));
  polygon_ = open;
  if (poly == nullptr) return kOk;
  poly->count = 10;
  // A fan around the centre over the square; the texture rectangle is one quadrant of a
  // symmetric image, mirrored into the four quadrants.
  const float s = *halfSize;
  struct Spoke {
    float dx, dy, u, v;
  };
  const Spoke spokes[10] = {{0, 0, t.u1, t.v1},  {-s, 0, t.u2, t.v1}, {-s, s, t.u2, t.v2},
                            {0, s, t.u1, t.v2},  {s, s, t.u2, t.v2},  {s, 0, t.u2, t.v1},
                            {s, -s, t.u2, t.v2}, {0, -s, t.u1, t.v2}, {-s, -s, t.u2, t.v2},
                            {-s, 0, t.u2, t.v1}};
  const ULong colour = (baseColour_ & 0x00FFFFFFu) | (static_cast<ULong>(globalAlpha_) << 24);
  const gfx::D3DMATRIX& projection = StackTop(0);
  PolyVertex* v = poly->Vertices();
  float zSum = 0.0f;
  for (int i = 0; i < 10; ++i) {
    lp::ClearVertex(v[i]);
    v[i].x = cx + spokes[i].dx;
    v[i].y = cy + spokes[i].dy;
    v[i].z = cz;
    v[i].diffuse = colour;
    v[i].specular = lp::kNoFogSpecular;
    v[i].fu = spokes[i].u;
    v[i].fv = spokes[i].v;
    lp::TransformVertex(projection, v[i]);
    // In front of everything the scene draws.
    v[i].z = depthEpsilon_;
    v[i].code = lp::EdgeCode(v[i].x, v[i].y, v[i].w);
    zSum += v[i].z;
  }
  lp::LinkRing(*poly);
  poly->emitter = 1;
  poly->sortKey = SortKey(zSum / 10.0f, lib3d::g_zScale, 0.0f);
  EmitPolygon(*poly);
  return kOk;
}

SLong Lib3D::DrawBillboard2(const Material* material, const ShapeVertex* centre,
                            const float* halfSize, SLong angle, SLong u0, SLong v0, SLong u1,
                            SLong v1) {
  const SLong result = SetMaterial(material, 1);
  if (result != kOk) return result;
  const lp::TexelRect t = lp::InsetRect(*material, u0, v0, u1, v1);
  if (matrixDirty_) BuildClipMatrix();
  float view[4];
  lp::Transform(objectViewer_, centre->x, centre->y, centre->z, view);
  // As for sprites: a centre in the eye's plane draws nothing.
  if (view[2] == 0.0f) return kOk;
  const float pulled = view[2] - *halfSize;
  const float scale = pulled / view[2];
  const float cx = view[0] * scale;
  const float cy = view[1] * scale;
  const float halfWidth = *halfSize * scale;
  const float halfHeight = 2.0f * halfWidth * (t.v2 - t.v1) / (t.u2 - t.u1);

  PolyRecord* const open = polygon_;
  PolyRecord* poly = lp::OpenPrimitive(NewPolygon(4));
  polygon_ = open;
  if (poly == nullptr) return kOk;
  poly->count = 4;
  float c = 1.0f;
  float s = 0.0f;
  if (angle != 0) {
    const float radians = static_cast<float>(static_cast<UWord>(angle)) * lp::kRadiansPerUnit;
    c = std::cos(radians);
    s = std::sin(radians);
  }
  const float offset[4][2] = {{-halfWidth, halfHeight},
                              {halfWidth, halfHeight},
                              {halfWidth, -halfHeight},
                              {-halfWidth, -halfHeight}};
  const float texel[4][2] = {{t.u1, t.v1}, {t.u2, t.v1}, {t.u2, t.v2}, {t.u1, t.v2}};
  const ULong colour = (baseColour_ & 0x00FFFFFFu) | (static_cast<ULong>(globalAlpha_) << 24);
  PolyVertex* v = poly->Vertices();
  for (int i = 0; i < 4; ++i) {
    CopyShapeVertex(*centre, v[i]);
    float dx = 0.0f;
    float dy = 0.0f;
    lp::RotateOffset(offset[i][0], offset[i][1], c, s, dx, dy);
    v[i].x = cx + dx;
    v[i].y = cy + dy;
    v[i].z = pulled;
    v[i].diffuse = colour;
    v[i].fu = texel[i][0];
    v[i].fv = texel[i][1];
    v[i].fu2 = 0.0f;
    v[i].fv2 = 0.0f;
  }
  // Textures with transparency sort with the sprites; plain ones draw as solid polygons.
  const bool keyed = material->textureKind != Material::kPlain;
  FinishViewPolygon(*poly, keyed ? 1 : 6, keyed, poly);
  return kOk;
}

void Lib3D::FinishViewPolygon(PolyRecord& poly, EmitterType type3d, bool keyed, void* mark) {
  const gfx::D3DMATRIX& projection = StackTop(0);
  poly.codeOr = 0;
  poly.codeAnd = -1;
  PolyVertex* v = poly.Vertices();
  for (int i = 0; i < poly.count; ++i) {
    lp::TransformVertex(projection, v[i]);
    v[i].code = ClipCode(v[i].x, v[i].y, v[i].z, v[i].w);
    v[i].specular = static_cast<ULong>(FogByte(v[i].w)) << 24;
    poly.codeOr = static_cast<UWord>(poly.codeOr | v[i].code);
    poly.codeAnd = static_cast<SWord>(poly.codeAnd & v[i].code);
  }
  lp::LinkRing(poly);
  if (poly.codeAnd != 0) {
    // Wholly outside one plane: the record goes back to the arena.
    if (arena_ != nullptr) arena_->ReleaseTo(mark);
    return;
  }
  if (poly.codeOr != 0 && !ClipPolygon(poly)) return;
  if (poly.count < 3) return;

  if (polygonSpace_ == kScreenSpace) {
    poly.emitter = kScreenSpace;
    poly.screenDepth = screenDepth_;
    poly.sortKey = screenSortKey_;
  } else {
    poly.emitter = type3d;
    poly.sortKey = 0;
    if (keyed) {
      float zSum = 0.0f;
      const PolyVertex* p = poly.first;
      for (int i = 0; i < poly.count; ++i, p = p->next) zSum += p->z;
      poly.sortKey = SortKey(zSum / static_cast<float>(poly.count), lib3d::g_zScale, 0.0f);
    }
  }
  EmitPolygon(poly);
}

// ---- lines ----

namespace lib3d_primitives {
namespace {

// The colour of a line or a point drawn with the material: the flat colour for a textured
// material or colour index 254, else the palette colour of its index; in shade modes 5 to 7
// modulated by the base colour.
ULong PrimitiveColour(const Material& m, const UByte* palettes, ULong flatColour, SLong shadeMode,
                      ULong base) {
  ULong colour = 0;
  if (m.mapCount != 0 || m.colourIndex == kFlatColourIndex) {
    colour = flatColour;
  } else if (palettes != nullptr) {
    const UByte* rgb = palettes + 3 * m.colourIndex;
    colour = (static_cast<ULong>(rgb[0]) << 16) | (static_cast<ULong>(rgb[1]) << 8) | rgb[2];
  }
  return ModulatingShade(shadeMode) ? Modulate(colour, base) : colour;
}

// A line record from the arena with the material and the two ends copied in, or null.
LineRecord* NewLine(FrameArena& arena, const Material& material, const ShapeVertex& a,
                    const ShapeVertex& b) {
  auto* line = static_cast<LineRecord*>(arena.Alloc(sizeof(LineRecord)));
  if (line == nullptr) return nullptr;
  line->link = nullptr;
  line->spare = 0;
  line->material = material;
  CopyShapeVertex(a, line->ends[0]);
  CopyShapeVertex(b, line->ends[1]);
  return line;
}

}  // namespace
}  // namespace lib3d_primitives

SLong Lib3D::DrawLine(const Material* material, const ShapeVertex* a, const ShapeVertex* b) {
  if (matrixDirty_) BuildClipMatrix();
  if (arena_ == nullptr) return kOk;
  LineRecord* line = lp::NewLine(*arena_, *material, *a, *b);
  if (line == nullptr) return kOk;
  PolyVertex* ends = line->ends;
  const bool clipping = (flags_ & kClippingOff) == 0;
  for (int i = 0; i < 2; ++i) {
    PolyVertex& e = ends[i];
    lp::TransformVertex(clip_, e);
    e.code = clipping ? ClipCode(e.x, e.y, e.z, e.w) : 0;
  }
  if ((ends[0].code & ends[1].code) != 0) {
    arena_->ReleaseTo(line);
    return kOk;
  }
  const ULong colour =
      lp::PrimitiveColour(*material, palettes_, flatColour_, shadeMode_, baseColour_);
  for (int i = 0; i < 2; ++i) {
    PolyVertex& e = ends[i];
    e.diffuse = colour;
    e.specular = static_cast<ULong>(FogByte(e.w)) << 24;
  }
  if ((ends[0].code | ends[1].code) != 0 && !ClipSegment(ends[0], ends[1])) return kOk;

  ViewportMapping vp{};
  GetViewport(&vp.scaleX, &vp.scaleY, &vp.centreX, &vp.centreY);
  for (int i = 0; i < 2; ++i) {
    PolyVertex& e = ends[i];
    const float r = 1.0f / e.w;
    e.x = vp.centreX + vp.scaleX * e.x * r;
    e.y = vp.centreY + vp.scaleY * e.y * r;
    e.z = e.z * r;
    e.w = r;
  }
  EmitLine(ends[0], ends[1]);
  return kOk;
}

SLong Lib3D::DrawLine2D(const Material* material, const ShapeVertex* a, const ShapeVertex* b) {
  if (arena_ == nullptr) return kOk;
  LineRecord* line = lp::NewLine(*arena_, *material, *a, *b);
  if (line == nullptr) return kOk;
  PolyVertex* ends = line->ends;
  const ULong colour =
      lp::PrimitiveColour(*material, palettes_, flatColour_, shadeMode_, baseColour_);
  for (int i = 0; i < 2; ++i) {
    PolyVertex& e = ends[i];
    e.diffuse = colour;
    // The caller's fourth float is the reciprocal of w.
    e.w = e.nx;
    if (polygonSpace_ == kScreenSpace) {
      e.z = screenDepth_;
      e.w = 1.0f - screenDepth_;
    }
  }
  EmitLine(ends[0], ends[1]);
  return kOk;
}

bool Lib3D::ClipSegment(PolyVertex& a, PolyVertex& b) {
  // The signed distance of a point inside each plane (negative outside), in the order near,
  // far, right, left, top, bottom.
  const auto inside = [this](const PolyVertex& v, int plane) -> float {
    switch (plane) {
      case 0:
        return v.w - nearClip_;
      case 1:
        return farClip_ - v.w;
      case 2:
        return v.w - v.x;
      case 3:
        return v.w + v.x;
      case 4:
        return v.w - v.y;
      default:
        return v.w + v.y;
    }
  };
  for (int plane = 0; plane < 6; ++plane) {
    const float da = inside(a, plane);
    const float db = inside(b, plane);
    if (da >= 0.0f && db >= 0.0f) continue;
    if (da < 0.0f && db < 0.0f) return false;
    // From the inside end toward the outside one.
    PolyVertex& in = da >= 0.0f ? a : b;
    PolyVertex& out = da >= 0.0f ? b : a;
    const float dIn = da >= 0.0f ? da : db;
    const float dOut = da >= 0.0f ? db : da;
    const float t = dIn / (dIn - dOut);
    out.x = in.x + (out.x - in.x) * t;
    out.y = in.y + (out.y - in.y) * t;
    out.z = in.z + (out.z - in.z) * t;
    out.w = in.w + (out.w - in.w) * t;
    switch (plane) {
      case 0:
        out.w = nearClip_;
        out.z = nearClipZ_;
        break;
      case 1:
        out.w = farClip_;
        out.z = farClipZ_;
        break;
      case 2:
        out.x = out.w;
        break;
      case 3:
        out.x = -out.w;
        break;
      case 4:
        out.y = out.w;
        break;
      default:
        out.y = -out.w;
        break;
    }
    out.specular = (out.specular & 0x00FFFFFFu) | (static_cast<ULong>(FogByte(out.w)) << 24);
  }
  a.code = lp::EdgeCode(a.x, a.y, a.w);
  b.code = lp::EdgeCode(b.x, b.y, b.w);
  return (a.code & b.code) == 0;
}

void Lib3D::EmitLine(const PolyVertex& a, const PolyVertex& b) {
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return;  // no device yet: nothing to draw into
  Renderer& r = *renderer;
  r.SetVertexFlags(lp::kLineFlags);
  auto* out = static_cast<ScreenVertex*>(r.BeginPrimitive(2, kListLines, 0));
  if (out == nullptr) return;
  const PolyVertex* ends[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const PolyVertex& e = *ends[i];
    out[i] = ScreenVertex{e.x, e.y, e.z, e.w, e.diffuse, e.specular, 0.0f, 0.0f, 0.0f, 0.0f};
  }
}

// ---- points ----

SLong Lib3D::DrawPoint(const Material* material, const PolyVertex* vertex, SLong keepColour) {
  if (matrixDirty_) BuildClipMatrix();
  if (arena_ == nullptr) return kOk;
  auto* point = static_cast<PointRecord*>(arena_->Alloc(sizeof(PointRecord)));
  if (point == nullptr) return kOk;
  point->link = nullptr;
  PolyVertex& v = point->vertex;
  v = *vertex;
  lp::TransformVertex(clip_, v);
  v.code = ClipCode(v.x, v.y, v.z, v.w);
  if (v.code != 0) {
    arena_->ReleaseTo(point);
    return kOk;
  }
  if (material->mapCount == 0 && material->colourIndex != lp::kFlatColourIndex && keepColour == 0) {
    const ULong palette = lp::PrimitiveColour(*material, palettes_, flatColour_, 0, 0);
    v.diffuse = (v.diffuse & 0xFF000000u) | palette;
  }
  if (lp::ModulatingShade(shadeMode_)) v.diffuse = lp::Modulate(v.diffuse, baseColour_);
  v.specular = static_cast<ULong>(FogByte(v.w)) << 24;
  ViewportMapping vp{};
  GetViewport(&vp.scaleX, &vp.scaleY, &vp.centreX, &vp.centreY);
  const float r = 1.0f / v.w;
  v.x = vp.centreX + vp.scaleX * v.x * r;
  v.y = vp.centreY + vp.scaleY * v.y * r;
  v.z = v.z * r;
  v.w = r;
  EmitPoint(v);
  return kOk;
}

SLong Lib3D::DrawPoint2D(const Material* material, const PolyVertex* vertex, SLong keepColour) {
  if (arena_ == nullptr) return kOk;
  auto* point = static_cast<PointRecord*>(arena_->Alloc(sizeof(PointRecord)));
  if (point == nullptr) return kOk;
  point->link = nullptr;
  PolyVertex& v = point->vertex;
  v = *vertex;
  if (material->mapCount == 0 && material->colourIndex != lp::kFlatColourIndex && keepColour == 0) {
    const ULong palette = lp::PrimitiveColour(*material, palettes_, flatColour_, 0, 0);
    v.diffuse = (v.diffuse & 0xFF000000u) | palette;
  }
  if (lp::ModulatingShade(shadeMode_)) v.diffuse = lp::Modulate(v.diffuse, baseColour_);
  // Already on the screen: the fourth float is the reciprocal of w.
  v.w = v.nx;
  if (polygonSpace_ == kScreenSpace) {
    v.z = screenDepth_;
    v.w = 1.0f - screenDepth_;
  }
  EmitPoint(v);
  return kOk;
}

void Lib3D::EmitPoint(const PolyVertex& v) {
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return;
  Renderer& r = *renderer;
  r.SetVertexFlags(lp::kLineFlags);
  auto* out = static_cast<uint8_t*>(r.BeginPoint());
  if (out == nullptr) return;
  // The point list takes position, rhw and the two colours.
  const float position[4] = {v.x, v.y, v.z, v.w};
  const ULong colours[2] = {v.diffuse, v.specular};
  std::memcpy(out, position, sizeof position);
  std::memcpy(out + sizeof position, colours, sizeof colours);
}

// ---- trails ----

SLong Lib3D::DrawTrail(const Material* material, const float* from, const float* to,
                       const float* width, SLong a, SLong b, SLong c, SLong d) {
  SetMaterial(material, 1);
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return kOk;
  Renderer& r = *renderer;
  // In the word itself, so that the material's stage textures stay bound: the strip goes to the
  // 3D lists and is drawn with the Renderer's own matrices.
  r.PatchVertexFlags(lp::kTrailSet, VertexFlags::kScreenVertices);
  RenderVertex first;
  RenderVertex second;
  first.Clear();
  second.Clear();
  first.x = from[0];
  first.y = from[1];
  first.z = from[2];
  second.x = to[0];
  second.y = to[1];
  second.z = to[2];
  for (RenderVertex* v : {&first, &second}) {
    v->r = 1.0f;
    v->g = 1.0f;
    v->b = 1.0f;
    v->a = 1.0f;
  }
  const float invWidth = material->invWidth[0];
  const float invHeight = material->invHeight[0];
  r.DrawTrailStrip(first, second, *width, 0.0f, static_cast<float>(a) * invWidth,
                   static_cast<float>(c) * invWidth, static_cast<float>(d) * invHeight,
                   static_cast<float>(b) * invHeight);
  return kOk;
}

// ---- screen direction ----

SLong Lib3D::ScreenDirection(const float* first, const float* second, const float* length,
                             float* dx, float* dy, float* viewPoint) {
  const gfx::D3DMATRIX& object = StackTop(2);
  float q[4];
  lp::Transform(StackTop(1), second[0] + object.m[3][0], second[1] + object.m[3][1],
                second[2] + object.m[3][2], q);
  const float x = first[0] / first[2] - q[0] / q[2];
  const float y = first[1] / first[2] - q[1] / q[2];
  if (x == 0.0f && y == 0.0f) {
    *dx = 0.0f;
    *dy = 0.0f;
  } else {
    // At right angles to the line between the two points on the screen.
    const float angle = std::atan2(x, y) - 1.57079632f;
    *dx = *length * std::sin(angle);
    *dy = *length * std::cos(angle);
  }
  viewPoint[0] = q[0];
  viewPoint[1] = q[1];
  viewPoint[2] = q[2];
  return kOk;
}

// ---- the vignette ----

SLong Lib3D::DrawTriangleTable(ULong colour, SLong alpha) {
  const ULong centreAlpha = static_cast<ULong>(alpha) & 0xFF;
  const ULong edgeAlpha = centreAlpha * 2 > 255 ? 255 : centreAlpha * 2;
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return kOk;
  renderer->SetVertexFlags(lp::kVignetteFlags);
  Material plain;
  plain.flags = Material::kUntextured;
  plain.colourWord = Material::kPaletteColour;
  const ULong rgb = colour & 0x00FFFFFFu;
  for (int i = 0; i < 8; ++i) {
    PolyRecord* const open = polygon_;
    PolyRecord* poly = lp::OpenPrimitive(NewPolygon(3));
    polygon_ = open;
    if (poly == nullptr) return kOk;
    poly->material = plain;
    poly->count = 3;
    poly->sortKey = 1;
    poly->emitter = kScreenSpace;
    poly->screenDepth = 0.0f;
    const float* border[2] = {lp::kVignetteBorder[(i + 1) % 8], lp::kVignetteBorder[i]};
    PolyVertex* v = poly->Vertices();
    for (int k = 0; k < 3; ++k) {
      lp::ClearVertex(v[k]);
      v[k].w = 1.0f;
      v[k].specular = lp::kNoFogSpecular;
      if (k == 0) {
        v[k].diffuse = rgb | (centreAlpha << 24);
      } else {
        v[k].x = border[k - 1][0];
        v[k].y = border[k - 1][1];
        v[k].diffuse = rgb | (edgeAlpha << 24);
      }
    }
    lp::LinkRing(*poly);
    EmitPolygon(*poly);
  }
  return kOk;
}
