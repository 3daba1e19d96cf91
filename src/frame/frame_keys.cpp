// The frame's key handlers: the field of view (head tracker, zoom axis, keys), the developer
// modes (video making, 3D modelling, object placement) and the music player's remote control.

#include "frame/frame_keys.h"

#include <algorithm>
#include <cmath>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_interp.h"
#include "engine3d/view_point.h"
#include "frame/frame_internal.h"
#include "input/analogue.h"
#include "input/head_tracker.h"
#include "input/key_state.h"
#include "platform/music/music_player.h"
#include "render/lib3d.h"
#include "views/overlay_frame.h"
#include "world/campaign_hooks.h"

namespace frame_keys {
namespace {

// 2 degrees: what the sweep and the held widen and narrow keys move a frame.
constexpr SLong kFovStep = 364;
constexpr SLong kLowestFov = 364;
constexpr SLong kHighestFov = 20025;       // about 110 degrees
constexpr SLong kHighestUltraFov = 24576;  // 135 degrees
// The tracker's z reaches this at its full travel.
constexpr double kTrackerZRange = 16383.0;
// The tracker's z drives the field of view in this z-axis mode.
constexpr SLong kTrackerZAxisFov = 1;

constexpr float kLowestNearPlane = 1.0f;

// The music player's status message and its commands.
constexpr SLong kMusicStatusMessage = 7;
constexpr SLong kMusicNoPlayer = 7;
constexpr uint32_t kMusicFadeOut = 40147;
struct MusicKey {
  int key;
  uint32_t command;
};
constexpr MusicKey kMusicKeys[] = {
    {MEDIA_PREV, 40044}, {MEDIA_START, 40045}, {MEDIA_STOP, 40047},
    {MEDIA_NEXT, 40048}, {MEDIA_VOLUP, 40058}, {MEDIA_VOLDOWN, 40059},
};

// A pointer movement turns into world units through this divisor (times the placement step).
constexpr double kPointerDivisor = 0x640000;

struct KeysState {
  bool jibWidening = false;
  SLong placementStep = kInitialPlacementStep;
  // The modeller's renderer switches, as last passed on.
  bool staticCullClockwise = false;
  bool modelEffects = false;
  bool clockAnimation = false;
  platform::music::PlayerHandle musicPlayer = nullptr;
  SLong mouseDx = 0, mouseDy = 0;
};
KeysState g_keys;

bool Pressed(int command) {
  return Key_Tests.KeyPressed(KeyBit(command));
}
bool Held(int command) {
  return Key_Tests.KeyHeld(KeyBit(command));
}

UWord* KeysFieldOfView(ViewPoint* view) {
  if (view == nullptr) return nullptr;
  return view->current != nullptr ? &view->current->fieldOfView : &view->frameCopy.fieldOfView;
}

// Kept within [low, high]; the upper limit wins should the settings cross.
SLong HoldFov(SLong fov, SLong low, SLong high) {
  if (fov < low) fov = low;
  if (fov > high) fov = high;
  return fov;
}

// The head tracker's field of view, when it drives it.
bool TrackerFov(SLong& fov) {
  const TLXValues& v = TLX_Values;
  if (!v.TRACKIR6DOF || v.TRACKIR_Z_AXIS_MODE != kTrackerZAxisFov || !head_tracker::Active()) {
    return false;
  }
  const SLong initial = v.FOV_INITIAL, low = v.FOV_MINIMAL, high = v.FOV_MAXIMAL;
  const double reach = static_cast<double>(std::max(high - initial, initial - low));
  const double z = head_tracker::GetTranslation().z;
  fov = HoldFov(initial - std::lround(z * reach / -kTrackerZRange), low, high);
  return true;
}

// The zoom axis's field of view, when an axis drives it.
bool ZoomAxisFov(SLong& fov) {
  if (pInput == nullptr) return false;
  const SLong axis = pInput->ZoomAxis();
  if (axis == Analogue::ZOOM_AXIS_NONE) return false;
  const SLong low = TLX_Values.FOV_MINIMAL, high = TLX_Values.FOV_MAXIMAL;
  const double part = static_cast<double>(axis + 32767) / -65534.0;
  fov = HoldFov(low - std::lround(part * static_cast<double>(high - low)), low, high);
  return true;
}

void FovKeys(SLong& fov) {
  TLXValues& v = TLX_Values;
  if (Held(FOV_JIB01)) {
    if (g_keys.jibWidening) {
      fov += kFovStep;
      GetCampaignHooks().advanceJibAngle(static_cast<UWord>(kFovStep));
      if (fov >= v.FOV_MAXIMAL) {
        fov = v.FOV_MAXIMAL;
        g_keys.jibWidening = false;
      }
    } else {
      fov -= kFovStep;
      if (fov <= v.FOV_MINIMAL) {
        fov = v.FOV_MINIMAL;
        g_keys.jibWidening = true;
      }
    }
  }
  if (Pressed(FOV_SMALL)) fov = v.FOV_SMALL;
  if (Pressed(FOV_MEDIUM)) fov = v.FOV_MEDIUM;
  if (Pressed(FOV_LARGE)) fov = v.FOV_LARGE;
  if (Pressed(FOV_TOGGLE)) {
    const SLong small = v.FOV_TOGGLE_SMALL, large = v.FOV_TOGGLE_LARGE;
    fov = std::abs(fov - small) >= std::abs(fov - large) ? small : large;
  }
}

// --- placement mode ---------------------------------------------------------------------------

// Forgets the object being edited; the next edit starts from another.
void EndEdit() {
  SetCurrentObjectAdd(nullptr);
}

struct TurnRequest {
  const ObjectAdd* centre;
  float degrees;
};

void MarkObject(ObjectAdd& object, void*) {
  object.MarkForRemoval();
}
void MoveObjectX(ObjectAdd& object, void* step) {
  object.MoveX(*static_cast<SLong*>(step));
}
void MoveObjectZ(ObjectAdd& object, void* step) {
  object.MoveZ(*static_cast<SLong*>(step));
}
void TurnObject(ObjectAdd& object, void* request) {
  const auto& turn = *static_cast<TurnRequest*>(request);
  // Without a current object each turns about itself.
  object.TurnAbout(turn.centre != nullptr ? *turn.centre : object, turn.degrees);
}

void MoveSelected(SLong dx, SLong dz) {
  if (dx != 0) ForEachSelectedObjectAdd(MoveObjectX, &dx);
  if (dz != 0) ForEachSelectedObjectAdd(MoveObjectZ, &dz);
}

void TurnSelected(float degrees) {
  TurnRequest turn{CurrentObjectAdd(), degrees};
  ForEachSelectedObjectAdd(TurnObject, &turn);
}

// The edit of the first pressed edit key, applied to the current and the selected objects.
void EditKeys() {
  const SLong step = g_keys.placementStep;
  const float turn = static_cast<float>(step) / 20.0f;
  if (Pressed(RUDDER_RIGHT)) {
    ForEachSelectedObjectAdd(MarkObject, nullptr);
  } else if (Pressed(RPM_20)) {
    MoveSelected(step, 0);
  } else if (Pressed(RPM_30)) {
    MoveSelected(-step, 0);
  } else if (Pressed(RPM_40)) {
    MoveSelected(0, step);
  } else if (Pressed(RPM_50)) {
    MoveSelected(0, -step);
  } else if (Pressed(RPM_80)) {
    TurnSelected(-turn);
  } else if (Pressed(RPM_90)) {
    TurnSelected(turn);
  }
}

// The pointer's movement on the screen (x to the right, y ahead), turned by the view's heading
// into the map: headings turn clockwise seen from above (x = sin, z = cos), so the screen's right
// is (cos, -sin) and ahead is (sin, cos).
void PointerMove(const ViewPoint* view) {
  const SLong mx = g_keys.mouseDx, my = g_keys.mouseDy;
  g_keys.mouseDx = g_keys.mouseDy = 0;
  if (mx == 0 && my == 0) return;
  const double heading =
      view != nullptr ? static_cast<UWord>(view->viewer.hdg) * frame::kAngleToRadians : 0.0;
  const double c = std::cos(heading), s = std::sin(heading);
  const double scale = static_cast<double>(g_keys.placementStep) / kPointerDivisor;
  MoveSelected(std::lround((mx * c + my * s) * scale), std::lround((my * c - mx * s) * scale));
}

// Ends the edit and edits the next (or the previous) object in grid order instead.
void SelectNeighbour(bool next) {
  ObjectAdd* before = nullptr;
  ObjectAdd* after = nullptr;
  ObjectAddNeighbours(CurrentObjectAdd(), before, after);
  EndEdit();
  SetCurrentObjectAdd(next ? after : before);
}

void PlacementKeys(ViewPoint* view) {
  if (Pressed(RUDDER_LEFT)) {
    EndEdit();
    AddObjectGroupAtView(view);
  } else if (Pressed(RPM_10)) {
    EndEdit();
    AddObjectAtView(view);
  } else if (Pressed(RPM_60)) {
    g_keys.placementStep = std::max<SLong>(1, g_keys.placementStep / 4);
  } else if (Pressed(RPM_70)) {
    g_keys.placementStep = std::min(kMaxPlacementStep, g_keys.placementStep * 4);
  } else if (Pressed(ACCELKEY)) {
    SelectNeighbour(true);
  } else if (Pressed(ACCELKEY2)) {
    SelectNeighbour(false);
  } else {
    EditKeys();
  }
  if (Pressed(SHOOT)) {
    EndEdit();
    ClearObjectAddSelection();
  }
  PointerMove(view);
}

void VideoKeys() {
  if (Pressed(RPM_50)) NearPlane = std::max(kLowestNearPlane, NearPlane - NearPlaneStep);
  if (Pressed(RPM_60)) NearPlane += NearPlaneStep;
  if (Pressed(RPM_70)) NearPlaneStep *= 0.25f;
  if (Pressed(RPM_80)) NearPlaneStep *= 4.0f;
  if (Pressed(RPM_90)) {
    CameraPathPlaying = true;
    CameraPathStartMs = frame::NowMs();
  }
}

void ModellerKeys(CLib3D* lib) {
  if (Pressed(RPM_40)) {
    g_keys.staticCullClockwise = !g_keys.staticCullClockwise;
    if (lib != nullptr) lib->SetStaticCullClockwise(g_keys.staticCullClockwise ? 1 : 0);
  }
  if (Pressed(RPM_70)) {
    g_keys.modelEffects = !g_keys.modelEffects;
    if (lib != nullptr) lib->EnableModelEffects(g_keys.modelEffects ? 1 : 0);
  }
  if (Pressed(RPM_80)) {
    g_keys.clockAnimation = !g_keys.clockAnimation;
    if (lib != nullptr) lib->SetClockAnimation(g_keys.clockAnimation ? 1 : 0);
  }
  SLong& level = Common_3d.DrawRegisters().forcedLevel;
  if (Pressed(RPM_50)) level = std::max<SLong>(0, level - 1);
  if (Pressed(RPM_60)) ++level;
}

void UpdateFov(Draw3d& d) {
  UWord* viewFov = KeysFieldOfView(d.view);
  SLong fov = viewFov != nullptr ? SLong{*viewFov} : SLong{TLX_Values.FOV_INITIAL};
  if (!TrackerFov(fov) && !ZoomAxisFov(fov)) FovKeys(fov);
  if (!d.fieldOfViewFixed) {
    if (Held(NEXTSHAPEDN)) fov += kFovStep;
    if (Held(NEXTSHAPEUP)) fov -= kFovStep;
  }
  // Limits a settings file may not widen: the settings themselves are mended.
  TLXValues& v = TLX_Values;
  const SLong highest = v.ALLOW_ULTRA_HIGH_FOVS ? kHighestUltraFov : kHighestFov;
  if (v.FOV_MINIMAL < kLowestFov) v.FOV_MINIMAL = ANGLES(kLowestFov);
  if (v.FOV_MAXIMAL > highest) v.FOV_MAXIMAL = ANGLES(highest);
  fov = HoldFov(fov, v.FOV_MINIMAL, v.FOV_MAXIMAL);
  if (viewFov != nullptr) *viewFov = static_cast<UWord>(fov);
}

void MusicKeys() {
  if (g_keys.musicPlayer == nullptr) {
    if (Pressed(MEDIA_START)) OverLay::ShowStatusMessage(kMusicStatusMessage, kMusicNoPlayer);
    return;
  }
  for (size_t i = 0; i < std::size(kMusicKeys); ++i) {
    if (!Pressed(kMusicKeys[i].key)) continue;
    platform::music::Send(g_keys.musicPlayer, kMusicKeys[i].command);
    OverLay::ShowStatusMessage(kMusicStatusMessage, static_cast<SLong>(i) + 1);
    break;
  }
}

}  // namespace

SLong PlacementStep() {
  return g_keys.placementStep;
}

void SetPlacementMouseMove(SLong dx, SLong dy) {
  g_keys.mouseDx = dx;
  g_keys.mouseDy = dy;
}

void FadeOutMusicPlayer() {
  if (g_keys.musicPlayer != nullptr && TLX_Values.WINAMP_FADES_OUT) {
    platform::music::Send(g_keys.musicPlayer, kMusicFadeOut);
  }
}

void ResetForTests() {
  g_keys = KeysState{};
  Common_3d.DrawRegisters().forcedLevel = -1;
  CameraPathPlaying = false;
  CameraPathStartMs = 0;
  platform::music::ResetForTests();
}

}  // namespace frame_keys

void Draw3d::UpdateFieldOfView() {
  frame_keys::UpdateFov(*this);
}

// Only the first mode that is on acts: all three share the keys.
void Draw3d::DeveloperKeys() {
  if (TLX_Values.VIDEO_MAKING_MODE) {
    frame_keys::VideoKeys();
  } else if (TLX_Values.MODELLER_MODE_3D) {
    frame_keys::ModellerKeys(renderer);
  } else if (TLX_Values.OBJECT_PLACEMENT_MODE) {
    frame_keys::PlacementKeys(view);
  }
}

void Draw3d::MusicPlayerKeys() {
  frame_keys::MusicKeys();
}

void Draw3d::FindMusicPlayer() {
  frame_keys::g_keys.musicPlayer = platform::music::Find();
}
