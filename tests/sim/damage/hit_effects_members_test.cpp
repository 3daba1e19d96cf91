// The group-member launchers over a small sample group (a truck's block holding three members:
// a shed, a crate stack and a balloon), and the toss that throws members from a blast.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/math_lib.h"
#include "sim/support/launch_test_support.h"
#include "sim/damage/hit_effects.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/ai_hooks.h"
#include "world/views_hooks.h"

namespace {

using namespace launchtest;

// These numbers are slots in Shapes() that SetUp fills with a header, so a launcher reading a
// member's size or animation type gets the values noted here.
constexpr ShapeNum kShed = 910;     // size word 30
constexpr ShapeNum kBalloon = 911;  // animation type 22
constexpr ShapeNum kBigShed = 912;  // size word 100: too large to toss
// The members' records in the truck's block: offset, shape, offset from the truck, heading.
struct SampleMember {
  // Offset of the member's record from the start of the item's Anim block; the record's first byte
  // holds the state flags that the launchers set.
  SLong offset;
  ShapeNum shape;
  Coords3D at;
  UWord heading;
};
// Seen from the truck, the shed stands at +X, the big shed at +Z turned a quarter (0x4000), and
// the balloon at -X. The records sit back to back, so part bytes 0 to 11 belong to a member and 20
// belongs to none.
constexpr SampleMember kMembers[] = {
    {0, kShed, {3000, 0, 0}, 0},
    {4, kBigShed, {0, 0, 3000}, 0x4000},
    {8, kBalloon, {-3000, 0, 0}, 0},
};
constexpr SLong kRecordBytes = 4;

// The hooks are plain function pointers and can't capture the fixture, so the item they answer for
// is kept in a static. It is returned by reference so that a test can point the fakes at another
// item.
item*& GroupItem() {
  static item* it = nullptr;
  return it;
}

// Counts calls to the removeFromFlight hook. SetUp sets it back to 0, because the static outlives
// each test.
SLong& RemovedFromFlight() {
  static SLong n = 0;
  return n;
}

// Maps a byte offset to the member whose four-byte record contains it: byte 1 still finds the shed
// at 0, byte 9 the balloon at 8. It answers only for GroupItem(), and only while that item has a
// block.
bool FakeFindGroupMember(item* it, SLong partByte, GroupMemberInfo& member) {
  if (it == nullptr || it != GroupItem() || it->Anim.IsNull()) return false;
  for (size_t i = 0; i < std::size(kMembers); ++i) {
    const SampleMember& m = kMembers[i];
    if (partByte < m.offset || partByte >= m.offset + kRecordBytes) continue;
    UByte* data = it->Anim.At(static_cast<size_t>(m.offset));
    // Both bits of 0x30 together mean destroyed, and such a member is not found. The hidden bit
    // 0x40 alone does not stop the search.
    if ((data[0] & 0x30) == 0x30) return false;
    // The pointer goes into the item's own block, not a copy, so flags a launcher writes through
    // it show up in Head().
    member.data = data;
    member.shape = m.shape;
    // The offset is added without turning it by the item's heading, so the tests can expect the
    // shed at exactly World.X + 3000.
    member.position = {it->World.X + m.at.X, it->World.Y + m.at.Y, it->World.Z + m.at.Z};
    member.heading = static_cast<Angles>(m.heading);
    member.index = static_cast<SLong>(i);
    member.offset = m.offset;
    return true;
  }
  return false;
}

// Takes a member index from 0 to 2, not a byte offset, and gives the place relative to the item. A
// member with 0x40 set is still returned, but with shown false.
bool FakeGroupMember(item* it, SLong n, Coords3D& offset, bool& shown) {
  if (it != GroupItem() || n < 0 || n >= static_cast<SLong>(std::size(kMembers))) return false;
  offset = kMembers[n].at;
  shown = (*it->Anim.At(static_cast<size_t>(kMembers[n].offset)) & 0x40) == 0;
  return true;
}

class GroupLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShapeHeader shed;
    shed.size = 30;
    Shapes()[kShed] = shed;
    ShapeHeader big;
    big.size = 100;
    Shapes()[kBigShed] = big;
    ShapeHeader balloon;
    balloon.AnimType = 22;
    balloon.size = 10;
    Shapes()[kBalloon] = balloon;
    // The current hooks are copied first, so that only the two group lookups are replaced and the
    // rest stay installed.
    Engine3dHooks engine = GetEngine3dHooks();
    engine.findGroupMember = &FakeFindGroupMember;
    engine.groupMember = &FakeGroupMember;
    SetEngine3dHooks(engine);
    ViewsHooks views = GetViewsHooks();
    views.viewerPosition = []() -> const Coords3D* { return Viewer(); };
    SetViewsHooks(views);
    AiHooks ai;
    ai.removeFromFlight = [](item*) { ++RemovedFromFlight(); };
    SetAiHooks(ai);
    RemovedFromFlight() = 0;
    // The block has to exist before a launcher runs, since FakeFindGroupMember finds nothing in an
    // item without one.
    scene.truck.Anim = AnimDataPtr::Allocate(kBlockSize);
    GroupItem() = &scene.truck;
    Viewer() = &scene.viewer;
  }
  void TearDown() override {
    scene.truck.ReleaseAnim();
    // The fakes stay installed after the test, so the statics are cleared to leave no pointer into
    // the destroyed scene.
    GroupItem() = nullptr;
    Viewer() = nullptr;
  }

  // Null stands for no viewer. It is static because the viewerPosition hook is a lambda without
  // captures.
  static const Coords3D*& Viewer() {
    static const Coords3D* viewer = nullptr;
    return viewer;
  }

  // A hit of strength 200 at the truck's own position. Only the part byte varies here; a test
  // changes the other fields on the returned copy.
  HitEffectEvent Event(SLong partByte) {
    HitEffectEvent e;
    e.hit = &scene.truck;
    e.world = &scene.world;
    e.point = scene.truck.World;
    e.impact = scene.truck.World;
    e.partByte = partByte;
    e.strength = 200;
    return e;
  }

  UByte Head(SLong offset) { return *scene.truck.Anim.At(static_cast<size_t>(offset)); }

  Scene scene;
};

TEST_F(GroupLauncherTest, NoMemberLaunchesNothing) {
  EXPECT_EQ(LaunchBridgeSection(Event(20), ANGLES_0Deg), 0);
  EXPECT_EQ(LaunchCollapsePart(Event(20), ANGLES_0Deg), 0);
  EXPECT_EQ(LaunchSinkingPart(Event(20)), 0);
  EXPECT_EQ(LaunchTossedPart(&scene.truck, 20, 0, 0, 200, scene.world), 0);
  EXPECT_EQ(LaunchAmmoBoxes(&scene.truck, 20, scene.truck.World, 200, scene.world), 0);
  EXPECT_EQ(LaunchPartFire(nullptr, &scene.truck, 279, 20, 100, scene.world), nullptr);
  EXPECT_EQ(LaunchDeadSAGPart(&scene.truck, 20, scene.world), 0);
  EXPECT_EQ(LaunchBurstBalloonPart(&scene.truck, 20, scene.world), 0);
  EXPECT_TRUE(scene.Live().empty());
  // A destroyed member counts as none.
  *scene.truck.Anim.At(0) = 0x30;
  EXPECT_EQ(LaunchBridgeSection(Event(0), ANGLES_0Deg), 0);
  EXPECT_TRUE(scene.Live().empty());
}

TEST_F(GroupLauncherTest, BridgeSectionFallsFromTheMembersPlace) {
  // Byte 1 lies inside the shed's record, so the launcher has to work from the record's start at
  // 0. The section takes the heading passed in, not the shed's own heading of 0.
  ASSERT_EQ(LaunchBridgeSection(Event(1), static_cast<Angles>(0x2000)), 1);
  const auto live = scene.Live();
  ASSERT_EQ(live.size(), 1u);
  const TransientItem& t = *live[0];
  EXPECT_EQ(t.shape, kShed);
  EXPECT_EQ(t.MoveCode(), MOBILE_DEADBRIDGE);
  EXPECT_EQ(t.timer, 1000);
  EXPECT_EQ(t.World.X, scene.truck.World.X + 3000);
  EXPECT_EQ(static_cast<UWord>(t.hdg), 0x2000);
  EXPECT_EQ(t.phase & 0x0fff, 0);  // the member's byte offset
  EXPECT_EQ(Head(0) & 0x40, 0x40);
}

TEST_F(GroupLauncherTest, CollapsingPartMovesAwayByTheHeadingsSign) {
  // As a signed word 0x2000 is positive and 0xA000 negative, which gives +10000 and -10000 along
  // X. The Z speed may have either sign, so only its size is checked.
  for (UWord heading : {UWord{0x2000}, UWord{0xA000}}) {
    *scene.truck.Anim.At(4) = 0;
    // The first pass leaves 0x70 on the member, which includes the destroyed bits. Clearing the
    // flag byte lets the second pass find it again, and the reset keeps the first part out of the
    // count.
    transient_manager::ResetForTests();
    ASSERT_EQ(LaunchCollapsePart(Event(4), static_cast<Angles>(heading)), 1);
    const auto live = scene.Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->MoveCode(), MOBILE_COLLAPSE);
    EXPECT_EQ(live[0]->vel_x, heading < 0x8000 ? 10000 : -10000);
    EXPECT_EQ(std::abs(live[0]->vel_z), 10000);
    EXPECT_EQ(Head(4) & 0x70, 0x70);
  }
}

TEST_F(GroupLauncherTest, SinkingPartSinksWithDinghiesNearTheViewer) {
  ASSERT_EQ(LaunchSinkingPart(Event(0)), 1);
  const auto live = scene.Live();
  ASSERT_GE(live.size(), 1u);
  EXPECT_EQ(live[0]->MoveCode(), MOBILE_SINK);
  EXPECT_LE(live.size(), 5u);  // up to four dinghies
  // The sinking part comes first in the live list, and anything after it must be a dinghy within
  // 2500 of the shed along X. Their number may vary, so only its upper limit is tested.
  for (size_t i = 1; i < live.size(); ++i) {
    EXPECT_EQ(live[i]->shape, launch_shapes::DINGY);
    EXPECT_LE(std::abs(live[i]->World.X - (scene.truck.World.X + 3000)), 2500);
  }
}

TEST_F(GroupLauncherTest, TossedPartFliesWithTheTossSpeeds) {
  const Coords3D member{scene.truck.World.X + 3000, scene.truck.World.Y, scene.truck.World.Z};
  // The blast 100 from the member, which is 480 in radius: the distance counts as 0.
  const SLong blastX = member.X - 100;
  ASSERT_EQ(LaunchTossedPart(&scene.truck, 0, blastX, member.Z, 200, scene.world), 1);
  const auto live = scene.Live();
  ASSERT_EQ(live.size(), 1u);
  const TransientItem& t = *live[0];
  EXPECT_EQ(t.MoveCode(), MOBILE_ATEAM);
  // Worked through in whole numbers: 200 x 500 / 31 = 3225, x 520 = 1677000, x 5000 = 8385000000,
  // x 6 / 9 = 5590000000, / 5 = 1118000000.
  EXPECT_EQ(t.shape, kShed);
  // (((200 x 500 / 31) x (1000 - 480)) x 5000 x 6 / 9) / 5, past 32 bits on the way.
  EXPECT_EQ(t.vel_y, 1118000000);
  const Toss toss = ComputeToss(member, ANGLES_0Deg, kShed, blastX, member.Z, 200);
  // The item carries the toss heading as a signed word times 1000 in vel_x and the spin times 1000
  // in vel_z. A heading of 0x4000 would give 16384000, while one of 0x8000 or above gives a
  // negative value.
  EXPECT_EQ(t.vel_x, SLong{static_cast<SWord>(toss.heading)} * 1000);
  EXPECT_EQ(t.vel_z, toss.spin * 1000);
  EXPECT_EQ(Head(0) & 0x40, 0x40);
  // The truck stops where it is.
  EXPECT_EQ(scene.truck.MoveCode(), 1);
}

TEST_F(GroupLauncherTest, TossedPartNeedsStrengthASmallMemberAndTheViewer) {
  EXPECT_EQ(LaunchTossedPart(&scene.truck, 0, 0, 0, 0, scene.world), 0);
  EXPECT_EQ(LaunchTossedPart(&scene.truck, 4, 0, 0, 200, scene.world), 0);  // size 100
  // The viewer is removed last, because without one the toss is refused anyway and the two checks
  // above would prove nothing.
  Viewer() = nullptr;
  EXPECT_EQ(LaunchTossedPart(&scene.truck, 0, 0, 0, 200, scene.world), 0);
  EXPECT_TRUE(scene.Live().empty());
  EXPECT_EQ(Head(0) & 0x40, 0);
}

TEST_F(GroupLauncherTest, AFormationItemLeavesItsFlightBeforeTheToss) {
  FormationItem column;
  column.World = scene.truck.World;
  column.Anim = AnimDataPtr::Allocate(kBlockSize);
  // The fakes answer for one item only, so they must be switched from the truck to the column or
  // the launcher would find no member.
  GroupItem() = &column;
  // The blast is at the column's centre, 3000 from the shed and so inside the 5000 at which the
  // toss speed reaches 0.
  ASSERT_EQ(LaunchTossedPart(&column, 0, column.World.X, column.World.Z, 200, scene.world), 1);
  EXPECT_EQ(RemovedFromFlight(), 1);
  column.ReleaseAnim();
}

TEST_F(GroupLauncherTest, AmmoBoxesAreThrownAroundTheTossHeading) {
  const Coords3D member{scene.truck.World.X + 3000, scene.truck.World.Y, scene.truck.World.Z};
  const Coords3D blast{member.X - 1000, member.Y, member.Z};
  ASSERT_EQ(LaunchAmmoBoxes(&scene.truck, 0, blast, 200, scene.world), 1);
  const Toss toss = ComputeToss(member, ANGLES_0Deg, kShed, blast.X, blast.Z, 200);
  const auto live = scene.Live();
  ASSERT_FALSE(live.empty());
  for (const TransientItem* box : live) {
    EXPECT_EQ(box->shape, 280);
    EXPECT_EQ(box->MoveCode(), MOBILE_DEBRIS);
    EXPECT_EQ(box->vel_y, toss.verticalSpeed);
    // Subtracting as unsigned words and reading the result as signed gives the short way round the
    // circle: 0xF000 against 0x1000 is 0xE000, or -8192. That is an eighth of a turn, the widest
    // spread allowed on either side.
    const SWord off =
        static_cast<SWord>(static_cast<UWord>(box->hdg) - static_cast<UWord>(toss.heading));
    EXPECT_LE(std::abs(SLong{off}), 8192);
  }
  EXPECT_EQ(Head(0) & 0x30, 0x30);
  // Without strength: nothing more.
  *scene.truck.Anim.At(4) = 0;
  EXPECT_EQ(LaunchAmmoBoxes(&scene.truck, 4, blast, 0, scene.world), 0);
}

TEST_F(GroupLauncherTest, PartFireBelongsToTheHittersLauncher) {
  TransientItem round;
  round.launcher = scene.Aircraft();
  TransientItem* fire = LaunchPartFire(&round, &scene.truck, 279, 0, 500, scene.world);
  ASSERT_NE(fire, nullptr);
  // The fire is credited to whoever launched the round, not to the round itself, while its partner
  // is the item that burns.
  EXPECT_EQ(fire->launcher, scene.Aircraft());
  EXPECT_EQ(fire->partner, &scene.truck);
  EXPECT_EQ(fire->timer, 500);
  EXPECT_EQ(fire->World.X, scene.truck.World.X + 3000);
  EXPECT_EQ(Head(0) & 0x08, 0x08);
  transient_item::CountKilled();  // the round made here
}

TEST_F(GroupLauncherTest, DeadSAGPartTakesTheMembersBlock) {
  *scene.truck.Anim.At(1) = 0x5a;
  ASSERT_EQ(LaunchDeadSAGPart(&scene.truck, 0, scene.world), 1);
  const auto live = scene.Live();
  ASSERT_GE(live.size(), 1u);
  const TransientItem& part = *live[0];
  EXPECT_EQ(part.MoveCode(), MOBILE_DEADAC);
  EXPECT_EQ(part.launcher, nullptr);
  // The 0x5a written into the shed's second byte must turn up in the part's own block, which shows
  // that the member's record was carried over and not just its shape.
  EXPECT_EQ(*part.Anim.At(1), 0x5a);
  EXPECT_EQ(*part.Anim.At(0) & 0x20, 0x20);
  EXPECT_EQ(Head(0) & 0x70, 0x70);
  // A hidden member only shows destroyed.
  *scene.truck.Anim.At(4) = 0x40;
  // The lookup still finds a member with only 0x40 set. Nothing is launched for it, but the
  // destroyed bits are added, taking its flags from 0x40 to 0x70.
  EXPECT_EQ(LaunchDeadSAGPart(&scene.truck, 4, scene.world), 0);
  EXPECT_EQ(Head(4) & 0x70, 0x70);
}

TEST_F(GroupLauncherTest, BalloonBurstsOnce) {
  *scene.truck.Anim.At(9) = 3;  // its count byte
  EXPECT_GT(LaunchBurstBalloonPart(&scene.truck, 8, scene.world), 0);
  EXPECT_EQ(*scene.truck.Anim.At(9), 0);
  const size_t birds = scene.Live().size();
  EXPECT_GT(birds, 0u);
  // The count byte is now 0, and a second burst must return 0 and leave the number of live items
  // as it was.
  EXPECT_EQ(LaunchBurstBalloonPart(&scene.truck, 8, scene.world), 0);
  EXPECT_EQ(scene.Live().size(), birds);
  // Not a balloon.
  EXPECT_EQ(LaunchBurstBalloonPart(&scene.truck, 0, scene.world), 0);
}

TEST_F(GroupLauncherTest, TroopsRunToNearerStandingMembers) {
  // The hit point beside the balloon: the shed comes first, then the balloon (nearer); the
  // hidden big shed is left out.
  *scene.truck.Anim.At(4) = 0x40;
  ShapeHeader group;
  // The value 3 goes into the bits above the low five of kind, on the truck's own shape and not on
  // a member's.
  group.kind = 3 << 5;
  Shapes()[kTruckShape] = group;
  // Part byte -1 lies below the first record, so the hit falls on the group as a whole and on no
  // single member.
  HitEffectEvent e = Event(-1);
  // From here the balloon is 500 away and the shed 5500. The big shed would be about 3905 away,
  // nearer than the shed, so its hidden flag is what keeps it out of the choice.
  e.point = {scene.truck.World.X - 2500, scene.truck.World.Y, scene.truck.World.Z};
  e.count = 16;
  EXPECT_GT(ScatterTroops(e, 259), 0);
  const auto men = scene.Live();
  // A count of 16 must give at least half that many men and always fewer than 16; a count of 1,
  // tried below, gives none.
  EXPECT_GE(men.size(), 8u);
  EXPECT_LE(men.size(), 15u);
  for (const TransientItem* man : men) EXPECT_EQ(man->shape, 259);
  e.count = 1;
  transient_manager::ResetForTests();
  EXPECT_EQ(ScatterTroops(e, 259), 0);
}

// ---- The toss ----

TEST(TossTest, VerticalSpeedIsComputedIn64Bits) {
  struct Case {
    SLong strength;
    SLong reach;
    SLong distance;
    SLong speed;
  };
  // By hand from (((s x 500 / 31) x (1000 - R)) x (5000 - e) x 6 / 9) / 5.
  const Case cases[] = {
      {200, 160, 0, 1806000000},                           // 2709000 x 5000 passes 2^31
      {200, 480, 0, 1118000000}, {31, 0, 4000, 66666666},  // 500000 x 1000 x 6 / 9 / 5
      {200, 160, 5000, 0},       {200, 160, 9000, 0},     {0, 160, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TossVerticalSpeed(c.strength, c.reach, c.distance), c.speed)
        << c.strength << " " << c.reach << " " << c.distance;
  }
  // One unit inside the limit still gives a speed: 2709000 x 1 x 6 / 9 / 5 = 361200. At 5000 it is
  // 0, and beyond that it stays 0 instead of turning negative.
  EXPECT_GT(TossVerticalSpeed(200, 160, 4999), 0);
  // These distances keep the results below the cap, about 1842 million against 722 million, so the
  // comparison is not between two capped values.
  EXPECT_GT(TossVerticalSpeed(255, 160, 1000), TossVerticalSpeed(100, 160, 1000));
  EXPECT_GT(TossVerticalSpeed(100, 160, 1000), TossVerticalSpeed(100, 160, 2000));
  // Beyond the SLong range it holds at the largest speed instead of wrapping.
  EXPECT_EQ(TossVerticalSpeed(255, 160, 0), 2147483647);
}

TEST(TossTest, MembersAreThrownAwayFromTheBlastOnEverySide) {
  // Members on a ring of 16 points around the blast, west and south included: the throw
  // heading's direction (x along sine, z along cosine) points from the blast to the member.
  const Coords3D blast{50000, 0, 70000};
  for (int i = 0; i < 16; ++i) {
    double s = 0;
    double c = 0;
    // Sixteen steps of 0x1000 make one full turn of 0x10000, so both signs of dx and dz are
    // covered, as well as the axes where one of them is 0.
    Math_Lib.SinCos(i * 0x1000, s, c);
    const Coords3D member{blast.X + static_cast<SLong>(3000 * s), 0,
                          blast.Z + static_cast<SLong>(3000 * c)};
    const Toss toss = ComputeToss(member, ANGLES_0Deg, 0, blast.X, blast.Z, 100);
    double hs = 0;
    double hc = 0;
    Math_Lib.SinCos(static_cast<UWord>(toss.heading), hs, hc);
    const double dx = member.X - blast.X;
    const double dz = member.Z - blast.Z;
    // The dot product of the throw direction with the offset scaled to length 1 is the cosine of
    // the angle between them. Above 0.999 allows about 2.5 degrees for rounding; a throw towards
    // the blast would give about -1.
    EXPECT_GT((hs * dx + hc * dz) / std::sqrt(dx * dx + dz * dz), 0.999)
        << "member at " << dx << ", " << dz << " thrown along " << static_cast<UWord>(toss.heading);
  }
}

TEST(TossTest, SpinFallsAsTheThrowTurnsFromTheMembersHeading) {
  // A member east of the blast (dx > 0, dz = 0) is thrown along +X (0x4000).
  const Toss along = ComputeToss({10000, 0, 0}, static_cast<Angles>(0x4000), 0, 9000, 0, 100);
  EXPECT_EQ(static_cast<UWord>(along.heading), 0x4000);
  EXPECT_EQ(along.spin, 127);  // f = 0: (256 - 0) x 127 / 256
  // Turned a quarter from the member: f = 256, spin (256 - 256) x 127 / 256 = 0.
  const Toss across = ComputeToss({10000, 0, 0}, ANGLES_0Deg, 0, 9000, 0, 100);
  EXPECT_EQ(across.spin, 0);
  // The blast is at X 9000 and the member at 10000; with shape 0 the full 1000 between them is
  // reported as the distance.
  EXPECT_EQ(across.distance, 1000);
}

}  // namespace
