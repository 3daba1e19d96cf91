// The flight model's state records on a built-in model as the program builds it: written,
// flown on, read back and written again give the same bytes; scanning and short reads leave
// the model alone; the record sizes follow the model's own lists.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "flight/device_aero.h"
#include "flight/ground_contact.h"
#include "flight/model_state.h"
#include "test_autopilot.h"

namespace {

using namespace trials;
using model_state::ByteReader;
using model_state::ByteWriter;

// Checks that a model's state survives being turned into bytes and back, by comparing whole byte
// strings taken before and after flying, scanning or failed reads. FullModelBytes writes the full
// record and then the devices into one buffer, so a reader has to take them in the same order.
// TrialAircraft supplies the model with its aircraft and Fly moves it on, so that a restored state
// can be told from the present one. The last argument of the read calls selects scanning when true
// and applying when false.
std::vector<UByte> FullModelBytes(const Model& model) {
  std::vector<UByte> out;
  ByteWriter w(out);
  model_state::WriteFullModel(model, w);
  model_state::WriteDevices(model, w);
  return out;
}

// One SubBase call is one step, so equal counts from equal states can be compared.
void Fly(TrialAircraft& plane, int steps) {
  for (int i = 0; i < steps; ++i) SubBase(plane.model(), plane.aircraft());
}

TEST(ModelStateTest, SizesFollowTheModelsLists) {
  TrialAircraft plane(PT_Bf110C4, 2000.0f, 100.0f);
  const model_state::ListCounts counts = model_state::CountLists(plane.model());
  EXPECT_EQ(counts.engines, 2u) << "a twin";
  EXPECT_GT(counts.contacts, 0u);
  EXPECT_GT(counts.devices, 0u);
  std::vector<UByte> full;
  ByteWriter w(full);
  model_state::WriteFullModel(plane.model(), w);
  // The qualified name is the library's size function, which works from the counts; it is not the
  // helper above that returns bytes.
  EXPECT_EQ(full.size(), model_state::FullModelBytes(counts));
  EXPECT_GT(counts.surfaces, 0u);
  // 974 fixed bytes, then a share for each list entry: the two engines of this twin add 188.
  // Devices are left out because they go into a record of their own, without a header.
  EXPECT_EQ(full.size(), 92 + 882 + 94 * counts.engines + 128 * counts.contacts +
                             44 * counts.wings + 24 * counts.surfaces);
  std::vector<UByte> devices;
  ByteWriter d(devices);
  model_state::WriteDevices(plane.model(), d);
  EXPECT_EQ(devices.size(), 12 * counts.devices);
}

TEST(ModelStateTest, WrittenFlownAndReadBackGivesTheSameBytes) {
  TrialAircraft plane(PT_Spitfire1A, 1500.0f, 90.0f);
  Fly(plane, 100);
  // Something beside the dynamics that the records carry.
  FirstDevice(plane.model())->position = 1234;
  const std::vector<UByte> before = FullModelBytes(plane.model());
  Fly(plane, 150);
  // Without this check the comparison at the end would also pass if reading did nothing.
  ASSERT_NE(FullModelBytes(plane.model()), before) << "the flight changed the model";
  ByteReader in(before.data(), before.size());
  ASSERT_TRUE(model_state::ReadFullModel(plane.model(), in, false));
  ASSERT_TRUE(model_state::ReadDevices(plane.model(), in, false));
  // Both reads together must use up the buffer; bytes left over would mean that writer and reader
  // disagree about a size.
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(FullModelBytes(plane.model()), before);
  EXPECT_EQ(FirstDevice(plane.model())->position, 1234);
}

// A model read back in the middle of a flight flies on as it flew: the records hold everything
// a step hands the next (motion, forces, the control laws' and the wing's readings, engines,
// instruments), not only what a transfer re-derives.
// What the model reads of its aircraft record and writes back to it.
struct ItemPlace {
  // These fields belong to the aircraft, not to the model's records, so the test saves them itself
  // and puts them back beside the restored model.
  Coords3D world;
  Angles hdg, pitch, roll;
  SLong vel, velX, velY, velZ;
  std::array<SLong, 4> fuel;
  explicit ItemPlace(const AirStruc& a)
      : world(a.World),
        hdg(a.hdg),
        pitch(a.pitch),
        roll(a.roll),
        vel(a.vel_),
        velX(a.vel_x),
        velY(a.vel_y),
        velZ(a.vel_z),
        fuel(a.fly.fuel_content) {}
  void Put(AirStruc& a) const {
    a.World = world;
    a.hdg = hdg;
    a.pitch = pitch;
    a.roll = roll;
    a.vel_ = vel;
    a.vel_x = velX;
    a.vel_y = velY;
    a.vel_z = velZ;
    a.fly.fuel_content = fuel;
  }
};

// The same 60 steps are flown twice from one saved state and must end in identical bytes. A value
// missing from the records would send the second flight astray.
TEST(ModelStateTest, AFlightReadBackContinuesBitForBit) {
  for (ReferenceType type : {PT_Spitfire1A, PT_Bf110C4}) {
    TrialAircraft plane(type, 1500.0f, 90.0f);
    AirStruc& ac = plane.aircraft();
    Fly(plane, 120);
    const ItemPlace itemThen(ac);
    const std::vector<UByte> then = FullModelBytes(plane.model());
    Fly(plane, 60);
    const std::vector<UByte> flown = FullModelBytes(plane.model());
    ASSERT_NE(flown, then);
    const ItemPlace itemFlown(ac);

    // Moves the model away from both saved states, so that agreement later can only come from the
    // restoring.
    Fly(plane, 37);  // elsewhere
    ByteReader in(then.data(), then.size());
    ASSERT_TRUE(model_state::ReadFullModel(plane.model(), in, false));
    ASSERT_TRUE(model_state::ReadDevices(plane.model(), in, false));
    // Must come before flying on, since the model reads its place and speed from the aircraft; the
    // old state would otherwise continue from the new place.
    itemThen.Put(ac);
    Fly(plane, 60);
    EXPECT_EQ(FullModelBytes(plane.model()), flown) << type;
    EXPECT_EQ(ac.World.X, itemFlown.world.X) << type;
    EXPECT_EQ(ac.World.Y, itemFlown.world.Y) << type;
    EXPECT_EQ(ac.World.Z, itemFlown.world.Z) << type;
  }
}

TEST(ModelStateTest, ScanningAndShortReadsLeaveTheModelAlone) {
  TrialAircraft plane(PT_Hurricane1A, 1500.0f, 90.0f);
  Fly(plane, 40);
  const std::vector<UByte> saved = FullModelBytes(plane.model());
  Fly(plane, 40);
  const std::vector<UByte> now = FullModelBytes(plane.model());
  ASSERT_NE(now, saved);

  // Scanning must succeed and consume all the bytes, yet leave the model as it is now, which the
  // check above has shown to differ from the saved state.
  ByteReader scan(saved.data(), saved.size());
  EXPECT_TRUE(model_state::ReadFullModel(plane.model(), scan, true));
  EXPECT_TRUE(model_state::ReadDevices(plane.model(), scan, true));
  EXPECT_EQ(scan.Left(), 0u) << "scanning walks the same bytes";
  EXPECT_EQ(FullModelBytes(plane.model()), now);

  // The cuts are no bytes at all, one short of the 92 bytes that open the record, and one short of
  // the whole full record. Taking 12 bytes per device off the total leaves the length of that
  // record.
  for (size_t cut : {size_t{0}, size_t{91},
                     saved.size() - 12 * model_state::CountLists(plane.model()).devices - 1}) {
    ByteReader shortRead(saved.data(), cut);
    EXPECT_FALSE(model_state::ReadFullModel(plane.model(), shortRead, false)) << cut;
    EXPECT_EQ(FullModelBytes(plane.model()), now) << "nothing applied from " << cut << " bytes";
  }
}

TEST(ModelStateTest, ModelValueAndTimerRoundTrip) {
  TrialAircraft plane(PT_Bf109E4, 1000.0f, 80.0f);
  Model& m = plane.model();
  // Has its top bit set, so a sign extended on the way through the packed value would show. The
  // two flags travel in the same SLong.
  m.deathtimer = 0x8123;
  m.deathlevelled = 1;
  m.donekillprocess = 1;
  const SLong value = model_state::ModelValue(m);
  m.deathtimer = 0;
  m.deathlevelled = m.donekillprocess = 0;
  model_state::ApplyModelValue(m, value);
  EXPECT_EQ(m.deathtimer, 0x8123);
  EXPECT_EQ(m.deathlevelled, 1);
  EXPECT_EQ(m.donekillprocess, 1);

  // As an SWord 0xfedc is negative, -292, but it must come back as the same unsigned count.
  m.StepCount = 0xfedc;
  const SWord timer = model_state::ModelTimer(m);
  m.StepCount = 0;
  model_state::ApplyModelTimer(m, timer);
  EXPECT_EQ(m.StepCount, 0xfedc);
}

// The last argument says whether the rotation is kept: true leaves RotVel at 0.02, false clears
// it. The force is cleared even when the rotation is kept.
TEST(ModelStateTest, ResetAfterTransferKeepsOnlyThePlayersRotation) {
  TrialAircraft plane(PT_Spitfire1B, 1500.0f, 90.0f);
  Model& m = plane.model();
  m.RotVel = {0.01f, 0.02f, 0.03f};
  m.Force = {1.0f, 2.0f, 3.0f};
  model_state::ResetAfterTransfer(m, plane.aircraft(), true);
  EXPECT_FLOAT_EQ(m.RotVel.y, 0.02f);
  EXPECT_FLOAT_EQ(m.Force.x, 0.0f);
  m.RotVel = {0.01f, 0.02f, 0.03f};
  model_state::ResetAfterTransfer(m, plane.aircraft(), false);
  EXPECT_FLOAT_EQ(m.RotVel.y, 0.0f);
  EXPECT_GT(m.AmbDensity, 0.0f) << "the air data are derived again";
}

TEST(ModelStateTest, ReaderNeverReadsPastItsEnd) {
  const UByte bytes[3] = {1, 2, 3};
  ByteReader in(bytes, sizeof bytes);
  // The low byte comes first: 1 and 2 read as 0x0201. One byte is then left, too few for U32,
  // which gives 0, marks the reader as failed and leaves nothing to read.
  EXPECT_EQ(in.U16(), 0x0201u);
  EXPECT_EQ(in.U32(), 0u);
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Left(), 0u);
  ByteReader skip(bytes, sizeof bytes);
  // Skipping 4 of 3 bytes fails just as reading them would.
  skip.Skip(4);
  EXPECT_TRUE(skip.Failed());
}

}  // namespace
