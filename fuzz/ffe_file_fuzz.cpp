// Force-feedback effect files as found: an effect taken from the text keeps every value in its
// range, and written again it reads back the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/force_feedback_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto effect = force_feedback::ParseEffectFile(text);
  if (!effect) return 0;
  const auto& e = *effect;
  if (e.magnitude < -10000 || e.magnitude > 10000) __builtin_trap();
  if (e.period < 1 || e.period > 10000) __builtin_trap();
  if (e.duration < -1 || e.duration > 60000) __builtin_trap();
  if (e.attack < 0 || e.attack > 60000 || e.fade < 0 || e.fade > 60000) __builtin_trap();
  if (e.coefficient < -10000 || e.coefficient > 10000) __builtin_trap();
  const auto again = force_feedback::ParseEffectFile(force_feedback::WriteEffectFile(e));
  if (!again || again->type != e.type || again->magnitude != e.magnitude ||
      again->period != e.period || again->duration != e.duration || again->attack != e.attack ||
      again->fade != e.fade || again->coefficient != e.coefficient) {
    __builtin_trap();
  }
  return 0;
}
