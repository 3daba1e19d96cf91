/*
 * Checks the camera record against numbers worked out by hand or reached by a second route through
 * the render math helpers. The tests set a projection and a view, then read back what follows from
 * them: basis vectors, inverse matrices, the frustum planes that the box tests rely on, and the
 * depth range. Projection and view are set in either order, so both kinds of setter must leave the
 * planes up to date. Parameterised tests share tables of points, orientations and field changes.
 * The projection adjustment lives in globals, so the test that writes them restores them through a
 * guard.
 */
#include "render/render_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <ostream>

#include "render/render_math.h"
#include "render/support/matrix_expect.h"

namespace render_camera_test {

using gfx::D3DMATRIX;
using gfx::D3DVECTOR;

using testsupport::ExpectMatrixNear;
using testsupport::ExpectVectorNear;
using testsupport::kPi;

// Puts the renderer's projection adjustment back as the test found it.
class ProjectionAdjustGuard {
 public:
  // Takes copies of both globals, so it has to be constructed before the test writes to either.
  ProjectionAdjustGuard() : flag_(g_projectionNoAdjust), matrix_(g_projectionAdjust) {}
  // Runs however the test's scope is left, so later tests in the same process see the earlier
  // adjustment.
  ~ProjectionAdjustGuard() {
    g_projectionNoAdjust = flag_;
    g_projectionAdjust = matrix_;
  }

 private:
  int flag_;
  D3DMATRIX matrix_;
};

// Compares raw bytes rather than named fields, so a newly added field or padding that stays unset
// is caught as well. The key tests below also rely on a fresh camera being zero.
TEST(RenderCameraTest, ConstructorZeroesEveryField) {
  // Built over dirty memory by default-initialisation, as a member of a larger record would be.
  alignas(RenderCamera) unsigned char buffer[sizeof(RenderCamera)];
  // A nonzero fill makes a skipped byte show up; fresh stack memory might happen to be zero and
  // hide it.
  std::memset(buffer, 0xA5, sizeof buffer);
  // No parentheses after the type: with them, value-initialisation could zero the memory itself
  // for a class without a constructor of its own, and the test would prove nothing.
  RenderCamera* camera = new (buffer) RenderCamera;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(camera);
  for (size_t i = 0; i < sizeof(RenderCamera); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// The angle is the horizontal one: a quarter turn gives an x scale of cot(45 degrees) = 1, and y
// is that times the aspect, 4/3. Depth maps near to 0 and far to 1: at z = 2, 2 x 1.002 - 2.004 =
// 0; at z = 1002, (1004.004 - 2.004) / 1002 = 1.
TEST(RenderCameraTest, PerspectiveOfAQuarterTurnAtFourThirds) {
  RenderCamera camera;
  camera.SetPerspective(kPi / 2, 4.0f / 3.0f, 2.0f, 1002.0f);
  EXPECT_FLOAT_EQ(camera.projection.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(camera.projection.m[1][1], 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(camera.projection.m[2][2], 1002.0f / 1000.0f);
  EXPECT_FLOAT_EQ(camera.projection.m[3][2], -2.0f * 1002.0f / 1000.0f);
  EXPECT_EQ(camera.projection.m[2][3], 1.0f);
  EXPECT_EQ(camera.projection.m[3][3], 0.0f);
  EXPECT_EQ(camera.projection.m[0][1], 0.0f);
  EXPECT_EQ(camera.farDistance, 1002.0f);
  EXPECT_FLOAT_EQ(camera.inverseFar, 1.0f / 1002.0f);
  EXPECT_EQ(camera.nearDistance, 2.0f);
}

// Two cameras get the same view and perspective, and only the flag differs between them. The view
// is set first, so the planes compared at the end are those SetPerspective worked out.
TEST(RenderCameraTest, ProjectionIsAdjustedOnlyWhileTheNoAdjustFlagIsClear) {
  ProjectionAdjustGuard guard;
  RenderCamera plain;
  plain.SetFromAngles(0.0f, 0.0f, 0.0f, {0, 0, 0});
  g_projectionNoAdjust = 1;
  // Set while the flag is still 1, so the plain camera shows that a waiting adjustment is ignored.
  // Scaling y by -1 swaps top and bottom.
  g_projectionAdjust = render::MatrixScaling(1.0f, -1.0f, 1.0f);
  plain.SetPerspective(kPi / 3, 1.5f, 1.0f, 500.0f);

  RenderCamera adjusted;
  adjusted.SetFromAngles(0.0f, 0.0f, 0.0f, {0, 0, 0});
  g_projectionNoAdjust = 0;
  adjusted.SetPerspective(kPi / 3, 1.5f, 1.0f, 500.0f);
  // Zero tolerance: the adjustment has to be multiplied on the right of the unadjusted projection,
  // with no other change.
  ExpectMatrixNear(adjusted.projection,
                   render::MatrixMultiply(plain.projection, g_projectionAdjust), 0.0f);
  EXPECT_NE(adjusted.projection.m[1][1], plain.projection.m[1][1]);
  // The derived fields follow the adjusted projection: up is now clipped at the bottom.
  EXPECT_FLOAT_EQ(adjusted.planes[RenderCamera::kPlaneTop].b,
                  -plain.planes[RenderCamera::kPlaneTop].b);
}

// The fractions apply to the far distance itself, not to the span from near to far: 0.25 x 1000 =
// 250, where the span of 999 would give 250.75. The scale is 1 / (750 - 250). The perspective
// comes first because it supplies the far distance.
TEST(RenderCameraTest, DepthRangeIsAFractionOfTheFarDistance) {
  RenderCamera camera;
  camera.SetPerspective(kPi / 2, 1.0f, 1.0f, 1000.0f);
  camera.SetDepthRange(0.25f, 0.75f);
  EXPECT_FLOAT_EQ(camera.depthRangeStart, 250.0f);
  EXPECT_FLOAT_EQ(camera.depthRangeEnd, 750.0f);
  EXPECT_FLOAT_EQ(camera.depthRangeScale, 1.0f / 500.0f);
}

// An eye away from the origin looking along +z, a square quarter-turn view from 1 to 1000.
RenderCamera KnownCamera(const D3DVECTOR& eye) {
  // With this view the side planes run at 45 degrees, so a point at depth z ahead of the eye is
  // inside them while |x| < z and |y| < z. The plane table and the box tests are built on that.
  RenderCamera camera;
  camera.SetPerspective(kPi / 2, 1.0f, 1.0f, 1000.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, eye);
  return camera;
}

// One bit for each of the six planes, at the position of its PlaneIndex.
constexpr int kAllPlanes = 0x3F;
constexpr int Bit(RenderCamera::PlaneIndex p) {
  return 1 << p;
}

// One point and the exact set of planes that must reject it; an empty set means the point is in
// view.
struct PlaneCase {
  const char* name;
  D3DVECTOR offset;  // from the eye
  int outside;       // planes with the point on their outer side
};

// GoogleTest finds this through the argument's namespace and prints the name on failure instead of
// the raw bytes, so it must stay in the same namespace as PlaneCase.
void PrintTo(const PlaneCase& c, std::ostream* os) {
  *os << c.name;
}

class RenderCameraPlaneTest : public testing::TestWithParam<PlaneCase> {};

// Plane normals point inwards: positive is inside, negative outside. Both checks are strict, so a
// point lying on a plane fails either way and the table has to avoid such points.
TEST_P(RenderCameraPlaneTest, PointIsOutsideExactlyTheExpectedPlanes) {
  const D3DVECTOR eye = {100.0f, 50.0f, -20.0f};
  const RenderCamera camera = KnownCamera(eye);
  const PlaneCase& c = GetParam();
  const D3DVECTOR p = render::Add(eye, c.offset);
  for (int i = 0; i < RenderCamera::kPlaneCount; ++i) {
    const float distance = render::PlaneDotCoord(camera.planes[i], p);
    if (c.outside & (1 << i)) {
      EXPECT_LT(distance, 0.0f) << "plane " << i;
    } else {
      EXPECT_GT(distance, 0.0f) << "plane " << i;
    }
  }
}

// Offsets are from the eye, with near at 1 and far at 1000. The near-corner point has |x| = 9
// under depth 10 and is just inside. The point behind, at depth -10, is outside near and all four
// sides, yet 1010 units inside far. At depth 0.5 only near rejects, since the side planes still
// pass through the eye.
INSTANTIATE_TEST_SUITE_P(
    Points, RenderCameraPlaneTest,
    testing::Values(PlaneCase{"ahead", {0, 0, 10}, 0},
                    PlaneCase{"aheadNearTheCorner", {-9, 9, 10}, 0},
                    PlaneCase{"behind", {0, 0, -10}, kAllPlanes & ~Bit(RenderCamera::kPlaneFar)},
                    PlaneCase{"beforeNear", {0, 0, 0.5f}, Bit(RenderCamera::kPlaneNear)},
                    PlaneCase{"beyondFar", {0, 0, 2000}, Bit(RenderCamera::kPlaneFar)},
                    PlaneCase{"leftOfLeft", {-50, 0, 10}, Bit(RenderCamera::kPlaneLeft)},
                    PlaneCase{"rightOfRight", {50, 0, 10}, Bit(RenderCamera::kPlaneRight)},
                    PlaneCase{"aboveTop", {0, 50, 10}, Bit(RenderCamera::kPlaneTop)},
                    PlaneCase{"belowBottom", {0, -50, 10}, Bit(RenderCamera::kPlaneBottom)}));

TEST(RenderCameraTest, PlanesAreNormalisedWorldDistances) {
  const D3DVECTOR eye = {100.0f, 50.0f, -20.0f};
  const RenderCamera camera = KnownCamera(eye);
  for (const render::Plane& p : camera.planes) {
    EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0f, 1e-6f);
  }
  // Ten units ahead of the eye: 10 - 1 = 9 from near, 1000 - 10 = 990 from far, and 10 / sqrt(2),
  // about 7.07, from the slanted left plane. The eye is off the origin, so planes left in view
  // space would give other distances.
  const D3DVECTOR ahead = {100.0f, 50.0f, -10.0f};
  EXPECT_NEAR(render::PlaneDotCoord(camera.planes[RenderCamera::kPlaneNear], ahead), 9.0f, 1e-3f);
  EXPECT_NEAR(render::PlaneDotCoord(camera.planes[RenderCamera::kPlaneFar], ahead), 990.0f, 1e-2f);
  EXPECT_NEAR(render::PlaneDotCoord(camera.planes[RenderCamera::kPlaneLeft], ahead),
              10.0f / std::sqrt(2.0f), 1e-3f);
}

// Positive yaw turns the view to the left: forward goes from +z to -x and right from +x to +z. The
// two boxes mirror each other in x, so only the one now ahead may pass, which shows that the
// planes turned with the basis.
TEST(RenderCameraTest, YawTurnsTheViewAndItsPlanes) {
  RenderCamera camera;
  camera.SetPerspective(kPi / 2, 1.0f, 1.0f, 1000.0f);
  camera.SetFromAngles(kPi / 2, 0.0f, 0.0f, {0, 0, 0});
  ExpectVectorNear(camera.forward, {-1, 0, 0}, 1e-6f);
  ExpectVectorNear(camera.up, {0, 1, 0}, 1e-6f);
  ExpectVectorNear(camera.right, {0, 0, 1}, 1e-6f);
  EXPECT_TRUE(camera.AxisBoxInFrustum({-12, -1, -1}, {-10, 1, 1}));
  EXPECT_FALSE(camera.AxisBoxInFrustum({10, -1, -1}, {12, 1, 1}));
}

struct AnglesCase {
  float yaw, pitch, roll;
};

void PrintTo(const AnglesCase& c, std::ostream* os) {
  *os << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll;
}

class RenderCameraAnglesTest : public testing::TestWithParam<AnglesCase> {};

// Two routes to one view: angles, and LookAt fed with the basis those angles produced. Feeding the
// up vector back is what carries the roll across, as forward alone does not hold it.
TEST_P(RenderCameraAnglesTest, LookAtAlongTheBasisGivesTheSameView) {
  const AnglesCase& c = GetParam();
  const D3DVECTOR eye = {120.0f, -35.0f, 60.0f};
  RenderCamera fromAngles;
  fromAngles.SetPerspective(kPi / 2, 4.0f / 3.0f, 1.0f, 5000.0f);
  fromAngles.SetFromAngles(c.yaw, c.pitch, c.roll, eye);
  // Yaw turns forward from +z towards -x, pitch raises it; roll leaves it alone.
  ExpectVectorNear(fromAngles.forward,
                   {-std::cos(c.pitch) * std::sin(c.yaw), std::sin(c.pitch),
                    std::cos(c.pitch) * std::cos(c.yaw)},
                   1e-5f);

  RenderCamera lookAt;
  lookAt.SetPerspective(kPi / 2, 4.0f / 3.0f, 1.0f, 5000.0f);
  // The first argument is a direction, not a point to look at; the eye is passed separately.
  lookAt.LookAt(fromAngles.forward, fromAngles.up, eye);
  ExpectMatrixNear(lookAt.view, fromAngles.view, 1e-5f, 1e-3f);
  ExpectVectorNear(lookAt.right, fromAngles.right, 1e-5f);
  EXPECT_EQ(lookAt.position.x, eye.x);
}

// The offset is in world axes, not along the camera's own: the eye ends at (90, -22.5, 460)
// whatever the orientation. A second camera placed there directly supplies the expected view.
TEST_P(RenderCameraAnglesTest, MoveKeepsTheBasis) {
  const AnglesCase& c = GetParam();
  const D3DVECTOR eye = {120.0f, -35.0f, 60.0f};
  const D3DVECTOR offset = {-30.0f, 12.5f, 400.0f};
  RenderCamera moved;
  moved.SetPerspective(kPi / 2, 1.0f, 1.0f, 5000.0f);
  moved.SetFromAngles(c.yaw, c.pitch, c.roll, eye);
  // Copied before the move, to show that the basis vectors come through it unchanged.
  const RenderCamera before = moved;
  moved.Move(offset);

  RenderCamera placed;
  placed.SetPerspective(kPi / 2, 1.0f, 1.0f, 5000.0f);
  placed.SetFromAngles(c.yaw, c.pitch, c.roll, render::Add(eye, offset));
  ExpectVectorNear(moved.position, render::Add(eye, offset), 0.0f);
  ExpectMatrixNear(moved.view, placed.view, 1e-5f, 1e-3f);
  ExpectVectorNear(moved.forward, before.forward, 1e-6f);
  ExpectVectorNear(moved.up, before.up, 1e-6f);
  ExpectVectorNear(moved.right, before.right, 1e-6f);
  // The eye must map to the view's origin, which fails if Move changes the position but not the
  // view matrix.
  ExpectVectorNear(render::TransformCoord(moved.position, moved.view), {0, 0, 0}, 1e-3f);
}

// Multiplies each matrix by its stored inverse, so an inverse left over from an earlier projection
// or view would show. The product of view and projection is compared exactly, which also fixes the
// order: view first, for row vectors.
TEST_P(RenderCameraAnglesTest, DerivedMatricesAreInverses) {
  const AnglesCase& c = GetParam();
  RenderCamera camera;
  camera.SetPerspective(kPi / 3, 4.0f / 3.0f, 1.0f, 5000.0f);
  camera.SetFromAngles(c.yaw, c.pitch, c.roll, {120.0f, -35.0f, 60.0f});
  const D3DMATRIX& id = render::IdentityMatrix();
  ExpectMatrixNear(render::MatrixMultiply(camera.view, camera.inverseView), id, 1e-4f);
  ExpectMatrixNear(render::MatrixMultiply(camera.projection, camera.inverseProjection), id, 1e-4f);
  ExpectMatrixNear(render::MatrixMultiply(camera.viewProjection, camera.inverseViewProjection), id,
                   1e-3f);
  ExpectMatrixNear(camera.viewProjection, render::MatrixMultiply(camera.view, camera.projection),
                   0.0f);
  // A point through view-projection and back.
  const D3DVECTOR p =
      render::Add(camera.position, render::TransformNormal({3, -2, 50}, camera.inverseView));
  // The point is 50 units ahead, so w is 50 and the division is well defined. The way back divides
  // by w again, which is what restores the original point.
  const D3DVECTOR clip = render::TransformCoord(p, camera.viewProjection);
  ExpectVectorNear(render::TransformCoord(clip, camera.inverseViewProjection), p, 1e-2f);
}

// Runs under all three angle tests. Yaws of -2.4 and 3.0 face backwards, towards -z, and the last
// two cases add roll, so a swapped sign or rotation order cannot cancel out.
INSTANTIATE_TEST_SUITE_P(Orientations, RenderCameraAnglesTest,
                         testing::Values(AnglesCase{0.0f, 0.0f, 0.0f}, AnglesCase{0.7f, 0.0f, 0.0f},
                                         AnglesCase{-2.4f, 0.5f, 0.0f},
                                         AnglesCase{1.2f, -1.1f, 0.3f},
                                         AnglesCase{3.0f, 0.2f, -2.0f}));

// The box straddles the left plane: its corners measure (110 - 200) / sqrt(2), about -63.6, and
// 120 / sqrt(2), about 84.9. Its nearest depth of 110 is past the far distance of 100, so the test
// must go on to the other planes after one that does not reject.
TEST(RenderCameraTest, BoxAcrossTheLeftPlaneButBeyondFarIsRejectedByFar) {
  RenderCamera camera;
  camera.SetPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0, 0, 0});
  const D3DVECTOR boxMin = {-200.0f, -5.0f, 110.0f};
  const D3DVECTOR boxMax = {0.0f, 5.0f, 120.0f};
  const render::Plane& left = camera.planes[RenderCamera::kPlaneLeft];
  ASSERT_LT(render::PlaneDotCoord(left, boxMin), 0.0f);
  ASSERT_GT(render::PlaneDotCoord(left, boxMax), 0.0f);
  EXPECT_FALSE(camera.AxisBoxInFrustum(boxMin, boxMax));

  // With the far plane further out nothing rejects it.
  camera.SetPerspective(kPi / 2, 1.0f, 1.0f, 1000.0f);
  // Only the perspective was set again, so the planes must be rebuilt from the view already held.
  EXPECT_TRUE(camera.AxisBoxInFrustum(boxMin, boxMax));
}

// A box is rejected only when all its corners lie outside one and the same plane. That keeps a box
// enclosing the frustum, though none of its corners is in view.
TEST(RenderCameraTest, BoxTests) {
  const RenderCamera camera = KnownCamera({0, 0, 0});
  EXPECT_TRUE(camera.AxisBoxInFrustum({-1, -1, 10}, {1, 1, 12}));
  // A box around the whole frustum has corners inside every plane.
  EXPECT_TRUE(camera.AxisBoxInFrustum({-5000, -5000, -5000}, {5000, 5000, 5000}));
  EXPECT_FALSE(camera.AxisBoxInFrustum({-1, -1, -12}, {1, 1, -10}));
  EXPECT_FALSE(camera.AxisBoxInFrustum({-1, 30, 10}, {1, 32, 12}));

  // Corners given one by one: all right of the right plane, then one of them moved ahead.
  D3DVECTOR corners[8];
  // x runs from 40 to 47 while z is 20 or 21, so every corner is at least 20 / sqrt(2) outside the
  // right plane. The points need not form a real box.
  for (int i = 0; i < 8; ++i) {
    corners[i] = {40.0f + static_cast<float>(i), static_cast<float>(i % 3), 20.0f + (i & 1)};
  }
  EXPECT_FALSE(camera.BoxInFrustum(corners));
  // Corner 5 becomes (0, 2, 21), inside the right plane, and one such corner is enough to stop the
  // rejection.
  corners[5].x = 0.0f;
  EXPECT_TRUE(camera.BoxInFrustum(corners));
}

// A single edit to a camera, and whether CompareKey must notice it. The plain function pointer
// accepts the table's lambdas because they capture nothing.
struct KeyCase {
  const char* name;
  void (*change)(RenderCamera&);
  bool inKey;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class RenderCameraKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(RenderCameraKeyTest, CompareKeySeesExactlyTheKeyFields) {
  RenderCamera a = KnownCamera({100.0f, 50.0f, -20.0f});
  a.SetDepthRange(0.1f, 0.9f);
  RenderCamera b = a;
  ASSERT_EQ(a.CompareKey(b), 0);
  // Writes a field directly instead of calling a setter, so nothing derived is recomputed and the
  // two cameras differ in that field alone.
  GetParam().change(b);
  EXPECT_EQ(a.CompareKey(b) != 0, GetParam().inKey);
  EXPECT_EQ(b.CompareKey(a) != 0, GetParam().inKey);

  // Copying the key makes them equal again and leaves the rest of the record alone.
  RenderCamera c;
  // c is freshly zeroed while b looks along +z, so its forward.z and the near plane's c would turn
  // nonzero here if CopyKey took more than the key.
  c.CopyKey(b);
  EXPECT_EQ(c.CompareKey(b), 0);
  EXPECT_EQ(c.forward.z, 0.0f);
  EXPECT_EQ(c.planes[RenderCamera::kPlaneNear].c, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RenderCameraKeyTest,
    testing::Values(
        KeyCase{"position", [](RenderCamera& c) { c.position.z += 1.0f; }, true},
        KeyCase{"view", [](RenderCamera& c) { c.view.m[3][3] = 2.0f; }, true},
        KeyCase{"projection", [](RenderCamera& c) { c.projection.m[2][3] = 0.5f; }, true},
        KeyCase{"far", [](RenderCamera& c) { c.farDistance = 7.0f; }, true},
        KeyCase{"inverseFar", [](RenderCamera& c) { c.inverseFar = 7.0f; }, true},
        KeyCase{"near", [](RenderCamera& c) { c.nearDistance = 7.0f; }, true},
        KeyCase{"depthStart", [](RenderCamera& c) { c.depthRangeStart = 7.0f; }, true},
        KeyCase{"depthEnd", [](RenderCamera& c) { c.depthRangeEnd = 7.0f; }, true},
        KeyCase{"depthScale", [](RenderCamera& c) { c.depthRangeScale = 7.0f; }, true},
        KeyCase{"signOfZero",
                [](RenderCamera& c) {
                  // Zero and minus zero compare equal as floats but differ in their sign bit, so
                  // the key must be compared by its bytes. The check ensures the entry really is
                  // zero, as otherwise the negation would be an ordinary change of value.
                  ASSERT_EQ(c.view.m[0][1], 0.0f);
                  c.view.m[0][1] = -c.view.m[0][1];
                },
                true},
        KeyCase{"forward", [](RenderCamera& c) { c.forward.x = 7.0f; }, false},
        KeyCase{"inverseView", [](RenderCamera& c) { c.inverseView.m[0][0] = 7.0f; }, false},
        KeyCase{"planes", [](RenderCamera& c) { c.planes[2].d = 7.0f; }, false}));

// Depth is measured along the view's z: the object's origin at 5 seen from an eye at -10 gives 15.
TEST(RenderCameraTest, ViewDepthAndViewSpacePoint) {
  const RenderCamera camera = KnownCamera({0.0f, 0.0f, -10.0f});
  const D3DMATRIX object = render::MatrixTranslation(0.0f, 0.0f, 5.0f);
  EXPECT_FLOAT_EQ(render::ViewDepth(object, camera.view, {0, 0, 0}), 15.0f);

  // Row vectors apply the left matrix first, so the object turns about its own origin and is then
  // moved.
  const D3DMATRIX turned = render::MatrixMultiply(render::MatrixRotationY(0.8f), object);
  RenderCamera tilted;
  tilted.SetFromAngles(0.3f, -0.4f, 0.2f, {3, 4, -50});
  const D3DVECTOR p = {1.0f, 2.0f, 3.0f};
  const D3DVECTOR expected = render::TransformCoord(render::TransformCoord(p, turned), tilted.view);
  D3DVECTOR q = p;
  // Overwrites the point it is given, hence the copy; p is still needed for the depth check below.
  render::ViewSpacePoint(turned, tilted.view, q);
  ExpectVectorNear(q, expected, 1e-4f);
  EXPECT_NEAR(render::ViewDepth(turned, tilted.view, p), expected.z, 1e-4f);

  // No division by w: under a projection the point keeps its clip-space x, y, z.
  D3DVECTOR r = {2.0f, 3.0f, 10.0f};
  render::ViewSpacePoint(render::IdentityMatrix(), camera.projection, r);
  // This projection scales x and y by 1, so they stay 2 and 3; dividing by w, here the depth of
  // 10, would give 0.2 and 0.3.
  EXPECT_FLOAT_EQ(r.x, 2.0f);
  EXPECT_FLOAT_EQ(r.y, 3.0f);
}

}  // namespace render_camera_test
