// "models/curves.dat" as found: every curve the reader accepts is evaluated over its domain
// and far beyond it, then the registry is written and read back; the text written from what
// was read back must read back to the same text again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "flight/curve.h"
#include "flight/curves_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  curves::ResetForTests();
  ReadCurvesText(reinterpret_cast<const char*>(data), size, "curves.dat");

  const float probes[] = {0.0f,
                          -1.0f,
                          1e30f,
                          -1e30f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (const Curve* c = FirstCurve(); c != nullptr; c = c->next) {
    for (float x : probes) {
      if (std::isnan(c->Evaluate(x)) && c->valid) __builtin_trap();
    }
    for (int i = 0; i <= 8; ++i) c->Evaluate(c->min + (c->max - c->min) * i / 8);
  }

  const std::string first = CurvesText();
  curves::ResetForTests();
  ReadCurvesText(first.data(), first.size(), "written.dat");
  const std::string second = CurvesText();
  curves::ResetForTests();
  ReadCurvesText(second.data(), second.size(), "rewritten.dat");
  if (CurvesText() != second) __builtin_trap();
  curves::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
