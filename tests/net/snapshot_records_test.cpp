// Snapshot records: the position, aircraft and link records and the aircraft state, with the
// player's aircraft and its ghost, the model's share, the values reset after each record, and
// a lone aircraft whose state, written and read back, continues its flight byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math_lib.h"
#include "flight/model_state.h"
#include "flight/test_autopilot.h"
#include "net/snapshot_records.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

using model_state::ByteReader;
using snapshot::AircraftRecord;
using snapshot::PositionRecord;

// Joins two bytes low byte first, the order in which the records hold their 16-bit fields: bytes
// 0x02, 0x01 give 0x0102, or 258. The bytes are widened before the shift, so the result compares
// directly with unsigned literals.
uint32_t U16At(const UByte* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// Gives each test four aircraft, a plain mobile and a base, entered in the UID table because
// records name other items by UID and reading turns the UID back into a pointer. SetUp counts up
// from 0x100, so a is 0x100, b 0x101, seen 0x102, ghost 0x103, mobile 0x104 and base 0x105.
class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    UWord uid = 0x100;
    for (AirStruc* ac : {&a, &b, &seen, &ghost}) Enter(*ac, uid++);
    Enter(mobile, uid++);
    Enter(base, uid++);
  }
  // The player pointers and the UID table outlive the fixture, while the items they refer to are
  // its members. Both are cleared here so that the next test finds no pointer to a destroyed item.
  // Models made by a test are deleted in the same loop.
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    for (AirStruc* ac : {&a, &b, &seen, &ghost}) {
      DeleteModel(*ac);
      ClearUIDEntry(ac->UID());
    }
    ClearUIDEntry(mobile.UID());
    ClearUIDEntry(base.UID());
  }
  static void Enter(item& it, UWord uid) {
    // The UID has to be set before SetUIDEntry, which is handed nothing but the item and so takes
    // the table position from it.
    it.uniqueID.count = uid;
    it.sectorlink = item::NeverInSector();
    ASSERT_TRUE(SetUIDEntry(&it));
  }
  // Until a test calls this, seen and ghost are ordinary aircraft. The rules for the player, with
  // AI values taken from the ghost and references turned to the ghost, depend on these two
  // pointers.
  void UsePlayerPair() {
    Persons2::PlayerSeenAC = &seen;
    Persons2::PlayerGhostAC = &ghost;
  }
  // An aircraft with the values of a flight in progress.
  static void Populate(AirStruc& ac, item* target, AirStruc* other, item* home) {
    ac.World = {123456, 234567, -345678};
    ac.hdg = static_cast<Angles>(0x1234);
    ac.pitch = static_cast<Angles>(0x0456);
    ac.roll = static_cast<Angles>(0xf00d);
    ac.vel_ = 987654;
    ac.shape = 77;
    ac.SetMoveCode(7);
    ac.SetNationality(2);
    ac.waypoint = home;
    ac.leader = other;
    ac.follower = other;
    ac.manoeuvretime = 321;
    ac.formation = 0x21;
    ac.formpos = 0x0302;
    // The mask leaves 0x1200: the type bits of 0x1234 survive, and its two lowest bits are zero
    // anyway. Bits that the record would cut down would make a round trip differ from what was set
    // here.
    ac.formationword = 0x1234 & 0x3f03;  // fields the record keeps whole
    ac.ai.unfriendly = target;
    ac.ai.homebase = home;
    ac.ai.attacker = other;
    // Empty entries stand between filled ones, and one entry is not an aircraft, so both a null
    // and a plain item pass through the record.
    ac.ai.spotted = {other, nullptr, home, nullptr};
    ac.ai.manoeuvre = 0x55;
    ac.ai.ManStep = 17;
    ac.ai.simpleacm = 0;
    ac.ai.inarea = 1;
    ac.ai.desiredroll = -1200;
    ac.ai.desiredalt = 500000;
    ac.ai.aistate = 11;
    ac.ai.pitchhistory = {10, 20, 30};
    ac.ai.hdghistory = {-10, -20, -30};
    ac.ai.rendezvoustime = 99;
    ac.ai.rendezvousspeed = 98;
    ac.stores.load[1].currentA = 4242;
    ac.stores.load[2].initialB = -7;
    ac.fly.fuel_content = {1000, 2000, 3000, 4000};
    ac.fly.thrustpercent = 87;
    ac.fly.aileron = -300;
    // 0.125 is exact in binary, so a test can expect the same value back without a rounding
    // margin.
    ac.fly.turnstep = 0.125;
    ac.fly.nextflight = other;
    ac.fly.leadflight = other;
    ac.fly.lastheight = 1234.5f;
    ac.weap.flags = 0x07;
    ac.weap.SetEjected(true);
    ac.weap.state1 = 0xf8;
  }

  AirStruc a, b, seen, ghost;
  MobileItem mobile;
  HeadingItem base;
};

// Writes with the default settings, those of a transfer. The aircraft is not const because such a
// write also changes it: values are reset after the record, and the model can be restarted.
// Calling this twice is therefore not a pure observation.
std::vector<UByte> StateBytes(AirStruc& ac, bool withTimer = true) {
  std::vector<UByte> out;
  snapshot::WriteAircraftState(ac, out, withTimer);
  return out;
}

TEST_F(Snapshot, BelowFormationLevelTheTailIsZeroAndLeftAlone) {
  mobile.World = {1, 2, 3};
  mobile.vel_ = 5;
  mobile.SetMoveCode(12);
  PositionRecord rec;
  snapshot::FillPositionRecord(mobile, rec);
  // Bytes 34 to 39 are the tail, six bytes up to the end of the 40-byte record. The mobile is
  // below formation level, so they have to be written as zero and not left as they were in the
  // uninitialised array.
  for (int i = 34; i < 40; ++i) EXPECT_EQ(rec[i], 0) << i;
  EXPECT_EQ(U16At(rec + 30), 12u);

  // A record with a tail, read into an item below formation level, moves it and nothing else.
  PositionRecord withTail;
  snapshot::FillPositionRecord(a, withTail);
  withTail[34] = 0x01;  // a's UID as leader
  withTail[35] = 0x01;
  const MobileItem before = mobile;
  snapshot::ApplyPositionRecord(mobile, withTail);
  EXPECT_EQ(mobile.Status.size, before.Status.size) << "a record never changes the level";
  EXPECT_EQ(mobile.nextmobile, before.nextmobile);

  // At formation level the tail comes back, a leader naming the player's aircraft as its ghost.
  UsePlayerPair();
  b.leader = &seen;
  b.follower = &a;
  b.manoeuvretime = 4321;
  PositionRecord formed;
  snapshot::FillPositionRecord(b, formed);
  // Cleared after the record is filled, so the values checked below can have come from nowhere but
  // the record.
  b.leader = b.follower = nullptr;
  b.manoeuvretime = 0;
  snapshot::ApplyPositionRecord(b, formed);
  EXPECT_EQ(b.leader, &ghost);
  EXPECT_EQ(b.follower, &a);
  EXPECT_EQ(b.manoeuvretime, 4321);
}

TEST_F(Snapshot, TargetNamingThePlayerReadsBackAsItsGhostAndHomeBaseAsStored) {
  UsePlayerPair();
  a.ai.unfriendly = &seen;
  a.ai.attacker = &seen;
  a.ai.homebase = &seen;
  a.fly.leadflight = &seen;
  AircraftRecord rec;
  snapshot::FillAircraftRecord(a, rec);
  // The record holds the player's own UID. The change to the ghost therefore happens on reading,
  // which is why the home base, read without that change, can still come back as the player's
  // aircraft.
  EXPECT_EQ(U16At(rec + 4), seen.UID());
  a.ai.unfriendly = a.ai.attacker = a.ai.homebase = nullptr;
  a.fly.leadflight = nullptr;
  snapshot::ApplyAircraftRecord(a, rec);
  EXPECT_EQ(a.ai.unfriendly, &ghost);
  EXPECT_EQ(a.ai.attacker, &ghost);
  EXPECT_EQ(a.fly.leadflight, &ghost);
  EXPECT_EQ(a.ai.homebase, &seen);
}

TEST_F(Snapshot, ThePlayersAiValuesComeFromAndGoToItsGhost) {
  UsePlayerPair();
  seen.ai.desiredalt = 1;
  ghost.ai.desiredalt = 2;
  seen.fly.thrustpercent = 55;
  AircraftRecord rec;
  snapshot::FillAircraftRecord(seen, rec);
  EXPECT_EQ(U16At(rec + 40), 2u) << "the ghost's AI";
  EXPECT_EQ(U16At(rec + 141), 55u) << "the aircraft's own flight values";
  // Changes the low byte of the stored altitude from 2 to 9; the upper bytes are already zero. The
  // new value differs from both aircraft, so finding 9 in each shows that it went from the record
  // to the ghost and on to the player.
  rec[40] = 9;
  snapshot::ApplyAircraftRecord(seen, rec);
  EXPECT_EQ(ghost.ai.desiredalt, 9);
  EXPECT_EQ(seen.ai.desiredalt, 9) << "the ghost's AI is copied over the player's";

  // The position record gives the ghost the aircraft's place.
  seen.World = {11, 22, 33};
  seen.vel_ = 44;
  PositionRecord pos;
  // Filling the record is enough to move the ghost: nothing is applied before the checks, so the
  // write itself has this side effect.
  snapshot::FillPositionRecord(seen, pos);
  EXPECT_EQ(ghost.World.Y, 22);
  EXPECT_EQ(ghost.vel_, 44);
}

// A replay's block is read between frames of the world it was written from: a recording neither
// copies the ghost's AI over the player's nor resets values, so reading one back must not.
TEST_F(Snapshot, ReplayReadLeavesThePlayersOwnAiAndTheResetValues) {
  UsePlayerPair();
  Populate(seen, &a, &b, &base);
  Populate(ghost, &b, &a, &base);
  seen.ai.desiredalt = 1;
  ghost.ai.desiredalt = 2;
  AircraftRecord rec;
  // The last argument, false, selects the recording behaviour in both the fill and the apply call.
  // The AI values still come from the ghost and return to it, but they are not copied to the
  // player.
  snapshot::FillAircraftRecord(seen, rec, false);
  EXPECT_EQ(seen.ai.pitchhistory[2], 30) << "a recording resets nothing";
  snapshot::ApplyAircraftRecord(seen, rec, false);
  EXPECT_EQ(ghost.ai.desiredalt, 2);
  EXPECT_EQ(seen.ai.desiredalt, 1) << "the player's own AI stays";
  // The ghost's target is b and the player's is a, so this would fail if the ghost's AI had been
  // copied over.
  EXPECT_EQ(seen.ai.unfriendly, &a);
  EXPECT_EQ(seen.ai.pitchhistory[2], 30);
  EXPECT_EQ(seen.ai.hdghistory[2], -30);
  EXPECT_EQ(seen.ai.rendezvoustime, 99);

  Populate(b, &a, &a, &base);
  // The same check for an aircraft that is not the player, whose AI values are its own and pass
  // through no ghost.
  snapshot::FillAircraftRecord(b, rec, false);
  snapshot::ApplyAircraftRecord(b, rec, false);
  EXPECT_EQ(b.ai.pitchhistory[2], 30);
  EXPECT_EQ(b.ai.rendezvousspeed, 98);
}

// The player's own flight beside its ghost: place, attitude, speed and combat state come back,
// and the ghost is left as it is.
TEST_F(Snapshot, PlayerFlightRecordBringsBackTheAircraftNotItsGhost) {
  UsePlayerPair();
  Populate(seen, &a, &b, &base);
  seen.World = {1000, 2000, 3000};
  seen.hdg = static_cast<Angles>(0x4000);
  seen.vel_ = 1234567;
  seen.ai.manoeuvre = 57;
  seen.ai.ManStep = 3;
  seen.ai.attacker = &b;
  ghost.World = {7, 8, 9};
  UByte record[snapshot::kPlayerFlightBytes];
  snapshot::FillPlayerFlightRecord(seen, record);

  // These values were set by Populate and not by this test, so they are kept for comparison before
  // the aircraft is cleared.
  const SLong desiredalt = seen.ai.desiredalt;
  const Angles pitch = seen.pitch, roll = seen.roll;
  seen.World = {1, 1, 1};
  seen.hdg = seen.pitch = seen.roll = static_cast<Angles>(0);
  seen.vel_ = 0;
  seen.ai.manoeuvre = 0;
  seen.ai.ManStep = 0;
  seen.ai.unfriendly = seen.ai.attacker = nullptr;
  seen.ai.desiredalt = 0;
  snapshot::ApplyPlayerFlightRecord(seen, record);
  EXPECT_EQ(seen.World.X, 1000);
  EXPECT_EQ(seen.World.Y, 2000);
  EXPECT_EQ(seen.World.Z, 3000);
  EXPECT_EQ(seen.hdg, static_cast<Angles>(0x4000));
  EXPECT_EQ(seen.pitch, pitch);
  EXPECT_EQ(seen.roll, roll);
  EXPECT_EQ(seen.vel_, 1234567);
  EXPECT_EQ(seen.ai.manoeuvre, 57);
  EXPECT_EQ(seen.ai.ManStep, 3);
  EXPECT_EQ(seen.ai.unfriendly, &a);
  EXPECT_EQ(seen.ai.attacker, &b);
  EXPECT_EQ(seen.ai.desiredalt, desiredalt);
  EXPECT_EQ(ghost.World.X, 7) << "the ghost keeps its own place";
}

TEST_F(Snapshot, OwnerIdIsZeroWithoutAModelAndReadingTouchesNoModel) {
  AircraftRecord rec;
  snapshot::FillAircraftRecord(a, rec);
  // The owner id takes the last two bytes, 177 and 178, of the 179-byte aircraft record.
  EXPECT_EQ(U16At(rec + 177), 0u);
  ASSERT_TRUE(CreateModel(b));
  b.fly.pModel->StepCount = 77;
  snapshot::FillAircraftRecord(b, rec);
  EXPECT_EQ(U16At(rec + 177), b.UID());
  // Turns the stored owner id from 0x0101 into 0x0155. The step count must stay at 77 even when
  // the id does not match the aircraft.
  rec[177] = 0x55;
  snapshot::ApplyAircraftRecord(b, rec);
  EXPECT_EQ(b.fly.pModel->StepCount, 77);
}

TEST_F(Snapshot, SecondResetValueIsKeptFromUid4864) {
  struct Case {
    UWord uid;
    SWord kept;
  };
  // The cases lie on both sides of the limit: 0x12ff is 4863, the last UID whose second value is
  // reset, and 0x1300 is 4864, the first that keeps it.
  for (const Case c : {Case{0x12ff, 0}, Case{0x1300, -30}, Case{0x1400, -30}}) {
    AirStruc ac;
    ac.uniqueID.count = c.uid;
    ac.ai.pitchhistory = {1, 2, 3};
    ac.ai.hdghistory = {-10, -20, -30};
    ac.ai.rendezvoustime = 5;
    AircraftRecord rec;
    snapshot::FillAircraftRecord(ac, rec);
    // Filling the record has already reset these values. They are put back so that the zeros
    // expected below show the reset done by the apply call.
    ac.ai.pitchhistory[2] = 3;
    ac.ai.hdghistory[2] = -30;
    ac.ai.rendezvoustime = 5;
    snapshot::ApplyAircraftRecord(ac, rec);
    EXPECT_EQ(ac.ai.pitchhistory[2], 0) << c.uid;
    EXPECT_EQ(ac.ai.hdghistory[2], c.kept) << c.uid;
    EXPECT_EQ(ac.ai.rendezvoustime, 0) << c.uid;
    EXPECT_EQ(ac.ai.pitchhistory[1], 2) << "stored values come back";
  }
}

TEST_F(Snapshot, FormationFieldsComeBackAsFarAsTheRecordKeepsThem) {
  struct Case {
    UWord word;
    UWord back;
  };
  // In the first case 20 is binary 10100, whose low four bits are 0100, or 4. In the last, the
  // high byte stays 0xff, the 6-bit field keeps 0x0f << 2 = 0x3c and the 2-bit field gives 1, so
  // the low byte is 0x3d; bits 6 and 7 are lost.
  const Case cases[] = {
      {20 << 2, 4 << 2},  // the 6-bit field keeps its low four bits
      {0x0003, 0x0001},   // the 2-bit field comes back as 0 or 1
      {0x3f00, 0x3f00},   // the formation type whole
      {0xc000, 0xc000},   // bits 14 and 15
      {0xffff, 0xff3d},
  };
  for (const Case& c : cases) {
    a.formationword = c.word;
    AircraftRecord rec;
    snapshot::FillAircraftRecord(a, rec);
    a.formationword = 0;
    snapshot::ApplyAircraftRecord(a, rec);
    EXPECT_EQ(a.formationword, c.back) << std::hex << c.word;
  }
}

TEST_F(Snapshot, ADeadAircraftInManualCombatIsStoredWithItsModelValue) {
  ASSERT_TRUE(CreateModel(a));
  a.SetMoveCode(63);
  a.ai.simpleacm = 0;
  const size_t records = snapshot::kAircraftRecordBytes + snapshot::kPositionRecordBytes;
  // The two records take 179 + 40 = 219 bytes, the timer 2 and the full model 92, 313 in all. The
  // short form has 4 bytes in place of the 92, which makes 225, or 223 without the timer.
  EXPECT_EQ(StateBytes(a).size(), records + 2 + 92) << "alive: the full model";
  a.Status.deaded = 1;
  a.fly.pModel->deathtimer = 0x0102;
  const std::vector<UByte> dead = StateBytes(a);
  ASSERT_EQ(dead.size(), records + 2 + 4) << "dead: the model value";
  // The model value starts behind the records and the timer. Its first byte is the low byte of the
  // death timer 0x0102.
  EXPECT_EQ(dead[records + 2], 0x02);
  // The restart is a side effect of the write that has just been made; no state has been read.
  EXPECT_EQ(a.fly.pModel->FirstCycle, 1) << "the model restarts";
  EXPECT_EQ(StateBytes(a, false).size(), records + 4) << "message 24 carries no timer";
  // Neither in manual combat nor following: the model value too; simple combat likewise.
  a.Status.deaded = 0;
  a.SetMoveCode(1);
  EXPECT_EQ(StateBytes(a).size(), records + 2 + 4);
  a.SetMoveCode(63);
  a.ai.simpleacm = 1;
  EXPECT_EQ(StateBytes(a).size(), records + 2 + 4);
}

// A recording does not settle the player's AI onto its ghost's: writer, sizer and reader still
// take the same model part, the one the record's (the ghost's) combat flag says.
TEST_F(Snapshot, AnUnsettledPlayersStateReadsBackWhole) {
  UsePlayerPair();
  ASSERT_TRUE(CreateModel(seen));
  seen.SetMoveCode(63);
  struct Case {
    UByte seenAcm, ghostAcm;
  };
  // In the first two cases the flags of player and ghost disagree. With {0, 1} the ghost's flag
  // asks for the 4-byte form and the player's for the 92-byte one, so a sizer or reader that went
  // by the wrong flag would miss the end of the data.
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
    seen.ai.simpleacm = c.seenAcm;
    ghost.ai.simpleacm = c.ghostAcm;
    std::vector<UByte> bytes;
    ASSERT_TRUE(snapshot::WriteAircraftState(seen, bytes, true, false));
    EXPECT_EQ(snapshot::AircraftStateBytes(seen, bytes.data(), bytes.size(), true), bytes.size())
        << int{c.seenAcm} << int{c.ghostAcm};
    ByteReader in(bytes.data(), bytes.size());
    EXPECT_TRUE(snapshot::ReadAircraftState(seen, in, false, true, false))
        << int{c.seenAcm} << int{c.ghostAcm};
    EXPECT_EQ(in.Left(), 0u) << int{c.seenAcm} << int{c.ghostAcm};
  }
}

TEST_F(Snapshot, AircraftStateRoundTripsAndShortReadsFail) {
  ASSERT_TRUE(CreateModel(a));
  Populate(a, &b, &b, &base);
  const std::vector<UByte> first = StateBytes(a);
  EXPECT_EQ(snapshot::AircraftStateBytes(a, first.data(), first.size(), true), first.size());
  ByteReader in(first.data(), first.size());
  ASSERT_TRUE(snapshot::ReadAircraftState(a, in, false, true));
  EXPECT_EQ(in.Left(), 0u);
  // Writing the aircraft again after the read must give the same bytes, which also covers stored
  // fields that have no check of their own below.
  EXPECT_EQ(StateBytes(a), first);
  EXPECT_EQ(a.ai.unfriendly, &b);
  EXPECT_EQ(a.ai.homebase, &base);
  EXPECT_EQ(a.waypoint, &base);
  EXPECT_TRUE(a.weap.Ejected());
  EXPECT_EQ(a.weap.state1 & 0xf8, 0xf8);
  EXPECT_DOUBLE_EQ(a.fly.turnstep, 0.125);

  // The cuts are an empty buffer, one byte less than an aircraft record, and one byte less than
  // the whole state.
  for (size_t cut : {size_t{0}, size_t{178}, first.size() - 1}) {
    ByteReader part(first.data(), cut);
    EXPECT_FALSE(snapshot::ReadAircraftState(a, part, false, true)) << cut;
  }
  // 218 is one byte short of the two records, so there is not enough data to tell the size of the
  // model part. The sizer reports this as 0.
  EXPECT_EQ(snapshot::AircraftStateBytes(a, first.data(), 218, true), 0u);
}

TEST_F(Snapshot, ScanningAppliesTheRecordsButNotTheModel) {
  ASSERT_TRUE(CreateModel(a));
  Populate(a, &b, &b, &base);
  a.fly.pModel->Elevator = 100;
  const std::vector<UByte> bytes = StateBytes(a);
  // A value other than the stored 100, so that a model overwritten by the scan would show. The
  // scan still has to step over the model's bytes, hence the check that nothing is left.
  a.fly.pModel->Elevator = 200;
  a.World.X = 0;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(snapshot::ReadAircraftState(a, in, true, true));
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(a.World.X, 123456);
  EXPECT_EQ(a.fly.pModel->Elevator, 200);
}

TEST_F(Snapshot, LinkAndGroupRecordsRoundTrip) {
  UsePlayerPair();
  a.fly.expandedsag = &seen;
  a.fly.numinsag = -3;
  // Populate sets neither expandedsag nor numinsag, so the two values assigned above remain in
  // place for the write.
  Populate(a, &b, &b, &base);
  std::vector<UByte> bytes;
  snapshot::WriteGroupState(a, bytes);
  // The link part adds 4 bytes to the aircraft record of 179 and the position record of 40, 223 in
  // total, so the 100 bytes used further down are a short read.
  ASSERT_EQ(bytes.size(), 4 + 179 + 40u);
  a.fly.expandedsag = nullptr;
  a.fly.numinsag = 0;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(snapshot::ReadGroupState(a, in));
  EXPECT_EQ(a.fly.expandedsag, &ghost);
  EXPECT_EQ(a.fly.numinsag, -3);
  ByteReader part(bytes.data(), 100);
  EXPECT_FALSE(snapshot::ReadGroupState(a, part));
}

// The bytes of everything the flight changes: the two records and the model's own.
std::vector<UByte> FlightBytes(AirStruc& ac) {
  // The position record takes the first 40 bytes and the model's data follows. The velocity
  // components are added at the end so that a difference in them counts as well.
  std::vector<UByte> out(snapshot::kPositionRecordBytes);
  PositionRecord pos;
  snapshot::FillPositionRecord(ac, pos);
  std::memcpy(out.data(), pos, sizeof pos);
  model_state::ByteWriter w(out);
  model_state::WriteFullModel(*ac.fly.pModel, w);
  model_state::WriteDevices(*ac.fly.pModel, w);
  for (SLong v : {ac.vel_x, ac.vel_y, ac.vel_z}) w.U32(static_cast<uint32_t>(v));
  return out;
}

TEST(SnapshotContinuation, ALoneAircraftContinuesIdenticallyFromItsState) {
  for (const trials::Variant& v : {trials::kFullModels[1], trials::kFullModels[5]}) {
    trials::TrialAircraft plane(v.type, 2000.0f, 110.0f, false, 20.0f);
    AirStruc& ac = plane.aircraft();
    ac.SetMoveCode(63);  // manual combat: the full model
    for (int t = 0; t < 300; ++t) SubBase(plane.model(), ac);

    std::vector<UByte> state;
    // The state is written before the first run, because a transfer's write changes the model.
    // Both runs then start from the aircraft as the write left it.
    ASSERT_TRUE(snapshot::WriteAircraftState(ac, state, true));
    // The random generator is global and not part of the aircraft's state. It is saved at the same
    // moment and loaded again before the second run, or the two runs could draw different numbers.
    UByte random[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(random);

    std::vector<std::vector<UByte>> first;
    for (int t = 0; t < 200; ++t) {
      SubBase(plane.model(), ac);
      first.push_back(FlightBytes(ac));
    }
    // Without movement the comparison below would hold for an aircraft that stood still, and prove
    // nothing.
    ASSERT_NE(first.front(), first.back()) << "the aircraft flew";

    ByteReader in(state.data(), state.size());
    // Reads into the same aircraft, now 200 ticks further on, so anything the state fails to bring
    // back keeps its later value and shows up as a difference.
    ASSERT_TRUE(snapshot::ReadAircraftState(ac, in, false, true));
    ASSERT_EQ(in.Left(), 0u);
    ASSERT_TRUE(Math_Lib.LoadRndState(random));
    for (int t = 0; t < 200; ++t) {
      SubBase(plane.model(), ac);
      const std::vector<UByte> again = FlightBytes(ac);
      const std::vector<UByte>& was = first[static_cast<size_t>(t)];
      // Finds the first differing byte for the message. An index below 40 lies in the position
      // record, and a higher one in the model's data or the velocity components.
      size_t at = 0;
      while (at < again.size() && at < was.size() && again[at] == was[at]) ++at;
      ASSERT_EQ(again, was) << v.name << " tick " << t << " first difference at byte " << at;
    }
  }
}

// A recording writes the state of every aircraft between two frames; the flight must go on as
// if nothing had read it, while a transfer's write re-derives the model (and so may not).
TEST(SnapshotContinuation, AStateWrittenForARecordingLeavesTheFlightAlone) {
  for (const trials::Variant& v : {trials::kFullModels[1], trials::kFullModels[5]}) {
    // Saved before the first aircraft is built, so that loading it again gives the second one the
    // same random numbers from construction on.
    UByte random[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(random);
    std::vector<std::vector<UByte>> unread;
    {
      // The first aircraft lives in a block of its own and is gone before the second is built, so
      // the two do not exist side by side.
      trials::TrialAircraft plane(v.type, 2000.0f, 110.0f, false, 20.0f);
      AirStruc& ac = plane.aircraft();
      ac.SetMoveCode(63);
      for (int t = 0; t < 300; ++t) SubBase(plane.model(), ac);
      for (int t = 0; t < 200; ++t) {
        SubBase(plane.model(), ac);
        unread.push_back(FlightBytes(ac));
      }
    }
    ASSERT_TRUE(Math_Lib.LoadRndState(random));
    trials::TrialAircraft plane(v.type, 2000.0f, 110.0f, false, 20.0f);
    AirStruc& ac = plane.aircraft();
    ac.SetMoveCode(63);
    for (int t = 0; t < 300; ++t) SubBase(plane.model(), ac);
    std::vector<UByte> state;
    // Written after the same 300 ticks at which the first run simply went on. The last argument,
    // false, makes it a recording's write.
    ASSERT_TRUE(snapshot::WriteAircraftState(ac, state, true, false));
    std::vector<UByte> again;
    ASSERT_TRUE(snapshot::WriteAircraftState(ac, again, true, false));
    EXPECT_EQ(again, state) << v.name << ": the second write saw the world the first left";
    for (int t = 0; t < 200; ++t) {
      SubBase(plane.model(), ac);
      // FlightBytes fills a position record and so is not a pure read, but both runs call it after
      // the same ticks and it cannot make them differ. The assertion ends the test at the first
      // differing tick, as later ones would follow from it.
      ASSERT_EQ(FlightBytes(ac), unread[static_cast<size_t>(t)]) << v.name << " tick " << t;
    }
  }
}

}  // namespace
