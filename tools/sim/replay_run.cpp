/*
 * Sets the shared replay object up to record a flight or play one back, and for a playback wraps
 * the network hook that reads a block. The wrapper takes the world's digest before and after each
 * successful read and gathers the differences in one record for the whole run. ReportReplayRun
 * prints that record and FinishReplayRun clears it, so the report has to come before the finish.
 */
#include "replay_run.h"

#include <filesystem>
#include <string>
#include <vector>

#include "net/replay.h"
#include "net/replay_world.h"
#include "sim/host/instance_3d.h"
#include "sim/host/world_digest.h"
#include "world/net_hooks.h"

namespace simtool {

namespace {

// The playback's block reads, each checked against the digest: a block applied at a boundary
// of a playback must leave the world as the frames before it made it.
struct BlockCheck {
  bool (*readBlock)() = nullptr;
  long applied = 0;
  std::vector<std::string> changed;
};
BlockCheck g_blockCheck;

std::vector<world_digest::PartDigest> PlaybackDigest() {
  const Inst3d* instance = Program_Replay_World.Instance();
  // Without an instance the list is empty, and CheckedReadBlock then finds nothing to compare.
  if (instance == nullptr) return {};
  return world_digest::DigestParts(world_digest::Subject{instance->world, instance});
}

bool CheckedReadBlock() {
  const std::vector<world_digest::PartDigest> before = PlaybackDigest();
  const bool read = g_blockCheck.readBlock();
  // A failed read is passed on to the caller, neither counted nor compared.
  if (!read) return false;
  ++g_blockCheck.applied;
  const std::vector<world_digest::PartDigest> after = PlaybackDigest();
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].hash != after[i].hash) {
      g_blockCheck.changed.push_back("block " + std::to_string(_Replay.currentBlock) + " " +
                                     before[i].name);
    }
  }
  return true;
}

}  // namespace

void PrepareReplayRun(const ReplayRunOptions& options) {
  // Counts and names left by an earlier run must not show up in this run's report.
  g_blockCheck = BlockCheck{};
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
    NetHooks hooks = GetNetHooks();
    // The reader in place is kept before the wrapper replaces it: CheckedReadBlock calls it and
    // FinishReplayRun puts it back.
    g_blockCheck.readBlock = hooks.readBlock;
    hooks.readBlock = CheckedReadBlock;
    SetNetHooks(hooks);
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

void ReportReplayRun(const ReplayRunOptions& options, std::FILE* out) {
  if (options.play.empty()) return;
  std::fprintf(out, "replay blocks applied at boundaries %ld, digest parts they changed:",
               g_blockCheck.applied);
  if (g_blockCheck.changed.empty()) std::fprintf(out, " none");
  for (const std::string& c : g_blockCheck.changed) std::fprintf(out, " [%s]", c.c_str());
  std::fprintf(out, "\n");
}

bool ReplayRecorded(const ReplayRunOptions& options) {
  return options.record.empty() || replay::IsReplayFile(options.record);
}

void FinishReplayRun() {
  // No reader is kept after a recording or a plain run, so there is no hook to restore.
  if (g_blockCheck.readBlock == nullptr) return;
  NetHooks hooks = GetNetHooks();
  // The hook goes back only while the wrapper is still installed; a reader set since then stays.
  if (hooks.readBlock == CheckedReadBlock) hooks.readBlock = g_blockCheck.readBlock;
  SetNetHooks(hooks);
  g_blockCheck = BlockCheck{};
}

}  // namespace simtool
