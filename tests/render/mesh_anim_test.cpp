// Mesh animation: the field widths of the animation data, the driving value and the keys it
// selects or blends, and parents.

#include "render/mesh_anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/lib3d_hooks.h"
#include "render/model_geometry.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"

namespace {

// One expected field layout: `offset` is the position of the first byte in the animation data, and
// `wide` means two bytes instead of one.
struct FieldCase {
  int offset;
  bool isSigned;
  bool wide;
};
// GoogleTest finds this overload through the namespace of FieldCase and names a failing case by
// its offset instead of dumping the bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.offset;
}

class FieldWidthTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldWidthTest, ReadsTheFieldAtItsWidthAndSign) {
  const FieldCase c = GetParam();
  std::vector<uint8_t> data(256, 0);
  // With 0xFE low and 0xFF high, the value tells most layouts apart: 65534 for an unsigned pair,
  // 254 for an unsigned byte. A signed field gives -2 at either width, so `wide` is checked
  // separately.
  data[size_t(c.offset)] = 0xFE;
  // Offset 255 is the last byte and has no second one to set.
  if (c.offset + 1 < 256) data[size_t(c.offset + 1)] = 0xFF;
  // FieldValue takes the data and its length from the global g_forward, so both have to be set
  // before the call.
  lib3d::g_forward.skinAnimData = data.data();
  lib3d::g_forward.skinAnimSize = 256;
  const FieldValueResult r = FieldValue(c.offset);
  EXPECT_EQ(r.isSigned, c.isSigned);
  EXPECT_EQ(r.wide, c.wide);
  const int expected = c.wide ? (c.isSigned ? -2 : 0xFFFE) : (c.isSigned ? -2 : 0xFE);
  EXPECT_EQ(r.value, expected);
}

// Neighbouring offsets can overlap: 127, 128 and 129 are each read as a pair, and each shares a
// byte with the next.
INSTANTIATE_TEST_SUITE_P(Offsets, FieldWidthTest,
                         testing::Values(FieldCase{1, true, true}, FieldCase{3, true, true},
                                         FieldCase{7, true, true}, FieldCase{9, true, true},
                                         FieldCase{11, false, true}, FieldCase{15, false, true},
                                         FieldCase{2, false, false}, FieldCase{21, true, true},
                                         FieldCase{95, false, true}, FieldCase{100, false, false},
                                         FieldCase{101, false, false}, FieldCase{107, true, false},
                                         FieldCase{111, true, false}, FieldCase{112, false, false},
                                         FieldCase{127, true, true}, FieldCase{128, false, true},
                                         FieldCase{129, true, true}, FieldCase{133, false, true},
                                         FieldCase{191, false, true}, FieldCase{196, false, true},
                                         FieldCase{208, false, true}, FieldCase{209, false, false},
                                         FieldCase{214, true, false}, FieldCase{218, true, false},
                                         FieldCase{239, false, true}, FieldCase{241, false, true},
                                         FieldCase{242, false, false},
                                         FieldCase{255, false, false}));

TEST(FieldValueTest, NothingIsReadPastTheDataLength) {
  // Twenty bytes are really there, more than the lengths set below. A read past the stated length
  // would therefore find a 9, and a result of 0 shows that the length was obeyed.
  std::vector<uint8_t> data = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  lib3d::g_forward.skinAnimData = data.data();
  // Offset 11 is a 16-bit field: its second byte lies past a length of 12.
  lib3d::g_forward.skinAnimSize = 12;
  EXPECT_EQ(FieldValue(11).value, 0);
  EXPECT_EQ(FieldValue(10).value, 9);
  lib3d::g_forward.skinAnimSize = 13;
  // With a length of 13 both bytes count: 9 + 9 x 256 = 0x0909.
  EXPECT_EQ(FieldValue(11).value, 0x0909);
  EXPECT_EQ(FieldValue(200).value, 0);
  lib3d::g_forward.skinAnimData = nullptr;
  EXPECT_EQ(FieldValue(10).value, 0);
}

// The shape's animation blocks as a loaded static object leaves them.
class MeshAnimTest : public testing::Test {
 protected:
  // One mesh (0) driven by `animId` with keys at the given values; key k translates x by k+1.
  StaticShapeRecord* Load(int animId, std::vector<float> keyValues, int parentMesh = -1) {
    StaticObjectSource src;
    SourceVertex v;
    src.vertices = {v, v, v};
    StaticBlockSource b;
    b.texture = 5;
    b.triangles = {{0, 1, 2}};
    // Two blocks make meshes 0 and 1, so that mesh 1 can serve as the parent.
    src.blocks = {b, b};
    AnimBlockSource a;
    a.mesh = 0;
    a.animId = animId;
    for (size_t k = 0; k < keyValues.size(); ++k) {
      AnimKeySource key;
      key.value = keyValues[k];
      // Counting from 1 keeps the first key apart from a matrix with no translation.
      key.rows[9] = float(k + 1);
      a.keys.push_back(key);
    }
    // The parent block goes in first, because `a.parent` is the index of a block and may name only
    // one that has already been read. The child is then block 1, although it drives mesh 0.
    if (parentMesh >= 0) {
      AnimBlockSource parent;
      parent.mesh = parentMesh;
      parent.animId = 3;
      AnimKeySource key;
      key.rows[10] = 7.0f;  // translation y
      parent.keys = {key};
      src.anims.push_back(parent);
      a.parent = 0;
    }
    src.anims.push_back(a);
    const auto bytes = WriteStaticObject(src, 1, false, false);
    // The number goes up before the draw, so each load in a test gets its own shape; the first is
    // 501.
    DrawStaticObject(bytes.data(), bytes.size(), ++shape_);
    return StaticShapeRecordOf(shape_);
  }
  // Other bytes keep their values, so a 16-bit field is set with two calls, low byte first in the
  // data.
  void SetByte(int offset, uint8_t value) {
    data_[size_t(offset)] = value;
    lib3d::g_forward.skinAnimData = data_.data();
    lib3d::g_forward.skinAnimSize = 256;
  }
  float TranslationX(const StaticShapeRecord& r) {
    float m[16];
    // EXPECT is needed here because an ASSERT returns without a value, which a function returning
    // float does not allow.
    EXPECT_TRUE(FindMeshAnimationMatrix(0, m, r));
    return m[12];
  }

  std::vector<uint8_t> data_ = std::vector<uint8_t>(256, 0);
  int shape_ = 500;
};

TEST_F(MeshAnimTest, AValueOnAKeySelectsItAndHalfWayBlends) {
  // Keys at 0, 100, 255 after normalising 0..255.
  StaticShapeRecord* r = Load(120, {0.0f, 100.0f, 255.0f});
  SetByte(120, 100);
  EXPECT_EQ(TranslationX(*r), 2.0f);
  // 50 lies midway between the keys at 0 and 100, whose translations are 1 and 2, so the blend
  // gives 1.5.
  SetByte(120, 50);
  EXPECT_FLOAT_EQ(TranslationX(*r), 1.5f);
  SetByte(120, 0);
  EXPECT_EQ(TranslationX(*r), 1.0f);
  SetByte(120, 255);
  EXPECT_EQ(TranslationX(*r), 3.0f);
}

TEST_F(MeshAnimTest, FlapsAtZeroReachTheLastKey) {
  // AnimID 111 is a signed byte: 0 becomes (0 + 128) x 1.9921875 = 255.
  StaticShapeRecord* r = Load(111, {0.0f, 254.0f, 255.0f});
  // The key at 254 sits just below the last one, so a scale slightly too small would show: a
  // driving value of 254.5 would give 2.5 and not 3.
  SetByte(111, 0);
  EXPECT_EQ(TranslationX(*r), 3.0f);
  SetByte(111, 0x80);  // -128: v = 0
  EXPECT_EQ(TranslationX(*r), 1.0f);
}

TEST_F(MeshAnimTest, ASixteenBitFieldIsScaledToAByte) {
  StaticShapeRecord* r = Load(128, {0.0f, 255.0f});
  SetByte(128, 0x00);
  SetByte(129, 0x80);  // 0x8000 / 256 = 128
  // 128 of 255 is just over half way between translations 1 and 2, about 1.502.
  EXPECT_NEAR(TranslationX(*r), 1.0f + 128.0f / 255.0f, 1e-5f);
}

TEST_F(MeshAnimTest, AParentMultipliesTheChild) {
  StaticShapeRecord* r = Load(120, {0.0f, 255.0f}, 1);
  SetByte(120, 255);
  float m[16];
  ASSERT_TRUE(FindMeshAnimationMatrix(0, m, *r));
  // The x of 2 is the child's last key and the y of 7 comes from the parent's single key, so the
  // product holds both.
  EXPECT_EQ(m[12], 2.0f);
  EXPECT_EQ(m[13], 7.0f);
  // Mesh 6 has no animation block, so there is no matrix to find.
  EXPECT_FALSE(FindMeshAnimationMatrix(1 + 5, m, *r));
  // The chain product is animated (two keys on the way).
  EXPECT_TRUE(StaticChainMatrix(0, *r, m));
  // Mesh 1 has one block with one key and no parent, so nothing in its chain can move.
  EXPECT_FALSE(StaticChainMatrix(1, *r, m));
  EXPECT_EQ(m[13], 7.0f);
}

}  // namespace
