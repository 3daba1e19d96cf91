#pragma once
// The sky's model behind WeatherClass (weather_model.h): the scattering of the clear sky and the
// sun's colour, the light ramps by the sun's elevation, and the geometry of the dome and the sun.
// Pure functions of their arguments, so that the weather's per-frame update, the drawing and the
// tests share them.

#include "landscape/weather_model.h"
#include "render/render_vertex.h"

namespace sky_model {

// The sky constants of the settings file.
struct SkyConstants {
  float sunColour = 1.0f;
  float rMult = 0.018f;
  float mMult = 1.3e-6f;
  float mieG = -1.5f;
  float sunIntensity = 150.0f;
  float skyGamma = 3.0f;
  float skyExposure = -0.35f;
  float turbidity = 1.8f;
  float sunLambda[3] = {0.685f, 0.56f, 0.506f};               // micrometres, red, green, blue
  float skyLambda[3] = {1250000.0f, 1604038.0f, 2250000.0f};  // 1/m
  float sunFlare = 0.5f;
  float sunGlow = 0.25f;
  float cloudAlbedo = 1.0f;
};
// The values of the settings now.
SkyConstants ConstantsFromSettings();

// The Rayleigh and Mie coefficients and the sun's colour, per channel.
struct Scattering {
  float bR[3] = {};
  float bM[3] = {};
  float esun[3] = {};
};
void ComputeScattering(const SkyConstants& k, Scattering& s);
// The sun's colour for a zenith angle t (radians, at most 89 degrees as the callers pass it).
void ComputeSunColour(const SkyConstants& k, float t, Scattering& s);
// The path through the atmosphere (feet) along a unit direction from a camera height (world).
double AtmospherePath(const FVec3& v, float cameraHeight);
// The tone-mapped colour of the clear sky along a unit direction with the sun vector s.
WeatherColour SkyColourOf(const SkyConstants& k, const Scattering& sc, const FVec3& v,
                          const FVec3& s, float cameraHeight);

// The unit direction of the sky table: zenith angle `row` degrees, azimuth `column` degrees.
FVec3 Direction(int row, int column);

// The light of a sun elevation (degrees), before the clouds dim it.
struct Ramps {
  float ambient = 0.4f;
  float diffuse = 0.6f;
  float specular = 0.4f;
  float glow = 0.0f;
  float flare = 0.0f;
  WeatherColour disc;
  WeatherColour water;
  WeatherColour cloudAlbedo;
};
Ramps LightRamps(const SkyConstants& k, float elevationDegrees, const WeatherColour& dayWater,
                 const WeatherColour& nightWater);
// Ambient and diffuse are multiplied by this: max(0.7, 1 - darkness).
float CloudDimming(float cloudDarkness);

// The dome's vertex of (row, column) degrees, lowered by lowering x (1 + height / 304800).
RenderVertex DomeVertex(int row, int column, float lowering, float cameraHeight);
// The sun's point, lowered by lowering x height / 304800.
FVec3 SunPoint(const FVec3& sun, float lowering, float cameraHeight);
// The flare's size for the camera's forward vector (looking away from the sun: none).
float FlareSize(const FVec3& sun, const FVec3& forward, float flareStrength);

// 0xAARRGGBB of a colour (channels rounded, alpha 255).
ULong PackArgb(const WeatherColour& c);

}  // namespace sky_model
