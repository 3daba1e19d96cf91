// Speech banks: their layout, the bounds of damaged ones, the cache and the preload table.

#include "sound/speech_bank.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "speech_fixture.h"

namespace {

using speechtest::Piece;
using speechtest::SpeechTree;

// Checks the bank format in memory first, then the lookup over banks written to a test data tree.
// The memory tests build a good bank with WriteBank, overwrite chosen bytes and see whether
// ParseBank or BankPiece refuses it. The tree tests collect banks with AddBank and must call
// WriteSpeechTree before a lookup, as it writes the files and then checks for speech.
// LoadSpeechSample goes by voice index and phrase number and shares one cache across calls. The
// last test compares the preload lists by voice and two flags.
TEST(SpeechBank, WrittenBankReadsBackEveryPiece) {
  const std::vector<std::vector<UByte>> pieces = {Piece(100, 100), Piece(7, 50), Piece(0, 0)};
  const std::vector<UByte> bytes = speech::WriteBank(pieces);
  // 24 fixed bytes, an 8-byte entry for each of the three pieces, and 100 + 7 + 0 bytes of
  // samples; the odd 7 gets no padding.
  EXPECT_EQ(bytes.size(), 24u + 8 * 3 + 107);
  speech::BankView view;
  ASSERT_EQ(speech::ParseBank(bytes.data(), bytes.size(), view), speech::BankStatus::kOk);
  EXPECT_EQ(view.count, 3u);
  for (ULong p = 1; p <= 3; ++p) {
    const UByte* data = nullptr;
    ULong length = 0;
    ASSERT_TRUE(speech::BankPiece(view, p, data, length));
    const auto& want = pieces[p - 1];
    ASSERT_EQ(length, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), data));
  }
  const UByte* data = nullptr;
  // Starts at 1 so that the zero expected below shows that a refused phrase clears the length.
  // Phrases count from 1, so 0 and 4 lie just outside the three.
  ULong length = 1;
  EXPECT_FALSE(speech::BankPiece(view, 0, data, length));
  EXPECT_FALSE(speech::BankPiece(view, 4, data, length));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(SpeechBank, CountIsBoundedByTheFile) {
  std::vector<UByte> bytes = speech::WriteBank({Piece(10, 100), Piece(10, 100)});
  speech::BankView view;
  // A count whose table runs past the end.
  for (ULong count : {3u, 0x20000000u, 0xFFFFFFFFu}) {
    // 0x20000000 entries of 8 bytes come to 2^32, which is 0 in 32 bits, so a bound worked out in
    // 32-bit arithmetic would let that count through.
    std::vector<UByte> bad = bytes;
    for (int i = 0; i < 4; ++i) bad[static_cast<size_t>(i)] = static_cast<UByte>(count >> (8 * i));
    EXPECT_NE(speech::ParseBank(bad.data(), bad.size(), view), speech::BankStatus::kOk) << count;
  }
  // Cut anywhere inside the header.
  for (size_t cut = 0; cut < 24 + 16; ++cut) {
    EXPECT_NE(speech::ParseBank(bytes.data(), cut, view), speech::BankStatus::kOk) << cut;
  }
  // A wrong tag.
  bytes[4 + 16] = 'X';
  // The tag follows the table: the 4-byte count and two 8-byte entries put its first letter at
  // byte 20.
  EXPECT_EQ(speech::ParseBank(bytes.data(), bytes.size(), view), speech::BankStatus::kBadTag);
}

TEST(SpeechBank, PieceOutsideTheSampleDataIsMissing) {
  std::vector<UByte> bytes = speech::WriteBank({Piece(10, 100), Piece(10, 100)});
  // Writes a little-endian word. Phrase p has its entry at 4 + 8 * (p - 1), the offset first and
  // the length 4 bytes on.
  auto put = [&bytes](size_t at, ULong v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<UByte>(v >> (8 * i));
  };
  put(4 + 8 + 4, 11);   // phrase 2: offset 10, length 11 (one past the end)
  put(4, 0xFFFFFFF0u);  // phrase 1: an offset that wraps
  speech::BankView view;
  // Bad entries do not stop the bank from parsing; a phrase's range is checked when BankPiece is
  // asked for it.
  ASSERT_EQ(speech::ParseBank(bytes.data(), bytes.size(), view), speech::BankStatus::kOk);
  const UByte* data = nullptr;
  ULong length = 0;
  EXPECT_FALSE(speech::BankPiece(view, 1, data, length));
  EXPECT_FALSE(speech::BankPiece(view, 2, data, length));
}

TEST(SpeechBank, FileNumbersFollowVoiceAndGroup) {
  // The high byte is 0xAE plus the voice index and the low byte is the second argument unchanged:
  // 15 and 128 give 0xBD and 0x80.
  EXPECT_EQ(speech::BankFile(0, 1), 0xAE01);
  EXPECT_EQ(speech::BankFile(1, 0x41), 0xAF41);
  EXPECT_EQ(speech::BankFile(15, 128), 0xBD80);
}

class SpeechBankTree : public SpeechTree {};

TEST_F(SpeechBankTree, LookupFillsTheCacheOnceAndVoiceIndexAddsTheCloseFlag) {
  // Speech is on only with this bank present, though the successful lookups below all use voice 1.
  AddBank(0, 0, {Piece(40, 100)});
  AddBank(1, 0x30, {Piece(8, 60), Piece(12, 70)});
  WriteSpeechTree();
  EXPECT_TRUE(speech::SpeechOn());
  const UByte* data = nullptr;
  ULong length = 0;
  // The phrase number holds the group in its high byte and the phrase, from 1, in its low byte:
  // 0x3002 is the second piece of group 0x30.
  ASSERT_TRUE(speech::LoadSpeechSample(1, 0x3002, data, length));
  EXPECT_EQ(length, 12u);
  EXPECT_EQ(data[0], 70);
  ASSERT_TRUE(speech::LoadSpeechSample(1, 0x3001, data, length));
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(speech::CachedBanks(), 1);
  // Beyond the count, another voice, a group with no bank: missing, quietly.
  EXPECT_FALSE(speech::LoadSpeechSample(1, 0x3003, data, length));
  EXPECT_FALSE(speech::LoadSpeechSample(0, 0x3001, data, length));
  EXPECT_FALSE(speech::LoadSpeechSample(1, 0x3100, data, length));
  EXPECT_FALSE(speech::LoadSpeechSample(16, 0x3001, data, length));
  EXPECT_FALSE(_Error.FatalFlag());
  speech::ClearSpeechCache();
  EXPECT_EQ(speech::CachedBanks(), 0);
  ASSERT_TRUE(speech::LoadSpeechSample(1, 0x3001, data, length));
}

TEST_F(SpeechBankTree, WrongTagWarnsAndTheBankCountsAsMissing) {
  AddBank(0, 0, {Piece(40, 100)});
  std::vector<UByte> bad = speech::WriteBank({Piece(40, 100)});
  bad[4 + 8] = 'W';
  AddBankBytes(2, 0x30, bad);
  WriteSpeechTree();
  const UByte* data = nullptr;
  ULong length = 0;
  EXPECT_FALSE(speech::LoadSpeechSample(2, 0x3001, data, length));
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_TRUE(_Error.WarningFlag());
  const std::string said = _Error.CollectedText();
  const size_t first = said.find("Unknown sample format");
  ASSERT_NE(first, std::string::npos);
  // The refused bank is not in the cache, so the quiet second lookup below is no cache hit.
  EXPECT_EQ(speech::CachedBanks(), 0);
  // Every later phrase of the bank is missing too, without a report each time.
  EXPECT_FALSE(speech::LoadSpeechSample(2, 0x3001, data, length));
  EXPECT_EQ(_Error.CollectedText().find("Unknown sample format", first + 1), std::string::npos);
  // The other banks still speak.
  EXPECT_TRUE(speech::LoadSpeechSample(0, 0x0001, data, length));
}

TEST_F(SpeechBankTree, WithoutTheFirstBankNothingIsLookedUp) {
  AddBank(1, 0x30, {Piece(8, 60)});
  WriteSpeechTree();
  EXPECT_FALSE(speech::SpeechOn());
  const UByte* data = nullptr;
  ULong length = 0;
  EXPECT_FALSE(speech::LoadSpeechSample(1, 0x3001, data, length));
}

TEST(SpeechPreload, GroupsPerVoiceFollowTheTable) {
  auto has = [](const std::vector<int>& g, int x) {
    return std::find(g.begin(), g.end(), x) != g.end();
  };
  // Voices 13 and 14 get this single group, whichever of the two flags is set.
  EXPECT_EQ(speech::PreloadGroups(13, true, false), std::vector<int>{0x40});
  EXPECT_EQ(speech::PreloadGroups(14, false, true), std::vector<int>{0x40});
  const std::vector<int> plain = speech::PreloadGroups(0, false, false);
  EXPECT_EQ(plain.size(), 6u + 9u + 11u);
  for (int g : {0x00, 0x25, 0x2D, 0x44}) EXPECT_TRUE(has(plain, g)) << g;
  for (int g : {0x03, 0x01, 0x1B, 0x13, 0x02, 0x19}) EXPECT_FALSE(has(plain, g)) << g;
  const std::vector<int> first = speech::PreloadGroups(4, true, false);
  for (int g : {0x03, 0x43, 0x1B, 0x1C}) EXPECT_TRUE(has(first, g)) << g;
  EXPECT_FALSE(has(first, 0x13));
  const std::vector<int> second = speech::PreloadGroups(6, false, true);
  for (int g : {0x01, 0x1A}) EXPECT_TRUE(has(second, g)) << g;
  EXPECT_FALSE(has(second, 0x1B));
  const std::vector<int> eight = speech::PreloadGroups(8, true, false);
  for (int g : {0x13, 0x34, 0x02, 0x08, 0x2E}) EXPECT_TRUE(has(eight, g)) << g;
  EXPECT_FALSE(has(eight, 0x19));
  const std::vector<int> ten = speech::PreloadGroups(10, false, false);
  for (int g : {0x1B, 0x13, 0x19, 0x23, 0x33, 0x1A}) EXPECT_TRUE(has(ten, g)) << g;
  EXPECT_FALSE(has(ten, 0x02));
  // No group twice (0x1A is in both the second-side list and voice 10's).
  std::vector<int> both = speech::PreloadGroups(10, false, true);
  // Sorting brings equal groups side by side, which adjacent_find needs to see a repeat.
  std::sort(both.begin(), both.end());
  EXPECT_EQ(std::adjacent_find(both.begin(), both.end()), both.end());
}

}  // namespace
