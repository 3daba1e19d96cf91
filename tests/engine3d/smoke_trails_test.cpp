// The trail table: ageing and shrinking, widths, chaining a full trail, releases to the dead list
// and to a trail item, the hand-over thinning, the handle checks, the lost-wing rule, the draw
// object and the replay block's round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "engine3d/animate_item.h"
#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "engine3d/draw_list.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/smoke_trails.h"
#include "shape_stream_fixture.h"
#include "sim/transients/trail_state.h"
#include "support/fake_clock.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

namespace st = smoke_trails;
using shape_code::dolauncherno;
using shape_code::doretno;

constexpr ShapeNum kStSmoker = 2;    // trail class 1, one record: a smoke launcher at its origin
constexpr ShapeNum kStAircraft = 3;  // trail class 1, AnimType 1: trail launchers at x -200, -180
constexpr ShapeNum kStEngine = 4;    // trail class 1, AnimType 1: engine smoke, then a fuel trail
constexpr ShapeNum kStSmokeSource = 6;  // AnimType 11, trail class 2: a smoke column
constexpr UByte kStFuel = 0x80;
constexpr UByte kStEngineSmoke = 0x88;
constexpr UWord kStEngineDamage = 150;

struct StEntry {
  UByte type;
  SWord x;
  UByte rule, threshold;
  UWord damageByte;
};

std::vector<UByte> StShapeOf(SWord animType, UWord firstWord, const std::vector<StEntry>& entries) {
  ShapeWriter w;
  w.HeaderWord(shape_header::kFirstWord, firstWord);
  w.HeaderWord(shape_header::kAnimType, static_cast<UWord>(animType));
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label list = w.NewLabel();
  w.HeaderOffset(shape_header::kLauncherList, list);
  w.Bind(list);
  for (const StEntry& e : entries) {
    w.Op(dolauncherno).U8(e.type).S16(e.x).S16(0).S16(0);
    w.U8(e.rule).U8(e.threshold).U16(e.damageByte).U8(0).U8(0x80).S16(0).S16(0).S16(0);
  }
  w.Op(doretno);
  return w.Finish();
}

// The particle trails asked of the views: slot, effect ("" to stop) and place.
struct StEffect {
  SLong slot;
  std::string name;
  Coords3D at;
};
std::vector<StEffect>* stEffects = nullptr;
void StItemEffect(item*, SLong slot, const char* name, const Coords3D& at) {
  stEffects->push_back({slot, name != nullptr ? name : "", at});
}

std::vector<UByte> StShape(SWord animType, const std::vector<SWord>& trailXs) {
  std::vector<StEntry> entries;
  for (SWord x : trailXs) entries.push_back({kStFuel, x, 0, 0, 0});
  return StShapeOf(animType, 0x1000, entries);
}

testsupport::FakeClock* stClock = nullptr;
SLong StNow() {
  return static_cast<SLong>(stClock->NowUs() / 10000);
}
SLong StFrameTime() {
  return 4;
}

// The trail items the transient items make: one at hand, or none.
MobileItem stHolder;
bool stHolderFree = true;
item* StCreate(item*, const Coords3D& at, SLong, SLong, ShapeNum) {
  if (!stHolderFree) return nullptr;
  stHolderFree = false;
  stHolder.World = at;
  return &stHolder;
}
item* StCreateNone(item*, const Coords3D&, SLong, SLong, ShapeNum) {
  return nullptr;
}

class SmokeTrails : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    Install({{kStSmoker, StShape(7, {0})},
             {kStAircraft, StShape(1, {-200, -180})},
             {kStEngine, StShapeOf(1, 0x1000,
                                   {{kStEngineSmoke, -100, 0x80, 200, kStEngineDamage},
                                    {kStFuel, 100, 0xFF, 0, 0}})},
             {5, StShapeOf(1, 0, {{kStFuel, 100, 0, 0, 0}})},
             {kStSmokeSource, StShapeOf(11, 0x2000, {{kStFuel, 0, 0, 0, 0}})}});
    stClock = &clock;
    st::SetTrailClock({&StNow, &StFrameTime});
    st::SetTrailsView(true);
    st::SetTrailObjectsEnabled(false);
    st::SetCreateTrailItem(&StCreateNone);
    stHolderFree = true;
    stHolder = MobileItem();
    smoker.shape = kStSmoker;
    smoker.World = Coords3D{1000000, 50000, 1000000};
    ASSERT_GT(animation_data::AllocAnimData(&smoker), 20);
  }
  void TearDown() override {
    smoker.ReleaseAnim();
    stClock = nullptr;
    ShapeStreamTest::TearDown();
  }

  // The smoker's record made a trail launcher the way the transient items make it.
  UByte* SmokerRecord(SLong duration = -1) {
    UByte* record = smoker.Anim.At(1);
    st::InitTrailLauncher(&smoker, record, 0, duration, kStFuel);
    const SLong handle = st::StartTrail(&smoker, record, 0, 0, 100);
    record[0] = static_cast<UByte>(handle);
    record[1] = static_cast<UByte>(handle >> 8);
    *smoker.Anim.At(0) = static_cast<UByte>((*smoker.Anim.At(0) & ~7) | 1);
    return record;
  }

  static SLong Handle(const UByte* record) {
    return static_cast<SWord>(record[0] | (record[1] << 8));
  }

  static SLong LiveCount(SLong slot) {
    const std::vector<st::TrailPoint> points = st::Points(slot);
    return static_cast<SLong>(std::count_if(points.begin(), points.end(),
                                            [](const st::TrailPoint& p) { return !p.Dead(); }));
  }

  // A slot of a kind with n points 100 units apart, newest first at x = 0.
  SLong TrailOf(SLong kind, SLong n) {
    const SLong slot = st::AllocTrail(&smoker);
    EXPECT_GT(slot, 0);
    for (SLong i = n - 1; i >= 0; --i) {
      st::AddTrailPoint(slot, 100 * i, 0, 0, st::KindRow(kind).life, st::KindRow(kind).extra);
    }
    st::UpdateTrail(slot, kind, true, false);
    return slot;
  }

  testsupport::FakeClock clock;
  MobileItem smoker;
};

TEST_F(SmokeTrails, KindTableRowsAsGiven) {
  EXPECT_EQ(st::KindRow(0).life, 1000);
  EXPECT_EQ(st::KindRow(0).maxPoints, 64);
  EXPECT_EQ(st::KindRow(3).chain, 1);
  EXPECT_EQ(st::KindRow(6).handover, 0);
  EXPECT_EQ(st::KindRow(18).extra, 125);
  EXPECT_EQ(st::KindRow(22).alpha, 0xc4);
  // Rows outside the table answer row 0.
  EXPECT_EQ(st::KindRow(23).shape, st::KindRow(0).shape);
}

TEST_F(SmokeTrails, AllocTrailNeedsAViewAndStopsWhenTheTableIsFull) {
  st::SetTrailsView(false);
  EXPECT_EQ(st::AllocTrail(&smoker), 0);
  st::SetTrailsView(true);
  for (SLong n = 1; n < st::TABLE_SLOTS; ++n) EXPECT_EQ(st::AllocTrail(&smoker), n);
  EXPECT_EQ(st::AllocTrail(&smoker), 0);
  EXPECT_FALSE(st::Slot(0).InUse());
}

TEST_F(SmokeTrails, TrailNoLongerEmittedLosesItsNewestPointEachUpdateAndIsGoneWithinItsLife) {
  const SLong slot = TrailOf(0, 10);
  ASSERT_EQ(LiveCount(slot), 10);
  for (SLong i = 1; i <= 4; ++i) {
    clock.AdvanceMs(40);
    st::UpdateTrail(slot, 0, false, false);
    EXPECT_EQ(LiveCount(slot), 10 - i) << i;
    // The newest live point is the one after those that died.
    const std::vector<st::TrailPoint> points = st::Points(slot);
    const auto newest = std::find_if(points.begin(), points.end(),
                                     [](const st::TrailPoint& p) { return !p.Dead(); });
    ASSERT_NE(newest, points.end());
    EXPECT_EQ(newest->x, 100 * i);
  }
  // Past the points' life (1000 cs) every point is dead, and the next update takes them out.
  clock.AdvanceMs(10010);
  st::UpdateTrail(slot, 0, false, false);
  EXPECT_EQ(LiveCount(slot), 0);
  st::UpdateTrail(slot, 0, false, false);
  EXPECT_EQ(st::Slot(slot).Count(), 0);
  st::ClearAllTrails();
  EXPECT_EQ(st::FreePoints(), st::POOL_POINTS);
}

TEST_F(SmokeTrails, AFedTrailKeepsItsPointsAndWidensWithAge) {
  const SLong slot = TrailOf(0, 3);
  // Age 250 of growth 500: 60 + 250 x 60 / 500.
  clock.AdvanceMs(2500);
  st::UpdateTrail(slot, 0, true, false);
  ASSERT_EQ(LiveCount(slot), 3);
  for (const st::TrailPoint& p : st::Points(slot)) {
    EXPECT_EQ(p.Remaining(), 750);
    EXPECT_EQ(p.Width(), 90);
  }
}

TEST_F(SmokeTrails, PointPushedAboveItsLifeRestartsAtItsStartWidth) {
  const SLong slot = TrailOf(1, 2);
  clock.AdvanceMs(400);
  st::UpdateTrail(slot, 1, true, false);
  ASSERT_GT(st::Points(slot)[0].Width(), st::KindRow(1).width);
  // A replay's slot can carry points whose remaining life lies above their initial life.
  st::TrailPoint* p = st::PointForTests(st::Slot(slot).first);
  p->SetRemaining(p->InitialLife() + 50);
  st::UpdateTrail(slot, 1, true, false);
  EXPECT_EQ(st::Points(slot)[0].Remaining(), st::KindRow(1).life);
  EXPECT_EQ(st::Points(slot)[0].Width(), st::KindRow(1).width);
}

TEST_F(SmokeTrails, SixtyFifthPointOfAKindZeroTrailChainsIntoANewSlotFromTheSamePoint) {
  UByte* record = SmokerRecord();
  const SLong first = Handle(record);
  ASSERT_GT(first, 0);
  for (SLong i = 0; i < 64; ++i) {
    smoker.World.X += 500;
    st::EmitTrailPoint(&smoker, record, 0, true);
  }
  EXPECT_EQ(Handle(record), first);
  EXPECT_EQ(st::Slot(first).Count(), 64);
  smoker.World.X += 500;
  st::EmitTrailPoint(&smoker, record, 0, true);
  const SLong second = Handle(record);
  ASSERT_NE(second, first);
  ASSERT_GT(second, 0);
  // The old slot is released: with no trail item to take it, it waits on the dead list.
  const std::vector<SLong> dead = st::DeadList();
  EXPECT_NE(std::find(dead.begin(), dead.end(), first), dead.end());
  ASSERT_EQ(st::Slot(second).Count(), 1);
  const st::TrailPoint joint = st::Points(second)[0];
  const st::TrailPoint oldNewest = st::Points(first)[0];
  EXPECT_EQ(joint.x, oldNewest.x);
  EXPECT_EQ(joint.y, oldNewest.y);
  EXPECT_EQ(joint.z, oldNewest.z);
  EXPECT_EQ(joint.x, smoker.World.X);
  st::ClearAllTrails();
  EXPECT_FALSE(st::Slot(first).InUse());
  EXPECT_EQ(st::Slot(second).Count(), 1);
}

TEST_F(SmokeTrails, KindWithAChainFlagKeepsGrowingPastItsMaximum) {
  UByte* record = SmokerRecord();
  const SLong slot = Handle(record);
  for (SLong i = 0; i < 30; ++i) {
    smoker.World.Z += 300;
    st::EmitTrailPoint(&smoker, record, 3, true);
  }
  EXPECT_EQ(Handle(record), slot);
  EXPECT_EQ(st::Slot(slot).Count(), 30);
}

TEST_F(SmokeTrails, DurationRunsOutAndReleasesTheTrail) {
  UByte* record = SmokerRecord(3);
  const SLong slot = Handle(record);
  st::EmitTrailPoint(&smoker, record, 6, true);
  st::EmitTrailPoint(&smoker, record, 6, true);
  EXPECT_EQ(Handle(record), slot);
  st::EmitTrailPoint(&smoker, record, 6, true);
  EXPECT_EQ(Handle(record), 0);
  const std::vector<SLong> dead = st::DeadList();
  EXPECT_NE(std::find(dead.begin(), dead.end(), slot), dead.end());
}

TEST_F(SmokeTrails, ReleasedTrailOfHandOverLifeZeroDiesAtTheNextCleanUp) {
  st::SetCreateTrailItem(&StCreate);
  const SLong slot = TrailOf(6, 5);
  EXPECT_EQ(st::ReleaseTrail(&smoker, slot, 6000, false), 0);
  // No trail item is asked for: the slot is dead at the clean-up.
  EXPECT_TRUE(stHolderFree);
  EXPECT_TRUE(st::Slot(slot).InUse());
  st::ClearAllTrails();
  EXPECT_FALSE(st::Slot(slot).InUse());
  EXPECT_EQ(st::Slot(slot).Count(), 0);
  EXPECT_EQ(st::FreePoints(), st::POOL_POINTS);
  EXPECT_TRUE(st::DeadList().empty());
}

TEST_F(SmokeTrails, ItemWithoutATrailClassLetsItsSlotGoWithoutAHandOver) {
  st::SetCreateTrailItem(&StCreate);
  MobileItem plain;
  plain.shape = 5;
  const SLong slot = st::AllocTrail(&plain);
  for (SLong i = 0; i < 5; ++i) st::AddTrailPoint(slot, 100 * i, 0, 0, 1000, 0);
  EXPECT_EQ(st::ReleaseTrail(&plain, slot, 6000, false), 0);
  EXPECT_TRUE(stHolderFree);
  const std::vector<SLong> dead = st::DeadList();
  EXPECT_NE(std::find(dead.begin(), dead.end(), slot), dead.end());
  st::ClearAllTrails();
  EXPECT_FALSE(st::Slot(slot).InUse());
}

TEST_F(SmokeTrails, TrailOfTwelvePointsHandedToATrailItemKeepsSix) {
  st::SetCreateTrailItem(&StCreate);
  const SLong slot = TrailOf(0, 12);
  EXPECT_EQ(st::ReleaseTrail(&smoker, slot, 6000, false), 0);
  ASSERT_FALSE(stHolderFree);
  EXPECT_TRUE(st::Slot(slot).Released());
  // The trail item stands at the midpoint of the newest and oldest points.
  EXPECT_EQ(stHolder.World.X, 550);
  const st::TrailItem* holder = st::TrailItemOf(&stHolder);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->slot, slot);
  EXPECT_EQ(holder->count, 0);

  // Its life runs out while the trail still lives: it lives on, and the points are handed over.
  const SLong wait = st::StopItemTrails(&stHolder, 400, false);
  EXPECT_EQ(wait, st::KindRow(0).life);
  EXPECT_EQ(st::QueuedReleases(), 1);
  // Asked again before the hand-over, it queues nothing more.
  EXPECT_EQ(st::StopItemTrails(&stHolder, 400, false), wait);
  EXPECT_EQ(st::QueuedReleases(), 1);
  st::ProcessTrailReleases();
  ASSERT_NE(st::TrailItemOf(&stHolder), nullptr);
  EXPECT_EQ(st::TrailItemOf(&stHolder)->count, 6);
  EXPECT_FALSE(st::Slot(slot).InUse());
  EXPECT_EQ(st::Slot(slot).Count(), 0);
  st::ClearAllTrails();
  EXPECT_EQ(st::FreePoints(), st::POOL_POINTS - 6);

  // The trail item's own kill gives the points back.
  EXPECT_EQ(st::StopItemTrails(&stHolder, 400, false), -1);
  st::ProcessTrailReleases();
  EXPECT_EQ(st::TrailItemOf(&stHolder), nullptr);
  EXPECT_EQ(st::FreePoints(), st::POOL_POINTS);
}

TEST_F(SmokeTrails, HandleOutsideTheTableIsReported) {
  EXPECT_EQ(st::UpdateTrail(33, 0, false, false), 0);
  EXPECT_TRUE(Reported("(DOSMKTRAIL)    Shouldn't be this : 33\n"));
  _Error.ResetForTests();
  st::KillTrail(32);
  EXPECT_TRUE(Reported("(KILL_VAPOUR)    Shouldn't be this : 32\n"));
}

TEST_F(SmokeTrails, DeadListTakesEachSlotOnceAndReportsWhenFull) {
  st::AddToVapourDeadList(5);
  st::AddToVapourDeadList(5);
  EXPECT_EQ(st::DeadList().size(), 1u);
  for (SLong n = 0; n < st::DEAD_LIST_SIZE; ++n) st::AddToVapourDeadList(100 + n);
  EXPECT_TRUE(Reported("Vapour Dead List is full"));
  EXPECT_EQ(st::DeadList().size(), static_cast<size_t>(st::DEAD_LIST_SIZE));
}

TEST_F(SmokeTrails, LeftWingLostReleasesTheTrailBeyondItsLineOnly) {
  AirStruc aircraft;
  aircraft.shape = kStAircraft;
  ASSERT_GE(animation_data::AllocAnimData(&aircraft), 148);
  *aircraft.Anim.At(0) = static_cast<UByte>((*aircraft.Anim.At(0) & ~7) | 2);
  SLong handles[2];
  for (SLong i = 0; i < 2; ++i) {
    UByte* record = aircraft.Anim.At(static_cast<size_t>(1 + 20 * i));
    std::fill(record, record + 20, UByte{0});
    record[4] = static_cast<UByte>(i);  // launcher entry i
    st::InitTrailLauncher(&aircraft, record, 0, -1, kStFuel);
    handles[i] = st::StartTrail(&aircraft, record, 0, 0, 0);
    record[0] = static_cast<UByte>(handles[i]);
    ASSERT_GT(handles[i], 0);
  }
  st::StopLostWingTrails(&aircraft);
  EXPECT_EQ(*aircraft.Anim.At(1), handles[0]) << "no wing lost yet";
  *aircraft.Anim.At(145) = 255;
  st::StopLostWingTrails(&aircraft);
  EXPECT_EQ(*aircraft.Anim.At(1), 0) << "x = -200 lies beyond the left wing's line";
  EXPECT_EQ(*aircraft.Anim.At(21), handles[1]) << "x = -180 does not";
  const std::vector<SLong> dead = st::DeadList();
  EXPECT_NE(std::find(dead.begin(), dead.end(), handles[0]), dead.end());
  EXPECT_EQ(std::find(dead.begin(), dead.end(), handles[1]), dead.end());
  aircraft.ReleaseAnim();
}

TEST_F(SmokeTrails, UpdateMakesAKindFiveDrawObjectAroundTheLivePoints) {
  Draw_3d.ConstructDraw3d();
  Draw_3d.ClearPool();
  Draw_3d.cameraPosition[0] = 0;
  Draw_3d.cameraPosition[1] = 0;
  Draw_3d.cameraPosition[2] = 0;
  st::SetTrailObjectsEnabled(true);
  const SLong slot = TrailOf(4, 3);  // points at x 0, 100, 200
  Draw_3d.ClearPool();
  st::UpdateTrail(slot, 4, true, true);
  ASSERT_EQ(Draw_3d.drawList.Count(), 1);
  const ThreeDObject& o = Draw_3d.pool[0];
  EXPECT_EQ(o.kind, ThreeDObject::KIND_POINT);
  EXPECT_EQ(o.shape, st::KindRow(4).shape);
  EXPECT_EQ(o.trailWord, 0x8000 | st::KindRow(4).alpha);
  EXPECT_EQ(o.trailFirst, st::Slot(slot).first);
  EXPECT_FLOAT_EQ(o.position[0], 100.0f);
  EXPECT_FLOAT_EQ(o.distance, 100.0f);
  EXPECT_EQ(o.it, nullptr);
  // Without the detail switch nothing is pooled.
  st::SetTrailObjectsEnabled(false);
  Draw_3d.ClearPool();
  st::UpdateTrail(slot, 4, true, true);
  EXPECT_EQ(Draw_3d.drawList.Count(), 0);
}

TEST_F(SmokeTrails, SaveTrailsThenReadTrailStateRestoresEqualSlotsAndPoints) {
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.trailSlots = [] { return st::TABLE_SLOTS; };
  hooks.trailPointsPerSlot = [] { return st::MAX_POINTS_PER_SLOT; };
  hooks.writeTrailSlot = &st::WriteTrailSlot;
  SetEngine3dHooks(hooks);
  const SLong a = TrailOf(0, 7);
  const SLong b = TrailOf(12, 3);
  st::AllocTrail(&smoker);                 // in use, no points yet
  st::ReleaseTrail(&smoker, b, 0, false);  // on the dead list, still in the block
  std::vector<UByte> block;
  st::SaveTrails(block);
  std::vector<st::TrailSlot> before;
  for (SLong n = 0; n < st::TABLE_SLOTS; ++n) before.push_back(st::Slot(n));

  st::EndTrails();
  EXPECT_FALSE(st::Slot(a).InUse());
  MemoryByteSource source(block.data(), block.size());
  ASSERT_TRUE(ReadTrailState(source, false));
  EXPECT_EQ(source.Position(), block.size());
  for (SLong n = 1; n < st::TABLE_SLOTS; ++n) {
    const st::TrailSlot& s = st::Slot(n);
    const st::TrailSlot& was = before[static_cast<size_t>(n)];
    EXPECT_EQ(s.InUse(), was.InUse()) << n;
    EXPECT_EQ(s.Count(), was.Count()) << n;
    EXPECT_EQ(s.countWord, was.countWord) << n;
    EXPECT_EQ(s.kind, was.kind) << n;
    EXPECT_EQ(s.lastLife, was.lastLife) << n;
    EXPECT_EQ(s.ref[0], was.ref[0]) << n;
    EXPECT_EQ(static_cast<SLong>(st::Points(n).size()), was.Count()) << n;
  }
  // Saved again, the table gives the same block.
  std::vector<UByte> again;
  st::SaveTrails(again);
  EXPECT_EQ(again, block);
}

TEST_F(SmokeTrails, ParticleTrailsFollowTheDamageOfTheirLaunchers) {
  std::vector<StEffect> effects;
  stEffects = &effects;
  ViewsHooks views = GetViewsHooks();
  views.itemEffectTrail = &StItemEffect;
  SetViewsHooks(views);
  AirStruc aircraft;
  aircraft.shape = kStEngine;
  aircraft.World = Coords3D{500000, 30000, 700000};
  ASSERT_GE(animation_data::AllocAnimData(&aircraft), 159);
  *aircraft.Anim.At(0) = static_cast<UByte>((*aircraft.Anim.At(0) & ~7) | 2);
  const UByte types[2] = {kStEngineSmoke, kStFuel};
  for (SLong i = 0; i < 2; ++i) {
    UByte* record = aircraft.Anim.At(static_cast<size_t>(1 + 20 * i));
    std::fill(record, record + 20, UByte{0});
    record[4] = static_cast<UByte>(i);
    st::InitTrailLauncher(&aircraft, record, 0, -1, types[i]);
  }
  struct Case {
    UByte damage;
    const char* engine;  // record 0's effect: "" stopped or none
  };
  // Light damage: a contrail; heavy (170 on) without a trail slot: the engine type, which has
  // no effect; at the launcher's threshold (200) the effect stops. The fuel trail beside it
  // keeps its own type whatever the engine does.
  const Case cases[] = {{0, "$TrailContrail"}, {169, "$TrailContrail"}, {180, ""}, {220, ""}};
  for (const Case& c : cases) {
    effects.clear();
    *aircraft.Anim.At(kStEngineDamage) = c.damage;
    st::UpdateItemEffectTrails(&aircraft);
    ASSERT_EQ(effects.size(), 2u) << int{c.damage};
    EXPECT_EQ(effects[0].slot, 0);
    EXPECT_EQ(effects[0].name, c.engine) << int{c.damage};
    EXPECT_EQ(effects[1].slot, 1);
    EXPECT_EQ(effects[1].name, "$TrailFuel") << int{c.damage};
    EXPECT_EQ(effects[1].at.X, aircraft.World.X + 100);
    EXPECT_EQ(effects[1].at.Z, aircraft.World.Z);
  }
  // A shape of trail class 0 has point trails, no particles.
  effects.clear();
  AirStruc plain;
  plain.shape = 5;
  ASSERT_GE(animation_data::AllocAnimData(&plain), 159);
  st::UpdateItemEffectTrails(&plain);
  EXPECT_TRUE(effects.empty());
  stEffects = nullptr;
  aircraft.ReleaseAnim();
  plain.ReleaseAnim();
}

}  // namespace

TEST_F(SmokeTrails, TransientEmitterTakesTheKindItsLauncherEntryNames) {
  // The smoker's entry has rule 0: kind row 0, its life and extra value in every point.
  UByte* record = SmokerRecord(32000);
  const SLong slot = Handle(record);
  ASSERT_GT(slot, 0);
  st::EmitTransientTrail(&smoker, record, -1);
  smoker.World.X += 500;
  st::EmitTransientTrail(&smoker, record, -1);
  const std::vector<st::TrailPoint> points = st::Points(slot);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, smoker.World.X);
  EXPECT_EQ(points[0].InitialLife(), st::KindRow(0).life);
  EXPECT_EQ(st::Slot(slot).kind, 0);
  // The main emitter counts the record's duration down, once a move.
  EXPECT_EQ(record[10] | (record[11] << 8), 32000 - 2);

  // Engine smoke on an item that is no aircraft: its rule (bit 7) gives no trail, no point.
  MobileItem engine;
  engine.shape = kStEngine;
  engine.World = smoker.World;
  ASSERT_GT(animation_data::AllocAnimData(&engine), 40);
  UByte* smoke = engine.Anim.At(1);
  std::fill(smoke, smoke + 20, UByte{0});
  st::InitTrailLauncher(&engine, smoke, 0, -1, kStEngineSmoke);
  const SLong other = st::AllocTrail(&engine);
  ASSERT_GT(other, 0);
  smoke[0] = static_cast<UByte>(other);
  st::EmitTransientTrail(&engine, smoke, -1);
  EXPECT_EQ(st::Slot(other).Count(), 0);
  // Without a slot nothing is emitted either.
  smoke[0] = 0;
  st::EmitTransientTrail(&engine, smoke, 0);
  EXPECT_EQ(st::Slot(other).Count(), 0);
  engine.ReleaseAnim();
}

TEST_F(SmokeTrails, SmokeColumnSetsTheSlotsReferenceAndAnswersItsCountdown) {
  const SLong slot = st::AllocTrail(&smoker);
  ASSERT_GT(slot, 0);
  const Coords3D at{123456, 789, 654321};
  SWord* countdown = st::SmokeColumnCountdown(slot, at);
  ASSERT_NE(countdown, nullptr);
  EXPECT_EQ(countdown, &st::Slot(slot).countdown);
  EXPECT_EQ(st::Slot(slot).ref[0], at.X);
  EXPECT_EQ(st::Slot(slot).ref[1], at.Y);
  EXPECT_EQ(st::Slot(slot).ref[2], at.Z);
  // No slot in use, or a handle outside the table: nothing to count down.
  EXPECT_EQ(st::SmokeColumnCountdown(slot + 1, at), nullptr);
  EXPECT_EQ(st::SmokeColumnCountdown(0, at), nullptr);
  EXPECT_EQ(st::SmokeColumnCountdown(-slot, at), nullptr);
  EXPECT_EQ(st::SmokeColumnCountdown(st::TABLE_SLOTS, at), nullptr);
}

TEST_F(SmokeTrails, ItemAnimationReachesTheTrails) {
  std::vector<StEffect> effects;
  stEffects = &effects;
  ViewsHooks views = GetViewsHooks();
  views.itemEffectTrail = &StItemEffect;
  SetViewsHooks(views);
  animate_item::ResetForTests();
  st::InstallAnimationTrailCalls();

  // A trail fed by its emitter: after the frame's animation, its second point is attached.
  UByte* record = SmokerRecord();
  const SLong slot = Handle(record);
  st::EmitTrailPoint(&smoker, record, 0, true);
  smoker.World.X += 500;
  st::EmitTrailPoint(&smoker, record, 0, true);
  st::SetEmitterLive(false);

  ThreeDObject o;
  o.kind = ThreeDObject::KIND_ROTATED;
  o.it = &smoker;
  o.shape = kStSmoker;
  o.animData = smoker.Anim.At(0);
  o.animSize = static_cast<SLong>(smoker.Anim.Size());
  Common3d::AnimateItem(o, nullptr);
  // The smoker's shape is of trail class 1: its trail record's particle effect is placed.
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].slot, 0);
  EXPECT_EQ(effects[0].name, "$TrailFuel");
  EXPECT_EQ(effects[0].at.X, smoker.World.X);
  st::UpdateTrail(slot, 0, false, false);
  const std::vector<st::TrailPoint> points = st::Points(slot);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FALSE(points[0].Attached());
  EXPECT_TRUE(points[1].Attached());

  stEffects = nullptr;
  animate_item::ResetForTests();
}

TEST_F(SmokeTrails, SmokeSourceGetsATrailSlotOnTheMoveCycle) {
  animate_item::ResetForTests();
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  MobileItem source;
  source.shape = kStSmokeSource;
  source.World = Coords3D{2000000, 0, 2000000};
  ASSERT_GT(animation_data::AllocAnimData(&source), 20);
  ThreeDObject o;
  o.kind = ThreeDObject::KIND_ROTATED;
  o.it = &source;
  o.shape = kStSmokeSource;
  o.animData = source.Anim.At(0);
  o.animSize = static_cast<SLong>(source.Anim.Size());
  Common3d::AnimateItem(o, nullptr);
  World world;
  EXPECT_EQ(animate_item::RunQueuedItemLaunches(world), 1);
  const UByte* record = source.Anim.At(1);
  const SLong slot = Handle(record);
  ASSERT_GT(slot, 0);
  EXPECT_TRUE(st::Slot(slot).InUse());
  EXPECT_EQ(record[5], kStFuel);
  EXPECT_EQ(record[2] | (record[3] << 8), 0xFFFF);  // pitch -1
  // With its slot the source asks for nothing more, and its column counts down in the slot.
  Common3d::AnimateItem(o, nullptr);
  EXPECT_TRUE(animate_item::QueuedLaunches().empty());
  EXPECT_EQ(st::Slot(slot).ref[0], source.World.X);
  source.ReleaseAnim();
  animate_item::ResetForTests();
}
