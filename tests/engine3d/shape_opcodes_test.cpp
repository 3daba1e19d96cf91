// The opcode table's names and operand lengths (bounded by the bytes available), and the shape
// writer's file layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"

namespace {

using namespace shape_code;

// Besides the spot checks, each opcode from 0 to kMaxOpcode must have a name of its own, so
// raising the limit without naming the new opcode fails here. The -1 and 167 rows check the "?"
// fallback on either side of the range.
TEST(ShapeOpcodes, NamesFollowTheEnumerators) {
  struct Case {
    int op;
    const char* name;
  };
  const Case cases[] = {{garbage, "garbage"},
                        {dopointno, "dopointno"},
                        {doretno, "doretno"},
                        {dogroupno, "dogroupno"},
                        {dondeltapointsno, "dondeltapointsno"},
                        {dummyentry, "dummyentry"},
                        {drawbetween, "drawbetween"},
                        {97, "dodrawrpoly"},
                        {lightdatano, "lightdatano"},
                        {140, "dosetglassrangeno"},
                        {doskipno, "doskipno"},
                        {-1, "?"},
                        {167, "?"}};
  for (const Case& c : cases) EXPECT_STREQ(OpcodeName(c.op), c.name) << c.op;
  for (int op = 0; op <= kMaxOpcode; ++op) EXPECT_STRNE(OpcodeName(op), "?") << op;
}

// Operand bytes of an instruction: the fixed part, then the count's bytes set.
struct LengthCase {
  int op;
  std::vector<UByte> operands;  // at least the fixed part
  bool valid;
  // Compared only when valid is true. A valid length of 0 is a real answer, an instruction that
  // consumes no operands, and differs from a refusal.
  size_t length;
};

// The 64 spare zero bytes leave room for the counted part, so a row tests the layout and not the
// bounds. Each pair in the set is a byte offset and its value; offsets are not checked and must
// stay below n + 64.
std::vector<UByte> Fixed(size_t n, std::initializer_list<std::pair<size_t, UByte>> set) {
  std::vector<UByte> v(n + 64, 0);
  for (const auto& [at, value] : set) v[at] = value;
  return v;
}

TEST(ShapeOpcodes, LengthsFollowTheDrawingHandlersLayout) {
  // The length is the fixed part plus the count times the entry size. For doifcaseno the count
  // byte 0x83 loses bit 7 and gives 3, so 5 + 3 x 2 = 11. For opcode 113 the fixed part already
  // holds the first vertex, so a count of 4 gives 4 + 3 = 7 and a count of 0 is refused.
  const LengthCase cases[] = {
      {dopointno, Fixed(8, {}), true, 8},
      {dopolygonno, Fixed(1, {{0, 3}}), true, 7},
      {19, Fixed(9, {{0, 5}}), true, 0},  // consumes no operands
      {26, Fixed(4, {{2, 2}}), true, 16},
      {dondeltapointsno, Fixed(7, {{0, 2}, {2, 0xE0}}), true, 13},
      {dondeltapointsno, Fixed(7, {{0, 2}, {2, 0x60}}), false, 0},  // two flag bits
      {dondeltapointsno, Fixed(7, {{0, 0}, {2, 0x20}}), true, 7},   // no points
      {doifcaseno, Fixed(5, {{3, 0x83}}), true, 11},                // bit 7 is the mode
      {37, Fixed(6, {{2, 1}}), true, 18},
      {48, Fixed(3, {{0, 3}}), true, 7},
      {48, Fixed(3, {{0, 0}}), false, 0},  // no first vertex
      {49, Fixed(7, {{5, 9}}), true, 7},
      {50, Fixed(12, {{2, 9}}), true, 12},
      {53, Fixed(3, {}), true, 3},
      {56, Fixed(5, {{0, 2}}), true, 0},
      {65, Fixed(3, {{0, 2}}), true, 0},
      {66, Fixed(7, {{0, 3}}), true, 10},
      {donsubsno, Fixed(2, {{0, 2}, {1, 0}}), true, 6},
      {81, Fixed(1, {}), true, 0},
      {88, Fixed(1, {}), true, 0},
      {89, Fixed(1, {}), true, 0},
      {97, Fixed(3, {{2, 3}}), true, 9},  // with its vertex list
      {docaserangeno, Fixed(5, {{1, 0x82}}), true, 13},
      {113, Fixed(4, {{3, 4}}), true, 7},  // v0 and 3 more
      {113, Fixed(4, {{3, 0}}), false, 0},
      {114, Fixed(3, {{2, 5}}), true, 5},
      {115, Fixed(7, {{6, 4}}), true, 10},
      {lightdatano, Fixed(14, {}), true, 14},
      {138, Fixed(13, {{11, 2}}), true, 21},
      {147, Fixed(37, {{34, 1}}), true, 49},
      {154, Fixed(21, {}), true, 0},
      {garbage, Fixed(0, {}), false, 0},
      {dummyentry, Fixed(0, {}), false, 0},
      {167, Fixed(0, {}), false, 0},
  };
  for (const LengthCase& c : cases) {
    // No row expects 99, so a call that succeeds without storing a length is caught, even where
    // the expected length is 0.
    size_t length = 99;
    EXPECT_EQ(OperandLength(c.op, c.operands.data(), c.operands.size(), length), c.valid) << c.op;
    if (c.valid) {
      EXPECT_EQ(length, c.length) << c.op;
    }
  }
}

TEST(ShapeOpcodes, LengthsAreBoundedByTheBytesAvailable) {
  const UByte polygon[] = {3, 0, 0, 1, 0, 2, 0};  // 1 + 3 vertices
  size_t length = 0;
  EXPECT_TRUE(OperandLength(dopolygonno, polygon, 7, length));
  EXPECT_EQ(length, 7u);
  EXPECT_FALSE(OperandLength(dopolygonno, polygon, 6, length));  // the run does not fit
  // With nothing available the count itself must not be read, although the pointer is good.
  EXPECT_FALSE(OperandLength(dopolygonno, polygon, 0, length));  // nor the count
  const UByte point[8] = {};
  EXPECT_TRUE(OperandLength(dopointno, point, 8, length));
  EXPECT_FALSE(OperandLength(dopointno, point, 7, length));
  EXPECT_TRUE(OperandLength(doretno, point, 0, length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(FixedLength(drawbetween), 10u);
  // OperandLength refuses dummyentry, yet its fixed length is 0, so a 0 from FixedLength does not
  // show that an opcode is valid.
  EXPECT_EQ(FixedLength(dummyentry), 0u);
}

TEST(ShapeOpcodes, OffsetTextureAndMemberOperands) {
  const UByte cases[] = {5, 0, 0, 3, 0x81, 1, 0};  // doifcaseno: n = 3 (signed mode)
  std::vector<UByte> ops(cases, cases + sizeof cases);
  // Three offset words after the 5 fixed bytes need 5 + 3 x 2 = 11 bytes; the array above stops at
  // 7.
  ops.resize(11, 0);
  ASSERT_EQ(OffsetFieldCount(doifcaseno, ops.data()), 3);
  const OffsetField third = OffsetFieldAt(doifcaseno, ops.data(), 2);
  // Index 2 is the third field: 5 + 2 x 2 = 9.
  EXPECT_EQ(third.at, 9u);
  EXPECT_EQ(third.reference, 9u);
  EXPECT_EQ(third.index, 2);
  EXPECT_TRUE(third.flags & kOffsetChecked);

  UWord images[2] = {};
  const UByte incln[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TextureRequests(104, incln, images), 0);  // word 9 of 0: none
  const UByte spheres[12] = {0, 0, 0, 0, 0, 0, 0x34, 0xFA};
  ASSERT_EQ(TextureRequests(50, spheres, images), 1);
  // Bytes 6 and 7 form the little-endian word 0xFA34, and masking it with 0x7FF leaves 0x0234.
  EXPECT_EQ(images[0], 0x0234);  // bits 0-10
  const UByte member[28] = {0, 0x10, 0x02};
  UWord shape = 0;
  ASSERT_TRUE(MemberRequest(dogroupno, member, shape));
  EXPECT_EQ(shape, 0x0210);
  // The same bytes are passed again, so only the opcode can cause the refusal.
  EXPECT_FALSE(MemberRequest(dopointno, member, shape));
}

TEST(ShapeWriter, LaysOutTheHeaderLabelsAndTheModelPart) {
  ShapeWriter w(2);
  const ShapeWriter::Label draw = w.NewLabel(), sub = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw).Part(0, 192).Part(1, 193);
  w.Bind(draw).Op(dogosubno).Offset(sub).Op(doretno);
  // Taken just before sub is bound, with nothing written in between, so it is the label's index in
  // the finished file.
  const size_t subAt = w.Here();
  w.Bind(sub).Op(dondeltapointsno).U8(0).U16(0xE000).U16(0x100).OffsetPlus4(sub).Op(doretno);
  const std::vector<UByte> file = w.Finish({0xAB, 0xCD});
  ASSERT_FALSE(file.empty()) << w.Error();
  // The length word takes 2 bytes, then come the fixed header and two part words of 2 bytes each.
  const size_t code = 2 + shape_header::kFixedSize + 4;
  EXPECT_EQ(file[0] | (file[1] << 8), static_cast<int>(file.size() - 2));  // lengthWord
  // Header offsets count from after the length word, hence the 2 taken off. The offsets inside the
  // code, checked below, count from the start of the file.
  EXPECT_EQ(ShapeWord(file.data() + 2, shape_header::kDrawStream), code - 2);
  EXPECT_EQ(ShapeWord(file.data() + 2, shape_header::kPartCount), 2);
  EXPECT_EQ(ShapeWord(file.data() + 2, shape_header::kParts + 2), 193);
  EXPECT_EQ(file[code], dogosubno);
  EXPECT_EQ(file[code + 1] | (file[code + 2] << 8), static_cast<int>(subAt));
  // The field follows the opcode, a byte and two words, 1 + 1 + 2 + 2 = 6 bytes in. OffsetPlus4
  // stores the label's position less 4.
  EXPECT_EQ(file[subAt + 6] | (file[subAt + 7] << 8), static_cast<int>(subAt - 4));
  EXPECT_EQ(file[file.size() - 1], 0xCD);

  std::vector<UByte> fixed = file;
  EXPECT_TRUE(shape_table::FixUpShape(fixed, 1));
}

// A label may be used before it is bound, as the test above does, so the fault shows only at
// Finish, which returns an empty file and leaves the reason in Error.
TEST(ShapeWriter, AnUnboundLabelIsTheCallersFault) {
  ShapeWriter w;
  w.Op(dogotono).Offset(w.NewLabel());
  EXPECT_TRUE(w.Finish().empty());
  EXPECT_EQ(w.Error(), "unbound label");
}

}  // namespace
