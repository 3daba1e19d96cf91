#include "landscape/tile_files.h"

#include <gtest/gtest.h>

#include "landscape/tile_decoder.h"
#include "support/temp_folder.h"
#include "support/tile_cells.h"

namespace {

using namespace landtile;

// A cell whose bytes say where it lies: a flat cell of a surface made from its column and row,
// and a few cells with altitudes so that runs hold cells of different lengths.
std::vector<UByte> MarkedCell(SLong col, SLong row) {
  if ((col + row) % 7 == 0) {
    const CellDesc d =
        testsupport::RandomPartitionCell(static_cast<uint32_t>(col * 512 + row), 6, AltMode::Word);
    WrittenCell w = WriteCell(d);
    if (w.ok) return w.bytes;
  }
  return WriteFlatCell(static_cast<UByte>((col * 3 + row * 5) % 200));
}

// Cells present only in a band of rows 60..70 and columns 120..135, so that runs straddle
// blocks of 64 and most runs are absent.
std::vector<UByte> BandCell(SLong col, SLong row) {
  if (row < 60 || row > 70 || col < 120 || col > 135) return {};
  return MarkedCell(col, row);
}

TEST(TileFiles, EveryCellReadsBackFromBothFilesAtItsPlace) {
  const TileFiles f = BuildTileFiles(BandCell);
  ASSERT_EQ(f.rowDirectory.size(), kDirectoryFileSize);
  ASSERT_EQ(f.columnDirectory.size(), kDirectoryFileSize);
  TileDirectory rows, cols;
  rows.Parse(f.rowDirectory.data(), f.rowDirectory.size());
  cols.Parse(f.columnDirectory.data(), f.columnDirectory.size());
  for (SLong row = 58; row <= 72; ++row)
    for (SLong col = 118; col <= 137; ++col) {
      SCOPED_TRACE(testing::Message() << "col " << col << " row " << row);
      const std::vector<UByte> want = BandCell(col, row);
      const std::vector<UByte> byRow = ReadStoredCell(f.rowFile, rows, false, col, row);
      const std::vector<UByte> byCol = ReadStoredCell(f.columnFile, cols, true, col, row);
      if (want.empty()) {
        // Filled with sea when its run is present, absent otherwise.
        const bool rowRun = row >= 60 && row <= 70;
        const bool colRun = col >= 120 && col <= 135;
        EXPECT_EQ(byRow, rowRun ? WriteFlatCell(20) : std::vector<UByte>{});
        EXPECT_EQ(byCol, colRun ? WriteFlatCell(20) : std::vector<UByte>{});
      } else {
        EXPECT_EQ(byRow, want);
        EXPECT_EQ(byCol, want);
      }
    }
}

TEST(TileFiles, DirectoryNumbersFollowTheLayout) {
  // Row entry: row x 8 + column block; column entry mirrored within the block of 64 columns.
  EXPECT_EQ(RowDirIndex(130, 65), 65 * 8 + 2);
  EXPECT_EQ(ColumnDirIndex(130, 65), (64 * 2 + 63 - 2) * 8 + 1);
  EXPECT_EQ(RowRunPlace(130), 2);
  EXPECT_EQ(ColumnRunPlace(65), 62);  // north to south: row 127 first
  // The column run of rows 64..127 starts with row 127.
  const TileFiles f = BuildTileFiles(BandCell);
  TileDirectory cols;
  cols.Parse(f.columnDirectory.data(), f.columnDirectory.size());
  const DirEntry& e = cols.Entry(ColumnDirIndex(125, 70));
  ASSERT_TRUE(e.Present());
  TileDecoder dec;
  const size_t firstLen = dec.CellLength(f.columnFile.data() + e.offset, e.size);
  EXPECT_EQ(std::vector<UByte>(f.columnFile.begin() + e.offset,
                               f.columnFile.begin() + e.offset + firstLen),
            WriteFlatCell(20));  // row 127 lies outside the band
}

TEST(TileFiles, BuilderTakesWholeRunsOnly) {
  TileFileBuilder b;
  std::vector<std::vector<UByte>> cells(64, WriteFlatCell(3));
  EXPECT_TRUE(b.SetRowRun(10, 7, WriteCellRun(cells)));
  EXPECT_FALSE(b.SetRowRun(512, 0, WriteCellRun(cells)));
  EXPECT_FALSE(b.SetRowRun(10, 8, WriteCellRun(cells)));
  cells.pop_back();
  EXPECT_FALSE(b.SetColumnRun(10, 0, WriteCellRun(cells)));
  const TileFiles f = b.Build();
  TileDirectory rows;
  rows.Parse(f.rowDirectory.data(), f.rowDirectory.size());
  EXPECT_TRUE(rows.Entry(RowDirIndex(7 * 64, 10)).Present());
  EXPECT_EQ(rows.Entry(RowDirIndex(7 * 64, 10)).size, 64 * 4);
  EXPECT_FALSE(rows.Entry(RowDirIndex(0, 10)).Present());
  EXPECT_EQ(ReadStoredCell(f.rowFile, rows, false, 7 * 64 + 63, 10), WriteFlatCell(3));
}

TEST(TileFiles, DamagedDirectoriesReadAsAbsent) {
  std::vector<UByte> dir(kDirectoryFileSize, 0);
  auto put = [&](int i, ULong off, ULong size) {
    for (int k = 0; k < 4; ++k) {
      dir[i * 8 + k] = static_cast<UByte>(off >> (8 * k));
      dir[i * 8 + 4 + k] = static_cast<UByte>(size >> (8 * k));
    }
  };
  put(0, 100, 50);           // fine
  put(1, 0x10000000, 10);    // marked absent
  put(2, 0x0FFFFFF0, 0x20);  // ends beyond the mark
  put(3, 0xFFFFFFF0, 10);    // negative
  put(4, 10, 0xFFFFFFFF);    // negative size
  put(5, 10, 0);             // empty
  TileDirectory d;
  d.Parse(dir.data(), dir.size());
  EXPECT_TRUE(d.Entry(0).Present());
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(d.Entry(i).Present()) << i;
  EXPECT_FALSE(d.Entry(-1).Present());
  EXPECT_FALSE(d.Entry(kDirectoryEntries).Present());
  // A short file: the entries it does not reach are absent.
  d.Parse(dir.data(), 12);
  EXPECT_TRUE(d.Entry(0).Present());
  EXPECT_FALSE(d.Entry(1).Present());
  // A run that names bytes past its file reads nothing.
  EXPECT_TRUE(ReadStoredCell(std::vector<UByte>(120), d, false, 0, 0).empty());
}

TEST(TileFiles, SavedFilesHoldTheBytes) {
  testsupport::TempFolder tmp;
  const TileFiles f = BuildTileFiles(BandCell);
  const std::array<std::string, 4> names{"ROWS.BIN", "COLS.BIN", "ROWDIR.BIN", "COLDIR.BIN"};
  ASSERT_TRUE(SaveTileFiles(f, tmp.path(), names));
  auto read = [&](const std::string& n) {
    const std::string s = testsupport::ReadFile(tmp.File(n));
    return std::vector<UByte>(s.begin(), s.end());
  };
  EXPECT_EQ(read(names[0]), f.rowFile);
  EXPECT_EQ(read(names[1]), f.columnFile);
  EXPECT_EQ(read(names[2]), f.rowDirectory);
  EXPECT_EQ(read(names[3]), f.columnDirectory);
  EXPECT_FALSE(SaveTileFiles(f, tmp.File("missing/folder"), names));
}

}  // namespace
