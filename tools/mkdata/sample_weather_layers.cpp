/*
 * Produces an effect text and five small pictures as bytes in memory. Three of the pictures come
 * from shade functions that give one ARGB value per texel, which Dds calls over a square image and
 * packs; the two Fresnel pictures come from one formula with different strengths.
 * SampleWeatherLayerFiles gathers them all and adds the pictures to the result only once every one
 * has been made.
 */
#include "sample_weather_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/image_files.h"

namespace mkdata {

namespace {

// Everything between the raw string's delimiters, its comments included, goes into the file as it
// stands. The eye sits at x = z = 0, so vertex positions must be relative to the camera in the
// plane. RFogRange is a factor, the reciprocal of the fog's depth: with FogStart 1000 and
// RFogRange 0.001 a point 1500 away gets fog 0.5, stored as alpha 0.5.
const char* const kWaterText = R"(// The sea around the camera: a base colour, then the lit surface.
float4x4 mView;
float4x4 mViewProj;
float4 ViewPos;
float4 WaterCol;
float FogStart;
float RFogRange;
texture NormalMap;
texture FresnelMap;
textureCUBE EnvMap;

technique T0 {
  pass P0 {
    VertexShader = """
      out float fog;
      void main() {
        vec4 p = vec4(a_position.xyz, 1.0);
        gl_Position = p * mViewProj;
        float distance = length(p.xyz - vec3(0.0, ViewPos.y, 0.0));
        fog = clamp((distance - FogStart) * RFogRange, 0.0, 1.0);
      }
    """;
    PixelShader = """
      in float fog;
      void main() {
        o_colour = vec4(WaterCol.rgb, 1.0 - fog);
      }
    """;
  }
}

technique T1 {
  pass P0 {
    VertexShader = """
      out vec2 uv;
      out vec3 toEye;
      out float fog;
      void main() {
        vec4 p = vec4(a_position.xyz, 1.0);
        gl_Position = p * mViewProj;
        uv = a_tex0.xy;
        toEye = vec3(0.0, ViewPos.y, 0.0) - p.xyz;
        fog = clamp((length(toEye) - FogStart) * RFogRange, 0.0, 1.0);
      }
    """;
    PixelShader = """
      in vec2 uv;
      in vec3 toEye;
      in float fog;
      void main() {
        vec3 t = texture(NormalMap, uv).rgb * 2.0 - 1.0;
        vec3 n = normalize(vec3(t.r, t.g, t.b));
        vec3 e = length(toEye) > 0.0 ? normalize(toEye) : vec3(0.0, 1.0, 0.0);
        float facing = clamp(dot(n, e), 0.0, 1.0);
        // Texel centres only: the picture wraps, and its two ends differ most.
        float width = float(textureSize(FresnelMap, 0).x);
        float fresnel = texture(FresnelMap, vec2((0.5 + facing * (width - 1.0)) / width, 0.5)).r;
        vec3 sky = texture(EnvMap, reflect(-e, n)).rgb;
        o_colour = vec4(mix(WaterCol.rgb, sky, fresnel), 1.0 - fog);
      }
    """;
  }
}
)";

using Shader = uint32_t (*)(int x, int y, int size);

// Calls shade once per texel, row by row. Rows are placed by the level's pitch and not by size *
// 4, so the image alone decides how long a row is. An empty result from the writer counts as
// failure.
bool Dds(int size, Shader shade, std::vector<uint8_t>& out, std::string& error) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_A8R8G8B8, static_cast<uint32_t>(size),
                                                 static_cast<uint32_t>(size));
  render::ImageLevel& level = image.levels[0];
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t argb = shade(x, y, size);
      std::memcpy(level.bits.data() + static_cast<size_t>(y) * level.pitch + x * 4, &argb, 4);
    }
  }
  out = render::WriteDds(image, &error);
  return !out.empty();
}

// Reflection strength falling from grazing (left) to straight down (right), in grey.
bool FresnelBmp(float strength, std::vector<uint8_t>& out, std::string& error) {
  constexpr uint32_t kWidth = 64;
  constexpr uint32_t kHeight = 4;
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_X8R8G8B8, kWidth, kHeight);
  render::ImageLevel& level = image.levels[0];
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const float c = static_cast<float>(x) / (kWidth - 1);
      // The fifth power keeps the reflection weak until the view is near grazing. With strength
      // 0.9 the left texel is 0.92, grey 234, and the right one 0.02, grey 5; the 0.02 keeps a
      // little reflection when looking straight down.
      const float r = strength * std::pow(1.0f - c, 5.0f) + 0.02f;
      const uint32_t g = static_cast<uint32_t>(std::clamp(r, 0.0f, 1.0f) * 255.0f);
      const uint32_t argb = 0xFF000000u | (g << 16) | (g << 8) | g;
      std::memcpy(level.bits.data() + static_cast<size_t>(y) * level.pitch + x * 4, &argb, 4);
    }
  }
  out = render::WriteBmp(image, false, &error);
  return !out.empty();
}

// White with an alpha that falls as the square of 1 - d: d = 0.5 gives 63, and from d = 1 on it is
// 0. Transparent texels stay white, so filtering at the edge mixes in no dark colour.
uint32_t Soft(float d) {
  const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
  const uint32_t alpha = static_cast<uint32_t>(a * a * 255.0f);
  return (alpha << 24) | 0x00FFFFFFu;
}

// A wisp in each quarter, stretched along x.
uint32_t Wisps(int x, int y, int size) {
  // At size 64 a quarter is 32 texels wide. A wisp fades out 8 texels above and below its middle,
  // but at the quarter's left edge d is only 0.5 and alpha 63, so neighbours along x run into each
  // other.
  const int q = size / 2;
  const float cx = (x % q) - q / 2.0f;
  const float cy = (y % q) - q / 2.0f;
  return Soft(std::sqrt(cx * cx / 4.0f + cy * cy * 4.0f) / (q / 2.0f));
}

// The centre lies between texels (15.5 at size 32), which keeps the puff symmetric; every border
// texel is at least that far away and so fully transparent.
uint32_t Puff(int x, int y, int size) {
  const float c = (size - 1) / 2.0f;
  return Soft(std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c);
}

// A thin streak down the middle.
uint32_t Streak(int x, int, int size) {
  // At size 16 the middle is 7.5 and the limit 2, so columns 6 to 9 are drawn. The row plays no
  // part: the streak runs the full height and repeats without a seam.
  const float c = (size - 1) / 2.0f;
  const uint32_t alpha = std::fabs(x - c) < size / 8.0f ? 0x60u : 0u;
  return (alpha << 24) | 0x00D0D8E0u;
}

}  // namespace

const char* SampleWaterEffectText() {
  return kWaterText;
}

bool SampleWeatherLayerFiles(std::vector<SampleWeatherFile>& out, std::string& error) {
  out.clear();
  // The length is taken with strlen, so the terminating zero stays out of the file.
  out.push_back(
      {"Weather/Water.fx", std::vector<uint8_t>(kWaterText, kWaterText + std::strlen(kWaterText))});
  SampleWeatherFile plain{"Weather/Fresnel.bmp", {}};
  SampleWeatherFile morning{"Weather/Fresnel_Morning_Fair.bmp", {}};
  SampleWeatherFile cirrus{"Weather/Cirrus.dds", {}};
  SampleWeatherFile nimbus{"Weather/Nimbus.dds", {}};
  SampleWeatherFile rain{"Weather/Rain.dds", {}};
  // The chain stops at the first picture that fails, so error holds that one's reason; out then
  // has the effect text alone.
  if (!FresnelBmp(0.9f, plain.bytes, error) || !FresnelBmp(0.7f, morning.bytes, error) ||
      !Dds(64, &Wisps, cirrus.bytes, error) || !Dds(32, &Puff, nimbus.bytes, error) ||
      !Dds(16, &Streak, rain.bytes, error)) {
    error = "weather textures: " + error;
    return false;
  }
  out.push_back(std::move(plain));
  out.push_back(std::move(morning));
  out.push_back(std::move(cirrus));
  out.push_back(std::move(nimbus));
  out.push_back(std::move(rain));
  return true;
}

}  // namespace mkdata
