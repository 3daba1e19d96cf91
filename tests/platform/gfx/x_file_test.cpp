// Text ".x" files: write and read back, and the refusals of bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gfx/x_file.h"

namespace {

using namespace gfx;

// Two frames, a mesh with normals, coordinates, two textured materials and two bones, and one
// animation set with keys of every kind.
XFileData TwoBoneFile() {
  // Assigning a braced list copies its items, so each part is finished before it goes into its
  // parent: materials and weights into the mesh, the mesh and Upper into Lower, Lower into the
  // file. A change made to `mesh` after it is stored in `lower.meshes` would not reach the result.
  XFileData d;
  d.ticksPerSecond = 160;
  XMesh mesh;
  mesh.name = "Skin";
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 2, -0.25f};
  // A quad and a triangle, so the corner count differs from face to face. The indices reach 4, the
  // last of the five vertices (15 floats, three a vertex). The normal faces below repeat the
  // corner counts 4 and 3 but index the two normals instead.
  mesh.faces = {{0, 1, 2, 3}, {3, 2, 4}};
  mesh.normals = {0, 0, -1, 0.1f, 0.2f, -0.97f};
  mesh.normalFaces = {{0, 0, 0, 0}, {1, 1, 1}};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.125f};
  // One entry a face: the quad takes material 1 and the triangle material 0. The order 1, 0
  // differs from the face order, so a list rebuilt by position would show.
  mesh.faceMaterials = {1, 0};
  XMaterial a;
  a.diffuse[0] = 0.25f;
  a.power = 3;
  a.texture = "Skin.dds";
  XMaterial b;
  b.emissive[2] = 0.5f;
  mesh.materials = {a, b};
  // Vertex 2 hangs on both bones at 0.5 each, so its weights still add up to 1; the other vertices
  // belong to one bone with full weight.
  XSkinWeights w0{"Lower", {0, 1, 2}, {1, 1, 0.5f}, {}};
  XSkinWeights w1{"Upper", {2, 3, 4}, {0.5f, 1, 1}, {}};
  // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so both offsets start as the
  // identity.
  for (int i = 0; i < 16; ++i) w0.offset[i] = w1.offset[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  // A third has no short decimal form, so this value comes back equal only if the text carries
  // enough digits for a float.
  w1.offset[13] = -1.0f / 3.0f;
  mesh.skin = {w0, w1};
  XFrame lower;
  lower.name = "Lower";
  lower.meshes = {mesh};
  XFrame upper;
  upper.name = "Upper";
  upper.matrix[13] = 1.0f / 3.0f;
  // Negative zero compares equal to zero, so ExpectSameFrame cannot tell whether the sign was
  // lost; the round-trip test looks at the sign bit for that.
  upper.matrix[0] = -0.0f;
  lower.children = {upper};
  d.frames = {lower};
  XAnimationSet set;
  set.name = "Bend";
  XAnimation anim;
  anim.frame = "Upper";
  // A rotation key has four values, scale and position keys three and a matrix key sixteen. The
  // lists also differ in length and in times, so keys put in the wrong list or cut short show up.
  anim.keyLists = {{XKEY_ROTATION, {{0, {1, 0, 0, 0}}, {160, {0.7071068f, 0, 0, 0.7071068f}}}},
                   {XKEY_SCALE, {{0, {1, 1, 1}}, {80, {2, 1, 0.5f}}}},
                   {XKEY_POSITION, {{0, {0, 1, 0}}}},
                   {XKEY_MATRIX, {{40, std::vector<float>(16, 0.1f)}}}};
  set.animations = {anim};
  d.sets = {set};
  return d;
}

// Floats are compared with ==, not within a tolerance: the text form must give back the exact
// value, and a rounded last digit is a failure.
void ExpectSameMesh(const XMesh& a, const XMesh& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.faces, b.faces);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_EQ(a.normalFaces, b.normalFaces);
  EXPECT_EQ(a.texCoords, b.texCoords);
  EXPECT_EQ(a.faceMaterials, b.faceMaterials);
  // A size mismatch leaves this helper at once, so the loop below can index both lists. It does
  // not stop the calling test, which goes on to its next check.
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t i = 0; i < a.materials.size(); ++i) {
    const XMaterial &x = a.materials[i], &y = b.materials[i];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(x.diffuse[k], y.diffuse[k]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x.specular[k], y.specular[k]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x.emissive[k], y.emissive[k]);
    EXPECT_EQ(x.power, y.power);
    EXPECT_EQ(x.texture, y.texture);
  }
  ASSERT_EQ(a.skin.size(), b.skin.size());
  for (size_t i = 0; i < a.skin.size(); ++i) {
    EXPECT_EQ(a.skin[i].frame, b.skin[i].frame);
    EXPECT_EQ(a.skin[i].vertices, b.skin[i].vertices);
    EXPECT_EQ(a.skin[i].weights, b.skin[i].weights);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(a.skin[i].offset[k], b.skin[i].offset[k]);
  }
}

// Calls itself for the children, so both trees are walked in step and in order. The matrix message
// gives the frame name and element, since a failure deep in the tree would otherwise not say where
// it is.
void ExpectSameFrame(const XFrame& a, const XFrame& b) {
  EXPECT_EQ(a.name, b.name);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a.matrix[k], b.matrix[k]) << a.name << " " << k;
  ASSERT_EQ(a.meshes.size(), b.meshes.size());
  for (size_t i = 0; i < a.meshes.size(); ++i) ExpectSameMesh(a.meshes[i], b.meshes[i]);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (size_t i = 0; i < a.children.size(); ++i) ExpectSameFrame(a.children[i], b.children[i]);
}

// Compares the data first and the text last. The field checks say which value went wrong; the
// final text comparison also catches a difference in written data that they pass over.
TEST(XFile, WriteThenReadGivesTheSameHierarchyMeshesWeightsAndKeys) {
  const XFileData written = TwoBoneFile();
  XFileData read;
  std::string error;
  ASSERT_TRUE(ReadXFile(WriteXFile(written), read, &error)) << error;
  EXPECT_EQ(read.ticksPerSecond, 160u);
  ASSERT_EQ(read.frames.size(), 1u);
  ExpectSameFrame(written.frames[0], read.frames[0]);
  EXPECT_TRUE(std::signbit(read.frames[0].children[0].matrix[0]));  // -0 stays -0
  ASSERT_EQ(read.sets.size(), 1u);
  EXPECT_EQ(read.sets[0].name, "Bend");
  ASSERT_EQ(read.sets[0].animations.size(), 1u);
  const XAnimation& a = read.sets[0].animations[0];
  EXPECT_EQ(a.frame, "Upper");
  ASSERT_EQ(a.keyLists.size(), 4u);
  // The bound of 4 is the list count asserted just above, and the key counts are asserted before
  // the inner loop, so neither index can run past the end.
  for (size_t i = 0; i < 4; ++i) {
    const XKeyList& w = written.sets[0].animations[0].keyLists[i];
    EXPECT_EQ(a.keyLists[i].type, w.type);
    ASSERT_EQ(a.keyLists[i].keys.size(), w.keys.size());
    for (size_t k = 0; k < w.keys.size(); ++k) {
      EXPECT_EQ(a.keyLists[i].keys[k].time, w.keys[k].time);
      EXPECT_EQ(a.keyLists[i].keys[k].values, w.keys[k].values);
    }
  }
  // Writing what was read gives the same text.
  EXPECT_EQ(WriteXFile(read), WriteXFile(written));
}

// Sixteen characters of header and a line end. The bad-header cases below keep the same length and
// change the format field, "txt ", to another.
constexpr const char* kXHead = "xof 0303txt 0032\n";

TEST(XFile, ReadsTheCommonFormOfOtherWritersAndSkipsWhatItDoesNotUse) {
  // Adjacent literals join into one text, and kXHead has to become a std::string first because two
  // character pointers cannot be added. The material stands at top level and the mesh takes it by
  // name through "{ Shared }", while the template, the Header, both comment styles and the nested
  // Unknown block have to be passed over without losing the place.
  const std::string text = std::string(kXHead) +
                           "template Unused { <3D82AB43-62DA-11cf-AB39-0020AF71E433> DWORD a; "
                           "[...] }\n"
                           "// a comment\n# another\n"
                           "Header { 1; 0; 1; }\n"
                           "Material Shared { 1.0;0.5;0.25;1.0;; 2.0; 0;0;0;; 0;0;0;; "
                           "TextureFilename { \"C:\\\\art\\\\tex\\\\Body.DDS\"; } }\n"
                           "Frame Top {\n"
                           "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }\n"
                           "  Unknown { 1; 2; Nested { 3; } }\n"
                           "  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                           "    MeshMaterialList { 1; 1; 0;; { Shared } }\n"
                           "  }\n"
                           "}\n";
  XFileData d;
  std::string error;
  ASSERT_TRUE(ReadXFile(text, d, &error)) << error;
  ASSERT_EQ(d.frames.size(), 1u);
  // The transform is listed row by row, so 5, 6, 7 are numbers 13 to 15 of the sixteen and the
  // first of them lands at index 12.
  EXPECT_EQ(d.frames[0].matrix[12], 5.0f);
  ASSERT_EQ(d.frames[0].meshes.size(), 1u);
  const XMesh& m = d.frames[0].meshes[0];
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].diffuse[1], 0.5f);
  // Only the file name stays: the search for the texture keeps to the data tree.
  EXPECT_EQ(m.materials[0].texture, "Body.DDS");
  EXPECT_EQ(m.faceMaterials, std::vector<uint32_t>{0});
}

// Also leaves out the error argument, so a caller may read a file without asking for the reason of
// a failure.
TEST(XFile, AMeshOutsideAFrameGoesInAnUnnamedFrame) {
  XFileData d;
  ASSERT_TRUE(
      ReadXFile(std::string(kXHead) + "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", d));
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_TRUE(d.frames[0].name.empty());
  EXPECT_EQ(d.frames[0].meshes[0].name, "M");
}

// The text is a std::string because the binary case holds zero bytes, at which a plain character
// pointer would end.
struct BadCase {
  const char* what;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup and shows the case by its short name instead
// of dumping the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.what;
}

class XFileBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(XFileBad, IsRefusedAndLeavesNothing) {
  XFileData d;
  // The result starts with two frames, so finding it empty afterwards proves that a refused read
  // clears what the caller passed in, not merely that it added nothing.
  d.frames.resize(2);
  std::string error;
  EXPECT_FALSE(ReadXFile(GetParam().text, d, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(d.frames.empty());
  EXPECT_TRUE(d.sets.empty());
}

// Wraps the body in a header, a frame and a mesh with balanced braces, so what is wrong lies in
// the body alone.
std::string BadMesh(const std::string& body) {
  return std::string(kXHead) + "Frame F { Mesh { " + body + " } }";
}
// The body is type, key count, then for each key its time, value count and values: "0; 1;
// 0;3;0,0,0;;;" is one key of type 0 at time 0 with three values.
std::string BadKey(const std::string& body) {
  return std::string(kXHead) + "AnimationSet S { Animation { { F } AnimationKey { " + body +
         " } } }";
}

// Most mesh cases start from the same triangle of vertices 0 to 2 and spoil one thing, such as a
// face index of 3 or a normal index of 1 where there is one normal. Counts such as 1000000
// vertices, 50 weights or 400 keys promise far more than the text holds, and 1e999 is beyond the
// range of a float. A new refusal in the reader needs a case here.
INSTANTIATE_TEST_SUITE_P(
    Cases, XFileBad,
    ::testing::Values(
        BadCase{"binary", "xof 0303bin 0032" + std::string(40, '\0')},
        BadCase{"compressed", "xof 0303tzip0032" + std::string(40, 'x')},
        BadCase{"no header", "Frame F { }"},
        BadCase{"unclosed", std::string(kXHead) + "Frame F { Frame G { "},
        BadCase{"unclosed string", std::string(kXHead) + "Frame F { \"abc }"},
        BadCase{"stray character", std::string(kXHead) + "Frame F { @ }"},
        BadCase{"too deep", std::string(kXHead) +
                                [] {
                                  // Forty frames are opened and forty closed, so the braces
                                  // balance and the nesting depth is what gets this text refused,
                                  // unlike the "unclosed" case.
                                  std::string s;
                                  for (int i = 0; i < 40; ++i) s += "Frame { ";
                                  for (int i = 0; i < 40; ++i) s += "} ";
                                  return s;
                                }()},
        BadCase{"vertex count past the data", BadMesh("1000000; 0;0;0;; 0;")},
        BadCase{"face index past the vertices", BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;;")},
        BadCase{"face of two corners", BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;;")},
        BadCase{"face count past the data", BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 9; 3;0,1,2;;")},
        BadCase{"negative count", BadMesh("-3; 0;0;0;")},
        BadCase{"fractional count", BadMesh("2.5; 0;0;0;")},
        BadCase{"infinite number", BadMesh("3; 1e999;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;")},
        BadCase{"normal index past the normals",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; "
                        "3;0,0,1;; }")},
        BadCase{"coordinates not one a vertex",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, "
                        "1;1;; }")},
        BadCase{"material index past the list",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; "
                        "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }")},
        BadCase{"materials missing",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; }")},
        BadCase{"weight for a vertex past the mesh",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"B\"; 1; 3; 1.0; "
                        "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }")},
        BadCase{"weight count past the data",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"B\"; 50; 0; 1.0; "
                        "}")},
        BadCase{"offset of 15 numbers",
                BadMesh("3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"B\"; 1; 0; 1.0; "
                        "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0;; }")},
        BadCase{"frame matrix of 15 numbers",
                std::string(kXHead) +
                    "Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0;; } }"},
        BadCase{"key of unknown type", BadKey("3; 1; 0;3;0,0,0;;;")},
        BadCase{"key with the wrong value count", BadKey("0; 1; 0;3;0,0,0;;;")},
        BadCase{"key count past the data", BadKey("2; 400; 0;3;0,0,0;;;")},
        BadCase{"ticks of zero", std::string(kXHead) + "AnimTicksPerSecond { 0; }"}));

}  // namespace
