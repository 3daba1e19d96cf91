#pragma once
// zarvenhold-sim's multiplayer session: --host PORT or --join ADDRESS:PORT.

#include <cstdio>

#include "sim_options.h"

namespace simtool {

// Exit status of a battle whose start failed (a wait timed out): the players are back in the
// lobby.
constexpr int kStartFailedExit = 3;

// Hosts or joins as the options say and prints what the session sees; 0 when the run went as
// asked, 1 when the session failed.
int RunNetSession(const SimOptions& options, FILE* out, FILE* err);

}  // namespace simtool
