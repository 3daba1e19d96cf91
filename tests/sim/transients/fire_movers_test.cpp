// The explosion, fire and smoke movers: when each ends (life plus one tick) and what it leaves,
// ground tests on alternate ticks, the smoke sources of a damaged aircraft and the viewer, the
// stages of a delayed explosion, the fire smoke's drag, the fuel fire's flame pacing, the
// thinning of sparks and pieces at a low frame rate and the engine start's exhaust puffs.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/weapons/collisions.h"
#include "sim/damage/death_sequences.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/fire_movers.h"
#include "sim/transients/move_trans_item.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace fire_movers;

// The fake shape hooks answer this number with an animated header and the full aircraft animation
// size. Any other number, kPlainShape included, gets the plain header and a block of kBlockSize.
constexpr ShapeNum kAircraftShape = 100;
constexpr ShapeNum kPlainShape = 300;
constexpr SLong kBlockSize = 32;

// The meeting point of fakes and tests: a test sets ground, playback, exhausts, tanks, viewer and
// frameRate for the hooks to read, and the hooks fill looped, samples, stopped and booked for the
// test to check.
struct Seen {
  SLong ground = 0;
  bool playback = false;
  std::vector<SLong> looped;
  std::vector<SLong> samples;
  std::vector<SLong> stopped;
  std::vector<item*> booked;
  // Exhausts of the fake shape: point and side.
  std::vector<std::pair<Coords3D, SLong>> exhausts;
  std::vector<Coords3D> tanks;
  // What the views tell the transient walk each tick.
  const Coords3D* viewer = nullptr;
  SWord frameRate = 25;
};

// The hooks are lambdas without captures, so they cannot hold a fixture pointer and reach the
// shared state through this function instead.
Seen& S() {
  static Seen seen;
  return seen;
}

void InstallFakes() {
  // Clears what an earlier test recorded. It also sets viewer back to null, so the fixture has to
  // set its viewer after this call.
  S() = Seen{};
  LandscapeHooks land;
  land.groundLevelAt = [](const Coords3D&) { return S().ground; };
  land.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
    surface = 0;
    return S().ground;
  };
  SetLandscapeHooks(land);

  Engine3dHooks engine;
  // The headers are static because the hook hands out pointers that must stay valid after it
  // returns.
  engine.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
    static const ShapeHeader plain = [] {
      ShapeHeader h;
      h.size = 20;
      h.halfX = 10;
      h.halfZ = 10;
      return h;
    }();
    static const ShapeHeader aircraft = [] {
      ShapeHeader h;
      h.AnimType = 1;
      h.size = 40;
      return h;
    }();
    return shape == kAircraftShape ? &aircraft : &plain;
  };
  engine.shapeAnimSize = [](ShapeNum shape) {
    return shape == kAircraftShape ? SLong{aircraft_anim::AIRCRAFT_ANIM_SIZE} : kBlockSize;
  };
  // An n outside the list returns false and leaves the outputs alone, so an empty list stands for
  // an aircraft without exhausts. The fuel tank hook below works the same way.
  engine.exhaustLauncher = [](item*, SLong n, Coords3D& point, SLong& side) {
    if (n < 0 || n >= static_cast<SLong>(S().exhausts.size())) return false;
    point = S().exhausts[static_cast<size_t>(n)].first;
    side = S().exhausts[static_cast<size_t>(n)].second;
    return true;
  };
  engine.fuelLauncherPoint = [](item*, SLong n, Coords3D& point) {
    if (n < 0 || n >= static_cast<SLong>(S().tanks.size())) return false;
    point = S().tanks[static_cast<size_t>(n)];
    return true;
  };
  SetEngine3dHooks(engine);

  SoundHooks sound;
  sound.playLooped = [](SLong sample, item*, SLong) { S().looped.push_back(sample); };
  sound.playItemSample = [](SLong sample, item*, SLong) { S().samples.push_back(sample); };
  sound.stopItemSample = [](SLong sample, item*) { S().stopped.push_back(sample); };
  SetSoundHooks(sound);

  NetHooks net;
  // Read at the time of the call, so a test can switch playback on after SetUp has installed the
  // hooks.
  net.isPlayback = [] { return S().playback; };
  SetNetHooks(net);

  ViewsHooks views;
  views.viewerPosition = []() { return S().viewer; };
  views.frameRate = [] { return S().frameRate; };
  SetViewsHooks(views);

  CampaignHooks campaign;
  campaign.bookDestroyed = [](item* it, item*) { S().booked.push_back(it); };
  SetCampaignHooks(campaign);
}

class FireMoversTest : public ::testing::Test {
 protected:
  // InstallFakes must come first, since it wipes the viewer pointer set below. The aircraft starts
  // with movecode 3, which the movers take as in play; tests change it to 9 to take it out. The
  // viewer starts at the aircraft, inside every range.
  void SetUp() override {
    InstallFakes();
    Transient_Manager.SetWalkWorld(&world);
    S().viewer = &viewer;
    aircraft.shape = kAircraftShape;
    aircraft.World = Coords3D{0, 50000, 0};
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    aircraft.SetMoveCode(3);
    viewer = aircraft.World;
  }
  // The manager is global while the world and the aircraft belong to the fixture, so its state is
  // reset before the next test builds new ones.
  void TearDown() override { transient_manager::ResetForTests(); }

  // Builds a transient at the aircraft's position and puts it on the list and in the world. Fields
  // that differ per mover (phase, pitch, roll, delay) are set by the test afterwards, before the
  // first Tick. A life of 0 makes the first tick the expiry tick.
  TransientItem* Make(UByte code, SLong life, item* launcher = nullptr, item* partner = nullptr) {
    auto* t = new TransientItem;
    t->launcher = launcher;
    t->partner = partner;
    t->shape = kPlainShape;
    t->SetMoveCode(code);
    t->timer = life;
    t->World = aircraft.World;
    t->Anim = AnimDataPtr::Allocate(kBlockSize);
    Transient_Manager.AddToTransientList(t);
    Transient_Manager.AddTransientToWorld(t, &world);
    return t;
  }

  // One move cycle, which takes 4 cs off a timer: a life of 40 reaches 0 after 10 ticks and the
  // transient ends in the 11th. The tick counts in these tests follow from this.
  void Tick() { Transient_Manager.MoveAllTransients(world); }

  // Live transients launched since `before` (those the list holds in front of it).
  std::vector<TransientItem*> LaunchedBefore(const TransientItem* before) const {
    std::vector<TransientItem*> out;
    // New transients join at the front, so the walk from the head to the old head meets the newest
    // first. Take the old head just before the ticks of interest; a null marker gives the whole
    // list.
    for (TransientItem* t = Transient_Manager.Head(); t != nullptr && t != before;
         t = t->nexttrans) {
      // A transient that was launched and has already ended since the marker is left out, so the
      // counts are of survivors.
      if (!t->IsDead()) out.push_back(t);
    }
    return out;
  }

  // Shape alone is not enough: SMKBIG, for one, is sent up as MOBILE_MOVSMK by a burning object
  // and as MOBILE_FIRESMOKE by a fuel fire.
  static SLong CountShape(const std::vector<TransientItem*>& items, ShapeNum shape, UByte code) {
    return static_cast<SLong>(std::count_if(items.begin(), items.end(), [&](TransientItem* t) {
      return t->shape == shape && t->MoveCode() == code;
    }));
  }

  World world;
  AirStruc aircraft;
  // The views hook holds a pointer to this member, so changing it in a test moves the viewer at
  // once.
  Coords3D viewer;
};

// ---- Ends ----

struct EndCase {
  UByte code;
  ShapeNum leaves;  // a shape launched in the end tick; 0 none
  UByte leavesCode;
};
// GoogleTest finds this by argument-dependent lookup and prints the mover's name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << MobileCodeName(c.code);
}

class FireMoverEndTest : public FireMoversTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FireMoverEndTest, LivesItsLifePlusOneTickThenLeavesItsEffect) {
  const EndCase c = GetParam();
  constexpr SLong kLife = 40;
  TransientItem* t = Make(c.code, kLife, &aircraft, &aircraft);
  if (c.code == MOBILE_NAPALM || c.code == MOBILE_BURNIT) t->pitch = static_cast<Angles>(200);
  // A delayed explosion in its second life (its first expiry near the viewer lives on).
  if (c.code == MOBILE_DELEXP) t->phase = DELEXP_SECOND_LIFE;
  if (c.code == MOBILE_AMMODEATH) {
    // This mover does not use pitch and roll as angles here: they carry shape numbers. The one in
    // roll is the shape of the pieces, which is why the case expects DEB5 to be left.
    t->pitch = static_cast<Angles>(kPlainShape);
    t->roll = static_cast<Angles>(launch_shapes::DEB5);
  }
  for (int tick = 0; tick < kLife / 4; ++tick) {
    Tick();
    ASSERT_FALSE(t->IsDead()) << "tick " << tick;
  }
  // The timer is at 0 but the transient still lives. The head is taken only now, so that flames or
  // sparks sent up during its life are not mistaken for what the last tick leaves.
  EXPECT_EQ(t->timer, 0);
  TransientItem* head = Transient_Manager.Head();
  Tick();
  EXPECT_TRUE(t->IsDead());
  // A case with 0 checks only the time of the end; it does not claim that nothing is launched.
  // Others need at least one match, as the number may be random.
  if (c.leaves != 0) {
    EXPECT_GE(CountShape(LaunchedBefore(head), c.leaves, c.leavesCode), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Movers, FireMoverEndTest,
    ::testing::Values(EndCase{MOBILE_BURNIT, launch_shapes::CLLFIR, MOBILE_STATIONARY},
                      EndCase{MOBILE_GROUNDEXP, 0, 0}, EndCase{MOBILE_FIRE, 0, 0},
                      EndCase{MOBILE_DELEXP, 0, 0}, EndCase{MOBILE_RICOCHET, 0, 0},
                      EndCase{MOBILE_BIGEXP, 0, 0}, EndCase{MOBILE_MOVSMK, 0, 0},
                      EndCase{MOBILE_STATIONARY, 0, 0},
                      EndCase{MOBILE_PUFFTRAVEL, launch_shapes::BFLAK, MOBILE_FLAK},
                      EndCase{MOBILE_AMMODEATH, launch_shapes::DEB5, MOBILE_DEBRIS},
                      EndCase{MOBILE_TIMEREXPLOSION, launch_shapes::SMOKE, MOBILE_STATIONARY},
                      EndCase{MOBILE_NAPALM, launch_shapes::NAPBLB, MOBILE_BURNIT},
                      EndCase{MOBILE_FUELFIRE, 0, 0}, EndCase{MOBILE_FIRESMOKE, 0, 0},
                      EndCase{MOBILE_ENGINESTART, 0, 0}));

// The fakes keep no count of ground tests, so the looped burning sample is counted in their place:
// ten ticks must give five. A life of 40 keeps the expiry tick out of the run.
TEST_F(FireMoversTest, BurningObjectTestsTheGroundOnAlternateTicks) {
  Make(MOBILE_BURNIT, 40);
  for (int tick = 0; tick < 10; ++tick) Tick();
  EXPECT_EQ(std::count(S().looped.begin(), S().looped.end(), BURNIT_SAMPLE), 5);
}

TEST_F(FireMoversTest, BurningObjectSendsUpFlamesPacedByHowMuchHasBurnt) {
  S().ground = 1000;
  for (bool burning : {true, false}) {
    // A napalm fire: strength 240 in the low byte, the first flame after 50 cs.
    TransientItem* t = Make(MOBILE_BURNIT, 240);
    // Two values packed in one word: 13040 = 50 x 256 + 240, the countdown in the high byte and
    // the strength in the low byte.
    t->phase = 13040;
    if (burning) {
      // This status bit decides whether a flame is sent up. The countdown is reloaded either way,
      // as the check on phase at the end of the loop shows.
      t->Status.flags |= 4;
    } else {
      t->Status.flags &= ~4;
    }
    TransientItem* head = Transient_Manager.Head();
    // Twelve ticks make 48 cs, still short of the 50 cs countdown.
    for (int tick = 0; tick < 12; ++tick) Tick();
    EXPECT_EQ(CountShape(LaunchedBefore(head), SMKBIG, MOBILE_MOVSMK), 0);
    Tick();  // 52 cs: the countdown has run out
    const auto left = LaunchedBefore(head);
    if (burning) {
      ASSERT_EQ(CountShape(left, SMKBIG, MOBILE_MOVSMK), 1);
      const auto flame = std::find_if(left.begin(), left.end(),
                                      [](TransientItem* f) { return f->shape == SMKBIG; });
      // The height comes from the ground level of 1000 plus 250, not from the fire's own height of
      // 50000.
      EXPECT_EQ((*flame)->World.Y, 1000 + 250);
      EXPECT_EQ((*flame)->vel_y, 50000);
    } else {
      EXPECT_EQ(CountShape(left, SMKBIG, MOBILE_MOVSMK), 0);
    }
    // 52 of 240 burnt: the next flame after 40 - 40 x 52 / 240 = 32 cs; the strength stays.
    EXPECT_EQ(t->phase, (32 << 8) | 240);
    // Without this the first fire would burn on through the second pass, and its flames would be
    // counted there.
    Transient_Manager.KillTransient(t, false);
  }
}

TEST_F(FireMoversTest, BurntOutFiresNeedTheViewerNearAndAScorchNeedsAPartner) {
  TransientItem* t = Make(MOBILE_BURNIT, 0, nullptr, &aircraft);
  // Exactly BLAST_RANGE away already counts as too far, so the end fire is left out while the
  // scorch still appears.
  viewer.X += BLAST_RANGE;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  const auto left = LaunchedBefore(head);
  EXPECT_EQ(CountShape(left, launch_shapes::CLLFIR, MOBILE_STATIONARY), 0);
  EXPECT_EQ(CountShape(left, SCORCH, MOBILE_STATIONARY), 1);
  EXPECT_TRUE(t->IsDead());
}

TEST_F(FireMoversTest, NapalmBlobKeepsTheSpentMarkAndTheFireSize) {
  // With a life of 0 the blob ends in the first tick. The values set below are ones the new fire
  // must take over: dead time, pitch and hdg.
  TransientItem* t = Make(MOBILE_NAPALM, 0, &aircraft, &aircraft);
  t->SetDeadTime(1);
  t->pitch = static_cast<Angles>(130);
  t->hdg = static_cast<Angles>(0x2000);
  S().ground = 5000;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  const auto left = LaunchedBefore(head);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->World.Y, 5000);
  EXPECT_EQ(left[0]->Status.deadtime, 1);
  EXPECT_EQ(left[0]->pitch, 130);
  EXPECT_EQ(left[0]->hdg, 0x2000);
  // The same packed start as in the flame test: 50 cs to the first flame, strength 240.
  EXPECT_EQ(left[0]->phase, 13040);
  EXPECT_EQ(left[0]->partner, &aircraft);
}

TEST_F(FireMoversTest, FireRidesOnItsPartnerAtTheOffset) {
  TransientItem* t = Make(MOBILE_FIRE, 100, nullptr, &aircraft);
  // For this mover hdg, pitch and roll are the X, Y and Z offsets from the partner. X becomes 1000
  // - 30 = 970, so the value has to be read back as signed.
  t->hdg = static_cast<Angles>(-30);
  t->pitch = static_cast<Angles>(50);
  t->roll = static_cast<Angles>(20);
  // The aircraft moves after the fire was made, so the expected position can only come from
  // reading the partner during the tick.
  aircraft.World = Coords3D{1000, 2000, 3000};
  Tick();
  EXPECT_EQ(t->World.X, 970);
  EXPECT_EQ(t->World.Y, 2050);
  EXPECT_EQ(t->World.Z, 3020);
  EXPECT_EQ(S().looped.back(), GROUNDEXP_SAMPLE);
}

// ---- Smoke puffs ----

TEST_F(FireMoversTest, SmokePuffHandsOverToItsFollowUpOnceOldEnough) {
  constexpr SLong kLife = 100;
  TransientItem* t = Make(MOBILE_MOVSMK, kLife);
  // Roll holds the starting life, from which the age follows; pitch holds the shape of the
  // follow-up puff and phase the age of 20 cs that must be passed.
  t->roll = static_cast<Angles>(kLife);
  t->pitch = static_cast<Angles>(kPlainShape);
  t->phase = 20;
  TransientItem* head = Transient_Manager.Head();
  // Checked on ticks whose timer has bits 1-2 clear (96, 88, 80, 72): at 20 cs old it is not
  // yet past its hand-over age, at 28 cs it is.
  for (int tick = 0; tick < 7; ++tick) Tick();
  EXPECT_TRUE(LaunchedBefore(head).empty());
  // The check uses the timer as it stands before the tick's 4 cs come off. Seven ticks leave 72,
  // so the eighth is the first to see an age of 28.
  EXPECT_EQ(t->timer, kLife - 28);
  Tick();
  const auto left = LaunchedBefore(head);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->shape, kPlainShape);
  EXPECT_EQ(left[0]->MoveCode(), MOBILE_MOVSMK);
  EXPECT_EQ(left[0]->timer, 800);
  // The follow-up starts with both fields cleared: it carries no shape for a further hand-over.
  EXPECT_EQ(left[0]->pitch, ANGLES_0Deg);
  EXPECT_EQ(left[0]->roll, ANGLES_0Deg);
  // The old puff is cut short from 72 to 0 and so ends in the next tick, not when its life would
  // have run out.
  EXPECT_EQ(t->timer, 0);
  Tick();
  EXPECT_TRUE(t->IsDead());
}

TEST_F(FireMoversTest, SmokePuffRisesSlowerOnAlternateChecksAndDragsAcross) {
  TransientItem* t = Make(MOBILE_MOVSMK, 100);
  // Chosen to pass one check and fail the next: 18 is above 4 x 4 = 16, and after 2000 comes off
  // the value is exactly 16.
  t->vel_y = 18000;
  t->vel_x = 409600;
  // Timer 100: bit 2 set, no rise check; the drag takes dt/4096 of vel_x every tick.
  Tick();
  EXPECT_EQ(t->vel_y, 18000);
  EXPECT_EQ(t->vel_x, 409200);
  // Timer 96: 18 > 4 x dt, so 500 x dt off.
  Tick();
  EXPECT_EQ(t->vel_y, 16000);
  // At 16 (not above 4 x dt) the rise stays.
  Tick();
  // At 92 bit 2 is set and nothing is checked; this tick, at 88, does check and finds 16 against
  // 16.
  Tick();
  EXPECT_EQ(t->vel_y, 16000);
}

// ---- Smoke sources of a damaged aircraft ----

TEST_F(FireMoversTest, SmokeSourceShedsOnlyWhileItsAircraftIsActiveAndNearTheViewer) {
  TransientItem* t = Make(MOBILE_RICOCHET, 0, &aircraft, &aircraft);
  // A smoke source uses its timer as the pause before the next puff. With this delay value it goes
  // on shedding; a real delay counts down and ends it, as the next test shows.
  t->delay = TRANSIENT_NO_DELAY;
  t->phase = kPlainShape;
  t->pitch = static_cast<Angles>(200);
  // Near: a puff, and a pause before the next.
  viewer.X = aircraft.World.X + SOURCE_RANGE - 1;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  EXPECT_EQ(CountShape(LaunchedBefore(head), kPlainShape, MOBILE_STATIONARY), 1);
  EXPECT_FALSE(t->IsDead());
  // At 100000 and beyond it waits: no puff, not ended.
  t->timer = 0;
  // The limit itself is outside: one unit less, above, still gave a puff.
  viewer.X = aircraft.World.X + SOURCE_RANGE;
  head = Transient_Manager.Head();
  for (int tick = 0; tick < 5; ++tick) Tick();
  EXPECT_TRUE(LaunchedBefore(head).empty());
  EXPECT_FALSE(t->IsDead());
  // Near again: it sheds again.
  viewer.X = aircraft.World.X;
  Tick();
  EXPECT_FALSE(LaunchedBefore(head).empty());
  // The aircraft leaves play: the source ends without another puff.
  aircraft.SetMoveCode(9);
  head = Transient_Manager.Head();
  // Forty ticks are 160 cs, more than the longest pause of 149 cs, so the source is sure to come
  // to its next turn. The loop stops at its death.
  for (int tick = 0; tick < 40 && !t->IsDead(); ++tick) Tick();
  EXPECT_TRUE(t->IsDead());
  EXPECT_TRUE(LaunchedBefore(head).empty());
}

TEST_F(FireMoversTest, SmokeSourceWithItsDelayRunOutEnds) {
  TransientItem* t = Make(MOBILE_RICOCHET, 8, &aircraft, &aircraft);
  // Two ticks bring 8 to 0, and the third ends the source.
  t->delay = 8;
  t->phase = kPlainShape;
  Tick();
  Tick();
  EXPECT_EQ(t->delay, 0);
  Tick();
  EXPECT_TRUE(t->IsDead());
}

TEST_F(FireMoversTest, SmokeSourcePaceFollowsTheAircraftsSpeed) {
  TransientItem* t = Make(MOBILE_RICOCHET, 0, &aircraft, &aircraft);
  t->delay = TRANSIENT_NO_DELAY;
  t->phase = kPlainShape;
  // Faster than 447 m/s: the pause is a plain r(30).
  aircraft.vel_ = 500000000;
  for (int n = 0; n < 20; ++n) {
    // Forces a new puff and so a new random pause in each round; what is left in the timer after
    // the tick is that pause.
    t->timer = 0;
    Tick();
    EXPECT_LT(t->timer, 30);
  }
  // Standing still: 50-149 cs.
  aircraft.vel_ = 0;
  for (int n = 0; n < 20; ++n) {
    t->timer = 0;
    Tick();
    EXPECT_GE(t->timer, 50);
    EXPECT_LT(t->timer, 150);
  }
}

// ---- Delayed explosions ----

TEST_F(FireMoversTest, FirstBlastStageLaunchesTheHitTestStage) {
  TransientItem* t = Make(MOBILE_DELEXP, 0, &aircraft, &aircraft);
  t->phase = DELEXP_FIRST_BLAST;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  EXPECT_TRUE(t->IsDead());
  const auto left = LaunchedBefore(head);
  // The new stage is still alive although its life is 0, so it was not moved in the tick that made
  // it. It does its work in the following tick.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->shape, EXPFST);
  EXPECT_EQ(left[0]->MoveCode(), MOBILE_DELEXP);
  EXPECT_EQ(left[0]->phase, DELEXP_HIT_TEST);
  EXPECT_EQ(left[0]->partner, &aircraft);
  EXPECT_EQ(left[0]->timer, 0);
}

TEST_F(FireMoversTest, HitTestStageTestsItsPartnerAndEnds) {
  TransientItem* t = Make(MOBILE_DELEXP, 0, &aircraft, &aircraft);
  t->phase = DELEXP_HIT_TEST;
  Tick();
  // The collision state keeps the last hitter, which proves that the stage ran its hit test.
  EXPECT_EQ(collisions::State().hitter, t);
  EXPECT_TRUE(t->IsDead());
}

TEST_F(FireMoversTest, DestroyStageBooksTheDestructionAndBlowsTheAircraftUp) {
  TransientItem* t = Make(MOBILE_DELEXP, 0, &aircraft, &aircraft);
  t->phase = DELEXP_DESTROY;
  // Speeds other than 0, so that the stop below can be seen.
  aircraft.vel_x = 1000;
  aircraft.vel_ = 2000000;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  ASSERT_EQ(S().booked.size(), 1u);
  EXPECT_EQ(S().booked[0], &aircraft);
  EXPECT_EQ(aircraft.vel_x, 0);
  EXPECT_EQ(aircraft.vel_, 0);
  // ExplodeAircraft marks the aircraft destroyed and hidden.
  EXPECT_EQ(*aircraft.Anim.At(0) & 0x70, 0x70);
  EXPECT_EQ(CountShape(LaunchedBefore(head), launch_shapes::SHCKWV, MOBILE_FUELFIRE), 1);
  EXPECT_TRUE(t->IsDead());
}

// A crash landing leaves a dead wreck parked in the world (its death switch has run); the
// delayed explosion of the crash still ends in the wreck's fuel fire.
TEST_F(FireMoversTest, ACrashLandedWreckGetsItsFuelFire) {
  S().tanks = {Coords3D{0, 50000, 100}};
  ASSERT_EQ(SetDeathMovecode(aircraft, AUTO_NOPPILOT), 1);
  // The point of the test: the fuel fire must start even though the aircraft is already marked
  // dead.
  ASSERT_NE(aircraft.Status.deaded, 0);
  TransientItem* head = Transient_Manager.Head();
  ASSERT_EQ(LaunchFakeDelayedExplosion(&aircraft, world), 1);
  // Its life is 150 to 299 cs.
  for (int tick = 0; tick < 80; ++tick) Tick();
  const std::vector<TransientItem*> made = LaunchedBefore(head);
  ASSERT_EQ(CountShape(made, launch_shapes::SHCKWV, MOBILE_FUELFIRE), 1);
  // The looped sample is started once for the whole fire, not again in each tick.
  EXPECT_EQ(std::count(S().looped.begin(), S().looped.end(), FUELFIRE_SAMPLE), 1);
}

// The leak burns only at an active item: not at a killed transient, nor at an item whose
// movecode says it has left the battle (9).
TEST_F(FireMoversTest, AFuelLeakNeedsAnActiveItem) {
  EXPECT_NE(LaunchFuelLeak(&aircraft, world, aircraft.World), nullptr);
  aircraft.SetMoveCode(9);
  EXPECT_EQ(LaunchFuelLeak(&aircraft, world, aircraft.World), nullptr);
  // Here the transient itself is dead, whatever movecode it still carries. The plain item below
  // has not been given a movecode at all.
  TransientItem* wreck = Make(MOBILE_DEADAC, 100, &aircraft);
  Transient_Manager.KillTransient(wreck, false);
  EXPECT_EQ(LaunchFuelLeak(wreck, world, wreck->World), nullptr);
  item fixed;
  EXPECT_EQ(LaunchFuelLeak(&fixed, world, fixed.World), nullptr);
  EXPECT_EQ(LaunchFuelLeak(nullptr, world, aircraft.World), nullptr);
}

TEST_F(FireMoversTest, DestroyStageInPlaybackOnlyShowsTheBlast) {
  S().playback = true;
  TransientItem* t = Make(MOBILE_DELEXP, 0, &aircraft, &aircraft);
  t->phase = DELEXP_DESTROY;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  EXPECT_TRUE(S().booked.empty());
  // These bits are the ones ExplodeAircraft sets in the live case; in playback they must stay
  // clear while the fireball is still launched.
  EXPECT_EQ(*aircraft.Anim.At(0) & 0x70, 0);
  EXPECT_GE(CountShape(LaunchedBefore(head), launch_shapes::FIREB, MOBILE_DEBRIS), 1);
}

TEST_F(FireMoversTest, FirstExpiryNearTheViewerBangsAndLivesOnOnce) {
  TransientItem* t = Make(MOBILE_DELEXP, 0, &aircraft, &aircraft);
  *t->Anim.At(0) = 0x40;
  Tick();
  EXPECT_FALSE(t->IsDead());
  EXPECT_EQ(t->phase, DELEXP_SECOND_LIFE);
  // The second life is 100 cs: 25 ticks to reach 0 and one more to end, with no third life.
  EXPECT_EQ(t->timer, 100);
  EXPECT_EQ(*t->Anim.At(0) & 0x40, 0);
  ASSERT_EQ(S().samples.size(), 1u);
  EXPECT_GE(S().samples[0], DELEXP_SAMPLE);
  EXPECT_LT(S().samples[0], DELEXP_SAMPLE + 5);
  for (int tick = 0; tick < 25; ++tick) Tick();
  EXPECT_FALSE(t->IsDead());
  Tick();
  EXPECT_TRUE(t->IsDead());
}

TEST_F(FireMoversTest, DelayedExplosionOfAnItemThatLeavesPlayEndsQuietly) {
  TransientItem* t = Make(MOBILE_DELEXP, 200, &aircraft, &aircraft);
  t->phase = DELEXP_DESTROY;
  aircraft.World.X += 500;
  Tick();
  EXPECT_EQ(t->World.X, aircraft.World.X);
  aircraft.SetMoveCode(9);
  Tick();
  EXPECT_EQ(t->timer, 0);
  // The destroy stage is overwritten, so the end tick neither books a loss nor plays a bang.
  EXPECT_EQ(t->phase, DELEXP_SECOND_LIFE);
  Tick();
  EXPECT_TRUE(t->IsDead());
  EXPECT_TRUE(S().booked.empty());
  EXPECT_TRUE(S().samples.empty());
}

// ---- Fire smoke ----

TEST_F(FireMoversTest, FireSmokeSlowsByTheSquareOfItsSpeedWithoutGravity) {
  TransientItem* t = Make(MOBILE_FIRESMOKE, 100);
  t->World = Coords3D{0, 50000, 0};
  t->vel_x = 1000000;
  t->vel_y = -500000;
  t->vel_z = 12345;
  Tick();
  // 4 x 10^-8 of the square off each component, towards 0; nothing added downwards.
  EXPECT_EQ(t->vel_x, 960000);
  EXPECT_EQ(t->vel_y, -490000);
  EXPECT_EQ(t->vel_z, 12339);  // 12345 - 6.096, rounded
  // The move uses the speed after drag: 960000 x 4 / 10000 = 384. The old speed would have given
  // 400.
  EXPECT_EQ(t->World.X, 384);
  EXPECT_EQ(t->World.Y, 50000 - 196);
  EXPECT_EQ(t->World.Z, 5);  // 4.9356 rounded
  EXPECT_EQ(t->timer, 96);
}

// ---- Fuel fires ----

TEST(FuelFirePace, BoundGrowsWithTheSquaredDistance) {
  // The argument is already squared: 1e10 is a distance of 100000. The bound is 10 plus 75 for
  // each 1e10, cut to a whole number (2.5e9 gives 28.75, so 28) and held at 0xffff.
  EXPECT_EQ(FuelFirePaceBound(0), 10);
  EXPECT_EQ(FuelFirePaceBound(2.5e9), 28);
  EXPECT_EQ(FuelFirePaceBound(1e10), 85);
  EXPECT_EQ(FuelFirePaceBound(4e10), 310);
  EXPECT_EQ(FuelFirePaceBound(1e30), 0xffff);
}

TEST_F(FireMoversTest, FuelFireSendsFlamesFromItsTankPacedByTheViewersDistance) {
  S().tanks = {Coords3D{10, 50010, 20}, Coords3D{-10, 50010, 20}};
  TransientItem* t = Make(MOBILE_FUELFIRE, 0, &aircraft);
  t->delay = TRANSIENT_NO_DELAY;
  t->pitch = static_cast<Angles>(300);
  // Roll picks the tank: number 1 is the second in the list, hence the flames at X -10. Pitch
  // bounds the random life of each flame.
  t->roll = static_cast<Angles>(1);
  SLong nearMax = 0;
  for (int n = 0; n < 20; ++n) {
    t->timer = 0;
    TransientItem* head = Transient_Manager.Head();
    Tick();
    const auto left = LaunchedBefore(head);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->shape, SMKBIG);
    EXPECT_EQ(left[0]->MoveCode(), MOBILE_FIRESMOKE);
    EXPECT_EQ(left[0]->World.X, -10);
    EXPECT_LT(left[0]->timer, 300);
    nearMax = std::max(nearMax, t->timer);
  }
  EXPECT_LT(nearMax, 10);
  // Beyond 100000 no flames, and longer pauses; the fire goes on.
  viewer.X += 2 * SOURCE_RANGE;
  SLong farMax = 0;
  for (int n = 0; n < 20; ++n) {
    t->timer = 0;
    TransientItem* head = Transient_Manager.Head();
    Tick();
    EXPECT_TRUE(LaunchedBefore(head).empty());
    EXPECT_LT(t->timer, 310);
    farMax = std::max(farMax, t->timer);
  }
  // Twice the range squared is 4e10, which gives a bound of 310. Twenty draws that all stay under
  // 85, the bound at the range itself, are practically impossible.
  EXPECT_GE(farMax, 85);
  EXPECT_FALSE(t->IsDead());
}

TEST_F(FireMoversTest, FuelFireOfAnInactiveLauncherStopsItsSoundAndEnds) {
  TransientItem* t = Make(MOBILE_FUELFIRE, 100, &aircraft);
  t->delay = TRANSIENT_NO_DELAY;
  aircraft.SetMoveCode(9);
  Tick();
  // The first tick without an active launcher stops the sound and clears timer and delay; the end
  // itself follows one tick later.
  EXPECT_EQ(t->timer, 0);
  EXPECT_EQ(t->delay, 0);
  EXPECT_EQ(std::count(S().stopped.begin(), S().stopped.end(), FUELFIRE_SAMPLE), 1);
  // Near the ground the last of it is a fire on the launcher.
  S().ground = aircraft.World.Y - 500;
  TransientItem* head = Transient_Manager.Head();
  Tick();
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(CountShape(LaunchedBefore(head), launch_shapes::FIRE, MOBILE_GROUNDEXP), 1);
}

// ---- Frame rate ----

TEST_F(FireMoversTest, AmmunitionSparksStopBelowTenFramesPerSecond) {
  Make(MOBILE_AMMODEATH, 100, &aircraft);
  TransientItem* head = Transient_Manager.Head();
  Tick();
  EXPECT_EQ(CountShape(LaunchedBefore(head), launch_shapes::SPARKY, MOBILE_DEBRIS), 1);
  EXPECT_GE(S().samples.back(), AMMO_SPARK_SAMPLE);
  EXPECT_LT(S().samples.back(), AMMO_SPARK_SAMPLE + 4);
  S().frameRate = 9;
  head = Transient_Manager.Head();
  Tick();
  EXPECT_TRUE(LaunchedBefore(head).empty());
}

TEST_F(FireMoversTest, AmmunitionPiecesDropToOneBelowTenFramesPerSecond) {
  for (SWord rate : {SWord{25}, SWord{9}}) {
    S().frameRate = rate;
    // The number of pieces is random from 2 to 5 at a normal rate, so several rounds are run for
    // each frame rate.
    for (int n = 0; n < 8; ++n) {
      TransientItem* t = Make(MOBILE_AMMODEATH, 0, &aircraft);
      // Phase is the index of the lost part in the aircraft's animation data. The end sets 0x30 in
      // that byte at either frame rate.
      t->phase = aircraft_anim::TAIL;
      t->pitch = static_cast<Angles>(kPlainShape);
      t->roll = static_cast<Angles>(launch_shapes::DEB5);
      TransientItem* head = Transient_Manager.Head();
      Tick();
      const SLong pieces = CountShape(LaunchedBefore(head), launch_shapes::DEB5, MOBILE_DEBRIS);
      if (rate < 10) {
        EXPECT_EQ(pieces, 1);
      } else {
        EXPECT_GE(pieces, 2);
        EXPECT_LE(pieces, 5);
      }
      EXPECT_EQ(*aircraft.Anim.At(aircraft_anim::TAIL) & 0x30, 0x30);
    }
  }
}

// ---- Engine start ----

TEST_F(FireMoversTest, EngineStartPuffsFromEachExhaustAfterItsWarmUp) {
  S().exhausts = {{Coords3D{-40, 50020, 190}, -1}, {Coords3D{40, 50020, 190}, 1}};
  TransientItem* t = Make(MOBILE_ENGINESTART, 100, &aircraft, &aircraft);
  TransientItem* head = Transient_Manager.Head();
  for (int tick = 0; tick < 7; ++tick) Tick();  // 28 cs
  EXPECT_TRUE(LaunchedBefore(head).empty());
  EXPECT_NE(*aircraft.Anim.At(0) & ENGINE_START_FLAG, 0);
  Tick();  // 32 cs
  const auto puffs = LaunchedBefore(head);
  ASSERT_EQ(puffs.size(), 2u);
  for (TransientItem* p : puffs) {
    EXPECT_EQ(p->shape, launch_shapes::SMKENG);
    EXPECT_EQ(p->MoveCode(), MOBILE_GANDF);
    EXPECT_EQ(p->timer, 50);
    // Read as signed, because a swing to the left is negative and would look like a large positive
    // angle otherwise.
    const SWord swing = static_cast<SWord>(p->hdg);
    if (p->World.X < 0) {
      EXPECT_LE(swing, 0);
    } else {
      EXPECT_GE(swing, 0);
    }
  }
  // The end comes in tick 26 of a 100 cs life. Eight have passed, so 18 more are enough and 30
  // leaves room.
  for (int tick = 0; tick < 30 && !t->IsDead(); ++tick) Tick();
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(*aircraft.Anim.At(0) & ENGINE_START_FLAG, 0);
}

}  // namespace
