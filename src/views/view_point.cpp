/*
 * Keeps the camera of the 3D view: which item it follows, which mode it is in and where it stands
 * each frame. A mode is a number in state.mode, a setup routine run by InstallViewMode, a
 * cameraRoutine that places the viewer, and a CameraRecord holding range and angles. SetFrameTime
 * comes first in a frame and marks the keys as due; UpdateView then reads axes and keys, carries
 * the followed items forward, runs CameraStep and puts the items back. The records are one static
 * set shared by the view points, so an angle turned in one is seen by the next.
 */
#include "engine3d/view_point.h"

#include <algorithm>
#include <cmath>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_headers.h"
#include "input/head_tracker.h"
#include "input/key_state.h"
#include "sim/host/host_state.h"
#include "sim/host/view_3d.h"
#include "views/in_flight_menus.h"
#include "views/view_key_reminders.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"

namespace {

constexpr const char* kSource = "VIEWS\\viewpoint.cpp";

// The view point constructed last, or null; a plain pointer that owns nothing.
ViewPoint* g_current = nullptr;

// The pitch of the outside records (about ten degrees).
constexpr UWord kOutsidePitch = 1820;
// Angles are 16-bit with 65536 to the full turn, so 16384 is 90 degrees and unsigned overflow is
// simply the wrap past a full turn.
constexpr UWord kStraightDown = 16384;
// The normal simulation step, in centiseconds.
constexpr SLong kNormalStep = 4;
// The moving levels: their positions are carried to the frame.
constexpr UWord kMovingLevel = MOBILESIZE;

// Fills both the live values and the defaults that ResetRecord returns to. Only the range takes a
// separate default: the outsideTarget record starts at 256 but comes back from a reset at 512.
void SetRecord(CameraRecord& r, SLong range, UWord heading, UWord pitch, SLong defaultRange) {
  r.range = range;
  r.heading = heading;
  r.pitch = pitch;
  r.roll = 0;
  r.defaultRange = defaultRange;
  r.defaultHeading = heading;
  r.defaultPitch = pitch;
  r.defaultRoll = 0;
  r.fieldOfView = static_cast<UWord>(TLX_Values.FOV_INITIAL);
}

// The field of view has no default in the record and is left alone here; RestoreAfterMap sets it
// back itself.
void ResetRecord(CameraRecord& r) {
  r.range = r.defaultRange;
  r.heading = r.defaultHeading;
  r.pitch = r.defaultPitch;
  r.roll = r.defaultRoll;
}

// The event records by kind.
void BuildEventRecords(ViewCameraRecords& r) {
  SetRecord(r.events[0], 2000, 0, 8192, 2000);
  SetRecord(r.events[1], 10000, 0, 8192, 10000);
  SetRecord(r.events[2], 1000, 0, 16384, 1000);
  SetRecord(r.events[3], 2000, 0, 8192, 2000);
  // 57344 is -8192 in 16 bits, 45 degrees to the other side of level from the 8192 of its
  // neighbours.
  SetRecord(r.events[4], 10000, 0, 57344, 10000);
  SetRecord(r.events[5], 10000, 0, 8192, 10000);
  SetRecord(r.events[6], 10000, 0, 8192, 10000);
}

// The constructor calls this only while built is false, so TRACKVIEWRANGE and FOV_INITIAL are
// taken as they stand at that moment, and a second view point finds the records as the first one
// left them.
void BuildRecords(ViewCameraRecords& r) {
  const SLong track = TLX_Values.TRACKVIEWRANGE;
  SetRecord(r.cockpit, 256, 0, 0, 256);
  SetRecord(r.padlock, 256, 0, 0, 256);
  SetRecord(r.outsideTarget, 256, 0, kOutsidePitch, 512);
  SetRecord(r.track, track, 0, kOutsidePitch, track);
  SetRecord(r.reversePadlock, 256, 0, kOutsidePitch, 256);
  SetRecord(r.satellite, 4096, 0, kStraightDown, 4096);
  SetRecord(r.nearSatellite, 256, 0, kStraightDown, 256);
  SetRecord(r.flyBy, 256, 0, kOutsidePitch, 256);
  SetRecord(r.chase, 256, 0, kOutsidePitch, 256);
  SetRecord(r.noCockpit, 256, 0, 0, 256);
  SetRecord(r.map, 0, 0, kStraightDown, 0);
  SetRecord(r.objectView, 1500, 0, 0, 1500);
  SetRecord(r.impact, 10240, 40960, 8192, 10240);
  BuildEventRecords(r);
  r.built = true;
}

// The radius of an item's shape in world units (the header keeps it in units of 16).
SLong ShapeRadius(const item* it) {
  // Without an item the radius is 0, which lets SetViewState keep its old rangeMaximum.
  if (it == nullptr) return 0;
  return static_cast<SLong>(shape_headers::GetShapeData(it->shape)->size) * 16;
}

}  // namespace

// The records must be built before the setup calls below, since current already points into them.
// It also takes over as the current view point, even if an older one still exists.
ViewPoint::ViewPoint(CLib3D* lib_, View3d* owner_) : owner(owner_), lib(lib_) {
  ViewCameraRecords& records = Records();
  if (!records.built) BuildRecords(records);
  // Indexed by mode number, in the same order as kSetups in InstallViewMode; a new mode needs its
  // place in both. Modes 0 and 1 both start from the cockpit record, and modes 12 and 13 from the
  // track record.
  CameraRecord* byMode[VIEWMODE_COUNT] = {
      &records.cockpit,        &records.cockpit,   &records.outsideTarget, &records.track,
      &records.reversePadlock, &records.satellite, &records.nearSatellite, &records.flyBy,
      &records.chase,          &records.noCockpit, &records.map,           &records.map,
      &records.track,          &records.track};
  std::copy(std::begin(byMode), std::end(byMode), modeRecords);
  current = &records.cockpit;
  viewer.shape = 0;
  impactDummy.shape = 513;
  g_current = this;
  LoadExternalViewConfig();
  InitialHeadPosition();
  key_reminders::Prepare();
  // The mouse flies the aircraft, or belongs to the replay panels during playback.
  menus::ViewMouseStart(GetNetHooks().isPlayback());
}

ViewPoint::~ViewPoint() {
  key_reminders::Free();
  // A newer view point may have taken the place already; it must stay current when an older one
  // goes.
  if (g_current == this) g_current = nullptr;
  // The frame drawer keeps the view of its last frame; it must not draw with a deleted one.
  if (Draw_3d.view == this) Draw_3d.view = nullptr;
}

ViewPoint* ViewPoint::Current() {
  return g_current;
}

// The function-local static is made at the first call and lives to the end of the program, so the
// record pointers kept in modeRecords, current and savedMapRecord never dangle.
ViewCameraRecords& ViewPoint::Records() {
  static ViewCameraRecords records;
  return records;
}

// Only the range is passed on to the frame copy; the angles change in the record alone.
void ViewPoint::ResetCameraRecord() {
  if (current == nullptr) return;
  ResetRecord(*current);
  frameCopy.range = current->range;
}

void ViewPoint::ResetViewParameters() {
  ViewCameraRecords& r = Records();
  // The map, objectView and impact records are not in this list and keep their values.
  // SelectViewedObject resets objectView for itself through ResetCameraRecord.
  for (CameraRecord* rec : {&r.cockpit, &r.padlock, &r.outsideTarget, &r.track, &r.reversePadlock,
                            &r.satellite, &r.nearSatellite, &r.flyBy, &r.chase, &r.noCockpit}) {
    ResetRecord(*rec);
  }
  for (CameraRecord& rec : r.events) ResetRecord(rec);
  // The remembered picks go too, so the next enemy, friend or ground target is not chosen relative
  // to one from before the reset.
  lastEnemy = nullptr;
  lastFriend = nullptr;
  lastGroundTarget = nullptr;
  lastMessageSubject = nullptr;
  lastWaypoint = nullptr;
  impactCountdown = 0;
  minRange = kMinRangeReset;
  maxRange = kMaxRangeReset;
  state.smoothing = 1;
  state.wobble = 50;
  // Each shake generator starts a new wave.
  for (WobbleGenerator& g : wobbleGenerators) g.angle = -1;
}

// Checks the number, remembers the setup routine and runs it. It does not write state.mode:
// callers store the mode first and then call this. The result is false for a number outside the
// table or for mode 12, which has no setup.
bool ViewPoint::InstallViewMode(SLong mode) {
  static constexpr Routine kSetups[VIEWMODE_COUNT] = {&ViewPoint::SetupPadlock,
                                                      &ViewPoint::SetupCockpit,
                                                      &ViewPoint::SetupOutsideTarget,
                                                      &ViewPoint::SetupTrack,
                                                      &ViewPoint::SetupReversePadlock,
                                                      &ViewPoint::SetupSatellite,
                                                      &ViewPoint::SetupNearSatellite,
                                                      &ViewPoint::SetupFlyBy,
                                                      &ViewPoint::SetupChase,
                                                      &ViewPoint::SetupNoCockpit,
                                                      &ViewPoint::SetupMap,
                                                      &ViewPoint::SetupMap,
                                                      nullptr,
                                                      &ViewPoint::SetupRoving};
  // The range test must stand before the table lookup, as the short circuit is what keeps a bad
  // number from indexing outside kSetups.
  const bool legal = mode >= 0 && mode < VIEWMODE_COUNT && kSetups[mode] != nullptr;
  if (!legal) {
    _Error.SetErrorLocation(kSource, __LINE__).FatalError("Illegal ViewMode number");
  } else {
    modeRoutine = kSetups[mode];
  }
  // Until the fatal error ends the program the previous routine goes on.
  if (modeRoutine != nullptr) (this->*modeRoutine)();
  return legal;
}

// Turns a target number into a choice of item. The number is not stored here; SetViewState puts it
// in state before calling.
void ViewPoint::RunTargetHandler(SLong number) {
  switch (number) {
    // The target pointer stays as it is; callers that want no target clear it themselves, as
    // SetViewedItem and FollowItem do.
    case VIEWTARG_NONE:
      break;
    case VIEWTARG_ENEMY:
      SelectAircraftTarget(EnemySide(), 0, lastEnemy);
      break;
    case VIEWTARG_FRIEND:
      SelectAircraftTarget(FriendlySide(), 0, lastFriend);
      break;
    case VIEWTARG_GROUND:
      SelectGroundTarget(0);
      break;
    case VIEWTARG_WAYPOINT:
      SelectWaypoint(0);
      break;
    case VIEWTARG_MESSAGE:
      SelectMessageSubject();
      break;
    case VIEWTARG_AI_ENEMY:
      SelectAiEnemy();
      break;
    case VIEWTARG_ESCORTEE:
      SelectEscortee();
      break;
    default:
      _Error.SetErrorLocation(kSource, __LINE__).FatalError("Illegal ViewTarg number");
      break;
  }
}

namespace {

bool Playback() {
  return GetNetHooks().isPlayback();
}

bool OutsideWorld(SLong v) {
  return v < ViewPoint::kWorldLow || v > ViewPoint::kWorldHigh;
}

// The heading and pitch from one point to another.
void LookAngles(const Coords3D& from, const Coords3D& to, UWord& heading, UWord& pitch) {
  // The differences are taken in double, so points far apart cannot overflow. Heading 0 looks
  // along +Z and 16384 along +X; pitch is positive when the second point is higher. Two equal
  // points give 0 for both.
  const double dx = static_cast<double>(to.X) - from.X;
  const double dy = static_cast<double>(to.Y) - from.Y;
  const double dz = static_cast<double>(to.Z) - from.Z;
  constexpr double kToAngle = 32768.0 / 3.14159265358979323846;
  // The step through SLong is needed because a negative double cast straight to an unsigned type
  // is undefined. A point at -X gives -90 degrees, -16384, which then wraps to 49152.
  heading = static_cast<UWord>(static_cast<SLong>(std::lround(std::atan2(dx, dz) * kToAngle)));
  pitch = static_cast<UWord>(
      static_cast<SLong>(std::lround(std::atan2(dy, std::hypot(dx, dz)) * kToAngle)));
}

}  // namespace

// One frame of the view. The order matters: keys may change the mode or the items, so they run
// before the positions are carried forward, and the camera runs while the items stand at their
// carried positions. Without a tracked item, and no player to fall back on, it returns with the
// keys still due.
void ViewPoint::UpdateView() {
  headDeltaHeading = 0;
  headDeltaPitch = 0;
  // The head tracker is read while the flight takes input; the view axes take its pose.
  if (HeadTracker* tracker = head_tracker::Tracker(); tracker != nullptr && Get3dInputFlag())
    tracker->Update(frameMilliseconds);
  maxTargetRange = kMaxTargetRange;
  // Scales the wobble setting in whole numbers: the reset value 50 gives 655, and 25 gives 327.
  wobbleAmplitude = state.wobble * 655 / 50;

  AirStruc* player = Persons2::PlayerSeenAC;
  if (viewedItem == nullptr) viewedItem = player;
  if (trackedItem == nullptr) trackedItem = viewedItem;
  if (trackedItem == nullptr) return;
  // Set by SetFrameTime and cleared here, so a second call within the same frame moves the camera
  // but does not act on the keys twice.
  if (keysDue) {
    keysDue = false;
    // During an event view the axes are not read, though the keys still run.
    if (eventKind == 0) ReadViewAxes();
    ProcessViewKeys();
  }

  if (eventKind == 0) {
    // In playback an inside view that comes within kGroundClearance of the ground is changed to
    // the track view, which looks at the item from outside.
    if (Playback() && (inCockpit != 0 || state.mode == VIEWMODE_NO_COCKPIT)) {
      const SLong ground = GetLandscapeHooks().groundLevelAt(viewer.World);
      if (viewer.World.Y - ground <= kGroundClearance) {
        state.target = VIEWTARG_NONE;
        state.mode = VIEWMODE_TRACK;
        state.flags = 0;
        InstallViewMode(VIEWMODE_TRACK);
        // The camera takes its place in one step with smoothing 0, and the user's setting is put
        // back afterwards. The same pattern is used in SetInitialView and SelectViewedObject.
        const SLong smoothing = state.smoothing;
        state.smoothing = 0;
        CameraStep();
        state.smoothing = smoothing;
      }
    }
    if (player != nullptr && !GetViewsHooks().inFlightMenuOpen()) RunImpactView();
    // Tested again because the keys and the impact view have run since the first test.
    if (trackedItem == nullptr) return;
  }

  ExtrapolateTracked();
  CameraStep();
  // The stored positions go back.
  for (int i = 0; i < 2; ++i) {
    // The carried position is for the camera only; left in place it would be added to again in the
    // next frame. ForgetItem empties these slots, so an item removed in between is not written to.
    if (extrapolated[i] != nullptr) extrapolated[i]->World = extrapolatedFrom[i];
    extrapolated[i] = nullptr;
  }
}

// Sets a whole view at once. The state is stored first, then the target is chosen, and the mode's
// setup comes last, so it runs with the target already in place.
void ViewPoint::SetViewState(SLong target_, SLong mode, SLong flags, SLong wobble,
                             SLong smoothing) {
  state = ViewState{target_, mode, flags, wobble, smoothing};
  RunTargetHandler(target_);
  InstallViewMode(mode);
  if (current != nullptr) {
    current->heading = current->defaultHeading;
    current->pitch = current->defaultPitch;
    current->roll = current->defaultRoll;
  }
  if (target != nullptr && target->Status.size >= ITEMSIZE) animation_data::AllocAnimData(target);
  // rangeMaximum only grows here. A shape of header size 10 has a radius of 160 and asks for at
  // least 5120; the camera then starts at the maximum, not at the record's default range.
  rangeMaximum = std::max(rangeMaximum, ShapeRadius(trackedItem) * 32);
  if (current != nullptr) current->range = rangeMaximum;
}

// Moves the view to another item and ends any event view. In live flight it goes to the cockpit
// with the records reset, whatever keep says. In playback, keep holds on to the mode, the camera
// routine and the records, so a replay can change items without disturbing the view.
void ViewPoint::SetViewedItem(item* it, bool keep) {
  axisPan = 0;
  axisPitch = 0;
  axisRoll = 0;
  eventKind = 0;
  eventItem = nullptr;
  eventDivisor = 0;
  eventLock = false;
  // An impact armed for the previous item is dropped with it.
  impact = nullptr;
  if (!Playback()) {
    ResetViewParameters();
    viewedItem = it;
    trackedItem = it;
    target = nullptr;
    state.target = VIEWTARG_NONE;
    state.mode = VIEWMODE_COCKPIT;
    state.flags = 0;
    InstallViewMode(VIEWMODE_COCKPIT);
    if (trackedItem != nullptr) {
      PlaceAtItemWithAngles();
      SyncFrameCopy();
      CockpitHeadView();
    }
    PlaceExternalCamera();
  } else {
    if (!keep) ResetViewParameters();
    viewedItem = it;
    trackedItem = it;
    target = nullptr;
    if (trackedItem != nullptr) {
      PlaceAtItemWithAngles();
      SyncFrameCopy();
      CockpitHeadView();
    }
    state.target = VIEWTARG_NONE;
    state.flags = 0;
    if (!keep) {
      state.mode = VIEWMODE_NO_COCKPIT;
      // The record and routine are set by hand, without InstallViewMode, so modeRoutine still
      // names the earlier setup.
      current = &Records().noCockpit;
      cameraRoutine = &ViewPoint::NoCockpitCamera;
    }
    savedStickyRoutine = nullptr;
    // Only bit 0 is cleared; bit 1, which MarkReplaySession sets for playback, stays.
    mapFlags &= ~1;
    inCockpit = 0;
    mapShown = 0;
    viewCountdown = 0;
  }
  // In live flight this is the one effect of keep: with it the heading and pitch left by the setup
  // above survive.
  if (!keep && current != nullptr) {
    current->heading = 0;
    current->pitch = 0;
  }
}

bool ViewPoint::IsInsideView() const {
  return inCockpit != 0 || state.mode == VIEWMODE_COCKPIT || state.mode == VIEWMODE_NO_COCKPIT;
}

// Despite the name the angles are those of trackedItem. Status.size tells how deep the item's
// class goes, and each cast is valid only once that level is reached; an angle the item does not
// have stays 0.
void ViewPoint::GetViewedItemAngles(UWord& heading, UWord& pitch, UWord& roll) const {
  heading = pitch = roll = 0;
  const item* it = trackedItem;
  if (it == nullptr) return;
  if (it->Status.size >= HEADINGSIZE) heading = static_cast<const HeadingItem*>(it)->hdg;
  if (it->Status.size >= HPSIZE) pitch = static_cast<const HeadingPitchItem*>(it)->pitch;
  if (it->Status.size >= ROTATEDSIZE) roll = static_cast<const OrientedItem*>(it)->roll;
}

// Called once per frame before UpdateView. In a pause the running time is 0, so centisecondSum
// stands still, while the average goes on counting real frames.
void ViewPoint::SetFrameTime(ULong milliseconds) {
  frameMilliseconds = milliseconds;
  keysDue = true;
  if (!View3d::IsPaused(owner)) {
    runningMilliseconds = milliseconds;
    // Never 0 while running: a 7 ms frame would divide down to 0 and is counted as 1.
    centiseconds = std::max<ULong>(1, milliseconds / 10);
  } else {
    runningMilliseconds = 0;
    centiseconds = 0;
  }
  centisecondSum += centiseconds;
  averageSum += milliseconds;
  if (++averageCount >= 8) {
    // Frames quicker than a millisecond would make the average 0: it is at least 1.
    averageMilliseconds = std::max<ULong>(1, averageSum / 8);
    // The average starts the next round as its first entry, so after the first round seven more
    // frames complete it. Eight entries of 20 ms sum to 160, giving an average of 20 and 50 frames
    // per second.
    averageSum = averageMilliseconds;
    averageCount = 1;
    framesPerSecond = 1000 / averageMilliseconds;
  }
}

// Shows an item from outside, standing on the ground. Its height is raised to the landscape only
// while the camera is placed and is set to 0 at the end, whatever it was before.
void ViewPoint::SetInitialView(item* shown) {
  if (shown == nullptr) return;
  shown->World.Y = GetLandscapeHooks().groundLevelAt(shown->World);
  eventKind = 0;
  eventItem = nullptr;
  eventDivisor = 0;
  eventLock = false;
  ResetViewParameters();
  // 45 degrees instead of the record's ten. It must follow ResetViewParameters, which would put
  // the default pitch back.
  Records().track.pitch = 8192;
  viewedItem = shown;
  trackedItem = shown;
  target = nullptr;
  state.target = VIEWTARG_NONE;
  state.mode = VIEWMODE_TRACK;
  InstallViewMode(VIEWMODE_TRACK);
  const SLong smoothing = state.smoothing;
  state.smoothing = 0;
  CameraStep();
  state.smoothing = smoothing;
  shown->World.Y = 0;
}

void ViewPoint::MarkReplaySession() {
  mapFlags = Playback() ? 2 : 0;
  viewCountdown = 0;
}

// Besides returning the angles it stores the deltas, which UpdateView clears at the start of each
// frame. The sums wrap at the full turn: 65000 plus 1000 gives 464.
void ViewPoint::GetHeadAngles(SWord panDelta, SWord pitchDelta, UWord& pan, UWord& pitch) {
  headDeltaHeading = panDelta;
  headDeltaPitch = pitchDelta;
  pan = static_cast<UWord>(axisPan + panDelta);
  pitch = static_cast<UWord>(axisPitch + pitchDelta);
}

void ViewPoint::SetCameraAngles(UWord heading, UWord pitch, UWord roll) {
  if (current == nullptr) return;
  current->heading = heading;
  current->pitch = pitch;
  current->roll = roll;
}

void ViewPoint::MenuViewCommand(SLong n) {
  // The viewer panel's buttons: turn right and left, zoom out and in, reset.
  if (n == 0) RotateCamera(32);
  if (n == 1) RotateCamera(16);
  if (n == 2) ZoomCamera(2);
  if (n == 3) ZoomCamera(1);
  // After the reset the track record gets the 45 degree pitch of SetInitialView, even when another
  // record is the current one.
  if (n == 4 || n == 12) {
    ResetCameraRecord();
    Records().track.pitch = 8192;
  }
}

void ViewPoint::RestoreAfterMap() {
  // Must come before current is exchanged below: it restores the record used up to now, not the
  // one being returned to.
  if (current != nullptr) current->fieldOfView = static_cast<UWord>(TLX_Values.FOV_INITIAL);
  state = savedMapState;
  // The saved routine goes back directly, without InstallViewMode, so the mode's setup does not
  // run again and the saved state stays as it was.
  if (savedMapRoutine != nullptr) cameraRoutine = savedMapRoutine;
  inCockpit = inCockpitMap;
  if (savedMapRecord != nullptr) current = savedMapRecord;
  snapNextFrame = true;
  mapShown = 0;
  mapFlags &= ~1;
}

// Fills positions with three values per aircraft and enemy with one, so the buffers need 3 *
// capacity and capacity entries. The result is the index of the last entry, not the count: three
// aircraft give 2, none gives -1, the same as having no player.
SLong ViewPoint::ListNearbyAircraft(SLong capacity, SLong* positions, UByte* enemy, SLong range) {
  const AirStruc* player = Persons2::PlayerSeenAC;
  if (player == nullptr) return -1;
  SLong count = 0;
  // Squared in float because a range such as 50000 gives 2.5 billion, too much for a signed 32-bit
  // number.
  const float limit = static_cast<float>(range) * static_cast<float>(range);
  const auto consider = [&](const item* it) {
    if (count >= capacity || it == nullptr || it == trackedItem || it->Status.deaded) return;
    if (it->DistanceSquared(player->World) >= limit) return;
    // Relative to the aircraft, turned into its own heading.
    const double dx = static_cast<double>(it->World.X) - player->World.X;
    const double dz = static_cast<double>(it->World.Z) - player->World.Z;
    const double a =
        static_cast<double>(static_cast<UWord>(player->hdg)) * 3.14159265358979323846 / 32768.0;
    // Turns the offset by the heading, so the first value is to the right and the third ahead.
    // With heading 16384, along +X, an aircraft 1000 away in +X comes out as 0 and 1000: straight
    // ahead.
    positions[3 * count] = static_cast<SLong>(dx * std::cos(a) - dz * std::sin(a));
    positions[3 * count + 1] = it->World.Y - player->World.Y;
    positions[3 * count + 2] = static_cast<SLong>(dx * std::sin(a) + dz * std::cos(a));
    const SLong side = static_cast<const MobileItem*>(it)->Nationality();
    enemy[count] = side != static_cast<SLong>(player->Nationality()) ? 1 : 0;
    ++count;
  };
  // When the buffer fills up, aircraft of ACList come before those of SAGList, in list order and
  // not by distance.
  for (const MobileItem* a = MobileItem::ACList; a != nullptr; a = a->nextmobile) consider(a);
  for (const MobileItem* a = MobileItem::SAGList; a != nullptr; a = a->nextmobile) consider(a);
  return count - 1;
}

// Looks at an object from outside, with the item tracked until now as the target. Null goes back
// to the track view of the item that is already tracked. Playback ignores the call.
void ViewPoint::SelectViewedObject(item* it) {
  if (Playback()) return;
  if (it != nullptr) {
    target = trackedItem;
    trackedItem = it;
    state.mode = VIEWMODE_OUTSIDE_TARGET;
    cameraRoutine = &ViewPoint::OutsideTargetCamera;
  } else {
    state.mode = VIEWMODE_TRACK;
    cameraRoutine = &ViewPoint::TrackCamera;
  }
  // Set after the mode is chosen and without InstallViewMode, so both cases use the objectView
  // record with its 1500 range in place of the mode's own.
  current = &Records().objectView;
  ResetCameraRecord();
  const SLong smoothing = state.smoothing;
  state.smoothing = 0;
  // Runs the routine directly, not through CameraStep, so neither the padlock readouts nor the
  // world limits are handled here.
  if (trackedItem != nullptr) (this->*cameraRoutine)();
  state.smoothing = smoothing;
  if (TLX_Values.No_Spinning_Death) eventLock = false;
}

// False means playback refused the call. A null item still ends an event view and returns true,
// leaving the followed item and the mode unchanged.
bool ViewPoint::FollowItem(item* it) {
  if (Playback()) return false;
  eventKind = 0;
  eventItem = nullptr;
  eventDivisor = 0;
  eventLock = false;
  if (it == nullptr) return true;
  viewedItem = it;
  trackedItem = it;
  target = nullptr;
  state.target = VIEWTARG_NONE;
  state.mode = VIEWMODE_TRACK;
  InstallViewMode(VIEWMODE_TRACK);
  return true;
}

bool ViewPoint::TakesMenuSelect() const {
  return menuSelect || state.mode == VIEWMODE_COCKPIT || state.mode == VIEWMODE_NO_COCKPIT;
}

void ViewPoint::WithdrawExit() {
  target = nullptr;
  state.target = VIEWTARG_NONE;
  ExitRequest3d.store(false);
  GetNetHooks().clearInGame();
}

SLong ViewPoint::GetInstanceClock() const {
  // drawClock counts only for a view point without an owner; a negative value means it is not set.
  if (owner == nullptr && drawClock >= 0) return drawClock;
  return View3d::GetInstanceClock(owner);
}

void ViewPoint::LockInstance(bool acquire) {
  View3d::LockInstance(owner, acquire);
}

// To be called before an item is deleted, as the view point holds only plain pointers. It compares
// addresses and does not read the item; a new item pointer in the class belongs in this list too.
void ViewPoint::ForgetItem(const item* it) {
  if (it == nullptr) return;
  for (item** slot : {&viewedItem, &trackedItem, &target, &lastEnemy, &lastFriend,
                      &lastGroundTarget, &lastMessageSubject, &lastWaypoint, &eventItem, &impact,
                      &readouts.padlockItem, &extrapolated[0], &extrapolated[1]}) {
    if (*slot == it) *slot = nullptr;
  }
}

// Moves the tracked item and the target to where they will be after moveTickMilliseconds, saving
// their stored positions for UpdateView to put back.
void ViewPoint::ExtrapolateTracked() {
  item* const both[2] = {trackedItem, target};
  for (int i = 0; i < 2; ++i) {
    item* it = both[i];
    extrapolated[i] = nullptr;
    // An item that is both tracked and target must be handled once: a second pass would move it
    // twice and save the moved position as the original.
    if (it == nullptr || (i == 1 && it == both[0])) continue;
    extrapolated[i] = it;
    extrapolatedFrom[i] = it->World;
    if (it->Status.size < kMovingLevel) continue;
    const auto* moving = static_cast<const MovingItem*>(it);
    const SQuad ms = moveTickMilliseconds;
    // Velocity times milliseconds over 100000: 20 ms at 50000 gives 10 units. The 64-bit factor
    // keeps the product from overflowing before the division.
    it->World.X += static_cast<SLong>(ms * (moving->vel_x + drift.X) / 100000);
    it->World.Y += static_cast<SLong>(ms * (moving->vel_y + drift.Y) / 100000);
    it->World.Z += static_cast<SLong>(ms * (moving->vel_z + drift.Z) / 100000);
  }
}

// Runs the camera routine once and keeps the viewer inside the world. The padlock readouts are
// cleared first, so a routine that does not fill them leaves no values from an earlier frame.
void ViewPoint::CameraStep() {
  readouts.padlockItem = nullptr;
  readouts.padlockRange = 0;
  readouts.padlockBearing = 0;
  readouts.padlockElevation = 0;
  readouts.padlockHeight = 0;
  // The view point's own item stands as the target only in the waypoint view.
  if (target == &viewer && state.target != VIEWTARG_WAYPOINT) target = nullptr;
  const SLong smoothing = state.smoothing;
  // Works for one step only: the flag is cleared here and the saved smoothing comes back after the
  // routine.
  if (snapNextFrame) {
    state.smoothing = 0;
    snapNextFrame = false;
  }
  (this->*cameraRoutine)();
  state.smoothing = smoothing;

  if (!OutsideWorld(viewer.World.X) && !OutsideWorld(viewer.World.Z)) return;
  // Out of the world: back to the player's aircraft.
  target = nullptr;
  viewedItem = Persons2::PlayerSeenAC;
  SLong mode = state.mode;
  // The inside modes change to an outside one, padlock to outside target and the cockpit modes to
  // track. Only then does the tracked item become the player's; a mode that is already outside
  // keeps the item it had.
  if (mode == VIEWMODE_PADLOCK) mode = VIEWMODE_OUTSIDE_TARGET;
  if (mode == VIEWMODE_COCKPIT || mode == VIEWMODE_NO_COCKPIT) mode = VIEWMODE_TRACK;
  if (mode != state.mode) {
    state.mode = mode;
    trackedItem = viewedItem;
    InstallViewMode(mode);
    state.smoothing = 0;
    if (trackedItem != nullptr) (this->*cameraRoutine)();
    state.smoothing = smoothing;
  }
  // Placed again because the target is gone and the items may have changed. The clamp below still
  // holds X and Z if this position is outside as well.
  if (trackedItem != nullptr) (this->*cameraRoutine)();
  viewer.World.X = std::clamp(viewer.World.X, kWorldLow, kWorldHigh);
  viewer.World.Z = std::clamp(viewer.World.Z, kWorldLow, kWorldHigh);
  // The clamp may have moved the camera, so it is aimed anew at the viewed item. The map modes
  // keep their own angles.
  if (viewedItem != nullptr && state.mode != VIEWMODE_MAP && state.mode != VIEWMODE_MAP_ACCEL) {
    UWord heading = 0;
    UWord pitch = 0;
    LookAngles(viewer.World, viewedItem->World, heading, pitch);
    viewer.hdg = static_cast<Angles>(heading);
    viewer.pitch = static_cast<Angles>(pitch);
  }
}
