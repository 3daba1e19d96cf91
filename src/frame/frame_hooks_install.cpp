#include "frame/frame_hooks_install.h"

#include <cmath>

#include "engine3d/draw3d.h"
#include "frame/frame_internal.h"
#include "world/engine3d_hooks.h"

namespace frame {
namespace {

// The point, in world units, lies inside the frame camera's view.
bool PointInView(double x, double y, double z) {
  if (Draw_3d.view == nullptr) return false;
  const gfx::D3DVECTOR p{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  return Draw_3d.camera.AxisBoxInFrustum(p, p);
}

}  // namespace

void FillFrameHooks(Engine3dHooks& hooks) {
  hooks.initFrameDrawer = [] { Draw_3d.ConstructDraw3d(); };
  hooks.done3D = [] { Done3D(); };
  hooks.delayFrameTiming = [] { DelayFrameTiming(); };
  hooks.startSession = [](CLib3D* lib, ViewPoint* view) { Draw_3d.StartSession(lib, view); };
  hooks.setViewPoint = [](ViewPoint* view) { Draw_3d.SetView(view); };
  hooks.setViewedAircraft = [](AirStruc* aircraft) { SetPlayerAircraft(aircraft); };
  // A view made interactive starts with a fresh pool and list.
  hooks.resetDrawer = [] { Draw_3d.ClearPool(); };
  // A view that goes leaves no view or renderer behind, and no mirror.
  hooks.resetViewStates = [] {
    Draw_3d.view = nullptr;
    Draw_3d.renderer = nullptr;
    Draw_3d.mirrorActive = false;
    Draw_3d.mirrorRequest.flag = false;
  };
  hooks.drawFrame = [](CLib3D* lib, ViewPoint* view, World* world) {
    Draw_3d.DrawFrame(lib, view, world);
  };
  hooks.renderEnvironmentCube = [](ViewPoint* view, World* world) {
    Draw_3d.RenderEnvironmentCube(view, world);
  };
  hooks.postPresent = [] { Draw_3d.DrawMirror(); };
  hooks.frameCount = [] { return FrameCounter; };
  hooks.setGroundWorld = [](World* world) { Draw_3d.world = world; };
  hooks.inView = [](const Coords3D& point) { return PointInView(point.X, point.Y, point.Z); };
  hooks.viewTest = [](const Coords3D& relative, SLong& distance, SLong& size) {
    const double x = relative.X, y = relative.Y, z = relative.Z;
    distance = static_cast<SLong>(std::sqrt(x * x + y * y + z * z));
    const bool visible = PointInView(static_cast<double>(Draw_3d.cameraPosition[0]) + x,
                                     static_cast<double>(Draw_3d.cameraPosition[1]) + y,
                                     static_cast<double>(Draw_3d.cameraPosition[2]) + z);
    size = visible ? 1 : 0;
    return visible;
  };
  hooks.noTickThisFrame = [] { return Draw_3d.NoTickThisFrame(); };
  hooks.pushDrawNode = &Draw3d::PushDrawNode;
  InstallFrameSteps();
}

void InstallFrameSteps() {
  // The pool adders of the 3D engine run the item pass's ambient sound step (its sounds live
  // here, above the engine).
  Draw_3d.ambientSoundStep = [](item* it, SLong distance) { Draw_3d.AmbientSound(it, distance); };
}

}  // namespace frame
