// The frame's objects drawn for real: Draw3d::DrawObject on a Lib3D over Mesa's software
// renderer (EGL surfaceless), read back from the back buffer. A sample aircraft's silhouette
// straight ahead of a known camera covers the centre pixel, the corners keep the clear colour,
// and the picture is the same with one raster thread and with two.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/draw3d.h"
#include "render/support/lib3d_gl_fixture.h"

namespace {

// Every palette entry one colour, so that whatever index the shape names shows as it.
constexpr UByte kPaletteRgb[3] = {0x30, 0xC0, 0x50};
constexpr ULong kClear = 0x203040;

class FrameOffscreenTest : public testsupport::Lib3DGlTest {
 protected:
  // One frame: the camera at the origin looking along +z with a 90-degree field of view, the
  // object drawn at `depth` straight ahead, turned to face the camera.
  void DrawShapeAhead(ShapeNum shape, float depth) {
    std::vector<UByte> palettes(768 * 8);
    for (size_t i = 0; i < palettes.size(); ++i) palettes[i] = kPaletteRgb[i % 3];
    ASSERT_EQ(lib_->SetPalettes(palettes.data()), CLib3D::kOk);
    Draw_3d.ConstructDraw3d();
    Draw_3d.renderer = lib_;
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    const UWord fov = 16384;
    const float nearZ = 10.0f, farZ = 100000.0f;
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
    ASSERT_EQ(lib_->ClearTarget(kClear), CLib3D::kOk);
    Draw_3d.camera.SetPerspective(1.5707964f, static_cast<float>(kWidth) / kHeight, nearZ, farZ);
    Draw_3d.camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});

    ThreeDObject object;
    object.shape = shape;
    object.kind = ThreeDObject::KIND_ROTATED;
    object.position[2] = depth;
    object.distance = depth;
    object.radius = builtin_shapes::GetShapeData(shape)->size * 16.0f;
    // A quarter turn of pitch stands the flat silhouette up, facing the camera.
    object.pitch = 0x4000;
    anim_.assign(8, 0);
    object.animData = anim_.data();
    object.animSize = static_cast<SLong>(anim_.size());
    Draw_3d.DrawObject(object, 1.0f);
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  }

  std::string Picture() {
    std::ostringstream out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) out << std::hex << Pixel(x, y) << ' ';
    }
    return out.str();
  }

  std::vector<UByte> anim_;
};

// The Spitfire's shadow shape: one flat palette colour over its span and length.
ShapeNum Silhouette() {
  return builtin_shapes::ShadowOf(builtin_shapes::FIGHTER_SHAPE);
}

TEST_F(FrameOffscreenTest, TheAircraftCoversTheCentreAndNotTheCorners) {
  ASSERT_NE(Silhouette(), 0);
  DrawShapeAhead(Silhouette(), 1500.0f);
  const uint32_t centre = Pixel(kWidth / 2, kHeight / 2);
  // Something of the aircraft covers the middle of the picture.
  EXPECT_NE(centre, kClear);
  for (const auto& corner : {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1},
                             std::pair{kWidth - 1, kHeight - 1}}) {
    EXPECT_EQ(Pixel(corner.first, corner.second), kClear);
  }
  // When a child run asks, the picture goes to its file for the comparison below.
  if (const char* file = std::getenv("ZV_FRAME_PICTURE")) {
    std::ofstream(file) << Picture();
  }
}

// The same frame in two child processes, one raster thread and two: the pictures agree.
TEST(FrameOffscreenThreads, OneAndTwoRasterThreadsDrawTheSamePicture) {
  if (std::getenv("ZV_FRAME_PICTURE") != nullptr) GTEST_SKIP() << "a child run";
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  testsupport::TempFolder folder("zv_frame_threads");
  std::string pictures[2];
  for (int threads = 1; threads <= 2; ++threads) {
    std::string file = folder.path();
    file.append("/picture").append(std::to_string(threads)).append(".txt");
    // Appended piece by piece: the release compiler misreads a long chain of concatenations.
    std::string command = "LP_NUM_THREADS=";
    command.append(std::to_string(threads)).append(" ZV_FRAME_PICTURE='").append(file);
    command.append("' '").append(self).append("' --gtest_filter=");
    command.append("FrameOffscreenTest.TheAircraftCoversTheCentreAndNotTheCorners >'");
    command.append(file).append(".log' 2>&1");
    ASSERT_EQ(std::system(command.c_str()), 0) << testsupport::ReadFile(file + ".log");
    pictures[threads - 1] = testsupport::ReadFile(file);
    ASSERT_FALSE(pictures[threads - 1].empty());
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

}  // namespace
