// The creation calls of transients, the velocity and trail helpers, the records that multiplayer
// and replay rebuild transients from (bounded, field by field), the trail holders and carriers,
// and the moving of a part between two animation blocks.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/error_reporter.h"
#include "sim/support/launch_test_support.h"
#include "platform/os/install_root.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/transient_launch.h"
#include "support/temp_folder.h"
#include "world/unique_id.h"

namespace {

using namespace launchtest;
using namespace launch_shapes;

// Calls the functions that make transients in a small fake scene and checks the item returned
// together with the manager's list and counts. The calls differ in how much they take from the
// launcher: its position, its orientation and velocity too, or nothing but a state the caller
// gives. Packet records take another path: bytes become a record, the record is checked against
// its bounds, and only then is an item launched. Trail holders and parts are also checked for what
// they change outside the new item. Tests that need other engine answers replace the hooks after
// the scene is built.
TEST(CreationCalls, ShapeOfZeroOrBelowIsReportedAndMakesNothing) {
  Scene scene;
  // The fatal report writes its error files under the install root.
  testsupport::TempFolder folder("zv_launch");
  platform::os::SetInstallRoot(folder.path() + "/");
  for (SLong shape : {0, -1, -300}) {
    // Cleared for each shape, so the text found below was reported in this turn of the loop.
    _Error.ResetForTests();
    EXPECT_EQ(LaunchTransient(scene.Truck(), shape, 100, MOBILE_STATIONARY), nullptr);
    EXPECT_EQ(LaunchTransientFrom(scene.Truck(), shape, 100, MOBILE_STATIONARY), nullptr);
    EXPECT_NE(_Error.CollectedText().find("Sprite launch (" + std::to_string(shape) + ")"),
              std::string::npos);
  }
  // A refused launch leaves nothing half made: no item is counted and none is linked into the
  // list.
  EXPECT_EQ(Transient_Manager.LiveCount(), 0);
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
}

TEST(CreationCalls, LaunchTransientTakesPositionShapeLifeAndCode) {
  Scene scene;
  // Without a launcher there is no position to take, and the call returns null.
  EXPECT_EQ(LaunchTransient(nullptr, SMOKE, 100, MOBILE_STATIONARY), nullptr);
  TransientItem* t = LaunchTransient(scene.Truck(), SMOKE, 123, MOBILE_GANDF);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->launcher, scene.Truck());
  EXPECT_EQ(t->partner, nullptr);
  EXPECT_EQ(t->World.X, scene.truck.World.X);
  EXPECT_EQ(t->World.Z, scene.truck.World.Z);
  EXPECT_EQ(t->shape, SMOKE);
  EXPECT_EQ(t->timer, 123);
  EXPECT_EQ(t->MoveCode(), MOBILE_GANDF);
  // The truck itself has heading 0x1000 and speed 1000; this call takes neither.
  // LaunchTransientFrom is the one that copies them.
  EXPECT_EQ(t->hdg, 0);
  EXPECT_EQ(t->vel_x, 0);
  EXPECT_FALSE(t->Anim.IsNull());
  // The item is in the manager's list as soon as it is launched, before it belongs to a world.
  EXPECT_EQ(Transient_Manager.Head(), t);
  // The caller adds it to the world.
  EXPECT_EQ(t->sectorworld, nullptr);
}

TEST(CreationCalls, LaunchTimeIsTheViewPointsClockAndZeroWithoutOne) {
  Scene scene;
  InstanceClock() = 3960000;
  // The clock already reads 3960000 here, yet the launch time stays 0 because no view point is
  // set.
  EXPECT_EQ(LaunchTransient(scene.Truck(), SMOKE, 1, MOBILE_STATIONARY)->launchtime, 0);
  // The scene's address serves as the view point; launches after this take the value of
  // InstanceClock().
  Transient_Manager.SetViewPoint(reinterpret_cast<ViewPoint*>(&scene));
  EXPECT_EQ(LaunchTransient(scene.Truck(), SMOKE, 1, MOBILE_STATIONARY)->launchtime, 3960000);
}

TEST(CreationCalls, LinkedFollowsOnlyMovingWorldItems) {
  Scene scene;
  EXPECT_EQ(LaunchTransientLinked(scene.Truck(), EXPLO, 20, MOBILE_BIGEXP)->partner, scene.Truck());
  // A plain item has a shape and a position but does not move, so there is nothing to follow.
  item still;
  still.shape = kTruckShape;
  EXPECT_EQ(LaunchTransientLinked(&still, EXPLO, 20, MOBILE_BIGEXP)->partner, nullptr);
  // A transient moves as well, but it is not a world item, so launching from it leaves the partner
  // null.
  TransientItem* first = LaunchTransient(scene.Truck(), EXPLO, 20, MOBILE_BIGEXP);
  EXPECT_EQ(LaunchTransientLinked(first, EXPLO, 20, MOBILE_BIGEXP)->partner, nullptr);
}

TEST(CreationCalls, FromCopiesOrientationFromClassFiveAndVelocityFromSeven) {
  Scene scene;
  // Class 5 has angles but no velocity fields, so the copy must stop at the angles.
  OrientedItem oriented;
  oriented.shape = kTruckShape;
  oriented.hdg = static_cast<Angles>(0x1234);
  oriented.pitch = static_cast<Angles>(0x0200);
  oriented.roll = static_cast<Angles>(0x0030);
  TransientItem* a = LaunchTransientFrom(&oriented, SMOKE, 10, MOBILE_GANDF);
  EXPECT_EQ(a->hdg, 0x1234);
  EXPECT_EQ(a->pitch, 0x0200);
  EXPECT_EQ(a->roll, 0x0030);
  EXPECT_EQ(a->vel_x, 0);
  EXPECT_EQ(a->vel_, 0);

  MovingItem moving;  // class 6: orientation, but no velocity
  moving.hdg = static_cast<Angles>(0x4000);
  // Set on purpose: this value exists in the launcher and still must not reach the new item.
  moving.vel_x = 5000;
  TransientItem* b = LaunchTransientFrom(&moving, SMOKE, 10, MOBILE_GANDF);
  EXPECT_EQ(b->hdg, 0x4000);
  EXPECT_EQ(b->vel_x, 0);

  // The truck is of a class that passes on both its angles and its velocity.
  TransientItem* c = LaunchTransientFrom(scene.Truck(), SMOKE, 10, MOBILE_GANDF);
  EXPECT_EQ(c->hdg, 0x1000);
  EXPECT_EQ(c->vel_x, 1000);
  EXPECT_EQ(c->vel_, 1000);
  // Only the motion is copied. The new item must not inherit the launcher's place in the list of
  // mobiles or its waypoint.
  EXPECT_EQ(c->nextmobile, nullptr);
  EXPECT_EQ(c->waypoint, nullptr);

  item head;  // class 2: nothing
  head.shape = kTruckShape;
  TransientItem* d = LaunchTransientFrom(&head, SMOKE, 10, MOBILE_GANDF);
  EXPECT_EQ(d->hdg, 0);
}

TEST(CreationCalls, FromCopiesTheLaunchersBlockSizedForTheNewShape) {
  Scene scene;
  *scene.plane.Anim.At(aircraft_anim::CANOPY) = 77;
  *scene.plane.Anim.At(3) = 9;
  // The last argument asks for the launcher's animation bytes to be copied into the new item.
  TransientItem* t = LaunchTransientFrom(scene.Aircraft(), kAircraftShape, 10, MOBILE_GANDF, true);
  ASSERT_FALSE(t->Anim.IsNull());
  // The bytes are equal but the blocks are separate, so changing the transient's parts leaves the
  // aircraft's alone.
  EXPECT_NE(t->Anim.Data(), scene.plane.Anim.Data());
  EXPECT_EQ(*t->Anim.At(aircraft_anim::CANOPY), 77);
  TransientItem* small = LaunchTransientFrom(scene.Aircraft(), SMOKE, 10, MOBILE_GANDF, true);
  // Byte 3 is a low byte that the block for this other shape holds too.
  EXPECT_EQ(*small->Anim.At(3), 9);
}

TEST(CreationCalls, WithCopiesOrientationAndVelocityAndTakesThePartner) {
  Scene scene;
  TransientItem* t =
      LaunchTransientWith(scene.Aircraft(), scene.Truck(), DUSSHP, 6000, MOBILE_SMOKETRAIL);
  EXPECT_EQ(t->partner, scene.Truck());
  // The angles and the velocity come from the first argument, the aircraft. The truck's heading is
  // 0x1000, so 0x2000 shows that the partner gives only the link.
  EXPECT_EQ(t->hdg, 0x2000);
  EXPECT_EQ(t->vel_z, 900000);
}

TEST(CreationCalls, FullTakesEverythingGivenAndAddsToTheWorld) {
  Scene scene;
  // Position, angles, velocity and side all come from this state; what is left unset, such as the
  // roll, stays 0.
  TransientLaunchState state;
  state.position = Coords3D{10, 20, 30};
  state.hdg = static_cast<Angles>(0x100);
  state.pitch = static_cast<Angles>(0x200);
  state.vel_x = 1;
  state.vel_y = 2;
  state.vel_z = 3;
  state.speed = 4;
  state.side = 2;
  TransientItem* t = LaunchTransientFull(scene.Truck(), BFLAK, 300, MOBILE_PAC, state, scene.world);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->World.Y, 20);
  EXPECT_EQ(t->hdg, 0x100);
  EXPECT_EQ(t->roll, 0);
  EXPECT_EQ(t->vel_, 4);
  EXPECT_EQ(t->Nationality(), 2);
  EXPECT_EQ(t->MoveCode(), MOBILE_PAC);
  // Launching with this code also sets bits 0x30 in the first animation byte. The test below
  // covers the case where there is no such byte to write.
  EXPECT_EQ(*t->Anim.At(0) & 0x30, 0x30);
  // Unlike LaunchTransient, this call adds the item to the world itself, so the caller must not
  // add it again.
  EXPECT_EQ(t->sectorworld, &scene.world);
}

TEST(CreationCalls, FullWithoutAnAnimationBlockStillLaunches) {
  Scene scene;
  // An engine that gives no block: the code's marks have nowhere to go, and nothing is touched.
  Engine3dHooks hooks = GetEngine3dHooks();
  // An answer of 0 leaves the item's block null, which the launch must check before it writes any
  // mark.
  hooks.allocAnimData = [](item*) { return SLong{0}; };
  SetEngine3dHooks(hooks);
  for (UByte code : {MOBILE_PAC, MOBILE_PUFFTRAVEL}) {
    SCOPED_TRACE(static_cast<int>(code));
    TransientItem* t =
        LaunchTransientFull(scene.Truck(), BFLAK, 300, code, TransientLaunchState{}, scene.world);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Anim.IsNull());
    EXPECT_EQ(t->MoveCode(), code);
    EXPECT_EQ(t->sectorworld, &scene.world);
  }
}

TEST(Helpers, SetVelocityFromAnglesSplitsTheSpeedAndAddsTheLaunchers) {
  Scene scene;
  // The cloud adds no velocity of its own, so the components below come from the angles alone.
  TransientItem* t = LaunchTransient(&scene.cloud, SMOKE, 10, MOBILE_GANDF);
  t->vel_ = 100000;
  // A full turn is 0x10000, so 0x4000 is a quarter turn: the sine, 1, goes to X and the cosine, 0,
  // to Z.
  t->hdg = static_cast<Angles>(0x4000);  // along +X
  t->pitch = ANGLES_0Deg;
  SetVelocityFromAngles(*t);
  // The table sine is good to a few parts in 100000.
  EXPECT_NEAR(t->vel_x, 100000, 20);
  EXPECT_NEAR(t->vel_z, 0, 20);
  EXPECT_EQ(t->vel_y, 0);
  // With the pitch at a quarter turn the horizontal share of the speed is 0, whatever the heading.
  t->pitch = static_cast<Angles>(0x4000);  // straight up
  SetVelocityFromAngles(*t);
  EXPECT_NEAR(t->vel_y, 100000, 20);
  EXPECT_NEAR(t->vel_x, 0, 20);
  // A mobile launcher carries its own velocity into the item.
  TransientItem* u = LaunchTransient(scene.Truck(), SMOKE, 10, MOBILE_GANDF);
  // With no speed of its own, all the item ends with is the truck's 1000 along X, and vel_ is set
  // again from that sum.
  u->vel_ = 0;
  SetVelocityFromAngles(*u);
  EXPECT_EQ(u->vel_x, 1000);
  EXPECT_EQ(u->vel_, 1000);
}

TEST(Helpers, WithinViewRangeNeedsAViewerNearerThanTheRadius) {
  Scene scene;
  Coords3D p = scene.viewer;
  // The point is exactly 1000 from the viewer. The comparison is strict: a radius of 1001 takes it
  // in and 1000 does not.
  p.X += 1000;
  EXPECT_TRUE(WithinViewRange(p, 1001));
  EXPECT_FALSE(WithinViewRange(p, 1000));
  // Without a viewer nothing counts as near, however large the radius.
  Transient_Manager.SetViewerPosition(nullptr);
  EXPECT_FALSE(WithinViewRange(p, 100000000));
}

TEST(Helpers, StartTransientTrailMarksTheFirstLauncherRecordAndKeepsTheHandle) {
  Scene scene;
  static SLong starts = 0;
  // The counter is static so that the hook can reach it, and would otherwise keep its count if the
  // test ran again.
  starts = 0;
  Engine3dHooks engine = FakeEngine();
  // This fake clears the handle and stores the type but leaves bytes 2 and 3 alone, so the value
  // word checked below is written outside it.
  engine.initTrailLauncher = [](item*, UByte* record, SLong, SLong, UByte type) {
    record[0] = 0;
    record[1] = 0;
    record[5] = type;
  };
  engine.startTrail = [](item*, UByte*, SLong, SLong, SLong c) {
    ++starts;
    // Gives a handle only when the last argument of StartTransientTrail arrives here as 100, so
    // finding 7 in the record proves that it was passed on.
    return c == 100 ? SLong{7} : SLong{0};
  };
  SetEngine3dHooks(engine);
  ShapeHeader trailShape;
  // This first word makes the shape one whose trails the frame's update draws. SMOKE has no such
  // header here and starts no trail.
  trailShape.firstWord = 0x1000 | PLUME2;
  Shapes()[PLUME2] = trailShape;
  TransientItem* t = LaunchTransient(scene.Truck(), PLUME2, 350, MOBILE_DEBRIS);
  StartTransientTrail(*t, 133, -1, 0, 0, 100);
  EXPECT_EQ(starts, 1);
  // The launcher record begins at byte 1 of the block, after the flag byte, so record[5] is byte 6
  // of the block.
  const UByte* record = t->Anim.At(1);
  EXPECT_EQ(record[5], 133);
  EXPECT_EQ(record[0] | (record[1] << 8), 7);       // the handle
  EXPECT_EQ(record[2] | (record[3] << 8), 0xffff);  // type 133: value word -1
  // A shape whose trails the frame's update does not draw starts none.
  TransientItem* u = LaunchTransient(scene.Truck(), SMOKE, 350, MOBILE_DEBRIS);
  StartTransientTrail(*u, 128, 32000, 0, 0, 100);
  EXPECT_EQ(starts, 1);
}

TEST(Helpers, MovedTransientDropsAPointOfItsTrailEachMove) {
  Scene scene;
  struct Emitted {
    const item* owner;
    const UByte* record;
    SLong kind;
  };
  static std::vector<Emitted> emitted;
  // Static for the hook's sake, so points left from an earlier run are dropped first.
  emitted.clear();
  Engine3dHooks engine = FakeEngine();
  engine.initTrailLauncher = [](item*, UByte* record, SLong, SLong, UByte type) {
    record[0] = 0;
    record[1] = 0;
    record[5] = type;
  };
  engine.startTrail = [](item*, UByte*, SLong, SLong, SLong) { return SLong{7}; };
  engine.emitTrailPoint = [](item* owner, UByte* record, SLong kind) {
    emitted.push_back({owner, record, kind});
  };
  SetEngine3dHooks(engine);
  ShapeHeader trailShape;
  trailShape.firstWord = 0x1000 | PLUME2;
  Shapes()[PLUME2] = trailShape;
  TransientItem* smoking = LaunchTransient(scene.Truck(), PLUME2, 350, MOBILE_STATIONARY);
  // The fake answers with handle 7, and a positive handle is what makes the item drop points as it
  // moves.
  StartTransientTrail(*smoking, 128, 32000, 0, 0, 100);
  // Without a trail slot, or with a trail item's handed-over handle, nothing is dropped.
  TransientItem* plain = LaunchTransient(scene.Truck(), PLUME2, 350, MOBILE_STATIONARY);
  TransientItem* holder = LaunchTransient(scene.Truck(), PLUME2, 350, MOBILE_STATIONARY);
  StartTransientTrail(*holder, 128, 32000, 0, 0, 100);
  // Little-endian 0xFFF9, which is -7 as a signed word. The slot number is still there, but the
  // sign says that it has been handed over.
  holder->Anim.At(1)[0] = 0xF9;  // -7
  holder->Anim.At(1)[1] = 0xFF;
  World world;
  Transient_Manager.MoveAllTransients(world);
  Transient_Manager.MoveAllTransients(world);
  // Three items are moved twice, and only the one holding a live handle drops a point each time.
  ASSERT_EQ(emitted.size(), 2u);
  for (const Emitted& e : emitted) {
    EXPECT_EQ(e.owner, smoking);
    EXPECT_EQ(e.record, smoking->Anim.At(1));
    EXPECT_LT(e.kind, 0);  // the kind its launcher entry names
  }
  (void)plain;
}

// ---- Records from multiplayer and replay ----

TransientPacketRecord GoodRecord() {
  TransientPacketRecord r;
  // With uid 0 the rebuilt transient has no launcher.
  r.uid = 0;
  r.shape = BULGND;
  r.life = 170;
  r.code = MOBILE_STATIONARY;
  r.position = Coords3D{0x100000, 2000, 0x200000};
  r.hdg = 0x1111;
  r.pitch = 0x0222;
  r.vel_x = -5;
  r.vel_y = 6;
  r.vel_z = 70000;
  // The phase is held above the low seven bits: 0x1280 = 4736, and 4736 / 128 = 37.
  r.packed = 0x1280;
  // 11 = 1 + 5 x 2: the dead time is in the lowest bit and the start state above it.
  r.flags = 0x0b;  // dead time 1, a person's start state 5
  return r;
}

TEST(PacketRecords, RoundTripFieldByField) {
  TransientPacketRecord r = GoodRecord();
  r.uid = 0x1302;
  r.trail = 9;
  // A negative life larger than 16 bits can hold, so both the sign and the width must survive.
  r.life = -123456;
  UByte bytes[TRANSIENT_RECORD_BYTES];
  WriteTransientPacketRecord(r, bytes);
  EXPECT_EQ(bytes[0], 0x02);  // little-endian
  EXPECT_EQ(bytes[1], 0x13);
  TransientPacketRecord back;
  ASSERT_TRUE(ReadTransientPacketRecord(bytes, sizeof bytes, back));
  EXPECT_EQ(back.uid, r.uid);
  EXPECT_EQ(back.shape, r.shape);
  EXPECT_EQ(back.life, r.life);
  EXPECT_EQ(back.code, r.code);
  EXPECT_EQ(back.position.X, r.position.X);
  EXPECT_EQ(back.position.Z, r.position.Z);
  EXPECT_EQ(back.hdg, r.hdg);
  EXPECT_EQ(back.pitch, r.pitch);
  EXPECT_EQ(back.vel_x, r.vel_x);
  EXPECT_EQ(back.vel_z, r.vel_z);
  EXPECT_EQ(back.trail, r.trail);
  EXPECT_EQ(back.packed, r.packed);
  EXPECT_EQ(back.flags, r.flags);
  TransientPacketRecord untouched;
  // One byte short, or no bytes at all, is refused, and the record passed in keeps its defaults.
  EXPECT_FALSE(ReadTransientPacketRecord(bytes, sizeof bytes - 1, untouched));
  EXPECT_FALSE(ReadTransientPacketRecord(nullptr, 100, untouched));
  EXPECT_EQ(untouched.shape, 0);
}

struct BadRecordCase {
  const char* name;
  // The member count travels beside the record, not in it, so a case may spoil either.
  void (*spoil)(TransientPacketRecord& r, SLong& members);
};

void PrintTo(const BadRecordCase& c, std::ostream* os) {
  *os << c.name;
}

// Each case breaks a single bound of a good record, so the refusal can only come from that field.
// Code 0xc3 would be 3 if cut to six bits; it has to be refused, not trimmed.
const BadRecordCase kBadRecords[] = {
    {"ShapeZero", [](TransientPacketRecord& r, SLong&) { r.shape = 0; }},
    {"ShapeBeyondTable", [](TransientPacketRecord& r, SLong&) { r.shape = 2047; }},
    {"ShapeHuge", [](TransientPacketRecord& r, SLong&) { r.shape = 0xffff; }},
    {"CodeOutsideByte", [](TransientPacketRecord& r, SLong&) { r.code = 64; }},
    {"CodeTopBits", [](TransientPacketRecord& r, SLong&) { r.code = 0xc3; }},
    {"UidUnset", [](TransientPacketRecord& r, SLong&) { r.uid = 0x3fff; }},
    {"UidBeyondTable", [](TransientPacketRecord& r, SLong&) { r.uid = 0x8001; }},
    {"TrailBeyondTable", [](TransientPacketRecord& r, SLong&) { r.trail = 32; }},
    {"TrailHuge", [](TransientPacketRecord& r, SLong&) { r.trail = 0xff; }},
    {"NegativeMembers", [](TransientPacketRecord&, SLong& n) { n = -1; }},
    {"TooManyMembers", [](TransientPacketRecord&, SLong& n) { n = 65; }},
};

class BadPacketRecord : public ::testing::TestWithParam<BadRecordCase> {};

TEST_P(BadPacketRecord, LaunchesNothingAndFails) {
  Scene scene;
  TransientPacketRecord r = GoodRecord();
  SLong members = 0;
  GetParam().spoil(r, members);
  // The check and the launch must agree: what the first refuses, the second may not build.
  EXPECT_FALSE(IsValidTransientPacketRecord(r, members));
  EXPECT_FALSE(LaunchFromPacket(r, members));
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Records, BadPacketRecord, ::testing::ValuesIn(kBadRecords),
                         [](const ::testing::TestParamInfo<BadRecordCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PacketRecords, BoundsThemselvesAreAccepted) {
  TransientPacketRecord r = GoodRecord();
  // These are the last values inside the bounds. One more in shape, code, uid, trail or members
  // gives a case refused above: 2047, 64, 0x3fff, 32 and 65.
  r.shape = 2046;
  r.code = 63;
  r.uid = 0x3ffe;
  r.trail = 31;
  EXPECT_TRUE(IsValidTransientPacketRecord(r, 64));
  r.shape = 1;
  EXPECT_TRUE(IsValidTransientPacketRecord(r, 0));
}

TEST(PacketRecords, LaunchFromPacketBuildsAKeptTransientInTheWalkWorld) {
  Scene scene;
  // The call takes no world, so the one being walked must be set first; the new item is added to
  // that.
  Transient_Manager.SetWalkWorld(&scene.world);
  ASSERT_TRUE(LaunchFromPacket(GoodRecord(), 0));
  const auto live = scene.Live();
  ASSERT_EQ(live.size(), 1u);
  TransientItem* t = live[0];
  EXPECT_EQ(t->launcher, nullptr);
  EXPECT_EQ(t->shape, BULGND);
  EXPECT_EQ(t->timer, 170);
  EXPECT_EQ(t->World.Z, 0x200000);
  EXPECT_EQ(t->hdg, 0x1111);
  EXPECT_EQ(t->pitch, 0x0222);
  EXPECT_EQ(t->vel_z, 70000);
  EXPECT_TRUE(t->IsKept());
  // 0x1280 >> 7 = 37.
  EXPECT_EQ(t->phase, 0x1280 >> 7);
  EXPECT_EQ(t->Status.deadtime, 1);
  // A person's start state: byte 6 = 128, word 3 = -1 (bytes 6-7 overlap it), word 1 = 5.
  EXPECT_EQ(*t->Anim.At(2), 5);
  EXPECT_EQ(*t->Anim.At(7), 0xff);
  EXPECT_EQ(t->sectorworld, &scene.world);
}

TEST(PacketRecords, TrailIndexGoesIntoTheBlockAndSetsThePhase) {
  Scene scene;
  TransientPacketRecord r = GoodRecord();
  // With a valid trail index, byte 2 of the block holds 12 instead of the start state 5, and the
  // phase is 20 instead of the 37 unpacked from the record.
  r.trail = 12;
  r.life = 30;
  ASSERT_TRUE(LaunchFromPacket(r, 0));
  TransientItem* t = scene.Live().at(0);
  EXPECT_EQ(*t->Anim.At(2), 12);
  EXPECT_EQ(t->phase, 20);
}

TEST(PacketRecords, GroupMembersAreReadFromTheReplayAndAFailedReadFails) {
  Scene scene;
  static SLong asked = 0;
  asked = 0;
  Engine3dHooks engine = FakeEngine();
  engine.readReplayGroupMembers = [](item*, SLong n) {
    asked = n;
    // Two members can be read and three cannot, which gives one launch that succeeds and one that
    // fails.
    return n < 3;
  };
  SetEngine3dHooks(engine);
  EXPECT_TRUE(LaunchFromPacket(GoodRecord(), 2));
  EXPECT_EQ(asked, 2);
  // The record itself is good, so the false result can only be the failed read passed back to the
  // caller.
  EXPECT_FALSE(LaunchFromPacket(GoodRecord(), 3));
  EXPECT_EQ(asked, 3);
}

// ---- Trail holders and carriers ----

TEST(TrailHolders, LaunchTrailHolderRegistersAHolderForAValidSlot) {
  Scene scene;
  ReplayTrailRecord record;
  record.length = 70000;
  record.flags = 3;
  record.count = 40;
  record.time = 123;
  record.life = 500;
  // Slot 0 is not for holders and the table ends at 31, so valid slots run from 1 to 31. The
  // refused calls leave the list empty.
  EXPECT_EQ(LaunchTrailHolder(Coords3D{1, 2, 3}, record, 0), nullptr);
  EXPECT_EQ(LaunchTrailHolder(Coords3D{1, 2, 3}, record, 32), nullptr);
  EXPECT_EQ(LaunchTrailHolder(Coords3D{1, 2, 3}, record, -5), nullptr);
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
  TransientItem* t = LaunchTrailHolder(Coords3D{1, 2, 3}, record, 31);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->shape, SMKSHP);
  EXPECT_EQ(t->timer, 500);
  EXPECT_EQ(t->MoveCode(), MOBILE_STATIONARY);
  EXPECT_EQ(t->World.Y, 2);
  EXPECT_EQ(*t->Anim.At(trail_holder_anim::STATE), 129);
  EXPECT_EQ(*t->Anim.At(trail_holder_anim::SLOT), 31);
  EXPECT_EQ(*t->Anim.At(trail_holder_anim::COUNT), 40);
  // The holder is both counted and registered. The two tallies are kept apart, and this call
  // raises each by one.
  EXPECT_EQ(Transient_Manager.TrailHolders(), 1);
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 1);
}

TEST(TrailHolders, CarrierAtTheLimitEvictsTheOldestForAnAircraftOrFails) {
  Scene scene;
  std::vector<TransientItem*> holders;
  // Fills every holder slot, so the next carrier finds no room.
  for (int i = 0; i < TransientManager::TRAIL_HOLDER_SLOTS; ++i) {
    // Each holder gets a later launch time, 1000 to 1255, so holders[0] is the oldest by clock as
    // well as by registration.
    InstanceClock() = 1000 + i;
    Transient_Manager.SetViewPoint(reinterpret_cast<ViewPoint*>(&scene));
    TransientItem* h = LaunchTransient(scene.Truck(), SMKSHP, 500, MOBILE_STATIONARY);
    // Registering takes a slot and counting raises the total. They are separate calls, and the
    // limit is reached here by making both for each holder.
    ASSERT_TRUE(Transient_Manager.RegisterTrailHolder(h));
    Transient_Manager.CountTrailHolder();
    holders.push_back(h);
  }
  ASSERT_EQ(Transient_Manager.TrailHolders(), 256);
  // Not an aircraft: nothing to evict, nothing made.
  EXPECT_EQ(LaunchTrailCarrier(scene.Truck(), 1, 2, 3, 4, 500, SMKSHP), nullptr);
  EXPECT_FALSE(holders[0]->IsDead());
  // An aircraft's trail evicts the holder registered first.
  TransientItem* carrier = LaunchTrailCarrier(scene.Aircraft(), 1, 2, 3, 4, 500, SMKSHP);
  ASSERT_NE(carrier, nullptr);
  // Exactly one holder gives way: the first dies and the second lives on.
  EXPECT_TRUE(holders[0]->IsDead());
  EXPECT_FALSE(holders[1]->IsDead());
  EXPECT_EQ(carrier->World.X, 1);
  // The fourth number, 4, is kept negated as a signed little-endian word in bytes 2 and 3.
  EXPECT_EQ(static_cast<SWord>(*carrier->Anim.At(2) | (*carrier->Anim.At(3) << 8)), -4);
  EXPECT_EQ(*carrier->Anim.At(6), 129);
}

TEST(TrailHolders, CarrierFromATransientHasNoLauncher) {
  Scene scene;
  TransientItem* fire = LaunchTransient(scene.Truck(), FIRE, 500, MOBILE_GROUNDEXP);
  TransientItem* carrier = LaunchTrailCarrier(fire, 1, 2, 3, 4, 500, SMKSHP);
  ASSERT_NE(carrier, nullptr);
  // The carrier does not refer back to a transient that launched it, but it still counts as a
  // trail holder.
  EXPECT_EQ(carrier->launcher, nullptr);
  EXPECT_EQ(Transient_Manager.TrailHolders(), 1);
}

// ---- Parts ----

TEST(Parts, MovePartStateShowsThePartOnExactlyOneItem) {
  Scene scene;
  // Both blocks start at 0 throughout, so each 255 found later was written by the move.
  std::vector<UByte> from(159, 0), to(159, 0);
  from[aircraft_anim::LEFTWINGOUT] = 40;
  to[aircraft_anim::TAIL] = 9;
  to[20] = 5;  // not a part byte
  const AnimDataPtr fromBlock(from.data(), from.size()), toBlock(to.data(), to.size());
  // The value 40 goes to the target and 255, the mark of a missing part, takes its place in the
  // source.
  MovePartState(kAircraftShape, fromBlock, toBlock, aircraft_anim::LEFTWINGOUT);
  EXPECT_EQ(to[aircraft_anim::LEFTWINGOUT], 40);
  EXPECT_EQ(from[aircraft_anim::LEFTWINGOUT], 255);
  // The target is to show the moved part alone, so its other part bytes become 255, even the tail
  // that held 9.
  EXPECT_EQ(to[aircraft_anim::TAIL], 255);
  EXPECT_EQ(to[aircraft_anim::Other], 255);
  EXPECT_EQ(to[20], 5);
  // A part byte outside the block moves nothing.
  MovePartState(kAircraftShape, fromBlock, toBlock, 400);
  // Offsets past the end and below 0 both have to be refused before either block is touched.
  MovePartState(kAircraftShape, fromBlock, toBlock, -1);
}

TEST(Parts, DroppedCanopyLeavesTheAircraft) {
  Scene scene;
  *scene.plane.Anim.At(aircraft_anim::CANOPY) = 0;
  TransientItem* t = LaunchDroppedPart(scene.Aircraft(), scene.world);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->shape, kAircraftShape);
  EXPECT_EQ(t->timer, 75);
  // The canopy byte changes hands: the aircraft now shows none, and the dropped item shows the
  // canopy and no other part, such as the left wing.
  EXPECT_EQ(*scene.plane.Anim.At(aircraft_anim::CANOPY), 255);
  EXPECT_EQ(*t->Anim.At(aircraft_anim::CANOPY), 0);
  EXPECT_EQ(*t->Anim.At(aircraft_anim::LEFTWINGOUT), 255);
  EXPECT_EQ(*t->Anim.At(0) & 0x30, 0x30);
  // Gone already: nothing more to drop.
  EXPECT_EQ(LaunchDroppedPart(scene.Aircraft(), scene.world), nullptr);
}

TEST(Parts, ScaleFistLivesByTheDamageOfItsPart) {
  Scene scene;
  *scene.plane.Anim.At(aircraft_anim::TAIL) = 170;  // e = 85 x 15000 / 85 = 15000
  TransientItem* t = LaunchScaleFist(scene.Aircraft(), scene.world, aircraft_anim::TAIL);
  ASSERT_NE(t, nullptr);
  // With e = 15000 the life lies from e up to, but not including, 2 x e.
  EXPECT_GE(t->timer, 15000);
  EXPECT_LT(t->timer, 30000);
  // The count is taken from the life after it is drawn, so the two always agree, and the phase
  // remembers which part byte is meant.
  EXPECT_EQ(t->count, t->timer / 2);
  EXPECT_EQ(t->phase, aircraft_anim::TAIL);
  // The aircraft blocks used above have 159 bytes, 0 to 158, so 159 and -1 lie just outside on
  // either side.
  EXPECT_EQ(LaunchScaleFist(scene.Aircraft(), scene.world, 159), nullptr);
  EXPECT_EQ(LaunchScaleFist(scene.Aircraft(), scene.world, -1), nullptr);
}

TEST(Launchers, EngineStartAndBlokeFollowTheirItems) {
  Scene scene;
  TransientItem* smoke = LaunchEngineStart(scene.Aircraft(), scene.world);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(smoke->MoveCode(), MOBILE_ENGINESTART);
  EXPECT_EQ(smoke->partner, scene.Aircraft());
  EXPECT_GT(smoke->timer, 30);  // the exhausts start puffing after 30 cs
  // 10000 along +X with the same Z, so the expected heading is exactly a quarter turn, 0x4000.
  const Coords3D target{scene.truck.World.X + 10000, 0, scene.truck.World.Z};
  TransientItem* man = LaunchBloke(scene.Truck(), scene.world, target);
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(man->shape, BLOKE);
  EXPECT_EQ(man->timer, 6000);
  EXPECT_EQ(man->hdg, 0x4000);  // facing +X, towards the target
  // He starts on the side of the truck that faces the target, not at its centre.
  EXPECT_GT(man->World.X, scene.truck.World.X);
  EXPECT_EQ(man->World.Y, 0);  // on the ground
}

TEST(Launchers, TroopsRunFromNearThePointAndThinOut) {
  Scene scene;
  const Coords3D point{scene.truck.World.X + 5000, 0, scene.truck.World.Z};
  const Coords3D goal{point.X, 0, point.Z + 100000};
  EXPECT_EQ(LaunchTroops(scene.Truck(), scene.world, BLOKE, point, 6, &goal, 1), 6);
  for (TransientItem* t : scene.Live()) {
    EXPECT_EQ(t->MoveCode(), MOBILE_TROOP);
    EXPECT_EQ(t->timer, 6000);
    EXPECT_EQ(t->phase, 50);
    // Each man is set down up to 500 to either side of the point in X and in Z.
    EXPECT_LE(std::abs(t->World.X - point.X), 500);
    EXPECT_LE(std::abs(t->World.Z - point.Z), 500);
    // Speeds are drawn from 60000 up to, but not including, 90000, so the men do not have to run
    // in step.
    EXPECT_GE(t->vel_, 60000);
    EXPECT_LT(t->vel_, 90000);
    EXPECT_EQ(t->vel_y, 0);
  }
  // At a frame rate of 9 only four of the six men asked for are launched, and the call returns the
  // number made. The goal may be null, with 0 as the last argument.
  Transient_Manager.SetFrameRate(9);
  EXPECT_EQ(LaunchTroops(scene.Truck(), scene.world, BLOKE, point, 6, nullptr, 0), 4);
}

}  // namespace
