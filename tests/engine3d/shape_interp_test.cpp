// The interpreter's loop and DrawShape: which stream an item is drawn with, part shapes, the
// error instructions and the faults that end a walk. Shapes are written by the shape writer and
// loaded by the shape table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/shape_stream_fixture.h"

namespace {

using Label = ShapeWriter::Label;
namespace op = shape_code;
namespace hdr = shape_header;

// A shape whose five streams mark 1 (drawing), 2 (absent), 3 (damaged), 4 (destroyed), 5 (wreck).
std::vector<UByte> FiveStreamShape() {
  ShapeWriter w;
  const int fields[] = {hdr::kDrawStream, hdr::kAbsentStream, hdr::kDamagedStream,
                        hdr::kDestroyedStream, hdr::kWreckStream};
  for (int i = 0; i < 5; ++i) {
    const Label l = w.NewLabel();
    w.HeaderOffset(fields[i], l);
    w.Bind(l);
    ShapeStreamTest::Mark(w, i + 1);
    w.Op(op::doretno);
  }
  return w.Finish();
}

class DrawShapeTest : public ShapeStreamTest {
 protected:
  void Draw(ShapeNum shape) {
    drawable.shape = shape;
    Common3d::DrawShape(r, drawable);
  }
};

TEST_F(DrawShapeTest, HeadByteAndKindChooseTheStream) {
  struct Case {
    UByte head;
    SLong kind;
    int stream;
  };
  const Case cases[] = {
      {0x00, 1, 1}, {0x10, 1, 3}, {0x20, 1, 4}, {0x30, 1, 2},  // bit 7 clear: states 0-3
      {0x80, 1, 3}, {0x90, 1, 3}, {0xA0, 1, 5}, {0xB0, 1, 1},  // bit 7 set
      {0x20, 5, 1}, {0xB0, 5, 1}, {0x90, 5, 1},                // kind 5: the drawing stream
      {0x0F, 1, 1},                                            // low bits do not count
  };
  Install({{1, FiveStreamShape()}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << int(c.head) << " kind " << c.kind);
    visits.clear();
    anim[0] = c.head;
    drawable.kind = c.kind;
    Draw(1);
    EXPECT_EQ(VisitIds(), std::vector<int>{c.stream});
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(DrawShapeTest, NullAnimationDataDrawsNothing) {
  Install({{1, FiveStreamShape()}});
  r.animData = nullptr;
  r.animSize = 0;
  Draw(1);
  EXPECT_TRUE(visits.empty());
  EXPECT_TRUE(lib.calls.empty());
}

TEST_F(DrawShapeTest, StreamOfOnlyDoretnoDrawsNothing) {
  ShapeWriter w;
  StartDrawing(w);
  w.Op(op::doretno);
  Install({{1, w.Finish()}});
  Draw(1);
  EXPECT_TRUE(visits.empty());
  EXPECT_TRUE(lib.calls.empty());
  EXPECT_FALSE(r.failed);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// A group shape's drawing stream is its member list: the frame drawer draws the members, and
// DrawShape of the group itself interprets nothing and reports nothing.
TEST_F(DrawShapeTest, AGroupShapeIsNotInterpreted) {
  ShapeWriter w;
  w.HeaderByte(hdr::kKind, 3 << 5);
  StartDrawing(w);
  for (int member = 2; member <= 3; ++member) {
    w.Op(op::dogroupno).U8(0).U16(member).S32(100 * member).S16(0).S32(0).U16(0).U16(0);
    w.U8(0).U8(0).U8(0).S32(0).S32(0x7FFFFFFF);
  }
  w.Op(op::doretno);
  Install({{1, w.Finish()}, {2, FiveStreamShape()}, {3, FiveStreamShape()}});
  Draw(1);
  EXPECT_TRUE(visits.empty());
  EXPECT_TRUE(lib.calls.empty());
  EXPECT_FALSE(r.failed);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// A multi-part shape: its own stream moves the animation register on; parts 2 and 193 (drawn
// as 192) each start from the item's own block, with their drawing stream whatever the head
// byte says.
TEST_F(DrawShapeTest, PartsAreDrawnWithTheBlockRewoundAnd193As192) {
  ShapeWriter whole(2);
  const Label own = whole.NewLabel();
  whole.HeaderWord(hdr::kDrawStream, 1);
  whole.HeaderOffset(hdr::kPartDrawStream, own);
  whole.HeaderOffset(hdr::kAbsentStream, own);
  whole.Part(0, 2).Part(1, 193);
  whole.Bind(own);
  Mark(whole, 1, 40);
  whole.Op(op::doretno);

  auto part = [](int id) {
    ShapeWriter w;
    const Label draw = StartDrawing(w);
    w.HeaderOffset(hdr::kAbsentStream, draw);
    Mark(w, id, 8);
    w.Op(op::doretno);
    return w.Finish();
  };
  ShapeWriter absent;  // shape 193 must never be drawn
  StartDrawing(absent);
  Mark(absent, 193);
  absent.Op(op::doretno);

  Install({{1, whole.Finish()}, {2, part(2)}, {192, part(192)}, {193, absent.Finish()}});
  anim[0] = 0x30;  // absent: the own stream is the absent stream here
  Draw(1);

  ASSERT_EQ(VisitIds(), (std::vector<int>{1, 2, 192}));
  for (const ShapeVisit& v : visits) EXPECT_EQ(v.animData, anim.data());
  EXPECT_EQ(r.header, Shape_Table.Get(192).header);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// Aircraft (AnimType 1): the time-step word at byte 137 is taken over and cleared, for the shape
// and for an aircraft part; a part of another type draws with 0.
TEST_F(DrawShapeTest, AircraftTakeOverTheirTimeStepWord) {
  ShapeWriter whole(2);
  const Label own = whole.NewLabel();
  whole.HeaderWord(hdr::kAnimType, 1);
  whole.HeaderWord(hdr::kDrawStream, 0);
  whole.HeaderOffset(hdr::kPartDrawStream, own);
  whole.Part(0, 2).Part(1, 3);
  whole.Bind(own);
  Mark(whole, 1);
  whole.Op(op::doretno);
  auto part = [](int id, int animType) {
    ShapeWriter w;
    w.HeaderWord(hdr::kAnimType, animType);
    StartDrawing(w);
    Mark(w, id);
    w.Op(op::doretno);
    return w.Finish();
  };
  Install({{1, whole.Finish()}, {2, part(2, 0)}, {3, part(3, 1)}});
  anim[137] = 0x34;
  anim[138] = 0x12;
  Draw(1);
  ASSERT_EQ(VisitIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(visits[0].timeStep, 0x1234);
  EXPECT_EQ(visits[1].timeStep, 0);
  EXPECT_EQ(visits[2].timeStep, 0);  // cleared by the whole shape before the part took it
  EXPECT_EQ(anim[137], 0);
  EXPECT_EQ(anim[138], 0);
}

// The gunsight sub-mesh found while drawing is drawn again at the end, once per object; a
// register left from an earlier object does not count. doskipno stands in for the polygon
// marker that finds the sub-mesh.
TEST_F(DrawShapeTest, GunsightSubMeshFoundWhileDrawingIsDrawnAtTheEnd) {
  static std::vector<SLong> drawn;
  drawn.clear();
  const auto oldHook = Common3d::gunsightHook;
  Common3d::gunsightHook = [](ShapeRegisters& reg) { drawn.push_back(reg.gunsightSubMesh); };
  const ShapeHandler oldSkip =
      Common3d::ReplaceHandlerForTests(op::doskipno, [](ShapeRegisters& reg, const UByte*& c) {
        reg.gunsightSubMesh = c[0];
        c += 2;
      });
  ShapeWriter plain;
  StartDrawing(plain);
  Mark(plain, 1);
  plain.Op(op::doretno);
  ShapeWriter sight;
  StartDrawing(sight);
  sight.Op(op::doskipno).U16(7);
  sight.Op(op::doretno);
  Install({{1, plain.Finish()}, {2, sight.Finish()}});

  r.gunsightSubMesh = 3;  // left from an earlier object
  Draw(1);
  EXPECT_TRUE(drawn.empty());
  Draw(2);
  EXPECT_EQ(drawn, std::vector<SLong>{7});

  Common3d::ReplaceHandlerForTests(op::doskipno, oldSkip);
  Common3d::gunsightHook = oldHook;
}

// The loop ------------------------------------------------------------------------------------

class InterpretTest : public ShapeStreamTest {};

TEST_F(InterpretTest, Opcode167EndsTheStreamWithBollocksInstruction) {
  // An embedded opcode is an operand to the load walk: doswitchno with 167 as its embedded
  // opcode, whose condition holds (byte 0 <= 0).
  ShapeWriter w;
  StartDrawing(w);
  w.Op(op::doswitchno).U8(1).U16(10).S16(0).U8(0).U8(0).U8(0).U8(167);
  Mark(w, 1);
  w.Op(op::doretno);
  RunStream(w);
  EXPECT_TRUE(visits.empty());
  EXPECT_TRUE(r.failed);
  EXPECT_TRUE(Reported("Bollocks instruction!!")) << _Error.CollectedText();
}

// A shape file is outside input: a branch back to itself is stopped and reported, and the
// bound counts the nested streams' instructions too.
TEST_F(InterpretTest, AStreamThatBranchesBackIsStopped) {
  ShapeWriter w;
  StartDrawing(w);
  const Label top = w.NewLabel();
  w.Bind(top);
  Mark(w, 1);
  w.Op(op::dogotono);
  w.Offset(top);
  w.Op(op::doretno);
  RunStream(w);
  EXPECT_TRUE(r.failed);
  EXPECT_TRUE(Reported("Shape stream runs in a loop, shape 1")) << _Error.CollectedText();
  // The marker ran about half the bound (a mark and a branch per turn), not for ever.
  EXPECT_GT(visits.size(), 1000u);
  EXPECT_LE(visits.size(), static_cast<size_t>(ShapeRegisters::kMostSteps));
}

TEST_F(InterpretTest, TheStepCountStartsAgainForEachObject) {
  ShapeWriter w;
  StartDrawing(w);
  Mark(w, 1);
  w.Op(op::doretno);
  r.steps = ShapeRegisters::kMostSteps;
  RunStream(w);
  EXPECT_FALSE(r.failed) << _Error.CollectedText();
  EXPECT_EQ(VisitIds(), std::vector<int>{1});
}

TEST_F(InterpretTest, ErrorInstructionsAreReportedAndEndTheWalk) {
  struct Case {
    int opcode;
    std::vector<UByte> operands;
    const char* text;
  };
  const std::vector<Case> cases = {
      {op::donopno, {0}, "Not a real instruction (DONOP), shape 1"},
      {op::dogroupno, std::vector<UByte>(28, 0), "Not a real instruction (DOGROUP)"},
      {op::doendno, {}, "Not a real instruction (DOEND), shape 1"},
      {57, {}, "Not a real instruction (DOREPOS)"},
      {58, {}, "Not a real instruction (DODEPTHCOLOUR)"},
      {59, {}, "Not a real instruction (DODEPTHPOLY)"},
      {72, {0, 0, 0}, "Not a real instruction (DONEXTVEC)"},
      {82, {}, "Not a real instruction (DOMAPPOLY)"},
      {83, {}, "Not a real instruction (DOMAPPOLY)"},
      {84, {}, "Not a real instruction (DOMAPPOLY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    StartAgain();
    visits.clear();
    ShapeWriter w;
    StartDrawing(w);
    w.Op(c.opcode).Bytes(c.operands);
    Mark(w, 1);
    w.Op(op::doretno);
    RunStream(w);
    EXPECT_TRUE(visits.empty());
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(Reported(c.text)) << _Error.CollectedText();
  }
}

TEST_F(InterpretTest, RetiredColourInstructionsAreReportedAndSteppedOver) {
  struct Case {
    int opcode;
    int operands;
    const char* text;
  };
  const Case cases[] = {{33, 4, "ILLEGAL instruction - dosetcolourall"},
                        {55, 2, "ILLEGAL instruction - dosetcolourh"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    StartAgain();
    visits.clear();
    ShapeWriter w;
    StartDrawing(w);
    w.Op(c.opcode).Bytes(std::vector<UByte>(c.operands, op::doretno));
    Mark(w, 1);
    w.Op(op::doretno);
    RunStream(w);
    EXPECT_EQ(VisitIds(), std::vector<int>{1});
    EXPECT_TRUE(Reported(c.text)) << _Error.CollectedText();
  }
}

// Families not built yet step over their operands by the opcode table, so a stream that loads is
// a stream that runs: one instruction of each length form, then a marker.
TEST_F(InterpretTest, InstructionsWithoutHandlersAreSteppedOver) {
  ShapeWriter w;
  StartDrawing(w);
  w.Op(op::dopolygonno).U8(3).U16(0).U16(1).U16(2);                  // a counted run
  w.Op(25).U8(2).U16(0).Bytes(std::vector<UByte>(12, op::doretno));  // donpointsno
  w.Op(op::doskipno).U16(op::doretno);
  w.Op(60);  // doimagemapno: no operands
  w.Op(9)    // doifeqno
      .Bytes(std::vector<UByte>(6, op::doretno));
  Mark(w, 1);
  w.Op(op::doretno);
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{1});
  EXPECT_FALSE(r.failed);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(InterpretTest, TheHandlerTableLeavesTheDataRowsUnset) {
  EXPECT_EQ(Common3d::Handler(op::dummyentry), nullptr);
  EXPECT_EQ(Common3d::Handler(op::lightdatano), nullptr);
  EXPECT_EQ(Common3d::Handler(167), nullptr);
  EXPECT_EQ(Common3d::Handler(-1), nullptr);
  EXPECT_NE(Common3d::Handler(op::dogosubno), nullptr);
}

// The registers' bounded accessors: outside the block reads give 0 and writes are dropped.
TEST(ShapeRegistersTest, AnimationAccessIsBoundedByTheBlock) {
  UByte block[6] = {1, 2, 3, 4, 5, 6};
  ShapeRegisters r;
  r.animData = block;
  r.animSize = 4;
  EXPECT_EQ(r.AnimByte(3), 4);
  EXPECT_EQ(r.AnimByte(4), 0);
  EXPECT_EQ(r.AnimByte(-1), 0);
  EXPECT_EQ(r.AnimWord(2), 0x0403);
  EXPECT_EQ(r.AnimWord(3), 0);
  EXPECT_EQ(r.AnimLong(0), 0x04030201u);
  EXPECT_EQ(r.AnimLong(1), 0u);
  r.SetAnimWord(3, 0xFFFF);
  r.SetAnimByte(4, 0xFF);
  r.SetAnimByte(-1, 0xFF);
  EXPECT_EQ(block[3], 4);
  EXPECT_EQ(block[4], 5);
  r.SetAnimWord(2, 0xBBAA);
  EXPECT_EQ(block[2], 0xAA);
  EXPECT_EQ(block[3], 0xBB);
  r.animData = nullptr;
  EXPECT_EQ(r.AnimByte(0), 0);
}

TEST(ShapeRegistersTest, InitialisedVerticesAndIndexBounds) {
  static ShapeVertex vertices[ShapeRegisters::kNestedVertices];
  ShapeRegisters r;
  Common3d::InitRegisters(r, vertices, ShapeRegisters::kNestedVertices);
  const ULong diffuse = vertices[5].diffuse, specular = vertices[5].specular;
  const ULong flags = vertices[5].flags;
  const SWord tag = vertices[5].tag;
  EXPECT_EQ(diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(specular, 0xFFFFFFFFu);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(tag, -1);
  EXPECT_EQ(r.Vertex(127), &vertices[127]);
  EXPECT_EQ(r.Vertex(128), nullptr);
  EXPECT_EQ(r.Vertex(-1), nullptr);
  EXPECT_EQ(r.forcedLevel, -1);
  EXPECT_EQ(r.gunsightSubMesh, -1);
}

}  // namespace
