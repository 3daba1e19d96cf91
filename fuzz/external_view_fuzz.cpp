// "ExternalView.cfg" as found beside the data: whatever its lines, the settings read are finite,
// the smoothing window is at least 1, and what the writer makes of them reads back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "views/external_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteTemp("ExternalView.cfg", data, size);
  ExternalViewSettings s;
  if (!external_view::ReadFile(path, s)) return 0;
  if (s.MouseDelay < 1) __builtin_trap();
  const float floats[] = {s.DisplacementScalar, s.ZoomScalar,  s.FieldOfViewScalar,
                          s.ShakeCamera,        s.WorldDeltaX, s.VerticalDisplacement,
                          s.WorldDeltaZ};
  for (float f : floats) {
    if (!std::isfinite(f)) __builtin_trap();
  }
  const std::string text = external_view::WriteText(s);
  ExternalViewSettings back;
  external_view::ParseText(text, back);
  if (external_view::WriteText(back) != text) __builtin_trap();
  return 0;
}
