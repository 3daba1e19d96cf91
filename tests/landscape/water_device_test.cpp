// The water drawn on an OpenGL device (Mesa's software renderer, headless): the sample effect
// compiles, both passes draw the water colour straight below the camera, and an effect that
// does not compile leaves the water off with the warning.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "landscape/water.h"
#include "platform/gfx/gfx_fixture.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/render_camera.h"
#include "sample_weather_layers.h"
#include "support/temp_folder.h"

namespace {

// The message box hook is a lambda without captures, so it stores what it is given in statics.
// These outlive each test, which is why SetUp clears the title: an empty title then means that no
// box was raised.
struct Boxes {
  static inline std::string title;
  static inline std::string text;
};

// Runs each test on the base fixture's device, with a temporary folder as data root, so that a
// test can replace the files Init reads.
class WaterDeviceTest : public gfxtest::DeviceTest {
 protected:
  void SetUp() override {
    gfxtest::DeviceTest::SetUp();
    platform::os::SetDataRoot(folder_.path() + "/");
    std::filesystem::create_directories(folder_.path() + "/Weather");
    std::vector<mkdata::SampleWeatherFile> files;
    std::string error;
    ASSERT_TRUE(mkdata::SampleWeatherLayerFiles(files, error)) << error;
    for (const auto& f : files) {
      // Just the effect and the plain picture are written, so a lookup by time of day finds no
      // file and falls back to Fresnel.bmp.
      if (f.path == "Weather/Water.fx" || f.path == "Weather/Fresnel.bmp") Write(f.path, f.bytes);
    }
    Boxes::title.clear();
    platform::ui::MessageBoxHooks hooks;
    hooks.show = [](const std::string& text, const std::string& title,
                    platform::ui::MessageButtons) {
      Boxes::title = title;
      Boxes::text = text;
      return platform::ui::MessageResult{};
    };
    platform::ui::SetMessageBoxHooks(hooks);
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, when the base fixture has already run its own, so
    // the water gives up its device objects here first.
    water_.Release();
    platform::ui::SetMessageBoxHooks(platform::ui::MessageBoxHooks{});
    platform::os::SetDataRoot("");
    gfxtest::DeviceTest::TearDown();
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder_.path() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Looking straight down from 1000 units over the sea.
  weather::WaterFrame Frame() {
    RenderCamera camera;
    // The up vector is +z because +y would be parallel to the view direction and leave the
    // camera's roll undefined.
    camera.LookAt({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1000.0f, 0.0f});
    camera.SetPerspective(1.2f, static_cast<float>(kWidth) / kHeight, 100.0f, 1000000.0f);
    weather::WaterFrame f;
    f.view = camera.view;
    f.viewProjection = camera.viewProjection;
    f.cameraHeight = 1000.0f;
    f.colour[0] = 0.2f;
    f.colour[1] = 0.4f;
    f.colour[2] = 0.6f;
    f.fog = weather::WaterFogValues(1000000.0f, 0.5f, 0.9f);  // no fog this close
    return f;
  }

  testsupport::TempFolder folder_;
  weather::WaterSurface water_;
};

TEST_F(WaterDeviceTest, BothPassesShowTheWaterColourBelowTheCamera) {
  ASSERT_TRUE(water_.Init(device_, 42, 30000, "Fair")) << Boxes::text;
  EXPECT_TRUE(Boxes::title.empty());
  EXPECT_EQ(water_.FresnelFile(), "Weather/Fresnel.bmp");  // no morning picture in this tree
  water_.UpdateGrid(7.0f * 131072.0f, 0.0f, 0.0f);
  const weather::WaterFrame f = Frame();

  water_.DrawBase(f);
  std::vector<uint32_t> pixels = ReadBack();
  // The frame's colour of 0.2, 0.4 and 0.6 times 255 gives 51, 102 and 153; the margin of 2 allows
  // for rounding.
  const uint32_t base = Rgb(pixels, kWidth / 2, kHeight / 2);
  EXPECT_NEAR(static_cast<int>((base >> 16) & 0xFF), 51, 2);
  EXPECT_NEAR(static_cast<int>((base >> 8) & 0xFF), 102, 2);
  EXPECT_NEAR(static_cast<int>(base & 0xFF), 153, 2);

  // Colour and depth are both cleared, so the second pass is judged by its own pixels and not by
  // what DrawBase left behind.
  ASSERT_EQ(device_->Clear(0, nullptr, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
            gfx::D3D_OK);
  water_.Draw(f);
  pixels = ReadBack();
  // Looking straight down the sample Fresnel picture reflects almost nothing.
  const uint32_t lit = Rgb(pixels, kWidth / 2, kHeight / 2);
  EXPECT_NEAR(static_cast<int>(lit & 0xFF), 153, 8);
  EXPECT_GT(static_cast<int>(lit & 0xFF), static_cast<int>((lit >> 16) & 0xFF));
}

TEST_F(WaterDeviceTest, AnEffectThatDoesNotCompileLeavesTheWaterOff) {
  const std::string broken = "technique T0 { pass P0 { VertexShader = \"\"\" nonsense";
  // Replaces the working effect that SetUp wrote, so Init fails at compiling and not at finding
  // the file.
  Write("Weather/Water.fx", std::vector<uint8_t>(broken.begin(), broken.end()));
  EXPECT_FALSE(water_.Init(device_, 42, 30000, "Fair"));
  EXPECT_EQ(Boxes::title, "Fx Compile Error in WeatherClass::InitWater");
  EXPECT_FALSE(Boxes::text.empty());
  EXPECT_FALSE(water_.Ready());
  water_.UpdateGrid(1000.0f, 0.0f, 0.0f);  // nothing to write, nothing drawn
  water_.DrawBase(Frame());
  water_.Draw(Frame());
}

}  // namespace
