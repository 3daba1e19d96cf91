// The environment cube pass on a real OpenGL device: it draws on every 64th call only, makes its
// cube target once, turns the view to each face and gives the view, the render target and the
// projection back.

#include <gtest/gtest.h>

#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "frame/frame_internal.h"
#include "platform/gfx/d3d9_device.h"
#include "render/render_camera.h"
#include "render/support/lib3d_gl_fixture.h"
#include "world/campaign_hooks.h"

namespace {

class EnvironmentCubeTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    Lib3DGlTest::SetUp();
    view_.viewer.hdg = static_cast<Angles>(0x1234);
    view_.viewer.pitch = static_cast<Angles>(0x0100);
    view_.viewer.roll = static_cast<Angles>(0x0200);
  }
  void TearDown() override {
    frame::ResetMirrorForTests();
    Lib3DGlTest::TearDown();
  }
  void Calls(int n) {
    for (int i = 0; i < n; ++i) Draw_3d.RenderEnvironmentCube(&view_, nullptr);
  }
  ViewPoint view_{nullptr, nullptr};
};

TEST_F(EnvironmentCubeTest, EverySixtyFourthCallDrawsTheSixFacesAndPutsEverythingBack) {
  gfx::Surface* before = nullptr;
  ASSERT_EQ(r_->Device()->GetRenderTarget(0, &before), gfx::D3D_OK);
  Calls(63);
  EXPECT_EQ(frame::EnvironmentCube().texture, nullptr);
  EXPECT_EQ(frame::EnvironmentCube().facesDrawn, 0u);
  Calls(1);
  ASSERT_NE(frame::EnvironmentCube().texture, nullptr);
  EXPECT_NE(frame::EnvironmentCube().depth, nullptr);
  EXPECT_EQ(frame::EnvironmentCube().facesDrawn, 6u);
  gfx::Surface* after = nullptr;
  ASSERT_EQ(r_->Device()->GetRenderTarget(0, &after), gfx::D3D_OK);
  EXPECT_EQ(after, before);
  before->Release();
  after->Release();
  EXPECT_EQ(static_cast<UWord>(view_.viewer.hdg), 0x1234);
  EXPECT_EQ(static_cast<UWord>(view_.viewer.pitch), 0x0100);
  EXPECT_EQ(static_cast<UWord>(view_.viewer.roll), 0x0200);
  EXPECT_EQ(g_projectionNoAdjust, 1);
  // The target is made once.
  const gfx::CubeTexture* cube = frame::EnvironmentCube().texture;
  Calls(64);
  EXPECT_EQ(frame::EnvironmentCube().texture, cube);
  EXPECT_EQ(frame::EnvironmentCube().facesDrawn, 12u);
}

TEST_F(EnvironmentCubeTest, OptionBit20KeepsTheCubeUndrawn) {
  CampaignHooks campaign = GetCampaignHooks();
  campaign.optionBit = [](int bit) { return bit == 20; };
  SetCampaignHooks(campaign);
  Calls(128);
  EXPECT_EQ(frame::EnvironmentCube().texture, nullptr);
  EXPECT_EQ(frame::EnvironmentCube().facesDrawn, 0u);
}

}  // namespace
