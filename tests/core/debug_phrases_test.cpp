/*
 * Checks a logger that stores numbered printf-style phrases as compact records in memory and turns
 * them into text in tlx_out.txt only on a flush. BuildDebugPhrases sets up a cache sized by the
 * debug output bits, DebugOutputPhrase adds a phrase number with its arguments, and
 * FlushPhraseCache decodes the records in order and appends them to the log. Without a cache, or
 * with caching switched off, a phrase is written at once below a heading line. Cache and settings
 * are global, while each fixture supplies its own folder.
 */
#include "core/debug_phrases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "count_of.h"
#include "support/temp_folder.h"

namespace {

class DebugPhrasesTest : public ::testing::Test {
 protected:
  // The logger writes to the settings folder, so this has to come before the first phrase for the
  // log to land in the temporary folder.
  void SetUp() override { SetSettingsFolder(dir_.path()); }
  std::string Log() const { return dir_.Read("tlx_out.txt"); }

  testsupport::TempFolder dir_;
};

// Some bits, such as 0x08 and 0x200, leave the size at the 50,000 bytes used for no bits. The
// sizes are not simply added up: 0x40 and 0x100 alone would give 4,605,000, yet all eleven bits
// together give 4,000,000.
TEST(PhraseCacheSizeTest, GroupBitsSizeTheCache) {
  struct Case {
    SLong debugOutput;
    size_t bytes;
  } cases[] = {
      {0, 50000},      {0x40, 3705000},  {0x08, 50000},  {0x02, 270000}, {0x01, 50000},
      {0x100, 900000}, {0x7FF, 4000000}, {0x200, 50000}, {0x400, 52000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PhraseCacheSizeFor(c.debugOutput), c.bytes) << c.debugOutput;
}

TEST(DebugPhraseNamesTest, NamesPointAtTheirTexts) {
  struct Case {
    DebugPhrase phrase;
    const char* text;
  } cases[] = {
      {DebugPhrase::kEndOfInitInstance, "End of InitInstance !\n"},
      {DebugPhrase::kEasyOpenRetry, "in while (!retval) in easyopennumberedfile\n"},
      {DebugPhrase::kSleepInMakeFileBlock, "SLEEP 20 in fileblock::makefileblock !!!\n"},
      {DebugPhrase::kFileLock, "File lock\n"},
      {DebugPhrase::kFileOpenedOutOfRamCache, "File opened out of ram cache\n"},
      {DebugPhrase::kSleepInFilesInDir, "SLEEP 20 in FileMan::filesindir!!!\n"},
      {DebugPhrase::kSleepInExistNumberedFile, "SLEEP 20 in FileMan::existnumberedfile!!!\n"},
      {DebugPhrase::kSleepInFlushCachedFiles, "SLEEP 20 in FileMan::flushcachedfiles!!!\n"},
      {DebugPhrase::kSleepInCloseAreaFiles, "SLEEP 20 in FileMan::CloseAreaFiles!!!\n"},
      {DebugPhrase::kSleepInLoadCdFile, "SLEEP 20 in FileMan::loadCDfile!!!\n"},
      {DebugPhrase::kSleepInSetupAreaFiles, "SLEEP 20 in FileMan::SetupAreaFiles!!!\n"},
      {DebugPhrase::kSleepInNameNumberedFile, "SLEEP 20 in FileMan::namenumberedfile!!!\n"},
      {DebugPhrase::kOpenedFile, "In easyopennumberedfile: %s. FileNumber: 0x%lx\n"},
      {DebugPhrase::kOpenedUnknownShape,
       "In easyopennumberedfile: %s. FileNumber: 0x%lx ShapeNumber: ???\n"},
      {DebugPhrase::kOpenedShape,
       "In easyopennumberedfile: %s. FileNumber: 0x%lx ShapeNumber: %ld\n"},
      {DebugPhrase::kFreeText, "%s"},
  };
  for (const Case& c : cases) {
    // The enum value is the index into the phrase table, so moving a text without its name breaks
    // this match.
    const int slot = static_cast<int>(c.phrase);
    ASSERT_NE(DebugOutputPhrases[slot], nullptr) << slot;
    EXPECT_STREQ(DebugOutputPhrases[slot], c.text) << slot;
  }
}

TEST_F(DebugPhrasesTest, NamedPhraseIsLoggedUnderItsNumber) {
  // No cache yet: written at once.
  DebugOutputPhrase(DebugPhrase::kOpenedFile, "maps\\a.bin", 0x0603L);
  EXPECT_NE(Log().find("In easyopennumberedfile: maps\\a.bin. FileNumber: 0x603\n"),
            std::string::npos)
      << Log();
}

TEST_F(DebugPhrasesTest, CachedPhrasesAreDecodedOnFlush) {
  TLX_Values.DebugOutput = 0x40;
  BuildDebugPhrases();
  EXPECT_EQ(PhraseCacheSize(), 3705000u);

  DebugOutputPhrase(73, -5L);
  EXPECT_EQ(PhraseCacheUsed(), 6u);  // number and one 32-bit value
  // Values are kept in 32 bits, so -1 comes back as ffffffff even where long has 64 bits.
  DebugOutputPhrase(26, -1L);
  DebugOutputPhrase(62, 1L, -2L, "abc");
  // The third phrase takes 2 bytes for its number, 8 for two values and 4 for "abc" with its zero.
  // With the two earlier records of 6 bytes the cache holds 26.
  EXPECT_EQ(PhraseCacheUsed(), 6u + 6u + 2u + 8u + 4u);  // the string keeps its zero
  DebugOutputPhrase(34);
  DebugOutputPhrase(69, 1.5, -0.25);
  DebugOutputPhrase(45, 3);
  DebugOutputPhrase(140, 9L, "lock", 1L, 2L);
  // The percent sign is part of the argument to "%s" and must not be read as a format when the
  // record is decoded.
  DebugOutputPhrase(DebugPhrase::kFreeText, "free 100% text\n");
  EXPECT_FALSE(dir_.Exists("tlx_out.txt"));  // nothing formatted while cached

  FlushPhraseCache();
  EXPECT_EQ(Log(),
            "-5 ms FrameTime\n"
            "SetRenderTarget NICHT ok!!!!!!! lastError = ffffffff\n"
            "1, -2: abc\n"
            "End of InitInstance !\n"
            "roll = 1.500000, RollSpeed=-0.250000 \n"
            "Player 3 ok\n"
            "~~~~~ 9 ? in Inst3d::BlockTick(lock). dw1..dw2: 1 2  \n"
            "free 100% text\n");
  EXPECT_EQ(PhraseCacheUsed(), 0u);
  FlushPhraseCache();  // an empty cache adds nothing
  EXPECT_EQ(CountOf(Log(), "ms FrameTime"), 1);
}

TEST_F(DebugPhrasesTest, PointerArgumentTakesFourBytes) {
  BuildDebugPhrases();
  DebugOutputPhrase(30, reinterpret_cast<void*>(0x1234));
  // Two bytes of number and four of pointer: a 64-bit pointer is narrowed, which does no harm to
  // 0x1234.
  EXPECT_EQ(PhraseCacheUsed(), 6u);
  FlushPhraseCache();
  EXPECT_EQ(Log(), "LockAndDoRedCross(0x1234);\n");
}

TEST_F(DebugPhrasesTest, WithoutCachingEveryPhraseIsWrittenAtOnce) {
  // Before the cache exists ...
  DebugOutputPhrase(73, 40L);
  // ... and with caching switched off.
  BuildDebugPhrases();
  // Switched off after the cache was built, so the setting must be looked at on each call and not
  // only when building.
  TLX_Values.TLX_OUT_CACHING = false;
  DebugOutputPhrase(26, -1L);
  EXPECT_EQ(Log(),
            "written directly into tlx_out.txt:\n40 ms FrameTime\n"
            "written directly into tlx_out.txt:\nSetRenderTarget NICHT ok!!!!!!! lastError = "
            "ffffffff\n");
  EXPECT_EQ(PhraseCacheUsed(), 0u);
}

TEST_F(DebugPhrasesTest, EmptyAndUnknownNumbersAreRefused) {
  BuildDebugPhrases();
  // Number 17 has no text, while -3 and 100000 cannot be valid indexes and must be refused before
  // the table is read. The refusals go straight to the log although a cache exists.
  for (int number : {17, 0, 176, -3, 100000}) DebugOutputPhrase(number, 1L);
  EXPECT_EQ(PhraseCacheUsed(), 0u);
  EXPECT_EQ(Log(),
            "DebugOutputPhrases[17] == NULL !!\nDebugOutputPhrases[0] == NULL !!\n"
            "DebugOutputPhrases[176] == NULL !!\nDebugOutputPhrases[-3] == NULL !!\n"
            "DebugOutputPhrases[100000] == NULL !!\n");
  std::filesystem::remove(dir_.File("tlx_out.txt"));
  TLX_Values.TLX_OUT_CACHING = false;
  DebugOutputPhrase(96);
  // A refused number still gets the heading for direct writing, with no phrase after it.
  EXPECT_EQ(Log(), "DebugOutputPhrases[96] == NULL !!\nwritten directly into tlx_out.txt:\n");
}

TEST_F(DebugPhrasesTest, LongStringsAreCutAndANearlyFullCacheFlushes) {
  BuildDebugPhrases();  // 50,000 bytes
  const std::string big(3 * kPhraseStringMax, 's');
  DebugOutputPhrase(DebugPhrase::kFreeText, big.c_str());
  // The record is the 2-byte number, the string cut to its limit and the closing zero.
  EXPECT_EQ(PhraseCacheUsed(), 2 + kPhraseStringMax + 1);
  for (int i = 0; i < 40; ++i) DebugOutputPhrase(DebugPhrase::kFreeText, big.c_str());
  EXPECT_TRUE(dir_.Exists("tlx_out.txt"));  // flushed on the way
  EXPECT_LE(PhraseCacheUsed(), PhraseCacheSize());
  FlushPhraseCache();
  const std::string log = Log();
  // One phrase before the loop and 40 in it make 41. The format adds no line break, so this exact
  // size shows that the flushes on the way neither lost nor repeated a record.
  EXPECT_EQ(log.size(), 41 * kPhraseStringMax);
  EXPECT_EQ(log.find("Error in TLX Debug Buffer"), std::string::npos);
}

TEST_F(DebugPhrasesTest, LongLogIsTrimmedToItsLastPart) {
  std::string log(2100000, 'a');
  // Puts a changing digit at every thousandth character, so a tail cut at a slightly wrong place
  // would not compare equal.
  for (size_t i = 0; i < log.size(); i += 1000) log[i] = static_cast<char>('0' + i / 1000 % 10);
  dir_.Write("tlx_out.txt", log);
  BuildDebugPhrases();
  DebugOutputPhrase(34);
  FlushPhraseCache();
  // The trim comes before the append: the kept part is the end of the old log alone, and the new
  // phrase follows it in full.
  EXPECT_EQ(Log(), log.substr(log.size() - kPhraseLogKeep) + "End of InitInstance !\n");
  EXPECT_FALSE(dir_.Exists("temp.tmp"));
}

// Only a log longer than the limit is trimmed; one of exactly that size stays whole.
TEST_F(DebugPhrasesTest, LogAtTheLimitIsKept) {
  const std::string log(kPhraseLogTrimAbove, 'b');
  dir_.Write("tlx_out.txt", log);
  TrimPhraseLog(dir_.File("tlx_out.txt"));
  EXPECT_EQ(dir_.Read("tlx_out.txt").size(), static_cast<size_t>(kPhraseLogTrimAbove));
}

TEST_F(DebugPhrasesTest, FailedTrimKeepsTheWholeLog) {
  const std::string log(2100000, 'c');
  dir_.Write("tlx_out.txt", log);
  std::filesystem::create_directory(dir_.File("temp.tmp"));  // cannot be created as a file
  BuildDebugPhrases();
  DebugOutputPhrase(34);
  FlushPhraseCache();
  // A trim that cannot make its temporary file must leave the old log alone and still let the new
  // phrase be appended.
  EXPECT_EQ(Log(), log + "End of InitInstance !\n");
}

TEST_F(DebugPhrasesTest, PhrasesFromSeveralThreadsStayWhole) {
  BuildDebugPhrases();
  constexpr int kThreads = 4;
  // Each record takes 2 + 4 + 4 + 12 = 22 bytes, so 12,000 of them need 264,000 bytes and a cache
  // of 50,000 fills several times while the threads are still writing.
  constexpr int kEach = 3000;  // enough to flush on the way
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        DebugOutputPhrase(62, static_cast<long>(t), static_cast<long>(i), "thread text");
      }
    });
  }
  for (auto& th : threads) th.join();
  FlushPhraseCache();
  const std::string log = Log();
  EXPECT_EQ(CountOf(log, ": thread text\n"), kThreads * kEach);
  EXPECT_EQ(log.find("Error in TLX Debug Buffer"), std::string::npos);
  for (int t = 0; t < kThreads; ++t) {
    // The last record of each thread, such as "0, 2999: thread text", must be present with its own
    // values side by side. A mix of two threads' arguments could break this pairing.
    EXPECT_NE(log.find(std::to_string(t) + ", " + std::to_string(kEach - 1) + ": thread text\n"),
              std::string::npos);
  }
}

TEST(DeltaTimeTextTest, NamesTheMillisecondsSinceTheLastCall) {
  // The first call only sets the starting time, so its text is not checked.
  DeltaTimeText();
  std::string text = DeltaTimeText();
  // "delta time %4ld": the number right-aligned in four places.
  ASSERT_EQ(text.size(), std::string("delta time ").size() + 4) << text;
  EXPECT_EQ(text.rfind("delta time ", 0), 0u);
  const std::string number = text.substr(11);
  EXPECT_NE(number.back(), ' ');
  // The first character that is not a space must be a digit, which rules out a minus sign.
  EXPECT_EQ(number.find_first_not_of(' '), number.find_first_of("0123456789")) << text;
}

}  // namespace
