#pragma once
// The pilot aids' geometry: the target diamond and the padlock-centre box.

#include <array>

#include "core/types.h"

namespace overlay_aids {

struct Segment {
  SLong x0, y0, x1, y1;
};
struct Rect {
  SLong left, top, right, bottom;
};

// The diamond round a target point of a projected size: r = size x 3000, at least 10.
std::array<Segment, 4> Diamond(SLong x, SLong y, float size);
// The window of the centre padlock on a W x H screen of 16-bit view angle A: W x 2 x hdg / A
// wide (at most W), H x 2 x pitch / Av high (Av = A x H / W as a whole angle; at most H), centred.
Rect PadlockBox(SLong width, SLong height, UWord viewAngle, UWord pcHdg, UWord pcPitch);

}  // namespace overlay_aids
