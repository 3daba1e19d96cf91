// The model's services: gear and devices, placing and turning, launch and eject velocities,
// the AI's speed hold, the engines' starting state and the stores.

#include <cmath>
#include <memory>

#include "core/tlx_values.h"
#include "engine_models.h"
#include "flight/anim_binding.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/model_services.h"
#include "services_fixture.h"
#include "world/aircraft_helpers.h"
#include "world/plane_type_flags.h"

namespace {

using services_fixture::ServicesTest;
namespace sf = services_fixture;

// Calls the model's service functions on the fixture's aircraft and checks the fields and
// reference arguments they leave behind. A test first puts devices, speeds and flags on ac and
// model(), then calls the service and reads the outcome. Player, playback, option and TLX_Values
// settings are shared state outside the model, so they have to stand before the call whose branch
// they choose. AddDevice supplies the legs and flaps for the gear and device tests, while tables
// of cases drive the animation, convergence, ejection, speed hold, engine start and store tests.
// Speeds handed over as integers are in 0.0001 m/s, against m/s in the model.
AeroDevice* AddDevice(AirStruc& ac, SLong type, SLong animByte = -1) {
  AeroDeviceParams p;
  p.type = type;
  // The SetDeviceState test counts on this rate: 100 over a tick of 4 cs moves a device by 400.
  p.rate = 100;
  p.animByte = animByte;
  return NewAeroDevice(ac, *ac.fly.pModel, p);
}

// ---- Gear and devices ----

struct GearAnimCase {
  const char* name;
  // Goes into numinsag; any value but 0 here means the gear bytes are expected to stay as they
  // were.
  SWord group;
  SLong value;
  UByte shown;  // in each of bytes 115-118 (they start at 7)
};

class SetGearAnimTest : public ServicesTest, public ::testing::WithParamInterface<GearAnimCase> {};

// Bytes 114 to 119 are all filled with 7 first, a value SetGearAnim writes in none of the cases. A
// 7 afterwards therefore means untouched, both for a grouped aircraft and for the two neighbours
// of the gear bytes.
TEST_P(SetGearAnimTest, WritesTheFourGearBytesUnlessGrouped) {
  const GearAnimCase& c = GetParam();
  for (int n = 114; n <= 119; ++n) aircraft_anim::SetByte(ac, n, 7);
  ac.fly.numinsag = c.group;
  SetGearAnim(ac, c.value);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(aircraft_anim::Byte(ac, n), c.shown) << n;
  EXPECT_EQ(aircraft_anim::Byte(ac, 114), 7);
  EXPECT_EQ(aircraft_anim::Byte(ac, 119), 7);
}

// 128 proves that the value is not copied into the bytes: 255 gives 255, and 128 gives 0 just as 0
// does. Groups 3 and 1 leave the 7s, whichever way the gear is sent.
INSTANTIATE_TEST_SUITE_P(Cases, SetGearAnimTest,
                         ::testing::Values(GearAnimCase{"up", 0, 255, 255},
                                           GearAnimCase{"down", 0, 0, 0},
                                           GearAnimCase{"any_other_value_is_down", 0, 128, 0},
                                           GearAnimCase{"grouped_up", 3, 255, 7},
                                           GearAnimCase{"grouped_down", 1, 0, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// The leg is bound to byte 115, and the flaps stand half way at 0x2000 so that a call moving all
// devices would show. Extending puts position and target at OUT in one call, without ticks in
// between.
TEST_F(ServicesTest, GearUpAndDownMovesOnlyTheLegsAndTellsThe3dSide) {
  AeroDevice* leg = AddDevice(ac, AeroDevice::LEG, 115);
  AeroDevice* flaps = AddDevice(ac, AeroDevice::FLAPS);
  flaps->position = flaps->target = 0x2000;
  Persons2::PlayerSeenAC = &ac;

  ExtendGear(model(), ac);
  EXPECT_EQ(leg->position, AeroDevice::OUT);
  EXPECT_EQ(leg->target, AeroDevice::OUT);
  EXPECT_EQ(leg->notch, 1);
  // The leg's binding (kind 4, full range) shows it out.
  EXPECT_EQ(aircraft_anim::Word(ac, 115), 255);

  // Retracting takes the leg to 0 and its notch from 1 to 0. All four gear bytes then read 255,
  // the value for "up", although a single leg was added. gearDown holds one entry for each call,
  // in order: true for out, false for in.
  RetractGear(model(), ac);
  EXPECT_EQ(leg->position, 0);
  EXPECT_EQ(leg->notch, 0);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(aircraft_anim::Byte(ac, n), 255) << n;
  EXPECT_EQ(flaps->position, 0x2000);
  EXPECT_EQ(sf::gearDown, (std::vector<bool>{true, false}));
}

// A null model must be accepted with either flag value. After that the same two devices go through
// both modes, first with the legs spared and then without.
TEST_F(ServicesTest, ResetDeviceStatesSparesTheLegsWhenAskedAndIgnoresNull) {
  ResetDeviceStates(nullptr, false);
  ResetDeviceStates(nullptr, true);
  AeroDevice* leg = AddDevice(ac, AeroDevice::LEG);
  AeroDevice* flaps = AddDevice(ac, AeroDevice::FLAPS);
  for (AeroDevice* d : {leg, flaps}) {
    // Position, both targets and the notch all start away from 0, so a field the reset forgot
    // would be caught.
    d->position = d->target = d->lastTarget = 0x3000;
    d->notch = 1;
  }
  ResetDeviceStates(&model(), true);
  EXPECT_EQ(leg->position, 0x3000);
  EXPECT_EQ(leg->notch, 1);
  EXPECT_EQ(flaps->position, 0);
  EXPECT_EQ(flaps->target, 0);
  EXPECT_EQ(flaps->lastTarget, 0);
  EXPECT_EQ(flaps->notch, 0);
  // With false the legs lose their state too; they still hold 0x3000 and notch 1 from the set-up,
  // because the call before spared them.
  ResetDeviceStates(&model(), false);
  EXPECT_EQ(leg->position, 0);
  EXPECT_EQ(leg->target, 0);
  EXPECT_EQ(leg->lastTarget, 0);
  EXPECT_EQ(leg->notch, 0);
}

// Indexes follow the order in which the devices were added, so 1 is the SPARE device. Target and
// lastTarget take the new value at once, while the position has a single tick to move towards it.
TEST_F(ServicesTest, SetDeviceStateTargetsTheIndexedDeviceAndMovesItOnce) {
  AeroDevice* first = AddDevice(ac, AeroDevice::FLAPS);
  AeroDevice* second = AddDevice(ac, AeroDevice::SPARE);
  SetDeviceState(model(), ac, 1, 0x4000);
  EXPECT_EQ(first->target, 0);
  EXPECT_EQ(second->target, 0x4000);
  EXPECT_EQ(second->lastTarget, 0x4000);
  // One tick at rate 100 (4 cs) undamaged.
  EXPECT_EQ(second->position, 400);
  // Past the end and below 0 nothing happens.
  SetDeviceState(model(), ac, 2, 0x1000);
  // A negative index has to be refused like one past the end. The targets checked below are still
  // those of the first call, 0 and 0x4000.
  SetDeviceState(model(), ac, -1, 0x1000);
  EXPECT_EQ(first->target, 0);
  EXPECT_EQ(second->target, 0x4000);
}

// One draw decides for the whole aircraft: either both legs get the same new target or neither
// does. The flaps are there to show that devices of another type are left out.
TEST_F(ServicesTest, RandomGearCollapseHitsOneTimeInSixteenWithOnePositionForEveryLeg) {
  AeroDevice* left = AddDevice(ac, AeroDevice::LEG);
  AeroDevice* right = AddDevice(ac, AeroDevice::LEG);
  AeroDevice* flaps = AddDevice(ac, AeroDevice::FLAPS);
  int collapses = 0;
  constexpr int TRIES = 3200;
  for (int i = 0; i < TRIES; ++i) {
    // -1 lies outside the 0 to 0x3FFF a collapse can give, so it marks a leg as untouched. It is
    // set again before each try, or an earlier collapse would be counted twice.
    left->target = left->lastTarget = right->target = right->lastTarget = -1;
    RandomGearCollapse(model());
    if (left->target == -1) {
      EXPECT_EQ(right->target, -1);
      continue;
    }
    ++collapses;
    EXPECT_GE(left->target, 0);
    EXPECT_LE(left->target, 0x3FFF);
    EXPECT_EQ(left->lastTarget, left->target);
    EXPECT_EQ(right->target, left->target);
  }
  EXPECT_EQ(flaps->target, 0);
  // 200 expected.
  EXPECT_GT(collapses, 140);
  // 3200 tries at 1 in 16 give 200 on average with a standard deviation of about 14, so the limits
  // of 140 and 260 lie more than four deviations out and a chance failure is very rare.
  EXPECT_LT(collapses, 260);
}

// ---- Placing and turning ----

TEST_F(ServicesTest, SetAttitudeWritesTheAnglesBackToTheItem) {
  // Angles run 65536 to the turn, so 60000 stands for a heading of -5536 and 16384 for a quarter
  // turn.
  struct Angles3 {
    UWord h, p, r;
  };
  for (const Angles3 a : {Angles3{0, 0, 0}, Angles3{16384, 0, 0}, Angles3{5000, 3000, 0},
                          Angles3{60000, 62000, 9000}, Angles3{30000, 1000, 50000}}) {
    SetAttitude(model(), ac, a.h, a.p, a.r);
    // The difference is cut to 16 bits and then read as signed, so angles on either side of 0
    // compare as close: 65535 against 0 gives -1, not 65535. The tolerance of 2 allows for the way
    // through the orientation matrix and back.
    EXPECT_NEAR(static_cast<SWord>(static_cast<UWord>(ac.hdg - a.h)), 0, 2) << a.h;
    EXPECT_NEAR(static_cast<SWord>(static_cast<UWord>(ac.pitch - a.p)), 0, 2) << a.p;
    EXPECT_NEAR(static_cast<SWord>(static_cast<UWord>(ac.roll - a.r)), 0, 2) << a.r;
  }
}

// MoveBy adds to the present place: 1000 - 1500 = -500 and -200 + 700 = 500. The model keeps a
// position of its own, which must follow the item's, hence the last check on Pos.x.
TEST_F(ServicesTest, SetPositionAndMoveByPlaceTheItem) {
  SetPosition(model(), ac, 1000, -200, 3000000);
  EXPECT_EQ(ac.World.X, 1000);
  EXPECT_EQ(ac.World.Y, -200);
  EXPECT_EQ(ac.World.Z, 3000000);
  MoveBy(model(), ac, -1500, 700, 5);
  EXPECT_EQ(ac.World.X, -500);
  EXPECT_EQ(ac.World.Y, 500);
  EXPECT_EQ(ac.World.Z, 3000005);
  EXPECT_DOUBLE_EQ(model().Pos.x, -500.0);
}

// A quarter turn of heading carries the 1000 from z to x and leaves y alone. abs() keeps the test
// free of the sign, that is, of the direction of the turn.
TEST_F(ServicesTest, RotatePointTurnsByOrientAndDuringPlaybackByTheItemsAngles) {
  SetAttitude(model(), ac, 16384, 0, 0);  // a quarter turn
  SLong x = 0, y = 50, z = 1000;
  RotatePoint(model(), ac, x, y, z);
  EXPECT_NEAR(std::abs(x), 1000, 1);
  EXPECT_EQ(y, 50);
  EXPECT_LE(std::abs(z), 1);
  // In playback the item's angles count, not the model's.
  sf::playback = true;
  // Only the item's heading goes back to 0; the model's orientation still holds the quarter turn.
  // The point coming back unturned therefore shows which of the two was read.
  ac.hdg = ANGLES_0Deg;
  x = 0, y = 50, z = 1000;
  RotatePoint(model(), ac, x, y, z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(z, 1000);
}

// ---- Launch and eject velocities ----

struct ConvergenceCase {
  // A yard is 91.44 cm: 250 yards give 22860, while 20 yards would give 1829 and are raised to
  // 3000, and 2000 yards would give 182880 and are cut to 100000.
  SLong yards, cm;
};
class ConvergenceTest : public ServicesTest,
                        public ::testing::WithParamInterface<ConvergenceCase> {};

// The player's rounds meet at CONVERGENCE ahead: the formula's 4572 cm for 50 yards, held
// within 3000..100000.
TEST_P(ConvergenceTest, PlayersRoundsMeetAtTheConvergenceRange) {
  const ConvergenceCase& c = GetParam();
  EXPECT_EQ(ConvergenceRange(c.yards), c.cm);
  TLX_Values.CONVERGENCE = c.yards;
  Persons2::PlayerSeenAC = &ac;
  model().Pos = {100.0, 2000.0, -300.0};
  model().Vel = {1.0f, 0.0f, 0.0f};
  // Measured from the model's position the gun is 30 to the side and 50 below, at the same z.
  const Coords3D gun{130, 1950, -300};
  constexpr SLong MUZZLE = 7000000;
  SLong x, y, z;
  LaunchVelocity(model(), MUZZLE, x, y, z, &gun);
  const double h = c.cm;
  // The rounds must make good the gun's offset by the time they have gone h forward, so the
  // sideways speed is MUZZLE x -30 / h. The model's own 1 m/s adds 10000. For 50 yards that is
  // about -45932 + 10000 = -35932.
  EXPECT_NEAR(x, MUZZLE * -30.0 / h + 10000.0, 2);
  // 150 is the 50 the gun lies low plus another 100 upwards, so the rounds meet above the model's
  // position. At 50 yards this gives about 229659.
  EXPECT_NEAR(y, MUZZLE * 150.0 / h, 2);
  EXPECT_NEAR(z, MUZZLE, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvergenceTest,
                         ::testing::Values(ConvergenceCase{50, 4572}, ConvergenceCase{20, 3000},
                                           ConvergenceCase{250, 22860},
                                           ConvergenceCase{2000, 100000},
                                           ConvergenceCase{-5, 3000}));

// Runs through the cases that do not converge, in an order that matters: PlayerSeenAC and
// convergenceOff stay set for the calls that follow, and the cached aim is spent by the first
// launch after it.
TEST_F(ServicesTest, LaunchVelocityAlongTheNoseOrTheCachedAimOnce) {
  TLX_Values.CONVERGENCE = 250;
  model().Vel = {0.0f, -2.0f, 50.0f};
  const Coords3D gun{30, -50, 0};
  constexpr SLong MUZZLE = 8000000;
  // Muzzle speed along z plus the model's own velocity: -2 m/s gives -20000 and 50 m/s gives
  // 500000.
  const std::array<SLong, 3> alongNose{0, -20000, 8000000 + 500000};
  auto launch = [&](const Coords3D* g) {
    std::array<SLong, 3> v{};
    LaunchVelocity(model(), MUZZLE, v[0], v[1], v[2], g);
    return v;
  };
  // Not the player's aircraft: along the nose, gun or not.
  EXPECT_EQ(launch(&gun), alongNose);
  EXPECT_EQ(launch(nullptr), alongNose);
  // The player's, but the 3D engine keeps the rounds from converging.
  Persons2::PlayerSeenAC = &ac;
  sf::convergenceOff = true;
  EXPECT_EQ(launch(&gun), alongNose);
  // A cached aim (body axes) is used once, then the nose again.
  model().AimCacheValid = 1;
  // The aim is scaled to length 1 before use: (0, 3, 4) has length 5, so 0.6 of the muzzle speed
  // goes upwards and 0.8 forwards. With the model's velocity added that makes about 4780000 and
  // 6900000.
  model().AimCache = {0.0, 3.0, 4.0};
  const std::array<SLong, 3> aimed = launch(nullptr);
  EXPECT_NEAR(aimed[0], 0, 10);
  EXPECT_NEAR(aimed[1], 0.6 * MUZZLE - 20000, 2000);
  EXPECT_NEAR(aimed[2], 0.8 * MUZZLE + 500000, 2000);
  // Launching clears the flag, which is why the same call made again goes along the nose.
  EXPECT_EQ(model().AimCacheValid, 0);
  EXPECT_EQ(launch(nullptr), alongNose);
}

struct EjectCase {
  const char* name;
  SLong controlled, acm;
  bool playback;
  // True where the velocity should come from the record's heading and speed, false where it should
  // come from the model.
  bool fromRecord;
};
class EjectTest : public ServicesTest, public ::testing::WithParamInterface<EjectCase> {};

// The two sources are set so far apart that the result tells which was used: the model gives z =
// 100000 and no x, the record gives 1000000 along x and almost no z. The upward part is the same
// for both, 5 m/s or 50000.
TEST_P(EjectTest, ThrownAlongTheUpAxisFromTheModelOrTheRecord) {
  const EjectCase& c = GetParam();
  model().Controlled = c.controlled;
  model().bACM = c.acm;
  sf::playback = c.playback;
  // The model flies level north at 10 m/s; the record says a quarter turn at 100 m/s.
  model().Vel = {0.0f, 0.0f, 10.0f};
  EjectRecord r;
  r.heading = 16384;
  r.speed = 1000000;
  r.ejectSpeed = 5.0f;
  r.height = 100000;
  EjectVelocity(model(), r);
  if (c.fromRecord) {
    EXPECT_NEAR(std::abs(r.x), 1000000, 10);
    EXPECT_NEAR(r.z, 0, 10);
  } else {
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.z, 100000);
  }
  EXPECT_NEAR(r.y, 50000, 1);
}

// The model counts when it is flown, by the player (Controlled) or by the AI (bACM), and no
// playback runs. With neither flag set, or in playback, the record takes over.
INSTANTIATE_TEST_SUITE_P(Cases, EjectTest,
                         ::testing::Values(EjectCase{"player", 1, 0, false, false},
                                           EjectCase{"ai", 0, 1, false, false},
                                           EjectCase{"unflown", 0, 0, false, true},
                                           EjectCase{"player_in_playback", 1, 0, true, true},
                                           EjectCase{"ai_in_playback", 0, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The matrix must be an exact copy, so the elements are compared without a tolerance.
// SmoothedRotation() takes no model; the rate it returns is what SaveAttitude is expected to have
// stored, checked here on x and z.
TEST_F(ServicesTest, SaveAttitudeKeepsOrientAndTheSmoothedRate) {
  SetAttitude(model(), ac, 1234, 567, 8910);
  SaveAttitude(model());
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(model().PrevOrient.m[r][c], model().Orient.m[r][c]);
  }
  const FVec3 rate = flight_model::SmoothedRotation();
  EXPECT_EQ(model().PrevRotRate.x, rate.x);
  EXPECT_EQ(model().PrevRotRate.z, rate.z);
}

// ---- The AI's speed hold ----

struct SpeedHoldCase {
  const char* name;
  float jetThrust;  // 0: no jet
  bool boost;
  SLong target;       // 0.0001 m/s
  float expectedAcc;  // before the turn terms
};
class SpeedHoldTest : public ServicesTest, public ::testing::WithParamInterface<SpeedHoldCase> {};

// The override is the speed still missing divided by the frame time, held within the limit. At 100
// m/s with a target of 100.2 the gap is 0.2, and over 4 cs that gives 0.05; a target of 200 would
// give 25 and is cut to 0.1.
TEST_P(SpeedHoldTest, TheForwardOverrideIsHeldWithinTheThrustLimit) {
  const SpeedHoldCase& c = GetParam();
  sf::options[4] = c.boost;  // "Power Boost"
  model().Mass = 300000.0f;
  if (c.jetThrust > 0.0f) {
    auto* jet = new Engine(model(), Engine::JET);
    jet->power = c.jetThrust;
  }
  model().Vel = {0.0f, 0.0f, 100.0f};
  SetFrameTime(4);
  SetSpeedHold(model(), ac, c.target);
  EXPECT_NEAR(model().AccOverride.z, c.expectedAcc, 1e-5f);
  // The turn terms: - RotVel.x x vertical + RotVel.y x sideways (body axes).
  model().Vel = {2.0f, 3.0f, 100.0f};
  model().RotVel = {0.01f, 0.02f, 0.0f};
  SetSpeedHold(model(), ac, c.target);
  // The terms come to -0.03 + 0.04 = 0.01 and are added after the limit: "faster_limited" ends at
  // 0.11, above its own limit of 0.1.
  EXPECT_NEAR(model().AccOverride.z, c.expectedAcc - 0.01f * 3.0f + 0.02f * 2.0f, 1e-5f);
}

// For the jet 4 x 15000 / 300000 = 0.2, and the boost multiplies the limit by 1.5 with or without
// a jet, giving 0.3 and 0.15. Braking is held to the same size with the sign turned.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedHoldTest,
                         ::testing::Values(
                             // Without a jet the limit is 0.1 (0.15 boosted).
                             SpeedHoldCase{"faster_limited", 0.0f, false, 2000000, 0.1f},
                             SpeedHoldCase{"slower_limited", 0.0f, false, 0, -0.1f},
                             SpeedHoldCase{"boosted", 0.0f, true, 2000000, 0.15f},
                             SpeedHoldCase{"within_limit", 0.0f, false, 1002000, 0.05f},
                             // A jet: 4 x thrust / mass.
                             SpeedHoldCase{"jet", 15000.0f, false, 2000000, 0.2f},
                             SpeedHoldCase{"jet_boosted", 15000.0f, true, 0, -0.3f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The engines' starting state ----

enum class Who { PLAYER, PLAYER_AUTOPILOT, PLAYER_GHOST, AI };
struct StartCase {
  const char* name;
  Who who;
  // In 0.0001 m/s. Above 99999, that is from 10 m/s, the aircraft counts as flying for its
  // engines.
  SLong vel;
  bool manual, alwaysRunning;
  SLong qavetFlag;  // reference type named by qavet_ManualSimpleACM; -1 no class type
  SLong thrustPercent;
  // Expected.
  SWord throttle;
  float rpmFraction;  // of maxrpm
  float prop;
  bool running;
  float temperature;
  // In the airborne cases both are the speed in m/s, 100 or 10. On the ground they go with the
  // engine speed: 26 and 13 at 32 %, 15 and 7.5 at 15 %, and 0 when stopped.
  std::array<float, 2> runValues;
};

class EngineStartTest : public ServicesTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  // The curves are created once the base fixture is ready and before the test body builds its
  // Bf109 engine.
  void SetUp() override {
    ServicesTest::SetUp();
    engine_models::CreateEngineCurves();
  }
};

// Sets up who flies, the options, the speed and the engine, calls EngineStartState once and checks
// the outcome for the branches: flying, idling on the ground, running under manual management, and
// stopped.
TEST_P(EngineStartTest, TheFourBranches) {
  const StartCase& c = GetParam();
  std::unique_ptr<ComplexPlaneInit> type;
  if (c.qavetFlag >= 0) {
    type = std::make_unique<ComplexPlaneInit>(0);
    type->SetDefaults();
    type->SetQavetFlag(QAVET_ManualSimpleACM, c.qavetFlag);
    // The aircraft gets a plain pointer, so type must live on until EngineStartState has returned.
    // With a flag of -1 this is skipped and the fixture's classtype stays.
    ac.classtype = type.get();
  }
  if (c.who == Who::PLAYER || c.who == Who::PLAYER_AUTOPILOT) Persons2::PlayerSeenAC = &ac;
  if (c.who == Who::PLAYER_GHOST) Persons2::PlayerGhostAC = &ac;
  // On autopilot the aircraft is still PlayerSeenAC but is not Controlled. That separates it from
  // a true AI aircraft, which is neither.
  model().Controlled = c.who == Who::AI || c.who == Who::PLAYER_AUTOPILOT ? 0 : 1;
  sf::options[2] = c.manual;
  TLX_Values.ENGINE_ALWAYS_RUNNING = c.alwaysRunning;
  ac.vel_ = c.vel;
  model().Speed = c.vel * 0.0001f;
  ac.fly.thrustpercent = static_cast<SWord>(c.thrustPercent);
  Engine* e = engine_models::BuildBf109Engine(model());  // variable pitch, 2100 rpm
  // A starting value that tells whether the temperature was written: 60 in the air, 5 from the air
  // temperature when idling, and still 33 in the manual cases on the ground.
  e->temperature = 33.0f;
  model().AmbTemp = 278.15f;  // 5 degrees C

  EngineStartState(model(), ac);

  // The model keeps the throttle it was given even where the engine's own setting differs, such as
  // 40 against 75 in the air.
  EXPECT_EQ(model().ModelThrottle, c.thrustPercent);
  // Wheel contact has a limit of its own, 50 m/s. "airborne_ai_untyped" at 10 m/s lies between the
  // two limits: its engine starts as if flying, yet the wheels count as touching.
  EXPECT_EQ(model().WheelContact, c.vel < 500000 ? 1 : 0);
  EXPECT_EQ(e->ThrottleSetting, c.throttle);
  // Of the engine's 2100 rpm, 0.75 is 1575, 0.32 is 672 and 0.15 is 315.
  EXPECT_NEAR(e->Rpm(), c.rpmFraction * 2100.0f, 0.5f);
  EXPECT_FLOAT_EQ(e->PropSetting, c.prop);
  EXPECT_EQ(e->magnetos, c.running ? Engine::MAGNETOS_BOTH : 0);
  EXPECT_EQ(e->FuelInPipes, c.running ? 1.0f : 0.0f);
  EXPECT_EQ(model().EngineControls[0].Running, c.running ? 1 : 0);
  EXPECT_EQ(model().EngineControls[0].Throttle, c.throttle);
  EXPECT_FLOAT_EQ(e->temperature, c.temperature);
  EXPECT_EQ(model().EngineControlMode, 2);
  EXPECT_EQ(e->state, c.running ? 3 : 0);
  EXPECT_EQ(e->fuelFlow, c.running ? 100.0f : 0.0f);
  EXPECT_FLOAT_EQ(e->runValues[0], c.runValues[0]);
  EXPECT_FLOAT_EQ(e->runValues[1], c.runValues[1]);
  if (c.vel > 99999) {
    // These two settings become 1 in the air, apart from the engine's own PropSetting, which is
    // 0.01 there.
    EXPECT_EQ(model().ModelPropSetting, 1);
    EXPECT_EQ(ac.fly.propsetting, 1);
  }
}

// After the name the values run: who, speed, manual, always running, flag and thrust percent as
// input, then throttle, part of maxrpm, propeller setting, running, temperature and run values as
// expected. The speeds 99999 and 100000 sit on either side of the limit for flying.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineStartTest,
    ::testing::Values(
        // In the air: running at 75 % of its speed, the variable pitch at 0.01.
        StartCase{"airborne_player",
                  Who::PLAYER,
                  1000000,
                  true,
                  false,
                  5,
                  40,
                  75,
                  0.75f,
                  0.01f,
                  true,
                  60.0f,
                  {100, 100}},
        // An AI aircraft keeps its throttle when its flag names the Bf109 (23).
        StartCase{"airborne_ai_keeps",
                  Who::AI,
                  1000000,
                  false,
                  false,
                  PT_Bf109E4,
                  40,
                  40,
                  0.75f,
                  0.01f,
                  true,
                  60.0f,
                  {100, 100}},
        // The player's own aircraft on its movecode takes 75 whatever its flag names.
        StartCase{"airborne_player_autopilot",
                  Who::PLAYER_AUTOPILOT,
                  1000000,
                  false,
                  false,
                  PT_Bf109E4,
                  40,
                  75,
                  0.75f,
                  0.01f,
                  true,
                  60.0f,
                  {100, 100}},
        StartCase{"airborne_ai_blenheim",
                  Who::AI,
                  1000000,
                  false,
                  false,
                  PT_Blenheim,
                  40,
                  75,
                  0.75f,
                  0.01f,
                  true,
                  60.0f,
                  {100, 100}},
        StartCase{"airborne_ai_untyped",
                  Who::AI,
                  100000,
                  false,
                  false,
                  -1,
                  40,
                  75,
                  0.75f,
                  0.01f,
                  true,
                  60.0f,
                  {10, 10}},
        // On the ground, an AI aircraft or automatic management: idling, throttle closed, the
        // engine at the temperature of the air.
        StartCase{
            "ground_ai", Who::AI, 0, true, true, -1, 20, 0, 0.32f, 0.0f, true, 5.0f, {26, 13}},
        StartCase{"ground_player_automatic",
                  Who::PLAYER,
                  0,
                  false,
                  false,
                  -1,
                  0,
                  0,
                  0.15f,
                  0.0f,
                  true,
                  5.0f,
                  {15, 7.5f}},
        StartCase{"ground_ghost_always_running",
                  Who::PLAYER_GHOST,
                  99999,
                  false,
                  true,
                  -1,
                  0,
                  0,
                  0.32f,
                  1.0f,
                  true,
                  5.0f,
                  {26, 13}},
        // Manual management with ENGINE_ALWAYS_RUNNING: running at 32 %.
        StartCase{"ground_player_manual_running",
                  Who::PLAYER,
                  0,
                  true,
                  true,
                  -1,
                  0,
                  0,
                  0.32f,
                  1.0f,
                  true,
                  33.0f,
                  {26, 13}},
        // Otherwise stopped.
        StartCase{"ground_player_manual_stopped",
                  Who::PLAYER,
                  0,
                  true,
                  false,
                  -1,
                  60,
                  0,
                  0.0f,
                  1.0f,
                  false,
                  33.0f,
                  {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Stores ----

struct StoreCase {
  SLong rounds, mass, useRounds, useMass, leftRounds, leftMass;
};
class ExpendStoreTest : public ::testing::TestWithParam<StoreCase> {};

// Rounds and mass are passed by reference and reduced in place, so the test works on copies of the
// case's values. No aircraft is needed, hence the plain test class.
TEST_P(ExpendStoreTest, NeitherRoundsNorMassGoBelowNought) {
  const StoreCase& c = GetParam();
  SLong rounds = c.rounds, mass = c.mass;
  ExpendStore(rounds, mass, c.useRounds, c.useMass);
  EXPECT_EQ(rounds, c.leftRounds);
  EXPECT_EQ(mass, c.leftMass);
}

// Asking for more than is left empties the store: 10 rounds less 30 gives 0, not -20. Using
// exactly what is left and drawing on an empty store also end at 0.
INSTANTIATE_TEST_SUITE_P(Cases, ExpendStoreTest,
                         ::testing::Values(StoreCase{100, 5000, 30, 1500, 70, 3500},
                                           StoreCase{10, 500, 30, 1500, 0, 0},
                                           StoreCase{0, 0, 1, 1, 0, 0},
                                           StoreCase{10, 500, 10, 500, 0, 0}));

}  // namespace
