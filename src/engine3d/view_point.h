#pragma once
// The camera of a 3D session. One view point per interactive 3D view: the view set-up creates it
// and deletes it with the view. Each frame UpdateView runs the camera routine of the current view
// mode and leaves the camera's world position and angles in the viewer item, the field of view in
// the current camera record and a few flags that the frame drawer, the overlay, the shape code and
// the sound listener read.
//
// The record lives here, with the 3D engine, so that the shape code, the landscape and the weather
// read its fields; its behaviour is the views' (src/views): the operations declared below are
// defined there, and nothing below the views calls them (the rest of the program reaches the view
// point through ViewsHooks).
//
// Three choices build the camera: the viewed item (the aircraft the player flies or watches), the
// view mode (how the camera is placed: cockpit, padlock, track, satellite, chase, map ...) and the
// view target (an optional second item the camera keeps in sight). Every mode owns a camera
// record; the records are statics shared by all view points.
//
// Units: world positions in centimetres (x east, y up, z north); angles 16-bit binary angles
// (65536 a turn); the views take 183 units as one degree.
//
// Item pointers kept here (viewed, tracked, target, the five target slots, the event item) are
// cleared by ForgetItem when the item goes (the transient flush and item deletion call it through
// the hooks), so the view never holds a freed item.

#include "core/types.h"
#include "world/item.h"

class CLib3D;
class View3d;
class AirStruc;

// A camera record: current values, the defaults ResetCameraRecord restores, the field of view.
struct CameraRecord {
  SLong range = 0;
  UWord heading = 0;
  UWord pitch = 0;
  UWord roll = 0;
  SLong defaultRange = 0;
  UWord defaultHeading = 0;
  UWord defaultPitch = 0;
  UWord defaultRoll = 0;
  UWord fieldOfView = 0x2aab;
};

// The five values SetViewState takes, in its order.
struct ViewState {
  SLong target = 0;     // ViewTarg
  SLong mode = 1;       // ViewMode
  SLong flags = 0;      // bit 0: impact view enabled
  SLong wobble = 50;    // wobble amplitude = wobble x 655 / 50
  SLong smoothing = 1;  // 0 snap, 1 or 2 smooth
};

// View modes (ViewMode).
enum ViewModeNumber : SLong {
  VIEWMODE_PADLOCK = 0,
  VIEWMODE_COCKPIT = 1,
  VIEWMODE_OUTSIDE_TARGET = 2,
  VIEWMODE_TRACK = 3,
  VIEWMODE_REVERSE_PADLOCK = 4,
  VIEWMODE_SATELLITE = 5,
  VIEWMODE_NEAR_SATELLITE = 6,
  VIEWMODE_FLYBY = 7,
  VIEWMODE_CHASE = 8,
  VIEWMODE_NO_COCKPIT = 9,
  VIEWMODE_MAP = 10,
  VIEWMODE_MAP_ACCEL = 11,
  VIEWMODE_UNUSED = 12,
  VIEWMODE_ROVING = 13,
  VIEWMODE_COUNT = 14
};

// View targets (ViewTarg).
enum ViewTargNumber : SLong {
  VIEWTARG_NONE = 0,
  VIEWTARG_ENEMY = 1,
  VIEWTARG_FRIEND = 2,
  VIEWTARG_GROUND = 3,
  VIEWTARG_WAYPOINT = 4,
  VIEWTARG_MESSAGE = 5,
  VIEWTARG_AI_ENEMY = 6,
  VIEWTARG_ESCORTEE = 7,
  VIEWTARG_COUNT = 8
};

// What the cameras and target handlers leave for the overlay to show (status lines and the
// padlock read-outs); the overlay reads and clears it.
struct ViewReadouts {
  // The status line asked for (kind, value); -1 for none.
  SLong statusKind = -1;
  SLong statusValue = 0;
  // The padlock read-out: the padlocked item (cleared with the item), its range and its bearing
  // and elevation from the eye.
  item* padlockItem = nullptr;
  SLong padlockRange = 0;
  UWord padlockBearing = 0;
  UWord padlockElevation = 0;
  // The height of the target above the viewed item (view cameras).
  SLong padlockHeight = 0;
};

// The static camera records, built once by the first view point (settings read then).
struct ViewCameraRecords {
  CameraRecord cockpit, padlock, outsideTarget, track, reversePadlock, satellite, nearSatellite,
      flyBy, chase, noCockpit, map, objectView, impact;
  // Event records by kind 1-6 (0 unused; kind 3 also stands for any other kind).
  CameraRecord events[7];
  bool built = false;
};

// The fly-by and external-camera tuning of "ExternalView.cfg" (views/external_view.h reads and
// writes it); the defaults stand when the file is missing.
struct ExternalViewSettings {
  float DisplacementScalar = 0.0f;
  float ZoomScalar = 0.0f;
  float FieldOfViewScalar = 0.0f;
  SLong ForwardDisplacement = 50000;
  SLong LateralDisplacement = 4000;
  SLong SetupForwardDivisor = 1;
  SLong FlyByDuration = 10000;  // milliseconds
  float ShakeCamera = 0.0f;
  SWord DoInitialZoomOut = 0;
  float WorldDeltaX = 0.0f;
  float VerticalDisplacement = 0.0f;
  float WorldDeltaZ = 0.0f;
  SLong InitialPauseDuration = 0;   // milliseconds
  SLong FlyBySetupDuration = 2000;  // milliseconds; 0 is taken as 300
  SLong TrackPlaneRovingCam = 0;
  SLong TrackPlaneFlyby = 0;
  SWord AdjustFOV = 0;
  SLong MouseDelay = 1;  // at least 1
  SLong ZoomReturnRate = 0;
};

// One axis of the camera shake: a half cosine wave of its own amplitude and speed; an angle
// that went negative (past half a turn, or reset) starts a new wave.
struct WobbleGenerator {
  SLong amplitude = 0;
  SWord angle = -1;
  SLong step = 0;
  SWord direction = 0;
};

class ViewPoint {
 public:
  using Routine = void (ViewPoint::*)();

  // External range limits after ResetViewParameters.
  static constexpr SLong kMinRangeReset = 160;
  static constexpr SLong kMaxRangeReset = 1920000;
  static constexpr SLong kMaxTargetRange = 2500000;
  // The world's inside for the camera's x and z.
  static constexpr SLong kWorldLow = 0x100000;
  static constexpr SLong kWorldHigh = 0x3f00000;
  // Outside cameras stay this far above the ground.
  static constexpr SLong kGroundClearance = 175;

  // --- view_point.cpp: the record, its life, UpdateView, view state, timing ----------------

  ViewPoint(CLib3D* lib, View3d* owner);
  ~ViewPoint();
  ViewPoint& operator=(const ViewPoint&) = delete;

  // The current view point of the program (null when none): set by the constructor, cleared by
  // the destructor.
  static ViewPoint* Current();
  // The static camera records.
  static ViewCameraRecords& Records();

  void UpdateView();
  void SetViewState(SLong target, SLong mode, SLong flags, SLong wobble, SLong smoothing);
  void SetViewedItem(item* it, bool keep);
  void ResetViewParameters();
  // Copies the current record's defaults into its values and its range into the frame copy.
  void ResetCameraRecord();
  SLong InCockpit() const { return inCockpit; }
  bool IsInsideView() const;
  void GetViewedItemAngles(UWord& heading, UWord& pitch, UWord& roll) const;
  void SetFrameTime(ULong milliseconds);
  void SetInitialView(item* shown);
  void MarkReplaySession();
  void GetHeadAngles(SWord panDelta, SWord pitchDelta, UWord& pan, UWord& pitch);
  void SetCameraAngles(UWord heading, UWord pitch, UWord roll);
  void MenuViewCommand(SLong n);
  void RestoreAfterMap();
  // Returns the number written minus one (-1 without a player's aircraft).
  SLong ListNearbyAircraft(SLong capacity, SLong* positions, UByte* enemy, SLong range);
  void SelectViewedObject(item* it);
  // Follows the item (the pilot after a bail-out); false during replay playback.
  bool FollowItem(item* it);
  bool TakesMenuSelect() const;
  void WithdrawExit();
  // The instance clock of the view's instance, centiseconds of the day.
  SLong GetInstanceClock() const;
  // Takes (true) or lets go of (false) the lock of the view's instance; nothing without one.
  void LockInstance(bool acquire);
  // The item goes: every pointer the view keeps to it is cleared.
  void ForgetItem(const item* it);
  // Steps of UpdateView.
  void ExtrapolateTracked();
  void CameraStep();
  // Runs the view-mode routine of a mode (12 and above 13: "Illegal ViewMode number", the
  // previous routine stays) and the target handler of a target (above 7: "Illegal ViewTarg
  // number").
  bool InstallViewMode(SLong mode);
  void RunTargetHandler(SLong target);

  // --- view_cameras.cpp: shared steps, set-ups and camera routines of the modes ---------------

  void PlaceAtItem();
  void PlaceAtItemWithAngles();
  void TrackPlacement();
  void ChasePlacement();
  void SyncFrameCopy();
  void ApplyHeadOffsets();
  void ReversedHeadOffsets();
  void PlaceExternalCamera();
  void ApplyCameraAngles();
  // The angle moved towards the goal by the frame's step.
  UWord SmoothAngle(SWord difference, UWord angle) const;
  void CockpitHeadView();
  void Wobble();
  // The padlock lets go: back to the cockpit view, the last eye angles cleared.
  void BreakPadlock();
  // The target's bearing and elevation relative to the tracked item's orientation.
  void TargetBearing(UWord& bearing, UWord& elevation) const;

  // View-mode routines (set-ups), by mode.
  void SetupPadlock();
  void SetupCockpit();
  void SetupOutsideTarget();
  void SetupTrack();
  void SetupReversePadlock();
  void SetupSatellite();
  void SetupNearSatellite();
  void SetupFlyBy();
  void SetupChase();
  void SetupNoCockpit();
  void SetupMap();
  void SetupRoving();
  // Camera routines, run each frame by CameraStep.
  void PadlockCamera();
  void PlainPadlock();
  void AutoExternalPadlock();
  void CockpitCamera();
  void OutsideTargetCamera();
  void TrackCamera();
  void ReversePadlockCamera();
  void SatelliteCamera();
  void FlyByCamera();
  void ChaseCamera();
  void NoCockpitCamera();
  void MapCamera();
  void RovingCamera();
  // The routine a view point starts with: reports "Invalid view draw routine".
  void InvalidCamera();

  // --- view_targets.cpp: target handlers, lost targets, reset, other-aircraft view ----------

  // direction: 0 nearest, 1 next, -1 previous. True when a target was chosen.
  bool SelectAircraftTarget(SLong side, SLong direction, item*& slot);
  bool SelectGroundTarget(SLong direction);
  bool SelectWaypoint(SLong direction);
  bool SelectMessageSubject();
  bool SelectAiEnemy();
  bool SelectEscortee();
  void CentrePadlock();
  bool TargetPasses(const item* it) const;
  bool TargetChosen();
  bool TargetLost();
  void ResetTarget();
  void OtherAircraftView();
  // The enemy and friendly sides of the viewed item.
  SLong EnemySide() const;
  SLong FriendlySide() const;
  // The aircraft or group record of a side, measured from the tracked item: direction 0 the
  // nearest (in front of the eye only when front is set), 1 the closest farther than from, -1
  // the farthest nearer than from; null when none. distance2 is the squared distance.
  item* FindAircraft(SLong side, SLong direction, const item* from, bool front,
                     double& distance2) const;

  // --- view_events.cpp: event cameras and the impact view ------------------------------------

  void EventCameraCut(SLong kind, SLong reserved, item* it);
  void StartImpactView(const Coords3D& point);
  void RunImpactView();
  void ToggleImpactView();

  // --- view_keys.cpp: the view keys, the view axes and their handlers ------------------------

  // Once per frame from UpdateView: the key tables run against the key-command state.
  void ProcessViewKeys();
  // Once per frame from UpdateView when no event camera is in force: this frame's view axes.
  void ReadViewAxes();
  // Key handlers of the tables.
  void PanLook(SLong n);
  void StickyLook(SLong n);
  void SetHeadPosition(SLong n);
  void ToggleHeadOut(SLong n);
  void RotateCamera(SLong flags);
  void GunnerRotate(SLong flags);
  void GunnerRotateReset(SLong n);
  void ZoomCamera(SLong flags);
  void ResetCamera(SLong flags);
  void HeadPositionKeys();
  // The initial head type of the flown aircraft (constructor and tests).
  void InitialHeadPosition();
  // The aircraft the autopilot key handed over goes back to the player (status kind 9, 2).
  void HandBackAutopilot();
  // The cameras of the looks: the cockpit head view on the sticky or pan preset.
  void StickyLookCamera();
  void PanLookCamera();

  // --- external_view.cpp / view_flyby.cpp: "ExternalView.cfg" and the fly-by ---------------

  // True when "ExternalView.cfg" was read; the defaults stay otherwise.
  bool LoadExternalViewConfig();
  // The fly-by camera placed at distance d ahead of the tracked item.
  void FlyByPlacement(SLong d);

  // --- the record ------------------------------------------------------------------------------

  // The camera: position and angles that the frame drawer, the shape code and the landscape use.
  MovingItem viewer;
  View3d* owner = nullptr;
  // A view point without a 3D view (the headless runner's) answers this as its instance clock
  // while it is 0 or more; the runner sets it only while it draws a picture.
  SLong drawClock = -1;
  CLib3D* lib = nullptr;

  SLong impactCountdown = 0;  // centiseconds
  SLong viewCountdown = 0;    // milliseconds (chase and fly-by)

  // Roving camera.
  SLong rovingX = 0, rovingY = 0, rovingZ = 0;
  UWord rovingHeading = 0, rovingPitch = 0;
  SLong rovingKeys = 0;

  // External range limits (PlaceExternalCamera).
  SLong minRange = kMinRangeReset;
  SLong maxRange = kMaxRangeReset;

  item* viewedItem = nullptr;
  item* trackedItem = nullptr;
  item* target = nullptr;

  // Frame timing.
  ULong frameMilliseconds = 0;
  ULong runningMilliseconds = 0;
  ULong centiseconds = 0;
  ULong centisecondSum = 0;
  ULong averageMilliseconds = 0;
  SLong averageCount = 0;
  ULong averageSum = 0;
  ULong framesPerSecond = 0;
  // The millisecond clock of the move cycle (+ 40 a cycle) and the slow-acceleration flag word.
  SLong millisecondClock = 0;
  SLong slowAcceleration = 0;

  // Target slots: the last of each kind chosen.
  item* lastEnemy = nullptr;
  item* lastFriend = nullptr;
  item* lastGroundTarget = nullptr;
  item* lastMessageSubject = nullptr;
  item* lastWaypoint = nullptr;

  // Camera records: the current one, the frame copy, one per mode and per event kind, presets.
  CameraRecord* current = nullptr;
  CameraRecord frameCopy{};
  CameraRecord* modeRecords[VIEWMODE_COUNT] = {};
  CameraRecord* stickyPreset = nullptr;
  CameraRecord* panPreset = nullptr;

  // 1 while the camera is at the pilot's eye; its copies saved by the sticky look and the map.
  SLong inCockpit = 0;
  SLong inCockpitSticky = 0;
  SLong inCockpitMap = 0;
  // Head position type (0 normal eye point, 48/64 head out, 69/80 gunsight, 128 floor, ...).
  SLong headPosition = 0;

  // Head-offset deltas (cleared each frame) and the view axes with their saved copies.
  SWord headDeltaHeading = 0;
  SWord headDeltaPitch = 0;
  SLong axisPan = 0, axisPitch = 0, axisRoll = 0, axisZoom = 0;
  SLong gunnerPan = 0, gunnerPitch = 0;
  SLong savedAxisPan = 0, savedAxisPitch = 0, savedAxisRoll = 0;

  // Camera angles of the routine, and the smoothed ones given to the viewer.
  UWord cameraHeading = 0, cameraPitch = 0, cameraRoll = 0;
  UWord smoothHeading = 0, smoothPitch = 0, smoothRoll = 0;

  ViewState state{};
  ViewState savedImpactState{};
  ViewState savedMapState{};
  ViewState savedStickyState{};

  // Event cameras.
  bool eventLock = false;
  SLong eventKind = 0;
  item* eventItem = nullptr;
  UByte eventDivisor = 0;

  // Map: bit 0 of mapFlags marks a map mode (2 during replay playback); mapShown 1 while the
  // overlay's map shows.
  SLong mapFlags = 0;
  SLong mapShown = 0;

  SLong maxTargetRange = kMaxTargetRange;
  SLong targetRange = 0;
  bool targetKeyPressed = false;
  bool viewNotAvailable = false;
  bool menuSelect = false;

  // Turntable (view keys): head offsets and the cockpit head view do nothing while set.
  UByte turntable = 0;

  // Padlock.
  SLong outsideState = 0;
  UWord eyeHeading = 0, eyePitch = 0;
  UWord lastEyeHeading = 0, lastEyePitch = 0;
  bool restorePending = false;

  // ExternalView.cfg values the cameras read (the view keys read the file).
  SLong mouseDelay = 1;
  float startingDistance = 3.1f;
  float zoomDistance = 50.0f;

  // Wobble amplitude (wobble level x 655 / 50).
  SLong wobbleAmplitude = 655;
  // The camera shake's three generators (x, y, z) and their own random generator, so that the
  // draw thread never draws from the world's shared one.
  WobbleGenerator wobbleGenerators[3] = {};
  ULong wobbleRandom = 0x2545f491u;

  // "ExternalView.cfg" as read by the constructor, and the fly-by distance and offset that the
  // file does not change.
  ExternalViewSettings externalView{};
  SLong flyByForwardCopy = 50000;
  SLong flyByLateralCopy = 4000;
  // The fly-by: the current distance, the phase (0 main, 1 set-up, 2 moving out), the field of
  // view saved at its start, whether its sound played.
  SLong flyByDistance = 0;
  SLong flyByPhase = 0;
  UWord flyBySavedFov = 0;
  bool flyBySoundPlayed = false;

  // View keys: keys allowed this frame, the fixed view mode, the autopilot handed over by the
  // key, the centre-padlock key held last frame, a sticky-look row ran this frame, the zoom saved
  // with the other axes by a sticky look.
  bool keysAllowed = true;
  bool fixedViewMode = false;
  bool autopilotOn = false;
  bool centrePadlockHeld = false;
  bool stickyRan = false;
  SLong savedAxisZoom = 0;
  // The device values of this frame (ReadViewAxes).
  SLong devicePan = 0, devicePitch = 0, deviceRoll = 0, deviceZoom = 0;
  // The cockpit seat factor the flight model gave for the head type.
  float seatFactor = 1.0f;
  // Step 4's head-tracker padlock override and step 6's labels flag.
  bool padlockOverride = false;
  bool labelsOn = false;
  // A view-mode key's mode, installed after the key rows ran (-1 none); the record a sticky
  // look replaced.
  SLong pendingViewMode = -1;
  // Set by SetFrameTime: the next UpdateView is a frame's and reads the keys and axes (a camera
  // placed again within the frame, as by an event cut, does not read them twice).
  bool keysDue = false;
  CameraRecord* savedStickyRecord = nullptr;

  // Cockpit head limits from the flown aircraft's cockpit model.
  UWord maxPanHeading = 0x4000;
  UWord maxPitchUp = 0x3000;
  UWord maxPitchDown = 0xF000;
  float narrowing = 1.0f;

  Routine modeRoutine = nullptr;
  Routine cameraRoutine = &ViewPoint::InvalidCamera;
  Routine savedStickyRoutine = nullptr;
  Routine savedMapRoutine = nullptr;
  CameraRecord* savedMapRecord = nullptr;

  // The running maximum of tracked-item shape radius x 32 (SetViewState).
  SLong rangeMaximum = 0;

  // The impact view: the dummy item at the impact point (shape 513) and the pointer to it while
  // an impact view is armed or runs; the ground-target point (a launcher's position).
  MovingItem impactDummy;
  item* impact = nullptr;
  MovingItem groundTargetPoint;

  // The status lines and padlock read-outs for the overlay (the cameras and target handlers
  // write it; cleared each camera step).
  ViewReadouts readouts;
  // The player's view mode as the world sets it through the hooks: 0, or 2 once the pilot has
  // bailed out (the event cameras then cut no more).
  SLong playerViewMode = 0;
  // Milliseconds since the last move tick and the frame drawer's drift vector (UpdateView carries
  // the tracked item and the target to the frame with them; 0 when nothing draws).
  SLong moveTickMilliseconds = 0;
  Coords3D drift{};
  // The tracked item and target whose positions UpdateView carried to the frame, and their
  // positions to put back.
  item* extrapolated[2] = {};
  Coords3D extrapolatedFrom[2] = {};
  // The millisecond clock at the last move tick; the frame drawer interpolates from it.
  ULong tickStamp = 0;
  // One frame of snapping asked for (RestoreAfterMap): the next camera step runs with smoothing
  // off.
  bool snapNextFrame = false;

  // The light 3D viewer's panel (view cameras): while the overlay shows it, the outside cameras
  // stay below the ceiling height; a ceiling of 0 means none. The overlay sets both.
  static inline bool viewerPanelShown = false;
  static inline SLong viewerPanelCeiling = 0;
  // The head factor the flight model computes each frame from the frame time and the head
  // position (cockpit head view): from the cockpit's narrowing factor up to 1 the pan limit
  // widens from the cockpit's maximum pan heading to 90 degrees.
  float headFactor = 0.0f;

 protected:
  // A shallow copy sharing the items and camera records (the sub-views draw from one); only a
  // derived private copy may make it.
  ViewPoint(const ViewPoint&) = default;
};

// The camera path's playback: the video-making key starts it (the playing flag and the tick
// count it started at, in milliseconds); the roving camera stops it when the path has run.
inline bool CameraPathPlaying = false;
inline ULong CameraPathStartMs = 0;
