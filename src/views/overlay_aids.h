#pragma once
// The pilot aids' geometry: the target diamond, the padlock-centre box and the reticle of view
// mode 9.

#include <array>
#include <vector>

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

// The reticle of view mode 9 on a W x H screen, about (W/2, H/2): two horizontal and two
// vertical strokes, an ellipse of radii 0.1 x W/2 and 0.13 x H/2 as four mirrored quarter
// polylines of eight segments, a small cross last. Coordinates truncated to whole pixels.
std::vector<Segment> Reticle(SLong width, SLong height);

}  // namespace overlay_aids
