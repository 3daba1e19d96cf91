// The in-flight menus drawn by the overlay: a menu requested before a frame is drawn in that
// frame's overlay pass with the overlay's glyphs, its texts taken from the string table.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/string_table.h"
#include "overlay_recording_lib.h"
#include "views/menu_engine.h"
#include "views/menu_texts.h"
#include "views/overlay.h"
#include "views/overlay_menus.h"

namespace {

struct Texel {
  SLong u, v;
  bool operator==(const Texel&) const = default;
};

std::vector<Texel> Texels(const std::vector<OverlayRecordingLib::Quad>& quads) {
  std::vector<Texel> out;
  for (const auto& q : quads) out.push_back(Texel{q.u0, q.v0});
  return out;
}

// The glyph cells of a text drawn by the overlay itself.
std::vector<Texel> GlyphsOf(const char* text, SLong width, SLong height) {
  OverlayRecordingLib lib(width, height);
  OverLay::SetScreen(&lib, nullptr);
  OverLay::DrawColouredString(0, 0, text, 0, 0xFFFFFFFF);
  OverLay::SetScreen(nullptr, nullptr);
  return Texels(lib.TexturedQuads());
}

bool Contains(const std::vector<Texel>& all, const std::vector<Texel>& part) {
  if (part.empty()) return true;
  for (size_t i = 0; i + part.size() <= all.size(); ++i) {
    if (std::equal(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(i)))
      return true;
  }
  return false;
}

menus::InFlightMenu* Stay(menus::InFlightMenu* menu, UByte*, UByte) {
  return menu;
}

class OverlayMenus : public ::testing::TestWithParam<SLong> {
 protected:
  void SetUp() override {
    menu_.x = 40;
    menu_.y = 60;
    menu_.colour = 0xFF000000;
    menu_.selectedColour = 0xFFFF0000;
    menu_.cellWidth = 200;
    menu_.cellHeight = 20;
    menu_.columns = 1;
    menu_.width = 200;
    menu_.height = 60;
    menu_.items[0] = menus::MenuItem{menus::TXT_CONTINUE, 0, 0, &Stay};
    menu_.items[1] = menus::MenuItem{menus::TXT_QUIT, 0, 1, &Stay};
    menu_.items[2] = menus::MenuItem{};
  }
  menus::InFlightMenu menu_;
};

TEST_P(OverlayMenus, ARequestedMenuIsDrawnInTheFramesOverlayPass) {
  const SLong width = GetParam();
  const SLong height = width * 3 / 4;
  // The item texts carry their key's prefix ("1 Continue"); the bodies must appear as drawn.
  const auto cont = GlyphsOf("Continue", width, height);
  const auto quit = GlyphsOf("Quit", width, height);
  ASSERT_FALSE(cont.empty());

  OverlayRecordingLib lib(width, height);
  OverLay::SetScreen(&lib, nullptr);
  menus::State().requested = &menu_;
  // The first frame makes the menu current, the next draws it.
  OverLay::DrawOverlay();
  EXPECT_EQ(menus::State().current, &menu_);
  EXPECT_TRUE(lib.TexturedQuads().empty());
  OverLay::DrawOverlay();
  OverLay::SetScreen(nullptr, nullptr);

  const auto drawn = Texels(lib.TexturedQuads());
  EXPECT_TRUE(Contains(drawn, cont));
  EXPECT_TRUE(Contains(drawn, quit));
}

INSTANTIATE_TEST_SUITE_P(Fonts, OverlayMenus, ::testing::Values(SLong{640}, SLong{320}));

// The last pass draws the menu first, then the centred text, then the off-screen markers.
class OverlayPassOrder : public OverlayMenus {};

TEST_F(OverlayPassOrder, MenuThenCentredTextThenMarkers) {
  const auto hover = GlyphsOf("Hover", 640, 480);
  ASSERT_FALSE(hover.empty());
  OverlayRecordingLib lib(640, 480);
  OverLay::SetScreen(&lib, nullptr);
  menus::State().requested = &menu_;
  OverLay::DrawOverlay();
  ASSERT_EQ(menus::State().current, &menu_);
  lib.quads.clear();
  OverLay::SetCentredText(320, 20, "Hover", 0xFFFFFF);
  OverLay::AddOffscreenLabel(900, 700, true);
  OverLay::DrawOverlay();
  OverLay::SetScreen(nullptr, nullptr);

  const auto drawn = Texels(lib.TexturedQuads());
  ASSERT_GT(drawn.size(), hover.size() + 1);
  // The marker (image 523, the other side's window) last, the hover text just before it.
  EXPECT_EQ(drawn.back(), (Texel{16, 33}));
  const std::vector<Texel> beforeMarker(drawn.end() - 1 - static_cast<std::ptrdiff_t>(hover.size()),
                                        drawn.end() - 1);
  EXPECT_EQ(beforeMarker, hover);
}

TEST(OverlayMenuFrame, CarriesTheScreenTheFontAndTheMouse) {
  OverlayRecordingLib lib(800, 600);
  OverLay::SetScreen(&lib, nullptr);
  overlay_menus::SetMouseAxes(-5, 0x9000);
  const menus::MenuFrame frame = overlay_menus::Frame();
  EXPECT_EQ(frame.width, 800);
  EXPECT_EQ(frame.height, 600);
  EXPECT_TRUE(frame.largeFont);
  EXPECT_EQ(frame.mouseAxisX, 0);
  EXPECT_EQ(frame.mouseAxisY, 0x7FFF);
  ASSERT_NE(frame.widthTable, nullptr);
  // The menus measure as the overlay does.
  for (const char* text : {"Continue", "Next WP = Highlighted WP", "\xE9t\xE9"}) {
    EXPECT_EQ(menus::MenuTextWidth(text, frame), OverLay::MenuTextWidth(text)) << text;
  }
  OverLay::SetScreen(nullptr, nullptr);
}

TEST(OverlayMenuTexts, TheMenuIdsAnswerFromTheStringTable) {
  EXPECT_STREQ(menus::MenuText(menus::TXT_CONTINUE), "Continue");
  EXPECT_STREQ(string_table::Text(menus::TXT_MY_SIDE), "My side only");
  EXPECT_STREQ(string_table::Text(menus::TXT_EXIT), "Exit");
  EXPECT_EQ(menus::MenuText(25026), nullptr);
}

}  // namespace
