// The static geometry renderer over a device that keeps its buffers in memory: the pool's
// nodes, the load, transfer and draw of a shape, the model transforms, the block states by
// texture class, and the level-of-detail chains.

#include "render/static_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "platform/os/install_root.h"
#include "render/chain_records.h"
#include "render/lib3d_hooks.h"
#include "render/mesh_anim.h"
#include "render/model_drawing.h"
#include "render/model_geometry.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "render/static_shape_records.h"
#include "render/texture_info_table.h"
#include "support/memory_device.h"
#include "support/temp_folder.h"

namespace {

using testsupport::MemoryDevice;

// A strip of n triangles over n + 2 vertices, one block per texture given.
StaticObjectSource Strip(int triangles, std::vector<uint16_t> textures = {0x40}) {
  // Every block gets the same triangles over the same vertices: Strip(2, {0x40, 0x41}) has 4
  // vertices and two blocks of 2 triangles, 12 indices in all.
  StaticObjectSource src;
  for (int i = 0; i < triangles + 2; ++i) {
    SourceVertex v;
    v.x = float(i);
    v.y = float(i % 2);
    v.ny = 1.0f;
    v.u = 1.0f;
    v.v = 1.0f;
    src.vertices.push_back(v);
  }
  for (uint16_t texture : textures) {
    StaticBlockSource b;
    b.texture = texture;
    b.uScale = 2.0f;
    for (int i = 0; i < triangles; ++i) {
      b.triangles.push_back({uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    }
    src.blocks.push_back(b);
  }
  return src;
}

class StaticGeometryTest : public testing::Test {
 protected:
  void SetUp() override {
    // Chain files are looked up under this root: the transfer test writes
    // Preload/VBIBModelChains/40.txt into the same folder and expects the load to find it.
    platform::os::SetInstallRoot(folder_.path());
    SetStaticGeometryDevice(&device_);
    InstallStaticGeometryHooks();
  }
  // Serialises the source and hands the bytes to DrawStaticObject, so a test takes the whole path
  // of reading, loading and transferring. The first call for a shape makes no draw call; its
  // blocks are drawn through DrawMeshBlock afterwards.
  void Draw(const StaticObjectSource& src, int shape) {
    // Binary vertices; text indices keep the blocks' texture scales.
    const auto bytes = WriteStaticObject(src, 2, true, false);
    DrawStaticObject(bytes.data(), bytes.size(), shape);
  }
  size_t Draws() const { return device_.draws.size(); }

  testsupport::TempFolder folder_;
  MemoryDevice device_;
};

TEST_F(StaticGeometryTest, AShapeWithoutTrianglesIsTransferredAndDrawsNothing) {
  StaticObjectSource src = Strip(0);
  Draw(src, 3);
  EXPECT_EQ(StaticLoadState(3), 2);
  EXPECT_EQ(StaticPoolHead(), nullptr);
  const StaticShapeRecord* r = StaticShapeRecordOf(3);
  EXPECT_EQ(r->blockCount, 1);
  // False does not mean that something was drawn: an empty block, a block without a node and a
  // drawn block all return it, so the draw count is checked as well.
  EXPECT_FALSE(DrawMeshBlock(3, r->meshArray[0], &device_, false));
  EXPECT_EQ(Draws(), 0u);
}

TEST_F(StaticGeometryTest, TheFirstFrameDrawsNothingAndLaterDrawsOneCallPerBlock) {
  Draw(Strip(2, {0x40, 0x41}), 5);
  EXPECT_EQ(Draws(), 0u);
  const StaticShapeRecord* r = StaticShapeRecordOf(5);
  ASSERT_EQ(r->blockCount, 2);
  ASSERT_NE(StaticPoolHead(), nullptr);
  // Both blocks use the same 4 vertices, which are stored once; the indices are stored for each
  // block, 2 x 2 x 3 = 12.
  EXPECT_EQ(StaticPoolHead()->m_iVBCursor, 4);
  EXPECT_EQ(StaticPoolHead()->m_iIBCursor, 12);
  // Blocks in list order: the second of the file first.
  EXPECT_EQ(r->meshArray[0]->textureNumber, 0x41u);
  EXPECT_EQ(r->meshArray[0]->indexStart, 0);
  EXPECT_EQ(r->meshArray[1]->indexStart, 6);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(DrawMeshBlock(5, r->meshArray[size_t(i)], &device_, false));
  }
  ASSERT_EQ(Draws(), 2u);
  EXPECT_EQ(device_.draws[1].vertices, (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
  // Texture scales reach each vertex once.
  DrawVertex v;
  // Skips the first 36-byte vertex and reads the second, which both blocks share. A scale applied
  // once for each block would have given u = 4.
  std::memcpy(&v, device_.draws[1].vertexBytes.data() + 36, 36);
  EXPECT_EQ(v.u, 2.0f);
  EXPECT_EQ(v.v, 1.0f);
  EXPECT_EQ(v.colour, 0xFFFFFFFFu);
}

TEST_F(StaticGeometryTest, ShapesShareANodeUntilOneDoesNotFit) {
  // With 20 vertices to a node, shapes 10 and 11 take 6 + 6 = 12, and shape 12 would bring that to
  // 22, so it opens a new node. That node becomes the head of the list, with the older one as its
  // next.
  g_staticVertexLimit = 20;
  Draw(Strip(4), 10);  // 6 vertices, 12 indices
  Draw(Strip(4), 11);
  StaticVBIB* first = StaticPoolHead();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(first->m_iVBCursor, 12);
  EXPECT_EQ(StaticShapeRecordOf(11)->meshArray[0]->vertexBase, 6);
  Draw(Strip(8), 12);  // 10 vertices: no room left in the first node
  StaticVBIB* second = StaticPoolHead();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(second->m_iVBCursor, 10);
  // A small one later takes the newest node with room.
  Draw(Strip(1), 13);
  EXPECT_EQ(StaticShapeRecordOf(13)->meshArray[0]->node, second);
  // Larger than a node: refused, nothing written.
  Draw(Strip(30), 14);
  // 32 vertices exceed the limit of 20 even in an empty node, so no node is added and the block is
  // left with none.
  EXPECT_EQ(StaticPoolHead(), second);
  EXPECT_EQ(StaticShapeRecordOf(14)->meshArray[0]->node, nullptr);
  EXPECT_FALSE(DrawMeshBlock(14, StaticShapeRecordOf(14)->meshArray[0], &device_, false));
  EXPECT_EQ(Draws(), 0u);
}

TEST_F(StaticGeometryTest, AReleasedDeviceLeavesNoBlockOnItsNodesAndTheShapeIsReadAgain) {
  Draw(Strip(2), 15);
  StaticShapeRecord* r = StaticShapeRecordOf(15);
  ASSERT_EQ(r->blockCount, 1);
  ASSERT_NE(r->meshArray[0]->node, nullptr);
  ReleaseStaticBuffers();
  // Load state 0 and the reload mark make the next Draw read the shape again. The record itself
  // stays where it is, so r is used throughout.
  EXPECT_EQ(StaticLoadState(15), 0);
  EXPECT_EQ(r->reload, 1);
  // Still listed until it is read again, but bound to no released node.
  ASSERT_EQ(r->meshArray.size(), 1u);
  EXPECT_EQ(r->meshArray[0]->node, nullptr);
  EXPECT_FALSE(DrawMeshBlock(15, r->meshArray[0], &device_, false));
  EXPECT_EQ(Draws(), 0u);
  // Read again: the old blocks are replaced (the leak check sees none left behind).
  Draw(Strip(2), 15);
  EXPECT_EQ(StaticLoadState(15), 2);
  ASSERT_EQ(r->blockCount, 1);
  ASSERT_EQ(r->meshArray.size(), 1u);
  EXPECT_EQ(r->meshArray[0]->node, StaticPoolHead());
  EXPECT_FALSE(DrawMeshBlock(15, r->meshArray[0], &device_, false));
  EXPECT_EQ(Draws(), 1u);
}

TEST_F(StaticGeometryTest, DeletingTheModelsLeavesNoBlockToCount) {
  Draw(Strip(1, {0x40, 0x41}), 16);
  ASSERT_EQ(StaticShapeRecordOf(16)->blockCount, 2);
  DeleteStaticRendererStuff();
  EXPECT_EQ(StaticShapeRecordOf(16)->blockCount, 0);
  EXPECT_TRUE(StaticShapeRecordOf(16)->meshArray.empty());
}

TEST_F(StaticGeometryTest, CullingReturnsToCounterClockwise) {
  Draw(Strip(1), 20);
  // Set after the load, so the second Draw is the one that switches culling. It must switch it
  // back, or whatever is drawn next would be culled the wrong way round.
  lib3d::g_forward.staticCullClockwise = 1;
  device_.calls.clear();
  Draw(Strip(1), 20);  // drawn from the record now (nothing in the current list)
  ASSERT_GE(device_.Count("SetRenderState 22"), 2u);
  std::string last;
  for (const std::string& c : device_.calls) {
    if (c.rfind("SetRenderState 22 ", 0) == 0) last = c;
  }
  EXPECT_EQ(last, "SetRenderState 22 3");
}

TEST_F(StaticGeometryTest, TheViewIsStackOneAndTheProjectionStackZero) {
  CreateTheRenderer();
  gfx::D3DMATRIX projection{}, view{};
  for (int i = 0; i < 4; ++i) {
    projection.m[i][i] = 2.0f;
    view.m[i][i] = 1.0f;
  }
  projection.m[3][3] = 1.0f;
  view.m[3][0] = 5.0f;  // the viewer's translation
  TheRenderer()->LoadMatrix(0, &projection);
  TheRenderer()->LoadMatrix(1, &view);
  // Mesh -1 with no record brings in no model transform. The view's shift of 5 is scaled by the
  // projection's 2 to the 10 below; swapped stacks would make worldViewMat.m[0][0] 2 instead of 1.
  SetupModelTransforms(-1, nullptr, true);
  // Transposed world x view: the translation in the last column.
  EXPECT_EQ(worldViewMat.m[0][3], 5.0f);
  EXPECT_EQ(worldViewMat.m[0][0], 1.0f);
  EXPECT_EQ(worldViewProjMat.m[0][0], 2.0f);
  EXPECT_EQ(worldViewProjMat.m[0][3], 10.0f);
}

TEST_F(StaticGeometryTest, ScreenObjectsUseTheirOwnProjection) {
  g_screenObject.screenObjectMode = true;
  SetupModelTransforms(-1, nullptr, true);
  EXPECT_FLOAT_EQ(worldViewProjMat.m[0][0], 0.002f);
  EXPECT_FLOAT_EQ(worldViewProjMat.m[2][2], 0.001f);
  EXPECT_FLOAT_EQ(worldViewProjMat.m[2][3], 0.5f);
}

// ---- block states by texture class ----

TEST_F(StaticGeometryTest, AnAlphaTestedTextureDrawsWithReference248) {
  Draw(Strip(1, {0x50}), 30);
  int fake = 0;
  g_textureInfo.SetTextureAndIndex(0x50, &fake, -1);
  g_textureInfo.SetFlags(0x50, TextureInfoFlags::kAlphaTested);
  device_.calls.clear();
  EXPECT_FALSE(DrawMeshBlock(30, StaticShapeRecordOf(30)->meshArray[0], &device_, false));
  // Direct3D 9 states: 15 switches the alpha test, 24 is its reference and 25 its comparison, 7
  // being greater or equal. An alpha of 248 is kept and 247 dropped. The test is also switched off
  // once, so that it does not affect the next block.
  EXPECT_EQ(device_.Count("SetRenderState 15 1"), 1u);
  EXPECT_EQ(device_.Count("SetRenderState 24 248"), 1u);
  EXPECT_EQ(device_.Count("SetRenderState 25 7"), 1u);
  EXPECT_EQ(device_.Count("SetRenderState 15 0"), 1u);
  EXPECT_EQ(Draws(), 1u);
}

TEST_F(StaticGeometryTest, ATranslucentTextureIsNotDrawnFromTheBuffers) {
  Draw(Strip(1, {0x51}), 31);
  int fake = 0;
  g_textureInfo.SetTextureAndIndex(0x51, &fake, -1);
  g_textureInfo.SetFlags(0x51, TextureInfoFlags::kTranslucent);
  EXPECT_FALSE(DrawMeshBlock(31, StaticShapeRecordOf(31)->meshArray[0], &device_, false));
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(device_.Count("SetRenderState 15"), 0u);
}

TEST_F(StaticGeometryTest, AGunsightBlockDrawsOnlyInTheGunsightPass) {
  Draw(Strip(1, {0x52}), 32);
  ShaderEffect effect;
  effect.hasGunSight = 1;
  // With kEffect among the flags the table's pointer is taken as a ShaderEffect, whose hasGunSight
  // decides the pass.
  g_textureInfo.SetTextureAndIndex(0x52, &effect, -1);
  g_textureInfo.SetFlags(0x52, TextureInfoFlags::kEffect | TextureInfoFlags::kOpaque);
  MeshBlock* block = StaticShapeRecordOf(32)->meshArray[0];
  // True reports a block held back for the gunsight pass; the same block returns false once that
  // pass draws it.
  EXPECT_TRUE(DrawMeshBlock(32, block, &device_, false));
  EXPECT_EQ(Draws(), 0u);
  EXPECT_FALSE(DrawMeshBlock(32, block, &device_, true));
  EXPECT_EQ(Draws(), 1u);
  // The effect is a local, so the table must let go of its address before the test returns.
  g_textureInfo.SetTextureAndIndex(0x52, nullptr, -1);
}

// ---- chains ----

TEST(ChainLineTest, TheTwoErrorsAndAGoodLine) {
  ChainRecord r;
  // A single number is refused for want of a comma, so a chain line names at least two meshes.
  EXPECT_FALSE(ParseChainLine(&r, "12", "Texture 1 LoD 0: 12", 0));
  EXPECT_NE(_Error.CollectedText().find("Missing ',' in the line 'Texture 1 LoD 0: 12'"),
            std::string::npos);
  // The numbers 0 to 256 are joined by 256 commas, enough to reach the MAX_CHAIN_LEN check.
  std::string many = "0";
  for (int i = 1; i <= 256; ++i) many += ", " + std::to_string(i);
  EXPECT_FALSE(ParseChainLine(&r, many.c_str(), "long", 1));
  EXPECT_NE(_Error.CollectedText().find("noComma >= MAX_CHAIN_LEN in the line 'long'"),
            std::string::npos);
  EXPECT_TRUE(ParseChainLine(&r, "3,\t4, 7", "x", 2));
  EXPECT_EQ(r.officialLength[2], 3);
  // Members lie one row after another, MAX_LOD levels to a row: member k of level n is at k *
  // MAX_LOD + n.
  EXPECT_EQ(r.officialMembers[0 * MAX_LOD + 2], 3);
  EXPECT_EQ(r.officialMembers[1 * MAX_LOD + 2], 4);
  EXPECT_EQ(r.officialMembers[2 * MAX_LOD + 2], 7);
  EXPECT_EQ(r.officialLength[1], 0);
}

TEST(ChainLineTest, RecordsGrowFiveAtATimeAndChainFilesRoundTrip) {
  StaticShapeRecord shape;
  for (int t = 0; t < 6; ++t) FindOrAddChainRecord(&shape, uint16_t(t));
  EXPECT_EQ(shape.chainCount, 6);
  EXPECT_EQ(shape.chainCapacity, 10);
  EXPECT_EQ(FindOrAddChainRecord(&shape, 3), &shape.chains[3]);
  ParseChainLine(&shape.chains[2], "1, 2, 5", "", 6);
  ParseChainLine(&shape.chains[4], "0, 9", "", 0);
  const std::string text = WriteChainLines(shape);
  EXPECT_EQ(text, "Texture 2 LoD 6: 1, 2, 5\r\nTexture 4 LoD 0: 0, 9\r\n");
  StaticShapeRecord back;
  EXPECT_EQ(ReadChainText(&back, text.data(), text.size()), 2);
  ASSERT_EQ(back.chainCount, 2);
  EXPECT_EQ(back.chains[0].texture, 2);
  EXPECT_EQ(back.chains[0].officialLength[6], 3);
  EXPECT_EQ(back.chains[1].officialMembers[1 * MAX_LOD + 0], 9);
  // Level 7 is past the last one, 6, and the second line has no texture number, so only the third
  // counts; it needs no line end because the given length closes it.
  const std::string bad = "Texture 1 LoD 7: 1, 2\nTexture x\nTexture 1 LoD 1: 4, 5";
  EXPECT_EQ(ReadChainText(&back, bad.data(), bad.size()), 1);
}

TEST(ChainLineTest, AChainFileAddsRecordsForABoundedNumberOfTextures) {
  std::string text;
  // One texture more than the limit: its line is refused, and the extra line for texture 3 brings
  // the count back to kMaxChainFileRecords + 1.
  for (int t = 0; t <= kMaxChainFileRecords; ++t) {
    text += "Texture " + std::to_string(t) + " LoD 0: 1, 2\n";
  }
  text += "Texture 3 LoD 1: 4, 5\n";  // a texture it holds still takes its lines
  StaticShapeRecord shape;
  EXPECT_EQ(ReadChainText(&shape, text.data(), text.size()), kMaxChainFileRecords + 1);
  EXPECT_EQ(shape.chainCount, kMaxChainFileRecords);
  EXPECT_EQ(shape.chains[3].officialLength[1], 2);
}

class ChainMergeTest : public StaticGeometryTest {
 protected:
  // Three meshes of texture 0x60 in the file; vertices 0..5.
  StaticShapeRecord* LoadShape() {
    // Chain lines name meshes by their place in the file, while meshArray runs the other way
    // round: mesh 0 is the triangle {4, 2, 0}.
    StaticObjectSource src = Strip(4, {0x60, 0x60, 0x60});
    src.blocks[0].triangles = {{4, 2, 0}};
    src.blocks[1].triangles = {{5, 4, 3}, {3, 1, 5}};
    src.blocks[1].uScale = 3.0f;
    src.blocks[2].triangles = {{0, 1, 2}};
    Draw(src, 40);
    return StaticShapeRecordOf(40);
  }
  // The target points at the fixture's arrays and cursors, so a merge writes where the test can
  // look. Calling this again starts from zeroed arrays and cursors, and an earlier target must not
  // be used after that.
  ChainTarget Target(int vertices, int indices) {
    v_.assign(size_t(vertices), DrawVertex{});
    i_.assign(size_t(indices), 0);
    vc_ = ic_ = 0;
    return ChainTarget{v_.data(), i_.data(), &vc_, &ic_, vertices, indices};
  }
  std::vector<DrawVertex> v_;
  std::vector<uint16_t> i_;
  int32_t vc_ = 0, ic_ = 0;
};

TEST_F(ChainMergeTest, AMergeRenumbersVerticesInFirstUseOrder) {
  StaticShapeRecord* shape = LoadShape();
  ChainRecord* rec = FindOrAddChainRecord(shape, 0x60);
  ASSERT_TRUE(ParseChainLine(rec, "1, 0, 7", "", 6));  // mesh 7 does not exist
  MergeChain(*rec, *shape, 40, 6, Target(234, 390));
  ASSERT_NE(rec->merged[6], nullptr);
  EXPECT_EQ(rec->merged[6]->chainFlag, 1);
  EXPECT_EQ(rec->merged[6]->triangleCount, 3);
  // Mesh 1's 5, 4, 3, 1 become 0..3; mesh 0's 4, 2, 0 start again at 4.
  EXPECT_EQ(std::vector<uint16_t>(i_.begin(), i_.begin() + 9),
            (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6}));
  // 4 from mesh 1 and 3 from mesh 0: vertex 4 is in both and is copied twice, because each mesh
  // applies its own scale.
  EXPECT_EQ(vc_, 7);
  EXPECT_EQ(v_[0].x, 5.0f);
  EXPECT_EQ(v_[3].x, 1.0f);
  EXPECT_EQ(v_[0].u, 3.0f);  // mesh 1's scale
  EXPECT_EQ(v_[4].x, 4.0f);
  EXPECT_EQ(shape->chainRecording, 1);
}

TEST_F(ChainMergeTest, ATriangleNamingAVertexTheShapeNoLongerHasIsLeftOutWhole) {
  StaticShapeRecord* shape = LoadShape();
  // The shape's vertices read again, one fewer: mesh 1's triangles both name vertex 5.
  std::vector<SourceVertex> fewer = *ShapeVertices(40);
  // Vertex 5 goes, and mesh 2, {0, 1, 2}, is the only one in the chain still whole.
  fewer.pop_back();
  SetShapeVertices(40, fewer);
  ChainRecord* rec = FindOrAddChainRecord(shape, 0x60);
  ASSERT_TRUE(ParseChainLine(rec, "1, 2", "", 0));
  MergeChain(*rec, *shape, 40, 0, Target(15000, 25000));
  ASSERT_NE(rec->merged[0], nullptr);
  EXPECT_EQ(rec->merged[0]->triangleCount, 1);
  EXPECT_EQ(ic_, 3);
  EXPECT_EQ(std::vector<uint16_t>(i_.begin(), i_.begin() + 3), (std::vector<uint16_t>{0, 1, 2}));
  // The triangles left out must not leave their good vertices 4, 3 and 1 behind either.
  EXPECT_EQ(vc_, 3);
}

TEST_F(ChainMergeTest, LevelSixNeedsRoomFor390IndicesAnd234Vertices) {
  EXPECT_EQ(ChainIndexRoom(6), 390);
  EXPECT_EQ(ChainVertexRoom(6), 234);
  StaticShapeRecord* shape = LoadShape();
  ChainRecord* rec = FindOrAddChainRecord(shape, 0x60);
  ParseChainLine(rec, "0, 2", "", 6);
  // The two meshes need only 6 indices, but the room asked for is that of the level: one vertex
  // short of 234 refuses the merge and writes nothing.
  MergeChain(*rec, *shape, 40, 6, Target(233, 390));
  EXPECT_EQ(rec->merged[6], nullptr);
  EXPECT_EQ(rec->officialLength[6], 0);
  EXPECT_EQ(shape->chainRecording, 0);
  EXPECT_EQ(ic_, 0);
  // The refusal cleared the chain, so it has to be parsed again before the index room is tried by
  // itself.
  ParseChainLine(rec, "0, 2", "", 6);
  MergeChain(*rec, *shape, 40, 6, Target(234, 389));
  EXPECT_EQ(rec->merged[6], nullptr);
}

TEST_F(ChainMergeTest, TheTransferMergesIntoTheChainBuffersFromTheChainFile) {
  // The buffers must exist before LoadShape, because the merge takes place during the transfer.
  ASSERT_EQ(CreateChainBuffers(&device_), gfx::D3D_OK);
  folder_.Write("Preload/VBIBModelChains/40.txt", "Texture 96 LoD 2: 2, 0\r\n");
  StaticShapeRecord* shape = LoadShape();
  ASSERT_EQ(shape->chainCount, 1);
  const ChainRecord& rec = shape->chains[0];
  ASSERT_NE(rec.merged[2], nullptr);
  EXPECT_EQ(rec.merged[2]->triangleCount, 2);
  EXPECT_EQ(TheChainBuffers().chainIndexCursor, 6);
  EXPECT_EQ(TheChainBuffers().chainVertexCursor, 6);
  // Drawn from the chain buffers.
  EXPECT_FALSE(DrawMeshBlock(40, rec.merged[2], &device_, false));
  ASSERT_EQ(Draws(), 1u);
  EXPECT_EQ(device_.draws[0].vertices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  FreeShapeModels();
  EXPECT_EQ(shape->chains[0].merged[2], nullptr);
  EXPECT_EQ(shape->chains[0].officialLength[2], 0);
}

TEST(ChainCapacityTest, ByInstalledMemory) {
  SetChainCapacitiesForMemory(89);
  EXPECT_EQ(chainIndexCapacity, 45000);
  EXPECT_EQ(chainVertexCapacity, 30000);
  // 199 and 200 are the two sides of the step to the largest buffers; the step between the two
  // smaller sizes lies somewhere above 89.
  SetChainCapacitiesForMemory(199);
  EXPECT_EQ(chainIndexCapacity, 64000);
  EXPECT_EQ(chainVertexCapacity, 37000);
  SetChainCapacitiesForMemory(200);
  EXPECT_EQ(chainIndexCapacity, 100000);
  EXPECT_EQ(chainVertexCapacity, 60000);
}

}  // namespace
