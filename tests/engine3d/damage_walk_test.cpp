// The damage and collision walks over shapes written with the shape writer and loaded by the
// shape table: the level a hit or a received event gives, the thresholds of the effects, the
// stopping rule, the deferred events and the bounds of received ones.

#include <gtest/gtest.h>

#include <vector>

#include "engine3d/damage.h"
#include "engine3d/damage_walk.h"
#include "engine3d/engine3d_hooks_install.h"
#include "sim/movement/movecode.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/transient_manager.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "shape_stream_fixture.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/world_sectors.h"
#include "world/unique_id.h"
#include "world/world_hooks.h"

namespace {

using namespace shape_code;

constexpr int kBlock = 64;
constexpr int kPart = 10;       // the part byte of the first branch
constexpr int kStatePart = 11;  // the part byte of the branch that damages the item state
constexpr int kSpread = 20;     // the byte the threshold effect spreads damage into
constexpr int kLoad = 30, kSpeed = 31, kWheel = 32;
constexpr UWord kUid = 200;

void Collision(ShapeWriter& w, int part) {
  w.Op(docollisionno).U8(0).U16(part).S16(0).S16(0).S16(0).S16(100).S16(100).S16(100);
  w.U16(1).S16(0);
}

void Damage(ShapeWriter& w, int offset, int flags, ULong ratings) {
  w.Op(dodamageno).U8(0).U16(offset).U8(flags).U8(0);
  w.U16(static_cast<int>(ratings & 0xFFFF)).U16(static_cast<int>(ratings >> 16));
}

// A single shape with two branches: the part byte (ratings by kind 0 immune, 1 100, 2 255) with
// a threshold-128 spread into kSpread, then the item state (rating 255 for every kind).
std::vector<UByte> PartShape(int wheelDivisor = -1) {
  ShapeWriter w;
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  Collision(w, kPart);
  Damage(w, kPart, 0, 0x00FF6400u);
  // Threshold 128 of the byte, old value in slot 0, spread (kind 2) by 100 %.
  w.Op(doeffectno).U8(128).U16(kPart).U16(2).U16(kSpread).U16(100);
  if (wheelDivisor >= 0) {
    w.Op(dowheeldamageno).U8(0).U16(kLoad).U16(kSpeed).U16(kWheel).U16(0).U8(wheelDivisor);
  }
  w.Op(doretno);
  Collision(w, kStatePart);
  Damage(w, 0, 0, 0xFFFFFFFFu);
  w.Op(doretno);
  if (wheelDivisor >= 0) {
    // The wheel's own branch writes the level the wheel instruction asks for.
    Collision(w, kWheel);
    Damage(w, kWheel, 0, 0xFFFFFFFFu);
    w.Op(doretno);
  }
  w.Op(doendno);
  return w.Finish();
}

class DamageWalkTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    damage_walk::ResetForTests();
    ActivateUIDTable();
  }
  void TearDown() override {
    ClearUIDEntry(kUid);
    ClearUIDEntry(kPlaneUid);
    target.Anim = AnimDataPtr{};
    plane.Anim = AnimDataPtr{};
    Manual_Pilot.ControlledAC2 = nullptr;
    Manual_Pilot.controlmode = controlMode_;
    Persons2::PlayerSeenAC = nullptr;
    world_hooks::ResetForTests();
    ShapeStreamTest::TearDown();
  }

  void Load(const std::vector<UByte>& file) {
    Shape_Table.ResetForTests();
    Install({{1, file}});
    ASSERT_TRUE(Shape_Table.Get(1).Valid()) << _Error.CollectedText();
    block.assign(kBlock, 0);
    target.shape = 1;
    target.Anim = AnimDataPtr(block.data(), block.size());
    target.uniqueID.count = kUid;
    ASSERT_TRUE(SetUIDEntry(&target));
  }

  UByte& At(int n) { return block[static_cast<size_t>(n)]; }
  int State() { return (At(0) >> 4) & 3; }

  // An aircraft drawn with shape 1 (loaded by Load), with a block of its own.
  static constexpr UWord kPlaneUid = 201;
  void MakePlane() {
    planeBlock.assign(kBlock, 0);
    plane.shape = 1;
    plane.Anim = AnimDataPtr(planeBlock.data(), planeBlock.size());
    plane.uniqueID.count = kPlaneUid;
    ASSERT_TRUE(SetUIDEntry(&plane));
  }
  UByte& PlaneAt(int n) { return planeBlock[static_cast<size_t>(n)]; }
  int PlaneState() { return (PlaneAt(0) >> 4) & 3; }

  item target;
  std::vector<UByte> block;
  AirStruc plane;
  std::vector<UByte> planeBlock;
  decltype(Manual_Pilot.controlmode) controlMode_ = Manual_Pilot.controlmode;
};

// One branch for kPart whose damage instruction carries the flags, and one for the item state
// with the state ratings.
std::vector<UByte> FlaggedShape(int flags, ULong stateRatings = 0xFFFFFFFFu) {
  ShapeWriter w;
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  Collision(w, kPart);
  Damage(w, kPart, flags, 0x64646464u);
  w.Op(doretno);
  Collision(w, kStatePart);
  Damage(w, 0, 0, stateRatings);
  w.Op(doretno);
  w.Op(doendno);
  return w.Finish();
}

TEST_F(DamageWalkTest, TheStreamWritesTheLevelOfTheByteItNames) {
  Load(PartShape());
  EXPECT_TRUE(damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 90, 4, 0));
  EXPECT_EQ(At(kPart), 90);
  // The second branch was never entered: the state stands.
  EXPECT_EQ(State(), 0);
  // The same level again runs nothing.
  EXPECT_FALSE(damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 90, 4, 0));
  // A byte that no branch names stays as it was.
  EXPECT_FALSE(damage_walk::UpdateDamageState(&target, nullptr, &At(40), 33, 4, 0));
  EXPECT_EQ(At(40), 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(DamageWalkTest, TheThresholdFiresOnlyWhenTheLevelCrossesIt) {
  Load(PartShape());
  // 100 -> 200 crosses 128: the spread of (200 - 100) lands in its byte.
  At(kPart) = 100;
  damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 200, 4, 0);
  EXPECT_GE(At(kSpread), 100 - 100 / 16);
  EXPECT_LE(At(kSpread), 100 - 100 / 16 + 100 / 8);
  // 130 -> 200 was above it already.
  At(kSpread) = 0;
  At(kPart) = 130;
  damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 200, 4, 0);
  EXPECT_EQ(At(kSpread), 0);
}

// Received events without bit 2 bring an increment, rated by the kind in the flags.
struct RatingCase {
  const char* name;
  UWord kind;
  UByte before;
  UWord increment;
  UByte after;
};
void PrintTo(const RatingCase& c, std::ostream* os) {
  *os << c.name;
}

class RatingTest : public DamageWalkTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(RatingTest, TheRatingOfTheKindScalesTheIncrement) {
  const RatingCase& c = GetParam();
  Load(PartShape());
  At(kPart) = c.before;
  damage_walk::QueueReceivedDamage(kUid, 0, c.kind, c.increment);
  EXPECT_EQ(At(kPart), c.after);
}

INSTANTIATE_TEST_SUITE_P(Ratings, RatingTest,
                         ::testing::Values(RatingCase{"immune", 0, 10, 50, 10},
                                           RatingCase{"half the rating", 1, 0, 50, 127},
                                           RatingCase{"adds to the old level", 1, 100, 20, 151},
                                           RatingCase{"above the rating destroys", 1, 0, 150, 255},
                                           RatingCase{"capped at 255", 1, 200, 90, 255},
                                           RatingCase{"rating 255 never destroys", 2, 0, 300, 254},
                                           RatingCase{"rating 255 up to 254", 2, 250, 10, 254},
                                           RatingCase{"no increment, no hit", 1, 40, 0, 40}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(DamageWalkTest, AStateRatedAt255NeverReaches3) {
  Load(PartShape());
  for (int i = 0; i < 200; ++i) damage_walk::QueueReceivedDamage(kUid, 1, 0, 1000);
  EXPECT_EQ(State(), 2);
  // An item already destroyed stays so: the cap is on the rise only.
  At(0) = 0x30;
  EXPECT_TRUE(damage_walk::QueueReceivedDamage(kUid, 1, 0, 1000));
  EXPECT_EQ(State(), 3);
}

// A collision whose miss branches back to itself: the walk is stopped and reported, not left
// to run for ever.
TEST_F(DamageWalkTest, AStreamThatLoopsBackIsStopped) {
  ShapeWriter w;
  StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  w.Op(docollisionno).U8(0).U16(kPart).S16(0).S16(0).S16(0).S16(1).S16(1).S16(1);
  w.U16(1).Offset(stream);
  w.Op(doretno);
  w.Op(doendno);
  Load(w.Finish());
  _Error.ResetForTests();
  EXPECT_FALSE(damage_walk::WalkCollision(&target, nullptr));
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Damage stream runs in a loop"), std::string::npos);
  _Error.ResetForTests();
}

TEST_F(DamageWalkTest, AReceivedLevelIsSixBitsScaledTo255) {
  Load(PartShape());
  EXPECT_TRUE(damage_walk::QueueReceivedDamage(kUid, 0, 4 | 1, 32));
  EXPECT_EQ(At(kPart), 32 * 255 / 63);
  EXPECT_TRUE(damage_walk::QueueReceivedDamage(kUid, 0, 4 | 1, 63));
  EXPECT_EQ(At(kPart), 255);
}

TEST_F(DamageWalkTest, AReceivedEventThatNamesNothingDoesNothing) {
  Load(PartShape());
  const std::vector<UByte> before = block;
  // No such item, an element the stream never reaches, the largest element code.
  EXPECT_FALSE(damage_walk::QueueReceivedDamage(kUid + 1, 0, 1, 50));
  EXPECT_FALSE(damage_walk::QueueReceivedDamage(kUid, 2, 1, 50));
  EXPECT_FALSE(damage_walk::QueueReceivedDamage(kUid, 0xFFFF, 1, 50));
  EXPECT_EQ(block, before);
}

TEST_F(DamageWalkTest, AFirstBranchsReturnEndsTheRunAnEarlierOneDoesNot) {
  ShapeWriter w;
  StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  w.Op(doretno);  // before any branch: runs like any other instruction
  Collision(w, kPart);
  Damage(w, kPart, 0, 0);
  w.Op(doretno);  // ends the run
  Collision(w, kPart);
  Damage(w, 12, 0, 0);
  w.Op(doendno);
  Load(w.Finish());
  damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 77, 4, 0);
  EXPECT_EQ(At(kPart), 77);
  EXPECT_EQ(At(12), 0);
}

TEST_F(DamageWalkTest, ALostWeaponBecomesAnEmptyPointOfItsRecord) {
  ShapeWriter w;
  StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  Collision(w, kPart);
  // Threshold 0 (any hit that is no damage walk), the launcher of record 1, kind 1.
  w.Op(doeffectno).U8(0).U16(kPart).U16(1 | (1 << 3)).U16(0).U16(0);
  w.Op(doretno);
  w.Op(doendno);
  Load(w.Finish());
  // Record 0 (bytes 1-20): a gun aimed off the centre with 100 rounds; the last record that
  // fits names launcher 5, so record 0 is the first one's.
  UByte* gun = &At(1);
  gun[0] = 0x34;  // its heading
  gun[4] = 3;
  gun[5] = 0x00;
  gun[8] = 100;
  gun[10] = 100;
  At(1 + 2 * 20 + 4) = 5;
  EXPECT_TRUE(damage_walk::QueueReceivedDamage(kUid, 0, 0, 50));
  EXPECT_EQ(gun[5], 208);
  EXPECT_EQ(gun[0], 0x34);
  EXPECT_EQ(gun[8], 0);
  EXPECT_EQ(gun[10], 0);
  EXPECT_EQ(gun[4] & 0x1F, 0);
}

class WheelDamageTest : public DamageWalkTest, public ::testing::WithParamInterface<int> {};

TEST_P(WheelDamageTest, FollowsLoadAndSpeedAndADivisorOf0GivesNone) {
  const int divisor = GetParam();
  Load(PartShape(divisor));
  At(kLoad) = 100;
  At(kSpeed) = 128;
  damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 5, 4, 0);
  EXPECT_EQ(At(kWheel), divisor == 0 ? 0 : 100 * (128 * 256 / divisor) / 256);
}

INSTANTIATE_TEST_SUITE_P(Divisors, WheelDamageTest, ::testing::Values(0, 128, 255));

struct SentEvent {
  UWord uid, element;
  UByte value, second;
  UWord hitter;
};
std::vector<SentEvent> g_sent;

TEST_F(DamageWalkTest, EveryDeferredEventIsSentWithItsElement) {
  Load(PartShape());
  g_sent.clear();
  NetHooks net;
  net.sendDamageEvent = [](UWord uid, UWord element, UByte value, UByte second, UWord hitter) {
    g_sent.push_back({uid, element, value, second, hitter});
  };
  SetNetHooks(net);
  // The second branch's collision instruction: its operands follow the first branch (19 + 1
  // bytes of the collision, 10 of the damage, 10 of the effect, 1 return) and its opcode.
  const SLong second = 20 + 10 + 10 + 1 + 1;
  ASSERT_EQ(damage_walk::ElementOf(1, second), 1);
  ASSERT_EQ(damage_walk::ElementOf(1, 1), 0);
  // Far more than 64: none may be lost.
  for (int i = 0; i < 100; ++i) {
    damage_walk::QueueDamageEvent(&target, &target, 1, i % 2 == 0 ? 1 : second, 0, i, 7, 1);
  }
  damage_walk::QueueDamageEvent(&target, &target, 1, second, 3, 0, 0, 0);  // kind 0: not sent
  EXPECT_EQ(damage_walk::QueuedDamageEvents().size(), 101u);
  damage_walk::SendDamageEvents();
  EXPECT_TRUE(damage_walk::QueuedDamageEvents().empty());
  ASSERT_EQ(g_sent.size(), 100u);
  EXPECT_EQ(g_sent[0].element, 0);
  EXPECT_EQ(g_sent[1].element, 1);
  EXPECT_EQ(g_sent[99].value, 99);
  EXPECT_EQ(g_sent[99].uid, kUid);
}

TEST_F(DamageWalkTest, AMemberIndexGoesIntoTheLowBitsOfTheElementCode) {
  Load(PartShape());
  g_sent.clear();
  NetHooks net;
  net.sendDamageEvent = [](UWord uid, UWord element, UByte value, UByte second, UWord hitter) {
    g_sent.push_back({uid, element, value, second, hitter});
  };
  SetNetHooks(net);
  damage_walk::QueueDamageEvent(&target, nullptr, 1, 20 + 10 + 10 + 1 + 1, 5 + 1, 0, 0, 2);
  damage_walk::SendDamageEvents();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].element, 5 | (1 << 6));
}

// A group of 70 members, each with a 6-byte record whose bytes 1-5 are its damage bytes, and one
// byte of height after it.
constexpr int kMembers = 70;
constexpr int kMemberRecord = 6 + 1;

std::vector<UByte> MemberShape() {
  ShapeWriter w;
  w.HeaderWord(shape_header::kAnimType, 3).HeaderWord(shape_header::kDamageBytes, 1);
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  return w.Finish();
}

std::vector<UByte> GroupShape() {
  ShapeWriter w;
  w.HeaderByte(shape_header::kKind, 0x60);
  ShapeStreamTest::StartDrawing(w);
  for (int i = 0; i < kMembers; ++i) {
    w.Op(dogroupno).U8(0).U16(2).S32(i * 1000).S16(0).S32(0).U16(0).U16(0);
    w.U8(0).U8(0).U8(0).S32(0).S32(0x7FFFFFFF);
  }
  w.Op(doretno);
  return w.Finish();
}

TEST_F(DamageWalkTest, ARandomGroupHitChoosesAmongMoreCandidatesThanItsSlots) {
  Shape_Table.ResetForTests();
  Install({{1, GroupShape()}, {2, MemberShape()}});
  block.assign(kMembers * kMemberRecord, 0);
  target.shape = 1;
  target.Anim = AnimDataPtr(block.data(), block.size());
  // The last member carries the most damage: it is chosen but for the occasional random pick.
  block[(kMembers - 1) * kMemberRecord + 1] = 100;
  int last = 0;
  for (int n = 0; n < 200; ++n) {
    const std::vector<UByte> before = block;
    ASSERT_EQ(damage_walk::DamageRandomGroupElement(&target, nullptr, 0, 1), 0);
    int changed = 0;
    for (size_t i = 0; i < block.size(); ++i) {
      if (block[i] == before[i]) continue;
      ++changed;
      EXPECT_EQ(block[i], before[i] + 1);
      EXPECT_NE(i % kMemberRecord, 0u);  // a damage byte, never a state or height byte
      EXPECT_NE(i % kMemberRecord, 6u);
      if (i / kMemberRecord == kMembers - 1) ++last;
    }
    EXPECT_EQ(changed, 1);
  }
  EXPECT_GT(last, 150);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// Member 1 the heaviest: the pick always goes to a slot, and the slots hold the candidates from
// member 2 on (members 0 and 1 share slot 0 with member 2, which overwrites them), 64 of them.
TEST_F(DamageWalkTest, AHitOnMember1GoesToTheSlotsWhichHoldMembers2To65) {
  Shape_Table.ResetForTests();
  Install({{1, GroupShape()}, {2, MemberShape()}});
  block.assign(kMembers * kMemberRecord, 0);
  target.shape = 1;
  target.Anim = AnimDataPtr(block.data(), block.size());
  block[1 * kMemberRecord + 1] = 250;
  std::vector<int> hits(kMembers, 0);
  for (int n = 0; n < 300; ++n) {
    const std::vector<UByte> before = block;
    ASSERT_EQ(damage_walk::DamageRandomGroupElement(&target, nullptr, 0, 1), 0);
    for (size_t i = 0; i < block.size(); ++i) {
      if (block[i] != before[i]) ++hits[i / kMemberRecord];
    }
  }
  EXPECT_EQ(hits[0], 0);
  EXPECT_EQ(hits[1], 0);
  for (int m = 2 + damage_walk::kCandidateSlots; m < kMembers; ++m) EXPECT_EQ(hits[m], 0) << m;
  int spread = 0;
  for (int m = 2; m < 2 + damage_walk::kCandidateSlots; ++m) spread += hits[m] > 0 ? 1 : 0;
  EXPECT_GT(spread, 40);
}

TEST_F(DamageWalkTest, ASingleShapeTakesNoRandomGroupHit) {
  Load(PartShape());
  EXPECT_EQ(damage_walk::DamageRandomGroupElement(&target, nullptr, 0, 1), -2);
  EXPECT_EQ(At(kPart), 0);
}

TEST_F(DamageWalkTest, AGroupWithoutADamageableMemberTakesNoRandomHit) {
  Shape_Table.ResetForTests();
  Install({{1, GroupShape()}, {2, MemberShape()}});
  block.assign(kMembers * kMemberRecord, 0);
  target.shape = 1;
  target.Anim = AnimDataPtr(block.data(), block.size());
  // Every member hidden or destroyed.
  for (int i = 0; i < kMembers; ++i) block[i * kMemberRecord] = i % 2 == 0 ? 0x40 : 0x30;
  EXPECT_EQ(damage_walk::DamageRandomGroupElement(&target, nullptr, 0, 1), -1);
}

TEST_F(DamageWalkTest, APartAtItsEndBringsAnAircraftDown) {
  Load(FlaggedShape(0));
  MakePlane();
  PlaneAt(kPart) = 200;
  EXPECT_TRUE(damage_walk::UpdateDamageState(&plane, &target, &PlaneAt(kPart), 255, 4, 0));
  EXPECT_EQ(PlaneAt(kPart), 255);
  EXPECT_EQ(plane.Status.deaded, 1);
  EXPECT_EQ(PlaneState(), 2);
  EXPECT_EQ(plane.MoveCode(), AUTO_DEATHSEQUENCE);
  EXPECT_EQ(plane.ai.lasthitter, kUid);
}

TEST_F(DamageWalkTest, APartPastHalfWayMarksAnIntactAircraftDamaged) {
  Load(FlaggedShape(0));
  MakePlane();
  damage_walk::UpdateDamageState(&plane, &target, &PlaneAt(kPart), 62, 4, 0);
  EXPECT_EQ(PlaneState(), 0);
  damage_walk::UpdateDamageState(&plane, &target, &PlaneAt(kPart), 63, 4, 0);
  EXPECT_EQ(PlaneState(), 1);
  EXPECT_EQ(plane.Status.deaded, 0);
}

// The player flying his own aircraft is brought down by a part only when the instruction says
// so (flags bit 0); otherwise the flight model decides.
TEST_F(DamageWalkTest, ThePlayersAircraftFallsToAPartOnlyWhenTheInstructionSaysSo) {
  Load(FlaggedShape(0));
  Install({{1, FlaggedShape(0)}, {2, FlaggedShape(1)}});
  for (int flags : {0, 1}) {
    MakePlane();
    plane.shape = static_cast<ShapeNum>(1 + flags);
    plane.Status = ItemStatus{};
    plane.Status.size = AIRSTRUCSIZE;
    plane.SetMoveCode(0);
    Manual_Pilot.ControlledAC2 = &plane;
    Persons2::PlayerSeenAC = &plane;
    damage_walk::UpdateDamageState(&plane, &target, &PlaneAt(kPart), 255, 4, 0);
    EXPECT_EQ(PlaneAt(kPart), 255) << flags;
    EXPECT_EQ(plane.Status.deaded, flags) << flags;
    EXPECT_EQ(plane.MoveCode() == AUTO_DEATHSEQUENCE, flags == 1) << flags;
    ClearUIDEntry(kPlaneUid);
  }
}

// Received hits on the item state: an aircraft's state is rated by how sound it still is, the
// rating times (4 - its state), so a hit well above the rating leaves an intact one damaged.
TEST_F(DamageWalkTest, TheStateRatingGrowsWithHowSoundTheAircraftStillIs) {
  Load(FlaggedShape(0, 0x64646464u));
  MakePlane();
  ASSERT_TRUE(damage_walk::QueueReceivedDamage(kUid, 1, 0, 150));
  EXPECT_EQ(State(), 3);
  ASSERT_TRUE(damage_walk::QueueReceivedDamage(kPlaneUid, 1, 0, 150));
  EXPECT_EQ(PlaneState(), 1);
  // Once dead there is nothing left to rate: no change, no fault.
  PlaneAt(0) = 0x30;
  EXPECT_TRUE(damage_walk::QueueReceivedDamage(kPlaneUid, 1, 0, 150));
  EXPECT_EQ(PlaneState(), 3);
}

int g_tracked = 0;
int g_processed = 0;

TEST_F(DamageWalkTest, AReceivedHitOnAnAircraftGoesIntoTheDiary) {
  Load(FlaggedShape(0));
  MakePlane();
  g_tracked = g_processed = 0;
  CampaignHooks campaign;
  campaign.trackDamage = [](AirStruc*) { ++g_tracked; };
  campaign.processDamage = [](AirStruc*) { ++g_processed; };
  SetCampaignHooks(campaign);
  ASSERT_TRUE(damage_walk::QueueReceivedDamage(kPlaneUid, 0, 4, 32));
  EXPECT_EQ(PlaneAt(kPart), 32 * 255 / 63);
  EXPECT_EQ(g_tracked, 1);
  EXPECT_EQ(g_processed, 1);
  // Not for an item that is no aircraft.
  ASSERT_TRUE(damage_walk::QueueReceivedDamage(kUid, 0, 4, 32));
  EXPECT_EQ(g_tracked, 1);
}

TEST_F(DamageWalkTest, TheGroupOfAnItemThePlayerDestroysScatters) {
  Load(FlaggedShape(0));
  MakePlane();
  target.SGT = 77;
  // Another aircraft's kill: no one is told to run.
  damage_walk::UpdateDamageState(&target, &plane, &At(kPart), 255, 4, 0);
  EXPECT_EQ(damage::ShapeUseCount(), 0);
  At(kPart) = 0;
  Persons2::PlayerSeenAC = &plane;
  damage_walk::UpdateDamageState(&target, &plane, &At(kPart), 255, 4, 0);
  ASSERT_EQ(damage::ShapeUseCount(), 1);
  EXPECT_EQ(damage::ShapeUseAt(0).uid, 77);
  EXPECT_EQ(damage::ShapeUseAt(0).value, 12000);
}

// A part that comes away falls as a transient item of its own, shown as it was before it broke.
TEST_F(DamageWalkTest, ADetachedPartFallsAwayOnItsOwn) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  Load(FlaggedShape(0x02));
  World world;
  SetCurrentWorld(&world);
  const SLong before = Transient_Manager.LiveCount();
  At(kPart) = 90;
  damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 255, 4, 0);
  EXPECT_EQ(At(kPart), 255);
  EXPECT_EQ(Transient_Manager.LiveCount(), before + 1);
  // Nothing more comes away from a part that is gone.
  damage_walk::UpdateDamageState(&target, nullptr, &At(kPart), 255, 4, 0);
  EXPECT_EQ(Transient_Manager.LiveCount(), before + 1);
  SetCurrentWorld(nullptr);
  transient_manager::ResetForTests();
}

// The items of a list under a hull: shape 2 with half extents of 10 (160 units) across.
std::vector<UByte> HullShape() {
  ShapeWriter w;
  w.HeaderWord(shape_header::kHalfX, 10).HeaderWord(shape_header::kHalfY, 10);
  w.HeaderWord(shape_header::kHalfZ, 10);
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  return w.Finish();
}

// A vehicle of the second aircraft layout whose stream names byte 27.
std::vector<UByte> SecondLayoutShape() {
  ShapeWriter w;
  w.HeaderWord(shape_header::kAnimType, 2);
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  Collision(w, 27);
  Damage(w, 27, 0, 0xFFFFFFFFu);
  w.Op(doretno);
  w.Op(doendno);
  return w.Finish();
}

TEST_F(DamageWalkTest, AHullCrushesNowAndThenWhatLiesUnderIt) {
  Shape_Table.ResetForTests();
  Install({{1, SecondLayoutShape()}, {2, HullShape()}});
  item hull;
  hull.shape = 2;
  hull.World = {0, 1000, 0};
  std::vector<UByte> blocks[3];
  item vehicles[3];
  const Coords3D where[3] = {{100, 0, -100}, {400, 0, 0}, {0, 2000, 0}};  // under, beside, above
  for (int i = 0; i < 3; ++i) {
    blocks[i].assign(kBlock, 0);
    vehicles[i].shape = 1;
    vehicles[i].World = where[i];
    vehicles[i].Anim = AnimDataPtr(blocks[i].data(), blocks[i].size());
  }
  item* list[] = {&vehicles[0], &hull, &vehicles[1], &vehicles[2]};
  int calls = 0;
  for (; calls < 1000 && blocks[0][27] == 0; ++calls) damage::DamageUnderHull(list, 4, 2);
  EXPECT_EQ(blocks[0][27], 255);
  // About one call in 32.
  EXPECT_GT(calls, 1);
  EXPECT_EQ(blocks[1][27], 0);
  EXPECT_EQ(blocks[2][27], 0);
  for (item& v : vehicles) v.Anim = AnimDataPtr{};
}

// In the drawing walk the collision and mirror instructions only step over their operands
// (the mirror's first operand byte is never an instruction).
TEST_F(DamageWalkTest, TheDrawingWalkStepsOverCollisionAndMirrorOperands) {
  ShapeWriter w;
  StartDrawing(w);
  w.Op(dosetmirrorviewno).U8(dopointno);
  for (int i = 0; i < 16; ++i) w.U8(0);
  Mark(w, 7);
  w.Op(docollisionno).U8(dopointno);
  for (int i = 0; i < 18; ++i) w.U8(0);
  Mark(w, 8);
  Damage(w, 1, 0, 0xFFFFFFFFu);
  w.Op(doretno);
  RunStream(w);
  EXPECT_EQ(VisitIds(), (std::vector<int>{7, 8}));
  EXPECT_EQ(anim[1], 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// Sub-shapes and stores are drawn by the shape that carries them, and the carrier's stream goes
// on with its own registers.
TEST_F(DamageWalkTest, ASubShapeIsDrawnAtItsVertexAndTheCarrierGoesOn) {
  ShapeWriter sub;
  StartDrawing(sub);
  Mark(sub, 9);
  sub.Op(doretno);
  ShapeWriter w;
  StartDrawing(w);
  w.Op(docallshapeno).U16(3).U16(2).U16(0).U16(0).U16(0);
  Mark(w, 7);
  w.Op(doretno);
  Install({{1, w.Finish()}, {2, sub.Finish()}});
  const ShapeData data = Shape_Table.Get(1);
  ASSERT_TRUE(data.Valid());
  drawable.shape = 1;
  r.drawable = &drawable;
  r.shape = data;
  r.header = data.header;
  const int top = lib.StackTop(2);
  Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  EXPECT_EQ(VisitIds(), (std::vector<int>{9, 7}));
  EXPECT_EQ(lib.StackTop(2), top);
  EXPECT_EQ(r.vertices, vertices);
  EXPECT_FALSE(r.nested);
  EXPECT_EQ(r.header, data.header);
  EXPECT_EQ(r.drawable, &drawable);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(DamageWalkTest, AStationDrawsTheStoreItsLauncherCarries) {
  ShapeWriter store;
  StartDrawing(store);
  Mark(store, 9);
  store.Op(doretno);
  ShapeWriter w;
  StartDrawing(w);
  w.Op(dodrawstationno).U8(1);
  w.Op(dodrawstationno).U8(0);
  w.Op(dodrawstationno).U8(200);  // past the block: nothing
  Mark(w, 7);
  w.Op(doretno);
  Install({{1, w.Finish()}, {2, store.Finish()}});
  const ShapeData data = Shape_Table.Get(1);
  ASSERT_TRUE(data.Valid());
  // Record 1 carries shape 2; record 0 none.
  anim[1 + 20 + 14] = 2;
  drawable.shape = 1;
  r.drawable = &drawable;
  r.shape = data;
  r.header = data.header;
  Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  EXPECT_EQ(VisitIds(), (std::vector<int>{9, 7}));
  EXPECT_NE(visits[0].animData, anim.data());
  EXPECT_EQ(r.animData, anim.data());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

}  // namespace
