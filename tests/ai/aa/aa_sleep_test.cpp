// The lists of an instance: the guns found in the world, the sleep list's wake-up and its
// airfield rule, and the hooks through which the world and the flak sighting reach the lists.

#include <gtest/gtest.h>

#include "ai/support/aa_test_support.h"
#include "ai/support/temp_dir.h"
#include "ai/aa/aa_hooks.h"
#include "ai/hooks/ai_hooks_install.h"
#include "sim/movement/movecode.h"
#include "world/ai_hooks.h"

namespace aatest {
namespace {

// Steps the sleep list by hand, one Event call per slot, and checks which guns have moved to the
// live ring. The tests place guns and aircraft first and call MakeList after that, because the
// lists take their guns from the world when they are built.
class AaSleep : public AaTest {
 protected:
  // Examines every slot of a one-block sleep list once.
  void SleepRound() {
    for (int i = 0; i < ITEM_BLOCK_SLOTS; ++i) list_->sleep.Event();
  }
};

TEST_F(AaSleep, EveryGunOfTheWorldStartsAsleepAndTheSavedListIsACopy) {
  Gun* a = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
  Gun* b = AddGun(0x2A02, {LT_BRIT_3IN}, {30000000, 0, 9000000});
  Gun* c = AddGun(0x2A03, {LT_BRIT_CANNON}, {0, 0, 0}, kWeaponShape);
  AddGun(0x2A04, {LT_BULLET}, {0, 0, 0}, kWeaponShape);
  LiveList& list = MakeList();
  EXPECT_TRUE(list.live.IsSingleEmptyBlock());
  for (Gun* g : {a, b, c}) {
    EXPECT_TRUE(list.sleep.list.Contains(g));
    EXPECT_TRUE(list.saved.list.Contains(g));
  }
  // Index 3 being empty shows that just three guns were found: the LT_BULLET item has a weapon
  // shape but a machine gun record, so it is left out.
  EXPECT_EQ(list.sleep.list.ItemAt(3), nullptr);
  // The rings must not share blocks, or a gun leaving the sleep list would vanish from the saved
  // one too.
  EXPECT_NE(list.saved.list.current, list.sleep.list.current);
}

TEST_F(AaSleep, AGunWakesWhenAnEnemyIsWithinItsWakeRangeWhateverItsHeight) {
  struct Case {
    SLong dx;
    // The limit itself is outside: with a range of 1000000, dx 999999 wakes the gun and 1000000
    // does not.
    int side;
    bool wakes;
  };
  // Type 114: flatrange 600000 + 400000.
  const Case cases[] = {
      {999999, kLuftwaffe, true},
      {1000000, kLuftwaffe, false},
      {-999999, kLuftwaffe, true},
      {10000, kRaf, false},  // its own side
  };
  UWord n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    // Guns of earlier cases stay in the world, but their aircraft must not count. Emptying the
    // list leaves the one aircraft added below.
    MobileItem::ACList = nullptr;
    // Cases stand 10000000 apart, ten times the wake range, so an aircraft can wake the gun of its
    // own case only.
    const SLong x = SLong(n) * 10000000;
    Gun* g = AddGun(static_cast<UWord>(0x2A01 + n), {LT_BRIT_BOFORS}, {x, 0, 0});
    // A leftover launch time, which waking must clear to 0.
    aa::SetField(g->Rec(0), aa::LAUNCH_TIME, 77);
    // The height of 2000000 is twice the wake range, so a check that counted height would wake no
    // gun here.
    AddAircraft(static_cast<UWord>(0x1310 + n++), c.side, {x + c.dx, 2000000, 0});
    MakeList();
    SleepRound();
    EXPECT_EQ(list_->live.Contains(g), c.wakes);
    EXPECT_EQ(list_->sleep.list.Contains(g), !c.wakes);
    if (c.wakes) {
      EXPECT_EQ(g->LaunchTime(), 0);
    }
  }
}

TEST_F(AaSleep, AnAirfieldGunStaysAsleepWhileItsFieldIsBusy) {
  item field;
  field.uniqueID.count = AfFieldBAND + 1;
  // The gun names its field by UID in SGT, so the field needs an entry in the UID table to be
  // found.
  ASSERT_TRUE(SetUIDEntry(&field));
  Gun* g = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
  g->SGT = field.UID();
  Aircraft* own = AddAircraft(0x1311, kRaf, {0, 0, 0}, false);
  Aircraft* enemy = AddAircraft(0x1310, kLuftwaffe, {0, 300000, 100000});
  known_aircraft::Add(own);
  known_aircraft::Add(enemy);
  struct Case {
    int ownCode;
    item* ownHome;
    int enemyCode;
    item* enemyTarget;
    bool ok;
  };
  // A field is busy while a friendly aircraft based there takes off or lands, or while an enemy
  // bombs it. The other rows break one condition each: the manoeuvre, the home base or the bombing
  // target.
  const Case cases[] = {
      {AUTO_TAKEOFF, &field, AUTO_FOLLOWWP, nullptr, false},
      {AUTO_LANDING, &field, AUTO_FOLLOWWP, nullptr, false},
      {AUTO_FOLLOWWP, &field, AUTO_FOLLOWWP, nullptr, true},
      {AUTO_TAKEOFF, nullptr, AUTO_FOLLOWWP, nullptr, true},
      {AUTO_FOLLOWWP, nullptr, AUTO_BOMB, &field, false},
      {AUTO_FOLLOWWP, nullptr, AUTO_BOMB, nullptr, true},
  };
  for (const Case& c : cases) {
    own->SetMoveCode(c.ownCode);
    own->ai.homebase = c.ownHome;
    enemy->SetMoveCode(c.enemyCode);
    enemy->ai.unfriendly = c.enemyTarget;
    EXPECT_EQ(SleepList::OKtoWakeAAA(g, kRaf), c.ok)
        << c.ownCode << " " << c.enemyCode << " " << (c.ownHome != nullptr);
  }
  // A gun of no airfield always may.
  g->SGT = 0x2A05;
  // This is the state that blocked the gun in the first case, so the changed SGT alone makes the
  // answer true.
  own->SetMoveCode(AUTO_TAKEOFF);
  own->ai.homebase = &field;
  EXPECT_TRUE(SleepList::OKtoWakeAAA(g, kRaf));
  // The sleep list asks it: a busy field keeps its gun asleep.
  g->SGT = field.UID();
  MakeList();
  // The enemy is only 100000 away, well within wake range, so nothing but the busy field can hold
  // the gun back.
  SleepRound();
  EXPECT_TRUE(list_->sleep.list.Contains(g));
  own->SetMoveCode(AUTO_FOLLOWWP);
  SleepRound();
  EXPECT_TRUE(list_->live.Contains(g));
  // The field is a local item, so its table entry must go before the item does.
  ClearUIDEntry(field.UID());
}

TEST_F(AaSleep, ThePlayersOwnAircraftIsNeverWokenInAMultiplayerGame) {
  Aircraft* player = AddAircraft(0x1320, kLuftwaffe, {0, 300000, 0});
  player->shape = kGunShapeBase + LT_LUF_REARTOP;
  Gun::SetTypes(*player, {LT_LUF_REARTOP});
  AddAircraft(0x1310, kRaf, {0, 300000, 10000}, false);
  // An enemy 10000 away would wake this gun at once. The mark is the only thing that keeps it
  // asleep, as clearing it further down shows.
  player->uniqueID.commsplayer = 1;
  LiveList& list = MakeList();
  // Aircraft are not in the world's sectors here: put it to sleep by hand.
  list.sleep.list.Add(player);
  SleepRound();
  EXPECT_FALSE(list.live.Contains(player));
  player->uniqueID.commsplayer = 0;
  SleepRound();
  EXPECT_TRUE(list.live.Contains(player));
}

TEST_F(AaSleep, TheWorldReachesTheListsThroughTheAiHooks) {
  // Filling a copy of the installed hooks keeps any entry that FillAiHooks does not set.
  AiHooks hooks = GetAiHooks();
  ai::FillAiHooks(hooks);
  SetAiHooks(hooks);
  Gun* g = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
  AddAircraft(0x1310, kLuftwaffe, {0, 300000, 100000});
  LiveList* list = GetAiHooks().liveListNew(&world_);
  ASSERT_NE(list, nullptr);
  // liveGunAt takes an index but no list, so the list must be made the current one first.
  GetAiHooks().setLiveList(list);
  EXPECT_TRUE(list->saved.list.Contains(g)) << "the sleep list is saved as it is built";
  EXPECT_EQ(GetAiHooks().liveGunAt(0), nullptr);
  // Ten rounds of a 16-slot block, more than the single gun needs to be reached.
  for (int i = 0; i < 160; ++i) GetAiHooks().sleepListEvent(list);
  EXPECT_EQ(GetAiHooks().liveGunAt(0), g);
  EXPECT_EQ(GetAiHooks().liveGunAt(1), nullptr);
  // The world tick's visits give it a target, which the flak sighting reads from launcher 0.
  for (int i = 0; i < 16; ++i) GetAiHooks().liveListEvent(list);
  EXPECT_EQ(g->Target(), 0x1310);
  GetAiHooks().liveListDelete(list);
  // The deleted list is still the one that was set, so deletion itself must stop the lookup from
  // reaching it.
  EXPECT_EQ(GetAiHooks().liveGunAt(0), nullptr);
  GetAiHooks().setLiveList(nullptr);
}

}  // namespace
}  // namespace aatest

namespace aatest {
namespace {

class AaTargets : public AaTest {};

// The expected order also shows that the aircraft added last comes first in the walk.
TEST_F(AaTargets, TheIteratorWalksAircraftThenUnexpandedGroupsOfOtherSides) {
  AddAircraft(0x1312, kRaf, {0, 0, 0});  // of the guns' own side
  Aircraft* dead = AddAircraft(0x1313, kLuftwaffe, {0, 0, 0});
  dead->SetDeadTime(3);
  Aircraft* first = AddAircraft(0x1311, kLuftwaffe, {0, 0, 0});
  Aircraft* last = AddAircraft(0x1310, kLuftwaffe, {0, 0, 0});
  // The grouped records: one standing for its group, one already expanded into aircraft.
  Aircraft expanded(bomberType_.get(), 0x1201, kLuftwaffe, {0, 0, 0});
  expanded.fly.numinsag = 6;
  // A group with expandedsag set already has its aircraft in the aircraft list, so returning it
  // too would offer the same target twice.
  expanded.fly.expandedsag = first;
  Aircraft group(bomberType_.get(), 0x1200, kLuftwaffe, {0, 0, 0});
  group.fly.numinsag = 6;
  group.nextmobile = &expanded;
  MobileItem::SAGList = &group;
  auto walk = [](SLong mode) {
    std::vector<item*> out;
    GunTargetIterator it;
    it.Start(mode, kRaf);
    for (item* t = it.Next(); t != nullptr; t = it.Next()) out.push_back(t);
    EXPECT_EQ(it.Next(), nullptr) << "none on every later call";
    return out;
  };
  // Mode 2 stops after the aircraft, while mode 1 goes on to the groups.
  EXPECT_EQ(walk(2), (std::vector<item*>{last, first}));
  EXPECT_EQ(walk(1), (std::vector<item*>{last, first, &group}));
  // An empty aircraft list ends the walk before the groups.
  MobileItem::ACList = nullptr;
  EXPECT_TRUE(walk(1).empty());
}

}  // namespace
}  // namespace aatest

namespace aatest {
namespace {

class AaTraces : public AaTest {};

TEST_F(AaTraces, TheWakeAndTheShotAreTracedOnTheirChannels) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  // The channel number picks the trace file: 47 for the wake goes to test47.txt, 48 for the visits
  // to test48.txt.
  TLX_Values.Maneuvre_Testing = 47;
  TLX_Values.Maneuvre_Testing2 = 48;
  Gun* g = AddGun(0x2A01, {LT_BRIT_CANNON}, {0, 0, 0});
  AddAircraft(0x1310, kLuftwaffe, {0, 60000, 50000});
  MakeList();
  for (int i = 0; i < ITEM_BLOCK_SLOTS; ++i) list_->sleep.Event();
  ASSERT_TRUE(list_->live.Contains(g));
  const std::string woke = dir.Read("test47.txt");
  EXPECT_NE(woke.find("SleepList::Event()   trg= "), std::string::npos) << woke;
  EXPECT_NE(woke.find("Abs(dx)= 0 Abs(dz)= 50000 range= 600000"), std::string::npos) << woke;
  EXPECT_NE(woke.find("type =1 weapanim->LauncherType= 71\n"), std::string::npos) << woke;
  // The gun has to find its target and turn to it before it fires, so visits repeat until the
  // first gun sound, 40 at most.
  for (int i = 0; i < 40 && Sounds().empty(); ++i) VisitGun(g);
  ASSERT_FALSE(Sounds().empty());
  const std::string visits = dir.Read("test48.txt");
  EXPECT_NE(visits.find("LiveList::Event()6 "), std::string::npos) << visits;
  EXPECT_NE(visits.find("LiveList::Event()7 "), std::string::npos) << visits;
}

}  // namespace
}  // namespace aatest
