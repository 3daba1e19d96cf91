// The 3D library's primitives without a device: the screen direction of a pair of points, and
// the clipping of a line's ends onto the view volume's planes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "render/lib3d_object.h"
#include "render/renderer.h"

namespace lib3d_primitives_test {
namespace {

class PrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib3d::ResetSharedForTests();
    lib_ = static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
    ASSERT_NE(lib_, nullptr);
    for (SLong stack = 0; stack < 3; ++stack) lib_->LoadIdentity(&stack);
  }
  void TearDown() override {
    if (lib_ != nullptr) lib_->Release();
    lib3d::ResetSharedForTests();
  }

  void LoadTranslation(SLong stack, float x, float y, float z) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    ASSERT_EQ(lib_->LoadMatrix(&stack, m), CLib3D::kOk);
  }

  // Near 1, far 1000, a quarter turn of view.
  void SetViewer() {
    const UWord fieldOfView = 16384;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    ASSERT_EQ(lib_->SetViewer(&fieldOfView, &nearZ, &farZ, 0), CLib3D::kOk);
  }

  Lib3D* lib_ = nullptr;
};

TEST_F(PrimitivesTest, ScreenDirectionOfTwoPointsOnOneScreenPositionIsZeroAndGivesTheViewPoint) {
  // The second point goes through the object translation and then the viewer matrix: object
  // (1, 2, 3) + (1, 2, 5) = (2, 4, 8), viewer identity. (1, 2, 4) lies on the same ray.
  LoadTranslation(2, 1.0f, 2.0f, 5.0f);
  const float first[3] = {1.0f, 2.0f, 4.0f};
  const float second[3] = {1.0f, 2.0f, 3.0f};
  const float length = 10.0f;
  float dx = -1.0f;
  float dy = -1.0f;
  float view[3] = {};
  EXPECT_EQ(lib_->ScreenDirection(first, second, &length, &dx, &dy, view), CLib3D::kOk);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
  EXPECT_FLOAT_EQ(view[0], 2.0f);
  EXPECT_FLOAT_EQ(view[1], 4.0f);
  EXPECT_FLOAT_EQ(view[2], 8.0f);
}

TEST_F(PrimitivesTest, ScreenDirectionIsAnOffsetOfTheLengthAtRightAnglesToTheLine) {
  struct Case {
    float first[3];
    float second[3];  // object space; object and viewer tops below
    float objectZ;
    float viewerX;
  };
  const Case cases[] = {
      {{0, 0, 10}, {5, 0, 0}, 10, 0},  // a horizontal line on the screen
      {{0, 0, 10}, {0, 5, 0}, 10, 0},  // a vertical one
      {{1, 1, 4}, {3, -2, 0}, 8, 0},   // slanted
      {{0, 0, 10}, {0, 0, 0}, 10, 3},  // the viewer moves the second point
  };
  for (const Case& c : cases) {
    LoadTranslation(2, 0.0f, 0.0f, c.objectZ);
    LoadTranslation(1, c.viewerX, 0.0f, 0.0f);
    const float length = 6.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float view[3] = {};
    lib_->ScreenDirection(c.first, c.second, &length, &dx, &dy, view);
    EXPECT_FLOAT_EQ(view[0], c.second[0] + c.viewerX);
    EXPECT_FLOAT_EQ(view[2], c.second[2] + c.objectZ);
    const float sx = c.first[0] / c.first[2] - view[0] / view[2];
    const float sy = c.first[1] / c.first[2] - view[1] / view[2];
    EXPECT_NEAR(std::hypot(dx, dy), 6.0f, 1e-4f) << c.second[0];
    EXPECT_NEAR(dx * sx + dy * sy, 0.0f, 1e-4f) << "not at right angles";
  }
}

TEST_F(PrimitivesTest, ScreenDirectionTurnsAHorizontalLineIntoAVerticalOffset) {
  // X = 0 - 0.5 (the second point is right of the first): atan2(-0.5, 0) - pi/2 = -pi.
  LoadTranslation(2, 0.0f, 0.0f, 10.0f);
  const float first[3] = {0, 0, 10};
  const float second[3] = {5, 0, 0};
  const float length = 6.0f;
  float dx = 1.0f;
  float dy = 1.0f;
  float view[3] = {};
  lib_->ScreenDirection(first, second, &length, &dx, &dy, view);
  EXPECT_NEAR(dx, 0.0f, 1e-5f);
  EXPECT_NEAR(dy, -6.0f, 1e-5f);
}

// Before any display mode there is no Renderer: the primitives that write into its lists draw
// nothing and succeed, as polygons do.
TEST_F(PrimitivesTest, PrimitivesWithoutARendererDrawNothingAndSucceed) {
  ASSERT_EQ(TheRenderer(), nullptr);
  SetViewer();
  // A polygon opened and closed makes the frame arena that lines and points take records from.
  const SLong three = 3;
  PolyVertex* poly = lib_->BeginPolyNoMat(&three);
  ASSERT_NE(poly, nullptr);
  for (int i = 0; i < 3; ++i) {
    std::memset(static_cast<void*>(&poly[i]), 0, sizeof poly[i]);
    poly[i].x = static_cast<float>(i);
    poly[i].y = static_cast<float>(i % 2);
    poly[i].z = 10.0f;
  }
  EXPECT_EQ(lib_->EndPoly(), CLib3D::kOk);
  ASSERT_NE(lib_->Arena(), nullptr);

  Material plain;
  plain.flags = Material::kUntextured;
  plain.colourIndex = 7;
  plain.colourWord = static_cast<UWord>(Material::kPaletteColour | 7);
  ShapeVertex a{};
  ShapeVertex b{};
  a.z = 10.0f;
  b.x = 1.0f;
  b.z = 10.0f;
  a.w = b.w = 1.0f;
  EXPECT_EQ(lib_->DrawLine(&plain, &a, &b), CLib3D::kOk);
  EXPECT_EQ(lib_->DrawLine2D(&plain, &a, &b), CLib3D::kOk);
  PolyVertex point;
  std::memset(static_cast<void*>(&point), 0, sizeof point);
  point.z = 10.0f;
  point.nx = 1.0f;
  EXPECT_EQ(lib_->DrawPoint(&plain, &point, 0), CLib3D::kOk);
  EXPECT_EQ(lib_->DrawPoint2D(&plain, &point, 0), CLib3D::kOk);
  const float from[3] = {0, 0, 10};
  const float to[3] = {0, 1, 10};
  const float width = 1.0f;
  EXPECT_EQ(lib_->DrawTrail(&plain, from, to, &width, 0, 0, 1, 1), CLib3D::kOk);
  EXPECT_EQ(lib_->DrawTriangleTable(0x102030, 200), CLib3D::kOk);
  EXPECT_EQ(TheRenderer(), nullptr);
}

// A clip-space end of a line: x, y, w (z follows the projection).
struct End {
  float x, y, w;
};

struct SegmentCase {
  const char* name;
  End a, b;
  bool kept;
  End aAfter, bAfter;
};

void PrintTo(const SegmentCase& c, std::ostream* os) {
  *os << c.name;
}

class ClipSegmentTest : public PrimitivesTest, public ::testing::WithParamInterface<SegmentCase> {
 protected:
  PolyVertex Vertex(const End& e) {
    PolyVertex v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.x = e.x;
    v.y = e.y;
    v.w = e.w;
    const gfx::D3DMATRIX& p = lib_->StackTop(0);
    v.z = e.w * p.m[2][2] + p.m[3][2];
    v.code = lib_->ClipCode(v.x, v.y, v.z, v.w);
    return v;
  }
};

TEST_P(ClipSegmentTest, MovesTheOutsideEndsOntoThePlanes) {
  SetViewer();
  const SegmentCase& c = GetParam();
  PolyVertex a = Vertex(c.a);
  PolyVertex b = Vertex(c.b);
  ASSERT_NE(a.code | b.code, 0);
  ASSERT_EQ(a.code & b.code, 0);
  EXPECT_EQ(lib_->ClipSegment(a, b), c.kept);
  if (!c.kept) return;
  EXPECT_NEAR(a.x, c.aAfter.x, 1e-3f);
  EXPECT_NEAR(a.y, c.aAfter.y, 1e-3f);
  EXPECT_NEAR(a.w, c.aAfter.w, 1e-3f);
  EXPECT_NEAR(b.x, c.bAfter.x, 1e-3f);
  EXPECT_NEAR(b.y, c.bAfter.y, 1e-3f);
  EXPECT_NEAR(b.w, c.bAfter.w, 1e-3f);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(b.code, 0);
  if (c.aAfter.w == 1.0f) {
    EXPECT_FLOAT_EQ(a.z, lib_->NearClipZ());
  }
  if (c.bAfter.w == 1000.0f) {
    EXPECT_FLOAT_EQ(b.z, lib_->FarClipZ());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, ClipSegmentTest,
    ::testing::Values(
        // Behind the viewer to 9 ahead: the near end lands at w = near.
        SegmentCase{"near", {0, 0, -1}, {0, 0, 9}, true, {0, 0, 1}, {0, 0, 9}},
        // Moved onto the near plane at x = -2 the end is left of the view (x < -w): the left
        // plane then moves it on to x = -w = -1.5.
        SegmentCase{"near then left", {-4, 0, -1}, {6, 0, 9}, true, {-1.5f, 0, 1.5f}, {6, 0, 9}},
        SegmentCase{"far", {0, 0, 500}, {0, 0, 1500}, true, {0, 0, 500}, {0, 0, 1000}},
        SegmentCase{"right", {20, 0, 10}, {0, 0, 10}, true, {10, 0, 10}, {0, 0, 10}},
        SegmentCase{"left", {0, 4, 10}, {-30, 4, 10}, true, {0, 4, 10}, {-10, 4, 10}},
        SegmentCase{"top", {2, 0, 10}, {2, 20, 10}, true, {2, 0, 10}, {2, 10, 10}},
        SegmentCase{"bottom", {2, -40, 10}, {2, 0, 10}, true, {2, -10, 10}, {2, 0, 10}},
        SegmentCase{"both ends", {-20, 5, 10}, {20, 5, 10}, true, {-10, 5, 10}, {10, 5, 10}},
        // Outside right at one end and top at the other, passing beyond the corner: moved onto
        // the right plane the end is still above the top one, with the other end.
        SegmentCase{"past the corner", {25, 5, 10}, {5, 25, 10}, false, {}, {}}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace lib3d_primitives_test
