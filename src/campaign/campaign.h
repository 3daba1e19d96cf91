#pragma once
// The campaign record, as far as the 3D world reads it: the day's sunrise and sunset.

#include "core/types.h"

class Campaign {
 public:
  // Seconds of the day; set by the campaign for the day being flown.
  static SLong Sunrise;
  static SLong Sunset;

  // Back to the start-up values (tests).
  static void ResetForTests();
};
