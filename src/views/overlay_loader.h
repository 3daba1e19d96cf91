#pragma once
// The loader screen's layout and its state between stages.

#include "core/file_block.h"
#include "core/types.h"

namespace overlay_loader {

struct Layout {
  SLong boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
  SLong textX = 0, textY = 0, barWidth = 0;
};

struct LoaderState {
  Layout layout;
  SLong text = 0;      // the index of the text shown (0-4)
  SLong progress = 0;  // the bar's last progress (0-255)
  bool screenSaved = false;
  // The background picture (file 0x6D1D), held from the set-up stage to the end stage.
  fileblock picture;
  SLong totalMs = 0;
  SLong calls = 0;
};

constexpr FileNum kBackgroundFile = 0x6D1D;

LoaderState& State();
void ResetForTests();

// The box of a text of that width: height 20 (large font) or 16, centred, the text 2 in.
Layout LayoutFor(SLong width, SLong height, SLong textWidth, bool largeFont);
// Where the bar turns from done to left: (bar width x progress) >> 8.
SLong BarSplit(SLong barWidth, SLong progress);

}  // namespace overlay_loader
