#pragma once
// What the frame drawer's files share: the frame's step trace (for the tests that check the
// order of a frame), the lock it holds on the view's instance, the instance values it reads,
// and the player's aircraft it follows.

#include <numbers>
#include <string>
#include <vector>

#include "core/types.h"

class AirStruc;
class World;
namespace gfx {
struct D3DVECTOR;
class CubeTexture;
class Surface;
}  // namespace gfx
class CLib3D;
class Draw3d;
class RenderCamera;
class ViewPoint;

namespace frame {

// The time step (centiseconds) of the normal speed; below it time runs slowed.
constexpr SLong kNormalTimeStep = 4;
constexpr double kAngleToRadians = 2.0 * std::numbers::pi / 65536.0;

// A 16-bit angle in radians, from -pi to pi.
inline float Radians(UWord angle) {
  return static_cast<float>(static_cast<SWord>(angle) * kAngleToRadians);
}
// Rotates a matrix stack of the library about an axis.
void RotateStack(CLib3D* lib, SLong stack, SLong axis, UWord angle);
// A camera's angles turn the world into its view the inverse way an object's angles turn the
// object into the world (roll about z, then pitch about x, then heading about y, as DrawObject
// turns a shape): heading about y by minus the heading, then pitch about x and roll about z by the
// angles themselves. The view's line of sight then lies along the view's heading and pitch, and a
// cockpit turned by the view's angles sits still in the view.
void ViewRotations(CLib3D* lib, SLong stack, UWord heading, UWord pitch, UWord roll);
// The frame camera at the eye, looking along the angles, turned the same way.
void CameraFromAngles(RenderCamera& camera, UWord heading, UWord pitch, UWord roll,
                      const gfx::D3DVECTOR& eye);

// The instance behind a view as the frame reads it: by default through the view's View3d (a
// view point without one has no instance: no tick, no acceleration, no lock). Tests give their
// own.
struct InstanceCalls {
  SLong (*moveCycleTime)(const ViewPoint* view);
  bool (*accelerated)(const ViewPoint* view);
  void (*lock)(ViewPoint* view, bool acquire);
};
void SetInstanceCalls(const InstanceCalls& calls);
const InstanceCalls& Instance();

// Takes or lets go of the view's instance lock, keeping note of it.
void LockView(ViewPoint* view, bool acquire);
bool ViewLocked();

// The frame's steps as they run, with whether the instance lock was held and when each ended
// (seconds of the steady clock: the benchmark's shares of the frame). Off (nothing kept)
// unless a test or a benchmark turns it on.
struct TraceEntry {
  std::string step;
  bool locked = false;
  double seconds = 0.0;
};
void SetTraceOn(bool on);
void Trace(const char* step);
const std::vector<TraceEntry>& TraceEntries();

// The aircraft the drawer follows (the player's), or null.
void SetPlayerAircraft(AirStruc* aircraft);
AirStruc* PlayerAircraft();

// The frame-time histogram: 100 buckets of one millisecond (the last holds 99 and above), the
// frames counted and their total time.
struct FrameHistogram {
  ULong buckets[100] = {};
  ULong count = 0;
  ULong total = 0;
};
extern FrameHistogram FrameTimeHistogram;

// The millisecond clock of the frame (the master's clock).
ULong NowMs();

// The sub-views (sub_views.h): the model sub-views inside the overlay pass, the scene sub-views
// after the scene.
void DrawModelSubViews();
void DrawSubViews(ViewPoint* view, World* world);

// A reduced frame drawn from a view into the current target and viewport, its choices from
// ShowMask (the scene sub-views and the environment cube's faces). The view's field of view is
// given back as found.
void RenderSceneView(ViewPoint* view, World* world);

// The normal frame's steps the scene renderer shares.
// The field of view of the view's current camera record (of its frame copy without one).
UWord& ViewFieldOfView(ViewPoint& view);
// The view rotations on the viewer stack.
void ViewerStackRotations(CLib3D* lib, const ViewPoint& view);
// The library's viewer: field of view, the near plane, far distance and the fog flag.
void SetViewer(CLib3D* lib, UWord fieldOfView, float farZ, SLong keepFog);
// The camera forward vector: the third column of the viewer stack's matrix.
void TakeCameraForward(Draw3d& d);

// The environment cube's device objects, made on its first drawing, and the faces drawn.
struct CubeTargets {
  gfx::CubeTexture* texture = nullptr;
  gfx::Surface* depth = nullptr;
  ULong facesDrawn = 0;
};
const CubeTargets& EnvironmentCube();
// The cube's targets released, the call count and the projection back to the start (tests).
void ResetMirrorForTests();

// The flat map's image as one quad around the camera (nothing while the overlay has no image).
void DrawMapImage(Draw3d& d);
void ResetMapFrameForTests();

// Everything here back to the start (tests).
void ResetFrameStateForTests();

}  // namespace frame
