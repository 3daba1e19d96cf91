/*
 * Writes text files in scrambled form, loads them back into one shared buffer and reads that
 * buffer line by line, then exercises the readers that split a string into typed tokens. The
 * scrambled tests follow a fixed order: scramble, load, read, with each read moving a shared
 * position forward. A failed load leaves nothing to read. The token readers also share one
 * position, so each expected value depends on the calls before it.
 */
#include "core/scrambled_text.h"
#include "core/value_parsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

class ScrambledTextTest : public ::testing::Test {
 protected:
  // Collects lines from the shared position until a call returns something other than 1. The
  // length counts the terminating zero, so a piece holds at most len - 1 characters.
  std::vector<std::string> ReadLines(int len) {
    std::vector<std::string> lines;
    std::vector<char> buf(len);
    while (ReadScrambledLine(buf.data(), len) == 1) lines.emplace_back(buf.data());
    return lines;
  }
  testsupport::TempFolder dir_;
  static constexpr const char* kPlain = "particlesystem.ini";
  static constexpr const char* kScrambled = "OMQTRQ.bin";
  // The two paths are built from dir_, so dir_ has to stay declared above them.
  const std::string plain_ = dir_.File(kPlain);
  const std::string scrambled_ = dir_.File(kScrambled);
};

TEST_F(ScrambledTextTest, RoundTripKeepsEveryByteAndEndsWithTheMark) {
  // The text includes bytes above 0x7F and a blank line, and the loop below leaves the final line
  // without a line end.
  std::string text = "[Emitters]\r\nemitter[0] = 1.5, 2, smoke\r\n\r\n# \xe9t\xe9\r\nlast";
  // Long enough to cross the key length and the writer's block size.
  for (int i = 0; i < 3000; ++i) text += "\r\nline " + std::to_string(i) + " = 1,2,3";
  dir_.Write(kPlain, text);
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  std::string scrambled = dir_.Read(kScrambled);
  // The scrambled file is as long as the plain text; the end mark is not stored in it but appears
  // as one extra byte in the loaded buffer.
  ASSERT_EQ(scrambled.size(), text.size());
  EXPECT_NE(scrambled.substr(0, 40), text.substr(0, 40));
  ASSERT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 1);
  const std::vector<UByte>& buf = ScrambledTextBuffer();
  ASSERT_EQ(buf.size(), text.size() + 1);
  EXPECT_EQ(buf.back(), SCRAMBLED_END_MARK);
  EXPECT_EQ(std::string(buf.begin(), buf.end() - 1), text);
}

TEST_F(ScrambledTextTest, CrLfGivesTheLineThenAnEmptyLine) {
  dir_.Write(kPlain, "alpha\r\nbeta\ngamma");
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  ASSERT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 1);
  // Carriage return and line feed each end a line, so the pair leaves an empty line between them,
  // while the lone line feed after beta does not.
  EXPECT_EQ(ReadLines(64), (std::vector<std::string>{"alpha", "", "beta", "gamma"}));
}

TEST_F(ScrambledTextTest, LongLineComesInTerminatedPieces) {
  dir_.Write(kPlain, "abcdefghij\nk");
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  ASSERT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 1);
  // Four characters and a zero per call.
  EXPECT_EQ(ReadLines(5), (std::vector<std::string>{"abcd", "efgh", "ij", "k"}));
}

TEST_F(ScrambledTextTest, EmptyFileHoldsOnlyTheEndMark) {
  dir_.Write(kPlain, "");
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  ASSERT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 1);
  EXPECT_EQ(ScrambledTextBuffer(), std::vector<UByte>{SCRAMBLED_END_MARK});
  char line[16] = "junk";
  // A read at the end returns 0 and still terminates the destination, so the old contents cannot
  // be mistaken for a line.
  EXPECT_EQ(ReadScrambledLine(line, sizeof(line)), 0);
  EXPECT_STREQ(line, "");
}

TEST_F(ScrambledTextTest, MissingFilesGiveZero) {
  EXPECT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 0);
  dir_.Write(kPlain, "x");
  // Here the input exists but the output folder does not.
  EXPECT_EQ(ScrambleTextFile(plain_.c_str(), dir_.File("no/such/dir.bin").c_str()), 0);
  EXPECT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 0);
  char line[8];
  EXPECT_EQ(ReadScrambledLine(line, sizeof(line)), 0);
}

TEST_F(ScrambledTextTest, FailedScrambleKeepsTheOldFile) {
  dir_.Write(kPlain, "first = 1\n");
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  std::string before = dir_.Read(kScrambled);
  // A plain "file" that cannot be read as one: a folder opens but fails to read.
  EXPECT_EQ(ScrambleTextFile(dir_.path().c_str(), scrambled_.c_str()), 0);
  EXPECT_EQ(dir_.Read(kScrambled), before);
  // The failed attempt must leave no bytes under the temporary name either.
  EXPECT_EQ(dir_.Read(std::string(kScrambled) + ".tmp"), "");
}

TEST_F(ScrambledTextTest, DamagedFileIsRefusedNotRead) {
  dir_.Write(kPlain, "emitter[0] = 1.5, 2, smoke\r\nemitter[1] = 3, 4, fire\r\n");
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  std::string bytes = dir_.Read(kScrambled);
  // A byte that unscrambles to the end mark where a letter stood.
  std::vector<UByte> plain(bytes.begin(), bytes.end());
  // The bytes are unscrambled, changed and scrambled again, so index 5, the second e of "emitter",
  // is the only damaged byte.
  UnscrambleBytes(plain);
  plain[5] = SCRAMBLED_END_MARK;
  ScrambleBytes(plain);
  dir_.Write(kScrambled, std::string(plain.begin(), plain.end()));
  EXPECT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 0);
  EXPECT_TRUE(ScrambledTextBuffer().empty());
  // Random bytes (a file that was never scrambled text) are refused too.
  std::string noise;
  // 37 is odd, so the formula yields each of the 256 byte values once, in the same order on every
  // run.
  for (int i = 0; i < 256; ++i) noise += static_cast<char>((i * 37 + 11) & 0xff);
  dir_.Write(kScrambled, noise);
  EXPECT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 0);
  char line[8];
  EXPECT_EQ(ReadScrambledLine(line, sizeof(line)), 0);
}

TEST_F(ScrambledTextTest, TinyDestinationsNeverOverrun) {
  dir_.Write(kPlain, "abc\n");
  ASSERT_EQ(ScrambleTextFile(plain_.c_str(), scrambled_.c_str()), 1);
  ASSERT_EQ(LoadScrambledTextFile(scrambled_.c_str()), 1);
  char one[1] = {'x'};
  // One byte has room only for the terminator, so the call returns 0. It consumes no text: the
  // later read still begins with "a".
  EXPECT_EQ(ReadScrambledLine(one, 1), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(ReadScrambledLine(nullptr, 8), 0);
  // The line end after a piece that filled the buffer comes as an empty line.
  EXPECT_EQ(ReadLines(2), (std::vector<std::string>{"a", "b", "c", ""}));
}

class ValueParsersTest : public ::testing::Test {};

TEST_F(ValueParsersTest, NextTokenFloatWalksTheSource) {
  SetTokenSource("1.5, 2 ,x");
  EXPECT_FLOAT_EQ(NextTokenFloat(-1), 1.5f);
  EXPECT_FLOAT_EQ(NextTokenFloat(-1), 2.0f);
  // The token "x" exists but holds no number, so it gives 0. The default -1 is returned only once
  // the tokens have run out.
  EXPECT_FLOAT_EQ(NextTokenFloat(-1), 0.0f);
  EXPECT_FLOAT_EQ(NextTokenFloat(-1), -1.0f);
}

TEST_F(ValueParsersTest, MixedReadersShareOnePlace) {
  const char* const kinds[] = {"smoke", "fire", nullptr};
  SetTokenSource("\t12abc,FIRE ca word\n");
  // The number is read from the start of "12abc" and the rest of that token is dropped.
  EXPECT_EQ(NextTokenInt(-1), 12);
  EXPECT_EQ(NextTokenChoice(-1, kinds), 1);
  // Each letter sets the bit of its position in "abc": c gives 4 and a gives 1, together 5. The
  // default 99 plays no part because a token was found.
  EXPECT_EQ(NextTokenFlags(99, "abc"), 5u);
  EXPECT_STREQ(NextTokenWord("none"), "word");
  EXPECT_STREQ(NextTokenWord("none"), "none");
  EXPECT_EQ(NextTokenInt(-7), -7);
  // A new source starts over.
  SetTokenSource("4");
  EXPECT_EQ(NextTokenInt(-1), 4);
}

TEST_F(ValueParsersTest, AReadWithItsOwnTextDropsAPendingSource) {
  SetTokenSource("7 8");
  EXPECT_EQ(TokenInt("1 2", -1), 1);
  // The source was cleared by that read: the next reads go on in its text.
  EXPECT_EQ(NextTokenInt(-1), 2);
  EXPECT_EQ(NextTokenInt(-1), -1);
}

TEST_F(ValueParsersTest, TokenReadersWithExplicitText) {
  const char* const kinds[] = {"smoke", "fire", nullptr};
  // The match ignores case and returns the index in the list, which ends at the null entry.
  EXPECT_EQ(TokenChoice("SMOKE", -1, kinds), 0);
  EXPECT_EQ(TokenChoice("steam", -1, kinds), -1);
  EXPECT_EQ(TokenFlags("ca", 0, "abc"), 5u);
  EXPECT_EQ(TokenFlags("zz", 0, "abc"), 0u);
  EXPECT_EQ(TokenFlags("", 9, "abc"), 9u);
  EXPECT_EQ(TokenInt("-30 5", 0), -30);
  // A null text continues after the token read last, here after "-30". The next such call finds
  // nothing and returns its default.
  EXPECT_EQ(TokenInt(nullptr, 0), 5);
  EXPECT_EQ(TokenInt(nullptr, 8), 8);
  // A value too large for 32 bits is clamped to the maximum and does not wrap.
  EXPECT_EQ(TokenInt("99999999999", 0), 2147483647);
  EXPECT_STREQ(TokenWord(" , ", "dflt"), "dflt");
}

TEST_F(ValueParsersTest, TokenFloatTakesOnlyTheLeadingDecimalNumber) {
  // Reading stops at the first character that cannot continue a decimal number: "1e" has no
  // exponent digits and stays 1, and "0x10" ends at the x and gives 0. Tokens without leading
  // digits give 0, not the default -1.
  const struct {
    const char* token;
    float value;
  } cases[] = {{"-2.5e2kg", -250.0f}, {".5", 0.5f},  {"3.", 3.0f},   {"1e", 1.0f},
               {"nan", 0.0f},         {"inf", 0.0f}, {"0x10", 0.0f}, {"-", 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(TokenFloat(c.token, -1.0f), c.value) << c.token;
}

TEST_F(ValueParsersTest, FlagLettersBeyondThirtyTwoAreIgnored) {
  std::string letters(32, '.');
  letters += 'z';
  // Index 31 is the last that has a bit, so y gives 0x80000000, while z at index 32 adds nothing.
  letters[31] = 'y';
  EXPECT_EQ(TokenFlags("yz", 0, letters.c_str()), 0x80000000u);
}

TEST_F(ValueParsersTest, ReadsWithNoTextYetGiveTheDefault) {
  // With null text and no token left at the shared position, both readers fall back to their
  // defaults.
  EXPECT_FLOAT_EQ(TokenFloat(nullptr, 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(NextTokenFloat(2.5f), 2.5f);
}

}  // namespace
