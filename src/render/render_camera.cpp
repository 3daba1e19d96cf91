/*
 * Turns a camera placement and a projection into the matrices, axes and planes used for culling,
 * and compares or copies the camera's key fields. Vectors are rows multiplied from the left, so
 * products read in the order they apply: view, then projection. The placement and projection
 * setters end in Update; the box tests read the planes it leaves, and Move reads its axes.
 * SetDepthRange reads only the far distance, so it comes after SetPerspective.
 */
#include "render/render_camera.h"

#include <cmath>
#include <cstring>

int g_projectionNoAdjust = 1;
gfx::D3DMATRIX g_projectionAdjust = {};

namespace {

// Column j of m as a plane (m[0][j], m[1][j], m[2][j], m[3][j]).
render::Plane PlaneFromColumn(const gfx::D3DMATRIX& m, int j) {
  return {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]};
}

render::Plane PlaneSum(const render::Plane& p, const render::Plane& q) {
  return {p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d};
}

render::Plane PlaneDifference(const render::Plane& p, const render::Plane& q) {
  return {p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d};
}

// Bytewise comparison of one key field; every key field is a run of floats without padding.
template <typename T>
int CompareKeyField(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T));
}

}  // namespace

void RenderCamera::SetFromAngles(float yaw, float pitch, float roll, const gfx::D3DVECTOR& p) {
  position = p;
  // The eye is brought to the origin first, so the turns that follow happen about the eye and not
  // about the world origin.
  gfx::D3DMATRIX m = render::MatrixTranslation(-p.x, -p.y, -p.z);
  m = render::MatrixMultiply(m, render::MatrixRotationY(yaw));
  m = render::MatrixMultiply(m, render::MatrixRotationX(pitch));
  view = render::MatrixMultiply(m, render::MatrixRotationZ(roll));
  Update();
}

void RenderCamera::LookAt(const gfx::D3DVECTOR& direction, const gfx::D3DVECTOR& upDirection,
                          const gfx::D3DVECTOR& eye) {
  position = eye;
  view = render::MatrixLookAtLH(eye, render::Add(eye, direction), upDirection);
  Update();
}

void RenderCamera::Move(const gfx::D3DVECTOR& offset) {
  position = render::Add(position, offset);
  // The axes are those of the last Update, and moving does not change them. With axes along x, y
  // and z and an eye moved from the origin by (0, 0, 5), the last row becomes (0, 0, -5), which
  // maps the eye to the view's origin.
  view.m[3][0] = -render::Dot(position, right);
  view.m[3][1] = -render::Dot(position, up);
  view.m[3][2] = -render::Dot(position, forward);
  Update();
}

void RenderCamera::SetPerspective(float fieldOfView, float aspect, float nearZ, float farZ) {
  const float c = 1.0f / std::tan(fieldOfView / 2.0f);
  projection = {};
  projection.m[0][0] = c;
  projection.m[1][1] = c * aspect;
  // After division by w, which is the view z, depth runs from 0 at nearZ to 1 at farZ. With 1 and
  // 101 the two terms are 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1. The
  // distances must differ.
  projection.m[2][2] = farZ / (farZ - nearZ);
  projection.m[3][2] = -nearZ * farZ / (farZ - nearZ);
  projection.m[2][3] = 1.0f;
  farDistance = farZ;
  inverseFar = 1.0f / farZ;
  nearDistance = nearZ;
  // Applied before Update so that the inverses and planes include the adjustment; the stored near
  // and far distances do not.
  if (g_projectionNoAdjust == 0)
    projection = render::MatrixMultiply(projection, g_projectionAdjust);
  Update();
}

void RenderCamera::SetDepthRange(float startFraction, float endFraction) {
  depthRangeStart = startFraction * farDistance;
  depthRangeEnd = endFraction * farDistance;
  // With a far distance of 1000, fractions 0.1 and 1.0 give 100, 1000 and a scale of 1/900. Equal
  // fractions or a far distance of zero would make the divisor zero.
  depthRangeScale = 1.0f / (depthRangeEnd - depthRangeStart);
}

void RenderCamera::Update() {
  viewProjection = render::MatrixMultiply(view, projection);
  // A singular matrix (a camera not yet given a projection) keeps its previous inverse.
  render::MatrixInverse(&inverseView, view);
  render::MatrixInverse(&inverseProjection, projection);
  render::MatrixInverse(&inverseViewProjection, viewProjection);

  // The basis is read out of inverseView, so that inverse has to be computed first.
  forward = render::TransformNormal({0.0f, 0.0f, 1.0f}, inverseView);
  up = render::TransformNormal({0.0f, 1.0f, 0.0f}, inverseView);
  right = render::TransformNormal({1.0f, 0.0f, 0.0f}, inverseView);

  // Clip space keeps -w <= x <= w, -w <= y <= w and 0 <= z <= w; each bound is a plane in world
  // space through the columns of view x projection.
  const render::Plane c0 = PlaneFromColumn(viewProjection, 0);
  const render::Plane c1 = PlaneFromColumn(viewProjection, 1);
  const render::Plane c2 = PlaneFromColumn(viewProjection, 2);
  const render::Plane c3 = PlaneFromColumn(viewProjection, 3);
  // The bound -w <= x is w + x >= 0, hence column 3 plus column 0, while x <= w gives the
  // difference. Near needs only z >= 0, which is column 2 alone.
  planes[kPlaneLeft] = render::PlaneNormalize(PlaneSum(c3, c0));
  planes[kPlaneRight] = render::PlaneNormalize(PlaneDifference(c3, c0));
  planes[kPlaneTop] = render::PlaneNormalize(PlaneDifference(c3, c1));
  planes[kPlaneBottom] = render::PlaneNormalize(PlaneSum(c3, c1));
  planes[kPlaneNear] = render::PlaneNormalize(c2);
  planes[kPlaneFar] = render::PlaneNormalize(PlaneDifference(c3, c2));
}

bool RenderCamera::BoxInFrustum(const gfx::D3DVECTOR corners[8]) const {
  for (const render::Plane& plane : planes) {
    int outside = 0;
    for (int i = 0; i < 8; ++i) {
      // A corner exactly on the plane counts as inside.
      if (render::PlaneDotCoord(plane, corners[i]) < 0.0f) ++outside;
    }
    if (outside == 8) return false;
  }
  return true;
}

bool RenderCamera::AxisBoxInFrustum(const gfx::D3DVECTOR& minCorner,
                                    const gfx::D3DVECTOR& maxCorner) const {
  gfx::D3DVECTOR corners[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose x, y and z: i = 5 gives (max x, min y, max z).
    corners[i] = {(i & 1) ? maxCorner.x : minCorner.x, (i & 2) ? maxCorner.y : minCorner.y,
                  (i & 4) ? maxCorner.z : minCorner.z};
  }
  return BoxInFrustum(corners);
}

// Bits are compared, not values, so 0.0 and -0.0 differ. The sign of a non-zero result follows
// byte order, not numeric size.
int RenderCamera::CompareKey(const RenderCamera& other) const {
  if (int r = CompareKeyField(position, other.position)) return r;
  if (int r = CompareKeyField(view, other.view)) return r;
  if (int r = CompareKeyField(projection, other.projection)) return r;
  if (int r = CompareKeyField(farDistance, other.farDistance)) return r;
  if (int r = CompareKeyField(inverseFar, other.inverseFar)) return r;
  if (int r = CompareKeyField(nearDistance, other.nearDistance)) return r;
  if (int r = CompareKeyField(depthRangeStart, other.depthRangeStart)) return r;
  if (int r = CompareKeyField(depthRangeEnd, other.depthRangeEnd)) return r;
  return CompareKeyField(depthRangeScale, other.depthRangeScale);
}

// The matrices, axes and planes derived from these fields keep their old values until Update runs
// on this camera.
void RenderCamera::CopyKey(const RenderCamera& other) {
  position = other.position;
  view = other.view;
  projection = other.projection;
  farDistance = other.farDistance;
  inverseFar = other.inverseFar;
  nearDistance = other.nearDistance;
  depthRangeStart = other.depthRangeStart;
  depthRangeEnd = other.depthRangeEnd;
  depthRangeScale = other.depthRangeScale;
}

namespace render {

float ViewDepth(const gfx::D3DMATRIX& object, const gfx::D3DMATRIX& view, const gfx::D3DVECTOR& p) {
  const gfx::D3DMATRIX m = MatrixMultiply(object, view);
  // Only column 2 of the product contributes to z, so the other columns are not evaluated for the
  // point.
  return p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
}

void ViewSpacePoint(const gfx::D3DMATRIX& object, const gfx::D3DMATRIX& view, gfx::D3DVECTOR& p) {
  const Vector4 r = TransformRow({p.x, p.y, p.z, 1.0f}, MatrixMultiply(object, view));
  p = {r.x, r.y, r.z};
}

}  // namespace render
