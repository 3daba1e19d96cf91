#pragma once
// The headless battle: the 3D master with the null renderer, no sound and no input; quick
// mission N of a data tree loaded into a simulation instance; move cycles run for a number of
// ticks, with the world digest printed every so often and at the end, and a line for each
// sighting, engagement, kill and break-off of the fight (combat_lines.h).

#include <cstdio>

#include "sim_options.h"

namespace simtool {

// Runs the battle; the exit status (0, 1 after a fatal error, kUsageExit for a mission the
// tree lacks). The account and the digests go to out, problems to err.
int RunSim(const SimOptions& options, std::FILE* out, std::FILE* err);

}  // namespace simtool
