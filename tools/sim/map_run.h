#pragma once
// The campaign map's side of a headless run: the day's packages flown on the map in 20-second
// clock steps instead of in 3D, one line per change, then the campaign's digest.

#include <cstdio>

namespace simtool {

// The campaign's digest by part, one line each: the packages' stored form, the node damage, the
// squadron diary, the intelligence ring and the shared random generator. Two runs that did the
// same leave the same lines.
void PrintCampaignDigest(std::FILE* out);

// The packages of the day read from the tree's "Package.dat" at 11:10 and flown for steps clock
// steps: one line per state or status change, waypoint reached, bombing and landing; then the
// packages and the digest. False (told) when the tree's tables are missing.
bool RunMapSteps(long steps, std::FILE* out, std::FILE* err);

}  // namespace simtool
