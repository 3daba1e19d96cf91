/*
 * Marking an image map used holds its file's block in the file manager until ReleaseUsed, called
 * directly or through the file manager's hook, lets it go. The fixture writes two files of known
 * size and drops leftover marks before the tree is torn down.
 */
#include "landscape/image_map_table.h"

#include <gtest/gtest.h>

#include <string>

#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "support/file_test_tree.h"

namespace {

class ImageMapTableTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    WriteStandardTree();
    Write("ROOTS.DIR", "5 maps\n6 5 tiles\n9 tex\n");
    // The number's high byte picks the folder and its low byte the entry, counted from 0: 0x0901
    // is SKY.X8, 0x0902 CLOUD.X8.
    Write("Tex/DIR.DIR", "DIR.DIR SKY.X8 CLOUD.X8\n");
    Write("Tex/SKY.X8", std::string(1000, 's'));
    Write("Tex/CLOUD.X8", std::string(700, 'c'));
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void TearDown() override {
    ImageMapTable::ReleaseUsed();
    FileTreeTest::TearDown();
  }
};

TEST_F(ImageMapTableTest, MarkedImageMapsHoldTheirBlocksUntilReleased) {
  ASSERT_TRUE(ImageMapTable::MarkUsed(3, 0x0901));
  ASSERT_TRUE(ImageMapTable::MarkUsed(4, 0x0902));
  EXPECT_TRUE(ImageMapTable::IsUsed(3));
  EXPECT_FALSE(ImageMapTable::IsUsed(5));
  EXPECT_EQ(File_Man.BlocksInUse(), 2);
  ImageMapTable::ReleaseUsed();
  EXPECT_FALSE(ImageMapTable::IsUsed(3));
  EXPECT_FALSE(ImageMapTable::IsUsed(4));
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
  EXPECT_TRUE(File_Man.iscached(0x0901, 0));
}

TEST_F(ImageMapTableTest, TheFileManagerReleasesTheImageMapsWhenItsCacheIsEmpty) {
  // As the program wires it.
  FileManHooks hooks;
  hooks.releaseUsedImageMaps = &ImageMapTable::ReleaseUsed;
  SetFileManHooks(hooks);
  ASSERT_TRUE(ImageMapTable::MarkUsed(3, 0x0901));
  // With unheld files flushed first, only the hook can yield memory; held still counts SKY.X8's
  // 1000 bytes.
  File_Man.flushcachedfiles();
  const SQuad held = File_Man.BytesInUse();
  EXPECT_TRUE(File_Man.freememory(100));
  EXPECT_FALSE(ImageMapTable::IsUsed(3));
  EXPECT_EQ(File_Man.BytesInUse(), held - 1000);
}

}  // namespace
