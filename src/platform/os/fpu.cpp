/*
 * Saves, sets and restores the calling thread's floating-point state. The standard fenv calls
 * handle rounding and exceptions; precision has no standard call, so on x86 it goes through the
 * x87 control word.
 */
#include "platform/os/fpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#define ZV_HAVE_X87 1
#endif

namespace platform::os {
namespace {

#ifdef ZV_HAVE_X87
void SetPrecision(fpu_control_t precision) {
  fpu_control_t cw;
  _FPU_GETCW(cw);
  // _FPU_EXTENDED has both precision bits set, so clearing it empties the field for any new value
  // and leaves the other control bits alone.
  cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | precision);
  _FPU_SETCW(cw);
}
#endif

}  // namespace

FpuState SaveFpuState() {
  FpuState state;
  std::fegetenv(&state.env);
#ifdef ZV_HAVE_X87
  fpu_control_t cw;
  _FPU_GETCW(cw);
  state.x87Control = static_cast<unsigned short>(cw);
#endif
  return state;
}

void RestoreFpuState(const FpuState& state) {
  std::fesetenv(&state.env);
#ifdef ZV_HAVE_X87
  fpu_control_t cw = state.x87Control;
  _FPU_SETCW(cw);
#endif
}

void SetExtendedPrecision() {
  std::fesetround(FE_TONEAREST);
#ifdef ZV_HAVE_X87
  SetPrecision(_FPU_EXTENDED);
#endif
}

void SetDoublePrecisionMasked() {
  std::fesetround(FE_TONEAREST);
#ifdef ZV_HAVE_X87
  SetPrecision(_FPU_DOUBLE);
#endif
  // Masked exceptions: a quiet result instead of a trap.
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
  // feclearexcept only drops flags already raised; this call masks the traps. It is a GNU
  // extension, hence the guard.
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace platform::os
