/*
 * Reads landscape tile data by file number, offset and length from two patterned files written to
 * disk, and checks that a read running past the end fails. The fixture writes the files and
 * directory lists before File_Man.setup and the open.
 */
#include "landscape/landscape_area_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/file_man.h"
#include "support/file_test_tree.h"

namespace {

class LandscapeAreaFilesTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    WriteStandardTree();
    Write("ROOTS.DIR", "5 maps\n6 5 tiles\n7 7 .\n140 7 land\n");
    Write("land/DIR.DIR", "DIR.DIR ROWS.DAT COLS.DAT\n");
    rows_.resize(5000);
    cols_.resize(9000);
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = static_cast<char>(i % 251);
    for (size_t i = 0; i < cols_.size(); ++i) cols_[i] = static_cast<char>(i % 13);
    Write("land/rows.dat", rows_);
    Write("land/cols.dat", cols_);
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    OpenLandscapeAreaFiles();
  }
  void TearDown() override {
    CloseLandscapeAreaFiles();
    FileTreeTest::TearDown();
  }
  std::string rows_, cols_;
};

TEST_F(LandscapeAreaFilesTest, TileDataIsCopiedFromEitherFile) {
  UByte copy[300];
  // Offset 8000 lies beyond the 5000 bytes of rows.dat, so number 1 must reach cols.dat.
  ASSERT_TRUE(ReadLandscapeTileData(1, 8000, 300, copy));
  EXPECT_EQ(std::memcmp(copy, cols_.data() + 8000, 300), 0);
  ASSERT_TRUE(ReadLandscapeTileData(0, 100, 300, copy));
  EXPECT_EQ(std::memcmp(copy, rows_.data() + 100, 300), 0);
}

TEST_F(LandscapeAreaFilesTest, BytesPastTheEndAreNotCopied) {
  UByte copy[2048];
  std::memset(copy, 0x5A, sizeof copy);
  // 8192 + 2048 = 10240 passes the 9000 bytes; the 808 still there do not count as success.
  EXPECT_FALSE(ReadLandscapeTileData(1, 8192, 2048, copy));
  EXPECT_EQ(copy[0], 0x5A);
}

}  // namespace
