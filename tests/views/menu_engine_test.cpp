// The menu engine: a key runs the item's callback and its result becomes the next menu; the
// settings that hide menus leave their keys working; texts measured and drawn in the menu form;
// menus sized to their texts; the countdown that answers a menu by itself.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "input/key_state.h"
#include "views/menu_engine.h"
#include "world/net_hooks.h"

namespace {

using menus::InFlightMenu;
using menus::MenuFrame;
using menus::MenuItem;

struct Glyph {
  char c;
  SLong x, y;
  ULong colour;
};

std::vector<Glyph>& Glyphs() {
  static std::vector<Glyph> glyphs;
  return glyphs;
}

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

std::string Drawn() {
  std::string text;
  for (const Glyph& g : Glyphs()) text += g.c;
  return text;
}

class MenuEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Glyphs().clear();
    Calls().clear();
    menus::MenuCanvas canvas;
    canvas.drawGlyph = [](char c, SLong x, SLong y, ULong colour, bool) {
      Glyphs().push_back(Glyph{c, x, y, colour});
    };
    canvas.drawImage = [](ULong image, SLong, SLong, SLong, SLong) {
      Calls().push_back("image " + std::to_string(image));
    };
    canvas.stringText = [](UWord id) -> const char* {
      switch (id) {
        case 1:
          return "One";
        case 2:
          return "Two";
        case 3:
          return "Three";
        default:
          return nullptr;
      }
    };
    menus::SetMenuCanvas(canvas);
    first_.x = 10;
    first_.y = 20;
    first_.background = 0x820C;
    first_.colour = 0xFF000000;
    first_.selectedColour = 0xFFFF0000;
    first_.cellWidth = 100;
    first_.cellHeight = 10;
    first_.columns = 1;
    first_.width = 100;
    first_.height = 50;
    first_.highlightTime = 50;
    first_.items[0] = MenuItem{1, 0, 0, &ToSecond};
    first_.items[1] = MenuItem{2, 0, 1, &Close};
    first_.items[2] = MenuItem{3, menus::kHiddenItem, 13, &Stay};
    first_.items[3] = MenuItem{};
    second_ = first_;
    second_.items[0] = MenuItem{3, 0, 9, &Close};
    second_.items[1] = MenuItem{};
    self_ = this;
  }

  static InFlightMenu* ToSecond(InFlightMenu*, UByte*, UByte code) {
    Calls().push_back("to second " + std::to_string(code));
    return &self_->second_;
  }
  static InFlightMenu* Close(InFlightMenu*, UByte*, UByte code) {
    Calls().push_back("close " + std::to_string(code));
    return nullptr;
  }
  static InFlightMenu* Stay(InFlightMenu* menu, UByte*, UByte code) {
    Calls().push_back("stay " + std::to_string(code));
    return menu;
  }

  void Press(int command) { Key_Tests.SetKeyState(KeyBit(command), false, true); }

  void Frames(int n, SLong frameMs = 40) {
    MenuFrame frame;
    frame.frameMs = frameMs;
    for (int i = 0; i < n; ++i) menus::MenuPass(frame);
  }

  static inline MenuEngineTest* self_ = nullptr;
  InFlightMenu first_;
  InFlightMenu second_;
};

TEST_F(MenuEngineTest, AKeyRunsTheCallbackAndItsResultIsTheNextMenu) {
  menus::State().requested = &first_;
  Frames(1);
  EXPECT_EQ(menus::State().current, &first_);
  EXPECT_TRUE(Calls().empty());

  // "1" is code 0: the first menu's callback asks for the second.
  Press(RPM_10);
  Frames(1);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1], "to second 0");
  EXPECT_EQ(menus::State().requested, &second_);
  EXPECT_EQ(menus::State().highlight, 50);
  Frames(1);
  EXPECT_EQ(menus::State().current, &second_);

  // "0" is code 9: the second menu closes.
  Press(RPM_00);
  Frames(2);
  EXPECT_EQ(Calls().back(), "close 9");
  EXPECT_EQ(menus::State().current, nullptr);
  EXPECT_EQ(menus::State().requested, nullptr);
}

TEST_F(MenuEngineTest, HiddenItemsAreKeyedAndKeylessCodesAreNot) {
  first_.items[3] = MenuItem{1, 0, menus::kCodeLine, &Close};
  first_.items[4] = MenuItem{};
  menus::State().requested = &first_;
  Frames(1);
  // RESETVIEW is code 13: the hidden item keeps its key.
  Press(RESETVIEW);
  Frames(1);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back(), "stay 13");
  EXPECT_EQ(menus::State().current, &first_);
  // The line's text is drawn; the hidden item's ("Three") is not.
  Glyphs().clear();
  Frames(1);
  EXPECT_EQ(Drawn(), "1.One2.Two  One");
}

TEST_F(MenuEngineTest, WithMenusOffTheMenuIsInvisibleButItsKeysWork) {
  struct Case {
    bool drawMenu;
    bool disable2d;
    bool drawn;
  };
  for (const Case c :
       {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.drawMenu) + std::to_string(c.disable2d));
    TLX_Values.DRAW_MENU_ON_3D_SCREEN = c.drawMenu;
    TLX_Values.DISABLE_ALL_2D_ELEMENTS = c.disable2d;
    Glyphs().clear();
    Calls().clear();
    menus::State() = menus::MenuState{};
    menus::State().requested = &first_;
    Frames(2);
    EXPECT_EQ(!Glyphs().empty(), c.drawn);
    EXPECT_EQ(!Calls().empty(), c.drawn);  // the background image
    Press(RPM_20);
    Frames(1);
    EXPECT_EQ(Calls().back(), "close 1");
    EXPECT_EQ(menus::State().requested, nullptr);
  }
  TLX_Values = TLXValues{};
}

TEST_F(MenuEngineTest, TheSelectedItemIsDrawnInTheSelectedColourUntilTheHighlightRunsOut) {
  first_.open = [](InFlightMenu*) { return UByte{1}; };
  first_.items[1].callback = &Stay;
  menus::State().requested = &first_;
  Frames(1);
  EXPECT_EQ(menus::State().selected, 1);
  Frames(1);
  // "2.Two" red, the rest black.
  ASSERT_EQ(Glyphs().size(), 10u);
  EXPECT_EQ(Glyphs()[0].colour, 0xFF000000u);
  EXPECT_EQ(Glyphs()[5].colour, 0xFFFF0000u);
  // A key restarts the highlight (50, 5 a frame); the open callback's choice stays till then.
  Press(RPM_20);
  Frames(1);
  EXPECT_EQ(menus::State().highlight, 50);
  Frames(9);
  EXPECT_EQ(menus::State().selected, 1);
  Frames(1);
  EXPECT_EQ(menus::State().selected, menus::kCodeNone);
}

TEST_F(MenuEngineTest, MenuTextWidthsAndTheMenuFormWraps) {
  std::array<UByte, 256> table{};
  table[static_cast<UByte>('A')] = 5;
  table[static_cast<UByte>('B')] = 9;
  MenuFrame small;
  small.largeFont = false;
  EXPECT_EQ(menus::MenuTextWidth("ABBA", small), 32);
  MenuFrame large;
  large.widthTable = table.data();
  EXPECT_EQ(menus::MenuTextWidth("ABBA", large), (5 + 2) * 2 + (9 + 2) * 2);
  EXPECT_EQ(menus::MenuTextWidth("", large), 0);

  // At x 610 on a 640 screen: "ABB" fits up to 639; the last "A" would pass 640 and wraps.
  large.width = 640;
  menus::DrawMenuText("ABBA", 610, 100, 1, large);
  ASSERT_EQ(Glyphs().size(), 4u);
  EXPECT_EQ(Glyphs()[0].x, 610);
  EXPECT_EQ(Glyphs()[1].x, 617);
  EXPECT_EQ(Glyphs()[2].x, 628);
  EXPECT_EQ(Glyphs()[2].y, 100);
  EXPECT_EQ(Glyphs()[3].x, 610);
  EXPECT_EQ(Glyphs()[3].y, 120);
}

TEST_F(MenuEngineTest, SizingFitsTheWidestShownText) {
  first_.flags = menus::kSizeToTexts;
  MenuFrame small;
  small.largeFont = false;
  menus::SizeMenu(first_, small);
  // Widest shown: "3.Three" is hidden, so "1.One" and "2.Two" (5 x 8); three items, + 2 rows.
  EXPECT_EQ(first_.cellHeight, 10);
  EXPECT_EQ(first_.cellWidth, 40 + 20);
  EXPECT_EQ(first_.width, 60);
  EXPECT_EQ(first_.height, (3 + 2) * 10);
  EXPECT_EQ(first_.itemX, 10);
  EXPECT_EQ(first_.itemY, 10);
  MenuFrame large;
  menus::SizeMenu(first_, large);
  EXPECT_EQ(first_.cellHeight, 20);
  EXPECT_EQ(first_.cellWidth, 40 + 40);
  EXPECT_EQ(first_.height, 100);
}

TEST_F(MenuEngineTest, ItemsAreLaidOutRowByRow) {
  first_.columns = 2;
  first_.itemX = 5;
  first_.itemY = 6;
  first_.items[2].offset = 0;
  menus::State().requested = &first_;
  Frames(2);
  // Cells: (15, 26), (115, 26), (15, 36).
  ASSERT_EQ(Glyphs().size(), 5u + 5u + 7u);
  EXPECT_EQ(Glyphs()[0].x, 15);
  EXPECT_EQ(Glyphs()[0].y, 26);
  EXPECT_EQ(Glyphs()[5].x, 115);
  EXPECT_EQ(Glyphs()[5].y, 26);
  EXPECT_EQ(Glyphs()[10].x, 15);
  EXPECT_EQ(Glyphs()[10].y, 36);
}

TEST_F(MenuEngineTest, TheCountdownRunsTheFirstExitOrDefaultItem) {
  first_.draw = &menus::AccelCountdown;
  first_.background = 0;
  menus::State().requested = &first_;
  Frames(1);
  menus::State().accelcountdown = 100;
  Frames(2, 40);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(menus::State().accelcountdown, 20);
  Frames(1, 40);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "stay 13");
  EXPECT_EQ(menus::State().accelcountdown, 0);

  // A list whose end comes before any exit does nothing.
  Calls().clear();
  first_.items[2] = MenuItem{};
  menus::State().accelcountdown = 10;
  Frames(1, 40);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(menus::State().current, &first_);
}

TEST_F(MenuEngineTest, KeyboardNavigationSkipsLinesAndWraps) {
  first_.items[1] = MenuItem{2, 0, menus::kCodeLine, nullptr};
  first_.items[2] = MenuItem{3, 0, 9, &Close};
  first_.items[3] = MenuItem{};
  first_.open = [](InFlightMenu*) { return UByte{9}; };
  first_.draw = &menus::NavigateMenu;
  menus::State().requested = &first_;
  Frames(1);
  Press(ROTDOWN);
  Frames(1);
  EXPECT_EQ(menus::State().selected, 0);  // wrapped past the end
  Press(ROTDOWN);
  Frames(1);
  EXPECT_EQ(menus::State().selected, 9);  // the line skipped
  Press(ROTLEFT);
  Frames(1);
  EXPECT_EQ(menus::State().selected, 0);
  Press(ROTUP);
  Frames(1);
  EXPECT_EQ(menus::State().selected, 9);
  Press(SHOOT);
  Frames(1);
  EXPECT_EQ(Calls().back(), "close 9");

  // A list of lines only keeps its selection after one turn.
  InFlightMenu lines = first_;
  lines.items[0] = MenuItem{1, 0, menus::kCodeLine, nullptr};
  lines.items[1] = MenuItem{};
  menus::State().selected = 7;
  Press(ROTDOWN);
  menus::NavigateMenu(&lines);
  EXPECT_EQ(menus::State().selected, 7);
}

TEST_F(MenuEngineTest, TheMouseSelectsAndClicksInsideAnItsCell) {
  first_.flags = menus::kMouseSelects;
  menus::State().requested = &first_;
  menus::State().mouseMenuMode = true;
  MenuFrame frame;
  frame.width = 650;
  frame.height = 490;
  menus::MenuPass(frame);
  // Axis 0x7FFF reaches width - 10; the second cell is x 10-109, y 30-39.
  frame.mouseAxisX = 0x7FFF * 50 / 640;
  frame.mouseAxisY = 0x7FFF * 35 / 480;
  menus::MenuPass(frame);
  EXPECT_EQ(menus::State().mouseX, 49);
  EXPECT_EQ(menus::State().mouseY, 34);
  EXPECT_EQ(menus::State().selected, 1);
  EXPECT_TRUE(Calls().size() <= 1u);
  Press(MENUSELECT);
  menus::MenuPass(frame);
  EXPECT_EQ(Calls().back(), "close 1");
}

TEST_F(MenuEngineTest, ItemTextPrefixesAndSprites) {
  std::array<char, 96> buffer{};
  EXPECT_EQ(menus::ItemText(MenuItem{1, 0, 0, nullptr}, buffer), "1.One");
  EXPECT_EQ(menus::ItemText(MenuItem{1, 0, 8, nullptr}, buffer), "9.One");
  EXPECT_EQ(menus::ItemText(MenuItem{1, 0, 9, nullptr}, buffer), "0.One");
  EXPECT_EQ(menus::ItemText(MenuItem{1, 0, 13, nullptr}, buffer), "  One");
  // A text offset picks a later text of the run.
  EXPECT_EQ(menus::ItemText(MenuItem{1, 2, 22, nullptr}, buffer), "  Three");

  // A sprite item draws the sprite, its highlighted look while selected; a record beyond the
  // table is not drawn.
  static std::vector<UWord> images;
  images.clear();
  menus::MenuCanvas canvas = menus::Canvas();
  canvas.drawSprite = [](const menus::SpriteRecord& s, SLong, SLong, SLong, SLong) {
    images.push_back(s.u);
  };
  menus::SetMenuCanvas(canvas);
  menus::SpriteTable table{};
  for (int i = 0; i < menus::kSpriteRecords; ++i) table[i].u = static_cast<UWord>(i);
  menus::State().sprites = &table;
  first_.items[0] = MenuItem{menus::kFirstSpriteText + 4, 1, 0, nullptr};
  first_.items[1] = MenuItem{menus::kLastSpriteText, 1, 1, nullptr};
  first_.items[2] = MenuItem{};
  first_.open = [](InFlightMenu*) { return UByte{0}; };
  menus::State().requested = &first_;
  Frames(2);
  // Index 31 + offset would be 32 only when selected; it is not, so it is drawn.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0], 5);
  EXPECT_EQ(images[1], 31);
  menus::State().selected = 1;
  images.clear();
  Frames(1);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0], 4);
}

TEST_F(MenuEngineTest, ChatItemsShowTheLocalPlayersNineTexts) {
  static std::vector<SLong> asked;
  asked.clear();
  NetHooks net = GetNetHooks();
  net.chatText = [](SLong text) -> const char* {
    asked.push_back(text);
    return text == 8 ? "Last" : "Hello";
  };
  SetNetHooks(net);
  std::array<char, 96> buffer{};
  EXPECT_EQ(menus::ItemText(MenuItem{menus::kFirstChatText, 0, 0, nullptr}, buffer), "1.Hello");
  EXPECT_EQ(menus::ItemText(MenuItem{menus::kFirstChatText + 8, 0, 8, nullptr}, buffer), "9.Last");
  // The ids past a player's nine texts are never asked for.
  EXPECT_EQ(menus::ItemText(MenuItem{menus::kFirstChatText + 9, 0, 22, nullptr}, buffer), "  ");
  EXPECT_EQ(menus::ItemText(MenuItem{menus::kLastChatText, 0, 22, nullptr}, buffer), "  ");
  EXPECT_EQ(asked, (std::vector<SLong>{0, 8}));
}

}  // namespace
