// Kind-9 nodes of the draw list handed to the renderer's animated models on a real OpenGL
// device: each node draws the model its shape field names, placed 150 units above the node,
// every node at its own place, and nothing for the first draw requests of the run.

#include <gtest/gtest.h>

#include "core/settings_file.h"
#include "engine3d/draw3d.h"
#include "platform/os/paths.h"
#include "render/animated_model.h"
#include "render/support/lib3d_gl_fixture.h"
#include "sample_character.h"
#include "support/temp_folder.h"

namespace {

class ModelNodeTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    Lib3DGlTest::SetUp();
    tree_.Write(mkdata::kSampleCharacterPath, mkdata::SampleCharacterText());
    platform::os::SetDataRoot(tree_.path());
  }
  void TearDown() override {
    Draw_3d.drawList.Clear();
    animated_models::DestroyAll();
    Lib3DGlTest::TearDown();
  }

  ThreeDObject Node(int entry, float x, float y, float z) {
    ThreeDObject node;
    node.kind = ThreeDObject::KIND_MODEL;
    node.shape = static_cast<ShapeNum>(entry);
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = z;
    node.distance = z;
    return node;
  }

  // One pass of the draw list in a frame of its own.
  void DrawList() {
    Draw_3d.ConstructDraw3d();
    Draw_3d.renderer = lib_;
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    Draw_3d.objectsVisible = true;
    // Far below the cloud layer: every node is on the camera's side, the pass that draws models.
    Draw_3d.cameraPosition[1] = 0;
    Draw_3d.drawList.Clear();
    for (ThreeDObject& n : nodes_) Draw_3d.drawList.Push(&n);
    Draw_3d.DrawDrawList(false);
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  }

  gfx::AnimVertex FirstVertex(int entry) {
    gfx::D3DXFRAME* root = animated_models::Entry(entry)->model->frameRoot;
    return static_cast<gfx::AnimMeshContainer*>(root->pMeshContainer)->skinned.vertices[0];
  }

  testsupport::TempFolder tree_;
  std::vector<ThreeDObject> nodes_;
};

TEST_F(ModelNodeTest, EachNodeDrawsItsModelAtItsOwnPlace) {
  const int first = AddAnimatedModel(mkdata::kSampleCharacterName, r_->Device());
  const int second = AddAnimatedModel("characters\\SAMPLE.x", r_->Device());
  ASSERT_EQ(first, 0);
  ASSERT_EQ(second, 1);
  ASSERT_EQ(animated_models::Entry(first)->model->loaded, 1);
  ASSERT_EQ(animated_models::Entry(second)->model->loaded, 1);
  nodes_ = {Node(first, 10, -150, 40), Node(second, -20, -100, 80)};
  // Two nodes a pass, far to near: nine passes make 18 requests, all drawing nothing.
  for (int pass = 0; pass < 9; ++pass) DrawList();
  EXPECT_EQ(FirstVertex(first).x, -0.5f) << "not skinned yet: the vertex as loaded";
  EXPECT_EQ(FirstVertex(second).x, -0.5f);
  // The 19th request (the far node) still draws nothing; the 20th (the near one) draws.
  DrawList();
  EXPECT_EQ(FirstVertex(second).x, -0.5f);
  EXPECT_NE(FirstVertex(first).x, -0.5f);
  DrawList();
  // Vertex 0 (-0.5, -1, -0.3) scaled by 3 and turned half about y: (1.5, -3, 0.9).
  const gfx::AnimVertex a = FirstVertex(first);
  EXPECT_NEAR(a.x, 10 + 1.5f, 1e-3f);
  EXPECT_NEAR(a.y, -150 + 150 - 3.0f, 1e-3f);
  EXPECT_NEAR(a.z, 40 + 0.9f, 1e-3f);
  const gfx::AnimVertex b = FirstVertex(second);
  EXPECT_NEAR(b.x, -20 + 1.5f, 1e-3f);
  EXPECT_NEAR(b.y, -100 + 150 - 3.0f, 1e-3f);
  EXPECT_NEAR(b.z, 80 + 0.9f, 1e-3f);
}

}  // namespace
