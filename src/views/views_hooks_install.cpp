/*
 * Fills the world's table of view hooks with small functions that forward to the view point, the
 * gunsight effect and the frame capture, so world code can drive the camera without knowing the
 * view classes. Install copies the current table, replaces its own entries and puts the copy back,
 * then lets the overlay, menu, particle and cockpit units install theirs. Hooks that are handed a
 * view point use that one, while the rest look up the current one at the time of the call.
 */
#include "views/views_hooks_install.h"

#include "engine3d/view_point.h"
#include "platform/os/clock.h"
#include "sim/host/master_3d.h"
#include "views/in_flight_menus.h"
#include "sim/host/world_events.h"
#include "views/cockpit_controls.h"
#include "views/frame_capture.h"
#include "core/tlx_values.h"
#include "world/item_air_struc.h"
#include "render/shader_effect.h"
#include "views/overlay_hooks.h"
#include "views/particle_hooks.h"
#include "views/view_keys.h"
#include "world/views_hooks.h"

namespace views_hooks {
namespace {

// Read at the time of a cut, so a change takes effect with the next one.
bool g_cutNotes = false;

ViewPoint* Current() {
  return ViewPoint::Current();
}

void EventCameraCut(SLong kind) {
  ViewPoint* view = Current();
  if (view == nullptr) return;
  // The kind is read first because a cut counts as made only when eventKind has changed to the
  // requested kind. Asking again for the kind already showing adds no event.
  const SLong before = view->eventKind;
  view->EventCameraCut(kind, 0, nullptr);
  // A cut made (not one refused: already cut, playback, bailed out) is told.
  if (g_cutNotes && view->eventKind == kind && before != kind) {
    // The tracked item wins over the viewed one; the UID noted is 0 when the view has neither.
    const item* shown = view->trackedItem != nullptr ? view->trackedItem : view->viewedItem;
    world_events::Note("camera", shown != nullptr ? shown->UID() : UWord{0}, kind, 0);
  }
}

}  // namespace

void SetCutNotes(bool on) {
  g_cutNotes = on;
}

void Install() {
  ViewsHooks hooks = GetViewsHooks();
  // The gunsight effect asks for the pilot view's sight values and draws with them.
  hooks.gunSightWanted = [] { return shader_effect::GunSightWanted(); };
  hooks.setGunSightValues = [](float uOffset, float vOffset, float uScale, float vScale) {
    shader_effect::SetGunSightValues(uOffset, vOffset, uScale, vScale);
  };
  // Ownership passes to the caller, which gives the view point back through destroyViewPoint.
  hooks.createViewPoint = [](CLib3D* lib, View3d* view) -> ViewPoint* {
    return new ViewPoint(lib, view);
  };
  hooks.destroyViewPoint = [](ViewPoint* view) { delete view; };
  hooks.addViewPointTime = [](ViewPoint* view, SLong milliseconds) {
    if (view == nullptr) return;
    view->millisecondClock += milliseconds;
    // The frame draws the items this far past the tick.
    view->tickStamp = Master_3d.Clock().NowMs();
  };
  hooks.slowAcceleration = [](ViewPoint* view) {
    return view != nullptr ? view->slowAcceleration : SLong{0};
  };
  hooks.setViewedItem = [](ViewPoint* view, AirStruc* aircraft, bool playback) {
    if (view != nullptr) view->SetViewedItem(aircraft, playback);
  };
  hooks.withdrawExit = [](ViewPoint* view) {
    if (view != nullptr) view->WithdrawExit();
  };
  hooks.viewAircraft = [](AirStruc* aircraft) {
    if (ViewPoint* view = Current()) view->SetViewedItem(aircraft, false);
  };
  // The pointer leads into the view point itself, so it must not be kept beyond that view point's
  // life.
  hooks.viewerPosition = []() -> const Coords3D* {
    const ViewPoint* view = Current();
    return view != nullptr ? &view->viewer.World : nullptr;
  };
  hooks.instanceClock = [](const ViewPoint* view) {
    return view != nullptr ? view->GetInstanceClock() : SLong{0};
  };
  // Cleared only when it is the very item being forgotten, so another event item stays in place.
  hooks.forgetEventItem = [](ViewPoint* view, item* it) {
    if (view != nullptr && view->eventItem == it) view->eventItem = nullptr;
  };
  hooks.forgetItem = [](const item* it) {
    if (ViewPoint* view = Current()) view->ForgetItem(it);
  };
  hooks.eventItem = [](ViewPoint* view) -> item* {
    return view != nullptr ? view->eventItem : nullptr;
  };
  hooks.startImpactView = [](const Coords3D& point) {
    if (ViewPoint* view = Current()) view->StartImpactView(point);
  };
  hooks.eventCameraCut = &EventCameraCut;
  hooks.playerViewMode = [] {
    const ViewPoint* view = Current();
    return view != nullptr ? view->playerViewMode : SLong{0};
  };
  hooks.setPlayerViewMode = [](SLong mode) {
    if (ViewPoint* view = Current()) view->playerViewMode = mode;
  };
  hooks.followItem = [](item* it) {
    if (ViewPoint* view = Current()) view->FollowItem(it);
  };
  // Padlock mode alone is not enough: without a target the answer is false.
  hooks.padlockView = [] {
    const ViewPoint* view = Current();
    return view != nullptr && view->state.mode == VIEWMODE_PADLOCK && view->target != nullptr;
  };
  hooks.viewTarget = []() -> item* {
    const ViewPoint* view = Current();
    return view != nullptr ? view->target : nullptr;
  };
  // On false both angles are left untouched, so the caller must check the result before reading
  // them.
  hooks.viewDirection = [](ViewPoint* view, Angles& hdg, Angles& pitch) {
    if (view == nullptr) return false;
    hdg = view->viewer.hdg;
    pitch = view->viewer.pitch;
    return true;
  };
  // The frame grabber runs after every frame; the screenshot key writes the ring when frames
  // are being captured, else the frame just drawn.
  hooks.frameGrabberStep = [](CLib3D* lib) {
    // Whichever capture hook runs first does the setup, so each one asks for it before using the
    // capture.
    frame_capture::SetupOnce(TLX_Values.KAV_SCREENSHOT_MODE);
    frame_capture::CaptureFrame(lib);
  };
  hooks.screenshot = [](CLib3D* lib, SLong) {
    frame_capture::SetupOnce(TLX_Values.KAV_SCREENSHOT_MODE);
    frame_capture::OnScreenshotKey(lib);
  };
  SetViewsHooks(hooks);
  // The turntable of screenshot mode 2 turns the view by the capture's step each paused frame.
  view_keys::Actions().cameraTurnStep = [] {
    frame_capture::SetupOnce(TLX_Values.KAV_SCREENSHOT_MODE);
    return static_cast<SLong>(frame_capture::Current().cameraTurnStep);
  };
  overlay_hooks::Install();
  menus::InstallMenuHooks();
  particle_hooks::Install();
  cockpit_controls::InstallHooks();
}

}  // namespace views_hooks
