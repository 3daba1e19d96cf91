#pragma once
// The planner's side of a headless run: on a new campaign, a Level Bomb raid with Attached and
// Detached escorts and an RAF patrol are made, printed (squads, formation words, raids, routes),
// and "Package.dat" is written, read and written again.

#include <cstdio>

namespace simtool {

// False (told) when the tree lacks the campaign, no unit could be had, the file could not be
// written or what was read back is not written as it was.
bool RunPlan(std::FILE* out, std::FILE* err);

}  // namespace simtool
