// Instrument and cockpit instructions: needle dials, windows onto scale textures, the artificial
// horizon, the horizon bar of a round instrument, digit counters, bar gauges and hot spots.
// Values come from the animation data that the flight model writes for the cockpit; angles are
// 16-bit binary angles with the maths tables' Q15 sines and cosines.

#include "engine3d/instrument_instructions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/math_lib.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "input/key_state.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "world/views_hooks.h"

namespace instrument_instructions {
namespace {

bool g_hotSpotButton = false;
bool g_hotSpotHit = false;
bool g_showHotSpots = false;

}  // namespace

void SetHotSpotButton(bool down) {
  g_hotSpotButton = down;
}
bool HotSpotHit() {
  return g_hotSpotHit;
}
void ClearHotSpotHit() {
  g_hotSpotHit = false;
}
void SetShowHotSpots(bool on) {
  g_showHotSpots = on;
}
bool ShowHotSpots() {
  return g_showHotSpots;
}
bool HotSpotButton() {
  return g_hotSpotButton;
}
void NoteHotSpotHit() {
  g_hotSpotHit = true;
}
void ResetForTests() {
  g_hotSpotButton = false;
  g_hotSpotHit = false;
  g_showHotSpots = false;
}

}  // namespace instrument_instructions

namespace shape_interp {

// A walk never runs on for ever over a damaged stream.
constexpr int kMostHotSpots = 4096;

namespace {

constexpr SLong kPitchLimit = 3641;  // 20 degrees
constexpr SLong kBarColour = 31;
constexpr SLong kHotSpotColour = 127;

Material InstrumentImageMaterial(ShapeRegisters& r, SWord image) {
  Material m;
  if (image == 0) {
    m.SetColour(r.colour);
    return m;
  }
  m.SetImageMaps(Image_Map_Table.GetImageMap(static_cast<ImageNumber>(static_cast<UWord>(image))),
                 nullptr, nullptr);
  return m;
}

Material InstrumentColourMaterial(SLong colour) {
  Material m;
  m.SetColour(colour);
  return m;
}

// Draws the quad of vertices 0-3 (all within the array, as every vertex array is).
void DrawQuad0123(ShapeRegisters& r, const Material& material) {
  if (r.lib == nullptr) return;
  const SLong count = 4;
  PolyVertex* out = r.lib->BeginPoly(&material, &count);
  if (out == nullptr) return;
  for (int i = 0; i < 4; ++i) CopyShapeVertex(*r.Vertex(i), out[i]);
  r.lib->EndPoly();
}

void DrawLine01(ShapeRegisters& r) {
  if (r.lib == nullptr) return;
  const Material material = InstrumentColourMaterial(r.colour);
  r.lib->DrawLine(&material, r.Vertex(0), r.Vertex(1));
}

void PlaceVertex(ShapeVertex& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}

// The value named by a control word: bits 12-14 the width in bytes (1, 2 or 4), bits 0-11 the
// offset; the number of value bits is returned in bits (0 for another width: the value 0).
int64_t ControlValue(const ShapeRegisters& r, UWord control, int& bits) {
  const SLong at = control & 0x0FFF;
  switch ((control >> 12) & 7) {
    case 1:
      bits = 8;
      return r.AnimByte(at);
    case 2:
      bits = 16;
      return r.AnimWord(at);
    case 4:
      bits = 32;
      return r.AnimLong(at);
    default:
      bits = 0;
      return 0;
  }
}

// uint8 axes, uint16 control, int16 image, int16 u0, v0, du, dv, width, height.
void DoWindowDial(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const UByte axes = p[0];
  const UWord control = U16(p + 1);
  const SWord image = S16(p + 3);
  const int64_t u0 = S16(p + 5), v0 = S16(p + 7), du = S16(p + 9), dv = S16(p + 11);
  const int64_t width = S16(p + 13), height = S16(p + 15);
  int bits = 0;
  const int64_t value = ControlValue(r, control, bits);
  int64_t u = u0;
  int64_t v = v0;
  const bool uAxis = (axes & 0x0F) != 0;
  const bool vAxis = axes > 15;
  if (control & 0x8000) {
    if (uAxis) u = u0 + du * value / 510;
    if (vAxis) v = v0 + dv * value / 510;
  } else {
    if (uAxis) u = u0 + ((du * value) >> bits) - width / 2;
    if (vAxis) v = v0 + ((dv * value) >> bits) - height / 2;
  }
  const int64_t us[4] = {u, u + width, u + width, u};
  const int64_t vs[4] = {v, v, v + height, v + height};
  for (int i = 0; i < 4; ++i) {
    ShapeVertex& vx = *r.Vertex(i);
    vx.u = static_cast<SLong>(us[i]);
    vx.v = static_cast<SLong>(vs[i]);
  }
  DrawQuad0123(r, InstrumentImageMaterial(r, image));
}

// uint8 half size, int16 x, y, z, int16 image, 2 bytes, int16 u0, v0, du, dv.
void DoAttitude(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const SLong s = p[0];
  const SLong x = S16(p + 1), y = S16(p + 3), z = S16(p + 5);
  const SWord image = S16(p + 7);
  const SLong u0 = S16(p + 11), v0 = S16(p + 13), du = S16(p + 15), dv = S16(p + 17);
  const SLong pitch = r.drawable != nullptr ? static_cast<SWord>(r.drawable->pitch) : 0;
  const SLong roll = r.drawable != nullptr ? r.drawable->roll : 0;
  // 20 degrees of pitch move the band by a quarter of the scale.
  const SLong quarter = dv / 4;
  const SLong c =
      std::clamp<SLong>(quarter - quarter * pitch / kPitchLimit, 0, std::max<SLong>(dv / 2, 0));
  const SLong top = v0 + c;
  const SLong bottom = top + dv / 2;
  SWord sn = 0, cs = 0;
  Math_Lib.SinCosQ15(roll, sn, cs);
  const SLong cx[4] = {-s, s, s, -s};
  const SLong cy[4] = {s, s, -s, -s};
  const SLong us[4] = {u0, u0 + du, u0 + du, u0};
  const SLong vs[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    // Turned by minus the roll.
    const SLong rx = (cx[i] * cs + cy[i] * sn) >> 15;
    const SLong ry = (cy[i] * cs - cx[i] * sn) >> 15;
    ShapeVertex& v = *r.Vertex(i);
    PlaceVertex(v, static_cast<float>(x + rx), static_cast<float>(-y + ry), static_cast<float>(z));
    v.u = us[i];
    v.v = vs[i];
  }
  DrawQuad0123(r, InstrumentImageMaterial(r, image));
}

// uint8 length, uint16 animation offset, int16 x, y, z, uint16 base angle, 2 bytes, uint16
// control, int32 scale, 2 bytes.
void DoDial(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const SLong needle = p[0];
  const SLong at = U16(p + 1);
  const SLong x = S16(p + 3), y = S16(p + 5), z = S16(p + 7);
  const UWord base = U16(p + 9);
  const UWord control = U16(p + 13);
  const ULong scale = U32(p + 15);
  const int k = control >> 10;
  const SLong tail = control & 0x3FF;
  int64_t value = 0;
  int shift = 0;
  if (k == 8) {
    value = r.AnimByte(at);
    shift = 8;
  } else if (k == 16) {
    value = static_cast<SWord>(r.AnimWord(at));
    shift = 15;
  } else if (k >= 33) {
    value = static_cast<SLong>(r.AnimLong(at));
    shift = k - 1;
  }
  // Bit 31 marks the wide needle: the scale takes bit 30 as its sign instead. The product needs
  // 64 bits, as the shift reaches 62.
  const ULong scaleBits = (scale & 0x7FFFFFFFu) | ((scale & 0x40000000u) << 1);
  const int64_t scaled = static_cast<SLong>(scaleBits);
  const UWord angle = static_cast<UWord>(base + static_cast<SLong>((value * scaled) >> shift));
  SWord sn = 0, cs = 0;
  Math_Lib.SinCosQ15(angle, sn, cs);
  auto point = [&](SLong len, SWord s, SWord c, ShapeVertex& v) {
    PlaceVertex(v, static_cast<float>(x + ((s * len) >> 15)),
                static_cast<float>(((c * len) >> 15) - y), static_cast<float>(z));
  };
  if (scale & 0x80000000u) {
    // Wide: tail, side, tip, side, the sides at three quarters of the length.
    const SLong side = needle * 3 / 4;
    SWord s1 = 0, c1 = 0, s2 = 0, c2 = 0;
    Math_Lib.SinCosQ15(static_cast<UWord>(angle - 909), s1, c1);
    Math_Lib.SinCosQ15(static_cast<UWord>(angle + 911), s2, c2);
    point(tail, sn, cs, *r.Vertex(0));
    point(side, s1, c1, *r.Vertex(1));
    point(needle, sn, cs, *r.Vertex(2));
    point(side, s2, c2, *r.Vertex(3));
    DrawQuad0123(r, InstrumentColourMaterial(r.colour));
    return;
  }
  point(tail, sn, cs, *r.Vertex(0));
  point(needle, sn, cs, *r.Vertex(1));
  DrawLine01(r);
}

// A point through the instrument matrix (rows times the point); no matrix stands for the
// identity, as no caller hands one over.
void InstrumentTransform(const ShapeRegisters& r, const double in[3], double out[3]) {
  const double* m = r.instrumentMatrix;
  if (m == nullptr) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    return;
  }
  for (int i = 0; i < 3; ++i)
    out[i] = m[3 * i] * in[0] + m[3 * i + 1] * in[1] + m[3 * i + 2] * in[2];
}

void TransformInto(const ShapeRegisters& r, const double in[3], ShapeVertex& v,
                   double factor = 1.0) {
  double out[3];
  InstrumentTransform(r, in, out);
  PlaceVertex(v, static_cast<float>(out[0] * factor), static_cast<float>(out[1] * factor),
              static_cast<float>(out[2] * factor));
}

// uint8 radius, 2 bytes, int16 x, y, z, int16 image, 4 bytes.
void DoIncln(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const SLong radius = p[0];
  const SLong x = S16(p + 3), y = S16(p + 5), z = S16(p + 7);
  const SWord image = S16(p + 9);
  const SLong pitch = r.drawable != nullptr ? static_cast<SWord>(r.drawable->pitch) : 0;
  const SLong roll = r.drawable != nullptr ? r.drawable->roll : 0;
  if (radius > 0) {
    const SLong d = std::clamp<SLong>(pitch * radius / -kPitchLimit, -radius, radius);
    SWord sw = 0, cw = 0;
    Math_Lib.SinCosQ15(roll, sw, cw);
    const SLong s = sw, c = cw;
    const SLong w = (Math_Lib.CircleQ15(std::abs(d) * 256 / radius) * radius) >> 15;
    const SLong mx = x + ((-s * d + 16384) >> 15);
    const SLong my = -y + ((c * d + 16384) >> 15);
    const SLong a = (c * w + 16384) >> 15;
    const SLong b = (s * w + 16384) >> 15;
    const double p0[3] = {static_cast<double>(mx - a), static_cast<double>(my - b),
                          static_cast<double>(z)};
    const double p1[3] = {static_cast<double>(mx + a), static_cast<double>(my + b),
                          static_cast<double>(z)};
    // The bar's other edge, 3 units along (s, -c), formed in 1/32768 units.
    const double p2[3] = {p1[0] * 32768 + 3 * s, p1[1] * 32768 - 3 * c, p1[2] * 32768};
    const double p3[3] = {p0[0] * 32768 + 3 * s, p0[1] * 32768 - 3 * c, p0[2] * 32768};
    TransformInto(r, p0, *r.Vertex(0));
    TransformInto(r, p1, *r.Vertex(1));
    TransformInto(r, p2, *r.Vertex(2), 0.00003052);
    TransformInto(r, p3, *r.Vertex(3), 0.00003052);
    DrawQuad0123(r, InstrumentImageMaterial(r, image));
  }
  const double left[3] = {static_cast<double>(x - radius), static_cast<double>(-y),
                          static_cast<double>(z)};
  const double right[3] = {static_cast<double>(x + radius), static_cast<double>(-y),
                           static_cast<double>(z)};
  TransformInto(r, left, *r.Vertex(0));
  TransformInto(r, right, *r.Vertex(1));
  DrawLine01(r);
}

// uint8 digits, uint16 animation offset (word), int16 image, uint8 cell width, uint8 cell height,
// int16 vertices a, b, c, d.
void DoDigitDial(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const int digits = p[0];
  const UWord value = r.AnimWord(U16(p + 1));
  const SWord image = S16(p + 3);
  const SLong cellW = p[5], cellH = p[6];
  const ShapeVertex* a = r.Vertex(S16(p + 7));
  const ShapeVertex* b = r.Vertex(S16(p + 9));
  const ShapeVertex* c = r.Vertex(S16(p + 11));
  const ShapeVertex* d = r.Vertex(S16(p + 13));
  if (digits == 0 || a == nullptr || b == nullptr || c == nullptr || d == nullptr) return;
  if (r.lib == nullptr) return;
  ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(static_cast<UWord>(image)));
  const SLong imageWidth = map != nullptr ? map->width : 0;
  // A cell of no width, or wider than the image, has no grid to take digits from.
  if (cellW == 0 || cellW > imageWidth) return;
  const SLong columns = imageWidth / cellW;
  Material material;
  material.SetImageMaps(map, nullptr, nullptr);
  // The digits, most significant first, leading zeros kept.
  int values[255] = {};
  UWord rest = value;
  for (int k = digits - 1; k >= 0; --k) {
    values[k] = rest % 10;
    rest = static_cast<UWord>(rest / 10);
  }
  auto lerp = [](const ShapeVertex& from, const ShapeVertex& to, float t, PolyVertex& out) {
    CopyShapeVertex(from, out);
    out.x = from.x + (to.x - from.x) * t;
    out.y = from.y + (to.y - from.y) * t;
    out.z = from.z + (to.z - from.z) * t;
  };
  for (int k = 0; k < digits; ++k) {
    const SLong g = values[k];
    const SLong column = g % columns;
    const SLong row = g / columns;
    const float t0 = static_cast<float>(k) / static_cast<float>(digits);
    const float t1 = static_cast<float>(k + 1) / static_cast<float>(digits);
    const SLong count = 4;
    PolyVertex* out = r.lib->BeginPoly(&material, &count);
    if (out == nullptr) return;
    lerp(*a, *b, t0, out[0]);
    lerp(*a, *b, t1, out[1]);
    lerp(*d, *c, t1, out[2]);
    lerp(*d, *c, t0, out[3]);
    const SLong u0 = cellW * column, u1 = cellW * (column + 1);
    const SLong v0 = cellH * row + 32, v1 = cellH * (row + 1) + 32;
    out[0].u = u0;
    out[0].v = v0;
    out[1].u = u1;
    out[1].v = v0;
    out[2].u = u1;
    out[2].v = v1;
    out[3].u = u0;
    out[3].v = v1;
    r.lib->EndPoly();
  }
}

// uint8 flags, uint16 animation offset.
void DoBar(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const UByte flags = p[0];
  const UByte a = r.AnimByte(U16(p + 1));
  const ShapeVertex& v0 = *r.Vertex(0);
  const ShapeVertex& v1 = *r.Vertex(1);
  const ShapeVertex& v2 = *r.Vertex(2);
  float v = 0.0f;
  float f = 0.0f;
  switch (flags & 3) {
    case 0:
      v = a;
      break;
    case 1:
      v = static_cast<SByte>(a);
      f = 0.5f;
      break;
    case 2:
      v = -static_cast<float>(a);
      f = 1.0f;
      break;
    default:
      f = 1.0f;
      break;
  }
  const float t = v / 255.0f;
  float from[3];
  float to[3];
  if (flags & 4) {
    const float span = v1.x - v0.x;
    const float px = v0.x + span * f + span * t;
    from[0] = px;
    from[1] = v2.y;
    from[2] = v0.z;
    to[0] = px;
    to[1] = 2 * v2.y - v1.y;
    to[2] = v1.z;
  } else {
    const float span = v1.y - v2.y;
    const float q = v2.y + span * f + span * t;
    from[0] = v0.x;
    from[1] = q;
    from[2] = v0.z;
    to[0] = v1.x;
    to[1] = q;
    to[2] = v1.z;
  }
  if (flags & 8) return;
  PlaceVertex(*r.Vertex(0), from[0], from[1], from[2]);
  PlaceVertex(*r.Vertex(1), to[0], to[1], to[2]);
  r.colour = kBarColour;
  DrawLine01(r);
}

// Whether (px, py) lies inside the quadrilateral of four screen points, either winding.
bool InsideQuad(const float (&qx)[4], const float (&qy)[4], float px, float py) {
  bool anyPositive = false;
  bool anyNegative = false;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) & 3;
    const float cross = (qx[j] - qx[i]) * (py - qy[i]) - (qy[j] - qy[i]) * (px - qx[i]);
    if (cross > 0) anyPositive = true;
    if (cross < 0) anyNegative = true;
  }
  return !(anyPositive && anyNegative);
}

// uint8 control index, int16 x, y, z, int16 sx, sy, sz, uint16 position offset (0: x, y, z).
void DoHotSpot(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte* p = cursor;
  cursor += length;
  const SLong control = p[0];
  float centre[3] = {static_cast<float>(S16(p + 1)), static_cast<float>(S16(p + 3)),
                     static_cast<float>(S16(p + 5))};
  const float half[3] = {static_cast<float>(S16(p + 7)), static_cast<float>(S16(p + 9)),
                         static_cast<float>(S16(p + 11))};
  const UWord position = U16(p + 13);
  if (position != 0) {
    for (int i = 0; i < 3; ++i) {
      centre[i] = static_cast<float>(static_cast<SWord>(r.AnimWord(position + 2 * i)));
    }
  }
  if (r.lib == nullptr) return;
  float sx = 0, sy = 0, sz = 0, depth = 0;
  float point[3] = {centre[0], centre[1], centre[2]};
  r.lib->ProjectPoint(point, &sx, &sy, &sz, &depth);
  const float size = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
  const float radius = depth * size * GetViewsHooks().viewFactor() * 1.25f;
  const auto& frame = common3d_frame::State();
  const float mx = static_cast<float>(frame.mouseX);
  const float my = static_cast<float>(frame.mouseY);
  const bool showing = instrument_instructions::ShowHotSpots();
  if (!showing && (std::fabs(mx - sx) > radius || std::fabs(my - sy) > radius)) return;
  // The corners: (-,+,+), (+,+,+), (+,-,-), (-,-,-).
  constexpr float kSigns[4][3] = {{-1, 1, 1}, {1, 1, 1}, {1, -1, -1}, {-1, -1, -1}};
  float qx[4] = {}, qy[4] = {};
  ShapeVertex corners[4] = {};
  for (int i = 0; i < 4; ++i) {
    float c[3];
    for (int j = 0; j < 3; ++j) c[j] = centre[j] + kSigns[i][j] * half[j];
    PlaceVertex(corners[i], c[0], c[1], c[2]);
    float qz = 0, qs = 0;
    r.lib->ProjectPoint(c, &qx[i], &qy[i], &qz, &qs);
  }
  if (showing) {
    Material material = InstrumentColourMaterial(kHotSpotColour);
    for (int i = 0; i < 4; ++i) {
      corners[i].diffuse |= 0xFF000000u;
      r.lib->DrawLine(&material, &corners[i], &corners[(i + 1) & 3]);
    }
    if (std::fabs(mx - sx) > radius || std::fabs(my - sy) > radius) return;
  }
  // A wide enough area on the screen is tested by its outline, a small one by its square.
  if (qx[1] - qx[0] > 20.0f && !InsideQuad(qx, qy, mx, my)) return;
  instrument_instructions::NoteHotSpotHit();
  if (control >= 0 && control < 64) {
    GetViewsHooks().cockpitHoverOrClick(control, instrument_instructions::HotSpotButton());
  }
}

}  // namespace

void InstallInstrumentHandlers(ShapeHandler* slots) {
  slots[shape_code::dowindowdialno] = DoWindowDial;
  slots[shape_code::doattitudeno] = DoAttitude;
  slots[shape_code::dodialno] = DoDial;
  slots[shape_code::doinclnno] = DoIncln;
  slots[shape_code::dodigitdialno] = DoDigitDial;
  slots[shape_code::dobarno] = DoBar;
  slots[shape_code::dohotspotno] = DoHotSpot;
}

}  // namespace shape_interp

namespace instrument_instructions {

namespace {

constexpr int kMenuSelectBit = 514;  // the cockpit mouse button's key command

// Turns the camera when the mouse lies outside the ellipse-like limit around the view's centre;
// true when it did.
bool EdgePan(const HotSpotWalk& walk) {
  const double dx = static_cast<double>(walk.mouseX - walk.width / 2);
  const double dy = static_cast<double>(walk.mouseY - walk.height / 2);
  const double distance = std::sqrt(dx * dx + dy * dy);
  if (distance == 0.0) return false;
  const double limitX = std::round(static_cast<double>(walk.width) * dx * 3.0 / 7.0 / distance);
  const double limitY = std::round(static_cast<double>(walk.height) * dy * 3.0 / 7.0 / distance);
  const bool outsideX = dx * dx > limitX * limitX;
  const bool outsideY = dy * dy > limitY * limitY;
  if (!outsideX && !outsideY) return false;
  const double ms = static_cast<double>(walk.frameMilliseconds);
  if (outsideX && walk.cameraHeading != nullptr) {
    *walk.cameraHeading += static_cast<SLong>((dx - limitX) * ms / 32.0);
  }
  if (outsideY && walk.cameraPitch != nullptr) {
    *walk.cameraPitch -= static_cast<SLong>((dy - limitY) * ms / 32.0);
  }
  return true;
}

}  // namespace

HotSpotWalkResult RunHotSpotWalk(const HotSpotWalk& walk) {
  HotSpotWalkResult result;
  if (!walk.interactive || !walk.pilotCheck) return result;
  result.handled = true;
  if (walk.suspended) return result;
  if (!walk.mouseLook && EdgePan(walk)) {
    result.panned = true;
    return result;
  }
  if (!walk.shape.Valid()) return result;
  const UWord stream = ShapeWord(walk.shape.header, shape_header::kHotSpotStream);
  if (stream == 0) return result;
  const bool button = Key_Tests.KeyHeld(kMenuSelectBit);
  const ViewsHooks& views = GetViewsHooks();
  bool hit = false;
  if (stream < walk.shape.codeSize && walk.shape.header[stream] == shape_code::dohotspotno) {
    static ShapeVertex walkVertices[4];
    ShapeRegisters r;
    Common3d::InitRegisters(r, walkVertices, 4);
    r.lib = walk.lib;
    r.shape = walk.shape;
    r.header = walk.shape.header;
    r.animData = walk.animData;
    r.animSize = walk.animData != nullptr ? walk.animSize : 0;
    ClearHotSpotHit();
    SetHotSpotButton(button);
    const ShapeHandler handler = Common3d::Handler(shape_code::dohotspotno);
    size_t at = stream;
    for (int n = 0; n < shape_interp::kMostHotSpots && handler != nullptr; ++n) {
      if (at >= walk.shape.codeSize || walk.shape.header[at] != shape_code::dohotspotno) break;
      const UByte* cursor = walk.shape.header + at + 1;
      handler(r, cursor);
      if (r.failed || HotSpotHit()) break;
      at = static_cast<size_t>(cursor - walk.shape.header);
    }
    hit = HotSpotHit();
  }
  if (hit) {
    ULong colour = 0;
    const SLong label = views.cockpitHoverLabel(colour);
    if (label != 0) views.showCentredString(walk.mouseX, walk.mouseY - 20, label, colour);
  } else {
    views.cockpitMouseButton(button);
  }
  views.cockpitPress();
  result.hit = hit;
  return result;
}

}  // namespace instrument_instructions
