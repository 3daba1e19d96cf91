/*
 * Keeps one file-wide frame record that the setters below fill and other code reads, or changes,
 * through the reference State() returns. The projection setters turn a zoom angle and a screen
 * size into view factors, and the camera setter stores a position and a rotation matrix. The
 * nearest-item search depends on that camera, so the camera must be set before items are offered
 * to it.
 */
#include "engine3d/common3d_frame.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/rotation.h"
#include "render/lib3d.h"

namespace common3d_frame {

namespace {

FrameState state;
CockpitMouseSink mouseSink = nullptr;

// The shape code's pixel scale is worked out for a screen this wide.
constexpr double kReferenceWidth = 640.0;

}  // namespace

FrameState& State() {
  return state;
}

void FrameStep() {
  state.frameAllocations = 0;
  state.frameCounter = 0;
}

// The zoom is the full view angle in 65536ths of a turn: 16384 is 90 degrees, so the half angle is
// 45 and its tangent 1. With detail 3 on a 640 by 480 screen, the pixel scale is then 1 and the
// inverse aspect tangent 4/3. Rejected input leaves the previous projection standing.
void SetProjection(UWord zoom, SLong detail, SLong width, SLong height) {
  if (width <= 0 || height <= 0 || detail == -3) return;
  const double half = static_cast<double>(zoom) * std::numbers::pi / 65536.0;
  const double t = std::tan(half);
  // Zoom 0 gives a zero tangent and a zoom above 32768 a negative one; neither can be inverted
  // into a usable scale.
  if (!(t > 0.0) || !std::isfinite(t)) return;
  state.viewTan = t;
  state.pixelScale =
      6.0 / static_cast<double>(detail + 3) * kReferenceWidth / static_cast<double>(width) * t;
  state.inverseTan = 1.0 / t;
  state.inverseAspectTan = 1.0 / (static_cast<double>(height) / static_cast<double>(width) * t);
}

void SetProjection(CLib3D* lib, UWord zoom, SLong detail) {
  if (lib == nullptr) return;
  ScreenSize size;
  lib->GetScreenSize(&size);
  SetProjection(zoom, detail, size.width, size.height);
}

void SetCamera(const OrientedItem* aircraft, SLong x, SLong y, SLong z) {
  FrameCamera& c = state.camera;
  if (aircraft != nullptr) {
    Matrix_Lib.MatrixFromAnglesF(aircraft->hdg, aircraft->pitch, aircraft->roll, c.rotation);
  } else {
    Matrix_Lib.MatrixFromAnglesF(0, 0, 0, c.rotation);
  }
  c.x = x;
  c.y = y;
  c.z = z;
  c.clear = 0;
  c.far = CAMERA_FAR;
}

void StartSessionCamera() {
  // SetCamera leaves the subject alone, so it is cleared here.
  state.camera.subject = nullptr;
  SetCamera(nullptr, 0, 0, 0);
  state.sessionCountdown = -1;
}

void SetViewRecord(const ViewRecord& view) {
  state.view = view;
}

void SetCockpitMouseSink(CockpitMouseSink sink) {
  mouseSink = sink;
}

void SetCockpitMouse(SLong x, SLong y, SLong width, SLong height) {
  state.mouseX = x;
  state.mouseY = y;
  if (mouseSink != nullptr) mouseSink(x, y, width, height);
}

void ClearNearestInView() {
  state.nearestInView = nullptr;
  state.nearestDistance = 0;
}

bool NoteNearestInView(item* it, SLong distance) {
  if (it == nullptr || distance <= NEAREST_MIN_DISTANCE) return false;
  // At equal distances the item noted first stays.
  if (state.nearestInView != nullptr && distance >= state.nearestDistance) return false;
  const FrameCamera& c = state.camera;
  // Relative positions in double: world coordinates may be a full 32 bits apart.
  double x = static_cast<double>(it->World.X) - static_cast<double>(c.x);
  double y = static_cast<double>(it->World.Y) - static_cast<double>(c.y);
  double z = static_cast<double>(it->World.Z) - static_cast<double>(c.z);
  Matrix_Lib.MulMatrixVectorD(c.rotation, x, y, z);
  // Accepts a pyramid of 45 degrees either side of the view axis, whatever the zoom.
  if (!(z > 0.0) || std::fabs(x) > z || std::fabs(y) > z) return false;
  state.nearestInView = it;
  state.nearestDistance = distance;
  return true;
}

void SetGunnerEyeOffset(const Coords3D& offset) {
  state.gunnerEye = offset;
}

Coords3D GunnerEyeOffset() {
  return state.gunnerEye;
}

void ResetForTests() {
  state = FrameState{};
  mouseSink = nullptr;
}

}  // namespace common3d_frame
