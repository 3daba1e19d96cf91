// The sample static shape in the sample tree: shape 204 loads through the shape table as a
// deferred shape, its model part reads as five meshes (the fin animated by the rudder byte), and
// its chain file merges the two still opaque panels.

#include "sample_static_shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/shape_table.h"
#include "render/chain_records.h"
#include "render/model_geometry.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "support/builtin_shape_tree.h"
#include "support/temp_folder.h"

namespace {

constexpr int kShape = mkdata::kSampleStaticShape;

class SampleStaticShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shape_Table.ResetForTests();
    testsupport::WriteBuiltinShapes(folder_);
    const std::vector<UByte> bytes = mkdata::StaticSampleShapeFile(kShape);
    ASSERT_FALSE(bytes.empty());
    folder_.Write(builtin_shape_files::ShapePath(static_cast<ShapeNum>(kShape)),
                  std::string(bytes.begin(), bytes.end()));
    testsupport::UseShapeTreeIn(folder_);
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void TearDown() override {
    Shape_Table.ResetForTests();
    File_Man.SetMemoryQuery(nullptr);
  }

  testsupport::TempFolder folder_{"zv_static_shapes"};
};

TEST_F(SampleStaticShapesTest, TheModelPartReadsAsFiveMeshesAndItsChainMerges) {
  const ShapeData data = Shape_Table.Get(static_cast<ShapeNum>(kShape));
  ASSERT_TRUE(data.Valid());
  EXPECT_TRUE(Shape_Table.IsDeferred(static_cast<ShapeNum>(kShape)));
  // As the engine hands it on: past the lengthWord and the byte code, to the file's end.
  const size_t modelAt = data.codeSize + 2;
  ASSERT_LT(modelAt, data.fileSize);
  DrawStaticObject(data.file + modelAt, data.fileSize - modelAt, kShape);
  StaticShapeRecord* r = StaticShapeRecordOf(kShape);
  ASSERT_EQ(StaticLoadState(kShape), 1);  // read; no device to transfer it to
  std::vector<MeshBlock*> blocks;
  for (MeshBlock* b = r->meshList; b != nullptr; b = b->next) blocks.push_back(b);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(ShapeVertices(kShape)->size(), 20u);
  // Every mesh but the last goes on to the next.
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i]->goOn, i == 0 ? 0 : 1) << i;
  ASSERT_EQ(r->lastAnim, r->firstAnim);
  EXPECT_EQ(AnimBlocks()[size_t(r->firstAnim)].mesh, 4);
  EXPECT_EQ(AnimBlocks()[size_t(r->firstAnim)].animId, 110);
  EXPECT_EQ(AnimBlocks()[size_t(r->firstAnim)].keyValues[2], 255.0f);
  // Opaque textures got chain records; the chain file names one of them.
  r->meshArray = blocks;
  r->blockCount = 5;
  const std::string chains = mkdata::StaticSampleChainText();
  EXPECT_EQ(ReadChainText(r, chains.data(), chains.size()), 1);
  std::vector<DrawVertex> vertices(15000);
  std::vector<uint16_t> indices(25000);
  int32_t vc = 0, ic = 0;
  ChainRecord* merged = nullptr;
  for (ChainRecord& c : r->chains) {
    MergeChain(c, *r, kShape, 0,
               ChainTarget{vertices.data(), indices.data(), &vc, &ic, 15000, 25000});
    if (c.merged[0] != nullptr) merged = &c;
  }
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->merged[0]->triangleCount, 4);
  EXPECT_EQ(vc, 8);
  EXPECT_EQ(ic, 12);
  EXPECT_TRUE(mkdata::StaticSampleShapeFile(203).empty());
}

}  // namespace
