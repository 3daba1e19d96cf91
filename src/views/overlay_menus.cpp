// The in-flight menus drawn by the overlay: the overlay's primitives become the menus' canvas and
// each drawn frame hands the menus the screen, the font widths, the frame time and the mouse.

#include "views/overlay_menus.h"

#include <algorithm>
#include <array>

#include "core/string_table.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/view_point.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "sim/transients/world_services.h"
#include "views/menu_engine.h"
#include "views/overlay_state.h"

namespace overlay_menus {
namespace {

// The mouse axes as the input last gave them (0..0x7FFF); the centre until it gives any.
SLong g_mouseAxisX = 0x3FFF;
SLong g_mouseAxisY = 0x3FFF;
// Static because the frame hands out a pointer to it, which must stay valid after Frame returns.
std::array<UByte, 256> g_menuWidths{};

// The overlay draws strings only, so the character gets a terminator of its own. A colour with a
// zero alpha byte comes out opaque.
void MenuGlyph(char c, SLong x, SLong y, ULong colour, bool) {
  const char text[2] = {c, '\0'};
  OverLay::DrawColouredString(x, y, text, 0, colour);
}

void MenuBox(SLong x, SLong y, SLong w, SLong h, ULong colour, SLong alpha) {
  OverLay::DrawBox(x, y, w, h, colour, alpha);
}

void MenuImage(ULong image, SLong x, SLong y, SLong w, SLong h) {
  // The cast below would cut a larger number to its low 16 bits and draw another image: 0x10005
  // would become 5.
  if (image > 0xFFFF) return;
  // Stretched whole: the texel window is the image's own size.
  OverLay::DrawImage(static_cast<UWord>(image), x, y, w, h, 0, 0, ImageWidth(image),
                     ImageHeight(image));
}

// The sprite gives a corner and a size, while DrawImage wants two corners: u 16 and width 8 give
// texels 16 to 24, stretched over w.
void MenuSprite(const menus::SpriteRecord& sprite, SLong x, SLong y, SLong w, SLong h) {
  OverLay::DrawImage(sprite.image, x, y, w, h, sprite.u, sprite.v, sprite.u + sprite.width,
                     sprite.v + sprite.height);
}

void MenuLine(SLong x0, SLong y0, SLong x1, SLong y1, SLong colourIndex) {
  OverLay::DrawPaletteLine(x0, y0, x1, y1, static_cast<UByte>(colourIndex & 0xFF));
}

// Returns the value that was set before, so a caller can restore it by passing the result back.
// Without a library it returns 0 and sets nothing.
SLong MenuDepthBias(SLong value) {
  CLib3D* lib = overlay_state::S().lib;
  if (lib == nullptr) return 0;
  SLong id = kGlobalScreenDepth;
  SLong old = value;
  lib->SetGlobal(&id, &old);
  return old;
}

const char* MenuString(UWord id) {
  return string_table::Text(id);
}

void MenuRecentre() {
  RequestRecentreAfterMap();
}

void MenuCockpitMouse(SLong x, SLong y, SLong width, SLong height) {
  common3d_frame::SetCockpitMouse(x, y, width, height);
}

}  // namespace

SLong ImageWidth(ULong image) {
  const ImageMap* map = overlay_text::OverlayImage(static_cast<UWord>(image));
  return map != nullptr ? map->width : 0;
}

SLong ImageHeight(ULong image) {
  const ImageMap* map = overlay_text::OverlayImage(static_cast<UWord>(image));
  return map != nullptr ? map->height : 0;
}

void InstallCanvas() {
  menus::MenuCanvas canvas;
  canvas.drawGlyph = MenuGlyph;
  canvas.drawBox = MenuBox;
  canvas.drawImage = MenuImage;
  canvas.drawSprite = MenuSprite;
  canvas.drawLine = MenuLine;
  canvas.setDepthBias = MenuDepthBias;
  canvas.stringText = MenuString;
  canvas.recentreAfterMap = MenuRecentre;
  canvas.setCockpitMouse = MenuCockpitMouse;
  menus::SetMenuCanvas(canvas);
}

// Values outside the range stop at its ends: -5 becomes 0 and 0x9000 becomes 0x7FFF. They hold
// until the next call, so frames without new input repeat the last position.
void SetMouseAxes(SLong x, SLong y) {
  g_mouseAxisX = std::clamp<SLong>(x, 0, 0x7FFF);
  g_mouseAxisY = std::clamp<SLong>(y, 0, 0x7FFF);
}

menus::MenuFrame Frame() {
  menus::MenuFrame frame;
  frame.width = OverLay::ScreenWidth();
  frame.height = OverLay::ScreenHeight();
  frame.largeFont = OverLay::LargeFont();
  // Read again for each frame, because the overlay evens out the widths of the digits, '-' and
  // space when it first prepares its font; a table kept from before would misplace numbers. Codes
  // below 32 get 0.
  for (int c = 0; c < 256; ++c) g_menuWidths[c] = OverLay::GlyphWidth(static_cast<UByte>(c));
  frame.widthTable = g_menuWidths.data();
  const ViewPoint* view = overlay_state::S().view;
  // Without a view point the frame counts as taking no time.
  frame.frameMs = view != nullptr ? static_cast<SLong>(view->frameMilliseconds) : 0;
  frame.mouseAxisX = g_mouseAxisX;
  frame.mouseAxisY = g_mouseAxisY;
  return frame;
}

// The canvas goes in before the menus run, so their drawing calls have the overlay's functions
// from the first frame on.
void Pass() {
  InstallCanvas();
  menus::MenuPass(Frame());
}

// The width table needs no reset, as Frame fills all of it.
void ResetForTests() {
  g_mouseAxisX = 0x3FFF;
  g_mouseAxisY = 0x3FFF;
}

}  // namespace overlay_menus
