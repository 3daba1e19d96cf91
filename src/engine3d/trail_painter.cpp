/*
 * Paints smoke trails from the shape code's trail instruction. DoSmkTrail walks the drawn object's
 * point list from its first point, pairs neighbouring live points and puts each pair into shape
 * vertices 0 and 1. PaintTrailSegment then works out fade, image cells and the projected ends, and
 * hands the segment to a sprite, puff or ribbon painter by style. A PainterRun passes the
 * projected older end on to the next segment, so segments must be painted in list order. Global
 * alpha is shared with other drawing and is put back to opaque when a segment is done.
 */
#include "engine3d/trail_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine3d/draw3d.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"

namespace trail_painter {
namespace {

constexpr SLong kGlobalAlphaId = 0;
constexpr SLong kOpaque = 255;
// The sprite-type painters never draw more than this many sprites for one segment.
constexpr SLong kMostSteps = 4096;
// A trail walk paints at most this many points.
constexpr size_t kMostPoints = 512;
// At this mean distance the puff spacing comes to 128, which gives about one puff per mean trail
// width.
constexpr SLong kPuffSpacingDistance = 7500;
constexpr SLong kFlameCells = 16;

// While this is off, DoSmkTrail still moves the cursor past its operands but paints nothing.
bool trailDrawing = true;
// Counts the sprites of SpritePainter and PuffPainter; ribbon quads and their end caps are left
// out.
ULong spritesDrawn = 0;

// Gives 0 for an image without a map, so callers that divide by or step across the width have to
// allow for 0.
SLong ImageWidthOf(SLong image) {
  const ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image));
  return map != nullptr ? map->width : 0;
}

Material ImageMaterial(SLong image) {
  Material m;
  m.SetImageMaps(Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image)), nullptr, nullptr);
  return m;
}

void SetAlpha(CLib3D* lib, SLong alpha) {
  if (lib != nullptr) lib->SetGlobalValue(kGlobalAlphaId, std::clamp<SLong>(alpha, 0, 255));
}

ShapeVertex ViewVertex(const float at[3]) {
  ShapeVertex v{};
  v.x = at[0];
  v.y = at[1];
  v.z = at[2];
  v.w = 1.0f;
  v.diffuse = 0xFFFFFFFFu;
  v.specular = 0xFFFFFFFFu;
  v.tag = -1;
  return v;
}

// The permutation table of the trail noise, fixed for every run (the shared random generator
// is left alone: drawing from it here would change the simulation's draw order).
const std::array<UByte, 256>& NoiseTable() {
  // A shuffle from the top down, driven by a fixed seed, swaps each entry with one at or below it.
  // The result stays a permutation, so each value from 0 to 255 occurs exactly once and the noise
  // has no favoured value.
  static const std::array<UByte, 256> table = [] {
    std::array<UByte, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<UByte>(i);
    ULong seed = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
      seed = seed * 1103515245u + 12345u;
      const int j = static_cast<int>((seed >> 16) % static_cast<ULong>(i + 1));
      std::swap(t[static_cast<size_t>(i)], t[static_cast<size_t>(j)]);
    }
    return t;
  }();
  return table;
}

// Linear blend between two segment ends, t = 0 giving a and t = 1 giving b. It holds references,
// so both ends must outlive it. The painters pass k / n, which stays below 1, so the second end
// itself gets no sprite.
struct Lerp {
  const SegmentEnd& a;
  const SegmentEnd& b;
  void At(double t, SegmentEnd& out) const {
    for (int i = 0; i < 3; ++i) {
      out.at[i] = static_cast<float>(a.at[i] + (b.at[i] - a.at[i]) * t);
      out.world[i] = static_cast<SLong>(std::lround(a.world[i] + (b.world[i] - a.world[i]) * t));
    }
    out.ex = static_cast<float>(a.ex + (b.ex - a.ex) * t);
    out.ey = static_cast<float>(a.ey + (b.ey - a.ey) * t);
    out.width = static_cast<SLong>(std::lround(a.width + (b.width - a.width) * t));
  }
};

// kPlain draws the trail image alone, kFlame mixes flame cells into the third nearest the emitter,
// and kFading makes sprites more transparent towards the emitter.
enum class SpriteMode { kPlain, kFlame, kFading };

// The sprite painter and its flame and fading forms. first is the farther end; the emitter's
// end (newer) is first or second as newerFirst says.
void SpritePainter(CLib3D* lib, const SegmentEnd& first, const SegmentEnd& second, SLong len,
                   SLong density, SWord s, SLong image, const CellRect& rect, SpriteMode mode,
                   bool newerFirst) {
  const SLong half = s / 2;
  // A width below 3 gives no half size to divide by: no sprite for such a segment.
  if (lib == nullptr || half <= 0 || density <= 0) return;
  // The sprite count is len * density / half in units of 32768, worked out in 64 bits because the
  // product can pass 32. With len 1000, density 25500 and s 70, half is 35, q is 728571 and n
  // becomes 22. A small quotient still gives one sprite.
  const int64_t q = static_cast<int64_t>(len) * density / half;
  SLong n = q < 32768 ? 1 : static_cast<SLong>(std::min<int64_t>(q >> 15, kMostSteps));
  if (n < 1) n = 1;
  const Material material = ImageMaterial(image);
  Material flame;
  SLong flameColumns = 1;
  if (mode == SpriteMode::kFlame) {
    flame = ImageMaterial(FLAME_IMAGE);
    flameColumns = std::max<SLong>(ImageWidthOf(FLAME_IMAGE) / FLAME_CELL, 1);
  }
  const Lerp lerp{first, second};
  for (SLong k = 0; k < n; ++k) {
    SegmentEnd at;
    lerp.At(static_cast<double>(k) / static_cast<double>(n), at);
    // Without any extent h would be 0 and the size below would divide by it. This happens at the
    // newest end of a fresh run, where the extents are set to 0.
    if (at.ex == 0.0f && at.ey == 0.0f) continue;
    const SLong noise = TrailNoise(at.world[0], at.world[1], at.world[2]);
    // Noise 0 to 255 maps to an offset from -ex to just under +ex, with 128 on the centre line.
    // Both axes use the same noise value, so the sprite stays on the line across the trail.
    const float mx = static_cast<float>(noise) * 2.0f * at.ex / 256.0f - at.ex;
    const float my = static_cast<float>(noise) * 2.0f * at.ey / 256.0f - at.ey;
    const bool acrossX = std::fabs(at.ex) >= std::fabs(at.ey);
    const float h = acrossX ? std::fabs(at.ex) : std::fabs(at.ey);
    const float e = acrossX ? mx : my;
    // Size falls from s + 2 on the centre line to 2 at the edge, and alpha follows size. With s
    // 70, noise 128 gives size 72 and alpha 255 after the clamp, while noise 0 gives size 2 and
    // alpha 7.
    const float z = (h - std::fabs(e)) * static_cast<float>(s) / h + 2.0f;
    SLong alpha = static_cast<SLong>(std::clamp(z * 255.0f / static_cast<float>(s), 0.0f, 255.0f));
    // Steps counted from the newer end, whichever end is drawn first. Flame and fading depend on
    // the distance from the emitter, not on the drawing order.
    const SLong fromEmitter = newerFirst ? k : n - 1 - k;
    if (mode == SpriteMode::kFading) alpha = alpha * fromEmitter / n;
    const Material* use = &material;
    CellRect cell = rect;
    // The n / 3 > 0 test also protects the divisions below when a segment has fewer than three
    // sprites.
    if (mode == SpriteMode::kFlame && n / 3 > 0 && fromEmitter < n / 3) {
      const UWord mix = static_cast<UWord>((255 - noise) * fromEmitter);
      // Flame cells thin out away from the emitter, since a higher noise value is needed there.
      // With n 30 and fromEmitter 5, noise 200 gives 275 / 10 = 27 and a flame, while noise 100
      // gives 775 / 10 = 77 and keeps the smoke cell.
      if (mix / (n / 3) < 32) {
        // The flame cell advances with the distance from the emitter, and noise adds 0 or 1. In
        // the case of n 30, fromEmitter 5 and noise 200 this is 1 + 60 / 10 = cell 7.
        const SLong c = std::min<SLong>(noise / 128 + fromEmitter * 12 / (n / 3), kFlameCells - 1);
        cell.u0 = static_cast<UWord>((c % flameColumns) * FLAME_CELL);
        cell.v0 = static_cast<UWord>((c / flameColumns) * FLAME_CELL);
        cell.u1 = static_cast<UWord>(cell.u0 + FLAME_CELL);
        cell.v1 = static_cast<UWord>(cell.v0 + FLAME_CELL);
        use = &flame;
      }
    }
    const float centre[3] = {at.at[0] + mx, at.at[1] + my, at.at[2]};
    const ShapeVertex v = ViewVertex(centre);
    SetAlpha(lib, alpha);
    lib->DrawSprite2D(use, &v, &z, 0, cell.u0, cell.v0, cell.u1, cell.v1);
    ++spritesDrawn;
  }
}

void PuffPainter(CLib3D* lib, const SegmentEnd& first, const SegmentEnd& second, SLong len,
                 SLong spacing, SLong image, const CellRect& rect, SLong alpha, ULong clock) {
  if (lib == nullptr || spacing <= 0) return;
  // The added 1 keeps the divisor above 0 when both widths are 0. Widths 40 and 58 give 50, so a
  // length of 1000 at spacing 128 makes 20 puffs, and at spacing 256 makes 10.
  const SLong across = (first.width + second.width) / 2 + 1;
  SLong n = len / across * 128 / spacing;
  n = std::clamp<SLong>(n, 1, kMostSteps);
  const Material material = ImageMaterial(image);
  const Lerp lerp{first, second};
  const auto c = static_cast<SLong>(clock);
  for (SLong k = 0; k < n; ++k) {
    SegmentEnd at;
    lerp.At(static_cast<double>(k) / static_cast<double>(n), at);
    // Adding the clock to all three coordinates moves the noise lookup along with time, so the
    // puffs of a resting trail keep changing. Without it a fixed point would keep the same noise
    // value.
    const SLong noise = TrailNoise(at.world[0] + c, at.world[1] + c, at.world[2] + c);
    const float mx = (static_cast<float>(noise) * at.ex / 128.0f - at.ex) / 4.0f;
    const float my = (static_cast<float>(noise) * at.ey / 128.0f - at.ey) / 4.0f;
    // Scales the width by 0.5 at noise 0 up to 1.0 at noise 128, and back to about 0.5 at 255.
    const float size = static_cast<float>(at.width) *
                       (static_cast<float>(128 - std::abs(noise - 128)) / 256.0f + 0.5f);
    if (size <= 0.0f) continue;
    const float centre[3] = {at.at[0] + mx, at.at[1] + my, at.at[2]};
    const ShapeVertex v = ViewVertex(centre);
    SetAlpha(lib, alpha);
    lib->DrawSprite2D(&material, &v, &size, 0, rect.u0, rect.v0, rect.u1, rect.v1);
    ++spritesDrawn;
  }
}

// Draws a segment as one textured quad, with a sprite of the second image as a cap at the older
// end. Unlike the sprite painters it takes the ends by age, not by depth. Without a second image
// there is no cap, so a segment seen nearly end-on then leaves nothing on screen.
void RibbonPainter(CLib3D* lib, const SegmentEnd& newer, const SegmentEnd& older, SLong len,
                   SLong foreshortening, SLong image, const CellRect& rect,
                   const SegmentCells& cells, SWord secondImage) {
  if (lib == nullptr) return;
  const auto endCap = [&](const float at[3], float size) {
    if (secondImage == 0 || !cells.hasSecond || size <= 0.0f) return;
    const Material cap = ImageMaterial(secondImage);
    const ShapeVertex v = ViewVertex(at);
    const CellRect& r = cells.second;
    lib->DrawSprite2D(&cap, &v, &size, 0, r.u0, r.v0, r.u1, r.v1);
  };
  // A segment without length has no direction for a quad, so a single cap halfway between the ends
  // stands for it.
  if (len == 0) {
    const float mid[3] = {(newer.at[0] + older.at[0]) / 2, (newer.at[1] + older.at[1]) / 2,
                          (newer.at[2] + older.at[2]) / 2};
    endCap(mid, static_cast<float>(older.width));
    return;
  }
  const SLong w = ImageWidthOf(image);
  SLong uMax = w;
  if (w > 0) {
    // The texture repeats a whole number of times, once per image width in an eighth of the
    // length. For width 64, a length of 2000 gives 250 / 64 = 3 repeats and uMax 192; a length of
    // 400 gives 0, and uMax stays one width.
    const SLong m = (len / 8) / w;
    if (m >= 1) uMax = m * w;
  }
  bool drawn = false;
  // Foreshortening is a percentage: near 0 the segment points at the eye and its quad would be a
  // sliver. Up to 4 only the cap is drawn, from 5 to 74 both are, and from 75 on the quad alone.
  if (foreshortening > 4) {
    const Material material = ImageMaterial(image);
    const ShapeVertex p = ViewVertex(newer.at);
    const ShapeVertex q = ViewVertex(older.at);
    lib->DrawQuad(&material, &p, &q, &newer.ex, &newer.ey, &older.ex, &older.ey, 0, rect.v0, uMax,
                  rect.v1);
    drawn = true;
  }
  if (foreshortening < 75 || !drawn) endCap(older.at, static_cast<float>(older.width));
}

}  // namespace

// Unpacks the operand bytes by fixed offset without a length check. The last byte read is at
// offset 26, so the caller must have made sure that many are there, as DoSmkTrail does.
PainterOperands ReadOperands(const UByte* b) {
  using shape_interp::S16;
  using shape_interp::S32;
  using shape_interp::U16;
  PainterOperands o;
  o.mainImage = S16(b + 1);
  o.cellWidth = b[3];
  o.cellHeight = b[4];
  o.farDistance = S32(b + 5);
  o.farColour = U16(b + 9);
  o.style = static_cast<UByte>(b[11] & 0x1F);
  o.density = b[12];
  o.originU = U16(b + 13);
  o.originV = U16(b + 15);
  o.secondImage = S16(b + 17);
  o.framesPerImage = b[19];
  o.secondWidth = b[20];
  o.secondHeight = b[21];
  o.frameCount = b[22];
  o.period = U16(b + 23);
  o.secondU = b[25];
  o.secondV = b[26];
  return o;
}

// Life falls into two parts. For the first Extra() units the alpha stays full and the frames loop
// with the period; after that the alpha falls linearly and the frames run through once.
FadeFrame SegmentFade(const smoke_trails::TrailPoint& older, UByte trailAlpha, UByte frameCount,
                      UWord period) {
  FadeFrame f;
  const SLong life = older.InitialLife();
  const SLong extra = older.Extra();
  const SLong span = life - extra;
  const SLong age = std::max<SLong>(life - older.Remaining(), 0);
  const SLong frames = static_cast<UWord>(frameCount - 1);
  const SLong a = trailAlpha;
  if (span <= 0) {
    f.alpha = a;
    return f;
  }
  if (age > extra) {
    const SLong over = age - extra;
    // With life 400, extra 125 and 137 remaining, span is 275, age 263 and over 138. Alpha 255
    // becomes 255 - 127 = 128, and with 17 frames the frame is 138 * 16 / 275 = 8.
    f.alpha = std::clamp<SLong>(a - over * a / span, 0, 255);
    // The product kept to its low 16 bits (taken unsigned: it may not fit 32 bits).
    f.frame = static_cast<UWord>(
        static_cast<UWord>(static_cast<ULong>(over) * static_cast<ULong>(frames)) / span);
  } else {
    f.alpha = a;
    f.frame =
        period != 0 ? static_cast<UWord>(static_cast<int64_t>(age % period) * frames / period) : 0;
  }
  return f;
}

// Turns a frame number into texel rectangles for the main image and, when there is one, the second
// image. Callers must test valid before using the cells. The width lookup is passed in, so the
// choice itself does not depend on the image table.
SegmentCells ChooseCells(const PainterOperands& ops, UWord frame, ImageWidthFn widthOf) {
  SegmentCells c;
  if (ops.mainImage == 0) {
    c.image = 0;
    c.main = CellRect{0, 0, ops.cellWidth, ops.cellHeight};
    return c;
  }
  if (ops.secondImage != 0) {
    if (ops.secondWidth == 0) {
      // No cell of width 0 to step across: the segment is skipped.
      c.valid = false;
      return c;
    }
    // At least one column, so an image that is missing or narrower than the cell does not cause a
    // division by 0; the frames then run straight down.
    const SLong columns = std::max<SLong>(widthOf(ops.secondImage) / ops.secondWidth, 1);
    const auto u0 = static_cast<UWord>(ops.secondU + (frame % columns) * ops.secondWidth);
    const auto v0 = static_cast<UWord>(ops.secondV + (frame / columns) * ops.secondHeight);
    c.second = CellRect{u0, v0, static_cast<UWord>(u0 + ops.secondWidth),
                        static_cast<UWord>(v0 + ops.secondHeight)};
    c.hasSecond = true;
  }
  SLong image = ops.mainImage;
  SLong f = frame;
  UWord ou = ops.originU;
  UWord ov = ops.originV;
  // Frames past the first image go on in the image numbers that follow. With 8 frames per image,
  // frame 19 is frame 3 of image mainImage + 2. The origin applies to the first image only.
  if (ops.framesPerImage != 0 && f >= ops.framesPerImage) {
    image = static_cast<SWord>(ops.mainImage + f / ops.framesPerImage);
    f %= ops.framesPerImage;
    ou = 0;
    ov = 0;
  }
  c.image = image;
  if (ops.cellWidth == 0) {
    c.valid = false;
    return c;
  }
  const SLong columns = std::max<SLong>(widthOf(image) / ops.cellWidth, 1);
  // Frames fill a row before moving down: with width 128 and cell width 32, frame 5 is column 1 of
  // row 1.
  const auto u0 = static_cast<UWord>(ou + (f % columns) * ops.cellWidth);
  const auto v0 = static_cast<UWord>(ov + (f / columns) * ops.cellHeight);
  c.main = CellRect{u0, v0, static_cast<UWord>(u0 + ops.cellWidth),
                    static_cast<UWord>(v0 + ops.cellHeight)};
  return c;
}

// Hashes a point to 0 to 255 by chained table lookups, so the result depends on all three
// coordinates and on their order. The low 6 bits are dropped: points in the same 64-unit cube
// share a value, and the pattern repeats every 16384 units along an axis.
SLong TrailNoise(SLong x, SLong y, SLong z) {
  const std::array<UByte, 256>& p = NoiseTable();
  const auto b = [](SLong v) { return static_cast<size_t>(static_cast<ULong>(v) >> 6) & 0xFF; };
  return p[(p[(p[b(x)] + b(y)) & 0xFF] + b(z)) & 0xFF];
}

// Expects vertices 0 and 1 to hold the newer and older point relative to the reference point. d0
// and d1 are the distances of those points and w0 is the newer width. When no projected end can be
// passed on, run.fresh is set so that the next segment projects its own newer end.
void PaintTrailSegment(ShapeRegisters& r, const UByte* operands,
                       const smoke_trails::TrailPoint& newer, const smoke_trails::TrailPoint& older,
                       UByte trailAlpha, SLong d0, SLong d1, SLong w0, PainterRun& run) {
  const PainterOperands ops = ReadOperands(operands);
  const SLong w1 = older.Width();
  if (w1 == 0 || older.InitialLife() - older.Extra() <= 0) return;
  CLib3D* lib = r.lib;
  const ShapeVertex* v0 = r.Vertex(0);
  const ShapeVertex* v1 = r.Vertex(1);
  if (v0 == nullptr || v1 == nullptr) return;
  const FadeFrame fade = SegmentFade(older, trailAlpha, ops.frameCount, ops.period);
  SetAlpha(lib, fade.alpha);

  const SLong mean = (d0 + d1) >> 1;
  // Far segments become a plain line, or nothing when the far colour is 0. No end is projected on
  // this path, so the next segment has to start afresh.
  if (mean >= ops.farDistance) {
    if (ops.farColour != 0 && lib != nullptr) {
      // As dosetcolour256no with the colour word 2c sets it, and dolineno draws.
      r.colour = (2 * static_cast<SLong>(ops.farColour)) / 2;
      Material m;
      m.SetColour(r.colour);
      lib->DrawLine(&m, v0, v1);
    }
    run.fresh = true;
    SetAlpha(lib, kOpaque);
    return;
  }
  const double ddx = static_cast<double>(v1->x) - v0->x;
  const double ddy = static_cast<double>(v1->y) - v0->y;
  const double ddz = static_cast<double>(v1->z) - v0->z;
  const auto len = static_cast<SLong>(std::lround(std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz)));
  // Length in units of both widths together, for example 1000 / (40 + 40) = 12. Only style 1 uses
  // it.
  const SLong repeat = w1 + w0 > 0 ? len / (w1 + w0) : 0;
  const SegmentCells cells = ChooseCells(ops, fade.frame, &ImageWidthOf);
  if (!cells.valid || lib == nullptr) {
    run.fresh = true;
    SetAlpha(lib, kOpaque);
    return;
  }

  // The two ends projected: the newer one afresh at the start of a run (no extents, so a run
  // tapers to a point at its newest end), else the last segment's older end.
  SegmentEnd newerEnd;
  if (run.fresh) {
    const float straight[3] = {0.0f, 0.0f, 1.0f};
    const float zero = 0.0f;
    const float point[3] = {v0->x, v0->y, v0->z};
    float ex = 0.0f, ey = 0.0f;
    // Called with zero width just to get the projected point; the direction it returns is dropped.
    lib->ScreenDirection(straight, point, &zero, &ex, &ey, newerEnd.at);
    newerEnd.ex = 0.0f;
    newerEnd.ey = 0.0f;
  } else {
    // Reusing the end of the previous segment makes both segments meet with the same edge, so the
    // trail has no gap at the joint.
    newerEnd = run.kept;
  }
  newerEnd.width = w0;
  newerEnd.world[0] = newer.x;
  newerEnd.world[1] = newer.y;
  newerEnd.world[2] = newer.z;
  SegmentEnd olderEnd;
  {
    // The extents of the older end are taken from the direction between the two projected points.
    // A depth of 0 is replaced by 1 before it is passed on.
    const float from[3] = {newerEnd.at[0], newerEnd.at[1],
                           newerEnd.at[2] != 0.0f ? newerEnd.at[2] : 1.0f};
    const float point[3] = {v1->x, v1->y, v1->z};
    const auto width = static_cast<float>(w1);
    lib->ScreenDirection(from, point, &width, &olderEnd.ex, &olderEnd.ey, olderEnd.at);
  }
  const auto finite = [](const SegmentEnd& e) {
    return std::isfinite(e.ex) && std::isfinite(e.ey) && std::isfinite(e.at[0]) &&
           std::isfinite(e.at[1]) && std::isfinite(e.at[2]);
  };
  if (!finite(newerEnd) || !finite(olderEnd)) {
    // A point in the eye's plane projects nowhere: the segment is skipped, the next starts afresh.
    run.fresh = true;
    SetAlpha(lib, kOpaque);
    return;
  }
  olderEnd.width = w1;
  olderEnd.world[0] = older.x;
  olderEnd.world[1] = older.y;
  olderEnd.world[2] = older.z;
  // Stored before the style is chosen, so the next segment can join on even if this style draws
  // nothing.
  run.kept = olderEnd;
  run.fresh = false;

  SLong foreshortening = 0;
  if (newerEnd.at[2] != 0.0f && olderEnd.at[2] != 0.0f && len > 0) {
    const double i0 = 1.0 / newerEnd.at[2];
    const double i1 = 1.0 / olderEnd.at[2];
    const double sx = newerEnd.at[0] * i0 - olderEnd.at[0] * i1;
    const double sy = newerEnd.at[1] * i0 - olderEnd.at[1] * i1;
    const double meanInverse = (i0 + i1) / 2.0;
    if (meanInverse != 0.0) {
      // Compares the projected length with the length the segment would show square to the view,
      // in percent. For length 200 at depth 1000 square to the view, this is 0.2 * 100 / (0.001 *
      // 200) = 100; seen end-on it is 0.
      foreshortening = static_cast<SLong>(
          std::lround(std::sqrt(sx * sx + sy * sy) * 100.0 / (meanInverse * len)));
    }
  }

  const bool near = mean < NEAR_DISTANCE;
  // Sprites are sized to seven eighths of the newer width, so 80 gives 70.
  const auto s = static_cast<SWord>((7 * w0) >> 3);
  const SLong alpha = fade.alpha;
  // The sprite-type painters take the farther end first.
  const bool newerFirst = newerEnd.at[2] >= olderEnd.at[2];
  const SegmentEnd& first = newerFirst ? newerEnd : olderEnd;
  const SegmentEnd& second = newerFirst ? olderEnd : newerEnd;
  // Styles 3 and 7 take the second image's cell; without a second image the main one stands.
  const CellRect& secondRect = cells.hasSecond ? cells.second : cells.main;
  const SLong secondImage = ops.secondImage != 0 ? ops.secondImage : cells.image;
  switch (ops.style) {
    case 1: {
      // Gives far fewer sprites than the product ops.density * alpha in styles 3, 4 and 7: even at
      // full alpha, repeat 64 and density 255 it comes to (163 * 255) >> 7 = 324, against 65025
      // there.
      const SLong density = ((alpha * std::min<SLong>(repeat, 64) / 100) * ops.density) >> 7;
      SpritePainter(lib, first, second, len, density, s, cells.image, cells.main,
                    SpriteMode::kPlain, newerFirst);
      break;
    }
    case 2: {
      // Spacing grows with distance, so twice the distance halves the puffs. Below a mean of 59
      // the quotient is 0 and 128 is used, as PuffPainter draws nothing for a spacing of 0.
      SLong spacing = mean * 128 / kPuffSpacingDistance;
      if (spacing <= 0) spacing = 128;
      spacing = std::min<SLong>(spacing, 65535);
      PuffPainter(lib, first, second, len, spacing, cells.image, cells.main, alpha, r.viewClock);
      break;
    }
    case 3:
      // Near segments are built from many sprites; from NEAR_DISTANCE on one ribbon quad does the
      // job with far fewer draws.
      if (near) {
        const SpriteMode mode = older.Attached() ? SpriteMode::kFlame : SpriteMode::kPlain;
        SpritePainter(lib, first, second, len, ops.density * alpha, s, secondImage, secondRect,
                      mode, newerFirst);
      } else {
        RibbonPainter(lib, newerEnd, olderEnd, len, foreshortening, cells.image, cells.main, cells,
                      ops.secondImage);
      }
      break;
    case 4:
      if (near) {
        SpritePainter(lib, first, second, len, ops.density * alpha, s, cells.image, cells.main,
                      SpriteMode::kPlain, newerFirst);
      } else {
        RibbonPainter(lib, newerEnd, olderEnd, len, foreshortening, cells.image, cells.main, cells,
                      ops.secondImage);
      }
      break;
    case 6:
      RibbonPainter(lib, newerEnd, olderEnd, len, foreshortening, cells.image, cells.main, cells,
                    ops.secondImage);
      break;
    case 7:
      if (near) {
        const SpriteMode mode = older.Attached() ? SpriteMode::kFading : SpriteMode::kPlain;
        SpritePainter(lib, first, second, len, ops.density * alpha, s, cells.image, secondRect,
                      mode, newerFirst);
      } else {
        RibbonPainter(lib, newerEnd, olderEnd, len, foreshortening, cells.image, cells.main, cells,
                      ops.secondImage);
      }
      break;
    default:
      break;
  }
  // The alpha is global to the library, so whatever is drawn next would otherwise inherit the fade
  // of this segment.
  SetAlpha(lib, kOpaque);
}

void DoSmkTrail(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!shape_interp::Operands(r, cursor, length)) return;
  const UByte* operands = cursor;
  // Moved on before the tests below, so the interpreter finds the next instruction even when no
  // trail is painted.
  cursor += length;
  if (length < static_cast<size_t>(OPERAND_BYTES)) return;
  const ThreeDObject* o = r.drawable;
  if (!trailDrawing || o == nullptr || o->kind != ThreeDObject::KIND_POINT ||
      (o->trailWord & 0x8000u) == 0) {
    return;
  }
  SLong ref[3] = {0, 0, 0};
  if (Draw_3d.pointTable) {
    const std::array<SLong, 3>& p = Draw_3d.pointTable[o->pointIndex];
    std::copy(p.begin(), p.end(), ref);
  }
  // The trail word carries the alpha in its low byte beside the flag in bit 15: 0x80BF is a drawn
  // trail with alpha 191.
  const auto alpha = static_cast<UByte>(o->trailWord & 0xFF);
  PainterRun run;
  const smoke_trails::TrailPoint* newer = nullptr;
  SLong newerDistance = 0;
  float newerAt[3] = {};
  size_t painted = 0;
  SLong steps = 0;
  // The step limit ends the walk even if the links form a loop. Dead points count as steps but not
  // as painted points.
  for (SLong p = o->trailFirst; p != smoke_trails::NO_POINT &&
                                steps++ < smoke_trails::POOL_POINTS && painted < kMostPoints;) {
    const smoke_trails::TrailPoint* pt = smoke_trails::Point(p);
    if (pt == nullptr) break;
    // Taken before the dead test, because the continue would otherwise come back to the same point
    // for good. A dead point leaves newer alone, so the live points on either side of it are
    // joined directly.
    p = pt->next;
    if (pt->Dead()) continue;
    // The point relative to the reference point: the frame draws a trail untranslated.
    const double rel[3] = {static_cast<double>(pt->x) - ref[0], static_cast<double>(pt->y) - ref[1],
                           static_cast<double>(pt->z) - ref[2]};
    const auto distance = static_cast<SLong>(
        std::lround(std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2])));
    // Narrowed to float only after the reference point is subtracted, since large world
    // coordinates would lose their low digits in a float.
    const float at[3] = {static_cast<float>(rel[0]), static_cast<float>(rel[1]),
                         static_cast<float>(rel[2])};
    ++painted;
    if (newer != nullptr) {
      const float pair[6] = {newerAt[0], newerAt[1], newerAt[2], at[0], at[1], at[2]};
      SLong codes[2] = {0, 0};
      if (r.lib != nullptr) r.lib->ClipCodesVec(pair, 2, codes);
      // One end with a clip code of 0 is enough to paint the segment. Without a library both codes
      // stay 0. A skipped segment leaves no projected end, so the run starts afresh.
      if (codes[0] == 0 || codes[1] == 0) {
        ShapeVertex* v0 = r.Vertex(0);
        ShapeVertex* v1 = r.Vertex(1);
        if (v0 == nullptr || v1 == nullptr) return;
        *v0 = ViewVertex(newerAt);
        *v1 = ViewVertex(at);
        PaintTrailSegment(r, operands, *newer, *pt, alpha, newerDistance, distance, newer->Width(),
                          run);
      } else {
        run.fresh = true;
      }
    }
    // Moves on even when the segment was skipped, so the next pair starts from this point.
    newer = pt;
    newerDistance = distance;
    std::copy(at, at + 3, newerAt);
  }
}

void SetTrailDrawing(bool on) {
  trailDrawing = on;
}

bool TrailDrawing() {
  return trailDrawing;
}

ULong SpritesDrawn() {
  return spritesDrawn;
}

void ResetForTests() {
  trailDrawing = true;
  spritesDrawn = 0;
}

}  // namespace trail_painter

namespace shape_interp {

// Fills a single slot, so the table must reach at least the index dosmktrailno.
void InstallTrailHandlers(ShapeHandler* slots) {
  slots[shape_code::dosmktrailno] = trail_painter::DoSmkTrail;
}

}  // namespace shape_interp
