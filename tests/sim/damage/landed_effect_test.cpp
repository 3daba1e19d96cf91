// The landing outcome: one table of contacts (kind, surface, gear, speed, dying) and what they
// come to (crash code, movecode, damage display, the player's fate and camera, the effects);
// the player's aircraft set on its gear when crashes are off; the busy flag cleared on every
// way out; the needless kind-1 touch reported once per aircraft.

#include "sim/damage/landed_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "damage_test_support.h"
#include "flight/device_aero.h"
#include "input/analogue.h"
#include "sim/support/movement_test_support.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "support/force_feedback_stick.h"
#include "support/temp_folder.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace aircraft_anim;
using damagetest::Losses;
using movetest::TestAircraft;

// What the services were told.
struct Told {
  // The height the landscape hook hands back, in the same units as World.Y. A test that leaves it
  // at 0 has its contact at sea level, below the 300 at which Aircraft() places the machine.
  SLong ground = 0;
  SLong surface = 0;
  bool crashesOn = true;  // game option 6
  SLong viewMode = 0;
  // Keyed by the byte's offset in the animation record, so expected maps can be written with names
  // such as ENGINELEFT. A second update of the same byte overwrites the first, which leaves the
  // final level to compare.
  std::map<int, UByte> shown;  // damage display: byte -> level
  SLong fate = 0;              // the player's fate, kept at its maximum
  // Each raise in call order. The maximum alone could not tell 7 followed by 4 from a single 7,
  // and the ditching test depends on that difference.
  std::vector<SLong> fates;
  std::vector<SLong> views;
  std::vector<SLong> effects;  // particle effects offered
  std::vector<SLong> samples;
  int loopedOff = 0;
  int landings = 0;
  int landingDamage = 0;
  int countDowns = 0;
  int wholeFlights = 0;
  int sagChecks = 0;
  int syncs = 0;
  int shapeChanges = 0;
  ShapeNum newShape = 0;
  std::vector<UByte> packet;
  // Sampled inside the ground level hook, which runs in the middle of LandedEffect. Reading the
  // flag after the call shows only that it was cleared, not that it was ever set.
  bool busySeen = false;
};

// The hook lambdas capture nothing, so they reach their record through this one static object. It
// outlives each test, which is why SetUp and several loops assign a fresh Told before they count
// again.
Told& T() {
  static Told told;
  return told;
}

// Looks through the whole list, so a test can require one effect without fixing the order of the
// others or how often each was offered.
bool Offered(SLong effect) {
  return std::count(T().effects.begin(), T().effects.end(), effect) > 0;
}

// Replaces the outside services with recorders that write into T(), and builds the aircraft type
// and world that the contacts need. Tests set the fields of T() that the hooks read, call
// LandedEffect or LandedEffectForced, then compare the record and the aircraft.
class LandedEffectTest : public ::testing::Test {
 protected:
  // The movement set-up and the loss log come first. Each hook table is then fetched, changed in a
  // few entries and put back, so the entries not named here keep what was installed before.
  // Setting a table built from nothing would lose them.
  void SetUp() override {
    movetest::StartMovementTest();
    damagetest::InstallLossLog();
    T() = Told{};
    Engine3dHooks engine = GetEngine3dHooks();
    // Writes the level into the aircraft's own byte as well as the record, so code that reads the
    // byte after the update finds the new damage.
    engine.updateDamageState = [](item* it, item*, UByte* byte, SLong level, SLong kind, SLong) {
      EXPECT_EQ(kind, 4);
      T().shown[static_cast<int>(it->Anim.OffsetOf(byte))] = static_cast<UByte>(level);
      *byte = static_cast<UByte>(level);
      return true;
    };
    // Records the requested shape but leaves the item as it is, so the wreck test checks the
    // request and not a real change of shape.
    engine.changeItemShape = [](item*, ShapeNum shape) {
      ++T().shapeChanges;
      T().newShape = shape;
      return true;
    };
    SetEngine3dHooks(engine);
    LandscapeHooks landscape = GetLandscapeHooks();
    // The surface goes back through the reference and the height as the result, so one call
    // settles both what is struck and at what level.
    landscape.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
      surface = T().surface;
      T().busySeen = landed_effect::Busy();
      return T().ground;
    };
    SetLandscapeHooks(landscape);
    CampaignHooks campaign = GetCampaignHooks();
    // Bit 6 alone can answer true. Every other option reads as off, which keeps other game
    // settings from altering an outcome.
    campaign.optionBit = [](int bit) { return bit == 6 && T().crashesOn; };
    campaign.raisePlayerFate = [](SLong fate) {
      T().fates.push_back(fate);
      T().fate = std::max(T().fate, fate);
    };
    campaign.noteLanding = [](AirStruc*) { ++T().landings; };
    campaign.bookLandingDamage = [](AirStruc*) { ++T().landingDamage; };
    campaign.destroyedCountDown = [] { ++T().countDowns; };
    campaign.killWholeFlight = [](AirStruc*) { ++T().wholeFlights; };
    campaign.doAllSAGChecks = [] { ++T().sagChecks; };
    SetCampaignHooks(campaign);
    ViewsHooks views = GetViewsHooks();
    views.eventCameraCut = [](SLong kind) { T().views.push_back(kind); };
    views.playerViewMode = [] { return T().viewMode; };
    views.startItemEffect = [](SLong effect, item*) {
      T().effects.push_back(effect);
      return SLong{1};
    };
    SetViewsHooks(views);
    SoundHooks sound = GetSoundHooks();
    sound.stopLoopedEffect = [] { ++T().loopedOff; };
    sound.playItemSample = [](SLong sample, item*, SLong) { T().samples.push_back(sample); };
    SetSoundHooks(sound);
    FlightHooks flight = GetFlightHooks();
    flight.syncFromItem = [](AirStruc&) { ++T().syncs; };
    // The lowest point is 90 below the aircraft's origin. Setting it on ground at 500 without
    // wheels must therefore put World.Y at 500 + 90 = 590.
    flight.lowestPoint = [](const AirStruc&) { return SLong{-90}; };
    SetFlightHooks(flight);
    SetCurrentWorld(&world_);

    // 35 m/s is 350000 in the speed units used here, 10000 to the metre per second. The fast and
    // slow speeds in the cases below are chosen around this figure.
    type_ = movetest::MakeType(2);  // landing speed 35 m/s
    // The height and pitch of the aircraft when it stands on its wheels. The crashes-off test
    // expects both back: ground 500 + 150 = 650, and a pitch of 1500.
    type_->PFields().DeckShunt = 150;
    type_->PFields().DeckAngle = 1500;
  }
  // The aircraft are locals of the test body and are already destroyed when this runs. The global
  // pointers must be cleared, or the next test would start with pointers to freed aircraft.
  void TearDown() override {
    SetCurrentWorld(nullptr);
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
  }

  // A flying aircraft with a right gear leg (the leg the gear-up test looks at) up or down.
  std::unique_ptr<TestAircraft> Aircraft(bool gearUp, SLong speed) {
    // The number given here identifies the aircraft and is printed in hexadecimal in the trace,
    // where the needless-touch test looks for 1310.
    auto a = std::make_unique<TestAircraft>(type_.get(), 0x1310);
    a->World.Y = 300;
    a->vel_ = speed;
    a->vel_x = speed;
    // A slight sink, far below the landing speed, so it does not decide the outcome by itself. It
    // also shows whether a call cleared the vertical speed or left it at -100.
    a->vel_y = -100;
    SetWord(*a, ANIM_PROPELLER_A, 2000);  // the engine running
    AeroDeviceParams leg;
    leg.type = AeroDevice::LEG;
    leg.extendKey = device_keys::NONE;
    leg.retractKey = device_keys::NONE;
    // The leg has no keys bound, so its position stays as set on the next line: 0 is fully up, OUT
    // is fully down.
    AeroDevice* device = NewAeroDevice(*a, *a->fly.pModel, leg);
    device->position = gearUp ? 0 : AeroDevice::OUT;
    return a;
  }

  // Aircraft hold a plain pointer to this type. As a member of the fixture it outlives the
  // aircraft made in a test body, which must not be kept beyond the test.
  std::unique_ptr<ComplexPlaneInit> type_;
  World world_;
};

constexpr SLong kLand = 1;
constexpr SLong kGrass = 1;
constexpr SLong kWater = 20;
constexpr SLong kSea = 21;
constexpr SLong kRunway = 22;
constexpr SLong kSlow = 300000;  // x 10 below 12 x 35 m/s
// Exactly on the belly landing limit: 420000 x 10 = 4200000 equals 12 x 350000, so it is no longer
// below it and counts as too fast.
constexpr SLong kBellyFast = 420000;
constexpr SLong kDying = AUTO_DEATHSEQUENCE;

// One contact and all that must come of it. The fields up to movecodeBefore are the input, the
// rest are expected results.
struct OutcomeCase {
  const char* name;
  SLong kind;
  SLong surface;
  bool gearUp;
  SLong speed;
  SLong movecodeBefore;
  SLong crashCode;
  int movecodeAfter;
  // Compared as a whole map, so an empty one demands that no damage display byte was updated at
  // all.
  std::map<int, UByte> shown;
  SLong fate;      // the player's highest fate
  SLong lastView;  // the last event camera; -1 none
  SLong effect;    // a particle effect that must be offered; 0 none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a row fails,
// instead of the raw bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
  *os << c.name;
}

class LandedOutcomeTest : public LandedEffectTest,
                          public ::testing::WithParamInterface<OutcomeCase> {};

// Runs one row with the aircraft as the player's, since the fate and camera columns are recorded
// only for his. The movecode is set before the call because a dying aircraft takes a different
// path from a landing one on the same surface.
TEST_P(LandedOutcomeTest, GivesItsCrashCodeMovecodeDisplayAndFate) {
  const OutcomeCase& c = GetParam();
  T().surface = c.surface;
  auto a = Aircraft(c.gearUp, c.speed);
  a->SetMoveCode(static_cast<int>(c.movecodeBefore));
  Persons2::PlayerSeenAC = a.get();
  LandedEffect(*a, c.kind);
  EXPECT_EQ(a->fly.pModel->CrashCode, c.crashCode);
  EXPECT_EQ(a->MoveCode(), c.movecodeAfter);
  EXPECT_EQ(T().shown, c.shown);
  EXPECT_EQ(T().fate, c.fate);
  if (c.lastView < 0) {
    EXPECT_TRUE(T().views.empty());
  } else {
    // Must be an ASSERT: calling back() on an empty vector is undefined, so the test has to stop
    // here if no camera was cut.
    ASSERT_FALSE(T().views.empty());
    EXPECT_EQ(T().views.back(), c.lastView);
  }
  if (c.effect != 0) {
    EXPECT_TRUE(Offered(c.effect));
  }
  EXPECT_TRUE(T().busySeen);
  EXPECT_FALSE(landed_effect::Busy());
  // Down to stay: every outcome but a ditching, which may yet sink or float.
  const bool ditching = (c.surface == kWater || c.surface == kSea) && c.movecodeBefore != kDying;
  // Water alone does not make a ditching. The "dying on water" row strikes kSea but starts in
  // kDying, so it must end with landed at 1, while "ditching" ends at 0.
  EXPECT_EQ(a->fly.pModel->landed, ditching ? 0 : 1);
  EXPECT_EQ(T().sagChecks, 1);
}

// 254 is one short of 255, the level for an engine that is gone. A crash on land or a ditching
// leaves 254, and only the dying aircraft on water reaches 255.
const std::map<int, UByte> kEnginesDamaged = {{ENGINELEFT, 254}, {ENGINERIGHT, 254}};
const std::map<int, UByte> kEnginesGone = {{ENGINELEFT, 255}, {ENGINERIGHT, 255}};

// Rows often come in pairs that differ in one input, to pin down which input decides. Both "belly
// landing" rows are kind 3 on grass with the gear up: 300000 gives code 41, a skid and fate 4,
// while 420000 gives code 42, a tumble and fate 7. Likewise one wheel changes from 39 to 40
// between 300000 and 350000, the landing speed itself. The 1000001 row lies one unit above 100 m/s
// and takes code 24 whatever the belly landing rules would say.
INSTANTIATE_TEST_SUITE_P(
    Contacts, LandedOutcomeTest,
    ::testing::Values(OutcomeCase{"belly landing", 3, kGrass, true, kSlow, AUTO_LANDING, 41,
                                  AUTO_CRASHSKID, kEnginesDamaged, 4, 6, EFFECT_DUSTTRAIL2},
                      OutcomeCase{"belly landing too fast", 3, kGrass, true, kBellyFast,
                                  AUTO_LANDING, 42, AUTO_CRASHTUMBLE, kEnginesDamaged, 7, 6,
                                  EFFECT_DIRTLARGE},
                      OutcomeCase{"kind 3 with the gear down", 3, kGrass, false, kSlow,
                                  AUTO_LANDING, 42, AUTO_CRASHTUMBLE, kEnginesDamaged, 7, 6,
                                  EFFECT_DIRTLARGE},
                      OutcomeCase{"one wheel",
                                  2,
                                  kGrass,
                                  false,
                                  kSlow,
                                  AUTO_LANDING,
                                  39,
                                  AUTO_CRASHONEWHEEL,
                                  {},
                                  4,
                                  6,
                                  EFFECT_DUSTTRAIL2},
                      OutcomeCase{"one wheel fast",
                                  2,
                                  kGrass,
                                  false,
                                  350000,
                                  AUTO_LANDING,
                                  40,
                                  AUTO_CRASHTUMBLE,
                                  {},
                                  7,
                                  6,
                                  EFFECT_DIRTLARGE},
                      OutcomeCase{"kind 4 gear up, slow", 4, kRunway, true, kSlow, AUTO_LANDING, 33,
                                  AUTO_CRASHSKID, kEnginesDamaged, 4, 6, EFFECT_DUSTTRAIL2},
                      OutcomeCase{"kind 4 gear up, fast",
                                  4,
                                  kRunway,
                                  true,
                                  kBellyFast,
                                  AUTO_LANDING,
                                  34,
                                  AUTO_CRASHTUMBLE,
                                  {},
                                  7,
                                  6,
                                  EFFECT_DIRTLARGE},
                      OutcomeCase{"kind 4 gear down, fast",
                                  4,
                                  kRunway,
                                  false,
                                  350000,
                                  AUTO_LANDING,
                                  37,
                                  AUTO_CRASHTUMBLE,
                                  {},
                                  7,
                                  6,
                                  EFFECT_DIRTLARGE},
                      OutcomeCase{"kind 6 on land", 6, kGrass, false, kSlow, AUTO_FOLLOWWP, 38,
                                  AUTO_CRASHTUMBLE, kEnginesDamaged, 7, 6, EFFECT_DIRTLARGE},
                      OutcomeCase{"kind 8 skids", 8, kGrass, false, kSlow, AUTO_FOLLOWWP, 43,
                                  AUTO_CRASHSKID, kEnginesDamaged, 4, 1, EFFECT_DUSTTRAIL2},
                      OutcomeCase{"faster than 100 m/s",
                                  3,
                                  kGrass,
                                  true,
                                  1000001,
                                  AUTO_FOLLOWWP,
                                  24,
                                  AUTO_NOPPILOT,
                                  {},
                                  8,
                                  6,
                                  0},
                      OutcomeCase{"ditching", 4, kWater, true, kSlow, AUTO_LANDING, 27,
                                  AUTO_HITWATER, kEnginesDamaged, 4, 6, EFFECT_WATERTRAIL},
                      OutcomeCase{"ditching too fast", 4, kWater, true, kBellyFast, AUTO_LANDING,
                                  28, AUTO_CRASHTUMBLE, kEnginesDamaged, 7, 1, EFFECT_SPLASHMEDIUM},
                      OutcomeCase{"kind 6 on water",
                                  6,
                                  kSea,
                                  false,
                                  kSlow,
                                  AUTO_FOLLOWWP,
                                  31,
                                  AUTO_CRASHTUMBLE,
                                  {{ENGINELEFT, 254}, {ENGINERIGHT, 254}, {LEFTWINGIN, 255}},
                                  7,
                                  1,
                                  EFFECT_WATERTRAIL},
                      OutcomeCase{"kind 7 on water",
                                  7,
                                  kSea,
                                  false,
                                  kSlow,
                                  AUTO_FOLLOWWP,
                                  30,
                                  AUTO_CRASHTUMBLE,
                                  {{ENGINELEFT, 254}, {ENGINERIGHT, 254}, {RIGHTWINGIN, 255}},
                                  7,
                                  1,
                                  EFFECT_WATERTRAIL},
                      OutcomeCase{"dying on water", 5, kSea, false, kSlow, kDying, 26,
                                  AUTO_HITWATER, kEnginesGone, 8, -1, EFFECT_SPLASHMEDIUM}));

// The same contact as the "dying on water" row, but with no player pointer set. It follows the
// parts the table leaves out: the sample, the stop, the levelled pitch and the countdown.
TEST_F(LandedEffectTest, DyingAircraftOnWaterSplashesAndSinks) {
  T().surface = kWater;
  auto a = Aircraft(false, kSlow);
  a->SetMoveCode(kDying);
  LandedEffect(*a, 5);
  EXPECT_EQ(a->fly.pModel->CrashCode, 26);
  EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_HITWATER});
  EXPECT_EQ(T().shown, kEnginesGone);
  EXPECT_EQ(T().samples, std::vector<SLong>{29474});
  EXPECT_TRUE(Offered(EFFECT_SPLASHMEDIUM));
  EXPECT_EQ(a->vel_, 0);
  EXPECT_EQ(a->pitch, ANGLES_0Deg);
  EXPECT_EQ(T().countDowns, 1);
  // Not the player's: his fate and camera are left alone.
  EXPECT_TRUE(T().fates.empty());
  EXPECT_TRUE(T().views.empty());
}

// The land counterpart of the splash: code 25 instead of 26, with an explosion, a fire and a
// change of shape in place of the sinking.
TEST_F(LandedEffectTest, DyingAircraftOnLandExplodesIntoAWreck) {
  T().surface = kGrass;
  auto a = Aircraft(false, kSlow);
  a->SetMoveCode(kDying);
  a->SetNationality(2);
  LandedEffect(*a, 5);
  EXPECT_EQ(a->fly.pModel->CrashCode, 25);
  EXPECT_EQ(Losses().explosions, 1);
  EXPECT_TRUE(Losses().allParts);
  EXPECT_TRUE(Offered(EFFECT_FIRE));
  EXPECT_EQ(T().newShape, 143);
  // Bits 4 and 5 of the head byte hold the item state, so 0x30 is state 3, dead.
  EXPECT_EQ(a->AnimByte(ANIM_HEAD) & 0x30, 0x30);
  EXPECT_EQ(a->MoveCode(), AUTO_NOPPILOT);
  // The landing rewrites the movecode and the item state, and the nationality must come through
  // both unchanged.
  EXPECT_EQ(a->Nationality(), 2);
  EXPECT_EQ(a->vel_, 0);
}

TEST_F(LandedEffectTest, AnAircraftGoneThroughTheDeathSwitchExplodesAndBurnsWhereItStrikes) {
  // The death switch marks every dying aircraft dead (itemstate 3), which is not shown destroyed.
  T().surface = kGrass;
  auto a = Aircraft(false, kSlow);
  a->SetMoveCode(AUTO_FOLLOWWP);
  // Goes through the real death switch instead of SetMoveCode, because only the switch also sets
  // the item state. The two ASSERTs make sure the aircraft really is dead but unexploded before it
  // strikes.
  ASSERT_EQ(SetDeathMovecode(*a, AUTO_DEATHSEQUENCE), 1);
  ASSERT_EQ(a->AnimByte(ANIM_HEAD) & 0x30, 0x30);
  LandedEffect(*a, 5);
  EXPECT_EQ(Losses().explosions, 1);
  EXPECT_TRUE(Offered(EFFECT_FIRE));
  EXPECT_FALSE(Offered(EFFECT_DUSTRINGBIG));
  EXPECT_EQ(a->fly.pModel->CrashCode, 25);
}

TEST_F(LandedEffectTest, AnAircraftBlownUpInTheAirOnlyRaisesDustWhereItStrikes) {
  T().surface = kGrass;
  auto a = Aircraft(false, kSlow);
  a->SetMoveCode(AUTO_FOLLOWWP);
  // The aircraft is blown up first and enters its death sequence afterwards. This direct call does
  // not add to the loss log, so the zero explosions expected below speak for the landing alone.
  ExplodeAircraft(a.get(), a.get(), &world_, false);
  ASSERT_EQ(SetDeathMovecode(*a, AUTO_DEATHSEQUENCE), 1);
  LandedEffect(*a, 5);
  EXPECT_EQ(Losses().explosions, 0);
  EXPECT_TRUE(Offered(EFFECT_DUSTRINGBIG));
  EXPECT_FALSE(Offered(EFFECT_FIRE));
  EXPECT_EQ(a->fly.pModel->CrashCode, 25);
  EXPECT_EQ(a->MoveCode(), AUTO_NOPPILOT);
}

// Standing still with AUTO_NOPPILOT marks a wreck that has already had its outcome. A further
// contact must leave even the crash code at 0, or the wreck would explode again on each later
// touch.
TEST_F(LandedEffectTest, StoppedWreckIsNotStartedAgain) {
  auto a = Aircraft(false, 0);
  a->SetMoveCode(AUTO_NOPPILOT);
  LandedEffect(*a, 5);
  EXPECT_EQ(Losses().explosions, 0);
  EXPECT_TRUE(Losses().movecodes.empty());
  EXPECT_EQ(a->fly.pModel->CrashCode, 0);
  EXPECT_EQ(a->MoveCode(), AUTO_NOPPILOT);
}

// The forced call must skip a stopped wreck too. The second half runs the same call on a moving,
// dying aircraft, to show that it is the stopped state and not the forcing that prevents the
// effects.
TEST_F(LandedEffectTest, ForcedOutcomeOfAStoppedWreckCausesNoSecondDeath) {
  auto a = Aircraft(false, 0);
  a->SetMoveCode(AUTO_NOPPILOT);
  LandedEffectForced(*a, 5);
  EXPECT_EQ(Losses().partsKnockedOff, 0);
  EXPECT_TRUE(Losses().movecodes.empty());

  auto b = Aircraft(false, kSlow);
  b->SetMoveCode(kDying);
  LandedEffectForced(*b, 5);
  EXPECT_EQ(Losses().partsKnockedOff, 1);
  EXPECT_EQ(Losses().partByte, -1);
  EXPECT_TRUE(Offered(EFFECT_DIRTMEDIUM));
  // Forced: the aircraft's own velocity is the sender's business.
  EXPECT_EQ(b->vel_y, -100);
}

TEST_F(LandedEffectTest, SinkingFasterThanTheLandingSpeedBlowsUp) {
  auto a = Aircraft(false, kSlow);
  // One unit beyond the landing speed of 350000, downwards. The forward speed is kSlow and would
  // pass, so the sink rate alone brings about code 23.
  a->vel_y = -350001;
  T().ground = 120;
  LandedEffect(*a, 4);
  EXPECT_EQ(a->fly.pModel->CrashCode, 23);
  EXPECT_EQ(a->fly.pModel->CrashState, 8);
  EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_NOPPILOT});
  EXPECT_EQ(Losses().explosions, 1);
  // The aircraft starts at 300 and is put on the ground level of 120 that the hook reports.
  EXPECT_EQ(a->World.Y, 120);
  EXPECT_EQ(a->vel_, 0);
}

TEST_F(LandedEffectTest, GearDownTouchesByGearAndPropeller) {
  struct Case {
    const char* name;
    bool gearDamaged;
    UWord propeller;
    SLong speed;
    SLong crash;
    int movecode;
    bool frontShown;
  };
  // The propeller rows lie on either side of 1000: at 999 it counts as stopped and the aircraft
  // keeps landing with only its front damaged, at 1000 it flips over with code 36. The collapsed
  // gear row runs at 170000 and gives code 35, onto the nose.
  const Case cases[] = {
      {"collapsed gear, slow", true, 2000, 170000, 35, AUTO_CRASHNOSE, false},
      {"stopped propeller", false, 999, kSlow, 0, AUTO_LANDING, true},
      {"running propeller", false, 1000, kSlow, 36, AUTO_CRASHFLIP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both records are renewed for each case, since counts such as landingDamage would otherwise
    // carry over from the row before.
    T() = Told{};
    Losses() = damagetest::LossLog{};
    auto a = Aircraft(false, c.speed);
    a->SetMoveCode(AUTO_LANDING);
    if (c.gearDamaged) a->SetAnimByte(119, 10);
    SetWord(*a, ANIM_PROPELLER_A, c.propeller);
    LandedEffect(*a, 4);
    EXPECT_EQ(a->fly.pModel->CrashCode, c.crash);
    EXPECT_EQ(a->MoveCode(), c.movecode);
    EXPECT_EQ(T().shown.count(FRONT), c.frontShown ? 1u : 0u);
    // Landing damage is booked once when the touch ends in a crash code, and not at all when the
    // landing goes on with code 0.
    EXPECT_EQ(T().landingDamage, c.crash != 0 ? 1 : 0);
  }
}

TEST_F(LandedEffectTest, SkidSpeedPicksItsEffects) {
  struct Case {
    const char* name;
    SLong surface;
    SLong speed;
    SLong sample;
    bool slides;
  };
  // Speed and surface act separately. The sample changes from 29472 to 29471 between 447039 and
  // 447040 on either surface, while the sliding bit is set on grass and clear on the runway at
  // both speeds.
  const Case cases[] = {{"slow on grass", kGrass, 447039, 29472, true},
                        {"slow on a runway", kRunway, kSlow, 29472, false},
                        {"fast on grass", kGrass, 447040, 29471, true},
                        {"fast on a runway", kRunway, 447040, 29471, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T() = Told{};
    T().surface = c.surface;
    auto a = Aircraft(false, c.speed);
    LandedEffect(*a, 8);
    EXPECT_EQ(a->fly.pModel->CrashCode, 43);
    EXPECT_EQ(T().samples, std::vector<SLong>{c.sample});
    EXPECT_EQ((a->AnimByte(142) & 0x40) != 0, c.slides);
    // A skid keeps its speed for the crash handler.
    EXPECT_EQ(a->vel_, c.speed);
    EXPECT_EQ(a->vel_y, 0);
  }
}

// ---- The player ----

TEST_F(LandedEffectTest, PlayersAircraftIsSetOnItsGearWhenCrashesAreOff) {
  // With crashes off, a contact that would be code 42 sets the player's aircraft upright on the
  // ground instead, with no crash code and its speed kept.
  T().crashesOn = false;
  T().ground = 500;
  for (bool wheels : {true, false}) {
    SCOPED_TRACE(wheels);
    // Only the sync count is reset between the passes. A fresh Told would also turn crashes back
    // on and put the ground back to 0.
    T().syncs = 0;
    auto a = Aircraft(true, kBellyFast);
    a->roll = static_cast<Angles>(3000);
    if (wheels) a->SetAnimByte(RIGHTWHEEL, 1);
    Persons2::PlayerSeenAC = a.get();
    LandedEffect(*a, 3);
    // With wheels the height is ground plus DeckShunt, 500 + 150 = 650. Without them it rests on
    // its lowest point, 500 + 90 = 590.
    EXPECT_EQ(a->World.Y, wheels ? 650 : 590);
    EXPECT_EQ(a->pitch, static_cast<Angles>(1500));
    EXPECT_EQ(a->roll, ANGLES_0Deg);
    EXPECT_EQ(T().syncs, 1);
    EXPECT_EQ(a->fly.pModel->CrashCode, 0);
    EXPECT_TRUE(Losses().movecodes.empty());
    EXPECT_EQ(a->vel_, kBellyFast);
    // The early way out clears the busy flag too.
    EXPECT_TRUE(T().busySeen);
    EXPECT_FALSE(landed_effect::Busy());
  }
}

TEST_F(LandedEffectTest, CrashesOffSparesNeitherOthersNorTheBailedOutPlayer) {
  T().crashesOn = false;
  // No player pointer is set at this stage, so this aircraft is someone else's and crashes with
  // code 41 as usual.
  auto other = Aircraft(true, kSlow);
  LandedEffect(*other, 3);
  EXPECT_EQ(other->fly.pModel->CrashCode, 41);

  auto bailed = Aircraft(true, kSlow);
  Persons2::PlayerGhostAC = bailed.get();
  // View mode 2 is the bailed-out state here. Together with the ghost pointer it makes the
  // aircraft one the player has left, so the crashes-off protection no longer covers it.
  T().viewMode = 2;
  LandedEffect(*bailed, 5);
  EXPECT_EQ(bailed->fly.pModel->CrashCode, 25);
}

TEST_F(LandedEffectTest, BailedOutPlayersAircraftStandingOnItsWheelsIsNotBlownUp) {
  T().viewMode = 2;
  // The aircraft is at 300, so it stands 300 - 150 = 150 above the ground, just its DeckShunt.
  // That is what counts as standing on its wheels: it is stopped and given code 25, but does not
  // explode.
  T().ground = 150;
  auto a = Aircraft(false, kSlow);
  Persons2::PlayerSeenAC = a.get();
  LandedEffect(*a, 5);
  EXPECT_EQ(Losses().explosions, 0);
  EXPECT_EQ(a->vel_x, 0);
  EXPECT_EQ(a->fly.pModel->CrashCode, 25);
}

// The forced call reaches the same code 41 as the belly landing row, but raises no fate, cuts no
// camera and leaves the speed alone, even for the player's aircraft.
TEST_F(LandedEffectTest, ForcedOutcomeLeavesThePlayersFateAlone) {
  auto a = Aircraft(true, kSlow);
  Persons2::PlayerSeenAC = a.get();
  LandedEffectForced(*a, 3);
  EXPECT_EQ(a->fly.pModel->CrashCode, 41);
  EXPECT_TRUE(T().fates.empty());
  EXPECT_TRUE(T().views.empty());
  EXPECT_EQ(a->vel_, kSlow);
}

TEST_F(LandedEffectTest, DitchingPilotFlagChoosesTheFate) {
  for (bool pilot : {false, true}) {
    SCOPED_TRACE(pilot);
    T() = Told{};
    T().surface = kWater;
    auto a = Aircraft(true, kSlow);
    a->fly.pModel->Controlled = pilot ? 1 : 0;
    Persons2::PlayerSeenAC = a.get();
    LandedEffect(*a, 4);
    EXPECT_EQ(a->fly.pModel->ditched, 1);
    // With the pilot flag the fate is raised to 7 and then to 4. Because the fate is kept at its
    // maximum, the later 4 does not lower it.
    EXPECT_EQ(T().fates, (pilot ? std::vector<SLong>{7, 4} : std::vector<SLong>{4}));
    // Once for every contact, once more without the pilot flag.
    EXPECT_EQ(T().loopedOff, pilot ? 1 : 2);
  }
}

TEST_F(LandedEffectTest, PlayersTouchDownIsReportedAndFeltThroughTheStick) {
  NetHooks net = GetNetHooks();
  net.isMultiplayer = [] { return true; };
  net.queueExtraPacket = [](UByte code, const UByte(&bytes)[5]) {
    EXPECT_EQ(code, 198);
    // Keeps the first two of the five bytes, the contact kind and the surface.
    T().packet.assign(bytes, bytes + 2);
  };
  SetNetHooks(net);
  // The stick has to exist with force feedback on before the contact, as the touch-down starts its
  // effect through this global pointer.
  pInput = new Analogue(nullptr);
  pInput->SetForceFeedback(true);
  T().surface = kRunway;
  auto a = Aircraft(false, kSlow);
  Persons2::PlayerSeenAC = a.get();
  LandedEffect(*a, 6);
  EXPECT_EQ(T().packet, (std::vector<UByte>{6, kRunway}));
  // The direction depends on the kind of contact: kind 6 gives 9000 and kind 7 gives 27000, the
  // opposite side. Kind 5 gives 18000, halfway between them, in the next test.
  EXPECT_EQ(pInput->EffectDirection(5), 9000);
  EXPECT_EQ(pInput->EffectStarts(5), 1);

  T().packet.clear();
  auto b = Aircraft(false, kSlow);
  Persons2::PlayerSeenAC = b.get();
  // The third argument, false, holds back the network packet only; the stick is still turned.
  LandedEffect(*b, 7, false);
  EXPECT_TRUE(T().packet.empty());
  EXPECT_EQ(pInput->EffectDirection(5), 27000);
}

TEST_F(LandedEffectTest, ATouchDownTurnsTheStickEffectAndLoopsIt) {
  testsupport::ForceFeedbackStick stick;
  T().surface = kRunway;
  auto a = Aircraft(false, kSlow);
  Persons2::PlayerSeenAC = a.get();
  LandedEffect(*a, 5);
  EXPECT_EQ(stick.record.effects[5].direction, 18000);
  EXPECT_EQ(stick.Runs(5, 1), 1);
  EXPECT_TRUE(stick.Playing(5));
  // Cleared while the aircraft is still alive, so nothing that runs as the locals are destroyed
  // can reach it through the global.
  Persons2::PlayerSeenAC = nullptr;
}

// ---- Groups, kind 1 and the busy flag ----

TEST_F(LandedEffectTest, UnexpandedGroupIsLostWithItsWholeFlight) {
  auto a = Aircraft(false, kSlow);
  // Four aircraft in the group and no expanded one set: this single item stands for them all, so
  // the loss takes the whole flight and no landing is noted.
  a->fly.numinsag = 4;
  LandedEffect(*a, 5);
  EXPECT_EQ(T().wholeFlights, 1);
  EXPECT_EQ(a->Status.deadtime, 1);
  EXPECT_TRUE(Offered(EFFECT_DIRTLARGE));
  EXPECT_EQ(T().landings, 0);
  EXPECT_FALSE(landed_effect::Busy());

  auto expanded = Aircraft(false, kSlow);
  expanded->fly.numinsag = 4;
  // Any item here marks the group as expanded. The aircraft then answers for itself alone, and the
  // whole-flight count stays at the 1 left by the first call.
  expanded->fly.expandedsag = a.get();
  LandedEffect(*expanded, 5);
  EXPECT_EQ(T().wholeFlights, 1);
}

TEST_F(LandedEffectTest, NeedlessTouchIsReportedOncePerAircraftAndChangesNothing) {
  testsupport::TempFolder dir("zv_landed_trace");
  const std::filesystem::path before = std::filesystem::current_path();
  // The trace is written under a relative name, so the working folder is moved to a temporary one
  // first. It is put back before the comparisons, which leaves later tests in the right place
  // whatever their result.
  std::filesystem::current_path(dir.path());
  auto a = Aircraft(false, kSlow);
  auto b = std::make_unique<TestAircraft>(type_.get(), 0x1311);
  b->vel_ = kSlow;
  Persons2::PlayerGhostAC = b.get();
  // Ten contacts, five for each aircraft, must give two lines of text. A single flag shared by all
  // aircraft would lose the second line, and no flag would give ten.
  for (int tick = 0; tick < 5; ++tick) {
    LandedEffect(*a, 1);
    LandedEffect(*b, 1);
    EXPECT_FALSE(landed_effect::Busy());
  }
  const std::string text = testsupport::ReadFile("test29.txt");
  std::filesystem::current_path(before);
  EXPECT_EQ(text,
            " LandedEffect An Error has occurred. Please post for Tessak ac= 1310 this= 1310 "
            "ac->movecode= 0 oldmovecode= 0 Persons2::PlayerSeenAC= 0\n"
            " LandedEffect An Error has occurred. Please post for Tessak ac= 1311 this= 1311 "
            "ac->movecode= 0 oldmovecode= 0 Persons2::PlayerSeenAC= 0\n");
  // Kind 1 is reported and then dropped: speed, crash code and the landed mark stay as they were.
  EXPECT_EQ(a->vel_, kSlow);
  EXPECT_EQ(a->fly.pModel->CrashCode, 0);
  EXPECT_EQ(a->fly.pModel->landed, 0);
  EXPECT_TRUE(Losses().movecodes.empty());
}

}  // namespace
