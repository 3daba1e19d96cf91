// The image name tables: filling from the texture folders' lists and file headers, the scan of
// which forms exist, declared sizes, and the change check with its queue.

#include "render/image_name_tables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "render/image_files.h"
#include "support/file_test_tree.h"

namespace {

namespace fs = std::filesystem;

// Checks the image name tables against real texture files written into a test folder tree. The
// fixture resets the tables and the file manager, and the tests add small PCX and DDS files made
// by the image writers, so headers and write times are genuine. A test then either builds the
// tables from the folders' lists or fills one by hand with SetEntry, and reads back names, size
// codes, presence flags, queued changes and the log. On a hand-filled table ScanFiles comes before
// CheckChangedFiles, because changes are judged against the write times known from the scan.
std::string BytesText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class NameTablesTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    ResetImageNameTablesForTests();
    TLX_Values.MULTI_SKIN_MODE = 1;
    // Both lists have to be on disk before File_Man.setup() runs below. The folder numbers 151 and
    // 152 are 0x97 and 0x98 in hexadecimal, the table numbers the tests pass to GetImageNameTable.
    Write("ROOTS.DIR", "7 7 .\n151 7 imagemap\n152 7 maskmap\n");
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    File_Man.ResetForTests();
    File_Man.setup();
  }
  void TearDown() override {
    ResetImageNameTablesForTests();
    FileTreeTest::TearDown();
  }
  void Pcx(const std::string& rel, int w, int h) {
    Write(rel, BytesText(render::WritePcx(render::MakeImage(gfx::D3DFMT_P8, w, h))));
  }
  // The format matters as well as the size: A8R8G8B8 and DXT5 files get the transparent bit 0x200
  // in their size code, X8R8G8B8 files do not.
  void Dds(const std::string& rel, gfx::D3DFORMAT format, int w, int h) {
    Write(rel, BytesText(render::WriteDds(render::MakeImage(format, w, h))));
  }
  // Sets a file's write time to a fixed point plus `seconds`.
  void Touch(const std::string& rel, int seconds) {
    fs::last_write_time(Root() + rel, base_ + std::chrono::seconds(seconds));
  }
  std::string Log() const { return Read("tlx_out.txt"); }

  // Fixed once per test object, so two Touch calls in one test differ by exactly their seconds,
  // however long the test takes to run.
  const fs::file_time_type base_ = fs::file_time_type::clock::now() - std::chrono::hours(10);
};

TEST_F(NameTablesTest, FillTakesNamesFromTheListAndSizesFromTheHeaders) {
  // A texture's number is its place in the list, counted from 0 at the DIR.DIR line: PARA is 1,
  // GONE is 3 and GLOW is 5.
  Write("imagemap/DIR.DIR", "DIR.DIR\nPARA.PCX\nTPIPE.DDS\nGONE.PCX\nFLAT.DDS\nGLOW.DDS\n");
  Pcx("imagemap/para.pcx", 256, 128);
  Dds("imagemap/tpipe.dds", gfx::D3DFMT_A8R8G8B8, 64, 64);  // alpha: transparent
  Dds("imagemap/FLAT.dds", gfx::D3DFMT_X8R8G8B8, 32, 16);
  Dds("imagemap/glow.dds", gfx::D3DFMT_DXT5, 8, 8);  // alpha in its blocks
  Write("maskmap/DIR.DIR", "DIR.DIR\nTCAMO.PCX\n");
  Pcx("maskmap/tcamo.pcx", 64, 64);
  BuildImageNameTables();

  ImageNameTable* images = GetImageNameTable(0x97);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->NumberBase(), 0x0000);
  EXPECT_FALSE(images->Name(0).has_value());  // the list names no texture
  EXPECT_EQ(images->Name(1), "PARA");
  // A size code is 0x100 for "declared", 0x200 for transparent, then the power of two of the width
  // and of the height, four bits each. 256 x 128 is 2^8 by 2^7, so 0x187.
  EXPECT_EQ(images->SizeCode(1), 0x100 + 16 * 8 + 7);
  EXPECT_TRUE(images->PcxPresent(1));
  EXPECT_EQ(images->SizeCode(2), 0x100 + 0x200 + 16 * 6 + 6);
  EXPECT_TRUE(images->DdsPresent(2));
  EXPECT_EQ(images->SizeCode(4), 0x100 + 16 * 5 + 4);
  // A name with no file: blanked, with the message.
  EXPECT_EQ(images->Name(3), "");
  EXPECT_EQ(images->SizeCode(3), 0);
  EXPECT_NE(Log().find("Info: File 'imagemap\\GONE.x8' does not exist as DDS, PCX or X8! Maybe "
                       "BMP?"),
            std::string::npos)
      << Log();
  EXPECT_EQ(images->SizeCode(5), 0x100 + 0x200 + 16 * 3 + 3);
  // A number past the end of the list has no name at all, unlike number 3, whose name is present
  // but empty. Callers have to tell the two apart.
  EXPECT_FALSE(images->Name(6).has_value());

  ImageNameTable* masks = GetImageNameTable(0x98);
  EXPECT_EQ(masks->NumberBase(), 0x0200);
  EXPECT_EQ(masks->SizeCode(1), 0x100 + 0x200 + 16 * 6 + 6);  // the mask folder: transparent
  // A folder with no list: an empty table.
  EXPECT_FALSE(GetImageNameTable(0x99)->Name(1).has_value());
  EXPECT_EQ(GetImageNameTable(0x96), nullptr);
  EXPECT_EQ(GetImageNameTable(0x9F), nullptr);

  int w = -1, h = -1;
  UWord code = 1;
  // The high byte picks the table and the low byte the entry: 0x9701 is entry 1 of table 0x97,
  // PARA.
  GetImageDimensions(0x9701, w, h, code);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(code, 0x187);
  GetImageDimensions(0x9802, w, h, code);  // no size declared
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(code, 0);
}

TEST_F(NameTablesTest, DimensionsOfGeneratedTexturesAndOtherDirectories) {
  int w = 0, h = 0;
  UWord code = 0;
  // Answered without any table having been built: numbers with the high byte 0xE0 get a fixed 128
  // x 128, while 0x12 has no image table and gives zeros.
  GetImageDimensions(0xE005, w, h, code);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(code, 0x177);
  GetImageDimensions(0x1205, w, h, code);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(code, 0);
  // The code is made again from the size: stray high bits do not pass through.
  GetImageNameTable(0x99)->SetEntry(7, "X", 0xF377);
  GetImageDimensions(0x9907, w, h, code);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(code, 0x377);
}

TEST_F(NameTablesTest, MultiSkinModeDecidesBetweenEffectAndDds) {
  const struct {
    SLong mode;
    bool fx;
    const char* missingText;
  } cases[] = {{0, false, "as FX, DDS, PCX or X8"},
               {1, true, "as DDS, PCX or X8"},
               {2, true, "as DDS, PCX or X8"},
               {3, false, "as FX, DDS, PCX or X8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The folder tree is started afresh for every mode, so the root list and the file manager's
    // setup have to be repeated before any texture is written.
    StartAgain();
    Write("ROOTS.DIR", "7 7 .\n151 7 imagemap\n");
    File_Man.ResetForTests();
    File_Man.setup();
    TLX_Values.MULTI_SKIN_MODE = c.mode;
    // SKIN exists both as effect and as DDS, so the mode alone decides which form is taken. The
    // scan settles on one: the other flag stays down.
    Write("imagemap/skin.fx", "effect");
    Dds("imagemap/skin.dds", gfx::D3DFMT_DXT1, 8, 8);
    Write("imagemap/only.x8", "FORM");
    Write("imagemap/fxonly.fx", "effect");
    ImageNameTable table;
    table.SetFolder("imagemap\\", 0);
    table.SetEntry(1, "SKIN", 0x133);
    table.SetEntry(2, "ONLY", 0x133);
    table.SetEntry(3, "FXONLY", 0x133);
    table.SetEntry(4, "NONE", 0x133);
    table.ScanFiles();
    EXPECT_EQ(table.FxPresent(1), c.fx);
    EXPECT_EQ(table.DdsPresent(1), !c.fx);
    // An X8 file raises none of the three flags, yet it counts as existing, so the name is kept
    // where NONE's is blanked.
    EXPECT_FALSE(table.FxPresent(2) || table.DdsPresent(2) || table.PcxPresent(2));
    EXPECT_EQ(table.Name(2), "ONLY");
    EXPECT_TRUE(table.FxPresent(3));  // found last in modes 0 and 3
    EXPECT_EQ(table.Name(4), "");
    // The two texts cannot be mistaken for each other: "as FX, DDS" does not contain "as DDS".
    EXPECT_NE(Log().find(c.missingText), std::string::npos);
  }
}

// The name and the file of the i-th texture of the queue test.
std::string NameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "T%d", i);
  return name;
}
std::string PcxOf(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "imagemap/T%d.pcx", i);
  return name;
}

TEST_F(NameTablesTest, ChangesAreQueuedUpToFortyAndTheRestSeenNextTime) {
  ImageNameTable table;
  table.SetFolder("imagemap\\", 0x0200);
  for (int i = 1; i <= 41; ++i) {
    Pcx(PcxOf(i), 4, 4);
    Touch(PcxOf(i), 0);
    table.SetEntry(i, NameOf(i), 0x122);
  }
  Write("imagemap/only.x8", "FORM");
  Touch("imagemap/only.x8", 0);
  table.SetEntry(50, "ONLY", 0x122);
  table.ScanFiles();
  // Nothing has been touched since the scan, so the first check must stay silent. This shows the
  // scan itself recorded the write times.
  table.CheckChangedFiles();
  EXPECT_EQ(texture_changes::Count(), 0);

  for (int i = 1; i <= 41; ++i) Touch(PcxOf(i), 5);
  Touch("imagemap/only.x8", 5);  // never noticed
  table.CheckChangedFiles();
  ASSERT_EQ(texture_changes::Count(), 40);
  EXPECT_EQ(texture_changes::At(0).number, 0x0201);
  // The queued number is the table's base plus the entry: 0x0200 + 40 is 0x0228. Entry 41 found
  // the queue full.
  EXPECT_EQ(texture_changes::At(39).number, 0x0228);
  EXPECT_EQ(texture_changes::At(0).isEffect, 0);

  texture_changes::Clear();
  // The entry that did not fit must keep its old recorded time, or this second check would miss
  // it. The forty queued ones have taken their new time and do not come back; the X8 entry would
  // have shown as 0x0232.
  table.CheckChangedFiles();
  ASSERT_EQ(texture_changes::Count(), 1);
  EXPECT_EQ(texture_changes::At(0).number, 0x0229);
  texture_changes::Clear();
  table.CheckChangedFiles();
  EXPECT_EQ(texture_changes::Count(), 0);
}

TEST_F(NameTablesTest, AChangedMaskIsQueuedAsItsTexture) {
  ImageNameTable table;
  table.SetFolder("maskmap\\", 0x0200);
  Pcx("maskmap/tree.pcx", 4, 4);
  Pcx("maskmap/tree_trans.pcx", 4, 4);
  Touch("maskmap/tree.pcx", 0);
  Touch("maskmap/tree_trans.pcx", 0);
  // The mask is found by name, the texture's own with "_trans" added, and has no entry of its own.
  // That is why its change is reported under number 3.
  table.SetEntry(3, "TREE", 0x322);
  table.ScanFiles();
  EXPECT_TRUE(table.MaskPresent(3));
  Touch("maskmap/tree_trans.pcx", 7);
  table.CheckChangedFiles();
  ASSERT_EQ(texture_changes::Count(), 1);
  EXPECT_EQ(texture_changes::At(0).number, 0x0203);
}

TEST_F(NameTablesTest, FolderCheckReportsWrongSizesMasksAndExtraFiles) {
  Write("imagemap/DIR.DIR", "DIR.DIR\nGOOD.PCX\nSMALL.PCX\n");
  Pcx("imagemap/good.pcx", 16, 16);
  Pcx("imagemap/small.pcx", 8, 8);
  Write("imagemap/stray.pcx", "x");
  BuildImageNameTables();
  // The build has read 8 x 8 from the header, code 0x133. Overwriting it with 0x144 makes file and
  // declaration disagree, and the check reports such a file with the same "does not exist" text as
  // an absent one.
  GetImageNameTable(0x97)->SetEntry(2, "SMALL", 0x144);  // declared 16 x 16
  CheckAllTextureFiles();
  const std::string log = Log();
  EXPECT_NE(log.find("Start check of all texture files"), std::string::npos);
  EXPECT_EQ(log.find("File 'imagemap\\GOOD.pcx' does not exist!!"), std::string::npos);
  EXPECT_NE(log.find("File 'imagemap\\SMALL.pcx' does not exist!!"), std::string::npos);
  EXPECT_NE(log.find("File 'imagemap\\GOOD.x8' does not exist!!"), std::string::npos);
  EXPECT_NE(log.find("File 'stray.pcx' in path 'imagemap\\' is extrarenous!!"), std::string::npos);
  EXPECT_NE(log.find("Ended check of all texture files"), std::string::npos);
}

TEST(SizeCodeTest, CodesFromSizes) {
  EXPECT_EQ(ImageNameTable::MakeSizeCode(128, 128, true), 0x377);
  // Width comes first: 2 is 2^1 and 256 is 2^8, giving 0x118. The largest size here, 2048, is 2^11
  // and still fits its four bits as B.
  EXPECT_EQ(ImageNameTable::MakeSizeCode(2, 256, false), 0x118);
  EXPECT_EQ(ImageNameTable::MakeSizeCode(2048, 2048, false), 0x1BB);
  // A zero side gives plain 0, without even the 0x100 bit, which is the same value an undeclared
  // size has.
  EXPECT_EQ(ImageNameTable::MakeSizeCode(0, 64, false), 0);
}

}  // namespace
