// The sub-views: the file's reader, the scene sub-views drawn after the frame through a reduced
// frame (the scene renderer, which also draws the environment cube's faces) and the model
// sub-views drawn inside the overlay pass.

#include "frame/sub_views.h"

#include <cstring>
#include <numbers>
#include <string>

#include "engine3d/common3d_frame.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_interp.h"
#include "engine3d/view_point.h"
#include "flight/model_services.h"
#include "frame/frame_internal.h"
#include "landscape/landscape_frame.h"
#include "platform/os/paths.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "views/overlay_frame.h"
#include "world/item_air_struc.h"

namespace sub_views {
namespace {

SubViewTable g_table;

constexpr const char* kTwoAndAHalfD = "TwoAndAHalfD:";
constexpr const char* kFromPlane = "ViewFromPlanePosition";
constexpr const char* kToPadlock = "ViewToPadlock";
// The leading blank lets the values follow the prefix after spaces, or none.
constexpr const char* kModelFormat =
    " x=%f, y=%f, w=%f, h=%f, angle=%f, axis(0, 1 or 2)=%d, show=%15s";
constexpr const char* kSceneFormat = " x=%f, y=%f, w=%f, h=%f, show=%15s";
// The show word is read into this (15 letters and the end).
constexpr int kShowWordSize = 16;

bool StartsWithNoCase(const char* text, const char* prefix, size_t& length) {
  length = std::strlen(prefix);
  return strncasecmp(text, prefix, length) == 0;
}

// One line of the file into the record; false when its values are incomplete.
bool ReadRecordLine(char* line, SubViewRecord& record) {
  if (char* hash = std::strchr(line, '#'); hash != nullptr) *hash = '\0';
  char show[kShowWordSize] = {};
  size_t length = 0;
  if (StartsWithNoCase(line, kTwoAndAHalfD, length)) {
    SubViewRecord r;
    int axis = 0;
    if (std::sscanf(line + length, kModelFormat, &r.x, &r.y, &r.w, &r.h, &r.angle, &axis, show) !=
        7) {
      return false;
    }
    r.scene = 0;
    r.axis = axis;
    r.showMask = ShowMaskFromLetters(show);
    record = r;
    return true;
  }
  SLong kind = -1;
  if (StartsWithNoCase(line, kFromPlane, length)) {
    kind = 0;
  } else if (StartsWithNoCase(line, kToPadlock, length)) {
    kind = 1;
  }
  if (kind < 0) return true;  // takes its slot, left empty
  const char* values = line + length;
  if (*values == ':') ++values;
  SubViewRecord r;
  if (std::sscanf(values, kSceneFormat, &r.x, &r.y, &r.w, &r.h, show) != 5) return false;
  r.scene = 1;
  r.viewKind = kind;
  r.showMask = ShowMaskFromLetters(show);
  record = r;
  return true;
}

// The view's current camera record's field of view, as the frame reads it.
UWord& SubViewFieldOfView(ViewPoint& view) {
  return frame::ViewFieldOfView(view);
}

}  // namespace

SLong ShowMaskFromLetters(const char* letters) {
  SLong mask = 0;
  if (letters == nullptr) return mask;
  for (const char* c = letters; *c != '\0'; ++c) {
    switch (*c) {
      case 'a':
      case 'A':
        mask |= 0x01;
        break;
      case 't':
      case 'T':
        mask |= 0x02;
        break;
      case 'o':
      case 'O':
        mask |= 0x04;
        break;
      case 'i':
      case 'I':
        mask |= 0x08;
        break;
      case 'e':
      case 'E':
        mask |= 0x10;
        break;
      case 'g':
      case 'G':
        mask |= 0x20;
        break;
      case 'c':
      case 'C':
        mask |= 0x40;
        break;
      case 'p':
      case 'P':
        mask |= 0x80;
        break;
      default:
        break;
    }
  }
  return mask;
}

void ReadSubViews(std::FILE* file, SubViewTable& table) {
  table = SubViewTable{};
  if (file == nullptr) return;
  char line[kLineLength + 1];
  while (table.count < kMaxSubViews && std::fgets(line, sizeof line, file) != nullptr) {
    SubViewRecord record;
    if (!ReadRecordLine(line, record)) break;
    table.records[table.count++] = record;
  }
}

const SubViewTable& SubViews() {
  return g_table;
}

void ResetSubViewsForTests() {
  g_table = SubViewTable{};
  g_subView = SubViewState{};
}

}  // namespace sub_views

void LoadSubViews() {
  sub_views::g_table = sub_views::SubViewTable{};
  const std::string path = platform::os::ResolveDataPath("SubViews.txt");
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return;
  sub_views::ReadSubViews(file, sub_views::g_table);
  std::fclose(file);
}

namespace sub_views {
namespace {

constexpr float kSceneFieldOfView = std::numbers::pi_v<float> / 2.0f;
constexpr UWord kSceneFieldOfViewAngle = 0x4000;
constexpr float kSceneAspect = 1.0f;
constexpr float kSceneNear = 0.5f;
constexpr SLong kSceneScreen = 512;
constexpr UByte kShowCockpit = 0x02;
constexpr UByte kShowInside = 0x08;
constexpr UByte kShowLandscape = 0x10;
constexpr UByte kShowWeather = 0x40;
constexpr SLong kDepthBitsForFullHorizon = 24;
constexpr float kModelEyeDistance = 100.0f;

// A private shallow copy of a view (its items and camera records shared), drawn from by a scene
// sub-view so that the view's own per-frame state is stepped once a frame. It is made for each
// sub-view drawn and never outlives the frame: a copy kept between frames would hold items the
// view has since forgotten. The member items share their blocks with the view's: the copy lets
// go of them before it goes.
class SubViewPoint : public ViewPoint {
 public:
  explicit SubViewPoint(const ViewPoint& from) : ViewPoint(from) {}
  ~SubViewPoint() {
    for (item* it : {static_cast<item*>(&viewer), static_cast<item*>(&impactDummy),
                     static_cast<item*>(&groundTargetPoint)}) {
      it->Anim = AnimDataPtr{};
      it->effects = nullptr;
    }
  }
  SubViewPoint(const SubViewPoint&) = delete;
  SubViewPoint& operator=(const SubViewPoint&) = delete;
};

void FlushLists() {
  if (Renderer* r = TheRenderer(); r != nullptr && r->Device() != nullptr) r->FlushRenderLists(1);
}

// The record's rectangle held inside the window (the file may say anything, not-a-number too);
// false when nothing of it is left.
struct Fractions {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};
float InsideUnit(float value) {
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}
bool ViewportOf(const SubViewRecord& record, Fractions& f) {
  f.x = InsideUnit(record.x);
  f.y = InsideUnit(record.y);
  // The part of the rectangle right of and below the window's edges.
  const float right = InsideUnit(record.x + record.w);
  const float bottom = InsideUnit(record.y + record.h);
  f.w = right - f.x;
  f.h = bottom - f.y;
  return f.w > 0.0f && f.h > 0.0f;
}

void SetFractions(const Fractions& f, float angle, SLong axis) {
  g_subView.x = f.x;
  g_subView.y = f.y;
  g_subView.width = f.w;
  g_subView.height = f.h;
  g_subView.angle = angle;
  g_subView.axis = static_cast<int32_t>(axis);
}

// The renderer draws into the rectangle only, and keeps it until the sub-view is done.
void EnterViewport(const Fractions& f) {
  if (Renderer* r = TheRenderer(); r != nullptr) r->SetViewport(f.x, f.y, f.w, f.h);
  g_viewportLocked = true;
}

void LeaveViewport() {
  g_viewportLocked = false;
  if (Renderer* r = TheRenderer(); r != nullptr) r->SetFullViewport();
}

void DrawSubView(ViewPoint* view, World* world, const Fractions& f) {
  Draw3d& d = Draw_3d;
  FlushLists();
  EnterViewport(f);
  {
    SubViewPoint copy(*view);
    frame::RenderSceneView(&copy, world);
    FlushLists();
    // The frame drawer and the overlay have the view again before the copy goes.
    d.view = view;
    d.world = world;
    if (d.renderer != nullptr) OverLay::SetScreen(d.renderer, view);
  }
  LeaveViewport();
}

// The player's object alone, seen from 100 units in front of it along z.
void DrawModelView(Draw3d& d, const ThreeDObject& object) {
  CLib3D* lib = d.renderer;
  if (lib == nullptr) return;
  const SLong stack0 = CLib3D::kProjectionStack;
  const SLong stack1 = CLib3D::kViewerStack;
  const SLong stack2 = CLib3D::kObjectStack;
  lib->PushMatrix(&stack2);
  lib->PushMatrix(&stack0);
  lib->PushMatrix(&stack1);
  lib->LoadIdentity(&stack2);
  float scale = 1.0f;
  lib->ScaleUniform(&stack2, &scale);
  if (object.kind != ThreeDObject::KIND_PLAIN) {
    const UWord roll = static_cast<UWord>(-object.roll);
    const UWord pitch = static_cast<UWord>(-object.pitch);
    const UWord heading = object.heading;
    frame::RotateStack(lib, stack2, 2, roll);
    frame::RotateStack(lib, stack2, 0, pitch);
    frame::RotateStack(lib, stack2, 1, heading);
  }
  RenderCamera camera = d.camera;
  camera.LookAt(gfx::D3DVECTOR{0.0f, 0.0f, kModelEyeDistance}, gfx::D3DVECTOR{0.0f, 1.0f, 0.0f},
                gfx::D3DVECTOR{0.0f, 0.0f, -kModelEyeDistance});
  if (Renderer* r = TheRenderer(); r != nullptr) r->SetCamera(&camera);
  Common_3d.DrawObjectShape(lib, d.view, object, nullptr, false);
  lib->PopMatrix(&stack2);
  lib->PopMatrix(&stack0);
  lib->PopMatrix(&stack1);
}

}  // namespace
}  // namespace sub_views

namespace frame {

void DrawSubViews(ViewPoint* view, World* world) {
  using namespace sub_views;
  const SubViewTable& table = g_table;
  if (view == nullptr) return;
  g_subView.active = true;
  for (int i = 0; i < table.count; ++i) {
    const SubViewRecord& record = table.records[i];
    Fractions f;
    if (record.scene != 1 || !ViewportOf(record, f)) continue;
    ShowMask = static_cast<UByte>(record.showMask);
    SetFractions(f, 0.0f, record.axis);
    DrawSubView(view, world, f);
  }
  ShowMask = 0xFF;
  g_subView.active = false;
}

void DrawModelSubViews() {
  using namespace sub_views;
  const SubViewTable& table = g_table;
  Draw3d& d = Draw_3d;
  g_subView.active = true;
  g_subView.modelActive = true;
  for (int i = 0; i < table.count; ++i) {
    const SubViewRecord& record = table.records[i];
    Fractions f;
    if (record.scene != 0 || !ViewportOf(record, f)) continue;
    SetFractions(f, record.angle, record.axis);
    if (d.playerObject == nullptr) continue;
    FlushLists();
    EnterViewport(f);
    // The model is seen whole, whatever of the scene lies in front of it.
    if (Renderer* r = TheRenderer(); r != nullptr && r->Device() != nullptr) {
      r->Clear(gfx::D3DCLEAR_ZBUFFER, 0);
    }
    DrawModelView(d, *d.playerObject);
    FlushLists();
    LeaveViewport();
  }
  // The frame's camera again for what the frame draws after.
  if (Renderer* r = TheRenderer(); r != nullptr && d.playerObject != nullptr) {
    r->SetCamera(&d.camera);
  }
  g_subView.active = false;
  g_subView.modelActive = false;
}

void RenderSceneView(ViewPoint* view, World* world) {
  using namespace sub_views;
  Draw3d& d = Draw_3d;
  CLib3D* lib = d.renderer;
  if (lib == nullptr || view == nullptr) return;
  Renderer* r = TheRenderer();
  const bool device = r != nullptr && r->Device() != nullptr;

  // What the reduced frame changes of the normal frame's state and gives back: the view's field
  // of view (shared with the main view through the camera record), the frame's camera angle and
  // aspect, the shape code's screen and the animation clocks (stepped once a frame).
  UWord& fov = SubViewFieldOfView(*view);
  const UWord savedFov = fov;
  const float savedFieldOfView = d.fieldOfView;
  const float savedAspect = d.aspect;
  const FrameScreen savedScreen = Frame_Screen;
  const ULong savedClocks[3] = {AnimClock, AnimClock10, AnimClock100};

  // 1. A depth buffer of its own; the view and renderer published.
  if (device) r->Clear(gfx::D3DCLEAR_ZBUFFER, 0);
  d.view = view;
  d.world = world;
  d.drawing = true;

  // 2. The shape code's screen.
  ScreenSize size;
  size.unused0 = 40;
  if (lib->GetScreenSize(&size) == CLib3D::kOk) {
    Frame_Screen.width = kSceneScreen;
    Frame_Screen.height = kSceneScreen;
    Frame_Screen.halfWidth = static_cast<float>(kSceneScreen) / 2.0f;
    Frame_Screen.halfHeight = static_cast<float>(kSceneScreen) / 2.0f;
    Frame_Screen.scale = 1.0f;
  }

  // 3. A square camera of 90 degrees.
  const float horizon = static_cast<float>(LandScape::HorizonDistance());
  d.fieldOfView = kSceneFieldOfView;
  d.aspect = kSceneAspect;
  d.camera.SetPerspective(kSceneFieldOfView, kSceneAspect, kSceneNear, horizon);
  fov = kSceneFieldOfViewAngle;

  // 4. Projection and the view under the instance lock.
  common3d_frame::SetProjection(lib, kSceneFieldOfViewAngle, 0);
  LockView(view, true);
  view->UpdateView();
  const bool cockpit =
      (view->InCockpit() != 0 && (ShowMask & kShowInside) != 0) || (ShowMask & kShowCockpit) != 0;

  // 5. Overlay, view context, camera, visible cones, the scene and the viewer stack.
  OverLay::SetScreen(lib, view);
  d.SetViewContext(world, view);
  AnimClock = savedClocks[0];
  AnimClock10 = savedClocks[1];
  AnimClock100 = savedClocks[2];
  const gfx::D3DVECTOR eye{static_cast<float>(d.cameraPosition[0]),
                           static_cast<float>(d.cameraPosition[1]),
                           static_cast<float>(d.cameraPosition[2])};
  CameraFromAngles(d.camera, static_cast<UWord>(view->viewer.hdg),
                   static_cast<UWord>(view->viewer.pitch), static_cast<UWord>(view->viewer.roll),
                   eye);
  d.camera.SetPerspective(kSceneFieldOfView, kSceneAspect, kSceneNear, horizon);
  d.camera.SetDepthRange(WeatherClass::DepthStart(), WeatherClass::DepthEnd());
  LandScape::SetUpVisibleCones(lib, view, d.cameraPosition, static_cast<UWord>(view->viewer.hdg),
                               false);
  lib->BeginScene(RenderTarget{});
  const SLong stack1 = CLib3D::kViewerStack;
  lib->LoadIdentity(&stack1);
  ViewerStackRotations(lib, *view);
  TakeCameraForward(d);

  // 6. The viewer, the cockpit's attitude, the camera and the items.
  SetViewer(lib, kSceneFieldOfViewAngle, horizon, 0);
  AirStruc* player = PlayerAircraft();
  UWord cockpitHeading = 0, cockpitPitch = 0, cockpitRoll = 0;
  if (cockpit) {
    if (player != nullptr && player->fly.pModel != nullptr) SaveAttitude(*player->fly.pModel);
    view->GetViewedItemAngles(cockpitHeading, cockpitPitch, cockpitRoll);
  } else {
    common3d_frame::SetCockpitMouse(0, 0, 0, 0);
  }
  common3d_frame::SetCamera(player, static_cast<SLong>(d.cameraPosition[0]),
                            static_cast<SLong>(d.cameraPosition[1]),
                            static_cast<SLong>(d.cameraPosition[2]));
  d.UpdateTimeOfDay(view->GetInstanceClock());
  if (player != nullptr) d.DrawItems(world);
  LockView(view, false);

  // 7. The landscape, when the sub-view shows it, on a sky of its own.
  if ((ShowMask & kShowLandscape) != 0) {
    if ((ShowMask & kShowWeather) != 0) WeatherClass::FrameUpdate();
    d.clearColour = 0xFF000000u | (WeatherClass::SkyColour() & 0x00FFFFFFu);
    if (device) r->Clear(gfx::D3DCLEAR_TARGET, d.clearColour);
    LandScape::DrawLandscape();
    SetViewer(lib, kSceneFieldOfViewAngle, horizon, 0);
    common3d_frame::SetGunnerEyeOffset(Coords3D{});
    common3d_frame::FrameStep();
  }

  // 8. The objects, the cockpit and the end of the scene.
  d.camera.SetPerspective(kSceneFieldOfView, kSceneAspect, kSceneNear, horizon);
  d.DrawDrawList(cockpit);
  lib->SetGlobalValue(kGlobalDepthMode, 0);
  if (cockpit) d.DrawCockpit(view, cockpitHeading, cockpitPitch, cockpitRoll);
  if (device) r->FlushRenderLists(1);
  lib->EndScene();
  if (d.bufferDepth < kDepthBitsForFullHorizon) LandScape::ApplyHorizonDistance();

  fov = savedFov;
  d.fieldOfView = savedFieldOfView;
  d.aspect = savedAspect;
  Frame_Screen = savedScreen;
}

}  // namespace frame
