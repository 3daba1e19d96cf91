#pragma once
// The sample object adds: "ObjectAdds/airfield.txt", a row of Nissen huts standing east of
// Northfold's runway, written through the object adds' own line writer.

#include <string>

#include "core/types.h"

namespace mkdata {

// The hut's shape, and how far east of the runway the row stands.
constexpr ULong kSampleHutShape = 81;
constexpr SLong kSampleHutsEast = 8000;
constexpr int kSampleHutCount = 4;

// The file's text: a comment line, then one OBJECT_ADD line a hut.
std::string SampleObjectAddsText();

}  // namespace mkdata
