#pragma once
// The difference of two binary angles as the tests compare them.

#include "core/types.h"

// a - b as a signed number of angle units, wrapped to -32768..32767.
inline int AngleDiff(SLong a, SLong b) {
  return static_cast<SWord>(static_cast<UWord>(a - b));
}
