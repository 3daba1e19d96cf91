#pragma once
// One object drawn the way the frame drawer sets it up: the drawable over the item's block, the
// registers prepared over a vertex array with the library. Adjust the registers (clocks, vertex
// contents) between construction and Draw().
//
//   ShapeDraw d(lib, vertices.data(), shape, anim);
//   d.r.engineClock = 7;
//   d.Draw();
//   EXPECT_FALSE(d.r.failed);

#include <vector>

#include "engine3d/shape_interp.h"

struct ShapeDraw {
  ThreeDObject drawable;
  ShapeRegisters r;

  ShapeDraw(CLib3D& lib, ShapeVertex* vertices, ShapeNum shape, std::vector<UByte>& anim,
            float distance = 0.0f, SLong kind = 1) {
    Common3d::InitRegisters(r, vertices, ShapeRegisters::kVertices);
    r.lib = &lib;
    drawable.shape = shape;
    drawable.kind = kind;
    drawable.distance = distance;
    drawable.animData = anim.data();
    drawable.animSize = static_cast<SLong>(anim.size());
  }
  ShapeDraw(const ShapeDraw&) = delete;
  ShapeDraw& operator=(const ShapeDraw&) = delete;

  // Draws with the block rewound to the drawable's.
  void Draw() {
    r.animData = drawable.animData;
    r.animSize = drawable.animSize;
    Common3d::DrawShape(r, drawable);
  }
};
