// The overlay's text and box primitives and its per-frame text state.

#include <algorithm>
#include <cstring>

#include "core/tlx_values.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "views/overlay.h"
#include "views/overlay_state.h"

namespace overlay_state {
namespace {

// The large font's advance widths for codes 32-255 until the glyphs are rendered.
constexpr UByte kInitialWidths[224] = {
    8,  2,  5,  8,  5,  8,  9,  2,  2,  2, 7,  7, 2,  7,  2, 10,  // 32-47
    6,  3,  7,  6,  8,  6,  6,  7,  6,  6, 2,  2, 5,  6,  5, 6,   // 48-63
    10, 10, 7,  7,  8,  7,  6,  8,  7,  2, 4,  7, 7,  9,  8, 8,   // 64-79
    7,  8,  8,  7,  8,  8,  9,  11, 11, 7, 10, 3, 10, 3,  7, 7,   // 80-95
    2,  7,  7,  6,  7,  6,  6,  7,  7,  2, 2,  7, 2,  12, 7, 7,   // 96-111
    7,  9,  5,  6,  4,  7,  7,  12, 8,  7, 7,  5, 2,  5,  3, 5,   // 112-127
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1,  1, 1,  1,  1, 1,   // 128-143
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1,  1, 1,  1,  1, 1,   // 144-159
    1,  2,  1,  1,  1,  1,  1,  1,  1,  9, 1,  1, 1,  1,  1, 1,   // 160-175
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1,  1, 1,  1,  1, 6,   // 176-191
    10, 10, 11, 12, 10, 10, 11, 7,  6,  6, 6,  6, 3,  3,  3, 3,   // 192-207
    9,  8,  8,  8,  8,  8,  8,  6,  8,  8, 8,  8, 8,  7,  7, 7,   // 208-223
    7,  7,  7,  9,  7,  7,  11, 6,  6,  6, 6,  6, 3,  2,  3, 3,   // 224-239
    7,  7,  7,  7,  7,  7,  7,  6,  7,  7, 7,  7, 7,  7,  7, 7,   // 240-255
};

State g_state;

}  // namespace

State& S() {
  return g_state;
}

void Reset() {
  g_state = State{};
  std::copy(std::begin(kInitialWidths), std::end(kInitialWidths), g_state.widths.begin());
}

// The widths are right before the first Reset too.
[[maybe_unused]] const bool kWidthsSet = (Reset(), true);

}  // namespace overlay_state

namespace overlay_text {

// The depth of the overlay's vertices: inside the unit depth range of the identity matrices.
constexpr float kOverlayDepth = 0.5f;
// The palette index the library reads as "the flat colour".
constexpr SLong kFlatColourIndex = 254;

namespace {

using overlay_state::S;

constexpr UWord kFontImage = 0x820A;
// The glyphs take the flat colour of shade mode 3, as the lines do.
constexpr SLong kTextShade = 3;

// Pixel to device coordinates of the current screen.
float DeviceX(float x) {
  const float half = static_cast<float>(S().width) * 0.5f;
  return (x - half) / half;
}
float DeviceY(float y) {
  const float half = static_cast<float>(S().height) * 0.5f;
  return -(y - half) / half;
}

// One axis-aligned quad from (x, y) w x h pixels with a texel window; a null material draws flat.
void EmitQuad(const Material* material, float x, float y, float w, float h, SLong u0, SLong v0,
              SLong u1, SLong v1, ULong colour) {
  CLib3D* lib = S().lib;
  if (lib == nullptr) return;
  Material flat;
  if (material == nullptr) {
    flat.flags = Material::kUntextured;
    flat.colourWord = 0;
    material = &flat;
  }
  const float midY = DeviceY(y + h * 0.5f);
  const float halfH = (DeviceY(y) - DeviceY(y + h)) * 0.5f;
  ShapeVertex p{};
  ShapeVertex q{};
  p.x = DeviceX(x);
  q.x = DeviceX(x + w);
  p.y = q.y = midY;
  p.z = q.z = kOverlayDepth;
  p.w = q.w = 1.0f;
  p.diffuse = q.diffuse = colour;
  // The ring runs P - A, Q - B, Q + B, P + A: the top edge first.
  const float ax = 0.0f;
  const float ay = -halfH;
  lib->DrawQuad(material, &p, &q, &ax, &ay, &ax, &ay, u0, v0, u1, v1);
}

}  // namespace

// The overlay's images are served from the normal folders, bit 15 or not.
ImageMap* OverlayImage(UWord number) {
  ForceNormalImageFolder.store(1);
  ImageMap* image = Image_Map_Table.GetImageMap(number);
  ForceNormalImageFolder.store(0);
  return image;
}

namespace {

// Once the font image is loaded: space, '-' and the digits take the widest of '-' and the
// digits, so that numbers keep their columns.
void PrepareWidths() {
  auto& w = S().widths;
  UByte widest = w['-' - 32];
  for (int c = '0'; c <= '9'; ++c) widest = std::max(widest, w[c - 32]);
  w[' ' - 32] = widest;
  w['-' - 32] = widest;
  for (int c = '0'; c <= '9'; ++c) w[c - 32] = widest;
}

// The font image's cell side, which its width decides: 8 in a 128-wide image, else 16; 0 while
// no font image is loaded.
SLong fontCell = 0;

const Material* FontMaterial() {
  static Material material;
  static ImageMap* loaded = nullptr;
  if (S().lib == nullptr) return nullptr;
  ImageMap* image = OverlayImage(kFontImage);
  if (!S().fontPrepared) {
    PrepareWidths();
    S().fontPrepared = true;
  }
  if (image != loaded) {
    material = Material{};
    material.SetImageMaps(image, nullptr, nullptr);
    loaded = image;
  }
  // An image too narrow for the 16 columns (the table's stand-in for a missing file) holds no
  // cells: each font keeps its own.
  if (image == nullptr || image->width < 128) {
    fontCell = 0;
  } else {
    fontCell = image->width == 128 ? 8 : 16;
  }
  return &material;
}

// The forced shade mode of the 2D calls, given back after.
class FlatShade {
 public:
  explicit FlatShade(CLib3D* lib, SLong mode = 3) : lib_(lib), old_(mode) {
    if (lib_ != nullptr) lib_->SetShadeMode(&old_);
  }
  ~FlatShade() {
    if (lib_ != nullptr) lib_->SetShadeMode(&old_);
  }
  FlatShade(const FlatShade&) = delete;
  FlatShade& operator=(const FlatShade&) = delete;

 private:
  CLib3D* lib_;
  SLong old_;
};

}  // namespace

// An untextured material drawn in the library's flat colour (SetColour).
Material FlatMaterial() {
  Material m;
  m.SetColour(kFlatColourIndex);
  return m;
}

// The library's base colour and global alpha for the 2D calls in between, given back after (the
// base colour to white, which the 2D calls' callers assume).
class DrawColour {
 public:
  DrawColour(CLib3D* lib, ULong colour, SLong alpha) : lib_(lib), alpha_(alpha) {
    if (lib_ == nullptr) return;
    lib_->SetGlobal(&id_, &alpha_);
    ULong rgb = colour & 0xFFFFFF;
    lib_->SetColour(&rgb);
  }
  ~DrawColour() {
    if (lib_ == nullptr) return;
    lib_->SetGlobal(&id_, &alpha_);
    ULong white = 0xFFFFFF;
    lib_->SetColour(&white);
  }
  DrawColour(const DrawColour&) = delete;
  DrawColour& operator=(const DrawColour&) = delete;

 private:
  CLib3D* lib_;
  SLong id_ = kGlobalAlpha;
  SLong alpha_;
};

// One 2D line in screen pixels.
void EmitLine(const Material& material, SLong x0, SLong y0, SLong x1, SLong y1, ULong colour) {
  CLib3D* lib = S().lib;
  if (lib == nullptr) return;
  ShapeVertex a{};
  ShapeVertex b{};
  // The library takes a 2D line's ends in screen pixels.
  a.x = static_cast<float>(x0);
  a.y = static_cast<float>(y0);
  b.x = static_cast<float>(x1);
  b.y = static_cast<float>(y1);
  a.z = b.z = kOverlayDepth;
  a.w = b.w = 1.0f;
  a.diffuse = b.diffuse = colour | 0xFF000000u;
  lib->DrawLine2D(&material, &a, &b);
}

// One character's cell: quad size, texel origin and the texels it shows.
struct Glyph {
  SLong width;
  SLong height;
  SLong advance;
  SLong u;
  SLong v;
  SLong texelsWide;
  SLong texelsHigh;
};

// Both fonts read the one font image, whose width decides its cells: 16 columns by 14 rows
// from code 32, each cell 8 x 8 in a 128-wide image, else 16 x 16. A font drawn from the other
// size of cells shows the same part of the cell, scaled, so that it keeps to its characters.
Glyph GlyphOf(UByte code) {
  if (code < 32) return Glyph{0, 0, 0, 0, 0, 0, 0};
  if (S().largeFont) {
    const SLong cell = fontCell == 0 ? 16 : fontCell;
    const SLong w = S().widths[code - 32] + 1;
    const SLong h = overlay_state::kLargeCellHeight;
    return Glyph{w,
                 h,
                 w,
                 (code & 15) * cell + 1,
                 ((code - 32) & 0xF0) * cell / 16,
                 w * cell / 16,
                 h * cell / 16};
  }
  // The small font has capitals only.
  if (code >= 'a' && code <= 'z') code = static_cast<UByte>(code - 'a' + 'A');
  const SLong cell = fontCell == 0 ? 8 : fontCell;
  const SLong h = overlay_state::kSmallCellHeight;
  return Glyph{7,
               h,
               7,
               (code & 15) * cell + 1,
               (((code >> 4) * 8 - 16) & 0x7F) * cell / 8,
               7 * cell / 8,
               h * cell / 8};
}

}  // namespace overlay_text

using overlay_state::S;

SLong OverLay::ScreenWidth() {
  return S().width;
}
SLong OverLay::ScreenHeight() {
  return S().height;
}
void OverLay::RefreshScreenSize() {
  if (S().lib == nullptr) return;
  ScreenSize size;
  if (S().lib->GetScreenSize(&size) == 0 && size.width > 0 && size.height > 0) {
    S().width = size.width;
    S().height = size.height;
  }
}
bool OverLay::LargeFont() {
  return S().largeFont;
}
void OverLay::SetLargeFont(bool large) {
  S().largeFont = large;
}
SLong OverLay::FontHeight() {
  return S().largeFont ? overlay_state::kLargeCellHeight : overlay_state::kSmallCellHeight;
}
UByte OverLay::GlyphWidth(UByte code) {
  return code < 32 ? UByte{0} : S().widths[code - 32];
}

SLong OverLay::TextWidth(const char* text) {
  if (text == nullptr) return 0;
  SLong w = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto code = static_cast<UByte>(*c);
    w += S().largeFont ? GlyphWidth(code) + 1 : 7;
  }
  return w;
}

SLong OverLay::MenuTextWidth(const char* text) {
  if (text == nullptr) return 0;
  SLong w = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto code = static_cast<UByte>(*c);
    w += S().largeFont ? GlyphWidth(code) + 2 : 8;
  }
  return w;
}

SLong OverLay::DrawString(SLong x, SLong y, const char* text, SLong form) {
  return DrawColouredString(x, y, text, form, 0xFFFFFFFF);
}

SLong OverLay::DrawColouredString(SLong x, SLong y, const char* text, SLong form, ULong colour) {
  if (text == nullptr) return x;
  const bool draw = !TLX_Values.DISABLE_ALL_2D_ELEMENTS && S().lib != nullptr;
  const SLong w = S().width;
  const SLong h = S().height;
  const SLong line = FontHeight();
  overlay_text::FlatShade shade(draw ? S().lib : nullptr, overlay_text::kTextShade);
  // A colour without an alpha byte is opaque.
  const SLong alpha = (colour >> 24) != 0 ? static_cast<SLong>(colour >> 24) : 255;
  overlay_text::DrawColour tint(draw ? S().lib : nullptr, colour, alpha);
  const Material* font = draw ? overlay_text::FontMaterial() : nullptr;
  for (const char* c = text; *c != '\0' && x < w; ++c) {
    const overlay_text::Glyph g = overlay_text::GlyphOf(static_cast<UByte>(*c));
    if (form != 0) {
      // Labels: only whole characters inside the screen.
      if (draw && x > 0 && y > 0 && x + g.width < w && y + g.height < h) {
        overlay_text::EmitQuad(font, static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(g.width), static_cast<float>(g.height), g.u, g.v,
                               g.u + g.texelsWide, g.v + g.texelsHigh, colour);
      }
      x += g.advance;
    } else {
      if (draw && g.width > 0) {
        overlay_text::EmitQuad(font, static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(g.width), static_cast<float>(g.height), g.u, g.v,
                               g.u + g.texelsWide, g.v + g.texelsHigh, colour);
      }
      x += g.advance;
      if (x >= w) {
        x = 0;
        y += line;
        if (y >= h) y = 0;
      }
    }
  }
  return x;
}

void OverLay::DrawBox(SLong x, SLong y, SLong w, SLong h, ULong colour, SLong alpha) {
  CLib3D* lib = S().lib;
  if (lib == nullptr || w <= 0 || h <= 0) return;
  overlay_text::FlatShade shade(lib);
  overlay_text::DrawColour tint(lib, colour, std::clamp<SLong>(alpha, 0, 255));
  // Row by row in the flat colour: the library's quads take the lighting's base colour.
  const Material flat = overlay_text::FlatMaterial();
  for (SLong row = 0; row < h; ++row) {
    overlay_text::EmitLine(flat, x, y + row, x + w, y + row, colour);
  }
}

void OverLay::DrawLine(SLong x0, SLong y0, SLong x1, SLong y1, ULong colour) {
  CLib3D* lib = S().lib;
  if (lib == nullptr) return;
  overlay_text::FlatShade shade(lib);
  overlay_text::DrawColour tint(lib, colour, 255);
  overlay_text::EmitLine(overlay_text::FlatMaterial(), x0, y0, x1, y1, colour);
}

namespace overlay_text {
namespace {
SLong OutCode(SLong x, SLong y, SLong left, SLong top, SLong right, SLong bottom) {
  SLong code = 0;
  if (x < left) code |= 1;
  if (x > right) code |= 2;
  if (y < top) code |= 4;
  if (y > bottom) code |= 8;
  return code;
}
}  // namespace
}  // namespace overlay_text

void OverLay::DrawClippedLine(SLong x0, SLong y0, SLong x1, SLong y1, ULong colour, SLong left,
                              SLong top, SLong right, SLong bottom) {
  using overlay_text::OutCode;
  double ax = x0, ay = y0, bx = x1, by = y1;
  SLong ca = OutCode(x0, y0, left, top, right, bottom);
  SLong cb = OutCode(x1, y1, left, top, right, bottom);
  // Cohen-Sutherland: at most four cuts each end.
  for (int guard = 0; guard < 8; ++guard) {
    if ((ca | cb) == 0) break;
    if ((ca & cb) != 0) return;
    const SLong out = ca != 0 ? ca : cb;
    double x = 0, y = 0;
    if (out & 8) {
      x = ax + (bx - ax) * (bottom - ay) / (by - ay);
      y = bottom;
    } else if (out & 4) {
      x = ax + (bx - ax) * (top - ay) / (by - ay);
      y = top;
    } else if (out & 2) {
      y = ay + (by - ay) * (right - ax) / (bx - ax);
      x = right;
    } else {
      y = ay + (by - ay) * (left - ax) / (bx - ax);
      x = left;
    }
    if (out == ca) {
      ax = x;
      ay = y;
      ca = OutCode(static_cast<SLong>(ax), static_cast<SLong>(ay), left, top, right, bottom);
    } else {
      bx = x;
      by = y;
      cb = OutCode(static_cast<SLong>(bx), static_cast<SLong>(by), left, top, right, bottom);
    }
  }
  if ((ca | cb) != 0) return;
  DrawLine(static_cast<SLong>(ax), static_cast<SLong>(ay), static_cast<SLong>(bx),
           static_cast<SLong>(by), colour);
}

void OverLay::DrawImage(UWord image, SLong x, SLong y, SLong w, SLong h, SLong u0, SLong v0,
                        SLong u1, SLong v1) {
  if (S().lib == nullptr || TLX_Values.DISABLE_ALL_2D_ELEMENTS) return;
  Material material;
  material.SetImageMaps(overlay_text::OverlayImage(image), nullptr, nullptr);
  overlay_text::EmitQuad(&material, static_cast<float>(x), static_cast<float>(y),
                         static_cast<float>(w), static_cast<float>(h), u0, v0, u1, v1, 0xFFFFFFFF);
}

void OverLay::QueueText(SLong x, SLong y, const char* text, ULong colour, SLong alpha) {
  auto& s = S();
  if (text == nullptr || s.queueCount >= overlay_state::kQueueSize) return;
  overlay_state::QueuedText& q = s.queue[s.queueCount++];
  std::strncpy(q.text, text, sizeof(q.text) - 1);
  q.text[sizeof(q.text) - 1] = '\0';
  q.x = static_cast<SWord>(x - TextWidth(q.text) / 2);
  q.y = static_cast<SWord>(y);
  q.colour = colour;
  q.alpha = alpha;
}

void OverLay::DrawTextQueue() {
  auto& s = S();
  for (int i = 0; i < s.queueCount; ++i) {
    const overlay_state::QueuedText& q = s.queue[i];
    // Faded out entirely.
    if ((q.alpha & 0xFF) == 0) continue;
    const ULong colour = (q.colour & 0xFFFFFF) | (static_cast<ULong>(q.alpha & 0xFF) << 24);
    DrawColouredString(q.x, q.y, q.text, 1, colour);
  }
  s.queueCount = 0;
}

void OverLay::SetCentredText(SLong x, SLong y, const char* text, ULong colour) {
  auto& c = S().centred;
  if (text == nullptr) return;
  std::strncpy(c.text, text, sizeof(c.text) - 1);
  c.text[sizeof(c.text) - 1] = '\0';
  c.x = static_cast<SWord>(x);
  c.y = static_cast<SWord>(y);
  c.colour = colour;
  c.alpha = 255;
}

void OverLay::AddOffscreenLabel(SLong x, SLong y, bool otherSide) {
  auto& s = S();
  if (s.markerCount >= overlay_state::kMarkerCount) return;
  overlay_state::Marker& m = s.markers[s.markerCount++];
  m.x = static_cast<SWord>(x == 0 ? 1 : x);
  m.y = static_cast<SWord>(y == 0 ? 1 : y);
  m.otherSide = otherSide ? 1 : 0;
}
