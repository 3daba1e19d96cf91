// The automatic camera cuts: the event camera that circles the player's aircraft when it
// crashes or is destroyed, and the impact view that looks at the point where the player's
// weapon hit for five seconds before the previous view returns.

#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"

namespace {

// The impact view runs this many centiseconds.
constexpr SLong kImpactTime = 500;
// The range of the impact record when an impact view is armed.
constexpr SLong kImpactRange = 25000;
// The outer range limit of the event cameras.
constexpr SLong kEventMaxRange = 0x30000;
// The event step divisor after a cut.
constexpr UByte kEventDivisor = 4;
// Kind 4 looks from below, a little round from the item's heading.
constexpr UWord kKind4Offset = 0x2000;
// The player's view mode once the pilot has bailed out.
constexpr SLong kBailedOut = 2;
// Status lines: the impact view switched on and off.
constexpr SLong kStatusImpactOn = 4;
constexpr SLong kStatusImpactOff = 5;

// The death sequence of the aircraft's flight model has started.
bool InDeathSequence(const AirStruc* aircraft) {
  const Model* model = aircraft->fly.pModel;
  return model != nullptr && model->deathtimer != 0;
}

}  // namespace

void ViewPoint::EventCameraCut(SLong kind, SLong /*reserved*/, item* it) {
  const AirStruc* player = Persons2::PlayerSeenAC;
  if (player != nullptr && TLX_Values.No_Spinning_Death && !InDeathSequence(player)) {
    eventLock = true;
    return;
  }
  if (GetNetHooks().isPlayback() || playerViewMode == kBailedOut || eventLock ||
      kind == eventKind) {
    return;
  }
  ViewCameraRecords& records = Records();
  current = &records.events[kind >= 1 && kind <= 6 ? kind : 3];
  eventItem = it;
  eventLock = true;

  SLong previous = state.smoothing;
  if (eventDivisor == 0) {
    // The first cut since the viewed item was set starts from fresh parameters and snaps.
    ResetViewParameters();
    ResetCameraRecord();
    previous = state.smoothing;
    state.smoothing = 0;
  } else {
    state.smoothing = 1;
  }

  savedStickyRoutine = nullptr;
  inCockpit = 0;
  minRange = current->range;
  maxRange = kEventMaxRange;
  cameraRoutine = &ViewPoint::SatelliteCamera;
  state.mode = VIEWMODE_TRACK;

  if (trackedItem != nullptr) {
    PlaceAtItem();
    if (kind == 4 && trackedItem->Status.size >= HEADINGSIZE) {
      const UWord heading = static_cast<UWord>(static_cast<HeadingItem*>(trackedItem)->hdg);
      current->heading = static_cast<UWord>(heading + kKind4Offset);
    }
    SyncFrameCopy();
    ApplyHeadOffsets();
    PlaceExternalCamera();
    ApplyCameraAngles();
  }
  state.smoothing = previous;
  eventDivisor = kEventDivisor;
  UpdateView();
  eventKind = kind;
}

void ViewPoint::StartImpactView(const Coords3D& point) {
  if (impactCountdown != 0) return;
  impactDummy.World = point;
  impactDummy.shape = 513;
  impact = &impactDummy;
  impactCountdown = kImpactTime;
  CameraRecord& record = Records().impact;
  record.range = record.defaultRange;
  record.heading = record.defaultHeading;
  record.pitch = record.defaultPitch;
  record.roll = record.defaultRoll;
  record.range = kImpactRange;
}

void ViewPoint::RunImpactView() {
  const SLong smoothing = state.smoothing;
  const AirStruc* player = Persons2::PlayerSeenAC;
  if (player != nullptr && player->Status.deaded && playerViewMode == kBailedOut) {
    // Nothing left to aim with: an armed impact goes, and the view is left enabled.
    impactCountdown = 0;
    impact = nullptr;
    state.flags |= 1;
  }
  if ((state.flags & 1) == 0 || impactCountdown == 0) return;

  if (impactCountdown == kImpactTime && trackedItem != &impactDummy) {
    // The first frame: the view goes to the impact point. (While paused the countdown stays at
    // its start; the view already runs then and keeps the state saved before it.)
    savedImpactState = state;
    trackedItem = &impactDummy;
    state.mode = VIEWMODE_TRACK;
    current = &Records().impact;
    savedStickyRoutine = nullptr;
    cameraRoutine = &ViewPoint::TrackCamera;
    inCockpit = 0;
    state.smoothing = 0;
    TrackCamera();
    impactCountdown -= static_cast<SLong>(centiseconds);
  } else {
    impactCountdown -= static_cast<SLong>(centiseconds);
    if (impactCountdown <= 0) {
      ViewState restored = savedImpactState;
      restored.smoothing = 0;
      impact = nullptr;
      // The camera follows the viewed item again, not the dummy left behind.
      if (trackedItem == &impactDummy) trackedItem = viewedItem;
      SetViewState(restored.target, restored.mode, restored.flags, restored.wobble,
                   restored.smoothing);
      impactCountdown = 0;
    }
  }
  state.smoothing = smoothing;
}

void ViewPoint::ToggleImpactView() {
  if ((state.flags & 1) != 0) {
    state.flags &= ~1;
    readouts.statusKind = kStatusImpactOff;
    readouts.statusValue = 0;
    return;
  }
  const AirStruc* player = Persons2::PlayerSeenAC;
  if (player != nullptr && !player->Status.deaded && playerViewMode != kBailedOut) {
    state.flags |= 1;
    readouts.statusKind = kStatusImpactOn;
    readouts.statusValue = 0;
  }
}
