// The animated-model list, the control that maps the rudder to a track position, and the draw
// requests, with the sample character written into a data tree and a device that records calls.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "platform/os/paths.h"
#include "render/animated_model.h"
#include "sample_character.h"
#include "support/recording_device.h"
#include "support/temp_folder.h"

namespace {

// Counts the draws of the models' subsets.
class SubsetCountingDevice : public testsupport::RecordingDevice {
 public:
  gfx::HRESULT DrawIndexedPrimitiveUP(gfx::D3DPRIMITIVETYPE, gfx::UINT, gfx::UINT,
                                      gfx::UINT primitives, const void*, gfx::D3DFORMAT,
                                      const void*, gfx::UINT) override {
    ++draws;
    triangles += static_cast<int>(primitives);
    return gfx::D3D_OK;
  }
  int draws = 0;
  int triangles = 0;
};

class AnimatedModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write(mkdata::kSampleCharacterPath, mkdata::SampleCharacterText());
    platform::os::SetDataRoot(tree_.path());
    // The draws' debug lines go to the tree's log, not the working folder's.
    SetSettingsFolder(tree_.path());
  }
  void TearDown() override { animated_models::DestroyAll(); }

  int DrawCalls() const { return device_.draws; }
  // Spends the draw requests that draw nothing.
  void SkipFirstDraws() {
    const gfx::D3DMATRIX world = gfx::AnimIdentity();
    for (int i = 0; i < animated_models::kSkippedDraws; ++i) DrawAnimatedModel(0, &device_, &world);
  }
  double TrackPosition(int index) {
    gfx::D3DXTRACK_DESC desc{};
    EXPECT_EQ(animated_models::Entry(index)->control.controller->GetTrackDesc(0, &desc),
              gfx::D3D_OK);
    return desc.Position;
  }
  gfx::AnimMeshContainer* Skin(int index) {
    gfx::D3DXFRAME* root = animated_models::Entry(index)->model->frameRoot;
    return static_cast<gfx::AnimMeshContainer*>(root->pMeshContainer);
  }

  testsupport::TempFolder tree_;
  SubsetCountingDevice device_;
};

TEST_F(AnimatedModelTest, TheSameNameTwiceInOtherCaseReturnsTheFirstIndex) {
  EXPECT_EQ(AddAnimatedModel("Other.x", nullptr), 0);
  EXPECT_EQ(AddAnimatedModel("Sample.x", nullptr), 1);
  EXPECT_EQ(AddAnimatedModel("SAMPLE.X", nullptr), 1);
  EXPECT_EQ(animated_models::Count(), 2);
  EXPECT_EQ(AddAnimatedModel("", nullptr), -1);
  // Without a device nothing is made.
  EXPECT_EQ(animated_models::Entry(1)->created, 0);
  EXPECT_EQ(animated_models::Entry(1)->model, nullptr);
}

TEST_F(AnimatedModelTest, TheListKeepsACopyOfTheName) {
  char name[16];
  std::strcpy(name, "sample.x");
  ASSERT_EQ(AddAnimatedModel(name, nullptr), 0);
  std::strcpy(name, "gone.x");
  EXPECT_EQ(animated_models::Entry(0)->name, "sample.x");
  EXPECT_EQ(AddAnimatedModel("Sample.X", nullptr), 0);
}

TEST_F(AnimatedModelTest, CreateAllMakesEveryWaitingModelAndOnlyThose) {
  AddAnimatedModel("Missing.x", nullptr);
  AddAnimatedModel("Sample.x", nullptr);
  CreateAllAnimatedModels(&device_);
  ASSERT_EQ(animated_models::Entry(0)->created, 1);
  ASSERT_EQ(animated_models::Entry(1)->created, 1);
  // A file that is not there leaves a model that is not loaded.
  EXPECT_EQ(animated_models::Entry(0)->model->loaded, 0);
  EXPECT_EQ(animated_models::Entry(1)->model->loaded, 1);
  EXPECT_EQ(animated_models::Entry(1)->model->filePath, tree_.File(mkdata::kSampleCharacterPath));
  const KAV_AnimatedModel* made = animated_models::Entry(1)->model.get();
  CreateAllAnimatedModels(&device_);
  EXPECT_EQ(animated_models::Entry(1)->model.get(), made);
  // With a device at hand a new name is made at once.
  EXPECT_EQ(AddAnimatedModel("sample.X", &device_), 1);
}

TEST_F(AnimatedModelTest, TheRudderPicksThePositionInsideTheWindow) {
  ASSERT_EQ(AddAnimatedModel("Sample.x", &device_), 0);
  KAV_AC_Control& control = animated_models::Entry(0)->control;
  ASSERT_NE(control.animationSet, nullptr);
  const double period = control.animationSet->GetPeriod();
  ASSERT_DOUBLE_EQ(period, 1.0);
  // The range's middle at creation, set before the window.
  EXPECT_NEAR(TrackPosition(0), 0.5, 1e-6);
  control.SetValue(-122);
  EXPECT_NEAR(TrackPosition(0), 0.28 * period, 1e-6);
  control.SetValue(122);
  EXPECT_NEAR(TrackPosition(0), 0.67 * period, 1e-6);
  // Out of range: nothing changes.
  control.SetValue(127);
  EXPECT_NEAR(TrackPosition(0), 0.67 * period, 1e-6);
  EXPECT_EQ(control.value, 122.0f);
  // At or past the period a position is pulled back inside.
  control.SetWindow(100, 0);
  control.SetValue(122);
  EXPECT_NEAR(TrackPosition(0), 0.99 * period, 1e-6);
  control.SetWindow(50, 80);
  control.SetValue(122);
  EXPECT_NEAR(TrackPosition(0), 1.3 * 0.99 * period, 1e-6);
  // A range that is no range is refused.
  control.SetRange(5, 5);
  EXPECT_EQ(control.minimum, -122.0f);
  EXPECT_FALSE(control.SelectAnimationSet(1));
}

TEST_F(AnimatedModelTest, TheFirstNineteenDrawRequestsDrawNothing) {
  ASSERT_EQ(AddAnimatedModel("Sample.x", &device_), 0);
  SkipFirstDraws();
  EXPECT_EQ(DrawCalls(), 0);
  const gfx::D3DMATRIX world = gfx::AnimIdentity();
  DrawAnimatedModel(0, &device_, &world);
  // One draw per material of the skinned mesh: 12 triangles for each box.
  EXPECT_EQ(DrawCalls(), 2);
  EXPECT_EQ(device_.triangles, 24);
  // An index past the list, or a model that did not load, draws nothing.
  DrawAnimatedModel(5, &device_, &world);
  ASSERT_EQ(AddAnimatedModel("Missing.x", &device_), 1);
  DrawAnimatedModel(1, &device_, &world);
  EXPECT_EQ(DrawCalls(), 2);
}

TEST_F(AnimatedModelTest, TheRudderValuePosesTheArmAndAnOutOfRangeValueLeavesIt) {
  ASSERT_EQ(AddAnimatedModel("Sample.x", &device_), 0);
  SkipFirstDraws();
  const gfx::D3DMATRIX world = gfx::AnimIdentity();
  // Vertex 10 is the arm's top corner.
  auto armTop = [&] { return Skin(0)->skinned.vertices[10]; };
  animated_models::g_rudderValue = -122;
  DrawAnimatedModel(0, &device_, &world);
  const gfx::AnimVertex left = armTop();
  animated_models::g_rudderValue = 122;
  DrawAnimatedModel(0, &device_, &world);
  const gfx::AnimVertex right = armTop();
  EXPECT_GT(std::fabs(left.x - right.x), 0.5f);
  animated_models::g_rudderValue = 127;
  DrawAnimatedModel(0, &device_, &world);
  EXPECT_FLOAT_EQ(armTop().x, right.x);
  EXPECT_FLOAT_EQ(armTop().y, right.y);
  // A rudder off the middle is told in the debug output.
  FlushPhraseCache();
  const std::string log = testsupport::ReadFile(SettingsPath("tlx_out.txt"));
  EXPECT_NE(log.find("rudder value = -122\n"), std::string::npos) << log;
  EXPECT_NE(log.find("rudder value = 127\n"), std::string::npos) << log;
}

TEST_F(AnimatedModelTest, EachDrawIsPlacedByItsOwnWorldMatrix) {
  ASSERT_EQ(AddAnimatedModel("Sample.x", &device_), 0);
  SkipFirstDraws();
  gfx::D3DMATRIX first = gfx::AnimIdentity();
  first.m[3][0] = 100;
  gfx::D3DMATRIX second = gfx::AnimIdentity();
  second.m[3][0] = -400;
  second.m[3][2] = 50;
  DrawAnimatedModel(0, &device_, &first);
  const gfx::AnimVertex a = Skin(0)->skinned.vertices[0];
  DrawAnimatedModel(0, &device_, &second);
  const gfx::AnimVertex b = Skin(0)->skinned.vertices[0];
  EXPECT_NEAR(b.x - a.x, -500.0f, 1e-3f);
  EXPECT_NEAR(b.z - a.z, 50.0f, 1e-3f);
  // Scale 3 and half a turn about y: vertex 0 (-0.5, -1, -0.3) lands at (1.5, -3, 0.9) + world.
  EXPECT_NEAR(a.x, 101.5f, 1e-3f);
  EXPECT_NEAR(a.y, -3.0f, 1e-3f);
  EXPECT_NEAR(a.z, 0.9f, 1e-3f);
}

TEST_F(AnimatedModelTest, NamesAreSearchedInTheTreeOrTakenAsPaths) {
  EXPECT_EQ(animated_models::FindModelFile("SAMPLE.x"), tree_.File(mkdata::kSampleCharacterPath));
  EXPECT_EQ(animated_models::FindModelFile("Characters\\sample.X"),
            tree_.File(mkdata::kSampleCharacterPath));
  EXPECT_EQ(animated_models::FindModelFile("nothing.x"), "");
  EXPECT_EQ(animated_models::FindModelFile(std::string(300, 'a')), "");
  // A path out of the tree is refused, even to a file that is there.
  tree_.Write("Inner/Up.x", mkdata::SampleCharacterText());
  EXPECT_EQ(animated_models::FindModelFile("Inner\\Up.x"), tree_.File("Inner/Up.x"));
  EXPECT_EQ(animated_models::FindModelFile("Characters\\..\\Inner\\Up.x"), "");
  EXPECT_EQ(animated_models::FindModelFile(tree_.File("Inner/Up.x") + "\\"), "");
  // Hidden folders are not searched.
  tree_.Write(".hidden/Secret.x", mkdata::SampleCharacterText());
  EXPECT_EQ(animated_models::FindModelFile("Secret.x"), "");
  KAV_AnimatedModel model;
  KAV_AC control;
  EXPECT_EQ(model.Load(&device_, std::string(260, 'a').c_str(), &control), -1);
  EXPECT_EQ(model.Load(nullptr, "Sample.x", &control), -1);
  EXPECT_EQ(model.Load(&device_, "Sample.x", nullptr), -1);
}

TEST_F(AnimatedModelTest, ABadFileLeavesAModelThatDrawsNothing) {
  tree_.Write("Characters/Broken.x", "xof 0303txt 0032\nFrame F { Mesh { 3; 0;0;0;; } }");
  tree_.Write("Characters/Binary.x", "xof 0303bin 0032" + std::string(64, '\1'));
  ASSERT_EQ(AddAnimatedModel("Broken.x", &device_), 0);
  ASSERT_EQ(AddAnimatedModel("Binary.x", &device_), 1);
  EXPECT_EQ(animated_models::Entry(0)->model->loaded, 0);
  EXPECT_EQ(animated_models::Entry(1)->model->loaded, 0);
  SkipFirstDraws();
  const gfx::D3DMATRIX world = gfx::AnimIdentity();
  DrawAnimatedModel(0, &device_, &world);
  DrawAnimatedModel(1, &device_, &world);
  EXPECT_EQ(DrawCalls(), 0);
}

}  // namespace
