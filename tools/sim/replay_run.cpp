#include "replay_run.h"

#include <filesystem>

#include "net/replay.h"

namespace simtool {

void PrepareReplayRun(const ReplayRunOptions& options) {
  if (options.record.empty() && options.play.empty()) return;
  const std::string& file = options.record.empty() ? options.play : options.record;
  const std::string folder = std::filesystem::absolute(file).parent_path().string();
  _Replay.SetFolders(folder, folder);
  if (!options.record.empty()) {
    _Replay.SetRecordName(options.record);
    _Replay.newFile = true;
    _Replay.headerWritten = false;
    _Replay.recording = true;
  } else {
    _Replay.SetPlaybackName(options.play);
    _Replay.playback = true;
  }
}

long StartReplayRun(const ReplayRunOptions& options) {
  if (options.play.empty() || options.from <= 1 || !_Replay.playback) return 1;
  // The first tick runs the frames up to the one asked for as one batch.
  _Replay.SkipForward(options.from);
  return options.from;
}

bool ReplayRunFailed(const ReplayRunOptions& options) {
  return !options.play.empty() && !_Replay.playback;
}

}  // namespace simtool
