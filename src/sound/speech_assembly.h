#pragma once
// One utterance's sound: the pieces a context collected, strung together into one buffer with
// short crossfades.

#include "core/types.h"
#include "sound/speech_context.h"

namespace speech {

// Bytes by which two pieces that are not pauses overlap, at most.
constexpr ULong kOverlap = 448;
// Centiseconds a message with nothing to say stays on screen.
constexpr SLong kSilentDisplayTime = 250;

// Appends a piece; its length in words is length / 4, the total grows by length. Pieces past
// the 48th are dropped.
void AddSpeechPiece(SpeechContext& context, const UByte* data, ULong length, bool noOverlap);
// Looks a spoken code up in the context's voice's bank and appends its piece: no overlap after
// a pause (group 0), after a pause code, or for voice 10.
void AddSpokenPhrase(SpeechContext& context, UWord code);
// Builds context.buffer; false (and the context turned silent for 250 cs) when there is nothing
// to say. The length to play is context.total; the buffer beyond the speech is silence.
bool AssembleSpeech(SpeechContext& context);

}  // namespace speech
