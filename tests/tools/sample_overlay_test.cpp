// The sample tree's font image: every glyph in its cell, inside the width the overlay gives it.

#include "sample_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "views/overlay.h"

namespace {

// The mask's largest column of a code's cell that holds ink (-1 for none), from the cell's left.
int LastInkColumn(const mkdata::TexturePicture& p, int code) {
  const int cellX = (code & 15) * 16;
  const int cellY = (code - 32) & 0xF0;
  int last = -1;
  for (int y = cellY; y < cellY + 16; ++y) {
    for (int x = cellX; x < cellX + 16; ++x) {
      if (p.mask[static_cast<size_t>(y) * p.width + x] != 0) last = std::max(last, x - cellX);
    }
  }
  return last;
}

TEST(FontImage, GlyphsFitTheWidthTable) {
  const mkdata::TexturePicture p = mkdata::FontPicture();
  ASSERT_EQ(p.width, 256);
  ASSERT_EQ(p.mask.size(), 256u * 256u);
  EXPECT_EQ(LastInkColumn(p, ' '), -1);
  int drawn = 0;
  for (int code = 33; code < 256; ++code) {
    const int last = LastInkColumn(p, code);
    if (last < 0) continue;
    ++drawn;
    // The quad shows texel columns 1 .. width table + 1 of the cell.
    EXPECT_GE(last, 1) << code;
    EXPECT_LE(last, OverLay::GlyphWidth(static_cast<UByte>(code))) << code;
  }
  // The printable ASCII glyphs at least.
  EXPECT_GE(drawn, 94);
  // 'W' is wide: it fills its 11 columns.
  EXPECT_EQ(LastInkColumn(p, 'W'), OverLay::GlyphWidth('W'));
}

TEST(FontImage, FullCoverageIsOpaque) {
  const mkdata::TexturePicture p = mkdata::FontPicture();
  // The bar of 'I' holds fully covered texels: level 64 is 255, never 256.
  int opaque = 0;
  for (UByte m : p.mask) opaque += m == 255 ? 1 : 0;
  EXPECT_GT(opaque, 0);
  for (UByte t : p.texels) ASSERT_EQ(t, 255);
}

const mkdata::SampleTexture& OverlayTexture(const char* name) {
  for (const mkdata::SampleTexture& t : mkdata::OverlayTextures()) {
    if (std::string(t.name) == name) return t;
  }
  static const mkdata::SampleTexture none{};
  ADD_FAILURE() << name;
  return none;
}

// The palette colour (0xRRGGBB) and mask of a texel.
struct Texel {
  ULong rgb;
  int alpha;
};
Texel At(const mkdata::TexturePicture& p, int x, int y) {
  const size_t at = static_cast<size_t>(y) * p.width + x;
  const size_t i = p.texels[at] * 3u;
  return {static_cast<ULong>(p.palette[i] << 16 | p.palette[i + 1] << 8 | p.palette[i + 2]),
          p.mask.empty() ? 255 : p.mask[at]};
}

TEST(OverlayImages, EachPictureHasItsDeclaredSize) {
  for (const mkdata::SampleTexture& t : mkdata::OverlayTextures()) {
    const mkdata::TexturePicture p = mkdata::OverlayPicture(t);
    EXPECT_EQ(p.width, t.width) << t.name;
    EXPECT_EQ(p.height, t.height) << t.name;
    EXPECT_EQ(p.texels.size(), size_t{t.width} * t.height) << t.name;
    EXPECT_EQ(p.mask.empty(), t.form != mkdata::TextureForm::kPcxWithMask) << t.name;
  }
  EXPECT_EQ(mkdata::OverlayPicture({0x9701, "PARA", mkdata::TextureForm::kPcx, 64, 64}).width, 0);
}

TEST(OverlayImages, CursorPointsFromTheTopLeft) {
  const mkdata::TexturePicture p = mkdata::OverlayPicture(OverlayTexture("CURSOR"));
  EXPECT_EQ(At(p, 0, 0).alpha, 255);
  EXPECT_EQ(At(p, 3, 8).rgb, 0xFFFFFFu);
  EXPECT_EQ(At(p, 31, 31).alpha, 0);
  EXPECT_EQ(At(p, 20, 2).alpha, 0);
}

TEST(OverlayImages, ButtonSheetsPlainAndLitDiffer) {
  const mkdata::TexturePicture plain = mkdata::OverlayPicture(OverlayTexture("RPLYBTN"));
  const mkdata::TexturePicture lit = mkdata::OverlayPicture(OverlayTexture("RPLYLIT"));
  // Cell 5 (u 32, v 32): the face differs, the black edge is shared.
  EXPECT_NE(At(plain, 32 + 16, 32 + 28).rgb, At(lit, 32 + 16, 32 + 28).rgb);
  EXPECT_EQ(At(plain, 33, 40).rgb, 0u);
  EXPECT_EQ(At(lit, 33, 40).rgb, 0u);
}

TEST(OverlayImages, MarkedTilesCountTheirBars) {
  const char* names[6] = {"OVLAY1", "OVLAY2", "OVLAY3", "OVLAY4", "OVLAY5", "OVLAY6"};
  for (int n = 1; n <= 6; ++n) {
    const mkdata::TexturePicture p = mkdata::OverlayPicture(OverlayTexture(names[n - 1]));
    int bars = 0;
    for (int y = 1; y < 31; ++y) {
      if (At(p, 16, y).rgb == 0xFFFFFFu && At(p, 16, y - 1).rgb != 0xFFFFFFu) ++bars;
    }
    EXPECT_EQ(bars, n) << names[n - 1];
  }
}

}  // namespace
