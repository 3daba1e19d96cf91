#pragma once
// Sprites, lights and strips of the shape code, and the white-out register they raise. The
// handlers live in sprite_instructions.cpp and go into the interpreter's table through
// shape_interp::InstallSpriteHandlers (shape_handlers.h).

#include "core/types.h"

struct ImageMap;

namespace sprite_instructions {

// The white-out of a frame: a value 0-32 (the largest of the frame wins) and the flag that some
// object asked for it. The frame drawer reads it to whiten the picture and clears it per frame.
struct WhiteOut {
  SLong value = 0;
  bool flag = false;
};
WhiteOut& WhiteOutRegister();
void ResetWhiteOut();

// The value dowhiteoutno gives an object at a camera-relative point for a reach: 0 when out of
// reach, else 32 - 32 * d / reach with d the shift estimate of the distance.
SLong WhiteOutValue(SLong x, SLong y, SLong z, SLong reach);

// The texel rectangle of an atlas frame: columns of the image width / cell width, rows of the
// cell height from the origin; u runs to the cell's last texel, v one past. A frame whose row
// starts at or past the image's height takes the cell at texel (0, 0) when pastImageToOrigin is
// set. False (nothing to draw) for a cell width of 0 or wider than the image.
struct TexelRect {
  SLong u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool operator==(const TexelRect&) const = default;
};
bool AtlasFrame(const ImageMap& map, SLong frame, SLong u0, SLong v0, SLong cellWidth,
                SLong cellHeight, bool pastImageToOrigin, TexelRect& out);

}  // namespace sprite_instructions
