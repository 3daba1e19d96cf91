#pragma once
// What the frame drawer asks of the overlay and the particle system each frame and at session
// start and end.

#include "views/overlay.h"

class ParticleManager {
 public:
  static void UpdateAndDraw();
  static void ClearAll();
};
