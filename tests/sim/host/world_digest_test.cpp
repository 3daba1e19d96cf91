// The world digest: each part changes with its own state only, the hash is FNV-1a 64 over
// little-endian fields, and later parts register under their own names.

#include <gtest/gtest.h>

#include <string>

#include "core/math_lib.h"
#include "sim/host/world_digest.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/item.h"
#include "world/mobile_lists.h"
#include "world/unique_id.h"

namespace {

using world_digest::PartDigest;

// Looks a part up by name, so the tests don't depend on its position. A missing name records a
// failure without stopping the test, and the 0 returned then only lets the comparison finish.
uint64_t PartHash(const std::vector<PartDigest>& parts, const std::string& name) {
  for (const PartDigest& p : parts) {
    if (p.name == name) return p.hash;
  }
  ADD_FAILURE() << "no part " << name;
  return 0;
}

// Puts one truck into the global id table and mobile list, so that a digest has an item to cover.
// The tests change global state (random generator, registered parts, lists), which is why it is
// reset both before and after each of them.
class WorldDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unique_id::ResetForTests();
    ActivateUIDTable();
    mobile_lists::ResetForTests();
    world_digest::ResetForTests();
    Math_Lib.ResetForTests();
    truck_.uniqueID.count = 0x2990;
    truck_.World = Coords3D{1000, 0, 2000};
    truck_.SetMoveCode(5);
    // The id must be set before this call, which is given nothing but the item to find its slot.
    // If the assertion fails, the rest of the set-up is skipped and the test body does not run.
    ASSERT_TRUE(SetUIDEntry(&truck_));
    truck_.PushOnList();
  }
  void TearDown() override {
    // The truck is a member of the fixture and is destroyed after this function, so the global
    // table has to let go of it first.
    ClearUIDEntry(truck_.UID());
    unique_id::ResetForTests();
    mobile_lists::ResetForTests();
    world_digest::ResetForTests();
    Math_Lib.ResetForTests();
  }
  // The truck is not passed in: the digest reaches it through the global state that the set-up
  // filled.
  std::vector<PartDigest> Digest() const { return world_digest::DigestParts({}); }

  FormationItem truck_;
};

TEST(DigestHasherTest, IsFnv1a64OverLittleEndianBytes) {
  world_digest::Hasher empty;
  // With no bytes added, the value is the FNV-1a 64 offset basis itself.
  EXPECT_EQ(empty.Value(), 0xCBF29CE484222325ull);
  world_digest::Hasher a;
  a.Byte('a');
  EXPECT_EQ(a.Value(), 0xAF63DC4C8601EC8Cull);
  world_digest::Hasher word;
  // The low byte goes first: 0x6261 is hashed as 0x61 and then 0x62, whatever the byte order of
  // the machine.
  word.U16(0x6261);  // "ab"
  world_digest::Hasher bytes;
  bytes.Byte('a');
  bytes.Byte('b');
  EXPECT_EQ(word.Value(), bytes.Value());
}

TEST_F(WorldDigestTest, TheSevenPartsInTheirOrderAndStableForTheSameState) {
  const std::vector<PartDigest> first = Digest();
  // Has to be an assertion that stops the test, since the lines below index up to first[6].
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[0].name, "items");
  EXPECT_EQ(first[1].name, "movecodes");
  EXPECT_EQ(first[2].name, "random");
  EXPECT_EQ(first[3].name, "clock");
  EXPECT_EQ(first[4].name, "damage");
  EXPECT_EQ(first[5].name, "flight");
  EXPECT_EQ(first[6].name, "ai");
  const std::vector<PartDigest> again = Digest();
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].hash, again[i].hash) << i;
  EXPECT_EQ(world_digest::Combine(first), world_digest::Combine(again));
}

TEST_F(WorldDigestTest, EachPartChangesWithItsOwnState) {
  const std::vector<PartDigest> before = Digest();
  truck_.World.X += 1;
  std::vector<PartDigest> after = Digest();
  EXPECT_NE(PartHash(after, "items"), PartHash(before, "items"));
  EXPECT_EQ(PartHash(after, "movecodes"), PartHash(before, "movecodes"));
  EXPECT_EQ(PartHash(after, "random"), PartHash(before, "random"));
  // Keeps the digest taken after the move as the new baseline, because the next step overwrites
  // it. Comparing with the first digest would mix the two changes.
  const std::vector<PartDigest> moved = after;
  truck_.SetMoveCode(1);
  after = Digest();
  EXPECT_NE(PartHash(after, "movecodes"), PartHash(moved, "movecodes"));
  EXPECT_EQ(PartHash(after, "items"), PartHash(moved, "items"));
  // The part is the generator the next frame starts from: a draw within the frame's period
  // leaves it (a playback does not fly the player, whose flight draws), a new period moves it.
  Math_Lib.Rnd();
  EXPECT_EQ(PartHash(Digest(), "random"), PartHash(after, "random"));
  Math_Lib.SyncRandomDraws();
  const std::vector<PartDigest> drawn = Digest();
  EXPECT_NE(PartHash(drawn, "random"), PartHash(after, "random"));
  EXPECT_NE(world_digest::Combine(drawn), world_digest::Combine(after));
}

TEST_F(WorldDigestTest, ALaterPartIsAddedOrReplacedByName) {
  ASSERT_TRUE(world_digest::RegisterPart(
      "later", [](const world_digest::Subject&, world_digest::Hasher& h) { h.Byte(1); }));
  std::vector<PartDigest> parts = Digest();
  ASSERT_EQ(parts.size(), 8u);
  EXPECT_EQ(parts[7].name, "later");
  // Kept by value, as the vector is replaced by the next digest.
  const uint64_t one = parts[7].hash;
  ASSERT_TRUE(world_digest::RegisterPart(
      "later", [](const world_digest::Subject&, world_digest::Hasher& h) { h.Byte(2); }));
  parts = Digest();
  // Registering a name again must neither add a ninth part nor move the part from index 7; only
  // its hash changes, from that of byte 1 to that of byte 2.
  ASSERT_EQ(parts.size(), 8u);
  EXPECT_NE(parts[7].hash, one);
  world_digest::ResetForTests();
  EXPECT_EQ(Digest().size(), 7u);
}

// Two aircraft with their animation blocks: the damage part follows every damage byte of each,
// and nothing else.
class DamageDigestTest : public WorldDigestTest {
 protected:
  void SetUp() override {
    // The base goes first: it resets and activates the id table, which would otherwise lose the
    // aircraft entered below as 0x1300 and 0x1301.
    WorldDigestTest::SetUp();
    for (UWord i = 0; i < 2; ++i) {
      AirStruc& ac = aircraft_[i];
      ac.uniqueID.count = static_cast<UWord>(0x1300 + i);
      ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
      ASSERT_TRUE(SetUIDEntry(&ac));
    }
  }
  void TearDown() override {
    // The aircraft leave the table before the base resets it and before the array is destroyed.
    for (AirStruc& ac : aircraft_) ClearUIDEntry(ac.UID());
    WorldDigestTest::TearDown();
  }
  AirStruc aircraft_[2];
};

TEST_F(DamageDigestTest, EveryDamageByteOfEveryAircraftCounts) {
  using namespace aircraft_anim;
  for (int n : {LEFTWINGOUT, ENGINELEFT, TAIL, FUELTANK, Other}) {
    for (AirStruc& ac : aircraft_) {
      const std::vector<PartDigest> before = Digest();
      // Adding 40 gives a different byte from any starting value, even when it wraps: 230 + 40 is
      // 270, stored as 14.
      SetByte(ac, n, static_cast<UByte>(Byte(ac, n) + 40));
      const std::vector<PartDigest> after = Digest();
      EXPECT_NE(PartHash(after, "damage"), PartHash(before, "damage")) << n;
      EXPECT_EQ(PartHash(after, "items"), PartHash(before, "items")) << n;
      EXPECT_EQ(PartHash(after, "movecodes"), PartHash(before, "movecodes")) << n;
    }
  }
  // The same damage on the other aircraft is another state.
  SetByte(aircraft_[0], TAIL, 200);
  // The two records hold 200 and 0, then 0 and 200. A digest that merely summed the bytes would
  // not tell these states apart.
  SetByte(aircraft_[1], TAIL, 0);
  const uint64_t first = PartHash(Digest(), "damage");
  SetByte(aircraft_[0], TAIL, 0);
  SetByte(aircraft_[1], TAIL, 200);
  EXPECT_NE(PartHash(Digest(), "damage"), first);
  // Bytes outside the damage bytes are not part of it.
  const uint64_t settled = PartHash(Digest(), "damage");
  SetByte(aircraft_[0], ANIM_AILERON, 99);
  EXPECT_EQ(PartHash(Digest(), "damage"), settled);
}

// The flight part: each model's state, bit for bit; aircraft without a model leave it alone.
TEST_F(DamageDigestTest, EveryModelsStateCountsAndNothingElseMovesTheFlightPart) {
  const uint64_t without = PartHash(Digest(), "flight");
  aircraft_[1].fly.pModel = new Model();
  const uint64_t bare = PartHash(Digest(), "flight");
  // A model still in its initial state already counts, so gaining one is itself a change.
  EXPECT_NE(bare, without);
  Model& m = *aircraft_[1].fly.pModel;
  struct Change {
    const char* what;
    void (*apply)(Model&);
  };
  // The changes pile up on one model, and each is compared with the digest taken just before it.
  // The numbers are tiny so that rounding or a tolerance in the hash would show. Minus zero
  // compares equal to zero as a float, yet its bits are 0x80000000 rather than 0.
  const Change changes[] = {
      {"Pos", [](Model& x) { x.Pos.y += 1e-9; }},
      {"Orient", [](Model& x) { x.Orient.m[2][0] = 1e-7f; }},
      {"Vel", [](Model& x) { x.Vel.z = -0.0f; }},  // the sign bit alone
      {"RotVel", [](Model& x) { x.RotVel.x = 1e-6f; }},
      {"StepCount", [](Model& x) { ++x.StepCount; }},
      {"GearTouched", [](Model& x) { x.GearTouched = 1; }},
      {"Elevator", [](Model& x) { x.Elevator = 100; }},
  };
  for (const Change& c : changes) {
    const std::vector<PartDigest> before = Digest();
    c.apply(m);
    const std::vector<PartDigest> after = Digest();
    EXPECT_NE(PartHash(after, "flight"), PartHash(before, "flight")) << c.what;
    EXPECT_EQ(PartHash(after, "items"), PartHash(before, "items")) << c.what;
    EXPECT_EQ(PartHash(after, "damage"), PartHash(before, "damage")) << c.what;
  }
  // The aircraft's own record is the items part's, not the flight part's.
  const uint64_t settled = PartHash(Digest(), "flight");
  aircraft_[1].World.X += 500;
  EXPECT_EQ(PartHash(Digest(), "flight"), settled);
}

}  // namespace

// The ai part: each aircraft's combat state; its position is the items part's.
TEST_F(DamageDigestTest, TheCombatStateCountsAndThePositionDoesNotInTheAiPart) {
  AirStruc& a = aircraft_[0];
  struct Change {
    const char* what;
    // The second aircraft is passed in to give the target and attacker rows something to point at.
    // The functions capture nothing, which lets them be stored as plain pointers.
    void (*apply)(AirStruc& ac, AirStruc& other);
  };
  const Change changes[] = {
      {"manoeuvre", [](AirStruc& ac, AirStruc&) { ac.ai.manoeuvre = 19; }},
      {"ManStep", [](AirStruc& ac, AirStruc&) { ac.ai.ManStep = 2; }},
      {"countdown", [](AirStruc& ac, AirStruc&) { ac.SetTimer(400); }},
      {"target", [](AirStruc& ac, AirStruc& other) { ac.ai.unfriendly = &other; }},
      {"attacker", [](AirStruc& ac, AirStruc& other) { ac.ai.attacker = &other; }},
      {"skill", [](AirStruc& ac, AirStruc&) { ac.ai.combatskill = 135; }},
      {"morale", [](AirStruc& ac, AirStruc&) { ac.ai.morale = 200; }},
  };
  for (const Change& c : changes) {
    const std::vector<PartDigest> before = Digest();
    c.apply(a, aircraft_[1]);
    const std::vector<PartDigest> after = Digest();
    // The row's name is printed on failure, since all rows share this line.
    EXPECT_NE(PartHash(after, "ai"), PartHash(before, "ai")) << c.what;
    EXPECT_EQ(PartHash(after, "items"), PartHash(before, "items")) << c.what;
  }
  const uint64_t settled = PartHash(Digest(), "ai");
  a.World.X += 500;
  EXPECT_EQ(PartHash(Digest(), "ai"), settled);
}
