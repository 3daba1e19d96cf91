// The Renderer's matrix stacks and its camera copy, which need no device.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/render_math.h"
#include "render/renderer.h"

namespace {

gfx::D3DMATRIX Translation(float x, float y, float z) {
  gfx::D3DMATRIX m = render::IdentityMatrix();
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

bool Same(const gfx::D3DMATRIX* a, const gfx::D3DMATRIX& b) {
  return std::memcmp(a, &b, sizeof b) == 0;
}

TEST(RendererMatrixTest, SetCameraLoadsProjectionAndViewANullCameraChangesNothing) {
  auto r = std::make_unique<Renderer>();
  RenderCamera camera;
  camera.SetPerspective(1.5707964f, 4.0f / 3.0f, 1.0f, 1000.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, -10.0f});
  r->SetCamera(&camera);
  const gfx::D3DMATRIX* projection = r->GetMatrix(0);
  const gfx::D3DMATRIX* view = r->GetMatrix(1);
  EXPECT_TRUE(Same(projection, camera.projection));
  EXPECT_TRUE(Same(view, camera.view));
  EXPECT_EQ(r->Camera().CompareKey(camera), 0);

  r->SetCamera(nullptr);
  EXPECT_EQ(r->GetMatrix(0), projection);
  EXPECT_EQ(r->GetMatrix(1), view);
  EXPECT_EQ(r->Camera().CompareKey(camera), 0);

  // The kept copy is loaded again after the stacks were emptied.
  r->ResetRenderer();
  EXPECT_EQ(r->GetMatrix(0), &render::IdentityMatrix());
  r->ReloadCamera();
  EXPECT_TRUE(Same(r->GetMatrix(0), camera.projection));
  EXPECT_TRUE(Same(r->GetMatrix(1), camera.view));
  EXPECT_EQ(r->SortFlag(), 1);
}

TEST(RendererMatrixTest, ViewDepthUsesTheCurrentObjectAndViewerMatrices) {
  auto r = std::make_unique<Renderer>();
  RenderCamera camera;
  camera.SetPerspective(1.5707964f, 1.0f, 1.0f, 1000.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, -10.0f});
  r->SetCamera(&camera);
  const gfx::D3DMATRIX object = Translation(0.0f, 0.0f, 5.0f);
  r->PushMatrix(2);
  r->LoadMatrix(2, &object);
  // The point at the object's origin lies 15 ahead of the eye.
  EXPECT_FLOAT_EQ(r->CurrentViewDepth({0.0f, 0.0f, 0.0f}), 15.0f);
  EXPECT_FLOAT_EQ(r->ViewDepth(camera, {0.0f, 0.0f, 1.0f}), 16.0f);
  gfx::D3DVECTOR p{2.0f, 3.0f, 0.0f};
  r->ViewSpacePoint(camera, p);
  EXPECT_FLOAT_EQ(p.x, 2.0f);
  EXPECT_FLOAT_EQ(p.y, 3.0f);
  EXPECT_FLOAT_EQ(p.z, 15.0f);
  // Popping the object stack brings the identity back: the origin is 10 ahead.
  EXPECT_EQ(r->PopMatrix(2), &render::IdentityMatrix());
  EXPECT_FLOAT_EQ(r->CurrentViewDepth({0.0f, 0.0f, 0.0f}), 10.0f);
  // Stack numbers other than 0 and 1 are the object stack.
  const gfx::D3DMATRIX* loaded = r->LoadIdentity(7);
  EXPECT_EQ(r->GetMatrix(2), loaded);
}

}  // namespace
