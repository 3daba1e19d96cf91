// The landscape tiles: decoding a stored mode-2 cell of many fields, and building its processed
// tile (points, fans, scatter and rim edges) at the finest level and a coarse one.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "landscape/tile_decoder.h"
#include "landscape/tile_files.h"
#include "landscape/tile_manager.h"
#include "support/tile_cells.h"

namespace {

std::vector<UByte> BenchCell() {
  const auto made = testsupport::WriteRandomPartition(4242, 300, landtile::AltMode::Word);
  return made.written.bytes;
}

void BM_DecodeModeTwoCell(benchmark::State& state) {
  const std::vector<UByte> cell = BenchCell();
  auto dec = std::make_unique<landtile::TileDecoder>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(dec->Decode(cell.data(), cell.size()));
  }
  if (dec->LastWasBad()) state.SkipWithError("the bench cell does not decode");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cell.size()));
}
BENCHMARK(BM_DecodeModeTwoCell);

void BM_BuildModeTwoCell(benchmark::State& state) {
  const std::vector<UByte> cell = BenchCell();
  auto dec = std::make_unique<landtile::TileDecoder>();
  const size_t n = dec->Decode(cell.data(), cell.size());
  const std::vector<UByte> decoded(dec->Output(), dec->Output() + n);
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        dec->Build(decoded.data(), decoded.size(), level, 200, 300, level == 0, false));
  }
  if (dec->LastWasBad()) state.SkipWithError("the bench tile does not build");
}
BENCHMARK(BM_BuildModeTwoCell)->Arg(0)->Arg(4);

// The tile files in memory: mode-2 cells every few cells among flat ones.
class BenchTileSource : public landtile::TileFileSource {
 public:
  explicit BenchTileSource(const landtile::TileFiles& files) : files_(files) {}
  std::vector<UByte> LoadDirectory(FileNum n) override {
    return n == landtile::FIL_TILE_ROW_DIR ? files_.rowDirectory : files_.columnDirectory;
  }
  ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) override {
    const auto& f = n == landtile::FIL_TILE_ROWS ? files_.rowFile : files_.columnFile;
    if (static_cast<size_t>(offset) + size > f.size()) return ReadResult::PastEnd;
    out.assign(f.begin() + offset, f.begin() + offset + size);
    return ReadResult::Ok;
  }

 private:
  const landtile::TileFiles& files_;
};

const landtile::TileFiles& BenchTileFiles() {
  static const landtile::TileFiles files = landtile::BuildTileFiles([](SLong col, SLong row) {
    if (col < 100 || col > 300 || row < 100 || row > 300) return std::vector<UByte>{};
    if ((col + row) % 5 == 0) {
      const auto made = testsupport::WriteRandomPartition(static_cast<uint32_t>(col * 512 + row),
                                                          40, landtile::AltMode::Word);
      if (made.written.ok) return made.written.bytes;
    }
    return landtile::WriteFlatCell(static_cast<UByte>(10 + (col + row) % 4));
  });
  return files;
}

// A recentre: the window moved to the viewer and all 37 rows read and copied into it.
void BM_RecentreThirtySevenRows(benchmark::State& state) {
  const landtile::TileFiles& files = BenchTileFiles();
  landtile::TileManager tm(std::make_unique<BenchTileSource>(files));
  landtile::StreamView view;
  view.z = 200 * 0x20000;
  SLong col = 150;
  for (auto _ : state) {
    col = col == 150 ? 250 : 150;  // a jump each time: nothing of the window is kept
    view.x = col * 0x20000;
    tm.Reset(view);
  }
  if (!tm.Streamer().Queue().empty()) state.SkipWithError("the window did not load");
}
BENCHMARK(BM_RecentreThirtySevenRows)->Unit(benchmark::kMillisecond);

}  // namespace
