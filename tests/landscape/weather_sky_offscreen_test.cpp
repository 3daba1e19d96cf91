// The sky drawn for real on Mesa's software renderer (EGL surfaceless): at noon the frame is
// cleared to the horizon colour, and the dome drawn over it is bluer toward the top of a level
// view than at its horizon.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/sky.h"
#include "landscape/weather_model.h"
#include "platform/os/paths.h"
#include "render/support/lib3d_gl_fixture.h"
#include "sample_weather.h"
#include "world/views_hooks.h"

namespace {

class WeatherSkyOffscreenTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    testsupport::Lib3DGlTest::SetUp();
    platform::os::SetDataRoot(dir_.path());
    ViewsHooks hooks = GetViewsHooks();
    hooks.instanceClock = [](const ViewPoint*) { return SLong{12 * 360000}; };
    SetViewsHooks(hooks);
    Draw_3d.view = &view_;
    Draw_3d.fieldOfView = 1.5707964f;
    Draw_3d.aspect = static_cast<float>(kWidth) / kHeight;
    // Level, looking north (away from the noon sun), 1000 units up.
    Draw_3d.camera.SetPerspective(Draw_3d.fieldOfView, Draw_3d.aspect, 100.0f, 2000000.0f);
    Draw_3d.camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 1000.0f, 0.0f});
    view_.viewer.World.Y = 1000;
  }
  void TearDown() override {
    WeatherClass::ReleaseDeviceObjects();
    Draw_3d.view = nullptr;
    SetViewsHooks(ViewsHooks{});
    testsupport::Lib3DGlTest::TearDown();
  }

  // Blue over red: how far a colour leans to blue.
  static double Blueness(uint32_t rgb) {
    const double r = static_cast<double>((rgb >> 16) & 0xFF);
    const double b = static_cast<double>(rgb & 0xFF);
    return b / std::max(r, 1.0);
  }

  ViewPoint view_{nullptr, nullptr};
};

TEST_F(WeatherSkyOffscreenTest, NoonClearsToTheHorizonAndTheTopIsBluer) {
  WeatherClass::FrameUpdate();
  const ULong horizon = WeatherClass::SkyColour();
  EXPECT_EQ(horizon, sky_model::PackArgb(WeatherClass::HorizonColour) & 0xFFFFFF);
  EXPECT_GT(Blueness(horizon), 1.3);

  ASSERT_EQ(r_->BeginScene(), 0);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u | horizon);
  ASSERT_EQ(r_->EndScene(), 0);
  // Nothing drawn yet: the whole frame is the horizon colour.
  EXPECT_EQ(Pixel(0, 0), horizon);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), horizon);

  ASSERT_EQ(r_->BeginScene(), 0);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u | horizon);
  WeatherClass::DrawSkyPass();
  ASSERT_EQ(r_->EndScene(), 0);
  const uint32_t top = Pixel(kWidth / 2, 0);
  EXPECT_NE(top, horizon);
  EXPECT_GT(Blueness(top), Blueness(horizon) + 0.05) << std::hex << top << " " << horizon;
  // Near the view's horizon the dome shows about the horizon colour.
  const uint32_t low = Pixel(kWidth / 2, kHeight / 2 + 2);
  EXPECT_NEAR(static_cast<double>((low >> 16) & 0xFF), static_cast<double>((horizon >> 16) & 0xFF),
              12.0)
      << std::hex << low;
  EXPECT_LT(Blueness(low), Blueness(top));
}

// Looking straight at the noon sun, the disc (with its glow and flares) whitens the middle of
// the picture, far brighter than the blue sky at the picture's corner.
TEST_F(WeatherSkyOffscreenTest, LookingAtTheSunShowsItsDisc) {
  std::vector<mkdata::SampleWeatherFile> files;
  std::string error;
  ASSERT_TRUE(mkdata::SampleWeatherFiles(files, error)) << error;
  for (const mkdata::SampleWeatherFile& f : files) {
    std::filesystem::create_directories(dir_.path() + "/Weather");
    std::ofstream(dir_.path() + "/" + f.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()),
               static_cast<std::streamsize>(f.bytes.size()));
  }
  WeatherClass::FrameUpdate();
  const FVec3& s = WeatherClass::SunVector;
  Draw_3d.camera.LookAt({s.x, s.y, s.z}, {0.0f, 1.0f, 0.0f}, {0.0f, 1000.0f, 0.0f});
  ASSERT_EQ(r_->BeginScene(), 0);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u | WeatherClass::SkyColour());
  WeatherClass::DrawSkyPass();
  WeatherClass::DrawGlowPass();
  ASSERT_EQ(r_->EndScene(), 0);
  auto brightness = [](uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
  };
  const uint32_t middle = Pixel(kWidth / 2, kHeight / 2);
  const uint32_t corner = Pixel(0, 0);
  EXPECT_GT(brightness(middle), 700u) << std::hex << middle;
  EXPECT_LT(brightness(corner), brightness(middle)) << std::hex << corner;
}

}  // namespace
