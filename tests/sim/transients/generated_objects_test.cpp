// Generated objects over landscape triangles (the counter's columns and offsets, an empty row) and
// the burning object's sparks and dirt: queued on the draw thread with its own generator, made by
// the next move cycle at their points.

#include "sim/transients/generated_objects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/sound_hooks.h"
#include "world/world_sectors.h"

namespace {

struct Placed {
  SLong x;
  SLong z;
  float heading;
  SLong shape;
  SLong origin;
};
std::vector<Placed> g_placed;
bool g_no_tick = false;
std::vector<SLong> g_generatedSamples;

class GeneratedObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_placed.clear();
    g_no_tick = false;
    g_generatedSamples.clear();
    Engine3dHooks engine = GetEngine3dHooks();
    engine.addObjectAdd = [](SLong x, SLong z, float heading, SLong shape, const char* comment,
                             SLong origin) {
      EXPECT_EQ(comment, nullptr);
      g_placed.push_back({x, z, heading, shape, origin});
    };
    engine.noTickThisFrame = [] { return g_no_tick; };
    engine.getShapeData = [](ShapeNum) -> const ShapeHeader* {
      static const ShapeHeader house = [] {
        ShapeHeader h;
        h.halfX = 10;  // 160 world units
        h.halfZ = 20;  // 320
        return h;
      }();
      return &house;
    };
    SetEngine3dHooks(engine);
    SoundHooks sound = GetSoundHooks();
    sound.playItemSample = [](SLong sample, item*, SLong) { g_generatedSamples.push_back(sample); };
    SetSoundHooks(sound);
    saved_ = TLX_Values;
    for (auto& row : TLX_Values.TEMP_AG_SN) row[0] = row[1] = row[2] = row[3] = 0.0f;
    TLX_Values.TEMP_AG_DIST = 3000.0f;
  }
  void TearDown() override { TLX_Values = saved_; }

  // A right triangle with legs of `leg` along X and Z from the origin (vertices 0-2).
  static std::array<Coords3D, 3> Triangle(SLong leg) {
    return {Coords3D{0, 0, 0}, Coords3D{leg, 0, 0}, Coords3D{0, 0, leg}};
  }

  TLXValues saved_;
};

TEST_F(GeneratedObjectsTest, ARowOfZeroShapesPlacesNothingAndKeepsItsCounter) {
  const auto tri = Triangle(90000);
  ScatterObjectsOnTriangle(5, 2, tri.data(), tri.size(), {});
  EXPECT_TRUE(g_placed.empty());
  EXPECT_EQ(generated_objects::Counter(), 0u);
  EXPECT_EQ(generated_objects::GeneratedCount(), 0);
  EXPECT_EQ(generated_objects::LastVertex(), 2);
  // Another surface's row does not count for this one.
  TLX_Values.TEMP_AG_SN[6][0] = 400.0f;
  ScatterObjectsOnTriangle(5, 2, tri.data(), tri.size(), {});
  EXPECT_EQ(generated_objects::Counter(), 0u);
}

TEST_F(GeneratedObjectsTest, TheCounterPicksTheColumnsAndMovesEachObjectByItsLowBits) {
  // Only the fourth column has a shape (2.6 rounds to 3): the 4th and 8th points place nothing.
  TLX_Values.TEMP_AG_SN[7][3] = 2.6f;
  const auto tri = Triangle(9000);
  const Coords3D origin{3000000, 0, 6000000};
  ScatterObjectsOnTriangle(7, 2, tri.data(), tri.size(), origin);
  // Grid points of 3000 with x + z <= 9000: 10 of them, edges included.
  EXPECT_EQ(generated_objects::Counter(), 10u);
  ASSERT_EQ(g_placed.size(), 8u);
  EXPECT_EQ(generated_objects::GeneratedCount(), 8);
  for (const Placed& p : g_placed) {
    EXPECT_EQ(p.shape, 3);
    EXPECT_EQ(p.origin, -8);
    EXPECT_EQ(p.heading, 0.0f);
  }
  // The first point (the origin, n = 1): x - 3000/9, z + 3000/10.
  EXPECT_EQ(g_placed[0].x, 3000000 - 333);
  EXPECT_EQ(g_placed[0].z, 6000000 + 300);
  // The second (x 0, z 3000, n = 2, bit value 2): x - 3000 x 2/14, z + 3000 - 3000 x 2/16.
  EXPECT_EQ(g_placed[1].x, 3000000 - 429);
  EXPECT_EQ(g_placed[1].z, 6003000 - 375);
}

TEST_F(GeneratedObjectsTest, EveryColumnTakesItsShareOfTheCounter) {
  TLX_Values.TEMP_AG_SN[0][0] = 10.0f;
  TLX_Values.TEMP_AG_SN[0][1] = 11.0f;
  TLX_Values.TEMP_AG_SN[0][2] = 12.0f;
  TLX_Values.TEMP_AG_SN[0][3] = 13.0f;
  const auto tri = Triangle(90000);
  ScatterObjectsOnTriangle(0, 2, tri.data(), tri.size(), {});
  // 31 x 32 / 2 = 496 points: every 64th, every 16th, every 4th, the rest.
  EXPECT_EQ(generated_objects::Counter(), 496u);
  std::map<SLong, int> byShape;
  for (const Placed& p : g_placed) ++byShape[p.shape];
  EXPECT_EQ(byShape, (std::map<SLong, int>{{10, 7}, {11, 24}, {12, 93}, {13, 372}}));
}

TEST_F(GeneratedObjectsTest, ASurfaceOrVertexOutsideItsTablePlacesNothing) {
  TLX_Values.TEMP_AG_SN[31][3] = 5.0f;
  const auto tri = Triangle(9000);
  ScatterObjectsOnTriangle(32, 2, tri.data(), tri.size(), {});
  ScatterObjectsOnTriangle(-1, 2, tri.data(), tri.size(), {});
  ScatterObjectsOnTriangle(31, 1, tri.data(), tri.size(), {});
  ScatterObjectsOnTriangle(31, 3, tri.data(), tri.size(), {});
  ScatterObjectsOnTriangle(31, 2, nullptr, 0, {});
  EXPECT_TRUE(g_placed.empty());
  EXPECT_EQ(generated_objects::Counter(), 0u);
  ScatterObjectsOnTriangle(31, 2, tri.data(), tri.size(), {});
  EXPECT_EQ(g_placed.size(), 8u);
}

TEST_F(GeneratedObjectsTest, ABurningObjectQueuesItsLaunchesWithoutTouchingTheMoveCycle) {
  SetFrameTime(4);
  HeadingItem house;
  house.World = {1 << 22, 500, 1 << 22};
  BurningRecord record{&house, 10};

  g_no_tick = true;
  BurningObjectStep(record);
  EXPECT_EQ(record.countdown, 10);
  g_no_tick = false;
  BurningObjectStep(record);
  EXPECT_EQ(record.countdown, 6);

  UByte before[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  int launches = 0;
  for (int i = 0; i < 400; ++i) {
    record.countdown = 0;
    BurningObjectStep(record);
    EXPECT_GE(record.countdown, 20);
    EXPECT_LT(record.countdown, 70);
    launches = static_cast<int>(generated_objects::QueuedLaunches());
    if (launches >= 20) break;
  }
  // Queued, not launched: the transient list and the shared generator are as they were.
  EXPECT_GE(launches, 20);
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
  UByte after[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(after);
  EXPECT_EQ(std::vector<UByte>(before, before + MathLib::RND_STATE_BYTES),
            std::vector<UByte>(after, after + MathLib::RND_STATE_BYTES));
  // Now and then the crackle.
  for (SLong s : g_generatedSamples) EXPECT_EQ(s, 29459);

  // The next move cycle makes them, each at its point, and puts the house back.
  World world;
  EXPECT_EQ(RunQueuedBurningLaunches(world), launches);
  EXPECT_EQ(generated_objects::QueuedLaunches(), 0u);
  EXPECT_EQ(house.World.X, 1 << 22);
  EXPECT_EQ(house.World.Y, 500);
  EXPECT_EQ(house.World.Z, 1 << 22);
  int made = 0;
  for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans) {
    ++made;
    // Dirt over twice the footprint (the rare spark over the footprint, up to 200 higher).
    EXPECT_LE(std::abs(t->World.X - house.World.X), 320);
    EXPECT_LE(std::abs(t->World.Z - house.World.Z), 640);
    EXPECT_GE(t->World.Y, 500);
    EXPECT_LE(t->World.Y, 700);
  }
  EXPECT_EQ(made, launches);
  EXPECT_EQ(RunQueuedBurningLaunches(world), 0);
}

TEST_F(GeneratedObjectsTest, ABurningObjectThrowsOnAQuarterOfItsTurns) {
  // The chance is a signed draw above 0x4000 (0x4001-0x7FFF): about one turn in four, not the
  // three in four that an unsigned reading of the draw would give.
  SetFrameTime(4);
  HeadingItem house;
  house.World = {1 << 22, 500, 1 << 22};
  BurningRecord record{&house, 0};
  constexpr int kTurns = 2000;
  size_t launches = 0;
  for (int i = 0; i < kTurns; ++i) {
    record.countdown = 0;
    BurningObjectStep(record);
    launches += generated_objects::QueuedLaunches();
    generated_objects::DropQueuedLaunches();
  }
  EXPECT_GT(launches, kTurns * 15 / 100);
  EXPECT_LT(launches, kTurns * 35 / 100);
}

TEST_F(GeneratedObjectsTest, AKilledTransientsQueuedLaunchesGoWithItNotAfterIt) {
  // Two burning transients queue their launches on the draw side; one is killed by the move
  // cycle and freed by the flush: its launches leave the queue with it, the other's still run.
  World world;
  auto* doomed = new TransientItem;
  auto* burning = new TransientItem;
  for (TransientItem* t : {doomed, burning}) {
    t->World = {1 << 22, 500, 1 << 22};
    t->timer = 1000;
    Transient_Manager.AddToTransientList(t);
  }
  BurningRecord doomedRecord{doomed, 0};
  BurningRecord burningRecord{burning, 0};
  while (generated_objects::QueuedLaunches() < 6) {
    doomedRecord.countdown = 0;
    BurningObjectStep(doomedRecord);
    burningRecord.countdown = 0;
    BurningObjectStep(burningRecord);
  }
  const size_t queued = generated_objects::QueuedLaunches();
  Transient_Manager.KillTransient(doomed, false);
  ASSERT_TRUE(doomed->IsDead());
  Transient_Manager.FlushDeadTransients();
  const size_t left = generated_objects::QueuedLaunches();
  EXPECT_LT(left, queued);
  // Every launch left belongs to the live transient (the launches go on the list's front).
  const SLong ran = RunQueuedBurningLaunches(world);
  EXPECT_EQ(ran, static_cast<SLong>(left));
  SLong made = 0;
  for (TransientItem* t = Transient_Manager.Head(); t != burning; t = t->nexttrans) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->launcher, burning);
    ++made;
  }
  EXPECT_EQ(made, ran);
}

TEST_F(GeneratedObjectsTest, ALaunchOfATransientKilledBeforeTheMoveCycleIsSkipped) {
  World world;
  auto* fire = new TransientItem;
  fire->World = {1 << 22, 500, 1 << 22};
  fire->timer = 1000;
  Transient_Manager.AddToTransientList(fire);
  BurningRecord record{fire, 0};
  while (generated_objects::QueuedLaunches() == 0) {
    record.countdown = 0;
    BurningObjectStep(record);
  }
  Transient_Manager.KillTransient(fire, false);
  ASSERT_TRUE(fire->IsDead());
  EXPECT_EQ(RunQueuedBurningLaunches(world), 0);
  EXPECT_EQ(Transient_Manager.Head(), fire);
  EXPECT_EQ(fire->nexttrans, nullptr);
}

TEST_F(GeneratedObjectsTest, AtExactly7FFFTheBurningObjectThrowsASparkOverItsFootprint) {
  // The seed whose first draw is 0x7fff: a spark, not dirt.
  ULong seed = 1;
  for (;; ++seed) {
    generated_objects::SeedRandom(seed);
    if (generated_objects::Rnd() == 0x7fff) break;
  }
  SetFrameTime(4);
  HeadingItem house;
  house.World = {1 << 22, 500, 1 << 22};
  BurningRecord record{&house, 0};
  generated_objects::SeedRandom(seed);
  BurningObjectStep(record);
  ASSERT_EQ(generated_objects::QueuedLaunches(), 1u);
  World world;
  EXPECT_EQ(RunQueuedBurningLaunches(world), 1);
  TransientItem* spark = Transient_Manager.Head();
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->MoveCode(), MOBILE_STATIONARY);
  // Over the footprint alone (160 by 320), up to 200 above the house.
  EXPECT_LE(std::abs(spark->World.X - house.World.X), 160);
  EXPECT_LE(std::abs(spark->World.Z - house.World.Z), 320);
  EXPECT_GE(spark->World.Y, 500);
  EXPECT_LE(spark->World.Y, 700);
}

TEST_F(GeneratedObjectsTest, TheQueueHoldsAtMost64LaunchesAndIsDroppedWithTheWorld) {
  HeadingItem house;
  BurningRecord record{&house, 0};
  for (int i = 0; i < 2000; ++i) {
    record.countdown = 0;
    BurningObjectStep(record);
  }
  EXPECT_EQ(generated_objects::QueuedLaunches(), generated_objects::MAX_QUEUED_LAUNCHES);
  generated_objects::DropQueuedLaunches();
  EXPECT_EQ(generated_objects::QueuedLaunches(), 0u);
}

TEST_F(GeneratedObjectsTest, TheBurningGeneratorIsItsOwnAndRepeatsFromItsSeed) {
  generated_objects::SeedRandom(99);
  std::vector<UWord> first;
  for (int i = 0; i < 8; ++i) first.push_back(generated_objects::Rnd());
  generated_objects::SeedRandom(99);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(generated_objects::Rnd(), first[static_cast<size_t>(i)]);
  for (int i = 0; i < 1000; ++i) {
    const SLong r = generated_objects::rnd(50);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 50);
  }
}

}  // namespace
