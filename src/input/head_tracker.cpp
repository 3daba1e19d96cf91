#include "input/head_tracker.h"

#include <algorithm>
#include <cmath>

namespace head_tracker {
namespace {

bool active = false;
Translation translation;
float range = DEFAULT_RANGE;

float Bounded(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -range, range);
}

}  // namespace

void SetActive(bool on) {
  active = on;
}

void SetTranslation(const Translation& t) {
  translation = t;
}

void SetRange(float newRange) {
  if (std::isfinite(newRange) && newRange > 0.0f) range = newRange;
}

bool Active() {
  return active;
}

Translation GetTranslation() {
  return {Bounded(translation.x), Bounded(translation.y), Bounded(translation.z)};
}

float Range() {
  return range;
}

void ResetForTests() {
  active = false;
  translation = {};
  range = DEFAULT_RANGE;
}

}  // namespace head_tracker
