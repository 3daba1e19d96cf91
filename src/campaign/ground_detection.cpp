#include "campaign/ground_detection.h"

bool GroundDetection::Detect(const Package&, int, int, const item*) const {
  return false;
}
