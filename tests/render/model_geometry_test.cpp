// Static-object model data: the text and binary sections as the loader reads them from a
// shape's block, the writer, the geometry caches, and what bad blocks leave behind.

#include "render/model_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"
#include "render/geometry_cache.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "support/temp_folder.h"

namespace {

constexpr int kShape = 40;

// The normal is always +z, and the default u and v differ, so swapped texture coordinates would be
// noticed.
SourceVertex Vertex(float x, float y, float z, float u = 0.5f, float v = 0.25f) {
  SourceVertex s;
  s.x = x;
  s.y = y;
  s.z = z;
  s.nx = 0.0f;
  s.ny = 0.0f;
  s.nz = 1.0f;
  s.u = u;
  s.v = v;
  return s;
}

// A quad of two blocks (texture 0x1a2 then 0x33) and one animated mesh.
StaticObjectSource Sample() {
  StaticObjectSource src;
  src.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(1, 1, 0), Vertex(0, 1, 0)};
  StaticBlockSource a;
  a.texture = 0x1a2;
  a.uScale = 2.0f;
  a.vScale = 3.0f;
  // Only the first block goes on, and only it has scales set. The forms that cannot store these
  // values are told apart by that.
  a.goOn = 1;
  a.triangles = {{0, 1, 2}};
  StaticBlockSource b;
  b.texture = 0x33;
  b.triangles = {{0, 2, 3}};
  src.blocks = {a, b};
  AnimBlockSource anim;
  anim.mesh = 1;
  anim.animId = 110;
  AnimKeySource k0;
  // The keys run from -10 to 30 so that the loader's change to the range 0..255 is visible: -10
  // becomes 0 and 30 becomes 255.
  k0.value = -10.0f;
  AnimKeySource k1;
  k1.value = 30.0f;
  k1.rows[9] = 4.0f;  // translation x
  anim.keys = {k0, k1};
  src.anims = {anim};
  return src;
}

// Loads the block as a shape's first draw does (no device: read, not transferred).
StaticShapeRecord* Load(const std::vector<uint8_t>& bytes, int shape = kShape) {
  DrawStaticObject(bytes.data(), bytes.size(), shape);
  return StaticShapeRecordOf(shape);
}

// Gathers the linked list in list order, which is the reverse of the order in the file: index 0 is
// the block read last. The pointers still belong to the shape's record.
std::vector<const MeshBlock*> Blocks(const StaticShapeRecord* r) {
  std::vector<const MeshBlock*> out;
  for (const MeshBlock* b = r->meshList; b != nullptr; b = b->next) out.push_back(b);
  return out;
}

void Put(std::vector<uint8_t>& o, const std::string& s) {
  o.insert(o.end(), s.begin(), s.end());
}
// Low byte first, made by shifts so that the result does not depend on the machine: 0x1a2 is
// written as A2 01.
void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>& o, float f) {
  uint32_t v;
  // Copies the bit pattern; a conversion to uint32_t would write the rounded number instead.
  std::memcpy(&v, &f, 4);
  Put32(o, v);
}

// A binary vertex section of n vertices (9 words each, then 5 skipped bytes).
void PutBinaryVertices(std::vector<uint8_t>& o, int n) {
  Put16(o, uint16_t(n));
  for (int i = 0; i < n; ++i) {
    // x carries the vertex number and the other five floats are zero. With the three words after
    // them a vertex takes 36 bytes, so three vertices make a section of 2 + 108 + 5 = 115 bytes.
    for (float f : {float(i), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) PutF(o, f);
    Put32(o, 0xFFFFFFFF);
    PutF(o, 0.0f);
    PutF(o, 0.0f);
  }
  o.insert(o.end(), 5, 0);
}

TEST(ModelGeometryTest, VersionTwoBinaryReadsAGoOnBytePerBlockAndVersionOneNone) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    std::vector<uint8_t> o;
    // The two letters say that the vertex and index sections are binary.
    Put(o, "Version " + std::to_string(version) + "bb\r\n");
    PutBinaryVertices(o, 3);
    Put16(o, 2);  // blocks
    Put16(o, 0x77);
    // Version 1 has no such byte. Writing it there would shift the triangle count and everything
    // after it by one byte.
    if (version > 1) o.push_back(1);
    Put32(o, 1);
    for (uint16_t i : {0, 1, 2}) Put16(o, i);
    Put16(o, 0x88);
    if (version > 1) o.push_back(0);
    Put32(o, 1);
    // The corners run backwards compared with the first block, so the checks on corner0 and
    // corner2 show which block was read.
    for (uint16_t i : {2, 1, 0}) Put16(o, i);
    o.insert(o.end(), 5, 0);
    // The animation section stays text even here, and this one is empty.
    Put(o, "end\r\n");
    const StaticShapeRecord* r = Load(o, kShape + version);
    const auto blocks = Blocks(r);
    ASSERT_EQ(blocks.size(), 2u);
    // The second block of the file heads the list.
    EXPECT_EQ(blocks[0]->textureNumber, 0x88u);
    EXPECT_EQ(blocks[1]->textureNumber, 0x77u);
    EXPECT_EQ(blocks[1]->goOn, version > 1 ? 1 : 0);
    EXPECT_EQ(blocks[0]->goOn, 0);
    EXPECT_EQ(blocks[0]->corner0[0], 2);
    EXPECT_EQ(blocks[0]->corner2[0], 0);
    // A binary block stores no scales, so they come out as 1.
    EXPECT_EQ(blocks[1]->uScale, 1.0f);
    EXPECT_EQ(ShapeVertices(kShape + version)->size(), 3u);
  }
}

TEST(ModelGeometryTest, TwoMaterialLinesGiveTwoBlocksTheSecondFirst) {
  // The keyword is taken as `Mat` or `mat`. The texture number is hexadecimal without its closing
  // d: 12d gives 0x12 and 1Ad gives 0x1A, although d is itself a hexadecimal digit.
  const std::string text =
      "Version 1\r\n"
      "XYZ 0, 0, 0 nXYZ 0, 0, 1 imap 0, 0, 0, 0\r\n"
      "XYZ 1, 0, 0 nXYZ 0, 0, 1 imap 1, 0, 0, 0\r\n"
      "\r\n"
      "XYZ 1, 1, 0 nXYZ 0, 0, 0 imap 1, 1, 0, 0\r\n"
      "end\r\n"
      "0, 1, 2\r\n"  // before any material: ignored
      "Mat 1, 1, 12d\r\n"
      "0, 1, 2\r\n"
      "mat 0.5, 2, 1Ad GoOn\r\n"
      "2, 1, 0\r\n"
      "0, 2, 1\r\n"
      "end\r\nend\r\n";
  const StaticShapeRecord* r = Load(std::vector<uint8_t>(text.begin(), text.end()));
  const auto blocks = Blocks(r);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->textureNumber, 0x1Au);
  EXPECT_EQ(blocks[0]->triangleCount, 2);
  EXPECT_EQ(blocks[0]->goOn, 1);
  EXPECT_FLOAT_EQ(blocks[0]->uScale, 0.5f);
  EXPECT_FLOAT_EQ(blocks[0]->vScale, 2.0f);
  EXPECT_EQ(blocks[1]->textureNumber, 0x12u);
  // One triangle, not two: the line ahead of the first material did not find its way into this
  // block.
  EXPECT_EQ(blocks[1]->triangleCount, 1);
  EXPECT_EQ(blocks[1]->goOn, 0);
  // The empty line is skipped; the zero normal turns up.
  const auto& v = *ShapeVertices(kShape);
  ASSERT_EQ(v.size(), 3u);
  // A normal of zero length has no direction, so the loader puts 0, 1, 0 in its place, while the
  // first vertex below keeps its own normal.
  EXPECT_EQ(v[2].nx, 0.0f);
  EXPECT_EQ(v[2].ny, 1.0f);
  EXPECT_EQ(v[2].nz, 0.0f);
  EXPECT_EQ(v[0].nz, 1.0f);
}

// Two versions, each with text or binary vertices and text or binary indices, give eight forms,
// loaded as shapes 101 to 108.
TEST(ModelGeometryTest, EveryFormRoundTripsThroughTheWriter) {
  const StaticObjectSource src = Sample();
  int shape = 100;
  for (int version : {1, 2}) {
    for (bool bv : {false, true}) {
      for (bool bi : {false, true}) {
        SCOPED_TRACE(testing::Message() << version << bv << bi);
        const StaticShapeRecord* r = Load(WriteStaticObject(src, version, bv, bi), ++shape);
        const auto blocks = Blocks(r);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[1]->textureNumber, 0x1a2u);
        EXPECT_EQ(blocks[0]->textureNumber, 0x33u);
        // The flag is lost in one form only, the binary index section of version 1, which has no
        // byte for it. Text carries it in both versions.
        EXPECT_EQ(blocks[1]->goOn, bi && version == 1 ? 0 : 1);
        EXPECT_FLOAT_EQ(blocks[1]->uScale, bi ? 1.0f : 2.0f);
        EXPECT_EQ(blocks[0]->corner1[0], 2);
        const auto& v = *ShapeVertices(shape);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[2].x, 1.0f);
        EXPECT_EQ(v[2].y, 1.0f);
        EXPECT_EQ(v[3].u, 0.5f);
        EXPECT_EQ(v[3].nz, 1.0f);
        // firstAnim and lastAnim are both included in the range, so a difference of 0 means one
        // block.
        ASSERT_EQ(r->lastAnim - r->firstAnim, 0);
        // The record holds indices into a table that AnimBlocks returns, not blocks of its own.
        const AnimBlock& a = AnimBlocks()[size_t(r->firstAnim)];
        EXPECT_EQ(a.mesh, 1);
        EXPECT_EQ(a.animId, 110);
        EXPECT_EQ(a.keyCount, 2);
        // Keys normalised to 0..255 over the AnimID.
        EXPECT_EQ(a.keyValues[0], 0.0f);
        EXPECT_EQ(a.keyValues[1], 255.0f);
        // The twelve numbers of a key become a 4 x 4 matrix: rows[9] moves to element 12, and the
        // fourth column is filled with 0, 0, 0, 1.
        EXPECT_EQ(a.keys[1][12], 4.0f);
        EXPECT_EQ(a.keys[1][15], 1.0f);
        EXPECT_EQ(a.keys[1][3], 0.0f);
      }
    }
  }
}

TEST(ModelGeometryTest, KeysAreNormalisedOverEachAnimIdOfTheShape) {
  StaticObjectSource src = Sample();
  // The same AnimID on another mesh, with a single key. Taken alone that key would span nothing,
  // so the test needs the range to be formed over both blocks.
  AnimBlockSource second;
  second.mesh = 0;
  second.animId = 110;
  AnimKeySource k;
  k.value = 10.0f;
  second.keys = {k};
  // An AnimID with a range of its own, 100 to 200; the keys of 110 must not stretch it.
  AnimBlockSource other;
  other.mesh = 0;
  other.animId = 20;
  AnimKeySource o0, o1;
  o0.value = 100.0f;
  o1.value = 200.0f;
  other.keys = {o0, o1};
  src.anims.push_back(second);
  src.anims.push_back(other);
  const StaticShapeRecord* r = Load(WriteStaticObject(src, 1, false, false));
  // Three blocks, as both ends count. They lie next to each other in the table, so a[1] and a[2]
  // below are the two added here.
  ASSERT_EQ(r->lastAnim - r->firstAnim, 2);
  const AnimBlock* a = &AnimBlocks()[size_t(r->firstAnim)];
  // AnimID 110 spans -10..30: 10 is half way.
  EXPECT_FLOAT_EQ(a[1].keyValues[0], 127.5f);
  EXPECT_FLOAT_EQ(a[2].keyValues[0], 0.0f);
  EXPECT_FLOAT_EQ(a[2].keyValues[1], 255.0f);
}

TEST(ModelGeometryTest, AnimationBlocksThatBreakTheRulesEndTheSection) {
  struct Case {
    const char* header;
    int keys;
    int kept;  // blocks read before it
  };
  // Each header follows one good block, so `kept` is 1 when the header is refused and 2 when it is
  // taken. The first case supplies all 64 key lines, which shows that the number itself is refused
  // and not a lack of lines.
  const Case cases[] = {
      {"Mesh 0 NumTrafos 64 AnimID 1:", 64, 1},
      {"Mesh 0 NumTrafos 0 AnimID 1:", 0, 1},
      {"Mesh 0 NumTrafos 1 AnimID 256:", 1, 1},
      {"Mesh 2 NumTrafos 1 AnimID 1:", 1, 1},            // the shape has two meshes
      {"Mesh 0 NumTrafos 1 AnimID 1: Parent: 1", 1, 1},  // not read yet
      {"Mesh 0 NumTrafos 1 AnimID 1: Parent: -1", 1, 1},
      {"Mesh 0 NumTrafos 1 AnimID 1: Parent: 0", 1, 2},  // fine
      {"Mesh 0 NumTrafos 2 AnimID 1:", 1, 1},            // one key line short
  };
  int shape = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // One vertex is enough, since the triangles may name it three times. The two materials give
    // meshes 0 and 1, which makes `Mesh 2` the first number out of range.
    std::string text =
        "Version 1aa\r\nXYZ 0, 0, 0 nXYZ 0, 1, 0 imap 0, 0, 0, 0\r\nend\r\nMat 1, 1, 5d\r\n0, 0, "
        "0\r\nMat 1, 1, 6d\r\n0, 0, 0\r\nend\r\n"
        "Mesh 1 NumTrafos 1 AnimID 3:\r\n1 0 0 0 1 0 0 0 1 0 0 0\r\n";
    text += std::string(c.header) + "\r\n";
    for (int k = 0; k < c.keys; ++k) text += "5: 1 0 0 0 1 0 0 0 1 0 0 0\r\n";
    // In the case that is one key short, this line stands where the second key is expected.
    text += "end\r\n";
    const StaticShapeRecord* r = Load(std::vector<uint8_t>(text.begin(), text.end()), ++shape);
    EXPECT_EQ(r->lastAnim - r->firstAnim + 1, c.kept);
  }
}

TEST(ModelGeometryTest, TrianglesNamingMissingVerticesAreDropped) {
  // Of the four triangles, 0, 1, 3 names a fourth vertex and -1, 0, 1 a negative one; the other
  // two stay.
  const std::string text =
      "Version 1\r\nXYZ 0, 0, 0 nXYZ 0, 1, 0 imap 0, 0, 0, 0\r\n"
      "XYZ 1, 0, 0 nXYZ 0, 1, 0 imap 0, 0, 0, 0\r\nXYZ 1, 1, 0 nXYZ 0, 1, 0 imap 0, 0, 0, 0\r\n"
      "end\r\nMat 1, 1, 5d\r\n0, 1, 2\r\n0, 1, 3\r\n-1, 0, 1\r\n2, 1, 0\r\nend\r\nend\r\n";
  const StaticShapeRecord* r = Load(std::vector<uint8_t>(text.begin(), text.end()));
  const auto blocks = Blocks(r);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->triangleCount, 2);
  EXPECT_EQ(DroppedTriangles(), 2);

  std::vector<uint8_t> o;
  Put(o, "Version 2bb\r\n");
  PutBinaryVertices(o, 2);
  Put16(o, 1);
  Put16(o, 7);
  o.push_back(0);
  Put32(o, 2);
  // Naming a vertex twice is allowed. Only the range is checked, so this triangle stays and the
  // next, with index 9 of two vertices, goes.
  for (uint16_t i : {0, 1, 1}) Put16(o, i);
  for (uint16_t i : {0, 1, 9}) Put16(o, i);
  o.insert(o.end(), 5, 0);
  const auto bin = Blocks(Load(o, kShape + 1));
  ASSERT_EQ(bin.size(), 1u);
  // The block announced two triangles, but its count gives those kept.
  EXPECT_EQ(bin[0]->triangleCount, 1);
}

TEST(ModelGeometryTest, ABadBlockBuildsNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  cases.push_back({"no Version", text("Versio 1\r\nend\r\nMat 1, 1, 5d\r\n0, 0, 0\r\nend\r\n")});
  cases.push_back({"no number", text("Version bb\r\n")});
  {
    std::vector<uint8_t> o;
    Put(o, "Version 2bb\r\n");
    Put16(o, 3);  // three vertices announced, two there
    // 72 bytes are two vertices of 36, so the third would run past the end.
    o.insert(o.end(), 72, 0);
    cases.push_back({"vertices past the block", o});
  }
  {
    std::vector<uint8_t> o;
    Put(o, "Version 2bb\r\n");
    Put16(o, 65535);
    cases.push_back({"65535 vertices", o});
  }
  {
    std::vector<uint8_t> o;
    Put(o, "Version 2bb\r\n");
    PutBinaryVertices(o, 3);
    Put16(o, 1);
    Put16(o, 7);
    o.push_back(0);
    Put32(o, 30001);
    // The index data is complete, at 6 bytes a triangle, and index 0 is valid, so the count alone
    // is the reason for refusal.
    o.insert(o.end(), 30001 * 6, 0);
    cases.push_back({"30001 triangles", o});
  }
  {
    std::vector<uint8_t> o;
    Put(o, "Version 2bb\r\n");
    PutBinaryVertices(o, 3);
    // The first of the two blocks is good. It must vanish with the bad one, because a block of
    // data is taken whole or not at all.
    Put16(o, 2);
    Put16(o, 7);
    o.push_back(0);
    Put32(o, 1);
    for (uint16_t i : {0, 1, 2}) Put16(o, i);
    Put16(o, 8);
    o.push_back(0);
    // At 6 bytes each this needs more than 32 bits can count: the product 0x180000000 would wrap
    // to 0x80000000.
    Put32(o, 0x40000000);  // far past the block
    cases.push_back({"a triangle count past the block", o});
  }
  int shape = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StaticShapeRecord* r = Load(c.bytes, ++shape);
    EXPECT_EQ(r->meshList, nullptr);
    // Vertices read before the error are given up too, as in the cases where the vertex section
    // was complete.
    EXPECT_TRUE(ShapeVertices(shape)->empty());
    EXPECT_EQ(CurrentMeshList(), nullptr);
  }
}

TEST(ModelGeometryTest, TooManyTextVerticesAreToldOnceAndNotStored) {
  std::string text = "Version 1\r\n";
  // Three lines more than fit, so a message for each surplus vertex would raise the count by 3 and
  // not by 1.
  for (int i = 0; i < kMaxModelVertices + 3; ++i)
    text += "XYZ 1, 2, 3 nXYZ 0, 1, 0 imap 0, 0, 0, 0\n";
  // One end for each section: vertices, indices, animation.
  text += "end\r\nend\r\nend\r\n";

  // Taken as a difference, so boxes counted before this point do not matter.
  const int shownBefore = platform::ui::Headless().ShownCount();
  Load(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(ShapeVertices(kShape)->size(), size_t(kMaxModelVertices));
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shownBefore + 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), "Too many vertices: nVerticesReadSoFar =65534\n");
}

TEST(ModelGeometryTest, LongLinesKeepTheirFirst1023Characters) {
  std::string line(3000, 'x');
  // Mixes the line ends: a bare newline, a carriage return with newline, an empty line, and a last
  // line with no end at all.
  const std::string text = "a\n" + line + "\r\n\r\nb";
  ModelCursor c{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  std::string got;
  ASSERT_TRUE(ReadModelLine(c, got));
  EXPECT_EQ(got, "a");
  ASSERT_TRUE(ReadModelLine(c, got));
  EXPECT_EQ(got.size(), 1023u);
  // The 1977 characters cut from the long line are skipped, not handed out as a further line, and
  // the empty line is passed over as well.
  ASSERT_TRUE(ReadModelLine(c, got));
  EXPECT_EQ(got, "b");
  // The last line counted without a newline; after it there is nothing left to read.
  EXPECT_FALSE(ReadModelLine(c, got));
}

TEST(ModelGeometryTest, HeaderFormatLetters) {
  struct Case {
    const char* text;
    bool ok;
    int version;
    const char* format;
  };
  // Letters left out count as a, so `2bb` becomes bba and a bare 13 becomes aaa. The number may
  // have several digits. The keyword must match in case, and a number must follow it.
  const Case cases[] = {
      {"Version 2bb\r\n", true, 2, "bba"}, {"Version 13\n", true, 13, "aaa"},
      {"Version 1ab", true, 1, "aba"},     {"version 1bb\n", false, 0, ""},
      {"Version\n", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ModelCursor cur{reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)};
    StaticHeader h;
    EXPECT_EQ(ReadStaticHeader(cur, &h), c.ok);
    // After a refusal the version and format in the table are fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(h.version, c.version);
    // The length is given because the three letters need not be followed by a zero.
    EXPECT_EQ(std::string(h.format, 3), c.format);
    // The header uses up its line end too, so the next read starts at the first section.
    EXPECT_EQ(cur.left, 0u);
  }
}

// ---- caches ----

class GeometryCacheTest : public testing::Test {
 protected:
  // The cache calls take no path, so the install root is moved to a temporary folder to keep their
  // files there.
  void SetUp() override { platform::os::SetInstallRoot(folder_.path()); }
  testsupport::TempFolder folder_;
};

TEST_F(GeometryCacheTest, VertexCacheRoundTripsWithPositionsInHundredths) {
  // Positions are whole hundredths here and are divided by 100 on reading: 100, -200, 50 becomes
  // 1, -2, 0.5. Normals and texture coordinates pass through unchanged.
  std::vector<DrawVertex> v = {{100, -200, 50, 0, 1, 0, 0xFFFFFFFF, 0.25f, 0.75f},
                               {1, 2, 3, 1, 0, 0, 0xFFFFFFFF, 1, 0}};
  ASSERT_TRUE(WriteVBCache(v));
  ASSERT_TRUE(ReadVBContentsFromBVB(7));
  const auto& s = *ShapeVertices(7);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_FLOAT_EQ(s[0].x, 1.0f);
  EXPECT_FLOAT_EQ(s[0].y, -2.0f);
  EXPECT_FLOAT_EQ(s[0].z, 0.5f);
  EXPECT_EQ(s[0].ny, 1.0f);
  EXPECT_EQ(s[0].u, 0.25f);
  EXPECT_EQ(s[0].v, 0.75f);
  EXPECT_FLOAT_EQ(s[1].z, 0.03f);
}

TEST_F(GeometryCacheTest, IndexCacheRoundTripsInListOrder) {
  const StaticObjectSource src = Sample();
  Load(WriteStaticObject(src, 2, true, true), 9);
  // WriteIBCache takes no argument and writes the current list, so the shape's list has to be made
  // current first.
  CurrentMeshList() = StaticShapeRecordOf(9)->meshList;
  ASSERT_TRUE(WriteIBCache());
  // Cleared so that the blocks checked below can only come from the cache.
  CurrentMeshList() = nullptr;
  ASSERT_TRUE(ReadIBCache());
  std::vector<const MeshBlock*> got;
  for (const MeshBlock* b = CurrentMeshList(); b != nullptr; b = b->next) got.push_back(b);
  ASSERT_EQ(got.size(), 2u);
  // Each entry goes on the head: the file's list order comes back reversed.
  EXPECT_EQ(got[0]->textureNumber, 0x1a2u);
  EXPECT_EQ(got[1]->textureNumber, 0x33u);
  EXPECT_EQ(got[1]->corner2[0], 3);
  // This block went on when it was loaded, but the flag does not come back from the cache.
  EXPECT_EQ(got[0]->goOn, 0);
  EXPECT_EQ(got[0]->uScale, 1.0f);
}

TEST_F(GeometryCacheTest, AnIndexCacheOfAnotherVersionIsRefused) {
  const uint8_t bytes[] = {2, 1, 0, 7, 0, 0, 0, 0, 0};

  EXPECT_FALSE(DecodeIBCache(bytes, sizeof bytes));
  // A refused cache leaves no list behind, neither after a wrong version nor after data that stops
  // short.
  EXPECT_EQ(CurrentMeshList(), nullptr);
  EXPECT_EQ(platform::ui::Headless().LastText(), "Wrong version");
  const uint8_t truncated[] = {1, 1, 0, 7, 0, 2, 0, 0, 0, 0, 0};
  EXPECT_FALSE(DecodeIBCache(truncated, sizeof truncated));
  EXPECT_EQ(CurrentMeshList(), nullptr);
  const uint8_t vb[] = {1, 2, 0, 1, 2, 3};
  EXPECT_FALSE(DecodeVBCache(3, vb, sizeof vb));
}

TEST_F(GeometryCacheTest, TextFilesReadAfterAVersionLineAndMissingOnesAreNamed) {
  folder_.Write("model.txt", "Version 3\nXYZ 1, 2, 3 nXYZ 0, 0, 1 imap 0, 0, 0, 0\nend\n");
  const std::string vb = folder_.File("model.txt");
  EXPECT_EQ(ReadVBFromASCII(11, vb), 1);
  // Text positions are taken as written: z stays 3 and is not divided by 100 as in the vertex
  // cache.
  EXPECT_EQ((*ShapeVertices(11))[0].z, 3.0f);

  // A file that cannot be opened gives 0 and a message box.
  EXPECT_EQ(ReadIBFromASCII(11, folder_.path() + "/missing.txt"), 0);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Can't read this file:");
}

}  // namespace
