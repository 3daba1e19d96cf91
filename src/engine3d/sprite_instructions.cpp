// Sprite, light and strip instructions: lights, flames, exhaust glow, heat haze and beams drawn
// as textured sprites at vertices and strips between two, with an animation frame taken from a
// grid of cells in the image, and the white-out that bright objects raise near the camera.
//
// Every cell is bounded by its image: a cell width of 0 (or wider than the image) draws nothing,
// and a frame whose row lies past the image's height falls back to the cell at (0, 0). Light
// rows are read only where the shape's byte code holds a whole lightdatano instruction.
// Operands that would divide by zero (a frame divisor or a morph range of 0) skip the sprite or
// strip; the cursor always moves past the operands.

#include "engine3d/sprite_instructions.h"

#include <algorithm>
#include <cstdlib>

#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"

namespace sprite_instructions {

namespace {

WhiteOut whiteOutRegister;

}  // namespace

WhiteOut& WhiteOutRegister() {
  return whiteOutRegister;
}

void ResetWhiteOut() {
  whiteOutRegister = WhiteOut{};
}

SLong WhiteOutValue(SLong x, SLong y, SLong z, SLong reach) {
  SLong a = std::labs(x), b = std::labs(y), c = std::labs(z);
  if (reach <= 0 || a > reach || b > reach || c > reach) return 0;
  if (a < b) std::swap(a, b);
  if (b < c) std::swap(b, c);
  if (a < b) std::swap(a, b);
  const SLong d = a + (b >> 2) + (b >> 4) + (b >> 5) + (c >> 2);
  if (d >= reach) return 0;
  return 32 - 32 * d / reach;
}

bool AtlasFrame(const ImageMap& map, SLong frame, SLong u0, SLong v0, SLong cellWidth,
                SLong cellHeight, bool pastImageToOrigin, TexelRect& out) {
  if (cellWidth <= 0) return false;
  const SLong columns = map.width / cellWidth;
  if (columns <= 0) return false;
  if (frame < 0) frame = 0;
  SLong column = frame % columns;
  SLong row = frame / columns;
  if (pastImageToOrigin && v0 + row * cellHeight >= map.height) {
    u0 = v0 = 0;
    column = row = 0;
  }
  out.u0 = u0 + column * cellWidth;
  out.u1 = out.u0 + cellWidth - 1;
  out.v0 = v0 + row * cellHeight;
  out.v1 = out.v0 + cellHeight;
  return true;
}

}  // namespace sprite_instructions

namespace shape_interp {
namespace sprites {
namespace {

namespace op = shape_code;
using sprite_instructions::AtlasFrame;
using sprite_instructions::TexelRect;

// Bytes of one light-table row (the lightdatano opcode and its 14 operand bytes).
constexpr SLong kLightRowBytes = 15;

// An image's material for one sprite or strip; the shape's current material stays.
Material ImageMaterialOf(ImageMap* map) {
  Material m;
  m.SetImageMaps(map, nullptr, nullptr);
  return m;
}

// The alpha operand: a byte of 0 at the offset skips the instruction; any other byte becomes the
// global alpha until Restore. An offset of 0 names no alpha: the current one stays.
class AlphaOperand {
 public:
  AlphaOperand(ShapeRegisters& r, SLong offset) : r_(r) {
    if (offset == 0) return;
    const UByte alpha = r.AnimByte(offset);
    if (alpha == 0) {
      skip_ = true;
      return;
    }
    if (r.lib == nullptr) return;
    SLong id = kGlobalAlpha;
    SLong value = alpha;
    r.lib->SetGlobal(&id, &value);
    old_ = value;
    set_ = true;
  }
  ~AlphaOperand() {
    if (set_ && r_.lib != nullptr) r_.lib->SetGlobalValue(kGlobalAlpha, old_);
  }
  AlphaOperand(const AlphaOperand&) = delete;
  AlphaOperand& operator=(const AlphaOperand&) = delete;
  bool Skip() const { return skip_; }
  // Another alpha for the rest of the instruction; the old one still comes back.
  void Replace(UByte alpha) {
    if (r_.lib == nullptr) return;
    if (!set_) {
      SLong id = kGlobalAlpha;
      SLong value = alpha;
      r_.lib->SetGlobal(&id, &value);
      old_ = value;
      set_ = true;
      return;
    }
    r_.lib->SetGlobalValue(kGlobalAlpha, alpha);
  }

 private:
  ShapeRegisters& r_;
  SLong old_ = 255;
  bool set_ = false;
  bool skip_ = false;
};

// The frame of an atlas: the animation byte / divisor, 0 without a frame offset. False when a
// frame offset comes with a divisor of 0.
bool FrameOf(const ShapeRegisters& r, UByte frameOffset, UByte divisor, SLong& frame) {
  frame = 0;
  if (frameOffset == 0) return true;
  if (divisor == 0) return false;
  frame = r.AnimByte(frameOffset) / divisor;
  return true;
}

// The image and frame after the second image took over at the threshold.
void SecondImage(SWord second, SLong threshold, SWord& image, SLong& frame) {
  if (second != 0 && frame >= threshold) {
    image = second;
    frame -= threshold;
  }
}

void DrawSpriteAt(ShapeRegisters& r, ImageMap* map, const ShapeVertex& at, float size, SLong angle,
                  const TexelRect& t, bool billboard) {
  if (r.lib == nullptr) return;
  const Material m = ImageMaterialOf(map);
  if (billboard) {
    r.lib->DrawBillboard2(&m, &at, &size, angle, t.u0, t.v0, t.u1, t.v1);
  } else {
    r.lib->DrawSprite(&m, &at, &size, angle, t.u0, t.v0, t.u1, t.v1);
  }
}

SLong NegatedCameraRoll(const ShapeRegisters& r) {
  return static_cast<UWord>(-static_cast<SLong>(r.cameraRoll));
}

// 127: a light of the shape's light table.
void DoLight(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;

  const UWord control = U16(p + 1);
  const SLong row = control & 0x3F;
  SLong size = (control >> 6) & 0x1FF;
  if (r.header == nullptr || size == 0) return;
  const UWord table = ShapeWord(r.header, shape_header::kLightTable);
  if (table == 0) return;
  // The row is a whole lightdatano instruction inside the byte code.
  const SLong rowAt = table + kLightRowBytes * row;
  if (rowAt + kLightRowBytes > static_cast<SLong>(r.shape.codeSize)) return;
  const UByte* lightRow = r.header + rowAt;
  if (lightRow[0] != op::lightdatano) return;

  SLong u0 = p[11], v0 = p[12];
  const SLong cw = U16(p + 13), ch = U16(p + 15);
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(S16(p + 9)));
  if (p[0] != 0) {
    const SLong v = (control & 0x8000) != 0 ? r.AnimWord(p[0]) : r.AnimByte(p[0]);
    if (v >= U16(p + 3) && v >= U16(p + 5) && v < U16(p + 7)) {
      // The lit cell: the next along u, or below when the image is one cell wide.
      if (cw != 0 && map->width / cw > 1) {
        u0 += cw;
      } else {
        v0 += ch;
      }
      size += 3;
    }
  }
  ShapeVertex* v = r.Vertex(0);
  if (v == nullptr) return;
  v->x = S16(lightRow + 2);
  v->y = S16(lightRow + 4);
  v->z = S16(lightRow + 6);
  const TexelRect t{u0, v0, u0 + cw, v0 + ch};
  DrawSpriteAt(r, map, *v, static_cast<float>(size), 0, t, false);
}

// 79: a sprite or billboard at a vertex.
void DoISphere(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;

  AlphaOperand alpha(r, p[22]);
  if (alpha.Skip()) return;
  SLong frame = 0;
  if (!FrameOf(r, p[0], p[18], frame)) return;
  SWord image = S16(p + 5);
  SLong u0 = U16(p + 7), v0 = S16(p + 9);
  const SWord first = image;
  SecondImage(S16(p + 15), p[17], image, frame);
  if (image != first) u0 = v0 = 0;
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image));
  TexelRect t;
  if (!AtlasFrame(*map, frame, u0, v0, U16(p + 11), U16(p + 13), true, t)) return;

  const UWord control = U16(p + 1);
  const UWord secondAlpha = U16(p + 19);
  if (secondAlpha != 0 && (control & 0x8000) != 0 && r.AnimByte(secondAlpha) != 0) {
    alpha.Replace(r.AnimByte(secondAlpha));
  }
  const ShapeVertex* at = r.Vertex(control & 0x7FFF);
  if (at == nullptr) return;
  DrawSpriteAt(r, map, *at, static_cast<float>(S16(p + 3)), NegatedCameraRoll(r), t,
               (control & 0x8000) != 0);
}

// 136: heat haze, a sprite of half the given size at a vertex.
void DoHeatHaze(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;

  SLong frame = 0;
  if (!FrameOf(r, p[1], p[2], frame)) return;
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(S16(p + 3)));
  TexelRect t;
  if (!AtlasFrame(*map, frame, p[5], p[6], p[7], p[8], true, t)) return;
  const ShapeVertex* at = r.Vertex(U16(p + 9));
  if (at == nullptr) return;
  DrawSpriteAt(r, map, *at, static_cast<float>(S16(p + 11) / 2), 0, t, false);
}

// 139: n sprites at consecutive vertices, sized between two values by an animation word.
void DoMorphNSphrsIMapd(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;

  const int n = p[2];
  const UWord range = U16(p + 7);
  if (range == 0) return;
  AlphaOperand alpha(r, p[19]);
  if (alpha.Skip()) return;
  SLong frame = 0;
  if (!FrameOf(r, p[0], p[1], frame)) return;
  SWord image = S16(p + 11);
  SecondImage(S16(p + 9), p[13] >> 4, image, frame);
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image));
  TexelRect t;
  if (!AtlasFrame(*map, frame, p[14], p[15], p[16], p[17], false, t)) return;

  const SLong fraction = static_cast<SLong>(r.AnimWord(p[6])) * 32768 / range;
  const UWord control = U16(p + 3);
  const UByte rotation = p[18];
  const UByte* sizes = p + 20;
  for (int k = 0; k < n; ++k, sizes += 4) {
    const SLong size0 = U16(sizes), size1 = U16(sizes + 2);
    const SLong size = size0 + (((size1 - size0) * fraction) >> 15);
    const ShapeVertex* at = r.Vertex((control & 0x3FF) + k);
    if (at == nullptr) continue;
    if (rotation != 0) {
      const SLong angle = static_cast<UWord>(-static_cast<SLong>(r.AnimWord(rotation)));
      DrawSpriteAt(r, map, *at, static_cast<float>(size), angle, t, false);
    } else if ((control & 0x8000) != 0) {
      DrawSpriteAt(r, map, *at, static_cast<float>(size), NegatedCameraRoll(r), t, true);
    } else {
      DrawSpriteAt(r, map, *at, static_cast<float>(size), 0, t, false);
    }
  }
}

void DrawStrip(ShapeRegisters& r, ImageMap* map, const ShapeVertex& a, const ShapeVertex& b,
               float width, const TexelRect& t) {
  if (r.lib == nullptr) return;
  const Material m = ImageMaterialOf(map);
  const float from[3] = {a.x, a.y, a.z};
  const float to[3] = {b.x, b.y, b.z};
  r.lib->DrawTrail(&m, from, to, &width, t.u0, t.v0, t.u1, t.v1);
}

// 135: a strip between two vertices whose width follows an animation word.
void DoMorphSphereIMapd(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;

  const UWord range = U16(p + 7);
  if (range == 0) return;
  AlphaOperand alpha(r, p[20]);
  if (alpha.Skip()) return;
  SLong frame = 0;
  if (!FrameOf(r, p[0], p[1], frame)) return;
  SWord image = S16(p + 15);
  SecondImage(S16(p + 17), p[19], image, frame);
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image));
  TexelRect t;
  if (!AtlasFrame(*map, frame, U16(p + 21), U16(p + 23), U16(p + 25), U16(p + 27), true, t)) {
    return;
  }
  const SLong width0 = S16(p + 3);
  const SLong width1 = U16(p + 9) & 0x0FFF;
  const SLong w = r.AnimWord(p[6]);
  const SLong width = width0 + w * (width1 - width0) / range;
  const ShapeVertex* a = r.Vertex(U16(p + 11));
  const ShapeVertex* b = r.Vertex(U16(p + 13));
  if (a == nullptr || b == nullptr) return;
  DrawStrip(r, map, *a, *b, static_cast<float>(width), t);
}

// 92: a strip of fixed width between two vertices.
void DoICylinder(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;

  AlphaOperand alpha(r, U16(p + 25));
  if (alpha.Skip()) return;
  SLong frame = 0;
  if (!FrameOf(r, p[0], p[21], frame)) return;
  SWord image = S16(p + 7);
  SecondImage(S16(p + 23), p[22], image, frame);
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image));
  TexelRect t;
  if (!AtlasFrame(*map, frame, U16(p + 9), U16(p + 11), U16(p + 17), U16(p + 19), true, t)) {
    return;
  }
  const ShapeVertex* a = r.Vertex(U16(p + 1));
  const ShapeVertex* b = r.Vertex(U16(p + 3));
  if (a == nullptr || b == nullptr) return;
  DrawStrip(r, map, *a, *b, static_cast<float>(U16(p + 5)), t);
}

// 24: white-out near the drawn object.
void DoWhiteOut(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const SLong reach = S32(cursor + 1);
  cursor += length;
  if (r.drawable == nullptr) return;
  const float* at = r.drawable->position;
  const SLong value = sprite_instructions::WhiteOutValue(
      static_cast<SLong>(at[0]), static_cast<SLong>(at[1]), static_cast<SLong>(at[2]), reach);
  if (value == 0) return;  // out of reach
  sprite_instructions::WhiteOut& w = sprite_instructions::WhiteOutRegister();
  w.value = std::max(w.value, value);
  w.flag = true;
}

}  // namespace
}  // namespace sprites

void InstallSpriteHandlers(ShapeHandler* slots) {
  slots[shape_code::dolightno] = sprites::DoLight;
  slots[shape_code::doisphereno] = sprites::DoISphere;
  slots[shape_code::doheathazeno] = sprites::DoHeatHaze;
  slots[shape_code::domorphnsphrsimapdno] = sprites::DoMorphNSphrsIMapd;
  slots[shape_code::domorphsphereimapdno] = sprites::DoMorphSphereIMapd;
  slots[shape_code::doicylinderno] = sprites::DoICylinder;
  slots[shape_code::dowhiteoutno] = sprites::DoWhiteOut;
}

}  // namespace shape_interp
