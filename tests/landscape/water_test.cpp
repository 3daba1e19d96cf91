// The water: the Fresnel picture chosen, the grid and its texture coordinates, the normal map,
// the fog values and the sample effect's techniques and parameters.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "landscape/water.h"
#include "platform/gfx/effect.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "sample_weather_layers.h"
#include "support/temp_folder.h"

namespace {

using weather::WaterVertex;

// Times are seconds since midnight and the cases sit at the changes of name: 28799 is 07:59:59 and
// still Dawn, 28800 is 08:00 and Morning, 43200 is noon and Afternoon, 61200 is 17:00 and Dusk.
TEST(WaterFresnel, NameFollowsTheClockAndTheLevel) {
  struct Case {
    SLong seconds;
    const char* level;
    const char* name;
  };
  for (const Case& c : {Case{28799, "Fair", "Weather/Fresnel_Dawn_Fair.bmp"},
                        Case{28800, "Fair", "Weather/Fresnel_Morning_Fair.bmp"},
                        Case{43199, "Poor", "Weather/Fresnel_Morning_Poor.bmp"},
                        Case{43200, "Sunny", "Weather/Fresnel_Afternoon_Sunny.bmp"},
                        Case{61200, "Inclement", "Weather/Fresnel_Dusk_Inclement.bmp"},
                        Case{0, "Sunny", "Weather/Fresnel_Dawn_Sunny.bmp"}}) {
    EXPECT_EQ(weather::FresnelFileName(c.seconds, c.level), c.name);
  }
}

// SetUp keeps the two sample pictures in memory and writes neither, so each test decides which
// files exist under the data root.
class WaterFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetDataRoot(folder_.path() + "/");
    std::filesystem::create_directories(folder_.path() + "/Weather");
    std::vector<mkdata::SampleWeatherFile> files;
    std::string error;
    ASSERT_TRUE(mkdata::SampleWeatherLayerFiles(files, error)) << error;
    for (const auto& f : files) {
      if (f.path == "Weather/Fresnel.bmp") plain_ = f.bytes;
      if (f.path == "Weather/Fresnel_Morning_Fair.bmp") morning_ = f.bytes;
    }
    ASSERT_FALSE(plain_.empty());
    ASSERT_FALSE(morning_.empty());
  }
  void TearDown() override { platform::os::SetDataRoot(""); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder_.path() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  testsupport::TempFolder folder_;
  std::vector<uint8_t> plain_;
  std::vector<uint8_t> morning_;
};

TEST_F(WaterFilesTest, TheTimeOfDayPictureElseThePlainOne) {
  Write("Weather/Fresnel.bmp", plain_);
  Write("Weather/Fresnel_Morning_Fair.bmp", morning_);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(weather::ChooseFresnelFile(30000, "Fair", &bytes), "Weather/Fresnel_Morning_Fair.bmp");
  EXPECT_EQ(bytes, morning_);
  // One second before 08:00 the name asked for is the Dawn one, which is not in the folder, so the
  // plain picture is taken.
  EXPECT_EQ(weather::ChooseFresnelFile(28799, "Fair", &bytes), "Weather/Fresnel.bmp");
  EXPECT_EQ(bytes, plain_);
}

TEST_F(WaterFilesTest, APictureThatDoesNotReadTakesTheFallback) {
  Write("Weather/Fresnel.bmp", plain_);
  // Twenty bytes end inside a bitmap's headers, so the file exists but cannot be decoded.
  // Existence alone must not select a picture.
  std::vector<uint8_t> broken(morning_.begin(), morning_.begin() + 20);
  Write("Weather/Fresnel_Morning_Fair.bmp", broken);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(weather::ChooseFresnelFile(30000, "Fair", &bytes), "Weather/Fresnel.bmp");
  EXPECT_EQ(bytes, plain_);
  EXPECT_FALSE(weather::FresnelPictureUsable(broken.data(), broken.size()));
  EXPECT_FALSE(weather::FresnelPictureUsable(nullptr, 0));
}

TEST_F(WaterFilesTest, NoPictureAtAllLeavesNoBytes) {
  // The vector starts filled to show that it is emptied when nothing can be read; the plain name
  // is returned even so.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(weather::ChooseFresnelFile(30000, "Fair", &bytes), "Weather/Fresnel.bmp");
  EXPECT_TRUE(bytes.empty());
}

TEST(WaterGrid, FollowsTheCameraWithTheTextureFixedToTheWorld) {
  WaterVertex a[weather::kWaterVertices];
  WaterVertex b[weather::kWaterVertices];
  const float horizon = 7.0f * 131072.0f;
  weather::WaterGridVertices(horizon, 1000.0f, -500.0f, a);
  weather::WaterGridVertices(horizon, 1000.0f + 131072.0f, -500.0f, b);
  for (int i = 0; i < weather::kWaterVertices; ++i) {
    // Moving the camera by 131072 along x adds 2 to u, so one unit of u spans 65536 world units
    // and the pattern stays put on the sea.
    EXPECT_FLOAT_EQ(b[i].u - a[i].u, 2.0f) << i;
    EXPECT_FLOAT_EQ(b[i].v, a[i].v);
    EXPECT_EQ(a[i].y, 0.0f);
  }
  // Positions are relative to the camera: with it at x 1000 the first corner is still at -horizon
  // / 2. Eight vertices a row make seven steps of 131072, which is the whole horizon.
  EXPECT_FLOAT_EQ(a[0].x, -horizon / 2.0f);
  EXPECT_FLOAT_EQ(a[0].z, horizon / 2.0f);
  EXPECT_FLOAT_EQ(a[63].x, horizon / 2.0f);
  EXPECT_FLOAT_EQ(a[63].z, -horizon / 2.0f);
  EXPECT_FLOAT_EQ(a[8].x, a[0].x);  // the next row starts where the first did
  EXPECT_FLOAT_EQ(a[1].x - a[0].x, 131072.0f);

  uint32_t indices[weather::kWaterIndices];
  weather::WaterGridIndices(indices);
  // Each square is two triangles sharing a diagonal, here 1 to 8. The last square starts at row 6,
  // column 6, which is 6 * 8 + 6 = 54.
  const uint32_t first[6] = {0, 1, 8, 8, 1, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], first[i]);
  const uint32_t last[6] = {54, 55, 62, 62, 55, 63};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[weather::kWaterIndices - 6 + i], last[i]);
}

TEST(WaterGrid, FogValues) {
  // Both factors scale the distance: the fog starts at 1000000 * 0.00002 = 20 and ends at 1000000
  // * 0.4 = 400000.
  const weather::WaterFog f = weather::WaterFogValues(1000000.0f, 0.00002f, 0.4f);
  EXPECT_FLOAT_EQ(f.start, 20.0f);
  EXPECT_FLOAT_EQ(f.reciprocalRange, 1.0f / (400000.0f - 20.0f));
  // Start and end coincide here, and the result must be 0 and not a division by zero.
  EXPECT_EQ(weather::WaterFogValues(0.0f, 0.0f, 0.0f).reciprocalRange, 0.0f);
}

TEST(WaterNormals, FlatIsStraightUpAndASlopeLeansAway) {
  constexpr int n = weather::kWaterMapSize;
  std::vector<float> flat(static_cast<size_t>(n) * n, 1.0f);
  const std::vector<uint32_t> up = weather::WaterNormalMap(flat);
  // Below the alpha byte come x in red, y in green and z in blue. 0x7F stands for 0 and 0xFF for
  // 1, so this is (0, 1, 0).
  EXPECT_EQ(up[0], 0xFF7FFF7Fu);
  EXPECT_EQ(up[n * 100 + 37], 0xFF7FFF7Fu);

  std::vector<float> slope(flat.size());
  for (int r = 0; r < n; ++r) {
    // The height depends on the column alone, so the normal has no z part and blue stays at 0x7F.
    for (int c = 0; c < n; ++c) slope[static_cast<size_t>(r) * n + c] = 0.01f * c;
  }
  const uint32_t t = weather::WaterNormalMap(slope)[n * 10 + 10];
  EXPECT_LT((t >> 16) & 0xFF, 0x7Fu);  // rising toward +x leans toward -x
  EXPECT_EQ(t & 0xFF, 0x7Fu);
  EXPECT_EQ(t >> 24, 0xFFu);

  const std::vector<float> h = weather::WaterHeightMap(42);
  ASSERT_EQ(h.size(), flat.size());
  // The same seed must give the same heights again, and another seed different ones.
  EXPECT_EQ(h, weather::WaterHeightMap(42));
  EXPECT_NE(h, weather::WaterHeightMap(43));
  for (size_t i = 0; i < h.size(); i += 997) {
    EXPECT_GE(h[i], 1.0f - 2.0f);
    EXPECT_LE(h[i], 1.0f + 2.0f);
  }
}

TEST(WaterEffect, TheSampleEffectHasBothTechniquesAndTheParameters) {
  const char* text = mkdata::SampleWaterEffectText();
  gfx::Effect* fx = nullptr;
  gfx::Blob* errors = nullptr;
  // No device is passed: the text is compiled and its names are looked up without drawing.
  ASSERT_EQ(gfx::D3DXCreateEffect(nullptr, text, static_cast<gfx::UINT>(std::strlen(text)), nullptr,
                                  nullptr, 0, nullptr, &fx, &errors),
            gfx::D3D_OK);
  ASSERT_NE(fx, nullptr);
  EXPECT_NE(fx->GetTechniqueByName("T0"), nullptr);
  EXPECT_NE(fx->GetTechniqueByName("T1"), nullptr);
  for (const char* name : {"mView", "mViewProj", "ViewPos", "WaterCol", "FogStart", "RFogRange",
                           "NormalMap", "FresnelMap", "EnvMap"}) {
    EXPECT_NE(fx->GetParameterByName(nullptr, name), nullptr) << name;
  }
  fx->Release();
  if (errors != nullptr) errors->Release();
}

}  // namespace
