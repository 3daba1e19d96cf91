// One utterance's sound from its pieces: crossfades of 448 bytes between pieces, none after a
// pause or for voice 10, silence beyond the speech.

#include "sound/speech_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "speech_fixture.h"

namespace {

using speechtest::Piece;
using Bytes = std::vector<UByte>;

// Byte k of an overlap of n bytes, ramping from the old piece into the new one.
UByte Blend(UByte oldByte, UByte newByte, int k, int n) {
  const int v = ((newByte - 128) * k) / n + ((oldByte - 128) * (n - k)) / n;
  return static_cast<UByte>(std::clamp(v, -128, 127) + 128);
}

struct Assembled {
  bool ok = false;
  Bytes buffer;
  ULong total = 0;
};

Assembled Assemble(const std::vector<std::pair<const Bytes*, bool>>& pieces) {
  SpeechContext c;
  c.speak = 1;
  for (const auto& [bytes, noOverlap] : pieces) {
    speech::AddSpeechPiece(c, bytes->data(), static_cast<ULong>(bytes->size()), noOverlap);
  }
  Assembled a;
  a.ok = speech::AssembleSpeech(c);
  a.buffer = c.buffer;
  a.total = c.total;
  return a;
}

// Everything from `from` to the end is silence.
void ExpectSilenceFrom(const Bytes& buffer, size_t from) {
  for (size_t i = from; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 128) << i;
}

TEST(SpeechAssembly, TwoPiecesOverlapBy448BytesRampingIntoTheSecond) {
  const Bytes a = Piece(1000, 30);
  const Bytes b = Piece(800, 200);
  const Assembled r = Assemble({{&a, false}, {&b, false}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.total, 1800u);
  ASSERT_EQ(r.buffer.size(), 1816u);
  for (size_t i = 0; i < 552; ++i) ASSERT_EQ(r.buffer[i], a[i]) << i;
  for (int k = 0; k < 448; ++k) {
    ASSERT_EQ(r.buffer[552 + size_t(k)], Blend(a[552 + size_t(k)], b[size_t(k)], k, 448)) << k;
  }
  for (size_t i = 448; i < 800; ++i) ASSERT_EQ(r.buffer[552 + i], b[i]) << i;
  // The speech ends 448 bytes before the length handed on.
  ExpectSilenceFrom(r.buffer, 1352);
  // The ramp starts at the first piece and ends close to the second.
  EXPECT_EQ(r.buffer[552], a[552]);
  EXPECT_NEAR(r.buffer[999], b[447], 1);
}

TEST(SpeechAssembly, APauseBlendsIntoItsPredecessorAndTheNextFollowsPlainly) {
  const Bytes a = Piece(1000, 30);
  const Bytes pause = Bytes(600, 128);
  const Bytes b = Piece(700, 200);
  const Assembled r = Assemble({{&a, false}, {&pause, true}, {&b, false}});
  ASSERT_TRUE(r.ok);
  for (int k = 0; k < 448; ++k) {
    ASSERT_EQ(r.buffer[552 + size_t(k)], Blend(a[552 + size_t(k)], 128, k, 448)) << k;
  }
  // The pause's rest, then b whole from where the pause ends.
  for (size_t i = 1000; i < 1152; ++i) ASSERT_EQ(r.buffer[i], 128) << i;
  for (size_t i = 0; i < 700; ++i) ASSERT_EQ(r.buffer[1152 + i], b[i]) << i;
  ExpectSilenceFrom(r.buffer, 1852);
  EXPECT_EQ(r.total, 2300u);
}

TEST(SpeechAssembly, MarkedPiecesFollowOneAnotherWithoutOverlap) {
  // Voice 10's pieces are all marked.
  const Bytes a = Piece(500, 30);
  const Bytes b = Piece(600, 200);
  const Bytes c = Piece(52, 90);
  const Assembled r = Assemble({{&a, true}, {&b, true}, {&c, true}});
  ASSERT_TRUE(r.ok);
  Bytes want = a;
  want.insert(want.end(), b.begin(), b.end());
  want.insert(want.end(), c.begin(), c.end());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), r.buffer.begin()));
  ExpectSilenceFrom(r.buffer, want.size());
}

TEST(SpeechAssembly, ShortPiecesOverlapNoMoreThanEitherHolds) {
  // 100 then 300 then 100: each overlap is the shorter length, never before the buffer's start
  // nor past the piece it blends with.
  const Bytes a = Piece(100, 30);
  const Bytes b = Piece(300, 200);
  const Bytes c = Piece(100, 60);
  const Assembled r = Assemble({{&a, false}, {&b, false}, {&c, false}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.total, 500u);
  ASSERT_EQ(r.buffer.size(), 516u);
  for (int k = 0; k < 100; ++k) {
    ASSERT_EQ(r.buffer[size_t(k)], Blend(a[size_t(k)], b[size_t(k)], k, 100)) << k;
  }
  for (size_t i = 100; i < 200; ++i) ASSERT_EQ(r.buffer[i], b[i]) << i;
  for (int k = 0; k < 100; ++k) {
    ASSERT_EQ(r.buffer[200 + size_t(k)], Blend(b[200 + size_t(k)], c[size_t(k)], k, 100)) << k;
  }
  ExpectSilenceFrom(r.buffer, 300);
}

TEST(SpeechAssembly, LengthsCountInWholeWordsAndTheTotalInBytes) {
  const Bytes a = Piece(101, 30);
  const Bytes b = Piece(7, 200);
  const Assembled r = Assemble({{&a, true}, {&b, true}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.total, 108u);
  ASSERT_EQ(r.buffer.size(), 124u);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 100, r.buffer.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 4, r.buffer.begin() + 100));
  ExpectSilenceFrom(r.buffer, 104);
}

TEST(SpeechAssembly, NothingToSayMakesASilentTextOf250Centiseconds) {
  SpeechContext c;
  c.speak = 1;
  const Bytes empty;
  speech::AddSpeechPiece(c, empty.data(), 0, false);
  EXPECT_FALSE(speech::AssembleSpeech(c));
  EXPECT_EQ(c.speak, 0);
  EXPECT_EQ(c.displayTime, 250);
  EXPECT_TRUE(c.buffer.empty());
}

TEST(SpeechAssembly, PiecesPastThe48thAreDropped) {
  const Bytes a = Piece(8, 30);
  SpeechContext c;
  for (int i = 0; i < 60; ++i) speech::AddSpeechPiece(c, a.data(), 8, true);
  EXPECT_EQ(c.pieceCount, 48);
  EXPECT_EQ(c.total, 48u * 8);
}

}  // namespace
