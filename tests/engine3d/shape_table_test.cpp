#include "engine3d/shape_table.h"

#include <gtest/gtest.h>

#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "support/file_test_tree.h"

namespace {

class ShapeTableTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    WriteStandardTree();
    Write("ROOTS.DIR", "5 maps\n6 5 tiles\n9 shapes\n");
    Write("Shapes/DIR.DIR", "DIR.DIR VSROCK.BIN HOUSE.BIN GONE.BIN\n");
    Write("Shapes/VSROCK.BIN", std::string(1200, 'r'));
    Write("Shapes/HOUSE.BIN", std::string(800, 'h'));
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void TearDown() override {
    ShapeTable::UnloadAll();
    FileTreeTest::TearDown();
  }
};

TEST_F(ShapeTableTest, ALoadedShapeHoldsItsBlockUntilTheTableUnloads) {
  ASSERT_TRUE(ShapeTable::LoadShape(7, 0x0901));
  const int reads = File_Man.ReadCount();
  EXPECT_TRUE(ShapeTable::LoadShape(7, 0x0901));  // already loaded: no second read
  EXPECT_EQ(File_Man.ReadCount(), reads);
  ASSERT_TRUE(ShapeTable::LoadShape(8, 0x0902));
  EXPECT_TRUE(ShapeTable::IsLoaded(7));
  EXPECT_EQ(ShapeTable::LoadedCount(), 2);
  EXPECT_EQ(File_Man.BlocksInUse(), 2);
  EXPECT_FALSE(File_Man.iscached(0x0901, 0));

  ShapeTable::UnloadAll();
  EXPECT_FALSE(ShapeTable::IsLoaded(7));
  EXPECT_EQ(ShapeTable::LoadedCount(), 0);
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
  // The blocks went into the file manager's cache.
  EXPECT_TRUE(File_Man.iscached(0x0901, 0));
  EXPECT_TRUE(File_Man.iscached(0x0902, 0));
}

TEST_F(ShapeTableTest, AShapeWhoseFileGivesNothingIsNotLoaded) {
  EXPECT_FALSE(ShapeTable::LoadShape(9, 0x0903));
  EXPECT_FALSE(ShapeTable::IsLoaded(9));
  EXPECT_EQ(ShapeTable::LoadedCount(), 0);
}

TEST_F(ShapeTableTest, TheFileManagerUnloadsTheShapesWhenItsCacheIsEmpty) {
  // As the program wires it.
  FileManHooks hooks;
  hooks.unloadAllShapes = &ShapeTable::UnloadAll;
  SetFileManHooks(hooks);
  ASSERT_TRUE(ShapeTable::LoadShape(7, 0x0901));
  File_Man.flushcachedfiles();
  const SQuad held = File_Man.BytesInUse();
  EXPECT_TRUE(File_Man.freememory(100));
  EXPECT_FALSE(ShapeTable::IsLoaded(7));
  EXPECT_EQ(File_Man.BytesInUse(), held - 1200);
}

}  // namespace
