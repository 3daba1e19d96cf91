#include "landscape/landscape_frame.h"

namespace {

// Without tiles or weather: a daylight sky and a horizon of 20 km; the cloud layer sits above
// anything that flies.
constexpr ULong kFixedSkyColour = 0x87A9D6;
constexpr SLong kFixedHorizon = 2000000;
constexpr SLong kNoCloudLayer = 0x7FFFFFFF;
SLong horizonSetting = kFixedHorizon;
// No water surface until the weather draws one.
SLong waterDetailSetting = 0;

}  // namespace

void WeatherClass::FrameUpdate() {}
ULong WeatherClass::SkyColour() {
  return kFixedSkyColour;
}
float WeatherClass::DepthStart() {
  return 0.0f;
}
float WeatherClass::DepthEnd() {
  return 1.0f;
}
SLong WeatherClass::CloudAltitude() {
  return kNoCloudLayer;
}
void WeatherClass::RainFrame() {}
void WeatherClass::DrawNimbusPass() {}
void WeatherClass::DrawCirrusPass() {}
void WeatherClass::DrawCloudPass() {}
void WeatherClass::DrawSkyPass() {}
void WeatherClass::DrawGlowPass() {}
void WeatherClass::DrawWaterBase() {}
void WeatherClass::DrawWater() {}
SLong& WeatherClass::HorizonDistanceSetting() {
  return horizonSetting;
}
SLong& WeatherClass::WaterDetailSetting() {
  return waterDetailSetting;
}
void WeatherClass::WriteWeatherCfg() {}
void WeatherClass::ReleaseDeviceObjects() {}
