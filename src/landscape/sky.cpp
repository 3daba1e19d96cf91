/*
 * Computes the clear-sky colours, the sunlight and the water and cloud tints from the sun's
 * position, and draws the dome, the sun, its flares and its glow. UpdateSkyLight drives it: it
 * copies the settings, derives the light, then fills the next column of the sky texture through
 * the sky_model functions. What is kept between calls lives in one SkyState, whose scattering
 * values the table, the horizon colour and the direction queries share. The draw methods return at
 * once unless an update has loaded that state and a render device exists.
 */
#include "landscape/sky.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "render/renderer.h"
#include "render/texture_desc.h"

using namespace weather_constants;

namespace sky_model {

namespace {
constexpr double kSkyPi = 3.14159265358979323846;
constexpr float kSkyDegrees = static_cast<float>(kSkyPi / 180.0);
// The tables' 1-degree sines and cosines, so every direction of a row or column is the same.
float SinDeg(int d) {
  return static_cast<float>(std::sin(d * kSkyPi / 180.0));
}
float CosDeg(int d) {
  return static_cast<float>(std::cos(d * kSkyPi / 180.0));
}
}  // namespace

// The settings are read afresh on each call, so an edited value reaches the light at the next
// update, while the texture takes it up column by column.
SkyConstants ConstantsFromSettings() {
  const TLXValues& v = TLX_Values;
  SkyConstants k;
  k.sunColour = v.Weather_SunColor;
  k.rMult = v.Weather_RMult;
  k.mMult = v.Weather_MMult;
  k.mieG = v.Weather_MieG;
  k.sunIntensity = v.Weather_SunIntensity;
  k.skyGamma = v.Weather_SkyGamma;
  k.skyExposure = v.Weather_SkyExposure;
  k.turbidity = v.Weather_Turbidity;
  k.sunLambda[0] = v.Weather_SunLambda1;
  k.sunLambda[1] = v.Weather_SunLambda2;
  k.sunLambda[2] = v.Weather_SunLambda3;
  k.skyLambda[0] = v.Weather_SkyLambda1;
  k.skyLambda[1] = v.Weather_SkyLambda2;
  k.skyLambda[2] = v.Weather_SkyLambda3;
  k.sunFlare = v.Weather_SunFlare;
  k.sunGlow = v.Weather_SunGlow;
  k.cloudAlbedo = v.Weather_CloudAlbedo;
  return k;
}

void ComputeScattering(const SkyConstants& k, Scattering& s) {
  static constexpr double kMieK[3] = {0.685, 0.679, 0.67};
  // Turbidity scales the haze: the default 1.8 gives (11.7792 - 6.51) * 1e-17, about 5.27e-17.
  // Below about 0.995 this factor turns negative.
  const double c = (6.544 * k.turbidity - 6.51) * 1e-17;
  for (int ch = 0; ch < 3; ++ch) {
    const double lambda = k.skyLambda[ch];
    const double l2 = lambda * lambda;
    // skyLambda holds inverse wavelengths, so the 1/wavelength^4 law becomes a plain fourth power.
    // With the defaults blue scatters 1.8^4, about 10.5 times as much as red; the squared Mie term
    // below differs only about 3.2 times.
    s.bR[ch] = static_cast<float>(1.2415033e-30 * l2 * l2 * k.rMult);
    s.bM[ch] = static_cast<float>(0.434 * c * kSkyPi * (2.0 * kSkyPi) * (2.0 * kSkyPi) * l2 *
                                  kMieK[ch] * k.mMult);
  }
}

void ComputeSunColour(const SkyConstants& k, float t, Scattering& s) {
  const double td = static_cast<double>(t);
  // Relative air mass: about 1 with the sun overhead and about 26 at 89 degrees. The angle must
  // stay below 93.885 degrees, since pow returns NaN for a negative base with this exponent.
  const double m = 1.0 / (std::cos(td) + 0.15 * std::pow(93.885 - td * 180.0 / kSkyPi, -1.253));
  const double b = 0.04608366 * k.turbidity - 0.04586026;
  for (int ch = 0; ch < 3; ++ch) {
    const double lambda = k.sunLambda[ch];
    // The two exponentials are the shares of sunlight left after air molecules and haze.
    // Wavelengths here are in micrometres, and the negative powers make blue fade faster than red,
    // which reddens a low sun.
    s.esun[ch] =
        static_cast<float>(k.sunIntensity * std::exp(-0.008735 * m * std::pow(lambda, -4.08)) *
                           std::exp(-b * m * std::pow(lambda, -1.3)));
  }
}

// Solves the quadratic for where a ray from the camera leaves the atmosphere's sphere. The
// absolute value of v.y mirrors directions below the horizon to those above it. Straight up the
// result is simply ra - r0.
double AtmospherePath(const FVec3& v, float cameraHeight) {
  // World heights are in centimetres, and 0.0328084 turns them into feet to match the two radii.
  const double r0 = static_cast<double>(cameraHeight) * 0.0328084 + kEarthRadiusFeet;
  const double ra = kAtmosphereTopFeet;
  const double b = 2.0 * r0 * std::fabs(static_cast<double>(v.y));
  // Above the top of the atmosphere there is no air to look through.
  const double disc = b * b - 4.0 * (r0 * r0 - ra * ra);
  if (disc <= 0.0) return 0.0;
  // From above the atmosphere the root can still exist but is smaller than b, so the negative
  // distance is cut to zero.
  return std::max(0.0, (std::sqrt(disc) - b) / 2.0);
}

WeatherColour SkyColourOf(const SkyConstants& k, const Scattering& sc, const FVec3& v,
                          const FVec3& s, float cameraHeight) {
  // The sign is reversed: cosq is -1 when looking straight at the sun and +1 when looking away.
  // The negative default of mieG relies on this to put the bright haze around the sun.
  const double cosq = -(static_cast<double>(v.x) * s.x + static_cast<double>(v.y) * s.y +
                        static_cast<double>(v.z) * s.z);
  const double path = AtmospherePath(v, cameraHeight);
  const double g = k.mieG;
  // With g = -1.5 the base is 0.25 toward the sun and 6.25 away from it, so the haze is 125 times
  // stronger toward the sun. The floor of 1e-6 avoids a division by zero when g is 1 or -1.
  const double mieDenominator = std::pow(std::max(1.0 + g * g - 2.0 * g * cosq, 1e-6), 1.5);
  float out[3];
  for (int ch = 0; ch < 3; ++ch) {
    const double bR = sc.bR[ch];
    const double bM = sc.bM[ch];
    const double BR = bR * 0.059683103 * (1.0 + cosq * cosq);
    const double BM = bM * (1.0 - g) * (1.0 - g) / mieDenominator * 0.07957747;
    const double fex = std::exp(-(bR + bM) * path);
    // Scattered light builds up as the direct light is lost along the path, so a zero path gives
    // black. The test avoids dividing by zero when both coefficients are zero.
    double L = bR + bM > 0.0 ? (BR + BM) / (bR + bM) * sc.esun[ch] * (1.0 - fex) : 0.0;
    // Exposure must be negative for a visible sky: with -0.35, L = 2 becomes 1 - exp(-0.7) = 0.50,
    // and the gamma of 3 below lifts that to about 0.80. A positive exposure ends as black.
    L = 1.0 - std::exp(L * k.skyExposure);
    L = k.skyGamma != 0.0f ? std::pow(std::max(L, 0.0), 1.0 / k.skyGamma) : 0.0;
    // NaN or infinity, for example from a sun angle outside the range of ComputeSunColour, becomes
    // black here instead of reaching the integer conversion in PackArgb.
    out[ch] = static_cast<float>(std::isfinite(L) ? std::clamp(L, 0.0, 1.0) : 0.0);
  }
  return WeatherColour{out[0], out[1], out[2]};
}

FVec3 Direction(int row, int column) {
  // Row 0 is straight up whatever the column. On the horizon, column 0 points along -z and column
  // 90 along +x.
  return FVec3{SinDeg(row) * SinDeg(column), CosDeg(row), -SinDeg(row) * CosDeg(column)};
}

// Every ramp starts at the horizon and is scaled so that its angle reaches 90 degrees where its
// branch ends: 22.5 * 4, 45 * 2 or 90 * 1. Above that the fixed or configured daylight value takes
// over.
Ramps LightRamps(const SkyConstants& k, float e, const WeatherColour& dayWater,
                 const WeatherColour& nightWater) {
  // Sine and cosine of an angle in degrees, the angle limited to 90.
  auto sinL = [](float deg) { return std::sin(std::min(deg, 90.0f) * kSkyDegrees); };
  auto cosL = [](float deg) { return std::cos(std::min(deg, 90.0f) * kSkyDegrees); };
  auto toward = [](const WeatherColour& from, const WeatherColour& to, float f) {
    return WeatherColour{from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f,
                         from.b + (to.b - from.b) * f};
  };
  const WeatherColour white{1.0f, 1.0f, 1.0f};
  const WeatherColour dawnDisc{0.9647f, 0.8078f, 0.4471f};
  const WeatherColour dimAlbedo{0.7f, 0.7f, 0.7f};
  Ramps r;
  // At or below the horizon only a faint ambient light remains, and the function returns before
  // the ramps, which assume a positive elevation.
  if (e <= 0.0f) {
    r.ambient = 0.02f;
    r.diffuse = 0.0f;
    r.specular = 0.0f;
    r.glow = 0.0f;
    r.flare = 0.0f;
    r.disc = WeatherColour{};
    r.water = nightWater;
    r.cloudAlbedo = dimAlbedo;
    return r;
  }
  // At 2 degrees this is 0.4 * sin 45 = 0.28. The floor of 0.02 matches the night value, so the
  // light does not dip just after sunrise.
  r.ambient = e <= 4.0f ? std::max(0.02f, 0.4f * sinL(22.5f * e)) : 0.4f;
  // The cap ends this ramp early: sin(45 * e) already reaches 0.6 at about 0.82 degrees.
  r.diffuse = e <= 2.0f ? std::min(0.6f, sinL(45.0f * e)) : 0.6f;
  r.specular = e <= 1.0f ? std::min(0.4f, sinL(90.0f * e)) : 0.4f;
  // The glow runs the other way: it holds 0.5 up to about 1.33 degrees, falls to zero at 2 degrees
  // and then takes the configured value.
  r.glow = e <= 2.0f ? std::min(0.5f, cosL(45.0f * e)) : k.sunGlow;
  r.flare = e <= 4.0f ? std::min(0.5f, sinL(22.5f * e)) : k.sunFlare;
  if (e <= 4.0f) {
    // The blend weight falls from 1 at the horizon to 0 at 4 degrees, so the dawn disc, night
    // water and dim clouds pass gradually into their day colours.
    const float c = cosL(22.5f * e);
    r.disc = toward(white, dawnDisc, c);
    r.water = toward(dayWater, nightWater, c);
    r.cloudAlbedo = toward(white, dimAlbedo, c);
  } else {
    r.disc = WeatherColour{k.sunColour, k.sunColour, k.sunColour};
    r.water = dayWater;
    r.cloudAlbedo = WeatherColour{k.cloudAlbedo, k.cloudAlbedo, k.cloudAlbedo};
  }
  return r;
}

// A darkness of 0.1 leaves 0.9 of the light; from 0.3 upward the floor of 0.7 holds.
float CloudDimming(float cloudDarkness) {
  return std::max(0.7f, 1.0f - cloudDarkness);
}

RenderVertex DomeVertex(int row, int column, float lowering, float cameraHeight) {
  const FVec3 d = Direction(row, column);
  // The dome sinks further as the camera climbs: at a height of 304800 the lowering is doubled.
  const float h = lowering * (1.0f + cameraHeight / 304800.0f);
  RenderVertex v;
  v.Clear();
  v.x = d.x * kSkyRadius;
  v.y = d.y * kSkyRadius - h;
  v.z = d.z * kSkyRadius;
  v.r = v.g = v.b = v.a = 1.0f;
  // Half a texel of a 512-texel texture. The clamps below thus end at the centres of column 359
  // and row 89, so filtering does not blend in texels from beyond the drawn sky.
  constexpr float kHalfTexel = 1.0f / 1024.0f;
  // At and below the horizon every vertex takes the horizon row.
  v.u0 = std::clamp(static_cast<float>(column) / 512.0f, kHalfTexel, 360.0f / 512.0f - kHalfTexel);
  v.v0 = std::clamp(static_cast<float>(row) / 512.0f, kHalfTexel, 90.0f / 512.0f - kHalfTexel);
  return v;
}

// Unlike the dome, the sun is not lowered at height 0. Both sink at the same rate with height, so
// their offsets always differ by exactly one lowering.
FVec3 SunPoint(const FVec3& sun, float lowering, float cameraHeight) {
  const float k = lowering * cameraHeight / 304800.0f;
  return FVec3{sun.x * kSkyRadius, sun.y * kSkyRadius - k, sun.z * kSkyRadius};
}

float FlareSize(const FVec3& sun, const FVec3& forward, float flareStrength) {
  // Only toward the sun: an even power would light a flare when looking straight away from it.
  const float c = std::max(0.0f, sun.x * forward.x + sun.y * forward.y + sun.z * forward.z);
  // The high power keeps the flare narrow: 10 degrees off the sun leaves about 0.38 of the size,
  // and 30 degrees about 0.0001.
  return 22860000.0f * std::pow(c, 64.0f) * flareStrength;
}

ULong PackArgb(const WeatherColour& c) {
  // Clamping before the conversion keeps each channel within 8 bits, so it cannot spill into its
  // neighbour. Adding 0.5 rounds: 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<ULong>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace sky_model

// ---- The sky's state: tables, texture and materials ----
namespace sky_state {

// The materials hold pointers to the texture descriptors in this same struct, so a copy of a
// loaded state would still point into the original.
struct SkyState {
  sky_model::SkyConstants k;
  sky_model::Scattering scattering;
  std::vector<WeatherColour> colours;  // 181 x 361, row-major
  std::vector<uint32_t> texels;        // the CPU copy of the sky texture
  // The next column to compute, 0 to 360. It carries the progress of a texture pass from one
  // update to the next.
  int column = 0;
  float textureCameraHeight = 0.0f;  // at the last completed texture
  bool loaded = false;
  TextureDesc sunTexture, glowTexture, flareTexture, skyTexture;
  RenderMaterial sun{0x940, 1, nullptr};
  RenderMaterial glow{0xB40, 1, nullptr};
  RenderMaterial flare{0x940, 1, nullptr};
  RenderMaterial sky{0x908, 1, nullptr};
  // The horizon colour of the last update as the frame's clear colour.
  ULong clearColour = 0x87A9D6;
};

SkyState& State() {
  static SkyState s;
  return s;
}

// The loaded flag is left alone; a caller must clear it or replace the state, or the draw methods
// would go on using the released textures.
void ReleaseTextures(SkyState& s) {
  ReleaseTextureDesc(&s.sunTexture);
  ReleaseTextureDesc(&s.glowTexture);
  ReleaseTextureDesc(&s.flareTexture);
  ReleaseTextureDesc(&s.skyTexture);
}

// Null stands for both a missing renderer and a missing device. The light and the tables are still
// computed then; only uploads and drawing are skipped.
Renderer* DrawingRenderer() {
  Renderer* r = TheRenderer();
  return r != nullptr && r->Device() != nullptr ? r : nullptr;
}

// The materials, the sky texture with its CPU copy and the tables.
void LoadSkyTextures(SkyState& s) {
  s.colours.assign(static_cast<size_t>(kSkyRows) * kSkyColumns, WeatherColour{});
  s.texels.assign(static_cast<size_t>(kSkyTextureSize) * kSkyTextureSize, 0xFF000000u);
  s.column = 0;
  s.textureCameraHeight = WeatherClass::CameraY;
  s.sunTexture.SetFileName("Weather\\Sun.dds");
  s.glowTexture.SetFileName("Weather\\Glow.dds");
  s.flareTexture.SetFileName("Weather\\Flare.dds");
  s.sun.textures = &s.sunTexture;
  s.glow.textures = &s.glowTexture;
  s.flare.textures = &s.flareTexture;
  s.sky.textures = &s.skyTexture;
  if (DrawingRenderer() != nullptr)
    s.skyTexture.Create(kSkyTextureSize, kSkyTextureSize, gfx::D3DFMT_A8R8G8B8, 1,
                        "Weather\\TheSky.dds");
  else
    s.skyTexture.SetFileName("Weather\\TheSky.dds");
  s.loaded = true;
}

// One column of the sky texture (all of them while the weather is not initialised); the texture
// is uploaded when the last column is done, so it always shows a whole sky.
void UpdateSkyTexture(SkyState& s) {
  // HorizonColour must already be up to date, because the rows from 90 down copy it.
  const float zenith = WeatherClass::SunZenith;
  const FVec3& sun = WeatherClass::SunVector;
  const ULong horizon = sky_model::PackArgb(WeatherClass::HorizonColour);
  // Once the weather is initialised this body runs once per call, so a full pass takes 361
  // updates. Before that it repeats until the break after column 360.
  do {
    const int j = s.column;
    for (int i = 0; i < 90; ++i) {
      sky_model::ComputeScattering(s.k, s.scattering);
      // The sun's colour follows the row's zenith angle, limited to between the sun's angle / 1.2
      // and the sun's angle. For a sun at 60 degrees, rows 0 to 50 use 50, row 55 uses 55 and rows
      // from 60 use 60.
      const float t =
          std::max(zenith / 1.2f, std::min(zenith, static_cast<float>(i) * sky_model::kSkyDegrees));
      sky_model::ComputeSunColour(s.k, t, s.scattering);
      const WeatherColour c = sky_model::SkyColourOf(s.k, s.scattering, sky_model::Direction(i, j),
                                                     sun, s.textureCameraHeight);
      s.colours[static_cast<size_t>(i) * kSkyColumns + j] = c;
      // The two tables have different strides: the colours are packed by kSkyColumns, the texels
      // by the full texture width.
      s.texels[static_cast<size_t>(i) * kSkyTextureSize + j] = sky_model::PackArgb(c);
    }
    for (int i = 90; i < kSkyRows; ++i) {
      s.colours[static_cast<size_t>(i) * kSkyColumns + j] = WeatherClass::HorizonColour;
      s.texels[static_cast<size_t>(i) * kSkyTextureSize + j] = horizon;
    }
    if (++s.column > 360) {
      s.column = 0;
      if (Renderer* r = DrawingRenderer(); r != nullptr && s.skyTexture.handle > 0)
        r->UploadTexture(s.skyTexture.handle, gfx::D3DFMT_A8R8G8B8, 0, s.texels.data(),
                         kSkyTextureSize, kSkyTextureSize);
      // The height is taken only between passes, so the columns of one texture share it and a
      // climbing camera leaves no step between them.
      s.textureCameraHeight = WeatherClass::CameraY;
      break;
    }
  } while (!WeatherClass::Initialised);
}

// The frame drawer's camera moved over the origin at its height, reaching past the dome.
RenderCamera SkyCamera() {
  RenderCamera camera = Draw_3d.camera;
  // The dome is built around the origin, so removing x and z keeps the viewer at its centre
  // however far the camera travels.
  camera.Move({-camera.position.x, 0.0f, -camera.position.z});
  camera.SetPerspective(Draw_3d.fieldOfView, Draw_3d.aspect,
                        camera.nearDistance > 0.0f ? camera.nearDistance : 100.0f,
                        1.2f * kSkyRadius);
  return camera;
}

// Must be paired with PopStacks, which unwinds the three stacks in the opposite order.
void PushStacks(Renderer& r) {
  for (int stack = 0; stack < 3; ++stack) r.PushMatrix(stack);
  r.LoadIdentity(2);
}
void PopStacks(Renderer& r) {
  for (int stack = 2; stack >= 0; --stack) r.PopMatrix(stack);
}

constexpr float kBillboardLow = 1.0f / 1024.0f;
constexpr float kBillboardHigh = 1023.0f / 1024.0f;

void Billboard(Renderer& r, const FVec3& at, const WeatherColour& colour, float alpha, float size,
               float angle) {
  RenderVertex centre;
  centre.Clear();
  centre.x = at.x;
  centre.y = at.y;
  centre.z = at.z;
  centre.r = colour.r;
  centre.g = colour.g;
  centre.b = colour.b;
  centre.a = alpha;
  r.DrawBillboard(centre, size, angle, 0.0f, kBillboardHigh, kBillboardLow, kBillboardHigh,
                  kBillboardLow);
}

}  // namespace sky_state

void WeatherClass::UpdateSkyLight() {
  sky_state::SkyState& s = sky_state::State();
  // An uninitialised weather reloads even when the textures are loaded. This also sets the column
  // back to 0, so the full pass further down starts at the first column.
  if (!Initialised || !s.loaded) sky_state::LoadSkyTextures(s);
  s.k = sky_model::ConstantsFromSettings();
  WaterColour = DayWaterColour;
  // The settings' cloud values into the level table.
  const TLXValues& v = TLX_Values;
  Levels[WEATHER_FAIR].CloudCover = v.Cloud_Fair_CloudCover;
  Levels[WEATHER_FAIR].CloudDensity = v.Cloud_Fair_CloudDensity;
  Levels[WEATHER_FAIR].CloudSliceHeight = v.Cloud_Fair_CloudSliceHeight;
  Levels[WEATHER_POOR].CloudCover = v.Cloud_Poor_CloudCover;
  Levels[WEATHER_POOR].CloudDensity = v.Cloud_Poor_CloudDensity;
  Levels[WEATHER_POOR].CloudSliceHeight = v.Cloud_Poor_CloudSliceHeight;
  Levels[WEATHER_POOR].NimbusCover = v.Cloud_Poor_NimbusCover;
  WeatherLevel& bad = Levels[WEATHER_INCLEMENT];
  bad.CloudCover = v.Cloud_Inclement_CloudCover;
  bad.CloudDensity = v.Cloud_Inclement_CloudDensity;
  bad.CloudSliceHeight = v.Cloud_Inclement_CloudSliceHeight;
  bad.RainStrength = v.Cloud_Inclement_RainStrength;
  bad.FogEndMult = v.Cloud_Inclement_FogEndMult;
  bad.FogDensity = v.Cloud_Inclement_FogDensity;
  bad.NimbusCover = v.Cloud_Inclement_NimbusCover;

  const float e = SunElevation / sky_model::kSkyDegrees;
  const sky_model::Ramps ramps = sky_model::LightRamps(s.k, e, DayWaterColour, NightWaterColour);
  // Clouds dim the ambient and diffuse light only; specular, glow and flare keep their ramp
  // values. A darkness of 0.2 turns an ambient of 0.4 into 0.32.
  const float m = sky_model::CloudDimming(CloudDarkness);
  Ambient = ramps.ambient * m;
  Diffuse = ramps.diffuse * m;
  Specular = ramps.specular;
  GlowStrength = ramps.glow;
  FlareStrength = ramps.flare;
  DiscColour = ramps.disc;
  WaterColour = ramps.water;
  CloudAlbedo = ramps.cloudAlbedo;

  // The sun light (the sun vector is the sun position's).
  LightDescription light;
  light.index = 0;
  light.type = gfx::D3DLIGHT_DIRECTIONAL;
  for (int i = 0; i < 3; ++i) {
    light.diffuse[i] = Diffuse;
    light.specular[i] = Specular;
    light.ambient[i] = Ambient;
    light.position[i] = SunVector[i] * kSkyRadius;
    // The light travels from the sun toward the scene, hence the negated vector.
    light.direction[i] = -SunVector[i];
  }
  SunLight = light;
  // SunLight is stored even without a device; only handing it to the renderer depends on one.
  if (Renderer* r = sky_state::DrawingRenderer()) r->SetLight(SunLight);

  sky_model::ComputeScattering(s.k, s.scattering);
  // 1.5533428 is 89 degrees in radians, the angle of the horizon row. UpdateSkyTexture also
  // finishes each column on row 89, so the shared scattering ends up with the same sun colour.
  sky_model::ComputeSunColour(s.k, std::max(SunZenith / 1.2f, std::min(SunZenith, 1.5533428f)),
                              s.scattering);
  float azimuth = SunAzimuth / sky_model::kSkyDegrees - 90.0f;
  // fmod keeps the sign of its argument, so negative results are moved up by a full turn: an
  // azimuth of 45 degrees gives -45 and then 315. Rounding may yield 360, which is a valid column.
  azimuth = std::fmod(azimuth, 360.0f);
  if (azimuth < 0.0f) azimuth += 360.0f;
  const int column = std::clamp(static_cast<int>(std::lround(azimuth)), 0, 360);
  // This must come before UpdateSkyTexture, which writes the colour into every row below the
  // horizon.
  HorizonColour = sky_model::SkyColourOf(s.k, s.scattering, sky_model::Direction(89, column),
                                         SunVector, s.textureCameraHeight);
  sky_state::UpdateSkyTexture(s);
  s.clearColour = sky_model::PackArgb(HorizonColour) & 0x00FFFFFFu;
}

void WeatherClass::ResetSkyForTests() {
  sky_state::SkyState& s = sky_state::State();
  // The textures go first, because the assignment below overwrites the descriptors that hold them.
  sky_state::ReleaseTextures(s);
  s = sky_state::SkyState{};
}

ULong WeatherClass::SkyColour() {
  return sky_state::State().clearColour;
}

// The scattering is the one the last update left, with the sun colour of row 89. High directions
// can therefore differ from the table, which computes that colour for each row.
WeatherColour WeatherClass::SkyColour(const FVec3& direction) {
  const sky_state::SkyState& s = sky_state::State();
  return sky_model::SkyColourOf(s.k, s.scattering, direction, SunVector, s.textureCameraHeight);
}

// Entries come from the running texture pass and may be up to a full pass old. Before the first
// load, or out of range, a default colour is returned.
WeatherColour WeatherClass::SkyDirectionColour(int row, int column) {
  const sky_state::SkyState& s = sky_state::State();
  if (s.colours.empty() || row < 0 || row >= kSkyRows || column < 0 || column >= kSkyColumns)
    return WeatherColour{};
  return s.colours[static_cast<size_t>(row) * kSkyColumns + column];
}

void WeatherClass::ReleaseDeviceObjects() {
  sky_state::SkyState& s = sky_state::State();
  sky_state::ReleaseTextures(s);
  s.loaded = false;
  s.column = 0;
  ReleaseCloudRainWaterObjects();
  // Clearing this flag makes the next UpdateSkyLight reload the textures and compute the whole sky
  // in one call.
  Initialised = false;
}

void WeatherClass::ReloadDeviceObjects() {
  // The next frame builds everything again on the new device.
  ReleaseDeviceObjects();
}

void WeatherClass::DrawSkyDome(float lowering) {
  Renderer* r = sky_state::DrawingRenderer();
  sky_state::SkyState& s = sky_state::State();
  if (r == nullptr || !s.loaded) return;
  r->ApplyRenderMaterial(s.sky);
  const float height = CameraY;
  // Around the zenith: 18 triangles.
  for (int col = 0; col < 360; col += 20) {
    RenderVertex tri[3] = {sky_model::DomeVertex(0, col, lowering, height),
                           sky_model::DomeVertex(6, col, lowering, height),
                           sky_model::DomeVertex(6, col + 20, lowering, height)};
    r->DrawPolygon(tri, 3, 1.0f);
  }
  // The rings continue past the horizon to 180 degrees, where the last quads close to a point.
  // Column 360 is passed as such, not as 0, so the texture coordinate does not jump back across
  // the last segment.
  for (int row = 6; row < 180; row += 6)
    for (int col = 0; col < 360; col += 20) {
      RenderVertex quad[4] = {sky_model::DomeVertex(row, col, lowering, height),
                              sky_model::DomeVertex(row + 6, col, lowering, height),
                              sky_model::DomeVertex(row + 6, col + 20, lowering, height),
                              sky_model::DomeVertex(row, col + 20, lowering, height)};
      r->DrawPolygon(quad, 4, 1.0f);
    }
}

void WeatherClass::DrawSun(float lowering) {
  Renderer* r = sky_state::DrawingRenderer();
  sky_state::SkyState& s = sky_state::State();
  if (r == nullptr || !s.loaded) return;
  const FVec3 at = sky_model::SunPoint(SunVector, lowering, CameraY);
  r->ApplyRenderMaterial(s.sun);
  sky_state::Billboard(*r, at, DiscColour, 1.0f, 8572500.0f, 0.0f);
  // The forward vector is that of the renderer's current camera, so the sky camera must be set
  // before this call.
  const gfx::D3DVECTOR& f = r->Camera().forward;
  const float size = sky_model::FlareSize(SunVector, FVec3{f.x, f.y, f.z}, FlareStrength);
  // Looking away from the sun, or a flare strength of zero, leaves just the disc.
  if (size <= 0.0f) return;
  float heading = 0.0f, pitch = 0.0f, roll = 0.0f;
  if (const ViewPoint* view = Draw_3d.view) {
    constexpr float kToRadians = static_cast<float>(2.0 * 3.14159265358979323846 / 65536.0);
    // Angles are 16-bit with 65536 to a full turn. The cast wraps them into that range, so -16384
    // becomes 49152, which is 270 degrees.
    heading = static_cast<float>(static_cast<UWord>(view->viewer.hdg)) * kToRadians;
    pitch = static_cast<float>(static_cast<UWord>(view->viewer.pitch)) * kToRadians;
    roll = static_cast<float>(static_cast<UWord>(view->viewer.roll)) * kToRadians;
  }
  r->ApplyRenderMaterial(s.flare);
  sky_state::Billboard(*r, at, DiscColour, 1.0f, size, -heading + pitch + roll);
  // The second, smaller flare turns the opposite way at three times the rate: a heading of 10
  // degrees alone gives -10 and +30. The two patterns shift against each other as the view moves.
  sky_state::Billboard(*r, at, DiscColour, 1.0f, size * 0.75f, 3.0f * (heading - pitch - roll));
}

void WeatherClass::DrawGlow(float lowering) {
  Renderer* r = sky_state::DrawingRenderer();
  sky_state::SkyState& s = sky_state::State();
  if (r == nullptr || !s.loaded) return;
  const FVec3 at = sky_model::SunPoint(SunVector, lowering, CameraY);
  r->ApplyRenderMaterial(s.glow);
  // The strength scales the colour and not the alpha, which stays 1.
  const WeatherColour c{DiscColour.r * GlowStrength, DiscColour.g * GlowStrength,
                        DiscColour.b * GlowStrength};
  sky_state::Billboard(*r, at, c, 1.0f, 22288500.0f, 0.0f);
}

void WeatherClass::DrawSkyPass() {
  Renderer* r = sky_state::DrawingRenderer();
  if (r == nullptr || !sky_state::State().loaded) return;
  const RenderCamera camera = sky_state::SkyCamera();
  // The passes after this one find the renderer's camera as they left it.
  const RenderCamera before = r->Camera();
  sky_state::PushStacks(*r);
  r->SetCamera(&camera);
  // The dome goes first so that the sun is drawn over it.
  DrawSkyDome(kSkyLowering);
  r->FlushRenderLists(1);
  DrawSun(kSkyLowering);
  r->EndScene();
  r->BeginScene();
  // The record back first, into the pushed matrices; the pop then restores those exactly.
  r->SetCamera(&before);
  sky_state::PopStacks(*r);
}

// Brackets the glow with the same camera and matrix handling as DrawSkyPass, so the renderer's
// camera is put back before the stacks are popped.
void WeatherClass::DrawGlowPass() {
  Renderer* r = sky_state::DrawingRenderer();
  if (r == nullptr || !sky_state::State().loaded) return;
  const RenderCamera camera = sky_state::SkyCamera();
  const RenderCamera before = r->Camera();
  sky_state::PushStacks(*r);
  r->SetCamera(&camera);
  DrawGlow(kSkyLowering);
  r->SetCamera(&before);
  sky_state::PopStacks(*r);
}
