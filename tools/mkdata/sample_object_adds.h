#pragma once
// The sample object adds: "ObjectAdds/airfield.txt", a row of Nissen huts standing east of
// Northfold's runway and the sample character beside them, written through the object adds' own
// line writers.

#include <string>

#include "core/types.h"

namespace mkdata {

// The hut's shape, and how far east of the runway the row stands.
constexpr ULong kSampleHutShape = 81;
constexpr SLong kSampleHutsEast = 8000;
constexpr int kSampleHutCount = 4;

// Where the sample character stands (a CHAR_ANIM_ADD line), just short of the first hut.
constexpr SLong kSampleCharacterEast = kSampleHutsEast - 1000;

// The file's text: a comment line, one OBJECT_ADD line a hut, then the character's line.
std::string SampleObjectAddsText();

}  // namespace mkdata
