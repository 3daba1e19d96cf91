#include "landscape/tile_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "landscape/ground_query.h"
#include "landscape/tile_files.h"
#include "support/file_test_tree.h"
#include "support/tile_cells.h"

namespace {

using namespace landtile;

constexpr SLong kCell = 0x20000;

// Cells present over columns and rows 60..260 (so windows cross blocks of 64 both ways); a
// few carry altitudes so that cells differ in length.
std::vector<UByte> TmCell(SLong col, SLong row) {
  if (col < 60 || col > 260 || row < 60 || row > 260) return {};
  if ((col * 7 + row) % 11 == 0) {
    WrittenCell w = WriteCell(testsupport::RandomPartitionCell(
        static_cast<uint32_t>(col * 1000 + row), 5, AltMode::Word));
    if (w.ok) return w.bytes;
  }
  return WriteFlatCell(static_cast<UByte>((col + 3 * row) % 19));
}

const TileFiles& TmFiles() {
  static const TileFiles files = BuildTileFiles(TmCell);
  return files;
}

// The tile files in memory, counting reads; it can fail the next reads or cut a file short.
class CountingSource : public TileFileSource {
 public:
  explicit CountingSource(TileFiles files) : files_(std::move(files)) {}
  std::vector<UByte> LoadDirectory(FileNum n) override {
    return n == FIL_TILE_ROW_DIR ? files_.rowDirectory : files_.columnDirectory;
  }
  ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) override {
    ++reads[n == FIL_TILE_ROWS ? 0 : 1];
    largestRead = std::max<size_t>(largestRead, size);
    if (failNext > 0) {
      --failNext;
      return ReadResult::Failed;
    }
    const std::vector<UByte>& f = n == FIL_TILE_ROWS ? files_.rowFile : files_.columnFile;
    if (static_cast<size_t>(offset) + size > f.size()) return ReadResult::PastEnd;
    out.assign(f.begin() + offset, f.begin() + offset + size);
    return ReadResult::Ok;
  }
  TileFiles files_;
  int reads[2] = {0, 0};
  size_t largestRead = 0;
  int failNext = 0;
};

StreamView ViewAt(SLong col, SLong row, UWord heading) {
  StreamView v;
  v.x = col * kCell + 0x8000;
  v.z = row * kCell + 0x8000;
  v.heading = heading;
  return v;
}

constexpr UWord kNorth = 0;
constexpr UWord kEast = 0x4000;

// The ground of cell (col, row) of TmCell at a point, worked out from the stored cell alone.
struct TmGround {
  SLong height = 0;
  UByte surface = 0;
};
TmGround TmGroundAt(SLong x, SLong y, SLong z) {
  const SLong col = x >> 17, row = z >> 17;
  const std::vector<UByte> stored = TmCell(col, row);
  TileDecoder dec;
  const size_t n = dec.Decode(stored.data(), stored.size());
  const std::vector<UByte> decoded(dec.Output(), dec.Output() + n);
  const size_t p = dec.Build(decoded.data(), decoded.size(), 0, col, row, false, false);
  TmGround g;
  g.height =
      HeightInTile(dec.Output(), p, x, y, z, g.surface, TLX_Values.ENABLE_TOWN_AND_FOREST_RAISES);
  return g;
}

// The frame's drawing flag, set for one scope.
struct TmDrawing {
  TmDrawing() { Draw_3d.drawing = true; }
  ~TmDrawing() { Draw_3d.drawing = false; }
};

class TileManagerTest : public ::testing::Test {
 protected:
  void Make(TileFiles files = TmFiles()) {
    auto src = std::make_unique<CountingSource>(std::move(files));
    source_ = src.get();
    tm_ = std::make_unique<TileManager>(std::move(src));
  }
  // Every cell of the window holds its stored bytes.
  void ExpectWindowLoaded() {
    const TileStreamer& s = tm_->Streamer();
    const SLong c0 = s.WestEdge() >> 17;
    const SLong r0 = s.NorthEdge() >> 17;
    for (int r = 0; r < kWindowCells; ++r)
      for (int c = 0; c < kWindowCells; ++c) {
        const TileData d = s.Cell(c0 + c, r0 - r);
        const std::vector<UByte> want = TmCell(c0 + c, r0 - r);
        ASSERT_NE(d.data, nullptr) << "col " << c0 + c << " row " << r0 - r;
        EXPECT_EQ(std::vector<UByte>(d.data, d.data + d.size), want)
            << "col " << c0 + c << " row " << r0 - r;
      }
  }
  void StreamUntilComplete(const StreamView& v) {
    for (int i = 0; i < 200 && !tm_->Stream(v); ++i) {
    }
  }
  CountingSource* source_ = nullptr;
  std::unique_ptr<TileManager> tm_;
};

TEST_F(TileManagerTest, ResetCentresTheWindowAndLoadsItWhole) {
  Make();
  tm_->Reset(ViewAt(150, 140, kNorth));
  const TileStreamer& s = tm_->Streamer();
  EXPECT_EQ(s.WestEdge(), (150 - 18) * kCell);
  EXPECT_EQ(s.NorthEdge(), (140 + 18) * kCell);
  EXPECT_TRUE(s.Queue().empty());
  // Columns 132..168 lie within one block of 64 (128..191): one read of the row file a row.
  EXPECT_EQ(source_->reads[0], 37);
  EXPECT_EQ(source_->reads[1], 0);
  ExpectWindowLoaded();
  EXPECT_TRUE(tm_->Stream(ViewAt(150, 140, kNorth)));
}

TEST_F(TileManagerTest, AStraddlingWindowReadsTwoRunsARow) {
  Make();
  // Columns 110..146 lie across the block boundary at 128.
  tm_->Reset(ViewAt(128, 100, kNorth));
  EXPECT_EQ(source_->reads[0], 74);
  ExpectWindowLoaded();
}

TEST_F(TileManagerTest, EastScrollsAColumnFromTheColumnFileAndTurningNorthRecentres) {
  Make();
  tm_->Reset(ViewAt(150, 100, kEast));
  EXPECT_EQ(tm_->Streamer().Mode(), 1);
  const int rowReads = source_->reads[0];
  for (SLong col = 151; col <= 155; ++col) {
    const int before = source_->reads[1];
    const StreamView v = ViewAt(col, 100, kEast);
    EXPECT_FALSE(tm_->Stream(v));                   // scrolls and queues the new column
    ASSERT_EQ(tm_->Streamer().Queue().size(), 1u);  // rows 118..82 lie within 64..127
    EXPECT_EQ(tm_->Streamer().Queue().front().file, FIL_TILE_COLUMNS);
    EXPECT_TRUE(tm_->Stream(v));  // reads it
    EXPECT_EQ(source_->reads[1], before + 1);
    EXPECT_EQ(tm_->Streamer().WestEdge(), (col - 18) * kCell);
  }
  EXPECT_EQ(source_->reads[0], rowReads);
  ExpectWindowLoaded();

  // Turning north: one cell on the viewer is still in the window's centre; at the next the
  // direction differs from the mode, so the window recentres and queues every row from the row
  // file.
  EXPECT_TRUE(tm_->Stream(ViewAt(155, 101, kNorth)));
  const StreamView north = ViewAt(155, 102, kNorth);
  EXPECT_FALSE(tm_->Stream(north));
  EXPECT_EQ(tm_->Streamer().Mode(), 0);
  EXPECT_EQ(tm_->Streamer().Queue().size(), 37u);
  for (const auto& r : tm_->Streamer().Queue()) EXPECT_EQ(r.file, FIL_TILE_ROWS);
  StreamUntilComplete(north);
  ExpectWindowLoaded();
}

TEST_F(TileManagerTest, AColumnAcrossABlockOfRowsReadsBothRuns) {
  Make();
  tm_->Reset(ViewAt(150, 128, kEast));  // rows 146..110 cross the boundary at 128
  EXPECT_FALSE(tm_->Stream(ViewAt(151, 128, kEast)));
  ASSERT_EQ(tm_->Streamer().Queue().size(), 2u);
  EXPECT_EQ(tm_->Streamer().Queue()[0].first, 63 - (146 & 63));
  EXPECT_EQ(tm_->Streamer().Queue()[0].count, 146 - 128 + 1);
  EXPECT_EQ(tm_->Streamer().Queue()[1].first, 0);
  EXPECT_EQ(tm_->Streamer().Queue()[1].count, 37 - 19);
  StreamUntilComplete(ViewAt(151, 128, kEast));
  ExpectWindowLoaded();
}

TEST_F(TileManagerTest, AcceleratedMapRestsAndAcceleratedLoadsTheQueueAtOnce) {
  Make();
  tm_->Reset(ViewAt(150, 100, kEast));
  StreamView v = ViewAt(152, 100, kEast);
  v.accelerated = true;
  v.mapMode = true;
  const int reads = source_->reads[1];
  EXPECT_TRUE(tm_->Stream(v));
  EXPECT_EQ(source_->reads[1], reads);
  v.mapMode = false;
  EXPECT_TRUE(tm_->Stream(v));  // scrolls and reads in the same pass
  EXPECT_EQ(source_->reads[1], reads + 1);
}

TEST_F(TileManagerTest, FailedReadsAreRetriedAndRunsPastTheEndDropped) {
  Make();
  tm_->Reset(ViewAt(150, 100, kEast));
  source_->failNext = 3;
  const StreamView v = ViewAt(151, 100, kEast);
  EXPECT_FALSE(tm_->Stream(v));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(tm_->Stream(v));
    EXPECT_EQ(tm_->Streamer().Queue().size(), 1u);
  }
  EXPECT_TRUE(tm_->Stream(v));
  ExpectWindowLoaded();

  // A column file cut short: the run past its end is given up at once, with one warning,
  // instead of being read again on every pass.
  TileFiles cut = TmFiles();
  TileDirectory cols;
  cols.Parse(cut.columnDirectory.data(), cut.columnDirectory.size());
  const DirEntry& run = cols.Entry(ColumnDirIndex(231 + 18, 100));
  ASSERT_TRUE(run.Present());
  cut.columnFile.resize(static_cast<size_t>(run.offset) + 10);
  Make(cut);
  tm_->Reset(ViewAt(230, 100, kEast));
  const StreamView far = ViewAt(231, 100, kEast);
  EXPECT_FALSE(tm_->Stream(far));
  EXPECT_TRUE(tm_->Stream(far));
  EXPECT_EQ(tm_->Streamer().DroppedRuns(), 1);
  EXPECT_NE(std::string(DebugLog::Text()).find("past its end"), std::string::npos);
  EXPECT_EQ(tm_->Streamer().Warnings(), 1);
  EXPECT_TRUE(tm_->Stream(far));
  // The cells of the dropped column read as the empty tile.
  const TileData d = tm_->GetDecodedTile((231 + 18) * kCell, 100 * kCell);
  EXPECT_EQ(d.data, EmptyTile().data);
}

// A damaged directory may give a run any size below 0x10000000 inside a large file: no more than
// a run can hold (64 cells of 4096 bytes) is read.
TEST_F(TileManagerTest, ARunIsReadNoLongerThanItsCellsCanBe) {
  TileFiles files = TmFiles();
  const int entry = RowDirIndex(150, 100);
  const size_t at = static_cast<size_t>(entry) * kDirectoryEntrySize;
  const ULong offset = static_cast<ULong>(files.rowDirectory[at]) |
                       static_cast<ULong>(files.rowDirectory[at + 1]) << 8 |
                       static_cast<ULong>(files.rowDirectory[at + 2]) << 16 |
                       static_cast<ULong>(files.rowDirectory[at + 3]) << 24;
  constexpr ULong kClaimed = 8 << 20;
  for (int i = 0; i < 4; ++i)
    files.rowDirectory[at + 4 + i] = static_cast<UByte>(kClaimed >> (8 * i));
  files.rowFile.resize(std::max<size_t>(files.rowFile.size(), offset + kClaimed));
  Make(files);
  tm_->Reset(ViewAt(150, 100, kNorth));
  EXPECT_LE(source_->largestRead, static_cast<size_t>(kRunCells * kStoredCellMax));
  ExpectWindowLoaded();
}

TEST_F(TileManagerTest, DecodedTilesComeFromTheWindowOrAreEmpty) {
  Make();
  tm_->Reset(ViewAt(150, 140, kNorth));
  const SLong x = 147 * kCell + 5;
  const SLong z = 143 * kCell + 5;
  const TileData d = tm_->GetDecodedTile(x, z);
  TileDecoder dec;
  const std::vector<UByte> stored = TmCell(147, 143);
  const size_t n = dec.Decode(stored.data(), stored.size());
  EXPECT_EQ(std::vector<UByte>(d.data, d.data + d.size),
            std::vector<UByte>(dec.Output(), dec.Output() + n));
  EXPECT_EQ(tm_->GetDecodedTile(x + 100, z + 100).data, d.data);  // cached
  EXPECT_EQ(tm_->DecodedCache().Entries(), 1);
  // Outside the window.
  const TileData out = tm_->GetDecodedTile((150 + 19) * kCell, z);
  EXPECT_EQ(out.data, EmptyTile().data);
  EXPECT_EQ(out.size, kAltPointsHdrSize);
  EXPECT_EQ(tm_->GetDecodedTile(-5, z).data, EmptyTile().data);
  EXPECT_EQ(tm_->DecodedCache().Entries(), 1);
}

TEST_F(TileManagerTest, ProcessedTilesBuildFiveAPassThenUseTheNearestLevel) {
  Make();
  tm_->Reset(ViewAt(150, 140, kNorth));
  auto build = [&](SLong col, int level) {
    const TileData src = tm_->GetDecodedTile(col * kCell, 140 * kCell);
    return tm_->GetProcessedTile(col * kCell, 140 * kCell, level, false, src);
  };
  const TileData level1 = build(150, 1);
  EXPECT_EQ(tm_->BuildCounter(), 1);
  EXPECT_EQ(build(150, 1).data, level1.data);  // exact: no build
  EXPECT_EQ(tm_->BuildCounter(), 1);
  const TileData level3 = build(150, 3);  // fewer than 5 built: builds level 3
  EXPECT_NE(level3.data, level1.data);
  EXPECT_EQ(tm_->BuildCounter(), 2);
  for (SLong col = 151; col <= 153; ++col) build(col, 0);
  EXPECT_EQ(tm_->BuildCounter(), 5);
  EXPECT_EQ(build(150, 2).data, level1.data);  // nearest, first found on a tie
  EXPECT_EQ(build(150, 4).data, level3.data);
  EXPECT_EQ(tm_->BuildCounter(), 5);
  build(154, 2);  // no level of that cell: built whatever the counter
  EXPECT_EQ(tm_->BuildCounter(), 6);
  tm_->ResetBuildCounter();
  EXPECT_NE(build(150, 2).data, level1.data);
}

TEST(TileCacheTest, AFullHeapEvictsTheOldestAndItsEntry) {
  TileCache cache(100, 1024);
  std::vector<UByte> tile(300);
  for (int i = 0; i < 3; ++i) {
    std::fill(tile.begin(), tile.end(), static_cast<UByte>(i + 1));
    ASSERT_NE(cache.Insert(10 + i, 20, 0, tile.data(), tile.size()).data, nullptr);
  }
  std::fill(tile.begin(), tile.end(), 9);
  const TileData fourth = cache.Insert(13, 20, 0, tile.data(), tile.size());
  ASSERT_NE(fourth.data, nullptr);
  int match = 0;
  cache.Find(10, 20, 0, match);
  EXPECT_EQ(match, 0);  // the oldest went
  EXPECT_EQ(cache.Evictions(), 1);
  for (int i = 1; i < 3; ++i) {
    const TileData d = cache.Find(10 + i, 20, 0, match);
    ASSERT_EQ(match, 2);
    EXPECT_EQ(d.data[0], i + 1);
    EXPECT_EQ(d.data[299], i + 1);
  }
  EXPECT_EQ(cache.Find(13, 20, 0, match).data[0], 9);
  EXPECT_EQ(cache.Entries(), 3);
}

TEST(TileCacheTest, AFullPoolGivesUpTheOldestTile) {
  TileCache cache(2, 1 << 20);
  const UByte a[4] = {1, 1, 1, 1}, b[4] = {2, 2, 2, 2}, c[4] = {3, 3, 3, 3};
  cache.Insert(1, 1, 0, a, 4);
  cache.Insert(2, 1, 0, b, 4);
  const TileData third = cache.Insert(3, 1, 0, c, 4);
  ASSERT_NE(third.data, nullptr);
  int match = 0;
  cache.Find(1, 1, 0, match);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(cache.Find(2, 1, 0, match).data[0], 2);
  EXPECT_EQ(cache.Find(3, 1, 0, match).data[0], 3);
  EXPECT_EQ(cache.Entries(), 2);
}

// A tile's ground index lives with its entry: a tile that takes over the entry of an evicted one
// is filed afresh, never answered from the old tile's index.
TEST(TileCacheTest, AGroundIndexGoesWithItsTile) {
  auto processed = [](uint32_t seed, int steps) {
    const testsupport::WrittenPartition w =
        testsupport::WriteRandomPartition(seed, steps, AltMode::Word);
    EXPECT_TRUE(w.written.ok);
    auto dec = std::make_unique<TileDecoder>();
    const size_t n = dec->Decode(w.written.bytes.data(), w.written.bytes.size());
    const std::vector<UByte> decoded(dec->Output(), dec->Output() + n);
    const size_t m = dec->Build(decoded.data(), decoded.size(), 0, 1, 1, false, false);
    return std::vector<UByte>(dec->Output(), dec->Output() + m);
  };
  const std::vector<UByte> a = processed(5, 2), b = processed(77, 40);
  TileCache cache(1, 1 << 20);
  cache.Insert(1, 1, 0, a.data(), a.size());
  int match = 0;
  const int first = cache.FindEntry(1, 1, 0, match);
  const GroundIndex* ia = cache.GroundIndexOf(first);
  ASSERT_NE(ia, nullptr);
  const size_t aTriangles = ia->triangles.size();
  EXPECT_EQ(cache.GroundIndexOf(first), ia);  // filed once
  cache.Insert(2, 1, 0, b.data(), b.size());
  const int second = cache.FindEntry(2, 1, 0, match);
  ASSERT_EQ(second, first);
  const GroundIndex* ib = cache.GroundIndexOf(second);
  ASSERT_NE(ib, nullptr);
  GroundIndex fresh;
  ASSERT_TRUE(BuildGroundIndex(b.data(), b.size(), fresh));
  EXPECT_EQ(ib->triangles.size(), fresh.triangles.size());
  EXPECT_NE(ib->triangles.size(), aTriangles);
  // A damaged tile has no index; its queries walk the whole tile.
  const UByte damaged[8] = {200, 0, 0, 0, 0, 0, 0, 0};
  cache.Insert(3, 1, 0, damaged, sizeof damaged);
  EXPECT_EQ(cache.GroundIndexOf(cache.FindEntry(3, 1, 0, match)), nullptr);
}

TEST(TileCacheTest, NearestLevelAndRingWrap) {
  TileCache cache(64, 1000);
  std::vector<UByte> t(200);
  // Levels 1 and 5 of one cell; a tie at 3 goes to the first inserted.
  t[0] = 1;
  cache.Insert(7, 7, 1, t.data(), t.size());
  t[0] = 5;
  cache.Insert(7, 7, 5, t.data(), t.size());
  int match = 0;
  EXPECT_EQ(cache.Find(7, 7, 3, match).data[0], 1);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(cache.Find(7, 7, 4, match).data[0], 5);
  // Many more tiles than fit: the heap wraps and only the newest stay, each intact.
  for (int i = 0; i < 40; ++i) {
    std::fill(t.begin(), t.end(), static_cast<UByte>(i));
    cache.Insert(i, 9, 0, t.data(), 150 + (i % 5) * 10);
  }
  for (int i = 36; i < 40; ++i) {
    const TileData d = cache.Find(i, 9, 0, match);
    ASSERT_EQ(match, 2) << i;
    EXPECT_EQ(d.size, static_cast<size_t>(150 + (i % 5) * 10));
    EXPECT_EQ(d.data[d.size - 1], i);
  }
  cache.Find(7, 7, 1, match);
  EXPECT_EQ(match, 0);
  EXPECT_LE(cache.Entries(), 5);
  EXPECT_EQ(cache.Insert(1, 1, 0, t.data(), 2000).data, nullptr);  // never fits
}

TEST(TilePoolTest, TakesTheFirstFreeEntryFromTheLowWaterMark) {
  TilePool pool(40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(pool.Allocate(), i);
  EXPECT_EQ(pool.Allocate(), -1);
  pool.Release(33);
  pool.Release(5);
  EXPECT_EQ(pool.Allocate(), 5);
  EXPECT_EQ(pool.Allocate(), 33);
  EXPECT_EQ(pool.Allocate(), -1);
  pool.Release(40);  // out of range: ignored
  EXPECT_EQ(pool.Used(), 40);
}

// The draw thread streams and builds while the timer thread asks for tiles (a replay or map
// frame): one lock keeps the caches, the window and the copies whole.
TEST_F(TileManagerTest, TwoThreadsShareTheCaches) {
  Make();
  tm_->Reset(ViewAt(150, 140, kEast));
  std::atomic<int> bad{0};
  std::atomic<int> checked{0};
  std::thread timer([&] {
    TileDecoder dec;
    for (int i = 0; i < 600; ++i) {
      const SLong col = 150 + i % 25;
      const SLong row = 130 + (i / 25) % 20;
      const std::vector<UByte> got = tm_->DecodedTileCopy(col * kCell, row * kCell);
      const std::vector<UByte> stored = TmCell(col, row);
      const size_t n = dec.Decode(stored.data(), stored.size());
      const std::vector<UByte> want(dec.Output(), dec.Output() + n);
      const std::vector<UByte> empty(kAltPointsHdrSize, 0);
      if (got == want)
        ++checked;
      else if (got != empty)  // not in the window (yet)
        ++bad;
    }
  });
  for (int i = 0; i < 300; ++i) {
    const SLong col = 150 + i / 30;
    StreamUntilComplete(ViewAt(col, 140, kEast));
    const SLong x = (col + i % 9) * kCell;
    const TileData src = tm_->GetDecodedTile(x, (131 + i % 17) * kCell);
    tm_->GetProcessedTile(x, (131 + i % 17) * kCell, i % 4, i % 2 == 0, src);
    tm_->ResetBuildCounter();
  }
  timer.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(checked.load(), 0);
}

// ---- The ground queries' tiles ----

TEST_F(TileManagerTest, AQueryOutsideTheWindowReadsItsCellFromTheRowFile) {
  Make();
  tm_->Reset(ViewAt(100, 100, kNorth));
  const int rowReads = source_->reads[0];
  // Cells far outside the window: (200, 140) holds altitudes, (200, 146) is flat.
  const SLong cx = 200 * kCell + 0x5123, cz = 140 * kCell + 0x1A07;
  for (const SLong z : {cz, 146 * kCell + 0x1A07}) {
    const TmGround want = TmGroundAt(cx, 0, z);
    ASSERT_NE(want.height, 0) << z;
    UByte surface = 0xEE;
    EXPECT_EQ(GroundLevelAt({cx, 0, z}, &surface, true), want.height) << z;
    EXPECT_EQ(surface, want.surface) << z;
  }
  EXPECT_EQ(source_->reads[0], rowReads + 2);
  // A neighbour in the run read last comes from the bytes held; the cells stay cached at
  // level 0 and answer without loading.
  const SLong x = 201 * kCell + 0x100, z = 146 * kCell + 0x100;
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), TmGroundAt(x, 0, z).height);
  EXPECT_EQ(source_->reads[0], rowReads + 2);
  int match = 0;
  tm_->ProcessedCache().Find(200, 140, 0, match);
  EXPECT_EQ(match, 2);
  EXPECT_EQ(GroundQuery::CachedGroundLevel({cx, 0, cz}), TmGroundAt(cx, 0, cz).height);
  EXPECT_EQ(GroundLevelAt({cx + 0x40, 0, cz}, nullptr, true), TmGroundAt(cx + 0x40, 0, cz).height);
  EXPECT_EQ(source_->reads[0], rowReads + 2);

  // Without load an uncached cell has no ground, and keeps the caller's surface.
  UByte surface = 0xEE;
  EXPECT_EQ(GroundLevelAt({230 * kCell, 0, 230 * kCell}, &surface, false), 0);
  EXPECT_EQ(surface, 0xEE);
  // A cell the files do not hold: no read, no ground.
  EXPECT_EQ(GroundLevelAt({300 * kCell, 0, 300 * kCell}, &surface, true), 0);
  EXPECT_EQ(surface, 0xEE);
  EXPECT_EQ(source_->reads[0], rowReads + 2);
  // A failed read is tried again by the next query.
  source_->failNext = 1;
  const SLong fx = 240 * kCell + 99, fz = 250 * kCell + 99;
  EXPECT_EQ(GroundLevelAt({fx, 0, fz}, nullptr, true), 0);
  EXPECT_EQ(GroundLevelAt({fx, 0, fz}, nullptr, true), TmGroundAt(fx, 0, fz).height);
  EXPECT_EQ(source_->reads[0], rowReads + 4);
}

TEST_F(TileManagerTest, AQueryInsideTheWindowBuildsFromTheStreamedCell) {
  Make();
  tm_->Reset(ViewAt(150, 140, kNorth));
  const int reads = source_->reads[0] + source_->reads[1];
  const SLong x = 147 * kCell + 0x7777, z = 143 * kCell + 0x3333;
  // Not built yet: nothing without load.
  EXPECT_EQ(GroundQuery::CachedGroundLevel({x, 0, z}), 0);
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), TmGroundAt(x, 0, z).height);
  EXPECT_EQ(source_->reads[0] + source_->reads[1], reads);
  // The decoded tile it made is the frame's too.
  EXPECT_EQ(tm_->DecodedCache().Entries(), 1);
  EXPECT_EQ(tm_->GetDecodedTile(x, z).data, tm_->GetDecodedTile(x + 1, z + 1).data);
  EXPECT_EQ(tm_->DecodedCache().Entries(), 1);
}

TEST_F(TileManagerTest, WhileAFrameDrawsQueriesDoNotLoad) {
  Make();
  tm_->Reset(ViewAt(100, 100, kNorth));
  const SLong x = 200 * kCell + 0x5123, z = 140 * kCell + 0x1A07;
  const SLong y = 201 * kCell, w = 141 * kCell;
  const int reads = source_->reads[0];
  GroundLevelAt({y, 0, w}, nullptr, true);  // cached before the frame
  {
    const TmDrawing drawing;
    EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), 0);
    EXPECT_EQ(source_->reads[0], reads + 1);
    EXPECT_EQ(GroundLevelAt({y, 0, w}, nullptr, true), TmGroundAt(y, 0, w).height);
  }
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), TmGroundAt(x, 0, z).height);
}

TEST_F(TileManagerTest, TheLastManagerAnswersUntilItGoes) {
  Make();
  const SLong x = 200 * kCell + 0x5123, z = 140 * kCell + 0x1A07;
  const SLong want = TmGroundAt(x, 0, z).height;
  // No window at all: the query reads the cell itself.
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), want);
  {
    TileManager other(std::make_unique<CountingSource>(TileFiles{}));
    EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), 0);
  }
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), 0);
  Make();
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), want);
  tm_.reset();
  EXPECT_EQ(GroundLevelAt({x, 0, z}, nullptr, true), 0);
}

TEST_F(TileManagerTest, TheTimerThreadQueriesWhileTheFrameStreams) {
  Make();
  tm_->Reset(ViewAt(150, 140, kEast));
  std::atomic<int> wrong{0};
  std::thread timer([&] {
    for (int i = 0; i < 400; ++i) {
      const SLong x = (140 + i % 40) * kCell + 0x1234 * (i % 7);
      const SLong z = (120 + (i / 40) % 30) * kCell + 0x777 * (i % 5);
      if (i % 3 == 0) {
        // From the cache only: whatever level the frame left there.
        GroundQuery::CachedGroundLevel({x, 0, z});
      } else if (GroundLevelAt({x, 0, z}, nullptr, true) != TmGroundAt(x, 0, z).height) {
        ++wrong;
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    const SLong col = 150 + i / 30;
    StreamUntilComplete(ViewAt(col, 140, kEast));
    const SLong x = (col + i % 9) * kCell;
    const TileData src = tm_->GetDecodedTile(x, (131 + i % 17) * kCell);
    tm_->GetProcessedTile(x, (131 + i % 17) * kCell, i % 4, i % 2 == 0, src);
    tm_->ResetBuildCounter();
  }
  timer.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The file manager's layer: directories from file blocks, runs through the area files in
// chunks the area buffer holds, and a run past the file's end told apart from a failed read.
class FileManTileSourceTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    Write("ROOTS.DIR", "7 7 .\n140 7 land\n");
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    Write("land/DIR.DIR", "DIR.DIR ROWS.BIN COLS.BIN ROWDIR.BIN COLDIR.BIN\n");
  }
  void WriteFiles(const TileFiles& f) {
    auto str = [](const std::vector<UByte>& v) { return std::string(v.begin(), v.end()); };
    Write("land/ROWS.BIN", str(f.rowFile));
    Write("land/COLS.BIN", str(f.columnFile));
    Write("land/ROWDIR.BIN", str(f.rowDirectory));
    Write("land/COLDIR.BIN", str(f.columnDirectory));
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
};

TEST_F(FileManTileSourceTest, StreamsTheWindowFromTheDataTree) {
  const TileFiles f = BuildTileFiles(TmCell);
  WriteFiles(f);

  TileManager tm(MakeFileManTileSource());
  tm.Reset(ViewAt(130, 100, kNorth));
  const TileStreamer& s = tm.Streamer();
  EXPECT_TRUE(s.Queue().empty());
  for (SLong row = 82; row <= 118; row += 6)
    for (SLong col = 112; col <= 148; col += 6) {
      const TileData d = s.Cell(col, row);
      ASSERT_NE(d.data, nullptr) << col << " " << row;
      EXPECT_EQ(std::vector<UByte>(d.data, d.data + d.size), TmCell(col, row));
    }
}

TEST_F(FileManTileSourceTest, QueriesReadCellsFromTheDataTreeWithoutAWindow) {
  WriteFiles(BuildTileFiles(TmCell));
  const TileManager tm(MakeFileManTileSource());
  for (const auto& [col, row] : {std::pair{SLong{80}, SLong{70}}, {SLong{250}, SLong{257}}}) {
    const SLong x = col * kCell + 0x9999, z = row * kCell + 0x4444;
    const TmGround want = TmGroundAt(x, 0, z);
    UByte surface = 0;
    EXPECT_EQ(GroundLevelAt({x, 0, z}, &surface, true), want.height) << col << "," << row;
    EXPECT_EQ(surface, want.surface);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(FileManTileSourceTest, ARunPastTheEndIsToldFromAFailedRead) {
  TileFiles f = BuildTileFiles(TmCell);
  f.rowFile.resize(100);
  WriteFiles(f);
  auto src = MakeFileManTileSource();
  src->OpenTileFiles();
  std::vector<UByte> out;
  EXPECT_EQ(src->ReadRun(FIL_TILE_ROWS, 0, 64, out), TileFileSource::ReadResult::Ok);
  EXPECT_EQ(std::memcmp(out.data(), f.rowFile.data(), 64), 0);
  EXPECT_EQ(src->ReadRun(FIL_TILE_ROWS, 80, 64, out), TileFileSource::ReadResult::PastEnd);
  src->CloseTileFiles();
  EXPECT_EQ(src->ReadRun(FIL_TILE_ROWS, 0, 64, out), TileFileSource::ReadResult::Failed);
}

TEST_F(FileManTileSourceTest, ARunLongerThanOneAreaReadIsReadInChunks) {
  TileFiles f = BuildTileFiles(TmCell);
  f.rowFile.resize(200000);
  for (size_t i = 0; i < f.rowFile.size(); ++i) f.rowFile[i] = static_cast<UByte>(i * 7 + i / 251);
  WriteFiles(f);
  auto src = MakeFileManTileSource();
  src->OpenTileFiles();
  std::vector<UByte> out;
  ASSERT_EQ(src->ReadRun(FIL_TILE_ROWS, 1000, 150000, out), TileFileSource::ReadResult::Ok);
  EXPECT_EQ(out, std::vector<UByte>(f.rowFile.begin() + 1000, f.rowFile.begin() + 151000));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  src->CloseTileFiles();
}

// A tile file missing from the tree never comes: its runs are dropped with a warning each and the
// other file's runs still stream, where a read retried on every pass would hold the queue up.
TEST_F(FileManTileSourceTest, AMissingTileFileIsDroppedNotRetried) {
  const TileFiles f = BuildTileFiles(TmCell);
  auto str = [](const std::vector<UByte>& v) { return std::string(v.begin(), v.end()); };
  Write("land/DIR.DIR", "DIR.DIR ROWS.BIN COLS.BIN ROWDIR.BIN COLDIR.BIN\n");
  Write("land/ROWS.BIN", str(f.rowFile));
  Write("land/ROWDIR.BIN", str(f.rowDirectory));
  Write("land/COLDIR.BIN", str(f.columnDirectory));
  File_Man.setup();
  ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

  TileManager tm(MakeFileManTileSource());
  tm.Reset(ViewAt(130, 100, kEast));
  EXPECT_TRUE(tm.Streamer().Queue().empty());
  const TileData d = tm.Streamer().Cell(130, 100);
  ASSERT_NE(d.data, nullptr);
  EXPECT_EQ(std::vector<UByte>(d.data, d.data + d.size), TmCell(130, 100));
  // Going east asks for a column of the missing file: given up at once, and streaming goes on.
  EXPECT_FALSE(tm.Stream(ViewAt(131, 100, kEast)));  // scrolls and queues the column
  EXPECT_TRUE(tm.Stream(ViewAt(131, 100, kEast)));
  EXPECT_EQ(tm.Streamer().DroppedRuns(), 1);
  EXPECT_TRUE(tm.Streamer().Queue().empty());
  EXPECT_FALSE(tm.Stream(ViewAt(132, 100, kEast)));
  EXPECT_TRUE(tm.Stream(ViewAt(132, 100, kEast)));
  EXPECT_EQ(tm.Streamer().DroppedRuns(), 2);
  EXPECT_EQ(tm.Streamer().Warnings(), 2);
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(FileManTileSourceTest, ATreeWithoutALandscapeStreamsNothing) {
  Write("land/DIR.DIR", "DIR.DIR\n");
  File_Man.setup();
  TileManager tm(MakeFileManTileSource());
  tm.Reset(ViewAt(130, 100, kNorth));
  EXPECT_TRUE(tm.Streamer().Queue().empty());
  EXPECT_EQ(tm.GetDecodedTile(130 * kCell, 100 * kCell).data, EmptyTile().data);
  EXPECT_FALSE(_Error.FatalFlag());
}

}  // namespace
