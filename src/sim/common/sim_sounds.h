#pragma once
// The samples and levels that several movers and effects play.

#include "core/types.h"

namespace sim_sounds {

// A sample played on an item at full volume.
inline constexpr SLong kSampleVolume = 128;
// A music sequence or intensity cue: its volume and fade.
inline constexpr SLong kMusicVolume = 127;
inline constexpr SLong kMusicFade = 500;
// Something falling into water, and something hitting the ground.
inline constexpr SLong kSplashSample = 29496;
inline constexpr SLong kThudSample = 29602;

}  // namespace sim_sounds
