/*
 * Converts force-feedback effects between text and parameter records. Reading loads a bounded
 * block from disk, cuts it into lines and applies each line to one record, so a later line
 * overrides an earlier one with the same key. Writing uses the same type table, so its output can
 * be read back. Nothing is kept between calls.
 */
#include "input/force_feedback_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/os/paths.h"

namespace force_feedback {
namespace {

using platform::input::EffectParams;
using platform::input::EffectType;

struct FfeTypeName {
  const char* name;
  EffectType type;
};
// Names must be lower case, because the parser lowers the file's value before comparing. The
// writer takes its names from here too.
constexpr FfeTypeName kFfeTypes[] = {{"constant", EffectType::kConstant},
                                     {"sine", EffectType::kSine},
                                     {"square", EffectType::kSquare},
                                     {"spring", EffectType::kSpring},
                                     {"damper", EffectType::kDamper}};

// The result is a view into the caller's text. The casts to unsigned char matter: isspace is
// undefined for negative char values.
std::string_view FfeTrim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) s.remove_suffix(1);
  return s;
}

std::string FfeLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Accepts a whole decimal number or nothing, so "60ms" gives no value. The plus sign is removed by
// hand because from_chars takes only a minus.
std::optional<int64_t> FfeNumber(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // For a number that is too long, the end still lies past its last digit, so it passes this test
  // and reaches the range case below.
  if (end != s.data() + s.size()) return std::nullopt;
  // A number too long for any field is clamped like any other beyond its range.
  if (ec == std::errc::result_out_of_range) {
    return s.front() == '-' ? INT64_MIN : INT64_MAX;
  }
  // Empty text gets this far, since its start is also its end, and is refused here as an invalid
  // argument.
  if (ec != std::errc{}) return std::nullopt;
  return v;
}

int32_t FfeClamp(int64_t v, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
}

// One `key value` line into the effect; false for a type that is not known.
bool FfeApply(std::string_view line, EffectParams& e, bool& typed) {
  if (const size_t hash = line.find_first_of("#;"); hash != std::string_view::npos) {
    line = line.substr(0, hash);
  }
  line = FfeTrim(line);
  if (line.empty()) return true;
  // The equals sign is looked for first; otherwise "type = sine" would split at the blank and
  // leave "= sine" as the value.
  size_t split = line.find('=');
  if (split == std::string_view::npos) split = line.find_first_of(" \t");
  if (split == std::string_view::npos) return true;
  const std::string key = FfeLower(FfeTrim(line.substr(0, split)));
  const std::string_view value = FfeTrim(line.substr(split + 1));
  if (key == "type") {
    const std::string name = FfeLower(value);
    for (const FfeTypeName& t : kFfeTypes) {
      if (name == t.name) {
        e.type = t.type;
        typed = true;
        return true;
      }
    }
    return false;
  }
  const std::optional<int64_t> n = FfeNumber(value);
  // An unreadable number drops only this line and the field keeps what it had. An unknown type, by
  // contrast, rejects the file.
  if (!n) return true;
  if (key == "magnitude") {
    e.magnitude = FfeClamp(*n, -10000, 10000);
  } else if (key == "period") {
    e.period = FfeClamp(*n, 1, 10000);
  } else if (key == "duration") {
    // Any negative duration means until stopped, so -500 becomes -1, while 70000 is cut to 60000.
    e.duration = *n < 0 ? -1 : FfeClamp(*n, 0, 60000);
  } else if (key == "attack") {
    e.attack = FfeClamp(*n, 0, 60000);
  } else if (key == "fade") {
    e.fade = FfeClamp(*n, 0, 60000);
  } else if (key == "coefficient") {
    e.coefficient = FfeClamp(*n, -10000, 10000);
  }
  return true;
}

}  // namespace

std::optional<EffectParams> ParseEffectFile(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxFileBytes));
  EffectParams e;
  bool typed = false;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    // The carriage return goes before the length test, so line endings don't change which lines
    // are too long.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineBytes) continue;
    if (!FfeApply(line, e, typed)) return std::nullopt;
  }
  // Other keys alone are not enough: without a type line the numbers would belong to an effect
  // nobody named.
  if (!typed) return std::nullopt;
  return e;
}

std::string WriteEffectFile(const EffectParams& e) {
  // A type not in the table is written as constant.
  const char* type = "constant";
  for (const FfeTypeName& t : kFfeTypes) {
    if (t.type == e.type) type = t.name;
  }
  char buffer[kMaxLineBytes * 2];
  const int n = std::snprintf(buffer, sizeof buffer,
                              "type = %s\nmagnitude = %d\nperiod = %d\nduration = %d\n"
                              "attack = %d\nfade = %d\ncoefficient = %d\n",
                              type, static_cast<int>(e.magnitude), static_cast<int>(e.period),
                              static_cast<int>(e.duration), static_cast<int>(e.attack),
                              static_cast<int>(e.fade), static_cast<int>(e.coefficient));
  // snprintf returns the length it wanted, which may exceed the buffer, so the count is capped at
  // the characters stored, without the terminating zero.
  return n > 0 ? std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1))
               : std::string();
}

std::optional<EffectParams> ReadEffectFile(const std::string& gamePath) {
  const std::string path = platform::os::ResolveDataPath(gamePath);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string text(kMaxFileBytes, '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Cuts off the unused zero bytes, which would otherwise be parsed as a last line.
  text.resize(got);
  return ParseEffectFile(text);
}

}  // namespace force_feedback
