// The replay's trail block: written and read back, applied to the trail table and the trail
// holders unless skipped, and refused whole when cut short or out of its bounds.

#include "sim/transients/trail_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/engine3d_hooks.h"

namespace {

// Passes a sample trail block through its byte form and back, either comparing the fields or
// applying the block. Applying shows in two places, the slots recorded by the fake trail-table
// writer and the transients in the manager's list, so a refused read must leave both empty. The
// hooks set before each test give the table's size, and the reader judges slots, heads and point
// counts against it.
struct Written {
  SLong slot;
  TrailSlotState state;
};
// Static because the writeTrailSlot hook captures nothing and still needs a place to record. SetUp
// empties it, so a test sees just its own writes.
std::vector<Written> g_written;

class TrailStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_written.clear();
    // Starts from the hooks in force and replaces three, so the other engine services stay as they
    // were.
    Engine3dHooks engine = GetEngine3dHooks();
    engine.trailSlots = [] { return SLong{32}; };
    engine.trailPointsPerSlot = [] { return SLong{128}; };
    engine.writeTrailSlot = [](SLong slot, const TrailSlotState& s) {
      g_written.push_back({slot, s});
    };
    SetEngine3dHooks(engine);
  }

  static TrailBlock Sample() {
    TrailBlock b;
    // The states run parallel to these slots: states[1] belongs to slot 7.
    b.slots = {1, 7, 31};
    TrailSlotState s;
    // Negative and very large values, so a field read back too narrow or unsigned would show.
    s.position = {-5, 1 << 30, 123456};
    // The greatest values a table of 128 points admits: a head of 127 and a count of 128.
    s.head = 127;
    s.points = 128;
    s.age = -9;
    s.colour = 200;
    s.flags = 0x81;
    b.states = {s, s, s};
    b.states[1].head = 0;
    b.states[1].points = 3;
    TrailHolderState h;
    h.position = {100, 200, 300};
    h.slot = 7;
    h.record.length = 4000;
    h.record.flags = 3;
    h.record.count = 64;
    h.record.time = 1234;
    h.record.life = 500;
    b.holders = {h, h};
    b.holders[1].slot = 31;
    return b;
  }

  static std::vector<UByte> Bytes(const TrailBlock& b) {
    std::vector<UByte> out;
    WriteTrailBlock(b, out);
    return out;
  }
};

TEST_F(TrailStateTest, TheBlockReadsBackFieldByField) {
  const TrailBlock b = Sample();
  const std::vector<UByte> bytes = Bytes(b);
  // Four bytes of slot mask, the three slot records, a two-byte holder count, then the two holder
  // records.
  EXPECT_EQ(bytes.size(), 4 + 3 * TRAIL_SLOT_RECORD_BYTES + 2 + 2 * TRAIL_HOLDER_RECORD_BYTES);
  // Little-endian: the mask of slots 1, 7 and 31.
  EXPECT_EQ(bytes[0], 0x82);
  // Slots 1 and 7 give 2 + 128 = 0x82 in the first byte; slot 31 is the top bit of the fourth.
  EXPECT_EQ(bytes[3], 0x80);
  MemoryByteSource source(bytes.data(), bytes.size());
  TrailBlock back;
  ASSERT_TRUE(ReadTrailBlock(source, back));
  EXPECT_EQ(source.Position(), bytes.size());
  EXPECT_EQ(back.slots, b.slots);
  ASSERT_EQ(back.states.size(), 3u);
  EXPECT_EQ(back.states[0].position.Y, 1 << 30);
  EXPECT_EQ(back.states[0].position.X, -5);
  EXPECT_EQ(back.states[0].head, 127);
  EXPECT_EQ(back.states[0].points, 128);
  EXPECT_EQ(back.states[0].age, -9);
  EXPECT_EQ(back.states[0].colour, 200);
  EXPECT_EQ(back.states[0].flags, 0x81);
  EXPECT_EQ(back.states[1].points, 3);
  ASSERT_EQ(back.holders.size(), 2u);
  EXPECT_EQ(back.holders[1].slot, 31);
  EXPECT_EQ(back.holders[0].record.length, 4000);
  EXPECT_EQ(back.holders[0].record.count, 64);
  EXPECT_EQ(back.holders[0].record.time, 1234);
  EXPECT_EQ(back.holders[0].record.life, 500);
  EXPECT_EQ(back.holders[0].position.Z, 300);
}

TEST_F(TrailStateTest, ReadingFillsTheTrailTableAndLaunchesTheHoldersUnlessSkipping) {
  const std::vector<UByte> bytes = Bytes(Sample());
  MemoryByteSource skipped(bytes.data(), bytes.size());
  // Skipping still reads the block to its end, so the source stands at whatever comes next, but
  // neither the table nor the manager is touched.
  EXPECT_TRUE(ReadTrailState(skipped, true));
  EXPECT_EQ(skipped.Position(), bytes.size());
  EXPECT_TRUE(g_written.empty());
  EXPECT_EQ(Transient_Manager.Head(), nullptr);

  MemoryByteSource source(bytes.data(), bytes.size());
  EXPECT_TRUE(ReadTrailState(source, false));
  ASSERT_EQ(g_written.size(), 3u);
  EXPECT_EQ(g_written[0].slot, 1);
  EXPECT_EQ(g_written[2].slot, 31);
  EXPECT_EQ(g_written[1].state.points, 3);
  EXPECT_EQ(CountTransients(Transient_Manager.Head()), 2);
  EXPECT_EQ(Transient_Manager.TrailHolderRecords(), 2);
}

TEST_F(TrailStateTest, AShortReadFailsAtEveryLengthAndAppliesNothing) {
  const std::vector<UByte> bytes = Bytes(Sample());
  // The cuts include those that fall after complete slot records, so the reader must have the
  // whole block before it applies the first part of it.
  for (size_t n = 0; n < bytes.size(); ++n) {
    MemoryByteSource source(bytes.data(), n);
    EXPECT_FALSE(ReadTrailState(source, false)) << n;
  }
  EXPECT_TRUE(g_written.empty());
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
}

TEST_F(TrailStateTest, FieldsOutsideTheTrailTableAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(TrailBlock&);
  };
  const Case cases[] = {
      {"scratch slot 0", [](TrailBlock& b) { b.slots[0] = 0; }},
      {"head past the points", [](TrailBlock& b) { b.states[0].head = 128; }},
      {"too many points", [](TrailBlock& b) { b.states[2].points = 129; }},
      {"holder of slot 0", [](TrailBlock& b) { b.holders[0].slot = 0; }},
      {"holder past the table", [](TrailBlock& b) { b.holders[1].slot = 32; }},
  };
  for (const Case& c : cases) {
    TrailBlock b = Sample();
    c.spoil(b);
    // The spoiled value passes through the writer into the bytes; the refusal has to come from the
    // read.
    const std::vector<UByte> bytes = Bytes(b);
    MemoryByteSource source(bytes.data(), bytes.size());
    EXPECT_FALSE(ReadTrailState(source, false)) << c.name;
  }
  EXPECT_TRUE(g_written.empty());
  EXPECT_EQ(Transient_Manager.Head(), nullptr);

  // A table of 8 slots refuses slot 31.
  Engine3dHooks engine = GetEngine3dHooks();
  // The same sample reads well with 32 slots, so the bound is taken from the engine's answer and
  // is not fixed.
  engine.trailSlots = [] { return SLong{8}; };
  SetEngine3dHooks(engine);
  const std::vector<UByte> bytes = Bytes(Sample());
  MemoryByteSource source(bytes.data(), bytes.size());
  EXPECT_FALSE(ReadTrailState(source, false));
}

TEST_F(TrailStateTest, AtMost256HoldersAreRead) {
  TrailBlock b;
  TrailHolderState h;
  h.slot = 3;
  h.record.life = 100;
  // With no slots the mask is zero and no slot records follow, so the holder count stands at bytes
  // 4 and 5.
  b.holders.assign(256, h);
  std::vector<UByte> bytes = Bytes(b);
  MemoryByteSource ok(bytes.data(), bytes.size());
  TrailBlock back;
  EXPECT_TRUE(ReadTrailBlock(ok, back));
  EXPECT_EQ(back.holders.size(), 256u);
  // A count of 257 is refused before any record is read, whatever follows.
  bytes[4] = 1;
  // 256 is stored as 0, 1; setting both bytes to 1 makes 0x0101 = 257.
  bytes[5] = 1;
  // Room for one more record, so the refusal cannot come from running out of bytes.
  bytes.resize(bytes.size() + TRAIL_HOLDER_RECORD_BYTES, 0);
  MemoryByteSource bad(bytes.data(), bytes.size());
  EXPECT_FALSE(ReadTrailBlock(bad, back));
}

}  // namespace
