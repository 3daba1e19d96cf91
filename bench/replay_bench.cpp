// Replay blocks and frames against the 40 ms tick: a block written and read back (applied) with
// the item sections of 16, 64 and 256 aircraft, and one frame record written. Budget: a block in
// 4 ms at 256 aircraft, a frame in 5 us.
//
// The aircraft states here are opaque records of the aircraft state's size without a full flight
// model (aircraft record, position record, model value: 223 bytes), written and read as the
// world's item sections do; the world's own records take their place when they are built.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "net/replay.h"
#include "net/replay_file.h"
#include "support/temp_folder.h"

namespace {

constexpr size_t kAircraftStateBytes = 179 + 40 + 4;

class OpaqueAircraft : public replay::ItemSections {
 public:
  explicit OpaqueAircraft(size_t n) : states(n * kAircraftStateBytes, 0x5A) {}
  void Write(replay::ByteOut& out) override { out.Bytes(states.data(), states.size()); }
  bool Read(replay::ByteIn& in, bool) override { return in.Read(states.data(), states.size()); }
  std::vector<UByte> states;
};

replay::BlockData WorldBlock(size_t aircraft) {
  replay::BlockData b;
  for (size_t i = 0; i < aircraft && i < 128; ++i) {
    b.knownAircraft.push_back({static_cast<SLong>(i), static_cast<UWord>(256 + i)});
  }
  b.typeCounters.resize(40);
  for (size_t i = 0; i < aircraft; ++i) {
    b.animation[0].push_back({static_cast<UWord>(256 + i), {{143, 1}, {145, 2}}});
    b.liveList.push_back(static_cast<UWord>(256 + i));
  }
  b.section3d.assign(6 + 22 * 16, 0);
  return b;
}

void BM_WriteBlock(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  OpaqueAircraft items(n);
  replay::BlockData block = WorldBlock(n);
  size_t bytes = 0;
  for (auto _ : state) {
    replay::ByteOut out;
    out.bytes.reserve(1 << 20);
    replay::WriteBlock(block, items, out);
    bytes = out.Size();
    benchmark::DoNotOptimize(out.bytes.data());
  }
  state.counters["bytes_per_block"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteBlock)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_ReadBlockApplying(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  OpaqueAircraft items(n);
  replay::BlockData block = WorldBlock(n);
  replay::ByteOut out;
  replay::WriteBlock(block, items, out);
  ReplayWorld world;
  for (auto _ : state) {
    replay::ByteIn in(out.bytes.data(), out.Size());
    replay::BlockData back;
    const bool ok = replay::ReadBlock(in, back, items, 40, false);
    world.ApplyBlock(back, false);
    benchmark::DoNotOptimize(ok);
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
