// The overlay drawn for real on Mesa's software renderer with the sample tree's font image: the
// loader screen's box, bar and text, and the small font's characters on a screen under 640
// pixels wide, compared with the glyphs the sample tree's rasteriser wrote into the font image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/string_table.h"
#include "engine3d/draw3d.h"
#include "landscape/landscape.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_map_table.h"
#include "render/lib3d_records.h"
#include "render/support/lib3d_gl_fixture.h"
#include "support/plenty_of_memory.h"
#include "views/overlay.h"
#include "views/overlay_loader.h"
#include "views/overlay_state.h"

namespace {

constexpr uint32_t kOffBorder = 0x8F8F8F;
constexpr uint32_t kOffBarDone = 0xFF0000;
constexpr uint32_t kOffBarLeft = 0x8F8FFF;
constexpr UWord kOffFontImage = 0x820A;

uint32_t Brightness(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
}

class OverlayOffscreen : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    const char* data = std::getenv("ZV_SAMPLE_DATA");
    ASSERT_NE(data, nullptr) << "run through ctest (the sample_data fixture)";
    testsupport::Lib3DGlTest::SetUp();
    platform::os::SetDataRoot(std::string(data) + "/");
    platform::os::SetInstallRoot(dir_.path() + "/");
    // The folder's tree of builtin shapes gives way to the sample tree.
    File_Man.ResetForTests();
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    Image_Map_Table.LoadDirectories();
    OverLay::SetScreen(lib_, nullptr);
  }

  void TearDown() override {
    OverLay::SetScreen(nullptr, nullptr);
    Draw_3d.renderer = nullptr;
    Land_Scape.ResetForTests();
    Image_Map_Table.ResetForTests();
    testsupport::Lib3DGlTest::TearDown();
  }

  // The picture around a box, as hex, for a failing check.
  std::string Dump(int x0, int y0, int x1, int y1) {
    std::ostringstream out;
    out << std::hex;
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) out << Pixel(x, y) << ' ';
      out << '\n';
    }
    return out.str();
  }
};

class LoaderScreenOffscreen : public OverlayOffscreen {
 protected:
  LoaderScreenOffscreen() {
    width_ = 640;
    height_ = 480;
  }
};

// Stage 0x0280: "Loading RudiZavavod" with the bar at 128 of 256, over the set-up stage's
// screen, in the large font of a 640-wide screen.
TEST_F(LoaderScreenOffscreen, DrawsTheBorderTheSplitBarAndTheText) {
  OverLay::LoaderScreen(0);
  OverLay::LoaderScreen(0x0280);
  ASSERT_TRUE(OverLay::LargeFont());
  const overlay_loader::Layout& l = overlay_loader::State().layout;
  ASSERT_EQ(l.boxHeight, 20);
  const SLong widest = OverLay::MenuTextWidth(string_table::Text(25117));
  ASSERT_GE(l.boxWidth, widest + 20);
  const int x0 = l.boxX;
  const int y0 = l.boxY;
  const int x1 = l.boxX + l.boxWidth;
  const int y1 = l.boxY + l.boxHeight;
  const std::string picture = Dump(x0 - 1, y0 - 1, x0 + 24, y1 + 2);

  // The border on all four sides.
  EXPECT_EQ(Pixel((x0 + x1) / 2, y0), kOffBorder) << picture;
  EXPECT_EQ(Pixel((x0 + x1) / 2, y1), kOffBorder) << picture;
  EXPECT_EQ(Pixel(x0, (y0 + y1) / 2), kOffBorder) << picture;
  EXPECT_EQ(Pixel(x1, (y0 + y1) / 2), kOffBorder) << picture;

  // The bar turns at (bar width x 128) >> 8 from its left end, on the row above the text.
  const int split = (l.barWidth * 128) >> 8;
  const int row = y0 + 1;
  EXPECT_EQ(Pixel(x0 + 1, row), kOffBarDone) << picture;
  EXPECT_EQ(Pixel(x0 + split, row), kOffBarDone);
  EXPECT_EQ(Pixel(x0 + 1 + split, row), kOffBarLeft);
  EXPECT_EQ(Pixel(x0 + l.barWidth, row), kOffBarLeft);

  // The text in black over the bar: dark pixels inside the box, within the text's own width.
  const int textEnd = l.textX + OverLay::TextWidth(string_table::Text(25117));
  int dark = 0;
  int darkOutside = 0;
  for (int y = y0 + 1; y < y1; ++y) {
    for (int x = x0 + 1; x < x1; ++x) {
      if (Brightness(Pixel(x, y)) >= 0x80) continue;
      if (x >= l.textX && x <= textEnd) {
        ++dark;
      } else {
        ++darkOutside;
      }
    }
  }
  EXPECT_GT(dark, 60) << Dump(x0, y0, x1 + 1, y1 + 1);
  EXPECT_EQ(darkOutside, 0);
}

// The end stage shows the bar at 224 of 256, whatever its low byte.
TEST_F(LoaderScreenOffscreen, EndStageShowsTheBarAt224) {
  OverLay::LoaderScreen(0);
  OverLay::LoaderScreen(0x0290);
  OverLay::LoaderScreen(0xFFFF);
  const overlay_loader::Layout& l = overlay_loader::State().layout;
  const int split = (l.barWidth * 224) >> 8;
  const int row = l.boxY + 1;
  EXPECT_EQ(Pixel(l.boxX + split, row), kOffBarDone) << Dump(l.boxX, row, l.boxX + 40, row + 1);
  EXPECT_EQ(Pixel(l.boxX + 1 + split, row), kOffBarLeft);
}

class SmallFontOffscreen : public OverlayOffscreen {
 protected:
  static constexpr int kCharX = 20;
  static constexpr int kCharY = 20;

  SmallFontOffscreen() {
    width_ = 639;
    height_ = 480;
  }

  // The font image's mask over screen pixel (px, py) of a small character of `code`, the mean
  // of the k x k texels it covers moved by (dx, dy) texels: cells of side k x 8 (8 in a
  // 128-wide image, else 16), the character's 7 x 8 pixels over the cell from its second column.
  static double Expected(const ImageMap& font, int code, int px, int py, int dx, int dy) {
    const int cell = font.width == 128 ? 8 : 16;
    const int k = cell / 8;
    const int u0 = (code & 15) * cell + 1 + px * k + dx;
    const int v0 = ((code >> 4) - 2) * cell + py * k + dy;
    double sum = 0;
    for (int v = v0; v < v0 + k; ++v) {
      for (int u = u0; u < u0 + k; ++u) {
        if (u < 0 || v < 0 || u >= font.width || v >= font.height) continue;
        sum += font.alphaMap[static_cast<size_t>(v) * font.width + u];
      }
    }
    return sum / (k * k);
  }

  // The 7 x 8 pixels of the character drawn at x, as grey levels (0-255).
  std::vector<double> Drawn(int x) {
    std::vector<double> levels;
    for (int py = 0; py < 8; ++py) {
      for (int px = 0; px < 7; ++px) levels.push_back(Brightness(Pixel(x + px, kCharY + py)) / 3.0);
    }
    return levels;
  }

  // How like the glyph of `code` a drawn character is: the best correlation of the two over
  // moves of up to two texels, which the texture filter's sampling may make.
  static double Likeness(const ImageMap& font, const std::vector<double>& drawn, int code) {
    double best = -1.0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        std::vector<double> want;
        for (int py = 0; py < 8; ++py) {
          for (int px = 0; px < 7; ++px) want.push_back(Expected(font, code, px, py, dx, dy));
        }
        best = std::max(best, Correlation(drawn, want));
      }
    }
    return best;
  }

  static double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      ma += a[i];
      mb += b[i];
    }
    ma /= static_cast<double>(a.size());
    mb /= static_cast<double>(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      ab += (a[i] - ma) * (b[i] - mb);
      aa += (a[i] - ma) * (a[i] - ma);
      bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1.0;
  }
};

// Each character of a 639-wide screen shows its own glyph: among all the capitals, digits and
// signs, the drawn pixels are most like the glyph of the code drawn.
TEST_F(SmallFontOffscreen, CharactersShowTheirOwnGlyphs) {
  OverLay::LoaderScreen(0);
  ASSERT_FALSE(OverLay::LargeFont());
  const ImageMap* font = overlay_text::OverlayImage(kOffFontImage);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->alphaMap, nullptr);
  ASSERT_GE(font->width, 128);
  ASSERT_GE(font->height, font->width * 14 / 16);

  const std::string text = "AHKMRW4%q";
  ASSERT_EQ(r_->BeginScene(), 0);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
  for (SLong stack = 0; stack < 3; ++stack) lib_->LoadIdentity(&stack);
  SLong mode = 11;
  lib_->SetRenderMode(&mode);
  mode = 1;
  lib_->SetRenderMode(&mode);
  OverLay::DrawColouredString(kCharX, kCharY, text.c_str(), 0, 0xFFFFFFFF);
  ASSERT_EQ(r_->EndScene(), 0);

  for (size_t i = 0; i < text.size(); ++i) {
    const int x = kCharX + static_cast<int>(i) * 7;
    int code = static_cast<UByte>(text[i]);
    // Lower case shows the capital's cell.
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    const std::vector<double> drawn = Drawn(x);
    const double own = Likeness(*font, drawn, code);
    const auto lit = std::count_if(drawn.begin(), drawn.end(), [](double g) { return g > 0x80; });
    EXPECT_GT(lit, 4) << text[i] << '\n' << Dump(x, kCharY, x + 7, kCharY + 8);
    EXPECT_GT(own, 0.7) << text[i] << '\n' << Dump(x, kCharY, x + 7, kCharY + 8);
    for (int other = 33; other < 96; ++other) {
      if (other == code) continue;
      EXPECT_GT(own, Likeness(*font, drawn, other))
          << text[i] << " looks like " << static_cast<char>(other) << '\n'
          << Dump(x, kCharY, x + 7, kCharY + 8);
    }
  }
}

}  // namespace
