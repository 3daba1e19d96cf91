#pragma once
// Figures that several of the flight model's own files share.

#include "core/types.h"

// The model's step, centiseconds.
inline constexpr float TICK = 4.0f;
// The air's density at sea level.
inline constexpr float SEA_LEVEL_DENSITY = 1.225e-4f;
// One mile an hour, m/s.
inline constexpr float MPH = 0.44704f;
// The landing bookkeeping value the AI is given when the player's landing or training flight
// has ended.
inline constexpr SLong AI_TIMER = 1000;
