#pragma once
// The weather's two text files: "Weather/Weather.cfg" (the three detail settings, read and
// written) and "Weather/Campaign.ini" (a level name per campaign day, zone and period). The
// parsers work on the text so that the readers, the writer of the sample tree and the fuzz
// target share them; lines are cut at 255 characters as they are read.

#include <string>
#include <string_view>

#include "core/types.h"

namespace weather_files {

constexpr const char* kWeatherCfgPath = "Weather\\Weather.cfg";
constexpr const char* kCampaignIniPath = "Weather\\Campaign.ini";
// The longest line kept; the rest of a longer line is dropped.
constexpr size_t kMaxLine = 255;
// Files larger than this are read only this far.
constexpr size_t kMaxFileBytes = 1 << 20;

struct DetailSettings {
  SLong waterDetail = 2;
  SLong skyDetail = 2;
  SLong horizonDistance = 1;
};

// Reads the lines into the settings (the last of a key wins) and clamps each to 0..2.
void ParseWeatherCfg(std::string_view text, DetailSettings& settings);
// The three lines of the file.
std::string FormatWeatherCfg(const DetailSettings& settings);

// Matches a name against the four level names without regard to case: 0..3, or 4.
SLong LevelIndexOfName(std::string_view name, const char* const names[4]);
// Fills table[day * 15 + period * 5 + zone] with the level indices of the file; entries beyond
// 68 days, 5 zones or 3 periods are skipped. The table holds 68 x 15 entries.
void ParseCampaignIni(std::string_view text, const char* const names[4], SLong* table);

// The whole file by game path (at most kMaxFileBytes); false when it does not open.
bool ReadTextFile(const char* gamePath, std::string& text);
// Writes the text by game path; false when the file cannot be made.
bool WriteTextFile(const char* gamePath, const std::string& text);

// A short Campaign.ini for the sample tree: `days` days, each zone's three periods naming the
// levels (day + zone + period) mod 4.
std::string SampleCampaignIni(int days);

}  // namespace weather_files
