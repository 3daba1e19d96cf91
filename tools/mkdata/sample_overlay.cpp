/*
 * Draws the overlay's pictures in memory as palette indices with an optional mask of the same
 * size. FontPicture stands apart: it rasterises a typeface into a grid of cells and keeps the
 * glyph shapes in the mask alone. The other pictures are painted on a Canvas, which supplies the
 * size, the shared palette and clipped drawing. OverlayTextures lists them with their file
 * numbers, and OverlayPicture picks the painter by the listed name. The pictures don't depend on
 * each other, so they can be asked for in any order.
 */
#include "sample_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/glyph_outline.h"
#include "views/overlay.h"

namespace mkdata {
namespace {

constexpr int kCell = 16;
constexpr int kBaseline = 13;     // rows from the cell's top to the baseline
constexpr int kPixelHeight = 15;  // the face's size
constexpr int kWhite = 255;

// Level 64 has to be caught here: 64 * 4 is 256, which would wrap to 0 in a byte and turn the
// fullest texels clear. Level 63 gives 252.
UByte MaskLevel(int level) {
  return static_cast<UByte>(level >= 64 ? 255 : level * 4);
}

// Columns of a glyph squeezed to at most width columns, each the largest of the columns it takes.
platform::ui::GlyphBitmap Fitted(const platform::ui::GlyphBitmap& g, int width) {
  // A width of 0 or less also returns the glyph unsqueezed; FontPicture's own limits then keep it
  // inside its cell.
  if (g.width <= width || width <= 0) return g;
  platform::ui::GlyphBitmap out = g;
  out.width = width;
  out.levels.assign(static_cast<size_t>(width) * g.height, 0);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      // Squeezing 10 columns into 7 sends columns 0 to 9 to 0, 0, 1, 2, 2, 3, 4, 4, 5, 6. As x
      // stays below g.width, the result stays below width.
      const int to = x * width / g.width;
      UByte& level = out.levels[static_cast<size_t>(y) * width + to];
      // Taking the largest level keeps a thin stem at full strength, where an average would fade
      // it into its neighbours.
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
  // A grey ramp, so that index 255, which fills the texels, is white.
  for (int i = 0; i < 256; ++i) {
    p.palette[static_cast<size_t>(i) * 3] = p.palette[static_cast<size_t>(i) * 3 + 1] =
        p.palette[static_cast<size_t>(i) * 3 + 2] = static_cast<UByte>(i);
  }
  auto face = platform::ui::GlyphFace::Open(platform::ui::GlyphFace::DefaultPath(), kPixelHeight);
  // Without a typeface the picture still has its full size, but its mask is all 0, so a caller
  // can't tell this case by the width.
  if (face == nullptr) return p;
  // Code 32, the space, is left out and its cell stays clear, as does the cell of a code that
  // yields no outline.
  for (int code = 33; code < 256; ++code) {
    platform::ui::GlyphBitmap g;
    if (!face->Outline(static_cast<uint32_t>(code), 65536, g)) continue;
    // The quad shows width table + 1 columns from the cell's second texel column.
    const int width = OverLay::GlyphWidth(static_cast<UByte>(code));
    const platform::ui::GlyphBitmap fitted = Fitted(g, width);
    // The column is the code's low four bits, which works because the first code, 32, is a
    // multiple of 16. For code 65 this gives 1 * 16 + 1 = 17.
    const int cellX = (code & 15) * kCell + 1;
    // Masking off the low four bits yields the row already multiplied by 16, so this holds only
    // while kCell is 16. Code 65 gives 33 & 0xF0 = 32, the third row of cells.
    const int cellY = ((code - 32) & 0xF0);
    // Sets glyphs of different heights on one baseline: an ascent of 11 starts 2 rows down. An
    // ascent above 13 starts at the cell's top instead of running into the cell above.
    const int top = cellY + std::max(0, kBaseline - fitted.ascent);
    for (int y = 0; y < fitted.height; ++y) {
      const int ty = top + y;
      // Cuts off what hangs below the cell, which would otherwise show up in the glyph underneath.
      if (ty >= cellY + kCell || ty >= p.height) break;
      // Drawing starts at the cell's second column, so only 15 columns are left before the next
      // cell.
      for (int x = 0; x < fitted.width && x < kCell - 1; ++x) {
        const size_t at = static_cast<size_t>(ty) * p.width + cellX + x;
        p.mask[at] = MaskLevel(fitted.levels[static_cast<size_t>(y) * fitted.width + x]);
      }
    }
  }
  return p;
}

namespace {

// The overlay pictures' palette: a few fixed colours by index.
enum OverlayColour : UByte {
  // The values are row numbers in OverlayPalette's kRgb, so the two must change together. Clear
  // and black have the same colour there; only a mask tells them apart.
  kPalClear = 0,
  kPalBlack = 1,
  kPalWhite = 2,
  kPalPanel = 3,
  kPalPanelEdge = 4,
  kPalButton = 5,
  kPalButtonLit = 6,
  kPalRafBlue = 8,
  kPalLuftRed = 9,
  kPalDisc = 10,
  kPalRing = 11,
};

std::vector<UByte> OverlayPalette() {
  static constexpr UByte kRgb[12][3] = {
      {0, 0, 0},      {0, 0, 0},    {255, 255, 255}, {40, 48, 64},  {150, 160, 180}, {96, 96, 104},
      {220, 190, 60}, {20, 20, 20}, {40, 80, 220},   {220, 40, 40}, {16, 56, 24},    {80, 200, 100},
  };
  // 256 entries of three bytes; those past the twelve named rows stay black.
  std::vector<UByte> rgb(768, 0);
  for (size_t i = 0; i < 12; ++i) {
    for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = kRgb[i][c];
  }
  return rgb;
}

// Painting surface for one picture. Rectangles take x1 and y1 as exclusive ends, so Fill and Frame
// cover the same area when given the same corners.
struct Canvas {
  TexturePicture p;
  Canvas(UWord w, UWord h, bool masked) {
    p.width = w;
    p.height = h;
    p.texels.assign(static_cast<size_t>(w) * h, kPalClear);
    // The mask starts at 0, so a texel stays clear until Set touches it.
    if (masked) p.mask.assign(static_cast<size_t>(w) * h, 0);
    p.palette = OverlayPalette();
  }
  void Set(int x, int y, UByte colour, UByte alpha = 255) {
    // Clipping here lets the painters run over the edge without checks of their own.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    const size_t at = static_cast<size_t>(y) * p.width + x;
    p.texels[at] = colour;
    // On an unmasked canvas the alpha is dropped.
    if (!p.mask.empty()) p.mask[at] = alpha;
  }
  void Fill(int x0, int y0, int x1, int y1, UByte colour, UByte alpha = 255) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) Set(x, y, colour, alpha);
    }
  }
  void Frame(int x0, int y0, int x1, int y1, UByte colour) {
    for (int x = x0; x < x1; ++x) {
      Set(x, y0, colour);
      Set(x, y1 - 1, colour);
    }
    for (int y = y0; y < y1; ++y) {
      Set(x0, y, colour);
      Set(x1 - 1, y, colour);
    }
  }
};

// Sixteen 32 x 32 buttons; button k shows k + 1 dots in a row of up to four, rows down.
TexturePicture ButtonSheet(bool lit) {
  Canvas c(128, 128, false);
  for (int k = 0; k < 16; ++k) {
    const int x0 = (k % 4) * 32;
    const int y0 = (k / 4) * 32;
    c.Fill(x0 + 1, y0 + 1, x0 + 31, y0 + 31, lit ? kPalButtonLit : kPalButton);
    c.Frame(x0 + 1, y0 + 1, x0 + 31, y0 + 31, kPalBlack);
    // Button 5 starts at (32, 32) and gets six dots: four in the first row, then two at (38, 44)
    // and (44, 44). Button 15's last dot ends 27 texels in, still inside the frame.
    for (int d = 0; d <= k; ++d) {
      const int dx = x0 + 6 + (d % 4) * 6;
      const int dy = y0 + 6 + (d / 4) * 6;
      c.Fill(dx, dy, dx + 3, dy + 3, lit ? kPalBlack : kPalWhite);
    }
  }
  return c.p;
}

// An arrow from the top left corner, white with a black edge.
TexturePicture CursorPicture() {
  Canvas c(32, 32, true);
  for (int y = 0; y < 20; ++y) {
    // The rows widen from 1 to 14 texels by row 13, then shrink by 2 a row from 14 in row 14 to 4
    // in row 19.
    const int width = y < 14 ? y + 1 : 14 - (y - 14) * 2;
    for (int x = 0; x < width && x < 16; ++x) {
      const bool edge = x == 0 || x == width - 1 || y == 19;
      c.Set(x, y, edge ? kPalBlack : kPalWhite);
    }
  }
  return c.p;
}

// A dark panel, a little see-through, with a light edge.
TexturePicture PanelPicture() {
  Canvas c(128, 128, true);
  c.Fill(0, 0, 128, 128, kPalPanel, 200);
  // The frames come after the fill and use the default alpha of 255, so the edge lines are opaque
  // over the see-through panel.
  c.Frame(0, 0, 128, 128, kPalPanelEdge);
  c.Frame(2, 2, 126, 126, kPalPanelEdge);
  return c.p;
}

// A green disc with two rings and a cross, clear outside.
TexturePicture DiscPicture() {
  Canvas c(64, 64, true);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The half texel measures from the texel's middle, as the centre (32, 32) falls on the
      // corner between four texels.
      const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
      if (r > 31.5) continue;
      const bool ring = std::fabs(r - 31.0) < 0.75 || std::fabs(r - 16.0) < 0.6;
      // With an even side there is no middle column, so the one-texel cross sits just left of and
      // above the centre.
      const bool cross = x == 31 || y == 31;
      c.Set(x, y, ring || cross ? kPalRing : kPalDisc, 180);
    }
  }
  return c.p;
}

// Tile n (1-6): n bars across a framed square.
TexturePicture BarsPicture(int n) {
  Canvas c(32, 32, true);
  c.Fill(0, 0, 32, 32, kPalPanel);
  c.Frame(0, 0, 32, 32, kPalPanelEdge);
  // Bars are 2 rows high with 2 rows between them; the sixth covers rows 24 and 25, clear of the
  // frame.
  for (int b = 0; b < n; ++b) c.Fill(4, 4 + b * 4, 28, 6 + b * 4, kPalWhite);
  return c.p;
}

}  // namespace

const std::vector<SampleTexture>& OverlayTextures() {
  using F = TextureForm;
  // The sizes and forms repeat what the painters use for their canvases, so a change to one must
  // be made in the other.
  static const std::vector<SampleTexture> textures = {
      {0x971D, "VIEWBTN", F::kPcx, 128, 128},       {0x971E, "VIEWLIT", F::kPcx, 128, 128},
      {0x9720, "RPLYBTN", F::kPcx, 128, 128},       {0x9721, "RPLYLIT", F::kPcx, 128, 128},
      {0x9809, "CURSOR", F::kPcxWithMask, 32, 32},  {0x980C, "MAPMENU", F::kPcxWithMask, 128, 128},
      {0x980D, "EPIDISC", F::kPcxWithMask, 64, 64}, {0x9837, "OVLAY1", F::kPcxWithMask, 32, 32},
      {0x9838, "OVLAY2", F::kPcxWithMask, 32, 32},  {0x9839, "OVLAY3", F::kPcxWithMask, 32, 32},
      {0x983A, "OVLAY4", F::kPcxWithMask, 32, 32},  {0x983B, "OVLAY5", F::kPcxWithMask, 32, 32},
      {0x983C, "OVLAY6", F::kPcxWithMask, 32, 32},
  };
  return textures;
}

TexturePicture OverlayPicture(const SampleTexture& t) {
  const std::string name = t.name;
  if (name == "VIEWBTN" || name == "RPLYBTN") return ButtonSheet(false);
  if (name == "VIEWLIT" || name == "RPLYLIT") return ButtonSheet(true);
  if (name == "CURSOR") return CursorPicture();
  if (name == "MAPMENU") return PanelPicture();
  if (name == "EPIDISC") return DiscPicture();
  // The length check makes sure that a sixth character exists and is the last; "OVLAY3" gives 3
  // bars.
  if (name.rfind("OVLAY", 0) == 0 && name.size() == 6) return BarsPicture(name[5] - '0');
  return TexturePicture{};
}

}  // namespace mkdata
