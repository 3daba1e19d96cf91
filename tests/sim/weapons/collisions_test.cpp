// Collisions and hits: the clipping primitives, the hit strength, the searches and their filters,
// the hit-event queue and the ring of hit points, aircraft bumping into things and the world's
// clean-up. The shapes are fakes installed through the 3D engine's hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/weapons/collisions.h"
#include "sim/weapons/collision_search.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/ai_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"
#include "world/views_hooks.h"

namespace {

using namespace collisions;
using aircraft_anim::AIRCRAFT_ANIM_SIZE;

// Shapes of the fake table.
constexpr ShapeNum kAircraftShape = 1;  // boxes walked, 1120 x 320 x 960 cm
constexpr ShapeNum kRoundShape = 2;     // strength 2
constexpr ShapeNum kGroundShape = 3;    // one box, 640 cm each way, strength 1
constexpr ShapeNum kBlastShape = 4;     // a damage source
constexpr ShapeNum kLowFlyer = 5;       // an aircraft shape that tests its ground contact
// The aircraft shape's hit: ANIM_ACRICOCHET and its samples.
constexpr UByte kAircraftHitAnim = 50;
constexpr UWord kAircraftHitSample = 29623;

ShapeHeader MakeHeader(ShapeNum shape) {
  ShapeHeader h;
  switch (shape) {
    case kAircraftShape:
      h.AnimType = 1;
      h.size = 40;
      h.halfX = 35;
      h.halfY = 10;
      h.halfZ = 30;
      h.collisionSubType = 3;
      h.collisionType = 8;
      h.damageBytes = aircraft_anim::LEFTWINGOUT;
      // A round strikes it with sparks and bits of skin and one of four metallic samples.
      h.hitAnim = kAircraftHitAnim;
      h.hitSample = kAircraftHitSample;
      h.hitSampleSpread = 4;
      break;
    case kRoundShape:
      h.size = 1;
      h.collisionType = 2;
      break;
    case kGroundShape:
      h.size = 20;
      h.halfX = h.halfY = h.halfZ = 20;
      h.collisionType = 1;
      break;
    case kBlastShape:
      h.AnimType = 18;
      h.size = 10;
      h.collisionType = 5;
      break;
    case kLowFlyer:
      h = MakeHeader(kAircraftShape);
      h.kind = 0x80;
      break;
    default:
      break;
  }
  return h;
}

const ShapeHeader* FakeShape(ShapeNum shape) {
  static const ShapeHeader headers[] = {MakeHeader(0), MakeHeader(1), MakeHeader(2),
                                        MakeHeader(3), MakeHeader(4), MakeHeader(5)};
  return &headers[shape < 6 ? shape : 0];
}

struct Recorded {
  std::vector<std::string> events;  // "kind uid a b"
  std::vector<SLong> samples;
  std::vector<SLong> pointEffects;        // offered to the particle system at a hit point
  std::vector<AirStruc*> diaryTracked;    // the squadron diary's damage tracking
  std::vector<AirStruc*> diaryProcessed;  // and its damage processing
  Coords3D viewer;                        // where the viewer is
  int reactions = 0;
  int nearMisses = 0;
  bool playback = false;
  bool option5 = false;
};
Recorded* g_rec = nullptr;

class CollisionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rec = &rec_;
    SetCurrentWorld(&world_);
    Engine3dHooks e;
    e.getShapeData = &FakeShape;
    e.shapeAnimSize = [](ShapeNum shape) {
      return shape == kAircraftShape ? SLong{AIRCRAFT_ANIM_SIZE} : SLong{16};
    };
    e.allocAnimData = [](item* it) {
      const SLong size = it->shape == kAircraftShape ? SLong{AIRCRAFT_ANIM_SIZE} : SLong{16};
      it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
      return size;
    };
    e.updateDamageState = [](item*, item*, UByte* byte, SLong level, SLong, SLong) {
      if (*byte == level) return false;
      *byte = static_cast<UByte>(level);
      return true;
    };
    e.hitReaction = [](item*, item*) { ++g_rec->reactions; };
    SetEngine3dHooks(e);
    SoundHooks s;
    s.playItemSample = [](SLong sample, item*, SLong) { g_rec->samples.push_back(sample); };
    SetSoundHooks(s);
    NetHooks n;
    n.isPlayback = [] { return g_rec->playback; };
    SetNetHooks(n);
    CampaignHooks c;
    c.optionBit = [](int bit) { return bit == 5 && g_rec->option5; };
    c.trackDamage = [](AirStruc* a) { g_rec->diaryTracked.push_back(a); };
    c.processDamage = [](AirStruc* a) { g_rec->diaryProcessed.push_back(a); };
    SetCampaignHooks(c);
    ViewsHooks v;
    // The particle system shows nothing: the hit's own effects are launched.
    v.startPointEffect = [](SLong effect, item*, const Coords3D&) {
      g_rec->pointEffects.push_back(effect);
      return SLong{0};
    };
    v.viewerPosition = []() -> const Coords3D* { return &g_rec->viewer; };
    SetViewsHooks(v);
    world_events::SetSink([](const char* kind, UWord uid, SLong a, SLong b) {
      g_rec->events.push_back(std::string(kind) + " " + std::to_string(uid) + " " +
                              std::to_string(a) + " " + std::to_string(b));
    });
  }
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    for (auto& a : aircraft_) {
      delete a->fly.pModel;
      a->fly.pModel = nullptr;
    }
    g_rec = nullptr;
  }

  // An aircraft (in the world's sectors) at the point, flying at the velocity.
  AirStruc* Aircraft(UWord uid, Coords3D at, Coords3D v = {}) {
    auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
    a->uniqueID.count = uid;
    a->shape = kAircraftShape;
    a->World = at;
    a->vel_x = v.X;
    a->vel_y = v.Y;
    a->vel_z = v.Z;
    a->Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
    a->fly.pModel = new Model;
    world_.AddToSector(a.get());
    return a.get();
  }
  // A vehicle standing at the point, of the ground shape.
  MobileItem* Vehicle(UWord uid, Coords3D at) {
    auto& m = vehicles_.emplace_back(std::make_unique<MobileItem>());
    m->uniqueID.count = uid;
    m->shape = kGroundShape;
    m->World = at;
    m->Anim = AnimDataPtr::Allocate(16);
    world_.AddToSector(m.get());
    return m.get();
  }
  item* Ground(UWord uid, Coords3D at) {
    auto& g = ground_.emplace_back(std::make_unique<item>());
    g->uniqueID.count = uid;
    g->shape = kGroundShape;
    g->World = at;
    g->Anim = AnimDataPtr::Allocate(16);
    world_.AddToSector(g.get());
    return g.get();
  }
  // A round fired by the launcher (its hits counted for it), at the point with the velocity.
  TransientItem* Round(item* launcher, Coords3D at, Coords3D v) {
    auto& r = rounds_.emplace_back(std::make_unique<TransientItem>());
    r->shape = kRoundShape;
    r->World = at;
    r->vel_x = v.X;
    r->vel_y = v.Y;
    r->vel_z = v.Z;
    r->launcher = launcher;
    r->transflags = TRANS_LOCAL;
    r->Anim = AnimDataPtr::Allocate(16);
    return r.get();
  }

  Recorded rec_;
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  std::vector<std::unique_ptr<item>> ground_;
  std::vector<std::unique_ptr<MobileItem>> vehicles_;
  std::vector<std::unique_ptr<TransientItem>> rounds_;
};

// A round's path per step is 3/4096 of its velocity: 2,457,600 covers 1800 cm.
constexpr SLong kRoundSpeed = 2457600;
constexpr SLong kBase = (5 << 20) + (1 << 19);  // the middle of a sector

// ---- The clipping primitives ----

struct ClipCase {
  Point3 a, b;
  SQuad s;
  bool kept;
  Point3 a2, b2;
};

TEST(ClipToSlab, EndsBeyondOneFaceAreDroppedAndOutsideEndsMoveOntoTheFace) {
  const ClipCase cases[] = {
      {{{-20, 0, 0}}, {{-11, 5, 5}}, 10, false, {}, {}},
      {{{11, 0, 0}}, {{30, 5, 5}}, 10, false, {}, {}},
      {{{-5, 1, 2}}, {{5, 3, 4}}, 10, true, {{-5, 1, 2}}, {{5, 3, 4}}},
      // Half way from -20 to 0 lies on the face: the others interpolate.
      {{{-20, 10, 0}}, {{0, 30, 8}}, 10, true, {{-10, 20, 4}}, {{0, 30, 8}}},
      // Both ends out, on opposite faces: a segment through the slab.
      {{{-20, 0, 0}}, {{20, 40, -80}}, 10, true, {{-10, 10, -20}}, {{10, 30, -60}}},
  };
  for (const ClipCase& c : cases) {
    Point3 a = c.a;
    Point3 b = c.b;
    ASSERT_EQ(ClipToSlab(a, b, 0, c.s), c.kept) << c.a.v[0] << " " << c.b.v[0];
    if (!c.kept) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.v[k], c.a2.v[k]) << k;
      EXPECT_EQ(b.v[k], c.b2.v[k]) << k;
    }
  }
}

TEST(SegmentHitsBox, EntersThroughAFaceAndMissesPastACorner) {
  const SQuad half[3] = {100, 100, 100};
  Point3 entry;
  ASSERT_TRUE(SegmentHitsBox({{-300, 0, 50}}, {{300, 0, 50}}, half, entry));
  EXPECT_EQ(entry.v[0], -100);
  EXPECT_EQ(entry.v[2], 50);
  // Across the corner region: each slab alone is crossed, the box is not.
  EXPECT_FALSE(SegmentHitsBox({{-300, 0, 50}}, {{50, 0, 400}}, half, entry));
  // Far coordinates do not overflow the interpolation.
  const SQuad big[3] = {1000, 1000, 1000};
  ASSERT_TRUE(SegmentHitsBox({{-3000000, 0, 0}}, {{3000000, 0, 600}}, big, entry));
  EXPECT_EQ(entry.v[0], -1000);
}

// ---- HitStrength ----

TEST_F(CollisionsTest, HitStrengthOfPlainShapesAndOfBlasts) {
  TransientItem* round = Round(nullptr, {}, {});
  SLong p = 0;
  Strength s = HitStrength(*round, p);
  EXPECT_EQ(s.strength, 2);
  EXPECT_EQ(s.size, 16);

  TransientItem* blast = Round(nullptr, {}, {});
  blast->shape = kBlastShape;
  UByte* anim = blast->Anim.Data();
  // Calibre 0: the shape's own values.
  s = HitStrength(*blast, p);
  EXPECT_EQ(s.strength, 5);
  // A small calibre reaches nothing.
  anim[2] = 2;
  EXPECT_EQ(HitStrength(*blast, p).strength, 0);
  // p and g both 0 used to divide by zero: the blast keeps its own reach, strength c.
  anim[2] = 200;
  anim[1] = 0;
  p = 0;
  s = HitStrength(*blast, p);
  EXPECT_EQ(s.strength, 200);
  EXPECT_EQ(p, 0);
  // c = 255: d = 7968, f = 82619 - 7968, h = 82619; d^2 x c passes 32 bits.
  anim[2] = 255;
  anim[1] = 10;
  p = 0;
  s = HitStrength(*blast, p);
  EXPECT_EQ(p, 10);
  EXPECT_EQ(s.strength, 2);  // 7968^2 x 255 / 82619^2
  EXPECT_EQ(s.size, 82619 / 16);
  EXPECT_TRUE(s.heavy);
  EXPECT_TRUE(s.destroying);
}

// ---- The searches ----

TEST_F(CollisionsTest, ARoundCrossingATargetBetweenStepsHitsAndDamagesIt) {
  AirStruc* shooter = Aircraft(100, {kBase, 5000, kBase - 50000});
  AirStruc* target = Aircraft(200, {kBase, 5000, kBase});
  // From 1080 before the box's centre to 720 past it (half length 480): neither end inside.
  TransientItem* round = Round(shooter, {kBase, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  Coords3D point;
  SLong box = 7;
  EXPECT_EQ(FindHitItem(round, &point, &box), target);
  EXPECT_EQ(box, 0);
  EXPECT_EQ(point.Z, kBase - 480);
  EXPECT_EQ(*target->Anim.At(aircraft_anim::LEFTWINGOUT), 2);
  ASSERT_EQ(rec_.events.size(), 1u);
  EXPECT_EQ(rec_.events[0], "hit 200 100 144");
  EXPECT_EQ(target->ai.lasthitter, 100);
  EXPECT_EQ(rec_.reactions, 1);
  EXPECT_FALSE(SearchRunning());

  // Short of the box this step: nothing.
  round->World.Z = kBase - 2400;
  EXPECT_EQ(FindHitItem(round), nullptr);
  // A round without its counting bit hits but does no damage.
  round->World.Z = kBase - 1080;
  round->transflags = 0;
  EXPECT_EQ(FindHitItem(round), target);
  EXPECT_EQ(*target->Anim.At(aircraft_anim::LEFTWINGOUT), 2);
}

TEST_F(CollisionsTest, AHighHitterIgnoresGroundItemsBelowTheLine) {
  struct Case {
    SLong hitterY;
    SLong groundY;
    bool hit;
  };
  const Case cases[] = {
      {100000, 99999, false}, {100000, 99800, false}, {99999, 99800, true}, {100000, 100000, true}};
  for (const Case& c : cases) {
    item* ground = Ground(300, {kBase, c.groundY, kBase});
    TransientItem* round = Round(nullptr, {kBase - 1000, c.hitterY, kBase}, {kRoundSpeed, 0, 0});
    EXPECT_EQ(FindHitItem(round) == ground, c.hit) << c.hitterY << " " << c.groundY;
    world_.RemoveFromSector(ground, SectorOfItem(ground));
  }
}

TEST_F(CollisionsTest, OutsideItsOwnSectorOnlyBoxedShapesAreSearched) {
  // The round in the next sector column, the targets just across the border.
  const SLong border = 6 << 20;
  item* ground = Ground(300, {border + 10, 0, kBase});
  TransientItem* round = Round(nullptr, {border - 700, 0, kBase}, {kRoundSpeed, 0, 0});
  EXPECT_EQ(FindHitItem(round), nullptr);
  world_.RemoveFromSector(ground, SectorOfItem(ground));
  AirStruc* target = Aircraft(200, {border + 600, 0, kBase});
  EXPECT_EQ(FindHitItem(round), target);
}

TEST_F(CollisionsTest, ProtectedUIDsAreHitOnlyByStrongTransients) {
  item* ground = Ground(14500, {kBase, 0, kBase});
  TransientItem* round = Round(nullptr, {kBase - 1000, 0, kBase}, {kRoundSpeed, 0, 0});
  EXPECT_EQ(FindHitItem(round), nullptr);
  round->shape = kBlastShape;  // strength 5: still too weak
  EXPECT_EQ(FindHitItem(round), nullptr);
  ground->uniqueID.count = 14544;
  EXPECT_EQ(FindHitItem(round), ground);
}

TEST_F(CollisionsTest, APlayersAircraftIsHitOnlyWithTheOption) {
  AirStruc* player = Aircraft(200, {kBase, 5000, kBase});
  Persons2::PlayerSeenAC = player;
  TransientItem* round = Round(nullptr, {kBase, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  EXPECT_EQ(FindPlayerHit(round), nullptr);
  rec_.option5 = true;
  EXPECT_EQ(FindPlayerHit(round), player);
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(CollisionsTest, AGroupOfSixteenIsHitAQuarterOfTheTime) {
  AirStruc* group = Aircraft(200, {kBase, 5000, kBase});
  group->fly.numinsag = 16;
  TransientItem* round = Round(nullptr, {kBase, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  int hits = 0;
  constexpr int kTries = 4000;
  for (int i = 0; i < kTries; ++i) {
    if (FindHitTarget(round, group) != nullptr) ++hits;
  }
  EXPECT_GT(hits, kTries / 4 - 150);
  EXPECT_LT(hits, kTries / 4 + 150);
  // The AI may refuse the hit.
  AiHooks ai;
  ai.groupHitCheck = [](AirStruc*, item*) { return false; };
  SetAiHooks(ai);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(FindHitTarget(round, group), nullptr);
}

TEST_F(CollisionsTest, TheBubbleSettingStaysAsSetAfterASearch) {
  TLX_Values.Air_To_Air_Collision_Bubble_Size = 40;
  AirStruc* a = Aircraft(100, {kBase, 5000, kBase}, {0, 0, 0});
  Aircraft(200, {kBase + 800, 5000, kBase});
  // 800 apart: the boxes (560 half-span) meet only when widened to 16/10.
  EXPECT_NE(FindAircraftCollision(a), nullptr);
  EXPECT_EQ(TLX_Values.Air_To_Air_Collision_Bubble_Size, 40);
  EXPECT_EQ(BubbleSize(), 16);
  TLX_Values.Air_To_Air_Collision_Bubble_Size = 10;
}

TEST_F(CollisionsTest, ATurnedTargetIsTestedInItsOwnAxesAndTheHitPointTurnedBack) {
  // Heading east: the aircraft's length (half 480) lies along X, its span (half 560) along Z.
  struct Case {
    SLong offsetX;
    bool hit;
  };
  const Case cases[] = {{400, true}, {-400, true}, {520, false}, {0, true}};
  AirStruc* target = Aircraft(200, {kBase, 5000, kBase});
  target->hdg = ANGLES_90Deg;
  for (const Case& c : cases) {
    TransientItem* round =
        Round(nullptr, {kBase + c.offsetX, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
    Coords3D point;
    EXPECT_EQ(FindHitTarget(round, target) != nullptr, c.hit) << c.offsetX;
    if (!c.hit) continue;
    point = State().lastHit;
    EXPECT_NEAR(point.Z, kBase - 560, 2) << c.offsetX;
    EXPECT_NEAR(point.X, kBase + c.offsetX, 2) << c.offsetX;
  }
}

TEST_F(CollisionsTest, ALowFlyerMissingAGroundItemStillStrikesItBelow) {
  item* ground = Ground(300, {kBase, 1000, kBase});
  AirStruc* a = Aircraft(100, {kBase, 11000, kBase - 200}, {0, 0, 100000});
  a->shape = kLowFlyer;
  EXPECT_EQ(FindAircraftCollision(a), ground);
  EXPECT_TRUE(State().secondChance);
  EXPECT_EQ(a->fly.pModel->CrashState, 10);
  // 15000 or more above: no second chance.
  a->fly.pModel->CrashState = 0;
  a->World.Y = 16000;
  EXPECT_EQ(FindAircraftCollision(a), nullptr);
  a->shape = kAircraftShape;
  a->World.Y = 11000;
  EXPECT_EQ(FindAircraftCollision(a), nullptr);
}

TEST_F(CollisionsTest, ARoundOfAnotherAircraftPassingCloseIsANearMiss) {
  AiHooks ai;
  ai.nearMiss = [](AirStruc*, item*) { ++g_rec->nearMisses; };
  SetAiHooks(ai);
  AirStruc* shooter = Aircraft(100, {kBase, 5000, kBase - 50000});
  AirStruc* target = Aircraft(200, {kBase, 5000, kBase});
  TransientItem* round = Round(shooter, {kBase + 1500, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  EXPECT_EQ(FindHitItem(round), nullptr);
  EXPECT_EQ(g_rec->nearMisses, 1);
  EXPECT_EQ(RingIndex(), 0);
  // Far off: nothing.
  round->World.X = kBase + 4000;
  EXPECT_EQ(FindHitItem(round), nullptr);
  EXPECT_EQ(g_rec->nearMisses, 1);
  (void)target;
}

// ---- The event queue and the ring ----

TEST_F(CollisionsTest, TheThirtyThirdEventIsDroppedAndTheQueueRunsInOrder) {
  const UByte side[2] = {};
  for (int i = 0; i < HIT_EVENT_MAX; ++i) {
    EXPECT_TRUE(QueueHitEvent(HIT_SOUND, 1000 + i, 0, 0, nullptr, -1, side));
  }
  EXPECT_FALSE(QueueHitEvent(HIT_SOUND, 5000, 0, 0, nullptr, -1, side));
  EXPECT_EQ(QueuedHitEvents(), HIT_EVENT_MAX);
  ProcessHitEffects(nullptr);
  ASSERT_EQ(rec_.samples.size(), static_cast<size_t>(HIT_EVENT_MAX));
  EXPECT_EQ(rec_.samples.front(), 1000);
  EXPECT_EQ(rec_.samples.back(), 1031);
  EXPECT_EQ(QueuedHitEvents(), 0);
  // A spread adds a random offset below it.
  QueueHitEvent(HIT_SOUND, 2000, 4, 0, nullptr, -1, side);
  ProcessHitEffects(nullptr);
  EXPECT_GE(rec_.samples.back(), 2000);
  EXPECT_LT(rec_.samples.back(), 2004);
}

// A damage walk outside a search has no hit point: its reactions run with its own hitter, the
// rest of its queue goes.
TEST_F(CollisionsTest, AWalksReactionsOutsideASearchRunWithItsHitterAndTheRestIsDropped) {
  static item* s_hitter = nullptr;
  static std::vector<SLong> s_kinds;
  s_kinds.clear();
  Engine3dHooks e = GetEngine3dHooks();
  e.hitReactionEvent = [](item*, item* hitter, SLong kind) {
    if (hitter == s_hitter) s_kinds.push_back(kind);
  };
  SetEngine3dHooks(e);
  item victim;
  item hitter;
  s_hitter = &hitter;
  const UByte side[2] = {};
  QueueHitEvent(HIT_SOUND, 3000, 0, 0, &victim, -1, side);
  QueueHitEvent(HIT_REACTION, 2, 0, 0, &victim, -1, side);
  QueueHitEvent(HIT_EFFECT, 11, 0, 0, &victim, -1, side);
  QueueHitEvent(HIT_REACTION, 0, 0, 0, &victim, -1, side);
  ProcessWalkReactions(&victim, &hitter);
  EXPECT_EQ(s_kinds, std::vector<SLong>{2});
  EXPECT_EQ(rec_.reactions, 1);
  EXPECT_TRUE(rec_.samples.empty());
  EXPECT_EQ(QueuedHitEvents(), 0);
  // Without a hitter no one reacts, and the queue still empties.
  QueueHitEvent(HIT_REACTION, 2, 0, 0, &victim, -1, side);
  ProcessWalkReactions(&victim, nullptr);
  EXPECT_EQ(s_kinds.size(), 1u);
  EXPECT_EQ(QueuedHitEvents(), 0);
  s_hitter = nullptr;
}

TEST_F(CollisionsTest, TheRingIndexStaysWithinTheRing) {
  AirStruc* target = Aircraft(200, {kBase, 5000, kBase});
  TransientItem* hit = Round(nullptr, {kBase, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  TransientItem* miss = Round(nullptr, {kBase + 5000, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  // Misses alone never step below the start.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(FindHitTarget(miss, target), nullptr);
  EXPECT_EQ(RingIndex(), 0);
  for (int i = 0; i < 45; ++i) {
    ASSERT_EQ(FindHitTarget(hit, target), target);
    EXPECT_GE(RingIndex(), 0);
    EXPECT_LT(RingIndex(), HIT_RING_SIZE);
    EXPECT_EQ(RingPoint(RingIndex()).Z, State().lastHit.Z);
  }
  EXPECT_EQ(RingIndex(), 45 % HIT_RING_SIZE);
  // In playback a miss keeps its slot.
  rec_.playback = true;
  for (int i = 0; i < 30; ++i) FindHitTarget(miss, target);
  EXPECT_EQ(RingIndex(), (45 + 30) % HIT_RING_SIZE);
}

TEST_F(CollisionsTest, TheHitCounterWrapsCleanlyInALongSession) {
  AirStruc* target = Aircraft(200, {kBase, 5000, kBase});
  TransientItem* hit = Round(nullptr, {kBase, 5000, kBase - 1080}, {0, 0, kRoundSpeed});
  // Two hits short of the signed limit: the next four go to slots 30, 31, 0 and 1.
  collisions::detail::MutableState().hitCount = 0x7ffffffdu;
  const int expected[] = {HIT_RING_SIZE - 2, HIT_RING_SIZE - 1, 0, 1};
  for (int slot : expected) {
    ASSERT_EQ(FindHitTarget(hit, target), target);
    EXPECT_EQ(RingIndex(), slot);
    EXPECT_EQ(RingPoint(slot).Z, State().lastHit.Z);
  }
}

// ---- What a hit shows ----

TEST_F(CollisionsTest, ARoundOnAnAircraftShowsItsShapesHitAndLeavesNothingStandingInTheAir) {
  // Each hit on an aircraft 3 km up queued effect 0 without a sound: a dust ring at the
  // aircraft's height and a minute-long fire plume left where it had been.
  AirStruc* shooter = Aircraft(100, {kBase, 300000, kBase - 50000});
  AirStruc* target = Aircraft(200, {kBase, 300000, kBase});
  // Watched from close by: every effect of the hit is launched.
  rec_.viewer = {kBase + 3000, 300000, kBase};
  const TransientItem* before = Transient_Manager.Head();
  for (int shot = 0; shot < 8; ++shot) {
    TransientItem* round = Round(shooter, {kBase, 300000, kBase - 1080}, {0, 0, kRoundSpeed});
    ASSERT_EQ(FindHitItem(round), target) << shot;
  }
  ASSERT_EQ(rec_.samples.size(), 8u);
  for (SLong sample : rec_.samples) {
    EXPECT_GE(sample, kAircraftHitSample);
    EXPECT_LT(sample, kAircraftHitSample + 4);
  }
  EXPECT_EQ(rec_.pointEffects, std::vector<SLong>(8, 91 + kAircraftHitAnim));
  int launched = 0;
  for (const TransientItem* t = Transient_Manager.Head(); t != nullptr && t != before;
       t = t->nexttrans) {
    ++launched;
    const bool still = t->vel_x == 0 && t->vel_y == 0 && t->vel_z == 0;
    if (still) {
      EXPECT_LE(t->timer, 100) << "shape " << t->shape << " stands in the air";
    }
  }
  EXPECT_GE(launched, 8);
}

// ---- Aircraft running into things ----

TEST_F(CollisionsTest, AircraftMeetingFastCrashBothAndSlowerSwerveAndTearAWing) {
  struct Case {
    SLong speed;
    bool crash;
  };
  const Case cases[] = {{700000, true}, {800000, true}, {699999, false}};
  for (const Case& c : cases) {
    AirStruc* a = Aircraft(100, {kBase, 5000, kBase}, {0, 0, c.speed});
    AirStruc* b = Aircraft(200, {kBase, 5000, kBase + 900});
    BashHitter(a, b, b->World, 0, false);
    if (c.crash) {
      EXPECT_EQ(a->fly.pModel->CrashState, 9) << c.speed;
      EXPECT_EQ(b->fly.pModel->CrashState, 9) << c.speed;
      EXPECT_EQ(a->fly.pModel->typeofloss, 44);
      EXPECT_EQ(b->fly.pModel->typeofloss, 45);
      EXPECT_EQ(a->hdg, ANGLES_0Deg);
    } else {
      EXPECT_EQ(a->hdg, static_cast<Angles>(2731));
      EXPECT_EQ(a->pitch, static_cast<Angles>(65536 - 909));
      EXPECT_EQ(b->fly.pModel->CrashState, 6);
      const UByte* wings = b->Anim.At(aircraft_anim::LEFTWINGOUT);
      const bool left = wings[0] == 255 && wings[1] == 255 && wings[2] == 0 && wings[3] == 0;
      const bool right = wings[0] == 0 && wings[1] == 0 && wings[2] == 255 && wings[3] == 255;
      EXPECT_TRUE(left || right);
      // The hitter scraped its own contact parts.
      EXPECT_EQ(a->fly.pModel->CrashState, 6);
    }
    world_.RemoveFromSector(a, SectorOfItem(a));
    world_.RemoveFromSector(b, SectorOfItem(b));
  }
}

TEST_F(CollisionsTest, TheCrashOfThePlayersAircraftIsBookedInHisSquadronsDiary) {
  AirStruc* a = Aircraft(100, {kBase, 300000, kBase}, {0, 0, 800000});
  AirStruc* b = Aircraft(200, {kBase, 300000, kBase + 900});
  Persons2::PlayerSeenAC = a;
  BashHitter(a, b, b->World, 0, false);
  // Both blew up; the death switch books the other's loss, the player's is booked here.
  for (const char* e : {"explode 100 200 0", "explode 200 100 0"}) {
    EXPECT_EQ(std::count(rec_.events.begin(), rec_.events.end(), e), 1) << e;
  }
  EXPECT_EQ(std::count(rec_.diaryTracked.begin(), rec_.diaryTracked.end(), a), 1);
  EXPECT_EQ(std::count(rec_.diaryProcessed.begin(), rec_.diaryProcessed.end(), a), 1);
  EXPECT_EQ(a->fly.pModel->donekillprocess, 1);
  EXPECT_EQ(std::count(rec_.diaryTracked.begin(), rec_.diaryTracked.end(), b), 1);
  EXPECT_EQ(*a->Anim.At(aircraft_anim::ANIM_HEAD) & 0x30, 0x20);
  EXPECT_EQ(*b->Anim.At(aircraft_anim::ANIM_HEAD) & 0x30, 0x30);
  // Neither stays where they met: both go down by their death sequences at their speed.
  EXPECT_EQ(a->MoveCode(), AUTO_DEATHSEQUENCE);
  EXPECT_EQ(b->MoveCode(), AUTO_DEATHSEQUENCE);
  EXPECT_EQ(a->vel_z, 800000);
}

TEST_F(CollisionsTest, AnAircraftStopsAgainstAGroundItem) {
  AirStruc* a = Aircraft(100, {kBase, 0, kBase}, {0, 0, 100000});
  item* ground = Ground(300, {kBase, 0, kBase + 500});
  BashHitter(a, ground, ground->World, 0, false);
  EXPECT_EQ(a->vel_z, 0);
  EXPECT_EQ(a->fly.pModel->CrashState, 11);
  // Struck intact, it scraped its contact parts and then died against the item: the scrape and
  // the impact sound and the death switch, read with the crash state it struck with.
  EXPECT_EQ(rec_.samples, (std::vector<SLong>{29518, 29549, 29623, 29623, 29549}));
  EXPECT_EQ(a->MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(std::count(rec_.events.begin(), rec_.events.end(), "kill 100 100 0"), 1);
  EXPECT_EQ(std::count(rec_.events.begin(), rec_.events.end(), "explode 100 300 0"), 0);
  // Faster than 15 m/s against a vehicle (whose limit is 20 m/s): it crashes and blows up.
  AirStruc* c = Aircraft(102, {kBase, 0, kBase}, {0, 0, 170000});
  MobileItem* truck = Vehicle(301, {kBase, 0, kBase + 500});
  BashHitter(c, truck, truck->World, 0, false);
  EXPECT_EQ(std::count(rec_.events.begin(), rec_.events.end(), "explode 102 301 0"), 1);
  EXPECT_EQ(c->MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(c->vel_z, 0);
  EXPECT_EQ(c->fly.pModel->CrashState, 11);
  // A shape without collision strength is not bashed.
  AirStruc* b = Aircraft(101, {kBase, 0, kBase}, {0, 0, 100000});
  ground->shape = 0;
  BashHitter(b, ground, ground->World, 0, false);
  EXPECT_EQ(b->vel_z, 100000);
  EXPECT_EQ(b->fly.pModel->CrashState, 0);
}

// ---- The world's clean-up ----

int g_deleted = 0;

TEST_F(CollisionsTest, ClearWorldFreesEveryItemAndClearsTheUIDTable) {
  ActivateUIDTable();
  ItemDeleterHooks deleters;
  deleters.deleteWorldItem = [](item*) {
    ++g_deleted;
    return false;  // the world frees it
  };
  SetItemDeleterHooks(deleters);
  g_deleted = 0;
  for (UWord uid = 10; uid < 20; ++uid) {
    auto* it = new item;
    it->uniqueID.count = uid;
    it->World = {static_cast<SLong>(uid) << 20, 0, static_cast<SLong>(uid) << 20};
    world_.AddToSector(it);
    ASSERT_TRUE(SetUIDEntry(it));
  }
  auto* plane = new AirStruc;
  plane->uniqueID.count = 4900;
  world_.AddToSector(plane);
  ASSERT_TRUE(SetUIDEntry(plane));
  MobileItem::ACList = plane;
  auto* smoke = new TransientItem;
  Transient_Manager.AddToTransientList(smoke);
  Transient_Manager.AddTransientToWorld(smoke, &world_);

  ClearWorld(world_);
  EXPECT_EQ(g_deleted, 11);
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
  SLong sector = -1;
  item* it = nullptr;
  EXPECT_FALSE(world_.NextWorldItem(sector, it));
  for (UWord uid = 10; uid < 20; ++uid) EXPECT_EQ(ItemFromUID(uid), nullptr);
  EXPECT_EQ(ItemFromUID(4900), nullptr);
  EXPECT_EQ(MobileItem::ACList, nullptr);
  EXPECT_TRUE(IsUIDTableActive());
}

}  // namespace
