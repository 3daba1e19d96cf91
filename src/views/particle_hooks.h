#pragma once
// The world's calls into the particle system (the views hooks for effects at items and points,
// the frame rate, the items' effect lists).

#include "core/types.h"

namespace particle_hooks {
void Install();
// The frame rate the transients judge their decoration by. Fixed, so that the world step does
// not hang on how fast a machine draws.
constexpr SWord FRAME_RATE = 25;
}  // namespace particle_hooks
