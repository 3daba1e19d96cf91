// The sub-views: "SubViews.txt" read into its 19 records (prefixes in any case, the show letters,
// comment lines taking slots, an incomplete line ending the reading, long lines and show words
// bounded); the scene sub-views drawn with their letters and giving the mask, the viewport and
// the view's field of view back; the model sub-views drawing only a player object this frame
// drew.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "frame/sub_views.h"
#include "frame_test_support.h"
#include "platform/os/paths.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"
#include "support/recording_lib3d.h"
#include "support/temp_folder.h"

namespace sub_views_test {

using sub_views::SubViewRecord;
using sub_views::SubViews;

// Writes the file into a data root of its own and reads it as start-up does; the test's data
// root (the shapes' tree) is put back.
class SubViewFile {
 public:
  explicit SubViewFile(const std::string& text) {
    const std::string root = platform::os::DataRoot();
    platform::os::SetDataRoot(dir_.path());
    std::ofstream(dir_.path() + "/SubViews.txt", std::ios::binary) << text;
    LoadSubViews();
    platform::os::SetDataRoot(root);
  }

 private:
  testsupport::TempFolder dir_;
};

std::string SceneLine(int i) {
  return "ViewFromPlanePosition: x=0." + std::to_string(i % 10) + ", y=0, w=0.1, h=0.1, show=a\n";
}

TEST(SubViewsReadTest, TwentyFiveLinesFillNineteenSlotsAndACommentTakesOne) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += i == 4 ? "# the padlock window\n" : SceneLine(i);
  SubViewFile file(text);
  ASSERT_EQ(SubViews().count, 19);
  // The comment's slot is empty: a model sub-view with no viewport.
  const SubViewRecord& comment = SubViews().records[4];
  EXPECT_EQ(comment.scene, 0);
  EXPECT_EQ(comment.w, 0.0f);
  EXPECT_EQ(comment.h, 0.0f);
  EXPECT_EQ(comment.showMask, 0);
  for (int i = 0; i < 19; ++i) {
    if (i == 4) continue;
    EXPECT_EQ(SubViews().records[i].scene, 1) << i;
    EXPECT_FLOAT_EQ(SubViews().records[i].x, static_cast<float>(i % 10) / 10.0f) << i;
  }
}

TEST(SubViewsReadTest, PadlockLineInLowerCaseIsAccepted) {
  SubViewFile file("viewtopadlock: x=0.7, y=0, w=0.3, h=0.3, show=ae  # top right\n");
  ASSERT_EQ(SubViews().count, 1);
  const SubViewRecord& r = SubViews().records[0];
  EXPECT_EQ(r.scene, 1);
  EXPECT_EQ(r.viewKind, 1);
  EXPECT_FLOAT_EQ(r.x, 0.7f);
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  EXPECT_FLOAT_EQ(r.w, 0.3f);
  EXPECT_FLOAT_EQ(r.h, 0.3f);
  EXPECT_EQ(r.showMask, 0x11);
}

TEST(SubViewsReadTest, TwoAndAHalfDTakesItsSevenValues) {
  SubViewFile file(
      "TWOANDAHALFD: x=0.1, y=0.2, w=0.25, h=0.5, angle=45.5, axis(0, 1 or 2)=2, show=Oi\n"
      "ViewFromPlanePosition x=0.5, y=0.5, w=0.5, h=0.5, show=E\n");
  ASSERT_EQ(SubViews().count, 2);
  const SubViewRecord& r = SubViews().records[0];
  EXPECT_EQ(r.scene, 0);
  EXPECT_FLOAT_EQ(r.x, 0.1f);
  EXPECT_FLOAT_EQ(r.y, 0.2f);
  EXPECT_FLOAT_EQ(r.w, 0.25f);
  EXPECT_FLOAT_EQ(r.h, 0.5f);
  EXPECT_FLOAT_EQ(r.angle, 45.5f);
  EXPECT_EQ(r.axis, 2);
  EXPECT_EQ(r.showMask, 0x0C);
  // A colon after the scene prefixes is optional.
  EXPECT_EQ(SubViews().records[1].scene, 1);
  EXPECT_EQ(SubViews().records[1].viewKind, 0);
  EXPECT_EQ(SubViews().records[1].showMask, 0x10);
}

struct IncompleteCase {
  const char* line;
  const char* why;
};
void PrintTo(const IncompleteCase& c, std::ostream* os) {
  *os << c.why;
}

class SubViewsIncompleteTest : public ::testing::TestWithParam<IncompleteCase> {};

TEST_P(SubViewsIncompleteTest, EndsTheReadingKeepingWhatCameBefore) {
  SubViewFile file(SceneLine(1) + "\n" + GetParam().line + "\n" + SceneLine(3));
  // The scene line and the empty line's slot stay; the line and everything after are dropped.
  ASSERT_EQ(SubViews().count, 2);
  EXPECT_EQ(SubViews().records[0].scene, 1);
  EXPECT_EQ(SubViews().records[1].scene, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SubViewsIncompleteTest,
    ::testing::Values(
        IncompleteCase{"ViewToPadlock: x=0.7, y=0, w=0.3", "values missing"},
        IncompleteCase{"ViewToPadlock: x=0.7, y=0, w=0.3, h=0.3, show=", "no show word"},
        IncompleteCase{"ViewToPadlock: x=0.7, y=0 # w=0.3, h=0.3, show=a", "cut by a comment"},
        IncompleteCase{"TwoAndAHalfD: x=0.1, y=0.2, w=0.25, h=0.5, angle=4, show=o", "no axis"},
        IncompleteCase{"ViewFromPlanePosition: x=zero, y=0, w=0.3, h=0.3, show=a", "no number"}));

struct MaskCase {
  const char* word;
  SLong mask;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << c.word;
}

class ShowLettersTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ShowLettersTest, GiveTheMask) {
  EXPECT_EQ(sub_views::ShowMaskFromLetters(GetParam().word), GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(Words, ShowLettersTest,
                         ::testing::Values(MaskCase{"ae", 0x11}, MaskCase{"xyz", 0},
                                           MaskCase{"", 0}, MaskCase{"ATOIEGCP", 0xFF},
                                           MaskCase{"tOi", 0x0E}, MaskCase{"g9c-P", 0xE0},
                                           MaskCase{"aaaa", 0x01}));

TEST(SubViewsReadTest, ShowWordOfOtherLettersGivesMaskZero) {
  SubViewFile file("ViewToPadlock: x=0.7, y=0, w=0.3, h=0.3, show=xyz\n");
  ASSERT_EQ(SubViews().count, 1);
  EXPECT_EQ(SubViews().records[0].scene, 1);
  EXPECT_EQ(SubViews().records[0].showMask, 0);
}

TEST(SubViewsReadTest, LongShowWordsAndLongLinesStayBounded) {
  // Letters past the fifteenth of a show word are not read.
  const std::string longWord = std::string(15, 'a') + "e";
  // A line past 1024 characters goes on as the next line, which names no sub-view.
  const std::string longLine =
      "ViewToPadlock: x=0.1, y=0.1, w=0.1, h=0.1, show=" + std::string(1500, 'p') + "\n";
  SubViewFile file("ViewToPadlock: x=0.7, y=0, w=0.3, h=0.3, show=" + longWord + "\n" + longLine +
                   SceneLine(2));
  ASSERT_EQ(SubViews().count, 4);
  EXPECT_EQ(SubViews().records[0].showMask, 0x01);
  EXPECT_EQ(SubViews().records[1].showMask, 0x80);
  EXPECT_EQ(SubViews().records[2].scene, 0);
  EXPECT_EQ(SubViews().records[2].showMask, 0);
  EXPECT_EQ(SubViews().records[3].scene, 1);
}

TEST(SubViewsReadTest, NoFileMeansNoSubViews) {
  { SubViewFile file(SceneLine(1)); }
  ASSERT_EQ(SubViews().count, 1);
  testsupport::TempFolder empty;
  platform::os::SetDataRoot(empty.path());
  LoadSubViews();
  EXPECT_EQ(SubViews().count, 0);
}

// --- drawing ------------------------------------------------------------------------------

// A library that notes, at each scene begun, the mask and the renderer's sub-view state, and
// every field of view handed to its viewer.
class SubViewLib : public frametest::TracingLib3D {
 public:
  SLong BeginScene(RenderTarget target) override {
    masks.push_back(ShowMask);
    states.push_back(g_subView);
    return TracingLib3D::BeginScene(target);
  }
  SLong SetViewer(const UWord* fov, const float*, const float*, SLong) override {
    fovs.push_back(*fov);
    return kOk;
  }
  std::vector<UByte> masks;
  std::vector<SubViewState> states;
  std::vector<UWord> fovs;
};

class SubViewsDrawTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Draw_3d.ConstructDraw3d();
    ASSERT_NE(view_.current, nullptr);
    view_.current->fieldOfView = 0x2AAB;
  }
  void TearDown() override {
    Draw_3d.renderer = nullptr;
    FrameTest::TearDown();
  }
};

TEST_F(SubViewsDrawTest, SceneSubViewsDrawWithTheirLettersAndGiveEverythingBack) {
  SubViewFile file(
      "ViewFromPlanePosition: x=0.1, y=0.2, w=0.3, h=0.4, show=ae\n"
      "# a comment's slot draws nothing\n"
      "TwoAndAHalfD: x=0.6, y=0.6, w=0.4, h=0.4, angle=0, axis(0, 1 or 2)=1, show=o\n"
      "viewtopadlock: x=0.7, y=0, w=0.3, h=0.3, show=p\n");
  ASSERT_EQ(SubViews().count, 4);
  SubViewLib lib;
  Draw_3d.renderer = &lib;
  frame::DrawSubViews(&view_, nullptr);

  EXPECT_EQ(lib.masks, (std::vector<UByte>{0x11, 0x80}));
  ASSERT_EQ(lib.states.size(), 2u);
  EXPECT_TRUE(lib.states[0].active);
  EXPECT_FALSE(lib.states[0].modelActive);
  EXPECT_FLOAT_EQ(lib.states[0].x, 0.1f);
  EXPECT_FLOAT_EQ(lib.states[0].y, 0.2f);
  EXPECT_FLOAT_EQ(lib.states[0].width, 0.3f);
  EXPECT_FLOAT_EQ(lib.states[0].height, 0.4f);
  EXPECT_FLOAT_EQ(lib.states[1].x, 0.7f);
  ASSERT_FALSE(lib.fovs.empty());
  for (const UWord fov : lib.fovs) EXPECT_EQ(fov, 0x4000);

  EXPECT_EQ(ShowMask, 0xFF);
  EXPECT_FALSE(g_subView.active);
  EXPECT_FALSE(g_viewportLocked);
  // The main view keeps its own field of view, and the frame drawer the view (not the copy it
  // drew from, which is gone).
  EXPECT_EQ(view_.current->fieldOfView, 0x2AAB);
  EXPECT_EQ(Draw_3d.view, &view_);
}

TEST_F(SubViewsDrawTest, SceneRendererGivesTheViewItsFieldOfViewBack) {
  // The environment cube's faces draw through it with the view itself.
  SubViewLib lib;
  Draw_3d.renderer = &lib;
  view_.current->fieldOfView = 0x3000;
  frame::RenderSceneView(&view_, nullptr);
  EXPECT_EQ(view_.current->fieldOfView, 0x3000);
  ASSERT_EQ(lib.masks.size(), 1u);
  EXPECT_EQ(lib.masks[0], 0xFF);
}

TEST_F(SubViewsDrawTest, NormalFrameDrawsTheSceneSubViewsAfterItsScene) {
  SubViewFile file("ViewToPadlock: x=0.7, y=0, w=0.3, h=0.3, show=e\n");
  SubViewLib lib;
  frame::SetTraceOn(true);
  Draw_3d.DrawFrame(&lib, &view_, nullptr);
  // The frame's own scene, then the sub-view's after it ended.
  EXPECT_EQ(lib.masks, (std::vector<UByte>{0xFF, 0x10}));
  std::vector<std::string> scenes;
  for (const frame::TraceEntry& e : frame::TraceEntries()) {
    if (e.step == "lib BeginScene" || e.step == "lib EndScene" || e.step == "DrawSubViews") {
      scenes.push_back(e.step);
    }
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"lib BeginScene", "lib EndScene", "lib BeginScene",
                                              "lib EndScene", "DrawSubViews"}));
  EXPECT_EQ(ShowMask, 0xFF);
  EXPECT_EQ(view_.current->fieldOfView, 0x2AAB);
}

// The silhouette of the sample fighter, pooled as a frame's player object would be.
ThreeDObject& PoolPlayerObject() {
  ThreeDObject& object = Draw_3d.pool[3];
  object = ThreeDObject{};
  object.shape = builtin_shapes::ShadowOf(builtin_shapes::FIGHTER_SHAPE);
  object.kind = ThreeDObject::KIND_ROTATED;
  object.pitch = 0x4000;
  object.animData = Draw_3d.zeroBlock;
  object.animSize = sizeof Draw_3d.zeroBlock;
  return object;
}

TEST_F(SubViewsDrawTest, ModelSubViewsDrawOnlyAPlayerObjectThisFrameDrew) {
  SubViewFile file(
      "TwoAndAHalfD: x=0.6, y=0.6, w=0.4, h=0.4, angle=30, axis(0, 1 or 2)=1, show=o\n");
  RecordingLib3D lib;
  Draw_3d.renderer = &lib;
  ASSERT_NE(PoolPlayerObject().shape, 0);

  // Remembered by this frame: the model sub-view draws it, stacks as found, flags cleared.
  Draw_3d.playerObject = &Draw_3d.pool[3];
  frame::DrawModelSubViews();
  EXPECT_FALSE(lib.calls.empty());
  for (int s = 0; s < 3; ++s) EXPECT_EQ(lib.StackTop(s), 0) << s;
  EXPECT_FALSE(g_subView.active);
  EXPECT_FALSE(g_subView.modelActive);
  EXPECT_FLOAT_EQ(g_subView.angle, 30.0f);
  EXPECT_EQ(g_subView.axis, 1);

  // A frame without the player's aircraft (no player here) forgets the slot an earlier frame
  // named; the model sub-views then draw nothing.
  Draw_3d.DrawFrame(&lib, &view_, nullptr);
  EXPECT_EQ(Draw_3d.playerObject, nullptr);
  lib.calls.clear();
  frame::DrawModelSubViews();
  EXPECT_TRUE(lib.calls.empty());
}

}  // namespace sub_views_test

// --- drawn for real ---------------------------------------------------------------------------

namespace sub_views_test {

constexpr ULong kFrameClear = 0x203040;

class SubViewsGlTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    Lib3DGlTest::SetUp();
    Draw_3d.ConstructDraw3d();
    Draw_3d.renderer = lib_;
  }
  void TearDown() override {
    Draw_3d.renderer = nullptr;
    Lib3DGlTest::TearDown();
  }
  // The main frame's picture: the whole target in one colour.
  void DrawMainFrame() {
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    ASSERT_EQ(lib_->ClearTarget(kFrameClear), CLib3D::kOk);
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  }
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  }
  ViewPoint view_{nullptr, nullptr};
};

TEST_F(SubViewsGlTest, SceneSubViewChangesOnlyItsViewportsPixels) {
  // The right half of the top half: the landscape letter clears it to the sky.
  SubViewFile file("ViewFromPlanePosition: x=0.5, y=0, w=0.5, h=0.5, show=E\n");
  DrawMainFrame();
  const std::vector<uint32_t> before = Picture();
  ASSERT_EQ(before[0], kFrameClear);
  frame::DrawSubViews(&view_, nullptr);
  const std::vector<uint32_t> after = Picture();

  int inside = 0, changedInside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      if (x >= kWidth / 2 && y < kHeight / 2) {
        ++inside;
        if (after[i] != before[i]) ++changedInside;
      } else {
        EXPECT_EQ(after[i], before[i]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(changedInside, inside);
  EXPECT_EQ(ShowMask, 0xFF);
  EXPECT_FALSE(g_viewportLocked);

  // The whole target is the renderer's again: a clear reaches every pixel.
  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  ASSERT_EQ(lib_->ClearTarget(0x102030), CLib3D::kOk);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  EXPECT_EQ(Pixel(0, kHeight - 1), 0x102030u);
  EXPECT_EQ(Pixel(kWidth - 1, 0), 0x102030u);
}

TEST_F(SubViewsGlTest, RectangleBeyondTheWindowIsHeldInsideIt) {
  // From left of the window to far beyond its right and bottom edges: the bottom half, whole.
  // A rectangle of not-a-number draws nothing.
  SubViewFile file(
      "ViewFromPlanePosition: x=-0.5, y=0.5, w=9, h=1e30, show=E\n"
      "ViewFromPlanePosition: x=nan, y=0, w=nan, h=0.5, show=E\n");
  ASSERT_EQ(SubViews().count, 2);
  DrawMainFrame();
  const std::vector<uint32_t> before = Picture();
  frame::DrawSubViews(&view_, nullptr);
  const std::vector<uint32_t> after = Picture();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      if (y >= kHeight / 2) {
        EXPECT_NE(after[i], before[i]) << x << "," << y;
      } else {
        EXPECT_EQ(after[i], before[i]) << x << "," << y;
      }
    }
  }
}

TEST_F(SubViewsGlTest, SceneSubViewWithoutTheLandscapeLeavesTheFrameAsItWas) {
  // No objects in the list and no landscape letter: nothing is drawn over the frame.
  SubViewFile file("ViewToPadlock: x=0, y=0, w=1, h=1, show=a\n");
  DrawMainFrame();
  const std::vector<uint32_t> before = Picture();
  frame::DrawSubViews(&view_, nullptr);
  EXPECT_EQ(Picture(), before);
}

}  // namespace sub_views_test
