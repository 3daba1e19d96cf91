// The speed test's objects in the sample tree: each of shapes 200 to 203 loads through the shape
// table and draws as many polygons and triangles as the benchmark's formulas count on.

#include "sample_test_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/error_reporter.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "engine3d/speed_test.h"
#include "support/builtin_shape_tree.h"
#include "support/recording_lib3d.h"
#include "support/shape_draw.h"
#include "support/temp_folder.h"

namespace {

class SampleTestShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builtin shapes' tree with the four test objects written over their slots, as the
    // sample tree writes them.
    Shape_Table.ResetForTests();
    testsupport::WriteBuiltinShapes(folder_);
    for (int shape = 200; shape <= 203; ++shape) {
      const std::vector<UByte> bytes = mkdata::SpeedTestShapeFile(shape);
      ASSERT_FALSE(bytes.empty()) << shape;
      folder_.Write(builtin_shape_files::ShapePath(static_cast<ShapeNum>(shape)),
                    std::string(bytes.begin(), bytes.end()));
    }
    testsupport::UseShapeTreeIn(folder_);
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void TearDown() override {
    Shape_Table.ResetForTests();
    File_Man.SetMemoryQuery(nullptr);
  }

  testsupport::TempFolder folder_{"zv_test_shapes"};
};

TEST_F(SampleTestShapesTest, EachTestObjectDrawsTheTablesTrianglesAndPolygons) {
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  for (int index = 0; index < speed_test::kTestObjectCount; ++index) {
    const speed_test::TestObject& o = speed_test::TestObjectAt(index);
    SCOPED_TRACE(o.shape);
    ASSERT_TRUE(Shape_Table.Get(static_cast<ShapeNum>(o.shape)).Valid());
    std::vector<UByte> anim(64, 0);
    RecordingLib3D lib;
    ShapeDraw draw(lib, vertices.data(), static_cast<ShapeNum>(o.shape), anim);
    draw.Draw();
    EXPECT_FALSE(draw.r.failed);
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    SLong polygons = 0, triangles = 0;
    for (const RecordingLib3D::Call& c : lib.calls) {
      if (c.kind != RecordingLib3D::Kind::kPoly) continue;
      ++polygons;
      triangles += c.count - 2;
    }
    EXPECT_EQ(polygons, o.polygons);
    EXPECT_EQ(triangles, o.triangles);
  }
  EXPECT_TRUE(mkdata::SpeedTestShapeFile(199).empty());
  EXPECT_TRUE(mkdata::SpeedTestShapeFile(204).empty());
}

}  // namespace
