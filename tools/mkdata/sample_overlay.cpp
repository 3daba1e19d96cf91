#include "sample_overlay.h"

#include <algorithm>

#include "platform/ui/glyph_outline.h"
#include "views/overlay.h"

namespace mkdata {
namespace {

constexpr int kCell = 16;
constexpr int kBaseline = 13;     // rows from the cell's top to the baseline
constexpr int kPixelHeight = 15;  // the face's size
constexpr int kWhite = 255;

UByte MaskLevel(int level) {
  return static_cast<UByte>(level >= 64 ? 255 : level * 4);
}

// Columns of a glyph squeezed to at most width columns, each the largest of the columns it takes.
platform::ui::GlyphBitmap Fitted(const platform::ui::GlyphBitmap& g, int width) {
  if (g.width <= width || width <= 0) return g;
  platform::ui::GlyphBitmap out = g;
  out.width = width;
  out.levels.assign(static_cast<size_t>(width) * g.height, 0);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const int to = x * width / g.width;
      UByte& level = out.levels[static_cast<size_t>(y) * width + to];
      level = std::max<UByte>(level, g.levels[static_cast<size_t>(y) * g.width + x]);
    }
  }
  return out;
}

}  // namespace

TexturePicture FontPicture() {
  TexturePicture p;
  p.width = kFontImageSize;
  p.height = kFontImageSize;
  const size_t texels = static_cast<size_t>(p.width) * p.height;
  p.texels.assign(texels, kWhite);
  p.mask.assign(texels, 0);
  p.palette.assign(768, 0);
  for (int i = 0; i < 256; ++i) {
    p.palette[static_cast<size_t>(i) * 3] = p.palette[static_cast<size_t>(i) * 3 + 1] =
        p.palette[static_cast<size_t>(i) * 3 + 2] = static_cast<UByte>(i);
  }
  auto face = platform::ui::GlyphFace::Open(platform::ui::GlyphFace::DefaultPath(), kPixelHeight);
  if (face == nullptr) return p;
  for (int code = 33; code < 256; ++code) {
    platform::ui::GlyphBitmap g;
    if (!face->Outline(static_cast<uint32_t>(code), 65536, g)) continue;
    // The quad shows width table + 1 columns from the cell's second texel column.
    const int width = OverLay::GlyphWidth(static_cast<UByte>(code));
    const platform::ui::GlyphBitmap fitted = Fitted(g, width);
    const int cellX = (code & 15) * kCell + 1;
    const int cellY = ((code - 32) & 0xF0);
    const int top = cellY + std::max(0, kBaseline - fitted.ascent);
    for (int y = 0; y < fitted.height; ++y) {
      const int ty = top + y;
      if (ty >= cellY + kCell || ty >= p.height) break;
      for (int x = 0; x < fitted.width && x < kCell - 1; ++x) {
        const size_t at = static_cast<size_t>(ty) * p.width + cellX + x;
        p.mask[at] = MaskLevel(fitted.levels[static_cast<size_t>(y) * fitted.width + x]);
      }
    }
  }
  return p;
}

}  // namespace mkdata
