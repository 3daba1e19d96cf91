// The 3D library's frame on a real OpenGL device: scenes on the back buffer and on texture
// targets, clears, presents.
#include <gtest/gtest.h>

#include "render/lib3d_object.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"

namespace {

using Lib3DFrameGlTest = testsupport::Lib3DGlTest;

TEST_F(Lib3DFrameGlTest, OpensAFrameClearsAndPresents) {
  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  EXPECT_TRUE(lib_->SceneOpen());
  EXPECT_EQ(lib_->ClearTarget(0x00204080), CLib3D::kOk);
  EXPECT_EQ(lib_->ClearScreen(), CLib3D::kOk);
  EXPECT_EQ(lib_->EndScene(), CLib3D::kOk);
  EXPECT_FALSE(lib_->SceneOpen());
  EXPECT_EQ(Pixel(0, 0), 0x204080u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x204080u);
  EXPECT_EQ(lib_->ScreenSwap(), CLib3D::kOk);
  EXPECT_FALSE(DeviceLostFlag.load());
}

}  // namespace
