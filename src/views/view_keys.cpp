// The view keys: the tables, ProcessViewKeys that runs them each frame, the view axes and the
// handlers of the looks, head positions and the camera's rotation and zoom.

#include "views/view_keys.h"

#include <algorithm>
#include <cmath>

#include "core/tlx_values.h"
#include "input/head_tracker.h"
#include "input/key_state.h"
#include "sim/host/view_3d.h"
#include "sim/player/manual_pilot.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace view_keys {
namespace {

// Status kinds of the overlay's status line.
constexpr SLong kStatusViewNotAvailable = 6;
constexpr SLong kStatusAutopilot = 9;
constexpr SLong kStatusLabels = 14;
constexpr SLong kStatusViewMode = 15;
constexpr SLong kStatusMouseSensitivity = 16;

// Preference bits of the game settings.
constexpr int kOptionFixedView = 9;
constexpr int kOptionKeepPitch = 10;
constexpr int kOptionLabels = 25;
constexpr int kDetailPadlockDiamond = 10;

// The player's view mode once the pilot has bailed out.
constexpr SLong kBailedOut = 2;

constexpr double kPi = 3.14159265358979323846;
// Angles are 16-bit with a full turn of 65536, so 16384 is 90 degrees and adding past the end
// wraps round by itself.
constexpr double kToRadians = kPi / 32768.0;
constexpr double kToAngle = 32768.0 / kPi;

ViewKeyActions g_actions;
ViewAxisInput g_axisInput;
bool g_wobbleOn = false;

// Mouse sensitivities of the two view axes and the wheel (levels 1 to 10).
constexpr SLong kSensitivityDefault = 5;
SLong g_mouseSensitivity = kSensitivityDefault;
SLong g_wheelSensitivity = kSensitivityDefault;

// The look records, indexed by look number: sticky uses 1 to 16 and 21, pan uses 1 to 8 and 20.
// The remaining entries are never filled, and StickyPreset and PanPreset steer callers away from
// them. The records are shared and changed in place while a look runs, so a turned look keeps its
// turn.
struct Presets {
  CameraRecord sticky[22];
  CameraRecord pan[21];
  bool built = false;
};

Presets g_presets;

// Current and default values start equal. PanLook later compares pitch with defaultPitch to tell
// whether the player has moved the look.
void SetPreset(CameraRecord& r, UWord heading, UWord pitch) {
  r.range = r.defaultRange = 256;
  r.heading = r.defaultHeading = heading;
  r.pitch = r.defaultPitch = pitch;
  r.roll = r.defaultRoll = 0;
  r.fieldOfView = static_cast<UWord>(TLX_Values.FOV_INITIAL);
}

// Headings of the eight level looks, 1 north-east round to 8 north.
constexpr UWord kLookHeadings[9] = {0, 8192, 0x4000, 0x6000, 0x8000, 40960, 0xc000, 0xe000, 0};

// Runs on the first request for a preset, so FOV_INITIAL is read then and a later change does not
// reach records already built. For n = 3 the heading is 0x6000, 135 degrees: sticky[3] and pan[3]
// are level, and sticky[11] has the same heading with a pitch of 8192, 45 degrees up.
void BuildPresets() {
  if (g_presets.built) return;
  for (int n = 1; n <= 8; ++n) {
    SetPreset(g_presets.sticky[n], kLookHeadings[n], 0);
    SetPreset(g_presets.sticky[n + 8], kLookHeadings[n], 8192);
    SetPreset(g_presets.pan[n], kLookHeadings[n], 0);
  }
  // The instrument panel, 30 degrees down.
  SetPreset(g_presets.sticky[21], 0, 60075);
  // Straight up, with a narrow field of view.
  SetPreset(g_presets.pan[20], 0, 0x4000);
  g_presets.pan[20].fieldOfView = 10923;
  g_presets.built = true;
}

bool Playback() {
  return GetNetHooks().isPlayback();
}

bool Held(SLong command) {
  return Key_Tests.KeyHeld(Bit(command));
}

// Testing uses up the press. In a condition such as Pressed(...) && other, the press is therefore
// consumed even when the second part is false; swapping the two would leave the latch set.
bool Pressed(SLong command) {
  return Key_Tests.KeyPressed(Bit(command));
}

void Status(ViewPoint& v, SLong kind, SLong value) {
  v.readouts.statusKind = kind;
  v.readouts.statusValue = value;
}

// Takes a bit number, not a mask: 9 tests 1u << 9, which is 512. The number must stay below 32.
bool Option(int bit) {
  return (GetCampaignHooks().gameSettings().options & (1u << bit)) != 0;
}

bool TrackerActive() {
  return head_tracker::Active();
}

// The four control-damage values of the aircraft past 244: the autopilot cannot fly it. The
// damage model keeps no control-damage values the views can read yet, so none has passed.
bool ControlsGone(const AirStruc&) {
  return false;
}

// No gunner station is manned from the views yet.
bool AtGunnerStation() {
  return false;
}

bool Paused(const ViewPoint& v) {
  return View3d::IsPaused(v.owner);
}

// Demands the exact size value, and accepts null as "no"; HeadCode relies on this before it casts
// the item to AirStruc.
bool IsAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE;
}

// --- the look camera ------------------------------------------------------------------------

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

Vec3 Scale(double k, const Vec3& v) {
  return {k * v.x, k * v.y, k * v.z};
}
Vec3 Add(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

struct Frame3 {
  Vec3 forward, right, up;
};

// Gives three unit axes in world space. Heading 0 looks along +z and 16384 along +x, a positive
// pitch raises y, and a positive roll tips the up axis towards the right axis.
Frame3 Orientation(UWord heading, UWord pitch, UWord roll) {
  const double h = heading * kToRadians;
  const double p = static_cast<SWord>(pitch) * kToRadians;
  const double r = static_cast<SWord>(roll) * kToRadians;
  const Vec3 forward{std::sin(h) * std::cos(p), std::sin(p), std::cos(h) * std::cos(p)};
  const Vec3 right0{std::cos(h), 0, -std::sin(h)};
  const Vec3 up0{-std::sin(h) * std::sin(p), std::cos(p), -std::cos(h) * std::sin(p)};
  return {forward, Add(Scale(std::cos(r), right0), Scale(-std::sin(r), up0)),
          Add(Scale(std::cos(r), up0), Scale(std::sin(r), right0))};
}

// Goes through a signed integer so that negative angles wrap: -pi/2 becomes -16384 and then 49152.
// Converting a negative double straight to an unsigned type would be undefined.
UWord AngleOf(double radians) {
  return static_cast<UWord>(static_cast<SLong>(std::lround(radians * kToAngle)));
}

// The size value ranks how much orientation an item carries, and each cast is made only once the
// rank allows it. Angles the item lacks stay 0, and a view point gives no roll although its rank
// is high enough for the comparison.
void ItemAngles(const item* it, UWord& h, UWord& p, UWord& r) {
  h = p = r = 0;
  if (it == nullptr) return;
  const unsigned level = it->Status.size;
  if (level >= HEADINGSIZE) h = static_cast<const HeadingItem*>(it)->hdg;
  if (level >= HPSIZE) p = static_cast<const HeadingPitchItem*>(it)->pitch;
  if (level >= ROTATEDSIZE && level != VIEWPOINTSIZE)
    r = static_cast<const OrientedItem*>(it)->roll;
}

// The eye at the item, looking along the record's heading and pitch turned with the item; the
// look's axes move the record. Unlike the free head view the look is not held to the cockpit's
// pan limits: looking behind is what the rear presets are for.
void LookFromRecord(ViewPoint& v, CameraRecord& rec) {
  // Without a tracked item nothing is touched, so the previous record and camera angles stay in
  // force.
  if (v.trackedItem == nullptr) return;
  v.current = &rec;
  // The axes are added into the record itself, so a steady axis value keeps turning the look frame
  // after frame. The cast wraps the sum: 65000 + 1000 becomes 464.
  rec.heading = static_cast<UWord>(rec.heading + v.axisPan);
  rec.pitch = static_cast<UWord>(rec.pitch + v.axisPitch);
  v.viewer.World = v.trackedItem->World;
  UWord h = 0, p = 0, r = 0;
  ItemAngles(v.trackedItem, h, p, r);
  // The head's direction is expressed in the item's own axes, x right, y up and z forward, and
  // toWorld rebuilds it from the item's world axes. An item level at heading 16384 with a record
  // heading of 8192 gives a look heading of 24576.
  const Frame3 body = Orientation(h, p, r);
  const Frame3 head = Orientation(rec.heading, rec.pitch, 0);
  const auto toWorld = [&](const Vec3& d) {
    return Add(Add(Scale(d.x, body.right), Scale(d.y, body.up)), Scale(d.z, body.forward));
  };
  const Vec3 look = toWorld(head.forward);
  const Vec3 up = toWorld(head.up);
  const UWord lookH = AngleOf(std::atan2(look.x, look.z));
  const UWord lookP = AngleOf(std::atan2(look.y, std::hypot(look.x, look.z)));
  // The roll is what remains after heading and pitch are taken out: the look's up axis is measured
  // against an unrolled frame facing the same way. If it lies along that frame's up axis, the roll
  // is 0.
  const Frame3 level = Orientation(lookH, lookP, 0);
  const double upRight = up.x * level.right.x + up.y * level.right.y + up.z * level.right.z;
  const double upUp = up.x * level.up.x + up.y * level.up.y + up.z * level.up.z;
  const UWord lookR = AngleOf(std::atan2(upRight, upUp));
  // The camera keeps its angles negated, so a look heading of 24576 is stored as 40960.
  v.cameraHeading = static_cast<UWord>(-lookH);
  v.cameraPitch = static_cast<UWord>(-lookP);
  v.cameraRoll = static_cast<UWord>(-(lookR + rec.roll + v.axisRoll));
  v.SyncFrameCopy();
  // Smoothing is 0 only while the angles are applied. The view's own value goes back at once, so
  // that a look does not change the setting for the view that follows it.
  const SLong smoothing = v.state.smoothing;
  v.state.smoothing = 0;
  v.ApplyCameraAngles();
  v.state.smoothing = smoothing;
}

// --- target handlers ------------------------------------------------------------------------

void NextEnemy(ViewPoint& v, SLong direction) {
  // The key table passes 1 for the next target, -1 for the previous one and 0 for the reset key;
  // the friend, ground and waypoint handlers take the same three values.
  v.SelectAircraftTarget(v.EnemySide(), direction, v.lastEnemy);
}
void NextFriend(ViewPoint& v, SLong direction) {
  v.SelectAircraftTarget(v.FriendlySide(), direction, v.lastFriend);
}
void NextGround(ViewPoint& v, SLong direction) {
  v.SelectGroundTarget(direction);
}
void NextWaypoint(ViewPoint& v, SLong direction) {
  v.SelectWaypoint(direction);
}
void MessageSubject(ViewPoint& v, SLong) {
  v.SelectMessageSubject();
}
void NoTarget(ViewPoint& v, SLong) {
  v.ResetTarget();
}
void PadlockToggle(ViewPoint& v, SLong) {
  // Only the plain enemy kind counts as padlocked here. With any other kind, the AI enemy
  // included, the key goes on to select an enemy.
  if (v.state.target == VIEWTARG_ENEMY) {
    v.ResetTarget();
    return;
  }
  // The current enemy again while it lives, else the nearest.
  v.targetKeyPressed = false;
  // ProcessViewKeys has set targetKeyPressed just before calling the handler, so it has to be
  // cleared ahead of this selection and not earlier in the frame.
  v.SelectAircraftTarget(v.EnemySide(), 0, v.lastEnemy);
}
void AiEnemy(ViewPoint& v, SLong) {
  v.SelectAiEnemy();
}
void Escortee(ViewPoint& v, SLong) {
  v.SelectEscortee();
}

// --- view-mode handlers ---------------------------------------------------------------------

// The stored target of the view's target kind taken again.
void RetakeTarget(ViewPoint& v) {
  // Two pairs of kinds share a slot: the AI enemy uses lastEnemy and the escortee uses lastFriend.
  // An empty slot leaves v.target as it was, and a view without a target kind changes nothing.
  item* slot = nullptr;
  switch (v.state.target) {
    case VIEWTARG_ENEMY:
    case VIEWTARG_AI_ENEMY:
      slot = v.lastEnemy;
      break;
    case VIEWTARG_FRIEND:
    case VIEWTARG_ESCORTEE:
      slot = v.lastFriend;
      break;
    case VIEWTARG_GROUND:
      slot = v.lastGroundTarget;
      break;
    case VIEWTARG_WAYPOINT:
      slot = v.lastWaypoint;
      break;
    case VIEWTARG_MESSAGE:
      slot = v.lastMessageSubject;
      break;
    default:
      return;
  }
  if (slot != nullptr) v.target = slot;
}

void SetMode(ViewPoint& v, SLong mode) {
  // Both fields are needed. Handlers later in the same frame see the new mode in state.mode, while
  // pendingViewMode is what ProcessViewKeys installs after the tables have run. If two keys ask
  // for a mode in one frame, the later call wins.
  v.state.mode = mode;
  v.pendingViewMode = mode;
}

void HandBackAutopilot(ViewPoint& v) {
  v.HandBackAutopilot();
}

void InsideToggle(ViewPoint& v, SLong) {
  GetSoundHooks().resetSoundState();
  if (Playback()) {
    v.state.target = VIEWTARG_NONE;
    v.target = nullptr;
  } else {
    RetakeTarget(v);
  }
  SetMode(v, VIEWMODE_COCKPIT);
}

void OutsideToggle(ViewPoint& v, SLong) {
  GetSoundHooks().resetSoundState();
  RetakeTarget(v);
  // Must follow RetakeTarget, which may just have filled v.target. The range test depends on the
  // order of the target kinds, from the enemy up to the escortee; a kind outside it, or a null
  // target, gives the track view.
  const bool targeted = v.state.target >= VIEWTARG_ENEMY && v.state.target <= VIEWTARG_ESCORTEE &&
                        v.target != nullptr;
  SetMode(v, targeted ? VIEWMODE_OUTSIDE_TARGET : VIEWMODE_TRACK);
}

void SatelliteToggle(ViewPoint& v, SLong) {
  GetSoundHooks().resetSoundState();
  // Coming from any other mode, the first press gives the satellite view; further presses
  // alternate between the two satellite modes.
  SetMode(v, v.state.mode == VIEWMODE_SATELLITE ? VIEWMODE_NEAR_SATELLITE : VIEWMODE_SATELLITE);
}

void ChaseToggle(ViewPoint& v, SLong) {
  SetMode(v, v.state.mode == VIEWMODE_FLYBY ? VIEWMODE_CHASE : VIEWMODE_FLYBY);
}

void CheatToggle(ViewPoint& v, SLong) {
  GetSoundHooks().resetSoundState();
  // A second press does not leave this view: it only resets the sound state again.
  if (v.state.mode == VIEWMODE_NO_COCKPIT) return;
  SetMode(v, VIEWMODE_NO_COCKPIT);
}

void ReversePadlockToggle(ViewPoint& v, SLong) {
  if (v.state.mode != VIEWMODE_REVERSE_PADLOCK) SetMode(v, VIEWMODE_REVERSE_PADLOCK);
}

void InOutToggle(ViewPoint& v, SLong) {
  GetSoundHooks().resetSoundState();
  // The outside target view and the padlock view swap with each other, and the cockpit goes to the
  // track view. Every mode not listed, the track view among them, returns to the cockpit. Playback
  // has no step to the padlock view and takes the cockpit instead.
  SLong mode = VIEWMODE_COCKPIT;
  switch (v.state.mode) {
    case VIEWMODE_OUTSIDE_TARGET:
      mode = Playback() ? VIEWMODE_COCKPIT : VIEWMODE_PADLOCK;
      break;
    case VIEWMODE_PADLOCK:
      mode = VIEWMODE_OUTSIDE_TARGET;
      break;
    case VIEWMODE_COCKPIT:
      mode = VIEWMODE_TRACK;
      break;
    default:
      break;
  }
  SetMode(v, mode);
}

// The map: nothing while it shows, in accelerated time, in a multiplayer session or while an
// in-flight menu is open.
void Map(ViewPoint& v, bool handBack) {
  if (v.state.mode == VIEWMODE_MAP_ACCEL || View3d::IsAccelerated(v.owner) ||
      GetNetHooks().isMultiplayer() || GetViewsHooks().inFlightMenuOpen()) {
    return;
  }
  // Copied before SetMode overwrites state.mode; afterwards the copy would hold the map mode
  // instead of the view the map replaces.
  v.savedMapState = v.state;
  v.savedMapRoutine = v.cameraRoutine;
  v.inCockpitMap = v.inCockpit;
  v.savedMapRecord = v.current;
  if (handBack) HandBackAutopilot(v);
  SetMode(v, VIEWMODE_MAP_ACCEL);
}

// Differs from the accelerated map key in one point: it ends the autopilot before the map opens,
// whereas AccelMapKey leaves it running.
void MapKey(ViewPoint& v, SLong) {
  Map(v, true);
}

void AccelMapKey(ViewPoint& v, SLong) {
  Map(v, false);
}

void RovingToggle(ViewPoint& v, SLong) {
  SetMode(v, v.state.mode == VIEWMODE_ROVING ? VIEWMODE_COCKPIT : VIEWMODE_ROVING);
}

void OtherAircraft(ViewPoint& v, SLong) {
  v.OtherAircraftView();
}

// --- member handlers as rows ------------------------------------------------------------------

void PanLookRow(ViewPoint& v, SLong n) {
  v.PanLook(n);
}
void StickyLookRow(ViewPoint& v, SLong n) {
  v.StickyLook(n);
}
void SetHeadRow(ViewPoint& v, SLong n) {
  v.SetHeadPosition(n);
}
void HeadOutRow(ViewPoint& v, SLong n) {
  v.ToggleHeadOut(n);
}
void RotateRow(ViewPoint& v, SLong flags) {
  v.RotateCamera(flags);
}
void GunnerRotateRow(ViewPoint& v, SLong flags) {
  v.GunnerRotate(flags);
}
void GunnerResetRow(ViewPoint& v, SLong n) {
  v.GunnerRotateReset(n);
}
void ZoomRow(ViewPoint& v, SLong flags) {
  v.ZoomCamera(flags);
}
void ResetRow(ViewPoint& v, SLong flags) {
  v.ResetCamera(flags);
}

// Each table must end with this row, because the loops have no other bound. The row runners stop
// when both the bit and the handler are empty, while the two loops in ProcessViewKeys look at the
// handler alone.
constexpr ViewKeyRow kEnd{0, nullptr, 0};

constexpr ViewKeyRow kTargetKeys[] = {
    {Bit(RESETVIEW), NoTarget, 0},        {Bit(ENEMYVIEW), NextEnemy, 1},
    {Bit(FRNDVIEW), NextFriend, 1},       {Bit(GRNDTVIEW), NextGround, 1},
    {Bit(WAYPTVIEW), NextWaypoint, 1},    {Bit(MSGVIEW), MessageSubject, 0},
    {Bit(PREVENEMYVIEW), NextEnemy, -1},  {Bit(PREVFRNDVIEW), NextFriend, -1},
    {Bit(PREVGRNDTVIEW), NextGround, -1}, {Bit(PREVWAYPTVIEW), NextWaypoint, -1},
    {Bit(RESETENEMYVIEW), NextEnemy, 0},  {Bit(RESETFRNDVIEW), NextFriend, 0},
    {Bit(RESETGRNDTVIEW), NextGround, 0}, {Bit(RESETWAYPTVIEW), NextWaypoint, 0},
    {Bit(PADLOCKTOG), PadlockToggle, 0},  {Bit(AIUNFRIENDLYVIEW), AiEnemy, 0},
    {Bit(ESCORTEEVIEW), Escortee, 0},     kEnd};

constexpr ViewKeyRow kViewModeKeys[] = {
    {Bit(INSIDETOG), InsideToggle, 0},     {Bit(OUTSIDETOG), OutsideToggle, 0},
    {Bit(SATELLITOG), SatelliteToggle, 0}, {Bit(CHASETOG), ChaseToggle, 0},
    {Bit(CHEATTOG), CheatToggle, 0},       {Bit(OUTREVLOCKTOG), ReversePadlockToggle, 0},
    {Bit(INOUTTOG), InOutToggle, 0},       {Bit(GOTOMAPKEY), MapKey, 0},
    {Bit(ACCELKEY2), AccelMapKey, 0},      {Bit(RCAMTOGGLE), RovingToggle, 0},
    {Bit(OTHERACVIEW), OtherAircraft, 0},  kEnd};

#define ZV_OUTSIDE_LOOKS                                                                          \
  {Bit(ALOOKUP), PanLookRow, 20}, {Bit(ALOOKNE), PanLookRow, 1}, {Bit(ALOOKE), PanLookRow, 2},    \
      {Bit(ALOOKSE), PanLookRow, 3}, {Bit(ALOOKS), PanLookRow, 4}, {Bit(ALOOKSW), PanLookRow, 5}, \
      {Bit(ALOOKW), PanLookRow, 6}, {Bit(ALOOKNW), PanLookRow, 7}, {Bit(ALOOKN), PanLookRow, 8},  \
      {Bit(CMD_APAN_CCW), PanLookRow, 18}, {                                                      \
    Bit(CMD_APAN_CW), PanLookRow, 19                                                              \
  }

// In the fixed cockpit view the rotation keys pick looks instead of turning the view. The eight
// directions run clockwise as looks 1 to 8, the reset key gives look 20, straight up, and 18 and
// 19 step round from the present look.
constexpr ViewKeyRow kFixedLookCockpit[] = {{Bit(ROTRESET), PanLookRow, 20},
                                            {Bit(ROTUPRIGHT), PanLookRow, 1},
                                            {Bit(ROTRIGHT), PanLookRow, 2},
                                            {Bit(ROTDNRIGHT), PanLookRow, 3},
                                            {Bit(ROTDOWN), PanLookRow, 4},
                                            {Bit(ROTDNLEFT), PanLookRow, 5},
                                            {Bit(ROTLEFT), PanLookRow, 6},
                                            {Bit(ROTUPLEFT), PanLookRow, 7},
                                            {Bit(ROTUP), PanLookRow, 8},
                                            {Bit(CMD_PAN_CCW), PanLookRow, 18},
                                            {Bit(CMD_PAN_CW), PanLookRow, 19},
                                            ZV_OUTSIDE_LOOKS,
                                            kEnd};

// Leaves the plain rotation keys out, since kContinuousExternal uses them to turn the camera.
constexpr ViewKeyRow kFixedLookOutside[] = {ZV_OUTSIDE_LOOKS, kEnd};

#undef ZV_OUTSIDE_LOOKS

// LOOKNE + 1 and its neighbours rely on the commands being numbered consecutively. Inserting a
// command between them would shift the looks without any compile error.
constexpr ViewKeyRow kStickyLookKeys[] = {
    {Bit(LOOKNE), StickyLookRow, 1},        {Bit(LOOKNE + 1), StickyLookRow, 2},
    {Bit(LOOKNE + 2), StickyLookRow, 3},    {Bit(LOOKNE + 3), StickyLookRow, 4},
    {Bit(LOOKNE + 4), StickyLookRow, 5},    {Bit(LOOKNE + 5), StickyLookRow, 6},
    {Bit(LOOKNE + 6), StickyLookRow, 7},    {Bit(LOOKN), StickyLookRow, 8},
    {Bit(LOOKUPNE), StickyLookRow, 9},      {Bit(LOOKUPNE + 1), StickyLookRow, 10},
    {Bit(LOOKUPNE + 2), StickyLookRow, 11}, {Bit(LOOKUPNE + 3), StickyLookRow, 12},
    {Bit(LOOKUPNE + 4), StickyLookRow, 13}, {Bit(LOOKUPNE + 5), StickyLookRow, 14},
    {Bit(LOOKUPNE + 6), StickyLookRow, 15}, {Bit(LOOKUPN), StickyLookRow, 16},
    {Bit(INSTVIEW), StickyLookRow, 21},     kEnd};

// With a six-axis tracker only the gunsight key remains, and SetHeadPosition makes it a switch
// between 80 and 151.
constexpr ViewKeyRow kHeadKeysTracker[] = {{Bit(GUNSIGHTVIEW), SetHeadRow, 80}, kEnd};

constexpr ViewKeyRow kHeadKeysCustom[] = {{Bit(HEADFORWARD), SetHeadRow, 145},
                                          {Bit(HEADBACKWARD), SetHeadRow, 146},
                                          {Bit(HEADUP), SetHeadRow, 147},
                                          {Bit(HEADDOWN), SetHeadRow, 148},
                                          {Bit(HEADLEFT), SetHeadRow, 149},
                                          {Bit(HEADRIGHT), SetHeadRow, 150},
                                          {Bit(HEADOUTVIEWL), SetHeadRow, 48},
                                          {Bit(HEADOUTVIEWR), SetHeadRow, 64},
                                          {Bit(GUNSIGHTVIEW), SetHeadRow, 80},
                                          {Bit(FLOORVIEW), SetHeadRow, 128},
                                          kEnd};

constexpr ViewKeyRow kHeadKeysDefault[] = {{Bit(HEADOUTVIEWL), HeadOutRow, 48},
                                           {Bit(HEADOUTVIEWR), HeadOutRow, 64},
                                           {Bit(FLOORVIEW), HeadOutRow, 128},
                                           kEnd};

// The argument is a set of bits. For rotation 4 and 8 change the pitch and 16 and 32 the heading,
// so down-left is 8 + 16 = 24. For zoom 1 adds to the range and 2 takes from it, and 145 is 1 with
// both bits of 0x90 set, which makes the step larger.
constexpr ViewKeyRow kContinuousExternal[] = {
    {Bit(ROTRESET), ResetRow, 0},      {Bit(CMD_RESET_208), ResetRow, 0},
    {Bit(ZOOMIN), ZoomRow, 1},         {Bit(ZOOMOUT), ZoomRow, 2},
    {Bit(ROTDOWN), RotateRow, 8},      {Bit(ROTUP), RotateRow, 4},
    {Bit(ROTRIGHT), RotateRow, 32},    {Bit(ROTLEFT), RotateRow, 16},
    {Bit(ROTDNLEFT), RotateRow, 24},   {Bit(ROTDNRIGHT), RotateRow, 40},
    {Bit(ROTUPLEFT), RotateRow, 20},   {Bit(ROTUPRIGHT), RotateRow, 36},
    {Bit(BIGZOOMIN), ZoomRow, 145},    {Bit(BIGZOOMOUT), ZoomRow, 146},
    {Bit(34), RotateRow, 152},         {Bit(35), RotateRow, 148},
    {Bit(36), RotateRow, 176},         {Bit(37), RotateRow, 144},
    {Bit(38), RotateRow, 152},         {Bit(39), RotateRow, 184},
    {Bit(40), RotateRow, 148},         {Bit(41), RotateRow, 180},
    {Bit(AROTRESET), ResetRow, 0},     {Bit(AROTDOWN), RotateRow, 8},
    {Bit(AROTUP), RotateRow, 4},       {Bit(AROTRIGHT), RotateRow, 32},
    {Bit(AROTLEFT), RotateRow, 16},    {Bit(AROTDNLEFT), RotateRow, 24},
    {Bit(AROTDNRIGHT), RotateRow, 40}, {Bit(AROTUPLEFT), RotateRow, 20},
    {Bit(AROTUPRIGHT), RotateRow, 36}, kEnd};

// The plain rotation keys are missing on purpose: kFixedLookCockpit already answers them, and with
// both tables one key would choose a look and turn it as well.
constexpr ViewKeyRow kContinuousCockpit[] = {
    {Bit(AROTRESET), ResetRow, 0},     {Bit(AROTDOWN), RotateRow, 8},
    {Bit(AROTUP), RotateRow, 4},       {Bit(AROTRIGHT), RotateRow, 32},
    {Bit(AROTLEFT), RotateRow, 16},    {Bit(AROTDNLEFT), RotateRow, 24},
    {Bit(AROTDNRIGHT), RotateRow, 40}, {Bit(AROTUPLEFT), RotateRow, 20},
    {Bit(AROTUPRIGHT), RotateRow, 36}, kEnd};

constexpr ViewKeyRow kContinuousGunner[] = {{Bit(ROTRESET), GunnerResetRow, 96},
                                            {Bit(CMD_RESET_208), ResetRow, 0},
                                            {Bit(ZOOMIN), ZoomRow, 1},
                                            {Bit(ZOOMOUT), ZoomRow, 2},
                                            {Bit(ROTDOWN), GunnerResetRow, 112},
                                            {Bit(ROTUP), GunnerResetRow, 80},
                                            {Bit(ROTRIGHT), GunnerRotateRow, 32},
                                            {Bit(ROTLEFT), GunnerRotateRow, 16},
                                            {Bit(ROTDNLEFT), GunnerRotateRow, 24},
                                            {Bit(ROTDNRIGHT), GunnerRotateRow, 40},
                                            {Bit(ROTUPLEFT), GunnerRotateRow, 20},
                                            {Bit(ROTUPRIGHT), GunnerRotateRow, 36},
                                            {Bit(BIGZOOMIN), ZoomRow, 145},
                                            {Bit(BIGZOOMOUT), ZoomRow, 146},
                                            {Bit(34), GunnerRotateRow, 152},
                                            {Bit(35), GunnerRotateRow, 148},
                                            {Bit(36), GunnerRotateRow, 176},
                                            {Bit(37), GunnerRotateRow, 144},
                                            {Bit(38), GunnerRotateRow, 152},
                                            {Bit(39), GunnerRotateRow, 184},
                                            {Bit(40), GunnerRotateRow, 148},
                                            {Bit(41), GunnerRotateRow, 180},
                                            {Bit(AROTRESET), ResetRow, 0},
                                            {Bit(AROTDOWN), GunnerRotateRow, 8},
                                            {Bit(AROTUP), GunnerRotateRow, 4},
                                            {Bit(AROTRIGHT), GunnerRotateRow, 32},
                                            {Bit(AROTLEFT), GunnerRotateRow, 16},
                                            {Bit(AROTDNLEFT), GunnerRotateRow, 24},
                                            {Bit(AROTDNRIGHT), GunnerRotateRow, 40},
                                            {Bit(AROTUPLEFT), GunnerRotateRow, 20},
                                            {Bit(AROTUPRIGHT), GunnerRotateRow, 36},
                                            kEnd};

// Every pressed row (KeyPressed clears each latch it tests, so every row is tested).
bool RunPressedRows(ViewPoint& v, const ViewKeyRow* rows) {
  bool any = false;
  for (const ViewKeyRow* r = rows; r->bit != 0 || r->handler != nullptr; ++r) {
    if (Key_Tests.KeyPressed(r->bit)) {
      r->handler(v, r->argument);
      any = true;
    }
  }
  return any;
}

bool RunFirstPressedRow(ViewPoint& v, const ViewKeyRow* rows) {
  // Stops at the first hit, so table order decides between keys pressed together, and the rows
  // after it are not tested and keep their latches.
  for (const ViewKeyRow* r = rows; r->bit != 0 || r->handler != nullptr; ++r) {
    if (Key_Tests.KeyPressed(r->bit)) {
      r->handler(v, r->argument);
      return true;
    }
  }
  return false;
}

bool RunHeldRows(ViewPoint& v, const ViewKeyRow* rows, bool firstOnly) {
  // With firstOnly one look at most is chosen, the earliest row held. Without it all held rows
  // act, so holding a rotation key and a zoom key does both in the same frame.
  bool any = false;
  for (const ViewKeyRow* r = rows; r->bit != 0 || r->handler != nullptr; ++r) {
    if (Key_Tests.KeyHeld(r->bit)) {
      r->handler(v, r->argument);
      any = true;
      if (firstOnly) break;
    }
  }
  return any;
}

// The relative step of a view axis this frame, clamped to the axis range.
SLong RelativeStep(const ViewPoint& v, SLong axis) {
  // Until the first average is taken (eight frames) the frame's own time stands.
  const double average = v.averageMilliseconds > 0 ? 2.0 * v.averageMilliseconds
                                                   : static_cast<double>(v.frameMilliseconds);
  // Caps a long frame at twice the average so that a stall does not swing the view. At full
  // deflection with a factor of 1, a 20 ms frame gives 1 * 20 * 16 = 320; a 100 ms frame against
  // an average of 16 ms counts as 32 ms and gives 512.
  const double ms = std::min<double>(v.frameMilliseconds, average);
  const double step = TLX_Values.PAN_SPEED_FACTOR * (axis / 32767.0) * ms * 16.0;
  return static_cast<SLong>(std::clamp(step, -32767.0, 32767.0));
}

SLong AxisValue(const ViewPoint& v, SLong value, bool absolute) {
  // This value stands for no deflection on both kinds of axis. It is tested first because an
  // absolute axis would otherwise pass it on as a full turn to one side.
  if (value == -0x8000) return 0;
  return absolute ? value : RelativeStep(v, value);
}

}  // namespace

const ViewKeyRow* TargetKeys() {
  return kTargetKeys;
}
const ViewKeyRow* ViewModeKeys() {
  return kViewModeKeys;
}
const ViewKeyRow* FixedLookKeysCockpit() {
  return kFixedLookCockpit;
}
const ViewKeyRow* FixedLookKeysOutside() {
  return kFixedLookOutside;
}
const ViewKeyRow* StickyLookKeys() {
  return kStickyLookKeys;
}
const ViewKeyRow* HeadKeysTracker() {
  return kHeadKeysTracker;
}
const ViewKeyRow* HeadKeysCustom() {
  return kHeadKeysCustom;
}
const ViewKeyRow* HeadKeysDefault() {
  return kHeadKeysDefault;
}
const ViewKeyRow* ContinuousExternal() {
  return kContinuousExternal;
}
const ViewKeyRow* ContinuousCockpit() {
  return kContinuousCockpit;
}
const ViewKeyRow* ContinuousGunner() {
  return kContinuousGunner;
}

CameraRecord& StickyPreset(SLong n) {
  BuildPresets();
  // Numbers without a preset, such as 0, 17 or 22, fall back to 8, straight ahead. The reference
  // leads to shared storage, so callers may keep its address.
  if (n < 1 || n > 21 || (n > 16 && n < 21)) n = 8;
  return g_presets.sticky[n];
}

CameraRecord& PanPreset(SLong n) {
  BuildPresets();
  // Here 18 and 19 fall back to 8 too, which is why PanLook has to handle its two stepping
  // commands before asking for a preset.
  if (n < 1 || n > 20 || (n > 8 && n < 20)) n = 8;
  return g_presets.pan[n];
}

ViewKeyActions& Actions() {
  return g_actions;
}

ViewAxisInput& AxisInput() {
  return g_axisInput;
}

bool& WobbleOn() {
  return g_wobbleOn;
}

// Items that are no aircraft, and aircraft without a type, give -1. That matches neither 23 nor
// 32, the codes the head position methods test for, so such items get the ordinary positions.
SLong HeadCode(const item* it) {
  if (!IsAircraft(it)) return -1;
  const VehicleInit* type = static_cast<const AirStruc*>(it)->classtype;
  if (type == nullptr) return -1;
  return QavetType(static_cast<int>(type->QavetFlagValue(QAVET_109GunviewJu87Floorview)),
                   "classtype->qavet_109GunviewJu87Floorview");
}

void ResetForTests() {
  g_actions = ViewKeyActions{};
  g_axisInput = ViewAxisInput{};
  g_wobbleOn = false;
  g_mouseSensitivity = kSensitivityDefault;
  g_wheelSensitivity = kSensitivityDefault;
  // Clears the built flag as well, so the next request fills the presets afresh with the
  // FOV_INITIAL of that moment.
  g_presets = Presets{};
}

}  // namespace view_keys

namespace vk = view_keys;

// --- ProcessViewKeys ----------------------------------------------------------------------------

void ViewPoint::ProcessViewKeys() {
  // May be null, so the steps below test it before they use the aircraft; without one the view
  // axes are held at zero.
  AirStruc* player = Persons2::PlayerSeenAC;
  // 1. Keys are blocked while the player watches his own death.
  keysAllowed = true;
  // This blocks only the steps that ask for keysAllowed. The mouse sensitivity, padlock diamond,
  // label and impact keys work regardless, and playback is never blocked.
  if (TLX_Values.No_Spinning_Death && player != nullptr && !vk::Playback() &&
      (player->Status.deaded || playerViewMode == vk::kBailedOut)) {
    keysAllowed = false;
  }
  viewNotAvailable = false;
  pendingViewMode = -1;
  headDeltaHeading = 0;
  headDeltaPitch = 0;
  // Leaves only after the per-frame fields are reset, so nothing from the frame before lingers. No
  // key is tested while the map shows, and no sticky look is restored.
  if (state.mode == VIEWMODE_MAP_ACCEL) return;

  // 2. Mouse sensitivity.
  if (vk::Pressed(vk::MOUSE_SENS_UP)) {
    // The level stays within 1 to 10, and a press at either end still shows the status line. The
    // status value tells which of the five sensitivity keys was used, not the level.
    vk::g_mouseSensitivity = std::min<SLong>(10, vk::g_mouseSensitivity + 1);
    vk::Status(*this, vk::kStatusMouseSensitivity, 1);
  }
  if (vk::Pressed(vk::MOUSE_SENS_DOWN)) {
    vk::g_mouseSensitivity = std::max<SLong>(1, vk::g_mouseSensitivity - 1);
    vk::Status(*this, vk::kStatusMouseSensitivity, 2);
  }
  if (vk::Pressed(vk::MOUSEWHEEL_SENS_UP)) {
    vk::g_wheelSensitivity = std::min<SLong>(10, vk::g_wheelSensitivity + 1);
    vk::Status(*this, vk::kStatusMouseSensitivity, 4);
  }
  if (vk::Pressed(vk::MOUSEWHEEL_SENS_DOWN)) {
    vk::g_wheelSensitivity = std::max<SLong>(1, vk::g_wheelSensitivity - 1);
    vk::Status(*this, vk::kStatusMouseSensitivity, 5);
  }
  if (vk::Pressed(vk::MOUSE_SENS_DEFAULT)) {
    vk::g_mouseSensitivity = vk::g_wheelSensitivity = vk::kSensitivityDefault;
    vk::Status(*this, vk::kStatusMouseSensitivity, 3);
  }

  // 3. This frame's axes, unless a sticky look holds them.
  const bool paused = vk::Paused(*this);
  // A non-null savedStickyRoutine means a sticky look is in force. Its axes then keep what
  // StickyLook left in them; copying the device values here would turn the preset away while the
  // key is held.
  if (savedStickyRoutine == nullptr) {
    if (viewCountdown > 0 || (mapFlags & 1) != 0 || player == nullptr) {
      axisPan = axisPitch = axisRoll = axisZoom = 0;
    } else if (!(paused && vk::AtGunnerStation() && inCockpit != 0)) {
      axisPan = devicePan;
      axisPitch = devicePitch;
      axisRoll = deviceRoll;
      axisZoom = deviceZoom;
    }
  }

  // 4. Preferences and the autopilot.
  bool fixedJustOff = false;
  if (keysAllowed) {
    if (vk::Pressed(vk::VIEWMODETOG) && !vk::AtGunnerStation()) {
      fixedViewMode = !fixedViewMode;
      // Remembered separately because step 7 may overwrite fixedViewMode from the settings before
      // the change is acted on.
      fixedJustOff = !fixedViewMode;
      if (vk::g_actions.setGameOption != nullptr)
        vk::g_actions.setGameOption(vk::kOptionFixedView, fixedViewMode);
      vk::Status(*this, vk::kStatusViewMode, fixedViewMode ? 1 : 2);
    }
    if (vk::Pressed(vk::PADLOCKOVERRIDE) && vk::TrackerActive()) padlockOverride = !padlockOverride;
    // Acts on release, not on press: the key must have been down in the last frame and be up in
    // this one. The state is recorded outside the cockpit too, so a release there is not mistaken
    // for a later one inside.
    const bool centreHeld = vk::Held(vk::PCENEMY);
    if (inCockpit != 0 && centrePadlockHeld && !centreHeld) CentrePadlock();
    centrePadlockHeld = centreHeld;
    if (vk::Pressed(vk::AUTOPILOTTOGGLE) && !vk::AtGunnerStation() && player != nullptr) {
      if (!vk::ControlsGone(*player)) {
        autopilotOn = !autopilotOn;
        if (autopilotOn) {
          // Turning the autopilot on moves the player out of the inside views: the padlock goes to
          // the outside target view, the cockpit views to the track view. The first change cannot
          // trigger the second test. SetMode only marks the new view, and step 9 installs it.
          if (state.mode == VIEWMODE_PADLOCK) vk::SetMode(*this, VIEWMODE_OUTSIDE_TARGET);
          if (state.mode == VIEWMODE_COCKPIT || state.mode == VIEWMODE_NO_COCKPIT) {
            vk::SetMode(*this, VIEWMODE_TRACK);
          }
          Manual_Pilot.Assign(player, CONTROL_BY_MOVECODE);
          vk::Status(*this, vk::kStatusAutopilot, 1);
        } else {
          Manual_Pilot.Assign(player, CONTROL_BY_HAND);
          vk::Status(*this, vk::kStatusAutopilot, 2);
        }
      } else {
        // Set first because HandBackAutopilot returns at once when the autopilot is off, and then
        // neither the hand control nor the status line would follow.
        autopilotOn = true;
        vk::HandBackAutopilot(*this);
      }
    }
  }

  // 5. The turntable of the frame capture.
  if (paused && TLX_Values.KAV_SCREENSHOT_MODE == 2 && vk::Pressed(SHOOT)) turntable ^= 1;

  // 6. The padlock diamond and the labels.
  if (vk::Pressed(vk::BOXTARGET) && vk::g_actions.toggleDetailFlag != nullptr) {
    vk::g_actions.toggleDetailFlag(vk::kDetailPadlockDiamond);
  }
  if (vk::Pressed(vk::KEY_TOGGLE_DESC_TEXT) && vk::Option(vk::kOptionLabels)) {
    labelsOn = !labelsOn;
    vk::Status(*this, vk::kStatusLabels, labelsOn ? 1 : 2);
  }

  // 7. The fixed view mode: the preference once the settings take it, else the view's own.
  if (vk::g_actions.setGameOption != nullptr) fixedViewMode = vk::Option(vk::kOptionFixedView);
  // Turned off during a look, the free cockpit view comes back.
  const bool fixed = fixedViewMode && !vk::AtGunnerStation();
  if (fixedJustOff && (cameraRoutine == &ViewPoint::StickyLookCamera ||
                       cameraRoutine == &ViewPoint::PanLookCamera)) {
    SetupCockpit();
  }

  // 8. Target keys.
  const bool eventCamera = eventKind != 0;
  if (keysAllowed && !eventCamera) {
    for (const vk::ViewKeyRow* r = vk::TargetKeys(); r->handler != nullptr; ++r) {
      // Each row is tested even after a hit, so no press is left over for a later frame.
      if (!Key_Tests.KeyPressed(r->bit)) continue;
      targetKeyPressed = true;
      // A range over the order of the view modes: any mode between these two refuses target keys.
      // The press still counts as targetKeyPressed, and step 13 reports the refusal.
      if (state.mode >= VIEWMODE_SATELLITE && state.mode <= VIEWMODE_NO_COCKPIT) {
        viewNotAvailable = true;
      } else {
        r->handler(*this, r->argument);
      }
    }
  }

  // 9. View-mode keys.
  if (keysAllowed && !eventCamera) {
    for (const vk::ViewKeyRow* r = vk::ViewModeKeys(); r->handler != nullptr; ++r) {
      // Passed over before KeyPressed is called, so in placement mode the press is not consumed
      // here.
      if (r->bit == vk::Bit(ACCELKEY2) && TLX_Values.OBJECT_PLACEMENT_MODE) continue;
      if (Key_Tests.KeyPressed(r->bit)) r->handler(*this, r->argument);
    }
  }
  // The mode of a view-mode key, or the outside view the autopilot key moved to.
  if (!eventCamera) {
    // Installed once after the whole table, so a frame with several mode keys sets up only the
    // last view. Since -1 means no request, mode 0 would be a valid one, hence the test for >= 0.
    if (pendingViewMode >= 0) {
      viewCountdown = 0;
      InstallViewMode(pendingViewMode);
      SyncFrameCopy();
      pendingViewMode = -1;
    }
  }

  // 10. Impact key and the fixed-direction looks.
  if (vk::Pressed(vk::IMPACTTOG)) ToggleImpactView();
  if (keysAllowed && !eventCamera) {
    vk::RunFirstPressedRow(
        *this, inCockpit != 0 && fixed ? vk::FixedLookKeysCockpit() : vk::FixedLookKeysOutside());
  }

  // 11 and 12. The event cameras turn by themselves; otherwise the continuous keys.
  if (eventCamera) {
    // Kind 6 stands still, kinds 1 and 4 turn without changing the range, and the others do both.
    // The countdown has to be cleared first because RotateCamera does nothing while it is above
    // zero.
    if (!paused && eventKind != 6) {
      viewCountdown = 0;
      if (eventKind != 1 && eventKind != 4) ZoomCamera(1);
      RotateCamera(32);
    }
  } else if (keysAllowed) {
    // The external table is the default, also inside the cockpit when the fixed view is off, so
    // there the plain rotation keys turn the view freely.
    const vk::ViewKeyRow* table = vk::ContinuousExternal();
    if (inCockpit != 0 && vk::AtGunnerStation()) {
      table = vk::ContinuousGunner();
    } else if (inCockpit != 0 && fixed) {
      table = vk::ContinuousCockpit();
    }
    if (paused && turntable != 0 && current != nullptr) {
      const SLong step = vk::g_actions.cameraTurnStep != nullptr
                             ? vk::g_actions.cameraTurnStep()
                             : (TLX_Values.KAV_SCREENSHOT_MODE == 2 ? -10 : 0);
      // Adds to the heading once per frame, not by elapsed time. The default of -10 is about 0.05
      // degrees, so a full turn takes some 6554 frames.
      current->heading = static_cast<UWord>(current->heading + step);
    }
    if (viewCountdown <= 0) vk::RunHeldRows(*this, table, false);
  }

  // 13. A view not available.
  if (viewNotAvailable) vk::Status(*this, vk::kStatusViewNotAvailable, 0);

  // 14. Sticky looks.
  stickyRan = false;
  if (!eventLock && keysAllowed && viewCountdown <= 0) {
    // Runs on every frame the key is down. When an event lock, blocked keys or a countdown
    // prevents it, stickyRan stays false and step 16 ends the look as if the key had been
    // released.
    stickyRan = vk::RunHeldRows(*this, vk::StickyLookKeys(), true);
  }

  // 15. Head positions.
  if (inCockpit != 0 && !eventLock && keysAllowed) HeadPositionKeys();

  // 16. A released sticky look gives back the view it replaced.
  if (stickyRan || savedStickyRoutine == nullptr) return;
  // Undoes what StickyLook saved, as one set. The saved routine must go back to null because that
  // is the sign that no look is held; otherwise step 3 would go on withholding the axes and the
  // next look would not save its view.
  cameraRoutine = savedStickyRoutine;
  savedStickyRoutine = nullptr;
  state = savedStickyState;
  inCockpit = inCockpitSticky;
  if (savedStickyRecord != nullptr) current = savedStickyRecord;
  savedStickyRecord = nullptr;
  stickyPreset = nullptr;
  axisPan = savedAxisPan;
  axisPitch = savedAxisPitch;
  axisRoll = savedAxisRoll;
  axisZoom = savedAxisZoom;
  snapNextFrame = true;
}

// Setting up the cockpit, the no-cockpit view or the map gives the player back an aircraft the
// autopilot key handed over.
void ViewPoint::HandBackAutopilot() {
  // Does nothing when the autopilot is already off, so repeated calls neither reassign the
  // aircraft nor replace the status line.
  if (!autopilotOn) return;
  autopilotOn = false;
  if (Persons2::PlayerSeenAC != nullptr) {
    Manual_Pilot.Assign(Persons2::PlayerSeenAC, CONTROL_BY_HAND);
  }
  vk::Status(*this, vk::kStatusAutopilot, 2);
}

// --- the view axes ------------------------------------------------------------------------------

void ViewPoint::ReadViewAxes() {
  // Cleared first because the branch without a tracker sets no roll, and an old value would
  // otherwise go on rolling the view.
  devicePan = devicePitch = deviceRoll = deviceZoom = 0;
  const bool inside = IsInsideView();
  if (vk::TrackerActive() && (!TLX_Values.NO_OUTSIDE_TRACKIR || inside)) {
    // The head's turn (16384 units per 180 degrees, yaw and pitch mirrored) in the view's 16-bit
    // angles.
    const head_tracker::Rotation turn = head_tracker::GetRotation();
    const auto angle = [](double v) {
      return static_cast<SLong>(std::clamp(v, -32768.0, 32767.0));
    };
    // Clamped because doubling can leave the 16-bit range by one: a yaw of -16384 gives 32768,
    // which becomes 32767, whereas 16384 gives -32768 and fits.
    devicePan = angle(turn.yaw * -2.0);
    devicePitch = angle(turn.pitch * -2.0);
    deviceRoll = angle(turn.roll * 2.0);
  } else {
    const vk::ViewAxisInput& in = vk::g_axisInput;
    devicePan = vk::AxisValue(*this, in.pan, in.panAbsolute);
    devicePitch = vk::AxisValue(*this, in.pitch, in.pitchAbsolute);
  }
  if (!inside && !vk::AtGunnerStation() && TLX_Values.INVERT_EXTERNAL_PAN) devicePan = -devicePan;
  // Read from the axis input in both cases, since the tracker branch supplies only the three
  // rotations.
  deviceZoom = vk::AxisValue(*this, vk::g_axisInput.zoom, vk::g_axisInput.zoomAbsolute);
}

// --- the looks ----------------------------------------------------------------------------------

void ViewPoint::StickyLookCamera() {
  if (stickyPreset != nullptr) vk::LookFromRecord(*this, *stickyPreset);
}

void ViewPoint::PanLookCamera() {
  if (panPreset != nullptr) vk::LookFromRecord(*this, *panPreset);
}

void ViewPoint::StickyLook(SLong n) {
  // Holding the look-up key swaps the level and raised rows: 3 becomes 11 and 11 becomes 3. The
  // instrument panel, 21, is outside the range and stays.
  if (vk::Held(vk::LOOKUPTOG) && n >= 1 && n <= 16) n = n < 9 ? n + 8 : n - 8;
  // Saves only when no look is in force. The method runs every frame while a key is held, and
  // saving again would replace the original view with the look itself. Changing from one look key
  // to another without a gap keeps the first saved view too.
  if (savedStickyRoutine == nullptr) {
    savedStickyState = state;
    savedAxisPan = axisPan;
    savedAxisPitch = axisPitch;
    savedAxisRoll = axisRoll;
    savedAxisZoom = axisZoom;
    // The look starts from its preset: the axes of the view it replaces would turn it away.
    axisPan = axisPitch = axisRoll = 0;
    savedStickyRoutine = cameraRoutine;
    savedStickyRecord = current;
    inCockpitSticky = inCockpit;
  }
  state.mode = VIEWMODE_COCKPIT;
  stickyPreset = &vk::StickyPreset(n);
  current = stickyPreset;
  cameraRoutine = &ViewPoint::StickyLookCamera;
  inCockpit = 1;
}

void ViewPoint::PanLook(SLong n) {
  CameraRecord* chosen = nullptr;
  // Looks are recognised by the address of their preset, so the presets must not be copied or
  // moved.
  CameraRecord* up = &vk::PanPreset(20);
  if (n == 18 || n == 19) {
    // A step needs a look to start from: without one it gives straight ahead, and from straight up
    // it stays there, as that look has no neighbours.
    if (panPreset == nullptr) {
      chosen = &vk::PanPreset(8);
    } else if (panPreset == up) {
      chosen = up;
    } else {
      // Finds the present look by address and then steps round the ring of eight. From 1 the
      // counter-clockwise step goes to 8, and from 8 the clockwise step goes to 1.
      SLong index = 8;
      for (SLong i = 1; i <= 8; ++i) {
        if (&vk::PanPreset(i) == panPreset) index = i;
      }
      // 18 turns 45 degrees counter-clockwise, 19 clockwise.
      index = n == 18 ? (index == 1 ? 8 : index - 1) : (index == 8 ? 1 : index + 1);
      chosen = &vk::PanPreset(index);
    }
  } else {
    chosen = &vk::PanPreset(n);
  }
  // Coming from another view, the cockpit is set up first. The routine, record and inCockpit are
  // assigned after it, so the look's values stand whatever the setup left there.
  if (cameraRoutine != &ViewPoint::PanLookCamera) {
    state.mode = VIEWMODE_COCKPIT;
    SetupCockpit();
  }
  // With the option set, a pitch the player has moved carries over to the next look: a look raised
  // from 0 to 2000 passes 2000 on. Straight up neither gives nor takes a pitch, as its own is
  // fixed by the look. The value is written into the shared preset and remains there.
  if (vk::Option(vk::kOptionKeepPitch) && chosen != up && panPreset != nullptr && panPreset != up &&
      panPreset->pitch != panPreset->defaultPitch) {
    chosen->pitch = panPreset->pitch;
  }
  cameraRoutine = &ViewPoint::PanLookCamera;
  panPreset = chosen;
  current = chosen;
  inCockpit = 1;
}

// --- head positions -----------------------------------------------------------------------------

void ViewPoint::SetHeadPosition(SLong n) {
  const SLong code = vk::HeadCode(viewedItem);
  if (n == 0 || (n >= 145 && n <= 151)) {
    headPosition = 152;
  } else if (n == 48 || n == 64) {
    // Once the head is out on either side, both keys bring it back to 80; going straight from one
    // side to the other takes two presses.
    if (headPosition == 48 || headPosition == 64) {
      headPosition = 80;
      n = 80;
    } else {
      headPosition = n;
    }
  } else if (n == 80) {
    if (vk::TrackerActive() && TLX_Values.TRACKIR6DOF) {
      // With a six-axis tracker the key switches between 80 and 151. Otherwise it has no way back
      // of its own: it sets 69 for code 23 and 80 for all other codes.
      headPosition = headPosition == 80 ? 151 : 80;
    } else {
      headPosition = code == 23 ? 69 : 80;
    }
  } else if (n == 128) {
    // Only code 32 has the floor position; for other aircraft the key does nothing.
    if (code == 32) headPosition = headPosition == 128 ? 0 : 128;
  }
}

void ViewPoint::ToggleHeadOut(SLong n) {
  const SLong code = vk::HeadCode(viewedItem);
  const SLong h = headPosition;
  if (code != 23 && code != 32) {
    // The ordinary aircraft: from either side both keys return the head to 0.
    if (n == 48 || n == 64) headPosition = (h == 48 || h == 64) ? 0 : n;
  } else if (!TLX_Values.ALWAYS_BEHIND_GUNSIGHT) {
    if (n == 48) {
      // The positions form a row, 48, 0, 69, 64. The left key leads from 64 to 69, then 0, then
      // 48, and from 48 back to 0.
      headPosition = (h == 48 || h == 69) ? 0 : (h == 64 ? 69 : 48);
    } else if (n == 64) {
      // The right key walks the same row the other way, from 48 to 0, then 69, then 64, and from
      // 64 back to 69.
      headPosition = h == 48 ? 0 : (h == 69 ? 64 : 69);
    }
  } else if (n == 48 || n == 64) {
    // With ALWAYS_BEHIND_GUNSIGHT the resting position is 69 instead of 0, so a second press of
    // either key returns there.
    headPosition = (h == 48 || h == 64) ? 69 : n;
  }
  if (n == 128 && code == 32) headPosition = h == 128 ? 0 : 128;
}

void ViewPoint::InitialHeadPosition() {
  // At construction no item is viewed yet: the flown aircraft's code decides.
  const SLong code =
      vk::HeadCode(viewedItem != nullptr ? viewedItem : static_cast<item*>(Persons2::PlayerSeenAC));
  // The first setting that applies wins, in the order tracker, custom position, gunsight.
  // HeadPositionKeys puts the tracker ahead of the custom position as well, so the starting
  // position suits the keys that are then active.
  if (vk::TrackerActive() && TLX_Values.TRACKIR6DOF) {
    headPosition = 151;
  } else if (TLX_Values.CUSTOM_HEAD_POSITION) {
    headPosition = 80;
  } else if ((code == 23 || code == 32) && TLX_Values.ALWAYS_BEHIND_GUNSIGHT) {
    headPosition = 69;
  } else {
    headPosition = 0;
  }
}

void ViewPoint::HeadPositionKeys() {
  // Kept so that the end of the floor view can be noticed below, after the key handlers have
  // changed headPosition.
  const SLong before = headPosition;
  const vk::ViewKeyRow* table = vk::HeadKeysDefault();
  if (vk::TrackerActive() && TLX_Values.TRACKIR6DOF) {
    table = vk::HeadKeysTracker();
  } else if (TLX_Values.CUSTOM_HEAD_POSITION) {
    table = vk::HeadKeysCustom();
  }
  vk::RunPressedRows(*this, table);
  if (current == nullptr) return;
  // Applied on every frame in this position, so neither the axes nor a rotation key can move the
  // view away.
  if (headPosition == 128) {
    // The floor view: straight down between the pilot's feet.
    axisPan = axisPitch = axisRoll = 0;
    current->heading = 0;
    // Read as a signed 16-bit angle this is -10923, a pitch of about -60 degrees.
    current->pitch = 54613;
  } else if (before == 128 && headPosition == 0) {
    // Levels the record once, on the frame the floor view ends; repeating it at position 0 would
    // stop the player from looking round.
    current->heading = 0;
    current->pitch = 0;
  }
}

// --- rotation and zoom --------------------------------------------------------------------------

void ViewPoint::RotateCamera(SLong flags) {
  // Inside the cockpit the tracker alone sets the direction, so rotation keys are ignored; outside
  // they work along with it.
  if (vk::TrackerActive() && (inCockpit != 0 || (vk::AtGunnerStation() && state.mode == 1))) return;
  if (viewCountdown > 0 || current == nullptr) return;
  // Only the whole part of the factor counts here, unlike in RelativeStep, which uses its fraction
  // too.
  const SLong factor = static_cast<SLong>(TLX_Values.PAN_SPEED_FACTOR);
  const SLong ms = static_cast<SLong>(frameMilliseconds);
  const SLong average = static_cast<SLong>(averageMilliseconds);
  // A frame much longer than the average turns by the average's worth, so a stall is no jump.
  const SLong raw = average > 0 && ms > 2 * average ? factor * average * 32 : factor * ms * 16;
  SLong step = static_cast<SWord>(raw);
  // Keeps a held key moving the view, by about 0.2 degrees, when the product comes out as 0. In
  // the ordinary case a factor of 1 and a 20 ms frame give 320; a 100 ms frame against an average
  // of 16 ms gives 16 * 32 = 512.
  if (step == 0) step = 36;
  // Both bits must be set. A plain left turn carries 16, which is one of them, and must not count
  // as fast.
  if ((flags & 0x90) == 0x90) step *= 2;
  if (eventKind == 4) step /= 6;
  const SLong mode = state.mode;
  const bool outside =
      mode != VIEWMODE_PADLOCK && mode != VIEWMODE_COCKPIT && mode != VIEWMODE_NO_COCKPIT;
  // Outside views turn the opposite way unless the setting inverts them. The sign applies to pitch
  // and heading alike, since both use the same step.
  if (outside && !TLX_Values.INVERT_EXTERNAL_PAN) step = -step;
  if (flags & 4) current->pitch = static_cast<UWord>(current->pitch + step);
  if (flags & 8) current->pitch = static_cast<UWord>(current->pitch - step);
  if (flags & 16) current->heading = static_cast<UWord>(current->heading - step);
  if (flags & 32) current->heading = static_cast<UWord>(current->heading + step);
}

void ViewPoint::GunnerRotate(SLong flags) {
  if (inCockpit == 0) RotateCamera(flags);
}

void ViewPoint::GunnerRotateReset(SLong n) {
  // Gun positions 0, 1 and 2 for 80, 96 and 112; no gun position is selectable from the views
  // until the gunner stations are manned, so only the record and the head offsets reset.
  (void)n;
  ResetCameraRecord();
  snapNextFrame = true;
}

void ViewPoint::ZoomCamera(SLong flags) {
  if (current == nullptr) return;
  // Two range units per millisecond: a 20 ms frame gives 40, in the roving view 320, and the 0x90
  // bits make either four times as large.
  SLong step = static_cast<SLong>(frameMilliseconds) * 2;
  if (state.mode == VIEWMODE_ROVING) step *= 8;
  if ((flags & 0x90) == 0x90) step *= 4;
  // Tested for zero because the division is by whole numbers; a divisor larger than the step
  // leaves the range as it is.
  if (eventDivisor != 0) step /= eventDivisor;
  if (flags & 1) current->range += step;
  if (flags & 2) current->range -= step;
  // The inner max keeps the bounds in order, as std::clamp is undefined when the upper bound is
  // below the lower one. In that case the range is held at minRange.
  current->range = std::clamp(current->range, minRange, std::max(minRange, maxRange));
  current->defaultRange = 260;
}

void ViewPoint::ResetCamera(SLong /*flags*/) {
  if (current == nullptr) return;
  if (!TLX_Values.NO_FOV_RESET) current->fieldOfView = static_cast<UWord>(TLX_Values.FOV_INITIAL);
  ResetCameraRecord();
  // Left standing, these values would be added to the freshly reset record the next time a look's
  // camera routine runs.
  axisPan = axisPitch = 0;
  devicePan = devicePitch = 0;
  if (state.mode == VIEWMODE_ROVING) {
    // Set after ResetCameraRecord so that this value stands. The roving view starts midway: limits
    // of 100 and 500 give 300. Its zoom axis is left alone, while the other modes clear theirs.
    current->range = minRange + (maxRange - minRange) / 2;
  } else {
    axisZoom = 0;
    deviceZoom = 0;
  }
  if (vk::AtGunnerStation()) gunnerPan = 0;
}
