#pragma once
// The 3D engine's per-frame state that the frame drawer sets and the shape code reads: the
// per-frame counters, the projection's pixel scale and size-test reciprocals, the camera record,
// the copied view record, the interactive cockpit's mouse and the nearest item in view. The frame
// drawer calls these on the draw thread once per frame (the nearest item per item drawn).

#include "core/types.h"
#include "world/item.h"

class CLib3D;

namespace common3d_frame {

// The camera's far distance, kept in the camera record.
constexpr SLong CAMERA_FAR = 1280000;
// Items this near the camera (or nearer) are never the nearest in view.
constexpr SLong NEAREST_MIN_DISTANCE = 100;

struct FrameCamera {
  // The item the camera is on (the frame drawer's); cleared by the session camera.
  item* subject = nullptr;
  // The rotation of the aircraft's heading, pitch and roll (identity without an aircraft).
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  SLong x = 0, y = 0, z = 0;
  SLong clear = 0;
  SLong far = CAMERA_FAR;
};

// The view's three angles and position as the views hand them over.
struct ViewRecord {
  UWord heading = 0, pitch = 0, roll = 0;
  SLong x = 0, y = 0, z = 0;
};

struct FrameState {
  // Cleared at each frame step.
  ULong frameAllocations = 0;
  UWord frameCounter = 0;
  // The projection: tan of half the zoom angle, the shape code's pixel scale and the two
  // reciprocals of its size tests (1 / t and 1 / (height / width x t)).
  double viewTan = 0;
  double pixelScale = 0;
  double inverseTan = 0;
  double inverseAspectTan = 0;
  FrameCamera camera;
  // The session's countdown; -1 from the session camera's start.
  SLong sessionCountdown = 0;
  ViewRecord view;
  // The interactive cockpit's last mouse position.
  SLong mouseX = 0, mouseY = 0;
  // The nearest item in view so far and its distance (0 for none).
  item* nearestInView = nullptr;
  SLong nearestDistance = 0;
  // The eye offset of the manned gun position.
  Coords3D gunnerEye{};
};

FrameState& State();

// Clears the per-frame allocation counter and the per-frame 16-bit counter.
void FrameStep();
// The projection from the view's zoom angle (a 16-bit angle, 65536 a turn) and the detail
// setting for a screen of width x height pixels: t = tan(zoom / 2), pixel scale = 6 / (detail +
// 3) x 640 / width x t. A width or height of 0 (or a detail of -3) leaves the state as it was.
void SetProjection(UWord zoom, SLong detail, SLong width, SLong height);
// The same with the screen size from the library (nothing without one).
void SetProjection(CLib3D* lib, UWord zoom, SLong detail);
// The camera at (x, y, z): with an aircraft, the rotation of its heading, pitch and roll;
// without, the identity. The record's clear word 0 and its far distance CAMERA_FAR.
void SetCamera(const OrientedItem* aircraft, SLong x, SLong y, SLong z);
// The camera record's item cleared, the camera at the origin without an aircraft, and the
// session's countdown -1.
void StartSessionCamera();
void SetViewRecord(const ViewRecord& view);
// Remembers the mouse position and passes position and screen size on to the cockpit
// controls' mouse (when one is installed).
using CockpitMouseSink = void (*)(SLong x, SLong y, SLong width, SLong height);
void SetCockpitMouseSink(CockpitMouseSink sink);
void SetCockpitMouse(SLong x, SLong y, SLong width, SLong height);
// Forgets the nearest item in view (the frame drawer, before it draws a frame's items).
void ClearNearestInView();
// Notes an item the frame drawer found at distance from the camera: above 100 and nearer than
// the best so far, its position relative to the camera is turned by the camera rotation, and in
// front of the camera (depth above 0) within the 90-degree cone (both other coordinates no
// larger than the depth) it becomes the nearest item in view. True when it did.
bool NoteNearestInView(item* it, SLong distance);
// The eye offset of the manned gun position, as the gunner-eye point left it.
void SetGunnerEyeOffset(const Coords3D& offset);
Coords3D GunnerEyeOffset();

// Everything back to the start (tests).
void ResetForTests();

}  // namespace common3d_frame
