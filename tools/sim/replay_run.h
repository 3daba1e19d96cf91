#pragma once
// The runner's replay: --record FILE records the flight into FILE, --play FILE plays FILE back
// instead of flying, --from N (with --play) starts the playback with a skip to tick N, so that
// the digest lines of a playback can be set beside those of the recorded run.

#include <cstdio>
#include <string>

namespace simtool {

struct ReplayRunOptions {
  std::string record;
  std::string play;
  long from = 0;
};

// Before the 3D session loads: the replay's files and flags.
void PrepareReplayRun(const ReplayRunOptions& options);
// After the load: the skip of --from; the first tick to run (1 without a skip).
long StartReplayRun(const ReplayRunOptions& options);
// Whether a playback asked for could not be read (the replay told the player and left it).
bool ReplayRunFailed(const ReplayRunOptions& options);
// After a playback: how many blocks were applied at boundaries and the digest parts any of them
// changed (a block applied between two frames must change none).
void ReportReplayRun(const ReplayRunOptions& options, std::FILE* out);
// Without --record, true; with it, whether the file holds a recording (a session header).
bool ReplayRecorded(const ReplayRunOptions& options);
// The playback's hooks as they were before PrepareReplayRun.
void FinishReplayRun();

}  // namespace simtool
