// The frame's objects drawn for real: Draw3d::DrawObject on a Lib3D over Mesa's software
// renderer (EGL surfaceless), read back from the back buffer. A sample aircraft's silhouette
// straight ahead of a known camera covers the centre pixel, the corners keep the clear colour,
// and the picture is the same with one raster thread and with two.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/builtin_shape_files.h"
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
  void DrawShapeAhead(ShapeNum shape, float depth, UWord pitch = 0x4000) {
    Draw_3d.ConstructDraw3d();
    Draw_3d.renderer = lib_;
    BeginFrame();
    const float nearZ = 10.0f, farZ = 100000.0f;
    Draw_3d.camera.SetPerspective(1.5707964f, static_cast<float>(kWidth) / kHeight, nearZ, farZ);
    Draw_3d.camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});

    ThreeDObject object;
    object.shape = shape;
    object.kind = ThreeDObject::KIND_ROTATED;
    object.position[2] = depth;
    object.distance = depth;
    object.radius = builtin_shapes::GetShapeData(shape)->size * 16.0f;
    // A quarter turn of pitch (either way) stands the shape up, its top or underside facing the
    // camera.
    object.pitch = pitch;
    anim_.assign(8, 0);
    object.animData = anim_.data();
    object.animSize = static_cast<SLong>(anim_.size());
    Draw_3d.DrawObject(object, 1.0f);
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  }

  // Opens a frame on the fixture's palettes, camera and clear colour, with identity stacks.
  void BeginFrame() {
    // The library keeps the block, not a copy: it lives as long as the fixture.
    palettes_.resize(768 * 8);
    for (size_t i = 0; i < palettes_.size(); ++i) palettes_[i] = kPaletteRgb[i % 3];
    ASSERT_EQ(lib_->SetPalettes(palettes_.data()), CLib3D::kOk);
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    const UWord fov = 16384;
    const float nearZ = 10.0f, farZ = 100000.0f;
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
    ASSERT_EQ(lib_->ClearTarget(kClear), CLib3D::kOk);
  }

  // The number of columns from the leftmost to the rightmost drawn pixel (0: nothing drawn).
  int DrawnWidth() {
    int left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (Pixel(x, y) == kClear) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    return right < left ? 0 : right - left + 1;
  }

  std::string Picture() {
    std::ostringstream out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) out << std::hex << Pixel(x, y) << ' ';
    }
    return out.str();
  }

  std::vector<UByte> palettes_;
  std::vector<UByte> anim_;
};

constexpr ULong kPalette = (ULong{kPaletteRgb[0]} << 16) | (kPaletteRgb[1] << 8) | kPaletteRgb[2];

// True when every channel of a and b differs by less than `step`.
bool Near(uint32_t a, uint32_t b, int step) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) >= step) return false;
  }
  return true;
}

// The sample tree's twin-engined aircraft (the wider layout), 0 when it has none.
ShapeNum Twin() {
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    if (builtin_shapes::IsAircraft(shape) && builtin_shapes::GetShapeData(shape)->halfX >= 70) {
      return shape;
    }
  }
  return 0;
}

// The Spitfire's shadow shape: one flat palette colour over its span and length.
ShapeNum Silhouette() {
  return builtin_shapes::ShadowOf(builtin_shapes::FIGHTER_SHAPE);
}

TEST_F(FrameOffscreenTest, TheAircraftCoversTheCentreAndNotTheCorners) {
  ASSERT_NE(Silhouette(), 0);
  DrawShapeAhead(Silhouette(), 1500.0f);
  // The silhouette covers the middle of the picture in its palette colour: its shape lights it
  // with its own lighting instruction, unshaded.
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kPalette);
  for (const auto& corner : {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1},
                             std::pair{kWidth - 1, kHeight - 1}}) {
    EXPECT_EQ(Pixel(corner.first, corner.second), kClear);
  }
  // When a child run asks, the picture goes to its file for the comparison below.
  if (const char* file = std::getenv("ZV_FRAME_PICTURE")) {
    std::ofstream(file) << Picture();
  }
}

// The sample aircraft seen from above and from below at a known depth: the wings span
// span / depth x (half the width) / tan(half the 90-degree field of view) pixels, both of their
// faces draw, and the fuselage in the middle shows the palette colour (the skin is a texture of
// palette indices, kept in a 16-bit format: a channel may be off by less than one 5-bit step).
TEST_F(FrameOffscreenTest, TheSampleAircraftShowTheirTrueSpanAndColour) {
  ASSERT_NE(Twin(), 0);
  struct Case {
    ShapeNum shape;
    float depth;
  };
  const ShapeNum fighter = builtin_shapes::FIGHTER_SHAPE;
  for (const Case& c : {Case{fighter, 1500.0f}, Case{fighter, 3000.0f}, Case{Twin(), 3000.0f},
                        Case{Twin(), 6000.0f}}) {
    for (UWord pitch : {UWord{0x4000}, UWord{0xC000}}) {
      SCOPED_TRACE(testing::Message()
                   << "shape " << c.shape << " depth " << c.depth << " pitch " << pitch);
      DrawShapeAhead(c.shape, c.depth, pitch);
      const float span = 2.0f * builtin_shapes::GetShapeData(c.shape)->halfX * 16.0f;
      const float expected = span / c.depth * (kWidth / 2.0f) / std::tan(0.7853982f);
      EXPECT_NEAR(DrawnWidth(), expected, 1.5f);
      EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kPalette, 8))
          << std::hex << Pixel(kWidth / 2, kHeight / 2);
    }
  }
}

// A shape that sets no lighting of its own draws in the frame's light: a palette polygon in the
// library's base-colour shade mode shows the daylight's base colour times the palette colour.
TEST_F(FrameOffscreenTest, TheFramesDaylightLightsPolygonsOfShapesWithoutLighting) {
  BeginFrame();
  Draw_3d.ConstructDraw3d();
  Draw_3d.renderer = lib_;
  Draw_3d.UpdateTimeOfDay(12 * 3600 * 100);  // noon: the day set's light
  SLong mode = 5;
  lib_->SetShadeMode(&mode);
  Material material;
  material.SetColour(7);
  const SLong count = 4;
  PolyVertex* v = lib_->BeginPoly(&material, &count);
  ASSERT_NE(v, nullptr);
  const float corners[4][2] = {{-50.0f, 50.0f}, {50.0f, 50.0f}, {50.0f, -50.0f}, {-50.0f, -50.0f}};
  for (int i = 0; i < 4; ++i) {
    v[i] = PolyVertex{};
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = 100.0f;
  }
  lib_->EndPoly();
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  // The base 0x606060 times 0x30C050, channel by channel, rounded up.
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0x12481Eu);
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
