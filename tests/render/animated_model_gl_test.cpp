// The sample character drawn on a real OpenGL device at full left and full right rudder,
// against two committed pictures. ZV_WRITE_GOLDEN=1 writes the pictures instead of comparing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/gl_display.h"
#include "core/settings_file.h"
#include "platform/os/paths.h"
#include "render/animated_model.h"
#include "sample_character.h"
#include "support/present_params.h"
#include "support/temp_folder.h"

namespace {

using namespace gfx;

constexpr UINT kModelWidth = 64;
constexpr UINT kModelHeight = 64;
constexpr uint32_t kModelBackground = 0x00203040;

// Writes the pixels as a plain-text PPM, one picture row per line, so a changed picture can be
// read in a diff. The top byte is dropped: the background 0x00203040 becomes "32 48 64".
std::string ModelPpm(const std::vector<uint32_t>& rgb) {
  std::string text =
      "P3\n" + std::to_string(kModelWidth) + " " + std::to_string(kModelHeight) + "\n255\n";
  for (UINT y = 0; y < kModelHeight; ++y) {
    for (UINT x = 0; x < kModelWidth; ++x) {
      const uint32_t p = rgb[y * kModelWidth + x];
      text += std::to_string(p >> 16 & 0xFF) + " " + std::to_string(p >> 8 & 0xFF) + " " +
              std::to_string(p & 0xFF) + (x + 1 < kModelWidth ? "  " : "\n");
    }
  }
  return text;
}

// Reads back what ModelPpm writes. A wrong header, another size or too few numbers gives an empty
// vector, which the size check in ExpectPicture then reports.
std::vector<uint32_t> ModelFromPpm(const std::string& text) {
  std::istringstream in(text);
  std::string magic;
  UINT w = 0, h = 0;
  int max = 0;
  in >> magic >> w >> h >> max;
  if (magic != "P3" || w != kModelWidth || h != kModelHeight || max != 255) return {};
  std::vector<uint32_t> rgb(size_t{w} * h);
  for (uint32_t& p : rgb) {
    int r = 0, g = 0, b = 0;
    if (!(in >> r >> g >> b)) return {};
    p = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  }
  return rgb;
}

// Owns a headless window and device, and draws the sample character into it. DrawAt sets the
// scene, draws one frame and returns its pixels as 0x00RRGGBB; ExpectPicture compares such a frame
// with a stored picture or, on request, writes it.
class AnimatedModelGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write(mkdata::kSampleCharacterPath, mkdata::SampleCharacterText());
    platform::os::SetDataRoot(tree_.path());
    // The draws' debug lines go to the tree's log, not the working folder's.
    SetSettingsFolder(tree_.path());
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    // A fatal failure here skips the test body but TearDown still runs, which is why TearDown
    // checks both pointers for null.
    ASSERT_NE(d3d_, nullptr) << "no OpenGL context on this machine";
    window_ = CreateHeadlessWindow(kModelWidth, kModelHeight);
    D3DPRESENT_PARAMETERS p = testsupport::HeadlessPresentParams(kModelWidth, kModelHeight);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_.get(),
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
              D3D_OK);
  }

  void TearDown() override {
    // The models go before their device.
    animated_models::DestroyAll();
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }

  // The scene the frame drawer leaves: a camera 14 units in front of the character (which the
  // placement turns to face it), a perspective of 60 degrees, a sun from the upper left.
  void SetScene() {
    D3DMATRIX view = AnimIdentity();
    // Looking along -z from (0, 2.5, 14): x runs to -x, z to -z.
    view.m[0][0] = -1;
    // Negating both x and z is a half turn about the y axis. Negating only one would mirror the
    // scene and reverse the winding of its triangles.
    view.m[2][2] = -1;
    // The last row moves the camera to the origin: (0, 2.5, 14) becomes (0, 2.5 - 2.5, -14 + 14),
    // and the world's origin ends up at depth 14.
    view.m[3][1] = -2.5f;
    view.m[3][2] = 14;
    device_->SetTransform(D3DTS_VIEW, &view);
    D3DMATRIX projection{};
    const float zn = 1, zf = 100;
    // 0.5236 is 30 degrees in radians, half the field of view, so the scale is about 1.732. The
    // target is square, so both axes share it.
    const float scale = 1.0f / std::tan(0.5236f);
    projection.m[0][0] = scale;
    projection.m[1][1] = scale;
    // Together with m[3][2] this maps depth 1 to 0 and depth 100 to 1 after the division by w;
    // m[2][3] is what copies the depth into w.
    projection.m[2][2] = zf / (zf - zn);
    projection.m[2][3] = 1;
    projection.m[3][2] = -zn * zf / (zf - zn);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_LIGHTING, 1);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1, 1, 1, 1};
    sun.Direction = {0.5f, -0.5f, -0.7f};
    device_->SetLight(0, &sun);
    device_->LightEnable(0, 1);
  }

  // Returns a value, so it has to use EXPECT: gtest's ASSERT macros only work in functions
  // returning void.
  std::vector<uint32_t> DrawAt(int32_t rudder) {
    SetScene();
    EXPECT_EQ(
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kModelBackground, 1.0f, 0),
        D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    // The rudder is a global rather than an argument of the draw, so it has to be set before
    // DrawAnimatedModel is called.
    animated_models::g_rudderValue = rudder;
    const D3DMATRIX world = AnimIdentity();
    DrawAnimatedModel(0, device_, &world);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    return ReadBack();
  }

  // Copies the render target into packed pixels. The result is empty if there is no surface or it
  // can't be locked. GetRenderTarget hands out a reference, which the Release at the end gives
  // back.
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels;
    Surface* surface = nullptr;
    EXPECT_EQ(device_->GetRenderTarget(0, &surface), D3D_OK);
    if (surface == nullptr) return pixels;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (locked.pBits != nullptr) {
      pixels.resize(size_t{kModelWidth} * kModelHeight);
      for (UINT y = 0; y < kModelHeight; ++y) {
        // Rows are stepped by Pitch, in bytes, because a locked row may be longer than the 64 * 4
        // bytes of its pixels.
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
        for (UINT x = 0; x < kModelWidth; ++x) {
          const uint8_t* px = row + x * 4;  // B, G, R, A
          // Alpha is left out, so an untouched pixel equals kModelBackground exactly.
          pixels[y * kModelWidth + x] = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
        }
      }
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }

  void ExpectPicture(const std::vector<uint32_t>& got, const std::string& name) {
    const std::string path = std::string(ZV_RENDER_FIXTURES) + "/" + name;
    // In writing mode nothing is compared, so the picture is simply replaced by what was drawn.
    if (std::getenv("ZV_WRITE_GOLDEN") != nullptr) {
      std::ofstream(path) << ModelPpm(got);
      return;
    }
    const std::vector<uint32_t> want = ModelFromPpm(testsupport::ReadFile(path));
    // Must stop the comparison, since the loop below indexes both vectors by the size of one.
    ASSERT_EQ(want.size(), got.size()) << path;
    int differing = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = int(want[i] >> shift & 0xFF) - int(got[i] >> shift & 0xFF);
        // Each channel may be off by up to 3 levels, to allow for small rounding differences: 100
        // against 103 passes, 100 against 104 doesn't. The break counts a pixel once however many
        // of its channels differ.
        if (d > 3 || d < -3) {
          ++differing;
          break;
        }
      }
    }
    EXPECT_EQ(differing, 0) << name;
  }

  // The mean column of the arm's (blue) pixels; -1 for none.
  static double ArmColumn(const std::vector<uint32_t>& pixels) {
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      const int r = p >> 16 & 0xFF, b = p & 0xFF;
      // Blue has to be both bright and more than twice the red. A pixel with red 30 and blue 120
      // counts, while one with red 200 and blue 20 doesn't.
      if (b > 80 && b > 2 * r && p != kModelBackground) {
        sum += static_cast<double>(i % kModelWidth);
        ++count;
      }
    }
    return count > 0 ? sum / count : -1;
  }

  testsupport::TempFolder tree_;
  Direct3D* d3d_ = nullptr;
  // Destroyed with the fixture, after TearDown has released the device that was created on this
  // window.
  std::unique_ptr<Window> window_;
  Device* device_ = nullptr;
};

TEST_F(AnimatedModelGlTest, TheSampleCharacterAtFullLeftAndRightRudderDrawsAsItsPictures) {
  // The model must get index 0, because the draws below ask for it by that number.
  ASSERT_EQ(AddAnimatedModel(mkdata::kSampleCharacterName, device_), 0);
  ASSERT_EQ(animated_models::Entry(0)->model->loaded, 1);
  const D3DMATRIX world = AnimIdentity();
  // Uses up the first kSkippedDraws draws, so that neither picture is taken from one of them.
  for (int i = 0; i < animated_models::kSkippedDraws; ++i) DrawAnimatedModel(0, device_, &world);

  const std::vector<uint32_t> left = DrawAt(-122);
  const std::vector<uint32_t> right = DrawAt(122);
  ASSERT_EQ(left.size(), right.size());
  // The body stands in the middle; the arm leans one way, then the other.
  const uint32_t centre = left[(kModelHeight / 2 + 4) * kModelWidth + kModelWidth / 2];
  // The sampled pixel is column 32, row 36, four rows below the middle.
  EXPECT_NE(centre, kModelBackground);
  EXPECT_GT(centre >> 16 & 0xFF, centre & 0xFF) << "the body is red";
  const double leftArm = ArmColumn(left), rightArm = ArmColumn(right);
  // ArmColumn gives -1 when no arm is found. Without these two checks, an arm missing from one
  // picture could pass as a large shift.
  ASSERT_GE(leftArm, 0);
  ASSERT_GE(rightArm, 0);
  // More than 3 columns apart shows that the rudder really moves the arm. This holds in writing
  // mode too, where ExpectPicture compares nothing.
  EXPECT_GT(std::fabs(leftArm - rightArm), 3.0);
  ExpectPicture(left, "animated_model_left.ppm");
  ExpectPicture(right, "animated_model_right.ppm");
}

}  // namespace
