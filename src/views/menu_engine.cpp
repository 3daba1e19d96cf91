/*
 * Runs the in-flight menus: MenuPass puts a newly requested menu in place, or else lays out, draws
 * and keys the current one. A key or click goes through TakeResult to the item's callback, whose
 * answer is stored as the requested menu and takes effect in the next pass. The functions share
 * g_state, and the frame values that MenuPass stores first are what FrameMs, LastFrame and
 * AccelCountdown work from.
 */
#include "views/menu_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/tlx_values.h"
#include "input/key_state.h"
#include "sim/host/host_state.h"
#include "views/menu_texts.h"
#include "world/net_hooks.h"

namespace menus {
namespace {

MenuCanvas g_canvas;
MenuState g_state;
SLong g_frameMs = 0;
// The copy shares the caller's widthTable pointer, so that table must outlive the pass for users
// of LastFrame.
MenuFrame g_frame;

// Codes 0-19 and their key commands.
constexpr std::array<int, kFirstKeylessCode> kCodeKeys = {
    RPM_10, RPM_20,   RPM_30,     RPM_40,    RPM_50, RPM_60,  RPM_70,  RPM_80,   RPM_90,   RPM_00,
    RPM_UP, RPM_DOWN, PADLOCKTOG, RESETVIEW, ROTUP,  ROTDOWN, ROTLEFT, ROTRIGHT, PAUSEKEY, EXITKEY};

SLong Scale(SLong value, bool scaled, SLong screen, SLong units) {
  // Multiplying before dividing keeps the fraction: 100 of 640 units on a 1024 pixel screen give
  // 102400 / 640 = 160.
  return scaled ? value * screen / units : value;
}

bool DrawingAllowed() {
  return TLX_Values.DRAW_MENU_ON_3D_SCREEN && !TLX_Values.DISABLE_ALL_2D_ELEMENTS;
}

// The canvas's text wins over the string table's; an id unknown to both gives an empty view, never
// a null one.
std::string_view TextOf(UWord id) {
  const char* text = g_canvas.stringText(id);
  if (text == nullptr) text = MenuText(id);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

bool IsSprite(UWord text) {
  return text >= kFirstSpriteText && text <= kLastSpriteText;
}

struct Cell {
  SLong x, y, w, h;
};

// The right and bottom edges are outside, so a point on the border of two neighbouring cells
// belongs to one of them only.
bool Inside(const Cell& cell, SLong x, SLong y) {
  return x >= cell.x && x < cell.x + cell.w && y >= cell.y && y < cell.y + cell.h;
}

void DrawItem(const InFlightMenu& menu, const MenuItem& it, const Cell& cell,
              const MenuFrame& frame) {
  const bool selected = it.code == g_state.selected;
  const ULong colour = selected ? menu.selectedColour : menu.colour;
  const SLong previous = g_canvas.setDepthBias(2);
  if (IsSprite(it.text)) {
    // For sprites the offset applies only while selected: text 25040 with offset 12 shows record
    // 4, and record 16 when selected. The sum can pass the table's end, hence the range check
    // below.
    const int index = it.text - kFirstSpriteText + (selected ? it.offset : 0);
    if (g_state.sprites != nullptr && index >= 0 && index < kSpriteRecords) {
      g_canvas.drawSprite((*g_state.sprites)[index], cell.x, cell.y, cell.w, cell.h);
    }
  } else {
    std::array<char, 96> buffer{};
    DrawMenuText(ItemText(it, buffer), cell.x, cell.y, colour, frame);
  }
  g_canvas.setDepthBias(previous);
}

// The answer goes to requested, not current, so the running pass can finish with the menu it
// started. The pending menu keys are dropped so that the same press does not also work a later
// item or the next menu.
void TakeResult(InFlightMenu* menu, MenuItem& it) {
  g_state.highlight = static_cast<SWord>(menu->highlightTime);
  g_state.requested = it.callback(menu, &it.offset, it.code);
  ClearMenuKeys();
}

}  // namespace

void SetMenuCanvas(const MenuCanvas& canvas) {
  g_canvas = canvas;
}

const MenuCanvas& Canvas() {
  return g_canvas;
}

MenuState& State() {
  return g_state;
}

SLong FrameMs() {
  return g_frameMs;
}

const MenuFrame& LastFrame() {
  return g_frame;
}

int KeyCommandOfCode(UByte code) {
  return code < kFirstKeylessCode ? kCodeKeys[code] : -1;
}

void ClearMenuKeys() {
  // Reading a press consumes it, which is why the results are ignored.
  for (int command : kCodeKeys) Key_Tests.KeyPressed(KeyBit(command));
}

int ItemCount(const InFlightMenu& menu) {
  // The bound on n stops the count at a full table that has no end marker. Hidden items and plain
  // lines are counted too.
  int n = 0;
  while (n < kMaxMenuItems && menu.items[n].code != kCodeEnd) ++n;
  return n;
}

// The result points into the caller's buffer and lives only as long as that does. Longer texts are
// cut to 93 characters, which with the two prefix characters leaves one byte of the 96 free.
std::string_view ItemText(const MenuItem& it, std::array<char, 96>& buffer) {
  const UWord id = it.text;
  std::string_view body;
  if (id >= kFirstChatText && id <= kLastChatText) {
    // A player has nine chat texts; the ids past them show nothing.
    const SLong index = id - kFirstChatText;
    const char* chat = index < kChatTexts ? GetNetHooks().chatText(index) : nullptr;
    body = chat != nullptr ? std::string_view(chat, strnlen(chat, 64)) : std::string_view();
  } else {
    // Codes above the plain ids: the text offset picks one of a run of texts.
    body = TextOf(static_cast<UWord>(id + (it.offset == kHiddenItem ? 0 : it.offset)));
  }
  char prefix[3] = {' ', ' ', 0};
  if (it.code <= 9) {
    // Follows the number row: code 0 shows "1.", code 8 "9." and code 9 "0.".
    prefix[0] = it.code == 9 ? '0' : static_cast<char>('1' + it.code);
    prefix[1] = '.';
  }
  const size_t room = buffer.size() - 3;
  const size_t n = std::min(body.size(), room);
  buffer[0] = prefix[0];
  buffer[1] = prefix[1];
  if (n > 0) std::memcpy(buffer.data() + 2, body.data(), n);
  return std::string_view(buffer.data(), n + 2);
}

SLong MenuTextWidth(std::string_view text, const MenuFrame& frame) {
  if (!frame.largeFont || frame.widthTable == nullptr) return 8 * static_cast<SLong>(text.size());
  SLong width = 0;
  for (char c : text) width += frame.widthTable[static_cast<UByte>(c)] + 2;
  return width;
}

// Wrapping needs cx > x, so a glyph too wide for the space is still drawn at the start of a line
// instead of moving down for nothing.
void DrawMenuText(std::string_view text, SLong x, SLong y, ULong colour, const MenuFrame& frame) {
  const bool large = frame.largeFont && frame.widthTable != nullptr;
  const SLong lineHeight = frame.largeFont ? 20 : 10;
  SLong cx = x;
  for (char c : text) {
    const SLong advance = large ? frame.widthTable[static_cast<UByte>(c)] + 2 : 8;
    // The menu form wraps a line that would run past the right edge.
    if (cx + advance > frame.width && cx > x) {
      cx = x;
      y += lineHeight;
    }
    g_canvas.drawGlyph(c, cx, y, colour, frame.largeFont);
    cx += advance;
  }
}

// The height allows one row per counted item, hidden ones included, plus a margin row above and
// below. With the large font, five items and a widest text of 200 give a cell width of 240 and a
// height of 140.
void SizeMenu(InFlightMenu& menu, const MenuFrame& frame) {
  SLong widest = 0;
  const int count = ItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const MenuItem& it = menu.items[i];
    if (it.offset == kHiddenItem || IsSprite(it.text)) continue;
    std::array<char, 96> buffer{};
    widest = std::max(widest, MenuTextWidth(ItemText(it, buffer), frame));
  }
  const SLong m = frame.largeFont ? 20 : 10;
  menu.cellHeight = static_cast<UWord>(m);
  menu.cellWidth = static_cast<UWord>(widest + 2 * m);
  menu.width = menu.cellWidth;
  menu.height = static_cast<UWord>((count + 2) * m);
  menu.itemX = static_cast<UWord>(m);
  menu.itemY = static_cast<UWord>(m);
}

void NavigateMenu(InFlightMenu* menu) {
  if (menu == nullptr) return;
  const int count = ItemCount(*menu);
  // The single | reads both keys even when the first is pressed; with || the second press would
  // stay pending.
  const bool back = Key_Tests.KeyPressed(KeyBit(ROTUP)) | Key_Tests.KeyPressed(KeyBit(ROTLEFT));
  const bool forward =
      Key_Tests.KeyPressed(KeyBit(ROTDOWN)) | Key_Tests.KeyPressed(KeyBit(ROTRIGHT));
  if (count > 0 && (back || forward)) {
    int at = 0;
    while (at < count && menu->items[at].code != g_state.selected) ++at;
    // With no listed item selected, the start is chosen so that the first step lands on the last
    // item going back and on the first going forward.
    if (at == count) at = back ? 0 : count - 1;
    // Going back adds count - 1 to keep the remainder positive: from 0 of 5 items, (0 + 4) % 5 =
    // 4.
    const int step = back ? count - 1 : 1;
    // One full turn at most: a list of lines only keeps its selection.
    for (int n = 0; n < count; ++n) {
      at = (at + step) % count;
      const MenuItem& it = menu->items[at];
      if (it.offset != kHiddenItem && it.code != kCodeLine) {
        g_state.selected = it.code;
        break;
      }
    }
  }
  if (Key_Tests.KeyPressed(KeyBit(SHOOT))) {
    for (int i = 0; i < count; ++i) {
      MenuItem& it = menu->items[i];
      if (it.code == g_state.selected && it.callback != nullptr) {
        TakeResult(menu, it);
        break;
      }
    }
  }
}

// Fires on the first call that finds the time used up: 100 ms at 40 ms a frame leaves 60, then 20,
// then fires. The countdown then rests at 0, so a further call fires again unless a positive time
// has been set.
void AccelCountdown(InFlightMenu* menu) {
  if (menu == nullptr) return;
  g_state.accelcountdown =
      static_cast<SWord>(std::max<SLong>(g_state.accelcountdown - g_frameMs, -32768));
  if (g_state.accelcountdown > 0) return;
  g_state.accelcountdown = 0;
  for (int i = 0; i < kMaxMenuItems; ++i) {
    MenuItem& it = menu->items[i];
    // The first item coded 9 or 13 gives the automatic answer; reaching the end marker first means
    // no answer.
    if (it.code != 9 && it.code != 13 && it.code != kCodeEnd) continue;
    if (it.code != kCodeEnd && it.callback != nullptr) {
      g_state.requested = it.callback(menu, &it.offset, it.code);
    }
    break;
  }
}

void MenuPass(const MenuFrame& frame) {
  g_frameMs = frame.frameMs;
  g_frame = frame;
  MenuState& s = g_state;
  if (s.mouseMenuMode) {
    // Full deflection stops ten pixels short of the edge: 0x7FFF on a 640 pixel screen gives 630.
    s.mouseX = static_cast<SWord>(std::clamp<SLong>(frame.mouseAxisX, 0, 0x7FFF) *
                                  (frame.width - 10) / 0x7FFF);
    s.mouseY = static_cast<SWord>(std::clamp<SLong>(frame.mouseAxisY, 0, 0x7FFF) *
                                  (frame.height - 10) / 0x7FFF);
    g_canvas.setCockpitMouse(s.mouseX, s.mouseY, frame.width, frame.height);
    s.mouseButton = Key_Tests.KeyPressed(KeyBit(MENUSELECT));
  } else {
    s.mouseButton = false;
  }

  // The pass that swaps menus only opens the new one; its items are drawn and keyed from the next
  // pass on. A callback that returns its own menu does not cause another open.
  if (s.requested != s.current) {
    s.current = s.requested;
    s.highlight = 0;
    if (s.current != nullptr && s.current->open != nullptr) s.selected = s.current->open(s.current);
  } else if (InFlightMenu* menu = s.current) {
    const bool hiddenPanel = menu->replayPanel && s.mouseFlies == 1;
    // A selection made by a key or the mouse is shown for the highlight time; one that an
    // open callback made stays.
    if (!hiddenPanel && s.highlight > 0) {
      // Counts passes, not milliseconds: a highlight time of 20 ends on the fourth pass.
      s.highlight = static_cast<SWord>(s.highlight - 5);
      if (s.highlight <= 0) {
        s.highlight = 0;
        s.selected = kCodeNone;
      }
    }
    if (menu->flags & kSizeToTexts) SizeMenu(*menu, frame);
    // Governs the background and items only; the keys below are read even when nothing is drawn.
    const bool draw = DrawingAllowed() && !hiddenPanel;

    const SLong w = frame.width, h = frame.height;
    SLong bw = Scale(menu->width, menu->flags & kSizeIn640, w, 640);
    SLong bh = Scale(menu->height, menu->flags & kSizeIn640, h, 480);
    SLong ox = Scale(menu->x, menu->flags & kOriginIn640, w, 640);
    SLong oy = Scale(menu->y, menu->flags & kOriginIn640, h, 480);
    // Centring uses the scaled size, so it must follow the scaling: a 240 pixel box on a 1024
    // pixel screen starts at 392.
    if (menu->flags & kCentreX) ox = (w - bw) / 2;
    if (menu->flags & kCentreY) oy = (h - bh) / 2;
    SLong cw = Scale(menu->cellWidth, menu->flags & kCellIn640, w, 640);
    SLong ch = Scale(menu->cellHeight, menu->flags & kCellIn640, h, 480);
    if (!(menu->flags & kCellIn640) && (menu->flags & kDoubleCellsWide) && w > 800) {
      cw *= 2;
      ch *= 2;
    }
    const SLong ix = Scale(menu->itemX, menu->flags & kItemIn640, w, 640);
    const SLong iy = Scale(menu->itemY, menu->flags & kItemIn640, h, 480);

    if (draw && menu->background != 0) {
      const SLong previous = g_canvas.setDepthBias(3);
      // A box colour needs a nonzero alpha byte, or it would be taken for an image number.
      if (menu->background <= 0xFFFFFF) {
        g_canvas.drawImage(menu->background, ox, oy, bw, bh);
      } else {
        g_canvas.drawBox(ox, oy, bw, bh, menu->background, 8);
      }
      g_canvas.setDepthBias(previous);
    }

    // A column count of 0 would divide by zero in the cell layout.
    const int columns = std::max<int>(menu->columns, 1);
    const int count = ItemCount(*menu);
    // Items fill row by row: with three columns, item 4 sits in column 1 of row 1. The loop stops
    // if a callback changes current itself.
    for (int i = 0; i < count && s.current == menu; ++i) {
      MenuItem& it = menu->items[i];
      const Cell cell{ix + ox + (i % columns) * cw, iy + oy + (i / columns) * ch, cw, ch};
      if (draw && it.offset != kHiddenItem) DrawItem(*menu, it, cell, frame);
      // Also guards kCodeKeys, which has no entry from code 20 up.
      if (it.code >= kFirstKeylessCode) continue;
      if (Key_Tests.KeyPressed(KeyBit(kCodeKeys[it.code])) && it.callback != nullptr) {
        TakeResult(menu, it);
      } else if (s.mouseMenuMode && Inside(cell, s.mouseX, s.mouseY)) {
        if (s.mouseButton && it.callback != nullptr) {
          // One click works one item, even where cells overlap.
          s.mouseButton = false;
          TakeResult(menu, it);
        } else if (!s.mouseButton && (menu->flags & kMouseSelects)) {
          s.selected = it.code;
        }
      }
    }
    // Runs even when drawing is off, so a menu that navigates by keyboard here still responds.
    if (menu->draw != nullptr) menu->draw(menu);
    g_canvas.drawCursor(s.mouseX, s.mouseY);
  }
  // The 3D session asked to end: no menu survives it.
  if (ExitRequest3d.load()) {
    s.current = nullptr;
    // Without this, a menu still requested would open in the next pass.
    s.requested = nullptr;
  }
}

void ResetEngineForTests() {
  g_canvas = MenuCanvas{};
  g_state = MenuState{};
  g_frameMs = 0;
  g_frame = MenuFrame{};
}

}  // namespace menus
