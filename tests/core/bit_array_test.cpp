// Bit arrays and the small shared helpers.

#include "core/bit_array.h"

#include <gtest/gtest.h>

#include "core/small_helpers.h"

namespace {

TEST(BitArray, SetClearAndTestReturnThePreviousBit) {
  ULong bits[4] = {};
  EXPECT_EQ(BitTestAndSet(bits, 37), 0);
  EXPECT_EQ(bits[1], 1u << 5);
  EXPECT_EQ(BitTestAndSet(bits, 37), 1);
  EXPECT_EQ(BitTest(bits, 37), 1);
  EXPECT_EQ(BitTestAndClear(bits, 37), 1);
  EXPECT_EQ(bits[1], 0u);
  EXPECT_EQ(BitTestAndClear(bits, 37), 0);  // clearing a clear bit changes nothing
  EXPECT_EQ(bits[0] | bits[1] | bits[2] | bits[3], 0u);
}

TEST(BitArray, WordBoundaries) {
  ULong bits[3] = {0x80000000u, 0x00000001u, 0};
  EXPECT_EQ(BitTest(bits, 31), 1);  // the most significant bit of word 0
  EXPECT_EQ(BitTest(bits, 32), 1);  // the least significant bit of word 1
  EXPECT_EQ(BitTest(bits, 30), 0);
  EXPECT_EQ(BitTest(bits, 33), 0);
  EXPECT_EQ(BitTestAndSet(bits, 95), 0);
  EXPECT_EQ(bits[2], 0x80000000u);
  EXPECT_EQ(BitArrayWords(96), 3);
  EXPECT_EQ(BitArrayWords(97), 4);
}

TEST(BitArray, EveryBitIsIndependent) {
  ULong bits[8] = {};
  for (int n = 0; n < 256; n += 3) BitTestAndSet(bits, n);
  for (int n = 0; n < 256; ++n) ASSERT_EQ(BitTest(bits, n), n % 3 == 0 ? 1 : 0) << n;
}

TEST(SmallHelpers, WordComparisonsAndSigns) {
  EXPECT_TRUE(UWordLess(0x10000, 1));  // only the low 16 bits count
  EXPECT_FALSE(UWordLess(1, 0x10000));
  EXPECT_TRUE(UWordGreater(0xFFFF, 0x1FFFE));
  EXPECT_TRUE(UWordLess(0x7FFF, 0x8000));  // unsigned, not signed
  EXPECT_EQ(SWordSign(0x8000), -1);
  EXPECT_EQ(SWordSign(0x17FFF), 0);
  EXPECT_EQ(SLongSign(-5), -1);
  EXPECT_EQ(SLongSign(5), 0);
  UWord out;
  SumWord(out, 0xFFFF, 2);
  EXPECT_EQ(out, 1);
}

struct TestPoint {
  SLong X, Y, Z;
};

struct TestStatus {
  UWord flags : 3;
  UWord rest : 13;
};

struct TestItem {
  TestStatus Status{};
  TestPoint World{};
};

TEST(SmallHelpers, SignedWordComparisons) {
  struct Case {
    SLong a;
    SLong b;
    bool less;
    bool greater;
  };
  const Case cases[] = {
      {1, 2, true, false},
      {2, 2, false, false},
      {-1, 1, true, false},
      {0xFFFF, 1, true, false},       // 0xFFFF is -1 as a signed word
      {0x8000, 0x7FFF, true, false},  // the most negative against the most positive
      {0x7FFF, 0x8000, false, true},
      {0x10001, 0, false, true},  // only the low 16 bits count
      {0x18000, -32767, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
    EXPECT_EQ(sword16::Less(c.a, c.b), c.less);
    EXPECT_EQ(sword16::Greater(c.a, c.b), c.greater);
  }
}

TEST(SmallHelpers, SignedWordSums) {
  struct Case {
    SWord word;
    SLong value;
    SWord sum;
    SWord difference;
  };
  const Case cases[] = {
      {100, 20, 120, 80},
      {32767, 1, -32768, 32766},   // wraps past the top
      {-32768, 1, -32767, 32767},  // and past the bottom
      {-5, -10, -15, 5},
      {0, 0x12345, 0x2345, -0x2345},  // only the low 16 bits of the value count
      {1, 2147483647, 0, 2},          // no overflow of the 32-bit sum
      {-1, -2147483647 - 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " and " << c.value);
    SWord w = c.word;
    EXPECT_EQ(sword16::Add(w, c.value), c.sum);
    EXPECT_EQ(w, c.sum);
    w = c.word;
    EXPECT_EQ(sword16::Subtract(w, c.value), c.difference);
    EXPECT_EQ(w, c.difference);
  }
}

TEST(SmallHelpers, Points) {
  TestPoint p{1, 2, 3};
  PointAdd(p, TestPoint{10, -20, 30});
  EXPECT_EQ(p.X, 11);
  EXPECT_EQ(p.Y, -18);
  EXPECT_EQ(p.Z, 33);
  TestItem it;
  it.World = {1, 2, 3};
  EXPECT_EQ(&PointSubItemPos(p, it), &p);
  EXPECT_EQ(p.X, 10);
  EXPECT_EQ(p.Y, -20);
  EXPECT_EQ(p.Z, 30);
}

TEST(SmallHelpers, StatusLowBits) {
  TestItem it;
  it.Status.rest = 0x1ABC;
  EXPECT_EQ(StatusSetBit2(it), 4);
  EXPECT_EQ(StatusSetBit1(it), 6);
  EXPECT_EQ(SyncFlagBit0(it), 7);  // bit 2 copied into bit 0
  EXPECT_EQ(StatusClearBit0(it), 6);
  EXPECT_EQ(StatusClearBit2(it), 2);
  EXPECT_EQ(SyncFlagBit0(it), 2);
  EXPECT_EQ(StatusSetBit0(it), 3);
  EXPECT_EQ(SyncFlagBit0(it), 2);  // bit 2 clear clears bit 0
  EXPECT_EQ(StatusLowBits(it), 2);
  EXPECT_EQ(it.Status.rest, 0x1ABC);  // the other bits are untouched
}

TEST(SmallHelpers, FlagBytesKeepTheSummary) {
  UByte flags[6] = {};
  flag_bytes::SetBit1(flags, 4);
  EXPECT_EQ(flags[4], 0x02);
  EXPECT_EQ(flags[2], 0x02);
  flag_bytes::SetBits23(flags, 5);
  EXPECT_EQ(flags[5], 0x0C);
  EXPECT_EQ(flags[2], 0x0E);
  flag_bytes::ClearBits23(flags, 5);
  EXPECT_EQ(flags[5], 0x00);
  EXPECT_EQ(flags[2], 0x0E);  // the summary keeps what was ever set
  flag_bytes::SetBit2(flags, 0);
  flag_bytes::SetBit0(flags, 0);
  EXPECT_EQ(flag_bytes::Get(flags, 0), 0x05);
  flag_bytes::ClearBit0(flags, 0);
  EXPECT_EQ(flag_bytes::Get(flags, 0), 0x04);
}

}  // namespace
