// Damage to items: the byte a hit falls on, raising a byte, what cannot be damaged, and the
// collision boxes of the aircraft layout and of other shapes.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "engine3d/builtin_shapes.h"
#include "engine3d/damage.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace {

using namespace aircraft_anim;

// Offset of the first of the five damage bytes in the aircraft's block. The run covers 144 to 148,
// so a block needs at least 149 bytes to hold all of it.
constexpr SLong kP = 144;

// The offsets PickDamageByte gives over many draws, counted per byte of the run.
std::array<int, 5> Picks(std::array<UByte, 5> run, int draws) {
  const ShapeHeader& shape = *builtin_shapes::GetShapeData(builtin_shapes::AIRCRAFT_SHAPE);
  std::array<UByte, AIRCRAFT_ANIM_SIZE> block{};
  for (int i = 0; i < 5; ++i) block[kP + i] = run[static_cast<size_t>(i)];
  std::array<int, 5> counts{};
  for (int n = 0; n < draws; ++n) {
    const SLong at = damage::PickDamageByte(shape, block.data(), AIRCRAFT_ANIM_SIZE);
    EXPECT_GE(at, kP);
    EXPECT_LE(at, kP + 4);
    // The expectations above do not stop the loop, so this guard keeps a bad offset such as -1
    // from indexing outside counts.
    if (at >= kP && at <= kP + 4) ++counts[static_cast<size_t>(at - kP)];
  }
  return counts;
}

TEST(PickDamageByte, AnUndamagedRunIsPickedUniformly) {
  // 5000 draws over five equal bytes average 1000 each. The bounds leave 200 either way, about
  // seven standard deviations, so chance alone hardly ever fails the test.
  for (int c : Picks({0, 0, 0, 0, 0}, 5000)) {
    EXPECT_GT(c, 800);
    EXPECT_LT(c, 1200);
  }
}

TEST(PickDamageByte, TheRunningSumBelowTheDrawDecides) {
  // 0, 100, ...: the first byte's sum (0) lies below every draw but 0.
  const std::array<int, 5> first = Picks({0, 100, 0, 0, 0}, 2000);
  // If draws run from 0 to 99, about 20 of 2000 are 0 and fall to the uniform pick, which sends
  // some 16 of them to other bytes. The bound tolerates 49.
  EXPECT_GT(first[0], 1950);
  // 100, 0, ...: no sum lies below a draw under 100, so the uniform pick always decides.
  for (int c : Picks({100, 0, 0, 0, 0}, 5000)) {
    EXPECT_GT(c, 800);
    EXPECT_LT(c, 1200);
  }
}

TEST(PickDamageByte, AShapeWithoutDamageBytesOrTooShortABlockHasNone) {
  std::array<UByte, AIRCRAFT_ANIM_SIZE> block{};
  EXPECT_EQ(damage::PickDamageByte(*builtin_shapes::GetShapeData(513), block.data(), 159), -1);
  const ShapeHeader& aircraft = *builtin_shapes::GetShapeData(builtin_shapes::AIRCRAFT_SHAPE);
  // With 148 bytes the last valid offset is 147, one short of the run's end, and the whole run is
  // refused rather than cut down.
  EXPECT_EQ(damage::PickDamageByte(aircraft, block.data(), 148), -1);
  EXPECT_EQ(damage::PickDamageByte(aircraft, nullptr, 159), -1);
}

class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plane_.shape = builtin_shapes::AIRCRAFT_SHAPE;
    plane_.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
  }
  // A test may point these globals at plane_, which dies with the fixture, so they must not
  // outlive it.
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
  }
  // Returns a reference into the block, so that &At(n) can serve as the damage byte pointer by
  // which the damage functions tell which part is meant.
  UByte& At(int n) { return *plane_.Anim.At(static_cast<size_t>(n)); }
  // The byte a hit falls on is random, so tests check the total of the run instead of a single
  // offset.
  int SumOfRun() {
    int sum = 0;
    for (int i = 0; i < 5; ++i) sum += At(static_cast<int>(kP) + i);
    return sum;
  }
  AirStruc plane_;
};

TEST_F(DamageTest, UpdateDamageStateWritesTheLevelAndSaysWhetherItChanged) {
  EXPECT_TRUE(damage::UpdateDamageState(&plane_, nullptr, &At(TAIL), 80, 4, 0));
  EXPECT_EQ(At(TAIL), 80);
  EXPECT_FALSE(damage::UpdateDamageState(&plane_, nullptr, &At(TAIL), 80, 4, 0));
  // A level above the byte's range is capped: 900 is stored as 255, not as its low eight bits,
  // 132.
  EXPECT_TRUE(damage::UpdateDamageState(&plane_, nullptr, &At(TAIL), 900, 4, 0));
  EXPECT_EQ(At(TAIL), 255);
}

// The sample aircraft's stream names every one of its parts, the wheels, tank and second engine
// among them; a byte it does not name keeps its value.
TEST_F(DamageTest, TheSampleAircraftsStreamNamesEveryPart) {
  for (int part = LEFTWINGOUT; part <= Other; ++part) {
    EXPECT_TRUE(damage::UpdateDamageState(&plane_, nullptr, &At(part), 100, 4, 0)) << part;
    EXPECT_EQ(At(part), 100) << part;
  }
  EXPECT_EQ(plane_.Status.deaded, 0);
  EXPECT_FALSE(damage::UpdateDamageState(&plane_, nullptr, &At(ANIM_RUDDER), 100, 4, 0));
  EXPECT_EQ(At(ANIM_RUDDER), 0);
}

TEST_F(DamageTest, DamageElementCapsAt255AndLeavesAFullByteAlone) {
  At(TAIL) = 250;
  // 0 reports that damage was applied, even when the sum is cut: 250 + 40 = 290 becomes 255. The
  // calls below return 255, meaning nothing was changed: the byte is already full, or the offset
  // is 0 or just past the block.
  EXPECT_EQ(damage::DamageElement(&plane_, nullptr, TAIL, 0, 40), 0);
  EXPECT_EQ(At(TAIL), 255);
  EXPECT_EQ(damage::DamageElement(&plane_, nullptr, TAIL, 0, 40), 255);
  EXPECT_EQ(damage::DamageElement(&plane_, nullptr, 0, 0, 40), 255);
  EXPECT_EQ(damage::DamageElement(&plane_, nullptr, AIRCRAFT_ANIM_SIZE, 0, 40), 255);
}

TEST_F(DamageTest, DamageItemRaisesOneByteOfTheRun) {
  EXPECT_EQ(damage::DamageItem(&plane_, nullptr, 0, 30), 0);
  EXPECT_EQ(SumOfRun(), 30);
}

TEST_F(DamageTest, InvisibleItemsAndThePlayerWithoutTheOptionAreNotDamaged) {
  At(ANIM_HEAD) = 0x40;
  EXPECT_EQ(damage::DamageItem(&plane_, nullptr, 0, 30), 255);
  EXPECT_EQ(SumOfRun(), 0);
  // Made visible again, so that the next refusal can come only from the player check.
  At(ANIM_HEAD) = 0;

  Persons2::PlayerSeenAC = &plane_;
  EXPECT_EQ(damage::DamageItem(&plane_, nullptr, 0, 30), 255);
  EXPECT_EQ(SumOfRun(), 0);
  CampaignHooks hooks;
  // Only option bit 5 answers yes, which ties the player's exemption to that one bit.
  hooks.optionBit = [](int bit) { return bit == 5; };
  SetCampaignHooks(hooks);
  EXPECT_EQ(damage::DamageItem(&plane_, nullptr, 0, 30), 0);
  EXPECT_EQ(SumOfRun(), 30);

  item plain;
  plain.shape = 513;
  plain.Anim = AnimDataPtr::Allocate(1);
  EXPECT_EQ(damage::DamageItem(&plain, nullptr, 0, 30), 255);
}

TEST_F(DamageTest, DamageIsSeriousFromFifty) {
  // Without a damage byte to look at, the answer is yes.
  EXPECT_TRUE(damage::DamageIsSerious(&plane_, nullptr));
  At(TAIL) = 49;
  EXPECT_FALSE(damage::DamageIsSerious(&plane_, &At(TAIL)));
  At(TAIL) = 50;
  EXPECT_TRUE(damage::DamageIsSerious(&plane_, &At(TAIL)));
}

TEST_F(DamageTest, TheAircraftLayoutsBoxesLieInsideItsExtentsAndNameItsParts) {
  const ShapeHeader& h = damage::DamageHeader(plane_);
  CollisionBox boxes[32];
  const SLong n = damage::CollisionBoxes(&plane_, boxes, 32);
  ASSERT_GT(n, 8);
  bool wings[4] = {};
  for (SLong i = 0; i < n; ++i) {
    const CollisionBox& b = boxes[i];
    // Box coordinates are sixteen times finer than the header's half extents: a half extent of 10
    // allows a box to reach 160 units from the centre.
    EXPECT_LE(std::abs(b.centre.X) + b.halfX, h.halfX * 16) << i;
    EXPECT_LE(std::abs(b.centre.Y) + b.halfY, h.halfY * 16) << i;
    EXPECT_LE(std::abs(b.centre.Z) + b.halfZ, h.halfZ * 16) << i;
    EXPECT_GT(b.halfX, 0);
    EXPECT_GE(b.damageByte, LEFTWINGOUT);
    EXPECT_LE(b.damageByte, Other);
    if (b.damageByte >= LEFTWINGOUT && b.damageByte <= RIGHTWINGIN) {
      wings[b.damageByte - LEFTWINGOUT] = true;
      // Left wings to the left.
      EXPECT_EQ(b.centre.X < 0, b.damageByte <= LEFTWINGIN) << b.damageByte;
    }
  }
  for (bool w : wings) EXPECT_TRUE(w);
  // The capacity limits the result: the return value is the number of boxes written, not the
  // number the shape has.
  EXPECT_EQ(damage::CollisionBoxes(&plane_, boxes, 3), 3);
}

TEST_F(DamageTest, OtherShapesHaveOneBoxFromTheirHalfExtents) {
  item flak;
  flak.shape = 170;
  const ShapeHeader& h = *builtin_shapes::GetShapeData(170);
  CollisionBox box;
  ASSERT_EQ(damage::CollisionBoxes(&flak, &box, 1), 1);
  EXPECT_EQ(box.halfX, h.halfX * 16);
  EXPECT_EQ(box.halfZ, h.halfZ * 16);
  EXPECT_EQ(box.centre.X, 0);
  EXPECT_EQ(box.damageByte, 0);
}

TEST(ShapeUses, AGroupIsListedOnceAndTheListHoldsThirtyTwo) {
  EXPECT_FALSE(damage::RegisterShapeUse(0, 5));
  EXPECT_TRUE(damage::RegisterShapeUse(9, 5));
  // The second registration of uid 9 is refused and does not overwrite the value, which stays 5.
  // The exact counts below need a list that was empty when the test began.
  EXPECT_FALSE(damage::RegisterShapeUse(9, 6));
  ASSERT_EQ(damage::ShapeUseCount(), 1);
  EXPECT_EQ(damage::ShapeUseAt(0).value, 5);
  for (UWord uid = 100; uid < 140; ++uid) damage::RegisterShapeUse(uid, 1);
  EXPECT_EQ(damage::ShapeUseCount(), damage::SHAPE_USES);
  // Uid 9 holds slot 0, so slot i holds uid 99 + i. With 32 slots the last one, 31, holds 130, and
  // uids 131 to 139 find no room.
  EXPECT_EQ(damage::ShapeUseAt(damage::SHAPE_USES - 1).uid, 100 + damage::SHAPE_USES - 2);
  // An index past the end yields uid 0, which cannot be mistaken for an entry because uid 0 is
  // refused at registration.
  EXPECT_EQ(damage::ShapeUseAt(damage::SHAPE_USES).uid, 0);
}

TEST(ShapeUses, ABombingTargetIsListedByItsUid) {
  damage::RegisterItemUID(nullptr);
  EXPECT_EQ(damage::ShapeUseCount(), 0);
  item target;
  target.uniqueID.count = 0x1234;
  // Set to a nonzero value to show that the listed uid comes from count alone.
  target.uniqueID.commsplayer = 1;
  damage::RegisterItemUID(&target);
  ASSERT_EQ(damage::ShapeUseCount(), 1);
  EXPECT_EQ(damage::ShapeUseAt(0).uid, 0x1234);
  EXPECT_EQ(damage::ShapeUseAt(0).value, damage::ITEM_UID_VALUE);
}

}  // namespace
