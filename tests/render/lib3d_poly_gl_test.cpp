// The polygon pipeline on a real OpenGL device: what reaches the Renderer's render lists from
// BeginPoly/EndPoly (rejected, clipped, split, translucent, screen-space polygons), and a
// triangle drawn through the library against the same triangle through the Renderer's own 3D
// path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/lib3d_object.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"

namespace lib3d_poly_gl_test {
namespace {

struct Point {
  float x, y, z;
};

class PolyGlTest : public testsupport::Lib3DGlTest {
 protected:
  // A frame on the back buffer with identity object and viewer matrices and a 90-degree
  // projection, near 1, far 1000: clip x is the view x, clip y the view y times the aspect
  // (4/3), w the view depth.
  void Begin() {
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    const UWord fov = 16384;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
    SLong mode = 2;  // the caller's colours
    lib_->SetShadeMode(&mode);
    ASSERT_EQ(lib_->SetMaterial(&untextured_, 1), CLib3D::kOk);
  }

  // An untextured material as the 3D engine makes one: palette colour 0.
  static Material Untextured() {
    Material m;
    m.colourWord = Material::kPaletteColour;
    return m;
  }
  const Material untextured_ = Untextured();

  // Opens a polygon, fills positions, a colour and float texels (u = index, v = 10 * index;
  // an untextured polygon keeps them as given), and closes it. The record stays readable.
  PolyRecord* Draw(const std::vector<Point>& points, bool fan = false) {
    const SLong n = static_cast<SLong>(points.size());
    PolyVertex* v = fan ? lib_->BeginPoly2NoMat(&n) : lib_->BeginPolyNoMat(&n);
    if (v == nullptr) return nullptr;
    for (SLong i = 0; i < n; ++i) {
      v[i] = PolyVertex{};
      v[i].x = points[i].x;
      v[i].y = points[i].y;
      v[i].z = points[i].z;
      v[i].diffuse = 0xFF20C040;
      v[i].fu = static_cast<float>(i);
      v[i].fv = 10.0f * static_cast<float>(i);
    }
    PolyRecord* poly = lib_->CurrentPolygon();
    EXPECT_EQ(fan ? lib_->EndPoly2() : lib_->EndPoly(), CLib3D::kOk);
    return poly;
  }

  int QueuedEntries() {
    int entries = 0;
    for (int i = 0; i < Renderer::kRenderListCount; ++i) entries += r_->List(i).EntryCount();
    return entries;
  }

  // The vertex counts of the entries of a list, oldest first.
  std::vector<uint32_t> EntryCounts(int list) {
    std::vector<uint32_t> counts;
    for (RenderEntry* e = r_->List(list).Head(); e != nullptr; e = e->next) {
      counts.insert(counts.begin(), e->vertexCount);
    }
    return counts;
  }

  static std::vector<const PolyVertex*> Ring(const PolyRecord& poly) {
    std::vector<const PolyVertex*> ring;
    const PolyVertex* v = poly.first;
    for (int i = 0; i < poly.count; ++i, v = v->next) ring.push_back(v);
    return ring;
  }
};

TEST_F(PolyGlTest, ATriangleWhollyLeftOfTheViewQueuesNothing) {
  Begin();
  const void* mark = lib_->Arena()->Mark();
  Draw({{-50, 0, 10}, {-40, 1, 10}, {-45, -1, 10}});
  EXPECT_EQ(QueuedEntries(), 0);
  EXPECT_EQ(lib_->Arena()->Mark(), mark);  // the rejected polygon's memory went back
  // The same triangle moved into view is queued.
  Draw({{-5, 0, 10}, {4, 1, 10}, {-1, -1, 10}});
  EXPECT_EQ(EntryCounts(kListOpaque), std::vector<uint32_t>{3});
  lib_->EndScene();
}

TEST_F(PolyGlTest, CrossingTheNearPlaneAddsAVertexPerCrossingAtTheNearDistance) {
  Begin();
  // Vertex 2 lies behind the near plane (depth 0.5): edges 1-2 and 2-0 cross it.
  PolyRecord* poly = Draw({{-1, -1, 10}, {1, -1, 10}, {0.1f, 0.1f, 0.5f}});
  ASSERT_NE(poly, nullptr);
  const std::vector<const PolyVertex*> ring = Ring(*poly);
  ASSERT_EQ(ring.size(), 4u);
  int made = 0;
  const float t = (1.0f - 10.0f) / (0.5f - 10.0f);  // from the inside vertex at depth 10
  for (const PolyVertex* v : ring) {
    if (v->w == 10.0f) continue;
    ++made;
    EXPECT_FLOAT_EQ(v->w, lib_->NearClip());
    EXPECT_FLOAT_EQ(v->z, lib_->NearClipZ());
    EXPECT_EQ(v->code, 0);
    // Texels interpolated from the inside vertex (u = its index) toward vertex 2.
    const float from = v->x > 0.1f ? 1.0f : 0.0f;  // from vertex 1 (x 1) or 0 (x -1)
    EXPECT_NEAR(v->fu, from + (2.0f - from) * t, 1e-5f);
    EXPECT_NEAR(v->fv, 10.0f * (from + (2.0f - from) * t), 1e-4f);
  }
  EXPECT_EQ(made, 2);
  EXPECT_EQ(EntryCounts(kListOpaque), std::vector<uint32_t>{4});
  // Emitted with rhw 1/w: 1 at the near distance.
  int atNear = 0;
  for (int i = 0; i < 4; ++i) atNear += lib3d::g_staging[i].rhw == 1.0f ? 1 : 0;
  EXPECT_EQ(atNear, 2);
  lib_->EndScene();
}

TEST_F(PolyGlTest, EndPoly2SplitsAQuadAcrossTheRightEdgeIntoTwoClippedTriangles) {
  // Vertices 1 and 2 lie right of the view (x > w = 10).
  const std::vector<Point> quad = {
      {-1, -0.5f, 10}, {20, -0.5f, 10}, {20, 0.5f, 10}, {-1, 0.5f, 10}};
  struct Case {
    bool fan;
    std::vector<uint32_t> counts;
  } cases[] = {
      {false, {4}},    // clipped whole: v0, two on the edge, v3
      {true, {3, 4}},  // (v0, v1, v2) keeps v0; (v0, v2, v3) keeps v0 and v3
  };
  for (const Case& c : cases) {
    Begin();
    Draw(quad, c.fan);
    EXPECT_EQ(EntryCounts(kListOpaque), c.counts) << c.fan;
    lib_->EndScene();
  }
  // A quad wholly inside is not split.
  Begin();
  Draw({{-1, -0.5f, 10}, {1, -0.5f, 10}, {1, 0.5f, 10}, {-1, 0.5f, 10}}, true);
  EXPECT_EQ(EntryCounts(kListOpaque), std::vector<uint32_t>{4});
  lib_->EndScene();
}

TEST_F(PolyGlTest, APolygonClippedBelowThreeVerticesDrawsNothing) {
  Begin();
  // Left (code 2), top (4) and top-left (6): no plane has all three outside, yet the triangle
  // passes the view's corner outside it. Clip y is view y times 4/3.
  PolyRecord* poly = Draw({{-30, 3.75f, 10}, {5, 22.5f, 10}, {-30, 22.5f, 10}});
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->codeAnd, 0);
  EXPECT_EQ(poly->count, 0);
  EXPECT_EQ(QueuedEntries(), 0);
  lib_->EndScene();
}

TEST_F(PolyGlTest, TranslucentPolygonsGoToTheSortedListWithAKeyAndOpaqueOnesWithKey0) {
  // A textured material (an 8 x 8 paletted image).
  std::vector<UByte> palettes(768 * 8, 0x80);
  ASSERT_EQ(lib_->SetPalettes(palettes.data()), CLib3D::kOk);
  std::vector<UByte> pixels(64, 3);
  ImageMap image;
  image.width = 8;
  image.height = 8;
  image.pixels = pixels.data();
  image.identity = 0x1234;
  Material textured;
  textured.maps[0] = &image;
  textured.invWidth[0] = 1.0f / 8.0f;
  textured.invHeight[0] = 1.0f / 8.0f;
  textured.mapCount = 1;
  textured.colourWord = 0;
  struct Case {
    SLong alpha;
    bool translucent;
  } cases[] = {{128, true}, {255, false}};
  for (const Case& c : cases) {
    Begin();
    SLong id = kGlobalAlpha;
    SLong alpha = c.alpha;
    ASSERT_EQ(lib_->SetGlobal(&id, &alpha), CLib3D::kOk);
    SLong mode = 1;  // white at the global alpha
    lib_->SetShadeMode(&mode);
    const SLong n = 3;
    PolyVertex* v = lib_->BeginPoly(&textured, &n);
    ASSERT_NE(v, nullptr) << lib3d::g_lastError;
    const Point points[3] = {{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}};
    for (int i = 0; i < 3; ++i) {
      v[i] = PolyVertex{};
      v[i].x = points[i].x;
      v[i].y = points[i].y;
      v[i].z = points[i].z;
      v[i].u = 8 * i;
      v[i].v = 4;
    }
    PolyRecord* poly = lib_->CurrentPolygon();
    ASSERT_EQ(lib_->EndPoly(), CLib3D::kOk);
    // Texels scaled by the map's size.
    EXPECT_FLOAT_EQ(poly->Vertices()[1].fu, 1.0f);
    EXPECT_FLOAT_EQ(poly->Vertices()[1].fv, 0.5f);
    const int list = c.translucent ? kListTransparent : kListOpaque;
    ASSERT_EQ(r_->List(list).EntryCount(), 1) << c.alpha;
    const RenderEntry* entry = r_->List(list).Head();
    if (c.translucent) {
      // The key of the average clip depth: about 100/1000 of the way to the far plane.
      EXPECT_NEAR(static_cast<double>(entry->sortKey),
                  static_cast<double>(Lib3D::SortKey(poly->Vertices()[0].z, 1.0f / 1000.0f, 0.0f)),
                  4096.0);
      EXPECT_GT(entry->sortKey, 0u);
      const auto* staged = static_cast<const ScreenVertex*>(r_->List(list).StagedVertex(1));
      ASSERT_NE(staged, nullptr);
      EXPECT_FLOAT_EQ(staged->u0, 1.0f);
      EXPECT_EQ(staged->diffuse >> 24, 128u);
    } else {
      EXPECT_EQ(entry->sortKey, 0u);
      EXPECT_EQ(r_->List(kListTransparent).EntryCount(), 0);
    }
    EXPECT_NE(entry->flags & VertexFlags::kScreenVertices, 0u);
    lib_->EndScene();
  }
}

TEST_F(PolyGlTest, ScreenSpacePolygonsAreNotDividedAndTakeTheScreenDepth) {
  Begin();
  SLong renderMode = 11;
  ASSERT_EQ(lib_->SetRenderMode(&renderMode), CLib3D::kOk);
  SLong id = kGlobalScreenDepth;
  SLong layer = 3;
  ASSERT_EQ(lib_->SetGlobal(&id, &layer), CLib3D::kOk);
  const float depth = lib_->ScreenDepth();
  EXPECT_FLOAT_EQ(depth, 3.0f * lib_->DepthEpsilon());
  SLong projection = CLib3D::kProjectionStack;
  lib_->LoadIdentity(&projection);  // positions are screen fractions as given
  PolyRecord* poly = Draw({{-0.5f, -0.5f, 7}, {0.5f, -0.5f, 7}, {0.5f, 0.5f, 7}});
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->emitter, 11);
  ASSERT_EQ(EntryCounts(kListOpaque), std::vector<uint32_t>{3});
  const ScreenVertex& s = lib3d::g_staging[2];
  EXPECT_FLOAT_EQ(s.x, kWidth / 2 + (kWidth / 2) * 0.5f);
  EXPECT_FLOAT_EQ(s.y, kHeight / 2 - (kHeight / 2) * 0.5f);
  EXPECT_FLOAT_EQ(s.z, depth);
  EXPECT_FLOAT_EQ(s.rhw, 1.0f - depth);

  // Past the screen extent: clipped on x = K with screen codes.
  const float k = lib_->ScreenExtent();
  poly = Draw({{-0.5f, -0.5f, 7}, {3.0f, -0.5f, 7}, {0.5f, 0.5f, 7}});
  ASSERT_NE(poly, nullptr);
  ASSERT_EQ(poly->count, 4);
  float right = -1.0f;
  for (const PolyVertex* v : Ring(*poly)) right = std::fmax(right, v->x);
  EXPECT_FLOAT_EQ(right, k);
  lib_->EndScene();
}

TEST_F(PolyGlTest, BeginPolyTakes1018VerticesAndRefuses1019) {
  Begin();
  const Material& untextured = untextured_;
  SLong n = 1019;
  lib3d::g_lastError = 0;
  EXPECT_EQ(lib_->BeginPoly(&untextured, &n), nullptr);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kInvalidArg);
  n = 1018;
  PolyVertex* v = lib_->BeginPoly(&untextured, &n);
  ASSERT_NE(v, nullptr);
  // A circle crossing the right edge: clipping keeps it within the staging buffer.
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.14159265358979 * i / n;
    v[i] = PolyVertex{};
    v[i].x = static_cast<float>(8.0 + 5.0 * std::cos(a));
    v[i].y = static_cast<float>(5.0 * std::sin(a));
    v[i].z = 10.0f;
    v[i].diffuse = 0xFFFFFFFF;
  }
  ASSERT_EQ(lib_->EndPoly(), CLib3D::kOk);
  const std::vector<uint32_t> counts = EntryCounts(kListOpaque);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_GT(counts[0], 500u);
  EXPECT_LE(counts[0], static_cast<uint32_t>(lib3d::kStagingVertices));
  lib_->EndScene();
}

class PolyClosedLoopTest : public PolyGlTest {
 protected:
  std::vector<bool> Covered() {
    std::vector<bool> mask(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) mask[y * kWidth + x] = Pixel(x, y) == 0xFF0000u;
    }
    return mask;
  }
  // Every pixel of a has a pixel of b within one pixel.
  bool Within1(const std::vector<bool>& a, const std::vector<bool>& b) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!a[y * kWidth + x]) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy) {
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            near = nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && b[ny * kWidth + nx];
          }
        }
        if (!near) return false;
      }
    }
    return true;
  }
};

TEST_F(PolyClosedLoopTest, ATriangleCoversTheSamePixelsAsThroughTheRenderers3DPath) {
  const Point tri[3] = {{-8, -6, 20}, {-2, 7, 20}, {9, -3, 20}};
  const float offset[3] = {1.0f, -2.0f, 4.0f};  // an object matrix that moves the triangle

  // No fog: the fog table of the next SetViewer is all 255.
  const float fogStart = 1.9f;
  const float fogEnd = 2.0f;
  lib_->SetDepthScales(&fogStart, &fogEnd);

  // Through the library: flat red.
  Begin();
  ASSERT_EQ(lib_->ClearTarget(0), CLib3D::kOk);
  SLong object = CLib3D::kObjectStack;
  lib_->Translate(&object, offset);
  SLong mode = 3;
  lib_->SetShadeMode(&mode);
  const ULong red = 0x00FF0000;
  lib_->SetColour(&red);
  const SLong n = 3;
  PolyVertex* v = lib_->BeginPolyNoMat(&n);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 3; ++i) {
    v[i] = PolyVertex{};
    v[i].x = tri[i].x;
    v[i].y = tri[i].y;
    v[i].z = tri[i].z;
  }
  ASSERT_EQ(lib_->EndPoly(), CLib3D::kOk);
  gfx::D3DMATRIX matrices[3];
  for (int s = 0; s < 3; ++s) matrices[s] = lib_->StackTop(s);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  const std::vector<bool> library = Covered();

  // Through the Renderer's 3D path under the library's matrices.
  Begin();
  ASSERT_EQ(lib_->ClearTarget(0), CLib3D::kOk);
  for (int s = 0; s < 3; ++s) r_->LoadMatrix(s, &matrices[s]);
  r_->SetVertexFlags(VertexFlags::kNoTexture | VertexFlags::kNoFog);
  RenderVertex rv[3];
  for (int i = 0; i < 3; ++i) {
    rv[i].Clear();
    rv[i].x = tri[i].x;
    rv[i].y = tri[i].y;
    rv[i].z = tri[i].z;
    rv[i].r = 1.0f;
    rv[i].a = 1.0f;
  }
  r_->DrawPolygon(rv, 3, 0.0f);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  const std::vector<bool> renderer = Covered();

  int libraryPixels = 0;
  int rendererPixels = 0;
  for (size_t i = 0; i < library.size(); ++i) {
    libraryPixels += library[i] ? 1 : 0;
    rendererPixels += renderer[i] ? 1 : 0;
  }
  EXPECT_GT(libraryPixels, 100);
  EXPECT_GT(rendererPixels, 100);
  EXPECT_TRUE(Within1(library, renderer));
  EXPECT_TRUE(Within1(renderer, library));
}

}  // namespace
}  // namespace lib3d_poly_gl_test
