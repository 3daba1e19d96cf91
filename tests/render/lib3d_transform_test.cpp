// The 3D library's matrix stacks, projection, clip codes, sphere tests, frustum corners and fog
// table, without a device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/lib3d_matrix.h"
#include "render/lib3d_object.h"
#include "render/render_camera.h"
#include "render/render_math.h"

// Named, as the test files of this program share one translation unit.
namespace lib3d_transform_test {
namespace {

constexpr SLong kProjection = CLib3D::kProjectionStack;
constexpr SLong kViewer = CLib3D::kViewerStack;
constexpr SLong kObject = CLib3D::kObjectStack;
constexpr UWord kQuarterTurn = 16384;
constexpr UWord kRightAngleView = 16384;  // a 90-degree field of view: P[0][0] = 1

using Matrix = gfx::D3DMATRIX;

Matrix FromRows(std::initializer_list<float> values) {
  Matrix m{};
  std::copy(values.begin(), values.end(), &m.m[0][0]);
  return m;
}

// Every entry 1..16: no entry is 0 or 1, so each column a change touches shows.
Matrix Numbered() {
  Matrix m{};
  for (int i = 0; i < 16; ++i) (&m.m[0][0])[i] = static_cast<float>(i + 1);
  return m;
}

void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance,
                const std::string& what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance)
          << what << ": entry [" << r << "][" << c << "]";
    }
  }
}

bool SameBits(const Matrix& a, const Matrix& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class Lib3DTransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib3d::ResetSharedForTests();
    lib_ = std::make_unique<Lib3D>();
    for (SLong s : {kProjection, kViewer, kObject}) ASSERT_EQ(lib_->LoadIdentity(&s), CLib3D::kOk);
  }
  void TearDown() override {
    lib_.reset();
    lib3d::ResetSharedForTests();
  }

  Matrix Top(SLong stack) {
    Matrix m{};
    EXPECT_EQ(lib_->GetMatrix(&stack, &m.m[0][0]), CLib3D::kOk);
    return m;
  }
  void Load(SLong stack, const Matrix& m) {
    ASSERT_EQ(lib_->LoadMatrix(&stack, &m.m[0][0]), CLib3D::kOk);
  }
  // A 90-degree view from the origin along +z, near 1, far 1000, with the given aspect.
  void StandardView(float aspect = 1.0f) {
    const UWord fov = kRightAngleView;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    ASSERT_EQ(lib_->SetViewerTarget(&fov, &aspect, &nearZ, &farZ, 0), CLib3D::kOk);
  }
  SLong CodeOf(float x, float y, float z) {
    const float p[3] = {x, y, z};
    SLong code = -1;
    EXPECT_EQ(lib_->ClipCodesVec(p, 1, &code), CLib3D::kOk);
    return code;
  }
  SLong SphereCodeOf(float x, float y, float z, float r) {
    const float c[3] = {x, y, z};
    SLong code = -1;
    EXPECT_EQ(lib_->SphereVisible(c, r, &code), CLib3D::kOk);
    return code;
  }

  std::unique_ptr<Lib3D> lib_;
};

// ---- the caller's-matrix operations and the stack operations built on them ----

TEST_F(Lib3DTransformTest, QuarterTurnsTurnEachAxisTowardsTheNext) {
  struct Case {
    SLong axis;
    Matrix expected;  // the 3x3 part of the identity turned by 16384 units
  };
  const Case cases[] = {
      {0, FromRows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
      {1, FromRows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
      {2, FromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
  };
  for (const Case& c : cases) {
    const std::string what = "axis " + std::to_string(c.axis);
    SLong object = kObject;
    ASSERT_EQ(lib_->LoadIdentity(&object), CLib3D::kOk);
    ASSERT_EQ(lib_->Rotate(&object, &c.axis, &kQuarterTurn), CLib3D::kOk) << what;
    ExpectNear(Top(kObject), c.expected, 1e-6f, what);

    // The caller's-matrix form gives the same bits as the stack.
    float own[16];
    lib3d_matrix::LoadIdentity(own);
    EXPECT_TRUE(lib3d_matrix::Rotate(own, c.axis, kQuarterTurn));
    Matrix ownMatrix{};
    std::memcpy(&ownMatrix, own, sizeof own);
    EXPECT_TRUE(SameBits(ownMatrix, Top(kObject))) << what;
  }
}

TEST_F(Lib3DTransformTest, RotationAppliesAfterTheMatrixOwnTransform) {
  // M x R: a translation already in the matrix is turned too. About z by a quarter turn the
  // offset (5, 0, 0) becomes (0, 5, 0).
  SLong object = kObject;
  const float offset[3] = {5.0f, 0.0f, 0.0f};
  ASSERT_EQ(lib_->Translate(&object, offset), CLib3D::kOk);
  const SLong z = 2;
  ASSERT_EQ(lib_->Rotate(&object, &z, &kQuarterTurn), CLib3D::kOk);
  float p[3] = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(lib_->TransformPoint(&object, p), CLib3D::kOk);
  EXPECT_NEAR(p[0], 0.0f, 1e-5f);
  EXPECT_NEAR(p[1], 5.0f, 1e-5f);
  EXPECT_NEAR(p[2], 0.0f, 1e-5f);
}

TEST_F(Lib3DTransformTest, RotateByZeroOrAboutAnUnknownAxisChangesNothing) {
  SLong object = kObject;
  Load(kObject, Numbered());
  lib3d::g_lastError = 77;
  const UWord zero = 0;
  const SLong badAxis = 3;
  EXPECT_EQ(lib_->Rotate(&object, &badAxis, &zero), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
  EXPECT_TRUE(SameBits(Top(kObject), Numbered()));

  EXPECT_EQ(lib_->Rotate(&object, &badAxis, &kQuarterTurn), CLib3D::kInvalidArg);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kInvalidArg);
  EXPECT_TRUE(SameBits(Top(kObject), Numbered()));

  const Matrix numbered = Numbered();
  float own[16];
  std::memcpy(own, &numbered, sizeof own);
  EXPECT_FALSE(lib3d_matrix::Rotate(own, -1, kQuarterTurn));
  EXPECT_EQ(std::memcmp(own, &numbered, sizeof own), 0);
}

TEST_F(Lib3DTransformTest, ScaleDoublesZeroesAndKeepsColumns) {
  SLong object = kObject;
  Load(kObject, Numbered());
  const float factors[3] = {2.0f, 0.0f, 1.0f};
  ASSERT_EQ(lib_->Scale(&object, factors), CLib3D::kOk);
  const Matrix m = Top(kObject);
  const Matrix n = Numbered();
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(m.m[r][0], 2.0f * n.m[r][0]) << "row " << r;
    EXPECT_EQ(m.m[r][1], 0.0f) << "row " << r;  // the translation entry too
    EXPECT_EQ(m.m[r][2], n.m[r][2]) << "row " << r;
    EXPECT_EQ(m.m[r][3], n.m[r][3]) << "row " << r;
  }

  Load(kObject, Numbered());
  const float three = 3.0f;
  ASSERT_EQ(lib_->ScaleUniform(&object, &three), CLib3D::kOk);
  const Matrix u = Top(kObject);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(u.m[r][c], 3.0f * n.m[r][c]);
    EXPECT_EQ(u.m[r][3], n.m[r][3]);
  }
}

TEST_F(Lib3DTransformTest, TranslateOnTheIdentityFillsTheLastRowOnly) {
  SLong object = kObject;
  const float offset[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(lib_->Translate(&object, offset), CLib3D::kOk);
  ExpectNear(Top(kObject), FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}), 0.0f,
             "identity translated");
}

TEST_F(Lib3DTransformTest, TranslateOnAProjectionAlsoAddsToRowTwo) {
  // M x T adds column 3 times the offset: a projection's column 3 is (0, 0, 1, 0), so row 2
  // takes the offset and row 3 (whose [3][3] is 0) keeps its values.
  StandardView();
  const Matrix before = Top(kProjection);
  SLong projection = kProjection;
  const float offset[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(lib_->Translate(&projection, offset), CLib3D::kOk);
  Matrix expected = before;
  expected.m[2][0] += 1.0f;
  expected.m[2][1] += 2.0f;
  expected.m[2][2] += 3.0f;
  ExpectNear(Top(kProjection), expected, 0.0f, "projection translated");
}

TEST_F(Lib3DTransformTest, TranslatePostMovesInTheMatrixOwnAxes) {
  // T x M: the offset is taken through the matrix's rows, so after a quarter turn about z an
  // offset along x moves along y.
  SLong object = kObject;
  const SLong z = 2;
  ASSERT_EQ(lib_->Rotate(&object, &z, &kQuarterTurn), CLib3D::kOk);
  const float offset[3] = {4.0f, 0.0f, 0.0f};
  ASSERT_EQ(lib_->TranslatePost(&object, offset), CLib3D::kOk);
  const Matrix m = Top(kObject);
  EXPECT_NEAR(m.m[3][0], 0.0f, 1e-5f);
  EXPECT_NEAR(m.m[3][1], 4.0f, 1e-5f);
  EXPECT_EQ(m.m[3][2], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST_F(Lib3DTransformTest, TransformPointDividesOnlyWhenWIsNotOne) {
  // Column 3 (0.5, 0, 0, 0.5): w is exactly 1 for x = 1, so the product stays undivided.
  Load(kObject, FromRows({1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 0.5f}));
  SLong object = kObject;
  float p[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(lib_->TransformPoint(&object, p), CLib3D::kOk);
  EXPECT_EQ(p[0], 11.0f);
  EXPECT_EQ(p[1], 22.0f);
  EXPECT_EQ(p[2], 33.0f);

  // x = 3 gives w = 2: divided.
  float q[3] = {3.0f, 2.0f, 3.0f};
  ASSERT_EQ(lib_->TransformPoint(&object, q), CLib3D::kOk);
  EXPECT_EQ(q[0], 13.0f / 2.0f);
  EXPECT_EQ(q[1], 22.0f / 2.0f);
  EXPECT_EQ(q[2], 33.0f / 2.0f);

  // The caller's-matrix form agrees.
  float r[3] = {3.0f, 2.0f, 3.0f};
  const Matrix m = Top(kObject);
  lib3d_matrix::TransformPoint(&m.m[0][0], r);
  EXPECT_EQ(std::memcmp(q, r, sizeof q), 0);
}

TEST_F(Lib3DTransformTest, PushCopiesTheTopAndPopBringsTheOldOneBack) {
  SLong object = kObject;
  Load(kObject, Numbered());
  ASSERT_EQ(lib_->PushMatrix(&object), CLib3D::kOk);
  EXPECT_EQ(lib_->StackDepth(kObject), 1);
  EXPECT_TRUE(SameBits(Top(kObject), Numbered()));
  ASSERT_EQ(lib_->LoadIdentity(&object), CLib3D::kOk);
  ASSERT_EQ(lib_->PopMatrix(&object), CLib3D::kOk);
  EXPECT_EQ(lib_->StackDepth(kObject), 0);
  EXPECT_TRUE(SameBits(Top(kObject), Numbered()));
  EXPECT_EQ(lib_->StackDepth(kViewer), 0);
  EXPECT_EQ(lib_->StackDepth(kProjection), 0);
}

TEST_F(Lib3DTransformTest, PushAtTheTopAndPopAtTheBottomFail) {
  SLong viewer = kViewer;
  for (int i = 0; i < Lib3D::kStackDepth - 1; ++i)
    ASSERT_EQ(lib_->PushMatrix(&viewer), CLib3D::kOk) << "push " << i;
  ASSERT_EQ(lib_->StackDepth(kViewer), 127);
  Load(kViewer, Numbered());
  EXPECT_EQ(lib_->PushMatrix(&viewer), CLib3D::kFail);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kFail);
  EXPECT_EQ(lib_->StackDepth(kViewer), 127);
  EXPECT_TRUE(SameBits(Top(kViewer), Numbered()));

  for (int i = 0; i < Lib3D::kStackDepth - 1; ++i)
    ASSERT_EQ(lib_->PopMatrix(&viewer), CLib3D::kOk) << "pop " << i;
  EXPECT_EQ(lib_->PopMatrix(&viewer), CLib3D::kFail);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kFail);
  EXPECT_EQ(lib_->StackDepth(kViewer), 0);
  EXPECT_EQ(lib_->PopMatrix(&viewer), CLib3D::kFail);
  EXPECT_EQ(lib_->StackDepth(kViewer), 0);
}

// A selector other than 0-2 is refused by every stack slot, and nothing is read through it as
// a caller's matrix (those have their own operations). Push, pop and the other operations put
// kInvalidArg in the last error; load and get leave it.
TEST_F(Lib3DTransformTest, UnknownSelectorsAreRefusedByEveryStackSlot) {
  struct Slot {
    const char* name;
    bool setsLastError;
    std::function<SLong(const SLong*)> call;
  };
  float point[3] = {1.0f, 2.0f, 3.0f};
  Matrix scratch = Numbered();
  const float vec[3] = {2.0f, 3.0f, 4.0f};
  const float factor = 2.0f;
  const SLong axis = 0;
  const std::vector<Slot> slots = {
      {"PushMatrix", true, [&](const SLong* s) { return lib_->PushMatrix(s); }},
      {"PopMatrix", true, [&](const SLong* s) { return lib_->PopMatrix(s); }},
      {"LoadMatrix", false, [&](const SLong* s) { return lib_->LoadMatrix(s, &scratch.m[0][0]); }},
      {"GetMatrix", false, [&](const SLong* s) { return lib_->GetMatrix(s, &scratch.m[0][0]); }},
      {"LoadIdentity", true, [&](const SLong* s) { return lib_->LoadIdentity(s); }},
      {"Rotate", true, [&](const SLong* s) { return lib_->Rotate(s, &axis, &kQuarterTurn); }},
      {"Scale", true, [&](const SLong* s) { return lib_->Scale(s, vec); }},
      {"ScaleUniform", true, [&](const SLong* s) { return lib_->ScaleUniform(s, &factor); }},
      {"Translate", true, [&](const SLong* s) { return lib_->Translate(s, vec); }},
      {"TranslatePost", true, [&](const SLong* s) { return lib_->TranslatePost(s, vec); }},
      {"TransformPoint", true, [&](const SLong* s) { return lib_->TransformPoint(s, point); }},
  };
  // Push once on each stack first, so that a pop would show.
  for (SLong s : {kProjection, kViewer, kObject}) {
    Load(s, Numbered());
    ASSERT_EQ(lib_->PushMatrix(&s), CLib3D::kOk);
  }
  const int builds = lib_->ClipMatrixBuilds();
  CodeOf(0, 0, 5);  // caches clean
  const int cleanBuilds = lib_->ClipMatrixBuilds();
  EXPECT_EQ(cleanBuilds, builds + 1);

  for (const SLong selector : {3, -1, 0x3F800000}) {  // the last: the bits of 1.0f
    for (const Slot& slot : slots) {
      const std::string what = std::string(slot.name) + " with " + std::to_string(selector);
      lib3d::g_lastError = 12345;
      EXPECT_EQ(slot.call(&selector), CLib3D::kInvalidArg) << what;
      EXPECT_EQ(lib3d::g_lastError, slot.setsLastError ? CLib3D::kInvalidArg : 12345) << what;
      for (SLong s : {kProjection, kViewer, kObject}) {
        EXPECT_EQ(lib_->StackDepth(s), 1) << what;
        EXPECT_TRUE(SameBits(lib_->StackTop(s), Numbered())) << what;
      }
    }
  }
  EXPECT_EQ(point[0], 1.0f);
  EXPECT_EQ(point[1], 2.0f);
  EXPECT_EQ(point[2], 3.0f);
  EXPECT_TRUE(SameBits(scratch, Numbered()));
  // Nothing marked the caches dirty.
  CodeOf(0, 0, 5);
  EXPECT_EQ(lib_->ClipMatrixBuilds(), cleanBuilds);
}

// ---- the projection ----

TEST_F(Lib3DTransformTest, ProjectionMapsNearToZeroAndFarJustShortOfOne) {
  const UWord fov = kRightAngleView;
  const float nearZ = 1.0f;
  const float farZ = 1000.0f;
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
  const Matrix p = Top(kProjection);
  EXPECT_NEAR(p.m[2][2], 1.0005937f, 1e-6f);
  EXPECT_NEAR(p.m[3][2], -1.0005937f, 1e-6f);
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_EQ(p.m[3][3], 0.0f);
  EXPECT_NEAR(p.m[0][0], 1.0f, 1e-6f);  // cot 45 degrees
  EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);  // times the aspect (1 without a mode)
  EXPECT_EQ(p.m[2][0], 0.0f);
  EXPECT_EQ(p.m[2][1], 0.0f);
  EXPECT_NEAR(lib_->FarClipZ(), 999.593f, 1e-3f);
  EXPECT_EQ(lib_->NearClipZ(), 0.0f);
  EXPECT_EQ(lib_->NearClip(), 1.0f);
  EXPECT_EQ(lib_->FarClip(), 1000.0f);
  EXPECT_FLOAT_EQ(lib3d::g_zScale, 1.0f / 1000.0f);
  // Depth over w: 0 at near, 0.99959308 at far.
  EXPECT_NEAR((1.0f * p.m[2][2] + p.m[3][2]) / 1.0f, 0.0f, 1e-6f);
  EXPECT_NEAR((1000.0f * p.m[2][2] + p.m[3][2]) / 1000.0f, 0.99959308f, 1e-6f);
}

TEST_F(Lib3DTransformTest, TheFieldOfViewIsHorizontalAndTheAspectScalesY) {
  const UWord fov = 21845;  // 120 degrees: half 60, cot = 1/sqrt(3)
  const float aspect = 4.0f / 3.0f;
  const float nearZ = 2.0f;
  const float farZ = 500.0f;
  ASSERT_EQ(lib_->SetViewerTarget(&fov, &aspect, &nearZ, &farZ, 0), CLib3D::kOk);
  const Matrix p = Top(kProjection);
  EXPECT_NEAR(p.m[0][0], 1.0f / std::sqrt(3.0f), 1e-4f);
  EXPECT_NEAR(p.m[1][1], p.m[0][0] * aspect, 1e-6f);
  EXPECT_EQ(lib_->NearClip(), 2.0f);
  EXPECT_EQ(lib_->FarClip(), 500.0f);
}

TEST_F(Lib3DTransformTest, AFieldOfViewOfZeroIsRefusedAndTheProjectionKept) {
  StandardView();
  const Matrix kept = Top(kProjection);
  const float keptScale = lib3d::g_zScale;
  for (const UWord fov : {UWord{0}, UWord{1}}) {  // both have a half angle of 0
    const float nearZ = 5.0f;
    const float farZ = 50.0f;
    const float aspect = 2.0f;
    lib3d::g_lastError = 0;
    EXPECT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kInvalidArg) << fov;
    EXPECT_EQ(lib3d::g_lastError, CLib3D::kInvalidArg);
    EXPECT_EQ(lib_->SetViewerTarget(&fov, &aspect, &nearZ, &farZ, 0), CLib3D::kInvalidArg);
    EXPECT_TRUE(SameBits(Top(kProjection), kept)) << fov;
    EXPECT_EQ(lib_->NearClip(), 1.0f);
    EXPECT_EQ(lib_->FarClip(), 1000.0f);
    EXPECT_EQ(lib3d::g_zScale, keptScale);
  }
}

TEST_F(Lib3DTransformTest, AnAdjustedProjectionIsPostMultipliedByTheAdjustment) {
  // The environment-cube drawer's adjustment: here a quarter turn about y.
  const Matrix adjust = render::MatrixRotationY(1.5707964f);
  g_projectionAdjust = adjust;
  g_projectionNoAdjust = 0;
  StandardView();
  const Matrix adjusted = Top(kProjection);
  g_projectionNoAdjust = 1;
  StandardView();
  const Matrix plain = Top(kProjection);
  ExpectNear(adjusted, render::MatrixMultiply(plain, adjust), 1e-6f, "adjusted");
  g_projectionAdjust = Matrix{};
}

// The tiles of a tiled screenshot: n x n off-centre windows that together make the whole view.
// Each tile's window on the view plane (x/z, y/z) comes from its projection; the windows lie
// inside the whole view, do not overlap and add up to its area, and every sample point of the
// view lies in exactly one tile.
TEST_F(Lib3DTransformTest, TheTilesOfATiledScreenshotCoverTheWholeView) {
  constexpr float kAspect = 4.0f / 3.0f;
  constexpr SLong kTiles = 3;
  StandardView(kAspect);
  const Matrix whole = Top(kProjection);
  const float halfX = 1.0f / whole.m[0][0];
  const float halfY = 1.0f / whole.m[1][1];

  struct Window {
    float left, right, bottom, top;
  };
  std::vector<Window> windows;
  std::vector<Matrix> projections;
  lib3d::g_screenshotTiles = kTiles;
  lib3d::g_grabStarted = true;
  for (SLong t = 0; t < kTiles * kTiles; ++t) {
    lib3d::g_tileCounter = t;
    StandardView(kAspect);
    const Matrix p = Top(kProjection);
    projections.push_back(p);
    // x_ndc = (x/z) P00 + P20 runs from -1 to 1 across the tile.
    windows.push_back({(-1.0f - p.m[2][0]) / p.m[0][0], (1.0f - p.m[2][0]) / p.m[0][0],
                       (-1.0f - p.m[2][1]) / p.m[1][1], (1.0f - p.m[2][1]) / p.m[1][1]});
  }
  constexpr float kEps = 1e-5f;
  float area = 0.0f;
  for (size_t i = 0; i < windows.size(); ++i) {
    const Window& w = windows[i];
    EXPECT_GE(w.left, -halfX - kEps) << "tile " << i;
    EXPECT_LE(w.right, halfX + kEps) << "tile " << i;
    EXPECT_GE(w.bottom, -halfY - kEps) << "tile " << i;
    EXPECT_LE(w.top, halfY + kEps) << "tile " << i;
    EXPECT_NEAR(w.right - w.left, 2.0f * halfX / kTiles, kEps);
    EXPECT_NEAR(w.top - w.bottom, 2.0f * halfY / kTiles, kEps);
    area += (w.right - w.left) * (w.top - w.bottom);
    for (size_t j = 0; j < i; ++j) {
      const Window& o = windows[j];
      const float dx = std::min(w.right, o.right) - std::max(w.left, o.left);
      const float dy = std::min(w.top, o.top) - std::max(w.bottom, o.bottom);
      EXPECT_FALSE(dx > kEps && dy > kEps) << "tiles " << i << " and " << j << " overlap";
    }
  }
  EXPECT_NEAR(area, 4.0f * halfX * halfY, 1e-4f);

  // Sample points across the whole view at depth 50 (off the tile edges): inside the untiled
  // view, and inside exactly one tile by the library's own clip codes.
  constexpr int kSamples = 12;
  constexpr float kDepth = 50.0f;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      const float fx = -1.0f + (2.0f * static_cast<float>(i) + 1.0f) / kSamples;
      const float fy = -1.0f + (2.0f * static_cast<float>(j) + 1.0f) / kSamples;
      const float x = fx * halfX * kDepth;
      const float y = fy * halfY * kDepth;
      int inside = 0;
      for (const Matrix& p : projections) {
        Load(kProjection, p);
        if (CodeOf(x, y, kDepth) == 0) ++inside;
      }
      EXPECT_EQ(inside, 1) << "sample " << i << ", " << j;
    }
  }

  // Without a started grab, or with the counter run out, the view is whole again.
  lib3d::g_tileCounter = -1;
  StandardView(kAspect);
  EXPECT_TRUE(SameBits(Top(kProjection), whole));
  lib3d::g_tileCounter = 4;
  lib3d::g_grabStarted = false;
  StandardView(kAspect);
  EXPECT_TRUE(SameBits(Top(kProjection), whole));
}

// ---- clip codes and spheres ----

TEST_F(Lib3DTransformTest, ClipCodesNameThePlanesAPointIsOutside) {
  StandardView();  // 90 degrees, aspect 1: |x| and |y| up to z are inside
  struct Case {
    float x, y, z;
    SLong code;
  };
  const Case cases[] = {
      {0, 0, 5, 0},
      {0, 0, 1.0f - 0.001f, 32},  // just nearer than near
      {0, 0, 1.0f, 0},            // exactly at near: inside
      {0, 0, 1000.0f, 0},         // exactly at far
      {0, 0, 1000.5f, 16},
      {10.5f, 0, 10, 1},
      {-10.5f, 0, 10, 2},
      {0, 10.5f, 10, 4},
      {0, -10.5f, 10, 8},
      {-20, -20, 0.5f, 32 | 2 | 8},
      {3000, 3000, 2000, 16 | 1 | 4},
      {0, 0, -5, 32},  // behind the eye: only near (x, y inside |w|)
  };
  std::vector<float> plain;
  std::vector<ShapeVertex> shaped(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(CodeOf(c.x, c.y, c.z), c.code) << "case " << i;
    plain.insert(plain.end(), {c.x, c.y, c.z});
    ShapeVertex v{};
    v.x = c.x;
    v.y = c.y;
    v.z = c.z;
    v.w = 12345.0f;  // not read
    v.tag = static_cast<SWord>(i);
    shaped[i] = v;
  }
  // Whole arrays: the plain 3-vectors and the 46-byte shape records.
  std::vector<SLong> fromPlain(std::size(cases), -1);
  std::vector<SLong> fromShaped(std::size(cases), -1);
  ASSERT_EQ(
      lib_->ClipCodesVec(plain.data(), static_cast<SLong>(std::size(cases)), fromPlain.data()),
      CLib3D::kOk);
  ASSERT_EQ(lib_->ClipCodes(shaped.data(), static_cast<SLong>(std::size(cases)), fromShaped.data()),
            CLib3D::kOk);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(fromPlain[i], cases[i].code) << "case " << i;
    EXPECT_EQ(fromShaped[i], cases[i].code) << "case " << i;
  }
}

TEST_F(Lib3DTransformTest, ClipCodesFollowTheObjectAndViewerTransforms) {
  StandardView();
  // The viewer sits 100 along z (the viewer matrix takes world to view: minus its place) and the
  // object is moved 100 along x.
  SLong viewer = kViewer;
  SLong object = kObject;
  const float back[3] = {0.0f, 0.0f, -100.0f};
  const float aside[3] = {100.0f, 0.0f, 0.0f};
  ASSERT_EQ(lib_->Translate(&viewer, back), CLib3D::kOk);
  ASSERT_EQ(lib_->Translate(&object, aside), CLib3D::kOk);
  // Object (-100, 0, 105) is world (0, 0, 105), view (0, 0, 5).
  EXPECT_EQ(CodeOf(-100.0f, 0.0f, 105.0f), 0);
  EXPECT_EQ(CodeOf(-100.0f, 0.0f, 100.5f), 32);
  EXPECT_EQ(CodeOf(0.0f, 0.0f, 105.0f), 1);  // view x 100 at depth 5
}

TEST_F(Lib3DTransformTest, SpheresAcrossAPlaneMayBeVisibleAndSpheresBeyondOneAreNot) {
  StandardView();
  // Centre just outside the left plane (x = -10.5 at depth 10): the sphere reaches inside.
  EXPECT_EQ(CodeOf(-10.5f, 0, 10), 2);
  EXPECT_EQ(SphereCodeOf(-10.5f, 0, 10, 1.0f), 0);
  // Wholly left of it.
  EXPECT_EQ(SphereCodeOf(-20.0f, 0, 10, 1.0f), 2);
  // Wholly beyond far.
  const SLong far = SphereCodeOf(0, 0, 1100.0f, 10.0f);
  EXPECT_NE(far & 16, 0);
  // Across far: may be visible.
  EXPECT_EQ(SphereCodeOf(0, 0, 1005.0f, 10.0f), 0);
  // Wholly nearer than near (behind the eye too).
  EXPECT_EQ(SphereCodeOf(0, 0, -50.0f, 5.0f) & 32, 32);
  // Inside.
  EXPECT_EQ(SphereCodeOf(0, 0, 50.0f, 1.0f), 0);

  // The same spheres in one call.
  const float centres[] = {-10.5f, 0, 10, -20, 0, 10, 0, 0, 1100, 0, 0, 50};
  const float radii[] = {1.0f, 1.0f, 10.0f, 1.0f};
  SLong codes[4] = {-1, -1, -1, -1};
  ASSERT_EQ(lib_->SpheresVisible(centres, radii, 4, codes), CLib3D::kOk);
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[1], 2);
  EXPECT_EQ(codes[2], far);
  EXPECT_EQ(codes[3], 0);
}

TEST_F(Lib3DTransformTest, TheObjectScaleGrowsTheSphere) {
  StandardView();
  EXPECT_EQ(SphereCodeOf(-2.0f, 0, 1.0f, 0.05f), 2);  // view (-20, 0, 10), radius 0.5
  SLong object = kObject;
  const float ten = 10.0f;
  ASSERT_EQ(lib_->ScaleUniform(&object, &ten), CLib3D::kOk);
  EXPECT_EQ(SphereCodeOf(-2.0f, 0, 1.0f, 1.0f), 0);  // radius 10 reaches across x = -10
}

// ---- the clip matrix cache ----

TEST_F(Lib3DTransformTest, TheClipMatrixIsRebuiltOncePerChange) {
  StandardView();
  const ShapeVertex points[3] = {};
  SLong codes[3];
  auto queries = [&] {
    for (int i = 0; i < 5; ++i) {
      lib_->ClipCodes(points, 3, codes);
      SLong code;
      const float c[3] = {0, 0, 5};
      lib_->SphereVisible(c, 1.0f, &code);
      lib_->ClipCodesVec(c, 1, &code);
    }
  };
  queries();
  int builds = lib_->ClipMatrixBuilds();
  queries();
  EXPECT_EQ(lib_->ClipMatrixBuilds(), builds) << "no change, no rebuild";

  SLong object = kObject;
  SLong viewer = kViewer;
  const float v[3] = {1, 2, 3};
  const float two = 2.0f;
  const SLong axis = 1;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"Translate", [&] { lib_->Translate(&object, v); }},
      {"TranslatePost", [&] { lib_->TranslatePost(&viewer, v); }},
      {"Rotate", [&] { lib_->Rotate(&object, &axis, &kQuarterTurn); }},
      {"Scale", [&] { lib_->Scale(&object, v); }},
      {"ScaleUniform", [&] { lib_->ScaleUniform(&viewer, &two); }},
      {"LoadIdentity", [&] { lib_->LoadIdentity(&object); }},
      {"LoadMatrix", [&] { Load(kViewer, render::MatrixTranslation(0, 0, 5)); }},
      {"Push and pop",
       [&] {
         lib_->PushMatrix(&object);
         lib_->Translate(&object, v);
         lib_->PopMatrix(&object);
       }},
      {"SetViewer", [&] { StandardView(); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    queries();
    EXPECT_EQ(lib_->ClipMatrixBuilds(), builds + 1) << name;
    builds = lib_->ClipMatrixBuilds();
  }

  // The depth range is read directly: no rebuild.
  lib_->SetNearZ(2.0f);
  lib_->SetFarZ(20.0f);
  lib_->ResetDepthRange();
  queries();
  EXPECT_EQ(lib_->ClipMatrixBuilds(), builds);
}

TEST_F(Lib3DTransformTest, TheClipMatrixIsObjectTimesViewerTimesProjection) {
  StandardView(1.25f);
  const Matrix object = FromRows({0.5f, 0.1f, 0, 0, 0, 2, 0, 0, 0.3f, 0, 1, 0, 7, -3, 4, 1});
  const Matrix viewer = FromRows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 20, 30, 1});
  Load(kObject, object);
  Load(kViewer, viewer);
  const Matrix projection = Top(kProjection);
  CodeOf(0, 0, 0);
  const Matrix expected =
      render::MatrixMultiply(render::MatrixMultiply(object, viewer), projection);
  ExpectNear(lib_->ClipMatrix(), expected, 1e-4f, "with the plain-projection shortcut");

  // The full product (tile count set) gives the same matrix.
  lib3d::g_screenshotTiles = 0;
  Load(kObject, object);
  CodeOf(0, 0, 0);
  ExpectNear(lib_->ClipMatrix(), expected, 1e-4f, "full product");

  // The fourth column of object x viewer is forced to (0, 0, 0, 1).
  Load(kObject, FromRows({1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0.5f, 0, 0, 0, 2}));
  Load(kViewer, render::IdentityMatrix());
  CodeOf(0, 0, 0);
  const Matrix& ov = lib_->ObjectViewer();
  EXPECT_EQ(ov.m[0][3], 0.0f);
  EXPECT_EQ(ov.m[1][3], 0.0f);
  EXPECT_EQ(ov.m[2][3], 0.0f);
  EXPECT_EQ(ov.m[3][3], 1.0f);
}

// A projection that is not the plain one (here the cube drawer's adjustment) takes the full
// product even while no tile count was given: the shortcut would drop its other terms.
TEST_F(Lib3DTransformTest, AnAdjustedProjectionTakesTheFullProduct) {
  ASSERT_LT(lib3d::g_screenshotTiles, 0);
  g_projectionAdjust = render::MatrixRotationY(1.5707964f);
  g_projectionNoAdjust = 0;
  StandardView();
  g_projectionNoAdjust = 1;
  g_projectionAdjust = Matrix{};
  const Matrix object = render::MatrixTranslation(1, 2, 3);
  Load(kObject, object);
  CodeOf(0, 0, 0);
  ExpectNear(lib_->ClipMatrix(), render::MatrixMultiply(object, Top(kProjection)), 1e-5f,
             "adjusted");
}

// ---- depth range ----

TEST_F(Lib3DTransformTest, NearAndFarMoveTheClipPlanesAndResetRestoresThem) {
  StandardView();
  const Matrix p = Top(kProjection);
  const float farZ = lib_->FarClipZ();
  EXPECT_EQ(lib_->SetNearZ(2.0f), CLib3D::kOk);
  EXPECT_EQ(lib_->NearClip(), 2.0f);
  EXPECT_EQ(lib_->NearClipZ(), 2.0f * p.m[2][2] + p.m[3][2]);
  EXPECT_EQ(CodeOf(0, 0, 1.5f), 32);
  EXPECT_EQ(lib_->SetFarZ(100.0f), CLib3D::kOk);
  EXPECT_EQ(lib_->FarClip(), 100.0f);
  EXPECT_EQ(lib_->FarClipZ(), 100.0f * p.m[2][2] + p.m[3][2]);
  EXPECT_EQ(CodeOf(0, 0, 101.0f), 16);

  lib_->ResetDepthRange();
  EXPECT_EQ(lib_->NearClip(), 1.0f);
  EXPECT_EQ(lib_->FarClip(), 1000.0f);
  EXPECT_EQ(lib_->NearClipZ(), 0.0f);
  EXPECT_EQ(lib_->FarClipZ(), farZ);
  EXPECT_EQ(CodeOf(0, 0, 1.5f), 0);
  EXPECT_EQ(CodeOf(0, 0, 101.0f), 0);
}

// ---- frustum corners ----

TEST_F(Lib3DTransformTest, FrustumCornersComeBackInObjectCoordinates) {
  StandardView();  // P00 = P11 = 1, near 1, far 1000
  Load(kObject, render::MatrixTranslation(100, 200, 300));
  SLong corners[24];
  ASSERT_EQ(lib_->ComputeObjectToView(corners), CLib3D::kOk);
  // View corners (sx d, sy d, d) minus the object's offset.
  const SLong expected[24] = {-101, -199, -299, -99,   -199,  -299,  -99,   -201,
                              -299, -101, -201, -299,  -1100, 800,   700,   900,
                              800,  700,  900,  -1200, 700,   -1100, -1200, 700};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(corners[i], expected[i]) << "value " << i;
}

TEST_F(Lib3DTransformTest, FrustumCornersMapBackOntoTheViewCorners) {
  const UWord fov = 12000;
  const float aspect = 1.5f;
  const float nearZ = 10.0f;
  const float farZ = 5000.0f;
  ASSERT_EQ(lib_->SetViewerTarget(&fov, &aspect, &nearZ, &farZ, 0), CLib3D::kOk);
  SLong object = kObject;
  SLong viewer = kViewer;
  const SLong y = 1;
  const SLong z = 2;
  const UWord turn = 5000;
  const float three = 3.0f;
  const float place[3] = {40.0f, -70.0f, 900.0f};
  const float eye[3] = {-15.0f, 25.0f, -400.0f};
  lib_->Rotate(&object, &y, &turn);
  lib_->ScaleUniform(&object, &three);
  lib_->Translate(&object, place);
  lib_->Rotate(&viewer, &z, &turn);
  lib_->Translate(&viewer, eye);
  SLong corners[24];
  ASSERT_EQ(lib_->ComputeObjectToView(corners), CLib3D::kOk);

  const Matrix ov = render::MatrixMultiply(Top(kObject), Top(kViewer));
  const Matrix p = Top(kProjection);
  const float signs[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int k = 0; k < 8; ++k) {
    const float d = k < 4 ? nearZ : farZ;
    const gfx::D3DVECTOR view = {signs[k % 4][0] * d / p.m[0][0], signs[k % 4][1] * d / p.m[1][1],
                                 d};
    const gfx::D3DVECTOR back = render::TransformCoord(
        {static_cast<float>(corners[3 * k]), static_cast<float>(corners[3 * k + 1]),
         static_cast<float>(corners[3 * k + 2])},
        ov);
    // Rounding to whole object units moves a corner by at most half a unit per axis: 3 x 0.87
    // view units after the scale of 3.
    EXPECT_NEAR(back.x, view.x, 2.7f) << "corner " << k;
    EXPECT_NEAR(back.y, view.y, 2.7f) << "corner " << k;
    EXPECT_NEAR(back.z, view.z, 2.7f) << "corner " << k;
  }
}

// ---- fog table ----

TEST_F(Lib3DTransformTest, FogTableRampsFromStartToEnd) {
  lib_->BuildFogTable(0.5f, 1.0f);
  for (int i = 0; i < 511; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 255) << "entry " << i;
  EXPECT_EQ(lib3d::g_fogTable[511], 255);  // d = 0.5, the ramp's start
  EXPECT_EQ(lib3d::g_fogTable[767], 127);  // d = 0.75: 127.5 truncated
  EXPECT_EQ(lib3d::g_fogTable[1023], 0);
  for (int i = 512; i < 1024; ++i)
    EXPECT_LE(lib3d::g_fogTable[i], lib3d::g_fogTable[i - 1]) << "entry " << i;

  // The start-up table: no fog anywhere.
  lib_->BuildFogTable(1.9f, 2.0f);
  for (int i = 0; i < lib3d::kFogTableSize; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 255);
}

TEST_F(Lib3DTransformTest, FogTableWithEqualEndsIsAStep) {
  lib_->BuildFogTable(0.5f, 0.5f);
  for (int i = 0; i < 511; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 255) << "entry " << i;
  for (int i = 511; i < 1024; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 0) << "entry " << i;

  // Ends the wrong way round step at the start too.
  lib_->BuildFogTable(0.25f, 0.125f);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 255) << "entry " << i;
  for (int i = 255; i < 1024; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 0) << "entry " << i;
}

// Without an open scene SetViewer leaves the fog alone.
TEST_F(Lib3DTransformTest, SetViewerOutsideASceneLeavesTheFogTable) {
  lib_->BuildFogTable(1.9f, 2.0f);
  const float start = 0.1f;
  const float end = 0.2f;
  lib_->SetDepthScales(&start, &end);
  StandardView();
  for (int i = 0; i < lib3d::kFogTableSize; ++i) ASSERT_EQ(lib3d::g_fogTable[i], 255);
}

}  // namespace
}  // namespace lib3d_transform_test
