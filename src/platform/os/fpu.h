#pragma once
// The floating-point control of the calling thread. Frame steps run with extended precision
// and round-to-nearest; the draw thread runs with 53-bit (double) precision, round-to-nearest
// and every exception masked. Precision control exists only on the x87 unit; elsewhere only
// the rounding and the exception mask are set.

#include <cfenv>

namespace platform::os {

struct FpuState {
  std::fenv_t env{};
  unsigned short x87Control = 0;
};

FpuState SaveFpuState();
void RestoreFpuState(const FpuState& state);
// Extended (64-bit mantissa) precision, round-to-nearest.
void SetExtendedPrecision();
// Double (53-bit) precision, round-to-nearest, all exceptions masked.
void SetDoublePrecisionMasked();

// Sets extended precision for its scope and puts the previous state back.
class ExtendedPrecisionScope {
 public:
  ExtendedPrecisionScope() : saved_(SaveFpuState()) { SetExtendedPrecision(); }
  ~ExtendedPrecisionScope() { RestoreFpuState(saved_); }
  ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
  ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

 private:
  FpuState saved_;
};

}  // namespace platform::os
