#pragma once
// The animation sequences of a man (a shape of animation type 12, such as BLOKE): which sequence
// plays and how many of its frames are left, kept in two bytes of his block. Until the drawer
// plays the frames, every question of the move cycle about the playing sequence counts one
// frame; the looped sequences (falling, hanging, running, standing guard) never end. A shape
// of another animation type (the parachutes PCHUT1 and CHUTE2) has no sequences: nothing
// starts and nothing runs.

#include "core/types.h"
#include "world/item.h"

namespace bloke_animation {

// The bytes of the man's block that hold the state.
constexpr size_t SEQUENCE_BYTE = 20;
constexpr size_t FRAMES_BYTE = 21;
// Frames of a sequence that plays once.
constexpr UByte ONCE_FRAMES = 25;

// SetBlokeAnimation: starts the sequence (from its first frame); false for an item that is no
// man.
bool SetBlokeAnimation(item* man, SLong sequence);
// BlokeAnimationRunning: the sequence is the current one and still plays (counts a frame).
bool BlokeAnimationRunning(item* man, SLong sequence);
// BlokeAnimationDiffers: the current sequence is not n (true for an item that is no man).
bool BlokeAnimationDiffers(item* man, SLong sequence);
// True for the sequences that loop until another starts.
bool IsLooped(SLong sequence);

}  // namespace bloke_animation
