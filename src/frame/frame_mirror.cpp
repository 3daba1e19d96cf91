// The passes beside the frame: the rear-view mirror drawn after the swap into the library's
// render texture, the cockpit drawn over the scene, the environment cube map and the landscape
// textures released when a view goes.

#include "engine3d/common3d_frame.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_interp.h"
#include "engine3d/view_point.h"
#include "frame/frame_internal.h"
#include "landscape/landscape_frame.h"
#include "render/lib3d.h"
#include "core/error_reporter.h"
#include "platform/gfx/d3d9_device.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"

namespace frame {
namespace {

constexpr ULong kMirrorOption = 1u << 16;
constexpr float kMirrorAspect = 2.5f;
constexpr float kMirrorFar = 1000000.0f;
constexpr float kCockpitFar = 3000.0f;
// Until the cockpit models carry their own, every cockpit draws at scale 1 from this near
// plane.
constexpr float kCockpitScale = 1.0f;
constexpr float kCockpitNearPlane = 10.0f;
constexpr UWord kHalfTurn = 0x8000;
// The cube map is drawn on every 64th call, 512 pixels a side, unless option bit 20 is set.
constexpr ULong kCubeInterval = 64;
constexpr gfx::UINT kCubeEdge = 512;
constexpr int kOptionNoCube = 20;
constexpr const char* kCubeSource = "3DENGINE\\frame_mirror";

struct CubeFace {
  UWord heading, pitch, roll;
};
// Heading, pitch and roll of the six faces in the device's face order.
constexpr CubeFace kCubeFaces[6] = {{0, 0, 0x4000}, {0x8000, 0, 0xC000}, {0x4000, 0, 0x8000},
                                    {0xC000, 0, 0}, {0, 0x4000, 0x4000}, {0, 0xC000, 0x4000}};

ULong g_cubeCalls = 0;
CubeTargets g_cube;

}  // namespace

const CubeTargets& EnvironmentCube() {
  return g_cube;
}

void ResetMirrorForTests() {
  g_cubeCalls = 0;
  if (g_cube.texture != nullptr) g_cube.texture->Release();
  g_environmentCubeTexture = nullptr;
  if (g_cube.depth != nullptr) g_cube.depth->Release();
  g_cube = CubeTargets{};
  g_projectionNoAdjust = 1;
}

}  // namespace frame

void Draw3d::RequestMirror(UWord zoom, const SLong position[3], UWord heading, UWord pitch,
                           UWord roll, SLong value) {
  mirrorRequest.flag = true;
  mirrorRequest.zoom = zoom;
  for (int i = 0; i < 3; ++i) mirrorRequest.position[i] = position != nullptr ? position[i] : 0;
  mirrorRequest.heading = heading;
  mirrorRequest.pitch = pitch;
  mirrorRequest.roll = roll;
  mirrorRequest.value = value;
}

void Draw3d::DrawMirror() {
  CLib3D* lib = renderer;
  const bool optionOn =
      (GetCampaignHooks().gameSettings().graphicsOptions & frame::kMirrorOption) != 0;
  AirStruc* player = frame::PlayerAircraft();
  if (lib != nullptr && optionOn && mirrorRequest.flag) {
    mirrorRequest.flag = false;
    mirrorActive = true;
    inFrontBypass = true;
    lib->BeginScene(RenderTarget{RenderTarget::kLibraryTexture, 0, 0});
    const SLong stack1 = CLib3D::kViewerStack;
    const SLong stack2 = CLib3D::kObjectStack;
    lib->LoadIdentity(&stack2);
    lib->LoadIdentity(&stack1);
    // The view behind the aircraft: a camera fixed to it, facing its tail.
    const UWord heading = static_cast<UWord>(
        frame::kHalfTurn + (player != nullptr ? static_cast<UWord>(player->hdg) : 0));
    const UWord pitch =
        static_cast<UWord>(-(player != nullptr ? static_cast<UWord>(player->pitch) : 0));
    const UWord roll =
        static_cast<UWord>(-(player != nullptr ? static_cast<UWord>(player->roll) : 0));
    frame::ViewRotations(lib, stack1, heading, pitch, roll);
    UWord zoom = mirrorRequest.zoom;
    float aspectRatio = frame::kMirrorAspect;
    float farZ = frame::kMirrorFar;
    lib->SetViewerTarget(&zoom, &aspectRatio, &NearPlane, &farZ, 0);
    float m[16] = {};
    lib->GetMatrix(&stack1, m);
    cameraForward[0] = m[2];
    cameraForward[1] = m[6];
    cameraForward[2] = m[10];
    fieldOfView = static_cast<float>(mirrorRequest.zoom * frame::kAngleToRadians);
    const gfx::D3DVECTOR eye{static_cast<float>(cameraPosition[0]),
                             static_cast<float>(cameraPosition[1]),
                             static_cast<float>(cameraPosition[2])};
    frame::CameraFromAngles(camera, heading, pitch, roll, eye);
    camera.SetPerspective(fieldOfView, frame::kMirrorAspect, NearPlane,
                          static_cast<float>(LandScape::HorizonDistance()));
    camera.SetDepthRange(WeatherClass::DepthStart(), WeatherClass::DepthEnd());
    LandScape::StartSessionView();
    PrepareMirrorObjects();
    DrawDrawList(true);
    lib->EndScene();
    return;
  }
  if (mirrorActive && lib != nullptr) {
    // The texture keeps no stale picture once the mirror is gone.
    lib->BeginScene(RenderTarget{RenderTarget::kLibraryTexture, 0, 0});
    lib->ClearTarget(clearColour);
    lib->EndScene();
    mirrorActive = false;
  }
  inFrontBypass = false;
}

void Draw3d::DrawCockpit(ViewPoint* v, UWord heading, UWord pitch, UWord roll) {
  CLib3D* lib = renderer;
  AirStruc* player = frame::PlayerAircraft();
  if (lib == nullptr || v == nullptr || player == nullptr) return;
  float eye[3] = {0.0f, 0.0f, 0.0f};
  if (player->fly.pModel != nullptr) {
    for (int i = 0; i < 3; ++i) {
      eye[i] = -static_cast<float>(player->fly.pModel->EyeOffset[static_cast<size_t>(i)]) / 1024.0f;
    }
  }
  const SLong stack0 = CLib3D::kProjectionStack;
  const SLong stack1 = CLib3D::kViewerStack;
  const SLong stack2 = CLib3D::kObjectStack;
  // All three stacks are given back as found: the viewer stack too, which the cockpit's draw
  // may turn.
  lib->PushMatrix(&stack2);
  lib->PushMatrix(&stack0);
  lib->PushMatrix(&stack1);
  lib->LoadIdentity(&stack2);
  UWord fov = v->current != nullptr ? v->current->fieldOfView : v->frameCopy.fieldOfView;
  float nearZ = frame::kCockpitNearPlane;
  float farZ = frame::kCockpitFar;
  lib->SetViewer(&fov, &nearZ, &farZ, 1);
  lib->SetFlag(0);
  // The cockpit's per-frame animation runs on the player's block, which the item pass skips
  // while the view is in the cockpit.
  ThreeDObject cockpit;
  cockpit.kind = ThreeDObject::KIND_ROTATED;
  cockpit.it = player;
  cockpit.shape = player->shape;
  cockpit.animData = player->Anim.Data();
  cockpit.animSize = static_cast<SLong>(player->Anim.Size());
  cockpit.heading = heading;
  cockpit.pitch = pitch;
  cockpit.roll = roll;
  Common3d::AnimateItem(cockpit, cockpit.position);
  float scale = frame::kCockpitScale;
  lib->ScaleUniform(&stack2, &scale);
  lib->Translate(&stack2, eye);
  frame::RotateStack(lib, stack2, 2, static_cast<UWord>(-roll));
  frame::RotateStack(lib, stack2, 0, static_cast<UWord>(-pitch));
  frame::RotateStack(lib, stack2, 1, heading);
  frame::CameraFromAngles(camera, heading, pitch, roll, gfx::D3DVECTOR{0.0f, 0.0f, 0.0f});
  camera.SetPerspective(fieldOfView, aspect, nearZ, farZ);
  camera.SetDepthRange(WeatherClass::DepthStart(), WeatherClass::DepthEnd());
  if (Renderer* r = TheRenderer(); r != nullptr && r->Device() != nullptr) r->SetCamera(&camera);
  lib->PopMatrix(&stack2);
  lib->PopMatrix(&stack0);
  lib->PopMatrix(&stack1);
}

void Draw3d::RenderEnvironmentCube(ViewPoint* v, World* w) {
  Renderer* r = TheRenderer();
  if (v == nullptr || r == nullptr || r->Device() == nullptr) return;
  r->FlushRenderLists(1);
  if (++frame::g_cubeCalls % frame::kCubeInterval != 0) return;
  if (GetCampaignHooks().optionBit(frame::kOptionNoCube)) return;
  gfx::Device* device = r->Device();
  frame::CubeTargets& cube = frame::g_cube;
  if (cube.texture == nullptr) {
    if (gfx::Failed(device->CreateCubeTexture(frame::kCubeEdge, 1, gfx::D3DUSAGE_RENDERTARGET,
                                              gfx::D3DFMT_X8R8G8B8, gfx::D3DPOOL_DEFAULT,
                                              &cube.texture))) {
      cube.texture = nullptr;
      _Error.SetErrorLocation(frame::kCubeSource, __LINE__).FatalError("Direct3D error");
      return;
    }
    if (gfx::Failed(device->CreateDepthStencilSurface(frame::kCubeEdge, frame::kCubeEdge,
                                                      gfx::D3DFMT_D16, gfx::D3DMULTISAMPLE_NONE, 0,
                                                      0, &cube.depth))) {
      cube.depth = nullptr;
      _Error.SetErrorLocation(frame::kCubeSource, __LINE__).FatalError("Direct3D error");
      return;
    }
    // Effects with an environment map sample this cube.
    g_environmentCubeTexture = cube.texture;
  }
  gfx::Surface* oldTarget = nullptr;
  gfx::Surface* oldDepth = nullptr;
  device->GetRenderTarget(0, &oldTarget);
  device->GetDepthStencilSurface(&oldDepth);
  if (gfx::Failed(device->SetDepthStencilSurface(cube.depth))) {
    _Error.SetErrorLocation(frame::kCubeSource, __LINE__).FatalError("Direct3D error");
  }
  // The faces are drawn from the view's own place with the view turned; the view gets its
  // angles back afterwards.
  const Angles heading = v->viewer.hdg;
  const Angles pitch = v->viewer.pitch;
  const Angles roll = v->viewer.roll;
  for (gfx::DWORD face = 0; face < 6; ++face) {
    const frame::CubeFace& f = frame::kCubeFaces[face];
    v->viewer.hdg = static_cast<Angles>(f.heading);
    v->viewer.pitch = static_cast<Angles>(f.pitch);
    v->viewer.roll = static_cast<Angles>(f.roll);
    // The cube's faces are seen from inside: the picture is mirrored left to right.
    g_projectionAdjust = gfx::D3DMATRIX{};
    g_projectionAdjust.m[0][0] = -1.0f;
    g_projectionAdjust.m[1][1] = 1.0f;
    g_projectionAdjust.m[2][2] = 1.0f;
    g_projectionAdjust.m[3][3] = 1.0f;
    g_projectionNoAdjust = 0;
    gfx::Surface* surface = nullptr;
    if (gfx::Failed(cube.texture->GetCubeMapSurface(static_cast<gfx::D3DCUBEMAP_FACES>(face), 0,
                                                    &surface)) ||
        gfx::Failed(device->SetRenderTarget(0, surface))) {
      _Error.SetErrorLocation(frame::kCubeSource, __LINE__).FatalError("Direct3D error");
    } else {
      frame::RenderSceneView(v, w);
      ++cube.facesDrawn;
    }
    if (surface != nullptr) surface->Release();
  }
  g_projectionNoAdjust = 1;
  v->viewer.hdg = heading;
  v->viewer.pitch = pitch;
  v->viewer.roll = roll;
  device->SetRenderTarget(0, oldTarget);
  device->SetDepthStencilSurface(oldDepth);
  if (oldTarget != nullptr) oldTarget->Release();
  if (oldDepth != nullptr) oldDepth->Release();
}

void Draw3d::ReleaseLandTextures() {
  if (LandScape::HasTileManager()) LandScape::ReleaseLandTextures();
}
