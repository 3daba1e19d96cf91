#pragma once
// RenderCamera: the renderer's camera record. It holds the eye's position and basis, the view
// and projection with their product and inverses, the six frustum planes, and the far, near and
// depth-range values that fog and back-to-front sorting read. Every setter recomputes the
// derived fields through Update.
//
//   RenderCamera camera;
//   camera.SetPerspective(fov, width / height, nearZ, farZ);
//   camera.SetDepthRange(0.1f, 1.0f);
//   camera.SetFromAngles(yaw, pitch, roll, eye);
//   if (camera.AxisBoxInFrustum(boxMin, boxMax)) ...

#include "platform/gfx/d3d9_types.h"
#include "render/render_math.h"

// The renderer's projection adjustment. While g_projectionNoAdjust is 0, every projection that
// RenderCamera::SetPerspective builds is post-multiplied by g_projectionAdjust. They belong to
// the renderer (the flag is 1 from start-up); the environment-cube drawer writes the matrix for
// each cube face and clears the flag while it draws, then sets it again.
extern int g_projectionNoAdjust;
extern gfx::D3DMATRIX g_projectionAdjust;

class RenderCamera {
 public:
  // Frustum planes in the order they are tested.
  enum PlaneIndex { kPlaneLeft, kPlaneRight, kPlaneTop, kPlaneBottom, kPlaneNear, kPlaneFar };
  static constexpr int kPlaneCount = 6;

  // Every field zero.
  RenderCamera() = default;

  // Places the eye at p, turned by yaw (about y), pitch (about x) and roll (about z), in
  // radians: view = translation(-p) x Ry(yaw) x Rx(pitch) x Rz(roll).
  void SetFromAngles(float yaw, float pitch, float roll, const gfx::D3DVECTOR& p);
  // Places the eye at `eye` looking along `direction`, with `upDirection` giving the upward
  // side.
  void LookAt(const gfx::D3DVECTOR& direction, const gfx::D3DVECTOR& upDirection,
              const gfx::D3DVECTOR& eye);
  // Moves the eye by `offset`, keeping its orientation.
  void Move(const gfx::D3DVECTOR& offset);
  // A perspective projection with a horizontal field of view in radians, the aspect ratio
  // width / height, and the near and far distances (adjusted as g_projectionAdjust says).
  void SetPerspective(float fieldOfView, float aspect, float nearZ, float farZ);
  // The depth range for fog and sorting as fractions of the far distance; call it after the far
  // distance is set.
  void SetDepthRange(float startFraction, float endFraction);
  // Recomputes view-projection, the inverses, the basis and the planes from view and projection.
  void Update();

  // False when some plane has all eight corners on its outer side. Conservative: a box outside
  // the frustum that no single plane rejects counts as visible.
  bool BoxInFrustum(const gfx::D3DVECTOR corners[8]) const;
  // The same for the axis-aligned box between two corners.
  bool AxisBoxInFrustum(const gfx::D3DVECTOR& minCorner, const gfx::D3DVECTOR& maxCorner) const;

  // 0 when the key fields (position, view, projection, far, inverse far, near and the depth
  // range) of both cameras hold the same bits, otherwise non-zero.
  int CompareKey(const RenderCamera& other) const;
  // Copies the other camera's key fields.
  void CopyKey(const RenderCamera& other);

  gfx::D3DVECTOR position{};
  // The view's z, y and x axes in world space.
  gfx::D3DVECTOR forward{};
  gfx::D3DVECTOR up{};
  gfx::D3DVECTOR right{};
  gfx::D3DMATRIX view{};
  gfx::D3DMATRIX projection{};
  gfx::D3DMATRIX viewProjection{};
  gfx::D3DMATRIX inverseView{};
  gfx::D3DMATRIX inverseProjection{};
  gfx::D3DMATRIX inverseViewProjection{};
  // Normalised; points inside the frustum give positive distances.
  render::Plane planes[kPlaneCount]{};
  float farDistance = 0.0f;
  float inverseFar = 0.0f;
  float nearDistance = 0.0f;
  float depthRangeStart = 0.0f;
  float depthRangeEnd = 0.0f;
  float depthRangeScale = 0.0f;
};

namespace render {

// The view-space z of p under object x view (the row (x, y, z, 1), no division by w).
float ViewDepth(const gfx::D3DMATRIX& object, const gfx::D3DMATRIX& view, const gfx::D3DVECTOR& p);
// p replaced by its view-space x, y, z under object x view (no division by w).
void ViewSpacePoint(const gfx::D3DMATRIX& object, const gfx::D3DMATRIX& view, gfx::D3DVECTOR& p);

}  // namespace render
