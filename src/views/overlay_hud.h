#pragma once
// The HUD pass's layout of the info lines (the drawing is OverLay::DrawHud's).

#include <array>
#include <string>
#include <vector>

#include "core/types.h"
#include "views/hud.h"

namespace overlay_hud {

// Mode 2's five columns: viewee, view, range, bearing, relative altitude.
struct InfoLayout {
  std::array<SLong, 5> x{};
  // The line would pass the screen's right edge: the range part (columns 2-4) is a line of its
  // own, its columns from x 0.
  bool tooWide = false;
};
// Columns from the widths of the labels, the longest target and mode names, the units and the
// samples "00000000" and "0000", three quarters of six blanks apart.
InfoLayout LayoutMode2(const hud::Units& units, bool rangeShown, SLong screenWidth);
// The texts of info-line mode 1 or 2.
std::vector<std::string> InfoLineParts(SLong mode);

}  // namespace overlay_hud
