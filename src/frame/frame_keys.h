#pragma once
// The frame's key handlers' own state, as far as other parts of the frame drawer and the input
// poll reach it: the placement mode's mouse movement, the music player's fade-out at the end of
// a session, and the resets for tests.

#include "core/types.h"

namespace frame_keys {

// The placement step of the object-add editor: 900 at start, between 1 and kMaxPlacementStep.
constexpr SLong kInitialPlacementStep = 900;
// The map's width: a larger step would only wrap positions (and overflow the step).
constexpr SLong kMaxPlacementStep = SLong{1} << 26;
SLong PlacementStep();

// This frame's mouse movement while the placement mode edits (x to the right, y forward on the
// screen). The input poll does not hand it over yet, so without a caller nothing moves; the next
// DeveloperKeys takes it and clears it.
void SetPlacementMouseMove(SLong dx, SLong dy);

// At the end of a session: the music player found at its start is told to fade out when the
// settings ask for it.
void FadeOutMusicPlayer();

// The sweep direction, the placement step, the renderer switches, the music player, the
// mouse movement, the shape code's forced level and the camera path's playback back to the
// start (tests).
void ResetForTests();

}  // namespace frame_keys
