// Polygon, line and point instructions: vertices of the vertex array handed to the 3D library as
// polygons, fans, strips, textured triangles, lines and points. A polygon is opened with its
// material and vertex count, every vertex is copied whole into the library's polygon vertex and
// the polygon is closed. A vertex index outside the vertex array keeps the primitive from being
// drawn; the cursor still moves on by the instruction's operands.
//
// The marker triangle (colour 30, three corners at x 1.0 and z 2.0) stands for the static
// geometry that the library built from the shape's model part: its second corner's y names the
// first sub-mesh of a run to draw there, and a gunsight sub-mesh met on the way is remembered
// for DrawShape to draw again in gunsight mode at the end of the object.

#include "core/debug_phrases.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "world/campaign_hooks.h"

namespace shape_interp {
namespace {

namespace op = shape_code;

// Vertex counts are bytes: a polygon has at most 255 vertices.
constexpr int kMostVertices = 256;
using VertexList = const ShapeVertex* [kMostVertices];

constexpr SLong kMarkerColour = 30;
constexpr ShapeNum kDotShape = 257;  // its points are always drawn in colour 130
constexpr SLong kDotShapeColour = 130;
constexpr ULong kMirrorOption = 1UL << 16;  // of the graphics option flags

// ---- vertex lists ----

// n vertices by 16-bit index.
bool WordVertices(ShapeRegisters& r, const UByte* p, int n, VertexList& list) {
  bool all = true;
  for (int i = 0; i < n; ++i) {
    list[i] = r.Vertex(U16(p + 2 * i));
    all = all && list[i] != nullptr;
  }
  return all;
}

// n vertices by 8-bit index.
bool ByteVertices(ShapeRegisters& r, const UByte* p, int n, VertexList& list, int at = 0) {
  bool all = true;
  for (int i = 0; i < n; ++i) {
    list[at + i] = r.Vertex(p[i]);
    all = all && list[at + i] != nullptr;
  }
  return all;
}

// n vertices from `first`, each next one a signed step (16 or 8 bits) on from the one before.
bool StepVertices(ShapeRegisters& r, UWord first, const UByte* steps, int stepBytes, int n,
                  VertexList& list) {
  SLong index = first;
  bool all = true;
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      const UByte* step = steps + stepBytes * (i - 1);
      index += stepBytes == 2 ? S16(step) : static_cast<SByte>(step[0]);
    }
    list[i] = r.Vertex(index);
    all = all && list[i] != nullptr;
  }
  return all;
}

// ---- drawing ----

Material PlainMaterial(SLong colour) {
  Material m;
  m.SetColour(colour);
  return m;
}

// One polygon (fan: a fan or strip triangle) of n listed vertices.
void DrawPolygon(ShapeRegisters& r, const Material& material, const ShapeVertex* const* list, int n,
                 bool fan, SLong raiseV = 0) {
  if (r.lib == nullptr || n <= 0) return;
  const SLong count = n;
  PolyVertex* out =
      fan ? r.lib->BeginPoly2(&material, &count) : r.lib->BeginPoly(&material, &count);
  if (out == nullptr) return;
  for (int i = 0; i < n; ++i) {
    CopyShapeVertex(*list[i], out[i]);
    out[i].v += raiseV;
  }
  if (fan) {
    r.lib->EndPoly2();
  } else {
    r.lib->EndPoly();
  }
}

// The material of a fan, strip or textured triangle list of an image: image 0 a plain material
// of the current colour; a new image made the current material; the image the current material
// was made from last time an empty material (the library keeps drawing with its current one).
const Material& ImageMaterial(ShapeRegisters& r, SWord image, Material& empty) {
  if (image == 0) {
    r.material = PlainMaterial(r.colour);
    r.materialImage = -1;
    return r.material;
  }
  const SLong number = static_cast<UWord>(image);
  if (number != r.materialImage || r.materialGeneration != Image_Map_Table.Generation()) {
    r.material = Material{};
    r.material.SetImageMaps(Image_Map_Table.GetImageMap(static_cast<ImageNumber>(number)), nullptr,
                            nullptr);
    r.materialImage = number;
    r.materialGeneration = Image_Map_Table.Generation();
    return r.material;
  }
  empty = Material{};  // no images, colour word 0xFFFF
  return empty;
}

// ---- the model's sub-meshes ----

// Draws the run of sub-meshes that starts at index s (sub-mesh c - s - 1 of the library's c,
// then on while each has GoOn set). A gunsight met outside gunsight mode is remembered and ends
// the run; in gunsight mode the remembered one is the run being drawn.
void DrawSubMeshRun(ShapeRegisters& r, SLong s, bool gunsightMode) {
  if (r.lib == nullptr) return;
  const SLong shape = DrawnShape(r);
  const SLong count = r.lib->SubMeshCount(shape, r.modelRecord);
  if (s < 0) return;
  SLong i = count - s - 1;
  if (i < 0) return;
  for (;;) {
    if (i < 0) {
      DebugOutputText("Warning: The last Sub Mesh has \"GoOn\" set to true.\n");
      return;
    }
    const bool gunsight = r.lib->DrawStaticShape(shape, i, s, r.modelRecord, gunsightMode ? 1 : 0);
    if (gunsight) {
      if (r.gunsightSubMesh == -1) {
        r.gunsightSubMesh = s;
        return;
      }
      if (!(gunsightMode && s == r.gunsightSubMesh)) {
        DebugOutputText(
            "There is an issue with the gunsight, it seems to consist of several sub-objects!\n");
      }
    }
    const bool goOn = r.lib->SubMeshGoOn(shape, i, r.modelRecord);
    --i;
    ++s;
    if (!goOn) return;
  }
}

// The marker test after dopolygonno and dorelpolyno (the triangle is drawn already).
void MarkerTest(ShapeRegisters& r, const VertexList& list, int n) {
  if (r.colour != kMarkerColour || n != 3) return;
  for (int i = 0; i < 3; ++i) {
    if (list[i]->x != 1.0f || list[i]->z != 2.0f) return;
  }
  // The first sub-mesh's index, rounded; an index the model part cannot have draws nothing.
  const float first = list[1]->y + 0.5f;
  constexpr float kMostSubMeshes = 65536.0f;
  if (!(first >= 0.0f && first < kMostSubMeshes)) return;
  DrawSubMeshRun(r, static_cast<SLong>(first), false);
}

void DrawGunsight(ShapeRegisters& r) {
  DrawSubMeshRun(r, r.gunsightSubMesh, true);
}

// ---- handlers ----

// uint8 n, n x uint16 vertex: plain material of the current colour, then the marker test.
void DoPolygon(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int n = p[0];
  VertexList list;
  // The marker test reads the first three entries (the compiler cannot see that it does so only
  // for a triangle, which fills them).
  list[0] = list[1] = list[2] = nullptr;
  if (!WordVertices(r, p + 1, n, list)) return;
  DrawPolygon(r, PlainMaterial(r.colour), list, n, false);
  MarkerTest(r, list, n);
}

// uint8 n, 4 bytes, n x uint16 vertex: plain material of the current colour.
void DoQuikPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int n = p[0];
  VertexList list;
  if (!WordVertices(r, p + 5, n, list)) return;
  DrawPolygon(r, PlainMaterial(r.colour), list, n, false);
}

// uint8 n, uint16 first, (n - 1) x int16 step: plain material, then the marker test.
void DoRelPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int n = p[0];
  VertexList list;
  list[0] = list[1] = list[2] = nullptr;  // read by the marker test, as in DoPolygon
  if (!StepVertices(r, U16(p + 1), p + 3, 2, n, list)) return;
  DrawPolygon(r, PlainMaterial(r.colour), list, n, false);
  MarkerTest(r, list, n);
}

// uint8 n, uint16 first, 4 bytes, n x int8 step (the first n - 1 used): plain material.
void DoQuikRelPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int n = p[0];
  VertexList list;
  if (!StepVertices(r, U16(p + 1), p + 7, 1, n, list)) return;
  DrawPolygon(r, PlainMaterial(r.colour), list, n, false);
}

// uint8 n, n x uint16 vertex: the current material.
void DoDrawIPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int n = p[0];
  VertexList list;
  if (!WordVertices(r, p + 1, n, list)) return;
  DrawPolygon(r, r.material, list, n, false);
}

// uint16 animation offset, uint8 n, n x uint16 vertex: the current material, every v texel
// coordinate raised by 64 x the animation byte.
void DoDrawRPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int n = p[2];
  VertexList list;
  if (!WordVertices(r, p + 3, n, list)) return;
  DrawPolygon(r, r.material, list, n, false, 64 * static_cast<SLong>(r.AnimByte(U16(p))));
}

// Closes a polygon in the library (every polygon instruction has closed its own already).
void DoDrawIPolys(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  cursor += length;
  if (r.lib != nullptr) r.lib->EndPoly();
}

// uint8 n, n x uint16 vertex: the mirror surface, only with the mirror option on; drawn with
// the current material (the mirror texture) in shade mode 0.
void DoDrawReflectPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  if ((GetCampaignHooks().gameSettings().graphicsOptions & kMirrorOption) == 0) return;
  const int n = p[0];
  VertexList list;
  if (r.lib == nullptr || !WordVertices(r, p + 1, n, list)) return;
  SLong mode = 0;
  r.lib->SetShadeMode(&mode);  // mode now holds the old one
  DrawPolygon(r, r.material, list, n, false);
  r.lib->SetShadeMode(&mode);
}

// A fan of n vertices: v0 then the n - 1 listed ones.
void DrawFan(ShapeRegisters& r, const UByte* p, int v0At, int imageAt, int nAt, int listAt) {
  const int n = p[nAt];
  VertexList list;
  list[0] = r.Vertex(p[v0At]);
  if (list[0] == nullptr || !ByteVertices(r, p + listAt, n - 1, list, 1)) return;
  Material empty;
  DrawPolygon(r, ImageMaterial(r, S16(p + imageAt), empty), list, n, true);
}

// uint8 v0, int16 image, uint8 n, (n - 1) x uint8 vertex.
void DoTriFan(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  DrawFan(r, p, 0, 1, 3, 4);
}

// uint8 v0, int16 image, 3 bytes, uint8 n, (n - 1) x uint8 vertex.
void DoTriFanFlat(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  DrawFan(r, p, 0, 1, 6, 7);
}

// A strip of m / 2 vertices: each vertex from the third on makes a triangle with the two before
// it, drawn as a 3-vertex fan, the winding alternating from the first one's (m bit 0).
void DrawStrip(ShapeRegisters& r, const UByte* p, int imageAt, int mAt, int listAt) {
  const int m = p[mAt];
  const int k = m / 2;
  VertexList list;
  if (k < 3 || !ByteVertices(r, p + listAt, k, list)) return;
  Material empty;
  const Material& material = ImageMaterial(r, S16(p + imageAt), empty);
  bool flipped = (m & 1) != 0;
  for (int i = 2; i < k; ++i) {
    if (!flipped) {
      DrawPolygon(r, material, list + i - 2, 3, true);
    } else {
      const ShapeVertex* const swapped[3] = {list[i - 1], list[i - 2], list[i]};
      DrawPolygon(r, material, swapped, 3, true);
    }
    flipped = !flipped;
  }
}

// int16 image, uint8 m, m / 2 x uint8 vertex.
void DoTriZag(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  DrawStrip(r, p, 0, 2, 3);
}

// int16 image, 3 bytes, uint8 m, m / 2 x uint8 vertex.
void DoTriZagFlat(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  DrawStrip(r, p, 0, 5, 6);
}

// 1 byte, uint8 animation offset, uint8 divisor, int16 base image, uint16 n, then n records of
// 3 vertices, their 3 u and 3 v, 1 byte: each corner's texel coordinates written into its
// vertex, then the triangle drawn with the image base + animation byte / divisor (base alone
// with animation offset 0, or divisor 0).
void DoTexturedTris(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const UByte animAt = p[1];
  const UByte divisor = p[2];
  SWord image = S16(p + 3);
  if (animAt != 0 && divisor != 0) {
    image = static_cast<SWord>(image + r.AnimByte(animAt) / divisor);
  }
  const int n = U16(p + 5);
  Material empty;
  const Material* material = nullptr;  // chosen with the first triangle drawn
  for (int t = 0; t < n; ++t) {
    const UByte* tri = p + 7 + 10 * t;
    VertexList list;
    if (!ByteVertices(r, tri, 3, list)) continue;
    for (int c = 0; c < 3; ++c) {
      ShapeVertex* v = r.Vertex(tri[c]);
      v->u = tri[3 + c];
      v->v = tri[6 + c];
    }
    if (material == nullptr) material = &ImageMaterial(r, image, empty);
    DrawPolygon(r, *material, list, 3, false);
  }
}

void DrawLineBetween(ShapeRegisters& r, SLong a, SLong b) {
  const ShapeVertex* va = r.Vertex(a);
  const ShapeVertex* vb = r.Vertex(b);
  if (r.lib == nullptr || va == nullptr || vb == nullptr) return;
  const Material material = PlainMaterial(r.colour);
  r.lib->DrawLine(&material, va, vb);
}

// uint16 a, uint16 b.
void DoLine(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  DrawLineBetween(r, U16(p), U16(p + 2));
}

// int16 a, int16 b, 2 bytes.
void DoBlobLine(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  DrawLineBetween(r, S16(p), S16(p + 2));
}

// uint8 vertex, int16 colour, 4 bytes: a point of the colour (130 for shape 257), drawn as
// enabled or not as the object is.
void DoDot(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const ShapeVertex* v = r.Vertex(p[0]);
  if (r.lib == nullptr || v == nullptr) return;
  const SLong colour = DrawnShape(r) == kDotShape ? kDotShapeColour : S16(p + 1);
  const Material material = PlainMaterial(colour);
  PolyVertex point{};
  CopyShapeVertex(*v, point);
  const bool enabled = r.drawable == nullptr || r.drawable->enabled;
  r.lib->DrawPoint(&material, &point, enabled ? 1 : 0);
}

}  // namespace

void InstallPolygonHandlers(ShapeHandler* slots) {
  slots[shape_code::dopolygonno] = DoPolygon;
  slots[op::doquikpolyno] = DoQuikPoly;
  slots[op::dorelpolyno] = DoRelPoly;
  slots[op::doquikrelpolyno] = DoQuikRelPoly;
  slots[op::dodrawipolyno] = DoDrawIPoly;
  slots[op::dodrawrpoly] = DoDrawRPoly;
  slots[op::dodrawipolysno] = DoDrawIPolys;
  slots[op::dodrawreflectpolyno] = DoDrawReflectPoly;
  slots[op::dotrifanno] = DoTriFan;
  slots[op::dotrifanflatno] = DoTriFanFlat;
  slots[op::dotrizagno] = DoTriZag;
  slots[op::dotrizagflatno] = DoTriZagFlat;
  slots[op::dotexturedtrisno] = DoTexturedTris;
  slots[op::dolineno] = DoLine;
  slots[op::dobloblineno] = DoBlobLine;
  slots[op::dodotno] = DoDot;
  // The gunsight run found by the marker, drawn again at the end of DrawShape.
  Common3d::gunsightHook = DrawGunsight;
}

}  // namespace shape_interp
