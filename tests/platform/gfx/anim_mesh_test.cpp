// Frame hierarchies, skinning and the animation controller, loaded from text ".x" files.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/gfx/anim_controller.h"
#include "platform/gfx/anim_mesh.h"
#include "platform/gfx/x_file.h"

namespace {

using namespace gfx;

// A loaded hierarchy, freed through its allocator.
struct Loaded {
  AnimAllocateHierarchy allocator;
  D3DXFRAME* root = nullptr;
  std::unique_ptr<AnimationController> controller;

  explicit Loaded(const std::string& text) {
    XFileData data;
    std::string error;
    EXPECT_TRUE(ReadXFile(text, data, &error)) << error;
    AnimationController* c = nullptr;
    EXPECT_EQ(
        D3DXLoadMeshHierarchyFromXData(data, D3DXMESH_MANAGED, nullptr, &allocator, &root, &c),
        D3D_OK);
    controller.reset(c);
    SetupBoneMatrixPointers(root);
  }
  ~Loaded() { D3DXFrameDestroy(root, &allocator); }

  AnimFrame* Frame(const char* name) { return static_cast<AnimFrame*>(D3DXFrameFind(root, name)); }
  AnimMeshContainer* Container(const char* frame) {
    return static_cast<AnimMeshContainer*>(Frame(frame)->pMeshContainer);
  }
};

constexpr const char* kAnimHead = "xof 0303txt 0032\n";

// Frames: A (translate 1,0,0) > B (scale 2) > C (translate 0,3,0), and A's sibling D.
// A mesh in A of four vertices: vertex 0 to bone B alone, vertex 1 to C alone, vertex 2 half and
// half, vertex 3 to no bone. An animation set turns C about z by 0..90 degrees over 100 ticks.
std::string Hierarchy() {
  return std::string(kAnimHead) +
         "AnimTicksPerSecond { 100; }\n"
         "Frame A {\n"
         " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }\n"
         " Mesh Skin { 4; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;1;; 2; 3;0,1,2;, 3;0,2,3;;\n"
         "  MeshMaterialList { 2; 2; 1,0;;\n"
         "   Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n"
         "   Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a\\\\b\\\\t.dds\"; } } }\n"
         "  SkinWeights { \"B\"; 2; 0,2; 1.0,0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
         "  SkinWeights { \"C\"; 2; 1,2; 1.0,0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
         " }\n"
         " Frame B {\n"
         "  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
         "  Frame C { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,3,0,1;; } }\n"
         " }\n"
         "}\n"
         "Frame D { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;; } }\n"
         "AnimationSet Turn { Animation { { C }\n"
         "  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;0.70710678,0,0,0.70710678;;; }\n"
         "  AnimationKey { 2; 1; 0;3;0,3,0;;; } } }\n";
}

void ExpectPoint(const AnimVertex& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(AnimHierarchy, FramesCombineChildTimesParentAndSiblingsShareTheParent) {
  Loaded l(Hierarchy());
  ASSERT_NE(l.root, nullptr);
  UpdateFrameMatrices(l.root, AnimIdentity());
  // C = own (0,3,0) x B (scale 2) x A (+1 x): (0,6,0) + (1,0,0).
  const D3DMATRIX& c = l.Frame("C")->CombinedTransformationMatrix;
  EXPECT_FLOAT_EQ(c.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(c.m[3][1], 6.0f);
  EXPECT_FLOAT_EQ(c.m[0][0], 2.0f);
  // D is A's sibling: it takes the parent's (identity), not A's.
  const D3DMATRIX& d = l.Frame("D")->CombinedTransformationMatrix;
  EXPECT_FLOAT_EQ(d.m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(d.m[3][2], 5.0f);
  for (uint8_t flag : l.Frame("A")->flags) EXPECT_EQ(flag, 1);
}

TEST(AnimSkinning, AHalfAndHalfVertexLandsMidwayBetweenItsBones) {
  Loaded l(Hierarchy());
  UpdateFrameMatrices(l.root, AnimIdentity());
  AnimMeshContainer* c = l.Container("A");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->numBones, 2u);
  ASSERT_TRUE(SkinMeshContainer(*c));
  const auto& v = c->skinned.vertices;
  // B: scale 2, then +1 x.  C: scale 2, then +(1,6,0).
  ExpectPoint(v[0], 1, 0, 0);
  ExpectPoint(v[1], 3, 6, 0);
  // (0,1,0): through B (1,2,0), through C (1,8,0); midway.
  ExpectPoint(v[2], 1, 5, 0);
  // No bone: where it was loaded.
  ExpectPoint(v[3], 0, 0, 1);
}

TEST(AnimSkinning, AMissingBoneFrameSkinsNothing) {
  std::string text = Hierarchy();
  text.replace(text.find("\"C\""), 3, "\"Q\"");
  Loaded l(text);
  UpdateFrameMatrices(l.root, AnimIdentity());
  AnimMeshContainer* c = l.Container("A");
  EXPECT_EQ(c->boneCombined[1], nullptr);
  EXPECT_FALSE(SkinMeshContainer(*c));
}

TEST(AnimMesh, AMeshWithoutNormalsGetsThemAndMaterialsFollowAttributeRanges) {
  Loaded l(Hierarchy());
  AnimMeshContainer* c = l.Container("A");
  EXPECT_EQ(c->fvf, kAnimVertexFvf);
  // Vertex 3 lies only on face (0,2,3), in the x = 0 plane: its normal is along x.
  const AnimVertex& v3 = c->loaded.vertices[3];
  EXPECT_NEAR(std::fabs(v3.nx), 1.0f, 1e-5f);
  EXPECT_NEAR(v3.ny, 0.0f, 1e-5f);
  EXPECT_NEAR(v3.nz, 0.0f, 1e-5f);
  // Faces sorted by material: the second face (material 0) first.
  ASSERT_EQ(c->attributeTable.size(), 2u);
  EXPECT_EQ(c->attributeTable[0].AttribId, 0u);
  EXPECT_EQ(c->attributeTable[0].FaceStart, 0u);
  EXPECT_EQ(c->attributeTable[0].FaceCount, 1u);
  EXPECT_EQ(c->attributeTable[1].AttribId, 1u);
  EXPECT_EQ(c->attributeTable[1].FaceStart, 1u);
  EXPECT_EQ(c->loaded.indices[0], 0u);
  EXPECT_EQ(c->loaded.indices[2], 3u);
  ASSERT_EQ(c->Materials.size(), 2u);
  EXPECT_FLOAT_EQ(c->Materials[0].MatD3D.Diffuse.r, 1.0f);
  // No device layer here: the texture is not made, and its name goes with it.
  EXPECT_EQ(c->textures[1], nullptr);
  EXPECT_TRUE(c->Materials[1].TextureFilename.empty());
  // Adjacency: the two faces share the edge 0-2.
  ASSERT_EQ(c->Adjacency.size(), 6u);
}

// Texture names reach the device layer cut to their file name.
class NamingAllocator : public AnimAllocateHierarchy {
 public:
  std::vector<std::string> asked;

 protected:
  Texture* CreateTexture(const std::string& name) override {
    asked.push_back(name);
    return nullptr;
  }
};

TEST(AnimMesh, TexturesAreAskedByTheirFileNameOnly) {
  XFileData data;
  ASSERT_TRUE(ReadXFile(Hierarchy(), data));
  NamingAllocator allocator;
  D3DXFRAME* root = nullptr;
  ASSERT_EQ(
      D3DXLoadMeshHierarchyFromXData(data, D3DXMESH_MANAGED, nullptr, &allocator, &root, nullptr),
      D3D_OK);
  EXPECT_EQ(allocator.asked, std::vector<std::string>{"t.dds"});
  D3DXFrameDestroy(root, &allocator);
}

TEST(AnimController, TracksSampleKeysLinearlyAndRotationsBySlerp) {
  Loaded l(Hierarchy());
  ASSERT_NE(l.controller, nullptr);
  ASSERT_EQ(l.controller->GetNumAnimationSets(), 1u);
  auto set = l.controller->GetAnimationSet(0);
  EXPECT_EQ(l.controller->GetAnimationSet(1), nullptr);
  EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
  ASSERT_EQ(l.controller->SetTrackAnimationSet(0, set), D3D_OK);
  l.controller->SetTrackEnable(0, true);
  // Halfway: 45 degrees about z, the position key kept.
  l.controller->SetTrackPosition(0, 0.5);
  l.controller->AdvanceTime(0);
  const D3DMATRIX& m = l.Frame("C")->TransformationMatrix;
  const float c45 = std::sqrt(0.5f);
  EXPECT_NEAR(m.m[0][0], c45, 1e-5f);
  EXPECT_NEAR(m.m[0][1], c45, 1e-5f);
  EXPECT_NEAR(m.m[1][0], -c45, 1e-5f);
  EXPECT_NEAR(m.m[3][1], 3.0f, 1e-6f);
  // A disabled track leaves the pose.
  l.controller->SetTrackEnable(0, false);
  l.controller->SetTrackPosition(0, 0.0);
  l.controller->AdvanceTime(0);
  EXPECT_NEAR(l.Frame("C")->TransformationMatrix.m[0][0], c45, 1e-5f);
  // Advancing moves an enabled track by time x speed.
  l.controller->SetTrackEnable(0, true);
  l.controller->SetTrackSpeed(0, 2.0f);
  l.controller->AdvanceTime(0.25);
  D3DXTRACK_DESC desc;
  ASSERT_EQ(l.controller->GetTrackDesc(0, &desc), D3D_OK);
  EXPECT_DOUBLE_EQ(desc.Position, 0.5);
  EXPECT_EQ(l.controller->SetTrackEnable(AnimationController::kMaxTracks, true),
            D3DERR_INVALIDCALL);
}

TEST(AnimController, SlerpTakesTheShortWayAndKeepsUnitLength) {
  const AnimQuaternion a{0, 0, 0, 1};
  const AnimQuaternion b{0, 0, -std::sqrt(0.5f), -std::sqrt(0.5f)};  // +90 about z, negated
  const AnimQuaternion h = AnimSlerp(a, b, 0.5f);
  EXPECT_NEAR(h.w, std::cos(0.3926991f), 1e-5f);
  EXPECT_NEAR(h.z, std::sin(0.3926991f), 1e-5f);
}

// An allocator that runs out of memory at the first mesh: counts what it frees.
class RefusingAllocator : public AnimAllocateHierarchy {
 public:
  HRESULT CreateMeshContainer(const char*, const AnimMeshData*, const D3DXMATERIAL*, DWORD,
                              const DWORD*, SkinInfo*, D3DXMESHCONTAINER** out) override {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  HRESULT DestroyFrame(D3DXFRAME* frame) override {
    ++destroyed;
    return AnimAllocateHierarchy::DestroyFrame(frame);
  }
  int destroyed = 0;
};

TEST(AnimHierarchy, ARefusedMeshFailsTheLoadAndFreesWhatWasMade) {
  XFileData data;
  ASSERT_TRUE(ReadXFile(Hierarchy(), data));
  RefusingAllocator allocator;
  D3DXFRAME* root = nullptr;
  AnimationController* controller = nullptr;
  EXPECT_EQ(D3DXLoadMeshHierarchyFromXData(data, D3DXMESH_MANAGED, nullptr, &allocator, &root,
                                           &controller),
            E_OUTOFMEMORY);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(controller, nullptr);
  EXPECT_EQ(allocator.destroyed, 1);  // frame A, made before its mesh
}

TEST(AnimHierarchy, AFileWithoutFramesLoadsNothing) {
  XFileData data;
  AnimAllocateHierarchy allocator;
  D3DXFRAME* root = nullptr;
  AnimationController* controller = nullptr;
  EXPECT_TRUE(Failed(D3DXLoadMeshHierarchyFromXData(data, D3DXMESH_MANAGED, nullptr, &allocator,
                                                    &root, &controller)));
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(controller, nullptr);
}

}  // namespace
