// The landscape tiles: decoding a stored mode-2 cell of many fields, and building its processed
// tile (points, fans, scatter and rim edges) at the finest level and a coarse one; and ground
// heights from cached processed tiles, a thousand queries at a time, against the 333 us of a
// move sub-cycle: on a dense random tile, and on a cell of the sample landscape served by the
// tile manager as the simulation asks.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_smoke.h"
#include "landscape/ground_query.h"
#include "landscape/tile_decoder.h"
#include "landscape/tile_files.h"
#include "landscape/tile_manager.h"
#include "sample_landscape.h"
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
    // The smoke run makes a ninth of the field cells: the random partitions are most of its time.
    const SLong every = benchsupport::SmokeRun() ? 45 : 5;
    if ((col + row) % every == 0) {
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

// A cache of one cell's processed tile, level 0, as the tile manager serves it.
std::vector<UByte>* bench_tile = nullptr;
const landtile::GroundIndex* bench_index = nullptr;
constexpr SLong kBenchColumn = 200, kBenchRow = 300;

bool BenchVisit(SLong column, SLong row, bool, GroundTileVisitor visit, void* context) {
  if (column != kBenchColumn || row != kBenchRow) return false;
  visit(bench_tile->data(), bench_tile->size(), bench_index, context);
  return true;
}

void BM_GroundLevelAtCached(benchmark::State& state) {
  const std::vector<UByte> cell = BenchCell();
  auto dec = std::make_unique<landtile::TileDecoder>();
  const size_t n = dec->Decode(cell.data(), cell.size());
  const std::vector<UByte> decoded(dec->Output(), dec->Output() + n);
  const size_t m =
      dec->Build(decoded.data(), decoded.size(), 0, kBenchColumn, kBenchRow, false, false);
  std::vector<UByte> tile(dec->Output(), dec->Output() + m);
  bench_tile = &tile;
  // Argument 1: the tile's ground index, as the tile cache keeps it; 0: the whole walk.
  landtile::GroundIndex index;
  if (state.range(0) != 0 && !landtile::BuildGroundIndex(tile.data(), tile.size(), index)) {
    state.SkipWithError("the tile has no index");
    return;
  }
  bench_index = state.range(0) != 0 ? &index : nullptr;
  GroundTileSource source;
  source.visitTile = &BenchVisit;
  SetGroundTileSource(source);
  // A thousand points spread over the cell, low askers (every query walks the triangles).
  std::vector<Coords3D> points;
  for (SLong i = 0; i < 1000; ++i) {
    points.push_back({(kBenchColumn << 17) + (i * 7919) % 0x20000, 500,
                      (kBenchRow << 17) + (i * 104729) % 0x20000});
  }
  SLong found = 0;
  for (auto _ : state) {
    for (const Coords3D& p : points) found += GroundLevelAt(p, nullptr, false) != 0 ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  if (found == 0) state.SkipWithError("no query found ground");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
  // The walk's length: the tile's triangles.
  landtile::AltPointsHdr hdr;
  if (hdr.Read(tile.data(), tile.size())) {
    const size_t drawAt = landtile::kAltPointsHdrSize + landtile::kPointDefSize * hdr.vertexCount;
    if (drawAt + landtile::kProcessedDrawHdrSize <= tile.size()) {
      state.counters["triangles"] =
          landtile::ProcessedDrawHdr::Read(tile.data() + drawAt).triangleCount;
    }
  }
  SetGroundTileSource(GroundTileSource{});
  bench_tile = nullptr;
  bench_index = nullptr;
}
BENCHMARK(BM_GroundLevelAtCached)->Arg(0)->Arg(1);

// The South Downs cell under their highest crest: a mode-2 cell of fields, forest and downland
// with rising ground. The tile manager reads it once, then answers from its cache.
void BM_GroundLevelAtSampleCell(benchmark::State& state) {
  landtile::TileManager tm(mkdata::SampleTileSource());
  const mkdata::WorldPoint crest = mkdata::Project(mkdata::GeoPoint{-0.60, 50.92});
  const SLong column = static_cast<SLong>(crest.x) >> 17;
  const SLong row = static_cast<SLong>(crest.z) >> 17;
  std::vector<Coords3D> points;
  for (SLong i = 0; i < 1000; ++i) {
    points.push_back(
        {(column << 17) + (i * 7919) % 0x20000, 500, (row << 17) + (i * 104729) % 0x20000});
  }
  SLong found = 0;
  for (auto _ : state) {
    for (const Coords3D& p : points) found += GroundLevelAt(p, nullptr, true) > 1 ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  if (found == 0) state.SkipWithError("no query found raised ground");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
  int match = 0;
  const landtile::TileData tile = tm.ProcessedCache().Find(column, row, 0, match);
  landtile::AltPointsHdr hdr;
  if (match == 2 && hdr.Read(tile.data, tile.size)) {
    const size_t drawAt = landtile::kAltPointsHdrSize + landtile::kPointDefSize * hdr.vertexCount;
    if (drawAt + landtile::kProcessedDrawHdrSize <= tile.size) {
      state.counters["triangles"] =
          landtile::ProcessedDrawHdr::Read(tile.data + drawAt).triangleCount;
    }
  }
}
BENCHMARK(BM_GroundLevelAtSampleCell);

}  // namespace
