// The landscape tiles: decoding a stored mode-2 cell of many fields, and building its processed
// tile (points, fans, scatter and rim edges) at the finest level and a coarse one.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "landscape/tile_decoder.h"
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

}  // namespace
