// The transient walk: movers by code, sector borders, launches during the walk, the trace and
// the world's sector lists at the flush.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "sim/transients/move_trans_item.h"
#include "sim/transients/session_steps.h"
#include "sim/transients/tick_steps.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_tick.h"
#include "support/temp_folder.h"
#include "sim/support/transient_test_support.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/ground_marks.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

using transient_test::Launch;

// Side of a sector in world units along X and Z: a position of 3 * kSector + 10 lies ten units
// inside column 3.
constexpr SLong kSector = 1 << 20;

// Filled by the test movers in the order they run, so it checks both which items moved and in what
// order. The pointers are compared by address and not followed, because a flush may have freed the
// item behind one.
std::vector<const TransientItem*> g_moved;

// Returns 7 so that a test can tell this mover's result, passed on by MoveTransItem, from the 0
// that the built-in mover for MOBILE_FIRE gives.
SLong Record(TransientItem& it, World&) {
  g_moved.push_back(&it);
  return 7;
}

// Moves its item one sector east.
SLong StepEast(TransientItem& it, World&) {
  g_moved.push_back(&it);
  // Only the position changes here. Unlinking from the old sector and linking into the new one is
  // left to the walk, which is what the border test checks.
  it.World.X += kSector;
  return 0;
}

// Launches a new transient into the walk's world, and kills itself.
SLong Spawn(TransientItem& it, World&) {
  g_moved.push_back(&it);
  TransientItem* child = Launch(10, MOBILE_STATIONARY, &it);
  // The null world makes the manager fall back on the world being walked, so this call depends on
  // a walk being in progress.
  Transient_Manager.AddTransientToWorld(child, nullptr);
  // Killing only marks the item. It stays allocated and on the list until the flush, so the walk
  // can still step on from it after this mover returns.
  Transient_Manager.KillTransient(&it, false);
  return 0;
}

// Follows the sectorlink chain from the sector's head; an empty sector has a null head and gives
// false.
bool InSector(const World& world, int sector, const item* wanted) {
  for (item* it = world.SectorHead(sector); it != nullptr; it = it->sectorlink) {
    if (it == wanted) return true;
  }
  return false;
}

class TransientWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { g_moved.clear(); }
  World world;
};

TEST_F(TransientWalkTest, MoverTableHasAnEntryForEveryNamedCode) {
  for (int code = 0; code < 64; ++code) {
    SCOPED_TRACE(code);
    // The rule expected of all three functions: a code counts as named when it is below
    // MOBILE_CODE_COUNT and is not MOBILE_KILLED.
    const bool named = code != MOBILE_KILLED && code < MOBILE_CODE_COUNT;
    EXPECT_EQ(GetTransMover(code) != nullptr, named);
    EXPECT_EQ(MobileCodeName(code) != nullptr, named);
    // Setting a mover is refused for an unnamed code. For the named ones Record stays installed
    // after the loop, and the MOBILE_FIRE check further down relies on that.
    EXPECT_EQ(SetTransMover(code, &Record), named);
  }
  EXPECT_STREQ(MobileCodeName(MOBILE_BURNIT), "MOBILE_BURNIT");
  EXPECT_STREQ(MobileCodeName(MOBILE_DEADBALLOON), "MOBILE_DEADBALLOON");
  EXPECT_STREQ(MobileCodeName(MOBILE_BOMB1STFRAME), "MOBILE_BOMB1STFRAME");
  // A null mover is refused and leaves the old one in place, so the move below still gives
  // Record's 7.
  EXPECT_FALSE(SetTransMover(MOBILE_FIRE, nullptr));
  EXPECT_EQ(GetTransMover(-1), nullptr);

  TransientItem* t = Launch(1, MOBILE_FIRE);
  EXPECT_EQ(MoveTransItem(*t, world), 7);
  move_trans_item::ResetForTests();
  EXPECT_EQ(MoveTransItem(*t, world), 0);
  // Still one entry: after the reset Record was not called a second time.
  EXPECT_EQ(g_moved.size(), 1u);
}

TEST_F(TransientWalkTest, TheWalkMovesEveryLiveTransientOnceAndSkipsTheKilled) {
  SetTransMover(MOBILE_STATIONARY, &Record);
  SetTransMover(MOBILE_FIRE, &Record);
  TransientItem* a = Launch(1, MOBILE_STATIONARY);
  TransientItem* b = Launch(2, MOBILE_FIRE);
  TransientItem* c = Launch(3, MOBILE_STATIONARY);
  Transient_Manager.KillTransient(b, false);
  MoveAllTransients(world);
  // The newest comes first because a launch puts its item at the head of the list: c, then the
  // killed b is passed over, then a.
  EXPECT_EQ(g_moved, (std::vector<const TransientItem*>{c, a}));
  // The manager keeps the walked world after the walk has returned.
  EXPECT_EQ(Transient_Manager.WalkWorld(), &world);
}

TEST_F(TransientWalkTest, TheWorldTickWalksAndThePostFrameStepFrees) {
  SetTransMover(MOBILE_STATIONARY, &Record);
  TransientItem* t = Launch(1, MOBILE_STATIONARY);
  MoveFrame(3960000, &world);
  EXPECT_EQ(g_moved, std::vector<const TransientItem*>{t});
  Transient_Manager.KillTransient(t, false);
  // Frees t, so from here on the pointer must not be followed.
  FlushDeadTransients();
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
}

TEST_F(TransientWalkTest, TheWalkReSectorsATransientThatCrossedABorder) {
  SetTransMover(MOBILE_MOVSMK, &StepEast);
  TransientItem* t = Launch(1, MOBILE_MOVSMK);
  // Ten units inside sector (3, 4), so one step east lands at the same offset in sector (4, 4).
  t->World = {3 * kSector + 10, 0, 4 * kSector + 10};
  TransientItem* still = Launch(2, MOBILE_STATIONARY);
  // A neighbour in the same sector chain: taking t out must not lose the items linked beside it.
  still->World = t->World;
  // The position has to be set first, since the sector is worked out from it when the item is
  // added.
  Transient_Manager.AddTransientToWorld(t, &world);
  Transient_Manager.AddTransientToWorld(still, &world);
  const int from = World::SectorNumber(3, 4);
  const int to = World::SectorNumber(4, 4);
  ASSERT_TRUE(InSector(world, from, t));

  MoveAllTransients(world);
  EXPECT_FALSE(InSector(world, from, t));
  EXPECT_TRUE(InSector(world, to, t));
  EXPECT_TRUE(InSector(world, from, still));
  EXPECT_EQ(t->sectornumber, to);
}

TEST_F(TransientWalkTest, OneLaunchedDuringTheWalkMovesFirstInTheNextTick) {
  SetTransMover(MOBILE_BURNIT, &Spawn);
  SetTransMover(MOBILE_STATIONARY, &Record);
  TransientItem* older = Launch(1, MOBILE_STATIONARY);
  TransientItem* spawner = Launch(2, MOBILE_BURNIT);
  MoveAllTransients(world);
  // The child is already on the list but has not moved: it went in at the head, behind the point
  // the walk had reached.
  ASSERT_EQ(g_moved, (std::vector<const TransientItem*>{spawner, older}));
  TransientItem* child = Transient_Manager.Head();
  ASSERT_NE(child, spawner);
  EXPECT_EQ(child->launcher, spawner);
  // Shows that the null world passed by Spawn was replaced by the walk's world.
  EXPECT_TRUE(InSector(world, 0, child));

  // The killed spawner is skipped and freed by the flush, its child's link cleared.
  g_moved.clear();
  MoveAllTransients(world);
  EXPECT_EQ(g_moved, (std::vector<const TransientItem*>{child, older}));
  Transient_Manager.FlushDeadTransients();
  // The flush clears launcher links to the items it frees; otherwise the child would be left
  // pointing at released memory.
  EXPECT_EQ(child->launcher, nullptr);
  EXPECT_EQ(CountTransients(Transient_Manager.Head()), 2);
  EXPECT_FALSE(InSector(world, 0, spawner));
}

TEST_F(TransientWalkTest, TheFlushTakesTheFreedOutOfTheirSectorsAndLeavesTheRest) {
  std::vector<TransientItem*> all;
  std::vector<std::unique_ptr<item>> scenery;
  for (int i = 0; i < 40; ++i) {
    TransientItem* t = Launch(i);
    // Spreads the items over three neighbouring sectors. Every second one is killed later, so each
    // chain loses some members and keeps others.
    t->World = {(i % 3) * kSector, 0, 0};
    Transient_Manager.AddTransientToWorld(t, &world);
    all.push_back(t);
    // Eight plain items, at i = 0, 5 and so on to 35, share the chains with the transients and
    // must survive the flush.
    if (i % 5 == 0) {
      scenery.push_back(std::make_unique<item>());
      scenery.back()->World = t->World;
      world.AddToSector(scenery.back().get());
    }
  }
  for (size_t i = 0; i < all.size(); i += 2) Transient_Manager.KillTransient(all[i], false);
  Transient_Manager.FlushDeadTransients();
  size_t inWorld = 0;
  // Sector -1 with a null item starts the iteration; NextWorldItem then advances both until it
  // returns false.
  SLong sector = -1;
  item* it = nullptr;
  while (world.NextWorldItem(sector, it)) {
    ++inWorld;
    // The size field tells a transient from a plain item, and has to be checked before the cast.
    if (it->Status.size == TRANSIENTSIZE) {
      EXPECT_FALSE(static_cast<TransientItem*>(it)->IsDead());
    }
  }
  // 40 transients less the 20 killed, plus 8 pieces of scenery, makes 28.
  EXPECT_EQ(inWorld, 20u + scenery.size());
}

TEST_F(TransientWalkTest, AddingToTheWorldTwiceLinksOnce) {
  TransientItem* t = Launch(1);
  Transient_Manager.AddTransientToWorld(t, &world);
  Transient_Manager.AddTransientToWorld(t, &world);
  EXPECT_EQ(world.SectorHead(0), t);
  // A second link at the head would have made the item point to itself, and a loop over the sector
  // would not end.
  EXPECT_EQ(t->sectorlink, nullptr);
  // Without a world of its own and outside a walk, nothing happens.
  TransientItem* loose = Launch(2);
  Transient_Manager.AddTransientToWorld(loose, nullptr);
  EXPECT_EQ(loose->sectorworld, nullptr);
}

TEST_F(TransientWalkTest, TheWalkTakesTheViewsFrameRateAndViewer) {
  // Static so that the hook below can name it without a capture.
  static Coords3D viewer{1, 2, 3};
  ViewsHooks views = GetViewsHooks();
  views.frameRate = [] { return SWord{9}; };
  views.viewerPosition = []() -> const Coords3D* { return &viewer; };
  SetViewsHooks(views);

  Transient_Manager.StartSession();
  // A session starts at 25; the hook's value of 9 is taken over only once a walk runs.
  EXPECT_EQ(Transient_Manager.FrameRate(), 25);
  MoveAllTransients(world);
  EXPECT_EQ(Transient_Manager.FrameRate(), 9);
  EXPECT_EQ(Transient_Manager.ViewerPosition(), &viewer);
}

// Marks left on the ground (as the hit effects leave them, 128 / dt each) fade by 61 a tick; a
// light one goes once it is 6 s old, one made heavy by four blasts on the spot lasts 10 minutes.
TEST_F(TransientWalkTest, TheWalkAgesTheGroundMarksAndFreesThemAtTheEndOfTheirLives) {
  const LandscapeHooks& land = GetLandscapeHooks();
  land.addMarkPoint(Coords3D{0, 0, 0}, 32);
  // Four marks of 32 on one spot merge into a single slot of 128, which is why two slots are in
  // use and not five.
  for (int blast = 0; blast < 4; ++blast) land.addMarkPoint(Coords3D{50000, 0, 50000}, 32);
  ASSERT_EQ(Ground_Marks.InUse(), 2);
  int light = -1, heavy = -1;
  for (int slot = 0; slot < GroundMarkTable::SLOTS; ++slot) {
    // A negative intensity marks a free slot.
    if (Ground_Marks.At(slot).intensity < 0) continue;
    (Ground_Marks.At(slot).point.X == 0 ? light : heavy) = slot;
  }
  ASSERT_GE(light, 0);
  ASSERT_GE(heavy, 0);
  EXPECT_EQ(Ground_Marks.At(heavy).intensity, 128);
  EXPECT_EQ(Ground_Marks.At(heavy).kept, 1);

  // 150 ticks: 600 cs, not yet past it.
  for (int tick = 0; tick < 150; ++tick) MoveAllTransients(world);
  EXPECT_EQ(Ground_Marks.At(light).age, 600);
  EXPECT_EQ(Ground_Marks.At(light).fade, 150 * 61);
  EXPECT_EQ(Ground_Marks.InUse(), 2);
  MoveAllTransients(world);
  EXPECT_LT(Ground_Marks.At(light).intensity, 0);
  EXPECT_EQ(Ground_Marks.At(light).kept, 0);
  EXPECT_EQ(Ground_Marks.InUse(), 1);

  // The heavy mark lives to 60000 cs; its 16-bit fade word wraps on the way.
  for (int tick = 151; tick < 15000; ++tick) MoveAllTransients(world);
  EXPECT_EQ(Ground_Marks.At(heavy).age, 60000);
  // 15000 * 61 is 915000, which leaves 63032 in 16 bits.
  EXPECT_EQ(Ground_Marks.At(heavy).fade, static_cast<UWord>(15000 * 61));
  MoveAllTransients(world);
  EXPECT_EQ(Ground_Marks.InUse(), 0);
}

std::string TraceOf(bool withModel) {
  testsupport::TempFolder dir("zv_transient_trace");
  const std::filesystem::path before = std::filesystem::current_path();
  // The trace goes to a relative file name, so the working directory is moved to a folder of its
  // own for the run.
  std::filesystem::current_path(dir.path());
  World world;
  auto player = std::make_unique<AirStruc>();
  if (withModel) player->fly.pModel = new Model;
  Persons2::PlayerSeenAC = player.get();
  // The value 25 switches the trace on. It is a global, so it is set back to 0 once the codes have
  // run.
  TLX_Values.Maneuvre_Testing1 = 25;
  for (UByte code :
       {MOBILE_BURNIT, MOBILE_BULLET, MOBILE_FIRE, MOBILE_DEADACPART, MOBILE_GANDF, MOBILE_DEBRIS,
        MOBILE_PARACHUTE, MOBILE_DELEXP, MOBILE_KILLED, MOBILE_BOMB1STFRAME}) {
    TransientItem* t = Launch(1, code);
    MoveTransItem(*t, world);
  }
  TLX_Values.Maneuvre_Testing1 = 0;
  // Has to be read before the directory is restored, as this name is relative too.
  const std::string text = testsupport::ReadFile("test7.txt");
  std::filesystem::current_path(before);
  // The global must not keep pointing at the aircraft, which is destroyed when this function
  // returns.
  Persons2::PlayerSeenAC = nullptr;
  delete player->fly.pModel;
  player->fly.pModel = nullptr;
  return text;
}

// Ten codes are moved and three are written; MOBILE_KILLED, which has no name, is among the silent
// ones.
TEST(TransientTrace, NamesTheCodesButNotTheBusyOnes) {
  EXPECT_EQ(TraceOf(true),
            "MoveTransItem  MOBILE_BURNIT\n"
            "MoveTransItem  MOBILE_FIRE\n"
            "MoveTransItem  MOBILE_BOMB1STFRAME\n");
  // Without a flight model for the player nothing is written.
  EXPECT_EQ(TraceOf(false), "");
}

}  // namespace
