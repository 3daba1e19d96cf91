#pragma once
// The radio's side of the world's sound hooks: the movement code's and the AI's messages go
// into the radio's queue, and the queue is reset when a 3D instance is made.

#include "sound/radio_message.h"
#include "world/sound_hooks.h"

namespace sound_hooks {
// The message a call makes: the caller form, or the voice form for a call with a voice and no
// caller (a call with both sets the caller's message to that voice); the decision is looked up
// in the AI's registry; the player's answer goes at top priority.
RadioMessage MessageOfCall(const RadioCall& call);
void Install(SoundHooks& hooks);
}  // namespace sound_hooks
