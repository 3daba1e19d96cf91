#pragma once
// The overlay's side of the in-flight menus: the canvas it lends them and the frame it hands them.

#include "core/types.h"
#include "views/menu_engine.h"
#include "views/overlay.h"

namespace overlay_menus {

// The menus draw through the overlay's glyphs, boxes, images and palette lines.
void InstallCanvas();
// The input's mouse axes (0..0x7FFF, clamped) for the menus' cursor.
void SetMouseAxes(SLong x, SLong y);
// The screen, the large font's widths, the view point's frame time and the mouse axes.
menus::MenuFrame Frame();
// The menus' pass of a drawn frame (last in DrawOverlay).
void Pass();
// An overlay image's size in texels (0 when it cannot be loaded).
SLong ImageWidth(ULong image);
SLong ImageHeight(ULong image);
void ResetForTests();

}  // namespace overlay_menus

namespace overlay_text {
// An overlay image by number, from the normal folders (null when it cannot be loaded).
ImageMap* OverlayImage(UWord number);
}  // namespace overlay_text
