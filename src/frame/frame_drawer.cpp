// The frame variants: the normal frame, the replay frame and the two map frames. Each runs its
// steps in a fixed order and takes the instance lock only around the steps that read or change
// the simulation; the landscape, the weather, the draw list and the renderer steps between them
// work on copies.

#include <cmath>

#include "core/tlx_values.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "flight/model_services.h"
#include "frame/frame_internal.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "landscape/landscape_frame.h"
#include "platform/os/clock.h"
#include "render/animated_model.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "render/renderer.h"
#include "sim/host/master_3d.h"
#include "sim/player/manual_pilot.h"
#include "views/cockpit_controls.h"
#include "views/overlay_frame.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace frame {
namespace {

// Key commands the frame reads.
constexpr int kKeyInfoPanel = 58;
constexpr int kKeyRadioComms = 235;
constexpr int kKeyAnyBandits = 237;
constexpr int kKeyClear = 238;
constexpr int kKeyBreak = 239;
constexpr int kKeyGroupInfoMsg = 240;  // to FACMSG (245): message screens 0 to 5
constexpr int kKeyToggleMessages = 250;
constexpr int kKeyToggleDecel = 330;

constexpr int kOptionMessages = 22;
constexpr SLong kStatusMessages = 10;
constexpr SLong kRadioGroup = 2;
constexpr SLong kSlowTimeStep = 1;
constexpr SLong kNoCockpitMode = 9;
// The map frames see 90 degrees; their cells (2^17 units) inside 16..495 keep the menus open.
constexpr UWord kMapFieldOfView = 0x4000;
// A world coordinate shifted right by this gives its cell: 2,621,440 >> 17 is cell 20, and
// 2,621,439 is still cell 19.
constexpr int kCellShift = 17;
// Both limits are inclusive. Of the 512 cells the map image spans, they leave a border of 16 on
// either side: 0 to 15 and 496 to 511.
constexpr SLong kFirstMapCell = 16;
constexpr SLong kLastMapCell = 495;
constexpr SLong kMapViewerHeight = 65 << 17;
// The map frames light the scene 2000 s after sunrise (centiseconds).
constexpr SLong kMapLightOffset = 200000;
constexpr UWord kDepthBitsForFullHorizon = 24;
constexpr ULong kCaptureIntervalMs = 80;

constexpr SLong kStack0 = CLib3D::kProjectionStack;
constexpr SLong kStack1 = CLib3D::kViewerStack;
constexpr SLong kStack2 = CLib3D::kObjectStack;

// The library takes the stack number by address, so the helpers here take it by value and pass the
// address of their own copy.
void Identity(CLib3D* lib, SLong stack) {
  lib->LoadIdentity(&stack);
}

void ScaleStack(CLib3D* lib, SLong stack, float factor) {
  lib->ScaleUniform(&stack, &factor);
}

void BeginScene(CLib3D* lib) {
  lib->BeginScene(RenderTarget{});
}

// The screen globals of the shape code, when the library tells the screen's size.
void RefreshScreen(CLib3D* lib) {
  ScreenSize size;
  size.unused0 = 40;
  // When the call fails or gives an empty size, the globals keep the values of the last good
  // frame.
  if (lib->GetScreenSize(&size) != CLib3D::kOk || size.width <= 0 || size.height <= 0) return;
  Frame_Screen.width = size.width;
  Frame_Screen.height = size.height;
  // The cast comes before the division, so an odd width keeps its half: 1025 gives 512.5.
  Frame_Screen.halfWidth = static_cast<float>(size.width) / 2.0f;
  Frame_Screen.halfHeight = static_cast<float>(size.height) / 2.0f;
  Frame_Screen.scale = 1.0f;
}

// The frame's camera from the view: position, angles, perspective and depth range.
void SetUpCamera(Draw3d& d) {
  ViewPoint& view = *d.view;
  // The field of view is a 16-bit angle in which 0x4000 is a quarter turn, so the map frames get
  // about 1.571 radians here. It is read through ViewFieldOfView, so a value a map frame has put
  // in the view takes effect.
  d.fieldOfView = static_cast<float>(ViewFieldOfView(view) * kAngleToRadians);
  const gfx::D3DVECTOR eye{static_cast<float>(d.cameraPosition[0]),
                           static_cast<float>(d.cameraPosition[1]),
                           static_cast<float>(d.cameraPosition[2])};
  CameraFromAngles(d.camera, static_cast<UWord>(view.viewer.hdg),
                   static_cast<UWord>(view.viewer.pitch), static_cast<UWord>(view.viewer.roll),
                   eye);
  d.camera.SetPerspective(d.fieldOfView, d.aspect, NearPlane,
                          static_cast<float>(LandScape::HorizonDistance()));
  d.camera.SetDepthRange(WeatherClass::DepthStart(), WeatherClass::DepthEnd());
}

// The sky colour of the frame clears the target.
void ClearWithSky(Draw3d& d) {
  // The weather's step runs before its sky colour is read, and it runs even when there is no
  // device to clear.
  WeatherClass::FrameUpdate();
  // The top byte is replaced by full alpha, whatever the weather gives there: 0x12345678 becomes
  // 0xFF345678.
  d.clearColour = 0xFF000000u | (WeatherClass::SkyColour() & 0x00FFFFFFu);
  if (Renderer* r = TheRenderer(); r != nullptr && r->Device() != nullptr) {
    r->Clear(gfx::D3DCLEAR_TARGET, d.clearColour);
  }
}

// Guards the radio keys. The two tests look at different aircraft: the argument must exist and
// have no dead time, while PlayerSeenAC must be of a plane class. FrameKeys relies on the null
// test when it later reads the player's ai.
bool PlayerCanTalk(AirStruc* player) {
  if (player == nullptr || player->Status.deadtime != 0) return false;
  const AirStruc* seen = Persons2::PlayerSeenAC;
  return seen != nullptr && seen->classtype != nullptr && seen->classtype->IsPlane();
}

// The overlay's keys of the normal frame.
void FrameKeys() {
  // This key and the message toggle come before the PlayerCanTalk test, so they also work without
  // a player aircraft.
  if (Key_Tests.KeyPressed(KeyBit(kKeyInfoPanel))) OverLay::CycleInfoLines();
  if (Key_Tests.KeyPressed(KeyBit(kKeyToggleMessages))) {
    const CampaignHooks& campaign = GetCampaignHooks();
    const bool wasOn = campaign.optionBit(kOptionMessages);
    campaign.setOptionBit(kOptionMessages, !wasOn);
    // The option was read before it was flipped, so the status shows the new state: 1 for messages
    // now on, 2 for now off.
    OverLay::ShowStatusMessage(kStatusMessages, wasOn ? 2 : 1);
  }
  AirStruc* player = PlayerAircraft();
  if (!PlayerCanTalk(player)) return;
  if (Key_Tests.KeyPressed(KeyBit(kKeyRadioComms))) {
    OverLay::OpenRadioMenu();
  } else {
    // Keys 240 to 245 open screens 0 to 5. The loop stops at the first key found, so with two
    // pressed in one frame the lower screen wins; the radio key, tested first, beats them all.
    for (int screen = 0; screen < 6; ++screen) {
      if (Key_Tests.KeyPressed(KeyBit(kKeyGroupInfoMsg + screen))) {
        OverLay::OpenMessageScreen(screen);
        break;
      }
    }
  }
  if (Key_Tests.KeyPressed(KeyBit(kKeyAnyBandits))) OverLay::PlayerRadioCommand(kRadioGroup, 2);
  if (Key_Tests.KeyPressed(KeyBit(kKeyBreak))) OverLay::PlayerRadioCommand(kRadioGroup, 3);
  if (Key_Tests.KeyPressed(KeyBit(kKeyClear))) {
    // The command depends on whether the player's aircraft has an unfriendly set: 5 with one, 4
    // without.
    OverLay::PlayerRadioCommand(kRadioGroup, player->ai.unfriendly != nullptr ? 5 : 4);
  }
}

// The map frames' common start: the lock, the timing, the view, the overlay and the context.
void MapFrameStart(Draw3d& d) {
  // The lock taken here is still held on return. Each map frame must release it itself once it has
  // collected its marks.
  LockView(d.view, true);
  d.EndFrameTiming();
  d.view->UpdateView();
  OverLay::SetScreen(d.renderer, d.view);
  d.SetViewContext(d.world, d.view);
  // The sunrise is in seconds and the time of day in centiseconds: a sunrise at 21600 gives
  // 2,160,000 + 200,000 = 2,360,000. The map's light thus does not follow the instance clock.
  d.UpdateTimeOfDay(GetCampaignHooks().sunrise() * 100 + kMapLightOffset);
}

// True for coordinates from 2,097,152 (16 << 17) to 65,011,711, the last unit of cell 495. The
// shift is unsigned, so a coordinate that wrapped below zero becomes a large cell number and fails
// the upper limit.
bool MapCellInside(ULong coordinate) {
  const auto cell = static_cast<SLong>(coordinate >> kCellShift);
  return cell >= kFirstMapCell && cell <= kLastMapCell;
}

// The cell the map image was last updated for. No shifted coordinate gives -1, so the first flat
// map frame always updates the image.
SLong g_lastMapCellX = -1;
SLong g_lastMapCellZ = -1;

// The rudder byte of the player's aircraft (signed), or 0 without one.
int32_t FramePlayerRudder() {
  // The animation data is checked for presence and for length, since the rudder's index may lie
  // past the end of a shorter block.
  const AirStruc* aircraft = Manual_Pilot.ControlledAC2;
  if (aircraft == nullptr || aircraft->Anim.Data() == nullptr ||
      aircraft->Anim.Size() <= static_cast<size_t>(aircraft_anim::ANIM_RUDDER)) {
    return 0;
  }
  // The byte is stored unsigned; the cast restores its sign, so 0xFF reads as -1 and not 255.
  return static_cast<int8_t>(aircraft->Anim.Data()[aircraft_anim::ANIM_RUDDER]);
}

}  // namespace

// Returns a reference so that the map frames can replace the value and put it back later. The
// reference stays with the record chosen at the call: a later change of view.current does not move
// it.
UWord& ViewFieldOfView(ViewPoint& view) {
  return view.current != nullptr ? view.current->fieldOfView : view.frameCopy.fieldOfView;
}

// The view rotations on the viewer stack.
void ViewerStackRotations(CLib3D* lib, const ViewPoint& view) {
  ViewRotations(lib, kStack1, static_cast<UWord>(view.viewer.hdg),
                static_cast<UWord>(view.viewer.pitch), static_cast<UWord>(view.viewer.roll));
}

void SetViewer(CLib3D* lib, UWord fieldOfView, float farZ, SLong keepFog) {
  lib->SetViewer(&fieldOfView, &NearPlane, &farZ, keepFog);
}

// The camera forward vector: the third column of the viewer stack's matrix.
void TakeCameraForward(Draw3d& d) {
  // The viewer stack must already hold the view's rotations, loaded over an identity. On a bare
  // identity the result would be (0, 0, 1), whatever way the view looks.
  float m[16] = {};
  const SLong stack = kStack1;
  d.renderer->GetMatrix(&stack, m);
  d.cameraForward[0] = m[2];
  d.cameraForward[1] = m[6];
  d.cameraForward[2] = m[10];
}

void RotateStack(CLib3D* lib, SLong stack, SLong axis, UWord angle) {
  lib->Rotate(&stack, &axis, &angle);
}

// Turns about y, then x, then z. The order matters, since rotations do not commute, and the signs
// must match CameraFromAngles, or what is drawn through the stacks would not line up with what is
// drawn through the camera.
void ViewRotations(CLib3D* lib, SLong stack, UWord heading, UWord pitch, UWord roll) {
  // The world turns opposite to the viewer's heading. The cast wraps the negative back into 16
  // bits: 0x4000 becomes 0xC000, and 0 stays 0.
  RotateStack(lib, stack, 1, static_cast<UWord>(-heading));
  RotateStack(lib, stack, 0, pitch);
  RotateStack(lib, stack, 2, roll);
}

void CameraFromAngles(RenderCamera& camera, UWord heading, UWord pitch, UWord roll,
                      const gfx::D3DVECTOR& eye) {
  camera.SetFromAngles(-Radians(heading), Radians(pitch), Radians(roll), eye);
}

void DrawMapImage(Draw3d& d) {
  ImageMap* image = OverLay::MapImage();
  if (image == nullptr) return;
  Material material;
  material.SetImageMaps(image, nullptr, nullptr);
  const SLong count = 4;
  PolyVertex* vertex = d.renderer->BeginPoly2(&material, &count);
  // No polygon was begun, so EndPoly2 must not be called either.
  if (vertex == nullptr) return;
  // The image spans the map's cells; its corners relative to the camera, clockwise from the
  // north-west.
  constexpr double kMapExtent = static_cast<double>(SLong{512} << kCellShift);
  // The subtraction is done in double and only the difference is narrowed to float, which holds
  // just 24 significant bits. With the camera at the middle, x = 33,554,432, the west and east
  // corners lie at -33,554,432 and +33,554,432.
  const double cx = static_cast<double>(d.cameraPosition[0]);
  const double cz = static_cast<double>(d.cameraPosition[2]);
  const double xs[4] = {0.0, kMapExtent, kMapExtent, 0.0};
  const double zs[4] = {kMapExtent, kMapExtent, 0.0, 0.0};
  const SLong us[4] = {0, 256, 256, 0};
  // v grows southwards while z grows northwards, so the image's top row falls on the largest z.
  const SLong vs[4] = {0, 0, 256, 256};
  for (int i = 0; i < 4; ++i) {
    vertex[i].x = static_cast<float>(xs[i] - cx);
    vertex[i].y = 0.0f;
    vertex[i].z = static_cast<float>(zs[i] - cz);
    vertex[i].u = us[i];
    vertex[i].v = vs[i];
  }
  d.renderer->EndPoly2();
}

// Forgets the last cell, so that the next flat map frame updates the image even if the camera has
// not moved.
void ResetMapFrameForTests() {
  g_lastMapCellX = -1;
  g_lastMapCellZ = -1;
}

}  // namespace frame

using frame::Trace;

void Draw3d::DrawFrame(CLib3D* lib, ViewPoint* v, World* w) {
  renderer = lib;
  mirrorRequest.flag = false;
  if (lib == nullptr || v == nullptr) return;
  // The player's devices are read once a drawn frame while a flight has them entered; under the
  // instance lock, as the view's set-up and the instance's end replace and delete the object
  // under it.
  if (pInput != nullptr) {
    frame::LockView(v, true);
    // Tested again under the lock: the object may have been deleted between the first test, made
    // without it, and the lock being granted.
    if (pInput != nullptr && pInput->Active()) pInput->Poll();
    frame::LockView(v, false);
  }
  // The player's object is remembered by the drawing of this frame only: a pool slot named by an
  // earlier frame may hold another object by now.
  playerObject = nullptr;
  view = v;
  world = w;
  // The animated models follow the player's rudder.
  animated_models::g_rudderValue = frame::FramePlayerRudder();
  // Zero is the normal frame; otherwise bit 2 is tested first. A mode of 3 therefore draws the
  // replay frame, though DrawDrawList still sees bit 1 and leaves out the clouds and the
  // particles.
  const SLong mode = v->mapFlags;
  if (mode == 0) {
    DrawNormalView();
  } else {
    // No cockpit under the mouse in these frames: a grab would outlive the gesture.
    Cockpit_Controls.ResetDrag();
    if ((mode & 2) != 0) {
      // A view made during replay playback: the replay frame, whatever the map bit says.
      DrawReplayView();
    } else if (OverLay::MapZoom()) {
      DrawMap3DView();
    } else {
      DrawMapView();
    }
  }
  lib->ResetRenderer();
}

void Draw3d::DrawNormalView() {
  CLib3D* lib = renderer;
  ViewPoint* v = view;
  Trace("normal frame");
  drawing = true;
  frame::RefreshScreen(lib);
  Trace("screen");
  if (Key_Tests.KeyPressed(KeyBit(frame::kKeyToggleDecel))) {
    // Any step below the normal one counts as slowed, so the key goes back to normal from there
    // and never slows further.
    SetFrameTime(FrameTime() >= frame::kNormalTimeStep ? frame::kSlowTimeStep
                                                       : frame::kNormalTimeStep);
  }
  Trace("decel");
  UpdateFieldOfView();
  Trace("UpdateFieldOfView");
  common3d_frame::SetProjection(lib, frame::ViewFieldOfView(*v), 0);
  Trace("SetProjection");
  // Capture pacing: a frame capture takes a picture every 80 ms; otherwise nothing waits.
  if (TLX_Values.KAV_SCREENSHOT_MODE == 1) {
    // The wait comes before the lock is taken, so the simulation is not held up by it. If 50 ms
    // have gone since frameStart, it sleeps in 1 ms steps for about 30 more.
    platform::os::Clock& clock = Master_3d.Clock();
    while (clock.NowMs() - frameStart < frame::kCaptureIntervalMs) clock.SleepMs(1);
  }
  Trace("pacing");
  frame::LockView(v, true);
  Trace("lock");
  EndFrameTiming();
  Trace("EndFrameTiming");
  v->UpdateView();
  // Read once after UpdateView and used to the end of the frame, so the item step, the draw list
  // and the cockpit agree even though the lock is released between them.
  const bool inCockpit = v->InCockpit() != 0;
  Trace("UpdateView");
  DeveloperKeys();
  Trace("DeveloperKeys");
  OverLay::SetScreen(lib, v);
  OverLay::MouseOwnership();
  Trace("SetScreen");
  SetViewContext(world, v);
  Trace("SetViewContext");
  SaveFarTiles();
  Trace("SaveFarTiles");
  frame::SetUpCamera(*this);
  Trace("camera");
  LandScape::SetUpVisibleCones(lib, v, cameraPosition, static_cast<UWord>(v->viewer.hdg), false);
  Trace("SetUpVisibleCones");
  frame::BeginScene(lib);
  // Identity, rotations, then TakeCameraForward: without the identity the turns would add to those
  // left by the frame before.
  frame::Identity(lib, frame::kStack1);
  frame::ViewerStackRotations(lib, *v);
  Trace("BeginScene");
  frame::TakeCameraForward(*this);
  Trace("forward");
  GetSoundHooks().setListener(v);
  Trace("listener");
  const float horizon = static_cast<float>(LandScape::HorizonDistance());
  const UWord fov = frame::ViewFieldOfView(*v);
  frame::SetViewer(lib, fov, horizon, 0);
  AirStruc* player = frame::PlayerAircraft();
  UWord cockpitHeading = 0, cockpitPitch = 0, cockpitRoll = 0;
  if (inCockpit && player != nullptr) {
    if (player->fly.pModel != nullptr) SaveAttitude(*player->fly.pModel);
    // The angles are copied under the lock because DrawCockpit uses them after it has been
    // released.
    v->GetViewedItemAngles(cockpitHeading, cockpitPitch, cockpitRoll);
  } else {
    common3d_frame::SetCockpitMouse(0, 0, 0, 0);
  }
  showOwnAircraft = !inCockpit;
  Trace("SetViewer");
  common3d_frame::SetCamera(player, static_cast<SLong>(cameraPosition[0]),
                            static_cast<SLong>(cameraPosition[1]),
                            static_cast<SLong>(cameraPosition[2]));
  Trace("SetCamera");
  UpdateTimeOfDay(v->GetInstanceClock());
  Trace("UpdateTimeOfDay");
  if (player != nullptr) {
    DrawItems(world);
  } else {
    DrawObjectList();
  }
  Trace("items");
  OverLay::TargetingStep();
  Trace("TargetingStep");
  frame::LockView(v, false);
  Trace("unlock");

  frame::ClearWithSky(*this);
  Trace("FrameUpdate");
  LandScape::DrawLandscape();
  Trace("DrawLandscape");
  if (TLX_Values.EVERYTHING_OBSCURES_TERRAIN) lib->EndAndBeginScene();
  Trace("obscure");
  // The same fov and horizon that were read under the lock, so the objects are seen through the
  // same view as the landscape even if the view has changed since.
  frame::SetViewer(lib, fov, horizon, 0);
  common3d_frame::SetGunnerEyeOffset(Coords3D{});
  common3d_frame::FrameStep();
  camera.SetPerspective(fieldOfView, aspect, NearPlane, horizon);
  Trace("FrameStep");
  DrawDrawList(inCockpit);
  WeatherClass::RainFrame();
  lib->SetGlobalValue(kGlobalDepthMode, 0);
  OverLay::InWorldElements();
  lib->EndAndBeginScene();
  Trace("DrawDrawList");
  if (inCockpit && player != nullptr) DrawCockpit(v, cockpitHeading, cockpitPitch, cockpitRoll);
  Trace("cockpit");
  if (Renderer* r = TheRenderer(); r != nullptr && r->Device() != nullptr) r->FlushRenderLists(1);
  Trace("FlushRenderLists");
  frame::LockView(v, true);
  OverLay::DrawHud();
  Trace("DrawHud");
  // The keys are handled before DrawOverlay, so a menu or message screen opened by a key is
  // already open when the overlay is drawn. Both need the lock, as the keys read the player's
  // aircraft.
  frame::FrameKeys();
  Trace("keys");
  MusicPlayerKeys();
  Trace("MusicPlayerKeys");
  OverLay::DrawOverlay();
  frame::DrawModelSubViews();
  Trace("DrawOverlay");
  frame::LockView(v, false);
  lib->EndScene();
  Trace("EndScene");
  frame::DrawSubViews(v, world);
  if (bufferDepth < frame::kDepthBitsForFullHorizon) LandScape::ApplyHorizonDistance();
  Trace("DrawSubViews");
}

// The normal frame cut down: no pacing, cockpit, HUD or frame keys, and the items are drawn
// whether or not there is a player aircraft. The camera is set up after the lock is released, but
// still before the landscape is drawn.
void Draw3d::DrawReplayView() {
  CLib3D* lib = renderer;
  ViewPoint* v = view;
  Trace("replay frame");
  drawing = true;
  frame::RefreshScreen(lib);
  common3d_frame::SetProjection(lib, frame::ViewFieldOfView(*v), 0);
  frame::LockView(v, true);
  EndFrameTiming();
  v->UpdateView();
  // Done under the lock and before the visible cones are set up, so the cones are made for the
  // tiles in their new place.
  if (LandScape::RecentrePending()) LandScape::RecentreTiles();
  OverLay::SetScreen(lib, v);
  SetViewContext(world, v);
  LandScape::SetUpVisibleCones(lib, v, cameraPosition, static_cast<UWord>(v->viewer.hdg), false);
  frame::BeginScene(lib);
  const float horizon = static_cast<float>(LandScape::HorizonDistance());
  const UWord fov = frame::ViewFieldOfView(*v);
  frame::SetViewer(lib, fov, horizon, 0);
  frame::Identity(lib, frame::kStack1);
  frame::ViewerStackRotations(lib, *v);
  frame::TakeCameraForward(*this);
  GetSoundHooks().setListener(v);
  AirStruc* player = frame::PlayerAircraft();
  common3d_frame::SetCamera(player, static_cast<SLong>(cameraPosition[0]),
                            static_cast<SLong>(cameraPosition[1]),
                            static_cast<SLong>(cameraPosition[2]));
  UpdateTimeOfDay(v->GetInstanceClock());
  DrawItems(world);
  frame::LockView(v, false);
  UpdateTimeOfDay(v->GetInstanceClock());
  frame::ClearWithSky(*this);
  frame::SetUpCamera(*this);
  LandScape::DrawLandscape();
  common3d_frame::FrameStep();
  // With the cockpit flag off, show-mask bit 0x08 is enough to draw the player's own aircraft.
  DrawDrawList(false);
  OverLay::InWorldElements();
  frame::LockView(v, true);
  OverLay::DrawOverlay();
  frame::LockView(v, false);
  lib->EndScene();
}

namespace frame {

// The end of both map frames: route marks, the list, the overlay under the lock, the scene
// ended and the view's field of view put back.
void EndMapFrame(Draw3d& d, UWord& fov, UWord savedFov) {
  d.DrawRouteMarks();
  d.DrawDrawList(false);
  LockView(d.view, true);
  OverLay::DrawOverlay();
  LockView(d.view, false);
  d.renderer->EndScene();
  // fov refers to the view's own record, so without this the map's 90 degrees would stay there
  // after the map is closed.
  fov = savedFov;
}

}  // namespace frame

void Draw3d::DrawMapView() {
  CLib3D* lib = renderer;
  ViewPoint* v = view;
  Trace("map frame");
  UWord& fov = frame::ViewFieldOfView(*v);
  const UWord savedFov = fov;
  // Set before MapFrameStart, so the view's update and context already work with the map's angle.
  fov = frame::kMapFieldOfView;
  frame::RefreshScreen(lib);
  frame::MapFrameStart(*this);

  // The fixed height is written after UpdateView has run, and to both the viewer and the camera
  // position so that the two agree.
  v->viewer.World.Y = frame::kMapViewerHeight;
  cameraPosition[1] = static_cast<ULong>(frame::kMapViewerHeight);
  if (!frame::MapCellInside(cameraPosition[0]) || !frame::MapCellInside(cameraPosition[2])) {
    OverLay::CloseMenus();
    Trace("CloseMenus");
  }
  const auto cellX = static_cast<SLong>(cameraPosition[0] >> frame::kCellShift);
  const auto cellZ = static_cast<SLong>(cameraPosition[2] >> frame::kCellShift);
  // The image is updated only when the camera enters another cell; moving within one cell keeps
  // the present image.
  if (cellX != frame::g_lastMapCellX || cellZ != frame::g_lastMapCellZ) {
    LandScape::UpdateMapImage(cellX, cellZ);
    frame::g_lastMapCellX = cellX;
    frame::g_lastMapCellZ = cellZ;
  }
  frame::BeginScene(lib);
  frame::Identity(lib, frame::kStack1);
  // The scales below start from this identity, not from what an earlier frame left on the object
  // stack.
  frame::Identity(lib, frame::kStack2);
  frame::ViewerStackRotations(lib, *v);
  // Emptied before the marks are collected, so that DrawDrawList does not draw nodes left by an
  // earlier frame.
  drawList.Clear();
  CollectMapMarks(false);
  frame::LockView(v, false);
  lib->SetFlag(0);
  frame::SetViewer(lib, fov, static_cast<float>(LandScape::HorizonDistance()), 1);
  SLong shade = 1;
  lib->SetShadeMode(&shade);
  frame::ScaleStack(lib, frame::kStack2, 0.0625f);
  frame::DrawMapImage(*this);
  // In force for the route marks. DrawDrawList pushes this stack and loads an identity for its
  // nodes, so the scale does not reach them there.
  frame::ScaleStack(lib, frame::kStack2, 0.9f);
  frame::EndMapFrame(*this, fov, savedFov);
}

// Draws the landscape in place of the flat image and keeps the view's own height. It neither tests
// the map cell nor closes the menus.
void Draw3d::DrawMap3DView() {
  CLib3D* lib = renderer;
  ViewPoint* v = view;
  Trace("map 3D frame");
  UWord& fov = frame::ViewFieldOfView(*v);
  const UWord savedFov = fov;
  fov = frame::kMapFieldOfView;
  frame::MapFrameStart(*this);
  CollectMapMarks(true);
  LandScape::SetUpVisibleCones(lib, v, cameraPosition, static_cast<UWord>(v->viewer.hdg), true);
  frame::BeginScene(lib);
  frame::Identity(lib, frame::kStack1);
  frame::Identity(lib, frame::kStack2);
  frame::SetViewer(lib, fov, static_cast<float>(LandScape::HorizonDistance()), 0);
  lib->SetFlag(0);
  frame::ViewerStackRotations(lib, *v);
  SLong shade = 1;
  lib->SetShadeMode(&shade);
  frame::LockView(v, false);
  // Must follow the change of fov above: the camera takes its perspective from the view's record,
  // and the landscape is drawn next.
  frame::SetUpCamera(*this);
  LandScape::DrawLandscape();
  frame::ScaleStack(lib, frame::kStack2, 0.3f);
  frame::EndMapFrame(*this, fov, savedFov);
}
