// The weather model: the sun against the NOAA solar calculator, the blend of the levels, the zones
// of the campaign's weather and their switching, the two weather files read from a data root, and
// the sky's light and colour at noon.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/landscape_hooks_install.h"
#include "landscape/sky.h"
#include "landscape/weather_files.h"
#include "landscape/weather_model.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "sample_weather.h"
#include "support/temp_folder.h"
#include "world/landscape_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;
constexpr SLong kHour = 360000;  // centiseconds

// The clock the test's view point reports.
SLong weatherTestClock = 0;

// A view point on the draw thread's frame drawer, at a position, reporting weatherTestClock.
class WeatherFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetDataRoot(folder_.path());
    std::filesystem::create_directories(folder_.path() + "/Weather");
    ViewsHooks hooks = GetViewsHooks();
    hooks.instanceClock = [](const ViewPoint*) { return weatherTestClock; };
    SetViewsHooks(hooks);
    Draw_3d.view = &view_;
  }
  void TearDown() override {
    Draw_3d.view = nullptr;
    SetViewsHooks(ViewsHooks{});
  }

  // One frame of the weather with the camera at a landscape cell and the clock.
  void Frame(float cellX, float cellZ, SLong clock, SLong height = 0) {
    view_.viewer.World.X = static_cast<SLong>(cellX * 131072.0f);
    view_.viewer.World.Y = height;
    view_.viewer.World.Z = static_cast<SLong>(cellZ * 131072.0f);
    weatherTestClock = clock;
    WeatherClass::FrameUpdate();
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(folder_.path() + "/Weather/" + name, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder_.path() + "/Weather/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempFolder folder_{"zv_weather"};
  ViewPoint view_{nullptr, nullptr};
};

// ---- The sun ----

struct SunCase {
  SLong clock;
  double elevation;  // degrees
  double bearing;    // atan2(s.x, s.z) in degrees, 0..360
};
void PrintTo(const SunCase& c, std::ostream* os) {
  *os << "clock " << c.clock;
}

class SunPositionTest : public ::testing::TestWithParam<SunCase> {};

// NOAA's published algorithm for 10 July 1940, 51 N 0 E, GMT, without refraction; before 04:00
// the sun stands at 04:00's place, after 20:00 at 20:00's.
TEST_P(SunPositionTest, MatchesTheSolarCalculatorWithinATenthOfADegree) {
  const SunCase& c = GetParam();
  WeatherClass::ComputeSunPosition(c.clock);
  const FVec3& s = WeatherClass::SunVector;
  const double elevation = std::asin(static_cast<double>(s.y)) * kDeg;
  double bearing = std::atan2(static_cast<double>(s.x), static_cast<double>(s.z)) * kDeg;
  if (bearing < 0.0) bearing += 360.0;
  EXPECT_NEAR(elevation, c.elevation, 0.1);
  EXPECT_NEAR(bearing, c.bearing, 0.1);
  EXPECT_NEAR(WeatherClass::SunElevation * kDeg, elevation, 1e-3);
  EXPECT_NEAR(WeatherClass::SunZenith + WeatherClass::SunElevation, 3.14159265 / 2, 1e-6);
  EXPECT_GE(WeatherClass::SunAzimuth, 0.0f);
  EXPECT_LT(WeatherClass::SunAzimuth, 2.0f * 3.14159265f);
}

INSTANTIATE_TEST_SUITE_P(
    Day192, SunPositionTest,
    ::testing::Values(SunCase{6 * kHour, 16.34, 74.62}, SunCase{9 * kHour, 44.16, 111.15},
                      SunCase{12 * kHour, 61.21, 177.51}, SunCase{15 * kHour, 45.64, 246.19},
                      SunCase{18 * kHour, 17.87, 283.45}, SunCase{4 * kHour, -0.45, 52.27},
                      SunCase{3 * kHour, -0.45, 52.27}, SunCase{0, -0.45, 52.27}));

TEST(SunPosition, StandsStillAfterEightInTheEvening) {
  WeatherClass::ComputeSunPosition(20 * kHour);
  const FVec3 at20 = WeatherClass::SunVector;
  WeatherClass::ComputeSunPosition(22 * kHour);
  EXPECT_EQ(WeatherClass::SunVector.x, at20.x);
  EXPECT_EQ(WeatherClass::SunVector.y, at20.y);
  EXPECT_EQ(WeatherClass::SunVector.z, at20.z);
  EXPECT_LT(WeatherClass::SunVector.y, 0.1f);
}

// ---- Levels, blend and zones ----

TEST(WeatherBlend, HalfwayBetweenFairAndPoorBlendsCoverAndDarkness) {
  WeatherClass::BlendWeatherLevel(1.5f);
  EXPECT_FLOAT_EQ(WeatherClass::Current.CloudCover, 150.0f);
  EXPECT_NEAR(WeatherClass::CloudDarkness, (160.0f - 130.0f) / 126.0f, 1e-5);
  EXPECT_NEAR(WeatherClass::CloudDarkness, 0.238f, 5e-4);
  EXPECT_FLOAT_EQ(WeatherClass::Current.NimbusCover, 85.0f);
  EXPECT_EQ(WeatherClass::CurrentLevel, WEATHER_FAIR);
}

// Above the last level, and an unknown campaign name (4), the blend is "Inclement" itself.
TEST(WeatherBlend, LevelsFromThreeUpAreInclement) {
  for (float level : {3.0f, 3.7f, 4.0f}) {
    WeatherClass::BlendWeatherLevel(level);
    const WeatherLevel& bad = WeatherClass::Levels[WEATHER_INCLEMENT];
    const WeatherLevel& now = WeatherClass::Current;
    EXPECT_EQ(WeatherClass::CurrentLevel, WEATHER_INCLEMENT) << level;
    EXPECT_EQ(now.CloudCover, 220.0f) << level;
    EXPECT_EQ(now.CloudDensity, bad.CloudDensity) << level;
    EXPECT_EQ(now.CloudAltitude, 487680.0f) << level;
    EXPECT_EQ(now.RainStrength, 1.0f) << level;
    EXPECT_EQ(now.FogEndMult, bad.FogEndMult) << level;
    EXPECT_EQ(now.NimbusCover, 200.0f) << level;
    EXPECT_EQ(now.RainBoxHalfSize, 2000.0f) << level;
    EXPECT_NEAR(WeatherClass::CloudDarkness, 124.0f / 126.0f, 1e-6) << level;
  }
}

TEST(WeatherBlend, AnIntegerLevelCopiesItsRecord) {
  WeatherClass::BlendWeatherLevel(2.0f);
  EXPECT_EQ(WeatherClass::Current.CloudCover, 160.0f);
  EXPECT_EQ(WeatherClass::Current.NimbusAltitude, 152400.0f);
  EXPECT_EQ(WeatherClass::Current.WindSpeed, 10.0f);
  WeatherClass::BlendWeatherLevel(0.0f);
  EXPECT_EQ(WeatherClass::Current.CloudCover, 0.0f);
  EXPECT_EQ(WeatherClass::CloudDarkness, 0.0f);
}

struct ZoneCase {
  float cellX, cellZ;
  SLong zone;
};
void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << "(" << c.cellX << ", " << c.cellZ << ")";
}
class WeatherZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(WeatherZoneTest, CellsFallInTheirZone) {
  const ZoneCase& c = GetParam();
  EXPECT_EQ(WeatherClass::ZoneAt(c.cellX * 131072.0f, c.cellZ * 131072.0f), c.zone);
}

INSTANTIATE_TEST_SUITE_P(Map, WeatherZoneTest,
                         ::testing::Values(ZoneCase{200, 200, 1}, ZoneCase{100, 160, 4},
                                           ZoneCase{313.9f, 500, 3}, ZoneCase{314, 300, 4},
                                           ZoneCase{157.9f, 161, 0}, ZoneCase{158, 317.9f, 1},
                                           ZoneCase{10, 318, 2}, ZoneCase{10, 437.9f, 2},
                                           ZoneCase{10, 438, 3}));

// Day 0: zones 0..4 of period 0 name Sunny, Fair, Poor, Inclement, Fair; period 1 all Poor.
std::string TwoDayCampaign() {
  const char* period0[5] = {"Sunny", "Fair", "Poor", "Inclement", "Fair"};
  std::string out;
  for (int day = 0; day < 2; ++day) {
    out += "{ day\n";
    for (int zone = 0; zone < 5; ++zone) {
      out += "  { zone\n";
      out += std::string("    ") + (day == 0 ? period0[zone] : "Sunny") + "\n";
      out += "    Poor\n    Sunny\n  }\n";
    }
    out += "}\n";
  }
  return out + "}\n";
}

TEST_F(WeatherFrameTest, ZoneWeatherFollowsTheCameraAcrossZones) {
  WriteFile("Campaign.ini", TwoDayCampaign());
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  WeatherClass::SetCampaignDay(0, 0);
  EXPECT_TRUE(WeatherClass::ZoneWeather);
  EXPECT_STREQ(WeatherClass::GetZoneLevel(2).Name, "Poor");
  EXPECT_STREQ(WeatherClass::GetZoneLevel(3).Name, "Inclement");
  // The zone is the one of the previous frame's camera.
  Frame(200, 200, 12 * kHour);
  Frame(200, 200, 12 * kHour);
  EXPECT_EQ(WeatherClass::CurrentZone, 1);
  EXPECT_EQ(WeatherClass::Current.CloudCover, 140.0f);
  Frame(100, 500, 12 * kHour);
  Frame(100, 500, 12 * kHour);
  EXPECT_EQ(WeatherClass::CurrentZone, 3);
  EXPECT_EQ(WeatherClass::Current.RainStrength, 1.0f);
  WeatherClass::SetCampaignDay(0, 1);
  Frame(100, 500, 12 * kHour);
  EXPECT_STREQ(WeatherClass::GetZoneLevel(3).Name, "Poor");
  EXPECT_EQ(WeatherClass::Current.CloudCover, 160.0f);
}

// A level set by the front end or the multiplayer host holds from then on: the campaign's zones
// no longer replace it (nor in the next session, a quick mission after a campaign day).
TEST_F(WeatherFrameTest, ALevelSetFromOutsideSwitchesZoneWeatherOff) {
  WriteFile("Campaign.ini", TwoDayCampaign());
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  WeatherClass::SetCampaignDay(0, 0);
  Frame(100, 500, 12 * kHour);
  Frame(100, 500, 12 * kHour);
  EXPECT_EQ(WeatherClass::Current.RainStrength, 1.0f);
  WeatherClass::BlendWeatherLevel(0.0f);
  EXPECT_FALSE(WeatherClass::ZoneWeather);
  Frame(100, 500, 12 * kHour);
  Frame(200, 200, 12 * kHour);
  EXPECT_EQ(WeatherClass::Current.RainStrength, 0.0f);
  EXPECT_EQ(WeatherClass::Current.CloudCover, 0.0f);
  // The campaign's next choice switches the zones on again.
  WeatherClass::SetCampaignDay(0, 0);
  Frame(200, 200, 12 * kHour);
  EXPECT_EQ(WeatherClass::Current.CloudCover, 140.0f);
}

TEST_F(WeatherFrameTest, ADayOutsideTheTableKeepsTheSelection) {
  WriteFile("Campaign.ini", TwoDayCampaign());
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  // Nothing selected yet: nothing switches on.
  WeatherClass::SetCampaignDay(68, 0);
  EXPECT_FALSE(WeatherClass::ZoneWeather);
  EXPECT_STREQ(WeatherClass::GetZoneLevel(1).Name, "Sunny");
  WeatherClass::SetCampaignDay(0, 0);
  for (auto [day, period] : {std::pair{68, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{0, -1},
                             std::pair{100000, 2}}) {
    WeatherClass::SetCampaignDay(day, period);
    EXPECT_STREQ(WeatherClass::GetZoneLevel(3).Name, "Inclement") << day << " " << period;
  }
  EXPECT_STREQ(WeatherClass::GetZoneLevel(5).Name, "Sunny");
  EXPECT_STREQ(WeatherClass::GetZoneLevel(-1).Name, "Sunny");
}

TEST_F(WeatherFrameTest, NothingHappensWithoutAView) {
  Draw_3d.view = nullptr;
  weatherTestClock = 12 * kHour;
  WeatherClass::FrameUpdate();
  EXPECT_FALSE(WeatherClass::Initialised);
  EXPECT_EQ(WeatherClass::Clock, 0);
}

// The air moves along +z by the wind speed in miles per hour over the frame's time.
TEST_F(WeatherFrameTest, WindDriftFollowsTheClockAndTheWindSpeed) {
  WeatherClass::BlendWeatherLevel(1.0f);  // 5 mph
  Frame(200, 200, 12 * kHour);
  EXPECT_EQ(WeatherClass::WindDrift.z, 0.0f);
  Frame(200, 200, 12 * kHour + 100);
  EXPECT_NEAR(WeatherClass::WindDrift.z, 100.0f / 360000.0f * 5.0f * 5280.0f, 1e-4);
  EXPECT_EQ(WeatherClass::WindDrift.x, 0.0f);
  EXPECT_EQ(WeatherClass::WindDrift.y, 0.0f);
  Frame(200, 200, 12 * kHour + 100);
  EXPECT_EQ(WeatherClass::WindDrift.z, 0.0f);
}

// A clock that goes back (past midnight, or a replay moved back) neither blows the clouds a
// day's wind backwards nor holds the reflection until the clock has caught up again.
TEST_F(WeatherFrameTest, AClockThatGoesBackMovesNoAirAndRefreshesTheReflection) {
  WeatherClass::BlendWeatherLevel(2.0f);  // 10 mph
  Frame(200, 200, 24 * kHour - 100);
  Frame(200, 200, 24 * kHour - 50);
  EXPECT_EQ(WeatherClass::EnvironmentMapClock, 24 * kHour - 100);
  Frame(200, 200, 50);
  EXPECT_EQ(WeatherClass::WindDrift.z, 0.0f);
  EXPECT_EQ(WeatherClass::EnvironmentMapClock, 50);
  Frame(200, 200, 150);
  EXPECT_NEAR(WeatherClass::WindDrift.z, 100.0f / 360000.0f * 10.0f * 5280.0f, 1e-4);
}

TEST_F(WeatherFrameTest, ReleasingTheDeviceObjectsRebuildsOnTheNextFrame) {
  Frame(200, 200, 12 * kHour);
  EXPECT_TRUE(WeatherClass::Initialised);
  WeatherClass::ReleaseDeviceObjects();
  EXPECT_FALSE(WeatherClass::Initialised);
  Frame(200, 200, 12 * kHour);
  EXPECT_TRUE(WeatherClass::Initialised);
  EXPECT_NE(WeatherClass::SkyDirectionColour(0, 0).b, 0.0f);
}

// ---- Weather.cfg ----

struct CfgCase {
  const char* text;
  SLong water, sky, horizon;
};
void PrintTo(const CfgCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}
class WeatherCfgTest : public WeatherFrameTest, public ::testing::WithParamInterface<CfgCase> {};

TEST_P(WeatherCfgTest, ReadsClampsAndKeepsTheRest) {
  const CfgCase& c = GetParam();
  WriteFile("Weather.cfg", c.text);
  EXPECT_EQ(WeatherClass::ReadWeatherCfg(), 1);
  EXPECT_EQ(WeatherClass::WaterDetail, c.water);
  EXPECT_EQ(WeatherClass::SkyDetail, c.sky);
  EXPECT_EQ(WeatherClass::HorizonDistance, c.horizon);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WeatherCfgTest,
    ::testing::Values(CfgCase{"SkyDetail = 7\n", 2, 2, 1},
                      CfgCase{"HorizonDistance = 0\n", 2, 2, 0},
                      CfgCase{"WaterDetail = 0\nSkyDetail = 1\nHorizonDistance = 2\n", 0, 1, 2},
                      CfgCase{"WaterDetail = -5\r\nSkyDetail=0\r\n", 0, 0, 1},
                      CfgCase{"SkyDetail = 0\nSkyDetail = 1\n", 2, 1, 1},
                      CfgCase{"# notes\nSkyDetail = x\n SkyDetail = 0\nWater = 0\n", 2, 2, 1},
                      CfgCase{"WaterDetail = 99999999999999999999\n", 2, 2, 1},
                      // %i: a leading 0 is octal (08 reads as 0), 0x hexadecimal.
                      CfgCase{"WaterDetail = 08\nSkyDetail = 0x1\nHorizonDistance = 010\n", 0, 1,
                              2},
                      CfgCase{"", 2, 2, 1}));

TEST_F(WeatherFrameTest, WeatherCfgWritesThreeLinesThatReadBack) {
  WeatherClass::WaterDetail = 0;
  WeatherClass::SkyDetail = 1;
  WeatherClass::HorizonDistance = 2;
  ASSERT_EQ(WeatherClass::WriteWeatherCfg(), 1);
  EXPECT_EQ(ReadFile("Weather.cfg"), "WaterDetail = 0\nSkyDetail = 1\nHorizonDistance = 2\n");
  WeatherClass::WaterDetail = WeatherClass::SkyDetail = WeatherClass::HorizonDistance = 2;
  ASSERT_EQ(WeatherClass::ReadWeatherCfg(), 1);
  EXPECT_EQ(WeatherClass::WaterDetail, 0);
  EXPECT_EQ(WeatherClass::SkyDetail, 1);
  EXPECT_EQ(WeatherClass::HorizonDistance, 2);
}

TEST_F(WeatherFrameTest, MissingFilesLeaveTheDefaults) {
  WeatherClass::Construct();
  EXPECT_EQ(WeatherClass::WaterDetail, 2);
  EXPECT_EQ(WeatherClass::SkyDetail, 2);
  EXPECT_EQ(WeatherClass::HorizonDistance, 1);
  EXPECT_EQ(WeatherClass::ReadWeatherCfg(), 0);
  EXPECT_EQ(WeatherClass::ReadCampaignIni(), 0);
  for (SLong level : WeatherClass::CampaignTable) ASSERT_EQ(level, 0);
  EXPECT_GE(WeatherClass::CloudSeed, 0);
  EXPECT_LT(WeatherClass::CloudSeed, 5000);
  EXPECT_GE(WeatherClass::WaterSeed, 0);
  EXPECT_LT(WeatherClass::WaterSeed, 5000);
  // A folder of the file's name is no file, and a file that cannot be made is not written.
  std::filesystem::create_directories(folder_.path() + "/Weather/Weather.cfg");
  EXPECT_EQ(WeatherClass::ReadWeatherCfg(), 0);
  EXPECT_EQ(WeatherClass::WriteWeatherCfg(), 0);
}

// ---- Campaign.ini ----

SLong TableAt(int day, int period, int zone) {
  return WeatherClass::CampaignTable[day * 15 + period * 5 + zone];
}

TEST_F(WeatherFrameTest, CampaignNamesMatchWithoutCaseAndUnknownNamesAreFour) {
  WriteFile("Campaign.ini",
            "{ // day 0\n"
            "\t{ // zone 0\n"
            "\t\tfair\n"
            "\n"
            "\t\t// a comment line between names\n"
            "\t\tPOOR  trailing words\n"
            "\t\tDrizzle\n"
            "\t}\n"
            "}\n"
            "}\n");
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  EXPECT_EQ(TableAt(0, 0, 0), WEATHER_FAIR);
  EXPECT_EQ(TableAt(0, 1, 0), WEATHER_POOR);
  EXPECT_EQ(TableAt(0, 2, 0), WEATHER_UNKNOWN);
  EXPECT_EQ(TableAt(0, 0, 1), 0);
  EXPECT_EQ(TableAt(1, 0, 0), 0);
}

// Beyond 68 days, five zones or three names the file is read on but nothing is stored.
TEST_F(WeatherFrameTest, CampaignEntriesOutsideTheTableAreSkipped) {
  std::string text;
  for (int day = 0; day < 70; ++day) {
    text += "{\n";
    for (int zone = 0; zone < 6; ++zone) {
      text += " {\n";
      for (int period = 0; period < 4; ++period)
        text +=
            (zone == 5 || period == 3) ? "  Fair\n" : (day >= 66 ? "  Inclement\n" : "  Poor\n");
      text += " }\n";
    }
    text += "}\n";
  }
  WriteFile("Campaign.ini", text + "}\n");
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  for (int day = 0; day < 68; ++day)
    for (int period = 0; period < 3; ++period)
      for (int zone = 0; zone < 5; ++zone)
        ASSERT_EQ(TableAt(day, period, zone), day >= 66 ? WEATHER_INCLEMENT : WEATHER_POOR)
            << day << " " << period << " " << zone;
}

// A long line is cut where it is read: its rest is no line of its own. A line cut before its
// name is all white space, and is skipped as an empty line is.
TEST_F(WeatherFrameTest, LongCampaignLinesAreCutNotSplit) {
  WriteFile("Campaign.ini", "{\n {\n  Fair" + std::string(5000, 'x') + "\n  " +
                                std::string(300, ' ') + "Poor\n  Poor\n  Inclement\n }\n}\n");
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  EXPECT_EQ(TableAt(0, 0, 0), WEATHER_UNKNOWN);
  EXPECT_EQ(TableAt(0, 1, 0), WEATHER_POOR);
  EXPECT_EQ(TableAt(0, 2, 0), WEATHER_INCLEMENT);
  EXPECT_EQ(TableAt(0, 0, 1), 0);
}

TEST_F(WeatherFrameTest, TheSampleCampaignReadsBackItsLevels) {
  WriteFile("Campaign.ini", weather_files::SampleCampaignIni(3));
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  for (int day = 0; day < 3; ++day)
    for (int period = 0; period < 3; ++period)
      for (int zone = 0; zone < 5; ++zone)
        EXPECT_EQ(TableAt(day, period, zone), (day + zone + period) % 4);
  EXPECT_EQ(TableAt(3, 0, 1), 0);
}

// The sample tree's weather files read through the weather's own readers, and its sky pictures
// are square quadrants, fading out toward the far corner.
TEST_F(WeatherFrameTest, TheSampleTreesWeatherFilesAreRead) {
  std::vector<mkdata::SampleWeatherFile> files;
  std::string error;
  ASSERT_TRUE(mkdata::SampleWeatherFiles(files, error)) << error;
  int textures = 0;
  for (const mkdata::SampleWeatherFile& f : files) {
    std::ofstream(folder_.path() + "/" + f.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()),
               static_cast<std::streamsize>(f.bytes.size()));
    if (!f.texture) continue;
    ++textures;
    const render::ImageResult image = render::DecodeImageFile(f.bytes.data(), f.bytes.size());
    ASSERT_TRUE(image.ok()) << f.path << ": " << image.error;
    EXPECT_EQ(image.image.width, image.image.height) << f.path;
    const std::vector<uint32_t> argb = render::LevelToArgb(image.image);
    // The flare is a ring, clear at its centre; the others are opaque there.
    if (f.path == "Weather/Flare.dds")
      EXPECT_EQ(argb[0] >> 24, 0u);
    else
      EXPECT_EQ(argb[0] >> 24, 255u) << f.path;
    EXPECT_EQ(argb.back() >> 24, f.path == "Weather/TheSky.dds" ? 255u : 0u) << f.path;
  }
  EXPECT_EQ(textures, 4);
  WeatherClass::Construct();
  EXPECT_EQ(WeatherClass::ReadWeatherCfg(), 1);
  EXPECT_EQ(WeatherClass::WaterDetail, 2);
  EXPECT_EQ(WeatherClass::SkyDetail, 2);
  EXPECT_EQ(WeatherClass::HorizonDistance, 1);
  EXPECT_EQ(TableAt(mkdata::kSampleCampaignDays - 1, 2, 4),
            (mkdata::kSampleCampaignDays - 1 + 4 + 2) % 4);
  EXPECT_EQ(TableAt(0, 1, 2), 3);
}

// The campaign's file is matched against the English names even once they are translated.
TEST_F(WeatherFrameTest, TranslatedNamesKeepTheBuiltInOnes) {
  std::snprintf(WeatherClass::Levels[1].Name, sizeof WeatherClass::Levels[1].Name, "Heiter");
  WriteFile("Campaign.ini", "{\n {\n  fair\n  Heiter\n }\n}\n");
  ASSERT_EQ(WeatherClass::ReadCampaignIni(), 1);
  EXPECT_EQ(TableAt(0, 0, 0), WEATHER_FAIR);
  EXPECT_EQ(TableAt(0, 1, 0), WEATHER_UNKNOWN);
  EXPECT_STREQ(WeatherClass::BuiltinLevelName(1), "Fair");
  EXPECT_STREQ(WeatherClass::BuiltinLevelName(4), "Inclement");
}

// ---- Sky light ----

struct RampCase {
  float elevation;
  float ambient, diffuse, specular, glow, flare;
};
void PrintTo(const RampCase& c, std::ostream* os) {
  *os << c.elevation << " degrees";
}
class SkyRampTest : public ::testing::TestWithParam<RampCase> {};

TEST_P(SkyRampTest, LightFollowsTheSunsElevation) {
  const RampCase& c = GetParam();
  const sky_model::SkyConstants k;
  const sky_model::Ramps r = sky_model::LightRamps(k, c.elevation, WeatherColour{0.2f, 0.2f, 0.2f},
                                                   WeatherColour{0.0f, 0.1f, 0.3f});
  EXPECT_NEAR(r.ambient, c.ambient, 1e-3);
  EXPECT_NEAR(r.diffuse, c.diffuse, 1e-5);
  EXPECT_NEAR(r.specular, c.specular, 1e-5);
  EXPECT_NEAR(r.glow, c.glow, 1e-5);
  EXPECT_NEAR(r.flare, c.flare, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Elevations, SkyRampTest,
                         ::testing::Values(RampCase{-1.0f, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f},
                                           RampCase{0.0f, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f},
                                           RampCase{1.0f, 0.153f, 0.6f, 0.4f, 0.5f, 0.383f},
                                           RampCase{0.5f, 0.07804f, 0.382683f, 0.4f, 0.5f,
                                                    0.19509f},
                                           RampCase{1.9f, 0.27152f, 0.6f, 0.4f, 0.078459f, 0.5f},
                                           // Between 2 and 4 degrees the glow jumps to the setting.
                                           RampCase{2.5f, 0.3326f, 0.6f, 0.4f, 0.25f, 0.5f},
                                           RampCase{10.0f, 0.4f, 0.6f, 0.4f, 0.25f, 0.5f}));

TEST(SkyRamps, DiscWaterAndAlbedoBlendByTheSunsHeight) {
  const sky_model::SkyConstants k;
  const WeatherColour day{0.2f, 0.3f, 0.4f}, night{0.0f, 0.1f, 0.05f};
  const sky_model::Ramps below = sky_model::LightRamps(k, -1.0f, day, night);
  EXPECT_EQ(below.disc.r + below.disc.g + below.disc.b, 0.0f);
  EXPECT_EQ(below.water.g, 0.1f);
  EXPECT_EQ(below.cloudAlbedo.r, 0.7f);
  const sky_model::Ramps low = sky_model::LightRamps(k, 1.0f, day, night);
  const float c = std::cos(22.5f / static_cast<float>(kDeg));
  EXPECT_NEAR(low.disc.r, 1.0f + (0.9647f - 1.0f) * c, 1e-5);
  EXPECT_NEAR(low.disc.b, 1.0f + (0.4471f - 1.0f) * c, 1e-5);
  EXPECT_NEAR(low.water.b, 0.4f + (0.05f - 0.4f) * c, 1e-5);
  EXPECT_NEAR(low.cloudAlbedo.g, 1.0f - 0.3f * c, 1e-5);
  const sky_model::Ramps high = sky_model::LightRamps(k, 30.0f, day, night);
  EXPECT_EQ(high.disc.g, 1.0f);
  EXPECT_EQ(high.water.r, 0.2f);
  EXPECT_EQ(high.cloudAlbedo.b, 1.0f);
}

TEST_F(WeatherFrameTest, InclementCloudsDimAmbientAndDiffuseToSevenTenths) {
  WeatherClass::BlendWeatherLevel(3.0f);
  Frame(200, 200, 12 * kHour);
  EXPECT_NEAR(WeatherClass::Ambient, 0.4f * 0.7f, 1e-6);
  EXPECT_NEAR(WeatherClass::Diffuse, 0.6f * 0.7f, 1e-6);
  EXPECT_NEAR(WeatherClass::Specular, 0.4f, 1e-6);
  EXPECT_NEAR(sky_model::CloudDimming(0.238f), 0.762f, 1e-6);
  // The sun light carries them, from the sun's side.
  EXPECT_EQ(WeatherClass::SunLight.type, 3);
  EXPECT_EQ(WeatherClass::SunLight.ambient[1], WeatherClass::Ambient);
  EXPECT_EQ(WeatherClass::SunLight.direction[1], -WeatherClass::SunVector.y);
  EXPECT_NEAR(WeatherClass::SunLight.position[1], WeatherClass::SunVector.y * 31499860.0f, 1.0f);
}

// The sky's colour at noon from the defaults: straight up and at the horizon.
TEST_F(WeatherFrameTest, NoonSkyIsBlueAboveAndPaleAtTheHorizon) {
  Frame(200, 200, 12 * kHour);
  const WeatherColour up = WeatherClass::SkyDirectionColour(0, 0);
  EXPECT_NEAR(up.r * 255.0f, 104.0f, 1.0f);
  EXPECT_NEAR(up.g * 255.0f, 131.0f, 1.0f);
  EXPECT_NEAR(up.b * 255.0f, 180.0f, 1.0f);
  const WeatherColour h = WeatherClass::HorizonColour;
  EXPECT_NEAR(h.r * 255.0f, 169.0f, 1.0f);
  EXPECT_NEAR(h.g * 255.0f, 206.0f, 1.0f);
  EXPECT_NEAR(h.b * 255.0f, 239.0f, 1.0f);
  EXPECT_EQ(WeatherClass::SkyColour(), sky_model::PackArgb(h) & 0xFFFFFF);
  // Every direction below the horizon takes the horizon colour.
  EXPECT_EQ(WeatherClass::SkyDirectionColour(135, 200).g, h.g);
  EXPECT_EQ(WeatherClass::SkyDirectionColour(181, 0).g, 0.0f);
  // The fog range follows the level.
  EXPECT_FLOAT_EQ(WeatherClass::DepthEnd(), 0.9f);
}

TEST_F(WeatherFrameTest, TheSkyTextureIsRefreshedOneColumnAFrame) {
  Frame(200, 200, 12 * kHour);
  const WeatherColour noonEast = WeatherClass::SkyDirectionColour(45, 90);
  const WeatherColour noonNorth = WeatherClass::SkyDirectionColour(45, 0);
  // At six in the evening the first frames change only the next columns.
  Frame(200, 200, 18 * kHour);
  Frame(200, 200, 18 * kHour);
  EXPECT_NE(WeatherClass::SkyDirectionColour(45, 0).b, noonNorth.b);
  EXPECT_EQ(WeatherClass::SkyDirectionColour(45, 90).b, noonEast.b);
  for (int i = 0; i < 361; ++i) Frame(200, 200, 18 * kHour);
  EXPECT_NE(WeatherClass::SkyDirectionColour(45, 90).b, noonEast.b);
}

// ---- Geometry of the dome and the sun ----

TEST(SkyGeometry, TheDomeSinksTwiceAndTheSunOnceAtTenThousandFeet) {
  const float lowering = 899996.0f;
  const RenderVertex top0 = sky_model::DomeVertex(0, 0, lowering, 0.0f);
  const RenderVertex top = sky_model::DomeVertex(0, 0, lowering, 304800.0f);
  EXPECT_FLOAT_EQ(top0.y, 31499860.0f - lowering);
  EXPECT_FLOAT_EQ(top.y, 31499860.0f - 2.0f * lowering);
  const FVec3 sun{0.0f, 1.0f, 0.0f};
  EXPECT_FLOAT_EQ(sky_model::SunPoint(sun, lowering, 0.0f).y, 31499860.0f);
  EXPECT_FLOAT_EQ(sky_model::SunPoint(sun, lowering, 304800.0f).y, 31499860.0f - lowering);
  // Texture coordinates: the column across, at and below the horizon the horizon row.
  const RenderVertex low = sky_model::DomeVertex(150, 360, lowering, 0.0f);
  EXPECT_FLOAT_EQ(low.v0, 90.0f / 512.0f - 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(low.u0, 360.0f / 512.0f - 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(top.u0, 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(sky_model::DomeVertex(30, 100, lowering, 0.0f).v0, 30.0f / 512.0f);
}

TEST(SkyGeometry, TheFlareGrowsWhenLookingIntoTheSunOnly) {
  const FVec3 sun{0.0f, 0.0f, 1.0f};
  EXPECT_FLOAT_EQ(sky_model::FlareSize(sun, FVec3{0.0f, 0.0f, 1.0f}, 0.5f), 22860000.0f * 0.5f);
  const float c30 = std::cos(30.0f / static_cast<float>(kDeg));
  EXPECT_NEAR(sky_model::FlareSize(sun, FVec3{0.5f, 0.0f, c30}, 0.5f),
              22860000.0f * std::pow(c30, 64.0f) * 0.5f, 1.0f);
  EXPECT_EQ(sky_model::FlareSize(sun, FVec3{0.0f, 0.0f, -1.0f}, 0.5f), 0.0f);
}

// ---- Services ----

// The landscape's hooks give the world the sky's sun (once the sky has one), a clear line of
// sight, and the release of the weather's device objects.
TEST_F(WeatherFrameTest, TheWorldTakesItsSunFromTheSky) {
  LandscapeHooks hooks;
  landscape_startup::Install(hooks);
  SetLandscapeHooks(hooks);
  World world;
  world.SetSun(12 * kHour);
  const SLong ownY = world.sunY;
  Frame(200, 200, 12 * kHour);
  world.SetSun(12 * kHour);
  EXPECT_EQ(world.sunY, static_cast<SLong>(WeatherClass::SunVector.y * 294912.0f));
  EXPECT_EQ(world.sunZ, static_cast<SLong>(WeatherClass::SunVector.z * 294912.0f));
  EXPECT_LT(world.sunZ, 0);  // south at noon
  EXPECT_NE(world.sunY, ownY);
  EXPECT_TRUE(GetLandscapeHooks().lineOfSightClear(Coords3D{0, 0, 0}, Coords3D{1, 2, 3}));
  EXPECT_TRUE(WeatherClass::Initialised);
  GetLandscapeHooks().releaseDeviceObjects();
  EXPECT_FALSE(WeatherClass::Initialised);
  SetLandscapeHooks(LandscapeHooks{});
}

TEST(WeatherServices, LineOfSightIsAlwaysClear) {
  EXPECT_EQ(LineOfSightClear(0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(LineOfSightClear(-5, 9000000, 3, 70000000, -1, 2), 1);
}

// The night colour keeps its channels in order (red, green, blue).
TEST(WeatherServices, WaterColoursAreDayAndNightInOrder) {
  SetWaterColours(51, 102, 153, 255, 0, 51);
  EXPECT_FLOAT_EQ(WeatherClass::DayWaterColour.r, 0.2f);
  EXPECT_FLOAT_EQ(WeatherClass::DayWaterColour.g, 0.4f);
  EXPECT_FLOAT_EQ(WeatherClass::DayWaterColour.b, 0.6f);
  EXPECT_FLOAT_EQ(WeatherClass::NightWaterColour.r, 1.0f);
  EXPECT_FLOAT_EQ(WeatherClass::NightWaterColour.g, 0.0f);
  EXPECT_FLOAT_EQ(WeatherClass::NightWaterColour.b, 0.2f);
}

}  // namespace
