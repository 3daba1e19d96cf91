#pragma once
// The in-flight menu engine: static menu tables whose items carry a code that is both their
// number key and their callback's argument; each callback returns the next menu (the same one
// stays, another replaces it, null closes). The menu pass runs inside the overlay's frame on the
// draw thread; anything else asks for a menu by storing it as the requested menu.
//
//   menus::State().requested = &menus::Menus().MapMenu;   // shown from the next frame on
//   menus::MenuPass(frame);                                 // once per drawn frame

#include <array>
#include <string_view>

#include "core/types.h"
#include "world/sound_hooks.h"

class item;
class WayPoint;

namespace ai {
class DecisionAI;
}

namespace menus {

struct InFlightMenu;
// (menu, &item text offset, code) -> next menu.
using MenuCallback = InFlightMenu* (*)(InFlightMenu* menu, UByte* textOffset, UByte code);
// Called once when the menu becomes current; answers the code selected first.
using MenuOpen = UByte (*)(InFlightMenu* menu);
// Called every frame after the items are drawn.
using MenuDraw = void (*)(InFlightMenu* menu);

constexpr UByte kHiddenItem = 255;  // text offset of an item that is not drawn but still keyed
constexpr UByte kCodeLine = 20;     // a plain line: no key, no action
constexpr UByte kCodeEnd = 21;      // ends the list
constexpr UByte kCodeText = 22;     // a text without key
constexpr UByte kCodeNone = 22;     // no item selected
constexpr UByte kFirstKeylessCode = 20;

enum MenuFlag : UWord {
  kOriginIn640 = 0x1,
  kCellIn640 = 0x2,
  kCentreX = 0x4,
  kCentreY = 0x8,
  kSizeIn640 = 0x10,
  kItemIn640 = 0x20,
  kDoubleCellsWide = 0x40,
  kSizeToTexts = 0x80,
  kMouseSelects = 0x100,
};

// Text ids with their own meaning in an item.
constexpr UWord kFirstSpriteText = 25036;  // 25036-25067: sprite (id - 25036)
constexpr UWord kLastSpriteText = 25067;
constexpr UWord kFirstChatText = 25103;  // 25103-25113: the local player's chat text
constexpr UWord kLastChatText = 25113;
constexpr SLong kChatTexts = 9;  // chat texts a player has

struct MenuItem {
  UWord text = 0;
  UByte offset = 0;  // kHiddenItem: hidden
  UByte code = kCodeEnd;
  MenuCallback callback = nullptr;
};

// Room for the longest list (the replay panels: 12 buttons, 13 bar cells, 3 hidden, the end).
constexpr int kMaxMenuItems = 32;

struct InFlightMenu {
  UWord flags = 0;
  UWord x = 0, y = 0;
  UWord width = 0, height = 0;
  UWord itemX = 0, itemY = 0;
  ULong background = 0;  // 0 none; up to 0xFFFFFF an image number; above an ARGB colour
  ULong colour = 0;
  ULong selectedColour = 0;
  UWord cellWidth = 0, cellHeight = 0;
  UByte columns = 1;
  UByte rows = 0;
  UWord highlightTime = 0;
  MenuOpen open = nullptr;
  MenuDraw draw = nullptr;
  bool replayPanel = false;  // not drawn while the mouse flies the aircraft
  std::array<MenuItem, kMaxMenuItems> items{};
};

// One record of a panel's sprite table.
struct SpriteRecord {
  UWord image = 0, u = 0, v = 0, width = 0, height = 0;
};
constexpr int kSpriteRecords = 32;
using SpriteTable = std::array<SpriteRecord, kSpriteRecords>;

// What the menus draw with: the overlay's drawing calls. Each does nothing until the overlay
// installs it; tests record them.
struct MenuCanvas {
  void (*drawGlyph)(char c, SLong x, SLong y, ULong colour, bool large) = [](char, SLong, SLong,
                                                                             ULong, bool) {};
  // DrawBox: a flat quad with the global alpha.
  void (*drawBox)(SLong x, SLong y, SLong w, SLong h, ULong colour,
                  SLong alpha) = [](SLong, SLong, SLong, SLong, ULong, SLong) {};
  // An image stretched over the rectangle.
  void (*drawImage)(ULong image, SLong x, SLong y, SLong w, SLong h) = [](ULong, SLong, SLong,
                                                                          SLong, SLong) {};
  void (*drawSprite)(const SpriteRecord& sprite, SLong x, SLong y, SLong w,
                     SLong h) = [](const SpriteRecord&, SLong, SLong, SLong, SLong) {};
  // A line in a colour of the palette.
  void (*drawLine)(SLong x0, SLong y0, SLong x1, SLong y1,
                   SLong colourIndex) = [](SLong, SLong, SLong, SLong, SLong) {};
  // The renderer's global value 1 (the depth bias): sets it and answers the old value.
  SLong (*setDepthBias)(SLong value) = [](SLong) { return SLong{0}; };
  // A string-table text; null when there is none (the menus' own table answers then).
  const char* (*stringText)(UWord id) = [](UWord) -> const char* { return nullptr; };
  // The map menus' extra texts and the mouse cursor.
  void (*mapExtras)(InFlightMenu* menu) = [](InFlightMenu*) {};
  void (*drawCursor)(SLong x, SLong y) = [](SLong, SLong) {};
  // The landscape recentred after the map moved the camera.
  void (*recentreAfterMap)() = [] {};
  // The interactive cockpit's mouse position with the screen size.
  void (*setCockpitMouse)(SLong x, SLong y, SLong width, SLong height) = [](SLong, SLong, SLong,
                                                                            SLong) {};
};
void SetMenuCanvas(const MenuCanvas& canvas);
const MenuCanvas& Canvas();

// What the overlay knows of the frame it draws.
struct MenuFrame {
  SLong width = 640;
  SLong height = 480;
  bool largeFont = true;                 // width above 639
  const UByte* widthTable = nullptr;     // 256 glyph widths of the large font; null: small rule
  SLong frameMs = 0;                     // the view point's frame time
  SLong mouseAxisX = 0, mouseAxisY = 0;  // 0..0x7FFF
};

// The menu state of the overlay.
struct MenuState {
  InFlightMenu* current = nullptr;
  InFlightMenu* requested = nullptr;
  UByte selected = kCodeNone;
  SWord highlight = 0;
  SWord accelcountdown = 0;
  WayPoint* highlightedWaypoint = nullptr;
  UByte mapZoom = 0;
  bool recentre = false;
  // The mouse: cursor position and the button pressed this frame.
  SWord mouseX = 320, mouseY = 240;
  bool mouseButton = false;
  // 1: the mouse steers the aircraft; 0: it belongs to the overlay.
  UByte mouseFlies = 1;
  bool mouseMenuMode = false;
  // The chat recipients: 1 everybody, 0 own side.
  SLong chatAnswer = 1;
  std::array<char, 64> viewerCaption{};
  const SpriteTable* sprites = nullptr;
  // The decision chosen through the radio menus, and the message whose decision the player
  // answers.
  const ai::DecisionAI* chosenDecision = nullptr;
  RadioCall pendingMessage{};
  const ai::DecisionAI* pendingDecision = nullptr;
  // The acceleration target (1-7) and the item the pilot accelerates to.
  SLong accelTarget = 0;
  item* accelTargetItem = nullptr;
};
MenuState& State();

// The menu pass of one frame.
void MenuPass(const MenuFrame& frame);

// MenuTextWidth: small font 8 pixels a character, large font the sum of (width table + 2).
SLong MenuTextWidth(std::string_view text, const MenuFrame& frame);
// Draws a text in the menu form: a line that runs past the right edge wraps to the start x.
void DrawMenuText(std::string_view text, SLong x, SLong y, ULong colour, const MenuFrame& frame);
// Flag bit 7: the menu record rewritten to fit its texts.
void SizeMenu(InFlightMenu& menu, const MenuFrame& frame);
// The shown text of an item: "1." to "0." before codes 0-9, two blanks before others.
std::string_view ItemText(const MenuItem& item, std::array<char, 96>& buffer);
// The items before the end marker.
int ItemCount(const InFlightMenu& menu);

// The map menus' keyboard navigation (their draw callback's first step).
void NavigateMenu(InFlightMenu* menu);
// The countdown that answers the radio-style menus by themselves.
void AccelCountdown(InFlightMenu* menu);
// The frame time the countdown subtracts (set by the pass).
SLong FrameMs();
// The frame of the last pass.
const MenuFrame& LastFrame();

// The key command of an item code; -1 for codes without key.
int KeyCommandOfCode(UByte code);
// Clears the pending presses of the menu keys.
void ClearMenuKeys();

void ResetEngineForTests();

}  // namespace menus
