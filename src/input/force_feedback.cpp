#include "input/force_feedback.h"

#include <algorithm>

namespace force_feedback {
namespace {

SLong level = 0;
SLong stops = 0;

}  // namespace

void SetRumble(SLong newLevel) {
  if (newLevel <= 0) {
    StopRumble();
    return;
  }
  level = std::min<SLong>(newLevel, 255);
}

void StopRumble() {
  if (level != 0) ++stops;
  level = 0;
}

SLong RumbleLevel() {
  return level;
}

bool RumbleRunning() {
  return level != 0;
}

SLong RumbleStops() {
  return stops;
}

void ResetForTests() {
  level = 0;
  stops = 0;
}

}  // namespace force_feedback
