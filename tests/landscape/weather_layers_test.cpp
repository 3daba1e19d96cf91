// The weather's clouds and rain as the weather model drives them: the current level's cover
// decides whether a cumulus map exists and what a point meets.

#include <gtest/gtest.h>

#include "landscape/weather_model.h"

namespace {

TEST(WeatherLayers, SunnyBuildsNoCloudAndNothingIsMetAnywhere) {
  WeatherClass::BlendWeatherLevel(WEATHER_SUNNY);
  WeatherClass::CameraY = 1000.0f;
  WeatherClass::UpdateCirrus();
  WeatherClass::UpdateClouds();
  const float alt = WeatherClass::Current.CloudAltitude;
  for (float x : {0.0f, 123456.0f, -987654.0f}) {
    EXPECT_EQ(WeatherClass::CloudOpacityAt(alt, x, 5000.0f), 0.0f);
    EXPECT_EQ(WeatherClass::CloudBelowFactor(alt - 1.0f, x, 5000.0f), 1.0f);
  }
}

TEST(WeatherLayers, InclementCloudHidesPointsInsideTheLayer) {
  WeatherClass::BlendWeatherLevel(WEATHER_INCLEMENT);
  WeatherClass::CameraY = 1000.0f;
  WeatherClass::UpdateCirrus();
  WeatherClass::UpdateClouds();
  const float alt = WeatherClass::Current.CloudAltitude;
  int inside = 0;
  for (int i = 0; i < 200; ++i) {
    const float x = static_cast<float>(i) * 16411.0f;
    if (WeatherClass::CloudOpacityAt(alt, x, -x) == 1.0f) ++inside;
    // Far below and far above the layer: clear.
    EXPECT_EQ(WeatherClass::CloudOpacityAt(1000.0f, x, -x), 0.0f);
    EXPECT_EQ(WeatherClass::CloudOpacityAt(alt + 100000.0f, x, -x), 0.0f);
  }
  EXPECT_GT(inside, 50);
  // The level goes back to "Sunny": the old map is no cloud any more.
  WeatherClass::BlendWeatherLevel(WEATHER_SUNNY);
  EXPECT_EQ(WeatherClass::CloudOpacityAt(WeatherClass::Current.CloudAltitude, 0.0f, 0.0f), 0.0f);
}

}  // namespace
