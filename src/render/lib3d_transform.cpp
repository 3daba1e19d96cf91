// The 3D library's matrix stacks, projection, clip codes, visibility and fog table.

#include <cmath>
#include <cstring>

#include "render/lib3d_matrix.h"
#include "render/lib3d_object.h"
#include "render/render_camera.h"
#include "render/render_math.h"
#include "render/renderer.h"

namespace {

// 2 pi / 65536: radians per binary-angle unit.
constexpr float kRadiansPerUnit = 9.58738019e-5f;
// Projected depth at the far plane (0 at near): just short of 1, so that the far plane's
// polygons survive the device's depth test.
constexpr float kFarDepth = 0.99959308f;
// What a projected w of exactly 0 becomes.
constexpr float kSmallestW = 1e-6f;

// A homogeneous point before the divide by w. ClipCode tests x and y against w in this form, so
// points behind the eye need no division.
struct ClipPoint {
  float x, y, z, w;
};

// The row (x, y, z, 1) times m.
inline ClipPoint ToClip(const gfx::D3DMATRIX& m, float x, float y, float z) {
  // Points are rows, so a matrix's translation sits in its row 3 and products read left to right:
  // object, viewer, projection.
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
          x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}

// The stack a selector names, or -1 for anything but 0, 1 and 2.
inline int StackOf(const SLong* stack) {
  // Callers must test for -1 before they index stacks_ or tops_ with the result.
  const SLong s = *stack;
  return (s >= 0 && s <= 2) ? static_cast<int>(s) : -1;
}

inline float* Floats(gfx::D3DMATRIX& m) {
  return &m.m[0][0];
}

SLong Refuse() {
  lib3d::g_lastError = CLib3D::kInvalidArg;
  return CLib3D::kInvalidArg;
}

// Success overwrites the last error, so a failure shows there only until the next call that
// succeeds.
SLong Succeed() {
  lib3d::g_lastError = CLib3D::kOk;
  return CLib3D::kOk;
}

// True for the perspective projection SetupProjection builds without off-centre terms or an
// adjustment: scales on the diagonal, depth in [2][2] and [3][2], view depth as w. Only such a
// projection may take the clip matrix's shortcut.
bool PlainProjection(const gfx::D3DMATRIX& p) {
  for (int r = 0; r < 4; ++r) {
    // Five entries may be nonzero: the scales [0][0], [1][1] and [2][2], the depth offset [3][2]
    // and [2][3]. Thus [3][3] must be 0.
    for (int c = 0; c < 4; ++c) {
      const bool kept = (r == c && r < 3) || (r == 3 && c == 2) || (r == 2 && c == 3);
      if (!kept && p.m[r][c] != 0.0f) return false;
    }
  }
  // Exactly 1, because the shortcut copies view depth into w unscaled.
  return p.m[2][3] == 1.0f;
}

// The code of a sphere: the code of its centre ANDed with those of the six points at the
// radius along the object's axes, in clip space; 0 as soon as the AND is 0.
SLong SphereCode(const Lib3D& lib, const float* centre, float radius) {
  // The matrix is read as it stands and cannot be rebuilt through a const library, so
  // SphereVisible and SpheresVisible refresh it first.
  const gfx::D3DMATRIX& c = lib.ClipMatrix();
  const ClipPoint q = ToClip(c, centre[0], centre[1], centre[2]);
  SLong code = lib.ClipCode(q.x, q.y, q.z, q.w);
  for (int axis = 0; axis < 3 && code != 0; ++axis) {
    // Moving a point by radius along an object axis moves its clip-space image by radius times
    // that row, which saves six full transforms. A bit survives the ANDs only if all seven points
    // lie beyond the same plane: a centre with code 1 and one axis point with code 0 give 0.
    const float* row = c.m[axis];
    const float dx = row[0] * radius;
    const float dy = row[1] * radius;
    const float dz = row[2] * radius;
    const float dw = row[3] * radius;
    code &= lib.ClipCode(q.x + dx, q.y + dy, q.z + dz, q.w + dw);
    if (code == 0) break;
    code &= lib.ClipCode(q.x - dx, q.y - dy, q.z - dz, q.w - dw);
  }
  return code;
}

}  // namespace

// ---- stacks ----

SLong Lib3D::PushMatrix(const SLong* stack) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  // tops_ holds the index of the current matrix, so at kStackDepth - 1 there is no slot left for
  // the copy.
  if (tops_[s] >= kStackDepth - 1) {
    lib3d::g_lastError = kFail;
    return kFail;
  }
  // The new top equals the old one, so the clip matrix stays valid and nothing is marked changed.
  stacks_[s][tops_[s] + 1] = stacks_[s][tops_[s]];
  ++tops_[s];
  return Succeed();
}

SLong Lib3D::PopMatrix(const SLong* stack) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  // Entry 0 is the bottom matrix and cannot be popped; every stack keeps a current matrix.
  if (tops_[s] <= 0) {
    tops_[s] = 0;
    lib3d::g_lastError = kFail;
    return kFail;
  }
  --tops_[s];
  // The uncovered matrix may differ from the one just dropped.
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::LoadMatrix(const SLong* stack, const float* matrix) {
  const int s = StackOf(stack);
  // A bad selector is reported by the return value alone here; the last error keeps its earlier
  // value.
  if (s < 0) return kInvalidArg;
  std::memcpy(Floats(stacks_[s][tops_[s]]), matrix, sizeof(gfx::D3DMATRIX));
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::GetMatrix(const SLong* stack, float* matrix) {
  const int s = StackOf(stack);
  if (s < 0) return kInvalidArg;
  std::memcpy(matrix, Floats(stacks_[s][tops_[s]]), sizeof(gfx::D3DMATRIX));
  return Succeed();
}

SLong Lib3D::LoadIdentity(const SLong* stack) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  lib3d_matrix::LoadIdentity(Floats(stacks_[s][tops_[s]]));
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::Rotate(const SLong* stack, const SLong* axis, const UWord* angle) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  // A zero angle changes nothing, so it avoids a clip matrix rebuild. The axis is not checked in
  // this case.
  if (*angle == 0) return Succeed();
  if (!lib3d_matrix::Rotate(Floats(stacks_[s][tops_[s]]), *axis, *angle)) return Refuse();
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::Scale(const SLong* stack, const float* factors) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  lib3d_matrix::Scale(Floats(stacks_[s][tops_[s]]), factors);
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::ScaleUniform(const SLong* stack, const float* factor) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  lib3d_matrix::ScaleUniform(Floats(stacks_[s][tops_[s]]), *factor);
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::Translate(const SLong* stack, const float* offset) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  lib3d_matrix::Translate(Floats(stacks_[s][tops_[s]]), offset);
  MarkChanged(s);
  return Succeed();
}

SLong Lib3D::TranslatePost(const SLong* stack, const float* offset) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  lib3d_matrix::TranslatePost(Floats(stacks_[s][tops_[s]]), offset);
  MarkChanged(s);
  return Succeed();
}

// Applies the top of the one chosen stack, not the whole object-to-clip chain, so a stale clip
// matrix does not matter.
SLong Lib3D::TransformPoint(const SLong* stack, float* point) {
  const int s = StackOf(stack);
  if (s < 0) return Refuse();
  lib3d_matrix::TransformPoint(Floats(stacks_[s][tops_[s]]), point);
  return Succeed();
}

// Only flags the change. The clip matrix is rebuilt by the next call that needs it, so a run of
// stack operations costs one rebuild. Code that writes a stack entry directly must call this too.
void Lib3D::MarkChanged(SLong stack) {
  matrixDirty_ = true;
  if (stack == kObjectStack) lightStale_ = true;
}

// ---- the clip matrix and points ----

void Lib3D::BuildClipMatrix() {
  objectViewer_ = render::MatrixMultiply(stacks_[kObjectStack][tops_[kObjectStack]],
                                         stacks_[kViewerStack][tops_[kViewerStack]]);
  // Forces the last column to (0, 0, 0, 1), so view-space w is exactly 1 for every point. The
  // shortcut below relies on this: it adds the projection's depth offset to row 3 alone.
  objectViewer_.m[0][3] = 0.0f;
  objectViewer_.m[1][3] = 0.0f;
  objectViewer_.m[2][3] = 0.0f;
  objectViewer_.m[3][3] = 1.0f;
  projection_ = stacks_[kProjectionStack][tops_[kProjectionStack]];
  if (lib3d::g_screenshotTiles < 0 && PlainProjection(projection_)) {
    // The product with a plain projection: three column scales, view depth as w.
    const gfx::D3DMATRIX& ov = objectViewer_;
    const gfx::D3DMATRIX& p = projection_;
    for (int r = 0; r < 4; ++r) {
      clip_.m[r][0] = ov.m[r][0] * p.m[0][0];
      clip_.m[r][1] = ov.m[r][1] * p.m[1][1];
      clip_.m[r][2] = ov.m[r][2] * p.m[2][2];
      clip_.m[r][3] = ov.m[r][2];
    }
    // Only row 3 has a 1 in its last column, so only it picks up the offset.
    clip_.m[3][2] += p.m[3][2];
  } else {
    clip_ = render::MatrixMultiply(objectViewer_, projection_);
  }
  matrixDirty_ = false;
  ++clipMatrixBuilds_;
}

// Bits: 1 is x above w, 2 x below -w, 4 y above w, 8 y below -w, 16 beyond the far distance, 32
// nearer than the near one. Depth is judged by w, the view depth, not by z. With near 1 and far
// 100, x = 5, y = 0, w = 3 gives 1; a point exactly on a limit counts as inside.
SLong Lib3D::ClipCode(float x, float y, float /*z*/, float w) const {
  SLong code = 0;
  if (w < nearClip_) {
    code = 32;
  } else if (w > farClip_) {
    code = 16;
  }
  // Behind the eye w is negative, and plain -w and w would swap the limits: x = 0 with w = -2
  // would count as left. With the absolute value it gets only the near bit.
  const float limit = std::fabs(w);
  if (x < -limit) {
    code |= 2;
  } else if (x > limit) {
    code |= 1;
  }
  if (y < -limit) {
    code |= 8;
  } else if (y > limit) {
    code |= 4;
  }
  return code;
}

// Gives screen x and y but leaves *sz as clip-space z, not divided by w. Nothing is clipped: a
// point behind the eye has negative w and comes out mirrored, so callers that care must check its
// clip code. scale may be null.
SLong Lib3D::ProjectPoint(const float* point, float* sx, float* sy, float* sz, float* scale) {
  if (matrixDirty_) BuildClipMatrix();
  const ClipPoint q = ToClip(clip_, point[0], point[1], point[2]);
  const float w = (q.w == 0.0f) ? kSmallestW : q.w;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  Lib3D::GetViewport(&scaleX, &scaleY, &centreX, &centreY);
  *sx = q.x / w * scaleX + centreX;
  *sy = q.y / w * scaleY + centreY;
  *sz = q.z;
  if (scale != nullptr) *scale = scaleX / w;
  return Succeed();
}

// Writes the eight corners of the view volume in object space as 24 integers, the four near
// corners first, then the four far ones. It multiplies the stack tops itself, so it neither needs
// nor refreshes the cached clip matrix. The combined object and viewer matrix must be invertible.
SLong Lib3D::ComputeObjectToView(SLong* corners) {
  const gfx::D3DMATRIX ov = render::MatrixMultiply(stacks_[kObjectStack][tops_[kObjectStack]],
                                                   stacks_[kViewerStack][tops_[kViewerStack]]);
  const auto& a = ov.m;
  // The inverse of the 3x3 part: the adjugate over the determinant.
  float inv[3][3] = {
      {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[0][2] * a[2][1] - a[0][1] * a[2][2],
       a[0][1] * a[1][2] - a[0][2] * a[1][1]},
      {a[1][2] * a[2][0] - a[1][0] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
       a[0][2] * a[1][0] - a[0][0] * a[1][2]},
      {a[1][0] * a[2][1] - a[1][1] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1],
       a[0][0] * a[1][1] - a[0][1] * a[1][0]},
  };
  const float det = a[0][0] * inv[0][0] + a[0][1] * inv[1][0] + a[0][2] * inv[2][0];
  for (auto& row : inv) {
    for (float& e : row) e /= det;
  }
  // The inverse's translation, which is also the eye's position in object space: a view point v
  // maps back to v * inv + back.
  float back[3];
  for (int j = 0; j < 3; ++j)
    back[j] = -(a[3][0] * inv[0][j] + a[3][1] * inv[1][j] + a[3][2] * inv[2][j]);

  const gfx::D3DMATRIX& p = stacks_[kProjectionStack][tops_[kProjectionStack]];
  static constexpr float kSigns[4][2] = {
      {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
  for (int k = 0; k < 8; ++k) {
    const float d = (k < 4) ? nearClip_ : farClip_;
    // At depth d the side planes lie where x * p[0][0] = d, since w equals d there. With a scale
    // of 2 and d = 100, x is -50 or 50.
    const float v[3] = {kSigns[k % 4][0] * d / p.m[0][0], kSigns[k % 4][1] * d / p.m[1][1], d};
    for (int j = 0; j < 3; ++j) {
      const float o = v[0] * inv[0][j] + v[1] * inv[1][j] + v[2] * inv[2][j] + back[j];
      corners[k * 3 + j] = static_cast<SLong>(std::lround(o));
    }
  }
  return kOk;
}

SLong Lib3D::ClipCodes(const ShapeVertex* points, SLong count, SLong* codes) {
  // Refreshed once before the loop, because ClipCode works on coordinates already transformed.
  if (matrixDirty_) BuildClipMatrix();
  for (SLong i = 0; i < count; ++i) {
    const ShapeVertex& v = points[i];
    const ClipPoint q = ToClip(clip_, v.x, v.y, v.z);
    codes[i] = ClipCode(q.x, q.y, q.z, q.w);
  }
  return kOk;
}

SLong Lib3D::ClipCodesVec(const float* points, SLong count, SLong* codes) {
  if (matrixDirty_) BuildClipMatrix();
  for (SLong i = 0; i < count; ++i) {
    const float* p = points + 3 * i;
    const ClipPoint q = ToClip(clip_, p[0], p[1], p[2]);
    codes[i] = ClipCode(q.x, q.y, q.z, q.w);
  }
  return kOk;
}

// Always returns kOk; the answer is in *code. Nonzero means the tested points all lie beyond one
// common plane, 0 means the sphere is to be treated as visible.
SLong Lib3D::SphereVisible(const float* centre, float radius, SLong* code) {
  if (matrixDirty_) BuildClipMatrix();
  *code = SphereCode(*this, centre, radius);
  return kOk;
}

SLong Lib3D::SpheresVisible(const float* centres, const float* radii, SLong count, SLong* codes) {
  if (matrixDirty_) BuildClipMatrix();
  for (SLong i = 0; i < count; ++i) codes[i] = SphereCode(*this, centres + 3 * i, radii[i]);
  return kOk;
}

// ---- projection and depth range ----

SLong Lib3D::SetViewer(const UWord* fieldOfView, const float* nearZ, const float* farZ,
                       SLong keepFog) {
  SetupProjection(*fieldOfView, aspect_, *nearZ, *farZ, keepFog);
  return lib3d::g_lastError;
}

SLong Lib3D::SetViewerTarget(const UWord* fieldOfView, const float* aspect, const float* nearZ,
                             const float* farZ, SLong keepFog) {
  // The aspect given here serves this projection only; aspect_ is untouched, so a later SetViewer
  // goes back to it.
  SetupProjection(*fieldOfView, *aspect, *nearZ, *farZ, keepFog);
  return lib3d::g_lastError;
}

void Lib3D::SetupProjection(UWord fieldOfView, float aspect, float nearZ, float farZ,
                            SLong keepFog) {
  // The horizontal scale is cos/sin of the half angle: a field of view below two units has a
  // half angle of 0 and no projection. Refused, the last projection stays.
  const UWord half = static_cast<UWord>(fieldOfView >> 1);
  // 65536 units make a full turn: 16384 is 90 degrees, its half 8192 is 45 degrees, and cos/sin is
  // 1.
  if (half == 0) {
    lib3d::g_lastError = kInvalidArg;
    return;
  }

  nearClipZ_ = 0.0f;
  // The defaults remember this range so that ResetDepthRange can undo SetNearZ and SetFarZ.
  nearClip_ = defaultNear_ = nearZ;
  farClip_ = defaultFar_ = farZ;
  lib3d::g_zScale = 1.0f / farZ;
  lib3d::g_lastError = kOk;

  const float angle = static_cast<float>(half) * kRadiansPerUnit;
  const float c = std::cos(angle);
  const float s = std::sin(angle);

  gfx::D3DMATRIX& p = stacks_[kProjectionStack][tops_[kProjectionStack]];
  p = render::IdentityMatrix();
  p.m[2][3] = 1.0f;
  p.m[3][3] = 0.0f;
  // Chosen so that g + h * nearZ is 0 and g + h * farZ is kFarDepth * farZ. For near 1 and far
  // 100, g is about -1.00969 and h 1.00969: depth 100 gives z of about 99.959, and dividing by w =
  // 100 gives kFarDepth. nearZ must be nonzero and differ from farZ.
  const float g = nearZ * kFarDepth / (nearZ / farZ - 1.0f);
  const float h = -g / nearZ;
  p.m[2][2] = h;
  p.m[3][2] = g;
  farClipZ_ = g + h * farZ;

  // A tiled screenshot draws tile t of n x n (counted down by GrabScreen): an off-centre
  // window of the whole view, columns by t / n and rows by t mod n.
  const SLong tiles = lib3d::g_screenshotTiles;
  const SLong tile = lib3d::g_tileCounter;
  if (lib3d::g_grabStarted && tile >= 0 && tiles > 0) {
    const float n = static_cast<float>(tiles);
    const float width = 2.0f * nearZ * s / c;
    const float height = width / aspect;
    // With 3 x 3 tiles, tile 7 is column 2, row 1. If the near window is 6 wide, it spans 1 to 3,
    // the right-hand third.
    const float left = static_cast<float>(tile / tiles) * (width / n) - width / 2.0f;
    const float right = left + width / n;
    const float bottom = static_cast<float>(tile % tiles) * (height / n) - height / 2.0f;
    const float top = bottom + height / n;
    p.m[0][0] = 2.0f * nearZ / (right - left);
    p.m[1][1] = 2.0f * nearZ / (top - bottom);
    // These terms bring the tile's centre to the middle of the screen. They also make
    // PlainProjection fail, so the full matrix product is used.
    p.m[2][0] = (left + right) / (left - right);
    p.m[2][1] = (bottom + top) / (bottom - top);
  } else {
    p.m[0][0] = c / s;
    // aspect is width over height: at 90 degrees and 4:3 the scales are 1 and about 1.333.
    p.m[1][1] = p.m[0][0] * aspect;
  }

  if (g_projectionNoAdjust == 0) p = render::MatrixMultiply(p, g_projectionAdjust);

  // Taken after the tile window and the adjustment, so they match the projection actually stored.
  invProjX_ = -1.0f / p.m[0][0];
  invProjY_ = -1.0f / p.m[1][1];
  MarkChanged(kProjectionStack);

  // With no scene open or with keepFog set, the new projection is on the stack, but the fog values
  // and the Renderer's matrix stay as they were.
  if (!SceneOpen() || keepFog != 0) return;
  const float fogStart = farZ * fogStartFraction_;
  const float fogEnd = farZ * fogEndFraction_;
  if (fogStart != fogStart_ || fogEnd != fogEnd_) {
    fogStart_ = fogStart;
    fogEnd_ = fogEnd;
    // Maps view depth 0..farZ to table index 0..1023 for FogByte.
    fogIndexScale_ = 1023.0f / farZ;
    BuildFogTable(fogStartFraction_, fogEndFraction_);
  }
  // The Renderer's own 3D path draws with this projection too, also in the frame whose fog
  // range changed.
  if (Renderer* renderer = TheRenderer()) renderer->LoadMatrix(kProjectionStack, &p);
}

// Stores fractions of the far distance only. They take effect in the next SetupProjection that
// runs inside a scene with keepFog 0.
void Lib3D::SetDepthScales(const float* fogStart, const float* fogEnd) {
  fogStartFraction_ = *fogStart;
  fogEndFraction_ = *fogEnd;
}

// Moves the near limit used by ClipCode without changing the projection, so no rebuild is needed.
// nearClipZ_ is the same limit as clip-space z: with near 1 and far 100, a new limit of 10 gives
// about 9.087.
SLong Lib3D::SetNearZ(float nearZ) {
  const gfx::D3DMATRIX& p = stacks_[kProjectionStack][tops_[kProjectionStack]];
  nearClip_ = nearZ;
  nearClipZ_ = nearZ * p.m[2][2] + p.m[3][2];
  return kOk;
}

SLong Lib3D::SetFarZ(float farZ) {
  const gfx::D3DMATRIX& p = stacks_[kProjectionStack][tops_[kProjectionStack]];
  farClip_ = farZ;
  farClipZ_ = farZ * p.m[2][2] + p.m[3][2];
  return kOk;
}

void Lib3D::ResetDepthRange() {
  const gfx::D3DMATRIX& p = stacks_[kProjectionStack][tops_[kProjectionStack]];
  nearClip_ = defaultNear_;
  farClip_ = defaultFar_;
  // The projection puts its own near distance at depth 0.
  nearClipZ_ = 0.0f;
  farClipZ_ = defaultFar_ * p.m[2][2] + p.m[3][2];
}

// ---- fog ----

void Lib3D::BuildFogTable(float startFraction, float endFraction) {
  const float a = startFraction;
  const float b = endFraction;
  for (int i = lib3d::kFogTableSize - 1; i >= 0; --i) {
    // Depth as a fraction of the far distance; the last entry is exactly 1.
    const float d = 1.0f - static_cast<float>(lib3d::kFogTableSize - 1 - i) / 1024.0f;
    UByte entry;
    if (d < a) {
      entry = 255;
    } else if (d > b || a == b) {
      // Equal ends make a step at a (the ramp between them would divide by zero).
      entry = 0;
    } else {
      // Falls from 255 at the start to 0 at the end, truncated: with a = 0.5 and b = 1, d = 0.75
      // gives 127. This branch is reached only for a <= d <= b with a below b, so the value fits a
      // byte.
      entry = static_cast<UByte>((d - b) * 255.0f / (a - b));
    }
    lib3d::g_fogTable[i] = entry;
  }
}

UByte Lib3D::FogByte(float w) const {
  // The mask wraps the index rather than clamping it, so w should lie within 0..farZ, and the
  // table size must stay a power of two.
  const long index = std::lrint(w * fogIndexScale_);
  return lib3d::g_fogTable[static_cast<unsigned long>(index) & (lib3d::kFogTableSize - 1)];
}
