// The 3D library's projection against a real device: a point drawn through the Renderer's own 3D
// path with the library's projection, viewer and object matrices lights the pixel that
// ProjectPoint names; the fog table follows SetViewer in an open scene.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/lib3d_object.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "support/lib3d_gl_fixture.h"

// Named, as the test files of this program share one translation unit.
namespace lib3d_transform_gl_test {
namespace {

constexpr SLong kProjection = CLib3D::kProjectionStack;
constexpr SLong kViewer = CLib3D::kViewerStack;
constexpr SLong kObject = CLib3D::kObjectStack;

class Lib3DTransformGlTest : public testsupport::Lib3DGlTest {
 protected:
  // A 60-degree view near 1, far 1000, the viewer turned and moved, the object turned, scaled
  // and moved: every matrix has work to do.
  void SetUpView() {
    for (SLong s : {kProjection, kViewer, kObject}) ASSERT_EQ(lib_->LoadIdentity(&s), CLib3D::kOk);
    const UWord fov = 10923;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
    SLong viewer = kViewer;
    SLong object = kObject;
    const SLong y = 1;
    const SLong z = 2;
    const UWord viewerTurn = 1500;
    const UWord objectTurn = 7000;
    const float eye[3] = {3.0f, -2.0f, 4.0f};
    const float place[3] = {-1.0f, 0.5f, 6.0f};
    const float size = 0.5f;
    ASSERT_EQ(lib_->Rotate(&viewer, &y, &viewerTurn), CLib3D::kOk);
    ASSERT_EQ(lib_->Translate(&viewer, eye), CLib3D::kOk);
    ASSERT_EQ(lib_->Rotate(&object, &z, &objectTurn), CLib3D::kOk);
    ASSERT_EQ(lib_->ScaleUniform(&object, &size), CLib3D::kOk);
    ASSERT_EQ(lib_->Translate(&object, place), CLib3D::kOk);
  }

  // Draws a small white square about an object point through the Renderer's 3D path with the
  // library's three top matrices, on black.
  void DrawMark(const float p[3], float halfSize) {
    r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
    r_->LoadMatrix(kProjection, &lib_->StackTop(kProjection));
    r_->LoadMatrix(kViewer, &lib_->StackTop(kViewer));
    r_->LoadMatrix(kObject, &lib_->StackTop(kObject));
    r_->SetVertexFlags(VertexFlags::kNoTexture | VertexFlags::kNoFog);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    RenderVertex quad[4];
    for (int i = 0; i < 4; ++i) {
      quad[i].Clear();
      quad[i].x = p[0] + corners[i][0] * halfSize;
      quad[i].y = p[1] + corners[i][1] * halfSize;
      quad[i].z = p[2];
      quad[i].r = quad[i].g = quad[i].b = quad[i].a = 1.0f;
    }
    r_->DrawPolygon(quad, 4, 0.0f);
    // And wound the other way, whichever way the object's turn leaves it facing.
    RenderVertex back[4] = {quad[3], quad[2], quad[1], quad[0]};
    r_->DrawPolygon(back, 4, 0.0f);
  }

  // The centre of the lit pixels (x + 0.5, y + 0.5), and how many there are.
  int LitCentre(float* x, float* y) {
    int count = 0;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        if ((Pixel(px, py) & 0xFF) < 128) continue;
        ++count;
        sumX += static_cast<float>(px) + 0.5f;
        sumY += static_cast<float>(py) + 0.5f;
      }
    }
    if (count > 0) {
      *x = sumX / static_cast<float>(count);
      *y = sumY / static_cast<float>(count);
    }
    return count;
  }
};

TEST_F(Lib3DTransformGlTest, ADrawnPointLightsThePixelProjectPointNames) {
  // Object points spread over the picture, the centre and towards each corner.
  const float points[][3] = {
      {0.0f, 0.0f, 0.0f},  {3.0f, 1.5f, -2.0f},   {-4.0f, 2.0f, 3.0f},
      {2.0f, -3.0f, 4.0f}, {-2.5f, -2.0f, -1.0f},
  };
  for (const auto& p : points) {
    const std::string what = "point (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                             std::to_string(p[2]) + ")";
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    SetUpView();
    float sx = -1.0f;
    float sy = -1.0f;
    float sz = -1.0f;
    float pixelsPerUnit = 0.0f;
    ASSERT_EQ(lib_->ProjectPoint(p, &sx, &sy, &sz, &pixelsPerUnit), CLib3D::kOk);
    ASSERT_GT(pixelsPerUnit, 0.0f) << what;
    // A mark about 1.5 pixels across: pixels per object unit is that of view units times the
    // object's scale of 0.5.
    DrawMark(p, 0.75f / (pixelsPerUnit * 0.5f));
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);

    ASSERT_GE(sx, 0.0f) << what;
    ASSERT_LT(sx, static_cast<float>(kWidth)) << what;
    ASSERT_GE(sy, 0.0f) << what;
    ASSERT_LT(sy, static_cast<float>(kHeight)) << what;
    float litX = 0.0f;
    float litY = 0.0f;
    const int lit = LitCentre(&litX, &litY);
    ASSERT_GT(lit, 0) << what << " drew nothing";
    EXPECT_LE(lit, 9) << what;
    EXPECT_NEAR(litX, sx, 1.0f) << what;
    EXPECT_NEAR(litY, sy, 1.0f) << what;
    // Clip z between near (0) and far (0.9996 w).
    EXPECT_GT(sz, 0.0f) << what;
  }
}

TEST_F(Lib3DTransformGlTest, ProjectPointMapsTheViewOntoTheViewport) {
  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  for (SLong s : {kProjection, kViewer, kObject}) ASSERT_EQ(lib_->LoadIdentity(&s), CLib3D::kOk);
  const UWord fov = 16384;  // 90 degrees: x/z of 1 at the right edge
  const float aspect = 1.0f;
  const float nearZ = 1.0f;
  const float farZ = 1000.0f;
  ASSERT_EQ(lib_->SetViewerTarget(&fov, &aspect, &nearZ, &farZ, 0), CLib3D::kOk);
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  ASSERT_EQ(lib_->GetViewport(&scaleX, &scaleY, &centreX, &centreY), CLib3D::kOk);
  ASSERT_EQ(scaleX, kWidth / 2);
  ASSERT_EQ(scaleY, -(kHeight / 2));

  struct Case {
    float x, y, z;
    float sx, sy;
  };
  const Case cases[] = {
      {0, 0, 10, centreX, centreY},
      {10, 0, 10, centreX + scaleX, centreY},  // right edge
      {0, 10, 10, centreX, centreY + scaleY},  // top edge (screen y runs down)
      {-5, -5, 20, centreX - scaleX / 4, centreY - scaleY / 4},
  };
  for (const Case& c : cases) {
    const float p[3] = {c.x, c.y, c.z};
    float sx = 0.0f;
    float sy = 0.0f;
    float sz = 0.0f;
    float perUnit = 0.0f;
    ASSERT_EQ(lib_->ProjectPoint(p, &sx, &sy, &sz, &perUnit), CLib3D::kOk);
    EXPECT_NEAR(sx, c.sx, 1e-3f);
    EXPECT_NEAR(sy, c.sy, 1e-3f);
    EXPECT_NEAR(perUnit, scaleX / c.z, 1e-5f);
    // The scale pointer may be null.
    float sx2 = 0.0f;
    float sy2 = 0.0f;
    float sz2 = 0.0f;
    ASSERT_EQ(lib_->ProjectPoint(p, &sx2, &sy2, &sz2, nullptr), CLib3D::kOk);
    EXPECT_EQ(sx2, sx);
    EXPECT_EQ(sz2, sz);
  }
  // A point in the eye's plane (w exactly 0) is divided by 1e-6, not by 0.
  const float inPlane[3] = {1.0f, 0.0f, 0.0f};
  float sx = 0.0f;
  float sy = 0.0f;
  float sz = 0.0f;
  ASSERT_EQ(lib_->ProjectPoint(inPlane, &sx, &sy, &sz, nullptr), CLib3D::kOk);
  EXPECT_TRUE(std::isfinite(sx));
  EXPECT_NEAR(sx, centreX + scaleX * 1e6f, scaleX * 1e6f * 1e-5f);
  EXPECT_EQ(sy, centreY);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
}

// In an open scene SetViewer builds the fog table from the depth scales when the fog range
// changes, and a vertex's fog byte reads the table at its share of the far distance. The
// Renderer's projection follows SetViewer in either case.
TEST_F(Lib3DTransformGlTest, SetViewerInASceneBuildsTheFogTableAndLoadsTheProjection) {
  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  for (SLong s : {kProjection, kViewer, kObject}) ASSERT_EQ(lib_->LoadIdentity(&s), CLib3D::kOk);
  const float start = 0.5f;
  const float end = 1.0f;
  lib_->SetDepthScales(&start, &end);
  const UWord fov = 16384;
  const float nearZ = 1.0f;
  float farZ = 1000.0f;
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_fogTable[100], 255);
  EXPECT_EQ(lib3d::g_fogTable[767], 127);
  EXPECT_EQ(lib3d::g_fogTable[1023], 0);
  // The Renderer draws with the same projection, also in the frame whose fog range changed.
  const gfx::D3DMATRIX* loaded = r_->GetMatrix(kProjection);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(std::memcmp(loaded, &lib_->StackTop(kProjection), sizeof(gfx::D3DMATRIX)), 0);

  // View depth 100 of 1000: entry round(100 x 1023 / 1000) = 102, no fog; 750: entry 767.
  EXPECT_EQ(lib_->FogByte(100.0f), 255);
  EXPECT_EQ(lib_->FogByte(750.0f), lib3d::g_fogTable[767]);
  EXPECT_EQ(lib_->FogByte(1000.0f), 0);

  // A new far distance moves the fog with it: 750 of 2000 is before the ramp.
  farZ = 2000.0f;
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  EXPECT_EQ(lib_->FogByte(750.0f), 255);
  EXPECT_EQ(lib_->FogByte(1500.0f), lib3d::g_fogTable[767]);
  loaded = r_->GetMatrix(kProjection);
  EXPECT_EQ(std::memcmp(loaded, &lib_->StackTop(kProjection), sizeof(gfx::D3DMATRIX)), 0);

  // Keep-fog leaves the table and the fog range alone.
  const float otherStart = 0.1f;
  lib_->SetDepthScales(&otherStart, &end);
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 1), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_fogTable[100], 255);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
}

}  // namespace
}  // namespace lib3d_transform_gl_test
