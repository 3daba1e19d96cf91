/*
 * Keeps the rumble level as module state and mirrors it to a looped effect on the input object.
 * The level is stored before the device is checked, so it reads as running even with no force
 * feedback.
 */
#include "input/force_feedback.h"

#include <algorithm>

#include "input/analogue.h"

namespace force_feedback {
namespace {

SLong level = 0;
SLong stops = 0;

// The buffet shakes the stick through the sine effect, its level the effect's gain.
constexpr int kRumbleEffect = 6;
constexpr int kRumbleStrength = 2;
constexpr SLong kRumbleLevelMax = 255;

}  // namespace

void SetRumble(SLong newLevel) {
  if (newLevel <= 0) {
    StopRumble();
    return;
  }
  level = std::min<SLong>(newLevel, kRumbleLevelMax);
  if (pInput == nullptr || !pInput->ForceFeedbackOn()) return;
  const SLong strength = pInput->Strength(kRumbleStrength);
  if (strength == 0) return;
  // The level scales the strength with integer division: 255 gives the full strength, 51 a fifth
  // of it.
  pInput->SetEffectGain(kRumbleEffect, level * strength / kRumbleLevelMax);
  pInput->PlayEffectLooped(kRumbleEffect);
}

void StopRumble() {
  if (level != 0) {
    // Stopping at level 0 counts nothing, so repeated stops add one at most.
    ++stops;
    if (pInput != nullptr) pInput->StopEffect(kRumbleEffect);
  }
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
