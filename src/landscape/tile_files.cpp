/*
 * Packs the world's stored cells into two run files with a directory each, saves them, and reads
 * single cells back. Each cell of a written run is stored by row and again by column, so a reader
 * can take either direction in one piece. BuildTileFiles gathers the cells into runs,
 * TileFileBuilder keeps them by directory index, and TileFilesLayOut turns them into offsets and
 * sizes. Writing and reading share the index functions, and the order of cells inside a run must
 * match the run place functions, or ReadStoredCell would return another cell.
 */
#include "landscape/tile_files.h"

#include <algorithm>
#include <fstream>

#include "landscape/tile_decoder.h"

namespace landtile {

namespace {

// Writes the lowest byte first, whatever the machine's own order, and TileFilesGetLong reads it
// back the same way. `out` must already hold at + 4 bytes.
void TileFilesPutLong(std::vector<UByte>& out, size_t at, SLong v) {
  const ULong u = static_cast<ULong>(v);
  out[at] = static_cast<UByte>(u);
  out[at + 1] = static_cast<UByte>(u >> 8);
  out[at + 2] = static_cast<UByte>(u >> 16);
  out[at + 3] = static_cast<UByte>(u >> 24);
}

SLong TileFilesGetLong(const UByte* p) {
  return static_cast<SLong>(static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
                            (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24));
}

// Checks the number of cells and that no offset lies past the bytes; the cells themselves are not
// decoded here.
bool TileFilesRunFits(const CellRun& run) {
  if (run.offsets.size() != static_cast<size_t>(kRunCells)) return false;
  for (ULong off : run.offsets)
    if (off > run.bytes.size()) return false;
  return true;
}

// Lays the runs out one after another and fills the directory.
void TileFilesLayOut(const std::array<std::vector<UByte>, kDirectoryEntries>& runs,
                     std::vector<UByte>& file, std::vector<UByte>& dir) {
  dir.assign(kDirectoryFileSize, 0);
  for (int i = 0; i < kDirectoryEntries; ++i) {
    const size_t at = static_cast<size_t>(i) * kDirectoryEntrySize;
    // An empty run, or one that would bring the file up to the absent mark, gets the mark and size
    // 0 and adds no bytes. Runs of 100, 0 and 40 bytes get the offsets 0, absent and 100.
    if (runs[i].empty() || file.size() + runs[i].size() >= kAbsentOffset) {
      TileFilesPutLong(dir, at, static_cast<SLong>(kAbsentOffset));
      TileFilesPutLong(dir, at + 4, 0);
      continue;
    }
    TileFilesPutLong(dir, at, static_cast<SLong>(file.size()));
    TileFilesPutLong(dir, at + 4, static_cast<SLong>(runs[i].size()));
    file.insert(file.end(), runs[i].begin(), runs[i].end());
  }
}

}  // namespace

bool DirEntry::Present() const {
  if (offset < 0 || size <= 0) return false;
  // Added in the wider type, because offset and size can together exceed a 32-bit value.
  const SQuad end = static_cast<SQuad>(offset) + size;
  return static_cast<ULong>(offset) < kAbsentOffset && end <= static_cast<SQuad>(kAbsentOffset);
}

// The masks make the world wrap: column 512 gives the same entry as column 0. Column 130 in row 3
// is block 2, so its index is 3 * kRunBlocks + 2.
int RowDirIndex(SLong col, SLong row) {
  return static_cast<int>((row & 511) * kRunBlocks + ((col >> 6) & 7));
}

int ColumnDirIndex(SLong col, SLong row) {
  // Columns are numbered mirrored within their block of 64.
  const SLong c = 64 * ((col >> 6) & 7) + 63 - (col & 63);
  return static_cast<int>(c * kRunBlocks + ((row >> 6) & 7));
}

int RowRunPlace(SLong col) {
  return static_cast<int>(col & 63);
}

// Column runs go from the highest row down: row 63 is at place 0 and row 0 at place 63.
// BuildTileFiles fills them in that order.
int ColumnRunPlace(SLong row) {
  return static_cast<int>(63 - (row & 63));
}

TileDirectory::TileDirectory() : entries_(kDirectoryEntries) {}

void TileDirectory::Parse(const UByte* data, size_t size) {
  entries_.assign(kDirectoryEntries, DirEntry{});
  if (data == nullptr) return;
  // An incomplete entry at the end is ignored, and entries the data does not reach stay at their
  // default.
  const size_t whole = std::min(size / kDirectoryEntrySize, static_cast<size_t>(kDirectoryEntries));
  for (size_t i = 0; i < whole; ++i) {
    DirEntry e;
    e.offset = TileFilesGetLong(data + i * kDirectoryEntrySize);
    e.size = TileFilesGetLong(data + i * kDirectoryEntrySize + 4);
    if (!e.Present()) e = DirEntry{};
    entries_[i] = e;
  }
}

const DirEntry& TileDirectory::Entry(int index) const {
  // An index out of range gets this shared entry, so callers need only test Present.
  static const DirEntry absent{};
  if (index < 0 || index >= Count()) return absent;
  return entries_[static_cast<size_t>(index)];
}

// A refused run leaves the builder as it was; a second run for the same place replaces the first.
bool TileFileBuilder::SetRowRun(SLong row, SLong block, const CellRun& run) {
  if (row < 0 || row >= kWorldCells || block < 0 || block >= kRunBlocks) return false;
  if (!TileFilesRunFits(run)) return false;
  rows_[static_cast<size_t>(row * kRunBlocks + block)] = run.bytes;
  return true;
}

bool TileFileBuilder::SetColumnRun(SLong col, SLong block, const CellRun& run) {
  if (col < 0 || col >= kWorldCells || block < 0 || block >= kRunBlocks) return false;
  if (!TileFilesRunFits(run)) return false;
  // The block is turned into its first row, because ColumnDirIndex expects a row and shifts it
  // back down to the block.
  columns_[static_cast<size_t>(ColumnDirIndex(col, block * kRunCells))] = run.bytes;
  return true;
}

TileFiles TileFileBuilder::Build() const {
  TileFiles f;
  TileFilesLayOut(rows_, f.rowFile, f.rowDirectory);
  TileFilesLayOut(columns_, f.columnFile, f.columnDirectory);
  return f;
}

TileFiles BuildTileFiles(const CellSource& cellAt, UByte fill) {
  // All cells are held in memory because each is used twice, and `cellAt` is asked just once for
  // each of them.
  std::vector<std::vector<UByte>> cells(static_cast<size_t>(kWorldCells * kWorldCells));
  for (SLong row = 0; row < kWorldCells; ++row)
    for (SLong col = 0; col < kWorldCells; ++col)
      cells[static_cast<size_t>(row * kWorldCells + col)] = cellAt(col, row);
  const std::vector<UByte> flat = WriteFlatCell(fill);
  auto cell = [&](SLong col, SLong row) -> const std::vector<UByte>& {
    const auto& c = cells[static_cast<size_t>(row * kWorldCells + col)];
    return c.empty() ? flat : c;
  };
  // A run in which no cell has data is left out and becomes an absent entry. With one filled cell
  // the whole run is written, its gaps taking the flat cell, since a reader finds a cell by
  // counting those before it.
  auto any = [&](SLong col0, SLong row0, bool byColumn) {
    for (SLong k = 0; k < kRunCells; ++k) {
      const SLong col = byColumn ? col0 : col0 + k;
      const SLong row = byColumn ? row0 + k : row0;
      if (!cells[static_cast<size_t>(row * kWorldCells + col)].empty()) return true;
    }
    return false;
  };

  TileFileBuilder b;
  std::vector<std::vector<UByte>> run;
  for (SLong row = 0; row < kWorldCells; ++row)
    for (SLong block = 0; block < kRunBlocks; ++block) {
      if (!any(block * kRunCells, row, false)) continue;
      run.clear();
      for (SLong k = 0; k < kRunCells; ++k) run.push_back(cell(block * kRunCells + k, row));
      b.SetRowRun(row, block, WriteCellRun(run));
    }
  for (SLong col = 0; col < kWorldCells; ++col)
    for (SLong block = 0; block < kRunBlocks; ++block) {
      if (!any(col, block * kRunCells, true)) continue;
      run.clear();
      // North to south: the run's first cell is its northernmost row.
      for (SLong k = kRunCells - 1; k >= 0; --k) run.push_back(cell(col, block * kRunCells + k));
      b.SetColumnRun(col, block, WriteCellRun(run));
    }
  return b.Build();
}

// `names` follows the order of `parts`: row file, column file, row directory, column directory.
// Stops at the first failure and leaves the files already written.
bool SaveTileFiles(const TileFiles& files, const std::string& folder,
                   const std::array<std::string, 4>& names) {
  const std::vector<UByte>* parts[4] = {&files.rowFile, &files.columnFile, &files.rowDirectory,
                                        &files.columnDirectory};
  for (int i = 0; i < 4; ++i) {
    const std::string path = folder.empty() ? names[i] : folder + "/" + names[i];
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(parts[i]->data()),
              static_cast<std::streamsize>(parts[i]->size()));
    if (!out) return false;
  }
  return true;
}

std::vector<UByte> ReadStoredCell(const std::vector<UByte>& file, const TileDirectory& dir,
                                  bool columns, SLong col, SLong row) {
  const DirEntry& e = dir.Entry(columns ? ColumnDirIndex(col, row) : RowDirIndex(col, row));
  if (!e.Present()) return {};
  const size_t start = static_cast<size_t>(e.offset);
  const size_t size = static_cast<size_t>(e.size);
  // The start is compared first, so the subtraction cannot wrap below zero.
  if (start > file.size() || size > file.size() - start) return {};
  TileDecoder dec;
  // The cursor covers this run only, so a bad cell cannot lead the walk into the next run.
  CellCursor cur{file.data() + start, size, 0};
  const int place = columns ? ColumnRunPlace(row) : RowRunPlace(col);
  // Cells vary in length and the file keeps no offsets for them, so those in front are stepped
  // over one by one. Column 70 is place 6 of a row run; row 3 is place 60 of a column run.
  for (int i = 0; i < place; ++i)
    if (!dec.SkipCell(cur)) return {};
  std::vector<UByte> out(kStoredCellMax);
  size_t copied = 0;
  if (!dec.CopyCell(cur, out.data(), out.size(), &copied)) return {};
  out.resize(copied);
  return out;
}

}  // namespace landtile
