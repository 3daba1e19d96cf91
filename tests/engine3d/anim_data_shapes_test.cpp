// Animation blocks over shapes written as files and loaded by the shape table: sizes by the
// animation type and of group shapes (cached in the header), the fixed fields a block starts
// with, groups with members made absent, shape changes and the animation deltas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "engine3d/animation_data.h"

#include "engine3d/shape_opcodes.h"
#include "shape_stream_fixture.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace anim_data_shapes {

using namespace shape_code;

// Single shapes by number and their animation types.
constexpr ShapeNum kAircraft = 10;      // type 1
constexpr ShapeNum kCockpit = 11;       // type 4
constexpr ShapeNum kMan = 12;           // type 12
constexpr ShapeNum kHidden = 13;        // type 24
constexpr ShapeNum kPlain40 = 14;       // type -40
constexpr ShapeNum kSign = 15;          // type 22, store shape 0x234
constexpr ShapeNum kOneByte = 16;       // type 0
constexpr ShapeNum kSixBytes = 17;      // type 3
constexpr ShapeNum kGun = 30;           // type 7 with a gun launcher
constexpr ShapeNum kAircraftTwin = 31;  // type 1
// Launcher entries beyond what the type's block takes.
constexpr ShapeNum kTwoGuns7 = 32;     // type 7, two guns
constexpr ShapeNum kPairedGun20 = 33;  // type 20, one paired gun
constexpr ShapeNum kThreeGuns9 = 34;   // type 9, three guns
constexpr ShapeNum kTwoGuns27 = 35;    // type 27, two guns (room for both)
constexpr ShapeNum kThreeGuns27 = 36;  // type 27, three guns
constexpr ShapeNum kBarrels7 = 37;     // type 7, one gun of three barrels
constexpr ShapeNum kTwoGuns10 = 38;    // type 10, two guns
// Groups.
constexpr ShapeNum kYard = 40;   // man, one byte, one byte
constexpr ShapeNum kEmpty = 41;  // no members
constexpr ShapeNum kBig = 42;    // three cockpit blocks: 954 bytes
constexpr ShapeNum kArmed = 43;  // one byte, the gun
constexpr ShapeNum kFive = 44;   // five one-byte members
// Groups of groups: 100 of the one below each (the big group at the bottom).
constexpr ShapeNum kNested1 = 45;
constexpr ShapeNum kNested2 = 46;
constexpr ShapeNum kNested3 = 47;

// A single shape; with guns, that many gun launcher entries, each with the barrels byte given
// (bits 0-6 further entries that follow it, bit 7 a pair).
std::vector<UByte> Single(SWord animType, UWord firstWord = 0, int guns = 0, UByte barrels = 0) {
  ShapeWriter w;
  w.HeaderWord(shape_header::kFirstWord, firstWord);
  w.HeaderWord(shape_header::kAnimType, static_cast<UWord>(animType));
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  if (guns > 0) {
    const ShapeWriter::Label list = w.NewLabel();
    w.HeaderOffset(shape_header::kLauncherList, list);
    w.Bind(list);
    auto entry = [&](UByte entryBarrels) {
      w.Op(dolauncherno).U8(LT_BRIT_BOFORS).S16(0).S16(0).S16(0);
      w.U8(0).U8(0).U16(0).U8(entryBarrels).U8(0).S16(0).S16(0).S16(0);
    };
    for (int g = 0; g < guns; ++g) {
      entry(barrels);
      for (int b = 0; b < (barrels & 0x7f); ++b) entry(0);
    }
    w.Op(doretno);
  }
  return w.Finish();
}

std::vector<UByte> Group(const std::vector<ShapeNum>& members) {
  ShapeWriter w;
  w.HeaderByte(shape_header::kKind, 3 << 5);
  ShapeStreamTest::StartDrawing(w);
  SLong x = 0;
  for (ShapeNum m : members) {
    w.Op(dogroupno).U8(0x80).U16(m).S32(x).S16(0).S32(0).U16(0).U16(0);
    w.U8(0).U8(0).U8(0).S32(0).S32(0x7fffffff);
    x += 1000;
  }
  w.Op(doretno);
  return w.Finish();
}

class AnimDataShapesTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    Install({{kAircraft, Single(1)},
             {kCockpit, Single(4)},
             {kMan, Single(12)},
             {kHidden, Single(24)},
             {kPlain40, Single(-40)},
             {kSign, Single(22, 0x7234)},
             {kOneByte, Single(0)},
             {kSixBytes, Single(3)},
             {kGun, Single(7, 0, true)},
             {kAircraftTwin, Single(1)},
             {kTwoGuns7, Single(7, 0, 2)},
             {kPairedGun20, Single(20, 0, 1, 0x80)},
             {kThreeGuns9, Single(9, 0, 3)},
             {kTwoGuns27, Single(27, 0, 2)},
             {kThreeGuns27, Single(27, 0, 3)},
             {kBarrels7, Single(7, 0, 1, 2)},
             {kTwoGuns10, Single(10, 0, 2)},
             {kYard, Group({kMan, kOneByte, kOneByte})},
             {kEmpty, Group({})},
             {kBig, Group({kCockpit, kCockpit, kCockpit})},
             {kArmed, Group({kOneByte, kGun})},
             {kFive, Group({kOneByte, kOneByte, kOneByte, kOneByte, kOneByte})},
             {kNested1, Group(std::vector<ShapeNum>(100, kBig))},
             {kNested2, Group(std::vector<ShapeNum>(100, kNested1))},
             {kNested3, Group(std::vector<ShapeNum>(100, kNested2))}});
  }
  void TearDown() override {
    for (item* it : made_) it->ReleaseAnim();
    Persons2::PlayerSeenAC = nullptr;
    SetNetHooks(NetHooks{});
    ShapeStreamTest::TearDown();
  }

  // An item of the shape with its block, as the loader makes it.
  template <typename T = item>
  T& Make(ShapeNum shape) {
    auto owned = std::make_shared<T>();
    T* it = owned.get();
    owned_.push_back(owned);
    it->shape = shape;
    animation_data::AllocAnimData(it);
    made_.push_back(it);
    return *it;
  }

  static UWord HeaderWord(ShapeNum shape, int at) {
    return ShapeWord(Shape_Table.Get(shape).header, at);
  }

  std::vector<item*> made_;
  // Shared, so that each is deleted as what it was made.
  std::vector<std::shared_ptr<item>> owned_;
};

TEST_F(AnimDataShapesTest, SizesFollowTheAnimationTypeAndAGroupsMembers) {
  struct Case {
    ShapeNum shape;
    SLong bytes;
  };
  const Case cases[] = {
      {kAircraft, 159}, {kCockpit, 317},  {kMan, 28},  {kHidden, 8}, {kPlain40, 40},
      {kSign, 6},       {kOneByte, 1},    {kGun, 21},  {kEmpty, 2},  {kYard, 28 + 1 + 2 + 2},
      {kBig, 3 * 318},  {kArmed, 2 + 22}, {kFive, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(animation_data::ShapeAnimSize(c.shape), c.bytes) << c.shape;
  }
  bool matches = false;
  EXPECT_EQ(animation_data::AnimTypeSize(kMan, 12, matches), 28);
  EXPECT_TRUE(matches);
  EXPECT_EQ(animation_data::AnimTypeSize(kMan, 1, matches), 28);
  EXPECT_FALSE(matches);
}

TEST(AnimTypeSizeTest, EveryAnimationTypeHasItsRecordSize) {
  // Bytes by animation type 0-27; every type past them (and 16 and 23) takes 3.
  const SLong bytes[] = {1, 159, 31, 6,  317, 7, 10, 21, 3, 41, 21, 21, 28, 1,
                         8, 9,   3,  33, 12,  2, 37, 10, 6, 3,  8,  1,  1,  41};
  for (SWord type = 0; type < 28; ++type) {
    EXPECT_EQ(animation_data::AnimTypeSize(type), bytes[type]) << type;
  }
  for (SWord type : {SWord{28}, SWord{100}, SWord{0x7fff}}) {
    EXPECT_EQ(animation_data::AnimTypeSize(type), 3) << type;
  }
  // A negative type -n: n bytes with no fixed fields.
  for (SWord type : {SWord{-1}, SWord{-40}, SWord{-32768}}) {
    EXPECT_EQ(animation_data::AnimTypeSize(type), -static_cast<SLong>(type)) << type;
  }
}

TEST_F(AnimDataShapesTest, AGroupsSizeIsCachedInItsHeaderWithTheLauncherMarker) {
  EXPECT_EQ(static_cast<SWord>(HeaderWord(kYard, shape_header::kAnimType)), 0);
  EXPECT_EQ(animation_data::ShapeAnimSize(kYard), 33);
  EXPECT_EQ(HeaderWord(kYard, shape_header::kAnimType), 33);
  EXPECT_EQ(HeaderWord(kYard, shape_header::kLauncherList), 0);
  // A member with launchers: the group's launcher list marks the end of its member list.
  EXPECT_EQ(animation_data::ShapeAnimSize(kArmed), 24);
  EXPECT_EQ(HeaderWord(kArmed, shape_header::kLauncherList),
            DrawStreamOffset(Shape_Table.Get(kArmed).header) + 2 * 29);
  // Without members the size is 2, and it is cached as well.
  EXPECT_EQ(animation_data::ShapeAnimSize(kEmpty), 2);
  EXPECT_EQ(HeaderWord(kEmpty, shape_header::kAnimType), 2);
  // The cache answers from then on, even over a member list that changed.
  UByte* header = const_cast<UByte*>(Shape_Table.Get(kYard).header);
  header[shape_header::kAnimType] = 77;
  EXPECT_EQ(animation_data::ShapeAnimSize(kYard), 77);
}

// Groups nested in groups would give blocks of billions of bytes: a group's block is at most
// 32767 bytes, and that size is cached like any other.
TEST_F(AnimDataShapesTest, NestedGroupsStopAtTheLargestBlockAndAreCached) {
  for (ShapeNum shape : {kNested3, kNested2, kNested1}) {
    SCOPED_TRACE(shape);
    EXPECT_EQ(animation_data::ShapeAnimSize(shape), 0x7fff);
    EXPECT_EQ(HeaderWord(shape, shape_header::kAnimType), 0x7fff);
  }
}

TEST_F(AnimDataShapesTest, ANewBlockHasTheFixedFieldsOfItsType) {
  item& cockpit = Make(kCockpit);
  EXPECT_EQ(aircraft_anim::Word(cockpit, 252), 492);
  EXPECT_EQ(aircraft_anim::Word(cockpit, 254), 0);
  item& sign = Make(kSign);
  EXPECT_EQ(*sign.Anim.At(1), 1);
  EXPECT_EQ(aircraft_anim::Word(sign, 4), 0x234);
  // A man: running, the sequence start word; a man that is no mobile item stands in pose 2.
  item& man = Make(kMan);
  EXPECT_EQ(*man.Anim.At(19), 1);
  EXPECT_EQ(aircraft_anim::Word(man, 26), 0xFE1F);
  EXPECT_EQ(*man.Anim.At(24), 2);
}

TEST_F(AnimDataShapesTest, AMobileMansPoseFollowsTheRandomNumberAndHisSide) {
  // Above 32700 the side picks the pose: side 01 gives 0, the other sides 1.
  for (int side : {1, 2}) {
    int standing = 0, other = 0;
    for (int i = 0; i < 200; ++i) {
      MobileItem& man = Make<MobileItem>(kMan);
      static_cast<void>(man);
      man.SetNationality(side);
      ASSERT_TRUE(animation_data::ChangeItemShape(&man, kMan));
      const UByte pose = *man.Anim.At(24);
      if (pose == 2) {
        ++standing;
      } else {
        EXPECT_EQ(pose, side == 1 ? 0 : 1);
        ++other;
      }
    }
    // About half of the 16-bit numbers are above 32700.
    EXPECT_GT(standing, 60) << side;
    EXPECT_GT(other, 60) << side;
  }
}

TEST_F(AnimDataShapesTest, OneInFourType24ItemsIsInvisible) {
  int invisible = 0;
  for (int i = 0; i < 400; ++i) {
    item& it = Make(kHidden);
    EXPECT_EQ(*it.Anim.At(0) & ~0x40, 0);
    if ((*it.Anim.At(0) & 0x40) != 0) ++invisible;
  }
  EXPECT_GT(invisible, 60);
  EXPECT_LT(invisible, 140);
}

TEST_F(AnimDataShapesTest, LauncherRecordsBeyondTheTypesRoomAreReportedAndWhatFitsIsKept) {
  struct Case {
    ShapeNum shape;
    const char* report;      // the type's own count; null: none
    const char* walkReport;  // the launcher walk's; null: none
    int records;
  };
  // Type 27 takes two guns, the others one; a gun past them is reported by the launcher walk
  // as well as by the type's own count.
  const Case cases[] = {
      {kGun, nullptr, nullptr, 1},
      {kTwoGuns7, "Agh 32", "Weapon launcher index out of range; shape 32", 1},
      {kPairedGun20, "Agh 33", nullptr, 1},
      {kBarrels7, nullptr, nullptr, 1},
      {kTwoGuns27, nullptr, nullptr, 2},
      {kThreeGuns27, "Agh 36", "Weapon launcher index out of range; shape 36", 2},
      {kThreeGuns9, "Shape 22 Num launchers 3 !=1", "Weapon launcher index out of range; shape 34",
       1},
      {kTwoGuns10, nullptr, "Weapon launcher index out of range; shape 38", 1},
  };
  for (const Case& c : cases) {
    _Error.ResetForTests();
    const item& it = Make(c.shape);
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(*it.Anim.At(0) & 7, c.records);
    // Each record is a gun standing at its full count.
    for (int n = 0; n < c.records; ++n) {
      const UByte* r = it.Anim.At(static_cast<size_t>(1 + 20 * n));
      EXPECT_EQ(r[5], LT_BRIT_BOFORS) << n;
      EXPECT_EQ(r[8] | r[9] << 8, 900) << n;
    }
    if (c.report == nullptr && c.walkReport == nullptr) {
      EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    }
    for (const char* report : {c.report, c.walkReport}) {
      if (report == nullptr) continue;
      EXPECT_TRUE(_Error.FatalFlag());
      EXPECT_NE(_Error.CollectedText().find(report), std::string::npos) << _Error.CollectedText();
    }
  }
  _Error.ResetForTests();
}

TEST_F(AnimDataShapesTest, AGroupBlockIsEachMembersRecordAndAnUnmeasuredByte) {
  item yard;
  yard.shape = kYard;
  std::vector<UByte> block(static_cast<size_t>(animation_data::ShapeAnimSize(kYard)), 0);
  animation_data::InitAnimData(&yard, block.data(), block.size(), false);
  EXPECT_EQ(block[19], 1);  // the man's running flag
  EXPECT_EQ(block[26] | (block[27] << 8), 0xFE1F);
  EXPECT_EQ(block[28], 128);
  EXPECT_EQ(block[29], 0);
  EXPECT_EQ(block[30], 128);
  EXPECT_EQ(block[32], 128);
  // Bit 0 of the kind byte: some member has a weapon launcher.
  EXPECT_EQ(Shape_Table.Get(kYard).header[shape_header::kKind] & 1, 0);
  item armed;
  armed.shape = kArmed;
  std::vector<UByte> armedBlock(static_cast<size_t>(animation_data::ShapeAnimSize(kArmed)), 0);
  animation_data::InitAnimData(&armed, armedBlock.data(), armedBlock.size(), false);
  EXPECT_EQ(Shape_Table.Get(kArmed).header[shape_header::kKind] & 1, 1);
  EXPECT_EQ(armedBlock[2] & 7, 1);                   // the gun member's one launcher record
  EXPECT_EQ(armedBlock[2 + 1 + 5], LT_BRIT_BOFORS);  // its type
  EXPECT_EQ(armedBlock[23], 128);
}

TEST_F(AnimDataShapesTest, RandomMembersOfAGroupAreAbsent) {
  struct Case {
    ULong random;
    std::vector<bool> absent;
  };
  const Case cases[] = {
      {0, {true, true, true, true, true}},
      {0xffffffff, {false, false, false, false, false}},
      {0x15, {false, true, false, true, false}},
  };
  for (const Case& c : cases) {
    item& five = Make(kFive);
    animation_data::AllocGroupAnimRandom(&five, c.random);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(*five.Anim.At(2 * i) & 0x70, c.absent[i] ? 0x70 : 0) << c.random << " " << i;
    }
  }
  // Drawn: the first of two random numbers is the high half, so the members follow the second.
  UByte state[MathLib::RND_STATE_BYTES];
  ULong first = 0;
  ULong second = 0;
  do {
    Math_Lib.StoreRndState(state);
    first = Math_Lib.Rnd();
    second = Math_Lib.Rnd();
    Math_Lib.LoadRndState(state);
    Math_Lib.Rnd();  // until the two differ in the bits of the five members
  } while ((first & 31) == (second & 31));
  Math_Lib.LoadRndState(state);
  item& drawn = Make(kFive);
  animation_data::AllocGroupAnimRandom(&drawn);
  for (size_t i = 0; i < 5; ++i) {
    const bool absent = ((second >> i) & 1) == 0;
    EXPECT_EQ(*drawn.Anim.At(2 * i) & 0x70, absent ? 0x70 : 0) << second << " " << i;
  }
  // A single shape is left alone.
  item& one = Make(kOneByte);
  *one.Anim.At(0) = 0x05;
  animation_data::AllocGroupAnimRandom(&one, 0);
  EXPECT_EQ(*one.Anim.At(0), 0x05);
}

TEST_F(AnimDataShapesTest, AShapeChangeToAnotherSizeIsRefusedAndTheBlockUntouched) {
  item& man = Make(kMan);
  for (size_t n = 0; n < man.Anim.Size(); ++n) *man.Anim.At(n) = static_cast<UByte>(n + 1);
  const std::vector<UByte> before(man.Anim.Data(), man.Anim.Data() + man.Anim.Size());
  EXPECT_FALSE(animation_data::ChangeItemShape(&man, kAircraft, 0, false));
  EXPECT_EQ(man.shape, kMan);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), man.Anim.Data()));
  // One size: cleared and initialised for the new shape.
  item& sign = Make(kSign);
  std::memset(sign.Anim.Data(), 0x55, sign.Anim.Size());
  ASSERT_TRUE(animation_data::ChangeItemShape(&sign, kSixBytes, 0, false));
  EXPECT_EQ(sign.shape, kSixBytes);
  for (size_t n = 0; n < 6; ++n) EXPECT_EQ(*sign.Anim.At(n), 0) << n;
}

struct SentChange {
  UWord uid;
  UWord shape;
};
std::vector<SentChange> g_sent;
bool g_recording = false;
bool g_playback = false;

TEST_F(AnimDataShapesTest, TheSeenAircraftWhileRecordingOnlySendsItsChange) {
  g_sent.clear();
  NetHooks net;
  net.isRecording = [] { return g_recording; };
  net.isPlayback = [] { return g_playback; };
  net.sendShapeChange = [](UWord uid, UWord shape) { g_sent.push_back({uid, shape}); };
  SetNetHooks(net);
  AirStruc& seen = Make<AirStruc>(kAircraft);
  seen.uniqueID.count = 0x123;
  Persons2::PlayerSeenAC = &seen;
  *seen.Anim.At(150) = 99;
  g_recording = true;
  EXPECT_TRUE(animation_data::ChangeItemShape(&seen, kAircraftTwin, 0, true));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].uid, 0x123);
  EXPECT_EQ(g_sent[0].shape, kAircraftTwin);
  EXPECT_EQ(seen.shape, kAircraft);
  EXPECT_EQ(*seen.Anim.At(150), 99);
  // Playing back: nothing changes and nothing is sent.
  g_recording = false;
  g_playback = true;
  EXPECT_TRUE(animation_data::ChangeItemShape(&seen, kAircraftTwin, 0, true));
  EXPECT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(seen.shape, kAircraft);
  // Without send (the change as it arrives), the shape changes.
  EXPECT_TRUE(animation_data::ChangeItemShape(&seen, kAircraftTwin, 0, false));
  EXPECT_EQ(seen.shape, kAircraftTwin);
  EXPECT_EQ(*seen.Anim.At(150), 0);
  g_playback = false;
}

TEST_F(AnimDataShapesTest, AShapeChangeByUIDGivesABlockOfTheNewSize) {
  ActivateUIDTable();
  item& man = Make(kMan);
  man.uniqueID.count = 0x200;
  ASSERT_TRUE(SetUIDEntry(&man));
  // A larger shape: the block is replaced, not written past.
  ASSERT_TRUE(animation_data::ChangeShapeByUID(0x200, kCockpit));
  EXPECT_EQ(man.shape, kCockpit);
  EXPECT_EQ(man.Anim.Size(), 317u);
  EXPECT_EQ(aircraft_anim::Word(man, 252), 492);
  // Out of range from a packet: refused.
  EXPECT_FALSE(animation_data::ChangeShapeByUID(0x200, 0));
  EXPECT_FALSE(animation_data::ChangeShapeByUID(0x200, 2047));
  EXPECT_FALSE(animation_data::ChangeShapeByUID(0x201, kMan));
  EXPECT_FALSE(animation_data::ChangeShapeByUID(0x3fff, kMan));
  EXPECT_EQ(man.shape, kCockpit);
  ClearUIDEntry(0x200);
}

TEST_F(AnimDataShapesTest, AnUnchangedBlockEncodesNoTriplesAndAChangeAtByteZeroOne) {
  std::vector<UByte> buffer;
  item& man = Make(kMan);
  EXPECT_EQ(animation_data::EncodeAnimChanges(&man, buffer), 0);
  *man.Anim.At(0) = 0x20;
  ASSERT_EQ(animation_data::EncodeAnimChanges(&man, buffer), 1);
  EXPECT_EQ(buffer, (std::vector<UByte>{0, 0, 0x20}));
  item none;
  EXPECT_EQ(animation_data::EncodeAnimChanges(&none, buffer), 0);
  EXPECT_EQ(animation_data::ApplyAnimChanges(&none, buffer.data(), buffer.size(), 1), 0);
}

// The comparison block of a mobile man draws his pose: encoding puts the random stream back, so
// that a recording machine draws what a playing one does.
TEST_F(AnimDataShapesTest, EncodingLeavesTheRandomStreamAsItWas) {
  MobileItem& man = Make<MobileItem>(kMan);
  std::vector<UByte> buffer;
  const UWord draws = Math_Lib.drawCount;
  UByte before[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  animation_data::EncodeAnimChanges(&man, buffer);
  EXPECT_EQ(Math_Lib.drawCount, draws);
  UByte after[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST_F(AnimDataShapesTest, RandomEditsDecodeIntoAnEqualBlock) {
  // The big group's block (954 bytes) is longer than the largest single record.
  for (ShapeNum shape : {kMan, kCockpit, kBig, kYard}) {
    for (int round = 0; round < 20; ++round) {
      item& sender = Make(shape);
      const size_t size = sender.Anim.Size();
      const int edits = 1 + (round * 7) % 40;
      for (int e = 0; e < edits; ++e) {
        *sender.Anim.At(static_cast<size_t>(Math_Lib.rnd(static_cast<SLong>(size)))) =
            static_cast<UByte>(Math_Lib.Rnd());
      }
      std::vector<UByte> buffer;
      const SLong count = animation_data::EncodeAnimChanges(&sender, buffer);
      EXPECT_EQ(buffer.size(), static_cast<size_t>(count) * 3);
      item& receiver = Make(shape);
      ASSERT_TRUE(animation_data::ChangeItemShape(&receiver, shape, 0, false));
      EXPECT_EQ(animation_data::ApplyAnimChanges(&receiver, buffer.data(), buffer.size(), count),
                count);
      ASSERT_EQ(receiver.Anim.Size(), size);
      EXPECT_EQ(std::memcmp(receiver.Anim.Data(), sender.Anim.Data(), size), 0)
          << shape << " round " << round;
    }
  }
}

// Another machine's changes taken whole: the receiver's own changes do not outlive them, the
// sender's shape comes first when its block is of one size, and the random stream is untouched.
TEST_F(AnimDataShapesTest, ChangesTakenFreshEndAsTheSendersBlockAndShape) {
  struct Case {
    const char* what;
    ShapeNum receiverShape;
    ShapeNum sentShape;
    ShapeNum shapeAfter;
  };
  const Case cases[] = {
      {"same shape", kAircraft, kAircraft, kAircraft},
      {"another shape of one size", kAircraftTwin, kAircraft, kAircraft},
      {"a shape of another size is not taken", kAircraft, kMan, kAircraft},
      {"shape 0 is none", kAircraft, 0, kAircraft},
      {"past the table", kAircraft, 2047, kAircraft},
  };
  for (const Case& c : cases) {
    item& sender = Make(kAircraft);
    *sender.Anim.At(3) = static_cast<UByte>(*sender.Anim.At(3) ^ 0x5A);
    *sender.Anim.At(100) = static_cast<UByte>(*sender.Anim.At(100) ^ 0x11);
    std::vector<UByte> buffer;
    const SLong count = animation_data::EncodeAnimChanges(&sender, buffer);
    ASSERT_EQ(count, 2) << c.what;
    item& receiver = Make(c.receiverShape);
    // A change this machine alone made.
    *receiver.Anim.At(50) = static_cast<UByte>(*receiver.Anim.At(50) ^ 0x77);
    UByte before[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(before);
    EXPECT_EQ(animation_data::ApplyAnimChangesFresh(&receiver, c.sentShape, buffer.data(),
                                                    buffer.size(), count),
              count)
        << c.what;
    EXPECT_EQ(receiver.shape, c.shapeAfter) << c.what;
    ASSERT_EQ(receiver.Anim.Size(), sender.Anim.Size()) << c.what;
    EXPECT_EQ(std::memcmp(receiver.Anim.Data(), sender.Anim.Data(), sender.Anim.Size()), 0)
        << c.what;
    UByte after[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << c.what;
  }
  // No triples: the block is the fresh one; an item without a block takes nothing.
  item& changed = Make(kMan);
  *changed.Anim.At(1) = static_cast<UByte>(*changed.Anim.At(1) ^ 0x0F);
  EXPECT_EQ(animation_data::ApplyAnimChangesFresh(&changed, kMan, nullptr, 0, 0), 0);
  std::vector<UByte> buffer;
  EXPECT_EQ(animation_data::EncodeAnimChanges(&changed, buffer), 0);
  item none;
  const std::vector<UByte> triple = {0, 0, 1};
  EXPECT_EQ(animation_data::ApplyAnimChangesFresh(&none, kMan, triple.data(), triple.size(), 1), 0);
}

TEST_F(AnimDataShapesTest, DecodingIsBoundedByTheBufferAndTheBlock) {
  item& man = Make(kMan);
  const std::vector<UByte> before(man.Anim.Data(), man.Anim.Data() + man.Anim.Size());
  const std::vector<UByte> triples = {2, 0, 0xAA, 3, 0, 0xBB, 30, 0, 0xCC, 0, 0, 0xDD};
  // A count of 0 changes nothing.
  EXPECT_EQ(animation_data::ApplyAnimChanges(&man, triples.data(), triples.size(), 0), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), man.Anim.Data()));
  // A count past the buffer is cut to the triples it holds (one here).
  EXPECT_EQ(animation_data::ApplyAnimChanges(&man, triples.data(), 4, 1000), 1);
  EXPECT_EQ(*man.Anim.At(2), 0xAA);
  EXPECT_EQ(*man.Anim.At(5), before[5]);
  // The third triple reaches offset 35, past the 28 bytes: the walk stops there.
  EXPECT_EQ(animation_data::ApplyAnimChanges(&man, triples.data(), triples.size(), 4), 2);
  EXPECT_EQ(*man.Anim.At(5), 0xBB);
}

}  // namespace anim_data_shapes
