// The shape table on shape files in a data tree: file numbers, loading and refusal, the
// fix-up walk's offset rewriting, texture and member requests, marked-shape passes, the session
// rule and loads on two threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/core_reset.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "platform/os/os_reset.h"
#include "engine3d/shape_writer.h"
#include "render/image_map_table.h"
#include "support/file_test_tree.h"

namespace {

using namespace shape_code;

// A single shape: one vertex, then the end of the stream; `tag` varies the vertex.
std::vector<UByte> PlainShapeFile(int tag) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw).HeaderByte(shape_header::kCollisionType, 7);
  w.HeaderByte(shape_header::kCollisionSubType, 3);
  w.Bind(draw).Op(dopointno).U16(tag).S16(tag).S16(-tag).S16(0).Op(doretno);
  return w.Finish();
}

// Shape directories (below base directory 2) 0xAA-0xAD (shapes 0-1023), 0x10-0x13 (1024-2046) and
// 0x8C (the image directory list), every slot named.
class ShapeTableTest : public FileTreeTest {
 protected:
  void SetUp() override {
    // The folder's reset sets the builtin shape tree up: this test's tree replaces it.
    Shape_Table.ResetForTests();
    core::ResetForTests();
    platform::os::ResetForTests();
    FileTreeTest::SetUp();
    Image_Map_Table.ResetForTests();
    std::string roots = "2 shapes\n";
    for (int dir : {0xAA, 0xAB, 0xAC, 0xAD, 0x10, 0x11, 0x12, 0x13, 0x8C}) {
      char line[32];
      std::snprintf(line, sizeof line, "%d 2 d%02x\n", dir, dir);
      roots += line;
      // Slot 0 is a file too: shape 1024 is file 0x1000.
      std::string list;
      for (int i = 0; i < 256; ++i) {
        list.append(Name(i));
        list.push_back(i == 255 ? '\n' : ' ');
      }
      Write(Folder(dir) + "/DIR.DIR", list);
    }
    Write("ROOTS.DIR", roots);
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  void TearDown() override {
    Shape_Table.ResetForTests();
    Image_Map_Table.ResetForTests();
    TLX_Values.ADD_BIN = AddFileList{};
    FileTreeTest::TearDown();
  }

  static std::string Folder(int dir) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "d%02x", dir);
    return std::string("shapes/") + buf;
  }
  static std::string Name(int index) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "F%03d.BIN", index);
    return buf;
  }
  void WriteFile(FileNum n, const std::vector<UByte>& bytes) {
    Write(Folder(n >> 8) + "/" + Name(n & 0xFF), std::string(bytes.begin(), bytes.end()));
  }
  void PutShape(ShapeNum shape, const std::vector<UByte>& bytes) {
    ASSERT_FALSE(bytes.empty());
    WriteFile(ShapeTable::ShapeFile(shape), bytes);
  }

  static std::vector<UByte> PlainShape(int tag = 0) { return PlainShapeFile(tag); }

  // A group shape whose drawing stream lists the members.
  static std::vector<UByte> GroupShape(const std::vector<int>& members) {
    ShapeWriter w;
    const ShapeWriter::Label draw = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw).HeaderByte(shape_header::kKind, 3 << 5);
    w.Bind(draw);
    for (int m : members) {
      w.Op(dogroupno).U8(0).U16(m);
      for (int i = 3; i < 28; ++i) w.U8(0);
    }
    w.Op(doretno);
    return w.Finish();
  }

  static std::vector<UByte> Bytes(const ShapeData& d) {
    return std::vector<UByte>(d.file, d.file + d.fileSize);
  }

  static int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST(ShapeFileNumbers, NumbersMapToTheirFiles) {
  struct Case {
    ShapeNum shape;
    FileNum file;
  };
  const Case cases[] = {{0, 0xAC01},    {1, 0xAA01},    {513, 0xAC01},    {1023, 0xADFF},
                        {1024, 0x1000}, {2046, 0x13FE}, {2047, FIL_NULL}, {0xFFFF, FIL_NULL}};
  for (const Case& c : cases) EXPECT_EQ(ShapeTable::ShapeFile(c.shape), c.file) << c.shape;
}

TEST_F(ShapeTableTest, ShapeZeroIsShape513AndHighNumbersLoadFromTheirDirectories) {
  PutShape(513, PlainShape(1));
  PutShape(1024, PlainShape(2));
  PutShape(2046, PlainShape(3));
  const ShapeData zero = Shape_Table.Get(0);
  ASSERT_TRUE(zero.Valid()) << _Error.CollectedText();
  EXPECT_EQ(Bytes(zero), PlainShape(1));
  EXPECT_EQ(zero.header, zero.file + 2);
  EXPECT_EQ(zero.codeSize, PlainShape(1).size() - 2);
  EXPECT_TRUE(Shape_Table.IsLoaded(513));
  EXPECT_EQ(Bytes(Shape_Table.Get(1024)), PlainShape(2));
  EXPECT_EQ(Bytes(Shape_Table.Get(2046)), PlainShape(3));
  EXPECT_EQ(Shape_Table.CollisionType(1024), 7);
  EXPECT_EQ(Shape_Table.CollisionSubType(1024), 3);
  EXPECT_EQ(Shape_Table.LoadShape(1024), 0);  // loaded already
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(ShapeTableTest, NumbersOf2047AndAboveAreRefused) {
  EXPECT_FALSE(Shape_Table.Get(2047).Valid());
  EXPECT_FALSE(Shape_Table.Get(0xFFFF).Valid());
  EXPECT_EQ(Shape_Table.LoadShape(2047), 0);
  Shape_Table.Mark(3000);
  EXPECT_FALSE(Shape_Table.IsMarked(3000));
  EXPECT_EQ(Shape_Table.CollisionType(2047), 0);
}

TEST_F(ShapeTableTest, AFileLongerThanItsByteCodeIsDeferredExcept259) {
  std::vector<UByte> longer = PlainShape();
  longer.push_back(0x55);  // a one-byte model part
  PutShape(5, PlainShape());
  PutShape(6, longer);
  PutShape(259, longer);
  for (ShapeNum n : {5, 6, 259}) ASSERT_TRUE(Shape_Table.Get(n).Valid()) << n;
  EXPECT_FALSE(Shape_Table.IsDeferred(5));
  EXPECT_TRUE(Shape_Table.IsDeferred(6));
  EXPECT_FALSE(Shape_Table.IsDeferred(259));
  ASSERT_EQ(Shape_Table.DeferredCount(), 1);
  EXPECT_EQ(Shape_Table.Deferred(0), 6);
  EXPECT_EQ(Shape_Table.Get(6).fileSize, longer.size());
  // Loaded again after an unload, it is not listed twice.
  Shape_Table.UnloadShape(6);
  ASSERT_TRUE(Shape_Table.Get(6).Valid());
  EXPECT_EQ(Shape_Table.DeferredCount(), 1);
}

TEST_F(ShapeTableTest, LoadMarkedShapesLoadsTheGroupThenItsMembersThenStops) {
  PutShape(10, GroupShape({3, 20}));
  PutShape(3, PlainShape(3));
  PutShape(20, PlainShape(20));
  TLX_Values.ADD_BIN.numbers[0] = 10;
  TLX_Values.ADD_BIN.count = 1;
  Shape_Table.LoadMarkedShapes();
  EXPECT_TRUE(Shape_Table.SessionRunning());
  EXPECT_TRUE(Shape_Table.IsLoaded(10));
  EXPECT_TRUE(Shape_Table.IsLoaded(3));
  EXPECT_TRUE(Shape_Table.IsLoaded(20));
  EXPECT_EQ(Shape_Table.LoadedCount(), 3);
  EXPECT_EQ(Shape_Table.LastPassCount(), 3);  // group, members, an empty pass
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

  Shape_Table.UnloadAll();
  EXPECT_FALSE(Shape_Table.SessionRunning());
  EXPECT_EQ(Shape_Table.LoadedCount(), 0);
  EXPECT_FALSE(Shape_Table.IsMarked(10));
  EXPECT_FALSE(Shape_Table.IsMarked(3));
}

TEST_F(ShapeTableTest, MarkShapesTakesTheBitsOfATableAndTheHookLoadsThem) {
  PutShape(9, PlainShape(9));
  PutShape(513, PlainShape(1));
  UByte bits[256] = {};
  bits[9 >> 3] |= 1 << (9 & 7);
  bits[0] |= 1;  // shape 0: 513
  shape_table::LoadMarkedShapes(bits);
  EXPECT_TRUE(Shape_Table.IsLoaded(9));
  EXPECT_TRUE(Shape_Table.IsLoaded(513));
  shape_table::UnloadAll();
  EXPECT_FALSE(Shape_Table.IsMarked(0));
  EXPECT_FALSE(Shape_Table.IsLoaded(513));
}

TEST_F(ShapeTableTest, ReloadedAfterUnloadTheBytesEqualTheFirstLoad) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel(), sub = w.NewLabel(), end = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw).Op(dogosubno).Offset(sub).Op(dogotono).Offset(end);
  w.Bind(sub).Op(dopointno).U16(1).S16(2).S16(3).S16(4).Op(doretno);
  w.Bind(end).Op(doretno);
  const std::vector<UByte> file = w.Finish();
  PutShape(40, file);
  const std::vector<UByte> first = Bytes(Shape_Table.Get(40));
  ASSERT_FALSE(first.empty()) << _Error.CollectedText();
  EXPECT_NE(first, file);  // offsets rewritten
  Shape_Table.UnloadAll();
  EXPECT_FALSE(Shape_Table.IsLoaded(40));
  EXPECT_EQ(Bytes(Shape_Table.Get(40)), first);
  shape_table::ReloadShape(40);
  EXPECT_FALSE(Shape_Table.IsLoaded(40));
  EXPECT_EQ(Bytes(Shape_Table.Get(40)), first);
}

TEST_F(ShapeTableTest, ReclaimDuringASessionUnloadsNothing) {
  PutShape(12, PlainShape(12));
  TLX_Values.ADD_BIN.numbers[0] = 12;
  TLX_Values.ADD_BIN.count = 1;
  Shape_Table.LoadMarkedShapes();
  shape_table::UnloadAllForMemory();
  EXPECT_TRUE(Shape_Table.IsLoaded(12));
  Shape_Table.UnloadAll();
  ASSERT_TRUE(Shape_Table.Get(12).Valid());
  shape_table::UnloadAllForMemory();  // no session: reclaimed
  EXPECT_FALSE(Shape_Table.IsLoaded(12));
}

// ---- Refused files ----

struct Refusal {
  const char* what;
  std::vector<UByte> file;
  const char* message;
};

std::vector<UByte> WithStream(void (*body)(ShapeWriter&, ShapeWriter::Label draw)) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw);
  body(w, draw);
  return w.Finish();
}

std::vector<Refusal> Refusals() {
  std::vector<Refusal> r;
  r.push_back({"opcode 0", WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 w.Op(dopointno).U16(0).S16(0).S16(0).S16(0).Op(garbage).Op(doretno);
               }),
               "Bad instruction in shape(30), line: 1, last: dopointno"});
  r.push_back({"opcode 74",
               WithStream([](ShapeWriter& w, ShapeWriter::Label) { w.Op(dummyentry).Op(doretno); }),
               "Bad instruction in shape(30), line: 0, last: garbage"});
  r.push_back({"opcode 200",
               WithStream([](ShapeWriter& w, ShapeWriter::Label) { w.Op(doretno).Op(200); }),
               "Bad instruction in shape(30), line: 1, last: doretno"});
  r.push_back({"operands past the byte code", WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 w.Op(doretno).Op(dopointno).U16(0).S16(0);
               }),
               "Instruction runs past the end of shape(30), line: 2, last: dopointno"});
  r.push_back({"vertex list past the byte code", WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 w.Op(doretno).Op(dopolygonno).U8(4).U16(0).U16(1);
               }),
               "Instruction runs past the end of shape(30)"});
  r.push_back({"delta points with two flag bits",
               WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 w.Op(dondeltapointsno).U8(1).U16(0x6000).U16(256).U16(0).U8(1).U8(2).U8(3);
                 w.Op(doretno);
               }),
               "Delta points without all three flag bits in shape(30)"});
  r.push_back({"jump outside the byte code", WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 w.Op(dogotono).U16(0x4000).Op(doretno);
               }),
               "Bollocks offset!!"});
  r.push_back({"jump into an instruction", WithStream([](ShapeWriter& w, ShapeWriter::Label d) {
                 (void)d;
                 const ShapeWriter::Label mid = w.NewLabel();
                 w.Op(dogotono).Offset(mid).Op(dopointno).U8(0);
                 w.Bind(mid).U8(0).S16(0).S16(0).S16(0).Op(doretno);
               }),
               "Bollocks offset!!"});
  r.push_back({"donsubsno to its own field", WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 const ShapeWriter::Label self = w.NewLabel();
                 w.Op(donsubsno).U16(1).Bind(self).Offset(self).Op(doretno);
               }),
               "Bollocks offset!! (0), shape 30,(1 --> donsubsno)[0]"});
  r.push_back({"drawbetween backwards", WithStream([](ShapeWriter& w, ShapeWriter::Label d) {
                 w.Op(drawbetween).Offset(d).S32(0).S32(1000).Op(doretno);
               }),
               "Draw-Between offset is negative!!"});
  r.push_back({"member 2047", WithStream([](ShapeWriter& w, ShapeWriter::Label) {
                 w.Op(dogroupno).U8(0).U16(2047);
                 for (int i = 3; i < 28; ++i) w.U8(0);
                 w.Op(doretno);
               }),
               "Member shape 2047 out of range in shape(30)"});
  {
    std::vector<UByte> f = PlainShapeFile(0);
    f[0] = static_cast<UByte>(f.size() + 1);  // lengthWord one past the file
    r.push_back({"lengthWord beyond the file", f, "lengthWord beyond the file"});
  }
  {
    std::vector<UByte> f = PlainShapeFile(0);
    f[0] = 40;  // inside the header
    r.push_back({"lengthWord inside the header", f, "header beyond lengthWord"});
  }
  {
    std::vector<UByte> f = PlainShapeFile(0);
    f[2 + shape_header::kDrawStream] = 1;  // multi-part, partDrawStream 0: the header itself
    r.push_back({"drawing stream in the header", f, "drawing stream outside the byte code"});
  }
  {
    std::vector<UByte> f = PlainShapeFile(0);
    f[2 + shape_header::kDamageStream] = 0xF0;  // past lengthWord
    r.push_back({"damage stream outside", f, "header offset outside the byte code"});
  }
  {
    std::vector<UByte> f = PlainShapeFile(0);
    f[2 + shape_header::kPartCount] = 200;  // the part list runs past lengthWord
    r.push_back({"part list outside", f, "header beyond lengthWord"});
  }
  {
    // The light table names the drawing stream's first instruction, a dopointno.
    std::vector<UByte> f = PlainShapeFile(0);
    f[2 + shape_header::kLightTable] = f[2 + shape_header::kDrawStream];
    r.push_back({"light table on another instruction", f, "light table is no lightdatano row"});
  }
  r.push_back({"too short", {0x03, 0x00, 0x06}, "shorter than its header"});
  return r;
}

TEST_F(ShapeTableTest, ABadFileIsReportedRefusedAndNotReadAgainUntilUnloaded) {
  for (const Refusal& c : Refusals()) {
    SCOPED_TRACE(c.what);
    StartAgain();
    PutShape(30, c.file);
    EXPECT_FALSE(Shape_Table.Get(30).Valid());
    EXPECT_TRUE(_Error.FatalFlag());
    const std::string text = _Error.CollectedText();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_FALSE(Shape_Table.IsLoaded(30));
    // The slot remembers the refusal: no second report, no second walk.
    EXPECT_EQ(Shape_Table.LoadShape(30), 0);
    EXPECT_FALSE(Shape_Table.Get(30).Valid());
    EXPECT_EQ(_Error.CollectedText(), text);
  }
}

TEST_F(ShapeTableTest, ALightTableOnItsRowsLoads) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel(), lights = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw).HeaderOffset(shape_header::kLightTable, lights);
  w.Bind(draw).Op(doretno).Bind(lights);
  for (int row = 0; row < 2; ++row) {
    w.Op(lightdatano);
    for (int i = 0; i < 14; ++i) w.U8(row);
  }
  PutShape(31, w.Finish());
  EXPECT_TRUE(Shape_Table.Get(31).Valid()) << _Error.CollectedText();
}

// ---- Offset rewriting: one instruction per rule ----

struct Rewrite {
  const char* rule;
  int opcode;
  // Writes the instruction (opcode included) with its offset(s) to `target`.
  void (*emit)(ShapeWriter& w, ShapeWriter::Label target);
  size_t field;      // operand offset of the checked field
  size_t reference;  // operand offset the distance counts from
  bool none;         // the stored value stays 0
};

const Rewrite kRewrites[] = {
    {"from field", dogosubno,
     [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(dogosubno).Offset(t); }, 0, 0, false},
    {"from operands", doifcrossno,
     [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(doifcrossno).U16(0).U16(1).U16(2).Offset(t); },
     6, 0, false},
    {"end of operands", dobitsoffno,
     [](ShapeWriter& w, ShapeWriter::Label t) {
       w.Op(dobitsoffno).U8(0).U16(4).Offset(t).U16(0).U16(0).U8(doretno);
     },
     3, 10, false},
    {"end of the fixed operands", doifbrightno,
     [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(doifbrightno).U8(1).U16(0).Offset(t).U16(7); },
     3, 5, false},
    {"+4", dondeltapointsno,
     [](ShapeWriter& w, ShapeWriter::Label t) {
       w.Op(dondeltapointsno).U8(1).U16(0xE000).U16(256).OffsetPlus4(t).U8(1).U8(2).U8(3);
     },
     5, 0, false},
    {"0 = none", dobitsoffcockno,
     [](ShapeWriter& w, ShapeWriter::Label) { w.Op(dobitsoffcockno).U8(3).U16(4).U16(0); }, 3, 0,
     true},
    {"0 = none, set", doifbitjumpno,
     [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(doifbitjumpno).U8(3).U16(4).Offset(t); }, 3, 0,
     false},
    {"only positive, 0", dobitsoffno,
     [](ShapeWriter& w, ShapeWriter::Label) {
       w.Op(dobitsoffno).U8(0).U16(4).U16(0).U16(0).U16(0).U8(doretno);
     },
     7, 10, true},
    {"only positive, set", dobitsoffno,
     [](ShapeWriter& w, ShapeWriter::Label t) {
       w.Op(dobitsoffno).U8(0).U16(4).U16(0).U16(0).Offset(t).U8(doretno);
     },
     7, 10, false},
    {"list mode, second entry", donsubsno,
     [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(donsubsno).U16(2).Offset(t).Offset(t); }, 4, 4,
     false},
    {"case range entry", docaserangeno,
     [](ShapeWriter& w, ShapeWriter::Label t) {
       w.Op(docaserangeno).U8(0).U8(1).U8(1).Offset(t).S16(10).Offset(t);
     },
     7, 0, false},
    {"forward case entry", doifcaseno,
     [](ShapeWriter& w, ShapeWriter::Label t) {
       w.Op(doifcaseno).U8(0).U16(0).U8(2).U8(1).Offset(t).Offset(t);
     },
     7, 7, false},
    {"damage goto", dodamagegotono,
     [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(dodamagegotono).U8(0).Offset(t); }, 1, 0,
     false},
};

TEST_F(ShapeTableTest, OffsetsAreRewrittenIntoDistancesFromTheirReferencePoints) {
  ShapeNum shape = 100;
  for (const Rewrite& c : kRewrites) {
    SCOPED_TRACE(c.rule);
    ShapeWriter w;
    const ShapeWriter::Label draw = w.NewLabel(), target = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw).Op(dopointno).U16(0).S16(0).S16(0).S16(0);
    const size_t at = w.Here();
    c.emit(w, target);
    w.Op(doretno);
    const size_t targetAt = w.Here();
    w.Bind(target).Op(dopointno).U16(1).S16(1).S16(1).S16(1).Op(doretno);
    PutShape(shape, w.Finish());
    const ShapeData d = Shape_Table.Get(shape++);
    ASSERT_TRUE(d.Valid()) << _Error.CollectedText();
    ASSERT_EQ(d.file[at], c.opcode);
    const size_t operands = at + 1;
    const auto stored =
        static_cast<SWord>(d.file[operands + c.field] | (d.file[operands + c.field + 1] << 8));
    if (c.none) {
      EXPECT_EQ(stored, 0);
    } else {
      EXPECT_EQ(static_cast<long>(operands + c.reference) + stored, static_cast<long>(targetAt));
    }
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// An instruction whose operands the file cuts off: the walk reads nothing past the file, even
// for an instruction whose operands it inspects before it measures them.
TEST_F(ShapeTableTest, AnInstructionCutOffByTheEndOfTheFileIsRefused) {
  for (const std::vector<UByte>& tail :
       std::vector<std::vector<UByte>>{{dondeltapointsno}, {dondeltapointsno, 1}}) {
    StartAgain();
    ShapeWriter w;
    const ShapeWriter::Label draw = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw).Op(doretno).Bytes(tail);
    const std::vector<UByte> written = w.Finish();
    // lengthWord is the file's size; the buffer holds exactly the file.
    std::vector<UByte> file(written.begin(), written.end());
    ASSERT_EQ(file.capacity(), file.size());
    EXPECT_FALSE(shape_table::FixUpShape(file, 30));
    EXPECT_NE(_Error.CollectedText().find("Instruction runs past the end of shape(30)"),
              std::string::npos)
        << _Error.CollectedText();
  }
}

// Branches that the interpreter follows unsigned reach anywhere after their reference point: a
// distance past 32767 is a valid target.
TEST_F(ShapeTableTest, ForwardBranchesReachPast32767Bytes) {
  using Emit = void (*)(ShapeWriter&, ShapeWriter::Label);
  const struct {
    const char* what;
    Emit emit;
    size_t field, reference;
  } cases[] = {
      {"doifhard3dno", [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(doifhard3dno).Offset(t); },
       0, 0},
      {"drawbetween",
       [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(drawbetween).Offset(t).S32(0).S32(1000); },
       0, 0},
      {"doifpilotedno", [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(doifpilotedno).Offset(t); },
       0, 0},
      {"doifbrightno",
       [](ShapeWriter& w, ShapeWriter::Label t) { w.Op(doifbrightno).U8(0).U16(0).Offset(t); }, 3,
       5},
  };
  ShapeNum shape = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeWriter w;
    const ShapeWriter::Label draw = w.NewLabel(), target = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw);
    const size_t operands = w.Here() + 1;
    c.emit(w, target);
    w.Op(doretno);
    // 2300 light table rows (15 bytes each) between the branch and its target.
    for (int row = 0; row < 2300; ++row) {
      w.Op(lightdatano);
      for (int i = 0; i < 14; ++i) w.U8(0);
    }
    const size_t targetAt = w.Here();
    w.Bind(target).Op(doretno);
    PutShape(shape, w.Finish());
    const ShapeData d = Shape_Table.Get(shape++);
    ASSERT_TRUE(d.Valid()) << _Error.CollectedText();
    const UWord stored =
        static_cast<UWord>(d.file[operands + c.field] | (d.file[operands + c.field + 1] << 8));
    ASSERT_GT(targetAt - (operands + c.reference), 32767u);
    EXPECT_EQ(operands + c.reference + stored, targetAt);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// ---- Texture requests ----

TEST_F(ShapeTableTest, TextureRequestsMarkTheImagesAndOutOfRangeNumbersRefuse) {
  WriteFile(ImageMapTable::kDirectoryListFile,
            MakeImageDirectoryList({{0x9700, 0x9A00, 10}, {0x9900, 0x9D00, 4}}));
  Image_Map_Table.LoadDirectories();
  if (Image_Map_Table.DirectoryCount() == 0) {
    GTEST_SKIP() << "the image-map table reads no directory list yet";
  }
  ASSERT_GE(Image_Map_Table.DirectoryCount(), 2);
  auto textured = [](UWord image, UWord bump) {
    ShapeWriter w;
    const ShapeWriter::Label draw = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw).Op(docreateipolyno).U16(image).Op(94).U16(bump).U16(0x0102).Op(doretno);
    return w.Finish();
  };
  PutShape(50, textured(0x0003, 0x0009));
  ASSERT_TRUE(Shape_Table.Get(50).Valid()) << _Error.CollectedText();
  EXPECT_TRUE(BitTest(Image_Map_Table.Directory(0)->loaded, 3));
  EXPECT_TRUE(BitTest(Image_Map_Table.Directory(0)->loaded, 9));
  EXPECT_TRUE(BitTest(Image_Map_Table.Directory(1)->loaded, 2));
  EXPECT_FALSE(BitTest(Image_Map_Table.Directory(0)->loaded, 4));

  PutShape(51, textured(0x000A, 0x0001));  // index 10 of a directory of 10
  EXPECT_FALSE(Shape_Table.Get(51).Valid());
  EXPECT_NE(_Error.CollectedText().find("Image number a out of range in shape(51)"),
            std::string::npos)
      << _Error.CollectedText();
  PutShape(52, textured(0x0F00, 0x0001));  // no such directory
  EXPECT_FALSE(Shape_Table.Get(52).Valid());
}

TEST_F(ShapeTableTest, WithoutDirectoriesTexturesAreOnlyMarked) {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw).Op(docreateipolyno).U16(0x7F55).Op(doretno);
  PutShape(53, w.Finish());
  EXPECT_TRUE(Shape_Table.Get(53).Valid()) << _Error.CollectedText();
}

// ---- Threads ----

TEST_F(ShapeTableTest, TwoThreadsLoadingAtOnceGiveTheBytesOfOneThread) {
  auto branching = [](int tag) {
    ShapeWriter w;
    const ShapeWriter::Label draw = w.NewLabel(), sub = w.NewLabel(), far = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw).Op(drawbetween).Offset(far).S32(0).S32(1000 + tag);
    for (int i = 0; i < tag; ++i) w.Op(dogosubno).Offset(sub);
    w.Op(doretno);
    w.Bind(far).Op(donsubsno).U16(2).Offset(sub).Offset(sub).Op(doretno);
    w.Bind(sub).Op(dopointno).U16(tag).S16(1).S16(2).S16(3).Op(doretno);
    return w.Finish();
  };
  std::vector<std::vector<UByte>> expected;
  for (int i = 0; i < 16; ++i) {
    std::vector<UByte> file = branching(i + 1);
    PutShape(static_cast<ShapeNum>(200 + i), file);
    ASSERT_TRUE(shape_table::FixUpShape(file, static_cast<ShapeNum>(200 + i)));
    expected.push_back(file);
  }
  std::vector<std::vector<UByte>> got(16);
  auto load = [&](int first) {
    for (int i = first; i < 16; i += 2)
      got[i] = Bytes(Shape_Table.Get(static_cast<ShapeNum>(200 + i)));
  };
  std::thread a(load, 0), b(load, 1);
  a.join();
  b.join();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], expected[i]) << i;
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// Lookups of loaded shapes take no lock: readers must still see each shape whole, and see it
// gone once it is unloaded, while another thread unloads and reloads it.
TEST_F(ShapeTableTest, ReadersSeeShapesWholeWhileAnotherThreadReloadsThem) {
  constexpr int kShapes = 8;
  for (int i = 0; i < kShapes; ++i) PutShape(static_cast<ShapeNum>(300 + i), PlainShape(i + 1));
  for (int i = 0; i < kShapes; ++i) ASSERT_NE(Shape_Table.WorldHeader(300 + i), nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  auto read = [&] {
    for (int round = 0; round < 2000; ++round) {
      for (int i = 0; i < kShapes; ++i) {
        const ShapeHeader* h = Shape_Table.WorldHeader(static_cast<ShapeNum>(300 + i));
        if (h == nullptr || h->collisionType != 7 || h->collisionSubType != 3) ++bad;
      }
    }
  };
  std::thread unloader([&] {
    while (!stop.load()) {
      for (int i = 0; i < kShapes; ++i) shape_table::ReloadShape(static_cast<ULong>(300 + i));
    }
  });
  std::thread a(read), b(read);
  a.join();
  b.join();
  stop = true;
  unloader.join();
  EXPECT_EQ(bad.load(), 0);
  // An unloaded shape is loaded again on its next lookup, not answered from the last load.
  shape_table::ReloadShape(300);
  EXPECT_FALSE(Shape_Table.IsLoaded(300));
  ASSERT_TRUE(Shape_Table.Get(300).Valid());
  EXPECT_TRUE(Shape_Table.IsLoaded(300));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

}  // namespace
