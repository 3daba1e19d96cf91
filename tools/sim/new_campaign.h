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
// Starts campaign n without printing: its record, date and the day's weather. False (told) as
// RunNewCampaign.
bool StartNewCampaign(int n, std::FILE* err);
// The war statistics of every aircraft type that has any: with units, each type's balance beside
// the serviceable aircraft of its units present (a new campaign's strengths); else the flights'
// counts (taken off, damaged, lost).
void PrintWarStats(std::FILE* out, bool units);

}  // namespace simtool
