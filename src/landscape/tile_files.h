#pragma once
// The two landscape tile files and their directories. The world's 512 x 512 cells are stored
// twice, so that a new window row or column is one or two contiguous reads:
//   0x8C01  row file: runs of 64 cells of one row, west to east
//   0x8C02  column file: runs of 64 cells of one column, north to south
//   0x8C03  row directory, 0x8C04 column directory: 512 x 8 entries of (offset, size), two
//           little-endian 32-bit values each; an absent run starts at or beyond 0x10000000.
//
// Writing (tools and tests):
//   landtile::TileFileBuilder b;
//   b.SetRowRun(row, block, landtile::WriteCellRun(cells));      // 64 cells, west to east
//   b.SetColumnRun(col, block, landtile::WriteCellRun(cells));   // 64 cells, north to south
//   landtile::TileFiles files = b.Build();
// or, from every cell at once: BuildTileFiles(cellAt) (runs whose cells are all empty stay
// absent).
//
// Reading: TileDirectory parses a directory file (bounded: a short or damaged file leaves its
// missing entries absent) and names the run, and the cell's place in it, for a world point.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "landscape/tile_writer.h"

namespace landtile {

constexpr FileNum FIL_TILE_ROWS = 0x8C01;
constexpr FileNum FIL_TILE_COLUMNS = 0x8C02;
constexpr FileNum FIL_TILE_ROW_DIR = 0x8C03;
constexpr FileNum FIL_TILE_COLUMN_DIR = 0x8C04;

constexpr SLong kWorldCells = 512;
constexpr SLong kRunCells = 64;
constexpr SLong kRunBlocks = kWorldCells / kRunCells;          // 8 runs per row or column
constexpr SLong kDirectoryEntries = kWorldCells * kRunBlocks;  // 4096
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kDirectoryFileSize = kDirectoryEntries * kDirectoryEntrySize;
constexpr ULong kAbsentOffset = 0x10000000;

// Cell column and row of a world point (z grows northwards).
constexpr SLong CellColumn(SLong x) {
  return (x >> 17) & (kWorldCells - 1);
}
constexpr SLong CellRow(SLong z) {
  return (z >> 17) & (kWorldCells - 1);
}

struct DirEntry {
  SLong offset = static_cast<SLong>(kAbsentOffset);
  SLong size = 0;
  // Runs at or beyond 0x10000000 (or of no bytes) are absent.
  bool Present() const;
};

// Directory entry numbers and the cell's place within the run.
int RowDirIndex(SLong col, SLong row);
int ColumnDirIndex(SLong col, SLong row);
int RowRunPlace(SLong col);
int ColumnRunPlace(SLong row);

class TileDirectory {
 public:
  TileDirectory();
  // Reads a directory file's bytes; entries past `size` stay absent. Negative sizes and runs
  // that reach beyond 0x7FFFFFFF are read as absent.
  void Parse(const UByte* data, size_t size);
  const DirEntry& Entry(int index) const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<DirEntry> entries_;
};

struct TileFiles {
  std::vector<UByte> rowFile;
  std::vector<UByte> columnFile;
  std::vector<UByte> rowDirectory;     // kDirectoryFileSize bytes
  std::vector<UByte> columnDirectory;  // kDirectoryFileSize bytes
};

class TileFileBuilder {
 public:
  // The run of row `row` covering columns 64 x block to 64 x block + 63 (west to east); false
  // when the numbers or the run (it must hold 64 cells) are out of range.
  bool SetRowRun(SLong row, SLong block, const CellRun& run);
  // The run of column `col` covering rows 64 x block to 64 x block + 63, stored north to south.
  bool SetColumnRun(SLong col, SLong block, const CellRun& run);
  TileFiles Build() const;

 private:
  std::array<std::vector<UByte>, kDirectoryEntries> rows_{};
  std::array<std::vector<UByte>, kDirectoryEntries> columns_{};
};

// Stored bytes of cell (col, row); an empty result leaves the cell out. A run of 64 cells with
// any cell present is written whole, its empty cells as `fill` (a flat cell of that surface).
using CellSource = std::function<std::vector<UByte>(SLong col, SLong row)>;
TileFiles BuildTileFiles(const CellSource& cellAt, UByte fill = 20);

// Writes the four files into `folder` under the given names (row file, column file, row
// directory, column directory); false when one cannot be written.
bool SaveTileFiles(const TileFiles& files, const std::string& folder,
                   const std::array<std::string, 4>& names);

// The stored bytes of one cell read back through a directory and its file (tests, tools):
// empty when the run is absent or the cell does not parse within it.
std::vector<UByte> ReadStoredCell(const std::vector<UByte>& file, const TileDirectory& dir,
                                  bool columns, SLong col, SLong row);

}  // namespace landtile
