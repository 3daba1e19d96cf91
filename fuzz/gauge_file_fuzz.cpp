// A 2D gauge file: the input read as one cockpit's file (the first byte picks the set), then every
// gauge drawn with extreme values. Counts, texture names and the alpha stay within their bounds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "render/null_lib3d.h"
#include "views/gauge_texture_names.h"
#include "views/gauges.h"
#include "views/overlay.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullLib3D lib;
  fuzz::ResetCommonState();
  gauges::ResetForTests();
  const int set = size > 0 ? data[0] % gauges::kSets : 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  gauges::ReadGaugeText(text, set);

  const gauges::GaugeSet& gaugeSet = gauges::Set(set);
  Check(gaugeSet.count >= 0 && gaugeSet.count <= gauges::kGaugesPerSet);
  Check(GaugeTextureNames::Count() <= gauges::kMaxTextureNames);
  Check(gauges::GlobalAlpha() >= 0 && gauges::GlobalAlpha() <= 255);

  OverLay::SetScreen(&lib, nullptr);
  gauges::GaugeFrame frame;
  frame.lib = &lib;
  frame.mouseX = 320;
  frame.mouseY = 240;
  frame.clicked = true;
  const float values[] = {0.0f, 1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN()};
  for (int i = 0; i < gaugeSet.count; ++i) {
    const Gauge2D& g = gaugeSet.records[static_cast<size_t>(i)];
    Check(std::memchr(g.Label, '\0', sizeof g.Label) != nullptr);
    for (float v : values) gauges::DrawGauge(g, v, v, frame);
  }
  OverLay::SetScreen(nullptr, nullptr);
  return 0;
}
