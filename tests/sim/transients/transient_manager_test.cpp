// The transient list: killing marks and defers, the flush frees, trimming keeps 1024 live, the
// trail-holder table, the flag inheritance and the alert list.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "sim/movement/movecode.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/support/transient_test_support.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

using transient_test::Launch;

// The trail release: the fade time it answers for every item, or for one item only.
SLong g_fade = 0;
const item* g_fadingItem = nullptr;
// Items in the order their trails were released. The kill calls the release once per item that is
// not yet dead, so this doubles as a log of kill attempts. The pointers are compared by address
// only, since a flush may already have freed the items.
std::vector<const item*> g_stopCalls;

// Copies the current hook table and replaces one entry, so the other hooks stay as they were. The
// lambda captures nothing and reads the globals when called, so a test can change g_fade between
// two kills without installing it again.
void InstallTrailRelease() {
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.stopItemTrails = [](item* it, SLong, bool) {
    g_stopCalls.push_back(it);
    if (g_fadingItem != nullptr) return it == g_fadingItem ? g_fade : SLong{0};
    return g_fade;
  };
  SetEngine3dHooks(hooks);
}

class TransientManagerTest : public ::testing::Test {
 protected:
  // The globals outlive each test, so they are put back here. With a fade of 0 a kill takes effect
  // at once, which is what most tests below rely on.
  void SetUp() override {
    g_fade = 0;
    g_fadingItem = nullptr;
    g_stopCalls.clear();
    InstallTrailRelease();
  }
};

TEST_F(TransientManagerTest, KillMarksAndDefersAndTheFlushFrees) {
  TransientItem* a = Launch(100, MOBILE_FIRE);
  a->SetNationality(2);
  TransientItem* b = Launch(200);
  EXPECT_EQ(Transient_Manager.LiveCount(), 2);
  EXPECT_EQ(transient_item::GlobalCount(), 2);

  EXPECT_EQ(Transient_Manager.KillTransient(a, false), 0);
  // The repeated kill must be harmless. A second pass would take LiveCount down to 0, release the
  // trail twice and put the item on the dead list twice, so that the flush would free it twice.
  EXPECT_EQ(Transient_Manager.KillTransient(a, false), 0);
  // Killed: code 1 with its side kept, still on the list, once on the dead list.
  EXPECT_TRUE(a->IsDead());
  EXPECT_EQ(a->MoveCode(), MOBILE_KILLED);
  EXPECT_EQ(a->Nationality(), 2);
  EXPECT_EQ(a->launchtime, TRANSIENT_DEAD_LAUNCHTIME);
  EXPECT_EQ(a->timer, TRANSIENT_DEAD_TIMER);
  EXPECT_EQ(CountTransients(Transient_Manager.Head()), 2);
  EXPECT_EQ(Transient_Manager.DeadHead(), a);
  EXPECT_EQ(CountDeadTransients(Transient_Manager.DeadHead()), 1);
  EXPECT_EQ(Transient_Manager.LiveCount(), 1);
  EXPECT_EQ(transient_item::GlobalCount(), 1);
  EXPECT_EQ(g_stopCalls.size(), 1u);

  Transient_Manager.FlushDeadTransients();
  EXPECT_EQ(Transient_Manager.Head(), b);
  EXPECT_EQ(b->nexttrans, nullptr);
  EXPECT_EQ(Transient_Manager.DeadHead(), nullptr);
  EXPECT_EQ(Transient_Manager.LiveCount(), 1);
}

TEST_F(TransientManagerTest, KillsAppendInOrderAndTheFlushUnlinksAnywhereInTheList) {
  std::vector<TransientItem*> all;
  for (int i = 0; i < 6; ++i) all.push_back(Launch(i));
  // The list runs newest first: 5 4 3 2 1 0.
  for (int i : {3, 5, 0}) Transient_Manager.KillTransient(all[static_cast<size_t>(i)], false);
  // Item 5 is the head of the live list, 3 is in the middle and 0 is the tail, so the flush below
  // has to unlink at all three positions. The dead list follows the order of the kills, not of the
  // live list.
  std::vector<TransientItem*> dead;
  for (TransientItem* t = Transient_Manager.DeadHead(); t != nullptr; t = t->nextdead) {
    dead.push_back(t);
  }
  EXPECT_EQ(dead, (std::vector<TransientItem*>{all[3], all[5], all[0]}));

  Transient_Manager.FlushDeadTransients();
  std::vector<TransientItem*> live;
  for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans) {
    live.push_back(t);
  }
  EXPECT_EQ(live, (std::vector<TransientItem*>{all[4], all[2], all[1]}));
  // A kill after a flush starts a new dead list.
  Transient_Manager.KillTransient(all[2], false);
  // The new kill must become the head of an empty dead list, not be linked behind an item that the
  // flush has already freed.
  EXPECT_EQ(Transient_Manager.DeadHead(), all[2]);
  EXPECT_EQ(CountDeadTransients(Transient_Manager.DeadHead()), 1);
}

TEST_F(TransientManagerTest, HeldSurvivesKillAndTrimButKillAllKillsEverything) {
  TransientItem* held = Launch(1);
  held->SetFlag(TRANS_HELD, true);
  TransientItem* kept = Launch(2);
  kept->SetFlag(TRANS_KEPT, true);
  // Makes 1032 live items, eight over the limit. The held and kept items have the two smallest
  // launch times, so they would be the first to go if their flags did not spare them.
  for (int i = 0; i < 1030; ++i) Launch(1000 + i);

  // The answer is 0 although nothing dies, so a return of 0 means there is no fade to wait for,
  // not that the item is dead.
  EXPECT_EQ(Transient_Manager.KillTransient(held, true), 0);
  EXPECT_FALSE(held->IsDead());
  Transient_Manager.FlushDeadTransients();
  EXPECT_FALSE(held->IsDead());
  EXPECT_FALSE(kept->IsDead());
  EXPECT_EQ(Transient_Manager.LiveCount(), 1024);

  // The flags that spare an item from trimming do not count here. Only 1024 are left to kill,
  // because the flush above both trimmed its eight victims and freed them.
  Transient_Manager.KillAllTransients(false);
  EXPECT_EQ(Transient_Manager.LiveCount(), 0);
  EXPECT_TRUE(held->IsDead());
  EXPECT_TRUE(kept->IsDead());
  EXPECT_EQ(CountDeadTransients(Transient_Manager.DeadHead()), 1024);
  // Without flushing nothing is freed yet.
  EXPECT_EQ(CountTransients(Transient_Manager.Head()), 1024);

  // Everything is dead already, so this second call has only the freeing left to do.
  Transient_Manager.KillAllTransients(true);
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
  EXPECT_EQ(transient_item::GlobalCount(), 0);
}

TEST_F(TransientManagerTest, AFadingTrailKeepsTheItemLiveForTheFadeTime) {
  TransientItem* t = Launch(5, MOBILE_SMOKETRAIL);
  // Any value other than the fade time will do; it shows below that the kill overwrites the timer.
  t->timer = 17;
  g_fade = 250;
  // A positive answer from the trail release puts off the death: the kill hands the time back,
  // stores it in the timer and leaves the move code, the live count and the dead list untouched.
  EXPECT_EQ(Transient_Manager.KillTransient(t, false), 250);
  EXPECT_FALSE(t->IsDead());
  EXPECT_EQ(t->timer, 250);
  EXPECT_EQ(t->MoveCode(), MOBILE_SMOKETRAIL);
  EXPECT_EQ(Transient_Manager.LiveCount(), 1);
  EXPECT_EQ(Transient_Manager.DeadHead(), nullptr);

  // When its mover finds the time up it kills it again; the trail has gone by then.
  g_fade = 0;
  EXPECT_EQ(Transient_Manager.KillTransient(t, false), 0);
  EXPECT_TRUE(t->IsDead());
}

TEST_F(TransientManagerTest, AKillThatReleasesAHandedOverTrailCountsOneTrailHolderFewer) {
  TransientItem* t = Launch(5);
  Transient_Manager.CountTrailHolder();
  Transient_Manager.CountTrailHolder();
  // A negative answer is not a fade time. The item dies at once and the count of trail holders
  // drops by one, here from 2 to 1.
  g_fade = -1;
  Transient_Manager.KillTransient(t, false);
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(Transient_Manager.TrailHolders(), 1);
}

TEST_F(TransientManagerTest, KillingEitherOfAPairClearsBothLinks) {
  TransientItem* a = Launch(1);
  TransientItem* b = Launch(2);
  TransientItem* c = Launch(3);
  a->partner = b;
  b->partner = a;
  c->partner = a;  // one-sided: left alone by the kill
  // The links between a and b go at the kill itself, before any flush. The partner link of c leads
  // to a, which stays alive, so it remains valid.
  Transient_Manager.KillTransient(b, false);
  EXPECT_EQ(a->partner, nullptr);
  EXPECT_EQ(b->partner, nullptr);
  EXPECT_EQ(c->partner, a);
}

TEST_F(TransientManagerTest, TheFlushClearsLiveLinksToWhatItFrees) {
  MobileItem aircraft;
  TransientItem* parent = Launch(1);
  TransientItem* child = Launch(2, MOBILE_DEBRIS, parent);
  TransientItem* follower = Launch(3, MOBILE_FIRE, &aircraft);
  // Both links of the child now lead to the parent. Nothing points back from the parent, so the
  // child has to be found by searching the live items, or it would keep two pointers to freed
  // memory.
  child->partner = parent;
  follower->partner = child;
  Transient_Manager.KillTransient(parent, false);
  Transient_Manager.FlushDeadTransients();
  EXPECT_EQ(child->launcher, nullptr);
  EXPECT_EQ(child->partner, nullptr);
  // Links to items that live, and to items that are not transients, stay.
  EXPECT_EQ(follower->partner, child);
  EXPECT_EQ(follower->launcher, &aircraft);
}

TEST_F(TransientManagerTest, KillDetachesSoundsAndClearsTheEventTarget) {
  // Static, because the hook lambdas capture nothing and can only reach variables with static
  // storage. They are cleared by hand as they would keep their contents if the test ran again in
  // the same process.
  static std::vector<const item*> detached;
  static std::vector<const item*> forgotten;
  detached.clear();
  forgotten.clear();
  SoundHooks sound = GetSoundHooks();
  sound.detachItemSounds = [](item* it) { detached.push_back(it); };
  SetSoundHooks(sound);
  ViewsHooks views = GetViewsHooks();
  views.forgetEventItem = [](ViewPoint*, item* it) { forgotten.push_back(it); };
  SetViewsHooks(views);

  TransientItem* t = Launch(1);
  Transient_Manager.KillTransient(t, false);
  // The second kill must not reach the hooks again; each list is expected to hold the item once.
  Transient_Manager.KillTransient(t, false);
  EXPECT_EQ(detached, std::vector<const item*>{t});
  EXPECT_EQ(forgotten, std::vector<const item*>{t});
}

TEST_F(TransientManagerTest, ADamageSourceLosesItsHitChainWhenKilled) {
  static ShapeHeader damageShape;
  damageShape.AnimType = 18;
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.getShapeData = [](ShapeNum) -> const ShapeHeader* { return &damageShape; };
  hooks.shapeAnimSize = [](ShapeNum) { return SLong{12}; };
  SetEngine3dHooks(hooks);

  item hit;
  TransientItem* t = Launch(1, MOBILE_DODAMAGE);
  t->Anim = AnimDataPtr::Allocate(12);
  *t->Anim.At(2) = 1;
  // Byte 2 of the animation data, set just above, is the flag that makes the kill act. It then
  // empties the chain, here with the same item in it twice, and sets byte 1. The quiet item below
  // has its bytes at zero and keeps both its chain and its byte 1.
  t->hitchain = {&hit, &hit};
  Transient_Manager.KillTransient(t, false);
  EXPECT_TRUE(t->hitchain.empty());
  EXPECT_EQ(*t->Anim.At(1), 1);

  // Without a flag set the chain stays until the item is freed.
  TransientItem* quiet = Launch(2, MOBILE_DODAMAGE);
  quiet->Anim = AnimDataPtr::Allocate(12);
  quiet->hitchain = {&hit};
  Transient_Manager.KillTransient(quiet, false);
  EXPECT_EQ(quiet->hitchain.size(), 1u);
  EXPECT_EQ(*quiet->Anim.At(1), 0);
}

// ---- Trimming ----

TEST_F(TransientManagerTest, With1030LiveTheFlushKillsTheSixOldestKillableNeverTheHead) {
  std::vector<TransientItem*> all;
  for (int i = 0; i < 1029; ++i) all.push_back(Launch(5000 + i));
  // Old but spared: held, kept, and one already dead (not live, so 1030 stay live).
  all[10]->launchtime = 1;
  all[10]->SetFlag(TRANS_HELD, true);
  all[11]->launchtime = 2;
  all[11]->SetFlag(TRANS_KEPT, true);
  // The six to go, with a tie (the one further along the list goes first).
  const std::vector<size_t> oldest = {700, 20, 300, 40, 500, 600};
  // Paired by position with the indices above: item 700 gets 10, items 20 and 300 both get 20,
  // item 40 gets 30, item 500 gets 40 and item 600 gets 50. The others keep 5000 or more.
  const SLong times[] = {10, 20, 20, 30, 40, 50};
  for (size_t k = 0; k < oldest.size(); ++k) all[oldest[k]]->launchtime = times[k];
  // The head, newest of all.
  TransientItem* head = Launch(7000);
  ASSERT_EQ(Transient_Manager.LiveCount(), 1030);

  // 1030 live less the limit of 1024 gives six kills. The flush trims first and frees afterwards,
  // so the victims are already off the list when it returns.
  Transient_Manager.FlushDeadTransients();
  EXPECT_EQ(Transient_Manager.LiveCount(), 1024);
  EXPECT_EQ(Transient_Manager.Head(), head);
  EXPECT_EQ(CountTransients(Transient_Manager.Head()), 1024);
  // Kill order: smallest time first; of the two at 20, the one nearer the head (300, launched
  // later) first.
  const std::vector<const item*> expected = {all[700], all[300], all[20],
                                             all[40],  all[500], all[600]};
  EXPECT_EQ(g_stopCalls, expected);
}

TEST_F(TransientManagerTest, TrimmingStopsWhenNothingIsOlderThanTheHead) {
  for (int i = 0; i < 1027; ++i) Launch(100 + i);
  TransientItem* old = Launch(5);
  old->SetFlag(TRANS_KEPT, true);
  Launch(50);  // the head: only two are older than it, and one of them is kept
  Launch(40)->SetFlag(TRANS_HELD, true);
  // The list head is now the held one at 40: nothing killable is older.
  ASSERT_EQ(Transient_Manager.LiveCount(), 1030);
  // Six over the limit, yet the first round finds no victim: the only item older than the head's
  // 40 is the kept one at 5. Trimming gives up rather than kill the head or a spared item, so the
  // list may stay above 1024.
  Transient_Manager.TrimTransients();
  EXPECT_EQ(Transient_Manager.LiveCount(), 1030);
  EXPECT_TRUE(g_stopCalls.empty());
}

// The rule as written: each round scans the whole list for the candidate.
void LiteralTrim() {
  // The number of rounds is fixed before the first kill. A victim whose trail fades uses up a
  // round without lowering the live count, so the list can end above the limit. At or below the
  // limit no round runs, and the head is not read from an empty list.
  const SLong rounds = Transient_Manager.LiveCount() - TransientManager::MAX_LIVE;
  for (SLong r = 0; r < rounds; ++r) {
    TransientItem* head = Transient_Manager.Head();
    // The head is the starting mark whatever its flags. It is never killed itself, and a victim
    // must be strictly older than it.
    TransientItem* candidate = head;
    for (TransientItem* t = head->nexttrans; t != nullptr; t = t->nexttrans) {
      if ((t->transflags & (TRANS_HELD | TRANS_DEAD | TRANS_KEPT)) != 0) continue;
      // The comparison is unsigned, so a negative launch time counts as very large and therefore
      // new. Being strict, it keeps the first of several equal times, which is the one nearest the
      // head.
      if (static_cast<ULong>(t->launchtime) < static_cast<ULong>(candidate->launchtime)) {
        candidate = t;
      }
    }
    if (candidate == head) break;
    // The victim stays linked until a flush, so the next round can walk the list again and skips
    // it by its dead flag.
    Transient_Manager.KillTransient(candidate, true);
  }
}

struct Fixture {
  // In launch order. Two fixtures built from the same seed hold matching items at the same index,
  // though at different addresses.
  std::vector<TransientItem*> items;
};

// A random list: launch times from a narrow range (ties), some held, kept or dead, some
// unsigned-large (negative) times, and one item whose trail fades on the first kill only.
Fixture BuildRandom(unsigned seed, int count) {
  // The output of mt19937 is fixed by the standard, and the draws are reduced with a plain
  // remainder instead of a library distribution, so a seed gives the same list every time.
  // Changing the order or number of draws changes every list.
  std::mt19937 rng(seed);
  Fixture f;
  for (int i = 0; i < count; ++i) {
    SLong time = static_cast<SLong>(rng() % 400);
    // About one item in fifty gets a time from -6 to -2, to exercise the unsigned comparison.
    if (rng() % 50 == 0) time = -static_cast<SLong>(rng() % 5) - 2;
    TransientItem* t = Launch(time);
    // One draw decides both flags: 0 means held, 1 means kept, and the other eighteen values mean
    // neither, so no item is given both.
    const unsigned flags = rng() % 20;
    if (flags == 0) t->SetFlag(TRANS_HELD, true);
    if (flags == 1) t->SetFlag(TRANS_KEPT, true);
    f.items.push_back(t);
  }
  // For 1107 items this makes 27 kills. The same item may be drawn twice, and a held one may be
  // drawn too, so the number that die can be smaller.
  for (int i = 0; i < count / 40; ++i) {
    Transient_Manager.KillTransient(f.items[rng() % f.items.size()], false);
  }
  return f;
}

// Turns logged pointers into launch indices so that runs over two separately built lists can be
// compared. An item that is not in the fixture gives the size of the list, which is no valid
// index.
std::vector<size_t> IndicesOf(const Fixture& f, const std::vector<const item*>& calls) {
  std::vector<size_t> out;
  for (const item* c : calls) {
    out.push_back(
        static_cast<size_t>(std::find(f.items.begin(), f.items.end(), c) - f.items.begin()));
  }
  return out;
}

// Unlike the standard hook, this one uses up the fade: the first call for the fading item answers
// g_fade and sets it to 0, so the kill in the next round succeeds.
SLong TakeFade(item* it) {
  g_stopCalls.push_back(it);
  if (it == g_fadingItem && g_fade > 0) {
    const SLong fade = g_fade;
    g_fade = 0;
    return fade;
  }
  return SLong{0};
}

// The random fixture with its special items: one whose trail fades on the first kill only,
// one with an unsigned-large launch time, and a head newer than everything.
Fixture BuildTrimFixture(unsigned seed, int count) {
  // Must come before the build, whose random kills would otherwise get a fade left over from an
  // earlier run.
  g_fade = 0;
  g_fadingItem = nullptr;
  Fixture f = BuildRandom(seed, count);
  // Drops the calls made by the random kills, so that the log holds those of the trim alone.
  g_stopCalls.clear();
  TransientItem* fading = f.items[3];
  // The random kills may already have taken this item; that seed then runs without a fade.
  // Otherwise its flags are cleared and its time set to 1, so the trim is sure to reach it early.
  if (!fading->IsDead()) {
    fading->SetFlag(TRANS_HELD, false);
    fading->SetFlag(TRANS_KEPT, false);
    fading->launchtime = 1;
    g_fadingItem = fading;
    g_fade = 300;
  }
  // A signed comparison would make this the oldest item and kill it first; an unsigned one makes
  // it newer than the head.
  f.items[5]->launchtime = -100;
  // The ordinary times run from 0 to 399, so a head at 1000 keeps the trim from stopping early.
  f.items.back()->launchtime = 1000;
  return f;
}

TEST_F(TransientManagerTest, TrimPicksTheSameVictimsInTheSameOrderAsTheRuleAsWritten) {
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.stopItemTrails = [](item* it, SLong, bool) { return TakeFade(it); };
  SetEngine3dHooks(hooks);
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    const int count = 1100 + static_cast<int>(seed) * 7;
    Fixture literal = BuildTrimFixture(seed, count);
    LiteralTrim();
    const std::vector<size_t> expected = IndicesOf(literal, g_stopCalls);
    const SLong expectedLive = Transient_Manager.LiveCount();
    // The second list must start from an empty manager, or the items of the first would be trimmed
    // along with it.
    Transient_Manager.ResetForTests();

    Fixture fast = BuildTrimFixture(seed, count);
    Transient_Manager.TrimTransients();
    EXPECT_EQ(IndicesOf(fast, g_stopCalls), expected);
    EXPECT_EQ(Transient_Manager.LiveCount(), expectedLive);
    // Guards against two empty logs comparing equal. Seed 1 launches 1107 items and kills at most
    // 27, which leaves at least 1080 live and so at least 56 rounds.
    EXPECT_GT(expected.size(), 10u);
    Transient_Manager.ResetForTests();
  }
}

TEST_F(TransientManagerTest, AVictimWhoseTrailFadesIsAskedAgainInTheNextRound) {
  // With the two launched below this makes 1027 live, three over the limit. The standard hook
  // answers 300 every time, so the item at 10 stays both alive and the oldest.
  for (int i = 0; i < 1025; ++i) Launch(1000 + i);
  TransientItem* fading = Launch(10);
  Launch(2000);  // the head
  g_fadingItem = fading;
  g_fade = 300;
  ASSERT_EQ(Transient_Manager.LiveCount(), 1027);
  Transient_Manager.TrimTransients();
  // Three rounds: all three ask the fading one, which never dies.
  EXPECT_EQ(g_stopCalls, (std::vector<const item*>{fading, fading, fading}));
  EXPECT_EQ(Transient_Manager.LiveCount(), 1027);
  EXPECT_EQ(fading->timer, 300);
}

// ---- Flag inheritance ----

struct NetState {
  bool multiplayer;
  bool recording;
  bool playback;
};
NetState g_net{};

// The state is copied to a global because the lambdas capture nothing. The hooks read it at each
// call, so it has to be in place before the launch under test.
void InstallNet(const NetState& state) {
  g_net = state;
  NetHooks net = GetNetHooks();
  net.isMultiplayer = [] { return g_net.multiplayer; };
  net.isRecording = [] { return g_net.recording; };
  net.isPlayback = [] { return g_net.playback; };
  SetNetHooks(net);
}

// kRemote and kOther use the same plain mobile item; they differ only in that kRemote sets
// commsplayer to 1.
enum class LauncherKind { kNone, kTransient, kPlayer, kRemote, kOther };

struct InheritCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  LauncherKind launcher;
  UByte launcherBits;  // of a transient launcher
  NetState net;
  UByte expected;
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// raw bytes of the struct.
void PrintTo(const InheritCase& c, std::ostream* os) {
  *os << c.name;
}

class TransientInheritTest : public TransientManagerTest,
                             public ::testing::WithParamInterface<InheritCase> {};

TEST_P(TransientInheritTest, LocalAndOwnBitsFollowTheLauncher) {
  const InheritCase& c = GetParam();
  InstallNet(c.net);
  auto player = std::make_unique<AirStruc>();
  // Set in every case, not just for kPlayer, so the other launchers are judged with a player
  // aircraft present that they do not match.
  Persons2::PlayerSeenAC = player.get();
  MobileItem other;
  item* launcher = nullptr;
  switch (c.launcher) {
    case LauncherKind::kNone:
      break;
    case LauncherKind::kTransient: {
      TransientItem* parent = Launch(1);
      // Replaces whatever flags the parent got from its own launch, so that just the bits of the
      // case are there to be inherited.
      parent->transflags = c.launcherBits;
      launcher = parent;
      break;
    }
    case LauncherKind::kPlayer:
      launcher = player.get();
      break;
    case LauncherKind::kRemote:
      other.uniqueID.commsplayer = 1;
      launcher = &other;
      break;
    case LauncherKind::kOther:
      launcher = &other;
      break;
  }
  TransientItem* t = Launch(2, MOBILE_STATIONARY, launcher);
  EXPECT_EQ(t->transflags & (TRANS_LOCAL | TRANS_OWN), c.expected);
  EXPECT_EQ(t->uniqueID.count, 0);
  // The player aircraft is destroyed at the end of this test, so the global must not go on
  // pointing at it.
  Persons2::PlayerSeenAC = nullptr;
}

constexpr UByte kBoth = TRANS_LOCAL | TRANS_OWN;
// The fields are multiplayer, recording and playback, in that order. Any one of them makes a
// session, and kSingle has none.
constexpr NetState kSingle{false, false, false};
constexpr NetState kMulti{true, false, false};
constexpr NetState kRecording{false, true, false};
constexpr NetState kPlayback{false, false, true};

// A transient launcher passes on its own two bits. Otherwise no session gives both bits. In a
// session the player's aircraft gives both in multiplayer but none in playback, a launcher with
// commsplayer 1 gives none, and any other mobile item gives the local bit alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransientInheritTest,
    ::testing::Values(
        InheritCase{"transient_local_only", LauncherKind::kTransient, TRANS_LOCAL, kSingle,
                    TRANS_LOCAL},
        InheritCase{"transient_none_in_single_play", LauncherKind::kTransient, 0, kSingle, 0},
        InheritCase{"transient_both", LauncherKind::kTransient, kBoth, kMulti, kBoth},
        InheritCase{"player_in_multiplayer", LauncherKind::kPlayer, 0, kMulti, kBoth},
        InheritCase{"player_in_playback", LauncherKind::kPlayer, 0, kPlayback, 0},
        InheritCase{"no_session_any_launcher", LauncherKind::kOther, 0, kSingle, kBoth},
        InheritCase{"no_session_no_launcher", LauncherKind::kNone, 0, kSingle, kBoth},
        InheritCase{"remote_aircraft", LauncherKind::kRemote, 0, kMulti, 0},
        InheritCase{"remote_in_recording", LauncherKind::kRemote, 0, kRecording, 0},
        InheritCase{"other_in_multiplayer", LauncherKind::kOther, 0, kMulti, TRANS_LOCAL},
        InheritCase{"other_while_recording", LauncherKind::kOther, 0, kRecording, TRANS_LOCAL},
        InheritCase{"other_in_playback", LauncherKind::kOther, 0, kPlayback, TRANS_LOCAL}),
    [](const ::testing::TestParamInfo<InheritCase>& info) { return info.param.name; });

// ---- Trail holders ----

SLong g_clock = 0;

// Every view point gets the time in g_clock, so a test sets the age of a trail holder by changing
// it before registering.
void InstallClock() {
  ViewsHooks views = GetViewsHooks();
  views.instanceClock = [](const ViewPoint*) { return g_clock; };
  SetViewsHooks(views);
}

TEST_F(TransientManagerTest, TrailHoldersFillAll256RecordsThenAreRefused) {
  // Made directly rather than launched, so they are owned here and are not on the manager's list.
  std::vector<std::unique_ptr<TransientItem>> holders;
  for (int i = 0; i < 257; ++i) holders.push_back(std::make_unique<TransientItem>());
  for (int i = 0; i < 256; ++i) {
    EXPECT_TRUE(Transient_Manager.RegisterTrailHolder(holders[static_cast<size_t>(i)].get()));
  }
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 256);
  EXPECT_FALSE(Transient_Manager.RegisterTrailHolder(holders[256].get()));
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 256);
  // An empty table is filled from record 0 upwards, so the index of a record matches the order of
  // registration.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(Transient_Manager.TrailHolderAt(i).holder, holders[static_cast<size_t>(i)].get());
  }

  // A freed record is taken again: the cursor points at it.
  Transient_Manager.UnregisterTrailHolder(holders[100].get());
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 255);
  EXPECT_EQ(Transient_Manager.TrailHolderAt(100).holder, nullptr);
  EXPECT_EQ(Transient_Manager.TrailHolderAt(100).registered, -1);
  EXPECT_TRUE(Transient_Manager.RegisterTrailHolder(holders[256].get()));
  EXPECT_EQ(Transient_Manager.TrailHolderAt(100).holder, holders[256].get());
  // Unknown items are ignored.
  Transient_Manager.UnregisterTrailHolder(holders[100].get());
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 256);
  Transient_Manager.ClearTrailHolders();
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 0);
}

TEST_F(TransientManagerTest, ASearchFromTheCursorFindsAFreeRecordBelowIt) {
  std::vector<std::unique_ptr<TransientItem>> holders;
  for (int i = 0; i < 256; ++i) {
    holders.push_back(std::make_unique<TransientItem>());
    Transient_Manager.RegisterTrailHolder(holders.back().get());
  }
  Transient_Manager.UnregisterTrailHolder(holders[10].get());
  Transient_Manager.UnregisterTrailHolder(holders[200].get());  // the cursor is now 200
  TransientItem a;
  TransientItem b;
  EXPECT_TRUE(Transient_Manager.RegisterTrailHolder(&a));
  EXPECT_EQ(Transient_Manager.TrailHolderAt(200).holder, &a);
  // Record 200 was taken by the first call, so the only free one is 10. The search has to carry on
  // to the records below the cursor instead of reporting a full table.
  EXPECT_TRUE(Transient_Manager.RegisterTrailHolder(&b));
  EXPECT_EQ(Transient_Manager.TrailHolderAt(10).holder, &b);
}

TEST_F(TransientManagerTest, AKilledTrailHolderLeavesTheTable) {
  InstallClock();
  TransientItem* holder = Launch(1, MOBILE_STATIONARY);
  ASSERT_TRUE(Transient_Manager.RegisterTrailHolder(holder));
  Transient_Manager.KillTransient(holder, false);
  // The record goes at the kill, before the flush frees the item, so the table never holds a
  // pointer to freed memory.
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 0);
  Transient_Manager.FlushDeadTransients();
  // Eviction finds nothing to kill, rather than a freed item.
  AirStruc aircraft;
  EXPECT_FALSE(Transient_Manager.EvictOldestTrailHolder(&aircraft));
}

TEST_F(TransientManagerTest, EvictionKillsTheHolderRegisteredFirstOnlyForAnAircraft) {
  InstallClock();
  std::vector<TransientItem*> holders;
  // Holder 1 and holder 3 share the earliest time, 300. The tie goes to the lower record, so the
  // evictions run 1, 3, 0, 2.
  for (SLong clock : {500, 300, 900, 300}) {
    g_clock = clock;
    holders.push_back(Launch(clock));
    Transient_Manager.RegisterTrailHolder(holders.back());
  }
  MobileItem vehicle;
  // With a launcher that is not an aircraft, or none at all, the call answers false and leaves all
  // four records in place.
  EXPECT_FALSE(Transient_Manager.EvictOldestTrailHolder(&vehicle));
  EXPECT_FALSE(Transient_Manager.EvictOldestTrailHolder(nullptr));
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 4);

  AirStruc aircraft;
  EXPECT_TRUE(Transient_Manager.EvictOldestTrailHolder(&aircraft));
  EXPECT_TRUE(holders[1]->IsDead());
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 3);
  EXPECT_TRUE(Transient_Manager.EvictOldestTrailHolder(&aircraft));
  EXPECT_TRUE(holders[3]->IsDead());
  // A held holder is spared by the kill but loses its record all the same.
  holders[0]->SetFlag(TRANS_HELD, true);
  // True means that a record was freed, not that an item died. If the held item kept its record,
  // it would stay the oldest and every later eviction would pick it again.
  EXPECT_TRUE(Transient_Manager.EvictOldestTrailHolder(&aircraft));
  EXPECT_FALSE(holders[0]->IsDead());
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 1);
  EXPECT_TRUE(Transient_Manager.EvictOldestTrailHolder(&aircraft));
  EXPECT_TRUE(holders[2]->IsDead());
  EXPECT_FALSE(Transient_Manager.EvictOldestTrailHolder(&aircraft));
}

// ---- Alerts ----

std::vector<SLong> g_samples;

TEST_F(TransientManagerTest, AlertGroupHaltsVehiclesSendsMenRunningAndSoundsTheAlarm) {
  g_samples.clear();
  SoundHooks sound = GetSoundHooks();
  sound.playItemSample = [](SLong sample, item*, SLong volume) {
    // Packs both arguments into one number, so sample 29592 at volume 128 is logged as 29592128.
    g_samples.push_back(sample * 1000 + volume);
  };
  SetSoundHooks(sound);
  World world;
  Transient_Manager.SetWalkWorld(&world);
  constexpr UWord kGroup = 77;

  std::vector<std::unique_ptr<FormationItem>> mobiles;
  // Each item has its own allocation, so the raw pointers returned here stay valid when the vector
  // grows.
  auto add = [&](UWord uid, UWord group) {
    mobiles.push_back(std::make_unique<FormationItem>());
    FormationItem* it = mobiles.back().get();
    it->uniqueID.count = uid;
    it->SGT = group;
    // An arbitrary starting code; an item that still has 3 after the alert was left alone.
    it->SetMoveCode(3);
    world.AddToSector(it);
    return it;
  };
  FormationItem* truck = add(10496 + 5, kGroup);
  FormationItem* tank = add(15680 + 1, kGroup);
  FormationItem* man = add(15424 + 2, kGroup);
  FormationItem* plane = add(0x1300 + 1, kGroup);  // another band: left alone
  FormationItem* stranger = add(10496 + 6, 99);    // another group
  FormationItem* gone = add(10624 + 1, kGroup);    // absent: left alone
  gone->Anim = AnimDataPtr::Allocate(1);
  *gone->Anim.At(0) = 0x30;
  // A man who is a plain mobile item (no formation timer) runs all the same.
  MobileItem loneMan;
  loneMan.uniqueID.count = 15424 + 3;
  loneMan.SGT = kGroup;
  loneMan.SetMoveCode(3);
  world.AddToSector(&loneMan);
  std::vector<std::unique_ptr<item>> statics;
  for (int i = 0; i < 6; ++i) {
    statics.push_back(std::make_unique<item>());
    statics.back()->SGT = kGroup;
    world.AddToSector(statics.back().get());
  }

  Transient_Manager.AlertGroup(kGroup, 1234);
  EXPECT_EQ(Transient_Manager.AlertCount(), 1);
  EXPECT_EQ(Transient_Manager.AlertAt(0).group, kGroup);
  EXPECT_EQ(Transient_Manager.AlertAt(0).countdown, 1234);
  EXPECT_EQ(truck->MoveCode(), GROUND_HALTTRUCK);
  // The halt time varies from 100 to 249, so the test checks a range. The running man's time is
  // fixed at 50, while his speed varies from 60000 to 89999.
  EXPECT_GE(truck->manoeuvretime, 100);
  EXPECT_LT(truck->manoeuvretime, 250);
  EXPECT_EQ(tank->MoveCode(), GROUND_HALTTRUCK);
  EXPECT_EQ(man->MoveCode(), GROUND_BLOKEFREAK);
  EXPECT_EQ(man->manoeuvretime, 50);
  EXPECT_GE(man->vel_, 60000);
  EXPECT_LT(man->vel_, 90000);
  EXPECT_EQ(man->vel_y, 0);
  EXPECT_EQ(loneMan.MoveCode(), GROUND_BLOKEFREAK);
  EXPECT_GE(loneMan.vel_, 60000);
  EXPECT_LT(loneMan.vel_, 90000);
  EXPECT_EQ(plane->MoveCode(), 3);
  EXPECT_EQ(stranger->MoveCode(), 3);
  EXPECT_EQ(gone->MoveCode(), 3);
  EXPECT_EQ(g_samples, std::vector<SLong>(4, 29592 * 1000 + 128));

  // Alerted once only.
  truck->SetMoveCode(3);
  // A group already on the list gets no second record and its members are not touched again, so
  // the truck keeps the code just given to it.
  Transient_Manager.AlertGroup(kGroup, 50);
  EXPECT_EQ(Transient_Manager.AlertCount(), 1);
  EXPECT_EQ(truck->MoveCode(), 3);
  // The world is local to this test, so the manager must let go of it before it is destroyed.
  Transient_Manager.SetWalkWorld(nullptr);
}

TEST_F(TransientManagerTest, TheAlertListHolds32GroupsThatCountDownAndGo) {
  // The countdowns run from 10 to 400. The list is full after group 32, so groups 33 to 40 are
  // dropped without effect.
  for (UWord g = 1; g <= 40; ++g) Transient_Manager.AlertGroup(g, g * 10);
  EXPECT_EQ(Transient_Manager.AlertCount(), 32);
  Transient_Manager.AlertListTick(45);
  // Groups 1-4 (10..40) have run out.
  EXPECT_EQ(Transient_Manager.AlertCount(), 28);
  // The records that ran out are removed and the rest keep their order, so group 5 moves to the
  // front with 50 - 45 = 5 left.
  EXPECT_EQ(Transient_Manager.AlertAt(0).group, 5);
  EXPECT_EQ(Transient_Manager.AlertAt(0).countdown, 5);
  item member;
  member.SGT = 5;
  // Finds the alert through the member's SGT and puts its countdown back to the full time.
  Transient_Manager.RefreshAlert(&member);
  EXPECT_EQ(Transient_Manager.AlertAt(0).countdown, TransientManager::ALERT_TIME);
  Transient_Manager.ClearAlertCount();
  EXPECT_EQ(Transient_Manager.AlertCount(), 0);
}

TEST_F(TransientManagerTest, ResetAtTheEndOfASessionFreesWhatTheFlushLeft) {
  World world;
  TransientItem* fading = Launch(1);
  fading->World = {5 << 20, 0, 7 << 20};
  Transient_Manager.AddTransientToWorld(fading, &world);
  TransientItem* other = Launch(2);
  Transient_Manager.AddTransientToWorld(other, &world);
  g_fadingItem = fading;
  g_fade = 400;
  // The fading trail puts off this item's death even here, so the flush frees only the other one.
  Transient_Manager.KillAllTransients(true);
  EXPECT_EQ(Transient_Manager.Head(), fading);
  // Frees the remaining item whatever its trail answers, and takes it out of the world's sectors
  // too. Otherwise the walk below would come upon a freed item.
  Transient_Manager.Reset();
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
  EXPECT_EQ(transient_item::GlobalCount(), 0);
  EXPECT_EQ(Transient_Manager.LiveCount(), 0);
  SLong sector = -1;
  item* it = nullptr;
  EXPECT_FALSE(world.NextWorldItem(sector, it));
}

}  // namespace
