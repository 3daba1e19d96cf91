/*
 * Checks how item records, from the plain item up to the aircraft, start out, pack their bit
 * fields and give back what they hold. Most cases build a record on the stack, change it through
 * its own methods and compare the whole word or block, so that a write into a neighbouring field
 * shows. The ownership cases let records go out of scope or call the release directly. Where a
 * hook must be observed, its callback counts in a namespace-level variable, which the test resets
 * before it installs the hook.
 */
#include <gtest/gtest.h>

#include "world/aircraft_anim.h"
#include "world/flight_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/views_hooks.h"
#include "world/world_hooks.h"
#include "world_test_support.h"

namespace {

class ItemRecordsTest : public WorldTestBase {};

// Instantiating this for each record class gives functions of one signature, so classes of
// different types fit one table of function pointers. The word is copied out before the record is
// destroyed.
template <class T>
UWord StatusWordOfNew() {
  T record;
  return record.Status.Word();
}

struct LevelCase {
  const char* name;
  UWord (*statusOfNew)();
  int size;
};

TEST_F(ItemRecordsTest, EachLevelWritesOnlyItsSizeClassIntoStatus) {
  const LevelCase cases[] = {
      {"item", StatusWordOfNew<item>, 2},
      {"HeadingItem", StatusWordOfNew<HeadingItem>, 3},
      {"HeadingPitchItem", StatusWordOfNew<HeadingPitchItem>, 4},
      {"OrientedItem", StatusWordOfNew<OrientedItem>, 5},
      {"MovingItem", StatusWordOfNew<MovingItem>, 6},
      {"MobileItem", StatusWordOfNew<MobileItem>, MOBILESIZE},
      {"FormationItem", StatusWordOfNew<FormationItem>, 10},
      {"AirItemBase", StatusWordOfNew<AirItemBase>, 11},
      {"AirStruc", StatusWordOfNew<AirStruc>, AIRSTRUCSIZE},
  };
  // For item the expected word is 2 << 3 = 0x10, for FormationItem 10 << 3 = 0x50. A size left
  // over from a base class, or a flag set by a constructor, would give another word.
  for (const LevelCase& c : cases) {
    // Size class sits in bits 3-7; everything else is clear.
    EXPECT_EQ(c.statusOfNew(), c.size << 3) << c.name;
  }
}

TEST_F(ItemRecordsTest, HeadAndLevelDefaults) {
  FormationItem f;
  EXPECT_EQ(f.uniqueID.Word(), 0);
  EXPECT_EQ(f.sectorlink, nullptr);
  EXPECT_TRUE(f.Anim.IsNull());
  EXPECT_EQ(f.shape, 0);
  EXPECT_EQ(f.SGT, 0);
  EXPECT_EQ(f.effects, nullptr);
  EXPECT_EQ(f.waypoint, nullptr);
  EXPECT_EQ(f.nextmobile, nullptr);
  EXPECT_EQ(f.leader, nullptr);
  EXPECT_EQ(f.follower, nullptr);
  EXPECT_EQ(f.formationcleared, 0);
}

TEST_F(ItemRecordsTest, AirStrucHasAircraftDefaults) {
  AirStruc ac;
  EXPECT_EQ(ac.Status.size, AIRSTRUCSIZE);
  // The mask 0xf8 covers bits 3 to 7, where the size class lies. What remains after removing them
  // is the other status fields, and they must start at zero.
  EXPECT_EQ(ac.Status.Word() & ~0xf8, 0);
  EXPECT_EQ(ac.World.X, 0);
  EXPECT_EQ(ac.World.Y, 0);
  EXPECT_EQ(ac.World.Z, 0);
  EXPECT_FLOAT_EQ(ac.fly.lastheight, -100000.0f);
  EXPECT_EQ(ac.ai.aistate, 1);
  EXPECT_FALSE(ac.IsAIState11());
  EXPECT_EQ(ac.ai.diaryptr, nullptr);
  EXPECT_EQ(ac.ai.unfriendly, nullptr);
  EXPECT_EQ(ac.ai.homebase, nullptr);
  EXPECT_EQ(ac.ai.attacker, nullptr);
  EXPECT_EQ(ac.ai.islimpinghome, 0);
  EXPECT_EQ(ac.ai.spiralchosen, 0);
  EXPECT_EQ(ac.fly.nextflight, nullptr);
  EXPECT_EQ(ac.fly.leadflight, nullptr);
  EXPECT_EQ(ac.fly.route, nullptr);
  // No flight model is installed in these tests, so the aircraft has none.
  EXPECT_EQ(ac.fly.pModel, nullptr);
  EXPECT_EQ(ac.fly.pControlLaws, nullptr);
  EXPECT_EQ(ac.fly.pInst, nullptr);
}

// What the fake flight model saw: the record as it stood when asked, and the calls.
struct FlightCalls {
  int created = 0;
  int deleted = 0;
  UWord sizeWhenAsked = 0;
  float heightWhenAsked = 0;
  const AirStruc* lastDeleted = nullptr;
};
// Shared between the hook callbacks and the test body, and assigned afresh at the start of the
// test, so that the counts cover its one aircraft.
FlightCalls g_calls;

TEST_F(ItemRecordsTest, AirStrucAsksTheFlightModelForItsModelLastAndGivesItBack) {
  g_calls = FlightCalls{};
  FlightHooks hooks;
  hooks.createModel = [](AirStruc& aircraft) {
    ++g_calls.created;
    g_calls.sizeWhenAsked = aircraft.Status.size;
    // Reading -100000 here proves that the constructor had filled in the flight data before it
    // asked for a model; asking earlier would hand the hook a half-built record.
    g_calls.heightWhenAsked = aircraft.fly.lastheight;
    aircraft.fly.pModel = new Model();
    return true;
  };
  hooks.deleteModel = [](AirStruc& aircraft) {
    ++g_calls.deleted;
    g_calls.lastDeleted = &aircraft;
    delete aircraft.fly.pModel;
    aircraft.fly.pModel = nullptr;
  };
  SetFlightHooks(hooks);
  // Declared outside the block so that it outlives the aircraft. Afterwards it is compared but not
  // dereferenced.
  const AirStruc* address = nullptr;
  {
    AirStruc ac;
    address = &ac;
    EXPECT_EQ(g_calls.created, 1);
    EXPECT_EQ(g_calls.sizeWhenAsked, AIRSTRUCSIZE) << "the record is complete when asked";
    EXPECT_FLOAT_EQ(g_calls.heightWhenAsked, -100000.0f);
    EXPECT_NE(ac.fly.pModel, nullptr);
    EXPECT_EQ(g_calls.deleted, 0);
  }
  // Leaving the block ran the destructor, which must give the model back once, passing the same
  // record that received it.
  EXPECT_EQ(g_calls.deleted, 1);
  EXPECT_EQ(g_calls.lastDeleted, address);
}

TEST_F(ItemRecordsTest, WithoutAFlightModelADyingAircraftStillFreesAModelGivenToIt) {
  // A test (or an old hook) may leave a bare model on the record; the default frees it, which
  // the leak checker of the sanitized build would otherwise report.
  AirStruc ac;
  ac.fly.pModel = new Model();
  // The control laws lie inside the model, so whoever frees the model must clear this pointer too,
  // or it would point into freed memory.
  ac.fly.pControlLaws = &ac.fly.pModel->controlLaws;
  // Called directly instead of through the destructor, so that both pointers can still be looked
  // at afterwards.
  GetFlightHooks().deleteModel(ac);
  EXPECT_EQ(ac.fly.pModel, nullptr);
  EXPECT_EQ(ac.fly.pControlLaws, nullptr);
  GetFlightHooks().deleteModel(ac);  // and nothing without one
}

TEST_F(ItemRecordsTest, DeadTimeKeepsOnlyFiveBitsAndTheOtherStatusBits) {
  item it;
  it.Status.deaded = 1;
  // Five bits hold 0 to 31, so 33 is stored as 33 & 31 = 1. The bit that is cut off must not spill
  // into the field above.
  it.SetDeadTime(33);
  EXPECT_EQ(it.Status.deadtime, 1);
  EXPECT_EQ(it.Status.size, ITEMSIZE);
  EXPECT_EQ(it.Status.deaded, 1);
  // Two bits are kept: 7 & 3 = 3, which is 3 << 13 = 0x6000 in the word. The dead flag in 0x8000
  // just above must survive.
  it.SetStatusField13(7);
  EXPECT_EQ(it.Status.field13, 3);
  EXPECT_EQ(it.Status.Word(), 0x8000 | 0x6000 | (1 << 8) | (ITEMSIZE << 3));
}

TEST_F(ItemRecordsTest, MovecodeByteHoldsCodeAndSide) {
  MobileItem m;
  m.SetNationality(2);
  m.SetMoveCode(63);
  // The code fills the low six bits and the side the two above: 2 << 6 = 0x80, plus 63 = 0x3f,
  // gives 0xbf.
  EXPECT_EQ(m.movecodebyte, 0xbf);
  // 0x45 has bit 6 set; unmasked, it would turn side 2 into side 3.
  m.SetMoveCode(0x45);  // only six bits count
  EXPECT_EQ(m.MoveCode(), 0x05);
  EXPECT_EQ(m.Nationality(), 2);
}

TEST_F(ItemRecordsTest, ReleaseAnimFreesHeapBlocksAndOnlyClearsPoolBlocks) {
  item heap;
  heap.Anim = AnimDataPtr::Allocate(200);
  ASSERT_FALSE(heap.Anim.IsNull());
  heap.ReleaseAnim();  // the sanitizer would report a leak if this did not free
  EXPECT_TRUE(heap.Anim.IsNull());

  item pooled;
  pooled.Anim = AnimDataPtr::Allocate(1);
  ASSERT_TRUE(AnimPool::Contains(pooled.Anim.Data()));
  pooled.ReleaseAnim();  // freeing a pool byte would be reported as a bad free
  EXPECT_TRUE(pooled.Anim.IsNull());
}

TEST_F(ItemRecordsTest, ReleaseAnimLeavesRecordsBelowSizeClassTwoAlone) {
  UByte block[4] = {};
  for (int size : {0, 1}) {
    item it;
    it.Status.size = size;
    // The block is a local array, so an attempt to free it would be an error. The unchanged
    // pointer shows that the release did nothing.
    it.Anim = AnimDataPtr(block, sizeof block);
    it.ReleaseAnim();
    EXPECT_EQ(it.Anim.Data(), block) << "size class " << size;
    // Detaches the array, so that the item's destructor finds no block.
    it.Anim = AnimDataPtr();
  }
}

// The aircraft layout's accessors read and write only inside the block the item holds: a man's
// one-byte block or a block cut short gives 0 and takes nothing.
TEST_F(ItemRecordsTest, AnimationBytesAreReadAndWrittenOnlyInsideTheBlock) {
  item man;
  man.Anim = AnimDataPtr::Allocate(1);
  aircraft_anim::SetByte(man, aircraft_anim::ANIM_HEAD, 0x40);
  EXPECT_EQ(aircraft_anim::Byte(man, aircraft_anim::ANIM_HEAD), 0x40);
  aircraft_anim::SetByte(man, aircraft_anim::CANOPY, 255);
  EXPECT_EQ(aircraft_anim::Byte(man, aircraft_anim::CANOPY), 0);
  EXPECT_EQ(aircraft_anim::Word(man, 0), 0);  // a word needs two bytes
  EXPECT_EQ(aircraft_anim::Byte(man, -1), 0);

  item shortBlock;
  shortBlock.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE - 1);
  aircraft_anim::SetWord(shortBlock, aircraft_anim::CANOPY, 0x1234);  // 157 and 158: one past
  // A word that does not fit whole is dropped whole, so no first byte is left behind.
  EXPECT_EQ(aircraft_anim::Byte(shortBlock, aircraft_anim::CANOPY), 0);
  aircraft_anim::SetWord(shortBlock, aircraft_anim::FUELTANK, 0x1234);
  EXPECT_EQ(aircraft_anim::Word(shortBlock, aircraft_anim::FUELTANK), 0x1234);
  EXPECT_EQ(shortBlock.Anim.Size(), size_t{aircraft_anim::AIRCRAFT_ANIM_SIZE - 1});
  shortBlock.Anim.Release();
  EXPECT_EQ(shortBlock.Anim.Size(), 0u);
  EXPECT_FALSE(shortBlock.Anim.Holds(0));
}

TEST_F(ItemRecordsTest, PoolBoundsAreInclusive) {
  // The bound checked below relies on this being the start of the pool; from a later byte, adding
  // kSize would go past the inclusive end.
  UByte* first = AnimPool::TakeByte();
  EXPECT_TRUE(AnimPool::Contains(first));
  EXPECT_TRUE(AnimPool::Contains(first + AnimPool::kSize));
  UByte outside = 0;
  EXPECT_FALSE(AnimPool::Contains(&outside));
}

TEST_F(ItemRecordsTest, OffsetOfMeasuresInsideTheBlock) {
  UByte block[160] = {};
  AnimDataPtr anim(block, sizeof block);
  EXPECT_EQ(anim.Data(), block);
  // OffsetOf and At are inverses: one turns an address in the block into an offset, the other an
  // offset into an address.
  EXPECT_EQ(anim.OffsetOf(&block[148]), 148);
  EXPECT_EQ(anim.At(157), &block[157]);
}

int released_lists = 0;
void CountRelease(ItemEffectList*) {
  ++released_lists;
}

TEST_F(ItemRecordsTest, DestructorReleasesTheEffectList) {
  released_lists = 0;
  ViewsHooks views;
  views.releaseEffectList = CountRelease;
  SetViewsHooks(views);
  {
    item it;
    it.effects = reinterpret_cast<ItemEffectList*>(&it);  // any non-null marker
  }
  { item none; }
  // One call comes from the item with a marker. The item without a list must not call the hook, or
  // the count would be 2.
  EXPECT_EQ(released_lists, 1);
}

}  // namespace
