#include "ai/acm_routines.h"

// Stand-ins until built.
namespace ai {

AcmRoutine ManualRoutine(int) {
  return nullptr;
}
AcmRoutine SimpleRoutine(int) {
  return nullptr;
}

}  // namespace ai
