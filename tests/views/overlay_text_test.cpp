// The overlay's text primitives: font choice, widths, the two character forms, the text queue.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tlx_values.h"
#include "overlay_recording_lib.h"
#include "views/overlay.h"
#include "views/overlay_loader.h"
#include "views/overlay_state.h"
#include "world/aircraft_helpers.h"

namespace {

class OverlayText : public ::testing::Test {
 protected:
  // SetScreen has to follow the assignment at once, because a second Use in the same test destroys
  // the library the overlay was still pointing at.
  void Use(SLong width, SLong height) {
    lib_ = std::make_unique<OverlayRecordingLib>(width, height);
    OverLay::SetScreen(lib_.get(), nullptr);
  }
  // Runs before lib_ is destroyed, so the overlay is not left holding a dead library for the next
  // test.
  void TearDown() override { OverLay::SetScreen(nullptr, nullptr); }

  std::unique_ptr<OverlayRecordingLib> lib_;
};

// 640 and 639 are the two sides of the limit. Stage 0 is run again after the screen changes, since
// the font is chosen from the width of the screen set at that time.
TEST_F(OverlayText, LoaderScreenPicksTheLargeFontFrom640PixelsWide) {
  Use(640, 480);
  OverLay::LoaderScreen(0);
  EXPECT_TRUE(OverLay::LargeFont());
  Use(639, 480);
  OverLay::LoaderScreen(0);
  EXPECT_FALSE(OverLay::LargeFont());
}

// The rule behind the numbers: a small character counts 7 pixels, or 8 in a menu; a large one
// counts its glyph width plus 1, or plus 2 in a menu. So "Ai 1" is 4 * 7 = 28 and 4 * 8 = 32 in
// the small font.
struct WidthCase {
  bool large;
  const char* text;
  SLong width;
  SLong menuWidth;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WidthCase. It makes a failing case print its font and text instead of raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os) {
  *os << (c.large ? "large " : "small ") << '"' << c.text << '"';
}

class OverlayWidths : public ::testing::TestWithParam<WidthCase> {};

// Measuring needs no screen. The large cases count '1' as 3 wide, its width before a font load
// raises it to 8, so nothing may draw large text ahead of them on the same width table.
TEST_P(OverlayWidths, FollowTheFontRule) {
  const WidthCase& c = GetParam();
  OverLay::SetLargeFont(c.large);
  EXPECT_EQ(OverLay::TextWidth(c.text), c.width);
  EXPECT_EQ(OverLay::MenuTextWidth(c.text), c.menuWidth);
}

// Large widths: 'A' 10, 'i' 2, ' ' 8, '1' 3, 0xE9 6.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayWidths,
                         ::testing::Values(WidthCase{false, "Ai 1", 28, 32},
                                           WidthCase{false, "", 0, 0}, WidthCase{true, "A", 11, 12},
                                           WidthCase{true, "Ai 1", 10 + 2 + 8 + 3 + 4, 23 + 8},
                                           WidthCase{true, "\xE9", 7, 8}));

TEST_F(OverlayText, SmallFontDrawsLowerCaseWithTheCapitalCells) {
  Use(639, 480);
  OverLay::SetLargeFont(false);
  OverLay::DrawString(10, 10, "aA", 0);
  const auto quads = lib_->TexturedQuads();
  ASSERT_EQ(quads.size(), 2u);
  // 'A' = 65: u = 1 * 8 + 1, v = (4 * 8 - 16) & 0x7F.
  EXPECT_EQ(quads[0].u0, 9);
  EXPECT_EQ(quads[0].v0, 16);
  EXPECT_EQ(quads[1].u0, quads[0].u0);
  // This row check is what proves the folding: 'a' = 97 also gives u = 9, but its own row would be
  // (6 * 8 - 16) = 32 instead of 16.
  EXPECT_EQ(quads[1].v0, quads[0].v0);
  EXPECT_EQ(quads[0].u1 - quads[0].u0, 7);
  EXPECT_NEAR(quads[1].x0 - quads[0].x0, 7.0f, 0.01f);
}

TEST_F(OverlayText, LargeFontCellsAndAdvances) {
  Use(800, 600);
  OverLay::SetLargeFont(true);
  OverLay::DrawString(10, 10, "Ab", 0);
  const auto quads = lib_->TexturedQuads();
  ASSERT_EQ(quads.size(), 2u);
  // 'A' = 65: u = 1 * 16 + 1, v = 33 & 0xF0; 'b' = 98: u = 2 * 16 + 1, v = 66 & 0xF0.
  EXPECT_EQ(quads[0].u0, 17);
  EXPECT_EQ(quads[0].v0, 32);
  // The large font keeps lower case apart. 'B' = 66 would share this u, and only v tells them
  // apart: 34 & 0xF0 = 32 against 64 for 'b'.
  EXPECT_EQ(quads[1].u0, 33);
  EXPECT_EQ(quads[1].v0, 64);
  EXPECT_NEAR(quads[0].x1 - quads[0].x0, 11.0f, 0.01f);
  EXPECT_NEAR(quads[0].y1 - quads[0].y0, 17.0f, 0.01f);
  EXPECT_NEAR(quads[1].x0 - quads[0].x0, 11.0f, 0.01f);
}

TEST_F(OverlayText, LoadingTheFontEvensOutTheNumberWidths) {
  Use(800, 600);
  // Has to be read before the draw below, which changes the width table.
  EXPECT_EQ(OverLay::GlyphWidth('1'), 3);
  OverLay::DrawString(10, 10, "1", 0);
  // The widest of '-' (7) and the digits (8 for '4').
  for (char c : std::string(" -0123456789")) EXPECT_EQ(OverLay::GlyphWidth(c), 8) << c;
  EXPECT_EQ(OverLay::GlyphWidth('A'), 10);
}

TEST_F(OverlayText, QueueFormStopsAtTheRightEdge) {
  Use(639, 480);
  OverLay::SetLargeFont(false);
  // 10 characters from x 600: 600, 607, ... 628 fit (x + 7 < 639); 635 does not.
  const SLong end = OverLay::DrawString(600, 100, "ABCDEFGHIJ", 1);
  const auto quads = lib_->TexturedQuads();
  EXPECT_EQ(quads.size(), 5u);
  for (const auto& q : quads) EXPECT_LT(q.x1, 639.0f);
  // The fifth character ends at 635, so a result of 639 or more shows that the returned x is moved
  // to the edge or past it when the text is cut off.
  EXPECT_GE(end, 639);
}

TEST_F(OverlayText, MenuFormWrapsOneLineLower) {
  Use(639, 480);
  OverLay::SetLargeFont(false);
  const SLong end = OverLay::DrawString(623, 100, "ABCD", 0);
  const auto quads = lib_->TexturedQuads();
  ASSERT_EQ(quads.size(), 4u);
  // 623, 630 (then x 637), 637 reaches... 644 >= 639: wraps to x 0, y 108.
  EXPECT_NEAR(quads[2].x0, 637.0f, 0.01f);
  EXPECT_NEAR(quads[3].x0, 0.0f, 0.01f);
  EXPECT_NEAR(quads[3].y0, 108.0f, 0.01f);
  // The menu form tests the edge after drawing a character, so 'C' at 637 still hangs over it and
  // only 'D' moves down. 'D' starts at 0 and advances by 7.
  EXPECT_EQ(end, 7);
}

TEST_F(OverlayText, DisabledTwoDimensionalElementsDrawNoText) {
  Use(800, 600);
  TLX_Values.DISABLE_ALL_2D_ELEMENTS = true;
  OverLay::DrawString(10, 10, "TEXT", 0);
  // Looks at the full list rather than TexturedQuads, so an untextured quad would fail the test
  // too.
  EXPECT_TRUE(lib_->quads.empty());
}

TEST_F(OverlayText, QueueKeeps128TextsOf63Characters) {
  Use(800, 600);
  for (int i = 0; i < 130; ++i) OverLay::QueueText(400, 300, "X", 0xFFFFFF, 255);
  EXPECT_EQ(overlay_state::S().queueCount, 128);
  const std::string longText(100, 'W');
  // Empties the queue by hand so that the long text lands in entry 0, which the checks below read.
  overlay_state::S().queueCount = 0;
  OverLay::QueueText(400, 300, longText.c_str(), 0xFFFFFF, 255);
  // The text is cut before it is centred: the x checked below comes from the width of 63 letters,
  // not of the 100 passed in.
  EXPECT_EQ(std::string(overlay_state::S().queue[0].text), std::string(63, 'W'));
  // Centred on its width.
  EXPECT_EQ(overlay_state::S().queue[0].x,
            400 - OverLay::TextWidth(std::string(63, 'W').c_str()) / 2);
  OverLay::DrawTextQueue();
  EXPECT_EQ(overlay_state::S().queueCount, 0);
}

TEST_F(OverlayText, QueuedTextCarriesItsAlpha) {
  Use(800, 600);
  OverLay::QueueText(400, 300, "A", 0x123456, 128);
  OverLay::DrawTextQueue();
  const auto quads = lib_->TexturedQuads();
  ASSERT_EQ(quads.size(), 1u);
  // The alpha 128 becomes the top byte, 0x80, above the colour 0x123456.
  EXPECT_EQ(quads[0].colour, 0x80123456u);
}

// The last four arguments are the window's left, top, right and bottom, with the edges included:
// on an 800-wide screen the right one is 799, where the second line, running from 700 to 900, is
// cut.
TEST_F(OverlayText, ClippedLineKeepsInsideAndDropsOutside) {
  Use(800, 600);
  // Wholly left of the window.
  OverLay::DrawClippedLine(-50, 10, -10, 500, 0xFF, 0, 0, 799, 599);
  EXPECT_TRUE(lib_->lines.empty());
  // Crossing the right edge is cut there.
  OverLay::DrawClippedLine(700, 100, 900, 100, 0xFF, 0, 0, 799, 599);
  ASSERT_EQ(lib_->lines.size(), 1u);
  EXPECT_NEAR(lib_->lines[0].x1, 799.0f, 0.5f);
  EXPECT_NEAR(lib_->lines[0].x0, 700.0f, 0.5f);
}

TEST_F(OverlayText, OffscreenMarkersStopAt32AndAvoidZero) {
  Use(800, 600);
  // Eight more than the list holds; the surplus is dropped. Each zero coordinate is stored as 1.
  for (int i = 0; i < 40; ++i) OverLay::AddOffscreenLabel(0, 0, false);
  EXPECT_EQ(overlay_state::S().markerCount, 32);
  EXPECT_EQ(overlay_state::S().markers[0].x, 1);
  EXPECT_EQ(overlay_state::S().markers[0].y, 1);
}

TEST_F(OverlayText, OffscreenMarkerClampedAndPulledInside) {
  Use(800, 600);
  OverLay::AddOffscreenLabel(5000, 5000, true);
  OverLay::DrawOverlay();
  const auto quads = lib_->TexturedQuads();
  ASSERT_EQ(quads.size(), 1u);
  // Clamped to 799, 599, then 20 back on both axes.
  EXPECT_NEAR(quads[0].x0, 779.0f, 0.01f);
  EXPECT_NEAR(quads[0].y0, 579.0f, 0.01f);
  EXPECT_EQ(quads[0].v0, 33);
  // Drawing empties the list, so a marker lasts one frame and must be added again for the next.
  EXPECT_EQ(overlay_state::S().markerCount, 0);
}

// ---- Loader screen ----

class LoaderScreen : public OverlayText {};

// The bar's done part: the rows drawn in the done colour.
float DoneWidth(const OverlayRecordingLib& lib) {
  // Searched from the end so that the latest bar is measured even when earlier stages left lines
  // in the list. The mask drops the alpha byte, and a bar without a done part gives 0.
  for (auto it = lib.lines.rbegin(); it != lib.lines.rend(); ++it) {
    if ((it->colour & 0xFFFFFF) == 0xFF0000) return it->x1 - it->x0;
  }
  return 0.0f;
}

TEST_F(LoaderScreen, HighByteChoosesTheTextAndFFKeepsIt) {
  Use(800, 600);
  OverLay::LoaderScreen(0);
  const auto& layout = overlay_loader::State().layout;
  // layout is a reference into the loader's state and stays current, but stage 0's lines have to
  // go so that DoneWidth measures only the next stage.
  lib_->lines.clear();
  OverLay::LoaderScreen(0x0240);
  EXPECT_EQ(overlay_loader::State().text, 2);  // 25117 "Loading RudiZavavod"
  EXPECT_NEAR(DoneWidth(*lib_), static_cast<float>((layout.barWidth * 0x40) >> 8), 0.01f);
  lib_->lines.clear();
  // The low byte is the progress out of 256: with a bar 200 wide, 0x40 gives (200 * 64) >> 8 = 50
  // and 0x80 gives 100. The high byte FF leaves text 2 in place.
  OverLay::LoaderScreen(0xFF80);
  EXPECT_EQ(overlay_loader::State().text, 2);
  EXPECT_NEAR(DoneWidth(*lib_), static_cast<float>((layout.barWidth * 0x80) >> 8), 0.01f);
}

TEST_F(LoaderScreen, BoxIsCentredOnTheWidestText) {
  Use(800, 600);
  OverLay::LoaderScreen(0);
  const auto& l = overlay_loader::State().layout;
  const SLong widest = OverLay::MenuTextWidth("Loading RudiZavavod");
  EXPECT_EQ(l.boxHeight, 20);
  EXPECT_EQ(l.boxWidth, widest + 20);
  // With a box 200 wide, textX is 602 >> 1 = 301, boxX is 299 and the bar is 198 wide, which
  // leaves one pixel for the border on either side.
  EXPECT_EQ(l.textX, (800 - l.boxWidth + 2) >> 1);
  EXPECT_EQ(l.boxX, l.textX - 2);
  EXPECT_EQ(l.barWidth, l.boxWidth - 2);
  EXPECT_EQ(lib_->loadingScreens, 1);
  // Four border lines in the border colour, then the bar's rows inside the border.
  ASSERT_GT(lib_->lines.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lib_->lines[i].colour & 0xFFFFFF, 0x8F8F8Fu);
  // Both comparisons are strict, so a bar row drawn over the top or bottom border line would fail.
  for (size_t i = 4; i < lib_->lines.size(); ++i) {
    EXPECT_GT(lib_->lines[i].y0, static_cast<float>(l.boxY));
    EXPECT_LT(lib_->lines[i].y0, static_cast<float>(l.boxY + l.boxHeight));
  }
}

TEST_F(LoaderScreen, LaterStagesRestoreOnlyTheInsideOfTheBox) {
  Use(800, 600);
  OverLay::LoaderScreen(0);
  lib_->restores.clear();
  OverLay::LoaderScreen(0x0120);
  ASSERT_EQ(lib_->restores.size(), 1u);
  const auto& l = overlay_loader::State().layout;
  // The rectangle is inset by one pixel on the left and right, which keeps the border's columns
  // out of the restored area.
  EXPECT_EQ(lib_->restores[0].left, l.boxX + 1);
  EXPECT_EQ(lib_->restores[0].right, l.boxX + l.boxWidth - 1);
}

// A session slowed down by the time-deceleration key starts the next one at the normal step.
TEST_F(LoaderScreen, EveryStageSetsTheNormalTimeStep) {
  Use(800, 600);
  for (const SLong stage : {SLong{0}, SLong{0x0240}, SLong{0xFFFF}}) {
    // Set again for each stage: otherwise the first stage would leave 4 behind and the later ones
    // would pass without setting anything.
    SetFrameTime(1);
    OverLay::LoaderScreen(stage);
    EXPECT_EQ(FrameTime(), 4) << std::hex << stage;
  }
}

TEST_F(LoaderScreen, EndShowsTheBarAt224) {
  Use(800, 600);
  OverLay::LoaderScreen(0);
  OverLay::LoaderScreen(0x0110);
  OverLay::LoaderScreen(0xFFFF);
  // 0xFFFF is a case of its own: its low byte would give a progress of 255, but the end stage
  // fixes it at 224. The text stays at 1, as chosen by 0x0110.
  EXPECT_EQ(overlay_loader::State().progress, 224);
  EXPECT_EQ(overlay_loader::State().text, 1);
}

}  // namespace
