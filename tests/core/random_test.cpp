// The shared random-number generator: known values, the period rule, the state record and
// draws from several threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "core/math_lib.h"

namespace {

using Record = std::array<UByte, MathLib::RND_STATE_BYTES>;

Record StateOf(const MathLib& m) {
  UByte raw[MathLib::RND_STATE_BYTES];
  m.StoreRndState(raw);
  Record r;
  std::memcpy(r.data(), raw, r.size());
  return r;
}

void ExpectSameState(const MathLib& a, const MathLib& b) {
  EXPECT_EQ(StateOf(a), StateOf(b));
  EXPECT_EQ(a.drawCount, b.drawCount);
}

TEST(Random, FirstDrawFromTheInitialState) {
  MathLib m;
  EXPECT_EQ(m.Rnd(), 14403);  // 13950 + 453
  EXPECT_EQ(m.readIndex, 24);
  EXPECT_EQ(m.writeIndex, 0);
  EXPECT_EQ(m.drawCount, 1);
  EXPECT_EQ(m.GetRndStateEntry(54), 14403);
}

TEST(Random, AdvancingDrawsFollowTheLaggedRecurrence) {
  MathLib m;
  std::vector<UWord> y;
  for (int i = 0; i < 300; ++i) {
    m.drawCount = 0;  // keep every draw an advancing one
    y.push_back(m.Rnd());
  }
  for (size_t k = 55; k < y.size(); ++k) {
    ASSERT_EQ(y[k], static_cast<UWord>(y[k - 55] + y[k - 31])) << k;
  }
}

TEST(Random, OnlyTheFirst63DrawsOfAPeriodAdvance) {
  MathLib m;
  for (int i = 0; i < 63; ++i) m.Rnd();
  const Record after63 = StateOf(m);
  const UWord r = m.readIndex, w = m.writeIndex;
  for (int i = 0; i < 500; ++i) m.Rnd();
  EXPECT_EQ(StateOf(m), after63);
  EXPECT_EQ(m.readIndex, r);
  EXPECT_EQ(m.writeIndex, w);
  m.drawCount = 0;
  m.Rnd();
  EXPECT_NE(StateOf(m), after63);
}

TEST(Random, NonAdvancingDrawPicksByTheCounter) {
  MathLib m;
  // n = 64: k1 = 0, k2 = 2; read index 23 picks entry 7 (34), write index 54 entry 52 (11770).
  m.drawCount = 63;
  EXPECT_EQ(m.Rnd(), 34 + 11770);
  // Read index 40 with k1 = 31 reaches entry 55, which is always 0; write index 0 with k2 = 2
  // picks entry 2 (143).
  m.readIndex = 40;
  m.writeIndex = 0;
  m.drawCount = 94;        // n = 95 = 31 | 2 << 5
  m.SetRndState(55, 999);  // outside the table: ignored
  EXPECT_EQ(m.Rnd(), 143);
}

TEST(Random, CounterWrapsAndAdvancesAgain) {
  MathLib m;
  m.drawCount = 0xFFFF;
  const Record before = StateOf(m);
  m.Rnd();  // the counter wraps to 0, an advancing draw
  EXPECT_EQ(m.drawCount, 0);
  EXPECT_NE(StateOf(m), before);
}

TEST(Random, SyncMakesDifferentDrawCountsAgree) {
  MathLib a, b, reference;
  // Start a period from a non-initial state, identical on all three.
  for (MathLib* m : {&a, &b, &reference}) {
    for (int i = 0; i < 40; ++i) m->Rnd();
    m->drawCount = 0;
  }
  for (int i = 0; i < 10; ++i) a.Rnd();
  for (int i = 0; i < 200; ++i) b.Rnd();
  for (int i = 0; i < 63; ++i) reference.Rnd();
  a.SyncRandomDraws();
  b.SyncRandomDraws();
  reference.drawCount = 0;
  ExpectSameState(a, b);
  ExpectSameState(a, reference);
  EXPECT_EQ(a.drawCount, 0);
  // And they stay together in the next periods.
  for (int frame = 0; frame < 5; ++frame) {
    for (int i = 0; i < frame * 7; ++i) a.Rnd();
    for (int i = 0; i < 100 - frame; ++i) b.Rnd();
    a.SyncRandomDraws();
    b.SyncRandomDraws();
    ExpectSameState(a, b);
  }
}

TEST(Random, SyncPastTheTopUpOnlyResetsTheCounter) {
  MathLib m;
  for (int i = 0; i < 70; ++i) m.Rnd();
  const Record before = StateOf(m);
  m.SyncRandomDraws();
  EXPECT_EQ(StateOf(m), before);
  EXPECT_EQ(m.drawCount, 0);
}

TEST(Random, StateRecordLayoutAndRoundTrip) {
  MathLib fresh;
  const Record initial = StateOf(fresh);
  EXPECT_EQ(initial[0], 899 & 0xFF);
  EXPECT_EQ(initial[1], 899 >> 8);
  EXPECT_EQ(initial[108], 13950 & 0xFF);
  EXPECT_EQ(initial[109], 13950 >> 8);
  EXPECT_EQ(initial[110], 23);
  EXPECT_EQ(initial[111], 0);
  EXPECT_EQ(initial[112], 54);
  EXPECT_EQ(initial[113], 0);

  MathLib source, copy;
  for (int i = 0; i < 1234; ++i) source.Rnd();
  source.drawCount = 0;
  UByte raw[MathLib::RND_STATE_BYTES];
  source.StoreRndState(raw);
  ASSERT_TRUE(copy.LoadRndState(raw));
  copy.drawCount = 0;
  ExpectSameState(source, copy);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(source.Rnd(), copy.Rnd()) << i;
}

TEST(Random, StateRecordByEntries) {
  MathLib source, copy;
  for (int i = 0; i < 77; ++i) source.Rnd();
  for (int i = 0; i < MathLib::RND_TABLE_SIZE; ++i) copy.SetRndState(i, source.GetRndStateEntry(i));
  copy.readIndex = source.readIndex;
  copy.writeIndex = source.writeIndex;
  source.drawCount = copy.drawCount = 0;
  ExpectSameState(source, copy);
  EXPECT_EQ(source.GetRndStateEntry(-1), 0);
  EXPECT_EQ(source.GetRndStateEntry(55), 0);
}

TEST(Random, DamagedStateRecordIsRefused) {
  MathLib m;
  const Record before = StateOf(m);
  for (int slot : {110, 112}) {
    UByte raw[MathLib::RND_STATE_BYTES] = {};
    raw[slot] = 55;  // one past the last index
    EXPECT_FALSE(m.LoadRndState(raw));
    EXPECT_EQ(StateOf(m), before);
  }
}

TEST(Random, OutOfRangeIndicesWrittenDirectlyStayInsideTheTable) {
  MathLib m;
  m.readIndex = 4000;
  m.writeIndex = 60;
  for (int i = 0; i < 200; ++i) m.Rnd();
  EXPECT_LE(m.readIndex, 54);
  EXPECT_LE(m.writeIndex, 54);
}

TEST(Random, ScaledDraws) {
  MathLib m;
  // Make the first draw return 65535: entry 54 + entry 23 (453).
  m.SetRndState(54, static_cast<UWord>(65535 - 453));
  EXPECT_EQ(m.rnd(1000), 999);
  EXPECT_EQ(m.rnd(0), 0);
  for (int i = 0; i < 1000; ++i) {
    const SLong v = m.rnd(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}

TEST(Random, GlobalGeneratorResets) {
  Math_Lib.ResetForTests();
  EXPECT_EQ(Rnd(), 14403);
  rnd(10);
  Math_Lib.ResetForTests();
  EXPECT_EQ(Math_Lib.drawCount, 0);
  EXPECT_EQ(Math_Lib.readIndex, 23);
  EXPECT_EQ(Math_Lib.writeIndex, 54);
  EXPECT_EQ(Math_Lib.Rnd(), 14403);
  Math_Lib.ResetForTests();
}

// The order in which threads interleave cannot change the outcome: whether a draw advances
// depends only on the counter, so after K draws the table is that of K sequential draws and the
// values drawn are the same multiset.
TEST(Random, DrawsFromSeveralThreadsAreIndivisible) {
  constexpr int THREADS = 6;
  constexpr int DRAWS = 30000;
  MathLib shared;
  std::vector<std::vector<UWord>> drawn(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&shared, &out = drawn[t]] {
      out.reserve(DRAWS);
      for (int i = 0; i < DRAWS; ++i) out.push_back(shared.Rnd());
    });
  }
  for (std::thread& t : threads) t.join();

  MathLib sequential;
  std::vector<UWord> expected;
  for (int i = 0; i < THREADS * DRAWS; ++i) expected.push_back(sequential.Rnd());

  std::vector<UWord> all;
  for (const auto& v : drawn) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
  EXPECT_LE(shared.readIndex, 54);
  EXPECT_LE(shared.writeIndex, 54);
  ExpectSameState(shared, sequential);
}

TEST(Random, SyncFromAnotherThreadKeepsTheTableInStep) {
  // One thread ends frames while others draw: each frame still advances by exactly 63 steps as
  // long as every frame's draws (at most 64 here) complete before its sync.
  MathLib shared, reference;
  constexpr int FRAMES = 200;
  for (int f = 0; f < FRAMES; ++f) {
    std::thread a([&] {
      for (int i = 0; i < 20; ++i) shared.Rnd();
    });
    std::thread b([&] {
      for (int i = 0; i < 30; ++i) shared.Rnd();
    });
    a.join();
    b.join();
    shared.SyncRandomDraws();
    reference.SyncRandomDraws();
  }
  ExpectSameState(shared, reference);
}

}  // namespace
