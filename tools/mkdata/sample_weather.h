#pragma once
// The sample tree's weather files:
//
//   Weather/Weather.cfg     the three detail settings at their defaults (written by the weather's
//                           own writer)
//   Weather/Campaign.ini    a short campaign: three days, each zone's periods naming the levels
//                           in turn
//   Weather/Sun.dds         the sun disc: white, fading to transparent at its rim
//   Weather/Glow.dds        the glow around the sun: a soft white halo
//   Weather/Flare.dds       the lens flare: a faint ring
//   Weather/TheSky.dds      the sky material's texture (replaced by the computed sky)
//
// The billboards' pictures are one quadrant of a symmetric image (the centre in the top left
// corner), as the billboard mirrors it into four.

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct SampleWeatherFile {
  std::string path;  // relative to the tree, '/' separators
  std::vector<uint8_t> bytes;
  bool texture = false;
};

// Every weather file, the texts first; false (and the reason) when a writer refused.
bool SampleWeatherFiles(std::vector<SampleWeatherFile>& out, std::string& error);

// Days in the sample Campaign.ini.
inline constexpr int kSampleCampaignDays = 3;

}  // namespace mkdata
