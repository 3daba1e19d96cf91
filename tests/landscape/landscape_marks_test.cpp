// The landscape's ground marks: marks merge within a metre, a full table of young marks takes no
// more, the replay's mark record reads back to the same marks and a damaged one is refused
// whole, and the marks are drawn only with their detail bit.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine3d/draw3d.h"
#include "engine3d/engine3d_reset.h"
#include "landscape/landscape.h"
#include "landscape/landscape_hooks_install.h"
#include "world/aircraft_helpers.h"
#include "world/ground_marks.h"
#include "world/landscape_hooks.h"
#include "world/world_reset.h"

namespace {

// Tests share the global Ground_Marks table, so the marks are cleared and the world reset after
// each one. The landscape hooks must be installed before Add is called, because Add reaches the
// table through them.
class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world::ResetForTests();
    // AddKept relies on this tick length to get its marks past the threshold.
    SetFrameTime(4);
    LandscapeHooks hooks;
    landscape_startup::Install(hooks);
    SetLandscapeHooks(hooks);
  }
  void TearDown() override {
    LandScape::ClearMarks();
    engine3d::ResetForTests();
    world::ResetForTests();
  }
  // Through the hook the movement code calls.
  static void Add(SLong x, SLong z, SLong intensity) {
    GetLandscapeHooks().addMarkPoint(Coords3D{x, 0, z}, intensity);
  }
  // A mark the merge has kept (heavy enough to last): twice 100 at 4 cs ticks passes 125.
  static void AddKept(SLong x, SLong z) {
    Add(x, z, 100);
    Add(x, z, 100);
  }
  // Lays 32-bit words out low byte first, as the mark record stores them: 49 becomes 49, 0, 0, 0
  // and -1 becomes four 0xFF bytes. The cast to unsigned keeps the shifts free of sign bits.
  static std::vector<UByte> Bytes(const std::vector<SLong>& words) {
    std::vector<UByte> out;
    for (SLong w : words) {
      const auto u = static_cast<ULong>(w);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(u >> (8 * i)));
    }
    return out;
  }
};

TEST_F(MarksTest, MarksWithinAMetreMergeAndFartherOnesDoNot) {
  Add(100000, 100000, 10);
  Add(100000 + 99, 100000, 10);
  EXPECT_EQ(Ground_Marks.InUse(), 1);
  // A light mark moves to the middle.
  int slot = -1;
  // A negative intensity means a free slot, so this finds the one mark without assuming which slot
  // it took.
  for (int i = 0; i < LandScape::kMarkSlots; ++i)
    if (Ground_Marks.At(i).intensity >= 0) slot = i;
  ASSERT_GE(slot, 0);
  // The middle of 100000 and 100099 is 100049.5, and the half is dropped.
  EXPECT_EQ(Ground_Marks.At(slot).point.X, 100049);
  EXPECT_EQ(Ground_Marks.At(slot).intensity, 20);
  // Distance counts from the moved mark at 100049, not from where it was first added.
  Add(100049 + 101, 100000, 10);
  EXPECT_EQ(Ground_Marks.InUse(), 2);
  // Diagonally: 70 and 70 is 99 apart, 72 and 72 is 101.8.
  Add(500000, 500000, 10);
  Add(500070, 500070, 10);
  EXPECT_EQ(Ground_Marks.InUse(), 3);
  // The merge before this moved the mark to 500035, so the offsets start there: 2 x 72 x 72 =
  // 10368, just over 100 squared.
  Add(500035 + 72, 500035 + 72, 10);
  EXPECT_EQ(Ground_Marks.InUse(), 4);
}

TEST_F(MarksTest, TheIntensityComesBackToTheCaller) {
  SLong intensity = 100;
  // The intensity is passed by reference and returns the mark's total: 100 for a new mark, then
  // 200 once the second, 10 units away, has merged into it.
  LandScape::AddMarkPoint(Coords3D{0, 0, 0}, intensity);
  EXPECT_EQ(intensity, 100);
  intensity = 100;
  LandScape::AddMarkPoint(Coords3D{10, 0, 0}, intensity);
  EXPECT_EQ(intensity, 200);
}

TEST_F(MarksTest, AFullTableOfYoungMarksTakesNoMore) {
  // Steps of 1000 are far beyond the merge distance of 100, so each pass fills a slot of its own.
  for (int i = 0; i < LandScape::kMarkSlots; ++i) AddKept(i * 1000, 0);
  ASSERT_EQ(Ground_Marks.InUse(), LandScape::kMarkSlots);
  Ground_Marks.Age(600);
  Add(900000, 900000, 50);
  EXPECT_EQ(Ground_Marks.InUse(), LandScape::kMarkSlots);
  for (int i = 0; i < LandScape::kMarkSlots; ++i) EXPECT_NE(Ground_Marks.At(i).point.X, 900000);
  // One step older than 600: the oldest gives its slot to the new mark.
  Ground_Marks.Age(1);
  Add(900000, 900000, 50);
  int found = 0;
  for (int i = 0; i < LandScape::kMarkSlots; ++i) found += Ground_Marks.At(i).point.X == 900000;
  EXPECT_EQ(found, 1);
}

TEST_F(MarksTest, SavedMarksLoadBackTheSame) {
  AddKept(1000, 2000);
  AddKept(-5000, 7000);
  Add(90000, 90000, 5);  // a light mark is not kept and not saved
  Ground_Marks.Age(40);
  LandScape::MarkBuffer file;
  ASSERT_TRUE(LandScape::SaveMarks(file));
  // A four-byte count, then five words a mark: slot, age, X, Y, Z. Two kept marks give 44 bytes.
  EXPECT_EQ(file.bytes.size(), 4u + 2 * 20u);

  std::vector<GroundMark> before;
  for (int i = 0; i < LandScape::kMarkSlots; ++i) before.push_back(Ground_Marks.At(i));
  LandScape::ClearMarks();
  EXPECT_EQ(Ground_Marks.InUse(), 0);
  ASSERT_TRUE(LandScape::LoadMarks(file, false));
  EXPECT_EQ(Ground_Marks.InUse(), 2);
  for (int i = 0; i < LandScape::kMarkSlots; ++i) {
    SCOPED_TRACE(i);
    const GroundMark& m = Ground_Marks.At(i);
    // Marks return to the slots they were saved from, so the comparison goes slot by slot; a slot
    // without a kept mark must be free after loading.
    if (before[static_cast<size_t>(i)].kept == 0) {
      EXPECT_LT(m.intensity, 0);
      continue;
    }
    EXPECT_EQ(m.point.X, before[static_cast<size_t>(i)].point.X);
    EXPECT_EQ(m.point.Y, before[static_cast<size_t>(i)].point.Y);
    EXPECT_EQ(m.point.Z, before[static_cast<size_t>(i)].point.Z);
    EXPECT_EQ(m.age, 40);
    // The record carries no intensity, so a loaded mark gets this fixed value and counts as kept.
    EXPECT_EQ(m.intensity, 0x4000);
    EXPECT_EQ(m.kept, 1);
  }
  // Written again, the same record.
  LandScape::MarkBuffer again;
  ASSERT_TRUE(LandScape::SaveMarks(again));
  EXPECT_EQ(again.bytes, file.bytes);
}

TEST_F(MarksTest, SkippingReadsTheRecordAndKeepsTheMarks) {
  AddKept(1000, 2000);
  LandScape::MarkBuffer file;
  ASSERT_TRUE(LandScape::SaveMarks(file));
  LandScape::ClearMarks();
  file.bytes.push_back(0xAB);  // what follows in the replay
  ASSERT_TRUE(LandScape::LoadMarks(file, true));
  EXPECT_EQ(Ground_Marks.InUse(), 0);
  // Count and one record take 4 + 20 bytes; the cursor stops before the extra byte, so the replay
  // can read on from there.
  EXPECT_EQ(file.cursor, 24u);
}

// A stream with a fixed number of bytes left. A write that does not fit is refused whole and uses
// up no room.
class FailingStream : public LandScape::MarkStream {
 public:
  explicit FailingStream(size_t room) : room_(room) {}
  bool Write(const void*, size_t size) override {
    if (size > room_) return false;
    room_ -= size;
    return true;
  }
  bool Read(void*, size_t) override { return false; }

 private:
  size_t room_;
};

TEST_F(MarksTest, AFailedWriteIsReported) {
  AddKept(1000, 2000);
  AddKept(9000, 2000);
  // Two marks need 44 bytes: 0 has no room for the count, 4 holds the count alone, and 24 holds
  // the count and one record.
  for (size_t room : {size_t{0}, size_t{4}, size_t{24}}) {
    FailingStream file(room);
    EXPECT_FALSE(LandScape::SaveMarks(file)) << room;
  }
  FailingStream enough(44);
  EXPECT_TRUE(LandScape::SaveMarks(enough));
}

// The words are turned into bytes first and then cut, so a record can end in the middle of a word:
// {1} with a cut of 2 leaves half a count.
struct BadRecord {
  const char* name;
  std::vector<SLong> words;
  size_t cut;  // bytes dropped from the end
};

void PrintTo(const BadRecord& c, std::ostream* os) {
  *os << c.name;
}

class BadMarksTest : public MarksTest, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(BadMarksTest, ADamagedRecordIsRefusedAndChangesNothing) {
  AddKept(1000, 2000);
  std::vector<GroundMark> before;
  for (int i = 0; i < LandScape::kMarkSlots; ++i) before.push_back(Ground_Marks.At(i));
  LandScape::MarkBuffer file;
  file.bytes = Bytes(GetParam().words);
  file.bytes.resize(file.bytes.size() - GetParam().cut);
  // The load has to check the whole record before it touches the table. In "bad second slot" the
  // first record is valid for slot 3, and storing it before reading the second would show up in
  // the comparison below.
  EXPECT_FALSE(LandScape::LoadMarks(file, false));
  for (int i = 0; i < LandScape::kMarkSlots; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    EXPECT_EQ(m.intensity, before[static_cast<size_t>(i)].intensity) << i;
    EXPECT_EQ(m.point.X, before[static_cast<size_t>(i)].point.X) << i;
  }
}

// The limits are tested one step outside: a count of 49 or -1, a slot of 48 or -1. The full table
// test below loads the largest valid values, count 48 and slot 47.
INSTANTIATE_TEST_SUITE_P(
    Replay, BadMarksTest,
    ::testing::Values(BadRecord{"no count", {}, 0}, BadRecord{"short count", {1}, 2},
                      BadRecord{"count 49", {49}, 0}, BadRecord{"count -1", {-1}, 0},
                      BadRecord{"slot 48", {1, 48, 0, 5, 5, 5}, 0},
                      BadRecord{"slot -1", {1, -1, 0, 5, 5, 5}, 0},
                      BadRecord{"bad second slot", {2, 3, 0, 5, 5, 5, 100000, 0, 5, 5, 5}, 0},
                      BadRecord{"short record", {1, 3, 0, 5, 5, 5}, 1},
                      BadRecord{"missing record", {2, 3, 0, 5, 5, 5}, 0}),
    [](const ::testing::TestParamInfo<BadRecord>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the names must differ:
      // "count -1" becomes count__1 and "count 49" becomes count_49.
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(MarksTest, AFullTableLoadsAndEverySlotIsNamed) {
  std::vector<SLong> words{48};
  // Slots run downwards so that a mark's place must come from its slot word, not its position in
  // the record: the first record lands in slot 47 with X = 470.
  for (SLong slot = 47; slot >= 0; --slot) {
    for (SLong w : {slot, SLong{7}, slot * 10, SLong{0}, -slot}) words.push_back(w);
  }
  LandScape::MarkBuffer file;
  file.bytes = Bytes(words);
  ASSERT_TRUE(LandScape::LoadMarks(file, false));
  EXPECT_EQ(Ground_Marks.InUse(), 48);
  EXPECT_EQ(Ground_Marks.At(47).point.X, 470);
  EXPECT_EQ(Ground_Marks.At(3).point.Z, -3);
}

TEST_F(MarksTest, MarksAreDrawnOnlyWithTheirDetailBit) {
  Draw_3d.ConstructDraw3d();
  AddKept(1000, 2000);
  // A light mark is drawn as well as a kept one, hence two objects below.
  Add(50000, 2000, 10);
  Draw_3d.objectCount = 0;
  Land_Scape.DetailFlags() = LandScape::kDefaultDetailFlags & ~LandScape::kMarksDetailBit;
  LandScape::DrawMarks();
  EXPECT_EQ(Draw_3d.objectCount, 0);
  Land_Scape.DetailFlags() = LandScape::kDefaultDetailFlags;
  LandScape::DrawMarks();
  ASSERT_EQ(Draw_3d.objectCount, 2);
  for (SLong i = 0; i < 2; ++i) {
    EXPECT_EQ(Draw_3d.pool[i].shape, LandScape::kMarkShape);
    EXPECT_EQ(Draw_3d.pool[i].kind, ThreeDObject::KIND_ROTATED);
    EXPECT_EQ(Draw_3d.pool[i].it, nullptr);
  }
}

}  // namespace
