#include "landscape/weather_model.h"

// The clouds, the rain and the water: nothing drawn and no cloud anywhere until they are built.

void WeatherClass::UpdateCirrus() {}
void WeatherClass::UpdateClouds() {}
void WeatherClass::UpdateNimbus() {}
void WeatherClass::DrawCloudPass() {}
void WeatherClass::DrawCirrusPass() {}
void WeatherClass::DrawNimbusPass() {}
float WeatherClass::CloudOpacityAt(float, float, float) {
  return 0.0f;
}
float WeatherClass::CloudBelowFactor(float, float, float) {
  return 1.0f;
}
float WeatherClass::CloudAboveFactor(float, float, float) {
  return 1.0f;
}
void WeatherClass::RainFrame() {}
void WeatherClass::InitWater() {}
void WeatherClass::UpdateWaterGrid() {}
void WeatherClass::UpdateEnvironmentMap() {}
void WeatherClass::DrawWaterBase() {}
void WeatherClass::DrawWater() {}
void WeatherClass::ReleaseCloudRainWaterObjects() {}
void WeatherClass::ResetCloudRainWaterForTests() {}
