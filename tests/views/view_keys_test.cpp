// The view keys over flat ground: the sticky and fixed looks, the target and view-mode keys, the
// head positions by aircraft code, the camera's rotation and zoom, the camera shake and the
// fly-by.

#include "views/view_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"
#include "sim/player/manual_pilot.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/mobile_lists.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/player_aircraft.h"
#include "world/vehicle_types.h"

namespace view_keys_test {
namespace {

using namespace view_keys;

// Height the landscape hook returns for every point, so height checks can be written as offsets
// from it.
constexpr SLong kGround = 3000;

// What the fake sound hooks saw: the last sample and item asked for, the number of requests, and
// the number of times the engines were stopped. It sits in a global because the hook lambdas
// capture nothing.
struct SoundCall {
  SLong sample = 0;
  item* at = nullptr;
  int count = 0;
  int stops = 0;
};
SoundCall g_sound;

// Reads a 16-bit angle as a signed turn, so a step that wrapped below zero can be compared with a
// negative number: 63616 becomes -1920.
SLong Signed(UWord a) {
  return static_cast<SWord>(a);
}

// Fixture with a player of side 0 at height 100000 and a bandit of side 1 that stands 20000 to the
// east and 80000 to the north. The views reach the player through a global pointer, and settings,
// keys and sound hooks are global as well, so they are set up and put back around each test.
class ViewKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = TLX_Values;
    // The current hooks are fetched, changed and set again, so the landscape hooks not named here
    // keep their values.
    LandscapeHooks landscape = GetLandscapeHooks();
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
    player_.World = {0x2000000, 100000, 0x2000000};
    player_.SetNationality(0);
    bandit_.SetNationality(1);
    bandit_.World = {0x2000000 + 20000, 100000, 0x2000000 + 80000};
    // Points a global at a fixture member, which is why TearDown has to clear it before the
    // aircraft goes away.
    Persons2::PlayerSeenAC = &player_;
    // Key states are shared by the tests; a press left unread by an earlier one would otherwise
    // act in the first frame here.
    Key_Tests.Clear();
    g_sound = SoundCall{};
    // Kept before the two sound functions are replaced, so that TearDown can put the real set
    // back.
    savedSound_ = GetSoundHooks();
    SoundHooks sound = savedSound_;
    // Keeps the last sample and item and counts the requests, so a test can tell a sound played
    // once from one asked for again in every frame.
    sound.requestSound = [](SLong sample, item* it, SLong, SLong, SLong, SLong) {
      g_sound.sample = sample;
      g_sound.at = it;
      ++g_sound.count;
    };
    sound.stopEngineSounds = [](AirStruc*) { ++g_sound.stops; };
    SetSoundHooks(sound);
  }
  void TearDown() override {
    Key_Tests.Clear();
    Persons2::PlayerSeenAC = nullptr;
    TLX_Values = savedSettings_;
    SetSoundHooks(savedSound_);
  }

  // Brings a view to a known mode on the player's aircraft. The eight equal frames settle the
  // average frame time at 40 ms, and the step sizes expected below rest on it, such as 3 x 40 x 16
  // = 1920.
  void Start(ViewPoint& view, SLong mode) {
    view.SetViewedItem(&player_, false);
    view.SetViewState(VIEWTARG_NONE, mode, 0, 50, 1);
    for (int i = 0; i < 8; ++i) view.SetFrameTime(40);
  }

  // Sets both key flags, so the command stays active frame after frame until it is called again
  // with false.
  static void Hold(SLong command, bool held) { Key_Tests.SetKeyState(Bit(command), held, held); }
  // Sets the second flag alone, which counts for one reading: the shake test presses its toggle
  // once and then runs 200 frames without switching back. A test must press again for each further
  // reaction.
  static void Press(SLong command) { Key_Tests.SetKeyState(Bit(command), false, true); }

  AirStruc player_;
  AirStruc bandit_;
  TLXValues savedSettings_;
  SoundHooks savedSound_;
};

// --- looks ------------------------------------------------------------------------------------

TEST_F(ViewKeysTest, HoldingLookBehindShowsTheRearPresetAndReleasingRestoresTheView) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  // The target is given by hand, so this test does not depend on the search for the nearest enemy.
  view.target = &bandit_;
  view.lastEnemy = &bandit_;
  view.SetViewState(VIEWTARG_ENEMY, VIEWMODE_OUTSIDE_TARGET, 0, 50, 1);
  ASSERT_EQ(view.state.mode, VIEWMODE_OUTSIDE_TARGET);
  // Routine, record and axis values are noted before the look, because releasing the key has to
  // bring back exactly these.
  const auto routine = view.cameraRoutine;
  CameraRecord* record = view.current;
  // Values unlike zero, so that the checks can tell whether they leak into the look and whether
  // they return after it.
  view.devicePan = 700;
  view.devicePitch = -300;

  // The compass look keys run clockwise from north-east, so three further on is south, which
  // matches preset 4.
  constexpr SLong LOOKS = LOOKNE + 3;
  Hold(LOOKS, true);
  // Several frames with the key held: the look must stay on and not be saved or started anew in
  // each frame, or the state to restore would be lost.
  for (int frame = 0; frame < 3; ++frame) {
    view.ProcessViewKeys();
    view.CameraStep();
  }
  // The look was started from outside, yet it is shown from the cockpit until the key is released.
  EXPECT_EQ(view.state.mode, VIEWMODE_COCKPIT);
  EXPECT_EQ(view.current, &StickyPreset(4));
  // A full turn is 65536, so 0x8000 is half a turn.
  EXPECT_EQ(view.current->heading, 0x8000);
  // No jump on the first frame: the look starts from its preset, not from the axis values.
  EXPECT_EQ(view.axisPan, 0);
  EXPECT_EQ(view.axisPitch, 0);
  // The aircraft flies north; the eye looks south.
  EXPECT_EQ(static_cast<UWord>(view.viewer.hdg), 0x8000);
  EXPECT_EQ(view.viewer.World.X, player_.World.X);

  // No camera step follows the release, so the checks below see what the key handling itself
  // restored.
  Hold(LOOKS, false);
  view.ProcessViewKeys();
  EXPECT_EQ(view.state.mode, VIEWMODE_OUTSIDE_TARGET);
  EXPECT_EQ(view.state.target, VIEWTARG_ENEMY);
  EXPECT_EQ(view.target, &bandit_);
  EXPECT_EQ(view.cameraRoutine, routine);
  EXPECT_EQ(view.current, record);
  // The axes take up the device values again, not the zeros they had during the look.
  EXPECT_EQ(view.axisPan, 700);
  EXPECT_EQ(view.axisPitch, -300);
  EXPECT_EQ(view.savedStickyRoutine, nullptr);
  // The eye has to jump back to the outside place in the next frame instead of gliding there from
  // the cockpit.
  EXPECT_TRUE(view.snapNextFrame);
}

// Both keys are down in the same frame. The raised preset has the number of the level one plus 8,
// so north goes from 8 to 16, and its pitch of 8192 is an eighth of a turn, 45 degrees up.
TEST_F(ViewKeysTest, LookUpToggleTurnsLevelLooksIntoRaisedOnes) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  Hold(LOOKUPTOG, true);
  Hold(LOOKN, true);
  view.ProcessViewKeys();
  EXPECT_EQ(view.current, &StickyPreset(16));
  EXPECT_EQ(view.current->pitch, 8192);
}

// One step of the fixed looks. Keys 18 and 19 step counter-clockwise and clockwise; a preset's own
// number as the key goes straight to that preset.
struct PanCase {
  const char* name;
  SLong first;   // preset shown before (0 none)
  SLong key;     // PanLook argument
  SLong result;  // preset shown after
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name
// instead of its raw bytes when a check fails.
void PrintTo(const PanCase& c, std::ostream* os) {
  *os << c.name;
}

class PanLookSteps : public ViewKeysTest, public ::testing::WithParamInterface<PanCase> {};

// The level presets form a ring of 1 to 8 with north at 8, so the steps have to wrap at both ends:
// 8 goes on to 1, and 1 goes back to 8.
TEST_P(PanLookSteps, StepsRoundTheEightLevelPresets) {
  const PanCase& c = GetParam();
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  // The starting look is set through the same call, with its number as a direct choice; 0 leaves
  // the view without a preset, as it is before the first look.
  if (c.first != 0) view.PanLook(c.first);
  view.PanLook(c.key);
  EXPECT_EQ(view.panPreset, &PanPreset(c.result));
  // The preset becomes the current camera record itself, not a copy of it, and the view switches
  // to the routine that shows it.
  EXPECT_EQ(view.current, view.panPreset);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::PanLookCamera);
  EXPECT_EQ(view.inCockpit, 1);
}

// With no look shown, a step in either direction begins at north (8). A raised preset such as 20
// ignores the steps, while a direct key works from any look in the table, as from 3 to 6.
INSTANTIATE_TEST_SUITE_P(Steps, PanLookSteps,
                         ::testing::Values(PanCase{"NoneCounterClockwise", 0, 18, 8},
                                           PanCase{"NoneClockwise", 0, 19, 8},
                                           PanCase{"NorthCounterClockwise", 8, 18, 7},
                                           PanCase{"NorthClockwise", 8, 19, 1},
                                           PanCase{"NorthEastCounterClockwise", 1, 18, 8},
                                           PanCase{"BehindClockwise", 4, 19, 5},
                                           PanCase{"UpStaysUp", 20, 19, 20},
                                           PanCase{"Direct", 3, 6, 6}));

// Outside, the rotate keys belong to the camera and must not pick a look, so the preset stays null
// after the first press. The outside look key then sets the preset for south, half a turn round.
TEST_F(ViewKeysTest, OutsideLookKeysWorkFromAnOutsideViewButRotateKeysDoNot) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  Press(ROTDOWN);
  view.ProcessViewKeys();
  EXPECT_EQ(view.panPreset, nullptr);
  Press(ALOOKS);
  view.ProcessViewKeys();
  EXPECT_EQ(view.panPreset, &PanPreset(4));
  EXPECT_EQ(view.panPreset->heading, 0x8000);
}

TEST_F(ViewKeysTest, TheViewModeKeyTogglesTheFixedModeAndItsPreference) {
  // Static, so the two lambdas can use it without a capture; set back to 0 on the next line
  // because it would keep its value if the test were run again in the same process.
  static ULong options = 0;
  options = 0;
  CampaignHooks campaign = GetCampaignHooks();
  campaign.gameSettings = [] {
    GameSettingsWords w;
    w.options = options;
    return w;
  };
  SetCampaignHooks(campaign);
  // The first argument is a bit number, not a mask, so it is shifted here; the view-mode key is
  // expected to change bit 9.
  Actions().setGameOption = [](int bit, bool on) {
    options = on ? options | (1u << bit) : options & ~(1u << bit);
  };
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  Press(VIEWMODETOG);
  view.ProcessViewKeys();
  EXPECT_EQ(options, 1u << 9);
  // Kind 15 reports the fixed mode: value 1 when it goes on, 2 when it goes off.
  EXPECT_EQ(view.readouts.statusKind, 15);
  EXPECT_EQ(view.readouts.statusValue, 1);
  // Fixed in the cockpit: the rotate keys pick the looks.
  Press(ROTDOWN);
  // The same key leaves the preset null in an outside view; here it picks the look to the south
  // because the fixed mode is on.
  view.ProcessViewKeys();
  EXPECT_EQ(view.panPreset, &PanPreset(4));
  // Off again during the look: the free cockpit view comes back.
  Press(VIEWMODETOG);
  view.ProcessViewKeys();
  EXPECT_EQ(options, 0u);
  EXPECT_EQ(view.readouts.statusValue, 2);
  // Leaving the fixed mode must also end the look in progress, or the camera would stay on the
  // preset with no key to turn it.
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::CockpitCamera);
}

// --- target and view-mode keys -----------------------------------------------------------------

TEST_F(ViewKeysTest, ATargetKeyInTheSatelliteViewOnlySaysViewNotAvailable) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_SATELLITE);
  // Noted so that the refusal can be shown to leave the running camera alone as well as the mode
  // and target.
  const auto routine = view.cameraRoutine;
  Press(ENEMYVIEW);
  view.ProcessViewKeys();
  EXPECT_EQ(view.readouts.statusKind, 6);
  EXPECT_EQ(view.state.mode, VIEWMODE_SATELLITE);
  EXPECT_EQ(view.state.target, VIEWTARG_NONE);
  EXPECT_EQ(view.target, nullptr);
  EXPECT_EQ(view.lastEnemy, nullptr);
  EXPECT_EQ(view.cameraRoutine, routine);
}

TEST_F(ViewKeysTest, ResetViewInTheCockpitWithoutTargetShowsKind17AndKeepsTheCockpit) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  Press(RESETVIEW);
  view.ProcessViewKeys();
  // The key has nothing to go back to here, so it answers with a message and leaves mode and
  // camera as they were.
  EXPECT_EQ(view.readouts.statusKind, 17);
  EXPECT_EQ(view.state.mode, VIEWMODE_COCKPIT);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::CockpitCamera);
}

TEST_F(ViewKeysTest, AnEnemyKeyInTheCockpitPadlocksTheNearestEnemy) {
  // Sides 1 and 2.
  player_.SetNationality(1);
  bandit_.SetNationality(2);
  // The two ids lie in the aeroplane band and differ, and they are set before the aircraft join
  // the lists.
  player_.uniqueID.count = AirPlaneBAND;
  player_.SetMoveCode(1);
  AddToMobileLists(player_);
  bandit_.uniqueID.count = AirPlaneBAND + 1;
  bandit_.SetMoveCode(0);
  // Moves the bandit from about 82000 away to about 5100, ahead and a little to the right of the
  // player.
  bandit_.World = {player_.World.X + 1000, player_.World.Y, player_.World.Z + 5000};
  AddToMobileLists(bandit_);
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  Press(ENEMYVIEW);
  view.ProcessViewKeys();
  EXPECT_EQ(view.target, &bandit_);
  EXPECT_EQ(view.state.target, VIEWTARG_ENEMY);
  // The key sets the target and changes the mode with it: a target taken from the cockpit is
  // followed by the padlock view.
  EXPECT_EQ(view.state.mode, VIEWMODE_PADLOCK);
  // The lists are shared between tests and must not keep aircraft that are destroyed with this
  // fixture.
  mobile_lists::ResetForTests();
}

// One press of a view-mode key: the mode before, the key, and the mode expected after it.
struct ModeCase {
  const char* name;
  SLong from;
  SLong key;
  SLong to;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewModeKeys : public ViewKeysTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ViewModeKeys, EachKeyTurnsTheModeAsItsTableSays) {
  const ModeCase& c = GetParam();
  ViewPoint view(nullptr, nullptr);
  Start(view, c.from);
  // Stops the case if the view did not reach its starting mode, since the result of the key would
  // then say nothing about this row.
  ASSERT_EQ(view.state.mode, c.from);
  Press(c.key);
  view.ProcessViewKeys();
  EXPECT_EQ(view.state.mode, c.to);
}

// Two keys depend on where they are pressed. The satellite key alternates between the two
// satellite modes once in one of them, and the chase key shows the fly-by first and reaches the
// chase view from there. The in-out key returns to the cockpit from the chase view as well as from
// the track view.
INSTANTIATE_TEST_SUITE_P(
    Modes, ViewModeKeys,
    ::testing::Values(
        ModeCase{"InsideFromTrack", VIEWMODE_TRACK, INSIDETOG, VIEWMODE_COCKPIT},
        ModeCase{"OutsideFromCockpit", VIEWMODE_COCKPIT, OUTSIDETOG, VIEWMODE_TRACK},
        ModeCase{"SatelliteFromCockpit", VIEWMODE_COCKPIT, SATELLITOG, VIEWMODE_SATELLITE},
        ModeCase{"SatelliteInTurn", VIEWMODE_SATELLITE, SATELLITOG, VIEWMODE_NEAR_SATELLITE},
        ModeCase{"SatelliteBack", VIEWMODE_NEAR_SATELLITE, SATELLITOG, VIEWMODE_SATELLITE},
        ModeCase{"ChaseFromTrack", VIEWMODE_TRACK, CHASETOG, VIEWMODE_FLYBY},
        ModeCase{"ChaseAfterFlyBy", VIEWMODE_FLYBY, CHASETOG, VIEWMODE_CHASE},
        ModeCase{"NoCockpit", VIEWMODE_COCKPIT, CHEATTOG, VIEWMODE_NO_COCKPIT},
        ModeCase{"InOutFromCockpit", VIEWMODE_COCKPIT, INOUTTOG, VIEWMODE_TRACK},
        ModeCase{"InOutFromTrack", VIEWMODE_TRACK, INOUTTOG, VIEWMODE_COCKPIT},
        ModeCase{"InOutFromChase", VIEWMODE_CHASE, INOUTTOG, VIEWMODE_COCKPIT}));

// Autopilot and view are tied in both directions: switching it on moves the view outside and hands
// the aircraft to its move code, and going back into the cockpit switches it off and returns
// control to the hand.
TEST_F(ViewKeysTest, TheAutopilotKeyMovesTheViewOutsideAndTheCockpitTakesTheAircraftBack) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  ASSERT_EQ(view.cameraRoutine, &ViewPoint::CockpitCamera);
  Press(AUTOPILOTTOGGLE);
  view.ProcessViewKeys();
  EXPECT_TRUE(view.autopilotOn);
  // Kind 9 reports the autopilot, with 1 for on and 2 for off.
  EXPECT_EQ(view.readouts.statusKind, 9);
  EXPECT_EQ(view.readouts.statusValue, 1);
  // Outside, with the outside camera running, not the cockpit's.
  EXPECT_EQ(view.state.mode, VIEWMODE_TRACK);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::TrackCamera);
  EXPECT_EQ(view.inCockpit, 0);
  EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_BY_MOVECODE);
  // Back into the cockpit by the in-out key: the player flies again.
  Press(INOUTTOG);
  view.ProcessViewKeys();
  EXPECT_EQ(view.state.mode, VIEWMODE_COCKPIT);
  EXPECT_FALSE(view.autopilotOn);
  EXPECT_EQ(view.readouts.statusKind, 9);
  EXPECT_EQ(view.readouts.statusValue, 2);
  EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_BY_HAND);
  // The pilot is a global; it is put back to its default so the control mode does not carry over
  // to other tests.
  Manual_Pilot = ManualPilot{};
}

// --- head positions -------------------------------------------------------------------------

struct HeadCase {
  const char* name;
  SLong referenceType;  // the plane-type flag's reference type
  bool behindGunsight;  // ALWAYS_BEHIND_GUNSIGHT
  // Head positions in this table: 0 is the normal seat, 48 out to the left, 64 out to the right,
  // 69 behind the gunsight and 128 the floor view.
  SLong before;
  SLong key;
  SLong after;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
  *os << c.name;
}

class HeadOutTable : public ViewKeysTest, public ::testing::WithParamInterface<HeadCase> {};

// Calls the head keys directly with the custom table off. The position before the press, the
// aircraft code and the gunsight setting together decide the one after it.
TEST_P(HeadOutTable, TheDefaultTableByAircraftCode) {
  const HeadCase& c = GetParam();
  // The type is the same in every row; the reference type in its flag is what selects the
  // behaviour for the 109 or the Ju 87.
  VehicleInit type(PT_Spitfire1A);
  type.SetQavetFlag(QAVET_109GunviewJu87Floorview, c.referenceType);
  player_.classtype = &type;
  TLX_Values.ALWAYS_BEHIND_GUNSIGHT = c.behindGunsight;
  TLX_Values.CUSTOM_HEAD_POSITION = false;
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  // Set after Start, because the constructor chooses a position of its own from the aircraft code
  // and the gunsight setting.
  view.headPosition = c.before;
  Press(c.key);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, c.after);
  // The type is a local object, so the fixture's aircraft must let go of it before the test
  // returns.
  player_.classtype = nullptr;
}

// Stands for any aircraft with neither the gunsight step nor the floor view.
constexpr SLong kOther = PT_Spitfire1A;
constexpr SLong k109 = PT_Bf109E4;
constexpr SLong k87 = PT_Ju87B2;

// For the 109 the gunsight lies between the normal seat and the right side: right goes 0, 69, 64
// and left goes 64, 69, 0. With the gunsight setting on, right from 48 goes to 69 instead of 0.
// The floor key moves the Ju 87 between 0 and 128 and does nothing for the others.
INSTANTIATE_TEST_SUITE_P(
    Codes, HeadOutTable,
    ::testing::Values(HeadCase{"OtherLeftOut", kOther, false, 0, HEADOUTVIEWL, 48},
                      HeadCase{"OtherLeftBack", kOther, false, 64, HEADOUTVIEWL, 0},
                      HeadCase{"OtherRightOut", kOther, true, 0, HEADOUTVIEWR, 64},
                      HeadCase{"OtherFloorNothing", kOther, false, 0, FLOORVIEW, 0},
                      HeadCase{"Bf109LeftFromRight", k109, false, 64, HEADOUTVIEWL, 69},
                      HeadCase{"Bf109LeftFromGunsight", k109, false, 69, HEADOUTVIEWL, 0},
                      HeadCase{"Bf109RightFromGunsight", k109, false, 69, HEADOUTVIEWR, 64},
                      HeadCase{"Bf109RightOut", k109, false, 0, HEADOUTVIEWR, 69},
                      HeadCase{"Bf109BehindSightBack", k109, true, 48, HEADOUTVIEWR, 69},
                      HeadCase{"Bf109BehindSightOut", k109, true, 69, HEADOUTVIEWR, 64},
                      HeadCase{"Bf109FloorNothing", k109, false, 0, FLOORVIEW, 0},
                      HeadCase{"Ju87Floor", k87, false, 0, FLOORVIEW, 128},
                      HeadCase{"Ju87FloorBack", k87, true, 128, FLOORVIEW, 0}));

// The starting position is chosen in the constructor, so each half builds a new view. The gunsight
// setting stays on throughout; the change of reference type alone brings the start from 69 back to
// 0.
TEST_F(ViewKeysTest, AGunviewAircraftStartsBehindTheGunsight) {
  VehicleInit type(PT_Spitfire1A);
  type.SetQavetFlag(QAVET_109GunviewJu87Floorview, PT_Bf109E4);
  player_.classtype = &type;
  TLX_Values.ALWAYS_BEHIND_GUNSIGHT = true;
  TLX_Values.CUSTOM_HEAD_POSITION = false;
  {
    ViewPoint view(nullptr, nullptr);
    EXPECT_EQ(view.headPosition, 69);
  }
  type.SetQavetFlag(QAVET_109GunviewJu87Floorview, PT_Spitfire1A);
  {
    ViewPoint view(nullptr, nullptr);
    EXPECT_EQ(view.headPosition, 0);
  }
  player_.classtype = nullptr;
}

TEST_F(ViewKeysTest, TheFloorViewLooksDownAndComesBackLevel) {
  VehicleInit type(PT_Spitfire1A);
  type.SetQavetFlag(QAVET_109GunviewJu87Floorview, PT_Ju87B2);
  player_.classtype = &type;
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  view.headPosition = 0;
  // A sideways look left on the axis, which the floor view has to drop so that it looks straight
  // down the middle.
  view.axisPan = 900;
  Press(FLOORVIEW);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 128);
  // 54613 is five sixths of 65536, or 300 degrees, which is 60 degrees below level.
  EXPECT_EQ(view.current->pitch, 54613);
  EXPECT_EQ(view.axisPan, 0);
  Press(FLOORVIEW);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 0);
  // Leaving the floor view has to level the pitch too, or the pilot would sit normally but still
  // look at the floor.
  EXPECT_EQ(view.current->pitch, 0);
  player_.classtype = nullptr;
}

// The flag is changed while the view exists, which shows that the code is read at each key press:
// the same key gives 69 for the 109 and 80 for another aircraft.
TEST_F(ViewKeysTest, TheGunsightKeyOfTheCustomTableByAircraftCode) {
  VehicleInit type(PT_Spitfire1A);
  player_.classtype = &type;
  TLX_Values.CUSTOM_HEAD_POSITION = true;
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_COCKPIT);
  type.SetQavetFlag(QAVET_109GunviewJu87Floorview, PT_Bf109E4);
  Press(GUNSIGHTVIEW);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 69);
  type.SetQavetFlag(QAVET_109GunviewJu87Floorview, PT_Spitfire1A);
  Press(GUNSIGHTVIEW);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 80);
  // Out to one side and again: the head goes behind the gunsight.
  Press(HEADOUTVIEWL);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 48);
  // From the left side the right key stops behind the gunsight, back at 80, and does not go across
  // to the other side in one press.
  Press(HEADOUTVIEWR);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 80);
  Press(HEADFORWARD);
  view.HeadPositionKeys();
  EXPECT_EQ(view.headPosition, 152);
  player_.classtype = nullptr;
}

// --- rotation and zoom ------------------------------------------------------------------------

struct RotateCase {
  const char* name;
  SLong mode;
  float panSpeed;
  bool invert;
  // Bits of the step: 4 is up, 8 down, 16 left, 32 right, and 128 doubles it. The 152 used below
  // is 128 + 16 + 8.
  SLong flags;
  SLong heading;  // change of the record's heading
  SLong pitch;    // change of the record's pitch
};

void PrintTo(const RotateCase& c, std::ostream* os) {
  *os << c.name;
}

class RotateSteps : public ViewKeysTest, public ::testing::WithParamInterface<RotateCase> {};

// Checks the change of the record, not its absolute angles, so the angles that Start leaves do not
// matter.
TEST_P(RotateSteps, StepIsPanSpeedTimesMillisecondsTimes16) {
  const RotateCase& c = GetParam();
  TLX_Values.PAN_SPEED_FACTOR = c.panSpeed;
  TLX_Values.INVERT_EXTERNAL_PAN = c.invert;
  ViewPoint view(nullptr, nullptr);
  Start(view, c.mode);
  // A running countdown blocks rotation, so it is cleared before the step.
  view.viewCountdown = 0;
  const UWord heading = view.current->heading;
  const UWord pitch = view.current->pitch;
  view.RotateCamera(c.flags);
  // The difference is cut to 16 bits before it is read as signed, so the check holds when the
  // heading passes through zero.
  EXPECT_EQ(Signed(static_cast<UWord>(view.current->heading - heading)), c.heading);
  EXPECT_EQ(Signed(static_cast<UWord>(view.current->pitch - pitch)), c.pitch);
}

// The factor is cut to a whole number first, so 2.9 counts as 2 and gives 2 x 40 x 16 = 1280. A
// factor of 0 still turns by 36. Outside the heading step is negated unless inversion is on. A
// step of 60 x 40 x 16 = 38400 does not fit a signed 16-bit value and reads as -27136.
INSTANTIATE_TEST_SUITE_P(
    Steps, RotateSteps,
    ::testing::Values(RotateCase{"CockpitRight", VIEWMODE_COCKPIT, 3.0f, false, 32, 1920, 0},
                      RotateCase{"CockpitUp", VIEWMODE_COCKPIT, 3.0f, false, 4, 0, 1920},
                      RotateCase{"TruncatedFactor", VIEWMODE_COCKPIT, 2.9f, false, 16, -1280, 0},
                      RotateCase{"ZeroFactorIs36", VIEWMODE_COCKPIT, 0.0f, false, 32, 36, 0},
                      RotateCase{"OutsideNegated", VIEWMODE_TRACK, 3.0f, false, 32, -1920, 0},
                      RotateCase{"OutsideInverted", VIEWMODE_TRACK, 3.0f, true, 32, 1920, 0},
                      RotateCase{"DoubledDownLeft", VIEWMODE_COCKPIT, 1.0f, false, 152, -1280,
                                 -1280},
                      RotateCase{"SixteenBitStep", VIEWMODE_COCKPIT, 60.0f, false, 32,
                                 static_cast<SWord>(60 * 40 * 16), 0}));

// While a timed view is still counting down, the rotate command is dropped and the heading stays
// as it was.
TEST_F(ViewKeysTest, RotationWaitsForTheCountdown) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.viewCountdown = 500;
  const UWord heading = view.current->heading;
  view.RotateCamera(32);
  EXPECT_EQ(view.current->heading, heading);
}

TEST_F(ViewKeysTest, ZoomClampsToTheRangeLimitsAndSetsTheDefaultRange) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.minRange = 1000;
  view.maxRange = 5000;
  // One step is 80 at this frame time, so 4950 would reach 5030 and is held at the upper limit of
  // 5000.
  view.current->range = 4950;
  view.ZoomCamera(1);
  EXPECT_EQ(view.current->range, 5000);
  EXPECT_EQ(view.current->defaultRange, 260);
  view.current->range = 3000;
  view.ZoomCamera(2);
  EXPECT_EQ(view.current->range, 3000 - 80);
  view.ZoomCamera(146);  // four times as fast
  EXPECT_EQ(view.current->range, 3000 - 80 - 320);
  // 1010 less 80 would be 930, below the lower limit, so the range stops at 1000.
  view.current->range = 1010;
  view.ZoomCamera(2);
  EXPECT_EQ(view.current->range, 1000);
}

// In the external table ZOOMIN raises the range. One Hold must act in both frames, which gives two
// steps of 80; the wide limits keep the clamp out of the result.
TEST_F(ViewKeysTest, HeldZoomKeysRunFromTheExternalTable) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.viewCountdown = 0;
  view.minRange = 100;
  view.maxRange = 100000;
  view.current->range = 2000;
  Hold(ZOOMIN, true);
  view.ProcessViewKeys();
  view.ProcessViewKeys();
  EXPECT_EQ(view.current->range, 2000 + 2 * 80);
}

TEST_F(ViewKeysTest, TheViewerPanelButtonsTurnAndZoomTheCamera) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.minRange = 100;
  view.maxRange = 100000;
  view.current->range = 2000;
  const UWord heading = view.current->heading;
  // Panel buttons by number: 0 turns right, 1 left, 2 shortens the range and 3 lengthens it. Each
  // pair has to cancel out, so heading and range end where they began.
  view.MenuViewCommand(0);
  // Outside the step is negated: the right button turns the record's heading down.
  EXPECT_EQ(Signed(static_cast<UWord>(view.current->heading - heading)), -1920);
  view.MenuViewCommand(1);
  EXPECT_EQ(view.current->heading, heading);
  view.MenuViewCommand(3);
  EXPECT_EQ(view.current->range, 2080);
  view.MenuViewCommand(2);
  EXPECT_EQ(view.current->range, 2000);
}

// --- the view axes -----------------------------------------------------------------------------

struct AxisCase {
  // The input holds pan, pitch and zoom, then one flag for each that says whether it is absolute.
  // The last three fields are the device values expected from it.
  const char* name;
  SLong mode;
  bool invert;  // INVERT_EXTERNAL_PAN
  ViewAxisInput input;
  SLong pan, pitch, zoom;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewAxes : public ViewKeysTest, public ::testing::WithParamInterface<AxisCase> {
 protected:
  // The axis input is global and is cleared here; the base TearDown must still run to put back
  // settings, keys and sounds.
  void TearDown() override {
    AxisInput() = ViewAxisInput{};
    ViewKeysTest::TearDown();
  }
};

TEST_P(ViewAxes, AbsoluteAxesGiveTheirValueRelativeOnesThisFramesStep) {
  const AxisCase& c = GetParam();
  TLX_Values.PAN_SPEED_FACTOR = 2.0f;
  TLX_Values.INVERT_EXTERNAL_PAN = c.invert;
  ViewPoint view(nullptr, nullptr);
  Start(view, c.mode);
  AxisInput() = c.input;
  view.ReadViewAxes();
  EXPECT_EQ(view.devicePan, c.pan);
  EXPECT_EQ(view.devicePitch, c.pitch);
  // The input has no roll axis, so the roll has to come out as zero whatever the other axes say.
  EXPECT_EQ(view.deviceRoll, 0);
  EXPECT_EQ(view.deviceZoom, c.zoom);
}

// The value that marks an axis as not mapped. Such an axis gives 0 instead of a full deflection.
constexpr SLong kNone = -0x8000;

// An absolute value passes through unchanged, while a relative one is a share of this frame's
// step: full deflection gives 2 x 40 x 16 = 1280. Inversion changes the sign of the pan alone, and
// in the outside view alone, so 1200 becomes -1200 while the pitch of 500 stays.
INSTANTIATE_TEST_SUITE_P(Axes, ViewAxes,
                         ::testing::Values(AxisCase{"Unmapped",
                                                    VIEWMODE_COCKPIT,
                                                    false,
                                                    {kNone, kNone, kNone, false, false, false},
                                                    0,
                                                    0,
                                                    0},
                                           AxisCase{"Absolute",
                                                    VIEWMODE_COCKPIT,
                                                    false,
                                                    {1200, -800, 300, true, true, true},
                                                    1200,
                                                    -800,
                                                    300},
                                           // 2 x (16383.5 / 32767) x 40 ms x 16, truncated.
                                           AxisCase{"RelativeHalf",
                                                    VIEWMODE_COCKPIT,
                                                    false,
                                                    {16384, kNone, kNone, false, false, false},
                                                    640,
                                                    0,
                                                    0},
                                           AxisCase{"RelativeFull",
                                                    VIEWMODE_COCKPIT,
                                                    false,
                                                    {kNone, -32767, kNone, false, false, false},
                                                    0,
                                                    -1280,
                                                    0},
                                           AxisCase{"OutsideInverted",
                                                    VIEWMODE_TRACK,
                                                    true,
                                                    {1200, 500, kNone, true, true, false},
                                                    -1200,
                                                    500,
                                                    0},
                                           AxisCase{"InsideNotInverted",
                                                    VIEWMODE_COCKPIT,
                                                    true,
                                                    {1200, 500, kNone, true, true, false},
                                                    1200,
                                                    500,
                                                    0}));

// Start is left out on purpose, since its eight frames would fill the average. After a single
// frame the step must already be the full 2 x 40 x 16 = 1280, not zero.
TEST_F(ViewKeysTest, ARelativeAxisTurnsFromTheFirstFrame) {
  TLX_Values.PAN_SPEED_FACTOR = 2.0f;
  ViewPoint view(nullptr, nullptr);
  view.SetViewedItem(&player_, false);
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_COCKPIT, 0, 50, 1);
  // One frame: no average frame time yet.
  view.SetFrameTime(40);
  AxisInput() = ViewAxisInput{32767, kNone, kNone, false, false, false};
  view.ReadViewAxes();
  // Cleared here because the plain fixture's TearDown does not touch the axis input.
  AxisInput() = ViewAxisInput{};
  EXPECT_EQ(view.devicePan, 2 * 40 * 16);
}

// --- wobble -----------------------------------------------------------------------------------

TEST_F(ViewKeysTest, TheShakeDrawsItsOwnNumbersAndStaysAboveTheGround) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  Press(TOGGLEWOBBLEVIEW);
  // The shake reads its own toggle key, so this call switches it on without ProcessViewKeys.
  view.Wobble();
  EXPECT_TRUE(WobbleOn());
  EXPECT_EQ(view.readouts.statusKind, 12);
  EXPECT_EQ(view.readouts.statusValue, 1);
  // State of the shared random generator before the shake. Both values must be the same after 200
  // frames, so that switching the shake on does not change the numbers drawn elsewhere.
  const UWord entry = Math_Lib.GetRndStateEntry(0);
  const UWord count = Math_Lib.drawCount;
  bool moved = false;
  for (int frame = 0; frame < 200; ++frame) {
    const Coords3D placed{player_.World.X, 100000, player_.World.Z};
    // The shake moves the camera from where it stands, so the camera is placed afresh each frame;
    // otherwise the offsets would add up and the limit below would mean nothing.
    view.viewer.World = placed;
    view.Wobble();
    moved = moved || view.viewer.World.X != placed.X || view.viewer.World.Y != placed.Y;
    // At most twice the largest wave amplitude (119).
    EXPECT_LE(std::abs(view.viewer.World.X - placed.X), 240);
  }
  // Without this check the limit on the offset would also pass for a camera that never moved.
  EXPECT_TRUE(moved);
  EXPECT_EQ(Math_Lib.drawCount, count);
  EXPECT_EQ(Math_Lib.GetRndStateEntry(0), entry);
  // Low over the ground the new waves are flat and the camera keeps its clearance.
  view.ResetViewParameters();
  for (int frame = 0; frame < 50; ++frame) {
    // Starts each frame 10 above the ground, so the shake itself has to lift the camera to the
    // clearance.
    view.viewer.World = {player_.World.X, kGround + 10, player_.World.Z};
    view.Wobble();
    EXPECT_EQ(view.viewer.World.Y, kGround + ViewPoint::kGroundClearance);
  }
  // The switch is not part of the view and would outlast it, so the test also turns the shake off
  // again.
  Press(TOGGLEWOBBLEVIEW);
  view.Wobble();
  EXPECT_FALSE(WobbleOn());
  EXPECT_EQ(view.readouts.statusValue, 2);
}

// --- fly-by ---------------------------------------------------------------------------------

TEST_F(ViewKeysTest, TheFlyByCameraStandsAheadAndToTheRightAboveTheGround) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  Press(CHASETOG);
  view.ProcessViewKeys();
  ASSERT_EQ(view.state.mode, VIEWMODE_FLYBY);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::FlyByCamera);
  EXPECT_EQ(view.viewCountdown, 10000);
  // Flying north: ahead is +z, right is +x.
  const double dz = view.viewer.World.Z - player_.World.Z;
  const double dx = view.viewer.World.X - player_.World.X;
  // The 50000 is the distance over the ground to the aircraft, not the part straight ahead. With
  // the sideways offset of 4000 that leaves about 49840 ahead and 3987 to the right.
  EXPECT_NEAR(std::hypot(dx, dz), 50000, 100);
  EXPECT_GT(dz, 49000);
  EXPECT_NEAR(dx, 4000.0 * 50000 / std::hypot(4000.0, 50000.0), 30);
  // Looking back at the aircraft.
  EXPECT_NEAR(Signed(static_cast<UWord>(static_cast<UWord>(view.viewer.hdg) - 0x8000)),
              -Signed(static_cast<UWord>(Math_Lib.ArcTan2(4000, 50000))), 2);
  // The chase record already holds the distance of the fly-by, so the chase view that follows can
  // begin from there.
  EXPECT_EQ(ViewPoint::Records().chase.range, 50000);

  // Low over the ground the camera keeps 150 above it.
  player_.World.Y = kGround;
  // Places the camera again with the aircraft at ground level, where a camera at its height would
  // stand too low.
  view.FlyByPlacement(50000);
  EXPECT_GE(view.viewer.World.Y, kGround + 150);
}

TEST_F(ViewKeysTest, AfterTheFlyByTheChaseViewClosesInOverTwoSeconds) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  // Two frames of 40 ms: the first call stays in the fly-by, the second uses up the time and hands
  // over to the chase view.
  view.externalView.FlyByDuration = 80;
  Press(CHASETOG);
  view.ProcessViewKeys();
  const Coords3D stands = view.viewer.World;
  view.FlyByCamera();
  EXPECT_EQ(view.state.mode, VIEWMODE_FLYBY);
  // The camera stands still during the fly-by while the aircraft moves on.
  EXPECT_EQ(view.viewer.World.X, stands.X);
  view.FlyByCamera();
  EXPECT_EQ(view.state.mode, VIEWMODE_CHASE);
  // The countdown is set anew for the chase view, as the 2000 ms it has for closing in.
  EXPECT_EQ(view.viewCountdown, 2000);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::ChaseCamera);
  EXPECT_EQ(view.target, nullptr);
}

TEST_F(ViewKeysTest, AZoomOutWithoutPauseStartsMovingOutAtOnce) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.externalView.DoInitialZoomOut = 1;
  view.externalView.InitialPauseDuration = 0;
  view.externalView.ForwardDisplacement = 40000;
  // The move-out starts at the forward distance divided by this: 40000 / 4 = 10000.
  view.externalView.SetupForwardDivisor = 4;
  Press(CHASETOG);
  view.ProcessViewKeys();
  EXPECT_EQ(view.flyByDistance, 10000);
  // The phase runs from 1, the pause, to 2, the move-out, and then to 0, the main part. With a
  // pause of zero the first camera call already goes on to phase 2.
  EXPECT_EQ(view.flyByPhase, 1);
  view.FlyByCamera();
  EXPECT_EQ(view.flyByPhase, 2);
  EXPECT_EQ(view.viewCountdown, 2000);
  view.FlyByCamera();
  // (40000 - 10000) x 40 / 2000 = 600 further out.
  EXPECT_EQ(view.flyByDistance, 10600);
  const double dz = view.viewer.World.Z - player_.World.Z;
  // The camera stays d from the aircraft, turned aside by the lateral offset.
  EXPECT_NEAR(dz, 10600.0 * 10600.0 / std::hypot(4000.0, 10600.0), 50);
  // At the end of the move-out the main phase counts the fly-by's duration.
  for (int frame = 0; frame < 200 && view.flyByPhase != 0; ++frame) {
    // The test runs the countdown down itself, one frame at a time. At 600 a frame the 30000 take
    // about 50 frames; the limit of 200 makes a move-out that does not end fail the test instead
    // of hanging it.
    view.viewCountdown -= 40;
    view.FlyByCamera();
  }
  EXPECT_EQ(view.flyByPhase, 0);
  EXPECT_EQ(view.viewCountdown, 10000);
}

TEST_F(ViewKeysTest, ATrackingFlyByTurnsToTheAircraftAndPlaysItsSoundOnceWhenClose) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  // With tracking on, the camera keeps its place and turns to follow the aircraft.
  view.externalView.TrackPlaneFlyby = 1;
  Press(CHASETOG);
  view.ProcessViewKeys();
  const Coords3D stands = view.viewer.World;
  // The aircraft flies on north past the camera, 2 km a frame.
  for (int frame = 0; frame < 40; ++frame) {
    // Over 40 frames the aircraft covers 80000. It passes the camera, about 49840 ahead, near the
    // 25th frame, so both the approach and the flight away are covered.
    player_.World.Z += 2000;
    view.FlyByCamera();
    EXPECT_EQ(view.viewer.World.X, stands.X);
    EXPECT_EQ(view.viewer.World.Z, stands.Z);
    // East comes first and north second, which gives a bearing of zero to the north that grows
    // clockwise, like the headings.
    const double bearing =
        std::atan2(static_cast<double>(player_.World.X - stands.X), player_.World.Z - stands.Z);
    // Turns radians into angle units, 32768 to half a turn. The check allows 3 units for rounding
    // and wraps at 16 bits, since the bearing jumps from one sign to the other at south.
    const SLong expected = static_cast<SLong>(std::lround(bearing * 32768 / 3.14159265358979));
    EXPECT_NEAR(Signed(static_cast<UWord>(static_cast<UWord>(view.viewer.hdg) - expected)), 0, 3);
  }
  // The aircraft stays near the camera for several frames, but the sound may be asked for once.
  EXPECT_EQ(g_sound.count, 1);
  EXPECT_EQ(g_sound.at, &player_);
  // The engines were held quiet every frame until then, and no longer.
  EXPECT_GT(g_sound.stops, 0);
  EXPECT_LT(g_sound.stops, 40);
  // Side 0 is not side 1.
  EXPECT_EQ(g_sound.sample, 29595);
}

TEST_F(ViewKeysTest, AMoveOutShorterThanAFrameStopsAtTheFullDistance) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.externalView.DoInitialZoomOut = 1;
  view.externalView.ForwardDisplacement = 40000;
  view.externalView.SetupForwardDivisor = 4;
  // Far shorter than one frame. Without a limit the first step would add 30000 x 40 / 1 = 1200000
  // to the distance.
  view.externalView.FlyBySetupDuration = 1;
  Press(CHASETOG);
  view.ProcessViewKeys();
  view.FlyByCamera();
  // Makes sure the next call is the first one of the move-out, which is the step under test.
  ASSERT_EQ(view.flyByPhase, 2);
  // A 40 ms frame of a 1 ms move-out: the camera arrives, it does not fly 40 times as far.
  view.FlyByCamera();
  EXPECT_EQ(view.flyByDistance, 40000);
  // The step that reaches the full distance also ends the move-out, so no frame is spent waiting
  // there.
  EXPECT_EQ(view.flyByPhase, 0);
  EXPECT_NEAR(std::hypot(static_cast<double>(view.viewer.World.X - player_.World.X),
                         static_cast<double>(view.viewer.World.Z - player_.World.Z)),
              40000, 100);
}

// Extreme offsets are added to an aircraft that is already near an edge of the coordinate range.
// The sums have to stop at the ends of SLong instead of wrapping to the other side of the world.
TEST_F(ViewKeysTest, HugeFileOffsetsKeepTheFlyByCameraInsideTheCoordinateRange) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  ExternalViewSettings& e = view.externalView;
  e.ForwardDisplacement = std::numeric_limits<SLong>::max();
  e.LateralDisplacement = std::numeric_limits<SLong>::min();
  // Far beyond what SLong can hold. In C++ the conversion of such a float to an integer is
  // undefined, so it has to be limited before it is converted.
  e.WorldDeltaX = 1e30f;
  e.VerticalDisplacement = -1e30f;
  e.WorldDeltaZ = -1e30f;
  player_.World = {0x3ff0000, 0x7ff00000, 0x10000};
  Press(CHASETOG);
  view.ProcessViewKeys();
  ASSERT_EQ(view.state.mode, VIEWMODE_FLYBY);
  EXPECT_EQ(view.viewer.World.X, std::numeric_limits<SLong>::max());
  EXPECT_EQ(view.viewer.World.Z, std::numeric_limits<SLong>::min());
  // A further frame has to get through the same extreme values; it is run without a check on its
  // result.
  view.FlyByCamera();
}

// A zero here would otherwise be a division by zero. Taken as 1, it starts the camera at the full
// forward distance of 50000, and the countdown begins with the pause of 300 ms.
TEST_F(ViewKeysTest, ADivisorOfZeroIsTakenAsOne) {
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.externalView.DoInitialZoomOut = 1;
  view.externalView.SetupForwardDivisor = 0;
  view.externalView.InitialPauseDuration = 300;
  Press(CHASETOG);
  view.ProcessViewKeys();
  EXPECT_EQ(view.flyByDistance, 50000);
  EXPECT_EQ(view.viewCountdown, 300);
}

}  // namespace
}  // namespace view_keys_test
