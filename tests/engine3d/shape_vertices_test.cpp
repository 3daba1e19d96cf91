// The vertex instructions, run from shapes loaded through the shape table: positions, normals,
// texel coordinates, morphs, turning and hinged parts, and their bad operands.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "shape_stream_fixture.h"

namespace {

using Label = ShapeWriter::Label;
namespace op = shape_code;

// The end of every stream: a marker (id 1) that shows the instructions before it were stepped
// over whole.
constexpr int kEndMark = 1;

// Vertices are 2-byte aligned: their fields are compared by value.
template <typename T>
T Val(T v) {
  // The googletest comparison macros bind their arguments by const reference, which an
  // under-aligned field cannot give. Returning a copy hands them an aligned temporary.
  return v;
}

struct Normal {
  float x, y, z;
};
// A lit vertex keeps its normal in three words: x as a float in w, y and z as float bit patterns
// in the colour words. bit_cast keeps the bits, where a numeric conversion would change them. An
// untouched colour word, 0xFFFFFFFF, is a NaN as a float, so tests for unchanged normals compare
// the integer words instead.
Normal NormalOf(const ShapeVertex& v) {
  const ULong y = v.diffuse;  // vertices are 2-byte aligned: read the words by value
  const ULong z = v.specular;
  return {v.w, std::bit_cast<float>(y), std::bit_cast<float>(z)};
}

// Gives the tests the stream frame and the checks they share. Inputs go straight into the vertex
// array, the animation bytes and the registers before the stream runs; results are read back from
// the same places.
class ShapeVerticesTest : public ShapeStreamTest {
 protected:
  // Runs a drawing stream written by `body`, ended by the end marker and doretno.
  void Run(const std::function<void(ShapeWriter&)>& body) {
    // The order matters: the drawing prologue, the instructions under test, the marker, then
    // doretno. An instruction that takes too few or too many operand bytes leaves the reader at
    // the wrong byte, and the marker is then not met as written.
    ShapeWriter w;
    StartDrawing(w);
    body(w);
    Mark(w, kEndMark);
    w.Op(op::doretno);
    RunStream(w);
  }
  // Needs exactly one visit, so it fails both when the stream stopped early and when the marker
  // ran twice. The collected error text is printed to show why a run was refused.
  void ExpectSteppedOver() {
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    EXPECT_EQ(VisitIds(), std::vector<int>{kEndMark});
  }
  void ExpectPosition(int i, float x, float y, float z) {
    EXPECT_FLOAT_EQ(Val(vertices[i].x), x) << "vertex " << i;
    EXPECT_FLOAT_EQ(Val(vertices[i].y), y) << "vertex " << i;
    EXPECT_FLOAT_EQ(Val(vertices[i].z), z) << "vertex " << i;
  }
  void SetPosition(int i, float x, float y, float z) {
    vertices[i].x = x;
    vertices[i].y = y;
    vertices[i].z = z;
  }
  // Stores the low byte first: 30000 is 0x7530, so 0x30 goes to at and 0x75 to at + 1.
  void SetWord(int at, int value) {
    anim[at] = static_cast<UByte>(value);
    anim[at + 1] = static_cast<UByte>(value >> 8);
  }
  // The cast to a signed word restores negative values: bytes 0x3B, 0xFF join to 0xFF3B, which
  // reads as -197.
  SWord AnimWord(int at) const { return static_cast<SWord>(anim[at] | (anim[at + 1] << 8)); }
};

// ---- A generated cube -----------------------------------------------------------------------

// Six faces of four vertices each (24 vertices, so that every face keeps its own normal), with
// their face normals.
struct CubeFace {
  // Signs of the corners, multiplied by kCubeSize when written and when checked.
  int corners[4][3];
  Normal normal;  // normalise((P0 - P1) x (P2 - P1))
};
// The corner order makes the normals point into the cube. For the first face P0 - P1 = (0, -2, 0)
// and P2 - P1 = (0, 0, 2), whose cross product (-4, 0, 0) normalises to (-1, 0, 0), although the
// face lies at x = +1. Reordering the corners of a face can flip its expected normal.
constexpr CubeFace kCube[6] = {
    {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {-1, 0, 0}},
    {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {1, 0, 0}},
    {{{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {0, -1, 0}},
    {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {0, 1, 0}},
    {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {0, 0, -1}},
    {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {0, 0, 1}},
};
// Half the edge length: the cube runs from -100 to 100 on each axis.
constexpr int kCubeSize = 100;

// Writes the 24 positions in one instruction, then one index list per face. The positions have to
// come first, because donormalno is given vertex indices and takes the normal from the corners
// they name.
void WriteCube(ShapeWriter& w) {
  w.Op(op::donpointsno).U8(24).U16(0);
  for (const CubeFace& f : kCube) {
    for (const auto& c : f.corners)
      w.S16(c[0] * kCubeSize).S16(c[1] * kCubeSize).S16(c[2] * kCubeSize);
  }
  for (int face = 0; face < 6; ++face) {
    w.Op(op::donormalno).U8(4);
    // Face and corner map to vertex face * 4 + k, so the last face lists 20 to 23. The checks rely
    // on the same numbering.
    for (int k = 0; k < 4; ++k) w.U16(face * 4 + k);
  }
}

TEST_F(ShapeVerticesTest, CubeWithLightingHasExactCornersAndUnitFaceNormals) {
  r.lighting = true;
  Run(WriteCube);
  ExpectSteppedOver();
  for (int face = 0; face < 6; ++face) {
    for (int k = 0; k < 4; ++k) {
      const int i = face * 4 + k;
      const auto& c = kCube[face].corners[k];
      ExpectPosition(i, c[0] * kCubeSize, c[1] * kCubeSize, c[2] * kCubeSize);
      const Normal n = NormalOf(vertices[i]);
      const Normal& want = kCube[face].normal;
      // The positions are whole numbers and are compared as equal floats, but a normalised vector
      // carries rounding, hence the tolerance.
      EXPECT_NEAR(n.x, want.x, 1e-4) << "face " << face;
      EXPECT_NEAR(n.y, want.y, 1e-4) << "face " << face;
      EXPECT_NEAR(n.z, want.z, 1e-4) << "face " << face;
    }
  }
}

// The length of a donormalno depends on its count byte, so even with lighting off the count has to
// be read to find the next instruction. The marker shows that this happened for the six lists.
TEST_F(ShapeVerticesTest, CubeWithoutLightingChangesNoNormalAndStepsOverTheLists) {
  r.lighting = false;
  Run(WriteCube);
  ExpectSteppedOver();
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(Val(vertices[i].w), 0.0f);
    EXPECT_EQ(Val(vertices[i].diffuse), 0xFFFFFFFFu);
    EXPECT_EQ(Val(vertices[i].specular), 0xFFFFFFFFu);
  }
  // Vertex 23 is the last corner of the last face, (1, -1, -1), so the positions are written to
  // the end without lighting.
  ExpectPosition(23, kCubeSize, -kCubeSize, -kCubeSize);
}

// ---- Positions, normals and texels as one table ---------------------------------------------

struct VertexCase {
  // Shown as the test's name once its punctuation is replaced, so it must stay unique after that.
  std::string name;
  // Runs before the stream is built and sets the registers, animation bytes or vertices the case
  // starts from.
  std::function<void(ShapeVerticesTest&)> prepare;
  std::function<void(ShapeWriter&)> write;
  // Runs after the common check that the stream reached its marker, so it tests just the values.
  std::function<void(ShapeVerticesTest&)> check;
};

// Opens the protected members of the fixture to the free helpers below, which the lambdas of the
// table call. The cases themselves take the base fixture, since this class is declared after
// VertexCase and is parameterised by it.
class VertexTable : public ShapeVerticesTest, public ::testing::WithParamInterface<VertexCase> {
 public:
  // Friends of the table's lambdas.
  ShapeRegisters& Regs() { return r; }
  ShapeVertex* Verts() { return vertices; }
  std::vector<UByte>& Anim() { return anim; }
  RecordingLib3D& Lib() { return lib; }
  using ShapeVerticesTest::ExpectPosition;
  using ShapeVerticesTest::SetPosition;
  using ShapeVerticesTest::SetWord;
};

// The downcast, here and in the helpers below, holds because the table's cases are run by
// VertexTable tests, which pass themselves. Calling a helper from a plain ShapeVerticesTest would
// make the cast invalid.
void Pos(ShapeVerticesTest& t, int i, float x, float y, float z) {
  static_cast<VertexTable&>(t).ExpectPosition(i, x, y, z);
}
// Returns a reference, so a case can preset fields through it as well as read them.
ShapeVertex& V(ShapeVerticesTest& t, int i) {
  return static_cast<VertexTable&>(t).Verts()[i];
}
ShapeRegisters& R(ShapeVerticesTest& t) {
  return static_cast<VertexTable&>(t).Regs();
}
void Byte(ShapeVerticesTest& t, int at, int v) {
  static_cast<VertexTable&>(t).Anim()[at] = static_cast<UByte>(v);
}
void Word(ShapeVerticesTest& t, int at, int v) {
  static_cast<VertexTable&>(t).SetWord(at, v);
}
void Place(ShapeVerticesTest& t, int i, float x, float y, float z) {
  static_cast<VertexTable&>(t).SetPosition(i, x, y, z);
}
void ExpectNormal(ShapeVerticesTest& t, int i, float x, float y, float z) {
  const Normal n = NormalOf(V(t, i));
  EXPECT_NEAR(n.x, x, 1e-4);
  EXPECT_NEAR(n.y, y, 1e-4);
  EXPECT_NEAR(n.z, z, 1e-4);
}
void ExpectTexel(ShapeVerticesTest& t, int i, SLong u, SLong v) {
  EXPECT_EQ(Val(V(t, i).u), u) << "vertex " << i;
  EXPECT_EQ(Val(V(t, i).v), v) << "vertex " << i;
}
void Nothing(ShapeVerticesTest&) {}
void Lit(ShapeVerticesTest& t) {
  R(t).lighting = true;
}

// The marker's angle of dontpointsno: a point at (20, 0, 0) turned about the pivot (10, 0, 0)
// by the renderer's rotation about y.
void ExpectTurnedAboutY(ShapeVerticesTest& t, int angle) {
  // A full turn is 65536 units. With angle 8192, 45 degrees, the arm of 10 from the pivot gives x
  // = 10 + 7.07 = 17.07 and z = -7.07.
  const double radians = angle * 2.0 * M_PI / 65536.0;
  Pos(t, 4, static_cast<float>(10 + 10 * std::cos(radians)), 0.0f,
      static_cast<float>(-10 * std::sin(radians)));
}
// Writes one point into the vertex named by the low bits of control, 4 in the cases here. Bit 15
// of control takes a speed from the animation word at offset, bit 14 an angle. Axis 1 is y, and
// the point is followed by six bytes that the cases leave at zero.
void WriteTurn(ShapeWriter& w, int control, int offset, int axis, int value) {
  w.Op(op::dontpointsno).U8(1).U16(control).U16(offset).S16(10).S16(0).S16(0).U8(axis).U8(value);
  w.S16(20).S16(0).S16(0).Bytes({0, 0, 0, 0, 0, 0});
}

// donianimvertsno of two vertices from 6 at texels (10, 20) and (30, 40), control word given.
void WriteAnimVerts(ShapeWriter& w, int control, int divisor, int modulus) {
  // The cases put the animation offset in the low bits of control, the frames per row from bit 9
  // up and the flag mode in bit 15; 16 and 32 are the frame's width and height. Byte 7 with
  // divisor 2 is frame 3, which at 2 per row is column 1, row 1. Byte 9 with divisor 1 and modulus
  // 7 is frame 2.
  w.Op(op::donianimvertsno).U8(2).U16(6).U16(control).U8(divisor).U8(16).U8(32).U8(modulus);
  w.S16(10).S16(20).S16(30).S16(40);
}
// Each frame step moves both vertices by a whole frame: column 1, row 1 turns (10, 20) into (26,
// 52) and (30, 40) into (46, 72).
void ExpectFrame(ShapeVerticesTest& t, int column, int row) {
  ExpectTexel(t, 6, 10 + 16 * column, 20 + 32 * row);
  ExpectTexel(t, 7, 30 + 16 * column, 40 + 32 * row);
}
// These values differ from the texels in the stream, so an instruction that wrongly wrote
// unshifted texels would be noticed.
void PresetTexels(ShapeVerticesTest& t) {
  V(t, 6).u = 111;
  V(t, 6).v = 222;
  V(t, 7).u = 333;
  V(t, 7).v = 444;
}
void ExpectPresetTexels(ShapeVerticesTest& t) {
  ExpectTexel(t, 6, 111, 222);
  ExpectTexel(t, 7, 333, 444);
}

// Stretching from vertex 2 (0, 0, 0), texels (0, 0) to vertex 3 (160, 320, 480), texels
// (64, 128) into vertex 9, by animation byte 20.
void PrepareStretch(ShapeVerticesTest& t) {
  // The distances divide evenly by 16, so a nibble's share of the way comes out whole. Nibble 7
  // gives a half, 3 a quarter and 15 the whole way, which fits (n + 1) / 16, while byte 0 does not
  // move the point at all.
  Place(t, 2, 0, 0, 0);
  Place(t, 3, 160, 320, 480);
  V(t, 2).u = 0;
  V(t, 2).v = 0;
  V(t, 3).u = 64;
  V(t, 3).v = 128;
  // Two different tags show whether the target keeps its own.
  V(t, 2).tag = 5;
  V(t, 9).tag = 77;
}
void WriteStretch(ShapeWriter& w, int opcode) {
  w.Op(opcode).U8(20).U16(2).U16(3).U16(9);
}

// Here the word counts back from the second triple: word 0 gives (-100, -200, -300), and 500 of
// 1000 gives the middle, (0, 0, 0). That is the reverse of domorphpointno, where the word moves
// from the first point to the second.
void WriteMorphN(ShapeWriter& w, int range) {
  w.Op(op::domorphnpointsno).U8(1).U16(0x8000 | 4).U16(range).U16(30);
  w.S16(100).S16(200).S16(300).S16(-100).S16(-200).S16(-300);
}
// The pairs are (0, 100) and (64, 0). Word 25 of range 100 gives u = 64 / 4 = 16 and v = 100 - 25
// = 75.
void WriteMorphMap(ShapeWriter& w, int range) {
  w.Op(op::domorphmapno).U8(1).U16(5).U16(range).U16(30).U8(0).U8(100).U8(64).U8(0);
}

// Each entry holds a name, a preparation, a stream and a check. A new instruction needs an entry
// here, not a new test body, as long as its stream is meant to run to the marker.
const VertexCase kVertexCases[] = {
    {"dopoint2xno with x 0 gives two equal vertices", Nothing,
     [](ShapeWriter& w) { w.Op(op::dopoint2xno).U16(3).U16(8).S16(0).S16(5).S16(-7); },
     [](ShapeVerticesTest& t) {
       // The mirror of 0 may come out as -0, which the float comparison takes as equal to 0.
       Pos(t, 3, 0, 5, -7);
       Pos(t, 8, 0, 5, -7);
     }},
    {"dopoint2xno mirrors x", Nothing,
     [](ShapeWriter& w) { w.Op(op::dopoint2xno).U16(3).U16(8).S16(12).S16(5).S16(-7); },
     [](ShapeVerticesTest& t) {
       Pos(t, 3, 12, 5, -7);
       Pos(t, 8, -12, 5, -7);
     }},
    {"donpoint2xno puts each mirror d vertices on", Nothing,
     [](ShapeWriter& w) {
       // Each point is a record of four words, its own mirror distance d and then x, y, z. With d
       // = 5, vertices 10 and 11 get their mirrors at 15 and 16.
       w.Op(op::donpoint2xno).U8(2).U16(10).S16(5).S16(1).S16(2).S16(3).S16(5).S16(4).S16(5).S16(6);
     },
     [](ShapeVerticesTest& t) {
       Pos(t, 10, 1, 2, 3);
       Pos(t, 15, -1, 2, 3);
       Pos(t, 11, 4, 5, 6);
       Pos(t, 16, -4, 5, 6);
     }},
    {"an index outside the vertex array writes nothing", Nothing,
     [](ShapeWriter& w) {
       // Two points from index 1023 would put the second at 1024. That one is dropped, the first
       // is still written, and the stream goes on to the marker.
       w.Op(op::donpointsno).U8(2).U16(1023).S16(1).S16(2).S16(3).S16(4).S16(5).S16(6);
     },
     [](ShapeVerticesTest& t) { Pos(t, 1023, 1, 2, 3); }},
    {"dondupvecno gives n (bits 0-6) vertices the unit normal", Lit,
     [](ShapeWriter& w) {
       // The count byte has bit 7 set, and the components are signed bytes, so -100 is written as
       // 0xFC's neighbour in two's complement, 0x9C. The vector (0, 0, -100) is brought to unit
       // length.
       w.Op(op::dondupvecno).U8(0x80 | 2).U16(4).U8(0).U8(0).U8(-100 & 0xFF).U8(0);
     },
     [](ShapeVerticesTest& t) {
       ExpectNormal(t, 4, 0, 0, -1);
       ExpectNormal(t, 5, 0, 0, -1);
       // Vertex 6 follows the two that were asked for. It would hold a normal if bit 7 were read
       // as part of the count.
       EXPECT_EQ(Val(V(t, 6).diffuse), 0xFFFFFFFFu);
     }},
    {"dovectorno ignores bit 15 of the index", Lit,
     [](ShapeWriter& w) { w.Op(op::dovectorno).U8(30).U16(0x8000 | 7).U8(40).U8(0); },
     [](ShapeVerticesTest& t) { ExpectNormal(t, 7, 0.6f, 0.8f, 0); }},
    {"donvecno without lighting is stepped over", Nothing,
     [](ShapeWriter& w) {
       // Two normals of three bytes each have to be skipped, although nothing is stored.
       w.Op(op::donvecno).U8(2).U16(0).Bytes({1, 2, 3, 4, 5, 6});
     },
     [](ShapeVerticesTest& t) { EXPECT_EQ(Val(V(t, 0).diffuse), 0xFFFFFFFFu); }},
    {"doflipvectorno negates, doflipnvecno copies", Lit,
     [](ShapeWriter& w) {
       // The vector (0, 50, 0) becomes (0, 1, 0) in vertex 2, is negated in place to (0, -1, 0),
       // and is then copied to vertex 9 without a second change of sign. The copy must follow the
       // flip to pick up the negated value.
       w.Op(op::donvecno).U8(1).U16(2).Bytes({0, 50, 0});
       w.Op(op::doflipvectorno).S16(2);
       w.Op(op::doflipnvecno).U8(9).S16(2);
     },
     [](ShapeVerticesTest& t) {
       ExpectNormal(t, 2, 0, -1, 0);
       ExpectNormal(t, 9, 0, -1, 0);
     }},
    {"docopyivertno and donivertsno store 16-bit texels", Nothing,
     [](ShapeWriter& w) {
       // The texel words are signed, which -5 checks.
       w.Op(op::docopyivertno).U8(0).U16(1).S16(-5).S16(300);
       w.Op(op::donivertsno).U8(2).U16(2).S16(7).S16(8).S16(9).S16(10);
     },
     [](ShapeVerticesTest& t) {
       ExpectTexel(t, 1, -5, 300);
       ExpectTexel(t, 2, 7, 8);
       ExpectTexel(t, 3, 9, 10);
     }},
    {"donianimvertsno offset 104 zeroes the texels whatever the value",
     [](ShapeVerticesTest& t) { Byte(t, 104, 77); },
     [](ShapeWriter& w) { WriteAnimVerts(w, 104 | (2 << 9), 3, 0); },
     [](ShapeVerticesTest& t) {
       // By the ordinary rule 77 / 3 would be frame 25, column 1 and row 12, so the zeros can come
       // only from the special offset.
       ExpectTexel(t, 6, 0, 0);
       ExpectTexel(t, 7, 0, 0);
     }},
    {"donianimvertsno value 7 / 2 on 2 per row is column 1, row 1",
     [](ShapeVerticesTest& t) { Byte(t, 40, 7); },
     [](ShapeWriter& w) { WriteAnimVerts(w, 40 | (2 << 9), 2, 0); },
     [](ShapeVerticesTest& t) { ExpectFrame(t, 1, 1); }},
    {"donianimvertsno modulus wraps the frame", [](ShapeVerticesTest& t) { Byte(t, 40, 9); },
     [](ShapeWriter& w) { WriteAnimVerts(w, 40 | (4 << 9), 1, 7); },
     [](ShapeVerticesTest& t) { ExpectFrame(t, 2, 0); }},
    {"donianimvertsno flag mode: frame 1 when the divisor is below the value",
     [](ShapeVerticesTest& t) { Byte(t, 40, 9); },
     [](ShapeWriter& w) { WriteAnimVerts(w, 0x8000 | 40 | (4 << 9), 5, 0); },
     [](ShapeVerticesTest& t) { ExpectFrame(t, 1, 0); }},
    {"donianimvertsno with 0 frames per row leaves the texels",
     [](ShapeVerticesTest& t) {
       // The byte is set to a value that would choose a frame, so the texels stay put because of
       // the zero operand and not because the value is zero.
       Byte(t, 40, 7);
       PresetTexels(t);
     },
     [](ShapeWriter& w) { WriteAnimVerts(w, 40, 2, 0); }, ExpectPresetTexels},
    {"donianimvertsno with divisor 0 leaves the texels",
     [](ShapeVerticesTest& t) {
       Byte(t, 40, 7);
       PresetTexels(t);
     },
     [](ShapeWriter& w) { WriteAnimVerts(w, 40 | (2 << 9), 0, 0); }, ExpectPresetTexels},
    {"dostretchpointno byte 0 copies vertex a but not its tag", PrepareStretch,
     [](ShapeWriter& w) { WriteStretch(w, op::dostretchpointno); },
     [](ShapeVerticesTest& t) {
       Pos(t, 9, 0, 0, 0);
       EXPECT_EQ(V(t, 9).tag, 77);
     }},
    {"dostretchpointno byte 0xFF lands on b",
     [](ShapeVerticesTest& t) {
       PrepareStretch(t);
       Byte(t, 20, 0xFF);
     },
     [](ShapeWriter& w) { WriteStretch(w, op::dostretchpointno); },
     [](ShapeVerticesTest& t) { Pos(t, 9, 160, 320, 480); }},
    {"dostretchpointno moves x, z by the low nibble and y by the high one",
     [](ShapeVerticesTest& t) {
       PrepareStretch(t);
       // Low nibble 7 moves x and z half way, to 80 and 240; high nibble 3 moves y a quarter of
       // 320, to 80.
       Byte(t, 20, 0x37);
     },
     [](ShapeWriter& w) { WriteStretch(w, op::dostretchpointno); },
     [](ShapeVerticesTest& t) { Pos(t, 9, 80, 80, 240); }},
    {"dostretchmapno moves u by the low nibble and v by the high one",
     [](ShapeVerticesTest& t) {
       PrepareStretch(t);
       Byte(t, 20, 0x37);
     },
     [](ShapeWriter& w) { WriteStretch(w, op::dostretchmapno); },
     [](ShapeVerticesTest& t) { ExpectTexel(t, 9, 32, 32); }},
    {"domorphpointno is P0 + (P1 - P0) w / range", [](ShapeVerticesTest& t) { Word(t, 30, 1); },
     [](ShapeWriter& w) {
       // From (0, 10, -30) towards (100, 20, 30) with word 1 of range 4: x = 25, y = 10 + 10 / 4 =
       // 12 with the fraction dropped, z = -30 + 15 = -15. The index carries bit 15, which does
       // not change the vertex chosen.
       w.Op(op::domorphpointno)
           .U8(30)
           .U16(0x8000 | 2)
           .S16(0)
           .S16(10)
           .S16(-30)
           .S16(100)
           .S16(20)
           .S16(30);
       // The range comes after both points, so it has to be read before the morph can be worked
       // out.
       w.U16(4);
     },
     [](ShapeVerticesTest& t) { Pos(t, 2, 25, 12, -15); }},
    {"domorphpointno with range 0 leaves the vertex",
     [](ShapeVerticesTest& t) {
       // A word other than 0 and a preset vertex make a wrongly performed morph visible; a range
       // of 0 leaves nothing to divide by.
       Word(t, 30, 1);
       Place(t, 2, 7, 8, 9);
     },
     [](ShapeWriter& w) {
       w.Op(op::domorphpointno)
           .U8(30)
           .U16(2)
           .S16(0)
           .S16(10)
           .S16(-30)
           .S16(100)
           .S16(20)
           .S16(30)
           .U16(0);
     },
     [](ShapeVerticesTest& t) { Pos(t, 2, 7, 8, 9); }},
    {"domorphnpointsno word 0 gives the second triple exactly", Nothing,
     [](ShapeWriter& w) { WriteMorphN(w, 1000); },
     [](ShapeVerticesTest& t) { Pos(t, 4, -100, -200, -300); }},
    {"domorphnpointsno half way", [](ShapeVerticesTest& t) { Word(t, 30, 500); },
     [](ShapeWriter& w) { WriteMorphN(w, 1000); },
     [](ShapeVerticesTest& t) { Pos(t, 4, 0, 0, 0); }},
    {"domorphnpointsno with range 0 leaves the vertex",
     [](ShapeVerticesTest& t) {
       Word(t, 30, 500);
       Place(t, 4, 7, 8, 9);
     },
     [](ShapeWriter& w) { WriteMorphN(w, 0); }, [](ShapeVerticesTest& t) { Pos(t, 4, 7, 8, 9); }},
    {"domorphmapno word 0 gives the first pair", Nothing,
     [](ShapeWriter& w) { WriteMorphMap(w, 100); },
     [](ShapeVerticesTest& t) { ExpectTexel(t, 5, 0, 100); }},
    {"domorphmapno a quarter of the way", [](ShapeVerticesTest& t) { Word(t, 30, 25); },
     [](ShapeWriter& w) { WriteMorphMap(w, 100); },
     [](ShapeVerticesTest& t) { ExpectTexel(t, 5, 16, 75); }},
    {"domorphmapno with range 0 leaves the texels",
     [](ShapeVerticesTest& t) {
       Word(t, 30, 25);
       V(t, 5).u = 3;
       V(t, 5).v = 4;
     },
     [](ShapeWriter& w) { WriteMorphMap(w, 0); },
     [](ShapeVerticesTest& t) { ExpectTexel(t, 5, 3, 4); }},
    {"dontpointsno speed 750 turns at 750 per minute: an eighth of a turn per centisecond",
     [](ShapeVerticesTest& t) {
       // The clock counts centiseconds, 6000 to the minute: 750 / 6000 is an eighth of a turn, or
       // 8192 of 65536 units.
       R(t).engineClock = 1;
       Word(t, 50, 750);
     },
     [](ShapeWriter& w) { WriteTurn(w, 0x8000 | 4, 50, 1, 0); },
     [](ShapeVerticesTest& t) { ExpectTurnedAboutY(t, 8192); }},
    {"dontpointsno speed 751 from the word turns at 1441 per minute",
     [](ShapeVerticesTest& t) {
       R(t).engineClock = 3;
       Word(t, 50, 751);
     },
     [](ShapeWriter& w) { WriteTurn(w, 0x8000 | 4, 50, 1, 0); },
     [](ShapeVerticesTest& t) {
       // 1441 turns a minute for 3 centiseconds is 0.7205 of a turn, which truncates to 47218
       // units. The mask keeps the angle within one turn if the clock value is raised.
       ExpectTurnedAboutY(t, static_cast<int>(1441 * 3 * 65536.0 / 6000) & 0xFFFF);
     }},
    {"dontpointsno bit 14: the byte value times 257 is the angle",
     [](ShapeVerticesTest& t) { Byte(t, 50, 64); },
     [](ShapeWriter& w) { WriteTurn(w, 0x4000 | 4, 50, 1, 0); },
     [](ShapeVerticesTest& t) { ExpectTurnedAboutY(t, 64 * 257); }},
    {"dontpointsno keeps the object matrix", Nothing,
     [](ShapeWriter& w) { WriteTurn(w, 0x4000 | 4, 0, 1, 64); },
     [](ShapeVerticesTest& t) {
       // With offset 0 the operand byte itself is the angle, 64 units; it is not multiplied by 257
       // as the animation byte is.
       ExpectTurnedAboutY(t, 64);
       EXPECT_EQ(static_cast<VertexTable&>(t).Lib().StackTop(2), 0);
     }},
    {"doaimpointsno without an aim matrix adds the translation", Nothing,
     [](ShapeWriter& w) {
       // The first triple is the translation and the second the point, so the result is (1 + 10, 2
       // + 20, 3 + 30).
       w.Op(op::doaimpointsno).U8(1).U16(3).S16(1).S16(2).S16(3).S16(10).S16(20).S16(30);
       w.Bytes({0, 0, 0, 0, 0, 0});
     },
     [](ShapeVerticesTest& t) { Pos(t, 3, 11, 22, 33); }},
    {"dosetaimmatrixno heading a quarter turn maps z onto x",
     [](ShapeVerticesTest& t) { Word(t, 40, 16384); },
     [](ShapeWriter& w) {
       // The third operand names the animation word at 40, set to 16384, a quarter turn. The
       // matrix must be set before doaimpointsno, which then uses it on the point (0, 0, 100).
       w.Op(op::dosetaimmatrixno).U8(0).U8(42).U8(40).Bytes({0, 0, 0, 0, 0, 0, 0, 0});
       w.Op(op::doaimpointsno).U8(1).U16(3).S16(0).S16(0).S16(0).S16(0).S16(0).S16(100);
       w.Bytes({0, 0, 0, 0, 0, 0});
     },
     [](ShapeVerticesTest& t) {
       // EXPECT_NEAR takes doubles by value, so the packed fields can be passed here without Val.
       EXPECT_NEAR(V(t, 3).x, 100, 1e-3);
       EXPECT_NEAR(V(t, 3).y, 0, 1e-3);
       EXPECT_NEAR(V(t, 3).z, 0, 1e-3);
     }},
    {"dobonepointsno maps through the bone registers",
     [](ShapeVerticesTest& t) {
       ShapeRegisters& reg = R(t);
       reg.lighting = true;
       reg.boneSet = true;
       const double m[9] = {0, -1, 0, 1, 0, 0, 0, 0, 2};  // x' = -y, y' = x, z' = 2z
       for (int i = 0; i < 9; ++i) {
         reg.boneMatrix[i] = m[i];
         // Entries 0, 4 and 8 are the diagonal, so the normal matrix is the identity and differs
         // from the point matrix. That shows which of the two is used for normals.
         reg.boneNormalMatrix[i] = i % 4 == 0 ? 1.0 : 0.0;
       }
       reg.boneTranslation[0] = 1000;
       reg.boneTranslation[1] = 2000;
       reg.boneTranslation[2] = 3000;
     },
     [](ShapeWriter& w) {
       w.Op(op::dobonepointsno).U8(1).U16(6).S16(1).S16(2).S16(3).S16(4).S16(5).S16(6);
     },
     [](ShapeVerticesTest& t) {
       // The point (1, 2, 3) maps to (-2, 1, 6) before the translation is added.
       Pos(t, 6, 998, 2001, 3006);
       // The bone normal is stored as mapped, not brought to unit length.
       ExpectNormal(t, 6, 4, 5, 6);
     }},
    {"dobonepointsno without a bone transform is stepped over",
     [](ShapeVerticesTest& t) { Place(t, 6, 7, 8, 9); },
     [](ShapeWriter& w) {
       w.Op(op::dobonepointsno).U8(1).U16(6).S16(1).S16(2).S16(3).S16(4).S16(5).S16(6);
     },
     [](ShapeVerticesTest& t) { Pos(t, 6, 7, 8, 9); }},
};

TEST_P(VertexTable, Runs) {
  const VertexCase& c = GetParam();
  // Preparation has to come before the run, since the instructions read the registers and
  // animation bytes as they execute.
  c.prepare(*this);
  Run(c.write);
  ExpectSteppedOver();
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Vertices, VertexTable, ::testing::ValuesIn(kVertexCases),
                         [](const ::testing::TestParamInfo<VertexCase>& info) {
                           std::string name;
                           // Test names may hold letters, digits and underscores, so other
                           // characters are replaced. Two names that differ only in punctuation
                           // would clash.
                           for (char ch : info.param.name) name += std::isalnum(ch) ? ch : '_';
                           return name;
                         });

}  // namespace

namespace {

TEST_F(ShapeVerticesTest, DoPointSetsOnePosition) {
  // The fixture's marker sits on dopointno, so the real handler is put in for this one run. That
  // is also why the stream is written by hand without an end marker. The marker handler is put
  // back right after the run.
  const ShapeHandler marker = Common3d::ReplaceHandlerForTests(op::dopointno, RealPointHandler());
  ShapeWriter w;
  StartDrawing(w);
  w.Op(op::dopointno).U16(12).S16(-3).S16(4).S16(32767);
  w.Op(op::doretno);
  RunStream(w);
  Common3d::ReplaceHandlerForTests(op::dopointno, marker);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ExpectPosition(12, -3, 4, 32767);
}

// ---- dondeltapointsno: base points plus deltas, and the three morph forms -------------------

// Base point (100, 200, 300) in the byte code, where the loader looks for base points: the
// operands of an instruction that never runs, so that the load walk steps over it.
void BasePoint(ShapeWriter& w, Label base) {
  // The label is bound after the index word, so the base block starts at the x operand. The
  // callers place this after a doretno, which keeps the point from being drawn.
  w.Op(op::dopointno).U16(0);
  w.Bind(base);
  w.S16(100).S16(200).S16(300);
}
constexpr float kBase[3] = {100, 200, 300};

// The scale is 8.8 fixed point, so 256 is 1 and 512 is 2. The deltas are signed bytes, and the
// vertex written is 3.
void WriteDelta(ShapeWriter& w, Label base, int scale, int dx, int dy, int dz) {
  w.Op(op::dondeltapointsno).U8(1).U16(0xE000 | 3).U16(scale).OffsetPlus4(base);
  w.U8(dx & 0xFF).U8(dy & 0xFF).U8(dz & 0xFF);
}

// Three keys (each ending in the end marker) chosen by doifcaseno (unsigned) on animation byte 10:
// key 0 deltas (10, 20, 30) at scale 1, key 1 (20, 40, 60) at scale 2, key 2 (-10, 10, 5) at
// scale 1.
void WriteDeltaKeys(ShapeWriter& w) {
  // The labels are used by the case table and the keys before they are bound further down.
  const Label base = w.NewLabel();
  Label keys[3] = {w.NewLabel(), w.NewLabel(), w.NewLabel()};
  w.Op(op::doifcaseno).U8(0).U16(10).U8(3).U8(1);
  for (Label k : keys) w.Offset(k);
  w.Op(op::doretno);
  w.Bind(keys[0]);
  WriteDelta(w, base, 256, 10, 20, 30);
  // Each key has its own marker and doretno, so exactly one visit also shows that one key ran and
  // did not fall through into the next.
  ShapeStreamTest::Mark(w, kEndMark);
  w.Op(op::doretno);
  w.Bind(keys[1]);
  WriteDelta(w, base, 512, 20, 40, 60);
  ShapeStreamTest::Mark(w, kEndMark);
  w.Op(op::doretno);
  w.Bind(keys[2]);
  WriteDelta(w, base, 256, -10, 10, 5);
  ShapeStreamTest::Mark(w, kEndMark);
  w.Op(op::doretno);
  BasePoint(w, base);
}

// The value picks both the key and the blend fraction; the function gives the expected deltas, so
// the three forms share one test body.
struct DeltaCase {
  const char* name;
  int value;  // animation byte 10
  // The deltas applied to the base point (y subtracted), from the blend fraction f.
  std::function<std::array<float, 3>(float f)> deltas;
};

class DeltaMorph : public ShapeVerticesTest, public ::testing::WithParamInterface<DeltaCase> {};

TEST_P(DeltaMorph, BlendsTowardsTheNextKey) {
  const DeltaCase& c = GetParam();
  anim[10] = static_cast<UByte>(c.value);
  ShapeWriter w;
  StartDrawing(w);
  WriteDeltaKeys(w);
  RunStream(w);
  ExpectSteppedOver();
  // doifcaseno's blend fraction for three keys.
  const int chosen = 2 * c.value / 255;
  // Byte 60 gives 120 / 255, key 0 and f = 0.471; 191 gives 382 / 255, key 1 and f = 0.498; 255
  // gives exactly 2, the last key with f = 0.
  const float f = static_cast<float>(2 * c.value) / 255.0f - static_cast<float>(chosen);
  const std::array<float, 3> d = c.deltas(f);
  EXPECT_NEAR(vertices[3].x, kBase[0] + d[0], 1e-3);
  // The y delta is subtracted. For byte 60 that is 200 - 0.471 * 80, about 162.35.
  EXPECT_NEAR(vertices[3].y, kBase[1] - d[1], 1e-3);
  EXPECT_NEAR(vertices[3].z, kBase[2] + d[2], 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Vertices, DeltaMorph,
                         ::testing::Values(
                             // Key 0 (first entry): the base plus f times the next key's scaled
                             // deltas; its own deltas are ignored.
                             DeltaCase{"FirstEntry", 60,
                                       [](float f) {
                                         // These are key 1's deltas (20, 40, 60) at its scale of
                                         // 2.
                                         return std::array<float, 3>{f * 40, f * 80, f * 120};
                                       }},
                             // Key 1 blended towards key 2.
                             DeltaCase{"Between", 191,
                                       [](float f) {
                                         // Both ends are scaled by their own key before blending,
                                         // from (40, 80, 120) to (-10, 10, 5).
                                         return std::array<float, 3>{40 + f * (-10 - 40),
                                                                     80 + f * (10 - 80),
                                                                     120 + f * (5 - 120)};
                                       }},
                             // The last key has no next one: the plain form.
                             DeltaCase{"Plain", 255,
                                       [](float) {
                                         return std::array<float, 3>{-10, 10, 5};
                                       }}),
                         [](const ::testing::TestParamInfo<DeltaCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ShapeVerticesTest, DeltaPointsWhoseBaseBlockRunsPastTheFileAreRefused) {
  ShapeWriter w;
  StartDrawing(w);
  const Label base = w.NewLabel();
  // Two points need 12 bytes of base data, but only 6 follow the label. The six bytes here are the
  // deltas.
  w.Op(op::dondeltapointsno)
      .U8(2)
      .U16(0xE000 | 3)
      .U16(256)
      .OffsetPlus4(base)
      .Bytes({1, 2, 3, 4, 5, 6});
  Mark(w, kEndMark);
  w.Op(op::doretno);
  // Must stay the last thing written: anything after it would supply the missing bytes.
  BasePoint(w, base);  // the last bytes of the file: one base point of the two
  vertices[3].x = 7;
  RunStream(w);
  EXPECT_TRUE(Reported("Base points outside the shape")) << _Error.CollectedText();
  EXPECT_TRUE(VisitIds().empty());
  // Even the first point, whose base does lie in the file, is not written, so the range is checked
  // for the whole block.
  EXPECT_EQ(Val(vertices[3].x), 7.0f);
}

// ---- Hinges ---------------------------------------------------------------------------------

// A matrix that keeps every axis (Q14): x = m0 x, y = m5 y', z = m7 z'.
void WriteHinge(ShapeWriter& w, int mode, int offset, int lo, int hi, int hotSpot,
                const std::vector<std::array<int, 3>>& points, int embedded = op::doretno) {
  // The points go to vertices from 20 on, and lo and hi limit the hinge value.
  w.Op(op::dohingepointsno).U8(mode).U16(offset).U16(20).S16(lo).S16(hi);
  // 16384 is 1.0 in Q14. The ones at m5 and m7 lie off the diagonal, so y and z trade places in
  // the matrix, and t2 goes with y and t1 with z.
  const int m[9] = {16384, 0, 0, 0, 0, 16384, 0, 16384, 0};
  for (int v : m) w.S16(v);
  w.S16(1).S16(2).S16(3);  // t0, t1, t2: x + t0, y + t2, z + t1
  // A hot spot of -1 is stored as 0xFF and means none. The record count follows, and the last byte
  // is the opcode that an end stop may run.
  w.U8(hotSpot & 0xFF).U8(static_cast<int>(points.size())).U8(0).U8(embedded);
  for (const auto& p : points) w.S16(p[0]).S16(p[1]).S16(p[2]).Bytes({0, 0, 0, 0, 0, 0});
}

// Two cockpit hot spots; the second's position lies at animation offset 60.
void WriteHotSpots(ShapeWriter& w, Label spots) {
  w.Bind(spots);
  // The index of a hot spot is its place in this run, so index 1 is the one with offset 60; the
  // doretno ends the run.
  for (int offset : {0, 60}) {
    w.Op(op::dohotspotno).U8(0).S16(0).S16(0).S16(0).S16(5).S16(5).S16(5).U16(offset);
  }
  w.Op(op::doretno);
}

TEST_F(ShapeVerticesTest, HingeAtRestMapsThroughTheMatrixAndTranslation) {
  Run([](ShapeWriter& w) { WriteHinge(w, 8, 40, 0, 16384, -1, {{10, 20, 30}, {-4, 5, -6}}); });
  ExpectSteppedOver();
  // At rest the cosine is 32767: (20 * 32767) >> 15 = 19, (-6 * 32767) >> 15 = -6.
  ExpectPosition(20, 11, 22, 31);
  // For (-4, 5, -6): 5 becomes 4 in the Q15 product, plus 3 is 7, while -6 rounds down to -6, plus
  // 2 is -4.
  ExpectPosition(21, -3, 7, -4);
  EXPECT_EQ(r.hingeSin, 0);
  EXPECT_EQ(r.hingeCos, 32767);
}

TEST_F(ShapeVerticesTest, HingeWordTurnsAQuarterInTheYZPlane) {
  SetWord(40, 30000);  // limited to the maximum 16384
  Run([](ShapeWriter& w) { WriteHinge(w, 16, 40, 0, 16384, -1, {{10, 200, 300}}); });
  ExpectSteppedOver();
  // y' = z, z' = -y (to a unit of the Q15 products).
  EXPECT_NEAR(vertices[20].x, 11, 1.01);
  // The point (10, 200, 300) turns to (10, 300, -200) before (1, 3, 2) is added.
  EXPECT_NEAR(vertices[20].y, 300 + 3, 1.01);
  EXPECT_NEAR(vertices[20].z, -200 + 2, 1.01);
}

TEST_F(ShapeVerticesTest, HingeWithHotSpotWritesTheLastRecordAsItsPosition) {
  ShapeWriter w;
  const Label spots = w.NewLabel();
  // The header has to point at the hot spots, as the hinge finds its spot by index through that
  // stream.
  w.HeaderOffset(shape_header::kHotSpotStream, spots);
  StartDrawing(w);
  vertices[21].x = 99;
  // Hot spot 1 takes the last of the two records, so one vertex is written and the other record
  // goes to the animation data.
  WriteHinge(w, 0, 40, 0, 0, 1, {{10, 20, 30}, {100, -200, 300}});
  Mark(w, kEndMark);
  w.Op(op::doretno);
  WriteHotSpots(w, spots);
  RunStream(w);
  ExpectSteppedOver();
  ExpectPosition(20, 11, 22, 31);
  EXPECT_EQ(Val(vertices[21].x), 99.0f);  // n - 1 vertices only
  // Position (100, -200, 300) plus (1, 3, 2), with y and z through the Q15 product: -200 stays
  // -200 and gives -197, and 300 becomes 299 and gives 301.
  EXPECT_EQ(AnimWord(60), 101);
  EXPECT_EQ(AnimWord(62), -197);
  EXPECT_EQ(AnimWord(64), 301);
}

class MissingHotSpot : public ShapeVerticesTest, public ::testing::WithParamInterface<int> {};

TEST_P(MissingHotSpot, IsRefusedWithNothingWritten) {
  ShapeWriter w;
  const Label spots = w.NewLabel();
  w.HeaderOffset(shape_header::kHotSpotStream, spots);
  StartDrawing(w);
  WriteHinge(w, 0, 40, 0, 0, GetParam(), {{10, 20, 30}, {100, -200, 300}});
  Mark(w, kEndMark);
  w.Op(op::doretno);
  WriteHotSpots(w, spots);
  RunStream(w);
  EXPECT_TRUE(Reported("hot spot")) << _Error.CollectedText();
  EXPECT_TRUE(VisitIds().empty());
  // The test sets no animation byte, so a full count of zeros shows that no position was stored at
  // any offset.
  EXPECT_EQ(std::count(anim.begin(), anim.end(), 0), kAnimSize);
}

// Past the run of two (the doretno that ends it), and far past the byte code.
INSTANTIATE_TEST_SUITE_P(Vertices, MissingHotSpot, ::testing::Values(2, 100));

TEST_F(ShapeVerticesTest, HingeWithHotSpotInAShapeWithoutHotSpotsIsRefused) {
  // Index 0 would be valid if there were a hot spot stream; the refusal comes from the shape
  // having none.
  Run([](ShapeWriter& w) { WriteHinge(w, 0, 40, 0, 0, 0, {{10, 20, 30}, {100, -200, 300}}); });
  EXPECT_TRUE(Reported("hot spot")) << _Error.CollectedText();
  EXPECT_EQ(std::count(anim.begin(), anim.end(), 0), kAnimSize);
}

TEST_F(ShapeVerticesTest, HingeAtItsEndStopRunsTheEmbeddedInstruction) {
  // Mode bit 0 with byte 0: the embedded doretno ends the stream before the marker.
  Run([](ShapeWriter& w) { WriteHinge(w, 8 | 1, 40, 0, 16384, -1, {{10, 20, 30}}); });
  // ExpectSteppedOver does not fit here, because the marker must not be reached and yet no error
  // may be raised.
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_TRUE(VisitIds().empty());
  EXPECT_EQ(Val(vertices[20].x), 0.0f);
}

TEST_F(ShapeVerticesTest, HingeNormalsTurnWithTheLastHinge) {
  r.lighting = true;
  SetWord(40, 16384);
  Run([](ShapeWriter& w) {
    // With no points the hinge still leaves its matrix, sine and cosine behind, and the next
    // instruction uses them. Swapping the two would turn the normal by an earlier hinge state.
    WriteHinge(w, 16, 40, 0, 16384, -1, {});
    w.Op(op::dohingenormalsno).U8(1).U16(5).U8(0).U8(100).U8(0);
  });
  ExpectSteppedOver();
  const Normal n = NormalOf(vertices[5]);
  // The vector (0, 100, 0) is brought to unit length and turned by z' = -y, giving (0, 0, -1); the
  // hinge's translation does not act on normals.
  EXPECT_NEAR(n.x, 0, 1e-3);
  EXPECT_NEAR(n.y, 0, 1e-3);
  EXPECT_NEAR(n.z, -1, 1e-3);
}

}  // namespace
