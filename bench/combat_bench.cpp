// Air combat in one sector: 64 aircraft and 256, 1,024 or 4,096 transients (a quarter of them
// bullets, the rest smoke). One tick of the transient walk, in which every bullet makes its hit
// search (the tick of the two on which bullets search), and the search alone. Both should grow no
// faster than the transients: the searches walk only the sectors' non-transients. The aircraft
// shapes come from the builtin shape tree, so a hit runs their damage streams. And one damage
// walk alone: a part byte of an aircraft set through its stream.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/damage_walk.h"
#include "engine3d/engine3d_hooks_install.h"
#include "sim/weapons/collisions.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/world_sectors.h"
#include "support/builtin_shape_tree.h"

namespace {

constexpr ShapeNum kBulletShape = 257;
constexpr ShapeNum kSmokeShape = 170;
constexpr SLong kSector = 1 << 20;
constexpr SLong kOrigin = 12 * kSector;  // the corner of the combat sector
constexpr SLong kHeight = 300000;
constexpr SLong kMuzzleSpeed = 8110000;
constexpr int kAircraft = 64;

class Combat {
 public:
  explicit Combat(int transients) {
    testsupport::UseBuiltinShapeTree();
    Engine3dHooks hooks;
    engine3d::FillEngine3dHooks(hooks);
    SetEngine3dHooks(hooks);
    SetCurrentWorld(&world_);
    std::mt19937 gen(1940);
    std::uniform_int_distribution<SLong> across(50000, kSector - 50000);
    std::uniform_int_distribution<SLong> up(-20000, 20000);
    // Two staffeln of 32 in a loose 8 x 8 grid, each 8000 from the next.
    for (int i = 0; i < kAircraft; ++i) {
      auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
      a->shape = builtin_shapes::AIRCRAFT_SHAPE;
      a->uniqueID.count = static_cast<UWord>(0x1300 + i);
      a->SetNationality(i < 32 ? 0 : 1);
      a->World = {kOrigin + 200000 + (i % 8) * 8000, kHeight, kOrigin + 200000 + (i / 8) * 8000};
      a->vel_z = 1000000;
      a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
      world_.AddToSector(a.get());
    }
    for (int i = 0; i < transients; ++i) {
      auto* t = new TransientItem;
      const bool bullet = i % 4 == 0;
      t->shape = bullet ? kBulletShape : kSmokeShape;
      t->SetMoveCode(bullet ? MOBILE_BULLET : MOBILE_MOVSMK);
      t->World = {kOrigin + across(gen), kHeight + up(gen), kOrigin + across(gen)};
      t->launchtime = i;
      // After this tick's step the timer's bit 2 is clear: the bullets search in it.
      t->timer = (1 << 20) + 4;
      t->SetFlag(TRANS_KEPT, true);
      if (bullet) {
        t->vel_z = kMuzzleSpeed;
        t->launcher = aircraft_[static_cast<size_t>(i) % kAircraft].get();
        t->SetFlag(TRANS_LOCAL, true);
        t->Anim = AnimDataPtr::Allocate(
            static_cast<size_t>(GetEngine3dHooks().shapeAnimSize(kBulletShape)));
        bullets_.push_back(t);
      }
      Transient_Manager.AddToTransientList(t);
      Transient_Manager.AddTransientToWorld(t, &world_);
    }
  }
  ~Combat() {
    Transient_Manager.KillAllTransients(true);
    Transient_Manager.ResetForTests();
    for (auto& a : aircraft_) world_.RemoveFromSector(a.get(), SectorOfItem(a.get()));
    SetCurrentWorld(nullptr);
    SetEngine3dHooks(Engine3dHooks{});
  }
  Combat(const Combat&) = delete;
  Combat& operator=(const Combat&) = delete;

  World& world() { return world_; }
  const std::vector<TransientItem*>& bullets() const { return bullets_; }

 private:
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  std::vector<TransientItem*> bullets_;
};

// The transient walk of one tick, every bullet searching. The population is built again,
// untimed, for every tick.
void BM_CombatTick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      Combat combat(n);
      state.ResumeTiming();
      Transient_Manager.MoveAllTransients(combat.world());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CombatTick)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// One search from a bullet among the aircraft and transients of the sector.
void BM_FindHitItem(benchmark::State& state) {
  Combat combat(static_cast<int>(state.range(0)));
  const std::vector<TransientItem*>& bullets = combat.bullets();
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindHitItem(bullets[next]));
    next = (next + 1) % bullets.size();
  }
}
BENCHMARK(BM_FindHitItem)->Arg(256)->Arg(1024)->Arg(4096);

// One damage walk: the left outer wing's byte of an aircraft set through the shape's stream
// (its branch found among the parts', the level written, the effects' thresholds tested).
void BM_DamageWalk(benchmark::State& state) {
  testsupport::UseBuiltinShapeTree();
  AirStruc a;
  a.shape = builtin_shapes::FIGHTER_SHAPE;
  a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  UByte* wing = a.Anim.At(aircraft_anim::LEFTWINGOUT);
  SLong level = 0;
  for (auto _ : state) {
    level = level == 100 ? 20 : 100;
    benchmark::DoNotOptimize(damage_walk::UpdateDamageState(&a, nullptr, wing, level, 4, 0));
  }
  a.ReleaseAnim();
}
BENCHMARK(BM_DamageWalk);

}  // namespace
