#pragma once
// zarvenhold-sim's multiplayer session: --host PORT or --join ADDRESS:PORT.

#include <cstdio>

#include "sim_options.h"

namespace simtool {

// Hosts or joins as the options say and prints what the session sees; 0 when the run went as
// asked, 1 when the session failed.
int RunNetSession(const SimOptions& options, FILE* out, FILE* err);

}  // namespace simtool
