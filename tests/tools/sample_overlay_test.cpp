// The sample tree's font image: every glyph in its cell, inside the width the overlay gives it.

#include "sample_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
