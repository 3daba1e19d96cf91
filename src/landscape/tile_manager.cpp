/*
 * Keeps the landscape around the viewer in memory and turns stored cells into tiles for callers
 * and ground queries. A streamer holds a square window of stored cells that follows the view,
 * filled by queued reads of row or column runs from a file source. The manager decodes a window
 * cell on demand into one cache and builds a level of detail from it into a second. Each cache
 * pairs a slot pool with a ring heap, and making room drops the oldest tiles. The manager's public
 * calls take its lock, and the returned pointers refer to cache or scratch memory that later calls
 * may reuse.
 */
#include "landscape/tile_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "landscape/ground_query.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape_area_files.h"
#include "platform/os/file.h"

namespace landtile {

namespace {

// A cell is 1 << 17 = 0x20000 world units wide, so this shift turns a world coordinate into a cell
// number. Negative coordinates give negative cell numbers, which TmInWorld then rejects.
constexpr SLong kTmCellShift = 17;
constexpr SLong kTmHalfWindowWorld = 0x240000;  // 18 cells
constexpr size_t kTmHeapAlign = 8;

const std::array<UByte, kAltPointsHdrSize> kTmEmptyTile{};

bool TmInWorld(SLong cell) {
  return cell >= 0 && cell < kWorldCells;
}

// The manager answering the ground queries. Its lock is held through a whole visit, so that a
// manager being destroyed waits for the query in hand (the timer thread asks).
std::mutex tm_query_lock;
// Guarded by tm_query_lock. The lock order is tm_query_lock first, then the manager's own lock_;
// taking them the other way round could deadlock with a ground query.
TileManager* tm_query_manager = nullptr;

bool TmVisitGround(SLong column, SLong row, bool load, GroundTileVisitor visit, void* context) {
  const std::lock_guard<std::mutex> guard(tm_query_lock);
  return tm_query_manager != nullptr &&
         tm_query_manager->VisitGroundTile(column, row, load, visit, context);
}

// The file manager's area files, read in chunks its read buffer can hold.
class FileManTileSource final : public TileFileSource {
 public:
  void OpenTileFiles() override {
    const FileNum files[2] = {FIL_TILE_ROWS, FIL_TILE_COLUMNS};
    opened_ = true;
    areas_ = false;
    for (int i = 0; i < 2; ++i) {
      // A tile file that is missing or cannot be opened holds no run: every run of it lies past
      // its end and is dropped, instead of being asked for again on every pass.
      length_[i] = 0;
      if (!File_Man.existnumberedfile(files[i])) continue;
      std::string name;
      File_Man.namenumberedfile(files[i], name);
      const platform::os::File f = platform::os::File::OpenForRead(name);
      if (!f.IsOpen()) continue;
      const int64_t length = f.Length();
      length_[i] = length >= 0 ? length : INT64_MAX;  // unknown: let the read tell
      areas_ = true;
    }
    // A data tree without a landscape streams nothing (its directories are missing too).
    if (areas_) OpenLandscapeAreaFiles();
  }
  void CloseTileFiles() override {
    if (areas_) CloseLandscapeAreaFiles();
    areas_ = false;
    opened_ = false;
  }

  // Copies the bytes out, so the result does not depend on the file block, which goes away on
  // return. A missing or unloaded file gives an empty vector, which the directory parser reads as
  // all runs absent.
  std::vector<UByte> LoadDirectory(FileNum n) override {
    if (!File_Man.existnumberedfile(n)) return {};
    const fileblock block(n);
    if (!block.loaded()) return {};
    const auto* p = static_cast<const UByte*>(block.getdata());
    return std::vector<UByte>(p, p + block.getsize());
  }

  ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) override {
    if (!opened_) return ReadResult::Failed;
    const int which = n == FIL_TILE_ROWS ? 0 : 1;
    // The sum is made in 64 bits because offset + size can wrap in 32 bits and would then pass as
    // a small, valid position. A file of unknown length has INT64_MAX here, so the read itself
    // decides.
    if (static_cast<int64_t>(offset) + size > length_[which]) return ReadResult::PastEnd;
    out.resize(size);
    ULong done = 0;
    while (done < size) {
      // One request may not exceed kAreaRequestMax, so a longer run arrives in pieces. If any
      // piece fails, the whole run counts as failed and must not be used, though `out` already has
      // its full size.
      const ULong chunk = std::min<ULong>(size - done, FileMan::kAreaRequestMax);
      if (!ReadLandscapeTileData(which, offset + done, chunk, out.data() + done))
        return ReadResult::Failed;
      done += chunk;
    }
    return ReadResult::Ok;
  }

 private:
  int64_t length_[2] = {0, 0};
  bool opened_ = false;  // between OpenTileFiles and CloseTileFiles
  bool areas_ = false;   // the area files are declared
};

}  // namespace

// The same static bytes are returned each time, so the data address identifies the empty tile.
// GetProcessedTile relies on that address to tell a cell without data from a real one.
TileData EmptyTile() {
  return TileData{kTmEmptyTile.data(), kTmEmptyTile.size()};
}

std::unique_ptr<TileFileSource> MakeFileManTileSource() {
  return std::make_unique<FileManTileSource>();
}

// ---- Streamer ----

TileStreamer::TileStreamer(TileFileSource& files, const TileDirectory& rows,
                           const TileDirectory& columns)
    : files_(files),
      rows_(rows),
      columns_(columns),
      storage_(static_cast<size_t>(kWindowCells * kWindowCells) * kStoredCellMax),
      window_(static_cast<size_t>(kWindowCells * kWindowCells)) {
  // Each slot gets its own kStoredCellMax bytes of storage_. Later shifts only permute these
  // pointers, so no two slots share a buffer, and storage_ must not be resized while they are in
  // use.
  for (size_t i = 0; i < window_.size(); ++i)
    window_[i].data = storage_.data() + i * kStoredCellMax;
}

// The result uses the same numbers as `dir` in Update: 0 north, 1 east, 2 south, 3 west. The
// quarters are centred on the axes: 8192 still gives 0, 8193 to 24576 give 1, 24577 to 40960 give
// 2, 40961 to 57344 give 3, and anything above wraps back to 0.
int TileStreamer::ModeOfHeading(UWord heading) {
  if (heading < 8193 || heading > 0xE000) return 0;
  if (heading <= 0x6000) return 1;
  if (heading <= 40960) return 2;
  return 3;
}

// Positive dCols moves the window east and positive dRows moves it south. With dCols = 1 every
// column takes the buffers of its eastern neighbour, and the last column takes those of old column
// 0.
void TileStreamer::ShiftWindow(int dCols, int dRows) {
  // Rotates the pointers: buffers leaving one side come back on the other. Each keeps the cell
  // it holds, so a buffer that wrapped round holds nothing of its new place.
  auto mod = [](SLong v) {
    // The remainder of a negative number is negative in C++, so a window width is added before the
    // second remainder: -1 becomes kWindowCells - 1.
    return static_cast<int>(((v % kWindowCells) + kWindowCells) % kWindowCells);
  };
  // The old arrangement is copied because the loop would otherwise read slots it had already
  // overwritten. Only pointers and labels move; the cell bytes stay where they are.
  const std::vector<Slot> old = window_;
  for (int r = 0; r < kWindowCells; ++r)
    for (int c = 0; c < kWindowCells; ++c)
      At(r, c) = old[static_cast<size_t>(mod(r + dRows) * kWindowCells + mod(c + dCols))];
}

// Only queues the reads. The window fills through LoadQueue or through later Update calls.
void TileStreamer::Recentre(const StreamView& view) {
  mode_ = ModeOfHeading(view.heading);
  Place(view);
}

// Puts the view's cell 18 columns from the west edge and 18 rows from the north edge, then queues
// every row again. Cells that lie in both the old and the new window stay readable until their
// reread arrives, because they move along with their labels.
void TileStreamer::Place(const StreamView& view) {
  const SLong west = (view.x & kCellBaseMask) - kTmHalfWindowWorld;
  const SLong north = (view.z & kCellBaseMask) + kTmHalfWindowWorld;
  if (placed_) {
    // The differences are taken in 64 bits so that distant positions cannot overflow. Reducing a
    // long jump modulo the window width is harmless: the col and row labels no longer match, so
    // Cell refuses the stale buffers.
    const SQuad dc = (static_cast<SQuad>(west) - west_) >> kTmCellShift;
    const SQuad dr = (static_cast<SQuad>(north_) - north) >> kTmCellShift;
    ShiftWindow(static_cast<int>(dc % kWindowCells), static_cast<int>(dr % kWindowCells));
  }
  placed_ = true;
  west_ = west;
  north_ = north;
  // Queued requests name slots relative to the old origin, so they would store cells under the
  // wrong labels after the move.
  queue_.clear();
  for (int r = 0; r < kWindowCells; ++r) QueueRow(r);
}

// An absent run queues nothing. Its slots keep labels of other places, so Cell reports them as
// having no data.
void TileStreamer::QueueRun(FileNum file, const DirEntry& e, int first, int count,
                            const int* slots) {
  if (!e.Present() || count <= 0 || first < 0 || first + count > kRunCells) return;
  Request r;
  r.file = file;
  r.offset = static_cast<ULong>(e.offset);
  // A run holds 64 cells of at most 4096 bytes; a directory that says more is not believed.
  r.size = std::min<ULong>(static_cast<ULong>(e.size), kRunCells * kStoredCellMax);
  r.first = first;
  r.count = count;
  std::copy(slots, slots + count, r.slots.begin());
  queue_.push_back(r);
}

// Splits window row r into one request per 64-cell run, since each run has its own directory
// entry. If the window starts at column 50, the first request takes places 50 to 63 (14 cells) and
// the next starts at column 64, place 0. Columns outside the world are stepped over one at a time.
void TileStreamer::QueueRow(int r) {
  const SLong row = (north_ >> kTmCellShift) - r;
  if (!TmInWorld(row)) return;
  const SLong c0 = west_ >> kTmCellShift;
  int k = 0;
  while (k < kWindowCells) {
    const SLong col = c0 + k;
    if (!TmInWorld(col)) {
      ++k;
      continue;
    }
    const int first = RowRunPlace(col);
    const int count = std::min<int>({kWindowCells - k, static_cast<int>(kRunCells) - first,
                                     static_cast<int>(kWorldCells - col)});
    std::array<int, kWindowCells> slots{};
    for (int i = 0; i < count; ++i) slots[static_cast<size_t>(i)] = r * kWindowCells + k + i;
    QueueRun(FIL_TILE_ROWS, rows_.Entry(RowDirIndex(col, row)), first, count, slots.data());
    k += count;
  }
}

// Walks southwards, so the row number falls while the place in the run rises, matching the north
// to south storage. From row 70 the run covering rows 64 to 127 has 7 cells left, rows 70 down to
// 64; row + 1 limits the count at the world's south edge.
void TileStreamer::QueueColumn(int c) {
  const SLong col = (west_ >> kTmCellShift) + c;
  if (!TmInWorld(col)) return;
  const SLong r0 = north_ >> kTmCellShift;
  int k = 0;
  while (k < kWindowCells) {
    const SLong row = r0 - k;
    if (!TmInWorld(row)) {
      ++k;
      continue;
    }
    const int first = ColumnRunPlace(row);
    const int count = std::min<int>(
        {kWindowCells - k, static_cast<int>(kRunCells) - first, static_cast<int>(row + 1)});
    std::array<int, kWindowCells> slots{};
    for (int i = 0; i < count; ++i) slots[static_cast<size_t>(i)] = (k + i) * kWindowCells + c;
    QueueRun(FIL_TILE_COLUMNS, columns_.Entry(ColumnDirIndex(col, row)), first, count,
             slots.data());
    k += count;
  }
}

// True means the request is finished with, including when its run is past the end or does not
// parse; false means a failed read worth repeating. The slots are labelled from the current
// origin, so the window must not move while requests wait: Update moves it only with an empty
// queue, and Place clears the queue.
bool TileStreamer::Process(const Request& r) {
  const TileFileSource::ReadResult got = files_.ReadRun(r.file, r.offset, r.size, readBuffer_);
  if (got == TileFileSource::ReadResult::Failed) return false;
  if (got == TileFileSource::ReadResult::PastEnd) {
    // It would fail the same way on every pass: give it up, saying so once.
    ++dropped_;
    if (warned_.insert({r.file, r.offset}).second) {
      char text[128];
      std::snprintf(text, sizeof text, "Tile file %x: run of %u bytes at %u lies past its end\n",
                    static_cast<unsigned>(r.file), static_cast<unsigned>(r.size),
                    static_cast<unsigned>(r.offset));
      DebugLog::Write(text, __FILE__, __LINE__);
    }
    return true;
  }
  CellCursor cur{readBuffer_.data(), std::min<size_t>(readBuffer_.size(), r.size), 0};
  // Stored cells vary in length and a run carries no index, so the wanted place is reached by
  // parsing past every cell before it.
  for (int i = 0; i < r.first; ++i)
    if (!cellReader_.SkipCell(cur)) return true;
  const SLong c0 = west_ >> kTmCellShift;
  const SLong r0 = north_ >> kTmCellShift;
  for (int i = 0; i < r.count; ++i) {
    const int s = r.slots[static_cast<size_t>(i)];
    if (s < 0 || s >= kWindowCells * kWindowCells) break;
    Slot& slot = window_[static_cast<size_t>(s)];
    size_t copied = 0;
    if (!cellReader_.CopyCell(cur, slot.data, kStoredCellMax, &copied)) {
      // Length 0 makes Cell treat the slot as empty. Where the next cell begins is then unknown,
      // so the rest of the request is given up as well.
      slot.length = 0;
      break;
    }
    slot.length = static_cast<UWord>(copied);
    // Slot s is window row s / kWindowCells and column s % kWindowCells. Rows count down from the
    // north edge, hence the subtraction.
    slot.col = c0 + s % kWindowCells;
    slot.row = r0 - s / kWindowCells;
  }
  return true;
}

// Tries each queued request once. Failures go to a separate queue, because pushing them back onto
// queue_ would keep this loop running for as long as the reads fail.
void TileStreamer::LoadQueue() {
  // A read that fails stays queued for a later pass; the rest go on.
  std::deque<Request> kept;
  while (!queue_.empty()) {
    const Request r = queue_.front();
    queue_.pop_front();
    if (!Process(r)) kept.push_back(r);
  }
  queue_ = std::move(kept);
}

// Does one step per call: either one pending read or one window move. It returns true when no read
// is left waiting, and also when accelerated map mode skips streaming altogether.
bool TileStreamer::Update(const StreamView& view) {
  if (view.accelerated && view.mapMode) return true;
  if (!queue_.empty()) {
    // A failed request stays at the front and is tried again on the next call, holding back the
    // requests behind it and any window move.
    if (Process(queue_.front())) queue_.pop_front();
    return queue_.empty();
  }
  const SLong vc = view.x >> kTmCellShift;
  const SLong vr = view.z >> kTmCellShift;
  const SLong east = vc - (west_ >> kTmCellShift);
  const SLong d = (north_ >> kTmCellShift) - vr;
  // The view may sit in either of the two middle cells on each axis without moving the window, so
  // crossing one cell border back and forth causes no reads.
  if ((east == 17 || east == 18) && (d == 17 || d == 18)) return true;
  int dir;
  // North and south are settled before east and west. With the view at east = 19 and d = 16 the
  // window goes north first; only when d is back to 17 or 18 does the eastward move follow.
  if (d <= 16)
    dir = 0;
  else if (d >= 19)
    dir = 2;
  else
    dir = east <= 16 ? 3 : 1;
  // Going on in the current direction costs one new row or column. A change of direction places
  // the whole window afresh around the view and queues all its rows.
  if (dir == mode_) {
    switch (dir) {
      case 0:
        // The origin must change before the row is queued, since QueueRow works out its cells from
        // north_. The shift by -1 brings the old bottom row's buffers to row 0, where the new row
        // will be read.
        north_ += 0x20000;
        ShiftWindow(0, -1);
        QueueRow(0);
        break;
      case 2:
        north_ -= 0x20000;
        ShiftWindow(0, 1);
        QueueRow(kWindowCells - 1);
        break;
      case 1:
        west_ += 0x20000;
        ShiftWindow(1, 0);
        QueueColumn(kWindowCells - 1);
        break;
      default:
        west_ -= 0x20000;
        ShiftWindow(-1, 0);
        QueueColumn(0);
        break;
    }
  } else {
    mode_ = dir;
    Place(view);
  }
  if (!queue_.empty() && view.accelerated) LoadQueue();
  return queue_.empty();
}

// Gives data only when the slot's label matches the cell asked for; after a shift, a buffer still
// holds its former cell until the new read lands. The pointer refers to the window buffer itself,
// so a later read into that slot overwrites it.
TileData TileStreamer::Cell(SLong col, SLong row) const {
  const SLong c = col - (west_ >> kTmCellShift);
  const SLong r = (north_ >> kTmCellShift) - row;
  if (!placed_ || c < 0 || c >= kWindowCells || r < 0 || r >= kWindowCells) return {};
  const Slot& s = window_[static_cast<size_t>(r * kWindowCells + c)];
  if (s.length == 0 || s.col != col || s.row != row) return {};
  return TileData{s.data, s.length};
}

// ---- Pool, heap, cache ----

TilePool::TilePool(int count) : count_(count), bits_(static_cast<size_t>(count / 32 + 1), 0) {}

// No free index lies below lowWater_, so the search can start there. Index 37, for instance, is
// bit 5 of word 1. Returns -1 when the pool is full.
int TilePool::Allocate() {
  for (int i = lowWater_; i < count_; ++i) {
    ULong& w = bits_[static_cast<size_t>(i / 32)];
    const ULong bit = ULong{1} << (i % 32);
    if ((w & bit) == 0) {
      w |= bit;
      lowWater_ = i + 1;
      ++used_;
      return i;
    }
  }
  return -1;
}

void TilePool::Release(int index) {
  if (index < 0 || index >= count_) return;
  ULong& w = bits_[static_cast<size_t>(index / 32)];
  const ULong bit = ULong{1} << (index % 32);
  // Releasing a free index does nothing, so used_ cannot be counted down twice.
  if ((w & bit) == 0) return;
  w &= ~bit;
  --used_;
  lowWater_ = std::min(lowWater_, index);
}

TileRingHeap::TileRingHeap(size_t bytes) : buffer_(bytes) {}

// Blocks are queued in order of allocation, so the front is the oldest. Its record is removed
// before the callback runs, and the callback only has to clear what the owner knew of it.
template <typename Evict>
bool TileRingHeap::EvictOldest(Evict&& evict) {
  if (blocks_.empty()) return false;
  const int owner = blocks_.front().owner;
  blocks_.pop_front();
  if (blocks_.empty()) write_ = 0;
  evict(owner);
  return true;
}

// Hands out memory in a ring, evicting whatever lies in the way. With 64 bytes, write_ at 48 and
// 24 needed, blocks at 48 or beyond are evicted, writing restarts at 0, and then blocks starting
// below 24 go too. Returns null only when the request exceeds the whole buffer.
template <typename Evict>
UByte* TileRingHeap::Allocate(size_t size, int owner, Evict&& evict) {
  // Rounds up to a multiple of 8: 13 becomes 16. A size of 0 still takes 8 bytes, so every block
  // has a place of its own.
  const size_t need = (std::max<size_t>(size, 1) + kTmHeapAlign - 1) / kTmHeapAlign * kTmHeapAlign;
  if (need > buffer_.size()) return nullptr;
  if (write_ + need > buffer_.size()) {
    // Wrap: the blocks still lying past the write position are the oldest.
    while (!blocks_.empty() && blocks_.front().offset >= write_) EvictOldest(evict);
    write_ = 0;
  }
  while (!blocks_.empty() && blocks_.front().offset >= write_ &&
         blocks_.front().offset < write_ + need) {
    // EvictOldest sets write_ to 0 when it removes the last block; restoring it keeps the new
    // block at the position already checked for fit.
    const size_t keep = write_;
    EvictOldest(evict);
    write_ = keep;
  }
  Block b{write_, need, owner};
  blocks_.push_back(b);
  write_ += need;
  return buffer_.data() + b.offset;
}

TileCache::TileCache(int entries, size_t heapBytes)
    : pool_(entries), heap_(heapBytes), entries_(static_cast<size_t>(entries)) {}

// Sets match to 2 for the exact level, 1 for the nearest other level and 0 for no entry. With
// levels 1 and 3 held and 2 wanted, the one inserted first wins, as only a smaller distance
// replaces the best.
int TileCache::FindEntry(SLong col, SLong row, int level, int& match) const {
  match = 0;
  const auto it = index_.find({static_cast<UWord>(row), static_cast<UWord>(col)});
  if (it == index_.end()) return -1;
  int best = -1;
  int bestDist = 0;
  for (int e : it->second) {
    const int dist = std::abs(entries_[static_cast<size_t>(e)].level - level);
    if (best < 0 || dist < bestDist) {
      best = e;
      bestDist = dist;
    }
  }
  if (best >= 0) match = bestDist == 0 ? 2 : 1;
  return best;
}

TileData TileCache::EntryData(int entry) const {
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return {};
  const Entry& e = entries_[static_cast<size_t>(entry)];
  return TileData{e.data, e.size};
}

TileData TileCache::Find(SLong col, SLong row, int level, int& match) const {
  return EntryData(FindEntry(col, row, level, match));
}

const GroundIndex* TileCache::GroundIndexOf(int entry) {
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return nullptr;
  const auto i = static_cast<size_t>(entry);
  // The index arrays are sized on the first request, so a cache that is never asked for a ground
  // index does not pay for them.
  if (ground_.size() != entries_.size()) {
    ground_.resize(entries_.size());
    groundTried_.assign(entries_.size(), 0);
  }
  // The attempt is recorded before building, so a tile whose index cannot be built yields null
  // from then on without being tried again. Evict clears the mark when the slot changes hands.
  if (groundTried_[i] == 0) {
    groundTried_[i] = 1;
    auto index = std::make_unique<GroundIndex>();
    if (BuildGroundIndex(entries_[i].data, entries_[i].size, *index)) ground_[i] = std::move(index);
  }
  return ground_[i].get();
}

// Runs after the heap has dropped the entry's block. The lookup key must be read before the entry
// is cleared, or the index would keep pointing at a slot that is about to be reused.
void TileCache::Evict(int entry) {
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
  Entry& e = entries_[static_cast<size_t>(entry)];
  const auto it = index_.find({e.row, e.col});
  if (it != index_.end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), entry), v.end());
    if (v.empty()) index_.erase(it);
  }
  e = Entry{};
  if (static_cast<size_t>(entry) < ground_.size()) {
    ground_[static_cast<size_t>(entry)].reset();
    groundTried_[static_cast<size_t>(entry)] = 0;
  }
  pool_.Release(entry);
  ++evictions_;
}

// Copies the tile into the cache, evicting old ones as needed. It does not look for an existing
// entry of the same cell and level, so callers search first. An empty result means the tile was
// not kept.
TileData TileCache::Insert(SLong col, SLong row, int level, const UByte* data, size_t size) {
  auto evict = [this](int owner) { Evict(owner); };
  int idx = pool_.Allocate();
  // A full pool gives up its oldest tile.
  while (idx < 0 && heap_.EvictOldest(evict)) idx = pool_.Allocate();
  if (idx < 0) return {};
  // This may evict other tiles but not idx, which owns no block yet.
  UByte* dest = heap_.Allocate(size, idx, evict);
  if (dest == nullptr) {
    pool_.Release(idx);
    return {};
  }
  if (size > 0) std::memcpy(dest, data, size);
  if (static_cast<size_t>(idx) < ground_.size()) {
    ground_[static_cast<size_t>(idx)].reset();
    groundTried_[static_cast<size_t>(idx)] = 0;
  }
  Entry& e = entries_[static_cast<size_t>(idx)];
  e.col = static_cast<UWord>(col);
  e.row = static_cast<UWord>(row);
  e.level = static_cast<SWord>(level);
  e.data = dest;
  e.size = size;
  index_[{e.row, e.col}].push_back(idx);
  return TileData{dest, size};
}

// ---- Tile files in memory ----

std::vector<UByte> MemoryTileSource::LoadDirectory(FileNum n) {
  // Without files the directories come back empty, so all runs are absent and nothing is streamed.
  if (!files_) return {};
  if (n == FIL_TILE_ROW_DIR) return files_->rowDirectory;
  if (n == FIL_TILE_COLUMN_DIR) return files_->columnDirectory;
  return {};
}

TileFileSource::ReadResult MemoryTileSource::ReadRun(FileNum n, ULong offset, ULong size,
                                                     std::vector<UByte>& out) {
  // This source reports PastEnd rather than Failed, so the streamer drops a bad request instead of
  // repeating it.
  if (!files_ || (n != FIL_TILE_ROWS && n != FIL_TILE_COLUMNS)) return ReadResult::PastEnd;
  const std::vector<UByte>& f = n == FIL_TILE_ROWS ? files_->rowFile : files_->columnFile;
  if (static_cast<size_t>(offset) + size > f.size()) return ReadResult::PastEnd;
  out.assign(f.begin() + static_cast<ptrdiff_t>(offset),
             f.begin() + static_cast<ptrdiff_t>(offset + size));
  return ReadResult::Ok;
}

// ---- Tile manager ----

TileManager::TileManager(std::unique_ptr<TileFileSource> files) : files_(std::move(files)) {
  if (!files_) files_ = std::make_unique<FileManTileSource>();
  // Everything is built before the manager registers itself below, so a ground query cannot reach
  // it half made.
  Create();
  const std::lock_guard<std::mutex> guard(tm_query_lock);
  tm_query_manager = this;
  GroundTileSource source;
  source.visitTile = &TmVisitGround;
  SetGroundTileSource(source);
}

TileManager::~TileManager() {
  {
    // Unregistering comes before Destroy. Taking the lock waits for a query in progress, and later
    // ones find no manager. If a newer manager has registered meanwhile, its registration is left
    // alone.
    const std::lock_guard<std::mutex> guard(tm_query_lock);
    if (tm_query_manager == this) {
      tm_query_manager = nullptr;
      SetGroundTileSource(GroundTileSource{});
    }
  }
  Destroy();
  LandTextureTable::Instance().ReleaseAll(LandTextureTable::kBase);
}

// The order matters: the files are opened before anything is read, and both directories are parsed
// before the streamer that looks up runs in them is made.
void TileManager::Create() {
  decoded_ = std::make_unique<TileCache>(kPoolEntries, kHeapBytes);
  processed_ = std::make_unique<TileCache>(kPoolEntries, kHeapBytes);
  buildCounter_ = 0;
  files_->OpenTileFiles();
  filesOpen_ = true;
  const std::vector<UByte> rows = files_->LoadDirectory(FIL_TILE_ROW_DIR);
  const std::vector<UByte> cols = files_->LoadDirectory(FIL_TILE_COLUMN_DIR);
  rowDir_.Parse(rows.data(), rows.size());
  columnDir_.Parse(cols.data(), cols.size());
  streamer_ = std::make_unique<TileStreamer>(*files_, rowDir_, columnDir_);
  decoder_ = std::make_unique<TileDecoder>();
}

// Takes no lock itself; Reset calls it with lock_ held. The streamer goes before the files it
// reads from are closed, and tile pointers handed out earlier become invalid with the caches.
void TileManager::Destroy() {
  decoder_.reset();
  streamer_.reset();
  decoded_.reset();
  processed_.reset();
  if (filesOpen_) files_->CloseTileFiles();
  filesOpen_ = false;
  queryRunHeld_ = false;
  queryRun_.clear();
}

void TileManager::Reset(const StreamView& view) {
  std::lock_guard<std::mutex> guard(lock_);
  Destroy();
  Create();
  streamer_->Recentre(view);
  // Reads the whole window at once instead of one request per Stream call. Reads that fail stay
  // queued for Stream.
  streamer_->LoadQueue();
}

bool TileManager::Stream(const StreamView& view) {
  std::lock_guard<std::mutex> guard(lock_);
  return streamer_->Update(view);
}

// The lock is released on return, so a later insertion may evict the tile behind this pointer.
// DecodedTileCopy makes its copy under the lock for callers that need to keep the data.
TileData TileManager::GetDecodedTile(SLong x, SLong z) {
  std::lock_guard<std::mutex> guard(lock_);
  return DecodedLocked(x, z);
}

std::vector<UByte> TileManager::DecodedTileCopy(SLong x, SLong z) {
  std::lock_guard<std::mutex> guard(lock_);
  const TileData d = DecodedLocked(x, z);
  return std::vector<UByte>(d.data, d.data + d.size);
}

TileData TileManager::DecodedLocked(SLong x, SLong z) {
  // The cell number is not wrapped into the world as CellColumn does it: x = -1 gives column -1
  // and x = 0x4000000 gives 512, and both get the empty tile.
  const SLong col = x >> 17;
  const SLong row = z >> 17;
  if (!TmInWorld(col) || !TmInWorld(row)) return EmptyTile();
  int match = 0;
  const TileData found = decoded_->Find(col, row, 0, match);
  if (match != 0) return found;
  const TileData cell = streamer_->Cell(col, row);
  // Outside the window, or not read yet: the empty tile, not kept, so the cell decodes once
  // its data arrives.
  if (cell.data == nullptr) return EmptyTile();
  const size_t n = decoder_->Decode(cell.data, cell.size);
  const TileData kept = decoded_->Insert(col, row, 0, decoder_->Output(), n);
  return kept.data != nullptr ? kept : EmptyTile();
}

TileData TileManager::GetProcessedTile(SLong x, SLong z, int level, bool scatter, TileData source) {
  std::lock_guard<std::mutex> guard(lock_);
  const SLong col = x >> 17;
  const SLong row = z >> 17;
  int match = 0;
  const TileData found =
      TmInWorld(col) && TmInWorld(row) ? processed_->Find(col, row, level, match) : TileData{};
  if (match == 2) return found;
  // Once kBuildsPerPass builds are used up, a tile of another level stands in. With no tile of the
  // cell at all, one is built regardless of the limit.
  if (match != 0 && buildCounter_ >= kBuildsPerPass) return found;
  ++buildCounter_;
  if (source.data == nullptr) source = EmptyTile();
  const size_t n = decoder_->Build(source.data, source.size, level, col, row, scatter, false);
  // The empty tile is recognised by address, not content, so a source must be passed on as
  // GetDecodedTile returned it; a copy of the empty tile would be cached as real data.
  if (source.data == EmptyTile().data || !TmInWorld(col) || !TmInWorld(row)) {
    // A cell without data is built again once its data arrives.
    unkept_.assign(decoder_->Output(), decoder_->Output() + n);
    // unkept_ is a single buffer, so this result holds only until the next build that is not
    // cached.
    return TileData{unkept_.data(), unkept_.size()};
  }
  const TileData kept = processed_->Insert(col, row, level, decoder_->Output(), n);
  if (kept.data != nullptr) return kept;
  unkept_.assign(decoder_->Output(), decoder_->Output() + n);
  return TileData{unkept_.data(), unkept_.size()};
}

// ---- Ground queries ----

bool TileManager::VisitGroundTile(SLong column, SLong row, bool load,
                                  void (*visit)(const UByte* tile, size_t size,
                                                const GroundIndex* index, void* context),
                                  void* context) {
  if (!TmInWorld(column) || !TmInWorld(row) || visit == nullptr) return false;
  const std::lock_guard<std::mutex> guard(lock_);
  int match = 0;
  int entry = processed_->FindEntry(column, row, 0, match);
  // Only the exact level 0 tile avoids a load. The second lookup is needed because the loader
  // returns bytes, while the ground index goes by entry number. If loading fails, a tile of
  // another level can still answer.
  if (match != 2 && load && LoadTileForQuery(column, row).data != nullptr) {
    entry = processed_->FindEntry(column, row, 0, match);
  }
  const TileData tile = processed_->EntryData(entry);
  if (match == 0 || tile.data == nullptr) return false;
  // The visitor runs with lock_ held, which keeps the tile from being evicted. It must not call
  // back into a method that takes this lock, and must not keep the pointers after it returns.
  visit(tile.data, tile.size, processed_->GroundIndexOf(entry), context);
  return true;
}

bool TileManager::ReadQueryCell(SLong column, SLong row) {
  const DirEntry& e = rowDir_.Entry(RowDirIndex(column, row));
  if (!e.Present()) return false;
  const auto offset = static_cast<ULong>(e.offset);
  const auto size = static_cast<ULong>(e.size);
  // The last run read is held, so queries along the same 64 cells of a row share one file read.
  if (!queryRunHeld_ || queryRunOffset_ != offset || queryRun_.size() != size) {
    // Cleared before the read, because queryRun_ is about to be overwritten; after a failure the
    // partial bytes must not pass for a held run.
    queryRunHeld_ = false;
    ++queryRunReads_;
    const TileFileSource::ReadResult got = files_->ReadRun(FIL_TILE_ROWS, offset, size, queryRun_);
    if (got == TileFileSource::ReadResult::PastEnd && queryWarned_.insert(offset).second) {
      char text[128];
      std::snprintf(text, sizeof text, "Tile file %x: run of %u bytes at %u lies past its end\n",
                    static_cast<unsigned>(FIL_TILE_ROWS), static_cast<unsigned>(size),
                    static_cast<unsigned>(offset));
      DebugLog::Write(text, __FILE__, __LINE__);
    }
    if (got != TileFileSource::ReadResult::Ok) return false;
    queryRunHeld_ = true;
    queryRunOffset_ = offset;
  }
  CellCursor cur{queryRun_.data(), std::min<size_t>(queryRun_.size(), size), 0};
  for (int i = 0; i < RowRunPlace(column); ++i)
    if (!decoder_->SkipCell(cur)) return false;
  queryCell_.resize(kStoredCellMax);
  size_t copied = 0;
  if (!decoder_->CopyCell(cur, queryCell_.data(), queryCell_.size(), &copied)) return false;
  // Shrinks the buffer to the bytes copied, as the caller takes its size as the cell's length.
  queryCell_.resize(copied);
  return copied > 0;
}

// Looks for the cell in the decoded cache, then in the streaming window, and reads the row file
// only when both lack it, so queries also work far from the view. The result is built at level 0
// without scatter and does not count towards kBuildsPerPass.
TileData TileManager::LoadTileForQuery(SLong column, SLong row) {
  if (!TmInWorld(column) || !TmInWorld(row)) return {};
  int match = 0;
  TileData decoded = decoded_->Find(column, row, 0, match);
  if (match == 0) {
    TileData cell = streamer_->Cell(column, row);
    if (cell.data == nullptr) {
      if (!ReadQueryCell(column, row)) return {};
      cell = TileData{queryCell_.data(), queryCell_.size()};
    }
    const size_t n = decoder_->Decode(cell.data, cell.size);
    decoded = decoded_->Insert(column, row, 0, decoder_->Output(), n);
    if (decoded.data == nullptr) return {};
  }
  const size_t n = decoder_->Build(decoded.data, decoded.size, 0, column, row, false, false);
  return processed_->Insert(column, row, 0, decoder_->Output(), n);
}

}  // namespace landtile
