// Replay blocks and frames against the 40 ms tick. Budget: a block written in 4 ms at 256
// aircraft, a frame in 5 us.
//
// - Worlds of 16, 64 and 256 aircraft (real aircraft records with their flight models, in the
//   world's aircraft list): `_Replay`'s WriteBlock over the program's world (the capture, the
//   snapshot records and the write, into /dev/null so that the disk is not timed), and ReadBlock
//   applying the block back into the same aircraft. Bytes per block beside each.
// - Quick mission 1 of the sample tree, recorded and played back as zarvenhold-sim --record and
//   --play do: the ticks that write or apply a block (512 and 1024) against the median tick, and
//   the bytes of its blocks.
// - One frame record written.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "net/replay.h"
#include "net/replay_file.h"
#include "net/replay_world.h"
#include "sample_tree.h"
#include "sim_options.h"
#include "sim_runner.h"
#include "support/temp_folder.h"
#include "world/item.h"

namespace {

// The header bytes of each block of a recording (the length field after "HEND" and the counts).
std::vector<SLong> BlockLengths(const std::vector<UByte>& file) {
  std::vector<SLong> lengths;
  const auto at = [&](size_t from, const char* tag) {
    for (size_t i = from; i + 4 <= file.size(); ++i) {
      if (std::memcmp(&file[i], tag, 4) == 0) return i;
    }
    return file.size();
  };
  for (size_t start = at(0, "HBEG"); start < file.size(); start = at(start + 4, "HBEG")) {
    const size_t end = at(start, "HEND");
    if (end + 14 > file.size()) break;
    SLong length = 0;
    for (int b = 3; b >= 0; --b) length = (length << 8) | file[end + 10 + static_cast<size_t>(b)];
    lengths.push_back(length);
    start = end;
  }
  return lengths;
}

// The extra seconds of the ticks that cross a block boundary (ticks 512 and 1024; a tick either
// side allowed for where the runner counts it) over the run's median tick.
double BoundaryTickCost(const std::vector<double>& ticks) {
  std::vector<double> sorted = ticks;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                   sorted.end());
  const double median = sorted[sorted.size() / 2];
  double extra = 0.0;
  for (size_t t : {size_t{511}, size_t{1023}}) {
    extra += std::max({ticks[t - 1], ticks[t], ticks[t + 1]}) - median;
  }
  return extra / 2;
}

// Quick mission 1 recorded for 1,100 ticks and played back: the ticks that write, and then
// read and apply, its second and third blocks against the median tick of each run.
// It runs first: it loads the sample tree's types and files through the program's own loader,
// which the hand-made worlds below (a type made in place, the file tables left as they are) do
// not leave as a fresh process has them.
void BM_Mission1Blocks(benchmark::State& state) {
  constexpr long kTicks = 1100;
  testsupport::TempFolder dir("zv_replay_bench");
  if (!mkdata::WriteSampleTree(dir.path()).ok) {
    state.SkipWithError("the sample tree could not be written");
    return;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  const std::string file = dir.File("replay.dat");
  double writeSeconds = 0.0;
  double readSeconds = 0.0;
  const auto run = [&](bool record, double& seconds) {
    simtool::SimOptions options;
    options.dataDir = dir.path();
    options.mission = 1;
    options.reportEvery = 0;
    options.ticks = kTicks;
    // Each recording starts a file of its own (the process's replay object would go on with the
    // last one's).
    if (record) std::remove(file.c_str());
    (record ? options.replay.record : options.replay.play) = file;
    std::vector<double> ticks;
    options.tickSeconds = &ticks;
    if (simtool::RunSim(options, sink, sink) != 0 || ticks.size() < static_cast<size_t>(kTicks)) {
      return false;
    }
    seconds = BoundaryTickCost(ticks);
    return true;
  };
  for (auto _ : state) {
    if (!run(true, writeSeconds) || !run(false, readSeconds)) {
      state.SkipWithError("the recorded battle or its playback did not run");
      break;
    }
  }
  std::fclose(sink);
  std::vector<UByte> bytes;
  if (replay::ReadWholeFile(file, bytes, 1u << 30)) {
    const std::vector<SLong> lengths = BlockLengths(bytes);
    if (!lengths.empty()) {
      state.counters["bytes_per_block"] = static_cast<double>(lengths.back());
      state.counters["blocks"] = static_cast<double>(lengths.size());
    }
  }
  state.counters["block_write_us"] = writeSeconds * 1e6;
  state.counters["block_read_apply_us"] = readSeconds * 1e6;
}
BENCHMARK(BM_Mission1Blocks)->Iterations(1)->Unit(benchmark::kMillisecond);

// n aircraft of one fighter type in the world's aircraft list, spread out and flying.
class AircraftWorld {
 public:
  explicit AircraftWorld(int n) : type_(benchsupport::MakeType(3, 25000, 1600000)) {
    for (int i = 0; i < n; ++i) {
      AirStruc& a = world_.AddCombatant(type_.get(), i, i % 2);
      a.World = {100000 + 5000 * i, 200000 + 300 * i, 300000 - 7000 * i};
      a.vel_ = 1000000 + 1000 * i;
      a.vel_x = 700000;
      a.vel_z = -700000;
      a.hdg = static_cast<Angles>(i * 997);
      a.sectorlink = item::NeverInSector();
      a.nextmobile = MobileItem::ACList;
      MobileItem::ACList = &a;
    }
  }
  ~AircraftWorld() {
    MobileItem::ACList = nullptr;
    MobileItem::MobileList = nullptr;
  }
  AircraftWorld(const AircraftWorld&) = delete;
  AircraftWorld& operator=(const AircraftWorld&) = delete;

 private:
  std::unique_ptr<ComplexPlaneInit> type_;
  benchsupport::CombatWorld world_;
};

// `_Replay`'s block write over the program's world, as a recording writes one every 512 frames.
void BM_WriteBlock(benchmark::State& state) {
  AircraftWorld world(static_cast<int>(state.range(0)));
  Replay replay;
  replay.SetWorld(&Program_Replay_World);
  replay.SetRecordName("/dev/null");
  if (!replay.OpenRecordLog()) {
    state.SkipWithError("/dev/null did not open");
    return;
  }
  for (auto _ : state) {
    if (!replay.WriteBlock()) {
      state.SkipWithError("the block was not written");
      break;
    }
  }
  replay.CloseRecordLog();
  replay::BlockData block;
  Program_Replay_World.CaptureBlock(block);
  replay::ByteOut out;
  replay::WriteBlock(block, Program_Replay_World.Items(), out);
  state.counters["bytes_per_block"] = static_cast<double>(out.Size());
}
BENCHMARK(BM_WriteBlock)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A block read and applied into the program's world, as a playback does at every boundary.
void BM_ReadBlockApplying(benchmark::State& state) {
  AircraftWorld world(static_cast<int>(state.range(0)));
  replay::BlockData block;
  Program_Replay_World.CaptureBlock(block);
  replay::ByteOut out;
  replay::WriteBlock(block, Program_Replay_World.Items(), out);
  for (auto _ : state) {
    replay::ByteIn in(out.bytes.data(), out.Size());
    replay::BlockData back;
    if (!replay::ReadBlock(in, back, Program_Replay_World.Items(), Program_Replay_World.TypeCount(),
                           false)) {
      state.SkipWithError("the block did not read back");
      break;
    }
    Program_Replay_World.ApplyBlock(back, false);
    benchmark::DoNotOptimize(back.clock);
  }
  state.counters["bytes_per_block"] = static_cast<double>(out.Size());
}
BENCHMARK(BM_ReadBlockApplying)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A frame into the record file, as the move cycle writes one a tick.
void BM_WriteFrame(benchmark::State& state) {
  testsupport::TempFolder dir;
  Replay replay;
  replay.SetFolders(dir.path(), dir.path());
  replay.startRequest = true;
  if (!replay.AfterFrame()) {
    state.SkipWithError("the recording did not start");
    return;
  }
  for (auto _ : state) {
    replay.ReplayFrame();
    replay.AfterFrame();
  }
  replay.StopRecording(true);
}
BENCHMARK(BM_WriteFrame)->Unit(benchmark::kNanosecond);

}  // namespace
