/*
 * Checks how File_Man reads two tile files, rows and columns, through loadCDfile, both at once and
 * as a request repeated until it is served. The fixture writes a small folder tree, starts
 * File_Man on it and opens the pair, so a test begins with both files ready. Refused requests show
 * up as a null pointer, and mostly also as a flag or text in the shared _Error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/file_man.h"
#include "support/file_test_tree.h"

namespace {

// The landscape's two tile files.
void OpenAreaFiles() {
  const FileNum files[2] = {FIL_AREA_ROWS, FIL_AREA_COLUMNS};
  File_Man.SetupAreaFiles(files);
}

class AreaFileTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    WriteStandardTree();
    // Written after the standard tree so that File_Man.setup() reads this root list. Folder 140 is
    // 0x8C, and a file's number ends in its place in DIR.DIR counted from 0, so OTHER.DAT is
    // 0x8C03.
    Write("ROOTS.DIR", "5 maps\n6 5 tiles\n7 7 .\n140 7 land\n");
    Write("land/DIR.DIR", "DIR.DIR ROWS.DAT COLS.DAT OTHER.DAT\n");
    rows_.resize(20000);
    cols_.resize(9000);
    // Periods of 251 and 13 share no factor with a 2048-byte sector, so data from a neighbouring
    // sector cannot match: rows at 4096 start with 80, not 0.
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = static_cast<char>(i % 251);
    for (size_t i = 0; i < cols_.size(); ++i) cols_[i] = static_cast<char>(i % 13);
    Write("land/rows.dat", rows_);
    Write("land/cols.dat", cols_);
    Write("land/other.dat", "x");
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    OpenAreaFiles();
  }
  void TearDown() override {
    File_Man.CloseAreaFiles();
    FileTreeTest::TearDown();
  }
  std::string rows_, cols_;
};

TEST_F(AreaFileTest, DirectReadReturnsTheBytesAtTheOffset) {
  const int reads = File_Man.ReadCount();
  const UByte* data = File_Man.loadCDfile(FIL_AREA_ROWS, 100, 4096, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, rows_.data() + 4096, 2048), 0);  // a whole sector was read
  EXPECT_EQ(File_Man.ReadCount(), reads + 1);
  const UByte* columns = File_Man.loadCDfile(FIL_AREA_COLUMNS, 300, 8000, 0);
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(std::memcmp(columns, cols_.data() + 8000, 300), 0);
}

TEST_F(AreaFileTest, AnnouncedReadArmsThenReads) {
  File_Man.loadCDfile(FIL_AREA_ROWS, 10, 0, 0);
  // With 1 as the last argument, two identical calls give null and the third gives the bytes.
  EXPECT_EQ(File_Man.loadCDfile(FIL_AREA_COLUMNS, 512, 6144, 1), nullptr);
  EXPECT_EQ(File_Man.loadCDfile(FIL_AREA_COLUMNS, 512, 6144, 1), nullptr);
  const UByte* data = File_Man.loadCDfile(FIL_AREA_COLUMNS, 512, 6144, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, cols_.data() + 6144, 512), 0);
}

// Refuses just the one request of the area buffer's size; other allocations during start-up go
// through.
bool NoRoomForTheAreaBuffer(size_t bytes) {
  return bytes != static_cast<size_t>(FileMan::kAreaBufferSize);
}

TEST_F(AreaFileTest, WithoutTheReadBufferReadsGiveNothing) {
  // Started again with no memory for the buffer: the failure names its size, reads give none.
  File_Man.ShutDown();
  File_Man.SetAllocationGate(NoRoomForTheAreaBuffer);
  File_Man.StartUp();
  File_Man.SetAllocationGate(nullptr);
  EXPECT_NE(_Error.CollectedText().find("Memory request failed for 65536bytes ( 0M  64K   0B)"),
            std::string::npos)
      << _Error.CollectedText();
  OpenAreaFiles();
  EXPECT_EQ(File_Man.loadCDfile(FIL_AREA_ROWS, 100, 4096, 0), nullptr);
}

TEST_F(AreaFileTest, FileOutsideTheAreaIsFatal) {
  EXPECT_EQ(File_Man.loadCDfile(0x8C03, 10, 0, 0), nullptr);
  EXPECT_NE(_Error.CollectedText().find("Requested CD file is not in the current area"),
            std::string::npos);
}

TEST_F(AreaFileTest, ShortReadsAndOversizedRequestsReturnNothing) {
  // The last sector past the end of the file reads as zeros.
  const UByte* tail = File_Man.loadCDfile(FIL_AREA_COLUMNS, 40, 8960, 0);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(std::memcmp(tail, cols_.data() + 8960, 40), 0);
  // 8960 + 40 is 9000, the file's length, so this is the first byte past its end.
  EXPECT_EQ(tail[40], 0);
  EXPECT_EQ(tail[2047], 0);
  // Bytes asked for beyond the end are reported, not handed out.
  EXPECT_EQ(File_Man.loadCDfile(FIL_AREA_COLUMNS, 2048, 8192, 0), nullptr);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_EQ(File_Man.loadCDfile(FIL_AREA_ROWS, 65177, 0, 0), nullptr);
  EXPECT_TRUE(_Error.FatalFlag());
}

TEST_F(AreaFileTest, MissingAreaFileReadsNothing) {
  File_Man.CloseAreaFiles();
  Write("land/DIR.DIR", "DIR.DIR NOROWS.DAT COLS.DAT\n");
  // Without this the old listing could still be served from the cache. COLS.DAT keeps place 2, so
  // it still loads.
  File_Man.flushcachedfiles();
  OpenAreaFiles();
  EXPECT_EQ(File_Man.loadCDfile(FIL_AREA_ROWS, 100, 0, 0), nullptr);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_NE(File_Man.loadCDfile(FIL_AREA_COLUMNS, 100, 0, 0), nullptr);
}

}  // namespace
