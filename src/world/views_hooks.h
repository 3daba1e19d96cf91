#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the views, overlay and particles.
// views/ lies above the world, so it installs these at start-up (app/wiring.cpp); until then each
// call does the safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include "core/angles.h"
#include "core/types.h"

class AirStruc;
class item;
struct Coords3D;
class ItemEffectList;
class CLib3D;
class View3d;
class ViewPoint;
struct RadioCall;

struct ViewsHooks {
  // The view point of a view: made when the view becomes interactive, destroyed with it.
  ViewPoint* (*createViewPoint)(CLib3D* lib, View3d* view) = [](CLib3D*, View3d*) -> ViewPoint* {
    return nullptr;
  };
  void (*destroyViewPoint)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  // Adds to the view point's millisecond clock.
  void (*addViewPointTime)(ViewPoint* viewPoint, SLong milliseconds) = [](ViewPoint*, SLong) {};
  // The slow-acceleration flag word: non-zero gives 2 x level sub-cycles.
  SLong (*slowAcceleration)(ViewPoint* viewPoint) = [](ViewPoint*) { return SLong{0}; };
  void (*setViewedItem)(ViewPoint* viewPoint, AirStruc* aircraft,
                        bool playback) = [](ViewPoint*, AirStruc*, bool) {};
  void (*startRecordView)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  // Withdraws an exit request: clears the view target, the exit request and the session's
  // in-game flag.
  void (*withdrawExit)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  // Whether the mouse-mode key may toggle: the mouse is free and the view point is in the
  // cockpit or a view mode that allows it.
  bool (*mouseModeAllowed)(ViewPoint* viewPoint) = [](ViewPoint*) { return false; };

  // The overlay (OverLay).
  void (*clearOverlayFlags)() = [] {};
  void (*resetOverlay)() = [] {};
  // Points the overlay at the library and the view point and clears its text state.
  void (*setOverlayScreen)(CLib3D* lib, ViewPoint* viewPoint) = [](CLib3D*, ViewPoint*) {};
  // Marks the overlay's fixed images (and the settings' ADD_X8 list) for the image maps.
  void (*markOverlayImages)() = [] {};
  // 0, 20, 30, 40, then 0xffff to end the loader screen.
  void (*loaderScreen)(SLong progress) = [](SLong) {};
  bool (*inFlightMenuOpen)() = [] { return false; };
  void (*closeMenus)() = [] {};
  void (*clearMenuPointers)() = [] {};
  // Kinds 0 paused, 1 accelerated, 2 normal.
  void (*showStatusMessage)(SLong kind) = [](SLong) {};
  void (*toggleMouseMode)() = [] {};
  void (*showReplayPauseMenu)() = [] {};
  void (*showReplayPlayMenu)() = [] {};
  void (*drawWaitingBox)(UByte counter) = [](UByte) {};
  // The status line of a kind with a value (kind 3: the keyboard sensitivity level).
  void (*showStatusValue)(SLong kind, SLong value) = [](SLong, SLong) {};
  // CockpitControls::ReadProportional: the value of a proportional cockpit control (0 for
  // a control of another type, or no cockpit).
  SWord (*readProportional)(SLong control) = [](SLong) { return SWord{0}; };
  // The interactive cockpit's controls (CockpitControls), as the shape code's hot spots and
  // their walk reach them: the mouse is over control area n (0-63) with the button down or up;
  // no area is under the mouse; the hover label's string id (0 none) and its colour; the
  // click's press of the grabbed key command.
  void (*cockpitHoverOrClick)(SLong control, bool down) = [](SLong, bool) {};
  void (*cockpitMouseButton)(bool down) = [](bool) {};
  SLong (*cockpitHoverLabel)(ULong& colour) = [](ULong& colour) {
    colour = 0;
    return SLong{0};
  };
  void (*cockpitPress)() = [] {};
  // OverLay::SetCentredText with the string-table text of an id, at screen pixels.
  void (*showCentredString)(SLong x, SLong y, SLong stringId, ULong colour) = [](SLong, SLong,
                                                                                 SLong, ULong) {};
  // ViewPoint::SetViewedItem(aircraft, 0) on the active view: a new piloted aircraft.
  void (*viewAircraft)(AirStruc* aircraft) = [](AirStruc*) {};

  // The frame grabber: its per-frame step and a screenshot (tiled when it has a tile list).
  void (*frameGrabberStep)(CLib3D* lib) = [](CLib3D*) {};
  void (*screenshot)(CLib3D* lib, SLong counter) = [](CLib3D*, SLong) {};

  // OverLay::SetHudValues: the HUD's read-outs of the player's aircraft, in the record's own
  // units (speed, height, heading, throttle percentage); the overlay converts them.
  void (*setHudValues)(SLong speed, SLong height, Angles heading,
                       SLong throttle) = [](SLong, SLong, Angles, SLong) {};
  // Destroys an item's effect list (the particle system). No list can exist before the
  // particle system does, so without it there is nothing to destroy.
  void (*releaseEffectList)(ItemEffectList* list) = [](ItemEffectList*) {};
  // A particle trail: slot n of the item's effect list (made when missing) shows the named
  // effect ("$TrailFuel" ...) moved to the world point; a null name stops the slot's effect.
  void (*itemEffectTrail)(item* it, SLong slot, const char* effect,
                          const Coords3D& at) = [](item*, SLong, const char*, const Coords3D&) {};

  // What the transient items ask of the views and the particle system.
  // ParticleManager::StartItemEffect: nonzero when the particle system shows the effect at the
  // item (then no transient is launched); takes the particle lock.
  SLong (*startItemEffect)(SLong effect, item* it) = [](SLong, item*) { return SLong{0}; };
  // ParticleManager::StartPointEffect: the particle effect at a point (muzzle flashes);
  // nonzero when shown.
  SLong (*startPointEffect)(SLong effect, item* it, const Coords3D& point) =
      [](SLong, item*, const Coords3D&) { return SLong{0}; };
  // The overlay shows the player's weapon selection (a launcher type, 224, 225 or 255).
  void (*showWeaponSelection)(SLong selected) = [](SLong) {};
  // The draw thread's frames per second (the particle manager's frame rate).
  SWord (*frameRate)() = [] { return SWord{25}; };
  // The position of the current viewer; null when there is none (then nothing counts as near).
  const Coords3D* (*viewerPosition)() = []() -> const Coords3D* { return nullptr; };
  // ViewPoint::GetInstanceClock: centiseconds of the day of the view point's instance; 0 for a
  // null view point.
  SLong (*instanceClock)(const ViewPoint* viewPoint) = [](const ViewPoint*) { return SLong{0}; };
  // Clears the view point's event target when it is the item (the item is going).
  void (*forgetEventItem)(ViewPoint* viewPoint, item* it) = [](ViewPoint*, item*) {};
  // The item goes (deleted, or a transient killed): the current view point lets go of every
  // pointer it keeps to it.
  void (*forgetItem)(const item* it) = [](const item*) {};
  // The view point's event item (the item an event camera follows); null for none.
  item* (*eventItem)(ViewPoint* viewPoint) = [](ViewPoint*) -> item* { return nullptr; };
  // The hit effects' calls.
  // ViewPoint::StartImpactView: the impact view looks at the point (a weapon of the player's
  // aircraft struck there).
  void (*startImpactView)(const Coords3D& point) = [](const Coords3D&) {};
  // ViewPoint::EventCameraCut: an event camera of a kind (4 or 5 the player's aircraft
  // destroyed; 3 a crash landing), unless in playback or already cut.
  void (*eventCameraCut)(SLong kind) = [](SLong) {};
  // The view mode of the player's view point (2 once the pilot has bailed out); 0 without one.
  SLong (*playerViewMode)() = [] { return SLong{0}; };
  // The bail-out's calls. The view of the player's aircraft is told its crew bails out (the
  // canopy goes); SetPlayerViewMode sets the view mode (2 once the pilot is out); FollowItem
  // (ViewPoint::FollowItem) makes the view follow the item (the pilot under his parachute).
  void (*playerBailOut)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*setPlayerViewMode)(SLong mode) = [](SLong) {};
  void (*followItem)(item* it) = [](item*) {};

  // ---- Pilot view effects ----
  // The view flags the pilot effects read: the player's view is a padlock view (with the
  // NO_HEAD_BOBBING_WHILE_PADLOCK setting the head then keeps still), the view shakes with the
  // engine's vibration, the cockpit view is the one drawn.
  bool (*padlockView)() = [] { return false; };
  bool (*engineVibration)() = [] { return false; };
  bool (*cockpitViewDrawn)() = [] { return false; };
  // The view's zoom factor for the gunsight (1 at the normal field of view).
  float (*viewFactor)() = [] { return 1.0f; };
  // The head offset of the player's view point: the eye target plus the shake (view units).
  void (*setHeadOffset)(SLong x, SLong y, SLong z) = [](SLong, SLong, SLong) {};
  // The gunsight: whether the sight is drawn, and its values (u offset, v offset, u scale,
  // v scale) for the frame.
  bool (*gunSightWanted)() = [] { return false; };
  void (*setGunSightValues)(float uOffset, float vOffset, float uScale,
                            float vScale) = [](float, float, float, float) {};
  // ---- Instruments ----
  // The view point's current view target (the item whose range and bearing it shows); null
  // without one.
  item* (*viewTarget)() = []() -> item* { return nullptr; };
  // The view target's range (cm) and bearing (relative to the player's heading) for the
  // view point to show.
  void (*setViewTargetRangeBearing)(SLong range, Angles bearing) = [](SLong, Angles) {};
  // The heading and pitch of a view point (the bandit calls look the other way along them);
  // false when there is no view direction, and the calls then find nothing.
  bool (*viewDirection)(ViewPoint* viewPoint, Angles& hdg,
                        Angles& pitch) = [](ViewPoint*, Angles&, Angles&) { return false; };
  // OverLay::OpenQuitPrompt: opens the overlay's quit-or-continue prompt.
  void (*openQuitPrompt)() = [] {};
  // OverLay::OpenReplyMenu: a radio message to the player carries a decision whose options he
  // chooses from.
  void (*openReplyMenu)(const RadioCall& message) = [](const RadioCall&) {};
};

void SetViewsHooks(const ViewsHooks& hooks);
const ViewsHooks& GetViewsHooks();
