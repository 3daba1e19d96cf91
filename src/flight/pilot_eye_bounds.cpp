// How far the eye may move in each cockpit, from its resting place (view units).

#include <iterator>

#include "flight/pilot_eye.h"

namespace pilot_eye {
namespace {

// By cockpit kind; row 0 is the general cockpit. The sideways room lets the eye reach the
// place behind the gunsight (GunsightSideOffset) in the Bf109 and the Ju87.
constexpr EyeBounds BOUNDS[] = {
    {-4000, 4000, -2000, 2000, -4000, 4000},  // general
    {-4000, 4000, -1500, 2500, -3000, 4000},  // Spitfire
    {-4000, 4000, -1500, 2500, -3000, 4000},  // Hurricane
    {-3500, 3500, -1500, 2000, -3000, 3000},  // Bf109
    {-4500, 4500, -2000, 2500, -4000, 4000},  // Bf110
    {-4500, 4500, -2000, 2500, -4000, 4000},  // Ju87
};

}  // namespace

EyeBounds CockpitEyeBounds(SLong cockpitKind) {
  const SLong rows = static_cast<SLong>(std::size(BOUNDS));
  return cockpitKind > 0 && cockpitKind < rows ? BOUNDS[cockpitKind] : BOUNDS[0];
}

SLong GunsightSideOffset(SLong cockpitKind) {
  return cockpitKind == 3 ? 3000 : cockpitKind == 5 ? 3750 : 0;
}

}  // namespace pilot_eye
