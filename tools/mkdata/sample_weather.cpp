/*
 * Builds two text files and four small pictures in memory and leaves writing them to the caller.
 * SampleWeatherFiles formats the texts first, then walks a table that pairs each path with an
 * alpha curve, and QuadrantTexture turns each curve into DDS bytes. An empty byte vector is the
 * sign of failure between the two, with the reason left in error.
 */
#include "sample_weather.h"

#include <algorithm>
#include <cmath>

#include "landscape/weather_files.h"
#include "render/image_files.h"

namespace mkdata {

namespace {

// A quadrant picture of `side` texels: white whose alpha falls from `centre` at the top left
// corner by the shape given (distance 0 at the corner, 1 at the far edge).
template <typename Shape>
std::vector<uint8_t> QuadrantTexture(uint32_t side, Shape alphaAt, std::string& error) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_A8R8G8B8, side, side);
  std::vector<uint32_t> argb(static_cast<size_t>(side) * side);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      // The far corner lies beyond the edge: distances stop at 1 (the picture's rim).
      const float d = std::min(
          1.0f, std::sqrt(static_cast<float>(x * x + y * y)) / static_cast<float>(side - 1));
      // The curves may leave the range 0 to 1: the sun's gives -5 at distance 1, and a negative
      // float has no defined conversion to an unsigned integer.
      const float a = std::clamp(alphaAt(d), 0.0f, 1.0f);
      argb[static_cast<size_t>(y) * side + x] =
          static_cast<uint32_t>(a * 255.0f + 0.5f) << 24 | 0x00FFFFFFu;
    }
  if (!render::ArgbToLevel(image, 0, 0, argb)) {
    error = "the weather textures: cannot store a picture";
    return {};
  }
  std::vector<uint8_t> bytes = render::WriteDds(image, &error);
  return bytes;
}

}  // namespace

bool SampleWeatherFiles(std::vector<SampleWeatherFile>& out, std::string& error) {
  out.clear();
  out.push_back({"Weather/Weather.cfg",
                 [] {
                   const std::string text =
                       weather_files::FormatWeatherCfg(weather_files::DetailSettings{});
                   return std::vector<uint8_t>(text.begin(), text.end());
                 }(),
                 false});
  const std::string campaign = weather_files::SampleCampaignIni(kSampleCampaignDays);
  out.push_back(
      {"Weather/Campaign.ini", std::vector<uint8_t>(campaign.begin(), campaign.end()), false});
  struct Picture {
    const char* path;
    float (*alpha)(float);
  };
  // By distance, the sun is opaque up to 0.25 and gone at 0.375; the flare is a ring from 0.5 to
  // 0.7 whose alpha peaks at 0.4 in the middle.
  const Picture pictures[] = {
      {"Weather/Sun.dds", [](float d) { return d < 0.25f ? 1.0f : 1.0f - (d - 0.25f) * 8.0f; }},
      {"Weather/Glow.dds", [](float d) { return (1.0f - d) * (1.0f - d); }},
      {"Weather/Flare.dds", [](float d) { return 0.4f - std::fabs(d - 0.6f) * 4.0f; }},
      {"Weather/TheSky.dds", [](float) { return 1.0f; }},
  };
  for (const Picture& p : pictures) {
    std::vector<uint8_t> bytes = QuadrantTexture(32, p.alpha, error);
    // On failure out keeps the entries added so far.
    if (bytes.empty()) return false;
    out.push_back({p.path, std::move(bytes), true});
  }
  return true;
}

}  // namespace mkdata
