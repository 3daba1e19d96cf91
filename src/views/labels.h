#pragma once
// Labels over aircraft: the text and colour each aircraft gets, queued at its projected position.

#include <string>

#include "core/types.h"

class AirStruc;

namespace labels {

struct Label {
  std::string text;
  ULong colour = 0;
};

// The label of an aircraft by the label settings; false for one that gets none (dead, hidden).
bool LabelFor(const AirStruc& aircraft, Label& out);
// The short type name of a class type code and side (RAF codes 0-1 and 2-3 share a name).
const char* ShortTypeName(SLong typeCode, SLong side);

}  // namespace labels
