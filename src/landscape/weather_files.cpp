/*
 * Reads and writes the weather's text files: the detail settings, as "Key = number" lines, and a
 * campaign's table of weather levels by day, period and zone. ReadTextFile loads the text, and the
 * two parsers walk it line by line through WeatherLineReader. Neither parser reports errors: what
 * the text does not supply keeps the value the caller put there, so defaults must be filled in
 * first. FormatWeatherCfg and SampleCampaignIni produce text that the matching parser reads back.
 */
#include "landscape/weather_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "landscape/weather_model.h"
#include "platform/os/paths.h"

namespace weather_files {

namespace {

// Lines of a text, each cut at kMaxLine characters (without its line end).
class WeatherLineReader {
 public:
  // Keeps a view, not a copy, so the text must outlive the reader and the lines it hands out.
  explicit WeatherLineReader(std::string_view text) : text_(text) {}
  // False at the end of the text.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, std::min(end - pos_, kMaxLine));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Moves on from the real line end, so the tail of an overlong line is dropped and not returned
    // as another line. A final newline yields no extra empty line.
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

std::string_view SkipSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// "Key = %i": the key, then white space, '=', white space and a signed integer as scanf's %i
// reads it (0x: hexadecimal, a leading 0: octal, else decimal; the digits it can take, the rest
// of the line ignored).
bool MatchKey(std::string_view line, std::string_view key, SLong& value) {
  // A scanf format's leading text must match from the first character.
  if (line.substr(0, key.size()) != key) return false;
  // Only white space may stand between key and '=', so "SkyDetailX = 1" is no match for
  // "SkyDetail".
  std::string_view s = SkipSpace(line.substr(key.size()));
  if (s.empty() || s[0] != '=') return false;
  s = SkipSpace(s.substr(1));
  bool negative = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  int base = 10;
  // "010" reads as 8 and "0x1F" as 31. "08" gives 0, because 8 is no octal digit and ends the
  // number; "0x" with no hexadecimal digit after it also gives 0.
  if (s[i] == '0') {
    base = 8;
    if (i + 2 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      base = 16;
      i += 2;
    }
  }
  auto digit = [base](char ch) {
    const int d = std::isdigit(static_cast<unsigned char>(ch))
                      ? ch - '0'
                      : (std::isxdigit(static_cast<unsigned char>(ch))
                             ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                             : 99);
    return d < base ? d : -1;
  };
  // Saturated: only 0..2 is kept after the clamp, so any large value ends at 2.
  int64_t v = 0;
  // With v held at 2^40, the next step stays below 2^45 even in base 16, so no number of digits
  // can overflow.
  for (; i < s.size() && digit(s[i]) >= 0; ++i)
    v = std::min<int64_t>(v * base + digit(s[i]), int64_t{1} << 40);
  value = static_cast<SLong>(std::clamp<int64_t>(negative ? -v : v, -2147483647, 2147483647));
  return true;
}

// A blank line passes this test and both tests below, so the order in which ParseCampaignIni asks
// them decides what a blank line means.
bool IsClosing(std::string_view s) {
  s = SkipSpace(s);
  return s.empty() || s[0] == '}';
}
bool IsComment(std::string_view s) {
  s = SkipSpace(s);
  return s.empty() || s.substr(0, 2) == "//";
}
bool IsOpening(std::string_view s) {
  s = SkipSpace(s);
  return s.empty() || s[0] == '{';
}

}  // namespace

void ParseWeatherCfg(std::string_view text, DetailSettings& settings) {
  WeatherLineReader reader(text);
  std::string_view line;
  while (reader.Next(line)) {
    SLong v = 0;
    if (MatchKey(line, "WaterDetail", v))
      settings.waterDetail = v;
    else if (MatchKey(line, "SkyDetail", v))
      settings.skyDetail = v;
    else if (MatchKey(line, "HorizonDistance", v))
      settings.horizonDistance = v;
  }
  // If a key occurs twice the last one wins. The clamp also covers values the caller passed in,
  // and "SkyDetail = 7" ends as 2.
  settings.waterDetail = std::clamp(settings.waterDetail, SLong{0}, SLong{2});
  settings.skyDetail = std::clamp(settings.skyDetail, SLong{0}, SLong{2});
  settings.horizonDistance = std::clamp(settings.horizonDistance, SLong{0}, SLong{2});
}

std::string FormatWeatherCfg(const DetailSettings& settings) {
  // Three numbers of up to 11 characters plus the fixed text come to 80 characters, so the buffer
  // suffices.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "WaterDetail = %i\nSkyDetail = %i\nHorizonDistance = %i\n",
                static_cast<int>(settings.waterDetail), static_cast<int>(settings.skyDetail),
                static_cast<int>(settings.horizonDistance));
  return buffer;
}

// Compares whole names without regard to case; the position in the list is the level.
SLong LevelIndexOfName(std::string_view name, const char* const names[4]) {
  for (SLong i = 0; i < 4; ++i) {
    const std::string_view n(names[i]);
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return i;
  }
  return WEATHER_UNKNOWN;
}

// The variable line holds the next line not yet used, and each step that uses it reads another.
// Opening lines of days and zones are consumed without checking what they contain, so comment
// lines belong only inside a zone. Text that ends early just stops the parse.
void ParseCampaignIni(std::string_view text, const char* const names[4], SLong* table) {
  using namespace weather_constants;
  WeatherLineReader reader(text);
  std::string_view line;
  if (!reader.Next(line)) return;
  for (int day = 0;; ++day) {
    // At day and zone level a blank line counts as a closing brace, so one between two days ends
    // the whole parse.
    if (IsClosing(line)) return;
    if (!reader.Next(line)) return;  // the day's opening line
    for (int zone = 0;; ++zone) {
      if (IsClosing(line)) {
        if (!reader.Next(line)) return;
        break;  // the day ends
      }
      if (!reader.Next(line)) return;  // the zone's opening line
      int period = 0;
      for (;;) {
        // Asked before IsClosing, so that blank lines inside a zone are skipped instead of ending
        // it.
        if (IsComment(line) || IsOpening(line)) {
          if (!reader.Next(line)) return;
          continue;
        }
        if (IsClosing(line)) {
          if (!reader.Next(line)) return;
          break;
        }
        // The first word is the name.
        std::string_view word = SkipSpace(line);
        size_t end = 0;
        while (end < word.size() && !std::isspace(static_cast<unsigned char>(word[end]))) ++end;
        word = word.substr(0, end);
        // Surplus entries are read but not stored, which keeps the index within the table. With 3
        // periods and 5 zones, day 1, period 2, zone 3 lands at 15 + 10 + 3 = 28.
        if (day < kDays && zone < kZones && period < kPeriods)
          table[day * kPeriods * kZones + period * kZones + zone] = LevelIndexOfName(word, names);
        ++period;
        if (!reader.Next(line)) return;
      }
    }
  }
}

bool ReadTextFile(const char* gamePath, std::string& text) {
  const std::string path = platform::os::ResolveDataPath(gamePath);
  std::error_code ec;
  // On some systems fopen succeeds on a directory, so that case is turned away first.
  if (std::filesystem::is_directory(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  text.clear();
  char buffer[4096];
  size_t n = 0;
  // A file over the limit is cut there and still returns true.
  while (text.size() < kMaxFileBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, std::min(n, kMaxFileBytes - text.size()));
  std::fclose(f);
  return true;
}

bool WriteTextFile(const char* gamePath, const std::string& text) {
  const std::string path = platform::os::ResolveDataPath(gamePath);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed even after a failed write, and a failing close counts too, since buffered
  // data may only be written then.
  return std::fclose(f) == 0 && ok;
}

std::string SampleCampaignIni(int days) {
  static constexpr const char* kNames[4] = {"Sunny", "Fair", "Poor", "Inclement"};
  std::string out;
  for (int day = 0; day < days; ++day) {
    out += "{ // day " + std::to_string(day) + "\n";
    for (int zone = 0; zone < 5; ++zone) {
      out += "\t{ // zone " + std::to_string(zone) + "\n";
      for (int period = 0; period < 3; ++period)
        out += std::string("\t\t") + kNames[(day + zone + period) % 4] + "\n";
      out += "\t}\n";
    }
    out += "}\n";
  }
  // This extra brace stands where another day would begin, and ParseCampaignIni takes it as the
  // end.
  out += "}\n";
  return out;
}

}  // namespace weather_files
