#pragma once
// The trail drawing instruction (dosmktrailno) and its segment painter: a trail draw object's
// points, newest first, are painted segment by segment with the 27 operand bytes of the
// instruction: faded and animated by age, as a line beyond the far distance, and nearer as
// sprites, puffs, ribbons, flames or fading sprites by the style.
//
// The painters work in the library's view space: ScreenDirection projects an end of a segment
// and gives the width's extents across the segment, and DrawSprite2D and DrawQuad take those
// points. Everything runs on the draw thread.

#include "core/types.h"
#include "engine3d/shape_interp.h"
#include "engine3d/smoke_trails.h"

namespace trail_painter {

constexpr int OPERAND_BYTES = 27;
// The flame image of style 3's segment at a live emitter: 16 cells of 64 x 64 texels.
constexpr UWord FLAME_IMAGE = 33348;
constexpr SLong FLAME_CELL = 64;
// Segments whose mean distance is below this are near (the styles' second column from here).
constexpr SLong NEAR_DISTANCE = 6000;

// The operands of dosmktrailno as the painter reads them (offsets within the 27 bytes).
struct PainterOperands {
  SWord mainImage = 0;       // 1
  UByte cellWidth = 0;       // 3
  UByte cellHeight = 0;      // 4
  SLong farDistance = 0;     // 5
  UWord farColour = 0;       // 9
  UByte style = 0;           // 11, bits 0-4
  UByte density = 0;         // 12
  UWord originU = 0;         // 13
  UWord originV = 0;         // 15
  SWord secondImage = 0;     // 17
  UByte framesPerImage = 0;  // 19
  UByte secondWidth = 0;     // 20
  UByte secondHeight = 0;    // 21
  UByte frameCount = 0;      // 22
  UWord period = 0;          // 23
  UByte secondU = 0;         // 25
  UByte secondV = 0;         // 26
};
PainterOperands ReadOperands(const UByte* bytes);

// A texel rectangle.
struct CellRect {
  UWord u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool operator==(const CellRect&) const = default;
};

// Step 2 of the painter: the alpha and frame of a segment by its older point's age.
struct FadeFrame {
  SLong alpha = 0;
  UWord frame = 0;
};
FadeFrame SegmentFade(const smoke_trails::TrailPoint& older, UByte trailAlpha, UByte frameCount,
                      UWord period);

// Step 5: the image and rectangles of a frame. An image width is asked of the image map; a
// named image whose cell width is 0 has no cells (valid false: nothing is painted).
struct SegmentCells {
  SLong image = 0;
  CellRect main;
  CellRect second;
  bool hasSecond = false;
  bool valid = true;
};
using ImageWidthFn = SLong (*)(SLong image);
SegmentCells ChooseCells(const PainterOperands& ops, UWord frame, ImageWidthFn widthOf);

// TrailNoise: 0-255 for a world position, the same every time.
SLong TrailNoise(SLong x, SLong y, SLong z);

// The end of a segment as the painters take it: its point (view space), width, extents.
struct SegmentEnd {
  float at[3] = {};
  SLong width = 0;
  float ex = 0.0f, ey = 0.0f;
  SLong world[3] = {};
};

// The state a trail's walk keeps from segment to segment: the projected older end of the last
// segment, which is the next one's newer end, unless a run starts afresh.
struct PainterRun {
  bool fresh = true;
  SegmentEnd kept;
};

// PaintTrailSegment: one segment. Vertices 0 (newer) and 1 (older) of the registers hold the
// points relative to the reference point; d0 and d1 are their distances from it; w0 the newer
// point's width.
void PaintTrailSegment(ShapeRegisters& r, const UByte* operands,
                       const smoke_trails::TrailPoint& newer, const smoke_trails::TrailPoint& older,
                       UByte alpha, SLong d0, SLong d1, SLong w0, PainterRun& run);

// The handler of dosmktrailno (opcode 90).
void DoSmkTrail(ShapeRegisters& r, const UByte*& cursor);
// The trail-drawing switch (on at start).
void SetTrailDrawing(bool on);
bool TrailDrawing();

// How many sprites the sprite-type painters drew since the last reset (the benchmark's count).
ULong SpritesDrawn();
void ResetForTests();

}  // namespace trail_painter
