// The replay file's records: header and block round trips, the bounds on damaged input, the
// frame counts of finished blocks, the player-class steps and the replacing writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/replay.h"
#include "net/replay_file.h"
#include "replay_fake_world.h"
#include "support/temp_folder.h"

namespace {

using replay::BlockData;
using replay::ByteIn;
using replay::ByteOut;

// Builds a header whose campaign part depends on the mode. Modes 4 and 5 carry a campaign state of
// free length, here five bytes, while other modes carry a record of exactly CAMPAIGN_RECORD_BYTES.
// The round trip test runs one mode of each kind.
replay::SessionHeader SampleHeader(SLong mode) {
  replay::SessionHeader h;
  h.gameMode = mode;
  if (mode == 4 || mode == 5) {
    h.campaignState = {9, 8, 7, 6, 5};
  } else {
    h.campaignState.assign(replay::CAMPAIGN_RECORD_BYTES, 0);
    h.campaignState[12] = 0x40;
  }
  for (size_t i = 0; i < h.random.size(); ++i) h.random[i] = static_cast<UByte>(i * 3);
  h.squadron = 71;
  h.position = 2;
  h.globals.assign(replay::VARIABLE_SLOTS, 0);
  h.globals[1] = 1234;
  // Slot 206 is the last of the table and the value is negative, so the round trip covers both the
  // final bit of the variable list and the sign.
  h.globals[206] = -5;
  replay::BattlefieldBlock b;
  b.id = 17;
  b.band = 3;
  b.variables.assign(replay::VARIABLE_SLOTS, 0);
  b.variables[8] = 99;
  h.battlefields.push_back(b);
  b.band = replay::LAST_BATTLEFIELD_BAND;
  h.battlefields.push_back(b);
  return h;
}

// A block with something in nearly every part, so that a part read at the wrong width or in the
// wrong order upsets those after it. The damage cases write at offsets into its bytes, so a change
// here can move their targets.
BlockData SampleBlock() {
  BlockData b;
  // 0 and 127 are the lowest and highest index a known aircraft may have; the damage case with 128
  // steps just past them.
  b.knownAircraft = {{0, 257}, {127, 4000}};
  b.clock = 3600000;
  b.weather = 2;
  for (size_t i = 0; i < b.random.size(); ++i) b.random[i] = static_cast<UByte>(255 - i);
  // 0x40000 does not fit in 16 bits, so a preference cut to a word would show in the second write.
  b.prefs = {1, 0x40000, 3, 4, 5};
  b.damageHeader = 2;
  // The second entry has no damage bytes: an empty list must come back as an entry, not vanish.
  b.damage = {{12, {1, 2, 3}}, {40, {}}};
  // The count must equal the type count given to ReadBlock, which is why the tests here pass 3
  // with this block.
  b.typeCounters.resize(3);
  b.typeCounters[1][8] = 7;
  b.totalExpanded = 4;
  b.extraCounter = 1;
  b.animation[0] = {{300, {{143, 0x12}, {145, 85}}}};
  b.animation[2] = {{4608, {}}};
  b.liveList = {300, 301};
  replay::TransientRecord t;
  t.shape = 55;
  t.x = -100;
  t.flags = 0x81;
  t.trail.assign(2 * replay::TRANSIENT_TRAIL_POINT_BYTES, 0x5A);
  b.transients = {t};
  b.playerClass = 2;
  // The damage case for the 3D section's length writes 80 bytes before countsOffset. That distance
  // holds only while this section has four bytes and the land section is empty.
  b.section3d = {1, 0, 0, 0};
  b.sectionLand = {};
  b.trailHistory[4] = {1, 2, 3};
  // Count, first and last: ten frames, numbered 0 to 9. The bytes for them are not part of what
  // WriteBlock puts out, so a reader needs WithFrames(bytes, 10) behind the block.
  b.counts = {10, 0, 9};
  return b;
}

// Appends zeroed frames to a copy of the written block. ReadBlock refuses a block whose counted
// frames are not all there, so the number given here has to cover the block's count.
std::vector<UByte> WithFrames(std::vector<UByte> bytes, size_t frames) {
  bytes.resize(bytes.size() + frames * replay::FRAME_BYTES, 0);
  return bytes;
}

// The first four bytes alone decide: good.dat is accepted although no real header follows. A file
// shorter than the magic and a file that does not exist both give false.
TEST(ReplayFile, IsReplayFileNeedsTheSessionMagic) {
  testsupport::TempFolder dir;
  dir.Write("good.dat", "SBEG....");
  dir.Write("bad.dat", "SBEX....");
  dir.Write("short.dat", "SBE");
  EXPECT_TRUE(replay::IsReplayFile(dir.File("good.dat")));
  EXPECT_FALSE(replay::IsReplayFile(dir.File("bad.dat")));
  EXPECT_FALSE(replay::IsReplayFile(dir.File("short.dat")));
  EXPECT_FALSE(replay::IsReplayFile(dir.File("missing.dat")));
}

TEST(ReplayFile, SessionHeaderWritesReadsAndWritesAlike) {
  for (SLong mode : {2, 4}) {
    const replay::SessionHeader h = SampleHeader(mode);
    ByteOut out;
    ASSERT_TRUE(replay::WriteSessionHeader(h, out));
    // The trailer goes right behind the header; one ReadSessionHeader call takes in both, which is
    // why nothing may be left over below.
    replay::WriteSessionTrailer(h, out);
    ByteIn in(out.bytes.data(), out.Size());
    replay::SessionHeader back;
    ASSERT_TRUE(replay::ReadSessionHeader(in, back)) << mode;
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(back.globals[1], 1234);
    EXPECT_EQ(back.globals[206], -5);
    EXPECT_EQ(back.battlefields.size(), 2u);
    EXPECT_EQ(back.campaignState, h.campaignState);
    // Writing the read header again and comparing the bytes covers the fields that are not
    // compared one by one above.
    ByteOut again;
    ASSERT_TRUE(replay::WriteSessionHeader(back, again));
    replay::WriteSessionTrailer(back, again);
    EXPECT_EQ(again.bytes, out.bytes) << mode;
  }
}

TEST(ReplayFile, BlockWritesReadsAndWritesAlike) {
  BlockData block = SampleBlock();
  replay::NoItemSections items;
  ByteOut out;
  replay::WriteBlock(block, items, out);
  const std::vector<UByte> file = WithFrames(out.bytes, 10);
  ByteIn in(file.data(), file.size());
  BlockData back;
  ASSERT_TRUE(replay::ReadBlock(in, back, items, 3, false));
  // ReadBlock stops in front of the frames, not behind them. The position and framesOffset both
  // equal the written size, and a caller walking the file has to skip the frames itself.
  EXPECT_EQ(in.Position(), out.Size());
  EXPECT_EQ(back.framesOffset, out.Size());
  EXPECT_EQ(back.knownAircraft, block.knownAircraft);
  EXPECT_EQ(back.damage, block.damage);
  EXPECT_EQ(back.animation, block.animation);
  EXPECT_EQ(back.transients, block.transients);
  EXPECT_EQ(back.trailHistory, block.trailHistory);
  EXPECT_EQ(back.counts, block.counts);
  ByteOut again;
  replay::WriteBlock(back, items, again);
  EXPECT_EQ(again.bytes, out.bytes);
}

TEST(ReplayFile, BlockWithoutWeatherPartReads) {
  BlockData block = SampleBlock();
  // WriteBlock leaves the weather part out, and the reader must tell from the next bytes whether
  // it is there. Getting the random state and the clock back whole shows that it took nothing from
  // them while looking.
  block.hasWeather = false;
  // A random state starting with the weather tag's value would be taken for the tag.
  block.random[0] = 1;
  replay::NoItemSections items;
  ByteOut out;
  replay::WriteBlock(block, items, out);
  const std::vector<UByte> file = WithFrames(out.bytes, 10);
  ByteIn in(file.data(), file.size());
  BlockData back;
  ASSERT_TRUE(replay::ReadBlock(in, back, items, 3, false));
  EXPECT_FALSE(back.hasWeather);
  EXPECT_EQ(back.random, block.random);
  EXPECT_EQ(back.clock, block.clock);
}

TEST(ReplayFile, EveryTruncationOfABlockFailsWithoutMoving) {
  BlockData block = SampleBlock();
  // With no frames counted, nothing has to follow the block, so the cut alone is the reason for
  // each failure. Every length from 0 to one byte short is tried, and a failed read must leave the
  // reader at the start.
  block.counts = {};
  replay::NoItemSections items;
  ByteOut out;
  replay::WriteBlock(block, items, out);
  for (size_t n = 0; n < out.Size(); ++n) {
    ByteIn in(out.bytes.data(), n);
    BlockData back;
    EXPECT_FALSE(replay::ReadBlock(in, back, items, 3, false)) << n;
    EXPECT_EQ(in.Position(), 0u) << n;
  }
}

// A damaged field of an otherwise good block, and why it must fail.
struct BlockDamage {
  const char* name;
  // Runs after WriteBlock, so the block's countsOffset and itemsEnd already tell where those parts
  // lie in the bytes.
  void (*change)(BlockData& block, std::vector<UByte>& bytes);
  // The type count handed to ReadBlock. The sample has three counters, so 3 fits and 4 makes the
  // unchanged bytes fail.
  SLong typeCount;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes, so it must stay in the namespace of BlockDamage.
void PrintTo(const BlockDamage& d, std::ostream* os) {
  *os << d.name;
}

class ReplayBlockDamage : public ::testing::TestWithParam<BlockDamage> {};

TEST_P(ReplayBlockDamage, Fails) {
  BlockData block = SampleBlock();
  replay::NoItemSections items;
  ByteOut out;
  replay::WriteBlock(block, items, out);
  // The ten frames the block counts are supplied, so the bytes would read well without the change
  // made next.
  std::vector<UByte> file = WithFrames(out.bytes, 10);
  GetParam().change(block, file);
  ByteIn in(file.data(), file.size());
  BlockData back;
  EXPECT_FALSE(replay::ReadBlock(in, back, items, GetParam().typeCount, false));
  EXPECT_EQ(in.Position(), 0u);
}

// Stores the low byte first, as the file has it: 513 becomes 01 02. Both bytes must already exist,
// since nothing is appended.
void PutU16(std::vector<UByte>& b, size_t at, UWord v) {
  b[at] = static_cast<UByte>(v & 0xff);
  b[at + 1] = static_cast<UByte>(v >> 8);
}

// Low byte first again: 0x40000000 becomes 00 00 00 40. The cast to unsigned keeps the sign bit
// out of the shift.
void PutS32(std::vector<UByte>& b, size_t at, SLong v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<UByte>((static_cast<ULong>(v) >> (8 * i)));
}

// Each case spoils one thing in a good block. From countsOffset on stand the count, the first and
// the last frame as two bytes each, at 0, 2 and 4, then the block length as four bytes at 6; the
// end magic is the four bytes just before.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ReplayBlockDamage,
    ::testing::Values(BlockDamage{"bad magic",
                                  [](BlockData&, std::vector<UByte>& b) { b[0] = 'X'; }, 3},
                      BlockDamage{"known aircraft index 128",
                                  [](BlockData&, std::vector<UByte>& b) { PutS32(b, 4, 128); }, 3},
                      BlockDamage{"type counters of another type count",
                                  [](BlockData&, std::vector<UByte>&) {}, 4},
                      BlockDamage{"frame count 513",
                                  [](BlockData& d, std::vector<UByte>& b) {
                                    PutU16(b, d.countsOffset, 513);
                                  },
                                  3},
                      BlockDamage{"first after last",
                                  [](BlockData& d, std::vector<UByte>& b) {
                                    // First 5 and last 4 both lie within the ten frames, so only
                                    // their order is wrong.
                                    PutU16(b, d.countsOffset + 2, 5);
                                    PutU16(b, d.countsOffset + 4, 4);
                                  },
                                  3},
                      BlockDamage{"last past count",
                                  [](BlockData& d, std::vector<UByte>& b) {
                                    // Frames count from 0, so with ten of them the last may be 9
                                    // at most; 10 is one too far.
                                    PutU16(b, d.countsOffset + 4, 10);
                                  },
                                  3},
                      BlockDamage{"frames missing",
                                  [](BlockData&, std::vector<UByte>& b) { b.pop_back(); }, 3},
                      BlockDamage{"block length wrong",
                                  [](BlockData& d, std::vector<UByte>& b) {
                                    PutS32(b, d.countsOffset + 6, 7);
                                  },
                                  3},
                      BlockDamage{
                          "end magic",
                          [](BlockData& d, std::vector<UByte>& b) { b[d.countsOffset - 1] = 'X'; },
                          3},
                      BlockDamage{"3D section longer than the file",
                                  [](BlockData& d, std::vector<UByte>& b) {
                                    // The 3D section's length stands 4 + 4 + 60 + 4 + 4 bytes
                                    // before "HEND".
                                    PutS32(b, d.countsOffset - 4 - 60 - 4 - 0 - 4 - 4 - 4,
                                           0x7fffffff);
                                  },
                                  3},
                      BlockDamage{"animation count past the file",
                                  [](BlockData& d, std::vector<UByte>& b) {
                                    PutS32(b, d.itemsEnd + 2, 0x40000000);
                                  },
                                  3}));

// Each group byte marks eight slots, and the last group has room for one more than the table
// holds. Its top bit stands for slot 207, while the table ends at 206; accepting it would store a
// value past the end.
TEST(ReplayFile, VariableListRefusesBitsPastTheTable) {
  ByteOut out;
  for (SLong g = 0; g < replay::VARIABLE_GROUPS - 1; ++g) out.U8(0);
  out.U8(0x80);  // slot 207
  // The marked slot gets its value, so the list is not refused merely for being short.
  out.S32(1);
  ByteIn in(out.bytes.data(), out.Size());
  std::vector<SLong> values;
  EXPECT_FALSE(replay::ReadVariableList(in, values));
}

// In mode 4 the campaign state's length comes from the file. One byte over MAX_CAMPAIGN_STATE must
// be refused, with the reader back at the start.
TEST(ReplayFile, CampaignStateIsBounded) {
  ByteOut out;
  out.Tag("SBEG");
  out.S32(4);
  out.S32(static_cast<SLong>(replay::MAX_CAMPAIGN_STATE + 1));
  out.bytes.resize(out.Size() + 64, 0);
  ByteIn in(out.bytes.data(), out.Size());
  replay::SessionHeader h;
  EXPECT_FALSE(replay::ReadSessionHeader(in, h));
  EXPECT_EQ(in.Position(), 0u);
}

// Recording through the replay object with the fake world.
class ReplayRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    r.SetWorld(&world);
    r.SetFolders(dir.path(), dir.path());
  }
  // Takes the path of a real recording: the request is acted on in AfterFrame, which opens the
  // recording, then each frame is a ReplayFrame followed by an AfterFrame. A failed ASSERT leaves
  // only this helper, and the calling test runs on.
  void Record(SLong frames) {
    r.startRequest = true;
    ASSERT_TRUE(r.AfterFrame());
    ASSERT_TRUE(r.recording);
    for (SLong i = 0; i < frames; ++i) {
      ASSERT_TRUE(r.ReplayFrame());
      ASSERT_TRUE(r.AfterFrame());
    }
    r.StopRecording(true);
  }
  // The frame counts of every block of the recording, in order.
  std::vector<replay::FrameCounts> Counts() {
    const std::string bytes = dir.Read("replay.dat");
    ByteIn in(reinterpret_cast<const UByte*>(bytes.data()), bytes.size());
    replay::SessionHeader h;
    EXPECT_TRUE(replay::ReadSessionHeader(in, h));
    std::vector<replay::FrameCounts> out;
    // The fake world captures no type counters, so the blocks are read with a type count of 0.
    replay::NoItemSections items;
    while (in.Left() > 0) {
      BlockData b;
      // A failed read does not move the reader, so without the break this loop would never end.
      if (!replay::ReadBlock(in, b, items, 0, false)) {
        ADD_FAILURE() << "block " << out.size();
        break;
      }
      out.push_back(b.counts);
      // ReadBlock leaves the reader at the first frame; skipping the counted frames brings it to
      // the next block or the end of the file.
      in.Skip(b.counts.count * replay::FRAME_BYTES);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the replay goes before the world and the folder it
  // was given.
  testsupport::TempFolder dir;
  ReplayFakeWorld world;
  Replay r;
};

TEST_F(ReplayRecording, StopAfterTenFramesFinishesTheBlock) {
  Record(10);
  const auto counts = Counts();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], (replay::FrameCounts{10, 0, 9}));
}

// A block holds at most 512 frames. The 513th goes into a new block, whose own numbering starts at
// 0 again, giving {1, 0, 0}.
TEST_F(ReplayRecording, Frame513OpensTheSecondBlock) {
  Record(513);
  const auto counts = Counts();
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], (replay::FrameCounts{512, 0, 511}));
  EXPECT_EQ(counts[1], (replay::FrameCounts{1, 0, 0}));
}

TEST_F(ReplayRecording, ResetTruncatesAndWritesANewHeader) {
  Record(5);
  // A start with no frame after it still appends a block, so the file then holds two under one
  // header.
  r.startRequest = true;
  ASSERT_TRUE(r.AfterFrame());
  r.StopRecording(true);
  EXPECT_EQ(Counts().size(), 2u);  // appended to the same session
  // The next start empties the file: only the block of three frames is left, with neither of the
  // two earlier ones.
  r.ResetRecorder();
  EXPECT_TRUE(r.newRecording);
  Record(3);
  const auto counts = Counts();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], (replay::FrameCounts{3, 0, 2}));
}

TEST_F(ReplayRecording, EmptiedFileGetsItsHeaderAgain) {
  Record(5);
  // The next session's load opens the log as a new file: the header goes in again.
  r.newFile = true;
  // The log must be open before the header goes in, and the header must stand before the first
  // block. The old five frames are gone afterwards, leaving one block of one frame.
  ASSERT_TRUE(r.OpenRecordLog());
  ASSERT_TRUE(r.WriteSessionHeader());
  ASSERT_TRUE(r.WriteBlock());
  r.recording = true;
  ASSERT_TRUE(r.ReplayFrame());
  ASSERT_TRUE(r.AfterFrame());
  r.StopRecording(true);
  EXPECT_TRUE(replay::IsReplayFile(dir.File("replay.dat")));
  const auto counts = Counts();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], (replay::FrameCounts{1, 0, 0}));
}

// In mode 4 the header takes its campaign state from dreplay.dat. Without that file the start
// fails and recording stays off; once it exists, the same request succeeds.
TEST_F(ReplayRecording, CampaignHeaderNeedsTheSavedCampaign) {
  struct CampaignWorld : ReplayFakeWorld {
    SLong GameMode() override { return 4; }
  } campaign;
  r.SetWorld(&campaign);
  r.startRequest = true;
  EXPECT_FALSE(r.AfterFrame());
  EXPECT_FALSE(r.recording);
  dir.Write("dreplay.dat", "saved campaign");
  r.startRequest = true;
  EXPECT_TRUE(r.AfterFrame());
  EXPECT_TRUE(r.recording);
}

// The steps fall at thirds of 400: the byte is 0 up to 133, 85 from 134, 170 from 267 and 255 from
// 400 on, where it stays. The cases sit on both sides of each step.
TEST(ReplayPlayerClass, SinkingStepsTheDamageByte) {
  const struct {
    SLong timer;
    UByte value;
  } cases[] = {{0, 0},     {133, 0},   {134, 85},  {266, 85},
               {267, 170}, {399, 170}, {400, 255}, {900, 255}};
  for (const auto& c : cases) EXPECT_EQ(replay::SinkDamageStep(c.timer), c.value) << c.timer;
}

TEST(ReplayPlayerClass, CrashRollSettledRanges) {
  const struct {
    SWord pitch, roll;
    UByte b145, b147;
    bool settled;
  } cases[] = {
      {30947, 0, 0, 0, false},                                   // pitch not past 30947
      {30948, -30948, 0, 0, true},                               // on its back
      {30948, -30947, 0, 0, false},  {30948, 100, 0, 0, false},  // upright without a broken wing
      {30948, 0, 0, 255, true},                                  // right wing gone, level
      {30948, 8191, 0, 255, false},                              // right wing gone, rolled right
      {30948, -8000, 0, 255, true},                              // right wing gone, rolled left
      {30948, 9000, 0, 255, false},   // past the wing's range: the general rule
      {30948, 0, 255, 0, true},       // left wing gone, level
      {30948, -100, 255, 0, false},   // left wing gone, rolled left a little
      {30948, -8192, 255, 0, false},  // past the wing's range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replay::RollSettled(c.pitch, c.roll, c.b145, c.b147), c.settled)
        << c.pitch << " " << c.roll << " " << int(c.b145) << " " << int(c.b147);
  }
  UByte b144 = 0, b146 = 0;
  // Rolled left past a quarter turn, -16385, with the right inner wing gone, the left outer wing
  // breaks and the right one is left alone. The second call is the mirror image.
  replay::RollBreakWings(-0x4001, 0, 255, b144, b146);
  EXPECT_EQ(b144, 255);
  EXPECT_EQ(b146, 0);
  replay::RollBreakWings(16385, 255, 0, b144, b146);
  EXPECT_EQ(b146, 255);
  // The class selects the playback's step for the wreck: 1 skids or sinks, 2 rolls over, and 3 and
  // 0 change nothing.
  EXPECT_EQ(replay::PlayerClassOf(18), 2);
  EXPECT_EQ(replay::PlayerClassOf(29), 1);
  EXPECT_EQ(replay::PlayerClassOf(10), 3);
  EXPECT_EQ(replay::PlayerClassOf(1), 0);
}

TEST(ReplayFiles, ReplacingWriteLeavesNoTemporary) {
  testsupport::TempFolder dir;
  dir.Write("dreplay.dat", "old contents that are longer");
  const UByte data[] = {1, 2, 3};
  ASSERT_TRUE(replay::WriteFileReplacing(dir.File("dreplay.dat"), data, 3));
  // The new contents are shorter than the old, so an exact match shows that no tail of the old
  // file remains.
  EXPECT_EQ(dir.Read("dreplay.dat"), std::string("\x01\x02\x03", 3));
  EXPECT_FALSE(dir.Exists("dreplay.dat.tmp"));
  // A missing folder is not created; the write reports failure.
  EXPECT_FALSE(replay::WriteFileReplacing(dir.File("no/such/folder/x.dat"), data, 3));
}

}  // namespace
