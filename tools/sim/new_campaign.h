#pragma once
// The campaign side of a headless run: the tree's built-in tables, and a new campaign's first
// morning printed (its date, sun, weather and strengths).

#include <cstdio>

namespace simtool {

// The tree's node and unit tables into the campaign's tables; false (told) when the file is
// missing or damaged.
bool LoadTreeTables(std::FILE* err);
// Starts campaign n (0..4) as the front end does: settings, tables through the node-table
// cache, the template; prints its morning. False (told) when the tree lacks a part of it.
bool RunNewCampaign(int n, std::FILE* out, std::FILE* err);

}  // namespace simtool
