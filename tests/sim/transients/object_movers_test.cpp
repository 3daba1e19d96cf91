// The falling and object movers: when each ends (its life plus one tick), the ground tests on
// alternate ticks, the light flak shell's two lives, the sinking wreck, the thug's two
// countdowns, the damage source's hit tests, and the landings of debris, bridge sections,
// balloons and flares. The shapes, ground and sounds are fakes installed through the hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/object_movers.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace object_movers;

constexpr ShapeNum kAircraftShape = 100;
constexpr ShapeNum kPlainShape = 600;
constexpr ShapeNum kBoxedShape = 601;  // a ground item whose boxes are walked
constexpr ShapeNum kBlastShape = launch_shapes::SHCKWV;
constexpr SLong kBlockSize = 32;
constexpr SLong kPlainSizeWord = 10;
// The boxed item's one box: its damage byte and half size.
constexpr SLong kBoxDamageByte = 3;
constexpr SLong kBoxHalf = 2000;

struct Seen {
  SLong ground = 0;
  SLong surface = 0;
  SLong groundQueries = 0;
  std::vector<SLong> effects;
  std::vector<SLong> samples;
  std::vector<SLong> once;
  // UpdateDamageState calls: (level, kind).
  std::vector<std::pair<SLong, SLong>> damage;
  // Hits offered to the group-shape damage (the items they fell on).
  std::vector<item*> groupHits;
  // The members of a group that a small thug burns: alive or destroyed.
  bool memberAlive = true;
};

Seen& S() {
  static Seen seen;
  return seen;
}

SLong AnimSize(ShapeNum shape) {
  if (shape == kAircraftShape) return aircraft_anim::AIRCRAFT_ANIM_SIZE;
  if (shape == kBlastShape) return 16;
  return kBlockSize;
}

const ShapeHeader* FakeShape(ShapeNum shape) {
  static const ShapeHeader plain = [] {
    ShapeHeader h;
    h.size = kPlainSizeWord;
    return h;
  }();
  static const ShapeHeader aircraft = [] {
    ShapeHeader h;
    h.AnimType = 1;
    return h;
  }();
  static const ShapeHeader blast = [] {
    ShapeHeader h;
    h.AnimType = DAMAGE_SOURCE_ANIM_TYPE;
    h.size = 10;
    h.collisionType = 5;
    return h;
  }();
  static const ShapeHeader boxed = [] {
    ShapeHeader h;
    h.size = 200;
    h.halfX = h.halfY = h.halfZ = 200;
    h.collisionSubType = 3;
    h.collisionType = 1;
    return h;
  }();
  if (shape == kAircraftShape) return &aircraft;
  if (shape == kBlastShape) return &blast;
  if (shape == kBoxedShape) return &boxed;
  return &plain;
}

void InstallFakes() {
  S() = Seen{};
  LandscapeHooks land;
  land.groundLevelAt = [](const Coords3D&) {
    ++S().groundQueries;
    return S().ground;
  };
  land.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
    ++S().groundQueries;
    surface = S().surface;
    return S().ground;
  };
  SetLandscapeHooks(land);

  Engine3dHooks engine;
  engine.getShapeData = &FakeShape;
  engine.shapeAnimSize = [](ShapeNum shape) { return AnimSize(shape); };
  engine.allocAnimData = [](item* it) {
    const SLong size = AnimSize(it->shape);
    it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
    return size;
  };
  // The damage is seen, not stored, so that every hit meets the same intact box.
  engine.updateDamageState = [](item*, item*, UByte*, SLong level, SLong kind, SLong) {
    S().damage.push_back({level, kind});
    return true;
  };
  // No fake shape is a group: each hit is seen, then damages the item as a single shape.
  engine.damageGroupAt = [](item* target, item*, const Coords3D&, SLong) {
    S().groupHits.push_back(target);
    return SLong{-1};
  };
  engine.collisionBoxes = [](item* target, CollisionBox* boxes, SLong max) {
    if (target->shape != kBoxedShape || max < 1) return SLong{0};
    boxes[0] = CollisionBox{};
    boxes[0].halfX = boxes[0].halfY = boxes[0].halfZ = kBoxHalf;
    boxes[0].damageByte = kBoxDamageByte;
    return SLong{1};
  };
  engine.findGroupMember = [](item* it, SLong partByte, GroupMemberInfo& member) {
    if (!S().memberAlive || it->Anim.IsNull() || partByte != 0) return false;
    member = GroupMemberInfo{it->Anim.At(0), it->shape, it->World, ANGLES_0Deg, 0, 0};
    return true;
  };
  SetEngine3dHooks(engine);

  SoundHooks sound;
  sound.playItemSample = [](SLong sample, item*, SLong) { S().samples.push_back(sample); };
  sound.playOnce3 = [](SLong sample, item*, SLong) { S().once.push_back(sample); };
  SetSoundHooks(sound);

  ViewsHooks views;
  views.startItemEffect = [](SLong effect, item*) {
    S().effects.push_back(effect);
    return SLong{0};
  };
  SetViewsHooks(views);
}

bool Saw(const std::vector<SLong>& v, SLong x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

class ObjectMoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakes();
    Transient_Manager.SetWalkWorld(&world);
    aircraft.shape = kAircraftShape;
    aircraft.World = Coords3D{0x520000, 300000, 0x530000};
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }
  void TearDown() override {
    transient_manager::ResetForTests();
    world_hooks::ResetForTests();
  }

  // A transient as its launch leaves it: on the list and in the world.
  TransientItem* Make(UByte code, SLong life, Coords3D at, ShapeNum shape = kPlainShape) {
    auto* t = new TransientItem;
    t->shape = shape;
    t->SetMoveCode(code);
    t->timer = life;
    t->World = at;
    t->Anim = AnimDataPtr::Allocate(static_cast<size_t>(AnimSize(shape)));
    Transient_Manager.AddToTransientList(t);
    Transient_Manager.AddTransientToWorld(t, &world);
    return t;
  }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) Transient_Manager.MoveAllTransients(world);
  }

  World world;
  AirStruc aircraft;
};

constexpr Coords3D kAloft{0x120000, 50000, 0x130000};

// ---- The common pattern ----

struct EndCase {
  UByte code;
  const char* name;
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class MoverEndTest : public ObjectMoversTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MoverEndTest, LivesItsLifePlusOneTick) {
  const EndCase c = GetParam();
  // A riding trail needs its aircraft with the flag, a damage display its aircraft's part.
  *aircraft.Anim.At(aircraft_anim::ANIM_HEAD) = 0x40;
  TransientItem* t = Make(c.code, 12, kAloft);
  t->partner = &aircraft;
  t->launcher = &aircraft;
  if (c.code == MOBILE_SCALEFIST) t->phase = 148;
  // 12 cs: three ticks of 4 count it down to 0; the fourth ends it.
  Tick(3);
  EXPECT_FALSE(t->IsDead());
  EXPECT_EQ(t->timer, 0);
  Tick();
  EXPECT_TRUE(t->IsDead());
}

INSTANTIATE_TEST_SUITE_P(
    Movers, MoverEndTest,
    ::testing::Values(EndCase{MOBILE_CRATER, "crater"}, EndCase{MOBILE_SMOKETRAIL, "smoketrail"},
                      EndCase{MOBILE_GANDF, "gandf"}, EndCase{MOBILE_DEBRIS, "debris"},
                      EndCase{MOBILE_BARAGE, "barage"}, EndCase{MOBILE_SINK, "sink"},
                      EndCase{MOBILE_BIRD, "bird"}, EndCase{MOBILE_MUSHROOM, "mushroom"},
                      EndCase{MOBILE_DODAMAGE, "dodamage"}, EndCase{MOBILE_THUG, "thug"},
                      EndCase{MOBILE_SMALLTHUG, "smallthug"},
                      EndCase{MOBILE_DEADBRIDGE, "deadbridge"},
                      EndCase{MOBILE_COLLAPSE, "collapse"}, EndCase{MOBILE_SCALEFIST, "scalefist"},
                      EndCase{MOBILE_FLARE, "flare"}, EndCase{MOBILE_DEADBALLOON, "deadballoon"}));

class GroundTestTickTest : public ObjectMoversTest,
                           public ::testing::WithParamInterface<EndCase> {};

TEST_P(GroundTestTickTest, AsksTheGroundOnAlternateTicksOnly) {
  TransientItem* t = Make(GetParam().code, 100, kAloft);
  // Timers 96, 92, ... 60: bit 2 is clear on every other one.
  Tick(10);
  EXPECT_EQ(S().groundQueries, 5);
  EXPECT_FALSE(t->IsDead());
  // Above 99999 the ground counts as 0 without a query.
  t->World.Y = 200000;
  Tick(4);
  EXPECT_EQ(S().groundQueries, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Movers, GroundTestTickTest,
    ::testing::Values(EndCase{MOBILE_PAC, "pac"}, EndCase{MOBILE_GANDF, "gandf"},
                      EndCase{MOBILE_DEBRIS, "debris"}, EndCase{MOBILE_BIRD, "bird"},
                      EndCase{MOBILE_MUSHROOM, "mushroom"},
                      EndCase{MOBILE_DEADBRIDGE, "deadbridge"},
                      EndCase{MOBILE_COLLAPSE, "collapse"}, EndCase{MOBILE_FLARE, "flare"},
                      EndCase{MOBILE_DEADBALLOON, "deadballoon"}));

// ---- The light flak shell ----

TEST_F(ObjectMoversTest, PacBurstsThenFallsForASecondLife) {
  TransientItem* t = Make(MOBILE_PAC, 8, Coords3D{0x120000, 200000, 0x130000});
  *t->Anim.At(0) = 0x30;
  t->pitch = static_cast<Angles>(3000);
  Tick(2);
  ASSERT_EQ(t->timer, 0);
  // The first life's end starts the second: no kill, the burst's look cleared.
  Tick();
  EXPECT_FALSE(t->IsDead());
  EXPECT_EQ(t->phase, PAC_SECOND_LIFE);
  EXPECT_EQ(t->timer, PAC_SECOND_LIFE_TIMER);
  EXPECT_EQ(t->pitch, ANGLES_0Deg);
  EXPECT_EQ(*t->Anim.At(0) & 0x30, 0);
  // Falling against drag 2000 it never reaches the ground in 10 s: 250 ticks count the life
  // down, the next one ends it.
  Tick(250);
  EXPECT_FALSE(t->IsDead());
  EXPECT_EQ(t->timer, 0);
  EXPECT_GT(t->World.Y, 100000);
  Tick();
  EXPECT_TRUE(t->IsDead());
}

TEST_F(ObjectMoversTest, PacAtTheGroundFlashesInItsFirstLifeAndRaisesDustInItsSecond) {
  S().ground = 60000;
  TransientItem* t = Make(MOBILE_PAC, 100, kAloft);
  Tick(1);
  EXPECT_TRUE(Saw(S().effects, EFFECT_SMALLFLASH));
  EXPECT_EQ(t->timer, 0);
  Tick(1);
  ASSERT_EQ(t->phase, PAC_SECOND_LIFE);
  // timer 1000 - 4 = 996 has bit 2 set; the test comes the tick after.
  Tick(2);
  EXPECT_TRUE(Saw(S().effects, EFFECT_DUSTRING));
  EXPECT_EQ(t->timer, 0);
  Tick(1);
  EXPECT_TRUE(t->IsDead());
}

// ---- The sinking wreck ----

TEST_F(ObjectMoversTest, SinkGoesDownByWholeUnitsAndTipsUpToItsLimit) {
  TransientItem* t = Make(MOBILE_SINK, 1000, kAloft);
  t->pitch = static_cast<Angles>(14400);
  Tick();
  // 4 x 4960 / 1000 = 19.84, taken as 19; 4 x 0x4000 / 400 = 163.84, taken as 163.
  EXPECT_EQ(t->World.Y, kAloft.Y - 19);
  EXPECT_EQ(t->pitch, 14563);
  Tick();
  EXPECT_EQ(t->World.Y, kAloft.Y - 38);
  EXPECT_EQ(t->pitch, 14563 + 163);
  // Past the limit it tips no further.
  Tick();
  EXPECT_EQ(t->pitch, 14563 + 163);
  // The bubbles spread over 16 x the shape's size word.
  EXPECT_TRUE(Saw(S().effects, EFFECT_BUBBLES));

  // A nose pointing down (negative pitch) tips up too.
  TransientItem* u = Make(MOBILE_SINK, 1000, kAloft);
  u->pitch = static_cast<Angles>(static_cast<UWord>(-100));
  Tick();
  EXPECT_EQ(u->pitch, 63);
}

// ---- The thug ----

namespace {
void PutWord(UByte* p, UWord v) {
  p[0] = static_cast<UByte>(v & 0xff);
  p[1] = static_cast<UByte>(v >> 8);
}
void PutLong(UByte* p, SLong v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>((static_cast<ULong>(v) >> (8 * i)) & 0xff);
}
UWord Word(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}
}  // namespace

TEST_F(ObjectMoversTest, ThugRunsBothCountdownsAndTakesEachStateInTurn) {
  TransientItem* t = Make(MOBILE_THUG, 40, kAloft);
  UByte* block = t->Anim.Data();
  // The first countdown carries its sign bit, which stays.
  PutWord(block + THUG_TIMES, 0x8000 | 28);
  PutWord(block + THUG_TIMES + 2, 20);
  PutLong(block + THUG_POSITIONS, 1000);
  PutLong(block + THUG_POSITIONS + 4, 2000);
  PutWord(block + THUG_STATES, 0x0011);
  PutWord(block + THUG_STATES + 2, 0x0022);
  Tick();
  EXPECT_EQ(Word(block + THUG_TIMES), 0x8000 | 24);
  EXPECT_EQ(Word(block + THUG_TIMES + 2), 16);
  EXPECT_EQ(t->World.Y, kAloft.Y);
  // The second reaches 12 (at most 15): its state is taken.
  Tick();
  EXPECT_EQ(t->World.Y, 2000);
  EXPECT_EQ(block[0], 0x22);
  EXPECT_EQ(t->phase, 1);
  // The first at 16 waits; at 12 (below 16, phase 1) its state is taken.
  Tick();
  EXPECT_EQ(t->World.Y, 2000);
  Tick();
  EXPECT_EQ(t->World.Y, 1000);
  EXPECT_EQ(block[0], 0x11);
  EXPECT_EQ(t->phase, 0);
  EXPECT_EQ(Word(block + THUG_TIMES), 0x8000 | 12);
  EXPECT_EQ(Word(block + THUG_TIMES + 2), 4);
  // The countdowns stop at 0.
  Tick(3);
  EXPECT_EQ(Word(block + THUG_TIMES), 0x8000 | 0);
  EXPECT_EQ(Word(block + THUG_TIMES + 2), 0);
}

// ---- The damage source ----

TEST_F(ObjectMoversTest, DamageSourceHitsABoxedItemOncePerTestTickAndKeepsOneNodeForIt) {
  auto target = std::make_unique<item>();
  target->shape = kBoxedShape;
  target->World = kAloft;
  target->Anim = AnimDataPtr::Allocate(kBlockSize);
  world.AddToSector(target.get());
  // A bomb that struck the ground beside the item (within its box).
  AirStruc bomber;
  bomber.shape = kAircraftShape;
  bomber.World = Coords3D{kAloft.X + 500, kAloft.Y, kAloft.Z - 700};
  bomber.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  ASSERT_EQ(LaunchRealShockwave(&bomber, world, 8), 1);
  TransientItem* source = Transient_Manager.Head();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->MoveCode(), MOBILE_DODAMAGE);
  ASSERT_EQ(source->launcher, &bomber);
  UByte* strength = source->Anim.At(DAMAGE_STRENGTH_BYTE);
  ASSERT_EQ(*strength, 8);

  std::vector<size_t> hitsPerTick;
  std::vector<SLong> timers;
  for (int tick = 0; tick < 4; ++tick) {
    const size_t before = S().damage.size();
    Tick();
    hitsPerTick.push_back(S().damage.size() - before);
    timers.push_back(source->timer);
  }
  // Life 54: timers 50, 46, 42, 38; bit 2 clear on 50 and 42.
  EXPECT_EQ(timers, (std::vector<SLong>{50, 46, 42, 38}));
  EXPECT_EQ(hitsPerTick, (std::vector<size_t>{1, 0, 1, 0}));
  for (const auto& [level, kind] : S().damage) EXPECT_EQ(kind, 4);
  // Each hit was offered to the group damage first.
  EXPECT_EQ(S().groupHits, (std::vector<item*>{target.get(), target.get()}));
  // Two hits on one item: one node.
  ASSERT_EQ(source->hitchain.size(), 1u);
  EXPECT_EQ(source->hitchain[0], target.get());
  // The strength was cut to 3/4 in the second tick (phase equal to dt) only.
  EXPECT_EQ(*strength, 6);
  EXPECT_EQ(source->phase, 16);

  // A spent source (deadtime set) tests nothing.
  source->SetDeadTime(1);
  const size_t before = S().damage.size();
  Tick(4);
  EXPECT_EQ(S().damage.size(), before);

  Transient_Manager.KillTransient(source, false);
  world.RemoveFromSector(target.get(), SectorOfItem(target.get()));
}

TEST_F(ObjectMoversTest, DamageSourceStrengthIsCutToThreeQuartersButNeverToNothing) {
  struct Case {
    UByte strength;
    UByte cut;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{4, 3}, Case{200, 150}}) {
    TransientItem* t = Make(MOBILE_DODAMAGE, 54, kAloft, kBlastShape);
    *t->Anim.At(DAMAGE_STRENGTH_BYTE) = c.strength;
    Tick(3);
    EXPECT_EQ(*t->Anim.At(DAMAGE_STRENGTH_BYTE), c.cut) << int{c.strength};
  }
}

// ---- Landings ----

TEST_F(ObjectMoversTest, DebrisTumblesAloftAndEndsWhereItLands) {
  TransientItem* t = Make(MOBILE_DEBRIS, 100, kAloft);
  t->phase = static_cast<UWord>((3 << 8) | 0xfe);  // roll +3, pitch -2 per ground test
  Tick(1);
  EXPECT_EQ(t->roll, 48);
  EXPECT_EQ(t->pitch, static_cast<Angles>(static_cast<UWord>(-32)));
  Transient_Manager.KillTransient(t, false);

  struct Case {
    ShapeNum shape;
    SLong firstSample;  // 0: a small fire instead
  };
  for (const Case c : {Case{302, 0}, Case{273, 29623}, Case{kPlainShape, 29619}}) {
    S().ground = kAloft.Y + 10;
    S().samples.clear();
    TransientItem* d = Make(MOBILE_DEBRIS, 100, kAloft, c.shape);
    const SLong transients = Transient_Manager.LiveCount();
    Tick(1);
    EXPECT_TRUE(d->IsDead()) << c.shape;
    EXPECT_EQ(d->World.Y, kAloft.Y + 10);
    if (c.firstSample == 0) {
      EXPECT_EQ(Transient_Manager.LiveCount(), transients);  // one killed, one fire launched
    } else {
      ASSERT_EQ(S().samples.size(), 1u);
      EXPECT_GE(S().samples[0], c.firstSample);
      EXPECT_LT(S().samples[0], c.firstSample + 4);
    }
  }
}

TEST_F(ObjectMoversTest, BridgeSectionSplashesDownAndShowsOnItsBridgeAgainAtItsEnd) {
  auto bridge = std::make_unique<MobileItem>();
  bridge->shape = kPlainShape;
  bridge->Anim = AnimDataPtr::Allocate(kBlockSize);
  *bridge->Anim.At(20) = 0x40 | 0x05;
  TransientItem* t = Make(MOBILE_DEADBRIDGE, 100, kAloft);
  t->launcher = bridge.get();
  // Part byte 20, roll rate 80 negative, pitch rate 90.
  t->phase = static_cast<UWord>(20 | 0x1000 | 0x2000 | (2 << 14));
  Tick(1);
  EXPECT_EQ(t->roll, static_cast<Angles>(static_cast<UWord>(-80)));
  EXPECT_EQ(t->pitch, 90);
  S().ground = kAloft.Y;
  Tick(2);
  EXPECT_TRUE(Saw(S().effects, EFFECT_SPLASHLARGE));
  EXPECT_EQ(t->timer, 0);
  EXPECT_EQ(*bridge->Anim.At(20), 0x45);
  Tick(1);
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(*bridge->Anim.At(20), 0x05);
}

TEST_F(ObjectMoversTest, BalloonLandsOnceOnWaterOrLandAndThenLiesStill) {
  struct Case {
    SLong surface;
    SLong sample;
    SLong effect;
  };
  for (const Case c : {Case{20, 29496, EFFECT_SPLASHSMALL}, Case{21, 29496, EFFECT_SPLASHSMALL},
                       Case{3, 29602, EFFECT_DUSTRING}}) {
    S().samples.clear();
    S().effects.clear();
    S().surface = c.surface;
    S().ground = kAloft.Y + 500;
    TransientItem* t = Make(MOBILE_DEADBALLOON, 100, kAloft);
    t->SetFlag(TRANS_HELD, true);
    for (int n = 2; n < 8; ++n) *t->Anim.At(static_cast<size_t>(n)) = 0x7f;
    *t->Anim.At(8) = 0x7f;
    Tick(1);
    EXPECT_EQ(t->phase, BALLOON_LANDED);
    EXPECT_EQ(t->timer, 96 + BALLOON_LANDED_TIME);
    EXPECT_EQ(t->World.Y, kAloft.Y + 500);
    ASSERT_FALSE(S().samples.empty());
    EXPECT_EQ(S().samples[0], c.sample);
    const size_t landingSamples = S().samples.size();
    EXPECT_TRUE(Saw(S().effects, c.effect));
    for (int n = 2; n < 8; ++n) EXPECT_EQ(*t->Anim.At(static_cast<size_t>(n)), 0) << n;
    EXPECT_EQ(*t->Anim.At(8), 0x7f);
    // Landed, it no longer falls nor lands again.
    const SLong vy = t->vel_y;
    Tick(4);
    EXPECT_EQ(t->vel_y, vy);
    EXPECT_EQ(S().samples.size(), landingSamples);
    // Its end lets it go although it was held.
    t->timer = 0;
    Tick(1);
    EXPECT_TRUE(t->IsDead());
  }
}

TEST_F(ObjectMoversTest, BalloonFallsFasterAndTipsNoFurtherThanFortyFiveDegrees) {
  TransientItem* t = Make(MOBILE_DEADBALLOON, 10000, kAloft);
  t->pitch = static_cast<Angles>(static_cast<UWord>(-8000));
  Tick(1);
  EXPECT_EQ(t->vel_y, -1000);
  EXPECT_EQ(t->pitch, static_cast<Angles>(static_cast<UWord>(-8183 + 0)));
  Tick(1);
  EXPECT_EQ(t->vel_y, -2000);
  EXPECT_EQ(t->pitch, static_cast<Angles>(static_cast<UWord>(-8192)));
}

TEST_F(ObjectMoversTest, FlareBurstsAtTheGround) {
  TransientItem* t = Make(MOBILE_FLARE, 100, kAloft);
  t->vel_y = -100000;
  S().ground = kAloft.Y - 39;
  // Tick 1 (timer 96): a ground test above the ground, then the fall of 40.
  Tick(1);
  EXPECT_EQ(t->World.Y, kAloft.Y - 41);
  EXPECT_TRUE(S().effects.empty());
  Tick(2);
  EXPECT_TRUE(Saw(S().effects, EFFECT_SMALLFLASH));
  EXPECT_TRUE(Saw(S().effects, EFFECT_SMOULDER));
  EXPECT_EQ(t->timer, 0);
}

TEST_F(ObjectMoversTest, BarageBlastsOnTheGroundAtItsEnd) {
  S().ground = 20000;
  TransientItem* t = Make(MOBILE_BARAGE, 4, kAloft);
  t->Status.flags = 4;
  Tick(2);
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(t->World.Y, 20100);
  // The blast's own sample comes first; the flashes may add theirs.
  ASSERT_FALSE(S().samples.empty());
  EXPECT_GE(S().samples[0], 29508);
  EXPECT_LT(S().samples[0], 29511);
  const bool big = Saw(S().effects, EFFECT_FLASH) && Saw(S().effects, EFFECT_DIRTMEDIUM);
  const bool small = Saw(S().effects, EFFECT_SMALLFLASH);
  EXPECT_NE(big, small);
}

TEST_F(ObjectMoversTest, CraterSettlesOnTheGroundAndFragmentsEndThere) {
  S().ground = kAloft.Y + 300;
  TransientItem* crater = Make(MOBILE_CRATER, 100, kAloft);
  crater->vel_x = 10000;
  Tick(1);  // timer 96: a ground test lifts it onto the ground
  EXPECT_EQ(crater->World.Y, kAloft.Y + 300);
  EXPECT_EQ(crater->World.X, kAloft.X + 4);
  EXPECT_EQ(crater->timer, 96);

  TransientItem* spark = Make(MOBILE_GANDF, 100, kAloft);
  spark->phase = 1;
  spark->pitch = static_cast<Angles>(5000);
  S().ground = 0;
  Tick(1);
  EXPECT_EQ(spark->pitch, ANGLES_0Deg);
  EXPECT_EQ(spark->timer, 96);
  S().ground = kAloft.Y;
  Tick(2);  // 92, then 88: at the ground it ends
  EXPECT_EQ(spark->timer, 0);
  Tick(1);
  EXPECT_TRUE(spark->IsDead());
}

// The crater asks the ground every tick: on the ticks the other movers skip it too.
TEST_F(ObjectMoversTest, CraterFollowsTheGroundOnEveryTick) {
  S().ground = kAloft.Y - 1000;
  TransientItem* crater = Make(MOBILE_CRATER, 100, kAloft);
  for (SLong rise : {100, 200, 300}) {
    S().ground = kAloft.Y + rise;
    Tick(1);  // timers 96, 92, 88
    EXPECT_EQ(crater->World.Y, kAloft.Y + rise) << "timer " << crater->timer;
  }
  EXPECT_EQ(S().groundQueries, 3);
  // Above the ground it stays where it is.
  S().ground = 0;
  Tick(1);
  EXPECT_EQ(crater->World.Y, kAloft.Y + 300);
}

TEST_F(ObjectMoversTest, BirdBelowTheGroundOrDivingTooFastClimbsAgain) {
  S().ground = kAloft.Y + 1000;
  TransientItem* bird = Make(MOBILE_BIRD, 1004, kAloft);
  Tick(1);  // timer 1000: a ground-test tick
  // Put 50 above the ground climbing at 5 to 15 m/s, then one step of the fall.
  EXPECT_GE(bird->vel_y, 50000 - 4000);
  EXPECT_LT(bird->vel_y, 150000);
  EXPECT_GT(bird->World.Y, kAloft.Y + 1050);
  S().ground = 0;
  Tick(1);
  bird->vel_y = -60000;
  Tick(1);  // a ground-test tick renews the dive
  EXPECT_GE(bird->vel_y, 50000 - 4000);
}

TEST_F(ObjectMoversTest, CollapsingPartSpinsByItsRatesAndEndsAtTheGround) {
  S().ground = kAloft.Y;
  S().surface = 20;
  TransientItem* t = Make(MOBILE_COLLAPSE, 100, kAloft);
  t->phase = static_cast<UWord>(0x1000 | (3 << 14));  // roll 162, pitch 240
  Tick(1);
  EXPECT_EQ(t->roll, 162);
  EXPECT_EQ(t->pitch, 240);
  EXPECT_EQ(t->timer, 0);
  Tick(1);
  EXPECT_TRUE(t->IsDead());
}

// ---- Items tied to others ----

TEST_F(ObjectMoversTest, RidingTrailFollowsItsAircraftOnlyWhileTheFlagIsSet) {
  *aircraft.Anim.At(aircraft_anim::ANIM_HEAD) = 0x40;
  TransientItem* t = Make(MOBILE_SMOKETRAIL, 6000, kAloft);
  t->partner = &aircraft;
  Tick(1);
  EXPECT_EQ(t->World.X, aircraft.World.X);
  EXPECT_EQ(t->World.Y, aircraft.World.Y);
  EXPECT_EQ(t->World.Z, aircraft.World.Z);
  EXPECT_EQ(t->uniqueID.loadflag, 1);
  *aircraft.Anim.At(aircraft_anim::ANIM_HEAD) = 0;
  Tick(1);
  EXPECT_TRUE(t->IsDead());

  // Without its aircraft it ends at once.
  TransientItem* lost = Make(MOBILE_SMOKETRAIL, 6000, kAloft);
  Tick(1);
  EXPECT_TRUE(lost->IsDead());
}

TEST_F(ObjectMoversTest, ScaleFistShowsTheDamageOnceHalfWayAndInFullAtItsEnd) {
  *aircraft.Anim.At(148) = 100;
  TransientItem* t = Make(MOBILE_SCALEFIST, 20, kAloft);
  t->launcher = &aircraft;
  t->phase = 148;
  t->count = 10;
  Tick(2);  // timers 16, 12: waiting
  EXPECT_TRUE(S().damage.empty());
  Tick(1);  // timer 8
  ASSERT_EQ(S().damage.size(), 1u);
  EXPECT_EQ(S().damage[0], (std::pair<SLong, SLong>{142, 32}));
  EXPECT_EQ(t->count, 0);
  Tick(1);  // timer 4, above the cleared count
  EXPECT_EQ(S().damage.size(), 1u);
  Tick(2);  // timer 0, then the end
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(S().damage.back(), (std::pair<SLong, SLong>{255, 32}));
}

TEST_F(ObjectMoversTest, SmallThugEndsWhenItsBurningMemberIsDestroyed) {
  auto works = std::make_unique<item>();
  works->shape = kPlainShape;
  works->World = kAloft;
  works->Anim = AnimDataPtr::Allocate(kBlockSize);
  TransientItem* t = Make(MOBILE_SMALLTHUG, 100, kAloft);
  t->partner = works.get();
  Tick(4);
  EXPECT_EQ(t->timer, 84);
  S().memberAlive = false;
  Tick(1);  // timer 80: a ground-test tick
  EXPECT_EQ(t->timer, 0);
  Tick(1);
  EXPECT_TRUE(t->IsDead());
}

TEST_F(ObjectMoversTest, MushroomWhistlesOnceAndSoundsItsBlastWhereItLands) {
  TransientItem* t = Make(MOBILE_MUSHROOM, 100, kAloft);
  t->phase = 90;
  t->delay = 0;
  Tick(3);  // 96, 92, 88: falls below 90 once
  EXPECT_EQ(S().samples, std::vector<SLong>{29540});
  S().ground = kAloft.Y;
  Tick(2);  // 84, then 80: a ground-test tick
  EXPECT_EQ(t->timer, 0);
  EXPECT_EQ(t->World.Y, kAloft.Y);
  ASSERT_EQ(S().samples.size(), 2u);
  EXPECT_GE(S().samples[1], 29508);
  EXPECT_LT(S().samples[1], 29511);
  Tick(1);
  EXPECT_TRUE(t->IsDead());
}

}  // namespace
