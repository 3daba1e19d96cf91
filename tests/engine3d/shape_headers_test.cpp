// The world's shape headers read from the shape files: the builtin shapes' files give the
// builtin headers field for field, their models draw at both levels, and launcher lists that
// leave the byte code or stop short are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "support/builtin_shape_tree.h"
#include "support/recording_lib3d.h"
#include "support/shape_draw.h"
#include "world/engine3d_hooks.h"
#include "engine3d/engine3d_hooks_install.h"

namespace {

using namespace shape_code;

// The builtin header with the file's offsets: the header fields that locate streams and lists
// in the file are the file's own.
ShapeHeader WithFileOffsets(ShapeHeader builtin, const ShapeHeader& parsed) {
  builtin.drawStream = parsed.drawStream;
  builtin.launcherList = parsed.launcherList;
  builtin.damageStream = parsed.damageStream;
  return builtin;
}

TEST(ShapeHeadersFromFiles, EveryBuiltinShapeLoadsWithItsBuiltinHeader) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    SCOPED_TRACE(shape);
    const ShapeHeader* parsed = hooks.getShapeData(shape);
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(Shape_Table.IsLoaded(shape));
    const ShapeHeader& builtin = *builtin_shapes::GetShapeData(shape);
    EXPECT_EQ(*parsed, WithFileOffsets(builtin, *parsed));
    EXPECT_EQ(parsed->launchers.size(), builtin.launchers.size());
    EXPECT_EQ(parsed->launcherList != 0, !builtin.launchers.empty());
    EXPECT_GE(parsed->drawStream, 2);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST(ShapeHeadersFromFiles, ShapesThatCannotLoadAnswerTheEmptyHeader) {
  // 999 has no file; 2047 and above are no shape numbers.
  for (ShapeNum shape : {ShapeNum{999}, ShapeNum{2047}, ShapeNum{0xFFFF}}) {
    const ShapeHeader* h = shape_headers::GetShapeData(shape);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*h, ShapeHeader{}) << shape;
    EXPECT_EQ(h->AnimType, 0);
    EXPECT_TRUE(h->launchers.empty());
  }
  _Error.ResetForTests();
}

TEST(ShapeHeadersFromFiles, ParsedOncePerLoadAndAgainAfterAnUnload) {
  const ShapeHeader* first = shape_headers::GetShapeData(builtin_shapes::BF109_SHAPE);
  EXPECT_EQ(shape_headers::GetShapeData(builtin_shapes::BF109_SHAPE), first);
  Shape_Table.UnloadShape(builtin_shapes::BF109_SHAPE);
  EXPECT_FALSE(Shape_Table.IsLoaded(builtin_shapes::BF109_SHAPE));
  // A holder of the old pointer still reads a whole header.
  EXPECT_EQ(first->launchers.size(), builtin_shapes::GetShapeData(23)->launchers.size());
  const ShapeHeader* again = shape_headers::GetShapeData(builtin_shapes::BF109_SHAPE);
  EXPECT_TRUE(Shape_Table.IsLoaded(builtin_shapes::BF109_SHAPE));
  EXPECT_EQ(*again, *first);
}

// Every aircraft model draws at its near and its far level without a failing instruction, the
// level counter telling which level drew.
TEST(ShapeHeadersFromFiles, AircraftModelsDrawAtBothLevels) {
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  std::vector<UByte> anim(256, 0);
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    if (!builtin_shapes::IsAircraft(shape)) continue;
    for (float distance : {0.0f, 100000.0f}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << " distance " << distance);
      RecordingLib3D lib;
      ShapeDraw draw(lib, vertices.data(), shape, anim, distance);
      draw.Draw();
      const ShapeRegisters& r = draw.r;
      EXPECT_FALSE(r.failed);
      EXPECT_EQ(r.lodCounter, distance == 0.0f ? 0 : 1);
    }
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// A shape numbered `shape` in the builtin tree's folder whose launcher list is built by `list`.
class BadLauncherListTest : public ::testing::Test {
 protected:
  void Put(ShapeNum shape, const std::vector<UByte>& bytes) {
    ASSERT_FALSE(bytes.empty());
    const FileNum file = ShapeTable::ShapeFile(shape);
    char rel[32];
    std::snprintf(rel, sizeof rel, "shape%02x/S%03d.SHP", file >> 8, file & 0xFF);
    folder_.Write(rel, std::string(bytes.begin(), bytes.end()));
  }
  void SetUp() override {
    testsupport::WriteBuiltinShapes(folder_);
    platform::os::SetDataRoot(folder_.path() + "/");
    platform::os::SetInstallRoot(folder_.path() + "/");
    File_Man.setup();
  }
  testsupport::TempFolder folder_{"zv_badshapes"};
};

// One launcher entry, then `tail`; lengthWord ends the byte code after it.
std::vector<UByte> LauncherShape(const std::vector<UByte>& tail, bool cutShort) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel(), list = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw).HeaderOffset(shape_header::kLauncherList, list);
  w.Bind(draw).Op(doretno);
  w.Bind(list).Op(dolauncherno).U8(0x40).S16(10).S16(20).S16(30).U8(0).U8(0).U16(0).U8(0).U8(0);
  w.S16(0).S16(0).S16(0);
  w.Bytes(tail);
  std::vector<UByte> file = w.Finish();
  if (cutShort) {
    // A second entry whose last bytes lie past lengthWord.
    file.insert(file.end(), {dolauncherno, 0x40, 1, 0, 2, 0});
    file[0] = static_cast<UByte>(file.size() & 0xFF);
    file[1] = static_cast<UByte>(file.size() >> 8);
  }
  return file;
}

TEST_F(BadLauncherListTest, ListsThatLeaveTheByteCodeOrStopShortAreRefused) {
  struct Case {
    const char* what;
    std::vector<UByte> file;
    bool loads;
  };
  const Case cases[] = {
      {"ended by doretno", LauncherShape({doretno}, false), true},
      {"ended by doendno", LauncherShape({doendno}, false), true},
      {"runs to lengthWord", LauncherShape({}, false), false},
      {"an entry cut short", LauncherShape({}, true), false},
      {"another instruction in it", LauncherShape({donopno, 0, doretno}, false), false},
  };
  ShapeNum shape = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(shape, c.file);
    _Error.ResetForTests();
    const ShapeHeader* h = shape_headers::GetShapeData(shape);
    EXPECT_EQ(Shape_Table.IsLoaded(shape), c.loads);
    EXPECT_EQ(_Error.FatalFlag(), !c.loads) << _Error.CollectedText();
    if (c.loads) {
      ASSERT_EQ(h->launchers.size(), 1u);
      EXPECT_EQ(h->launchers[0].LauncherType, 0x40);
      EXPECT_EQ(h->launchers[0].z, 30);
    } else {
      EXPECT_EQ(*h, ShapeHeader{});
    }
    ++shape;
  }
  _Error.ResetForTests();
}

}  // namespace
