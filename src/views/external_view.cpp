/*
 * Turns "Name = value" lines into fields of ExternalViewSettings and back, driven by one table of
 * names and member pointers. ReadFile and ParseText split their input into lines and hand each to
 * ApplyLine, which finds the key with MatchValue and converts the number with Store. WriteText
 * walks the same table, so a new table entry is both read and written. LoadExternalViewConfig
 * starts from default settings and copies the result into the view point.
 */
#include "views/external_view.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/paths.h"

namespace external_view {
namespace {

enum class Kind { Float, Long, Word };

// One setting: kind tells which of the three member pointers is set, and the other two are null.
// Store and WriteText pick the pointer by kind alone, so entries are best made with the helpers
// below.
struct Key {
  const char* name;
  Kind kind;
  float ExternalViewSettings::*f;
  SLong ExternalViewSettings::*l;
  SWord ExternalViewSettings::*w;
};

constexpr Key FloatKey(const char* name, float ExternalViewSettings::*f) {
  return {name, Kind::Float, f, nullptr, nullptr};
}
constexpr Key LongKey(const char* name, SLong ExternalViewSettings::*l) {
  return {name, Kind::Long, nullptr, l, nullptr};
}
constexpr Key WordKey(const char* name, SWord ExternalViewSettings::*w) {
  return {name, Kind::Word, nullptr, nullptr, w};
}

// Tried in this order; the first that matches a line wins.
constexpr Key kKeys[] = {
    FloatKey("DisplacementScalar", &ExternalViewSettings::DisplacementScalar),
    FloatKey("ZoomScalar", &ExternalViewSettings::ZoomScalar),
    FloatKey("FieldOfViewScalar", &ExternalViewSettings::FieldOfViewScalar),
    LongKey("ForwardDisplacement", &ExternalViewSettings::ForwardDisplacement),
    LongKey("LateralDisplacement", &ExternalViewSettings::LateralDisplacement),
    LongKey("SetupForwardDivisor", &ExternalViewSettings::SetupForwardDivisor),
    LongKey("FlyByDuration", &ExternalViewSettings::FlyByDuration),
    FloatKey("ShakeCamera", &ExternalViewSettings::ShakeCamera),
    WordKey("DoInitialZoomOut", &ExternalViewSettings::DoInitialZoomOut),
    FloatKey("WorldDeltaX", &ExternalViewSettings::WorldDeltaX),
    FloatKey("VerticalDisplacement", &ExternalViewSettings::VerticalDisplacement),
    FloatKey("WorldDeltaZ", &ExternalViewSettings::WorldDeltaZ),
    LongKey("InitialPauseDuration", &ExternalViewSettings::InitialPauseDuration),
    LongKey("FlyBySetupDuration", &ExternalViewSettings::FlyBySetupDuration),
    LongKey("TrackPlaneRovingCam", &ExternalViewSettings::TrackPlaneRovingCam),
    LongKey("TrackPlaneFlyby", &ExternalViewSettings::TrackPlaneFlyby),
    WordKey("AdjustFOV", &ExternalViewSettings::AdjustFOV),
    LongKey("MouseDelay", &ExternalViewSettings::MouseDelay),
    LongKey("ZoomReturnRate", &ExternalViewSettings::ZoomReturnRate),
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// "Name = number": the name exactly, blanks, '=', blanks, a finite number.
bool MatchValue(std::string_view line, std::string_view name, float& value) {
  // The name must start in the line's first column; a line with leading blanks matches nothing.
  if (line.substr(0, name.size()) != name) return false;
  std::size_t i = name.size();
  while (i < line.size() && IsBlank(line[i])) ++i;
  // This also rejects longer names: in "ZoomScalarX = 2" the X stands where '=' is expected.
  if (i >= line.size() || line[i] != '=') return false;
  ++i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // strtof needs a terminated string; the line is short.
  const std::string rest(line.substr(i));
  if (rest.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(rest.c_str(), &end);
  // Text after the number is ignored, so "5 // slow" gives 5. A number too large for a float, such
  // as 1e50, becomes infinite and is refused.
  if (end == rest.c_str() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Drops the fraction toward zero, then clamps before the cast, because converting an out-of-range
// floating value to an integer is undefined. For a Word, -3.9 gives -3 and 40000 gives 32767. The
// limits are doubles since a float can't hold 2147483647 exactly.
SLong TruncateInto(float v, double low, double high) {
  const double t = std::trunc(static_cast<double>(v));
  return static_cast<SLong>(std::clamp(t, low, high));
}

void Store(const Key& key, float v, ExternalViewSettings& s) {
  switch (key.kind) {
    case Kind::Float:
      s.*(key.f) = v;
      break;
    case Kind::Long:
      s.*(key.l) = TruncateInto(v, -2147483648.0, 2147483647.0);
      break;
    case Kind::Word:
      s.*(key.w) = static_cast<SWord>(TruncateInto(v, -32768.0, 32767.0));
      break;
  }
}

}  // namespace

// A refused value leaves its field as it was and the line counts as unset.
bool ApplyLine(std::string_view line, ExternalViewSettings& settings) {
  if (line.size() > kMaxLineLength) line = line.substr(0, kMaxLineLength);
  if (line.substr(0, 2) == "//") return false;
  for (const Key& key : kKeys) {
    float v = 0.0f;
    if (!MatchValue(line, key.name, v)) continue;
    Store(key, v, settings);
    // The smoothing window divides: never below 1.
    if (settings.MouseDelay < 1) settings.MouseDelay = 1;
    return true;
  }
  return false;
}

// Counts lines that set something, so a key given twice counts twice and the later value stays. A
// last line without a newline is applied too.
int ParseText(std::string_view text, ExternalViewSettings& settings) {
  int set = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Files with CR LF line ends leave the CR on the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (ApplyLine(line, settings)) ++set;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return set;
}

bool ReadFile(const std::string& path, ExternalViewSettings& settings) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string line;
  bool dropping = false;
  int c = 0;
  // Line by line with a bounded buffer: past kMaxLineLength the rest of the line is dropped.
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ApplyLine(line, settings);
      line.clear();
      dropping = false;
      continue;
    }
    if (dropping) continue;
    // The 256th character of a line starts the dropping, which lasts until the next newline; the
    // 255 kept are still applied there.
    if (line.size() >= kMaxLineLength) {
      dropping = true;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  // The last line may end at the end of the file without a newline.
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    ApplyLine(line, settings);
  }
  std::fclose(file);
  return true;
}

std::string WriteText(const ExternalViewSettings& s) {
  std::string out = "// External view and fly-by settings\n";
  char buffer[96];
  for (const Key& key : kKeys) {
    switch (key.kind) {
      case Kind::Float:
        // Nine significant digits are enough for a float to read back as the same value.
        std::snprintf(buffer, sizeof buffer, "%s = %.9g\n", key.name,
                      static_cast<double>(s.*(key.f)));
        break;
      case Kind::Long:
        std::snprintf(buffer, sizeof buffer, "%s = %ld\n", key.name, static_cast<long>(s.*(key.l)));
        break;
      case Kind::Word:
        std::snprintf(buffer, sizeof buffer, "%s = %d\n", key.name, static_cast<int>(s.*(key.w)));
        break;
    }
    out += buffer;
  }
  return out;
}

bool WriteFile(const std::string& path, const ExternalViewSettings& settings) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string text = WriteText(settings);
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // result also reports data that failed to flush.
  return std::fclose(file) == 0 && ok;
}

}  // namespace external_view

// The settings are replaced even when the file can't be opened: the view point then holds the
// defaults and the result is false. A key absent from the file likewise gets its default, not its
// previous value.
bool ViewPoint::LoadExternalViewConfig() {
  ExternalViewSettings settings;
  const bool read =
      external_view::ReadFile(platform::os::ResolveDataPath(external_view::kFileName), settings);
  externalView = settings;
  mouseDelay = externalView.MouseDelay;
  // The displacement scalar goes to the flown aircraft's flight model, which has no use for it.
  return read;
}
