#pragma once
// The sub-views: extra viewports drawn over the 3D frame, described by "SubViews.txt" (read once
// at start-up). A scene sub-view draws the scene again from the view point with the objects its
// show letters choose; a model sub-view draws the player's own aircraft alone.
//
// A line of the file, after a '#' cut off, is one of
//   TwoAndAHalfD: x=.., y=.., w=.., h=.., angle=.., axis(0, 1 or 2)=.., show=<letters>
//   ViewFromPlanePosition: x=.., y=.., w=.., h=.., show=<letters>
//   ViewToPadlock: x=.., y=.., w=.., h=.., show=<letters>
// (prefixes in any case; x, y, w and h are fractions of the window). Any other line takes a slot
// and draws nothing; a line whose values are incomplete ends the reading.

#include <cstdio>

#include "core/types.h"

namespace sub_views {

constexpr int kMaxSubViews = 19;
// Lines are read up to this many characters; a longer line goes on as the next one.
constexpr int kLineLength = 1024;

struct SubViewRecord {
  UByte scene = 0;     // 1 for a scene sub-view, 0 for a model sub-view
  SLong viewKind = 0;  // 0 from the plane's position, 1 towards the padlock
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  float angle = 0.0f;  // model sub-views
  SLong axis = 0;      // model sub-views: 0, 1 or 2
  SLong showMask = 0;
};

struct SubViewTable {
  SubViewRecord records[kMaxSubViews];
  int count = 0;
};

// The show letters as a ShowMask: A 0x01 ordinary objects, T 0x02 the cockpit, O 0x04 the
// player's aircraft, I 0x08 the player's aircraft outside the cockpit (the cockpit inside it),
// E 0x10 the landscape, G 0x20 disabled shapes, C 0x40 the weather, P 0x80 what the view looks at.
// Any case; other characters add nothing.
SLong ShowMaskFromLetters(const char* letters);

// Reads the records from an open text file into the table (emptied first).
void ReadSubViews(std::FILE* file, SubViewTable& table);

// The program's table.
const SubViewTable& SubViews();
void ResetSubViewsForTests();

}  // namespace sub_views

// Reads "SubViews.txt" of the data folder into the program's table; without it there are no
// sub-views.
void LoadSubViews();
