/*
 * Steps a per-thread number sequence, so seeding one thread leaves the others alone.
 */
#include "core/crt_random.h"

namespace core {
namespace {
thread_local ULong crt_state = 1;
}

void CrtSrand(ULong seed) {
  crt_state = seed;
}

SLong CrtRand() {
  crt_state = crt_state * 214013u + 2531011u;
  // From state 1 the first call reaches 2745024 and returns 41.
  return static_cast<SLong>((crt_state >> 16) & 0x7FFF);
}

void crt_random::ResetForTests() {
  crt_state = 1;
}

}  // namespace core
