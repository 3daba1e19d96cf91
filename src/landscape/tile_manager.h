#pragma once
// The tile manager keeps the landscape near the viewer in memory: it streams the stored cells of
// a 37 x 37 window around the viewer from the tile files (tile_files.h) into window buffers,
// decodes cells into decoded tiles and builds processed tiles of a detail level, keeping both in
// two caches whose memory (a pool of entries and a 1 MB ring heap each) is reused oldest first.
//
//   landtile::TileManager tm(landtile::MakeFileManTileSource());
//   tm.Reset(view);                          // recentre on the viewer, load the whole window
//   while (!tm.Stream(view)) ...             // one queued read per pass
//   landtile::TileData d = tm.GetDecodedTile(x, z);
//   landtile::TileData p = tm.GetProcessedTile(x, z, level, scatter, d);
//
// Threads: the draw thread streams and builds; ground queries may decode and build on the timer
// thread while no normal frame has been drawn. One lock (CacheLock) covers lookup, fill and
// evict and the copy out of the file layer's read buffer. Tile data handed out stays valid until
// later fills evict it; a caller on another thread that keeps using it holds CacheLock.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "landscape/ground_index.h"
#include "landscape/tile_decoder.h"
#include "landscape/tile_files.h"

namespace landtile {

// Bytes of a decoded or processed tile.
struct TileData {
  const UByte* data = nullptr;
  size_t size = 0;
};

// The built-in empty tile: a decoded-tile header of zeros (no points, edges or polygons).
TileData EmptyTile();

// How the tile manager reaches the tile files.
class TileFileSource {
 public:
  enum class ReadResult { Ok, Failed, PastEnd };
  virtual ~TileFileSource() = default;
  // Opens (declares) and closes the two tile files.
  virtual void OpenTileFiles() {}
  virtual void CloseTileFiles() {}
  // A directory file's bytes; empty when it is missing.
  virtual std::vector<UByte> LoadDirectory(FileNum n) = 0;
  // Copies bytes [offset, offset + size) of a tile file into `out`. Failed: nothing now, try
  // again later; PastEnd: the range lies beyond the file and never will be read.
  virtual ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) = 0;
};

// The file manager's: directories as whole file blocks, runs through the area files.
std::unique_ptr<TileFileSource> MakeFileManTileSource();

// Tile files held in memory (the sample tree's before it is written, tests' fixtures), shared
// by every source made over them.
class MemoryTileSource final : public TileFileSource {
 public:
  explicit MemoryTileSource(std::shared_ptr<const TileFiles> files) : files_(std::move(files)) {}
  std::vector<UByte> LoadDirectory(FileNum n) override;
  ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) override;

 private:
  std::shared_ptr<const TileFiles> files_;
};

// What streaming needs of the view point.
struct StreamView {
  SLong x = 0;
  SLong z = 0;
  UWord heading = 0;
  bool accelerated = false;  // the simulation runs accelerated
  bool mapMode = false;      // bit 0 of the view point's map flags
};

constexpr int kWindowCells = 37;
constexpr int kWindowHalf = 18;
constexpr SLong kCellBaseMask = ~SLong{0x1FFFF};

class TileStreamer {
 public:
  struct Request {
    FileNum file = FIL_NULL;
    ULong offset = 0;
    ULong size = 0;
    int first = 0;                          // place of the first wanted cell in the run
    int count = 0;                          // wanted cells, first + count <= 64
    std::array<int, kWindowCells> slots{};  // window slots (row x 37 + column) receiving them
  };

  TileStreamer(TileFileSource& files, const TileDirectory& rows, const TileDirectory& columns);

  // Centres the window on the viewer, takes the mode from the heading and queues all 37 rows.
  void Recentre(const StreamView& view);
  // One streaming step; true when the window is complete.
  bool Update(const StreamView& view);
  // Processes the whole queue now (reads that fail stay queued).
  void LoadQueue();

  // The stored cell of the world cell (col, row) when the window holds it loaded; null data
  // otherwise.
  TileData Cell(SLong col, SLong row) const;

  SLong WestEdge() const { return west_; }
  SLong NorthEdge() const { return north_; }
  int Mode() const { return mode_; }
  const std::deque<Request>& Queue() const { return queue_; }
  // Runs dropped because they lie past their file's end.
  int DroppedRuns() const { return dropped_; }
  int Warnings() const { return static_cast<int>(warned_.size()); }

  static int ModeOfHeading(UWord heading);

 private:
  struct Slot {
    UByte* data = nullptr;
    UWord length = 0;  // 0: not loaded
    SLong col = -1;    // the world cell whose data it holds
    SLong row = -1;
  };
  Slot& At(int row, int col) { return window_[static_cast<size_t>(row * kWindowCells + col)]; }
  void Place(const StreamView& view);
  void ShiftWindow(int dCols, int dRows);
  void QueueRow(int row);
  void QueueColumn(int col);
  void QueueRun(FileNum file, const DirEntry& e, int first, int count, const int* slots);
  // False when the request stays queued.
  bool Process(const Request& r);

  TileFileSource& files_;
  const TileDirectory& rows_;
  const TileDirectory& columns_;
  std::vector<UByte> storage_;
  std::vector<Slot> window_;
  SLong west_ = 0;
  SLong north_ = 0;
  int mode_ = 0;
  bool placed_ = false;
  std::deque<Request> queue_;
  std::vector<UByte> readBuffer_;
  TileDecoder cellReader_;
  std::set<std::pair<FileNum, ULong>> warned_;
  int dropped_ = 0;
};

// A pool of cache entries: a bit array of used entries and a low-water index.
class TilePool {
 public:
  explicit TilePool(int count);
  // The first free entry at or after the low-water index; -1 when the pool is full.
  int Allocate();
  void Release(int index);
  int Count() const { return count_; }
  int Used() const { return used_; }

 private:
  int count_;
  std::vector<ULong> bits_;
  int lowWater_ = 0;
  int used_ = 0;
};

// A ring heap: blocks written one after another, the oldest evicted to make room.
class TileRingHeap {
 public:
  explicit TileRingHeap(size_t bytes);
  // Room for `size` bytes for the entry `owner`; `evict` is called with the owner of each block
  // given up. Null when `size` can never fit.
  template <typename Evict>
  UByte* Allocate(size_t size, int owner, Evict&& evict);
  // Gives up the oldest block; false when none is held.
  template <typename Evict>
  bool EvictOldest(Evict&& evict);
  size_t Blocks() const { return blocks_.size(); }

 private:
  struct Block {
    size_t offset;
    size_t size;
    int owner;
  };
  std::vector<UByte> buffer_;
  std::deque<Block> blocks_;  // oldest first
  size_t write_ = 0;
};

// A cache of tiles by cell (and level): lookup, insertion and eviction over a pool and a heap.
class TileCache {
 public:
  TileCache(int entries, size_t heapBytes);
  // The entry of the cell nearest in level to `level` (first found wins ties); `match` 2 for
  // an exact level, 1 for another, 0 for none.
  TileData Find(SLong col, SLong row, int level, int& match) const;
  // The same search giving the entry (-1 for none) and an entry's tile.
  int FindEntry(SLong col, SLong row, int level, int& match) const;
  TileData EntryData(int entry) const;
  // The entry's ground index (ground_index.h), filed on first use and dropped with the tile;
  // null for a tile that cannot have one.
  const GroundIndex* GroundIndexOf(int entry);
  // Copies the tile in, evicting the oldest blocks (and their entries) as needed; a full pool
  // also gives up the oldest block. Returns the cached copy (null data when it cannot fit).
  TileData Insert(SLong col, SLong row, int level, const UByte* data, size_t size);
  int Entries() const { return pool_.Used(); }
  int Evictions() const { return evictions_; }

 private:
  struct Entry {
    UWord col = 0;
    UWord row = 0;
    SWord level = 0;
    const UByte* data = nullptr;
    size_t size = 0;
  };
  void Evict(int entry);

  TilePool pool_;
  TileRingHeap heap_;
  std::vector<Entry> entries_;
  // Rows in increasing order, each with its cells in increasing column order; a cell's entries
  // in insertion order.
  std::map<std::pair<UWord, UWord>, std::vector<int>> index_;
  std::vector<std::unique_ptr<GroundIndex>> ground_;
  std::vector<UByte> groundTried_;
  int evictions_ = 0;
};

class TileManager {
 public:
  static constexpr int kPoolEntries = 8192;
  static constexpr size_t kHeapBytes = 1 << 20;
  static constexpr int kBuildsPerPass = 5;

  // The file layer (null: the file manager's).
  explicit TileManager(std::unique_ptr<TileFileSource> files);
  ~TileManager();

  // Builds everything again, recentres the window on the viewer and loads it whole.
  void Reset(const StreamView& view);
  // One streaming step; true when the window is complete.
  bool Stream(const StreamView& view);

  TileData GetDecodedTile(SLong x, SLong z);
  // A copy of the decoded tile, made under the lock (for callers on another thread).
  std::vector<UByte> DecodedTileCopy(SLong x, SLong z);
  TileData GetProcessedTile(SLong x, SLong z, int level, bool scatter, TileData source);

  void ResetBuildCounter() { buildCounter_ = 0; }
  SLong BuildCounter() const { return buildCounter_; }
  UByte& SurfaceByte() { return surfaceByte_; }

  // The ground queries' tile: calls `visit` with the processed tile of the cell (column, row)
  // under CacheLock, level 0 when cached or (with `load`) built from the cell's stored data, the
  // streaming window's or else read from the row file; otherwise the cached level nearest 0.
  // False when there is none. The last manager created answers the queries
  // (GroundTileSource) until it is destroyed.
  bool VisitGroundTile(SLong column, SLong row, bool load,
                       void (*visit)(const UByte* tile, size_t size, const GroundIndex* index,
                                     void* context),
                       void* context);
  // Reads, decodes and builds the level-0 tile of a cell for a query and caches both; null data
  // when the cell has no stored data (or its read failed: a later query tries again). The
  // caller holds CacheLock.
  TileData LoadTileForQuery(SLong column, SLong row);
  // Row-file runs read for queries (tests).
  int QueryRunReads() const { return queryRunReads_; }

  std::mutex& CacheLock() { return lock_; }
  const TileStreamer& Streamer() const { return *streamer_; }
  const TileCache& DecodedCache() const { return *decoded_; }
  const TileCache& ProcessedCache() const { return *processed_; }
  TileDecoder& Decoder() { return *decoder_; }

 private:
  void Create();
  void Destroy();
  TileData DecodedLocked(SLong x, SLong z);
  // The stored bytes of a cell from its row run into queryCell_; false when there are none.
  bool ReadQueryCell(SLong column, SLong row);

  std::unique_ptr<TileFileSource> files_;
  std::mutex lock_;
  UByte surfaceByte_ = 0;
  SLong buildCounter_ = 0;
  TileDirectory rowDir_;
  TileDirectory columnDir_;
  std::unique_ptr<TileStreamer> streamer_;
  std::unique_ptr<TileDecoder> decoder_;
  std::unique_ptr<TileCache> decoded_;
  std::unique_ptr<TileCache> processed_;
  bool filesOpen_ = false;
  std::vector<UByte> unkept_;
  // The last row run read for a query: neighbouring cells share it.
  std::vector<UByte> queryRun_;
  ULong queryRunOffset_ = 0;
  bool queryRunHeld_ = false;
  std::vector<UByte> queryCell_;
  std::set<ULong> queryWarned_;
  int queryRunReads_ = 0;
};

}  // namespace landtile
