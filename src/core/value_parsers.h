#pragma once
// Token readers for the value part of a settings line such as
//   emitter[3] = 1.5, 2, smoke, ca
// Tokens are separated by blanks, commas, tabs and line ends. Each reader takes a text to
// start on, or null to go on in the text of the previous read, and returns the default when
// there is no token left. The Next... forms read from the token source set by SetTokenSource,
// which every read clears, so one SetTokenSource starts a line and the reads go on in it.
//
// One tokenizer for the program (the particle loader on one thread), like the C library's.

#include "core/types.h"

// The next Next... read starts in text (copied).
void SetTokenSource(const char* text);

// The token as a real number (its leading numeric part; 0 when it has none).
float TokenFloat(const char* text, float def);
// The token as a decimal integer (its leading numeric part; 0 when it has none).
SLong TokenInt(const char* text, SLong def);
// For each character of the token and each of the first 32 letters equal to it, the bit whose
// number is that letter's position.
ULong TokenFlags(const char* text, ULong def, const char* letters);
// The position of the first of names (ended by null) equal to the token, case ignored.
SLong TokenChoice(const char* text, SLong def, const char* const* names);
// The token's text, valid until the next read.
const char* TokenWord(const char* text, const char* def);

float NextTokenFloat(float def);
SLong NextTokenInt(SLong def);
ULong NextTokenFlags(ULong def, const char* letters);
SLong NextTokenChoice(SLong def, const char* const* names);
const char* NextTokenWord(const char* def);

namespace value_parsers {
// Back to no text and no source (tests).
void ResetForTests();
}  // namespace value_parsers
