#pragma once
// Force-feedback effect files ("feedback\effect_*.ffe"): one effect a file, as text lines of
// `key = value` (or `key value`), '#' or ';' starting a comment:
//
//   type = sine          # constant, sine, square, spring or damper
//   magnitude = 6000     # -10000..10000
//   period = 60          # ms, 1..10000
//   duration = -1        # ms, -1 (until stopped) or 0..60000
//   attack = 0           # ms, 0..60000
//   fade = 0             # ms, 0..60000
//   coefficient = 0      # -10000..10000 (spring, damper)
//
// The files come with the data, so nothing in them is trusted: a line longer than
// kMaxLineBytes and an unknown key are skipped, values are brought into their ranges, and a
// file without a known type gives no effect.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input/haptic.h"

namespace force_feedback {

constexpr size_t kMaxLineBytes = 256;
// Longer files are not effect files; nothing past this is read.
constexpr size_t kMaxFileBytes = 16384;

constexpr int kEffectFileCount = 7;
// Loaded in this order at the start of a flight; an effect's number is its place among those
// that were created.
constexpr std::array<const char*, kEffectFileCount> kEffectFiles = {
    "feedback\\effect_machinegun.ffe", "feedback\\effect_cannon.ffe",
    "feedback\\effect_bombdrop.ffe",   "feedback\\effect_spring.ffe",
    "feedback\\effect_damp.ffe",       "feedback\\effect_constantforce.ffe",
    "feedback\\effect_sine.ffe",
};

std::optional<platform::input::EffectParams> ParseEffectFile(std::string_view text);
std::string WriteEffectFile(const platform::input::EffectParams& effect);
// The file under the data root; none when it is missing or holds no effect.
std::optional<platform::input::EffectParams> ReadEffectFile(const std::string& gamePath);

}  // namespace force_feedback
